#pragma once
// The structure panel's model: the tree of a TFileStructure shown without an
// item object per element, so a file of a million records costs a small
// index per element rather than a widget item each.
#include <QAbstractItemModel>
#include <vector>

#include "platform/structure.h"

namespace lumeno {

class THexStructureModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  // Which bytes an element stands for (absent on the error row).
  static constexpr int OffsetRole = Qt::UserRole;
  static constexpr int LengthRole = Qt::UserRole + 1;

  // `structure` must outlive the model. The first row is "<format> file" with
  // the elements under it; a row with the error follows when there is one.
  THexStructureModel(const TFileStructure& structure, std::size_t fileSize, QObject* parent = nullptr);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Entry {
    const TStructureNode* node;
    int parent;      // entry index, -1 at the top
    int row;         // among its parent's children
    int firstChild;  // entry index of its first child (children are contiguous)
    int childCount;
  };
  const std::vector<TStructureNode>& childrenOf(const TStructureNode* node) const;

  const TFileStructure& structure_;
  TStructureNode top_;    // "<format> file", its children are the structure's roots
  TStructureNode error_;  // the error row
  std::vector<Entry> entries_;
  int topCount_ = 0;
};

}  // namespace lumeno

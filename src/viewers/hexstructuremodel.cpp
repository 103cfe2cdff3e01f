#include "viewers/hexstructuremodel.h"

#include <QColor>

namespace lumeno {

THexStructureModel::THexStructureModel(const TFileStructure& structure, std::size_t fileSize, QObject* parent)
    : QAbstractItemModel(parent), structure_(structure) {
  top_.Offset = 0;
  top_.Length = fileSize;
  top_.Name = structure.Format + " file";
  error_.Name = structure.Error;
  if (!structure.Format.empty()) entries_.push_back({&top_, -1, topCount_++, 0, 0});
  if (!structure.Error.empty()) entries_.push_back({&error_, -1, topCount_++, 0, 0});
  // Breadth first, so that each element's children sit side by side.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const TStructureNode* node = entries_[i].node;
    if (node == &error_) continue;
    const std::vector<TStructureNode>& children = childrenOf(node);
    entries_[i].firstChild = int(entries_.size());
    entries_[i].childCount = int(children.size());
    for (std::size_t k = 0; k < children.size(); ++k) entries_.push_back({&children[k], int(i), int(k), 0, 0});
  }
}

const std::vector<TStructureNode>& THexStructureModel::childrenOf(const TStructureNode* node) const {
  return node == &top_ ? structure_.Roots : node->Children;
}

QModelIndex THexStructureModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= 3) return {};
  if (!parent.isValid()) return row < topCount_ ? createIndex(row, column, quintptr(row)) : QModelIndex();
  const Entry& p = entries_[parent.internalId()];
  if (row >= p.childCount) return {};
  return createIndex(row, column, quintptr(p.firstChild + row));
}

QModelIndex THexStructureModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  const Entry& e = entries_[child.internalId()];
  if (e.parent < 0) return {};
  return createIndex(entries_[std::size_t(e.parent)].row, 0, quintptr(e.parent));
}

int THexStructureModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return topCount_;
  if (parent.column() != 0) return 0;
  return entries_[parent.internalId()].childCount;
}

int THexStructureModel::columnCount(const QModelIndex&) const { return 3; }

QVariant THexStructureModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TStructureNode* node = entries_[index.internalId()].node;
  const bool isError = node == &error_;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      if (index.column() == 0) {
        QString text = QString::fromStdString(isError ? node->Name : EscapeStructureText(node->Name));
        if (!node->Value.empty()) text += ": " + QString::fromStdString(EscapeStructureText(node->Value));
        return text;
      }
      if (isError || role == Qt::ToolTipRole) return {};
      if (index.column() == 1) return QString::fromStdString(HexOffsetText(node->Offset)).chopped(1);
      return QString::number(qulonglong(node->Length));
    case Qt::TextAlignmentRole:
      return index.column() == 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::ForegroundRole:
      if (isError) return structure_.Format.empty() ? QColor(110, 110, 110) : QColor(170, 0, 0);
      return {};
    case OffsetRole:
      return isError ? QVariant() : QVariant::fromValue<qulonglong>(node->Offset);
    case LengthRole:
      return isError ? QVariant() : QVariant::fromValue<qulonglong>(node->Length);
    default:
      return {};
  }
}

QVariant THexStructureModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const names[] = {"Structure", "Offset", "Length"};
  return section >= 0 && section < 3 ? QString(names[section]) : QVariant();
}

}  // namespace lumeno

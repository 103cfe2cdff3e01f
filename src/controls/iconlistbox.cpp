#include "controls/iconlistbox.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <filesystem>

#include "platform/gui/icons.h"
#include "platform/gui/waitcursor.h"
#include "platform/iconfile.h"

namespace lumeno {

// Draws a cell as the list box's owner drawing did: fill the cell, then the
// icon centred in it at the system icon size.
class TIconListBoxDelegate : public QStyledItemDelegate {
 public:
  explicit TIconListBoxDelegate(TIconListBox* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    // Unselected cells take the colour the list area shows (the browser sets
    // the button face there), so a cell never stands out from the empty part.
    const QWidget* area = list_->viewport();
    painter->fillRect(option.rect, selected ? option.palette.highlight() : area->palette().brush(area->backgroundRole()));
    const QImage icon = list_->Icon(index.row());
    if (icon.isNull()) return;
    const QRect target(option.rect.left() + (option.rect.width() - kSystemIconSize) / 2,
                       option.rect.top() + (option.rect.height() - kSystemIconSize) / 2, kSystemIconSize,
                       kSystemIconSize);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, icon.size() != target.size());
    painter->drawImage(target, icon);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {kSystemIconSize + list_->Spacing(), kSystemIconSize + list_->Spacing()};
  }

 private:
  TIconListBox* list_;
};

TIconListBox::TIconListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new TIconListBoxDelegate(this));
  // Columns of fixed-size cells filled top to bottom, as a multi-column list box.
  setViewMode(QListView::ListMode);
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFont(QFont("Arial"));
  applyCellSize();
  updateEnabled();
}

TIconListBox::~TIconListBox() = default;

void TIconListBox::applyCellSize() {
  setGridSize(QSize(kSystemIconSize + spacing_, kSystemIconSize + spacing_));
}

void TIconListBox::SetSpacing(int spacing) {
  spacing_ = spacing;
  applyCellSize();
  doItemsLayout();
}

void TIconListBox::SetEnabledOnlyWithFile(bool value) {
  enabledOnlyWithFile_ = value;
  updateEnabled();
}

void TIconListBox::updateEnabled() {
  std::error_code ec;
  const bool exists = !fileName_.empty() && std::filesystem::exists(fileName_, ec);
  setEnabled(!enabledOnlyWithFile_ || exists);
}

void TIconListBox::SetFileName(const std::string& fileName) {
  if (fileName == fileName_) return;
  fileName_ = fileName;
  reload();
}

void TIconListBox::reload() {
  clear();
  icons_.clear();
  file_.reset();
  iconCount_ = -1;
  extracted_ = 0;
  std::error_code ec;
  if (!fileName_.empty() && std::filesystem::exists(fileName_, ec)) {
    std::optional<TWaitCursor> busy;
    if (!lazyLoad_) busy.emplace();
    try {
      file_ = std::make_unique<TIconFile>(TIconFile::FromFile(fileName_));
      iconCount_ = file_->GroupCount();
    } catch (const std::exception&) {
      // Not an icon container the system could read: no icons, as the
      // shell's extraction reports 0.
      iconCount_ = 0;
    }
    icons_.resize(std::size_t(iconCount_));
    for (int i = 0; i < iconCount_; ++i) {
      addItem(QString::asprintf("%d", i));
      if (!lazyLoad_) (void)Icon(i);
    }
    if (count() > 0) setCurrentRow(0);
  }
  updateEnabled();
  if (OnFileChange) OnFileChange();
  emit fileChanged();
}

bool TIconListBox::IconLoaded(int index) const {
  return index >= 0 && std::size_t(index) < icons_.size() && icons_[std::size_t(index)].has_value();
}

QImage TIconListBox::Icon(int index) {
  if (index < 0 || std::size_t(index) >= icons_.size()) return {};
  auto& slot = icons_[std::size_t(index)];
  if (!slot) {
    slot = file_ ? ExtractIcon(*file_, index) : QImage();
    ++extracted_;
    if (OnIconExtracted) OnIconExtracted(index);
  }
  return *slot;
}

}  // namespace lumeno

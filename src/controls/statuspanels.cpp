#include "controls/statuspanels.h"

#include <QFontMetrics>
#include <algorithm>

namespace lumeno {

// ---- TStatusPanels

TStatusPanels::TStatusPanels(const std::vector<int>& widths, QWidget* parent)
    : QWidget(parent), widths_(widths), laidOut_(widths), texts_(widths.size()) {
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    auto* label = new QLabel(this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
    // The small face of the program's status bar.
    QFont small = label->font();
    small.setFamily(QStringLiteral("Arial"));
    small.setPointSizeF(8);
    label->setFont(small);
    label->setObjectName(QStringLiteral("Panel%1").arg(i));
    labels_.push_back(label);
  }
}

QString TStatusPanels::Text(int index) const { return texts_.at(index); }

void TStatusPanels::SetText(int index, const QString& text) {
  if (texts_.at(index) == text) return;
  texts_.at(index) = text;
  layOut();
  updateGeometry();
}

void TStatusPanels::SetStretchPanel(int index) {
  stretch_ = index;
  layOut();
}

void TStatusPanels::SetElidedPanel(int index) {
  elided_ = index;
  layOut();
}

// The label's frame and indent on both sides, and the gap to the next panel.
static int chromeOf(const QLabel* label) { return 2 * label->frameWidth() + 2 * label->indent() + 2 + 2; }

int TStatusPanels::needed(int index) const {
  const QLabel* label = labels_.at(index);
  const int text = texts_.at(index).isEmpty() ? 0 : label->fontMetrics().horizontalAdvance(texts_.at(index)) + 1;
  return std::max(widths_.at(index), text + chromeOf(label));
}

void TStatusPanels::layOut() {
  const int count = Count();
  const int stretchFloor = stretch_ >= 0 ? std::min(kStretchFloor, widths_[stretch_]) : 0;
  int total = 0;
  for (int i = 0; i < count; ++i) {
    laidOut_[i] = i == stretch_ ? stretchFloor : needed(i);
    total += laidOut_[i];
  }
  if (elided_ >= 0 && elided_ != stretch_ && total > width()) {
    const int give = std::min(total - width(), std::max(laidOut_[elided_] - kElidedFloor, 0));
    laidOut_[elided_] -= give;
    total -= give;
  }
  if (stretch_ >= 0) laidOut_[stretch_] += std::max(width() - total, 0);
  int x = 0;
  for (int i = 0; i < count; ++i) {
    labels_[i]->setGeometry(x, 0, std::max(laidOut_[i] - 2, 0), height());
    x += laidOut_[i];
    elide(i);
  }
}

void TStatusPanels::elide(int index) {
  // A text longer than its panel ends in an ellipsis rather than being cut
  // off mid-letter; the whole text stays in the tool tip.
  QLabel* label = labels_.at(index);
  const QString& text = texts_.at(index);
  const int room = laidOut_.at(index) - chromeOf(label);
  const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0));
  label->setText(shown);
  label->setToolTip(shown == text ? QString() : text);
}

QSize TStatusPanels::sizeHint() const {
  int total = 0;
  for (int i = 0; i < Count(); ++i) total += i == stretch_ ? widths_[i] : needed(i);
  return {total, labels_.empty() ? 18 : labels_.front()->sizeHint().height()};
}

QSize TStatusPanels::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TStatusPanels::resizeEvent(QResizeEvent*) { layOut(); }

TNumberFormat NumberFormatOf(const QLocale& locale) {
  TNumberFormat numbers;
  numbers.groupSeparator = locale.groupSeparator().toStdString();
  numbers.decimalPoint = locale.decimalPoint().toStdString();
  return numbers;
}

}  // namespace lumeno

#include "controls/statuspanels.h"

#include <QFontMetrics>

namespace lumeno {

// ---- TStatusPanels

TStatusPanels::TStatusPanels(const std::vector<int>& widths, QWidget* parent)
    : QWidget(parent), widths_(widths), texts_(widths.size()) {
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    auto* label = new QLabel(this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
    // The panels are narrow (75 pixels for "2400 x 1600"): the small face of
    // the program's status bar.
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
  texts_.at(index) = text;
  elide(index);
}

void TStatusPanels::elide(int index) {
  // A text longer than its panel ends in an ellipsis rather than being cut
  // off mid-letter; the whole text stays in the tool tip.
  QLabel* label = labels_.at(index);
  const QString& text = texts_.at(index);
  const int room = widths_.at(index) - 2 - 2 * label->frameWidth() - 2 * label->indent() - 2;
  const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0));
  label->setText(shown);
  label->setToolTip(shown == text ? QString() : text);
}

QSize TStatusPanels::sizeHint() const {
  int total = 0;
  for (int w : widths_) total += w;
  return {total, labels_.empty() ? 18 : labels_.front()->sizeHint().height()};
}

QSize TStatusPanels::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TStatusPanels::resizeEvent(QResizeEvent*) {
  int x = 0;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    labels_[i]->setGeometry(x, 0, widths_[i] - 2, height());
    x += widths_[i];
  }
}

TNumberFormat NumberFormatOf(const QLocale& locale) {
  TNumberFormat numbers;
  numbers.groupSeparator = locale.groupSeparator().toStdString();
  numbers.decimalPoint = locale.decimalPoint().toStdString();
  return numbers;
}

}  // namespace lumeno

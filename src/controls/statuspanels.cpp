#include "controls/statuspanels.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "platform/fileattr.h"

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

// ---- Panel texts

QString FormatGroupedFixed(double value, int decimals, const QLocale& locale) {
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Rounding on the scaled value keeps ties exact for sizes divided by 1024
  // (those are binary fractions) and rounds them away from zero.
  const auto scaled = static_cast<std::int64_t>(std::llround(value * double(scale)));
  const std::int64_t whole = scaled / scale;
  const std::int64_t fraction = scaled % scale;
  QLocale grouped = locale;
  grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  QString text = grouped.toString(qlonglong(whole));
  if (decimals > 0) {
    text += grouped.decimalPoint();
    QString digits = QString::number(qlonglong(fraction));
    text += QString(decimals - digits.size(), QLatin1Char('0')) + digits;
  }
  return text;
}

QString FormatSizePanel(std::int64_t size, const QLocale& locale) {
  if (size < 0) return QStringLiteral("0");
  // Each later rule that applies replaces the text of the one before.
  QString text;
  if (size <= 1023) text = QString::number(qlonglong(size)) + QLatin1Char('B');
  if (size >= 1024) text = FormatGroupedFixed(double(size) / 1024.0, 2, locale) + QStringLiteral(" KB");
  if (size > 10240) text = FormatGroupedFixed(double(size) / 1024.0, 1, locale) + QStringLiteral(" KB");
  if (size > 102400) text = FormatGroupedFixed(double(size) / 1024.0, 0, locale) + QStringLiteral(" KB");
  if (size > 1048576)
    text = FormatGroupedFixed(double(size) / 1048576.0, 2, locale) + QStringLiteral(" MB");
  return text;
}

std::optional<QString> AttributeText(int attr) {
  const std::string text = AttributeWordText(attr);
  if (text.empty()) return std::nullopt;
  return QString::fromStdString(text);
}

}  // namespace lumeno

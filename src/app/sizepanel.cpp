#include "app/sizepanel.h"

#include <cmath>

namespace lumeno {

QString formatGroupedFixed(double value, int decimals, const QLocale& locale) {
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

QString formatSizePanel(std::int64_t size, const QLocale& locale) {
  if (size < 0) return QStringLiteral("0");
  // Each later rule that applies replaces the text of the one before.
  QString text;
  if (size <= 1023) text = QString::number(qlonglong(size)) + QLatin1Char('B');
  if (size >= 1024) text = formatGroupedFixed(double(size) / 1024.0, 2, locale) + QStringLiteral(" KB");
  if (size > 10240) text = formatGroupedFixed(double(size) / 1024.0, 1, locale) + QStringLiteral(" KB");
  if (size > 102400) text = formatGroupedFixed(double(size) / 1024.0, 0, locale) + QStringLiteral(" KB");
  if (size > 1048576)
    text = formatGroupedFixed(double(size) / 1048576.0, 2, locale) + QStringLiteral(" MB");
  return text;
}

}  // namespace lumeno

#include "core/statustexts.h"

#include <cmath>

#include "platform/fileattr.h"

namespace lumeno {

namespace {

std::string grouped(std::int64_t whole, const std::string& separator) {
  std::string digits = std::to_string(whole);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), separator);
  return digits;
}

}  // namespace

std::string FormatGroupedFixed(double value, int decimals, const TNumberFormat& numbers) {
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Rounding on the scaled value keeps ties exact for sizes divided by 1024
  // (those are binary fractions) and rounds them away from zero.
  const auto scaled = static_cast<std::int64_t>(std::llround(value * double(scale)));
  std::string text = grouped(scaled / scale, numbers.groupSeparator);
  if (decimals > 0) {
    const std::string fraction = std::to_string(scaled % scale);
    text += numbers.decimalPoint + std::string(std::size_t(decimals) - fraction.size(), '0') + fraction;
  }
  return text;
}

std::string FormatSizePanel(std::int64_t size, const TNumberFormat& numbers) {
  if (size < 0) return "0";
  // Each later rule that applies replaces the text of the one before.
  std::string text;
  if (size <= 1023) text = std::to_string(size) + "B";
  if (size >= 1024) text = FormatGroupedFixed(double(size) / 1024.0, 2, numbers) + " KB";
  if (size > 10240) text = FormatGroupedFixed(double(size) / 1024.0, 1, numbers) + " KB";
  if (size > 102400) text = FormatGroupedFixed(double(size) / 1024.0, 0, numbers) + " KB";
  if (size > 1048576) text = FormatGroupedFixed(double(size) / 1048576.0, 2, numbers) + " MB";
  return text;
}

std::optional<std::string> AttributeText(int attr) {
  std::string text = AttributeWordText(attr);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace lumeno

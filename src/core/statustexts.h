#pragma once
// The exact texts of the browser's size and attribute panels.
#include <cstdint>
#include <optional>
#include <string>

namespace lumeno {

// How numbers are written: the locale's thousands separator and decimal point
// (the window takes them from its locale), grouped by thousands.
struct TNumberFormat {
  std::string groupSeparator = ",";
  std::string decimalPoint = ".";
};

// Bytes up to 1023 as "<n>B"; from 1024 as KB with two decimals, above 10 240
// with one, above 102 400 with none; above 1 048 576 as MB with two decimals.
// Halves round away from zero. The size is 64-bit, so files of 2 GB and more
// show their real size in MB; only a negative size (an error of the caller)
// gives "0".
std::string FormatSizePanel(std::int64_t size, const TNumberFormat& numbers);
// A non-negative value rounded to `decimals` places (halves away from zero),
// with group separators and the decimal point: "###,##0.00" and kin.
std::string FormatGroupedFixed(double value, int decimals, const TNumberFormat& numbers);

// The letters for an attribute word that matches the table exactly
// ("(none)", "R", "R H", ... "R H S A", "D", "A"); nullopt for any other word,
// in which case the panel keeps the text it had.
std::optional<std::string> AttributeText(int attr);

}  // namespace lumeno

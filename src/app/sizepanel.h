#pragma once
// Text of the status bar's size panel.
#include <QLocale>
#include <QString>
#include <cstdint>

namespace lumeno {

// Bytes up to 1023 as "<n>B"; from 1024 as KB with two decimals, above 10 240
// with one, above 102 400 with none; above 1 048 576 as MB with two decimals.
// Thousands separators and the decimal point are the locale's; halves round
// away from zero. The size is 64-bit, so files of 2 GB and more show their real
// size in MB; only a negative size (an error of the caller) gives "0".
QString formatSizePanel(std::int64_t size, const QLocale& locale);

// A non-negative value rounded to `decimals` places (halves away from zero),
// with the locale's group separators and decimal point: "###,##0.00" and kin.
QString formatGroupedFixed(double value, int decimals, const QLocale& locale);

}  // namespace lumeno

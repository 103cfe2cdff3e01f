#pragma once
// The page printer's plain rules: units, column formats, the friendly
// header/footer syntax and the per-page tokens. No widgets, so they are
// tested (and used headless) without a window.
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace lumeno {

enum class TMeasureUnit { muInches, muMillimeters };

inline constexpr double kInchesPerMillimetre = 0.03937007874015748;  // 1 / 25.4
inline constexpr double kMillimetresPerInch = 25.4;

// A length in `unit` as inches.
double ToInches(double length, TMeasureUnit unit);
// A length in inches as `unit`.
double FromInches(double inches, TMeasureUnit unit);
// A length in `unit` as device pixels at `pixelsPerInch`, rounded.
int ToDevicePixels(double length, TMeasureUnit unit, int pixelsPerInch);
// The factor every stored length is multiplied by when the unit changes.
double UnitChangeFactor(TMeasureUnit from, TMeasureUnit to);

// One entry of a column format string ("<25.4", ">10", "^").
struct TColumnFormat {
  char alignment = '<';  // '<' left, '>' right, '^' centre
  double width = 0;      // in the page printer's unit
  friend bool operator==(const TColumnFormat&, const TColumnFormat&) = default;
};

// Entries separated by `separator`; an empty entry is "<" with the default
// width, an entry of only an alignment character gets the default width. A
// width that is no number reads as the default width.
std::vector<TColumnFormat> ParseColumnFormat(const QString& format, QChar separator, double defaultWidth);
// Each entry as its alignment and its width in general form (15 significant
// digits, no trailing zeros), joined by the separator. "" stays "".
QString NormaliseColumnFormat(const QString& format, QChar separator, double defaultWidth);
// The format with every width multiplied by `factor` (a unit change).
QString ScaleColumnFormat(const QString& format, QChar separator, double defaultWidth, double factor);

// A header, footer or table line split at every separator; "" is one empty segment.
QStringList SplitSegments(const QString& text, QChar separator);

// What a friendly header or footer stands for.
struct TFriendlyText {
  QString text;    // segments joined by the separator
  QString format;  // one "<w.ww" / "^w.ww" / ">w.ww" entry per segment
};
// Reads the friendly syntax ("&l", "&c", "&r" start segments; "&p", "&i"
// become the page and title tokens; "&d", "&D", "&t", "&T" the date and time
// at `now`; "&f", "&F" the file name; "&&" one "&"). A code that yields no
// text yields one space. `printableWidth` is shared equally by the segments.
TFriendlyText ConvertFriendlyText(const QString& friendly, QChar separator, double printableWidth,
                                  const QString& fileName, const QDateTime& now);

// Replaces "{$LINE}", "{$PAGE}", "{$DATE}", "{$TIME}" and "{$TITLE}", every
// occurrence, case-sensitively.
QString ExpandPageTokens(const QString& text, int line, int page, const QString& title, const QDateTime& now);

// The date and time texts of the tokens and codes, in the user's locale.
QString ShortDateText(const QDateTime& now);  // "ddddd"
QString LongDateText(const QDateTime& now);   // "dddddd"
QString ShortTimeText(const QDateTime& now);  // "t"
QString LongTimeText(const QDateTime& now);   // "tt"

}  // namespace lumeno

// The page printer's plain rules: units, column formats, the friendly
// header/footer syntax, the tokens, and the print dialog's layout.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>

#include "printing/pagetext.h"
#include "platform/rounding.h"
#include "printing/printlayout.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace lumeno {
namespace {

const QDateTime kNow(QDate(2026, 3, 7), QTime(14, 5, 9));

TEST(PageUnits, LengthsBecomeRoundedDevicePixels) {
  EXPECT_EQ(ToDevicePixels(25.4, TMeasureUnit::muMillimeters, 600), 600);
  EXPECT_EQ(ToDevicePixels(1.0, TMeasureUnit::muInches, 600), 600);
  EXPECT_EQ(ToDevicePixels(7.0, TMeasureUnit::muMillimeters, 1200), 331);  // 330.7
  EXPECT_EQ(ToDevicePixels(0.0, TMeasureUnit::muMillimeters, 1200), 0);
  EXPECT_DOUBLE_EQ(UnitChangeFactor(TMeasureUnit::muInches, TMeasureUnit::muMillimeters), 25.4);
  EXPECT_DOUBLE_EQ(UnitChangeFactor(TMeasureUnit::muMillimeters, TMeasureUnit::muInches), 0.03937007874015748);
  EXPECT_DOUBLE_EQ(UnitChangeFactor(TMeasureUnit::muInches, TMeasureUnit::muInches), 1.0);
}

struct FormatCase {
  const char* format;
  const char* normalised;
};

TEST(ColumnFormat, StoredNormalised) {
  const FormatCase cases[] = {
      {"", ""},
      {"<1.50|>2|^0.25", "<1.5|>2|^0.25"},
      {"3", "<3"},                         // no alignment: left
      {"|>", "<0.75|>0.75"},               // empty and alignment-only entries take the default width
      {"^x", "^0.75"},                     // no number: the default width
      {"<0.1234567890123456", "<0.123456789012346"},  // 15 significant digits
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormaliseColumnFormat(c.format, '|', 0.75), QString(c.normalised)) << c.format;
}

TEST(ColumnFormat, ParsedEntries) {
  const auto columns = ParseColumnFormat(">2|^|", '|', 1.0);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0], (TColumnFormat{'>', 2.0}));
  EXPECT_EQ(columns[1], (TColumnFormat{'^', 1.0}));
  EXPECT_EQ(columns[2], (TColumnFormat{'<', 1.0}));
  EXPECT_EQ(ScaleColumnFormat("<1|>0.5", '|', 0, 25.4), QString("<25.4|>12.7"));
}

TEST(Segments, SplitAtEverySeparator) {
  EXPECT_EQ(SplitSegments("", '|'), QStringList{""});
  EXPECT_EQ(SplitSegments("a||b", '|'), (QStringList{"a", "", "b"}));
  EXPECT_EQ(SplitSegments("a;b", ';'), (QStringList{"a", "b"}));
}

struct FriendlyCase {
  const char* friendly;
  QString text;
  QString format;
};

TEST(FriendlySyntax, SegmentsAndCodes) {
  const QString date = ShortDateText(kNow);
  const FriendlyCase cases[] = {
      // left "Page " + page token, right the date: two halves of 190
      {"&lPage &p&r&d", "Page {$PAGE}|" + date, "<95.00|>95.00"},
      {"plain", "plain", "<190.00"},
      {"&cTitle: &i", "Title: {$TITLE}", "^190.00"},
      {"&lA&c&rB", "A||B", "<63.33|^63.33|>63.33"},
      {"&f", "photo.jpg", "<190.00"},
      {"&F", "/pics/photo.jpg", "<190.00"},
      {"a&&b", "a&b", "<190.00"},
      {"&q", " ", "<190.00"},   // an unknown code yields a space
      {"x&", "x ", "<190.00"},  // so does a code cut off at the end
      {"", "", "<190.00"},
      {"&t|&T", ShortTimeText(kNow) + "|" + LongTimeText(kNow), "<190.00"},
      {"&D", LongDateText(kNow), "<190.00"},
  };
  for (const auto& c : cases) {
    const TFriendlyText result = ConvertFriendlyText(c.friendly, '|', 190.0, "/pics/photo.jpg", kNow);
    EXPECT_EQ(result.text, c.text) << c.friendly;
    EXPECT_EQ(result.format, c.format) << c.friendly;
  }
  // "&f" with no file name yields a space.
  EXPECT_EQ(ConvertFriendlyText("&f", '|', 100, "", kNow).text, QString(" "));
}

TEST(PageTokens, EveryOccurrenceCaseSensitive) {
  EXPECT_EQ(ExpandPageTokens("{$PAGE}/{$PAGE} l{$LINE} {$TITLE} {$page}", 12, 3, "Doc", kNow),
            QString("3/3 l12 Doc {$page}"));
  EXPECT_EQ(ExpandPageTokens("{$DATE} {$TIME}", 1, 1, "", kNow), ShortDateText(kNow) + " " + LongTimeText(kNow));
}

// A4 portrait less the print dialog's margins (7 + 8, 4 + 4), at 600 dpi.
const TPrintArea kA4{TMeasureUnit::muMillimeters, 210.0 - 15.0, 297.0 - 8.0, 600, 600};

struct PlacementCase {
  const char* name;
  TPrintScale scale;
  int w, h, xPpm, yPpm;
  QRect expected;
};

TEST(PrintLayout, PicturePlacement) {
  const int PW = ToDevicePixels(195.0, TMeasureUnit::muMillimeters, 600);  // 4606
  const int PH = ToDevicePixels(289.0, TMeasureUnit::muMillimeters, 600);  // 6827
  ASSERT_EQ(PW, 4606);
  ASSERT_EQ(PH, 6827);
  // 800 x 600: X(800) = 18898, Y(600) = 14173; rw = 0.24373 < rh: width fills.
  const int H800 = RoundHalfEven(double(PW) / 18898 * 14173);
  // 300 x 800: X(300) = 7087, Y(800) = 18898; the height fills.
  const int W300 = RoundHalfEven(double(PH) / 18898 * 7087);
  const PlacementCase cases[] = {
      {"stretch", TPrintScale::Stretch, 800, 600, 0, 0, QRect(0, 0, PW, PH)},
      {"fit wide", TPrintScale::ToFit, 800, 600, 0, 0, QRect(0, (PH - H800) / 2, PW, H800)},
      {"fit tall", TPrintScale::ToFit, 300, 800, 0, 0, QRect((PW - W300) / 2, 0, W300, PH)},
      // At its own size: 96 pixels per inch when the file stores none.
      // 100 x 50 at 96 dpi: 625 x 312.5, the half going to the even 312.
      {"original 96 dpi", TPrintScale::OriginalSize, 100, 50, 0, 0, QRect(0, 0, 625, 312)},
      // 300 dpi stored (11811 pixels per metre = 299.9994 dpi).
      {"original 300 dpi", TPrintScale::OriginalSize, 600, 300, 11811, 11811, QRect(0, 0, 1200, 600)},
      // Different horizontal and vertical resolutions keep the picture's true shape.
      {"original 200x100 dpi", TPrintScale::OriginalSize, 200, 100, 7874, 3937, QRect(0, 0, 600, 600)},
      // Larger than the printable area: as "To Fit".
      {"original too wide", TPrintScale::OriginalSize, 3200, 2400, 0, 0, QRect(0, (PH - H800) / 2, PW, H800)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PicturePlacement(c.scale, kA4, c.w, c.h, c.xPpm, c.yPpm), c.expected) << c.name;
}

TEST(PrintLayout, ToFitCentresOnTheShorterSide) {
  const QRect wide = PicturePlacement(TPrintScale::ToFit, kA4, 800, 600);
  EXPECT_EQ(wide.left(), 0);
  EXPECT_EQ(wide.width(), 4606);
  EXPECT_LE(std::abs(wide.top() - (6827 - wide.bottom() - 1)), 1);  // centred vertically
  const QRect tall = PicturePlacement(TPrintScale::ToFit, kA4, 300, 800);
  EXPECT_EQ(tall.top(), 0);
  EXPECT_EQ(tall.height(), 6827);
  EXPECT_LE(std::abs(tall.left() - (4606 - tall.right() - 1)), 1);  // centred horizontally
  // The proportions are kept within a pixel.
  EXPECT_NEAR(double(wide.width()) / wide.height(), 800.0 / 600.0, 0.001);
  EXPECT_NEAR(double(tall.width()) / tall.height(), 300.0 / 800.0, 0.001);
}

TEST(PrintLayout, PageLabel) {
  EXPECT_EQ(PageLabelText(1, 1), QString("1 of1"));
  EXPECT_EQ(PageLabelText(2, 12), QString("2 of12"));
}

}  // namespace
}  // namespace lumeno

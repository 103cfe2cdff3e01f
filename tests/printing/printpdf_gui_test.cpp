// The picture's page as a PDF, through the --print mode (which lays the page
// out with the print dialog's own function), checked on the PDF as poppler
// renders it: the picture's box measured in millimetres. Also the stored
// resolution the readers hand over, which "Original Size" prints at.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <sstream>

#include "core/commandmodes.h"
#include "core/windowmodes.h"
#include "convert/imageconvert.h"
#include "platform/bitmap.h"
#include "printing/printcommands.h"
#include "test_support.h"

namespace lumeno {
namespace {

constexpr double kRenderDpi = 100;
constexpr double kTolerance = 0.6;  // millimetres: two rendered pixels and the PDF's rounding

struct TBoxMm {
  double left = 0, top = 0, right = 0, bottom = 0;  // from the paper's top left
  double pageWidth = 0, pageHeight = 0;
};

bool havePoppler() { return !QStandardPaths::findExecutable("pdftoppm").isEmpty(); }

// The box of the non-white pixels of the PDF's first page.
TBoxMm measurePdf(const std::string& pdf) {
  const QString prefix = QString::fromStdString(pdf) + ".render";
  QProcess render;
  render.start("pdftoppm", {"-r", QString::number(kRenderDpi), "-png", "-singlefile", QString::fromStdString(pdf),
                            prefix});
  EXPECT_TRUE(render.waitForFinished(60000));
  EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  const QImage page(prefix + ".png");
  EXPECT_FALSE(page.isNull());
  int left = page.width(), top = page.height(), right = -1, bottom = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb c = page.pixel(x, y);
      if (qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  const double mm = 25.4 / kRenderDpi;
  return {left * mm, top * mm, (right + 1) * mm, (bottom + 1) * mm, page.width() * mm, page.height() * mm};
}

QString pdfInfo(const std::string& pdf) {
  QProcess info;
  info.start("pdfinfo", {QString::fromStdString(pdf)});
  info.waitForFinished(30000);
  return QString::fromUtf8(info.readAllStandardOutput());
}

// A solid dark picture of w x h pixels as a BMP storing `pixelsPerMetre`.
std::string writePicture(const test::TempDir& dir, const std::string& name, int w, int h, int pixelsPerMetre = 0) {
  TBitmap bitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bitmap.SetPixel(x, y, TColor(0x402080));
  TBytes bytes;
  bitmap.SaveToStream(bytes);
  // biXPelsPerMeter and biYPelsPerMeter: bytes 24 and 28 of the info header.
  for (std::size_t at : {std::size_t(14 + 24), std::size_t(14 + 28)})
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(std::uint32_t(pixelsPerMetre) >> (8 * i));
  const std::string path = dir.file(name);
  test::WriteFileBytes(path, bytes);
  return path;
}

// Runs "--print FILES --OPTION=VALUE..." as the program does: parsed first,
// a malformed line answered with status 2, the rest run.
int runPrint(std::vector<std::pair<std::string, std::string>> options, std::vector<std::string> files,
             std::string* output = nullptr, std::string* errors = nullptr) {
  RegisterPrintingCommands();
  std::vector<std::string> args = {"--print"};
  args.insert(args.end(), files.begin(), files.end());
  for (const auto& [name, value] : options) args.push_back(name == "--landscape" ? name : name + "=" + value);
  const TParsedCommandLine parsed = ParseCommandLine(args);
  std::ostringstream out, err;
  const auto answered = AnswerCommandLine(parsed, out, err);
  const int status = answered ? *answered : RunPrintCommand(parsed.line, out, err);
  if (output) *output = out.str();
  if (errors) *errors = err.str();
  return status;
}

// The print dialog's margins: 7 left, 8 right, 4 top and bottom.
constexpr double kLeft = 7, kRight = 8, kTop = 4, kBottom = 4;

struct LayoutCase {
  const char* name;
  int w, h, pixelsPerMetre;
  const char* scale;
  bool landscape;
  // Expected box; negative values are worked out from the page below.
  double width, height;
  bool centredHorizontally, centredVertically;
};

TEST(PrintPdf, LayoutsMeasuredOnThePage) {
  if (!havePoppler()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  test::TempDir dir;
  const double mmPerPixel96 = 25.4 / 96;
  const LayoutCase cases[] = {
      // width fills the printable width, centred vertically
      {"800x600 fit", 800, 600, 0, "fit", false, -1, -1, false, true},
      // height fills the printable height, centred horizontally
      {"300x800 fit", 300, 800, 0, "fit", false, -1, -1, true, false},
      {"800x600 stretch", 800, 600, 0, "stretch", false, -1, -1, false, false},
      // at its own size, at the top left of the margins: 96 dpi when the file says nothing
      {"100x50 original", 100, 50, 0, "original", false, 100 * mmPerPixel96, 50 * mmPerPixel96, false, false},
      // 300 dpi stored: 600 x 300 pixels are 50.8 x 25.4 mm
      {"600x300 at 300 dpi original", 600, 300, 11811, "original", false, 50.8, 25.4, false, false},
      // larger than the page at its own size: as "To Fit"
      {"3200x2400 original", 3200, 2400, 0, "original", false, -1, -1, false, true},
      // landscape: the wider printable area is filled by the height
      {"800x600 fit landscape", 800, 600, 0, "fit", true, -1, -1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string picture = writePicture(dir, "picture.bmp", c.w, c.h, c.pixelsPerMetre);
    const std::string pdf = dir.file("page.pdf");
    std::vector<std::pair<std::string, std::string>> options = {{"--pdf", pdf}, {"--scale", c.scale}};
    if (c.landscape) options.push_back({"--landscape", ""});
    std::string output, errors;
    ASSERT_EQ(runPrint(options, {picture}, &output, &errors), 0) << errors;
    EXPECT_EQ(output, "printed " + picture + " -> " + pdf + "\n1 passed, 0 failed\n");
    const TBoxMm box = measurePdf(pdf);
    EXPECT_EQ(box.pageWidth > box.pageHeight, c.landscape);
    const double printableW = box.pageWidth - kLeft - kRight;
    const double printableH = box.pageHeight - kTop - kBottom;
    const double width = box.right - box.left, height = box.bottom - box.top;
    if (c.width > 0) {
      EXPECT_NEAR(width, c.width, kTolerance);
      EXPECT_NEAR(height, c.height, kTolerance);
    } else if (std::string(c.scale) == "stretch") {
      EXPECT_NEAR(width, printableW, kTolerance);
      EXPECT_NEAR(height, printableH, kTolerance);
    } else {
      // Fitted: one side fills, the proportions are kept.
      const bool widthFills = double(c.w) / c.h > printableW / printableH;
      EXPECT_NEAR(widthFills ? width : height, widthFills ? printableW : printableH, kTolerance);
      EXPECT_NEAR(width / height, double(c.w) / c.h, 0.01);
    }
    if (c.centredHorizontally)
      EXPECT_NEAR(box.left - kLeft, box.pageWidth - kRight - box.right, kTolerance);
    else
      EXPECT_NEAR(box.left, kLeft, kTolerance);
    if (c.centredVertically)
      EXPECT_NEAR(box.top - kTop, box.pageHeight - kBottom - box.bottom, kTolerance);
    else
      EXPECT_NEAR(box.top, kTop, kTolerance);
  }
}

TEST(PrintPdf, PaperAndDocument) {
  if (!havePoppler()) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  test::TempDir dir;
  const std::string picture = writePicture(dir, "picture.bmp", 40, 30);
  const std::string pdf = dir.file("letter.pdf");
  test::WriteFileBytes(pdf, TBytes{'o', 'l', 'd'});  // replaced whole
  ASSERT_EQ(runPrint({{"--pdf", pdf}, {"--paper", "letter"}}, {picture}), 0);
  const QString info = pdfInfo(pdf);
  EXPECT_TRUE(info.contains("612 x 792 pts")) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Pages: +1\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains("PagePrinter Testing")) << info.toStdString();  // the job's title
  ASSERT_EQ(runPrint({{"--pdf", pdf}, {"--paper", "A3"}, {"--landscape", ""}}, {picture}), 0);
  EXPECT_TRUE(pdfInfo(pdf).contains("1191 x 842 pts")) << pdfInfo(pdf).toStdString();
  // Nothing but the PDF is left in the folder.
  EXPECT_EQ(QDir(QString::fromStdString(dir.path().string())).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

struct ExitCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> options;
  int files;  // 0: none, 1: the good picture, 2: two pictures, -1: a damaged file, -2: a missing file
  int status;
};

TEST(PrintPdf, ExitStatus) {
  test::TempDir dir;
  const std::string good = writePicture(dir, "good.bmp", 20, 10);
  const std::string bad = dir.file("bad.bmp");
  test::WriteFileBytes(bad, TBytes{'B', 'M', 0, 0, 0});
  const std::string pdf = dir.file("out.pdf");
  const ExitCase cases[] = {
      {"unknown scale", {{"--pdf", pdf}, {"--scale", "huge"}}, 1, 2},
      {"unknown paper", {{"--pdf", pdf}, {"--paper", "A99"}}, 1, 2},
      {"no file", {{"--pdf", pdf}}, 0, 2},
      {"two files", {{"--pdf", pdf}}, 2, 2},
      {"empty pdf name", {{"--pdf", ""}}, 1, 2},
      {"damaged picture", {{"--pdf", pdf}}, -1, 1},
      {"missing picture", {{"--pdf", pdf}}, -2, 1},
      {"pdf in a missing folder", {{"--pdf", dir.file("no/out.pdf")}}, 1, 1},
      {"pdf is a folder", {{"--pdf", dir.path().string()}}, 1, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> files;
    if (c.files >= 1) files.push_back(good);
    if (c.files == 2) files.push_back(good);
    if (c.files == -1) files.push_back(bad);
    if (c.files == -2) files.push_back(dir.file("none.bmp"));
    std::string output, errors;
    EXPECT_EQ(runPrint(c.options, files, &output, &errors), c.status) << c.name;
    EXPECT_FALSE(errors.empty()) << c.name;
    if (c.status == 1) {
      EXPECT_EQ(errors.rfind("failed ", 0), 0u) << c.name << ": " << errors;
    }
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
}

TEST(PrintPdf, ModeRegistered) {
  RegisterPrintingCommands();
  const TCommandLineMode* mode = FindCommandLineMode("--print");
  ASSERT_NE(mode, nullptr);
  EXPECT_FALSE(mode->takesValue);
  EXPECT_TRUE(mode->runHeadless);
  std::vector<std::string> names;
  for (const auto& option : mode->options) names.push_back(option.name + (option.takesValue ? "=" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"--pdf=", "--paper=", "--scale=", "--landscape"}));

  // The command line is refused before anything is read.
  struct ParseCase {
    std::vector<std::string> args;
    bool accepted;
  };
  const ParseCase cases[] = {
      {{"--print", "a.bmp", "--pdf", "o.pdf"}, true},
      {{"a.bmp", "--landscape", "--print", "--paper=letter", "--scale", "original"}, true},
      {{"--print", "a.bmp", "--scale", "huge"}, false},
      {{"--print", "a.bmp", "--paper", "A99"}, false},
      {{"--print", "a.bmp", "--pdf="}, false},
      {{"--print"}, false},
      {{"--print", "a.bmp", "b.bmp"}, false},
  };
  for (const auto& c : cases) {
    const TParsedCommandLine parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.action == TCommandLineAction::Mode, c.accepted) << c.args.back() << ": " << parsed.error;
    if (c.accepted) {
      EXPECT_EQ(parsed.mode, FindCommandLineMode("--print"));
    }
  }
}

// Every --paper name the declaration offers is a page size, in any case;
// the B series is the ISO one.
TEST(PrintPdf, EveryPaperNameIsAPageSize) {
  for (const std::string& name : PaperNames()) EXPECT_TRUE(PaperSize(name).isValid()) << name;
  const struct {
    const char* name;
    double width, height;  // millimetres, portrait
  } sizes[] = {{"A4", 210, 297}, {"a3", 297, 420}, {"A10", 26, 37}, {"B5", 176, 250},
               {"LETTER", 215.9, 279.4}, {"Legal", 215.9, 355.6}, {"Tabloid", 279.4, 431.8}};
  for (const auto& size : sizes) {
    const QSizeF mm = PaperSize(size.name).size(QPageSize::Millimeter);
    EXPECT_NEAR(mm.width(), size.width, 0.5) << size.name;
    EXPECT_NEAR(mm.height(), size.height, 0.5) << size.name;
  }
  EXPECT_FALSE(PaperSize("A99").isValid());
}

struct ResolutionCase {
  const char* fixture;
  int pixelsPerMetre;  // both directions
};

// What the readers hand over with the picture.
TEST(PictureResolution, StoredByTheReaders) {
  const ResolutionCase cases[] = {
      {"jpeg/pillow-hopper.jpg", 3780},          // JFIF 96 dots per inch
      {"jpeg/wuffs-peacock.default.jpeg", 0},    // JFIF aspect ratio only
      {"tiff/pillow-hopper.tif", 3780},          // 96 per inch
      {"tiff/libtiff-rgb-3c-8b.tiff", 0},        // no resolution fields
      {"bmp/bmpsuite-pal8.bmp", 2835},
  };
  for (const auto& c : cases) {
    LUMENO_REQUIRE_FIXTURE(path, c.fixture);
    const TBitmap bitmap = DecodeImageFile(path);
    EXPECT_EQ(bitmap.XPelsPerMeter(), c.pixelsPerMetre) << c.fixture;
    EXPECT_EQ(bitmap.YPelsPerMeter(), c.pixelsPerMetre) << c.fixture;
  }
  // Converting the depth keeps it.
  test::TempDir dir;
  TBitmap bitmap = DecodeImageFile(writePicture(dir, "p.bmp", 8, 8, 11811));
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  EXPECT_EQ(bitmap.XPelsPerMeter(), 11811);
}

}  // namespace
}  // namespace lumeno

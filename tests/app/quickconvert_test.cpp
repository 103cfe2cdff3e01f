// Quick convert without the window: target names, the overwrite question, the
// four writers, the GIF defaults and what a writer's failure leaves behind.
#include "app/quickconvert.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "core/settings.h"
#include "convert/imageconvert.h"
#include "test_support.h"

namespace lumeno {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A 24-bit picture with a different colour in every pixel of its corners.
TBitmap testPicture(int width, int height, int seed = 0) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetPixel(x, y, RGB(std::uint8_t(x * 40 + seed), std::uint8_t(y * 60 + seed), std::uint8_t(seed * 3)));
  return bitmap;
}

// A raster view's adaptor holding `bitmap`, as the browser holds the shown picture.
void show(TJPEGImage& raster, const TBitmap& bitmap) { raster.Picture().Bitmap() = bitmap; }

std::set<std::string> folderEntries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

struct Recorder {
  std::vector<std::string> questions;
  int refreshes = 0;
  bool answer = true;
  TQuickConvertHooks hooks() {
    TQuickConvertHooks h;
    h.askOverwrite = [this](const std::string& q) {
      questions.push_back(q);
      return answer;
    };
    h.refresh = [this] { ++refreshes; };
    return h;
  }
};

TEST(QuickConvertTarget, ExtensionReplacedOrAppended) {
  const std::tuple<const char*, int, const char*> cases[] = {
      {"/pics/holiday.jpg", 0, "/pics/holiday.bmp"}, {"/pics/holiday.gif", 1, "/pics/holiday.jpg"},
      {"/pics/holiday.jpg", 2, "/pics/holiday.gif"}, {"/pics/scan.tiff", 3, "/pics/scan.tif"},
      {"/pics/a.b.c", 2, "/pics/a.b.gif"},           {"/pics/noext", 1, "/pics/noext.jpg"},
      {"/pi.cs/noext", 0, "/pi.cs/noext.bmp"},        {"/pics/x.BMP", 0, "/pics/x.bmp"},
      {"/pics/x.jpg", 4, "/pics/x.png"},              {"/pics/x.heic", 5, "/pics/x.webp"},
      {"/pics/x.jpg", 6, ""},                         {"/pics/x.jpg", -1, ""},
  };
  for (const auto& [file, tag, target] : cases) EXPECT_EQ(QuickConvertTarget(file, tag), target) << file << " " << tag;
}

TEST(OverwriteQuestion, NameWithoutFolderAndTwoBlanks) {
  EXPECT_EQ(OverwriteQuestion("/home/u/pics/holiday.bmp"), "holiday.bmp already exists.  Do you wish to overwrite it?");
  EXPECT_EQ(OverwriteQuestion("bare.gif"), "bare.gif already exists.  Do you wish to overwrite it?");
}

TEST(QuickConvert, EachFormatIsWrittenBesideTheSourceAndReadsBack) {
  TempDir dir;
  const TBitmap picture = testPicture(6, 4, 7);
  for (int tag = 0; tag <= 3; ++tag) {
    SCOPED_TRACE(tag);
    TJPEGImage raster;
    raster.SetQuality(100);
    show(raster, picture);
    auto shared = std::make_unique<TGIFImage>();
    Recorder rec;
    TSettings settings;
    settings.gifcolours = 6;  // optimised palette: few colours come through exactly
    const auto result = QuickConvert(dir.file("source.pcx"), raster, tag, settings, shared, rec.hooks());
    ASSERT_EQ(result.status, TQuickConvertStatus::Written) << result.error;
    EXPECT_EQ(result.target, QuickConvertTarget(dir.file("source.pcx"), tag));
    EXPECT_TRUE(rec.questions.empty());
    EXPECT_EQ(rec.refreshes, 1);
    const TBitmap back = DecodeImageFile(result.target);
    ASSERT_EQ(back.Width(), 6);
    ASSERT_EQ(back.Height(), 4);
    if (tag != 1) {  // the lossless ones give the same colours back
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(back.GetPixel(x, y), picture.GetPixel(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"source.bmp", "source.jpg", "source.gif", "source.tif"}));
}

TEST(QuickConvert, NoPictureOrNoFileDoesNothing) {
  TempDir dir;
  TSettings settings;
  auto shared = std::make_unique<TGIFImage>();
  TGIFImage* before = shared.get();
  Recorder rec;
  TJPEGImage empty;
  for (int tag = 0; tag <= 3; ++tag)
    EXPECT_EQ(QuickConvert(dir.file("a.jpg"), empty, tag, settings, shared, rec.hooks()).status,
              TQuickConvertStatus::NoPicture);
  TJPEGImage zeroWide;
  show(zeroWide, TBitmap(0, 5));
  EXPECT_EQ(QuickConvert(dir.file("a.jpg"), zeroWide, 0, settings, shared, rec.hooks()).status,
            TQuickConvertStatus::NoPicture);
  // A picture but no current file: no stray ".bmp" in the current folder.
  TJPEGImage raster;
  show(raster, testPicture(3, 3));
  EXPECT_EQ(QuickConvert("", raster, 0, settings, shared, rec.hooks()).status, TQuickConvertStatus::NoPicture);
  EXPECT_FALSE(fs::exists(".bmp"));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_EQ(shared.get(), before);
  EXPECT_EQ(rec.refreshes, 0);
  EXPECT_TRUE(rec.questions.empty());
}

TEST(QuickConvert, AnExistingTargetIsAskedAboutAndNoKeepsIt) {
  TempDir dir;
  const TBytes old{'o', 'l', 'd'};
  test::WriteFileBytes(dir.file("photo.tif"), old);
  TJPEGImage raster;
  show(raster, testPicture(4, 4));
  auto shared = std::make_unique<TGIFImage>();
  TSettings settings;

  Recorder no;
  no.answer = false;
  const auto declined = QuickConvert(dir.file("photo.jpg"), raster, 3, settings, shared, no.hooks());
  EXPECT_EQ(declined.status, TQuickConvertStatus::Declined);
  ASSERT_EQ(no.questions.size(), 1u);
  EXPECT_EQ(no.questions[0], "photo.tif already exists.  Do you wish to overwrite it?");
  EXPECT_EQ(no.refreshes, 0);
  EXPECT_EQ(test::ReadFileBytes(dir.file("photo.tif")), old);
  EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"photo.tif"}));

  Recorder yes;
  const auto written = QuickConvert(dir.file("photo.jpg"), raster, 3, settings, shared, yes.hooks());
  EXPECT_EQ(written.status, TQuickConvertStatus::Written);
  EXPECT_EQ(yes.questions.size(), 1u);
  EXPECT_EQ(yes.refreshes, 1);
  EXPECT_EQ(DecodeImageFile(dir.file("photo.tif")), testPicture(4, 4));
}

TEST(QuickConvert, ABitmapConvertedToBitmapIsRewrittenInPlace) {
  TempDir dir;
  const std::string source = dir.file("self.bmp");
  testPicture(5, 5, 1).SaveToFile(source);
  TJPEGImage raster;
  const TBitmap shown = testPicture(8, 2, 99);  // what the view holds now
  show(raster, shown);
  auto shared = std::make_unique<TGIFImage>();
  Recorder rec;
  const auto result = QuickConvert(source, raster, 0, TSettings{}, shared, rec.hooks());
  ASSERT_EQ(result.status, TQuickConvertStatus::Written) << result.error;
  ASSERT_EQ(rec.questions.size(), 1u);
  EXPECT_EQ(rec.questions[0], "self.bmp already exists.  Do you wish to overwrite it?");
  TBitmap back;
  back.LoadFromFile(source);
  EXPECT_EQ(back, shown);
  EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"self.bmp"}));  // no temporary left
}

TEST(QuickConvert, GIFMakesANewSharedImageWithTheSettingsAsDefaults) {
  TempDir dir;
  const auto savedReduction = TGIFImage::DefaultColorReduction;
  const auto savedDither = TGIFImage::DefaultDitherMode;
  struct Row {
    int gifcolours, gifdither;
    TColorReduction reduction;
    TDitherMode dither;
  };
  const Row rows[] = {
      {0, 0, TColorReduction::rmWindows20, TDitherMode::dmNearest},
      {3, 1, TColorReduction::rmMonochrome, TDitherMode::dmFloydSteinberg},
      {6, 6, TColorReduction::rmQuantize, TDitherMode::dmBurkes},
      {7, 2, TColorReduction::rmQuantizeWindows, TDitherMode::dmStucki},
      {1, 4, TColorReduction::rmWindows256, TDitherMode::dmJaJuNI},
  };
  TJPEGImage raster;
  show(raster, testPicture(16, 16, 5));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.gifcolours);
    TSettings settings;
    settings.gifcolours = row.gifcolours;
    settings.gifdither = row.gifdither;
    // The old shared image carries settings no default gives, so keeping it
    // (instead of making a new one) shows below.
    auto shared = std::make_unique<TGIFImage>();
    shared->ColorReduction = TColorReduction::rmPalette;
    shared->DitherMode = TDitherMode::dmJaJuNI;
    Recorder rec;
    const std::string target = dir.file("g" + std::to_string(row.gifcolours) + ".gif");
    const auto result = QuickConvert(dir.file("g" + std::to_string(row.gifcolours) + ".jpg"), raster, 2, settings,
                                     shared, rec.hooks());
    ASSERT_EQ(result.status, TQuickConvertStatus::Written) << result.error;
    ASSERT_NE(shared.get(), nullptr);
    EXPECT_EQ(TGIFImage::DefaultColorReduction, row.reduction);
    EXPECT_EQ(TGIFImage::DefaultDitherMode, row.dither);
    EXPECT_EQ(shared->ColorReduction, row.reduction);
    EXPECT_EQ(shared->DitherMode, row.dither);
    EXPECT_EQ(shared->ImageCount(), 1);  // the new image is the one that wrote the file
    if (row.reduction == TColorReduction::rmMonochrome) {
      const TBitmap back = DecodeImageFile(target);
      for (int y = 0; y < back.Height(); ++y)
        for (int x = 0; x < back.Width(); ++x) {
          const TColor c = back.GetPixel(x, y);
          EXPECT_TRUE(c == clBlack || c == clWhite) << std::hex << c;
        }
    }
  }
  // Values outside the lists leave the defaults alone rather than pick no method.
  TSettings odd;
  odd.gifcolours = 42;
  odd.gifdither = -1;
  TGIFImage::DefaultColorReduction = TColorReduction::rmNetscape;
  TGIFImage::DefaultDitherMode = TDitherMode::dmSierra;
  ApplyGIFSettings(odd);
  EXPECT_EQ(TGIFImage::DefaultColorReduction, TColorReduction::rmNetscape);
  EXPECT_EQ(TGIFImage::DefaultDitherMode, TDitherMode::dmSierra);
  TGIFImage::DefaultColorReduction = savedReduction;
  TGIFImage::DefaultDitherMode = savedDither;
}

TEST(QuickConvert, JPEGIsEncodedWithTheRasterViewsQuality) {
  TempDir dir;
  TBitmap noisy(64, 64, TPixelFormat::pf24bit);
  std::uint32_t state = 12345;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      state = state * 1103515245u + 12345u;
      noisy.SetPixel(x, y, TColor(state >> 8) & 0xFFFFFF);
    }
  std::uintmax_t sizes[2];
  const int qualities[2] = {10, 95};
  for (int i = 0; i < 2; ++i) {
    TJPEGImage raster;
    raster.SetQuality(qualities[i]);
    show(raster, noisy);
    auto shared = std::make_unique<TGIFImage>();
    Recorder rec;
    const std::string source = dir.file("q" + std::to_string(qualities[i]) + ".bmp");
    ASSERT_EQ(QuickConvert(source, raster, 1, TSettings{}, shared, rec.hooks()).status, TQuickConvertStatus::Written);
    sizes[i] = fs::file_size(dir.file("q" + std::to_string(qualities[i]) + ".jpg"));
  }
  EXPECT_LT(sizes[0] * 2, sizes[1]);
}

// Whatever depth the shown bitmap has, every writer produces a file of the
// same size; the bitmap keeps its depth, the lossless ones their pixels, and
// the JPEG is encoded with the view's quality even when the encoder cannot
// take that depth itself.
TEST(QuickConvert, EveryPixelDepthIsWrittenByEveryWriter) {
  const TPixelFormat depths[] = {TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
                                 TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                 TPixelFormat::pf32bit};
  for (const TPixelFormat depth : depths) {
    // An odd width, so a writer that packs pixels must not cut the last ones.
    TBitmap shown(13, 5, depth);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x)
        shown.SetPixel(x, y, (x + y) % 3 == 0 ? clWhite : (x % 2 ? RGB(255, 0, 0) : clBlack));
    for (int tag = 0; tag <= 3; ++tag) {
      SCOPED_TRACE("depth " + std::to_string(shown.BitsPerPixel()) + " tag " + std::to_string(tag));
      TempDir dir;
      TJPEGImage raster;
      raster.SetQuality(95);
      show(raster, shown);
      auto shared = std::make_unique<TGIFImage>();
      Recorder rec;
      const auto result = QuickConvert(dir.file("shown.pcx"), raster, tag, TSettings{}, shared, rec.hooks());
      ASSERT_EQ(result.status, TQuickConvertStatus::Written) << result.error;
      EXPECT_EQ(rec.refreshes, 1);
      // The picture on show is not changed by writing it.
      EXPECT_EQ(raster.Picture().Bitmap(), shown);
      const TBitmap back = DecodeImageFile(result.target);
      ASSERT_EQ(back.Width(), 13);
      ASSERT_EQ(back.Height(), 5);
      if (tag == 0) {
        EXPECT_EQ(back.PixelFormat(), depth);
      }
      if (tag == 0 || tag == 3) {
        for (int y = 0; y < 5; ++y)
          for (int x = 0; x < 13; ++x) EXPECT_EQ(back.GetPixel(x, y), shown.GetPixel(x, y)) << x << "," << y;
      }
      if (tag == 1) {
        // Black pixels stay dark and white ones light through the lossy coding.
        EXPECT_LT(GetGValue(back.GetPixel(1, 1)), 90);
        EXPECT_GT(GetGValue(back.GetPixel(0, 0)), 165);
      }
    }
  }
}

TEST(QuickConvert, AFolderInTheTargetsPlaceFailsWithAMessageAndNoRefresh) {
  TempDir dir;
  fs::create_directory(dir.path() / "pic.bmp");
  test::WriteFileBytes(dir.file("pic.bmp/inside"), TBytes{1});
  test::WriteFileBytes(dir.file("pic.jpg"), TBytes{9, 9});
  TJPEGImage raster;
  show(raster, testPicture(4, 4));
  auto shared = std::make_unique<TGIFImage>();
  Recorder rec;
  const auto result = QuickConvert(dir.file("pic.jpg"), raster, 0, TSettings{}, shared, rec.hooks());
  EXPECT_EQ(result.status, TQuickConvertStatus::Failed);
  EXPECT_FALSE(result.error.empty());
  EXPECT_TRUE(rec.questions.empty());  // a folder is no file to overwrite
  EXPECT_EQ(rec.refreshes, 0);
  EXPECT_TRUE(fs::is_directory(dir.path() / "pic.bmp"));
  EXPECT_TRUE(fs::exists(dir.path() / "pic.bmp" / "inside"));
  EXPECT_EQ(test::ReadFileBytes(dir.file("pic.jpg")), (TBytes{9, 9}));
  EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"pic.bmp", "pic.jpg"}));
}

// A target the user may not write is refused although its folder would let
// the temporary file be renamed over it. Root may write anything, so a root
// run drops to an unprivileged user in a child process.
TEST(QuickConvert, AReadOnlyTargetFailsAndStays) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);  // the unprivileged child writes its temporary files here
  const std::string source = dir.file("locked.bmp");
  testPicture(6, 6).SaveToFile(source);
  const TBytes old{'k', 'e', 'e', 'p'};
  for (int tag = 0; tag <= 3; ++tag) {
    const std::string target = QuickConvertTarget(source, tag);
    if (target != source) test::WriteFileBytes(target, old);
    ::chmod(target.c_str(), 0444);
  }
  const TBytes sourceBytes = test::ReadFileBytes(source);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
    int wrong = 0;
    for (int tag = 0; tag <= 3; ++tag) {
      TJPEGImage raster;
      show(raster, testPicture(6, 6, 50));
      auto shared = std::make_unique<TGIFImage>();
      Recorder rec;
      const auto result = QuickConvert(source, raster, tag, TSettings{}, shared, rec.hooks());
      const bool asked = rec.questions.size() == 1;  // the question still comes first
      if (result.status != TQuickConvertStatus::Failed || rec.refreshes != 0 || !asked ||
          result.error.find("Cannot create file") == std::string::npos)
        wrong |= 1 << tag;
    }
    ::_exit(wrong);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop to an unprivileged user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "tags (bit mask) that replaced or mis-reported a read-only target";
  EXPECT_EQ(test::ReadFileBytes(source), sourceBytes);
  for (int tag = 1; tag <= 3; ++tag) EXPECT_EQ(test::ReadFileBytes(QuickConvertTarget(source, tag)), old) << tag;
  EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"locked.bmp", "locked.jpg", "locked.gif", "locked.tif"}));
}

// A full disk, played by a file-size limit in a child process: every writer
// fails part-way, and the file it would replace (here the source itself for
// the bitmap) must come through whole, with no temporary file left.
TEST(QuickConvert, AWriterFailingPartWayLeavesTheOldFileAndNoTemporary) {
  for (int tag = 0; tag <= 3; ++tag) {
    SCOPED_TRACE(tag);
    TempDir dir;
    const std::string source = dir.file("big.bmp");
    const TBitmap original = testPicture(40, 40, 3);
    original.SaveToFile(source);
    const TBytes before = test::ReadFileBytes(source);
    const std::string target = QuickConvertTarget(source, tag);
    if (target != source) test::WriteFileBytes(target, before);  // something to keep in each case

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(channel[0]);
      ::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = 1024;
      ::setrlimit(RLIMIT_FSIZE, &limit);
      TJPEGImage raster;
      raster.SetQuality(100);
      TBitmap noisy(300, 300, TPixelFormat::pf24bit);
      std::uint32_t state = 7;
      for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
          state = state * 1103515245u + 12345u;
          noisy.SetPixel(x, y, TColor(state >> 8) & 0xFFFFFF);
        }
      show(raster, noisy);
      auto shared = std::make_unique<TGIFImage>();
      TQuickConvertHooks hooks;
      hooks.askOverwrite = [](const std::string&) { return true; };
      bool refreshed = false;
      hooks.refresh = [&] { refreshed = true; };
      const auto result = QuickConvert(source, raster, tag, TSettings{}, shared, hooks);
      const std::string report = std::to_string(int(result.status)) + (refreshed ? "R" : "-") + result.error;
      (void)!::write(channel[1], report.data(), report.size());
      ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, std::size_t(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report[0], char('0' + int(TQuickConvertStatus::Failed))) << report;
    EXPECT_EQ(report[1], '-') << "refreshed after a failure";
    EXPECT_GT(report.size(), 2u) << "no message";
    EXPECT_EQ(test::ReadFileBytes(source), before);
    if (target != source) {
      EXPECT_EQ(test::ReadFileBytes(target), before);
    }
    std::set<std::string> expected{"big.bmp"};
    if (target != source) expected.insert(fs::path(target).filename().string());
    EXPECT_EQ(folderEntries(dir.path()), expected);
  }
}

}  // namespace
}  // namespace lumeno


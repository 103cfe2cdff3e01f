// The installed program's headless conversion, run as a separate process:
// settings come from the store, results and the exit status from the command.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/gif/gifimage.h"
#include "platform/bitmap.h"
#include "test_support.h"

namespace fs = std::filesystem;
using lumeno::test::TempDir;

namespace {

struct Result {
  int status;
  std::string output;
};

Result runLumeno(const std::string& configHome, const std::string& arguments, const std::string& environment = {}) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment +
                              " XDG_CONFIG_HOME='" + configHome + "' '" LUMENO_EXECUTABLE "' " + arguments + " 2>&1";
  Result result{-1, ""};
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

void writeSettings(const fs::path& configHome, int gifcolours, int jpegquality = 80) {
  fs::create_directories(configHome / "lumeno");
  std::ofstream out(configHome / "lumeno" / "user.reg");
  char colours[16], quality[16];
  std::snprintf(colours, sizeof colours, "%08x", gifcolours);
  std::snprintf(quality, sizeof quality, "%08x", jpegquality);
  out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Lumeno]\n\"gifcolours\"=dword:" << colours
      << "\n\"jpegquality\"=dword:" << quality << "\n\n";
}

bool haveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A binary PPM ("P6") a third-party tool prints: its size and its R, G, B bytes.
struct Ppm {
  int width = 0, height = 0;
  std::string rgb;
};

Ppm readPpm(const std::string& command) {
  Ppm ppm;
  std::string out;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (pclose(pipe) != 0) return {};
  }
  std::istringstream in(out);
  std::string magic;
  int maxval = 0;
  in >> magic >> ppm.width >> ppm.height >> maxval;
  if (magic != "P6" || maxval != 255) return {};
  in.get();  // the one whitespace byte before the samples
  ppm.rgb.assign(std::istreambuf_iterator<char>(in), {});
  return ppm;
}

// A 24-bit BMP of a pattern every pixel of which differs from its neighbours.
std::string writePatternBmp(const std::string& file, int width, int height) {
  lumeno::TBitmap bitmap;
  bitmap.Reset(width, height, lumeno::TPixelFormat::pf24bit);
  std::string rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto r = std::uint8_t(x * 37 + y * 11), g = std::uint8_t(y * 53 + 7), b = std::uint8_t(x * y * 29);
      bitmap.SetPixel(x, y, lumeno::RGB(r, g, b));
      rgb += char(r), rgb += char(g), rgb += char(b);
    }
  bitmap.SaveToFile(file);
  return rgb;
}

}  // namespace

// PNG and WebP written by --convert are read by the formats' own tools.
TEST(ConvertProcess, WritesPNGAndWebPThatTheirOwnToolsRead) {
  if (!haveTool("pngtopam") || !haveTool("dwebp")) GTEST_SKIP() << "pngtopam or dwebp absent";
  TempDir dir;
  const std::string source = dir.file("pattern.bmp");
  const std::string rgb = writePatternBmp(source, 13, 9);

  Result r = runLumeno(dir.path().string(), "--convert png '" + source + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  Ppm png = readPpm("pngtopam '" + dir.file("pattern.png") + "'");
  EXPECT_EQ(png.width, 13);
  EXPECT_EQ(png.height, 9);
  EXPECT_EQ(png.rgb, rgb);

  r = runLumeno(dir.path().string(), "--convert webp --webp-lossless '" + source + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  Ppm webp = readPpm("dwebp -quiet '" + dir.file("pattern.webp") + "' -ppm -o -");
  EXPECT_EQ(webp.width, 13);
  EXPECT_EQ(webp.height, 9);
  EXPECT_EQ(webp.rgb, rgb);

  // Lossy by default; the quality decides how much of the pattern is kept.
  auto lossySize = [&](int quality) {
    const Result lossy = runLumeno(dir.path().string(), "--convert webp --overwrite --webp-quality " +
                                                            std::to_string(quality) + " '" + source + "'");
    EXPECT_EQ(lossy.status, 0) << lossy.output;
    const Ppm decoded = readPpm("dwebp -quiet '" + dir.file("pattern.webp") + "' -ppm -o -");
    EXPECT_EQ(decoded.width, 13);
    EXPECT_NE(decoded.rgb, rgb) << "quality " << quality << " wrote a lossless file";
    return fs::file_size(dir.file("pattern.webp"));
  };
  EXPECT_LT(lossySize(5), lossySize(100));
  r = runLumeno(dir.path().string(), "--convert webp --overwrite --webp-quality 101 '" + source + "'");
  EXPECT_EQ(r.status, 2) << r.output;
}

TEST(ConvertProcess, RunsWithoutADisplayAndTakesTheSavedGifPalette) {
  LUMENO_REQUIRE_FIXTURE(source, "jpeg/pillow-hopper.jpg");
  TempDir dir;
  writeSettings(dir.path() / "config", 3);  // "Monochrome"
  const fs::path out = dir.path() / "out";
  fs::create_directories(out);

  Result r = runLumeno((dir.path() / "config").string(),
                       "--convert gif --output '" + out.string() + "' '" + source + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("1 passed, 0 failed"), std::string::npos) << r.output;
  lumeno::TGIFImage gif;
  gif.LoadFromFile((out / "pillow-hopper.gif").string());
  ASSERT_EQ(gif.ImageCount(), 1);
  EXPECT_EQ(gif.Images(0).ColorMap.Count(), 2);

  // The command line wins over the saved value: 256 greys.
  r = runLumeno((dir.path() / "config").string(),
                "--convert gif --overwrite --gif-palette 4 --output '" + out.string() + "' '" + source + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  gif.LoadFromFile((out / "pillow-hopper.gif").string());
  EXPECT_EQ(gif.Images(0).ColorMap.Count(), 256);
}

TEST(ConvertProcess, TakesTheSavedJPEGQualityUnlessTheCommandLineGivesOne) {
  LUMENO_REQUIRE_FIXTURE(source, "bmp/bmpsuite-rgb24.bmp");
  if (std::system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick absent";
  TempDir dir;
  writeSettings(dir.path() / "config", 6, 30);
  const std::string target = dir.file("bmpsuite-rgb24.jpg");
  auto quality = [&] {
    std::string text;
    if (FILE* pipe = popen(("identify -format '%Q' '" + target + "'").c_str(), "r")) {
      char buffer[64];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
      pclose(pipe);
    }
    return text;
  };
  Result r = runLumeno((dir.path() / "config").string(),
                       "--convert jpg --output '" + dir.path().string() + "' '" + source + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(quality(), "30");
  r = runLumeno((dir.path() / "config").string(),
                "--convert jpg --overwrite --jpeg-quality 90 --output '" + dir.path().string() + "' '" + source + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(quality(), "90");
}

TEST(ConvertProcess, ExitStatusTellsFailuresAndUsageErrors) {
  LUMENO_REQUIRE_FIXTURE(source, "bmp/bmpsuite-rgb24.bmp");
  TempDir dir;
  const std::string broken = dir.file("broken.bmp");
  lumeno::test::WriteFileBytes(broken, lumeno::TBytes{'B', 'M', 1, 2, 3});
  Result r = runLumeno(dir.path().string(),
                       "--convert tif --output '" + dir.path().string() + "' '" + source + "' '" + broken + "'");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("1 passed, 1 failed"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::exists(dir.file("bmpsuite-rgb24.tif")));
  EXPECT_FALSE(fs::exists(dir.file("broken.tif")));

  r = runLumeno(dir.path().string(), "--convert psd '" + source + "'");
  EXPECT_EQ(r.status, 2) << r.output;
}

TEST(BrowserStart, WithoutADisplayOneLineAndFailure) {
  TempDir dir;
  const Result r = runLumeno(dir.path().string(), "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  EXPECT_NE(r.output.find("display"), std::string::npos) << r.output;
}

// The contract every mode follows, seen from outside: options after the
// files, "--" before a file that looks like an option, one line on standard
// error and status 2 for a malformed line, help and version without a display.
TEST(CommandLineProcess, OptionsAnywhereAndOneLineUsageErrors) {
  LUMENO_REQUIRE_FIXTURE(source, "bmp/bmpsuite-rgb24.bmp");
  TempDir dir;
  const std::string dashed = dir.file("-dash.bmp");
  fs::copy_file(source, dashed);
  Result r = runLumeno(dir.path().string(), "'" + source + "' --output '" + dir.path().string() +
                                                "' --convert gif -- '" + dashed + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "converted " + source + " -> " + dir.file("bmpsuite-rgb24.gif") + "\nconverted " + dashed +
                          " -> " + dir.file("-dash.gif") + "\n2 passed, 0 failed\n");

  const std::string notAFolder = dir.file("bmpsuite-rgb24.gif");
  for (const std::string& bad : {"--convert bmp --slideshow '" + source + "'", "--convert bmp --bogus '" + source + "'",
                                 "--convert bmp --output '" + notAFolder + "' '" + source + "'",
                                 "'" + source + "' --convert", "--overwrite '" + source + "'"}) {
    SCOPED_TRACE(bad);
    r = runLumeno(dir.path().string(), bad);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_EQ(r.output.rfind("lumeno: ", 0), 0u) << r.output;
  }
  r = runLumeno(dir.path().string(), "--convert bmp --output '" + notAFolder + "' '" + source + "'");
  EXPECT_EQ(r.output, "lumeno: " + notAFolder + " is not a folder (see lumeno --help)\n");

  r = runLumeno(dir.path().string(), "photo.jpg --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.rfind("usage: lumeno [FILE | FOLDER]\n", 0), 0u) << r.output;
  EXPECT_NE(r.output.find("lumeno --convert bmp|jpg|gif|tif"), std::string::npos) << r.output;
  r = runLumeno(dir.path().string(), "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.rfind("Lumeno ", 0), 0u) << r.output;
}

// The quick-convert reading of the command line takes every JPEG spelling.
TEST(CommandLineProcess, ConvertReadsJfifFiles) {
  LUMENO_REQUIRE_FIXTURE(source, "jpeg/pillow-hopper.jpg");
  TempDir dir;
  const std::string jfif = dir.file("photo.jfif");
  fs::copy_file(source, jfif);
  const Result r = runLumeno(dir.path().string(), "--convert bmp '" + jfif + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "converted " + jfif + " -> " + dir.file("photo.bmp") + "\n1 passed, 0 failed\n");
  lumeno::TBitmap back;
  back.LoadFromFile(dir.file("photo.bmp"));
  EXPECT_EQ(back.Width(), 128);
  EXPECT_EQ(back.Height(), 128);
}

// A conversion makes the GUI application only when a file is drawn to be
// read; metafiles (text among them, which needs the application's fonts) and
// icons among plain files still come out right.
TEST(CommandLineProcess, MetafilesAndIconsAmongPlainFilesAreDrawn) {
  LUMENO_REQUIRE_FIXTURE(metafile, "wmf/pillow-drawing.wmf");
  LUMENO_REQUIRE_FIXTURE(icon, "ico/wuffs-hippopotamus.regular.ico");
  LUMENO_REQUIRE_FIXTURE(photo, "jpeg/pillow-hopper.jpg");
  LUMENO_REQUIRE_FIXTURE(text, "wmf/libwmf-text.wmf");
  TempDir dir;
  const Result r = runLumeno(dir.path().string(), "--convert bmp --jobs 3 --output '" + dir.path().string() + "' '" +
                                                      photo + "' '" + metafile + "' '" + icon + "' '" + text + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("4 passed, 0 failed"), std::string::npos) << r.output;
  lumeno::TBitmap drawing;
  drawing.LoadFromFile(dir.file("pillow-drawing.bmp"));
  ASSERT_EQ(drawing.Width(), 110);
  EXPECT_EQ(drawing.GetPixel(74, 74), lumeno::RGB(255, 0, 0));  // inside the drawing's red circle
  EXPECT_EQ(drawing.GetPixel(5, 5), lumeno::RGB(255, 255, 255));
  lumeno::TBitmap hippo;
  hippo.LoadFromFile(dir.file("wuffs-hippopotamus.regular.bmp"));
  EXPECT_GT(hippo.Width(), 0);
}

// A conversion of photos runs on the engine alone: no Qt library and none of
// the window libraries is loaded (the loader's own report of every library it
// opens says so),
// while a conversion with an icon among its files loads them and draws it.
TEST(CommandLineProcess, PhotoConversionLoadsNoWindowLibraries) {
  LUMENO_REQUIRE_FIXTURE(photo, "jpeg/pillow-hopper.jpg");
  LUMENO_REQUIRE_FIXTURE(icon, "ico/wuffs-hippopotamus.regular.ico");
  TempDir dir;
  // LD_DEBUG=files: the dynamic loader names every library it opens, on
  // standard error, which runLumeno collects with the output.
  const auto loaded = [&](const std::string& files) {
    return runLumeno(dir.path().string(), "--convert bmp --overwrite --output '" + dir.path().string() + "' " + files,
                     "LD_DEBUG=files");
  };
  const Result photos = loaded("'" + photo + "'");
  ASSERT_EQ(photos.status, 0) << photos.output;
  EXPECT_NE(photos.output.find("1 passed, 0 failed"), std::string::npos) << photos.output;
  EXPECT_NE(photos.output.find("libjpeg.so"), std::string::npos) << "the loader's report is missing:\n"
                                                                   << photos.output;
  // The engine links no Qt at all.
  for (const char* library :
       {"libQt6Core.so", "libQt6Gui.so", "libQt6Widgets.so", "libQt6DBus.so", "liblumeno_window.so"})
    EXPECT_EQ(photos.output.find(library), std::string::npos) << library << " loaded for photos:\n" << photos.output;

  const Result icons = loaded("'" + photo + "' '" + icon + "'");
  ASSERT_EQ(icons.status, 0) << icons.output;
  EXPECT_NE(icons.output.find("2 passed, 0 failed"), std::string::npos) << icons.output;
  EXPECT_NE(icons.output.find("liblumeno_window.so"), std::string::npos) << icons.output;
  lumeno::TBitmap hippo;
  hippo.LoadFromFile(dir.file("wuffs-hippopotamus.regular.bmp"));
  EXPECT_GT(hippo.Width(), 0);
}

// The conversion engine: output names, and runs on several jobs giving what
// one job gives.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <map>

#include "convert/batchengine.h"
#include "platform/bitmap.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace lumeno;
using lumeno::test::TempDir;

namespace {

std::map<std::string, TBytes> folderContents(const fs::path& folder) {
  std::map<std::string, TBytes> contents;
  for (const auto& entry : fs::directory_iterator(folder))
    contents[entry.path().filename().string()] = lumeno::test::ReadFileBytes(entry.path().string());
  return contents;
}

struct RunResult {
  std::vector<std::size_t> order;  // indices as reported
  std::vector<TBatchOutcome> outcomes;
  std::size_t started = 0;
};

RunResult run(const std::vector<TBatchItem>& items, const TBatchOptions& options,
              const std::atomic<bool>* cancel = nullptr, std::function<void(std::size_t)> onFinished = {}) {
  RunResult result;
  TBatchCallbacks callbacks;
  callbacks.finished = [&](std::size_t index, const TBatchOutcome& outcome) {
    result.order.push_back(index);
    result.outcomes.push_back(outcome);
    if (onFinished) onFinished(index);
  };
  result.started = RunBatch(items, options, callbacks, cancel);
  return result;
}

// Sources of every kind the batch reads, copied into `folder`, with a
// damaged one, an unknown kind and a pair that read each other's outputs.
std::vector<std::string> sampleSources(const TempDir& folder) {
  std::vector<std::string> sources;
  for (const char* fixture : {"jpeg/pillow-hopper.jpg", "bmp/bmpsuite-pal8.bmp", "gif/pillow-hopper.gif",
                              "tiff/pillow-hopper.tif", "bmp/bmpsuite-rgb24.bmp", "jpeg/imagers-cat.jpg",
                              "bmp/bmpsuite-pal4.bmp", "jpeg/ljt-testorig.jpg"}) {
    const std::string path = lumeno::test::FixturePath(fixture);
    if (!fs::exists(path)) continue;
    sources.push_back(folder.file(fs::path(path).filename().string()));
    fs::copy_file(path, sources.back());
  }
  sources.push_back(folder.file("damaged.jpg"));
  lumeno::test::WriteFileBytes(sources.back(), TBytes{0xFF, 0xD8, 0xFF});
  sources.push_back(folder.file("notes.txt"));
  lumeno::test::WriteFileBytes(sources.back(), TBytes{'h', 'i'});
  return sources;
}

}  // namespace

TEST(BatchNames, TheLaterOfTwoRowsWritingOneNameGetsANumber) {
  const struct {
    std::vector<std::string> sources;
    std::string folder;
    std::vector<std::string> targets;
  } rows[] = {
      {{"/a/photo.jpg", "/b/photo.jpg", "/a/photo.bmp", "/a/photo.jpg"},
       "/out/",
       {"/out/photo.gif", "/out/photo (2).gif", "/out/photo (3).gif", "/out/photo (4).gif"}},
      // A numbered name that another row would reach on its own.
      {{"/a/x.jpg", "/b/x.jpg", "/a/x (2).bmp"}, "/out/", {"/out/x.gif", "/out/x (2).gif", "/out/x (2) (2).gif"}},
      // The program's own naming otherwise: the extension replaced, or appended.
      {{"/a/photo.JPEG", "/a/README", "/a/archive.tar.gz"}, "/out/",
       {"/out/photo.gif", "/out/README.gif", "/out/archive.tar.gif"}},
      // Beside each source: one folder's files of one stem collide too.
      {{"/a/p.jpg", "/a/p.bmp", "/b/p.jpg"}, "", {"/a/p.gif", "/a/p (2).gif", "/b/p.gif"}},
      // Two spellings of one file are one name.
      {{"/a/./q.jpg", "/a/q.bmp"}, "", {"/a/./q.gif", "/a/q (2).gif"}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(BatchTargetNames(row.sources, row.folder, TConvertFormat::GIF), row.targets) << row.sources[0];
}

// Whatever the jobs, the outcomes come in list order and every output's
// bytes equal a one-job run's; this includes rows reading what an earlier
// row writes (x.bmp -> x.gif, then x.gif -> x-again).
TEST(BatchRun, AnyNumberOfJobsGivesTheOneJobResult) {
  LUMENO_REQUIRE_FIXTURE(gif, "gif/pillow-hopper.gif");
  LUMENO_REQUIRE_FIXTURE(bmp, "bmp/bmpsuite-pal8.bmp");
  for (const TConvertFormat format :
       {TConvertFormat::Bitmap, TConvertFormat::JPEG, TConvertFormat::GIF, TConvertFormat::TIFF}) {
    SCOPED_TRACE(ConvertExtension(format));
    std::map<std::string, TBytes> reference;
    std::vector<bool> referenceConverted;
    for (const int jobs : {1, 3, 16}) {
      SCOPED_TRACE(jobs);
      TempDir in, out;
      std::vector<std::string> sources = sampleSources(in);
      // The pair that meet: the second reads what the first writes over an
      // older file of that name.
      fs::copy_file(bmp, in.file("x.bmp"), fs::copy_options::overwrite_existing);
      if (format != TConvertFormat::Bitmap) fs::copy_file(gif, in.file(std::string("x") + ConvertExtension(format)));
      std::vector<TBatchItem> items;
      const auto targets = BatchTargetNames(sources, out.path().string() + "/", format);
      for (std::size_t i = 0; i < sources.size(); ++i) items.push_back({sources[i], targets[i]});
      const std::string written = in.file(std::string("x") + ConvertExtension(format));
      items.push_back({in.file("x.bmp"), written});
      items.push_back({written, out.file("x-again.bin")});
      TBatchOptions options;
      options.format = format;
      options.batchReading = true;
      options.jobs = jobs;
      const RunResult r = run(items, options);
      ASSERT_EQ(r.started, items.size());
      std::vector<std::size_t> inOrder(items.size());
      for (std::size_t i = 0; i < inOrder.size(); ++i) inOrder[i] = i;
      EXPECT_EQ(r.order, inOrder);
      std::vector<bool> converted;
      for (const auto& outcome : r.outcomes) converted.push_back(outcome.converted);
      auto contents = folderContents(out.path());
      contents["x"] = lumeno::test::ReadFileBytes(written);
      if (jobs == 1) {
        reference = contents;
        referenceConverted = converted;
        // The damaged file and the unknown kind are the only failures.
        std::string failures;
        for (std::size_t i = 0; i < items.size(); ++i)
          if (!converted[i]) failures += items[i].source + ": " + r.outcomes[i].error + "\n";
        EXPECT_EQ(std::count(converted.begin(), converted.end(), false), 2) << failures;
        EXPECT_EQ(r.outcomes[sources.size() - 1].error, "Not a supported image file: " + sources.back());
      } else {
        EXPECT_EQ(converted, referenceConverted);
        EXPECT_TRUE(contents == reference) << "outputs differ from the one-job run";
      }
    }
  }
}

// Once cancelled no new file starts; the files in hand are finished and
// reported, and nothing half-written is left.
TEST(BatchRun, CancelFinishesTheFilesInHandOnly) {
  LUMENO_REQUIRE_FIXTURE(source, "jpeg/imagers-cat.jpg");
  for (const int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    TempDir in, out;
    std::vector<TBatchItem> items;
    for (int i = 0; i < 40; ++i) {
      const std::string name = "cat" + std::to_string(i) + ".jpg";
      fs::copy_file(source, in.file(name));
      items.push_back({in.file(name), out.file("cat" + std::to_string(i) + ".tif")});
    }
    TBatchOptions options;
    options.format = TConvertFormat::TIFF;
    options.jobs = jobs;
    std::atomic<bool> cancel{false};
    // Cancelled as the second file is reported: with one job that is a
    // click during the second file, which the run sees before the third.
    const RunResult r = run(items, options, &cancel, [&](std::size_t index) {
      if (index == 1) cancel = true;
    });
    EXPECT_EQ(r.order.size(), r.started);
    if (jobs == 1) {
      EXPECT_EQ(r.started, 2u);
    }
    EXPECT_LE(r.started, std::size_t(2 + 2 * jobs));  // at most the rows already let start
    EXPECT_LT(r.started, items.size());
    const auto written = folderContents(out.path());
    EXPECT_EQ(written.size(), r.started);  // no temporary file is left
    for (std::size_t i = 0; i < r.started; ++i) {
      EXPECT_TRUE(r.outcomes[i].converted) << r.outcomes[i].error;
      EXPECT_TRUE(written.count("cat" + std::to_string(i) + ".tif"));
    }
  }
}

// A full disk (a file-size limit in a child process): each file that does
// not fit fails, the others are written, nothing partial stays behind.
TEST(BatchRun, AFullDiskFailsTheFilesThatDoNotFit) {
  LUMENO_REQUIRE_FIXTURE(big, "jpeg/imagers-cat.jpg");
  LUMENO_REQUIRE_FIXTURE(small, "bmp/bmpsuite-pal1.bmp");
  TempDir out;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{16384, 16384};
    setrlimit(RLIMIT_FSIZE, &limit);
    TBatchOptions options;
    options.format = TConvertFormat::Bitmap;
    options.jobs = 2;
    const std::vector<TBatchItem> items = {
        {big, out.file("big.bmp")}, {small, out.file("small.bmp")}, {big, out.file("big2.bmp")}};
    const RunResult r = run(items, options);
    const bool right = r.outcomes.size() == 3 && !r.outcomes[0].converted && r.outcomes[1].converted &&
                       !r.outcomes[2].converted && !r.outcomes[0].error.empty();
    _exit(right ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto written = folderContents(out.path());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_TRUE(written.count("small.bmp"));
}

// Every kind of bad input fails its own row only; the good rows around it
// are written and no source is touched.
TEST(BatchRun, BadInputFailsItsOwnRowOnly) {
  LUMENO_REQUIRE_FIXTURE(good, "bmp/bmpsuite-rgb24.bmp");
  TempDir in, out;
  const std::string empty = in.file("empty.jpg"), zeroBmp = in.file("zero.bmp"), folder = in.file("folder.gif"),
                    truncated = in.file("cut.tif"), unknown = in.file("notes.png"), copy = in.file("good.bmp");
  lumeno::test::WriteFileBytes(empty, TBytes{});
  lumeno::test::WriteFileBytes(zeroBmp, TBytes{});
  fs::create_directory(folder);
  lumeno::test::WriteFileBytes(truncated, TBytes{'I', 'I', 42, 0, 8, 0});
  lumeno::test::WriteFileBytes(unknown, TBytes{0x89, 'P', 'N', 'G'});
  fs::copy_file(good, copy);
  const std::vector<std::string> sources = {empty, copy, zeroBmp, folder, in.file("missing.jpg"), truncated, unknown};
  const auto targets = BatchTargetNames(sources, out.path().string() + "/", TConvertFormat::JPEG);
  std::vector<TBatchItem> items;
  for (std::size_t i = 0; i < sources.size(); ++i) items.push_back({sources[i], targets[i]});
  // A missing output folder fails the row that writes there.
  items.push_back({copy, in.file("no-such-folder/good.jpg")});
  items.push_back({copy, out.file("last.jpg")});
  TBatchOptions options;
  options.format = TConvertFormat::JPEG;
  options.batchReading = true;
  options.jobs = 4;
  const RunResult r = run(items, options);
  ASSERT_EQ(r.outcomes.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i].source + " -> " + items[i].target);
    const bool shouldConvert = i == 1 || i + 1 == items.size();
    EXPECT_EQ(r.outcomes[i].converted, shouldConvert) << r.outcomes[i].error;
    if (!shouldConvert) {
      EXPECT_FALSE(r.outcomes[i].error.empty());
    }
  }
  const auto written = folderContents(out.path());
  EXPECT_EQ(written.size(), 2u);  // good.jpg and last.jpg, nothing partial
  EXPECT_TRUE(written.count("good.jpg"));
  EXPECT_EQ(lumeno::test::ReadFileBytes(copy), lumeno::test::ReadFileBytes(good));
}

TEST(BatchRun, AResizePastThePictureSizeLimitFailsWithoutAllocating) {
  TempDir in, out;
  const std::string source = in.file("small.bmp");
  TBitmap(3, 2).SaveToFile(source);
  TBatchOptions options;
  options.format = TConvertFormat::Bitmap;
  options.jobs = 1;
  options.decode.limits.MaxMegapixels = 178;
  struct Row {
    int width, height;
    bool converts;
  };
  for (const Row row : {Row{65535, 65535, false}, Row{20000, 9000, false}, Row{8, 5, true}}) {
    SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
    options.transforms.width = row.width;
    options.transforms.height = row.height;
    const std::string target = out.file("small-" + std::to_string(row.width) + ".bmp");
    const RunResult r = run({{source, target}}, options);
    ASSERT_EQ(r.outcomes.size(), 1u);
    EXPECT_EQ(r.outcomes[0].converted, row.converts) << r.outcomes[0].error;
    if (row.converts) {
      TBitmap back;
      back.LoadFromFile(target);
      EXPECT_EQ(back.Width(), row.width);
      EXPECT_EQ(back.Height(), row.height);
    } else {
      EXPECT_NE(r.outcomes[0].error.find("is more than the limit of 178 megapixels"), std::string::npos)
          << r.outcomes[0].error;
      EXPECT_FALSE(fs::exists(target));
    }
  }
}


// The layout the GIF reader reports is the stream it decodes: the structure
// panel is built from these reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/gif/gifimage.h"
#include "formats/gif/gifstructure.h"
#include "test_support.h"

namespace lumeno {
namespace {

// Collects the image descriptors' fields as the reader reports them.
class TDescriptorLog final : public TReadObserver {
 public:
  std::vector<std::string> frames;
  int open = 0;
  void Open(std::size_t, const char* name, std::string, std::size_t) override {
    ++open;
    if (std::string(name) == "Image descriptor") frames.emplace_back();
  }
  void Close(std::size_t) override { --open; }
  void Field(std::size_t, std::size_t, const char* name, std::string value) override {
    const std::string n = name;
    if (!frames.empty() && (n == "Image left position" || n == "Image top position" || n == "Image width" ||
                            n == "Image height"))
      frames.back() += value + " ";
  }
  void Cut(std::size_t, std::size_t, const char*, std::string) override {}
};

TEST(GifLayout, ReportedFramesAreTheDecodedFrames) {
  int files = 0;
  for (const std::string& path : test::TestDataFiles("gif/corpus")) {
    if (path.size() < 4 || path.substr(path.size() - 4) != ".gif") continue;
    const TBytes data = test::ReadFileBytes(path);
    TGIFImage image;
    try {
      image.LoadFromStream(data);
    } catch (const GIFException&) {
      continue;  // the damaged ones are the structure tests' business
    }
    TDescriptorLog log;
    TGIFImage::ReadLayout(data, log);
    EXPECT_EQ(log.open, 0) << path << ": every block reported open is closed";
    std::vector<std::string> decoded;
    for (const TGIFSubImage& f : image.ImageList())
      decoded.push_back(std::to_string(f.Left) + " " + std::to_string(f.Top) + " " + std::to_string(f.Width) + " " +
                        std::to_string(f.Height) + " ");
    EXPECT_EQ(log.frames, decoded) << path;
    ++files;
  }
  EXPECT_GT(files, 0);
}

// Where the decoder refuses a stream, the tree stops there too, with the
// decoder's reason, rather than walking on past what the decoder rejects.
TEST(GifLayout, TreeStopsWhereTheReaderStops) {
  const TBytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0,
                      0x21, 0x77, 1, 'x', 0,  // an extension label the reader does not know
                      0x3B};
  TGIFImage image;
  EXPECT_THROW(image.LoadFromStream(gif), GIFException);
  const TFileStructure s = ReadGifStructure(gif);
  EXPECT_NE(s.Error.find("Unknown extension type"), std::string::npos) << s.Error;
  ASSERT_EQ(s.Roots.size(), 3u);
  EXPECT_EQ(s.Roots[2].Name, "Extension");
  EXPECT_EQ(s.Roots[2].Offset, 13u);
  EXPECT_EQ(s.Roots[2].Length, 2u);
  EXPECT_EQ(s.Roots[2].Value, "label 0x77");
}

}  // namespace
}  // namespace lumeno

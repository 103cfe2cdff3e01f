#pragma once
// Pictures made in a test as plain interleaved samples: a photo-like pattern
// for the encoders to chew on, written as PPM or PAM for the formats' own
// tools, and a bitmap read back as the same samples for comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/bitmap.h"
#include "platform/types.h"
#include "test_support.h"

namespace lumeno::test {

struct TRawImage {
  int width = 0, height = 0;
  int channels = 3;   // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  int maxValue = 255; // 255: one byte a sample; 65535: two, big-endian as in PNM
  TBytes samples;

  int SampleBytes() const { return maxValue > 255 ? 2 : 1; }
  std::uint32_t Sample(int x, int y, int c) const {
    const std::size_t at = ((std::size_t(y) * width + x) * channels + c) * SampleBytes();
    return SampleBytes() == 1 ? samples[at] : std::uint32_t(samples[at]) << 8 | samples[at + 1];
  }
};

// Smooth gradients with a few edges and a little deterministic noise, as a
// photograph has; alpha (when asked for) runs from clear to opaque with a
// fully clear and a fully opaque band.
inline TRawImage SyntheticImage(int width, int height, int channels, int maxValue = 255, std::uint32_t seed = 1) {
  TRawImage image{width, height, channels, maxValue, {}};
  image.samples.reserve(std::size_t(width) * height * channels * image.SampleBytes());
  std::uint32_t noise = seed * 2654435761u;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        noise = noise * 1664525u + 1013904223u;
        const bool alpha = (channels == 2 && c == 1) || (channels == 4 && c == 3);
        double v;
        if (alpha) {
          v = y < height / 4 ? 0.0 : y >= height * 3 / 4 ? 1.0 : double(x) / std::max(1, width - 1);
        } else {
          const double fx = double(x) / std::max(1, width - 1), fy = double(y) / std::max(1, height - 1);
          v = c == 0 ? fx : c == 1 ? fy : 1.0 - (fx + fy) / 2;
          if ((x / 8 + y / 8) % 5 == 0) v = 1.0 - v;  // a few hard edges
          v += (double(noise >> 24) / 255.0 - 0.5) * 0.04;
          v = v < 0 ? 0 : v > 1 ? 1 : v;
        }
        const auto s = std::uint32_t(v * maxValue + 0.5);
        if (image.SampleBytes() == 2) image.samples.push_back(std::uint8_t(s >> 8));
        image.samples.push_back(std::uint8_t(s));
      }
  return image;
}

// P5/P6 for grey and RGB, P7 (PAM) with the alpha kinds.
inline void WritePnm(const std::string& path, const TRawImage& image) {
  std::string header;
  if (image.channels == 1 || image.channels == 3) {
    header = std::string(image.channels == 1 ? "P5" : "P6") + "\n" + std::to_string(image.width) + " " +
             std::to_string(image.height) + "\n" + std::to_string(image.maxValue) + "\n";
  } else {
    header = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " + std::to_string(image.height) + "\nDEPTH " +
             std::to_string(image.channels) + "\nMAXVAL " + std::to_string(image.maxValue) + "\nTUPLTYPE " +
             (image.channels == 2 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") + "\nENDHDR\n";
  }
  TBytes bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), image.samples.begin(), image.samples.end());
  WriteFileBytes(path, bytes);
}

// The source reduced to 8 bits a sample by rounding (v * 255 / max, to the
// nearest), grey widened to R = G = B, as the bitmap should hold it.
inline TBytes ExpectedRgb(const TRawImage& image, bool withAlpha) {
  TBytes out;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      auto eight = [&](int c) {
        const std::uint32_t v = image.Sample(x, y, c);
        return std::uint8_t((std::uint64_t(v) * 255 + image.maxValue / 2) / image.maxValue);
      };
      const bool grey = image.channels <= 2;
      out.push_back(eight(0));
      out.push_back(eight(grey ? 0 : 1));
      out.push_back(eight(grey ? 0 : 2));
      if (withAlpha) out.push_back(image.channels == 2 || image.channels == 4 ? eight(image.channels - 1) : 255);
    }
  return out;
}

// A bitmap's pixels as R, G, B (and the x byte as A) samples, top row first.
inline TBytes BitmapSamples(const TBitmap& bitmap, bool withAlpha) {
  TBytes out;
  const bool direct = bitmap.BitsPerPixel() == 24 || bitmap.BitsPerPixel() == 32;
  const int step = bitmap.BitsPerPixel() / 8;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (direct) {
        const std::uint8_t* p = bitmap.ScanLine(y) + std::size_t(x) * step;
        out.insert(out.end(), {p[2], p[1], p[0]});
        if (withAlpha) out.push_back(step == 4 ? p[3] : 255);
      } else {
        const TColor c = bitmap.GetPixel(x, y);
        out.insert(out.end(), {std::uint8_t(c & 0xFF), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
        if (withAlpha) out.push_back(255);
      }
    }
  return out;
}

// Fails with the first differing pixel rather than two walls of bytes.
inline ::testing::AssertionResult SameSamples(const TBytes& actual, const TBytes& expected, int width, int channels) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "sizes differ: " << actual.size() << " vs " << expected.size();
  for (std::size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i]) {
      const std::size_t pixel = i / channels;
      return ::testing::AssertionFailure() << "pixel (" << pixel % width << ", " << pixel / width << ") channel "
                                           << i % channels << ": " << int(actual[i]) << " vs " << int(expected[i]);
    }
  return ::testing::AssertionSuccess();
}

// A file name as a test's name: "rgb-lzw.tif" -> "rgb_lzw_tif". For
// INSTANTIATE_TEST_SUITE_P over rows with a `name`.
struct TNameOfFile {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.name;
    for (char& c : name)
      if (c == '.' || c == '-') c = '_';
    return name;
  }
};

// The picture files a tests/data folder keeps (its recipes and notes left
// out), each loaded through `Picture`: the size is 21 x 13 for a name holding
// `oddName`, else 24 x 16, and 32 bits a pixel for a name holding `alphaName`.
template <class Picture>
void ExpectCommittedFilesRead(const std::string& folder, const std::string& oddName, const std::string& alphaName,
                              std::size_t atLeast) {
  std::size_t read = 0;
  for (const std::string& file : TestDataFiles(folder)) {
    const std::string ext = file.substr(file.find_last_of('.'));
    if (ext == ".sh" || ext == ".md") continue;
    SCOPED_TRACE(file);
    Picture bitmap;
    bitmap.LoadFromFile(file);
    const bool odd = file.find(oddName) != std::string::npos;
    EXPECT_EQ(bitmap.Width(), odd ? 21 : 24);
    EXPECT_EQ(bitmap.Height(), odd ? 13 : 16);
    EXPECT_EQ(bitmap.PixelFormat(),
              file.find(alphaName) != std::string::npos ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    ++read;
  }
  EXPECT_GE(read, atLeast);
}

}  // namespace lumeno::test

#include "formats/webp/webpimage.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>

namespace lumeno {

namespace {

const char* const kNotValid = "WebP image is not valid: ";

[[noreturn]] void refuse(const std::string& why) { throw EWebPError(kNotValid + why); }

std::string statusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "a parameter the decoder refuses";
    case VP8_STATUS_BITSTREAM_ERROR: return "the data is damaged";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "it uses a feature the decoder does not support";
    case VP8_STATUS_SUSPENDED: return "decoding was suspended";
    case VP8_STATUS_USER_ABORT: return "decoding was stopped";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the file ends early";
    default: return "the decoder failed";
  }
}

bool isRiffWebP(ByteSpan data) {
  return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 && std::memcmp(data.data() + 8, "WEBP", 4) == 0;
}

struct TDemuxer {
  explicit TDemuxer(ByteSpan data) {
    WebPData raw{data.data(), data.size()};
    demux = WebPDemux(&raw);
  }
  ~TDemuxer() { WebPDemuxDelete(demux); }
  TDemuxer(const TDemuxer&) = delete;
  TDemuxer& operator=(const TDemuxer&) = delete;
  WebPDemuxer* demux = nullptr;
};

struct TAnimDecoder {
  explicit TAnimDecoder(ByteSpan data) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return;
    options.color_mode = MODE_BGRA;
    options.use_threads = 1;
    WebPData raw{data.data(), data.size()};
    decoder = WebPAnimDecoderNew(&raw, &options);
  }
  ~TAnimDecoder() { WebPAnimDecoderDelete(decoder); }
  TAnimDecoder(const TAnimDecoder&) = delete;
  TAnimDecoder& operator=(const TAnimDecoder&) = delete;
  WebPAnimDecoder* decoder = nullptr;
};

void checkSize(const TWebPInfo& info, const TDecodeLimits& limits) {
  if (!limits.Allows(std::uint64_t(info.Width), std::uint64_t(info.Height)))
    throw EWebPError(PictureTooLargeMessage(std::uint64_t(info.Width), std::uint64_t(info.Height), limits));
}

// Decodes frames of an animation in order until `wanted` are done, each
// handed to `take(canvas, timestampMs)`; the canvas is the decoder's own.
template <class Take>
void decodeFrames(ByteSpan data, const TWebPInfo& info, int wanted, Take take) {
  TAnimDecoder anim(data);
  if (!anim.decoder) refuse("the animation cannot be read");
  for (int i = 0; i < wanted; ++i) {
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderHasMoreFrames(anim.decoder) || !WebPAnimDecoderGetNext(anim.decoder, &canvas, &timestamp))
      refuse("frame " + std::to_string(i + 1) + " of " + std::to_string(info.FrameCount) + " cannot be decoded");
    take(canvas, timestamp);
  }
}

void copyCanvas(const std::uint8_t* canvas, TBitmap& bitmap) {
  const std::size_t rowBytes = std::size_t(bitmap.Width()) * 4;
  for (int y = 0; y < bitmap.Height(); ++y)
    std::memcpy(bitmap.ScanLine(y), canvas + std::size_t(y) * rowBytes, rowBytes);
}

}  // namespace

TWebPInfo ReadWebPInfo(ByteSpan data) {
  if (!isRiffWebP(data)) refuse("the file does not start with a RIFF WEBP header");
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
  if (status != VP8_STATUS_OK) refuse(statusText(status));
  TWebPInfo info;
  info.Width = features.width;
  info.Height = features.height;
  info.HasAlpha = features.has_alpha != 0;
  info.Animated = features.has_animation != 0;
  if (info.Animated) {
    const TDemuxer demuxer(data);
    if (!demuxer.demux) refuse("the animation's chunks cannot be read");
    info.Width = int(WebPDemuxGetI(demuxer.demux, WEBP_FF_CANVAS_WIDTH));
    info.Height = int(WebPDemuxGetI(demuxer.demux, WEBP_FF_CANVAS_HEIGHT));
    info.FrameCount = int(std::min<std::uint32_t>(WebPDemuxGetI(demuxer.demux, WEBP_FF_FRAME_COUNT), 1u << 30));
    if (info.FrameCount < 1) refuse("the animation has no frames");
    // Frames may mix kinds: the canvas shows alpha wherever one has it.
    info.HasAlpha = true;
  }
  if (info.Width <= 0 || info.Height <= 0) refuse("the picture has no pixels");
  return info;
}

TWebPDecoded DecodeWebP(ByteSpan data, const TDecodeLimits& limits) {
  TWebPDecoded result;
  result.Info = ReadWebPInfo(data);
  const TWebPInfo& info = result.Info;
  checkSize(info, limits);
  TBitmap& bitmap = result.Bitmap;
  if (info.Animated) {
    bitmap.Reset(info.Width, info.Height, TPixelFormat::pf32bit);
    decodeFrames(data, info, 1, [&](const std::uint8_t* canvas, int) { copyCanvas(canvas, bitmap); });
    result.HasAlpha = true;
    return result;
  }
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) refuse("the decoder cannot be set up");
  bitmap.Reset(info.Width, info.Height, info.HasAlpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  config.output.colorspace = info.HasAlpha ? MODE_BGRA : MODE_BGR;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = bitmap.Pixels().data();
  config.output.u.RGBA.stride = bitmap.Stride();
  config.output.u.RGBA.size = bitmap.Pixels().size();
  config.options.use_threads = 1;
  const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) refuse(statusText(status));
  result.HasAlpha = info.HasAlpha;
  return result;
}

std::vector<TWebPFrame> DecodeWebPAnimation(ByteSpan data, const TDecodeLimits& limits) {
  const TWebPInfo info = ReadWebPInfo(data);
  checkSize(info, limits);
  const std::uint64_t pixels = std::uint64_t(info.Width) * std::uint64_t(info.Height) * std::uint64_t(info.FrameCount);
  if (pixels > limits.MaxPixels()) {
    throw EWebPError("Animation too large: " + std::to_string(info.FrameCount) + " frames of " +
                     std::to_string(info.Width) + " x " + std::to_string(info.Height) + " pixels (" +
                     std::to_string(pixels / 1000000) + " megapixels) is more than the limit of " +
                     std::to_string(limits.MaxMegapixels) + " megapixels");
  }
  std::vector<TWebPFrame> frames;
  if (!info.Animated) {
    TWebPDecoded still = DecodeWebP(data, limits);
    TWebPFrame frame;
    frame.Picture = std::move(still.Bitmap);
    frame.Picture.SetPixelFormat(TPixelFormat::pf32bit);
    if (!still.HasAlpha)
      for (int y = 0; y < frame.Picture.Height(); ++y)
        for (int x = 0; x < frame.Picture.Width(); ++x) frame.Picture.ScanLine(y)[4 * x + 3] = 255;
    frames.push_back(std::move(frame));
    return frames;
  }
  frames.reserve(std::size_t(info.FrameCount));
  int previous = 0;
  decodeFrames(data, info, info.FrameCount, [&](const std::uint8_t* canvas, int timestamp) {
    TWebPFrame frame;
    frame.Picture.Reset(info.Width, info.Height, TPixelFormat::pf32bit);
    copyCanvas(canvas, frame.Picture);
    // The decoder gives each frame's end time.
    frame.DelayMs = std::max(timestamp - previous, 0);
    previous = timestamp;
    frames.push_back(std::move(frame));
  });
  return frames;
}

// ---- Writing

namespace {

struct TWebPPictureHolder {
  WebPPicture picture;
  bool ready = false;
  TWebPPictureHolder() { ready = WebPPictureInit(&picture) != 0; }
  ~TWebPPictureHolder() { WebPPictureFree(&picture); }
  TWebPPictureHolder(const TWebPPictureHolder&) = delete;
  TWebPPictureHolder& operator=(const TWebPPictureHolder&) = delete;
};

struct TMemoryWriter {
  WebPMemoryWriter writer;
  TMemoryWriter() { WebPMemoryWriterInit(&writer); }
  ~TMemoryWriter() { WebPMemoryWriterClear(&writer); }
  TMemoryWriter(const TMemoryWriter&) = delete;
  TMemoryWriter& operator=(const TMemoryWriter&) = delete;
};

std::string encodeErrorText(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "the picture's size is outside what WebP can hold";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "the picture is too detailed for one lossy partition";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "the file would be larger than 4 GB";
    default: return "the encoder failed";
  }
}

}  // namespace

void EncodeWebP(const TBitmap& source, const TWebPEncodeOptions& options, TBytes& out) {
  if (source.Empty()) throw EWebPError("Cannot save an empty picture as WebP");
  if (source.Width() > kMaxWebPSide || source.Height() > kMaxWebPSide) {
    throw EWebPError("Cannot save a picture of " + std::to_string(source.Width()) + " x " +
                     std::to_string(source.Height()) + " pixels as WebP: each side is at most " +
                     std::to_string(kMaxWebPSide));
  }
  const TBitmap* bitmap = &source;
  TBitmap widened;
  const bool alpha = CarriesAlpha(source);
  if (source.PixelFormat() != TPixelFormat::pf24bit && source.PixelFormat() != TPixelFormat::pf32bit) {
    widened = source;
    widened.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap = &widened;
  }

  WebPConfig config;
  if (!WebPConfigInit(&config)) throw EWebPError("Cannot write the WebP image: the encoder cannot be set up");
  config.quality = float(std::clamp(options.Quality, 0, 100));
  config.lossless = options.Lossless ? 1 : 0;
  config.exact = options.Lossless ? 1 : 0;
  config.thread_level = 1;
  TWebPPictureHolder pic;
  TMemoryWriter memory;
  if (!pic.ready) throw EWebPError("Cannot write the WebP image: the encoder cannot be set up");
  pic.picture.use_argb = options.Lossless ? 1 : 0;
  pic.picture.width = bitmap->Width();
  pic.picture.height = bitmap->Height();
  const std::uint8_t* pixels = bitmap->Pixels().data();
  const int stride = bitmap->Stride();
  const int imported = bitmap->PixelFormat() == TPixelFormat::pf24bit ? WebPPictureImportBGR(&pic.picture, pixels, stride)
                       : alpha ? WebPPictureImportBGRA(&pic.picture, pixels, stride)
                               : WebPPictureImportBGRX(&pic.picture, pixels, stride);
  if (!imported) throw EWebPError("Cannot write the WebP image: out of memory");
  pic.picture.writer = WebPMemoryWrite;
  pic.picture.custom_ptr = &memory.writer;
  if (!WebPEncode(&config, &pic.picture))
    throw EWebPError("Cannot write the WebP image: " + encodeErrorText(pic.picture.error_code));
  out.insert(out.end(), memory.writer.mem, memory.writer.mem + memory.writer.size);
}

// ---- The picture classes

void TWebPImage::LoadFromStream(ByteSpan data) {
  const TDecodeLimits limits = DecodeLimits();
  TWebPDecoded decoded = DecodeWebP(data, limits);
  static_cast<TBitmap&>(*this) = std::move(decoded.Bitmap);
  SetDecodeLimits(limits);
  hasAlpha_ = decoded.HasAlpha;
  frameCount_ = decoded.Info.FrameCount;
}

void TWebPImage::SaveToStream(TBytes& out) const { EncodeWebP(*this, encodeOptions_, out); }

void TAnimWebPImage::LoadFromStream(ByteSpan data) {
  Clear();
  std::vector<TWebPFrame> decoded = DecodeWebPAnimation(data, DecodeLimits());
  std::vector<TComposedFrame> frames;
  frames.reserve(decoded.size());
  for (TWebPFrame& f : decoded) frames.push_back(TComposedFrame{std::move(f.Picture), f.DelayMs});
  const int width = frames.front().Picture.Width(), height = frames.front().Picture.Height();
  SetComposedFrames(width, height, std::move(frames));
}

}  // namespace lumeno

#include "formats/png/pngimage.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/iconfile.h"
#include "platform/structure.h"

namespace lumeno {

namespace {

const char* const kNotValid = "PNG image is not valid: ";

[[noreturn]] void refuse(const std::string& why) { throw EPNGError(kNotValid + why); }

// libpng reports fatal errors through a callback that must not return; it
// jumps back to the setjmp of the call that started the work. Every step
// that can jump lives in a member function holding only plain values, so no
// destructor is skipped; the message is kept for the exception raised after.
class TPNGSession {
 public:
  TPNGSession() = default;
  TPNGSession(const TPNGSession&) = delete;
  TPNGSession& operator=(const TPNGSession&) = delete;
  ~TPNGSession() {
    if (!png_) return;
    if (writing_)
      png_destroy_write_struct(&png_, &info_);
    else
      png_destroy_read_struct(&png_, &info_, nullptr);
  }

  std::string Message() const { return LowerFirst(message_); }

  static void onError(png_structp png, png_const_charp text) {
    auto* self = static_cast<TPNGSession*>(png_get_error_ptr(png));
    std::snprintf(self->message_, sizeof self->message_, "%s", text ? text : "unknown error");
    png_longjmp(png, 1);
  }
  // Warnings cover what libpng passes over (a damaged ancillary chunk, a text
  // past the chunk limits): the picture itself is fine.
  static void onWarning(png_structp, png_const_charp) {}

 protected:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  bool writing_ = false;
  char message_[200] = "";
};

// The picture's layout after libpng's transformations.
enum class TOutput { Indexed, Grey, Colour, ColourAlpha };

struct THeader {
  std::uint32_t width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  bool transparency = false;
  TOutput output = TOutput::Colour;
  std::size_t rowBytes = 0;  // after the transformations
  int paletteSize = 0;
  png_color palette[256];
  bool metres = false;
  png_uint_32 xPixelsPerUnit = 0, yPixelsPerUnit = 0;
};

class TPNGReader : public TPNGSession {
 public:
  explicit TPNGReader(ByteSpan data) : data_(data) {}

  bool Start() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &TPNGSession::onError, &TPNGSession::onWarning);
    if (!png_) return setMessage("out of memory");
    info_ = png_create_info_struct(png_);
    if (!info_) return setMessage("out of memory");
    return true;
  }

  // Reads the chunks up to the image data and sets up the transformations.
  bool ReadHeader(THeader& h) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, this, &TPNGReader::onRead);
    // Our own picture-size limit is checked once the header is read.
    png_set_user_limits(png_, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(png_, kMaxPNGChunkBytes);
    png_set_chunk_cache_max(png_, kMaxPNGAncillaryChunks);
    png_read_info(png_, info_);
    h.width = png_get_image_width(png_, info_);
    h.height = png_get_image_height(png_, info_);
    h.bitDepth = png_get_bit_depth(png_, info_);
    h.colorType = png_get_color_type(png_, info_);
    h.interlace = png_get_interlace_type(png_, info_);
    h.transparency = png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
    int unit = 0;
    if (png_get_pHYs(png_, info_, &h.xPixelsPerUnit, &h.yPixelsPerUnit, &unit))
      h.metres = unit == PNG_RESOLUTION_METER;
    return true;
  }

  bool Transform(THeader& h) {
    if (setjmp(png_jmpbuf(png_))) return false;
    // Rounds, where png_set_strip_16 would truncate.
    if (h.bitDepth == 16) png_set_scale_16(png_);
    switch (h.colorType) {
      case PNG_COLOR_TYPE_PALETTE:
        if (h.transparency) {
          png_set_palette_to_rgb(png_);
          png_set_tRNS_to_alpha(png_);
          h.output = TOutput::ColourAlpha;
        } else {
          png_set_packing(png_);
          h.output = TOutput::Indexed;
        }
        break;
      case PNG_COLOR_TYPE_GRAY:
        if (h.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png_);
        if (h.transparency) {
          png_set_tRNS_to_alpha(png_);
          png_set_gray_to_rgb(png_);
          h.output = TOutput::ColourAlpha;
        } else {
          h.output = TOutput::Grey;
        }
        break;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png_);
        h.output = TOutput::ColourAlpha;
        break;
      case PNG_COLOR_TYPE_RGB:
        if (h.transparency) png_set_tRNS_to_alpha(png_);
        h.output = h.transparency ? TOutput::ColourAlpha : TOutput::Colour;
        break;
      default:
        h.output = TOutput::ColourAlpha;
        break;
    }
    if (h.output == TOutput::Colour || h.output == TOutput::ColourAlpha) png_set_bgr(png_);
    png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    h.rowBytes = png_get_rowbytes(png_, info_);
    if (h.output == TOutput::Indexed) {
      png_colorp colours = nullptr;
      int count = 0;
      if (png_get_PLTE(png_, info_, &colours, &count) && colours) {
        h.paletteSize = std::clamp(count, 0, 256);
        std::memcpy(h.palette, colours, sizeof(png_color) * std::size_t(h.paletteSize));
      }
    }
    return true;
  }

  // Decodes every row (every pass of an interlaced image) into `rows`.
  bool ReadRows(png_bytep* rows) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_image(png_, rows);
    return true;
  }

  // Reads the chunks after the image data (text may follow it).
  bool ReadEnd() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_end(png_, info_);
    return true;
  }

  std::vector<TPNGText> Texts() const;

 private:
  bool setMessage(const char* text) {
    std::snprintf(message_, sizeof message_, "%s", text);
    return false;
  }

  static void onRead(png_structp png, png_bytep out, png_size_t length) {
    auto* self = static_cast<TPNGReader*>(png_get_io_ptr(png));
    if (length > self->data_.size() - self->at_) png_error(png, "the file ends early");
    std::memcpy(out, self->data_.data() + self->at_, length);
    self->at_ += length;
  }

  ByteSpan data_;
  std::size_t at_ = 0;
};

void appendLatin1AsUtf8(std::string& out, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
}

std::vector<TPNGText> TPNGReader::Texts() const {
  std::vector<TPNGText> texts;
  png_textp text = nullptr;
  int count = 0;
  png_get_text(png_, info_, &text, &count);
  for (int i = 0; i < count && text; ++i) {
    const png_text& t = text[i];
    TPNGText entry;
    appendLatin1AsUtf8(entry.Keyword, t.key, t.key ? std::strlen(t.key) : 0);
    const bool international = t.compression == PNG_ITXT_COMPRESSION_NONE || t.compression == PNG_ITXT_COMPRESSION_zTXt;
    const std::size_t length = international ? t.itxt_length : t.text_length;
    if (t.text && international)
      entry.Text.assign(t.text, length);
    else if (t.text)
      appendLatin1AsUtf8(entry.Text, t.text, length);
    texts.push_back(std::move(entry));
  }
  return texts;
}

// Bytes of filtered image data a header describes (each row with its filter
// byte; the passes of an interlaced image add at most a few bytes a row).
std::uint64_t filteredBytes(const THeader& h) {
  int channels = 1;
  switch (h.colorType) {
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: break;
  }
  const std::uint64_t rowBits = std::uint64_t(h.width) * std::uint64_t(channels) * std::uint64_t(h.bitDepth);
  return std::uint64_t(h.height) * (1 + (rowBits + 7) / 8);
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// How much of the file libpng may read. It allocates a chunk's claimed
// length before reading the chunk, so no chunk may claim more than the file
// holds: one that does before the image data is refused; one after it ends
// the file there, and the picture still shows.
std::size_t readableLength(ByteSpan data) {
  bool image = false;
  std::size_t at = 8;
  while (data.size() - at >= 8) {
    const std::uint32_t length = bigEndian32(data.data() + at);
    const ByteSpan type = data.subspan(at + 4, 4);
    const bool idat = std::memcmp(type.data(), "IDAT", 4) == 0;
    // PNG, 5.3: a length is at most 2^31 - 1.
    if (length > 0x7FFFFFFFu)
      refuse("the chunk at offset " + MessageOffsetText(at) + " has an impossible length " + std::to_string(length));
    if (std::size_t(length) + 12 > data.size() - at) {
      if (idat) return data.size();  // cut inside the image data: libpng says so
      if (image) return at;
      refuse("the " + EscapeStructureText(type) + " chunk at offset " + MessageOffsetText(at) +
             " runs past the end of the file");
    }
    image = image || idat;
    if (std::memcmp(type.data(), "IEND", 4) == 0) break;
    at += std::size_t(length) + 12;
  }
  return data.size();
}

}  // namespace

TPNGDecoded DecodePNG(ByteSpan data, const TDecodeLimits& limits) {
  if (!IsPngData(data)) refuse("the file does not start with the PNG signature");
  TPNGReader reader(data.first(readableLength(data)));
  THeader h;
  if (!reader.Start() || !reader.ReadHeader(h)) refuse(reader.Message());
  if (!limits.Allows(h.width, h.height)) throw EPNGError(PictureTooLargeMessage(h.width, h.height, limits));
  if (filteredBytes(h) > std::uint64_t(data.size()) * kMaxInflateRatio)
    refuse("the file is too small to hold a picture of " + std::to_string(h.width) + " x " +
           std::to_string(h.height) + " pixels");
  if (!reader.Transform(h)) refuse(reader.Message());

  const TPixelFormat format = h.output == TOutput::ColourAlpha ? TPixelFormat::pf32bit
                              : h.output == TOutput::Colour    ? TPixelFormat::pf24bit
                                                               : TPixelFormat::pf8bit;
  TPNGDecoded result;
  TBitmap& bitmap = result.Bitmap;
  bitmap.Reset(int(h.width), int(h.height), format);
  if (h.rowBytes > std::size_t(bitmap.Stride())) refuse("unexpected row layout");
  std::vector<png_bytep> rows(h.height);
  for (std::uint32_t y = 0; y < h.height; ++y) rows[y] = bitmap.ScanLine(int(y));
  if (!reader.ReadRows(rows.data())) refuse(reader.Message());
  // Every pixel is in: a file damaged or cut after its image data still shows.
  (void)reader.ReadEnd();

  if (h.output == TOutput::Indexed) {
    TPalette palette(256);
    for (int i = 0; i < h.paletteSize; ++i)
      palette[std::size_t(i)] = RGBQuad(h.palette[i].red, h.palette[i].green, h.palette[i].blue);
    bitmap.SetPalette(std::move(palette));
  } else if (h.output == TOutput::Grey) {
    TPalette ramp(256);
    for (int i = 0; i < 256; ++i) ramp[std::size_t(i)] = RGBQuad(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
    bitmap.SetPalette(std::move(ramp));
  }
  if (h.metres) bitmap.SetResolution(int(std::min<png_uint_32>(h.xPixelsPerUnit, 0x7FFFFFFF)),
                                     int(std::min<png_uint_32>(h.yPixelsPerUnit, 0x7FFFFFFF)));
  result.HasAlpha = h.output == TOutput::ColourAlpha;
  result.Texts = reader.Texts();
  return result;
}

// ---- Writing

namespace {

struct TWriteLayout {
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool stripFiller = false;  // 32-bit pixels written without their fourth byte
  bool swapBlueRed = true;
};

class TPNGWriter : public TPNGSession {
 public:
  bool Write(const TWriteLayout& layout, std::uint32_t width, std::uint32_t height, png_bytepp rows,
             const png_color* palette, int paletteSize, png_textp texts, int textCount, int level, int xRes,
             int yRes) {
    writing_ = true;
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &TPNGSession::onError, &TPNGSession::onWarning);
    if (!png_) return false;
    info_ = png_create_info_struct(png_);
    if (!info_) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_write_fn(png_, this, &TPNGWriter::onWrite, nullptr);
    png_set_compression_level(png_, level);
    png_set_IHDR(png_, info_, width, height, layout.bitDepth, layout.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png_, info_, palette, paletteSize);
    if (textCount > 0) png_set_text(png_, info_, texts, textCount);
    if (xRes > 0 && yRes > 0) png_set_pHYs(png_, info_, png_uint_32(xRes), png_uint_32(yRes), PNG_RESOLUTION_METER);
    png_write_info(png_, info_);
    if (layout.swapBlueRed) png_set_bgr(png_);
    if (layout.stripFiller) png_set_filler(png_, 0, PNG_FILLER_AFTER);
    png_write_image(png_, rows);
    png_write_end(png_, info_);
    return true;
  }

  TBytes Out;

 private:
  static void onWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* self = static_cast<TPNGWriter*>(png_get_io_ptr(png));
    bool grown = true;
    try {
      self->Out.insert(self->Out.end(), data, data + length);
    } catch (const std::bad_alloc&) {
      grown = false;
    }
    if (!grown) png_error(png, "out of memory");
  }
};

bool latin1Printable(unsigned char c) { return (c >= 32 && c <= 126) || c >= 161; }

// The keyword as Latin-1 bytes, or empty when it breaks the rules.
std::string latin1Keyword(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x80) {
      if ((c & 0xE0) != 0xC0 || i + 1 >= utf8.size()) return {};
      const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
      if (code > 0xFF) return {};
      c = static_cast<unsigned char>(code);
    }
    if (!latin1Printable(c)) return {};
    out += char(c);
  }
  if (out.empty() || out.size() > 79 || out.front() == ' ' || out.back() == ' ' ||
      out.find("  ") != std::string::npos)
    return {};
  return out;
}

bool isAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

void EncodePNG(const TBitmap& source, const TPNGEncodeOptions& options, TBytes& out) {
  if (source.Empty()) throw EPNGError("Cannot save an empty picture as PNG");
  // Text first: a refused keyword leaves nothing half done.
  std::vector<std::string> keywords;
  for (const TPNGText& t : options.Texts) {
    keywords.push_back(latin1Keyword(t.Keyword));
    if (keywords.back().empty()) throw EPNGError("A PNG text keyword must be 1 to 79 printable characters: \"" + t.Keyword + "\"");
  }
  std::vector<png_text> texts(options.Texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    png_text& t = texts[i];
    t.key = keywords[i].data();
    t.text = const_cast<char*>(options.Texts[i].Text.c_str());
    if (isAscii(options.Texts[i].Text)) {
      t.compression = PNG_TEXT_COMPRESSION_NONE;
      t.text_length = options.Texts[i].Text.size();
    } else {
      t.compression = PNG_ITXT_COMPRESSION_NONE;
      t.itxt_length = options.Texts[i].Text.size();
      t.lang = const_cast<char*>("");
      t.lang_key = const_cast<char*>("");
    }
  }

  const TBitmap* bitmap = &source;
  TBitmap widened;
  TWriteLayout layout;
  std::vector<png_color> palette;
  switch (source.PixelFormat()) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit: {
      layout.colorType = PNG_COLOR_TYPE_PALETTE;
      layout.bitDepth = source.BitsPerPixel();
      layout.swapBlueRed = false;
      // Every index the depth can hold has an entry; those past the bitmap's
      // palette are black, as GetPixel shows them.
      palette.resize(std::size_t(1) << layout.bitDepth);
      const TPalette own = source.Palette().empty() ? TBitmap(1, 1, source.PixelFormat()).Palette() : source.Palette();
      for (std::size_t i = 0; i < palette.size() && i < own.size(); ++i)
        palette[i] = png_color{own[i].Red, own[i].Green, own[i].Blue};
      break;
    }
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
      widened = source;
      widened.SetPixelFormat(TPixelFormat::pf24bit);
      bitmap = &widened;
      break;
    case TPixelFormat::pf24bit:
      break;
    case TPixelFormat::pf32bit:
      if (CarriesAlpha(source))
        layout.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
      else
        layout.stripFiller = true;
      break;
  }
  std::vector<png_bytep> rows(std::size_t(bitmap->Height()));
  for (int y = 0; y < bitmap->Height(); ++y) rows[std::size_t(y)] = const_cast<png_bytep>(bitmap->ScanLine(y));

  TPNGWriter writer;
  // Room for the pixels as they are, which deflate seldom passes: one growth
  // of a photo's file image costs as much as a tenth of coding it.
  writer.Out.reserve(std::size_t(bitmap->Stride()) * std::size_t(bitmap->Height()) + 4096);
  if (!writer.Write(layout, std::uint32_t(bitmap->Width()), std::uint32_t(bitmap->Height()), rows.data(),
                    palette.empty() ? nullptr : palette.data(), int(palette.size()), texts.data(), int(texts.size()),
                    std::clamp(options.CompressionLevel, 0, 9), bitmap->XPelsPerMeter(), bitmap->YPelsPerMeter()))
    throw EPNGError("Cannot write the PNG image: " + writer.Message());
  if (out.empty())
    out.swap(writer.Out);
  else
    out.insert(out.end(), writer.Out.begin(), writer.Out.end());
}

// ---- The picture class

void TPNGImage::LoadFromStream(ByteSpan data) {
  const TDecodeLimits limits = DecodeLimits();
  TPNGDecoded decoded = DecodePNG(data, limits);
  static_cast<TBitmap&>(*this) = std::move(decoded.Bitmap);
  SetDecodeLimits(limits);
  texts_ = std::move(decoded.Texts);
  hasAlpha_ = decoded.HasAlpha;
}

void TPNGImage::SaveToStream(TBytes& out) const {
  TPNGEncodeOptions options;
  options.Texts = texts_;
  EncodePNG(*this, options, out);
}

}  // namespace lumeno

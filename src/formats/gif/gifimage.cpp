#include "formats/gif/gifimage.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "formats/gif/giflzwdecode.h"
#include "platform/bytereader.h"
#include "platform/structure.h"

namespace lumeno {

namespace {

[[noreturn]] void prematureEnd(std::size_t) { throw GIFException("Premature end of data"); }

// Reads the stream with every length checked; running past the end is the
// reader's "Premature end of data". An observer, when there is one, hears
// each element read.
class TGIFReader {
 public:
  TGIFReader(ByteSpan data, TReadObserver* observer) : in_(data, prematureEnd, observer), observer_(observer) {}

  TReadObserver* Observer() const { return observer_; }
  std::size_t Position() const { return in_.Position(); }
  std::size_t Size() const { return in_.Size(); }
  void Seek(std::size_t pos) { in_.Seek(pos); }
  std::uint8_t Byte() { return in_.U8(); }
  std::uint16_t Word() { return in_.U16(); }
  // Named: the observer, when there is one, hears the field.
  std::uint8_t Byte(const char* name) { return in_.U8(name); }
  std::uint16_t Word(const char* name) { return in_.U16(name); }
  const std::uint8_t* Take(std::size_t n) { return in_.Take(n); }
  void Skip(std::size_t n) { in_.Skip(n); }

  // Data sub-blocks up to and including the zero-length block. An observer
  // hears each through `report(offset of its length byte, bytes, size, index)`.
  template <class Report>
  std::vector<TBytes> ReportedSubBlocks(Report&& report) {
    std::vector<TBytes> blocks;
    for (;;) {
      const std::uint8_t n = Byte();
      if (n == 0) {
        if (observer_) observer_->Field(Position() - 1, 1, "Block terminator", {});
        return blocks;
      }
      if (observer_ && !in_.Has(Position(), n)) ReportCut(n);
      const std::uint8_t* p = Take(n);
      if (observer_) report(Position() - n - 1, p, std::size_t(n), blocks.size());
      blocks.emplace_back(p, p + n);
    }
  }
  // `text`: the observer is shown each block's bytes rather than its size.
  std::vector<TBytes> SubBlocks(bool text) {
    return ReportedSubBlocks([&](std::size_t at, const std::uint8_t* p, std::size_t n, std::size_t) {
      ReportSubBlock(at, p, n, text);
    });
  }
  // The sub-blocks' bytes joined, as the LZW decoder reads them.
  void JoinedSubBlocks(TBytes& joined) {
    joined.clear();
    for (;;) {
      const std::uint8_t n = Byte();
      if (n == 0) {
        if (observer_) observer_->Field(Position() - 1, 1, "Block terminator", {});
        return;
      }
      if (observer_ && !in_.Has(Position(), n)) ReportCut(n);
      const std::uint8_t* p = Take(n);
      if (observer_) ReportSubBlock(Position() - n - 1, p, n, false);
      joined.insert(joined.end(), p, p + n);
    }
  }

  // ---- reports (only called with an observer)
  void ReportSubBlock(std::size_t at, const std::uint8_t* p, std::size_t n, bool text) {
    observer_->Field(at, n + 1, "Data sub-block",
                     text ? std::string(reinterpret_cast<const char*>(p), n) : std::to_string(n) + " bytes");
  }
  // A sub-block of `n` bytes whose length byte was just read runs past the end.
  void ReportCut(std::size_t n) {
    const std::size_t at = Position() - 1;
    observer_->Cut(at, Size() - at, "Data sub-block", std::to_string(n) + " bytes (cut short)");
  }

 private:
  TByteReader in_;
  TReadObserver* observer_;
};

std::string flagText(bool on) { return on ? "1" : "0"; }

// The 3-bit size field, and the entries it gives when the table is there.
std::string tableSizeText(std::uint8_t packed) {
  return std::to_string(packed & 7) + (packed & 0x80 ? " (" + std::to_string(2u << (packed & 7)) + " entries)" : "");
}

std::string disposalText(int d) {
  switch (d) {
    case 0: return "0 (not specified)";
    case 1: return "1 (do not dispose)";
    case 2: return "2 (restore to background)";
    case 3: return "3 (restore to previous)";
    default: return std::to_string(d);
  }
}

// A colour table's entries, told to the observer as they were read.
void reportColorTable(TReadObserver& o, std::size_t at, const std::uint8_t* p, int entries) {
  for (int i = 0; i < entries; ++i) {
    const std::size_t e = std::size_t(i) * 3;
    o.Field(at + e, 3, ("Colour " + std::to_string(i)).c_str(),
            "R " + std::to_string(p[e]) + ", G " + std::to_string(p[e + 1]) + ", B " + std::to_string(p[e + 2]));
  }
}

void putWord(TBytes& out, unsigned v) {
  out.push_back(std::uint8_t(v & 0xFF));
  out.push_back(std::uint8_t((v >> 8) & 0xFF));
}

// Text or raw data as sub-blocks of at most 255 bytes, then the terminator.
void putSubBlocks(TBytes& out, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const std::size_t n = std::min<std::size_t>(size, 255);
    out.push_back(std::uint8_t(n));
    out.insert(out.end(), data, data + n);
    data += n;
    size -= n;
  }
  out.push_back(0);
}

std::string joinText(const std::vector<TBytes>& blocks) {
  std::string text;
  for (const TBytes& b : blocks) text.append(b.begin(), b.end());
  return text;
}

void readColorMap(TGIFReader& in, TGIFColorMap& map, int entries, const char* name) {
  TReadObserver* o = in.Observer();
  const std::size_t at = in.Position();
  if (o) o->Open(at, name, std::to_string(entries) + " colours", std::size_t(entries) * 3);
  const std::uint8_t* p = in.Take(std::size_t(entries) * 3);
  if (o) {
    reportColorTable(*o, at, p, entries);
    o->Close(in.Position());
  }
  map.Colors.resize(std::size_t(entries));
  for (int i = 0; i < entries; ++i) map.Colors[std::size_t(i)] = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
}

TGIFExtensionList cloneList(const TGIFExtensionList& list) {
  TGIFExtensionList copy;
  copy.reserve(list.size());
  for (const auto& e : list) copy.push_back(e->Clone());
  return copy;
}

int extensionVersionNeeds(const TGIFExtensionList& list) { return list.empty() ? 0 : 1; }

// Grey ramp for frames that come with no colour table at all.
TPalette greyPalette() {
  TPalette p(256);
  for (int i = 0; i < 256; ++i) p[std::size_t(i)] = RGBQuad(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
  return p;
}

// Application extension after its label (GIF89a, 26.): the identifier block
// (11 bytes; 10 accepted, longer ones have the excess skipped) and the data.
std::unique_ptr<TGIFExtension> readApplication(TGIFReader& in) {
  TReadObserver* o = in.Observer();
  const std::size_t at = in.Position();
  if (o) o->Open(at, "Application identifier block", {}, 0);
  const std::uint8_t blockSize = in.Byte();
  if (o) o->Field(at, 1, "Block size", std::to_string(blockSize));
  if (blockSize < 10) throw GIFException("Unsupported Application Extension block size");
  const std::uint8_t* id = in.Take(blockSize == 10 ? 10 : 11);
  if (blockSize > 11) in.Skip(blockSize - 11u);
  std::string identifier(reinterpret_cast<const char*>(id), 8);
  std::string auth(reinterpret_cast<const char*>(id + 8), blockSize == 10 ? 2 : 3);
  if (o) {
    o->Field(at + 1, 8, "Application identifier", identifier);
    o->Field(at + 9, auth.size(), "Authentication code", auth);
    o->Close(in.Position());
  }
  std::vector<TBytes> blocks = in.SubBlocks(false);
  if (identifier == "NETSCAPE" && auth == "2.0" && blocks.size() == 1 && blocks[0].size() == 3 &&
      blocks[0][0] == 1) {
    auto loop = std::make_unique<TGIFAppExtNSLoop>();
    loop->Loops = std::uint16_t(blocks[0][1] | (blocks[0][2] << 8));
    return loop;
  }
  auto app = std::make_unique<TGIFApplicationExtension>();
  app->Identifier = std::move(identifier);
  app->Authentication = std::move(auth);
  app->Blocks = std::move(blocks);
  return app;
}

const char* extensionName(std::uint8_t label) {
  switch (label) {
    case 0xF9: return "Graphic control extension";
    case 0xFE: return "Comment extension";
    case 0x01: return "Plain text extension";
    case 0xFF: return "Application extension";
    default: return nullptr;
  }
}

// An extension after its introducer, which was at `start`.
std::unique_ptr<TGIFExtension> readExtensionBody(TGIFReader& in, std::uint8_t label) {
  TReadObserver* o = in.Observer();
  switch (label) {
    case 0xF9: {
      // Some writers put a block size other than 4: read what is there.
      // The first sub-block holds the fields.
      std::vector<TBytes> blocks =
          in.ReportedSubBlocks([&](std::size_t at, const std::uint8_t* p, std::size_t n, std::size_t index) {
            if (index != 0) return in.ReportSubBlock(at, p, n, false);
            o->Open(at, "Fields", {}, 0);
            o->Field(at, 1, "Block size", std::to_string(n));
            if (n >= 4) {
              o->Field(at + 1, 1, "Disposal method", disposalText((p[0] >> 2) & 7));
              o->Field(at + 1, 1, "User input flag", flagText(p[0] & 2));
              o->Field(at + 1, 1, "Transparent colour flag", flagText(p[0] & 1));
              o->Field(at + 2, 2, "Delay time", std::to_string(p[1] | (p[2] << 8)) + " hundredths of a second");
              o->Field(at + 4, 1, "Transparent colour index", std::to_string(p[3]));
            }
            o->Close(at + n + 1);
          });
      auto gce = std::make_unique<TGIFGraphicControlExtension>();
      if (!blocks.empty()) {
        const TBytes& b = blocks[0];
        if (b.size() >= 1) {
          gce->Disposal = (b[0] >> 2) & 7;
          gce->UserInput = (b[0] & 2) != 0;
          gce->Transparent = (b[0] & 1) != 0;
        }
        if (b.size() >= 3) gce->Delay = std::uint16_t(b[1] | (b[2] << 8));
        if (b.size() >= 4) gce->TransparentColorIndex = b[3];
      }
      return gce;
    }
    case 0xFE: {
      auto comment = std::make_unique<TGIFCommentExtension>();
      comment->Text = joinText(in.SubBlocks(true));
      return comment;
    }
    case 0x01: {
      const std::size_t at = in.Position();
      if (o) o->Open(at, "Fields", {}, 0);
      const std::uint8_t blockSize = in.Byte();
      if (o) o->Field(at, 1, "Block size", std::to_string(blockSize));
      const std::uint8_t* h = in.Take(blockSize);
      auto text = std::make_unique<TGIFTextExtension>();
      if (blockSize >= 12) {
        text->GridLeft = std::uint16_t(h[0] | (h[1] << 8));
        text->GridTop = std::uint16_t(h[2] | (h[3] << 8));
        text->GridWidth = std::uint16_t(h[4] | (h[5] << 8));
        text->GridHeight = std::uint16_t(h[6] | (h[7] << 8));
        text->CellWidth = h[8];
        text->CellHeight = h[9];
        text->ForegroundColorIndex = h[10];
        text->BackgroundColorIndex = h[11];
        if (o) {
          o->Field(at + 1, 2, "Text grid left", std::to_string(text->GridLeft));
          o->Field(at + 3, 2, "Text grid top", std::to_string(text->GridTop));
          o->Field(at + 5, 2, "Text grid width", std::to_string(text->GridWidth));
          o->Field(at + 7, 2, "Text grid height", std::to_string(text->GridHeight));
          o->Field(at + 9, 1, "Cell width", std::to_string(text->CellWidth));
          o->Field(at + 10, 1, "Cell height", std::to_string(text->CellHeight));
          o->Field(at + 11, 1, "Text foreground colour index", std::to_string(text->ForegroundColorIndex));
          o->Field(at + 12, 1, "Text background colour index", std::to_string(text->BackgroundColorIndex));
        }
      }
      if (o) o->Close(in.Position());
      text->Text = joinText(in.SubBlocks(true));
      return text;
    }
    case 0xFF:
      return readApplication(in);
    default:
      throw GIFException("Unknown extension type");
  }
}

// An extension whose introducer was at `start`.
std::unique_ptr<TGIFExtension> readExtension(TGIFReader& in, std::size_t start) {
  const std::uint8_t label = in.Byte();
  TReadObserver* o = in.Observer();
  if (!o) return readExtensionBody(in, label);
  const char* name = extensionName(label);
  o->Open(start, name ? name : "Extension", name ? std::string() : "label " + HexValue(label, 2), 0);
  o->Field(start, 1, "Extension introducer", "0x21");
  o->Field(start + 1, 1, "Label", HexValue(label, 2));
  auto extension = readExtensionBody(in, label);
  o->Close(in.Position());
  return extension;
}

// GIF89a, 17. Header: the signature and version; a 4-byte prefix before it is
// tolerated.
TGIFVersion readHeader(TGIFReader& in) {
  auto isGIF = [](const std::uint8_t* h) {
    return std::toupper(h[0]) == 'G' && std::toupper(h[1]) == 'I' && std::toupper(h[2]) == 'F';
  };
  const std::uint8_t* header = in.Size() >= 6 ? in.Take(6) : nullptr;
  if (!header || !isGIF(header)) {
    in.Seek(4);
    header = in.Size() >= 10 ? in.Take(6) : nullptr;
    if (!header || !isGIF(header)) throw GIFException("Invalid GIF signature");
  }
  if (TReadObserver* o = in.Observer())
    o->Field(in.Position() - 6, 6, "Header", std::string(reinterpret_cast<const char*>(header), 6));
  const std::string version(reinterpret_cast<const char*>(header + 3), 3);
  return version == "87a" ? TGIFVersion::gv87a : version == "89a" ? TGIFVersion::gv89a : TGIFVersion::gvUnknown;
}

struct TLogicalScreen {
  int width = 0, height = 0;
  int colorResolution = 0;
  std::uint8_t background = 0, aspectRatio = 0;
};

// GIF89a, 18. Logical Screen Descriptor, and the global colour table after it.
TLogicalScreen readLogicalScreen(TGIFReader& in, TGIFColorMap& global) {
  TReadObserver* o = in.Observer();
  const std::size_t at = in.Position();
  if (o) o->Open(at, "Logical screen descriptor", {}, 7);
  TLogicalScreen screen;
  screen.width = in.Word("Logical screen width");
  screen.height = in.Word("Logical screen height");
  // The last three bytes are told once all are read.
  const std::uint8_t packed = in.Byte();
  screen.background = in.Byte();
  screen.aspectRatio = in.Byte();
  screen.colorResolution = ((packed >> 4) & 7) + 1;
  if (o) {
    o->Open(at + 4, "Packed fields", HexValue(packed, 2), 1);
    o->Field(at + 4, 1, "Global colour table flag", flagText(packed & 0x80));
    o->Field(at + 4, 1, "Colour resolution", std::to_string(screen.colorResolution) + " bits");
    o->Field(at + 4, 1, "Sort flag", flagText(packed & 0x08));
    o->Field(at + 4, 1, "Size of global colour table", tableSizeText(packed));
    o->Close(at + 5);
    o->Field(at + 5, 1, "Background colour index", std::to_string(screen.background));
    o->Field(at + 6, 1, "Pixel aspect ratio", std::to_string(screen.aspectRatio));
    o->Close(at + 7);
  }
  if (packed & 0x80) {
    // 2 << (packed & 7) is always 2..256; the check guards the table read.
    const int entries = 2 << (packed & 7);
    if (entries < 2 || entries > 256) throw GIFException("Invalid number of colors specified in Screen Descriptor");
    readColorMap(in, global, entries, "Global colour table");
    global.Sorted = (packed & 0x08) != 0;
  }
  return screen;
}

// GIF89a, 20. Image Descriptor, whose separator was at `at`, and the local
// colour table after it.
TGIFSubImage readImageDescriptor(TGIFReader& in, std::size_t at, const std::string& frameText) {
  TReadObserver* o = in.Observer();
  if (o) {
    o->Open(at, "Image descriptor", frameText, 10);
    o->Field(at, 1, "Image separator", "0x2C");
  }
  // The fields are told once all are read.
  TGIFSubImage frame;
  frame.Left = in.Word();
  frame.Top = in.Word();
  frame.Width = in.Word();
  frame.Height = in.Word();
  const std::uint8_t flags = in.Byte();
  frame.Interlaced = (flags & 0x40) != 0;
  if (o) {
    o->Field(at + 1, 2, "Image left position", std::to_string(frame.Left));
    o->Field(at + 3, 2, "Image top position", std::to_string(frame.Top));
    o->Field(at + 5, 2, "Image width", std::to_string(frame.Width));
    o->Field(at + 7, 2, "Image height", std::to_string(frame.Height));
    o->Open(at + 9, "Packed fields", HexValue(flags, 2), 1);
    o->Field(at + 9, 1, "Local colour table flag", flagText(flags & 0x80));
    o->Field(at + 9, 1, "Interlace flag", flagText(flags & 0x40));
    o->Field(at + 9, 1, "Sort flag", flagText(flags & 0x20));
    o->Field(at + 9, 1, "Size of local colour table", tableSizeText(flags));
    o->Close(at + 10);
    o->Close(at + 10);
  }
  if (flags & 0x80) {
    readColorMap(in, frame.ColorMap, 2 << (flags & 7), "Local colour table");
    frame.ColorMap.Sorted = (flags & 0x20) != 0;
  }
  return frame;
}

// The table-based image data: the LZW minimum code size, returned, and the
// sub-blocks joined into `lzw`.
int readImageData(TGIFReader& in, const std::string& frameText, TBytes& lzw) {
  TReadObserver* o = in.Observer();
  const std::size_t at = in.Position();
  if (o) o->Open(at, "Image data", frameText, 0);
  const int codeSize = in.Byte("LZW minimum code size");
  in.JoinedSubBlocks(lzw);
  if (o) o->Close(in.Position());
  return codeSize;
}

// GIF89a, Appendix E: the four passes back into natural row order.
void deinterlace(TGIFSubImage& frame) {
  TBytes natural(frame.Data.size());
  const std::size_t w = frame.Width;
  std::size_t src = 0;
  static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < frame.Height; y += step[pass], src += w)
      std::memcpy(natural.data() + std::size_t(y) * w, frame.Data.data() + src, w);
  frame.Data.swap(natural);
}

const char* lzwMessage(TLZWDecodeResult r) {
  switch (r) {
    case TLZWDecodeResult::Ok: return nullptr;
    case TLZWDecodeResult::ClearCodeTooLarge: return "ClearCode too large";
    case TLZWDecodeResult::CodeTooLarge: return "Code too large";
    case TLZWDecodeResult::CircularEntry: return "Circular decoder table entry";
    case TLZWDecodeResult::BitBufferUnderrun: return "Decoder bit buffer under-run";
    case TLZWDecodeResult::StartIndexTooLarge: return "StartIndex too large";
  }
  return "Premature end of data";
}

// The frame's pixels from its LZW data, refused before they are allocated
// when the data cannot fill them or the user's limit forbids them.
void decodeFrame(TGIFSubImage& frame, const TBytes& lzw, int codeSize, const TDecodeLimits& limits) {
  const std::uint64_t pixels = std::uint64_t(frame.Width) * frame.Height;
  if (pixels > MaxLZWPixels(lzw.size())) throw GIFException("Premature end of data");
  if (!limits.Allows(frame.Width, frame.Height))
    throw GIFException(PictureTooLargeMessage(frame.Width, frame.Height, limits));
  frame.Data.assign(std::size_t(pixels), 0);
  if (pixels == 0) return;
  if (const char* msg = lzwMessage(DecodeGIFLZW(lzw.data(), lzw.size(), codeSize, frame.Data.data(), std::size_t(pixels))))
    throw GIFException(msg);
  if (frame.Interlaced) deinterlace(frame);
}

}  // namespace

// ---------------------------------------------------------------- colour maps

int TGIFColorMap::BitsPerPixel() const {
  const int n = Count();
  if (n == 0) return 0;
  int b = 1;
  while ((1 << b) < n) ++b;
  return b;
}

TPalette TGIFColorMap::ToPalette() const {
  TPalette p;
  p.reserve(Colors.size());
  for (const TGIFColor& c : Colors) p.push_back(RGBQuad(c.Red, c.Green, c.Blue));
  return p;
}

void TGIFColorMap::Assign(const TPalette& palette) {
  Colors.clear();
  const std::size_t n = std::min<std::size_t>(palette.size(), 256);
  for (std::size_t i = 0; i < n; ++i) Colors.push_back({palette[i].Red, palette[i].Green, palette[i].Blue});
}

// ---------------------------------------------------------------- extensions

void TGIFGraphicControlExtension::Write(TBytes& out) const {
  out.insert(out.end(), {0x21, 0xF9, 0x04});
  out.push_back(std::uint8_t(((Disposal & 7) << 2) | (UserInput ? 2 : 0) | (Transparent ? 1 : 0)));
  putWord(out, Delay);
  out.push_back(TransparentColorIndex);
  out.push_back(0);
}

void TGIFCommentExtension::Write(TBytes& out) const {
  out.insert(out.end(), {0x21, 0xFE});
  putSubBlocks(out, reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size());
}

void TGIFTextExtension::Write(TBytes& out) const {
  out.insert(out.end(), {0x21, 0x01, 12});
  putWord(out, GridLeft);
  putWord(out, GridTop);
  putWord(out, GridWidth);
  putWord(out, GridHeight);
  out.insert(out.end(), {CellWidth, CellHeight, ForegroundColorIndex, BackgroundColorIndex});
  putSubBlocks(out, reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size());
}

void TGIFApplicationExtension::Write(TBytes& out) const {
  std::string id = Identifier;
  id.resize(8, ' ');
  std::string auth = Authentication;
  if (auth.size() != 2) auth.resize(3, '\0');
  out.insert(out.end(), {0x21, 0xFF, std::uint8_t(8 + auth.size())});
  out.insert(out.end(), id.begin(), id.end());
  out.insert(out.end(), auth.begin(), auth.end());
  for (const TBytes& b : Blocks) {
    // Blocks read from a file are at most 255 bytes; longer ones built in
    // memory are split so the length byte stays valid.
    putSubBlocks(out, b.data(), b.size());
    out.pop_back();
  }
  out.push_back(0);
}

void TGIFAppExtNSLoop::Write(TBytes& out) const {
  static const char kId[] = "NETSCAPE2.0";
  out.insert(out.end(), {0x21, 0xFF, 11});
  out.insert(out.end(), kId, kId + 11);
  out.insert(out.end(), {3, 1});
  putWord(out, Loops);
  out.push_back(0);
}

// ---------------------------------------------------------------- frames

TGIFSubImage::TGIFSubImage(const TGIFSubImage& other)
    : Left(other.Left), Top(other.Top), Width(other.Width), Height(other.Height),
      Interlaced(other.Interlaced), ColorMap(other.ColorMap), Data(other.Data),
      Extensions(cloneList(other.Extensions)) {}

TGIFSubImage& TGIFSubImage::operator=(const TGIFSubImage& other) {
  if (this != &other) {
    TGIFSubImage copy(other);
    *this = std::move(copy);
  }
  return *this;
}

const TGIFGraphicControlExtension* TGIFSubImage::GraphicControlExtension() const {
  // The last one before the frame is the one that applies.
  for (auto it = Extensions.rbegin(); it != Extensions.rend(); ++it)
    if ((*it)->Kind() == TGIFExtensionKind::GraphicControl)
      return static_cast<const TGIFGraphicControlExtension*>(it->get());
  return nullptr;
}

TGIFVersion TGIFSubImage::Version() const {
  return (ColorMap.Sorted || !Extensions.empty()) ? TGIFVersion::gv89a : TGIFVersion::gv87a;
}

// ---------------------------------------------------------------- the image

TGIFImage::TGIFImage() = default;
TGIFImage::~TGIFImage() = default;

TGIFImage::TGIFImage(const TGIFImage& other)
    : TGraphic(other), ColorReduction(other.ColorReduction),
      ColorReductionBits(other.ColorReductionBits), DitherMode(other.DitherMode),
      Compression(other.Compression), OnProgress(other.OnProgress),
      BackgroundColorIndex(other.BackgroundColorIndex), AspectRatio(other.AspectRatio),
      GlobalColorMap(other.GlobalColorMap), TrailingExtensions(cloneList(other.TrailingExtensions)),
      screenWidth_(other.screenWidth_), screenHeight_(other.screenHeight_),
      colorResolution_(other.colorResolution_), loadedVersion_(other.loadedVersion_),
      images_(other.images_),
      cachedBitmap_(other.cachedBitmap_ ? std::make_unique<TBitmap>(*other.cachedBitmap_) : nullptr) {}

TGIFImage& TGIFImage::operator=(const TGIFImage& other) {
  if (this != &other) {
    ColorReduction = other.ColorReduction;
    ColorReductionBits = other.ColorReductionBits;
    DitherMode = other.DitherMode;
    Compression = other.Compression;
    OnProgress = other.OnProgress;
    BackgroundColorIndex = other.BackgroundColorIndex;
    AspectRatio = other.AspectRatio;
    GlobalColorMap = other.GlobalColorMap;
    TrailingExtensions = cloneList(other.TrailingExtensions);
    screenWidth_ = other.screenWidth_;
    screenHeight_ = other.screenHeight_;
    colorResolution_ = other.colorResolution_;
    loadedVersion_ = other.loadedVersion_;
    images_ = other.images_;
    cachedBitmap_ = other.cachedBitmap_ ? std::make_unique<TBitmap>(*other.cachedBitmap_) : nullptr;
  }
  return *this;
}

void TGIFImage::Progress(const char* text, int percent) const {
  if (OnProgress) OnProgress(text, std::clamp(percent, 0, 100));
}

void TGIFImage::Clear() {
  screenWidth_ = screenHeight_ = 0;
  colorResolution_ = 0;
  loadedVersion_ = TGIFVersion::gvUnknown;
  BackgroundColorIndex = 0;
  AspectRatio = 0;
  GlobalColorMap.Clear();
  images_.clear();
  TrailingExtensions.clear();
  Changed();
}

void TGIFImage::SetScreenSize(int width, int height) {
  screenWidth_ = std::clamp(width, 0, 65535);
  screenHeight_ = std::clamp(height, 0, 65535);
  Changed();
}

const TGIFColorMap& TGIFImage::ActiveColorMap(const TGIFSubImage& frame) const {
  return frame.ColorMap.Empty() ? static_cast<const TGIFColorMap&>(GlobalColorMap)
                                : static_cast<const TGIFColorMap&>(frame.ColorMap);
}

void TGIFImage::LoadFromStream(ByteSpan data) { Load(data, nullptr); }

void TGIFImage::ReadLayout(ByteSpan data, TReadObserver& observer) {
  TGIFImage image;
  image.Load(data, &observer);
}

// With an observer, every element read is reported and the frames' pixels are
// skipped: the layout is wanted, not the picture.
void TGIFImage::Load(ByteSpan data, TReadObserver* o) {
  Clear();
  try {
    TGIFReader in(data, o);
    loadedVersion_ = readHeader(in);
    const TLogicalScreen screen = readLogicalScreen(in, GlobalColorMap);
    screenWidth_ = screen.width;
    screenHeight_ = screen.height;
    colorResolution_ = screen.colorResolution;
    BackgroundColorIndex = screen.background;
    AspectRatio = screen.aspectRatio;

    TGIFExtensionList pending;
    TBytes lzw;
    std::uint64_t framePixels = 0;
    std::size_t lastReport = 0;
    int frameNumber = 0;
    Progress("Loading...", 0);
    for (;;) {
      const std::size_t blockAt = in.Position();
      const std::uint8_t block = in.Byte();
      if (block == 0x3B) {
        if (o) o->Field(blockAt, 1, "Trailer", {});
        break;
      }
      if (block == 0x21) {
        pending.push_back(readExtension(in, blockAt));
      } else if (block == 0x2C) {
        const std::string frameText = o ? "image " + std::to_string(frameNumber) : std::string();
        TGIFSubImage frame = readImageDescriptor(in, blockAt, frameText);
        const int codeSize = readImageData(in, frameText, lzw);
        ++frameNumber;
        if (o) continue;  // the layout is read, not the pixels
        decodeFrame(frame, lzw, codeSize, DecodeLimits());
        framePixels += frame.Data.size();
        frame.Extensions = std::move(pending);
        pending.clear();
        images_.push_back(std::move(frame));
      } else {
        throw GIFException("Unknown GIF block type");
      }
      if (in.Position() - lastReport >= 65536) {
        lastReport = in.Position();
        Progress("Loading...", int(std::uint64_t(in.Position()) * 100 / in.Size()));
      }
    }
    TrailingExtensions = std::move(pending);
    if (o) return;  // no frames were kept to fit the screen to
    fitScreen(framePixels);
    Progress("Loading...", 100);
  } catch (...) {
    Clear();
    throw;
  }
}

// The logical screen grown to the frames it must hold, or cut back to them
// where it claims more than the file can justify.
void TGIFImage::fitScreen(std::uint64_t framePixels) {
  int right = 0, bottom = 0;
  for (const TGIFSubImage& f : images_) {
    right = std::max(right, f.Left + f.Width);
    bottom = std::max(bottom, f.Top + f.Height);
  }
  const int claimedWidth = screenWidth_, claimedHeight = screenHeight_;
  switch (FitLogicalScreen(screenWidth_, screenHeight_, right, bottom, framePixels, DecodeLimits().MaxPixels())) {
    case TScreenFit::Kept:
    case TScreenFit::Cut: break;
    case TScreenFit::TooLarge: throw GIFException("Logical screen too large for the file");
    case TScreenFit::OverLimit: throw GIFException(PictureTooLargeMessage(claimedWidth, claimedHeight, DecodeLimits()));
  }
}

// ---------------------------------------------------------------- rendering

void TGIFImage::Render(TBitmap& bitmap) const {
  const TGIFSubImage& frame = images_.front();
  const TGIFColorMap& map = ActiveColorMap(frame);
  int maxIndex = 0;
  for (std::uint8_t v : frame.Data) maxIndex = std::max<int>(maxIndex, v);

  auto paletteFor = [&](const TGIFColorMap& m) {
    TPalette p = m.Empty() ? greyPalette() : m.ToPalette();
    // Indices past the table show black rather than reading outside it.
    if (int(p.size()) <= maxIndex) p.resize(std::size_t(maxIndex) + 1, RGBQuad(0, 0, 0));
    return p;
  };

  if (screenWidth_ == 0 || screenHeight_ == 0) {
    bitmap.Clear();  // nothing to show
    return;
  }
  if (frame.Width == screenWidth_ && frame.Height == screenHeight_) {
    bitmap.Reset(frame.Width, frame.Height, TPixelFormat::pf8bit);
    bitmap.SetPalette(paletteFor(map));
    for (int y = 0; y < frame.Height; ++y) {
      std::memcpy(bitmap.ScanLine(y), frame.Data.data() + std::size_t(y) * frame.Width, frame.Width);
      if ((y & 31) == 31) Progress("Rendering...", (y + 1) * 100 / frame.Height);
    }
    Progress("Rendering...", 100);
    return;
  }

  // A frame smaller (or larger) than the screen: a screen-sized bitmap with the
  // global table's palette, the frame drawn at its position and clipped. The
  // rest shows the background colour.
  const bool useGlobal = !GlobalColorMap.Empty();
  const bool framesOwnPalette = !useGlobal || &map == &GlobalColorMap;
  TPalette palette = framesOwnPalette ? paletteFor(map) : GlobalColorMap.ToPalette();
  std::vector<std::uint8_t> translate(256);
  const TPalette framePalette = paletteFor(map);
  for (int i = 0; i < 256; ++i) {
    if (framesOwnPalette) {
      translate[std::size_t(i)] = std::uint8_t(i);
    } else if (i < int(framePalette.size())) {
      const TRGBQuad q = framePalette[std::size_t(i)];
      translate[std::size_t(i)] = std::uint8_t(NearestPaletteIndex(palette, RGB(q.Red, q.Green, q.Blue)));
    }
  }
  const std::uint8_t background = BackgroundColorIndex < palette.size() ? BackgroundColorIndex : 0;
  bitmap.Reset(screenWidth_, screenHeight_, TPixelFormat::pf8bit);
  bitmap.SetPalette(palette);
  for (int y = 0; y < screenHeight_; ++y) std::memset(bitmap.ScanLine(y), background, std::size_t(screenWidth_));
  const int x0 = std::min<int>(frame.Left, screenWidth_), y0 = std::min<int>(frame.Top, screenHeight_);
  const int x1 = std::min<int>(frame.Left + frame.Width, screenWidth_);
  const int y1 = std::min<int>(frame.Top + frame.Height, screenHeight_);
  for (int y = y0; y < y1 && x0 < x1; ++y) {
    std::uint8_t* dst = bitmap.ScanLine(y);
    const std::uint8_t* src = frame.Data.data() + std::size_t(y - frame.Top) * frame.Width;
    for (int x = x0; x < x1; ++x) dst[x] = translate[src[x - frame.Left]];
  }
  Progress("Rendering...", 100);
}

const TBitmap& TGIFImage::Bitmap() const {
  if (!cachedBitmap_) {
    cachedBitmap_ = std::make_unique<TBitmap>();
    if (!images_.empty()) Render(*cachedBitmap_);
  }
  return *cachedBitmap_;
}

const TBitmap* TGIFImage::AsBitmap() const {
  if (images_.empty()) return nullptr;
  return &Bitmap();
}

void TGIFImage::AssignTo(TBitmap& bitmap) const {
  if (images_.empty()) {
    bitmap.Clear();
    return;
  }
  bitmap = Bitmap();
}

// ---------------------------------------------------------------- writing

TGIFVersion TGIFImage::Version() const {
  if (images_.empty() && TrailingExtensions.empty()) return TGIFVersion::gvUnknown;
  bool need89 = GlobalColorMap.Sorted || extensionVersionNeeds(TrailingExtensions);
  for (const TGIFSubImage& f : images_) need89 = need89 || f.Version() == TGIFVersion::gv89a;
  return need89 ? TGIFVersion::gv89a : TGIFVersion::gv87a;
}

}  // namespace lumeno

#include "formats/gif/gifimage.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "formats/gif/giflzwdecode.h"
#include "platform/bytereader.h"

namespace lumeno {

namespace {

[[noreturn]] void prematureEnd() { throw GIFException("Premature end of data"); }

// Reads the stream with every length checked; running past the end is the
// reader's "Premature end of data".
class TGIFReader {
 public:
  explicit TGIFReader(ByteSpan data) : in_(data, prematureEnd) {}

  std::size_t Position() const { return in_.Position(); }
  std::size_t Size() const { return in_.Size(); }
  void Seek(std::size_t pos) { in_.Seek(pos); }
  std::uint8_t Byte() { return in_.U8(); }
  std::uint16_t Word() { return in_.U16(); }
  const std::uint8_t* Take(std::size_t n) { return in_.Take(n); }
  void Skip(std::size_t n) { in_.Skip(n); }

  // Data sub-blocks up to and including the zero-length block.
  std::vector<TBytes> SubBlocks() {
    std::vector<TBytes> blocks;
    for (;;) {
      const std::uint8_t n = Byte();
      if (n == 0) return blocks;
      const std::uint8_t* p = Take(n);
      blocks.emplace_back(p, p + n);
    }
  }
  // The sub-blocks' bytes joined, as the LZW decoder reads them.
  void JoinedSubBlocks(TBytes& joined) {
    joined.clear();
    for (;;) {
      const std::uint8_t n = Byte();
      if (n == 0) return;
      const std::uint8_t* p = Take(n);
      joined.insert(joined.end(), p, p + n);
    }
  }

 private:
  TByteReader in_;
};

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

void readColorMap(TGIFReader& in, TGIFColorMap& map, int entries) {
  const std::uint8_t* p = in.Take(std::size_t(entries) * 3);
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
  const std::uint8_t blockSize = in.Byte();
  if (blockSize < 10) throw GIFException("Unsupported Application Extension block size");
  const std::uint8_t* id = in.Take(blockSize == 10 ? 10 : 11);
  if (blockSize > 11) in.Skip(blockSize - 11u);
  std::string identifier(reinterpret_cast<const char*>(id), 8);
  std::string auth(reinterpret_cast<const char*>(id + 8), blockSize == 10 ? 2 : 3);
  std::vector<TBytes> blocks = in.SubBlocks();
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

std::unique_ptr<TGIFExtension> readExtension(TGIFReader& in) {
  const std::uint8_t label = in.Byte();
  switch (label) {
    case 0xF9: {
      // Some writers put a block size other than 4: read what is there.
      std::vector<TBytes> blocks = in.SubBlocks();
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
      comment->Text = joinText(in.SubBlocks());
      return comment;
    }
    case 0x01: {
      const std::uint8_t blockSize = in.Byte();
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
      }
      text->Text = joinText(in.SubBlocks());
      return text;
    }
    case 0xFF:
      return readApplication(in);
    default:
      throw GIFException("Unknown extension type");
  }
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

void TGIFImage::LoadFromStream(ByteSpan data) {
  Clear();
  try {
    TGIFReader in(data);
    // Signature; a 4-byte prefix before it is tolerated.
    auto isGIF = [](const std::uint8_t* h) {
      return std::toupper(h[0]) == 'G' && std::toupper(h[1]) == 'I' && std::toupper(h[2]) == 'F';
    };
    const std::uint8_t* header = data.size() >= 6 ? in.Take(6) : nullptr;
    if (!header || !isGIF(header)) {
      in.Seek(4);
      header = data.size() >= 10 ? in.Take(6) : nullptr;
      if (!header || !isGIF(header)) throw GIFException("Invalid GIF signature");
    }
    const std::string version(reinterpret_cast<const char*>(header + 3), 3);
    loadedVersion_ = version == "87a" ? TGIFVersion::gv87a
                     : version == "89a" ? TGIFVersion::gv89a
                                        : TGIFVersion::gvUnknown;

    // GIF89a, 18. Logical Screen Descriptor.
    screenWidth_ = in.Word();
    screenHeight_ = in.Word();
    const std::uint8_t packed = in.Byte();
    BackgroundColorIndex = in.Byte();
    AspectRatio = in.Byte();
    colorResolution_ = ((packed >> 4) & 7) + 1;
    if (packed & 0x80) {
      // 2 << (packed & 7) is always 2..256; the check guards the table read.
      const int entries = 2 << (packed & 7);
      if (entries < 2 || entries > 256)
        throw GIFException("Invalid number of colors specified in Screen Descriptor");
      readColorMap(in, GlobalColorMap, entries);
      GlobalColorMap.Sorted = (packed & 0x08) != 0;
    }

    TGIFExtensionList pending;
    TBytes lzw;
    std::uint64_t framePixels = 0;
    std::size_t lastReport = 0;
    Progress("Loading...", 0);
    for (;;) {
      const std::uint8_t block = in.Byte();
      if (block == 0x3B) break;
      if (block == 0x21) {
        pending.push_back(readExtension(in));
      } else if (block == 0x2C) {
        // GIF89a, 20. Image Descriptor.
        TGIFSubImage frame;
        frame.Left = in.Word();
        frame.Top = in.Word();
        frame.Width = in.Word();
        frame.Height = in.Word();
        const std::uint8_t flags = in.Byte();
        frame.Interlaced = (flags & 0x40) != 0;
        if (flags & 0x80) {
          readColorMap(in, frame.ColorMap, 2 << (flags & 7));
          frame.ColorMap.Sorted = (flags & 0x20) != 0;
        }
        const int codeSize = in.Byte();
        in.JoinedSubBlocks(lzw);

        // Refuse a frame its data cannot fill before allocating it.
        const std::uint64_t pixels = std::uint64_t(frame.Width) * frame.Height;
        if (pixels > MaxLZWPixels(lzw.size())) throw GIFException("Premature end of data");
        if (!DecodeLimits().Allows(frame.Width, frame.Height))
          throw GIFException(PictureTooLargeMessage(frame.Width, frame.Height, DecodeLimits()));
        framePixels += pixels;
        frame.Data.assign(std::size_t(pixels), 0);
        if (pixels > 0) {
          if (const char* msg = lzwMessage(DecodeGIFLZW(lzw.data(), lzw.size(), codeSize,
                                                        frame.Data.data(), std::size_t(pixels))))
            throw GIFException(msg);
          if (frame.Interlaced) {
            // GIF89a, Appendix E: the four passes back into natural row order.
            TBytes natural(frame.Data.size());
            const std::size_t w = frame.Width;
            std::size_t src = 0;
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
              for (int y = start[pass]; y < frame.Height; y += step[pass], src += w)
                std::memcpy(natural.data() + std::size_t(y) * w, frame.Data.data() + src, w);
            frame.Data.swap(natural);
          }
        }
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
      case TScreenFit::OverLimit:
        throw GIFException(PictureTooLargeMessage(claimedWidth, claimedHeight, DecodeLimits()));
    }
    Progress("Loading...", 100);
  } catch (...) {
    Clear();
    throw;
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

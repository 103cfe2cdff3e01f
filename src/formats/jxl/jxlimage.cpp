#include "formats/jxl/jxlimage.h"

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>
#include <string>

namespace lumeno {

namespace {

// What the decoder may take through its memory manager: 64 MB for headers,
// ICC profiles and small pictures, and room for several float planes of the
// picture. (This version of the library takes its frame buffers from the
// system itself; the channel check in decode() bounds those.)
std::uint64_t memoryBudget(std::uint64_t pixels) { return (64ull << 20) + pixels * 48; }

// Colour and extra channels together may not hold more samples than a
// picture of the size limit with four channels: a small file cannot make
// the decoder keep hundreds of full-size planes.
constexpr std::uint64_t kChannelsAtTheLimit = 4;

// Every allocation of the decoder goes through here, with its size kept in
// front of the block; past the budget the library is told there is no memory
// and fails, and the reason is known to be ours.
class TMemoryBudget {
 public:
  explicit TMemoryBudget(std::uint64_t limit) : limit_(limit) {
    manager_.opaque = this;
    manager_.alloc = &allocate;
    manager_.free = &release;
  }
  const JxlMemoryManager* Manager() const { return &manager_; }
  void SetLimit(std::uint64_t limit) { limit_.store(limit); }
  bool Exceeded() const { return exceeded_.load(); }

 private:
  // Keeps the blocks as aligned as malloc's own.
  static constexpr std::size_t kHeader = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;

  static void* allocate(void* opaque, std::size_t size) {
    auto* self = static_cast<TMemoryBudget*>(opaque);
    if (size > SIZE_MAX - kHeader) return nullptr;
    const std::uint64_t after = self->used_.fetch_add(size) + size;
    if (after > self->limit_.load()) {
      self->used_.fetch_sub(size);
      self->exceeded_.store(true);
      return nullptr;
    }
    auto* block = static_cast<std::uint8_t*>(std::malloc(size + kHeader));
    if (!block) {
      self->used_.fetch_sub(size);
      return nullptr;
    }
    *reinterpret_cast<std::size_t*>(block) = size;
    return block + kHeader;
  }
  static void release(void* opaque, void* address) {
    if (!address) return;
    auto* block = static_cast<std::uint8_t*>(address) - kHeader;
    static_cast<TMemoryBudget*>(opaque)->used_.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
  }

  JxlMemoryManager manager_{};
  std::atomic<std::uint64_t> limit_;
  std::atomic<std::uint64_t> used_{0};
  std::atomic<bool> exceeded_{false};
};

struct TDecoderDeleter {
  void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
struct TRunnerDeleter {
  void operator()(void* r) const { JxlThreadParallelRunnerDestroy(r); }
};

// The decoder writes R, G, B (, A) rows straight into the bitmap's memory,
// its rows padded to 4 bytes as the bitmap's are; the samples are then put in
// the bitmap's B, G, R (, A) order in place. (This version of the library is
// slower through its row callback than through a buffer.)
void swapRedAndBlue(TBitmap& bitmap, int step) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += step) std::swap(p[0], p[2]);
  }
}

[[noreturn]] void refuse(const std::string& reason) { throw EJXLError("Cannot read this JPEG XL file: " + reason); }

TJXLOrientation decode(ByteSpan data, TBitmap& bitmap, const TDecodeLimits& limits) {
  const JxlSignature signature = JxlSignatureCheck(data.data(), data.size());
  if (signature != JXL_SIG_CODESTREAM && signature != JXL_SIG_CONTAINER) throw EJXLError("Not a JPEG XL file");

  TMemoryBudget budget(memoryBudget(0));
  std::unique_ptr<JxlDecoder, TDecoderDeleter> decoder(JxlDecoderCreate(budget.Manager()));
  if (!decoder) throw EJXLError("Out of memory");
  std::unique_ptr<void, TRunnerDeleter> runner(
      JxlThreadParallelRunnerCreate(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads()));
  JxlDecoder* d = decoder.get();
  if (!runner || JxlDecoderSetParallelRunner(d, JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS ||
      JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetKeepOrientation(d, JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetUnpremultiplyAlpha(d, JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(d, data.data(), data.size()) != JXL_DEC_SUCCESS)
    throw EJXLError("Out of memory");
  // The input is left open: a file that ends before its first frame is
  // complete then asks for more input, which tells a cut file from a damaged one.

  JxlBasicInfo info{};
  TBitmap result;
  // Grey comes out as R = G = B too: the bitmap has no grey depth.
  JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4};
  bool haveInfo = false;
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(d);
    if (status == JXL_DEC_BASIC_INFO) {
      if (JxlDecoderGetBasicInfo(d, &info) != JXL_DEC_SUCCESS) refuse("its header cannot be read");
      const std::uint64_t width = info.xsize, height = info.ysize;
      if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX || RowBytes(int(width), 32) <= 0)
        refuse("it gives no usable picture size");
      if (!limits.Allows(width, height)) throw EJXLError(PictureTooLargeMessage(width, height, limits));
      const std::uint64_t channels = std::uint64_t(info.num_color_channels) + info.num_extra_channels;
      if (width * height * channels > limits.MaxPixels() * kChannelsAtTheLimit)
        refuse("its " + std::to_string(channels) + " channels of " + std::to_string(width) + " x " +
               std::to_string(height) + " pixels need more memory than the picture-size limit allows");
      budget.SetLimit(memoryBudget(width * height));
      const bool alpha = info.alpha_bits > 0;
      format.num_channels = alpha ? 4 : 3;
      result.Reset(int(width), int(height), alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
      haveInfo = true;
    } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      std::size_t needed = 0;
      if (!haveInfo || JxlDecoderImageOutBufferSize(d, &format, &needed) != JXL_DEC_SUCCESS ||
          needed > result.Pixels().size() ||
          JxlDecoderSetImageOutBuffer(d, &format, result.Pixels().data(), result.Pixels().size()) != JXL_DEC_SUCCESS)
        refuse("the decoder asked for its pixels before the header");
    } else if (status == JXL_DEC_FULL_IMAGE) {
      break;  // the first frame is the picture
    } else if (status == JXL_DEC_NEED_MORE_INPUT) {
      refuse("the file ends before its picture");
    } else if (status == JXL_DEC_SUCCESS) {
      refuse("the file holds no picture");
    } else if (status == JXL_DEC_ERROR) {
      if (budget.Exceeded()) throw EJXLError("Cannot read this JPEG XL file: it needs more memory than its picture size justifies");
      refuse("its data is damaged or of a kind the decoder does not know");
    }
    // Other events were not asked for; the decoder moves on.
  }
  swapRedAndBlue(result, format.num_channels == 4 ? 4 : 3);
  bitmap = std::move(result);
  const int orientation = int(info.orientation);
  return orientation >= 1 && orientation <= 8 ? TJXLOrientation(orientation) : TJXLOrientation::Identity;
}

}  // namespace

TJXLOrientation DecodeJXL(ByteSpan data, TBitmap& bitmap, const TDecodeLimits& limits) {
  try {
    return decode(data, bitmap, limits);
  } catch (const std::bad_alloc&) {
    throw EJXLError("Out of memory");
  }
}

void TJXLBitmap::LoadFromStream(ByteSpan data) {
  const TDecodeLimits limits = DecodeLimits();
  const TJXLOrientation orientation = DecodeJXL(data, *this, limits);
  SetDecodeLimits(limits);
  orientation_ = orientation;
}

}  // namespace lumeno

#include "formats/jpeg/jpegcodec.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace lumeno::jpeg {

bool DecodedSizeAllowed(std::uint64_t width, std::uint64_t height, std::size_t fileBytes, bool progressive) {
  if (width == 0 || height == 0) return false;
  // Both are at most 65535 (two bytes in the frame header), so the product fits.
  if (width > 0xFFFFu || height > 0xFFFFu) return false;
  // No file needs more than this many bytes to allow the largest frame, so
  // the product below cannot overflow.
  const std::uint64_t bytes = std::min<std::uint64_t>(fileBytes, std::uint64_t(1) << 32);
  return width * height <= bytes * (progressive ? kMaxProgressivePixelsPerFileByte : kMaxPixelsPerFileByte);
}

namespace {

// libjpeg's fatal errors arrive in error_exit, which must not return into the
// library. A C++ exception must not cross libjpeg's C frames either, so the
// handler formats the message and jumps back to the codec run, which destroys
// the object and lets its C++ caller raise the exception.
struct ErrorManager {
  jpeg_error_mgr pub;  // first: libjpeg knows only this part
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void exitByJump(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  // The library's memory is capped (it has no temporary files to spill to).
  if (cinfo->err->msg_code == JERR_NO_BACKING_STORE)
    std::snprintf(err->message, sizeof err->message, "JPEG file needs more memory than the picture-size limit allows");
  else
    (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings are counted for the caller to judge; trace messages are dropped.
void countWarning(j_common_ptr cinfo, int level) {
  if (level < 0) cinfo->err->num_warnings++;
}

void installErrorManager(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = exitByJump;
  err.pub.emit_message = countWarning;
  err.pub.trace_level = 0;
  err.message[0] = '\0';
}

// Comments (COM, ITU T.81 B.2.4.5) are skipped, not kept. The two-byte
// big-endian length counts itself; a length below 2 skips nothing, as the
// library does for segments it does not know, and a length running past the
// data skips only what is there: the source then meets the end and warns.
boolean skipComment(j_decompress_ptr cinfo) {
  jpeg_source_mgr* src = cinfo->src;
  unsigned length = 0;
  for (int i = 0; i < 2; ++i) {
    if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo)) return FALSE;
    length = (length << 8) | *src->next_input_byte;
    ++src->next_input_byte;
    --src->bytes_in_buffer;
  }
  std::size_t skip = length >= 2 ? length - 2 : 0;
  if (skip > src->bytes_in_buffer) skip = src->bytes_in_buffer;
  src->next_input_byte += skip;
  src->bytes_in_buffer -= skip;
  return TRUE;
}

J_DCT_METHOD dctFor(TDCTMethod method) {
  switch (method) {
    case TDCTMethod::FastInteg: return JDCT_IFAST;
    case TDCTMethod::FloatingPoint: return JDCT_FLOAT;
    case TDCTMethod::Integ: break;
  }
  return JDCT_ISLOW;
}

// Applied before and again after reading the header, which resets the output
// parameters. The order matters: FastProcessing overrides the three before it.
void applyOptions(jpeg_decompress_struct& c, const DecodeOptions& o) {
  c.err->trace_level = 0;
  switch (o.numOfColors) {
    case TNumOfColors::_16:
      c.quantize_colors = TRUE;
      c.desired_number_of_colors = 16;
      break;
    case TNumOfColors::_256:
      c.quantize_colors = TRUE;
      c.desired_number_of_colors = 256;
      break;
    case TNumOfColors::TrueColor:
      break;
  }
  c.dct_method = dctFor(o.dctMethod);
  switch (o.dither) {
    case TDither::None: c.dither_mode = JDITHER_NONE; break;
    case TDither::FS: c.dither_mode = JDITHER_FS; break;
    case TDither::Ordered: c.dither_mode = JDITHER_ORDERED; break;
  }
  if (o.fastProcessing) {
    c.two_pass_quantize = FALSE;
    c.dither_mode = JDITHER_ORDERED;
    // Only matters if quantisation gets switched on later; full colour stays full colour.
    if (!c.quantize_colors) c.desired_number_of_colors = 216;
    c.dct_method = JDCT_IFAST;
    c.do_fancy_upsampling = FALSE;
  }
  if (o.grayScale) c.out_color_space = JCS_GRAYSCALE;
  if (o.noSmooth) c.do_fancy_upsampling = FALSE;
  if (o.onePass) c.two_pass_quantize = FALSE;
}

bool callSink(const Progress& progress, int percent, std::exception_ptr& pending) noexcept {
  if (!progress.sink) return true;
  try {
    progress.sink(progress.context, percent);
    return true;
  } catch (...) {
    pending = std::current_exception();
    return false;
  }
}

// Everything that must survive a jump back to the run lives here, outside the
// run's own frame.
struct DecodeJob {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr monitor;
  ByteSpan data;
  const DecodeOptions* options = nullptr;
  const Progress* progress = nullptr;
  TBitmap* bitmap = nullptr;
  int lastPercent = 0;
  long warnings = 0;
  std::exception_ptr pending;  // raised by our own code (allocation, progress sink)
};

// Full colour becomes 24-bit BGR; quantised output takes the codec's colour
// map and greyscale a 256-level ramp, both as 256-entry tables (unused entries
// black), as the BMP image the decoder used to write had them.
bool prepareBitmap(DecodeJob& job) noexcept {
  try {
    const jpeg_decompress_struct& c = job.cinfo;
    const bool indexed = c.quantize_colors || c.out_color_components == 1;
    job.bitmap->Reset(int(c.output_width), int(c.output_height),
                      indexed ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
    const double perMetre = c.density_unit == 1 ? 1 / 0.0254 : c.density_unit == 2 ? 100.0 : 0.0;
    job.bitmap->SetResolution(int(c.X_density * perMetre + 0.5), int(c.Y_density * perMetre + 0.5));
    if (indexed) {
      TPalette palette(256);
      if (c.quantize_colors) {
        const int count = c.actual_number_of_colors < 256 ? c.actual_number_of_colors : 256;
        for (int i = 0; i < count; ++i) {
          if (c.out_color_components == 3)
            palette[i] = RGBQuad(c.colormap[0][i], c.colormap[1][i], c.colormap[2][i]);
          else
            palette[i] = RGBQuad(c.colormap[0][i], c.colormap[0][i], c.colormap[0][i]);
        }
      } else {
        for (int i = 0; i < 256; ++i) palette[i] = RGBQuad(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
      }
      job.bitmap->SetPalette(std::move(palette));
    }
    return true;
  } catch (...) {
    job.pending = std::current_exception();
    return false;
  }
}

// libjpeg calls the monitor many times while it reads each scan of a
// multi-scan file (all of them inside jpeg_start_decompress), so a file of
// too many scans is stopped as the next one begins, before its sweep.
void watchScans(j_common_ptr common) {
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  auto* job = static_cast<DecodeJob*>(cinfo->client_data);
  const int scans = cinfo->input_scan_number;
  const std::uint64_t pixels = std::uint64_t(cinfo->image_width) * cinfo->image_height;
  // One scan is the picture itself, held to the decoded-size limit alone.
  if (scans > kMaxScans || (scans > 1 && std::uint64_t(scans) * pixels > kMaxMegapixelScans * 1000000u)) {
    std::snprintf(job->err.message, sizeof job->err.message,
                  "JPEG file has too many scans: %d of %u x %u pixels (at most %d, and %u megapixels in all)", scans,
                  unsigned(cinfo->image_width), unsigned(cinfo->image_height), kMaxScans,
                  unsigned(kMaxMegapixelScans));
    std::longjmp(job->err.jump, 1);
  }
}

// Only plain C data and libjpeg calls between setjmp and the end, so the jump
// skips no destructor.
bool runDecode(DecodeJob& job) {
  j_decompress_ptr cinfo = &job.cinfo;
  std::memset(cinfo, 0, sizeof *cinfo);
  installErrorManager(job.err);
  cinfo->err = &job.err.pub;
  if (setjmp(job.err.jump)) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  jpeg_create_decompress(cinfo);
  cinfo->client_data = &job;
  job.monitor = {};
  job.monitor.progress_monitor = watchScans;
  cinfo->progress = &job.monitor;
  if (const std::uint64_t allowed = job.options->limits.MaxPixels())
    cinfo->mem->max_memory_to_use =
        long(std::min<std::uint64_t>(allowed * kCodecBytesPerAllowedPixel + kCodecWorkingBytes, LONG_MAX));
  jpeg_set_marker_processor(cinfo, JPEG_COM, skipComment);
  applyOptions(*cinfo, *job.options);
  jpeg_mem_src(cinfo, job.data.data(), static_cast<unsigned long>(job.data.size()));
  jpeg_read_header(cinfo, TRUE);
  applyOptions(*cinfo, *job.options);
  if (cinfo->out_color_space != JCS_GRAYSCALE) {
    // Full colour is decoded straight into the bitmap's blue-green-red rows.
    // CMYK and YCCK files end here too: the library cannot turn them into
    // RGB and says so ("Unsupported color conversion request").
    cinfo->out_color_space = cinfo->quantize_colors ? JCS_RGB : JCS_EXT_BGR;
  }
  jpeg_calc_output_dimensions(cinfo);
  if (!DecodedSizeAllowed(cinfo->output_width, cinfo->output_height, job.data.size(),
                          jpeg_has_multiple_scans(cinfo))) {
    std::snprintf(job.err.message, sizeof job.err.message,
                  "Image of %u x %u pixels is too large for a file of %lu bytes",
                  unsigned(cinfo->output_width), unsigned(cinfo->output_height),
                  static_cast<unsigned long>(job.data.size()));
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  if (!job.options->limits.Allows(cinfo->output_width, cinfo->output_height)) {
    const std::string text =
        PictureTooLargeMessage(cinfo->output_width, cinfo->output_height, job.options->limits);
    std::snprintf(job.err.message, sizeof job.err.message, "%s", text.c_str());
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  jpeg_start_decompress(cinfo);
  if (!prepareBitmap(job)) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  const int step = job.progress->step;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = job.bitmap->ScanLine(int(cinfo->output_scanline));
    if (jpeg_read_scanlines(cinfo, &row, 1) == 0) {
      // Only a suspending source returns no rows; ours never suspends, but a
      // loop that cannot advance must not spin.
      std::snprintf(job.err.message, sizeof job.err.message, "JPEG decoder made no progress");
      jpeg_destroy_decompress(cinfo);
      return false;
    }
    const int percent =
        int(std::uint64_t(cinfo->output_scanline) * 100 / std::uint64_t(cinfo->output_height));
    if (percent != job.lastPercent && percent % step == 0) {
      job.lastPercent = percent;
      if (!callSink(*job.progress, percent, job.pending)) {
        jpeg_destroy_decompress(cinfo);
        return false;
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  job.warnings = job.err.pub.num_warnings;
  jpeg_destroy_decompress(cinfo);
  return true;
}

struct EncodeJob {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  const TBitmap* bitmap = nullptr;
  const EncodeOptions* options = nullptr;
  const Progress* progress = nullptr;
  std::vector<std::uint8_t> row;  // one row of blue, green, red
  unsigned char* output = nullptr;  // malloc'ed by the memory destination
  unsigned long outputSize = 0;
  int lastPercent = 0;
  std::exception_ptr pending;
};

// One bitmap row as blue, green, red; 8-bit indices expand through the colour
// table (an index past its end gives black, as the bitmap's own GetPixel does).
void fillRow(EncodeJob& job, int y) noexcept {
  const TBitmap& bitmap = *job.bitmap;
  const std::uint8_t* src = bitmap.ScanLine(y);
  std::uint8_t* dst = job.row.data();
  const int width = bitmap.Width();
  if (bitmap.BitsPerPixel() == 24) {
    std::memcpy(dst, src, std::size_t(width) * 3);
    return;
  }
  const TPalette& palette = bitmap.Palette();
  for (int x = 0; x < width; ++x, dst += 3) {
    const unsigned index = src[x];
    if (index < palette.size()) {
      dst[0] = palette[index].Blue;
      dst[1] = palette[index].Green;
      dst[2] = palette[index].Red;
    } else {
      dst[0] = dst[1] = dst[2] = 0;
    }
  }
}

bool runEncode(EncodeJob& job) {
  j_compress_ptr cinfo = &job.cinfo;
  std::memset(cinfo, 0, sizeof *cinfo);
  installErrorManager(job.err);
  cinfo->err = &job.err.pub;
  if (setjmp(job.err.jump)) {
    jpeg_destroy_compress(cinfo);
    return false;
  }
  jpeg_create_compress(cinfo);
  // The rows are handed over in the bitmap's blue-green-red order; the
  // library converts them exactly as it would RGB.
  cinfo->in_color_space = JCS_EXT_BGR;
  cinfo->input_components = 3;
  jpeg_set_defaults(cinfo);
  cinfo->image_width = JDIMENSION(job.bitmap->Width());
  cinfo->image_height = JDIMENSION(job.bitmap->Height());
  jpeg_default_colorspace(cinfo);
  const EncodeOptions& o = *job.options;
  if (o.grayScale) jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
  cinfo->dct_method = dctFor(o.dctMethod);
  cinfo->optimize_coding = o.fastProcessing ? FALSE : TRUE;
  // Not forced to baseline: qualities below 25 may give 16-bit tables (SOF1).
  jpeg_set_quality(cinfo, o.quality, FALSE);
  if (o.progressive) jpeg_simple_progression(cinfo);
  jpeg_mem_dest(cinfo, &job.output, &job.outputSize);
  jpeg_start_compress(cinfo, TRUE);
  const int step = job.progress->step;
  while (cinfo->next_scanline < cinfo->image_height) {
    fillRow(job, int(cinfo->next_scanline));
    JSAMPROW row = job.row.data();
    jpeg_write_scanlines(cinfo, &row, 1);
    const int percent =
        int(std::uint64_t(cinfo->next_scanline) * 100 / std::uint64_t(cinfo->image_height));
    if (percent != job.lastPercent && percent % step == 0) {
      job.lastPercent = percent;
      if (!callSink(*job.progress, percent, job.pending)) {
        jpeg_destroy_compress(cinfo);
        return false;
      }
    }
  }
  jpeg_finish_compress(cinfo);
  jpeg_destroy_compress(cinfo);
  return true;
}

Progress checkedProgress(const Progress& progress) {
  Progress p = progress;
  if (p.step < 1) p.step = 1;
  if (p.step > 100) p.step = 100;
  return p;
}

}  // namespace

DecodeResult Decode(ByteSpan data, const DecodeOptions& options, const Progress& progress) {
  const Progress p = checkedProgress(progress);
  DecodeResult result;
  auto job = std::make_unique<DecodeJob>();
  job->data = data;
  job->options = &options;
  job->progress = &p;
  job->bitmap = &result.bitmap;
  if (!runDecode(*job)) {
    if (job->pending) std::rethrow_exception(job->pending);
    throw EJPEGException(job->err.message);
  }
  result.warnings = job->warnings;
  return result;
}

void Encode(const TBitmap& bitmap, const EncodeOptions& options, const Progress& progress,
            TBytes& out) {
  const int bits = bitmap.BitsPerPixel();
  if (bits != 8 && bits != 24) throw EJPEGException(SBadBmpDepth);
  // A BMP colour table has at most 256 entries for 8-bit pixels.
  if (bits == 8 && bitmap.Palette().size() > 256) throw EJPEGException(SBadBmpColormap);

  const Progress p = checkedProgress(progress);
  auto job = std::make_unique<EncodeJob>();
  job->bitmap = &bitmap;
  job->options = &options;
  job->progress = &p;
  job->row.resize(std::size_t(bitmap.Width() > 0 ? bitmap.Width() : 0) * 3);
  const bool ok = runEncode(*job);
  std::unique_ptr<unsigned char, decltype(&std::free)> output(job->output, &std::free);
  if (!ok) {
    if (job->pending) std::rethrow_exception(job->pending);
    throw EJPEGException(job->err.message);
  }
  out.insert(out.end(), output.get(), output.get() + job->outputSize);
}

}  // namespace lumeno::jpeg

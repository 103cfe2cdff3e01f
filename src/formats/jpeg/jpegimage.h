#pragma once
// The JPEG adaptor: holds a JPEG file's bytes, decodes them into its picture's
// bitmap whenever the file or a decoding option changes, and encodes the
// picture's bitmap back to JPEG on request. No widgets here: the views in
// controls/ draw Picture() and repaint on its OnChange.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/graphic.h"

namespace lumeno {

class EJPEGException : public Exception {
 public:
  using Exception::Exception;
};

enum class TNumOfColors { _16, _256, TrueColor };
enum class TDCTMethod { Integ, FastInteg, FloatingPoint };
enum class TDither { None, FS, Ordered };

class TCustomJPEGImage {
 public:
  TCustomJPEGImage();
  virtual ~TCustomJPEGImage();
  TCustomJPEGImage(const TCustomJPEGImage&) = delete;
  TCustomJPEGImage& operator=(const TCustomJPEGImage&) = delete;

  // Options; setting one of the first seven decodes the held bytes again.
  TNumOfColors NumOfColors() const { return numOfColors_; }
  void SetNumOfColors(TNumOfColors value);
  TDCTMethod DCTMethod() const { return dctMethod_; }
  void SetDCTMethod(TDCTMethod value);
  TDither Dither() const { return dither_; }
  void SetDither(TDither value);
  bool FastProcessing() const { return switches_[0]; }
  bool GrayScale() const { return switches_[1]; }
  bool NoSmooth() const { return switches_[2]; }
  bool OnePass() const { return switches_[3]; }
  // The four switches share one setter: 0 FastProcessing, 1 GrayScale, 2 NoSmooth, 3 OnePass.
  void SetSwitch(int index, bool value);
  void SetFastProcessing(bool v) { SetSwitch(0, v); }
  void SetGrayScale(bool v) { SetSwitch(1, v); }
  void SetNoSmooth(bool v) { SetSwitch(2, v); }
  void SetOnePass(bool v) { SetSwitch(3, v); }

  // Stored only. Values outside the ranges are clamped to them (a step of 0
  // would divide by zero).
  int ProgressStep() const { return progressStep_; }
  void SetProgressStep(int value);  // 1..100
  int Quality() const { return quality_; }
  void SetQuality(int value);  // 0..100
  bool Progressive() const { return progressive_; }
  void SetProgressive(bool value) { progressive_ = value; }
  // Called with the sender only, at most 100 / ProgressStep times per image.
  std::function<void(TCustomJPEGImage* sender)> OnProgress;
  // The percentage last reported to OnProgress during the running decode or
  // encode (0 before the first report), for handlers that want more than a tick.
  int ProgressPercent() const { return progressPercent_; }

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }

  // Replaces the held JPEG bytes and decodes them (empty bytes empty the picture).
  void SetSource(TBytes bytes);
  const TBytes& Source() const { return source_; }

  // Encodes Picture's bitmap as a JPEG file image appended to `out` (nothing
  // is appended on failure). Raises EJPEGException ("Only 8- and 24-bit BMP
  // files are supported", "Unsupported BMP colormap format" for a colour table
  // of more than 256 entries, or the codec's own message). OnProgress must
  // not replace the picture's graphic while this runs: the rows are read from it.
  void SaveToStream(TBytes& out);

  // The decoded-size limit the next decode applies; stored only, like the
  // progress step.
  const TDecodeLimits& DecodeLimits() const { return decodeLimits_; }
  void SetDecodeLimits(const TDecodeLimits& limits) { decodeLimits_ = limits; }

  // While true, option changes are stored without decoding (the form is being read).
  void SetLoading(bool loading) { loading_ = loading; }

 protected:
  // Decodes Source() into Picture().Bitmap(). Raises EJPEGException with the
  // codec's message, or "There are warnings" (the previous image is kept).
  void Decode();
  // Hook for the owner to repaint after a decode.
  virtual void Repaint() {}

 private:
  // Records the percentage and calls OnProgress (from the codec loops).
  void reportProgress(int percent);

  TNumOfColors numOfColors_ = TNumOfColors::_256;
  TDCTMethod dctMethod_ = TDCTMethod::Integ;
  TDither dither_ = TDither::FS;
  bool switches_[4] = {false, false, false, false};
  int progressStep_ = 10;
  int quality_ = 75;
  bool progressive_ = false;
  bool loading_ = false;
  int progressPercent_ = 0;
  TDecodeLimits decodeLimits_;
  TBytes source_;
  TPicture picture_;
};

class TJPEGImage : public TCustomJPEGImage {
 public:
  const std::string& FileName() const { return fileName_; }
  // Reads the whole file (EFOpenError when it cannot be opened) and decodes it;
  // an empty name empties the source and the picture.
  void SetFileName(const std::string& fileName);
  void LoadFromFile(const std::string& fileName) { SetFileName(fileName); }
  // Encodes into the file, written through a temporary file renamed into place.
  void SaveToFile(const std::string& fileName);

 private:
  std::string fileName_;
};

}  // namespace lumeno

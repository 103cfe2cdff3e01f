#pragma once
// TMetafile: a Windows metafile (".wmf", with or without the placeable
// header) or an enhanced metafile (".emf"), played onto a QPainter by our own
// record players. Its natural size comes from the header: the placeable
// header's bounding box in its units per inch, or the EMF frame in 0.01 mm,
// as pixels at 96 to the inch.
#include <QRectF>
#include <memory>
#include <string>

#include "platform/graphic.h"
#include "platform/gui/canvas.h"

class QPainter;

namespace lumeno {

class TMetafile : public TGraphic, public TPaintableGraphic {
 public:
  TMetafile();
  ~TMetafile() override;
  TMetafile(const TMetafile& other);
  TMetafile& operator=(const TMetafile& other);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Enhanced() const { return enhanced_; }
  // Bytes of the file image (the records' count, roughly, times 16).
  std::size_t DataSize() const { return data_.size(); }

  // Reads the headers and checks the record framing; raises EInvalidGraphic
  // "Metafile is not valid" for data that is no metafile, absurd headers or
  // records whose sizes are 0 or run past the end. The graphic is unchanged
  // when loading fails.
  void LoadFromStream(ByteSpan data) override;
  // Writes the file image as loaded.
  void SaveToStream(TBytes& out) const override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TMetafile>(*this); }
  std::string ClassName() const override { return "TMetafile"; }

  // Plays the records so the picture fills `target`. Records that cannot be
  // drawn are skipped; nothing here throws.
  void Paint(QPainter& painter, const QRectF& target) const override;
  // Paint, telling whether every record was played: false when drawing stopped
  // at the work budget (SMetafileTooMuchWork).
  bool Draw(QPainter& painter, const QRectF& target) const;

 private:
  struct Parsed;
  TBytes data_;
  bool enhanced_ = false;
  int width_ = 0;
  int height_ = 0;
  std::shared_ptr<const Parsed> parsed_;
};

inline const char* const SMetafileTooMuchWork =
    "Metafile drawing stopped: its records paint more than 16 times the picture's area";

// Registers "wmf" ("Metafiles"), "emf" ("Enhanced Metafiles") and "ico"
// ("Icon") with TPicture. Safe to call more than once.
void RegisterMetafileFormats();

}  // namespace lumeno

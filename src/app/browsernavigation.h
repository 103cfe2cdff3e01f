#pragma once
// Stepping through the file list from the browser's view: Space / Page Down,
// Backspace / Page Up, Home and End; Ctrl + wheel over the view steps the
// zoom; a file dropped on the window opens it. The next and previous files of
// the list are decoded ahead on a worker thread, so a step shows them without
// waiting on the decoder. The rules are plain functions; the object wires them
// to the window.
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <memory>
#include <string>

#include "core/fileclass.h"
#include "formats/jpeg/jpegimage.h"
#include "platform/decodelimits.h"

namespace lumeno {

class Tmainfrm;
class TDecodeAhead;
struct TPreparedPicture;

enum class TListStep { None, Next, Previous, First, Last };

// The step a key pressed in the view asks for: Space and Page Down the next
// file, Backspace and Page Up the previous one, Home and End the first and
// last. With Shift, Ctrl, Alt or Meta held the key is not a step.
TListStep ListStepForKey(int key, Qt::KeyboardModifiers modifiers);

// The row a step moves to in a list of `count` rows from row `current` (-1:
// nothing selected), or -1 when it stays where it is. Without a selection the
// next file is the first and the previous one the last. No wrapping.
int ListIndexAfterStep(TListStep step, int current, int count);

// The zoom box index after `notches` wheel notches (positive: zoom in) from
// `zoomIndex`. Percentages step to their neighbours, stopping at "500%" and
// "10%". From "To Fit" or "Stretch" the step goes from the scale the picture of
// `natural` size is shown at in an area of `area` to the next percentage above
// (zooming in) or below (zooming out) it.
int ZoomIndexAfterWheel(int zoomIndex, int notches, QSize natural, QSize area);

// The local file (or folder) a drop opens: the first local path among the
// URLs that is a folder or has the extension of a format the program reads;
// "" when there is none, and the drop is refused.
QString DroppedPathToOpen(const QList<QUrl>& urls);

// Whether files of this class are decoded ahead: the ones whose whole load is
// decoding into the raster view's picture (JPEG, BMP, PCX, TIFF). GIF files
// share the browser's GIF image and may animate; icons and metafiles are
// cheap to read.
bool DecodedAheadClass(TFileClass fileClass);

// The options the browser's load decodes with, taken from the raster view's
// JPEG options, the "jpegdither" setting and the size limit.
struct TBrowserDecodeOptions {
  TNumOfColors numOfColors = TNumOfColors::TrueColor;
  TDCTMethod dctMethod = TDCTMethod::Integ;
  TDither dither = TDither::FS;
  bool switches[4] = {false, false, false, false};
  TDecodeLimits limits;
  bool operator==(const TBrowserDecodeOptions& other) const;
};

// Decodes a file as the browser's load would fill the raster view's picture
// (same decoder, same options, same kind of graphic). Safe on any thread.
// Anything short of a clean decode (an error, a warning, a TIFF message, an
// empty picture) comes back without a bitmap: the browser's own load then
// reads the file and reports it as it always does.
TPreparedPicture DecodeForBrowser(const std::string& fileName, const TBrowserDecodeOptions& options);

class TBrowserNavigation : public QObject {
  Q_OBJECT
 public:
  explicit TBrowserNavigation(Tmainfrm& window);
  ~TBrowserNavigation() override;

  // Applies a step to the file list (selecting the file loads it). False when
  // the step moves nowhere.
  bool Step(TListStep step);
  // Steps the zoom box by wheel notches, as choosing the entry would.
  bool StepZoom(int notches);
  // Opens a dropped file, or makes a dropped folder the current one.
  bool OpenDropped(const QString& path);

  // The browser's load asks this first: true when the file's picture was
  // decoded ahead and has been put into the raster view.
  bool TakeDecodedAhead(const std::string& fileName, TFileClass fileClass);
  // The worker (null until the first file is loaded), for tests.
  TDecodeAhead* DecodeAhead() { return ahead_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TBrowserDecodeOptions currentOptions() const;
  // After each load: the neighbours of the selected file are wanted next.
  void wantNeighbours();

  Tmainfrm& window_;
  TBrowserDecodeOptions options_;
  std::unique_ptr<TDecodeAhead> ahead_;
  int wheelRemainder_ = 0;
};

// Installs the navigation on the browser window (once, from its constructor).
void InstallBrowserNavigation(Tmainfrm& window);
// The browser's load hook: see TBrowserNavigation::TakeDecodedAhead.
bool TakeDecodedAhead(Tmainfrm& window, const std::string& fileName, TFileClass fileClass);

}  // namespace lumeno

#pragma once
// Reading the screen's pixels: the loupe's and screen capture's one way in.
// Grabs need an X server; a Wayland session without X, or no display at all,
// cannot be grabbed, and the callers say so with kNoScreenGrabMessage.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <string>
#include <vector>

namespace lumeno {

inline const char* const kNoScreenGrabMessage =
    "Screen capture needs an X session: this display cannot be grabbed.";

// Whether the running application can read the screen (it runs on X11).
bool ScreenGrabAvailable();

// Before any application exists: whether the X display named by DISPLAY
// answers, so a headless grab can say so instead of the toolkit aborting.
bool XDisplayReachable();

// The whole desktop's rectangle (every screen), in X root coordinates.
QRect ScreenRect();

// The pixels of `area` of the screen, RGB32. Parts of the area outside the
// screen are black. A null image when no grab is possible.
QImage GrabScreenArea(const QRect& area);

// The rectangle of the innermost window at a screen point (the X server's
// own notion: every mapped child down to the deepest), or an empty
// rectangle when there is none or no X connection.
QRect WindowRectAt(const QPoint& screenPoint);

// Pointer position on the screen.
QPoint ScreenPointerPosition();

// Takes the application's shown top-level windows off the screen before a
// grab and puts them back after it. On X11 the windows are unmapped and the
// constructor waits (bounded) until the server has taken them away, so the
// grab sees what lies under them; modal loops keep running meanwhile.
class TGrabWindowHider {
 public:
  TGrabWindowHider();
  ~TGrabWindowHider();
  TGrabWindowHider(const TGrabWindowHider&) = delete;
  TGrabWindowHider& operator=(const TGrabWindowHider&) = delete;
  int HiddenCount() const { return int(hidden_.size()); }

 private:
  std::vector<unsigned long> hidden_;  // native window ids
};

// Lets pending window messages run `times` times.
void PumpMessages(int times);

}  // namespace lumeno

#pragma once
// Joins the full-screen window and the slide-show dialog to the browser: its
// "&Full screen..." and "&Slide Show..." commands, and the command-line modes
// "--slideshow LIST.ssf" and "--fullscreen FILE".
#include <QString>

namespace lumeno {

class TBrowserContext;
class TFullscreenform;
class Tslidedlg;
struct TBrowserCommands;

// Fills in the browser's full-screen and slide-show commands.
void InstallFullScreenViewer(TBrowserCommands& commands);
// Registers the command-line modes. Call once at program start.
void RegisterFullScreenViewer();

// The windows, made on first use (owned by the browser's window) and kept for
// that browser.
TFullscreenform& FullscreenWindow(TBrowserContext& browser);
Tslidedlg& SlideShowDialog(TBrowserContext& browser);

// The browser's full-screen command: its shown picture (the metafile's for a
// metafile) with the current file's name.
void ShowCurrentPictureFullScreen(TBrowserContext& browser);

// What the two command-line modes do once the browser is up; an empty result
// means the show is on screen, else it is the one-line error to report.
QString StartSlideShowFromFile(TBrowserContext& browser, const QString& listFile);
QString ShowFileFullScreen(TBrowserContext& browser, const QString& fileName);

}  // namespace lumeno

#include "viewers/fullscreenviewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <iostream>

#include "controls/browsercontext.h"
#include "core/windowmodes.h"
#include "viewers/fullscreen.h"
#include "viewers/slideshow.h"

namespace lumeno {

namespace {

QPointer<TFullscreenform>& fullscreenWindow() {
  static QPointer<TFullscreenform> window;
  return window;
}

QPointer<Tslidedlg>& slideShowDialog() {
  static QPointer<Tslidedlg> dialog;
  return dialog;
}

// A command-line show ends the program when its window closes.
void endProgramWhenClosed(TBrowserContext& browser, TFullscreenform& window) {
  QObject::connect(&window, &TFullscreenform::closed, qApp, [&browser] {
    if (QWidget* main = browser.Window()) main->close();
    QCoreApplication::exit(0);
  }, Qt::SingleShotConnection);
}

void failMode(const QString& line, int status) {
  std::cerr << line.toStdString() << "\n";
  // Queued: the modes run before the event loop starts, and exit() outside it does nothing.
  QMetaObject::invokeMethod(qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

}  // namespace

TFullscreenform& FullscreenWindow(TBrowserContext& browser) {
  auto& window = fullscreenWindow();
  if (!window) window = new TFullscreenform(browser.Settings(), browser.Window());
  return *window;
}

Tslidedlg& SlideShowDialog(TBrowserContext& browser) {
  auto& dialog = slideShowDialog();
  if (!dialog) dialog = new Tslidedlg(browser.Settings(), FullscreenWindow(browser), browser.Window());
  return *dialog;
}

void ShowCurrentPictureFullScreen(TBrowserContext& browser) {
  const TPicture& picture =
      browser.CurrentFileClass() == fcMetafile ? browser.MetafilePicture() : browser.RasterPicture();
  FullscreenWindow(browser).ShowSingleImage(picture, browser.CurrentFile());
}

QString StartSlideShowFromFile(TBrowserContext& browser, const QString& listFile) {
  Tslidedlg& dialog = SlideShowDialog(browser);
  QString error;
  if (!dialog.OpenListFile(listFile, &error)) return "failed " + listFile + ": " + error;
  if (dialog.EntryCount() < 2)
    return "failed " + listFile + ": a slide show needs at least two entries, the list has " +
           QString::number(dialog.EntryCount());
  dialog.StartClick();
  return {};
}

QString ShowFileFullScreen(TBrowserContext& browser, const QString& fileName) {
  const QFileInfo file(fileName);
  if (!file.isFile()) return "failed " + fileName + ": no such file";
  const QString path = file.absoluteFilePath();
  auto isCurrent = [&] { return QFileInfo(browser.CurrentFile()).absoluteFilePath() == path; };
  if (!isCurrent()) browser.SelectFile(path);
  // A file the browser does not list leaves another file current: never show that one instead.
  if (!isCurrent()) return "failed " + fileName + ": not a picture Lumeno can show";
  ShowCurrentPictureFullScreen(browser);
  if (!FullscreenWindow(browser).isVisible()) return "failed " + fileName + ": not a picture Lumeno can show";
  return {};
}

void RegisterFullScreenViewer() {
  BrowserCommands().fullScreen = [](TBrowserContext& browser) { ShowCurrentPictureFullScreen(browser); };
  BrowserCommands().slideShow = [](TBrowserContext& browser) {
    Tslidedlg& dialog = SlideShowDialog(browser);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
  };

  // Their declarations leave one list or one file on the line.
  TCommandLineMode slideShow = DeclaredWindowMode("--slideshow");
  slideShow.runInBrowser = [](TBrowserContext& browser, const TCommandLine& line) {
    const QString error = StartSlideShowFromFile(browser, QString::fromStdString(line.modeValue));
    if (!error.isEmpty()) return failMode(error, 1);
    endProgramWhenClosed(browser, FullscreenWindow(browser));
  };
  RegisterCommandLineMode(std::move(slideShow));

  TCommandLineMode fullScreen = DeclaredWindowMode("--fullscreen");
  fullScreen.runInBrowser = [](TBrowserContext& browser, const TCommandLine& line) {
    const QString error = ShowFileFullScreen(browser, QString::fromStdString(line.files.front()));
    if (!error.isEmpty()) return failMode(error, 1);
    endProgramWhenClosed(browser, FullscreenWindow(browser));
  };
  RegisterCommandLineMode(std::move(fullScreen));
}

}  // namespace lumeno

#include "viewers/fullscreenviewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <iostream>

#include "core/browsercontext.h"
#include "controls/keptwindow.h"
#include "core/windowmodes.h"
#include "viewers/fullscreen.h"
#include "viewers/slideshow.h"

namespace lumeno {

namespace {

TKeptWindow<TFullscreenform> fullscreenWindow;
TKeptWindow<Tslidedlg> slideShowDialog;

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
  // The slide-show dialog drives the window it was made with: a new window takes a new dialog.
  if (!fullscreenWindow.IfMadeFor(browser)) slideShowDialog.Close();
  return fullscreenWindow.For(browser, [&browser] { return new TFullscreenform(browser.Settings(), browser.Window()); });
}

Tslidedlg& SlideShowDialog(TBrowserContext& browser) {
  return slideShowDialog.For(browser, [&browser] {
    return new Tslidedlg(browser.Settings(), FullscreenWindow(browser), browser.Window());
  });
}

void ShowCurrentPictureFullScreen(TBrowserContext& browser) {
  const TPicture& picture =
      browser.CurrentFileClass() == fcMetafile ? browser.MetafilePicture() : browser.RasterPicture();
  FullscreenWindow(browser).ShowSingleImage(picture, QString::fromStdString(browser.CurrentFile()));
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
  auto isCurrent = [&] { return QFileInfo(QString::fromStdString(browser.CurrentFile())).absoluteFilePath() == path; };
  if (!isCurrent()) browser.SelectFile(path.toStdString());
  // A file the browser does not list leaves another file current: never show that one instead.
  if (!isCurrent()) return "failed " + fileName + ": not a picture Lumeno can show";
  ShowCurrentPictureFullScreen(browser);
  if (!FullscreenWindow(browser).isVisible()) return "failed " + fileName + ": not a picture Lumeno can show";
  return {};
}

void InstallFullScreenViewer(TBrowserCommands& commands) {
  commands.fullScreen = [](TBrowserContext& browser) { ShowCurrentPictureFullScreen(browser); };
  commands.slideShow = [](TBrowserContext& browser) {
    Tslidedlg& dialog = SlideShowDialog(browser);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
  };
}

void RegisterFullScreenViewer() {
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

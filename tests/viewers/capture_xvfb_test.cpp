// Screen grabs on a real X server (a private Xvfb): the capture against the
// server's own screenshot, the program's windows taken off the screen first,
// the numbered files, the dragged selection, the window under the pointer and
// the loupe's magnified copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QCursor>
#include <QElapsedTimer>
#include <regex>
#include <sstream>

#include "capture_xvfb.h"
#include "core/browsercontext.h"
#include "core/commandmodes.h"
#include "controls/loupe.h"
#include "controls/loupescreen.h"
#include "controls/messages.h"
#include "fake_context.h"
#include "platform/gui/sounds.h"
#include "structure_support.h"
#include "test_support.h"
#include "viewers/capture.h"
#include "viewers/viewingtools.h"

namespace lumeno {
namespace {

// Pixel for pixel, whatever colour space the files carry.
bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col)
      if ((x.pixel(col, row) & 0xFFFFFF) != (y.pixel(col, row) & 0xFFFFFF)) return false;
  return true;
}

class CaptureOnX : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new test::TXvfbServer("640x480x24");
    if (!server->Running()) return;
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "capture_xvfb_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app;
    app = nullptr;
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (!app) GTEST_SKIP() << "Xvfb is not installed or did not start";
    ASSERT_TRUE(ScreenGrabAvailable());
    SetMessageDlgHook([this](const std::string& text, TMsgDlgType, int) {
      messages.push_back(text);
      return mrOk;
    });
    SetSystemSoundHook([](const std::string&) {});
    CaptureCounter() = 0;
  }
  void TearDown() override {
    SetMessageDlgHook({});
    SetSystemSoundHook({});
  }

  // The X server's own picture of the root window, through ImageMagick.
  QImage ServerScreenshot() {
    const std::string png = dir.file("server.png");
    std::remove(png.c_str());
    const std::string command = "import -display " + server->Display() + " -window root '" + png + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  }

  static void WaitUntil(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  // A top-level window of one colour at a place on the screen.
  std::unique_ptr<QWidget> ShowBlock(const QRect& where, QColor colour) {
    auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setGeometry(where);
    w->show();
    WaitUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); });
    PumpMessages(200);
    return w;
  }

  static test::TXvfbServer* server;
  static QApplication* app;
  test::TempDir dir;
  std::vector<std::string> messages;
};

test::TXvfbServer* CaptureOnX::server = nullptr;
QApplication* CaptureOnX::app = nullptr;

TEST_F(CaptureOnX, WholeScreenEqualsTheServersScreenshotWithOurWindowsOff) {
  if (!test::ToolPresent("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
  const QImage reference = ServerScreenshot();
  ASSERT_FALSE(reference.isNull());
  ASSERT_EQ(reference.size(), QSize(640, 480));
  auto block = ShowBlock(QRect(50, 60, 120, 90), Qt::red);
  const QImage withBlock = ServerScreenshot();
  ASSERT_EQ(withBlock.pixel(100, 100), qRgb(255, 0, 0)) << "the block is on the screen";

  const QImage shot = CaptureWholeScreen();
  ASSERT_EQ(shot.size(), reference.size());
  EXPECT_TRUE(SamePixels(shot, reference)) << "the capture is the screen without the program's window";

  // The window is back afterwards.
  WaitUntil([&] { return block->windowHandle()->isExposed(); });
  EXPECT_TRUE(block->windowHandle()->isExposed());
  PumpMessages(200);
  EXPECT_EQ(ServerScreenshot().pixel(100, 100), qRgb(255, 0, 0));
}

TEST_F(CaptureOnX, CommandLineWritesNumberedBitmaps) {
  if (!test::ToolPresent("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
  const QImage reference = ServerScreenshot();
  TCommandLine command;
  command.mode = "--capture";
  command.modeValue = "screen";
  command.options = {{"--output", dir.path().string()}, {"--prefix", "shot"}};
  for (int n : {1, 2}) {
    std::ostringstream out, err;
    ASSERT_EQ(RunCaptureCommand(command, out, err), 0) << err.str();
    const std::string expected = dir.file("shot" + std::to_string(n) + ".bmp");
    EXPECT_EQ(out.str(), expected + "\n");
    const QImage written = QImage(QString::fromStdString(expected)).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(SamePixels(written, reference)) << expected;
  }
}

// The browser's command keeps its capture window for the browser that asked:
// after that browser is gone, the next one's capture refreshes the next one.
TEST_F(CaptureOnX, TheCaptureCommandServesTheBrowserThatAskedNotAnEarlierOne) {
  TBrowserCommands commands;
  InstallViewingTools(commands);
  ASSERT_TRUE(commands.screenCapture);
  auto captureOnce = [&](test::TFakeBrowserContext& browser) {
    QPointer<TCapture> shown;
    QTimer::singleShot(0, [&] {
      shown = qobject_cast<TCapture*>(QApplication::activeModalWidget());
      if (shown) {
        shown->SetMode(TCaptureMode::Screen);
        shown->Edit1()->setText(QString::fromStdString(dir.path().string() + "/"));
        shown->CaptureButtonClick();
      }
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    commands.screenCapture(browser);
    return shown;
  };
  auto first = std::make_unique<test::TFakeBrowserContext>();
  QPointer<TCapture> firstWindow = captureOnce(*first);
  ASSERT_FALSE(firstWindow.isNull());
  EXPECT_EQ(first->refreshes, 1);
  auto second = std::make_unique<test::TFakeBrowserContext>();
  first.reset();
  QPointer<TCapture> secondWindow = captureOnce(*second);
  ASSERT_FALSE(secondWindow.isNull());
  EXPECT_TRUE(firstWindow.isNull()) << "the first browser's window went when another browser asked";
  EXPECT_EQ(second->refreshes, 1);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(std::filesystem::exists(dir.file("capture2.bmp")));
}

// Drives the overlay that the capture opens: `steps` runs once it is modal.
void WhenOverlayShows(std::function<void(QWidget*)> steps) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, steps] {
    QWidget* overlay = QApplication::activeModalWidget();
    if (!overlay || !overlay->windowHandle() || !overlay->windowHandle()->isExposed()) return;
    timer->stop();
    timer->deleteLater();
    steps(overlay);
  });
  timer->start();
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
  QMouseEvent e(type, w->mapFromGlobal(global), global,
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST_F(CaptureOnX, SelectionDraggedEitherWayIsWrittenFromTheScreen) {
  if (!test::ToolPresent("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
  const QImage reference = ServerScreenshot();
  // The program's own window under the selection is taken off the screen.
  auto block = ShowBlock(QRect(400, 300, 60, 40), Qt::blue);
  test::TFakeBrowserContext browser;
  TCapture capture(&browser);
  capture.SetMode(TCaptureMode::Selection);
  capture.SetFolderBrowseHook([&](const std::string&) { return dir.path().string(); });
  capture.FolderButtonClick();
  ASSERT_EQ(capture.Edit1()->text().toStdString(), dir.path().string() + "/");

  // Bottom-right to top-left.
  WhenOverlayShows([](QWidget* overlay) {
    SendMouse(overlay, QEvent::MouseButtonPress, QPoint(480, 350), Qt::LeftButton);
    SendMouse(overlay, QEvent::MouseMove, QPoint(300, 270), Qt::LeftButton);
    SendMouse(overlay, QEvent::MouseButtonRelease, QPoint(300, 270), Qt::NoButton);
  });
  capture.CaptureButtonClick();
  EXPECT_TRUE(messages.empty());
  const std::string first = dir.file("capture1.bmp");
  EXPECT_EQ(capture.LastWritten(), first);
  QImage written = QImage(QString::fromStdString(first)).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(written.size(), QSize(180, 80));
  EXPECT_TRUE(SamePixels(written, reference.copy(300, 270, 180, 80)));
  EXPECT_NE(written.pixel(130, 50), qRgb(0, 0, 255));  // where the block is, at (430, 320)
  EXPECT_EQ(browser.refreshes, 1);
  EXPECT_TRUE(browser.lastRefreshKeptSelection);

  // Top-left to bottom-right: the same rectangle, the next number.
  WhenOverlayShows([](QWidget* overlay) {
    SendMouse(overlay, QEvent::MouseButtonPress, QPoint(300, 270), Qt::LeftButton);
    SendMouse(overlay, QEvent::MouseMove, QPoint(480, 350), Qt::LeftButton);
    SendMouse(overlay, QEvent::MouseButtonRelease, QPoint(480, 350), Qt::NoButton);
  });
  capture.CaptureButtonClick();
  written = QImage(QString::fromStdString(dir.file("capture2.bmp"))).convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(SamePixels(written, reference.copy(300, 270, 180, 80)));

  // A click without a drag selects nothing: the message, no file.
  WhenOverlayShows([](QWidget* overlay) {
    SendMouse(overlay, QEvent::MouseButtonPress, QPoint(200, 200), Qt::LeftButton);
    SendMouse(overlay, QEvent::MouseButtonRelease, QPoint(200, 200), Qt::NoButton);
  });
  capture.CaptureButtonClick();
  EXPECT_EQ(messages, std::vector<std::string>{kCaptureSelectionError});
  EXPECT_FALSE(std::filesystem::exists(dir.file("capture3.bmp")));
  EXPECT_EQ(browser.refreshes, 2);

  // Escape on the overlay cancels quietly: no message, no file.
  messages.clear();
  for (TCaptureMode mode : {TCaptureMode::Selection, TCaptureMode::WindowControl}) {
    capture.SetMode(mode);
    WhenOverlayShows([](QWidget* overlay) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(overlay, &escape);
    });
    capture.CaptureButtonClick();
    EXPECT_TRUE(messages.empty()) << int(mode);
    EXPECT_FALSE(std::filesystem::exists(dir.file("capture3.bmp"))) << int(mode);
  }
  EXPECT_EQ(browser.refreshes, 2);
}

TEST_F(CaptureOnX, WindowUnderThePointerAsTheServerKnowsIt) {
  if (!test::ToolPresent("xmessage") || !test::ToolPresent("xwininfo")) {
    GTEST_SKIP() << "xmessage and xwininfo (x11-utils) are needed";
  }
  const std::string display = server->Display();
  // A window of another program, ended by its id when the test is done.
  const char* argv[] = {"xmessage", "-display", display.c_str(), "-geometry", "220x90+330+250", "window to capture",
                        nullptr};
  pid_t xmessage = 0;
  ASSERT_EQ(posix_spawnp(&xmessage, "xmessage", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  struct Ender {
    pid_t pid;
    ~Ender() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } ender{xmessage};
  QRect found;
  WaitUntil([&] {
    found = WindowRectAt(QPoint(340, 260));
    return found.width() < 640;
  }, 5000);
  ASSERT_LT(found.width(), 640) << "xmessage did not show";
  // The innermost window at the point, by the server's own tree.
  const std::string tree = test::CommandOutput("xwininfo -display " + display + " -root -tree");
  const std::regex geometry("(0x[0-9a-f]+) .*?(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)");
  QRect innermost(0, 0, 640, 480);
  std::string innermostId;
  for (std::sregex_iterator it(tree.begin(), tree.end(), geometry), end; it != end; ++it) {
    const QRect r(std::stoi((*it)[4]), std::stoi((*it)[5]), std::stoi((*it)[2]), std::stoi((*it)[3]));
    if (r.contains(340, 260) && r.width() * r.height() < innermost.width() * innermost.height()) {
      innermost = r;
      innermostId = (*it)[1];
    }
  }
  ASSERT_FALSE(innermostId.empty());
  // xwininfo gives the inside size at the outer corner; the border goes round it.
  std::smatch border;
  const std::string info = test::CommandOutput("xwininfo -display " + display + " -id " + innermostId);
  ASSERT_TRUE(std::regex_search(info, border, std::regex("Border width: (\\d+)")));
  const int bw = std::stoi(border[1]);
  innermost.setSize(innermost.size() + QSize(2 * bw, 2 * bw));
  EXPECT_EQ(found, innermost);

  const QImage reference = ServerScreenshot();
  QCursor::setPos(340, 260);
  PumpMessages(100);
  test::TFakeBrowserContext browser;
  TCapture capture(&browser);
  capture.SetMode(TCaptureMode::WindowControl);
  capture.SetFolderBrowseHook([&](const std::string&) { return dir.path().string(); });
  capture.FolderButtonClick();
  WhenOverlayShows([](QWidget* overlay) {
    SendMouse(overlay, QEvent::MouseButtonPress, QPoint(340, 260), Qt::LeftButton);
    SendMouse(overlay, QEvent::MouseButtonRelease, QPoint(340, 260), Qt::NoButton);
  });
  capture.CaptureButtonClick();
  const QImage written = QImage(QString::fromStdString(dir.file("capture1.bmp"))).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(written.size(), innermost.size());
  if (!reference.isNull()) {
    EXPECT_TRUE(SamePixels(written, reference.copy(innermost)));
  }
}

TEST_F(CaptureOnX, LoupeMagnifiesThePixelsAroundThePoint) {
  // A window whose every pixel differs from its neighbours.
  QImage pattern(40, 40, QImage::Format_RGB32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) pattern.setPixel(x, y, qRgb(x * 6, y * 6, (x + y) % 2 ? 255 : 0));
  class Picture : public QWidget {
   public:
    QImage image;
    using QWidget::QWidget;
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image); }
  };
  Picture window(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  window.image = pattern;
  window.setGeometry(200, 150, 40, 40);
  window.show();
  WaitUntil([&] { return window.windowHandle()->isExposed(); });
  PumpMessages(200);

  Tloupe loupe;
  loupe.resize(80, 80);
  loupe.SetZoomLevel(4);
  ASSERT_EQ(loupe.CaptureSize(), QSize(20, 20));
  loupe.CaptureAt(QPoint(220, 170));  // area (210, 160) to (229, 179)
  const QImage& shown = loupe.Offscreen();
  ASSERT_EQ(shown.size(), QSize(80, 80));
  for (int py = 1; py < 80; py += 4) {
    for (int px = 1; px < 80; px += 4) {
      ASSERT_EQ(shown.pixel(px, py), pattern.pixel(10 + px / 4, 10 + py / 4)) << px << "," << py;
      ASSERT_EQ(shown.pixel(px + 2, py + 2), pattern.pixel(10 + px / 4, 10 + py / 4)) << "a 4 x 4 block";
    }
  }
  // Near the screen's corner the part outside the screen is black.
  loupe.SetZoomLevel(1);
  loupe.CaptureAt(QPoint(0, 0));
  EXPECT_EQ(loupe.Offscreen().pixel(10, 10), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace lumeno

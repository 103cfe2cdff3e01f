// Handing files to the desktop: xdg-open and the file manager's properties
// window over D-Bus, each against a stand-in started by the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/gui/shellops.h"
#include "test_support.h"

namespace lumeno {
namespace {

std::string readText(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

// Puts a stand-in xdg-open first on PATH that records its arguments and
// exits with $FAKE_OPEN_CODE.
class FakeXdgOpen {
 public:
  FakeXdgOpen() {
    const std::string script = dir_.file("xdg-open");
    const std::string text = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + log() + "\"\nexit \"$FAKE_OPEN_CODE\"\n";
    test::WriteFileBytes(script, TBytes(text.begin(), text.end()));
    ::chmod(script.c_str(), 0755);
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir_.path().string() + ":" + oldPath_).c_str(), 1);
  }
  ~FakeXdgOpen() {
    setenv("PATH", oldPath_.c_str(), 1);
    unsetenv("FAKE_OPEN_CODE");
  }
  std::string log() const { return dir_.file("log"); }

 private:
  test::TempDir dir_;
  std::string oldPath_;
};

TEST(ShellOpen, PassesTheAbsolutePathAndReportsTheVerdict) {
  FakeXdgOpen fake;
  test::TempDir files;
  const std::string photo = files.file("-photo one.jpg");  // a name that looks like an option
  test::WriteFileBytes(photo, TBytes{1, 2, 3});

  struct Case {
    const char* code;
    bool opened;
  };
  // 0 success; 3 no tool for the type; 4 the action failed (xdg-open's codes).
  const Case cases[] = {{"0", true}, {"3", false}, {"4", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    setenv("FAKE_OPEN_CODE", c.code, 1);
    QFile::remove(QString::fromStdString(fake.log()));
    EXPECT_EQ(ShellOpen(photo), c.opened);
    EXPECT_EQ(readText(fake.log()), photo + "\n");
  }
}

TEST(ShellOpen, AMissingFileIsNotHandedOn) {
  FakeXdgOpen fake;
  setenv("FAKE_OPEN_CODE", "0", 1);
  test::TempDir files;
  EXPECT_FALSE(ShellOpen(files.file("gone.jpg")));
  EXPECT_FALSE(ShellOpen(""));
  EXPECT_EQ(readText(fake.log()), "<missing>");
}

// A private session bus for the test, with an optional stand-in file manager
// answering on its own thread (the call under test blocks the main one).
class PrivateBus {
 public:
  PrivateBus() {
    daemon_.setProgram("dbus-daemon");
    daemon_.setArguments({"--session", "--nofork", "--print-address"});
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) return;
    while (daemon_.state() == QProcess::Running && !daemon_.canReadLine()) daemon_.waitForReadyRead(5000);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    oldAddress_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
  }
  ~PrivateBus() {
    stopFileManager();
    if (oldAddress_.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_);
    daemon_.terminate();
    daemon_.waitForFinished(5000);
  }
  bool ok() const { return !address_.isEmpty(); }

  class FileManager : public QDBusVirtualObject {
   public:
    explicit FileManager(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, "fake-file-manager")) {
      bus_.registerVirtualObject("/org/freedesktop/FileManager1", this);
      registered_ = bus_.registerService("org.freedesktop.FileManager1");
    }
    ~FileManager() override {
      bus_.unregisterObject("/org/freedesktop/FileManager1");
      QDBusConnection::disconnectFromBus("fake-file-manager");
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
      if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItemProperties") {
        return false;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto args = message.arguments();
        if (!args.isEmpty()) uris_ += args.first().toStringList();
      }
      connection.send(message.createReply());
      return true;
    }
    QStringList uris() {
      std::lock_guard<std::mutex> lock(mutex_);
      return uris_;
    }
    bool registered_ = false;

   private:
    QDBusConnection bus_;
    std::mutex mutex_;
    QStringList uris_;
  };

  FileManager* startFileManager() {
    thread_.start();
    anchor_.moveToThread(&thread_);
    QMetaObject::invokeMethod(&anchor_, [this] { fm_ = new FileManager(address_); }, Qt::BlockingQueuedConnection);
    return fm_;
  }
  void stopFileManager() {
    if (!fm_) return;
    QMetaObject::invokeMethod(&anchor_, [this] { delete fm_; }, Qt::BlockingQueuedConnection);
    fm_ = nullptr;
    thread_.quit();
    thread_.wait();
  }

 private:
  QProcess daemon_;
  QString address_;
  QByteArray oldAddress_;
  QThread thread_;
  QObject anchor_;
  FileManager* fm_ = nullptr;
};

TEST(ShowFileProperties, AsksTheFileManagerAndReportsWhetherOneAnswered) {
  PrivateBus bus;
  if (!bus.ok()) GTEST_SKIP() << "dbus-daemon could not be started";
  test::TempDir files;
  const std::string photo = files.file("a b#.jpg");
  test::WriteFileBytes(photo, TBytes{1});

  EXPECT_FALSE(ShowFileProperties(photo)) << "nobody owns the file manager's name yet";

  PrivateBus::FileManager* fm = bus.startFileManager();
  ASSERT_NE(fm, nullptr);
  ASSERT_TRUE(fm->registered_);
  EXPECT_TRUE(ShowFileProperties(photo));
  EXPECT_FALSE(ShowFileProperties(files.file("missing.jpg")));
  const QStringList uris = fm->uris();
  ASSERT_EQ(uris.size(), 1);
  EXPECT_EQ(QUrl(uris.first()).toLocalFile().toStdString(), photo);
  EXPECT_EQ(uris.first().toStdString().find(' '), std::string::npos) << "the URI is encoded";
}

TEST(ShowFileProperties, NoBusMeansNoFileManager) {
  const QByteArray old = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  test::TempDir dir;
  qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str());
  test::WriteFileBytes(dir.file("a.jpg"), TBytes{1});
  EXPECT_FALSE(ShowFileProperties(dir.file("a.jpg")));
  if (old.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  else qputenv("DBUS_SESSION_BUS_ADDRESS", old);
}

}  // namespace
}  // namespace lumeno

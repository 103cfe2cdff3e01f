#include "platform/gui/shellops.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <QUuid>

namespace lumeno {

namespace {

// How long ShellOpen waits for xdg-open to say whether it found a program.
// Some desktops run the program in the foreground of xdg-open; still running
// after this long means it was found.
constexpr int kOpenVerdictMs = 1500;
// How long a file manager may take to answer the properties request.
constexpr int kPropertiesTimeoutMs = 2000;

}  // namespace

bool ShellOpen(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  if (path.empty() || !info.exists()) return false;
  // An absolute path, so a name that begins with "-" is never read as an option.
  const QString file = info.absoluteFilePath();

  auto* process = new QProcess;
  process->setProgram(QStringLiteral("xdg-open"));
  process->setArguments({file});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start();
  if (!process->waitForStarted()) {
    delete process;
    // No xdg-open: let the toolkit try its own ways (portal, desktop services).
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  }
  if (process->waitForFinished(kOpenVerdictMs)) {
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return ok;
  }
  // Still running: the program was found and runs under xdg-open. Leave it
  // running (no parent, so quitting Lumeno does not kill it) and free the
  // handle when it ends.
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  return true;
}

bool ShowFileProperties(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  if (path.empty() || !info.exists()) return false;
  const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);

  // A connection of our own, made from the current environment, so that a
  // bus that went away since start-up is not held on to.
  const QString name = QStringLiteral("lumeno-properties-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  QDBusConnection bus = address.isEmpty()
                            ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                            : QDBusConnection::connectToBus(QString::fromLocal8Bit(address), name);
  bool shown = false;
  if (bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
    call << QStringList{uri} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kPropertiesTimeoutMs);
    shown = reply.type() == QDBusMessage::ReplyMessage;
  }
  QDBusConnection::disconnectFromBus(name);
  return shown;
}

}  // namespace lumeno

#include "platform/gui/desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "platform/gui/shellops.h"

namespace lumeno {

namespace {

// The desktop's setters answer at once; one that hangs must not hang us.
constexpr int kRunTimeoutMs = 10000;
constexpr int kBusTimeoutMs = 5000;

TDesktop* installed = nullptr;

}  // namespace

TDesktop& Desktop() {
  static TSystemDesktop system;
  return installed ? *installed : system;
}

void SetDesktop(TDesktop* desktop) { installed = desktop; }

bool TSystemDesktop::HasProgram(const QString& program) {
  return !QStandardPaths::findExecutable(program).isEmpty();
}

bool TSystemDesktop::Run(const QString& program, const QStringList& arguments, QString* output) {
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return false;
  QProcess process;
  process.setProgram(path);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  if (!output) process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted()) return false;
  if (!process.waitForFinished(kRunTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return false;
  }
  if (output) *output = QString::fromLocal8Bit(process.readAllStandardOutput());
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool TSystemDesktop::OpenUrl(const QString& url) {
  const QUrl address(url);
  if (address.isLocalFile()) return ShellOpen(address.toLocalFile().toStdString());
  return QDesktopServices::openUrl(address);
}

bool TSystemDesktop::StartDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

bool TSystemDesktop::CallSessionBus(const QString& service, const QString& path, const QString& interface,
                                    const QString& method, const QVariantList& arguments) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  return bus.call(call, QDBus::Block, kBusTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

QString TSystemDesktop::Environment(const QString& name) { return qEnvironmentVariable(name.toLocal8Bit().constData()); }

}  // namespace lumeno

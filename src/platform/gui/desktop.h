#pragma once
// What the program asks of the running desktop: run its tools (gsettings,
// xfconf-query, update-desktop-database, feh), open an address in its
// browser, call a service on the session bus. Tests install a double that
// records what was asked and answers as they choose.
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lumeno {

class TDesktop {
 public:
  virtual ~TDesktop() = default;
  // Whether `program` can be found on PATH.
  virtual bool HasProgram(const QString& program) = 0;
  // Runs `program` (found on PATH) with the arguments, no shell between,
  // waiting a few seconds at most. True when it ran and exited with 0; its
  // standard output goes to `output` when given.
  virtual bool Run(const QString& program, const QStringList& arguments, QString* output = nullptr) = 0;
  // Opens a local file or a web address with the desktop's handler. False when
  // nothing could be started.
  virtual bool OpenUrl(const QString& url) = 0;
  // Starts `program` with the arguments and leaves it running.
  virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
  // Calls a method on the session bus; true when it was answered without error.
  virtual bool CallSessionBus(const QString& service, const QString& path, const QString& interface,
                              const QString& method, const QVariantList& arguments) = 0;
  // An environment variable ("" when unset).
  virtual QString Environment(const QString& name) = 0;
};

// The real desktop.
class TSystemDesktop : public TDesktop {
 public:
  bool HasProgram(const QString& program) override;
  bool Run(const QString& program, const QStringList& arguments, QString* output = nullptr) override;
  bool OpenUrl(const QString& url) override;
  bool StartDetached(const QString& program, const QStringList& arguments) override;
  bool CallSessionBus(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments) override;
  QString Environment(const QString& name) override;
};

// The desktop in use: the real one unless a test installed its own.
TDesktop& Desktop();
// Tests: installs `desktop` (not owned); nullptr puts the real one back.
void SetDesktop(TDesktop* desktop);

}  // namespace lumeno

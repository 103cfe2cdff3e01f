#pragma once
// A desktop that records what the program asked of it and answers as the
// test says; Run can pass through to the real desktop (stub programs on PATH).
#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/gui/desktop.h"

namespace lumeno::test {

class TRecordingDesktop : public TDesktop {
 public:
  TRecordingDesktop() { SetDesktop(this); }
  ~TRecordingDesktop() override { SetDesktop(nullptr); }

  bool HasProgram(const QString& program) override {
    return passThrough ? real.HasProgram(program) : programs.contains(program);
  }
  bool Run(const QString& program, const QStringList& arguments, QString* output = nullptr) override {
    runs << (QStringList{program} + arguments).join(' ');
    if (passThrough) return real.Run(program, arguments, output);
    if (output) *output = runOutput;
    return programs.contains(program);
  }
  bool OpenUrl(const QString& url) override {
    opened << url;
    return openSucceeds;
  }
  bool StartDetached(const QString& program, const QStringList& arguments) override {
    started << (QStringList{program} + arguments).join(' ');
    return true;
  }
  bool CallSessionBus(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments) override {
    QStringList call{service, path, interface, method};
    for (const QVariant& a : arguments) call << a.toString();
    busCalls << call;
    return busAnswers;
  }
  QString Environment(const QString& name) override { return environment.value(name); }

  // Programs "on PATH" when not passing through.
  QSet<QString> programs;
  bool passThrough = false;
  QString runOutput;
  bool openSucceeds = true;
  bool busAnswers = true;
  QHash<QString, QString> environment;

  QStringList runs, opened, started;
  QList<QStringList> busCalls;
  TSystemDesktop real;
};

}  // namespace lumeno::test

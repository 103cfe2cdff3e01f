#pragma once
// What every window test sets up: a private XDG home (so no test touches the
// real settings), a fresh folder as the current directory, message boxes
// answered without showing them. Header-only: each window test links its own
// libraries.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <memory>
#include <string>
#include <vector>

#include "core/browsercontext.h"
#include "controls/messages.h"
#include "test_support.h"

namespace lumeno::test {

// Lets the queued events run (layouts, zero timers, posted deletes), as the
// event loop would between two user actions.
inline void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

struct TShownMessage {
  std::string text;
  TMsgDlgType type;
  int buttons;
};

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<ScopedXdgHome>();
    QDir::setCurrent(QString::fromStdString(folder_.path().string()));
    SetMessageDlgHook([this](const std::string& text, TMsgDlgType type, int buttons) {
      return OnMessage(text, type, buttons);
    });
  }
  // A fixture holding windows destroys them first, then calls this.
  void TearDown() override {
    SetMessageDlgHook({});
    QDir::setCurrent(QDir::tempPath());
    home_.reset();
  }
  // Every message box: recorded in shown_ and answered with answer_.
  virtual int OnMessage(const std::string& text, TMsgDlgType type, int buttons) {
    shown_.push_back({text, type, buttons});
    return answer_;
  }

  TempDir folder_;
  std::unique_ptr<ScopedXdgHome> home_;
  std::vector<TShownMessage> shown_;
  int answer_ = mrOk;
};

}  // namespace lumeno::test

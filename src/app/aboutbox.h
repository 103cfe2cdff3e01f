#pragma once
// The about box: "About Lumeno", modal and on top, with three text pages
// switched by the "About", "Credits" and "Legal" buttons.
#include <QDialog>

#include "core/version.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace lumeno {

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  // 0 About, 1 Credits, 2 Legal.
  int Page() const;
  void ShowPage(int page);
  QPushButton* AboutButton;
  QPushButton* CreditsButton;
  QPushButton* LegalButton;
  QPushButton* CloseButton;

 private:
  QStackedWidget* pages_;
};

}  // namespace lumeno

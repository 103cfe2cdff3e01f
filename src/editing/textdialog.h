#pragma once
// Ttextfrm ("Insert Text..."): asks for the text tool's text and draws it on
// the editor's canvas, with a font chosen through "Font...".
#include <QDialog>
#include <functional>

#include "platform/gui/canvas.h"
#include "platform/types.h"

class QLineEdit;
class QPushButton;

namespace lumeno {

class Ttextfrm : public QDialog {
  Q_OBJECT
 public:
  Ttextfrm(TCanvas& canvas, QWidget* parent = nullptr);

  QLineEdit* Edit1;
  QPushButton* Button1;  // "OK"
  QPushButton* Button2;  // "Cancel"
  QPushButton* Button3;  // "Font..."

  // Where the text goes.
  TPoint TextPosition;
  // Runs before OK draws the text, and after it (the editor records the undo
  // step and shows the change).
  std::function<void()> BeforeDraw;
  std::function<void()> AfterDraw;

 public slots:
  void Button1Click();
  void Button2Click();
  void Button3Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TCanvas& canvas_;
};

}  // namespace lumeno

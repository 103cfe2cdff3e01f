#pragma once
// Trotfrm ("Rotate Image"): a preview of the editor's image beside the choice
// of turn; OK writes the turned image back into the editor's image. Made for
// one use by the editor, shown modally.
#include <QDialog>

#include "platform/bitmap.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace lumeno {

class TImageAspect;

// The radio items in order: "None", "90 Degrees Clockwise", "180 Degrees",
// "90 Degree Anti Clockwise".
enum TRotateChoice { rcNone, rcClockwise, rcHalf, rcAnticlockwise };

// The editor's image turned by the choice (a copy; "None" gives it unchanged).
TBitmap RotatedCopy(const TBitmap& image, TRotateChoice choice);

class Trotfrm : public QDialog {
  Q_OBJECT
 public:
  // `image` is the editor's image; it must outlive the dialog.
  explicit Trotfrm(TBitmap& image, QWidget* parent = nullptr);

  TImageAspect* Image1;  // the preview, 215 x 217
  QGroupBox* RadioGroup1;
  QButtonGroup* RadioButtons;
  QRadioButton* Items[4];
  QPushButton* Button1;  // "OK"
  QPushButton* Button2;  // "Cancel"

  // Whether the last rotate step came from a click in the radio group.
  static inline bool Preview = false;

  int ItemIndex() const;
  void SetItemIndex(int index);

 public slots:
  void RadioGroup1Click();
  void Button1Click();
  void Button2Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rotateStep();
  TBitmap& image_;
};

}  // namespace lumeno

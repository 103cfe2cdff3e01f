#pragma once
// Tresfrm ("Resize Image"): the new width and height, kept in proportion when
// "Maintain Aspect Ratio" is ticked, and with "Resample" the filtered
// resampling of the chosen quality instead of a plain stretch. Created once
// by the editor and kept, so its choices last for the run.
#include <QDialog>

#include "platform/bitmap.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace lumeno {

struct TResampleFilter;

// The other side of a proportional resize: otherSide x newSide / side, to the
// nearest whole number with halves to even (side > 0).
int ProportionalSide(int otherSide, int newSide, int side);

// "Worst Quality (faster)" -> Box, "2" -> Triangle, "3" -> Hermite, "4" ->
// Bell, "5" -> B-Spline, "Best Quality (slower)" -> Mitchell; null outside 0..5.
const TResampleFilter* FilterForQuality(int index);

class Tresfrm : public QDialog {
  Q_OBJECT
 public:
  // `image` is the editor's image; it must outlive the dialog.
  explicit Tresfrm(TBitmap& image, QWidget* parent = nullptr);

  QLabel* Label1;         // "Height:"
  QSpinBox* SpinEdit1;    // height, tag 0
  QLabel* Label2;         // "Width:"
  QSpinBox* SpinEdit2;    // width, tag 1
  QLabel* Label3;         // "Quality:"
  QComboBox* ComboBox1;   // quality, disabled until "Resample"
  QCheckBox* CheckBox1;   // "Resample"
  QCheckBox* CheckBox2;   // "Maintain Aspect Ratio"
  QPushButton* Button1;   // "OK"
  QPushButton* Button2;   // "Cancel"

 public slots:
  void FormActivate();
  // A change of a size field: `tag` 1 for the width, 0 for the height.
  void SpinEditChange(int tag);
  void CheckBox1Click();
  void Button1Click();
  void Button2Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void attachHandlers();
  void detachHandlers();
  TBitmap& image_;
};

}  // namespace lumeno

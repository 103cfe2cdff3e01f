// The rotate and resize dialogs over an editor image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <cstdlib>

#include "controls/fitview.h"
#include "convert/transforms.h"
#include "editing/resizedialog.h"
#include "editing/rotatedialog.h"

namespace lumeno {
namespace {

TBitmap gradient(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(std::uint8_t(x * 255 / w), std::uint8_t(y * 255 / h), 90));
  return b;
}

// With LUMENO_SHOT_DIR set, the window is saved there as a PNG to look at.
void shoot(QWidget& w, const char* name) {
  if (const char* dir = std::getenv("LUMENO_SHOT_DIR")) {
    QApplication::processEvents();
    w.grab().save(QString(dir) + "/" + name + ".png");
  }
}

void typeInto(QSpinBox* box, const QString& text) {
  QLineEdit* edit = box->findChild<QLineEdit*>();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

// ---------------------------------------------------------------- resize

TEST(ProportionalSide, RoundsHalvesToEven) {
  struct Row {
    int other, value, side, expected;
  } rows[] = {
      {100, 50, 200, 25},  // the 200 x 100 picture given a width of 50
      {100, 5, 200, 2},    // 2.5 -> 2
      {100, 7, 200, 4},    // 3.5 -> 4
      {100, 9, 200, 4},    // 4.5 -> 4
      {3, 1, 2, 2},        // 1.5 -> 2
      {200, 33, 100, 66},
      {7, 10, 3, 23},  // 23.33
  };
  for (const Row& r : rows) EXPECT_EQ(ProportionalSide(r.other, r.value, r.side), r.expected) << r.other << "*" << r.value << "/" << r.side;
}

TEST(FilterForQuality, MapsTheSixItemsLeavingOutLanczos) {
  const char* expected[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Mitchell"};
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(FilterForQuality(i)->Name, expected[i]);
  EXPECT_EQ(FilterForQuality(6), nullptr);
  EXPECT_EQ(FilterForQuality(-1), nullptr);
}

TEST(Tresfrm, ShowsTheImageSizeAndKeepsTheAspectWhileTyping) {
  TBitmap image = gradient(200, 100);
  Tresfrm dialog(image);
  EXPECT_EQ(dialog.windowTitle(), "Resize Image");
  EXPECT_EQ(dialog.ComboBox1->count(), 6);
  EXPECT_EQ(dialog.ComboBox1->currentText(), "Worst Quality (faster)");
  EXPECT_FALSE(dialog.ComboBox1->isEnabled());
  EXPECT_FALSE(dialog.CheckBox1->isChecked());
  EXPECT_TRUE(dialog.CheckBox2->isChecked());
  EXPECT_EQ(dialog.SpinEdit1->minimum(), 1);
  EXPECT_EQ(dialog.SpinEdit1->maximum(), 2000);
  dialog.show();
  EXPECT_EQ(dialog.SpinEdit2->value(), 200);
  EXPECT_EQ(dialog.SpinEdit1->value(), 100);
  shoot(dialog, "resize");

  typeInto(dialog.SpinEdit2, "50");
  EXPECT_EQ(dialog.SpinEdit2->value(), 50);
  EXPECT_EQ(dialog.SpinEdit1->value(), 25);
  // A new height sets the width from the image's proportions.
  typeInto(dialog.SpinEdit1, "30");
  EXPECT_EQ(dialog.SpinEdit2->value(), 60);
  // Without the aspect rule the fields are independent.
  dialog.CheckBox2->click();
  typeInto(dialog.SpinEdit2, "77");
  EXPECT_EQ(dialog.SpinEdit1->value(), 30);
  dialog.hide();
}

TEST(Tresfrm, OkResizesTheEditorImagePlainOrResampled) {
  const TBitmap original = gradient(40, 20);
  TBitmap image = original;
  Tresfrm dialog(image);
  dialog.show();
  typeInto(dialog.SpinEdit2, "10");
  ASSERT_EQ(dialog.SpinEdit1->value(), 5);
  dialog.Button1->click();
  EXPECT_FALSE(dialog.isVisible());
  TBitmap plain(10, 5);
  StretchDraw(original, plain);
  EXPECT_EQ(image, plain);

  // The dialog is kept: shown again it takes the new size; its choices stay.
  image = original;
  dialog.show();
  EXPECT_EQ(dialog.SpinEdit2->value(), 40);
  dialog.CheckBox1->click();
  EXPECT_TRUE(dialog.ComboBox1->isEnabled());
  dialog.ComboBox1->setCurrentIndex(5);
  typeInto(dialog.SpinEdit2, "16");
  dialog.Button1->click();
  TBitmap resampled(16, 8);
  Stretch(original, resampled, ResampleFilters[rfMitchell]);
  EXPECT_EQ(image, resampled);

  dialog.show();
  EXPECT_TRUE(dialog.CheckBox1->isChecked());
  EXPECT_EQ(dialog.ComboBox1->currentIndex(), 5);
  typeInto(dialog.SpinEdit2, "5");
  dialog.Button2->click();
  EXPECT_EQ(image, resampled);  // Cancel changes nothing
}

TEST(Tresfrm, APictureLargerThanTheFieldsStillShowsItsOwnSize) {
  TBitmap image(2600, 10);
  Tresfrm dialog(image);
  dialog.show();
  EXPECT_EQ(dialog.SpinEdit2->value(), 2600);
  EXPECT_EQ(dialog.SpinEdit1->value(), 10);
  dialog.Button1->click();
  EXPECT_EQ(image.Width(), 2600);
  EXPECT_EQ(image.Height(), 10);
}

// ---------------------------------------------------------------- rotate

TEST(Trotfrm, NoneDisablesOkAndAChoicePreviewsWithoutTouchingTheImage) {
  const TBitmap original = gradient(60, 30);
  TBitmap image = original;
  Trotfrm dialog(image);
  EXPECT_EQ(dialog.windowTitle(), "Rotate Image");
  EXPECT_EQ(dialog.RadioGroup1->title(), "Rotate");
  EXPECT_EQ(dialog.Image1->size(), QSize(215, 217));
  EXPECT_EQ(dialog.ItemIndex(), rcNone);
  EXPECT_FALSE(dialog.Button1->isEnabled());
  dialog.show();
  EXPECT_EQ(dialog.Image1->Picture().Bitmap(), original);

  dialog.Items[rcClockwise]->click();
  EXPECT_TRUE(dialog.Button1->isEnabled());
  EXPECT_EQ(dialog.Image1->Picture().Bitmap(), RotatedCopy(original, rcClockwise));
  EXPECT_EQ(image, original);
  EXPECT_FALSE(Trotfrm::Preview);
  shoot(dialog, "rotate");

  dialog.Items[rcNone]->click();
  EXPECT_FALSE(dialog.Button1->isEnabled());
  EXPECT_EQ(dialog.Image1->Picture().Bitmap(), original);
}

TEST(Trotfrm, OkWritesTheTurnedImageBackAndCancelDoesNot) {
  const TBitmap original = gradient(7, 3);
  for (TRotateChoice choice : {rcClockwise, rcHalf, rcAnticlockwise}) {
    TBitmap image = original;
    Trotfrm dialog(image);
    dialog.show();
    dialog.Items[choice]->click();
    dialog.Button1->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(image, RotatedCopy(original, choice)) << choice;
  }
  TBitmap image = original;
  Trotfrm dialog(image);
  dialog.show();
  dialog.Items[rcHalf]->click();
  dialog.Button2->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(image, original);
  // The turns themselves: 7 x 3 becomes 3 x 7 clockwise, the pixel at (0, 0) going to (2, 0).
  const TBitmap cw = RotatedCopy(original, rcClockwise);
  EXPECT_EQ(cw.Width(), 3);
  EXPECT_EQ(cw.GetPixel(2, 0), original.GetPixel(0, 0));
}

}  // namespace
}  // namespace lumeno

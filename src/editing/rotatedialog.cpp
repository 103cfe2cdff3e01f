#include "editing/rotatedialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/fitview.h"
#include "controls/messages.h"
#include "controls/windowplace.h"
#include "convert/transforms.h"
#include "editing/dialogs.h"

namespace lumeno {

TBitmap RotatedCopy(const TBitmap& image, TRotateChoice choice) {
  TBitmap copy = image;
  switch (choice) {
    case rcClockwise: Rotate90Clockwise(copy); break;
    case rcHalf: Rotate180(copy); break;
    case rcAnticlockwise: Rotate90Anticlockwise(copy); break;
    case rcNone: break;
  }
  return copy;
}

Trotfrm::Trotfrm(TBitmap& image, QWidget* parent) : QDialog(parent, kEditingDialogFlags), image_(image) {
  setWindowTitle("Rotate Image");
  setModal(true);

  Image1 = new TImageAspect(this);
  Image1->SetAutoSize(false);
  Image1->setFixedSize(215, 217);

  RadioGroup1 = new QGroupBox("Rotate", this);
  RadioButtons = new QButtonGroup(this);
  auto* items = new QVBoxLayout(RadioGroup1);
  const char* captions[] = {"None", "90 Degrees Clockwise", "180 Degrees", "90 Degree Anti Clockwise"};
  for (int i = 0; i < 4; ++i) {
    Items[i] = new QRadioButton(captions[i], RadioGroup1);
    RadioButtons->addButton(Items[i], i);
    items->addWidget(Items[i]);
  }
  items->addStretch(1);
  Items[rcNone]->setChecked(true);

  Button1 = new QPushButton("OK", this);
  Button1->setEnabled(false);
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", this);

  auto* right = new QVBoxLayout;
  right->addWidget(RadioGroup1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  right->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Image1, 0, Qt::AlignTop);
  layout->addLayout(right, 1);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(RadioButtons, &QButtonGroup::idClicked, this, [this](int) { RadioGroup1Click(); });
  connect(Button1, &QPushButton::clicked, this, &Trotfrm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &Trotfrm::Button2Click);
}

int Trotfrm::ItemIndex() const { return RadioButtons->checkedId(); }

void Trotfrm::SetItemIndex(int index) {
  if (index >= 0 && index < 4) Items[index]->setChecked(true);
}

void Trotfrm::showEvent(QShowEvent* event) {
  Image1->Picture().Bitmap() = image_;
  Image1->Picture().Changed();
  CentreOnScreen(this);
  QDialog::showEvent(event);
}

void Trotfrm::RadioGroup1Click() {
  Preview = true;
  rotateStep();
}

void Trotfrm::Button1Click() {
  Preview = false;
  rotateStep();
}

void Trotfrm::Button2Click() { reject(); }

void Trotfrm::rotateStep() {
  Button1->setEnabled(true);
  const auto choice = TRotateChoice(ItemIndex());
  if (choice == rcNone) {
    Button1->setEnabled(false);
    Image1->Picture().Bitmap() = image_;
    Image1->Picture().Changed();
    Preview = false;
    return;
  }
  try {
    Image1->Picture().Bitmap() = RotatedCopy(image_, choice);
    Image1->Picture().Changed();
  } catch (const std::exception& e) {
    ShowOperationError(e);
    Preview = false;
    return;
  }
  if (!Preview) {
    image_ = Image1->Picture().Bitmap();
    accept();
  }
  Preview = false;
}

}  // namespace lumeno

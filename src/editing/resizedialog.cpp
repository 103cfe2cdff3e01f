#include "editing/resizedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

#include "controls/messages.h"
#include "controls/windowplace.h"
#include "convert/transforms.h"
#include "editing/dialogs.h"

namespace lumeno {

namespace {
constexpr int kMinSide = 1;
constexpr int kMaxSide = 2000;
}  // namespace

int ProportionalSide(int otherSide, int newSide, int side) {
  const std::int64_t n = std::int64_t(otherSide) * newSide;
  std::int64_t q = n / side;
  const std::int64_t twice = 2 * (n % side);
  if (twice > side || (twice == side && (q & 1))) ++q;
  return int(std::min<std::int64_t>(q, INT32_MAX));
}

const TResampleFilter* FilterForQuality(int index) {
  static const TResampleKind kinds[] = {rfBox, rfTriangle, rfHermite, rfBell, rfBSpline, rfMitchell};
  if (index < 0 || index > 5) return nullptr;
  return &ResampleFilters[kinds[index]];
}

Tresfrm::Tresfrm(TBitmap& image, QWidget* parent) : QDialog(parent, kEditingDialogFlags), image_(image) {
  setWindowTitle("Resize Image");
  setModal(true);

  Label1 = new QLabel("Height:", this);
  SpinEdit1 = new QSpinBox(this);
  Label2 = new QLabel("Width:", this);
  SpinEdit2 = new QSpinBox(this);
  for (QSpinBox* edit : {SpinEdit1, SpinEdit2}) {
    edit->setRange(kMinSide, kMaxSide);
    edit->setKeyboardTracking(true);
    edit->setMinimumWidth(80);
  }
  SpinEdit1->setProperty("tag", 0);
  SpinEdit2->setProperty("tag", 1);
  Label1->setBuddy(SpinEdit1);
  Label2->setBuddy(SpinEdit2);

  Label3 = new QLabel("Quality:", this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->addItems({"Worst Quality (faster)", "2", "3", "4", "5", "Best Quality (slower)"});
  ComboBox1->setCurrentIndex(0);
  ComboBox1->setEnabled(false);
  Label3->setBuddy(ComboBox1);

  CheckBox1 = new QCheckBox("Resample", this);
  CheckBox2 = new QCheckBox("Maintain Aspect Ratio", this);
  CheckBox2->setChecked(true);

  Button1 = new QPushButton("OK", this);
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", this);

  auto* grid = new QGridLayout;
  grid->addWidget(Label2, 0, 0);
  grid->addWidget(SpinEdit2, 0, 1);
  grid->addWidget(Label1, 1, 0);
  grid->addWidget(SpinEdit1, 1, 1);
  grid->addWidget(CheckBox2, 2, 0, 1, 2);
  grid->addWidget(CheckBox1, 3, 0, 1, 2);
  grid->addWidget(Label3, 4, 0);
  grid->addWidget(ComboBox1, 4, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(6);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  attachHandlers();
  connect(CheckBox1, &QCheckBox::clicked, this, &Tresfrm::CheckBox1Click);
  connect(Button1, &QPushButton::clicked, this, &Tresfrm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &Tresfrm::Button2Click);
}

void Tresfrm::attachHandlers() {
  connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { SpinEditChange(0); });
  connect(SpinEdit2, &QSpinBox::valueChanged, this, [this] { SpinEditChange(1); });
}

void Tresfrm::detachHandlers() {
  disconnect(SpinEdit1, &QSpinBox::valueChanged, this, nullptr);
  disconnect(SpinEdit2, &QSpinBox::valueChanged, this, nullptr);
}

void Tresfrm::showEvent(QShowEvent* event) {
  FormActivate();
  CentreOnScreen(this);
  QDialog::showEvent(event);
}

void Tresfrm::FormActivate() {
  // A picture larger than the fields' range still shows its own size, so OK
  // without a change never distorts it.
  detachHandlers();
  SpinEdit1->setMaximum(std::max(kMaxSide, image_.Height()));
  SpinEdit2->setMaximum(std::max(kMaxSide, image_.Width()));
  SpinEdit1->setValue(image_.Height());
  SpinEdit2->setValue(image_.Width());
  attachHandlers();
}

void Tresfrm::SpinEditChange(int tag) {
  if (!CheckBox2->isChecked()) return;
  const int w = image_.Width(), h = image_.Height();
  if (w <= 0 || h <= 0) return;
  // Setting the other field must not set this one again.
  detachHandlers();
  if (tag == 1)
    SpinEdit1->setValue(ProportionalSide(h, SpinEdit2->value(), w));
  else
    SpinEdit2->setValue(ProportionalSide(w, SpinEdit1->value(), h));
  attachHandlers();
}

void Tresfrm::CheckBox1Click() { ComboBox1->setEnabled(CheckBox1->isChecked()); }

void Tresfrm::Button1Click() {
  try {
    ResizeBitmap(image_, SpinEdit2->value(), SpinEdit1->value(),
                 CheckBox1->isChecked() ? FilterForQuality(ComboBox1->currentIndex()) : nullptr);
  } catch (const std::exception& e) {
    ShowOperationError(e);
    return;
  }
  accept();
}

void Tresfrm::Button2Click() { reject(); }

}  // namespace lumeno

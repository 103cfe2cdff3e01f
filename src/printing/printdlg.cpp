#include "printing/printdlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "controls/messages.h"
#include "printing/pageprinter.h"

namespace lumeno {

namespace {

std::function<bool(QPrinter&)>& setupHook() {
  static std::function<bool(QPrinter&)> hook;
  return hook;
}

const char* const kZoomItems[] = {"500", "400", "300", "200", "100", "75", "50", "25", "10", "To Fit"};

QGroupBox* radioGroup(QWidget* parent, const char* caption, std::initializer_list<const char*> items,
                      QButtonGroup*& buttons) {
  auto* box = new QGroupBox(caption, parent);
  auto* layout = new QVBoxLayout(box);
  buttons = new QButtonGroup(box);
  int id = 0;
  for (const char* item : items) {
    auto* button = new QRadioButton(item, box);
    buttons->addButton(button, id++);
    layout->addWidget(button);
  }
  return box;
}

}  // namespace

// Made on first use and kept to the end of the process: a printer destroyed
// after the application object (as a static would be) may still reach the
// print system.
QPrinter& ProgramPrinter() {
  static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
  return *printer;
}

void SetPrinterSetupHook(std::function<bool(QPrinter&)> hook) { setupHook() = std::move(hook); }

bool ShowPrinterSetup(QPrinter& printer, QWidget* parent) {
  if (setupHook()) return setupHook()(printer);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle("Print Setup");
  // Setting up chooses the printer and its paper; nothing is printed yet.
  if (auto* box = dialog.findChild<QDialogButtonBox*>())
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText("OK");
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  return dialog.exec() == QDialog::Accepted;
}

Tprintdlg::Tprintdlg(QPrinter& printer, QWidget* parent) : QDialog(parent) {
  setObjectName("printdlg");
  setWindowTitle("Print...");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setModal(true);

  PagePrinter1 = new TPagePrinter(this, &printer);
  PagePrinter1->setMinimumSize(420, 460);
  ApplyPrintDialogSettings(*PagePrinter1);
  PagePrinter1->SetZoomPercent(23);

  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  RadioGroup1 = radioGroup(this, "Scale:", {"Stretch", "To Fit", "Original Size"}, ScaleButtons);
  ScaleButtons->button(int(TPrintScale::ToFit))->setChecked(true);
  RadioGroup2 = radioGroup(this, "Orientation:", {"Portrait", "Landscape"}, OrientationButtons);
  OrientationButtons->button(PagePrinter1->Orientation() == TPrinterOrientation::poLandscape ? 1 : 0)
      ->setChecked(true);

  auto* zoomLabel = new QLabel("Preview Zoom:", this);
  ListBox1 = new QListWidget(this);
  for (const char* item : kZoomItems) ListBox1->addItem(item);
  ListBox1->setCurrentRow(ListBox1->count() - 1);
  ListBox1->setMaximumHeight(ListBox1->sizeHintForRow(0) * 6 + 2 * ListBox1->frameWidth());
  zoomLabel->setBuddy(ListBox1);

  PrintBtn = new QPushButton("Print", this);
  SetupBtn = new QPushButton("Setup", this);
  CancelBtn = new QPushButton("Cancel", this);
  PrintBtn->setDefault(true);

  auto* side = new QVBoxLayout;
  side->addWidget(Label1);
  side->addWidget(RadioGroup1);
  side->addWidget(RadioGroup2);
  side->addWidget(zoomLabel);
  side->addWidget(ListBox1);
  side->addStretch();
  side->addWidget(PrintBtn);
  side->addWidget(SetupBtn);
  side->addWidget(CancelBtn);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(PagePrinter1, 1);
  layout->addLayout(side);

  connect(ScaleButtons, &QButtonGroup::idClicked, this, &Tprintdlg::RadioGroup1Click);
  connect(OrientationButtons, &QButtonGroup::idClicked, this, &Tprintdlg::RadioGroup2Click);
  connect(ListBox1, &QListWidget::currentRowChanged, this, &Tprintdlg::ListBox1Click);
  connect(PrintBtn, &QPushButton::clicked, this, &Tprintdlg::PrintBtnClick);
  connect(SetupBtn, &QPushButton::clicked, this, &Tprintdlg::SetupBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &Tprintdlg::CancelBtnClick);
  resize(720, 560);
}

void Tprintdlg::SetPicture(const TBitmap& picture) {
  picture_ = picture;
  LayOut();
}

TPrintScale Tprintdlg::Scale() const {
  const int id = ScaleButtons->checkedId();
  return id < 0 ? TPrintScale::ToFit : TPrintScale(id);
}

void Tprintdlg::LayOut() {
  pictureRect_ = LayOutPicturePage(*PagePrinter1, picture_, Scale());
  Label1->setText(PageLabelText(PagePrinter1->PreviewPage(), PagePrinter1->PageCount()));
}

void Tprintdlg::RadioGroup1Click() { LayOut(); }

void Tprintdlg::RadioGroup2Click() {
  PagePrinter1->SetOrientation(OrientationButtons->checkedId() == 1 ? TPrinterOrientation::poLandscape
                                                                     : TPrinterOrientation::poPortrait);
  LayOut();
}

void Tprintdlg::applyZoom() {
  const int row = ListBox1->currentRow();
  if (row < 0) return;
  if (row == ListBox1->count() - 1)
    PagePrinter1->ZoomToFit();
  else
    PagePrinter1->SetZoomPercent(QString(kZoomItems[row]).toInt());
}

void Tprintdlg::ListBox1Click() { applyZoom(); }

// The set-up may change the printer, its paper or orientation, and the page
// recorded for the old ones would print misplaced: lay it out again.
void Tprintdlg::SetupBtnClick() {
  if (ShowPrinterSetup(PagePrinter1->Printer(), this)) {
    OrientationButtons->button(PagePrinter1->Orientation() == TPrinterOrientation::poLandscape ? 1 : 0)
        ->setChecked(true);
    LayOut();
  }
  applyZoom();
}

void Tprintdlg::PrintBtnClick() {
  try {
    PagePrinter1->Print();
  } catch (const EPagePrinter& e) {
    MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK);
  }
  QCoreApplication::processEvents();
  accept();
}

void Tprintdlg::CancelBtnClick() { reject(); }

void Tprintdlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const QWidget* over = parentWidget();
  const QRect area = over ? over->frameGeometry() : screen()->availableGeometry();
  move(area.center() - rect().center());
}

}  // namespace lumeno

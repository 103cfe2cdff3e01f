#include "printing/progressdlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumeno {

TPPPrnPrgDlg::TPPPrnPrgDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("PPPrnPrgDlg");
  // Shown without blocking the caller, but the only window taking input
  // while pages go out: its Cancel button must be reachable over a modal
  // print dialog, and nothing may start a second print meanwhile.
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label2 = new QLabel(this);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setMinimumWidth(280);
  CancelButton = new QPushButton("&Cancel", this);
  layout->addWidget(Label1);
  layout->addWidget(Label2);
  layout->addWidget(ProgressBar1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(CancelButton);
  row->addStretch();
  layout->addLayout(row);
  connect(CancelButton, &QPushButton::clicked, this, &TPPPrnPrgDlg::CancelButtonClick);
}

QString TPPPrnPrgDlg::PageText(int page, int firstPage, int pagesInRange, int copies) {
  QString text = "Page " + QString::number(page);
  if (firstPage == 1) {
    text += " of " + QString::number(pagesInRange);
    if (copies > 1) text += " x " + QString::number(copies) + " Copies";
  }
  return text;
}

void TPPPrnPrgDlg::CancelButtonClick() {
  if (OnCancel) OnCancel();
}

// Closing the window while pages go out means the same as Cancel.
void TPPPrnPrgDlg::closeEvent(QCloseEvent* event) {
  if (CancelButton->isEnabled()) CancelButtonClick();
  event->ignore();
}

}  // namespace lumeno

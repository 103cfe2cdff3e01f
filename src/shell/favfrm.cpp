#include "shell/favfrm.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/browsercontext.h"
#include "shell/favourites.h"

namespace lumeno {

Tfavfrm::Tfavfrm(TBrowserContext& browser, TFavourites& favourites, QWidget* parent)
    : QDialog(parent), browser_(browser), favourites_(favourites) {
  setObjectName("favfrm");
  setWindowTitle("Organize Favourites");
  setModal(true);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);

  auto button = [this](const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
  };
  AddButton = button("AddButton", "Add", "Add Current Image to Favourites");
  RemoveButton = button("RemoveButton", "Remove", "Remove Selected Favourite");
  ClearButton = button("ClearButton", "Clear", "Clear Favourites");
  CloseButton = button("CloseButton", "Close", "Close this dialog");
  connect(AddButton, &QPushButton::clicked, this, &Tfavfrm::AddButtonClick);
  connect(RemoveButton, &QPushButton::clicked, this, &Tfavfrm::RemoveButtonClick);
  connect(ClearButton, &QPushButton::clicked, this, &Tfavfrm::ClearButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {AddButton, RemoveButton, ClearButton}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(CloseButton);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(ListBox1, 1);
  layout->addLayout(buttons);
  resize(460, 240);
  // A fixed border: the window keeps the size it opens with.
  setFixedSize(size());
}

void Tfavfrm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void Tfavfrm::FormShow() {
  ListBox1->clear();
  ListBox1->addItems(favourites_.List());
}

void Tfavfrm::AddButtonClick() {
  favourites_.Add(QString::fromStdString(browser_.CurrentFile()));
  FormShow();
}

void Tfavfrm::RemoveButtonClick() {
  const int selected = ListBox1->currentRow();
  if (selected < 0 || ListBox1->selectedItems().isEmpty()) return;
  favourites_.Remove(selected);
  // Rebuilding drops entries whose file is gone, so the box shows the list anew.
  FormShow();
}

void Tfavfrm::ClearButtonClick() {
  favourites_.Clear();
  ListBox1->clear();
}

}  // namespace lumeno

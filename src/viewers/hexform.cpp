#include "viewers/hexform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QItemSelectionModel>
#include <QTreeView>
#include <filesystem>
#include <system_error>

#include "controls/hexdump.h"
#include "controls/messages.h"
#include "controls/windowplace.h"
#include "platform/errors.h"
#include "platform/fileio.h"
#include "platform/gui/sounds.h"
#include "viewers/hexstructuremodel.h"
#include "viewers/structure.h"

namespace lumeno {

std::string HexViewerCaption(const std::string& fileName) {
  if (fileName.empty()) return "Hex Viewer";
  return "Hex Viewer - " + std::filesystem::path(fileName).filename().string();
}

THexform::THexform(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Hexform");
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowTitle(QString::fromStdString(HexViewerCaption({})));

  QMenu* file = menuBar()->addMenu("&File");
  Open1_ = file->addAction("&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), this, &THexform::Open1Click);
  Open1_->setStatusTip("Open an existing file");
  Close1_ = file->addAction("C&lose", QKeySequence(Qt::CTRL | Qt::Key_F4), this, &THexform::Close1Click);
  Close1_->setStatusTip("Close file");
  file->addSeparator();
  Exit1_ = file->addAction("E&xit", this, &THexform::Exit1Click);
  Exit1_->setStatusTip("Close application");
  statusBar();

  Splitter1_ = new QSplitter(Qt::Horizontal, this);
  HexDump1_ = new THexDump(Splitter1_);
  HexDump1_->setFont(QFont("Courier New", 8));
  HexDump1_->SetAddressColor(QColor(128, 128, 128));
  HexDump1_->SetAnsiCharColor(QColor(0, 0, 128));
  HexDump1_->SetHexDataColor(Qt::black);
  StructureTree_ = new QTreeView(Splitter1_);
  StructureTree_->setObjectName("StructureTree");
  StructureTree_->setUniformRowHeights(true);
  StructureTree_->setSelectionMode(QAbstractItemView::SingleSelection);
  Splitter1_->addWidget(HexDump1_);
  Splitter1_->addWidget(StructureTree_);
  Splitter1_->setStretchFactor(0, 3);
  Splitter1_->setStretchFactor(1, 2);
  setCentralWidget(Splitter1_);

  // The dump gets room for 16 bytes a line; the structure the rest.
  const int dumpWidth = 76 * HexDump1_->ItemWidth() + HexDump1_->verticalScrollBar()->sizeHint().width() + 4;
  resize(dumpWidth + 420, 540);
  Splitter1_->setSizes({dumpWidth, 420});
  CentreOnScreen(this);
}

THexform::~THexform() { CloseFile(); }

bool THexform::LoadFile(const std::string& fileName) {
  CloseFile();
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(fileName, ec);
  if (!ec && HexFileTooBig(size)) {
    PlaySystemSound("SystemHand");
    MessageDlg(kHexFileTooBig, TMsgDlgType::mtError, mbOK);
    return false;
  }
  TBytes bytes;
  try {
    bytes = ReadWholeFile(fileName);
  } catch (const Exception& e) {
    PlaySystemSound("SystemHand");
    MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK);
    return false;
  }
  // The size is looked at again: the file may have grown since it was asked.
  if (HexFileTooBig(bytes.size())) {
    PlaySystemSound("SystemHand");
    MessageDlg(kHexFileTooBig, TMsgDlgType::mtError, mbOK);
    return false;
  }
  data_ = std::move(bytes);
  // A block for an empty file too, so "data present" holds for it.
  static const std::uint8_t none = 0;
  HexDump1_->SetAddress(data_.empty() ? &none : data_.data());
  HexDump1_->SetDataSize(data_.size());
  HexDump1_->SetTopLine(0);
  HexDump1_->SetCurrentLine(0);
  fileName_ = fileName;
  setWindowTitle(QString::fromStdString(HexViewerCaption(fileName_)));
  dropStructureModel();
  structure_ = ReadFileStructure(data_);
  fillStructure();
  return true;
}

void THexform::CloseFile() {
  if (!HexDump1_) return;
  if (HexDump1_->HasData() || !fileName_.empty()) {
    HexDump1_->SetHighlight(0, 0);
    HexDump1_->SetCurrentLine(-1);
    HexDump1_->SetDataSize(0);
    HexDump1_->SetAddress(nullptr);
    data_ = TBytes();
    fileName_.clear();
  }
  dropStructureModel();
  structure_ = TFileStructure();
  setWindowTitle(QString::fromStdString(HexViewerCaption({})));
}

// The model reads the structure it was made for: it goes before the structure changes.
void THexform::dropStructureModel() {
  if (!StructureTree_ || !structureModel_) return;
  StructureTree_->setModel(nullptr);
  delete structureModel_;
  structureModel_ = nullptr;
}

void THexform::fillStructure() {
  if (!StructureTree_) return;
  dropStructureModel();
  auto* model = new THexStructureModel(structure_, data_.size(), StructureTree_);
  StructureTree_->setModel(model);
  structureModel_ = model;
  QHeaderView* header = StructureTree_->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  connect(StructureTree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &THexform::StructureTreeSelectionChanged);
  if (!structure_.Format.empty()) StructureTree_->expand(model->index(0, 0));
}

void THexform::StructureTreeSelectionChanged() {
  const QModelIndexList selected = StructureTree_->selectionModel()->selectedRows();
  const QVariant offsetData = selected.isEmpty() ? QVariant() : selected.front().data(THexStructureModel::OffsetRole);
  if (!offsetData.isValid()) {
    HexDump1_->SetHighlight(0, 0);
    return;
  }
  const auto offset = std::size_t(offsetData.toULongLong());
  const auto length = std::size_t(selected.front().data(THexStructureModel::LengthRole).toULongLong());
  HexDump1_->SetHighlight(offset, length);
  if (HexDump1_->PaintParams().BytesPerLine > 0 && length > 0) {
    HexDump1_->SetCurrentLine(int(offset / std::size_t(HexDump1_->PaintParams().BytesPerLine)));
  }
}

void THexform::Open1Click() {
  std::string chosen;
  if (openHook_) {
    chosen = openHook_();
  } else {
    QFileDialog dialog(this, "Open File");
    dialog.setNameFilter("All Files (*)");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(QString());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = dialog.selectedFiles().front().toStdString();
    }
  }
  if (!chosen.empty()) LoadFile(chosen);
}

void THexform::Close1Click() { CloseFile(); }

void THexform::Exit1Click() { close(); }

void THexform::closeEvent(QCloseEvent* event) {
  CloseFile();
  event->accept();  // hidden, kept for the next use
}

}  // namespace lumeno

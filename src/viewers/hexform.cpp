#include "viewers/hexform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <filesystem>
#include <system_error>

#include "controls/hexdump.h"
#include "controls/messages.h"
#include "platform/errors.h"
#include "platform/fileio.h"
#include "platform/gui/sounds.h"
#include "viewers/structure.h"

namespace lumeno {

std::string HexViewerCaption(const std::string& fileName) {
  if (fileName.empty()) return "Hex Viewer";
  return "Hex Viewer - " + std::filesystem::path(fileName).filename().string();
}

// Which bytes a tree item stands for.
constexpr int kOffsetRole = Qt::UserRole;
constexpr int kLengthRole = Qt::UserRole + 1;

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
  StructureTree_ = new QTreeWidget(Splitter1_);
  StructureTree_->setObjectName("StructureTree");
  StructureTree_->setColumnCount(3);
  StructureTree_->setHeaderLabels({"Structure", "Offset", "Length"});
  StructureTree_->header()->setStretchLastSection(false);
  StructureTree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  StructureTree_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  StructureTree_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  StructureTree_->setUniformRowHeights(true);
  Splitter1_->addWidget(HexDump1_);
  Splitter1_->addWidget(StructureTree_);
  Splitter1_->setStretchFactor(0, 3);
  Splitter1_->setStretchFactor(1, 2);
  setCentralWidget(Splitter1_);
  connect(StructureTree_, &QTreeWidget::itemSelectionChanged, this, &THexform::StructureTreeSelectionChanged);

  resize(900, 520);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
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
  structure_ = TFileStructure();
  if (StructureTree_) StructureTree_->clear();
  setWindowTitle(QString::fromStdString(HexViewerCaption({})));
}

static QTreeWidgetItem* MakeItem(const TStructureNode& node) {
  QString text = QString::fromStdString(node.Name);
  if (!node.Value.empty()) text += ": " + QString::fromStdString(EscapeStructureText(node.Value));
  auto* item = new QTreeWidgetItem(QStringList{text, QString::fromStdString(HexOffsetText(node.Offset)).chopped(1),
                                               QString::number(qulonglong(node.Length))});
  item->setData(0, kOffsetRole, QVariant::fromValue<qulonglong>(node.Offset));
  item->setData(0, kLengthRole, QVariant::fromValue<qulonglong>(node.Length));
  item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  for (const TStructureNode& child : node.Children) item->addChild(MakeItem(child));
  return item;
}

void THexform::fillStructure() {
  StructureTree_->clear();
  QList<QTreeWidgetItem*> items;
  if (!structure_.Format.empty()) {
    auto* format = new QTreeWidgetItem(QStringList{QString::fromStdString(structure_.Format + " file"), "00000000",
                                                   QString::number(qulonglong(data_.size()))});
    format->setData(0, kOffsetRole, QVariant::fromValue<qulonglong>(0));
    format->setData(0, kLengthRole, QVariant::fromValue<qulonglong>(data_.size()));
    for (const TStructureNode& root : structure_.Roots) format->addChild(MakeItem(root));
    items << format;
  }
  if (!structure_.Error.empty()) {
    auto* error = new QTreeWidgetItem(QStringList{QString::fromStdString(structure_.Error)});
    error->setForeground(0, structure_.Format.empty() ? palette().color(QPalette::PlaceholderText) : QColor(170, 0, 0));
    error->setToolTip(0, error->text(0));
    items << error;
  }
  StructureTree_->addTopLevelItems(items);
  if (!items.isEmpty() && !structure_.Format.empty()) items.front()->setExpanded(true);
}

void THexform::StructureTreeSelectionChanged() {
  const QList<QTreeWidgetItem*> selected = StructureTree_->selectedItems();
  if (selected.isEmpty() || !selected.front()->data(0, kOffsetRole).isValid()) {
    HexDump1_->SetHighlight(0, 0);
    return;
  }
  const auto offset = std::size_t(selected.front()->data(0, kOffsetRole).toULongLong());
  const auto length = std::size_t(selected.front()->data(0, kLengthRole).toULongLong());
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

#include "editing/cropwindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/messages.h"
#include "controls/windowplace.h"
#include "convert/transforms.h"
#include "editing/dialogs.h"
#include "platform/gui/qtbitmap.h"
#include "platform/gui/sounds.h"

namespace lumeno {

namespace {

TRect between(TPoint a, TPoint b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// Auto-scroll step while dragging past the visible edge.
constexpr int kScrollStep = 5;

}  // namespace

// ---------------------------------------------------------------- view

TCropView::TCropView(QWidget* parent) : QWidget(parent) {}

void TCropView::SetBitmap(const TBitmap& bitmap) {
  bitmap_ = bitmap;
  shown_ = ToQImage(bitmap_);
  resize(std::max(bitmap_.Width(), 0), std::max(bitmap_.Height(), 0));
  update();
}

void TCropView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!shown_.isNull()) p.drawImage(0, 0, shown_);
}

// ---------------------------------------------------------------- selection layer

TSelectionLayer::TSelectionLayer(TCropfrm& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(false);
  setCursor(Qt::CrossCursor);
}

void TSelectionLayer::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) owner_.PaintBox1MouseDown(e->position().toPoint().x(), e->position().toPoint().y());
}

void TSelectionLayer::mouseMoveEvent(QMouseEvent* e) {
  owner_.PaintBox1MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
}

void TSelectionLayer::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) owner_.PaintBox1MouseUp(e->position().toPoint().x(), e->position().toPoint().y());
}

void TSelectionLayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  owner_.PaintBox1Paint(p);
}

// ---------------------------------------------------------------- window

TCropfrm::TCropfrm(const TBitmap& image, QWidget* parent) : QDialog(parent, kEditingDialogFlags) {
  setWindowTitle("Crop Image");
  setModal(true);

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setWidgetResizable(false);
  ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1 = new TCropView;
  Image1->SetBitmap(image);
  ScrollBox1->setWidget(Image1);
  PaintBox1 = new TSelectionLayer(*this, Image1);
  PaintBox1->resize(Image1->size());

  Panel1 = new QWidget(this);
  Button1 = new QPushButton("OK", Panel1);
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", Panel1);
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ScrollBox1, 1);
  layout->addWidget(Panel1);

  connect(Button1, &QPushButton::clicked, this, &TCropfrm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TCropfrm::Button2Click);
  sizeWindow();
}

void TCropfrm::sizeWindow() {
  // The whole image when it fits, else as much as most of the screen shows.
  const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableGeometry().size() * 0.8 : QSize(1024, 768);
  const int frame = 2 * ScrollBox1->frameWidth();
  const int bar = ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int w = Image1->width() + frame, h = Image1->height() + frame;
  const bool wide = w > room.width(), tall = h > room.height();
  if (tall) w += bar;
  if (wide) h += bar;
  w = std::clamp(w, 240, room.width());
  h = std::clamp(h, 120, room.height() - Panel1->sizeHint().height());
  setFixedSize(w, h + Panel1->sizeHint().height());
}

void TCropfrm::showEvent(QShowEvent* event) {
  drawOutline(lastOutline_);
  PaintBox1->resize(Image1->size());
  selected_ = false;
  selection_ = {};
  CentreOnScreen(this);
  QDialog::showEvent(event);
}

void TCropfrm::hideEvent(QHideEvent* event) {
  // The cropped bitmap is the result: only a window closed without a crop lets its picture go.
  if (!cropped_) Image1->SetBitmap(TBitmap());
  if (selected_) drawOutline(selection_);
  outlines_.clear();
  anchor_ = corner_ = current_ = {};
  lastOutline_ = selection_ = {};
  selected_ = dragging_ = false;
  QDialog::hideEvent(event);
}

void TCropfrm::drawOutline(TPoint a, TPoint b) { drawOutline(between(a, b)); }

void TCropfrm::drawOutline(const TRect& r) {
  lastOutline_ = r;
  const auto at = std::find(outlines_.begin(), outlines_.end(), r);
  if (at != outlines_.end())
    outlines_.erase(at);
  else
    outlines_.push_back(r);
  PaintBox1->update();
}

TPoint TCropfrm::clamped(int x, int y) const {
  // Past the right and bottom edges the selection stops at the edge; past the
  // left and top it stops at 0, so a crop never reaches outside the image.
  return {std::clamp(x, 0, std::max(0, Image1->Bitmap().Width())),
          std::clamp(y, 0, std::max(0, Image1->Bitmap().Height()))};
}

void TCropfrm::PaintBox1MouseDown(int x, int y) {
  if (selected_) drawOutline(selection_);
  selected_ = false;
  selection_ = {};
  anchor_ = corner_ = current_ = clamped(x, y);
  dragging_ = true;
  drawOutline(anchor_, anchor_);
}

void TCropfrm::PaintBox1MouseMove(int x, int y) {
  if (!dragging_) return;
  QScrollBar* h = ScrollBox1->horizontalScrollBar();
  QScrollBar* v = ScrollBox1->verticalScrollBar();
  if (x - h->value() > ScrollBox1->viewport()->width() && h->value() < h->maximum()) h->setValue(h->value() + kScrollStep);
  if (y - v->value() > ScrollBox1->viewport()->height() && v->value() < v->maximum())
    v->setValue(v->value() + kScrollStep);
  current_ = clamped(x, y);
  drawOutline(anchor_, corner_);
  corner_ = current_;
  drawOutline(anchor_, corner_);
}

void TCropfrm::PaintBox1MouseUp(int x, int y) {
  if (!dragging_) return;
  current_ = clamped(x, y);
  drawOutline(anchor_, corner_);
  drawOutline(anchor_, current_);
  corner_ = current_;
  dragging_ = false;
  selection_ = between(anchor_, corner_);
  selected_ = true;
  // The repaint shows the image and the outline once.
  outlines_ = {selection_};
  PaintBox1->update();
}

void TCropfrm::PaintBox1Paint(QPainter& p) {
  // A dotted outline in exclusive-or over the picture, one pixel inside the
  // rectangle's right and bottom edges as a focus rectangle is.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  QPen pen(Qt::white, 1, Qt::DotLine);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  for (const TRect& r : outlines_) {
    if (r.Width() == 0 && r.Height() == 0) continue;
    if (r.Width() <= 1 || r.Height() <= 1)
      p.drawLine(r.Left, r.Top, std::max(r.Left, r.Right - 1), std::max(r.Top, r.Bottom - 1));
    else
      p.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
  }
}

void TCropfrm::crop() {
  drawOutline(lastOutline_);
  if (lastOutline_.Width() == 0 && lastOutline_.Height() == 0) {
    PlaySystemSound("SystemExclamation");
    MessageDlg("Please select a region to crop", TMsgDlgType::mtError, mbOK);
    return;
  }
  PaintBox1->hide();
  ScrollBox1->horizontalScrollBar()->setValue(0);
  ScrollBox1->verticalScrollBar()->setValue(0);
  const TBitmap part = CropBitmap(Image1->Bitmap(), between(anchor_, corner_));
  Image1->SetBitmap(part);
  PaintBox1->resize(Image1->size());
  selected_ = false;
  selection_ = {};
  outlines_.clear();
  cropped_ = true;
}

void TCropfrm::Button1Click() {
  crop();
  if (cropped_) accept();
}

void TCropfrm::Button2Click() { reject(); }

}  // namespace lumeno

#include "editing/editor.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

#include "core/browsercontext.h"
#include "controls/filemask.h"
#include "controls/messages.h"
#include "core/formattable.h"
#include "convert/transforms.h"
#include "editing/cropwindow.h"
#include "editing/resizedialog.h"
#include "editing/rotatedialog.h"
#include "editing/savethefile.h"
#include "convert/currentimage.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {

namespace {

constexpr int kZoomPercents[9] = {500, 400, 300, 200, 100, 75, 50, 25, 10};
constexpr int kMaxLineWidth = 999;

}  // namespace

void TEditfrm::paintSwatch(QLabel* swatch, TColor colour) {
  QPixmap pixmap(swatch->size().isEmpty() ? QSize(24, 16) : swatch->size());
  pixmap.fill(ToQColor(colour));
  swatch->setPixmap(pixmap);
}

bool EditorMenusEnabled(bool hasCurrentFile, int imageWidth) { return hasCurrentFile && imageWidth != 0; }

// ---------------------------------------------------------------- view

TEditView::TEditView(TEditfrm& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TEditView::Refresh(const TBitmap& bitmap) {
  shown_ = ToQImage(bitmap);
  resizeToImage();
  update();
}

void TEditView::Refresh(const TBitmap& bitmap, const TRect& area) {
  if (shown_.isNull() || shown_.width() != bitmap.Width() || shown_.height() != bitmap.Height()) {
    Refresh(bitmap);
    return;
  }
  const int left = std::clamp(std::min(area.Left, area.Right), 0, bitmap.Width());
  const int top = std::clamp(std::min(area.Top, area.Bottom), 0, bitmap.Height());
  const int right = std::clamp(std::max(area.Left, area.Right), 0, bitmap.Width());
  const int bottom = std::clamp(std::max(area.Top, area.Bottom), 0, bitmap.Height());
  if (right <= left || bottom <= top) return;
  const QImage part = ToQImage(bitmap, left, top, right - left, bottom - top);
  {
    QPainter p(&shown_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(left, top, part);
  }
  const double z = zoom_ / 100.0;
  update(QRect(int(left * z) - 1, int(top * z) - 1, int((right - left) * z) + 3, int((bottom - top) * z) + 3));
}

void TEditView::SetZoom(int percent) {
  zoom_ = std::clamp(percent, 1, 1000);
  resizeToImage();
  update();
}

void TEditView::resizeToImage() {
  const double z = zoom_ / 100.0;
  resize(std::max(1, int(shown_.width() * z)), std::max(1, int(shown_.height() * z)));
}

TPoint TEditView::ImagePoint(QPoint p) const {
  // floor, so that a point left of or above the image stays negative
  auto toImage = [this](int v) { return v >= 0 ? v * 100 / zoom_ : -((-v * 100 + zoom_ - 1) / zoom_); };
  return {toImage(p.x()), toImage(p.y())};
}

void TEditView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(event->rect(), palette().window());
  if (shown_.isNull()) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (zoom_ == 100)
    p.drawImage(0, 0, shown_);
  else
    p.drawImage(QRect(0, 0, width(), height()), shown_);
}

void TEditView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const TPoint p = ImagePoint(e->position().toPoint());
  owner_.Image1MouseDown(p.X, p.Y);
}

void TEditView::mouseMoveEvent(QMouseEvent* e) {
  const TPoint p = ImagePoint(e->position().toPoint());
  owner_.Image1MouseMove(p.X, p.Y, e->buttons() & Qt::LeftButton);
}

void TEditView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const TPoint p = ImagePoint(e->position().toPoint());
  owner_.Image1MouseUp(p.X, p.Y);
}


TEditfrm::~TEditfrm() = default;


// ---------------------------------------------------------------- showing

void TEditfrm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  takeImage();
  keepInsideScreen();
}

void TEditfrm::keepInsideScreen() {
  const QScreen* s = screen();
  if (!s) return;
  const QRect screenRect = s->geometry();
  const QRect frame = frameGeometry();
  if (frame.right() >= screenRect.right()) move(x() - (frame.right() - (screenRect.right() - 35)), y());
}

void TEditfrm::takeImage() {
  try {
    image_ = CurrentImageBitmap(browser_);
  } catch (const std::exception& e) {
    image_ = TBitmap();
    ShowOperationError(e);
  }
  buttonDown_ = false;
  history_.Clear();
  Image1->Refresh(image_);
}

void TEditfrm::imageChanged() { Image1->Refresh(image_); }

void TEditfrm::EnableMenus() {
  const bool on = EditorMenusEnabled(!browser_.CurrentFile().empty(), image_.Width());
  for (QAction* a : {Zoom1->menuAction(), Crop1, Invert1, Resize1, Rotate1, Save1, Saveas1}) a->setEnabled(on);
  // Printing needs the print window, which another part of the program provides.
  Print1->setEnabled(on && bool(browser_.Commands().print));
}

// ---------------------------------------------------------------- drawing

void TEditfrm::DrawShape(TPoint start, TPoint end, TPenMode mode) {
  canvas_.Pen.Mode = mode;
  canvas_.Pen.Style = lineStyle_;
  canvas_.Pen.Color = lineColour_;
  canvas_.Brush.Color = fillColour_;
  canvas_.Brush.Style = fillStyle_;
  const bool hatched = fillStyle_ != bsSolid && fillStyle_ != bsClear;
  if (mode == pmNotXor && hatched && tool_ != etFill) {
    // ~(P ^ D) is (~P) ^ D: the same band drawn in xor with the complemented
    // colours, which leaves the gaps of a hatched fill alone (the canvas's
    // raster operations would apply not-xor to the gaps as well).
    canvas_.Pen.Mode = pmXor;
    canvas_.Pen.Color = ~lineColour_ & 0xFFFFFFu;
    canvas_.Brush.Color = ~fillColour_ & 0xFFFFFFu;
  }
  const int margin = std::max(1, canvas_.Pen.Width) + 2;
  const TRect touched = {std::min(start.X, end.X) - margin, std::min(start.Y, end.Y) - margin,
                         std::max(start.X, end.X) + margin, std::max(start.Y, end.Y) + margin};
  switch (tool_) {
    case etLine:
      canvas_.MoveTo(start.X, start.Y);
      canvas_.LineTo(end.X, end.Y);
      Image1->Refresh(image_, touched);
      break;
    case etRectangle:
      canvas_.Rectangle(start.X, start.Y, end.X, end.Y);
      Image1->Refresh(image_, touched);
      break;
    case etEllipse:
      canvas_.Ellipse(start.X, start.Y, end.X, end.Y);
      Image1->Refresh(image_, touched);
      break;
    case etRoundRect:
      canvas_.RoundRect(start.X, start.Y, end.X, end.Y, RoundCorner(start.X, end.X), RoundCorner(start.Y, end.Y));
      Image1->Refresh(image_, touched);
      break;
    case etFill:
      canvas_.FloodFill(start.X, start.Y, canvas_.GetPixel(start.X, start.Y), fsSurface);
      Image1->Refresh(image_);
      break;
    case etText:
      Textfrm->TextPosition = start;
      Textfrm->exec();
      break;
  }
}

void TEditfrm::Image1MouseDown(int x, int y) {
  buttonDown_ = true;
  canvas_.MoveTo(x, y);
  start_ = end_ = {x, y};
  if (tool_ == etText) {
    // The text is placed once: the dialog is not shown again on moves or at
    // the button's release.
    buttonDown_ = false;
    DrawShape(start_, end_, pmNotXor);
    return;
  }
  beforeStroke_ = image_;
  if (tool_ == etFill) DrawShape(start_, end_, pmNotXor);
}

void TEditfrm::Image1MouseMove(int x, int y, bool) {
  // The fill does not follow the pointer: filling again at the same point on
  // every move would change nothing but cost a fill each time.
  if (buttonDown_ && tool_ != etFill) {
    DrawShape(start_, end_, pmNotXor);
    end_ = {x, y};
    DrawShape(start_, end_, pmNotXor);
  }
  const TColor c = image_.GetPixel(x, y);
  XValue->setText(QString::number(x));
  YValue->setText(QString::number(y));
  RedValue->setText(QString::number(GetRValue(c)));
  GreenValue->setText(QString::number(GetGValue(c)));
  BlueValue->setText(QString::number(GetBValue(c)));
  paintSwatch(ColourSwatch, c);
}

void TEditfrm::Image1MouseUp(int x, int y) {
  if (!buttonDown_) return;
  DrawShape(start_, {x, y}, ModeBox->currentIndex() == 1 ? pmXor : pmCopy);
  buttonDown_ = false;
  if (!(image_ == beforeStroke_)) history_.Record(std::move(beforeStroke_));
  beforeStroke_ = TBitmap();
}

bool TEditfrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == WidthEdit && event->type() == QEvent::KeyPress) {
    // Only digits and Backspace are typed into the width.
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (key->key() != Qt::Key_Backspace && !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit())
      return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TEditfrm::WidthEditChange() {
  if (WidthEdit->text().isEmpty() || WidthEdit->text().toInt() == 0) {
    WidthEdit->setText("1");  // comes back here once with "1"
    return;
  }
  canvas_.Pen.Width = WidthEdit->text().toInt();
}

void TEditfrm::stepWidth(int delta) {
  WidthEdit->setText(QString::number(std::clamp(WidthEdit->text().toInt() + delta, 1, kMaxLineWidth)));
}

void TEditfrm::LineColourClick() {
  TColor c = lineColour_;
  if (!ChooseColour(c, "Line Colour")) return;
  lineColour_ = c;
  canvas_.Pen.Color = c;
  paintSwatch(LineSwatch, c);
}

void TEditfrm::BrushColourClick() {
  TColor c = fillColour_;
  if (!ChooseColour(c, "Brush Colour")) return;
  fillColour_ = c;
  canvas_.Brush.Color = c;
  paintSwatch(BrushSwatch, c);
}

void TEditfrm::ToggleClick() {
  const std::pair<QToolButton*, QWidget*> bars[] = {
      {LineOptions, LineBar}, {FillOptions, FillBar}, {ToolOptions, ToolBar}, {ImageOptions, OptionBar},
      {ShowInformation, InfoPanel}};
  for (const auto& [toggle, bar] : bars)
    if (toggle == sender()) bar->setVisible(toggle->isChecked());
}

void TEditfrm::ZoomClick(int tag) {
  if (tag < 0 || tag > 8) return;
  ZoomItems[tag]->setChecked(true);
  Image1->SetZoom(kZoomPercents[tag]);
}

// ---------------------------------------------------------------- whole-image commands

void TEditfrm::operation(const std::function<bool()>& run) {
  TBitmap before = image_;
  try {
    if (run() && !(image_ == before)) history_.Record(std::move(before));
  } catch (const std::exception& e) {
    ShowOperationError(e);
  }
  imageChanged();
}

void TEditfrm::Crop1Click() {
  if (image_.Width() == 0) return;
  operation([this] {
    TCropfrm crop(image_, this);
    if (crop.exec() != QDialog::Accepted) return false;
    image_ = crop.Result();
    return true;
  });
}

void TEditfrm::Invert1Click() {
  operation([this] {
    InvertBitmap(image_);
    return true;
  });
}

void TEditfrm::Resize1Click() {
  if (!resfrm_) resfrm_ = std::make_unique<Tresfrm>(image_, this);
  operation([this] { return resfrm_->exec() == QDialog::Accepted; });
}

void TEditfrm::Rotate1Click() {
  operation([this] {
    Trotfrm rotate(image_, this);
    return rotate.exec() == QDialog::Accepted;
  });
}

void TEditfrm::Undo1Click() {
  if (history_.Undo(image_)) imageChanged();
}

void TEditfrm::Redo1Click() {
  if (history_.Redo(image_)) imageChanged();
}

// ---------------------------------------------------------------- file commands

void TEditfrm::saveTo(const QString& fileName) {
  try {
    browser_.SetPicture(image_);
    savethefile(browser_, fileName.toStdString());
    // The browser shows what is now in the file, still selected.
    browser_.RefreshList(true);
  } catch (const std::exception& e) {
    ShowOperationError(e);
  }
}

void TEditfrm::Save1Click() {
  if (browser_.CurrentFile().empty()) {
    Saveas1Click();
    return;
  }
  saveTo(QString::fromStdString(browser_.CurrentFile()));
}

void TEditfrm::Saveas1Click() {
  QFileDialog dialog(this, "Save image as...", QString::fromStdString(browser_.CurrentFolder()),
                     DialogFilter(SaveAsFilter()));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  saveTo(dialog.selectedFiles().first());
}

void TEditfrm::Print1Click() {
  if (const auto& print = browser_.Commands().print) print(browser_, &image_);
}

void TEditfrm::Revert1Click() {
  if (MessageDlg("This will discard all changed made to this image.  Do you wish to continue?",
                 TMsgDlgType::mtConfirmation, mbYesNo) == mrNo)
    return;
  takeImage();
}

void TEditfrm::Exit1Click() { hide(); }

}  // namespace lumeno

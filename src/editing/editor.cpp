#include "editing/editor.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/browsercontext.h"
#include "controls/filemask.h"
#include "controls/messages.h"
#include "core/formattable.h"
#include "convert/transforms.h"
#include "editing/cropwindow.h"
#include "editing/dialogs.h"
#include "editing/resizedialog.h"
#include "editing/rotatedialog.h"
#include "editing/savethefile.h"
#include "convert/currentimage.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {

namespace {

constexpr int kZoomPercents[9] = {500, 400, 300, 200, 100, 75, 50, 25, 10};
constexpr int kMaxLineWidth = 999;

QColor qcolour(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
TColor tcolour(const QColor& c) { return RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())); }

void paintSwatch(QLabel* swatch, TColor colour) {
  QPixmap pixmap(swatch->size().isEmpty() ? QSize(24, 16) : swatch->size());
  pixmap.fill(qcolour(colour));
  swatch->setPixmap(pixmap);
}

QFont toQFont(const TFont& f) {
  QFont q(QString::fromStdString(f.Name));
  q.setPointSize(std::max(1, f.Size));
  q.setBold(f.Style & fsBold);
  q.setItalic(f.Style & fsItalic);
  q.setUnderline(f.Style & fsUnderline);
  q.setStrikeOut(f.Style & fsStrikeOut);
  return q;
}

void fromQFont(const QFont& q, TFont& f) {
  f.Name = q.family().toStdString();
  if (q.pointSize() > 0) f.Size = q.pointSize();
  f.Style = (q.bold() ? unsigned(fsBold) : 0u) | (q.italic() ? unsigned(fsItalic) : 0u) |
            (q.underline() ? unsigned(fsUnderline) : 0u) | (q.strikeOut() ? unsigned(fsStrikeOut) : 0u);
}

QIcon fillIcon(TBrushStyle style) {
  static const Qt::BrushStyle patterns[] = {Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,  Qt::VerPattern,
                                            Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
  QPixmap pixmap(22, 22);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(QBrush(Qt::black, patterns[style]));
  p.drawRect(2, 2, 17, 17);
  return QIcon(pixmap);
}

QIcon lineIcon(TPenStyle style) {
  static const Qt::PenStyle pens[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine,
                                      Qt::NoPen};
  QPixmap pixmap(34, 22);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::black, 1, pens[style]));
  p.drawLine(2, 11, 31, 11);
  return QIcon(pixmap);
}

QFrame* barFrame(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setFrameShape(QFrame::StyledPanel);
  return frame;
}

QToolButton* toolButton(QWidget* parent, const QString& caption, const QString& hint, bool checkable = false) {
  auto* b = new QToolButton(parent);
  b->setText(caption);
  b->setToolTip(hint);
  b->setStatusTip(hint);
  b->setAccessibleName(hint);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

bool EditorMenusEnabled(bool hasCurrentFile, int imageWidth) { return hasCurrentFile && imageWidth != 0; }

// ---------------------------------------------------------------- text dialog

Ttextfrm::Ttextfrm(TCanvas& canvas, QWidget* parent) : QDialog(parent, kEditingDialogFlags), canvas_(canvas) {
  setWindowTitle("Insert Text...");
  setModal(true);
  Edit1 = new QLineEdit(this);
  Edit1->setMinimumWidth(260);
  Button1 = new QPushButton("OK", this);
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", this);
  Button3 = new QPushButton("Font...", this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button3);
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Edit1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(Button1, &QPushButton::clicked, this, &Ttextfrm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &Ttextfrm::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &Ttextfrm::Button3Click);
}

void Ttextfrm::showEvent(QShowEvent* event) {
  CentreOnScreen(this);
  Edit1->setFocus();
  QDialog::showEvent(event);
}

void Ttextfrm::Button1Click() {
  if (BeforeDraw) BeforeDraw();
  // Text over a transparent background: the fill is clear while it is drawn.
  const TBrushStyle saved = canvas_.Brush.Style;
  canvas_.Brush.Style = bsClear;
  canvas_.TextOut(TextPosition.X, TextPosition.Y, Edit1->text().toStdString());
  canvas_.Brush.Style = saved;
  if (AfterDraw) AfterDraw();
  accept();
}

void Ttextfrm::Button2Click() { reject(); }

void Ttextfrm::Button3Click() {
  QFontDialog dialog(toQFont(canvas_.Font), this);
  dialog.setWindowTitle("Font");
  if (dialog.exec() == QDialog::Accepted) fromQFont(dialog.selectedFont(), canvas_.Font);
}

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

// ---------------------------------------------------------------- editor

TEditfrm::TEditfrm(TBrowserContext& browser, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint), browser_(browser), canvas_(image_) {
  setWindowTitle("Lumeno Picture Editor");
  ChooseColour = [this](TColor& colour, const QString& title) {
    QColorDialog dialog(qcolour(colour), this);
    dialog.setWindowTitle(title);
    if (dialog.exec() != QDialog::Accepted) return false;
    colour = tcolour(dialog.selectedColor());
    return true;
  };
  canvas_.Pen.Color = lineColour_;
  canvas_.Brush.Color = fillColour_;
  buildMenus();
  buildBars();
  Textfrm = new Ttextfrm(canvas_, this);
  Textfrm->BeforeDraw = [this] {
    beforeStroke_ = image_;
    // The text takes the line colour (the font dialog has no colour of its own).
    canvas_.Font.Color = lineColour_;
  };
  Textfrm->AfterDraw = [this] {
    if (!(image_ == beforeStroke_)) history_.Record(std::move(beforeStroke_));
    beforeStroke_ = TBitmap();
    Image1->Refresh(image_);
  };
  resize(780, 580);
}

TEditfrm::~TEditfrm() = default;

void TEditfrm::buildMenus() {
  File1 = menuBar()->addMenu("&File");
  Save1 = File1->addAction("&Save");
  Save1->setStatusTip("Save Current Image");
  Saveas1 = File1->addAction("Save &as...");
  Saveas1->setStatusTip("Save Current Image under a new filename");
  File1->addSeparator();
  Print1 = File1->addAction("&Print");
  Print1->setStatusTip("Print Current Image");
  Revert1 = File1->addAction("&Revert");
  Revert1->setStatusTip("Discard CHanges made by the editor");
  File1->addSeparator();
  Exit1 = File1->addAction("&Exit");
  Exit1->setStatusTip("Close the editor");

  ImageMenu = menuBar()->addMenu("&Image");
  Crop1 = ImageMenu->addAction("&Crop");
  Crop1->setStatusTip("Crop Image");
  Invert1 = ImageMenu->addAction("&Invert");
  Invert1->setStatusTip("Invert Image Colours");
  Resize1 = ImageMenu->addAction("R&esize");
  Resize1->setStatusTip("Resize Image");
  Rotate1 = ImageMenu->addAction("&Rotate");
  Rotate1->setStatusTip("Rotate Image");

  View1 = menuBar()->addMenu("&View");
  Zoom1 = View1->addMenu("&Zoom");
  const char* captions[9] = {"&500%", "&400%", "&300%", "&200%", "&100%", "&75%", "5&0%", "&25%", "10&%"};
  auto* zoomGroup = new QActionGroup(this);
  for (int tag = 0; tag < 9; ++tag) {
    ZoomItems[tag] = Zoom1->addAction(captions[tag]);
    ZoomItems[tag]->setCheckable(true);
    ZoomItems[tag]->setData(tag);
    zoomGroup->addAction(ZoomItems[tag]);
    connect(ZoomItems[tag], &QAction::triggered, this, [this, tag] { ZoomClick(tag); });
  }
  ZoomItems[4]->setChecked(true);

  // Undo and redo live on their keys only: the menus stay as they always were.
  Undo1 = new QAction("Undo", this);
  Undo1->setShortcut(QKeySequence::Undo);
  Redo1 = new QAction("Redo", this);
  // Ctrl+Y, and the desktop's own redo key when it has another.
  QList<QKeySequence> redoKeys = {QKeySequence(Qt::CTRL | Qt::Key_Y)};
  for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::Redo))
    if (!redoKeys.contains(k)) redoKeys << k;
  Redo1->setShortcuts(redoKeys);
  addAction(Undo1);
  addAction(Redo1);

  connect(Save1, &QAction::triggered, this, &TEditfrm::Save1Click);
  connect(Saveas1, &QAction::triggered, this, &TEditfrm::Saveas1Click);
  connect(Print1, &QAction::triggered, this, &TEditfrm::Print1Click);
  connect(Revert1, &QAction::triggered, this, &TEditfrm::Revert1Click);
  connect(Exit1, &QAction::triggered, this, &TEditfrm::Exit1Click);
  connect(Crop1, &QAction::triggered, this, &TEditfrm::Crop1Click);
  connect(Invert1, &QAction::triggered, this, &TEditfrm::Invert1Click);
  connect(Resize1, &QAction::triggered, this, &TEditfrm::Resize1Click);
  connect(Rotate1, &QAction::triggered, this, &TEditfrm::Rotate1Click);
  connect(Undo1, &QAction::triggered, this, &TEditfrm::Undo1Click);
  connect(Redo1, &QAction::triggered, this, &TEditfrm::Redo1Click);
  for (QMenu* menu : {File1, ImageMenu, View1}) connect(menu, &QMenu::aboutToShow, this, &TEditfrm::EnableMenus);
}

QWidget* TEditfrm::buildInfoPanel() {
  InfoPanel = barFrame(this);
  auto* grid = new QGridLayout(InfoPanel);
  auto row = [&](int r, const char* caption) {
    grid->addWidget(new QLabel(caption, InfoPanel), r, 0);
    auto* value = new QLabel("0", InfoPanel);
    value->setMinimumWidth(36);
    grid->addWidget(value, r, 1);
    return value;
  };
  XValue = row(0, "X:");
  YValue = row(1, "Y:");
  RedValue = row(2, "Red:");
  GreenValue = row(3, "Green:");
  BlueValue = row(4, "Blue:");
  grid->addWidget(new QLabel("Colour:", InfoPanel), 5, 0, 1, 2);
  ColourSwatch = new QLabel(InfoPanel);
  ColourSwatch->setFixedSize(48, 32);
  ColourSwatch->setFrameShape(QFrame::Box);
  paintSwatch(ColourSwatch, clBlack);
  grid->addWidget(ColourSwatch, 6, 0, 1, 2);
  grid->setRowStretch(7, 1);
  return InfoPanel;
}

void TEditfrm::buildBars() {
  auto* central = new QWidget(this);
  setCentralWidget(central);

  // Top: the five toggles, then the option bar.
  auto* top = new QHBoxLayout;
  LineOptions = toolButton(central, "Line Options", "Line Options", true);
  FillOptions = toolButton(central, "Fill Options", "Fill Options", true);
  ToolOptions = toolButton(central, "Tool Options", "Tool Options", true);
  ImageOptions = toolButton(central, "Image Options", "Image Options", true);
  ShowInformation = toolButton(central, "Show Information", "Show Information", true);
  // At first every bar is shown though only "Tool Options" is down.
  ToolOptions->setChecked(true);
  for (QToolButton* t : {LineOptions, FillOptions, ToolOptions, ImageOptions, ShowInformation}) {
    top->addWidget(t);
    connect(t, &QToolButton::clicked, this, &TEditfrm::ToggleClick);
  }
  OptionBar = barFrame(central);
  auto* options = new QHBoxLayout(OptionBar);
  options->setContentsMargins(4, 2, 4, 2);
  ResizeButton = toolButton(OptionBar, "Resize", "Resize Image");
  CropButton = toolButton(OptionBar, "Crop", "Crop");
  RotateButton = toolButton(OptionBar, "Rotate", "Rotate Image");
  SaveButton = toolButton(OptionBar, "Save", "Save Current Image");
  RevertButton = toolButton(OptionBar, "Revert", "Discard of changed made using the editor");
  ModeBox = new QComboBox(OptionBar);
  ModeBox->addItems({"Normal", "Invert"});
  ModeBox->setToolTip("Drawing Mode");
  for (QWidget* w : std::initializer_list<QWidget*>{ResizeButton, CropButton, RotateButton, SaveButton, RevertButton, ModeBox})
    options->addWidget(w);
  top->addWidget(OptionBar);
  top->addStretch(1);
  connect(ResizeButton, &QToolButton::clicked, this, &TEditfrm::Resize1Click);
  connect(CropButton, &QToolButton::clicked, this, &TEditfrm::Crop1Click);
  connect(RotateButton, &QToolButton::clicked, this, &TEditfrm::Rotate1Click);
  connect(SaveButton, &QToolButton::clicked, this, &TEditfrm::Save1Click);
  connect(RevertButton, &QToolButton::clicked, this, &TEditfrm::Revert1Click);

  // Left: the tool column.
  ToolBar = barFrame(central);
  auto* tools = new QVBoxLayout(ToolBar);
  tools->setContentsMargins(2, 2, 2, 2);
  Tools = new QButtonGroup(this);
  struct ToolItem {
    TEditTool tool;
    const char* caption;
    const char* hint;
  } toolItems[] = {{etText, "Text", "Text Tool"},        {etRoundRect, "Round", "Round Rectangle Tool"},
                   {etEllipse, "Ellipse", "Ellipse Tool"}, {etRectangle, "Square", "Rectangle Tool"},
                   {etFill, "Fill", "Fill Tool"},          {etLine, "Line", "Line Tool"}};
  for (const ToolItem& item : toolItems) {
    QToolButton* b = toolButton(ToolBar, item.caption, item.hint, true);
    b->setMinimumWidth(64);
    ToolButtons[item.tool] = b;
    Tools->addButton(b, item.tool);
    tools->addWidget(b);
  }
  tools->addStretch(1);
  ToolButtons[etLine]->setChecked(true);
  connect(Tools, &QButtonGroup::idClicked, this, [this](int id) { tool_ = TEditTool(id); });

  // Centre: the image at its natural size.
  ScrollBox1 = new QScrollArea(central);
  ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollBox1->setBackgroundRole(QPalette::Dark);
  Image1 = new TEditView(*this, nullptr);
  ScrollBox1->setWidget(Image1);

  auto* middle = new QHBoxLayout;
  middle->addWidget(ToolBar);
  middle->addWidget(ScrollBox1, 1);
  middle->addWidget(buildInfoPanel());

  // Bottom: the fill bar and the line bar.
  FillBar = barFrame(central);
  auto* fills = new QHBoxLayout(FillBar);
  fills->setContentsMargins(4, 2, 4, 2);
  FillStyles = new QButtonGroup(this);
  const char* fillHints[] = {"Solid Fill",
                             "Clear Fill",
                             "Horizontal Striped Fill",
                             "Vertically Striped Fill",
                             "Left to Right Diagonal Fill",
                             "Right to Left Diagonal Fill",
                             "Horizontal/Vertical ross fill",
                             "Diagonal Cross Fill"};
  for (int i = 0; i < 8; ++i) {
    QToolButton* b = toolButton(FillBar, QString(), fillHints[i], true);
    b->setIcon(fillIcon(TBrushStyle(i)));
    FillStyles->addButton(b, i);
    fills->addWidget(b);
  }
  FillStyles->button(bsSolid)->setChecked(true);
  BrushColourButton = toolButton(FillBar, "Colour...", "Change Brush Colour");
  BrushSwatch = new QLabel(FillBar);
  BrushSwatch->setFixedSize(32, 20);
  BrushSwatch->setFrameShape(QFrame::Box);
  BrushSwatch->setToolTip("Brush Colour");
  paintSwatch(BrushSwatch, fillColour_);
  fills->addSpacing(8);
  fills->addWidget(BrushColourButton);
  fills->addWidget(BrushSwatch);
  fills->addStretch(1);
  connect(FillStyles, &QButtonGroup::idClicked, this, [this](int id) { fillStyle_ = TBrushStyle(id); });
  connect(BrushColourButton, &QToolButton::clicked, this, &TEditfrm::BrushColourClick);

  LineBar = barFrame(central);
  auto* lines = new QHBoxLayout(LineBar);
  lines->setContentsMargins(4, 2, 4, 2);
  LineStyles = new QButtonGroup(this);
  const char* lineHints[] = {"Solid Line", "Dash Line", "Dot Line", "Dash-dot Line", "Dash-dot-dot Line", "Clear Line"};
  for (int i = 0; i < 6; ++i) {
    QToolButton* b = toolButton(LineBar, QString(), lineHints[i], true);
    b->setIcon(lineIcon(TPenStyle(i)));
    b->setIconSize(QSize(34, 22));
    LineStyles->addButton(b, i);
    lines->addWidget(b);
  }
  LineStyles->button(psSolid)->setChecked(true);
  LineColourButton = toolButton(LineBar, "Colour...", "Change Line Colour");
  LineSwatch = new QLabel(LineBar);
  LineSwatch->setFixedSize(32, 20);
  LineSwatch->setFrameShape(QFrame::Box);
  LineSwatch->setToolTip("Line Colour");
  paintSwatch(LineSwatch, lineColour_);
  WidthEdit = new QLineEdit("1", LineBar);
  WidthEdit->setFixedWidth(44);
  WidthEdit->setToolTip("Change Line Width");
  WidthEdit->setMaxLength(3);  // up to 999 pixels: wider pens only stall the drawing
  WidthEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), WidthEdit));
  WidthEdit->installEventFilter(this);
  WidthUp = toolButton(LineBar, QString(), "Change Line Width");
  WidthUp->setArrowType(Qt::UpArrow);
  WidthDown = toolButton(LineBar, QString(), "Change Line Width");
  WidthDown->setArrowType(Qt::DownArrow);
  auto* upDown = new QVBoxLayout;
  upDown->setSpacing(0);
  for (QToolButton* b : {WidthUp, WidthDown}) {
    b->setFixedSize(18, 12);
    upDown->addWidget(b);
  }
  lines->addSpacing(8);
  lines->addWidget(LineColourButton);
  lines->addWidget(LineSwatch);
  lines->addSpacing(8);
  lines->addWidget(WidthEdit);
  lines->addLayout(upDown);
  lines->addStretch(1);
  connect(LineStyles, &QButtonGroup::idClicked, this, [this](int id) { lineStyle_ = TPenStyle(id); });
  connect(LineColourButton, &QToolButton::clicked, this, &TEditfrm::LineColourClick);
  connect(WidthEdit, &QLineEdit::textChanged, this, &TEditfrm::WidthEditChange);
  connect(WidthUp, &QToolButton::clicked, this, [this] { stepWidth(1); });
  connect(WidthDown, &QToolButton::clicked, this, [this] { stepWidth(-1); });

  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addWidget(FillBar);
  layout->addWidget(LineBar);
}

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

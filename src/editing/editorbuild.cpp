// The picture editor's construction: its menus, bars, tool column, drawing
// area and information panel (what it does is in editor.cpp).
#include "editing/editor.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "editing/resizedialog.h"  // the kept resize dialog goes with the editor
#include "editing/textdialog.h"

namespace lumeno {

namespace {

QIcon fillIcon(TBrushStyle style) {
  QPixmap pixmap(22, 22);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(QBrush(Qt::black, ToQtBrushStyle(style)));
  p.drawRect(2, 2, 17, 17);
  return QIcon(pixmap);
}

QIcon lineIcon(TPenStyle style) {
  QPixmap pixmap(34, 22);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::black, 1, ToQtPenStyle(style)));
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

QLabel* TEditfrm::newSwatch(QWidget* parent, const QString& hint, TColor colour) {
  auto* label = new QLabel(parent);
  label->setFixedSize(32, 20);
  label->setFrameShape(QFrame::Box);
  label->setToolTip(hint);
  paintSwatch(label, colour);
  return label;
}

TEditfrm::TEditfrm(TBrowserContext& browser, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint), browser_(browser), canvas_(image_) {
  setWindowTitle("Lumeno Picture Editor");
  ChooseColour = [this](TColor& colour, const QString& title) {
    QColorDialog dialog(ToQColor(colour), this);
    dialog.setWindowTitle(title);
    if (dialog.exec() != QDialog::Accepted) return false;
    colour = FromQColor(dialog.selectedColor());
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
  BrushSwatch = newSwatch(FillBar, "Brush Colour", fillColour_);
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
  LineSwatch = newSwatch(LineBar, "Line Colour", lineColour_);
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

}  // namespace lumeno

#include "app/mainfrm.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QVBoxLayout>

#include "app/aboutbox.h"
#include "app/attributepanel.h"
#include "controls/browsercontext.h"
#include "app/filecommands.h"
#include "app/filesearch.h"
#include "app/quickconvert.h"
#include "app/glyphs.h"
#include "controls/settings.h"
#include "app/sizepanel.h"
#include "app/splitter.h"
#include "app/zoomlayout.h"
#include "controls/messages.h"
#include "controls/placementstore.h"
#include "convert/formatregistration.h"
#include "formats/tiff/tiff.h"
#include "platform/bitmap.h"
#include "platform/fileattr.h"
#include "platform/gui/filetype.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {

Tmainfrm* mainfrm = nullptr;

namespace {

const char* const kPendingProperty = "lumenoPending";

QString hintOf(const char* hint) { return QString::fromUtf8(hint); }

void registerFormatsOnce() {
  // Metafiles, PCX and GIF; the animation reader ("gif") is registered last
  // and so reads GIF files loaded by name.
  RegisterAllPictureFormats();
}

// The TIFF reader's problems, each shown in a plain message box.
class TTiffMessageBoxes : public TTiffMessageSink {
 public:
  void Message(const std::string& text) override { ShowMessage(text); }
};

}  // namespace

// ---- TStatusPanels

TStatusPanels::TStatusPanels(const std::vector<int>& widths, QWidget* parent)
    : QWidget(parent), widths_(widths) {
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    auto* label = new QLabel(this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
    // The panels are narrow (75 pixels for "2400 x 1600"): the small face of
    // the program's status bar.
    QFont small = label->font();
    small.setFamily(QStringLiteral("Arial"));
    small.setPointSizeF(8);
    label->setFont(small);
    label->setObjectName(QStringLiteral("Panel%1").arg(i));
    labels_.push_back(label);
  }
}

QSize TStatusPanels::sizeHint() const {
  int total = 0;
  for (int w : widths_) total += w;
  return {total, labels_.empty() ? 18 : labels_.front()->sizeHint().height()};
}

QSize TStatusPanels::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TStatusPanels::resizeEvent(QResizeEvent*) {
  int x = 0;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    labels_[i]->setGeometry(x, 0, widths_[i] - 2, height());
    x += widths_[i];
  }
}

// ---- Tmainfrm

void Tmainfrm::MarkPending(QObject* command, bool pending) {
  command->setProperty(kPendingProperty, pending);
  if (auto* action = qobject_cast<QAction*>(command)) {
    if (pending) action->setEnabled(false);
  } else if (auto* widget = qobject_cast<QWidget*>(command)) {
    if (pending) widget->setEnabled(false);
  }
}

bool Tmainfrm::IsPending(const QObject* command) { return command->property(kPendingProperty).toBool(); }

void Tmainfrm::enableCommand(QObject* command, bool enabled) {
  const bool on = enabled && !IsPending(command);
  if (auto* action = qobject_cast<QAction*>(command)) action->setEnabled(on);
  else if (auto* widget = qobject_cast<QWidget*>(command)) widget->setEnabled(on);
}

Tmainfrm::Tmainfrm(QWidget* parent) : QMainWindow(parent) {
  mainfrm = this;
  setObjectName("mainfrm");
  setWindowTitle("Lumeno 2.00");
  resize(800, 568);
  registerFormatsOnce();
  buildActions();
  buildMenus();
  buildToolbar();
  buildFileWindow();
  buildImageArea();
  buildInfoWindow();
  buildStatusBar();
  FormCreate();
  placement_ = std::make_unique<TPlacementStore>(this, "Tmainfrm");
  placement_->Restore();
  // The stored place may make the window narrower or wider than the one the
  // settings were applied to.
  applyFileWindowWidth();
}

Tmainfrm::~Tmainfrm() {
  if (mainfrm == this) mainfrm = nullptr;
}

void Tmainfrm::buildActions() {
  auto make = [this](const char* name, const char* caption, const QKeySequence& key, const char* hint,
                     void (Tmainfrm::*slot)()) {
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(name);
    if (!key.isEmpty()) action->setShortcut(key);
    if (hint && *hint) action->setStatusTip(hintOf(hint));
    if (slot) connect(action, &QAction::triggered, this, slot);
    return action;
  };
  Open1 = make("Open1", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), "", &Tmainfrm::Open1Click);
  Print1 = make("Print1", "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P), "", &Tmainfrm::Print1Click);
  PrintSetup1 = make("PrintSetup1", "Pr&int Setup...", {}, "", &Tmainfrm::PrintSetup1Click);
  Copy1 = make("Copy1", "&Copy...", QKeySequence(Qt::Key_F8), "", &Tmainfrm::Copy1Click);
  Move1 = make("Move1", "&Move...", QKeySequence(Qt::Key_F7), "Move Image", &Tmainfrm::Move1Click);
  Delete1 = make("Delete1", "&Delete...", QKeySequence(Qt::CTRL | Qt::Key_Delete), "Permanently Delete Image",
                 &Tmainfrm::Delete1Click);
  Rename1 = make("Rename1", "&Rename...", {}, "Rename Image", &Tmainfrm::Rename1Click);
  Properties1 = make("Properties1", "Prop&erties", QKeySequence(Qt::ALT | Qt::Key_Return), "Image properties",
                     &Tmainfrm::Properties1Click);
  Execute1 = make("Execute1", "E&xecute", QKeySequence(Qt::Key_Return),
                  "Open Image using the default windows program", &Tmainfrm::Execute1Click);
  Exit1 = make("Exit1", "&Exit", QKeySequence(Qt::ALT | Qt::Key_F4), "", &Tmainfrm::Exit1Click);

  // One handler serves every quick-convert sender; the tag is the format.
  auto quick = [&](const char* name, const char* caption, int tag, const char* hint) {
    QAction* a = make(name, caption, {}, hint, &Tmainfrm::Tiff1Click);
    a->setData(tag);
    return a;
  };
  Bitmap1 = quick("Bitmap1", "Bitmap", 0, "Convert this image into a Bitmap Image");
  GIF1 = quick("GIF1", "GIF", 2, "Convert this image into a GIF Image");
  JPEG1 = quick("JPEG1", "JPEG", 1, "Convert this image into a JPEG Image");
  Tiff1 = quick("Tiff1", "Tiff", 3, "Convert this image into a Tiff Image");
  CopyImage1 = make("CopyImage1", "&Copy Image", QKeySequence(Qt::CTRL | Qt::Key_C), "", &Tmainfrm::CopyImage1Click);
  EditImage1 = make("EditImage1", "&Edit Image", {}, "", &Tmainfrm::EditImage1Click);
  ReloadImage1 = make("ReloadImage1", "R&eload Image", QKeySequence(Qt::Key_F5), "", &Tmainfrm::ImageButton2Click);
  AddtoRecentDocuments1 =
      make("AddtoRecentDocuments1", "&Add to Recent Documents", {}, "", &Tmainfrm::AddtoRecentDocuments1Click);
  SetasWallpaper1 = make("SetasWallpaper1", "&Set as Wallpaper", {}, "", &Tmainfrm::SetasWallpaper1Click);

  Toolbar1 = make("Toolbar1", "Tool&bar", {}, "", &Tmainfrm::Toolbar1Click);
  FileWindow1 = make("FileWindow1", "File &Window", {}, "", &Tmainfrm::FileWindow1Click);
  InfoWindow1 = make("InfoWindow1", "&Info Window", {}, "", &Tmainfrm::InfoWindow1Click);
  Fullscreen1 = make("Fullscreen1", "&Full screen...", QKeySequence(Qt::CTRL | Qt::Key_F), "",
                     &Tmainfrm::Fullscreen1Click);
  ClearScreen1 = make("ClearScreen1", "&Clear Screen", QKeySequence(Qt::Key_Escape), "", &Tmainfrm::ImageButton3Click);
  Options1 = make("Options1", "&Options...", {}, "", &Tmainfrm::Options1Click);

  BatchConversion1 = make("BatchConversion1", "&Batch Conversion...", {}, "", &Tmainfrm::BatchConversion1Click);
  HexViewer1 = make("HexViewer1", "He&x Viewer...", {}, "", &Tmainfrm::HexViewer1Click);
  Loupe1 = make("Loupe1", "&Loupe...", {}, "", &Tmainfrm::Loupe1Click);
  ScreenCapture1 = make("ScreenCapture1", "&Screen Capture...", {}, "", &Tmainfrm::ScreenCapture1Click);
  SlideShow1 = make("SlideShow1", "&Slide Show...", {}, "", &Tmainfrm::SlideShow1Click);

  AddtoFavourites1 = make("AddtoFavourites1", "Add to Favourites...", {}, "", &Tmainfrm::AddtoFavourites1Click);
  OrganizeFavourites1 =
      make("OrganizeFavourites1", "Organize Favourites...", {}, "", &Tmainfrm::OrganizeFavourites1Click);

  About1 = make("About1", "&About...", {}, "", &Tmainfrm::About1Click);
  CorvantaWebSite1 = make("CorvantaWebSite1", "&Corvanta Web Site", {}, "", &Tmainfrm::CorvantaWebSite1Click);
  Tipoftheday1 = make("Tipoftheday1", "T&ip of the day...", {}, "", &Tmainfrm::Tipoftheday1Click);
  Contents1 = make("Contents1", "&Contents", QKeySequence(Qt::Key_F1), "", &Tmainfrm::Contents1Click);

  // Context-menu twins.
  Open2 = make("Open2", "&Open...", {}, "", &Tmainfrm::Open1Click);
  Print2 = make("Print2", "&Print...", {}, "", &Tmainfrm::Print1Click);
  ReloadImage2 = make("ReloadImage2", "R&eload Image", {}, "", &Tmainfrm::ImageButton2Click);
  ClearScreen2 = make("ClearScreen2", "&Clear Screen", {}, "", &Tmainfrm::ImageButton3Click);
  Fullscreen2 = make("Fullscreen2", "&Full screen...", {}, "", &Tmainfrm::Fullscreen1Click);
  Bitmap2 = quick("Bitmap2", "Bitmap", 0, "");
  GIF2 = quick("GIF2", "GIF", 2, "");
  JPEG2 = quick("JPEG2", "JPEG", 1, "");
  Tiff2 = quick("Tiff2", "Tiff", 3, "");
  SetasWallpaper2 = make("SetasWallpaper2", "&Set as Wallpaper", {}, "", &Tmainfrm::SetasWallpaper1Click);
  Options2 = make("Options2", "&Options...", {}, "", &Tmainfrm::Options1Click);
  Toolbar2 = make("Toolbar2", "Tool&bar", {}, "", &Tmainfrm::Toolbar1Click);
  FileWindow2 = make("FileWindow2", "File &Window", {}, "", &Tmainfrm::FileWindow1Click);
  InfoWindow2 = make("InfoWindow2", "&Info Window", {}, "", &Tmainfrm::InfoWindow1Click);
  for (QAction* a : {Toolbar1, FileWindow1, InfoWindow1, Toolbar2, FileWindow2, InfoWindow2}) a->setCheckable(true);

  QuickConvertBitmap1 = quick("QuickConvertBitmap1", "Quick Convert - Bitmap", 0, "");
  QuickConvertGIF1 = quick("QuickConvertGIF1", "Quick Convert - GIF", 2, "");
  QuickConvertJPEG1 = quick("QuickConvertJPEG1", "Quick Convert - JPEG", 1, "");
  QuickConvertTiff1 = quick("QuickConvertTiff1", "Quick Convert - Tiff", 3, "");
  ConversionOptions1 = make("ConversionOptions1", "Conversion Options...", {}, "", &Tmainfrm::ConvertOptionsClick);

  // Windows and services built by other parts of the program: off until
  // their folder installs the command.
  const TBrowserCommands& c = BrowserCommands();
  const std::pair<QAction*, bool> commands[] = {
      {Print1, bool(c.print)}, {PrintSetup1, bool(c.printSetup)}, {EditImage1, bool(c.editImage)},
      {AddtoRecentDocuments1, bool(c.addToRecentDocuments)}, {SetasWallpaper1, bool(c.setAsWallpaper)},
      {Fullscreen1, bool(c.fullScreen)}, {Options1, bool(c.options)}, {BatchConversion1, bool(c.batchConversion)},
      {HexViewer1, bool(c.hexViewer)}, {Loupe1, bool(c.loupe)}, {ScreenCapture1, bool(c.screenCapture)},
      {SlideShow1, bool(c.slideShow)}, {AddtoFavourites1, bool(c.addToFavourites)},
      {OrganizeFavourites1, bool(c.organizeFavourites)}, {CorvantaWebSite1, bool(c.webSite)},
      {Tipoftheday1, bool(c.tipOfTheDay)}, {Contents1, bool(c.contents)}, {Print2, bool(c.print)},
      {Fullscreen2, bool(c.fullScreen)}, {SetasWallpaper2, bool(c.setAsWallpaper)}, {Options2, bool(c.options)},
      {ConversionOptions1, bool(c.conversionOptions)}};
  for (const auto& [action, installed] : commands)
    if (!installed) MarkPending(action);
}

void Tmainfrm::buildMenus() {
  QMenuBar* bar = menuBar();
  File1 = bar->addMenu("&File");
  File1->setObjectName("File1");
  File1->addAction(Open1);
  File1->addSeparator();
  File1->addAction(Print1);
  File1->addAction(PrintSetup1);
  File1->addSeparator();
  for (QAction* a : {Copy1, Move1, Delete1, Rename1, Properties1, Execute1}) File1->addAction(a);
  File1->addSeparator();
  File1->addAction(Exit1);

  Image2 = bar->addMenu("&Image");
  Image2->setObjectName("Image2");
  QuickConvert1 = Image2->addMenu("Quick Convert");
  QuickConvert1->setObjectName("QuickConvert1");
  for (QAction* a : {Bitmap1, GIF1, JPEG1, Tiff1}) QuickConvert1->addAction(a);
  Image2->addSeparator();
  Image2->addAction(CopyImage1);
  Image2->addAction(EditImage1);
  Image2->addAction(ReloadImage1);
  Image2->addSeparator();
  Image2->addAction(AddtoRecentDocuments1);
  Image2->addAction(SetasWallpaper1);

  auto fillZoom = [this](QMenu* menu) {
    int count = 0;
    const ZoomMenuEntry* entries = zoomMenuEntries(&count);
    for (int i = 0; i < count; ++i) {
      if (!entries[i].caption) {
        menu->addSeparator();
        continue;
      }
      QAction* a = menu->addAction(QString::fromUtf8(entries[i].caption));
      a->setData(entries[i].tag);
      connect(a, &QAction::triggered, this, &Tmainfrm::N101Click);
    }
  };

  View1 = bar->addMenu("&View");
  View1->setObjectName("View1");
  View1->addAction(Toolbar1);
  View1->addAction(FileWindow1);
  View1->addAction(InfoWindow1);
  View1->addSeparator();
  View1->addAction(Fullscreen1);
  View1->addAction(ClearScreen1);
  View1->addSeparator();
  Zoom1 = View1->addMenu("&Zoom");
  Zoom1->setObjectName("Zoom1");
  fillZoom(Zoom1);
  View1->addSeparator();
  View1->addAction(Options1);

  Tools1 = bar->addMenu("&Tools");
  Tools1->setObjectName("Tools1");
  for (QAction* a : {BatchConversion1, HexViewer1, Loupe1, ScreenCapture1, SlideShow1}) Tools1->addAction(a);

  Favourites1 = bar->addMenu("&Favourites");
  Favourites1->setObjectName("Favourites1");
  Favourites1->addAction(AddtoFavourites1);
  Favourites1->addAction(OrganizeFavourites1);
  // Shown only while there are favourites.
  FavouritesSeparator = Favourites1->addSeparator();
  FavouritesSeparator->setVisible(false);

  Help1 = bar->addMenu("&Help");
  Help1->setObjectName("Help1");
  Help1->addAction(About1);
  Help1->addSeparator();
  Help1->addAction(CorvantaWebSite1);
  Help1->addSeparator();
  Help1->addAction(Tipoftheday1);
  Help1->addSeparator();
  Help1->addAction(Contents1);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  PopupMenu1->addAction(Open2);
  PopupMenu1->addAction(Print2);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(ReloadImage2);
  PopupMenu1->addAction(ClearScreen2);
  PopupMenu1->addAction(Fullscreen2);
  Zoom2 = PopupMenu1->addMenu("&Zoom");
  Zoom2->setObjectName("Zoom2");
  fillZoom(Zoom2);
  PopupMenu1->addSeparator();
  QuickConvert2 = PopupMenu1->addMenu("Quick Convert");
  QuickConvert2->setObjectName("QuickConvert2");
  for (QAction* a : {Bitmap2, GIF2, JPEG2, Tiff2}) QuickConvert2->addAction(a);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(SetasWallpaper2);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(Options2);

  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  PopupMenu2->addAction(Toolbar2);
  PopupMenu2->addAction(FileWindow2);
  PopupMenu2->addAction(InfoWindow2);

  PopupMenu3 = new QMenu(this);
  PopupMenu3->setObjectName("PopupMenu3");
  for (QAction* a : {QuickConvertBitmap1, QuickConvertGIF1, QuickConvertJPEG1, QuickConvertTiff1})
    PopupMenu3->addAction(a);
  PopupMenu3->addSeparator();
  PopupMenu3->addAction(ConversionOptions1);
}

void Tmainfrm::buildToolbar() {
  ToolBar1 = new QToolBar("Toolbar", this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->toggleViewAction()->setVisible(false);
  ToolBar1->setContextMenuPolicy(Qt::CustomContextMenu);
  ToolBar1->setContentsMargins(0, 0, 0, 0);
  ToolBar1->layout()->setContentsMargins(0, 0, 0, 0);
  ToolBar1->layout()->setSpacing(0);
  connect(ToolBar1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu2->exec(ToolBar1->mapToGlobal(p)); });
  addToolBar(Qt::TopToolBarArea, ToolBar1);

  Panel1 = new QWidget;
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(47);
  // The buttons may run off a narrow window; they never widen it.
  Panel1->setMinimumWidth(1);
  ProImage1 = new TProImage(Panel1);
  ProImage1->setObjectName("ProImage1");
  ProImage1->SetTiled(true);
  Panel1->installEventFilter(this);

  auto* row = new QHBoxLayout(Panel1);
  row->setSizeConstraint(QLayout::SetNoConstraint);
  row->setContentsMargins(0, 1, 2, 1);
  row->setSpacing(0);
  auto button = [&](const char* name, const char* caption, const char* hint, void (Tmainfrm::*slot)()) {
    auto* b = new QToolButton(Panel1);
    b->setObjectName(name);
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(hintOf(hint));
    b->setStatusTip(hintOf(hint));
    b->setIcon(toolbarGlyph(QString::fromUtf8(caption)));
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFixedSize(44, 44);
    QFont f = b->font();
    f.setPointSizeF(7.5);
    b->setFont(f);
    if (slot) connect(b, &QToolButton::clicked, this, slot);
    row->addWidget(b);
    return b;
  };
  ImageButton0 = button("ImageButton0", "Print", "Print The Current Image", &Tmainfrm::Print1Click);
  ImageButton1 = button("ImageButton1", "Edit", "Edit Image", &Tmainfrm::EditImage1Click);
  ImageButton2 = button("ImageButton2", "Refresh", "Refresh Image", &Tmainfrm::ImageButton2Click);
  ImageButton3 = button("ImageButton3", "Clear", "Clear Image", &Tmainfrm::ImageButton3Click);
  ImageButton4 = button("ImageButton4", "Fullscrn", "View the Current Image at Full Screen", &Tmainfrm::Fullscreen1Click);
  ImageButton5 = button("ImageButton5", "Recent",
                        "Add Current Image to Windows Recent Documents Folder for quick access",
                        &Tmainfrm::AddtoRecentDocuments1Click);
  ImageButton6 = button("ImageButton6", "Tile", "Tile Image", &Tmainfrm::ImageButton6Click);
  ImageButton6->setCheckable(true);
  ImageButton7 = button("ImageButton7", "Hex", "View the current Image in the Hex Viewer", &Tmainfrm::HexViewer1Click);
  ImageButton8 = button("ImageButton8", "Desktop", "Set Current Image as Wallpaper", &Tmainfrm::SetasWallpaper1Click);
  CaptureButton = button("CaptureButton", "Capture", "Scren Capture Utility", &Tmainfrm::ScreenCapture1Click);
  LoupeButton = button("LoupeButton", "Loupe", "Loupe", &Tmainfrm::Loupe1Click);
  ConvertButton = button("ConvertButton", "Convert", "Convert Images", &Tmainfrm::BatchConversion1Click);
  ConvertButton->setMenu(PopupMenu3);
  // The face opens batch conversion and the arrow the quick-convert menu.
  // While batch conversion is not part of the program, the whole button opens
  // the menu, so the quick conversions stay within reach.
  ConvertButton->setPopupMode(IsPending(BatchConversion1) ? QToolButton::InstantPopup
                                                          : QToolButton::MenuButtonPopup);
  // The drop-down arrow sits beside the 44-pixel face.
  ConvertButton->setFixedSize(44 + 12, 44);
  ShowButton = button("ShowButton", "Show", "Slide Show", &Tmainfrm::SlideShow1Click);
  OptionsButton = button("OptionsButton", "Options", "Program Options", &Tmainfrm::Options1Click);
  HelpButton = button("HelpButton", "Help", "Help", &Tmainfrm::Contents1Click);
  AboutButton = button("AboutButton", "About", "About Lumeno", &Tmainfrm::About1Click);
  row->addStretch(1);

  ComboBox1 = new QComboBox(Panel1);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->addItems(zoomBoxItems());
  ComboBox1->setCurrentIndex(kZoomToFit);
  ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // No menu of its own: a right click on it opens the toolbar's.
  ComboBox1->setContextMenuPolicy(Qt::NoContextMenu);
  connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, &Tmainfrm::ComboBox1Change);
  row->addWidget(ComboBox1, 0, Qt::AlignVCenter);

  ToolBar1->addWidget(Panel1);
  Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Panel1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu2->exec(Panel1->mapToGlobal(p)); });

  const TBrowserCommands& c = BrowserCommands();
  const std::pair<QObject*, bool> buttons[] = {
      {ImageButton0, bool(c.print)},         {ImageButton1, bool(c.editImage)},
      {ImageButton4, bool(c.fullScreen)},    {ImageButton5, bool(c.addToRecentDocuments)},
      {ImageButton7, bool(c.hexViewer)},     {ImageButton8, bool(c.setAsWallpaper)},
      {CaptureButton, bool(c.screenCapture)}, {LoupeButton, bool(c.loupe)},
      {ShowButton, bool(c.slideShow)},       {OptionsButton, bool(c.options)},
      {HelpButton, bool(c.contents)}};
  for (const auto& [button, installed] : buttons)
    if (!installed) MarkPending(button);
}

void Tmainfrm::buildFileWindow() {
  auto* central = new QWidget(this);
  central->setObjectName("Central");
  auto* columns = new QHBoxLayout(central);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);

  Panel2 = new QWidget(central);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedWidth(205);
  Panel2->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Panel2, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu2->exec(Panel2->mapToGlobal(p)); });
  auto* stack = new QVBoxLayout(Panel2);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  Panel7 = new QWidget(Panel2);
  Panel7->setObjectName("Panel7");
  PathComboBox1 = new TPathComboBox(Panel7);
  PathComboBox1->setObjectName("PathComboBox1");
  // The combo has no menu of its own: a right click on it opens the file window's.
  PathComboBox1->setContextMenuPolicy(Qt::NoContextMenu);
  Panel7->setFixedHeight(PathComboBox1->sizeHint().height() + 2);
  Panel7->installEventFilter(this);
  Panel2->installEventFilter(this);
  stack->addWidget(Panel7);

  DirectoryListBox1 = new TDirectoryListBox(Panel2);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  stack->addWidget(DirectoryListBox1);
  FileListBox1 = new TFileListBox(Panel2);
  FileListBox1->setObjectName("FileListBox1");
  stack->addWidget(FileListBox1, 1);
  DirectoryListBox1->SetFileList(FileListBox1);
  FileListBox1->SetDirectoryList(DirectoryListBox1);
  columns->addWidget(Panel2);

  setCentralWidget(central);
}

void Tmainfrm::buildImageArea() {
  auto* columns = static_cast<QHBoxLayout*>(centralWidget()->layout());
  Panel3 = new QWidget(centralWidget());
  Panel3->setObjectName("Panel3");
  Panel3->setMinimumWidth(150);
  auto* splitter = new TSplitter(Panel2, Panel3, centralWidget());
  splitter->setObjectName("Splitter2");
  splitter->SetMinSize(150);
  connect(splitter, &TSplitter::moved, this, [this](int width) { fileWindowWidth_ = width; });
  columns->addWidget(splitter);
  columns->addWidget(Panel3, 1);
  auto* fill = new QVBoxLayout(Panel3);
  fill->setContentsMargins(0, 0, 0, 0);
  ScrollBox1 = new TScrollBox(Panel3);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->installEventFilter(this);
  fill->addWidget(ScrollBox1);

  QWidget* area = ScrollBox1->Area();
  area->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(area, &QWidget::customContextMenuRequested, this,
          [this, area](const QPoint& p) { PopupMenu1->exec(area->mapToGlobal(p)); });
  // Created in stacking order: later controls are drawn above earlier ones.
  ProImage2 = new TProImage(area);
  ProImage2->setObjectName("ProImage2");
  ProImage2->SetTiled(true);
  ProImage3 = new TProImage(area);
  ProImage3->setObjectName("ProImage3");
  ProImage3->SetTiled(true);
  ProImage3->hide();
  Image1 = new TMetafileView(area);
  Image1->setObjectName("Image1");
  Image1->SetStretch(true);
  ImageAspect1 = new TImageAspect(area);
  ImageAspect1->setObjectName("ImageAspect1");
  ImageAspect1->SetAutoSize(false);
  JPEGImage1 = new TRasterView(area);
  JPEGImage1->setObjectName("JPEGImage1");
  // Drawn from the area's top-left corner over the views beneath, sized by
  // its picture.
  GIFAnimator1 = new TGIFAnimator(area);
  GIFAnimator1->setObjectName("GIFAnimator1");
  GIFAnimator1->SetAnimate(true);
  GIFAnimator1->hide();
  IconListBox1 = new TIconListBox(area);
  IconListBox1->setObjectName("IconListBox1");
  IconListBox1->setFrameShape(QFrame::NoFrame);
  IconListBox1->viewport()->setBackgroundRole(QPalette::Button);
  IconListBox1->hide();
  for (QWidget* w : {(QWidget*)ProImage2, (QWidget*)ProImage3, (QWidget*)Image1, (QWidget*)ImageAspect1,
                     (QWidget*)JPEGImage1, (QWidget*)IconListBox1})
    ScrollBox1->SetClientAligned(w, true);

  // The raster view's design state.
  TJPEGImage& jpeg = JPEGImage1->JPEG();
  jpeg.SetLoading(true);
  jpeg.SetNumOfColors(TNumOfColors::TrueColor);
  jpeg.SetDCTMethod(TDCTMethod::Integ);
  jpeg.SetDither(TDither::FS);
  jpeg.SetProgressStep(1);
  jpeg.SetLoading(false);
  connect(JPEGImage1, &TRasterView::progress, this, &Tmainfrm::JPEGImage1Progress);
}

void Tmainfrm::buildInfoWindow() {
  auto* columns = static_cast<QHBoxLayout*>(centralWidget()->layout());
  Panel5 = new QWidget(centralWidget());
  Panel5->setObjectName("Panel5");
  Panel5->setFixedWidth(185);
  Panel5->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Panel5, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu2->exec(Panel5->mapToGlobal(p)); });
  auto* layout = new QVBoxLayout(Panel5);
  layout->setContentsMargins(2, 2, 2, 2);
  PageControl1 = new QTabWidget(Panel5);
  PageControl1->setObjectName("PageControl1");
  layout->addWidget(PageControl1);

  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  auto* misc = new QVBoxLayout(TabSheet1);
  misc->setContentsMargins(4, 4, 4, 4);
  auto button = [](QWidget* parent, const char* name, const char* caption, const char* hint, const char* glyph) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(hintOf(hint));
    b->setStatusTip(hintOf(hint));
    b->setIcon(toolbarGlyph(QString::fromUtf8(glyph)));
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(48, 48);
    b->setAutoRaise(true);
    QFont f = b->font();
    f.setPointSizeF(7.5);
    b->setFont(f);
    return b;
  };
  GroupBox1 = new QGroupBox("Quick Convert", TabSheet1);
  GroupBox1->setObjectName("GroupBox1");
  auto* qc = new QGridLayout(GroupBox1);
  qc->setSpacing(2);
  QCBitmapButton = button(GroupBox1, "QCBitmapButton", "Bitmap", "Convert the current image into a Bitmap Image", "Convert");
  QCJPEGButton = button(GroupBox1, "QCJPEGButton", "JPEG", "Convert the current image into a JPEG Image", "Convert");
  QCGifButton = button(GroupBox1, "QCGifButton", "Gif", "Convert the current image into a GIF Image", "Convert");
  QCTiffButton = button(GroupBox1, "QCTiffButton", "Tiff", "Convert the current image into a Tiff Image", "Convert");
  QCOptionsButton = button(GroupBox1, "QCOptionsButton", "Options", "Conversion Options", "Options");
  const int tags[] = {0, 1, 2, 3};
  QToolButton* quick[] = {QCBitmapButton, QCJPEGButton, QCGifButton, QCTiffButton};
  for (int i = 0; i < 4; ++i) {
    quick[i]->setProperty("tag", tags[i]);
    connect(quick[i], &QToolButton::clicked, this, &Tmainfrm::Tiff1Click);
    qc->addWidget(quick[i], i / 3, i % 3);
  }
  connect(QCOptionsButton, &QToolButton::clicked, this, &Tmainfrm::ConvertOptionsClick);
  qc->addWidget(QCOptionsButton, 1, 1);
  misc->addWidget(GroupBox1);

  GroupBox2 = new QGroupBox("File Management", TabSheet1);
  GroupBox2->setObjectName("GroupBox2");
  auto* fm = new QGridLayout(GroupBox2);
  fm->setSpacing(2);
  FMCopyButton = button(GroupBox2, "FMCopyButton", "Copy", "Copy the Current Image", "Convert");
  FMMoveButton = button(GroupBox2, "FMMoveButton", "Move", "Move the Current Image", "Convert");
  FMDeleteButton = button(GroupBox2, "FMDeleteButton", "Delete", "Delete the Current Image", "Clear");
  FMRenameButton = button(GroupBox2, "FMRenameButton", "Rename", "Rename the Current Image", "Edit");
  FMPropertiesButton = button(GroupBox2, "FMPropertiesButton", "Properties", "Image Properties", "About");
  FMExecuteButton = button(GroupBox2, "FMExecuteButton", "Execute",
                           "Open the Current Image using the Default Windows Program", "Show");
  QToolButton* files[] = {FMCopyButton, FMMoveButton, FMDeleteButton, FMRenameButton, FMPropertiesButton, FMExecuteButton};
  void (Tmainfrm::*handlers[])() = {&Tmainfrm::Copy1Click, &Tmainfrm::Move1Click, &Tmainfrm::Delete1Click,
                                 &Tmainfrm::Rename1Click, &Tmainfrm::Properties1Click, &Tmainfrm::Execute1Click};
  for (int i = 0; i < 6; ++i) {
    connect(files[i], &QToolButton::clicked, this, handlers[i]);
    fm->addWidget(files[i], i / 3, i % 3);
  }
  misc->addWidget(GroupBox2);
  misc->addStretch(1);
  ProgressBar1 = new QProgressBar(TabSheet1);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();
  misc->addWidget(ProgressBar1);
  PageControl1->addTab(TabSheet1, "Misc");

  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  auto* search = new QVBoxLayout(TabSheet2);
  search->setContentsMargins(4, 4, 4, 4);
  search->addWidget(new QLabel("Name:", TabSheet2));
  Edit2 = new QLineEdit(TabSheet2);
  Edit2->setObjectName("Edit2");
  search->addWidget(Edit2);
  search->addWidget(new QLabel("Results:", TabSheet2));
  ListBox1 = new QListWidget(TabSheet2);
  ListBox1->setObjectName("ListBox1");
  search->addWidget(ListBox1, 1);
  connect(Edit2, &QLineEdit::textChanged, this, &Tmainfrm::Edit2Change);
  connect(ListBox1, &QListWidget::itemClicked, this, &Tmainfrm::ListBox1Click);
  PageControl1->addTab(TabSheet2, "Search");
  columns->addWidget(Panel5);

  // The options button opens the preferences, which are not part of the program yet.
  MarkPending(QCOptionsButton);
}

void Tmainfrm::buildStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusPanels = new TStatusPanels({400, 100, 75, 75, 75, 75}, StatusBar1);
  StatusBar1->addWidget(StatusPanels, 1);
  setStatusBar(StatusBar1);
}

// ---- Start-up

void Tmainfrm::FormCreate() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) FitToScreenWidth(screen->geometry().width());
  if (BrowserHooks().loadFavourites) BrowserHooks().loadFavourites(*this);

  // Both lists start at the current directory with no file selected, so
  // nothing is loaded and the commands keep their design state.
  const QString start = QDir::currentPath();
  DirectoryListBox1->SetDirectory(start);
  PathComboBox1->SetPath(DirectoryListBox1->Directory());
  connect(DirectoryListBox1, &TDirectoryListBox::changed, this, &Tmainfrm::DirectoryListBox1Change);
  connect(PathComboBox1, &TPathComboBox::changed, this, &Tmainfrm::PathComboBox1Change);
  connect(FileListBox1, &TFileListBox::changed, this, &Tmainfrm::FileListBox1Change);
  connect(DirectoryListBox1, &QAbstractItemView::doubleClicked, this, &Tmainfrm::DirectoryListBox1DblClick);

  SharedGIF = std::make_unique<TGIFImage>();
  FileListBox1->SetMask(QString::fromUtf8(kFileMask));
  Restoresettings();
}

void Tmainfrm::FitToScreenWidth(int screenWidth) {
  // A small screen has no room for the right end of the toolbar.
  if (screenWidth > 640) return;
  resize(screenWidth, height());
  HelpButton->hide();
  AboutButton->hide();
  ComboBox1->hide();
}

void Tmainfrm::Restoresettings() {
  TSettings& s = Settings();
  s = TSettings{};
  const TSettingsReadResult read = ReadSettings(s);
  if (!read.keyExisted && BrowserHooks().createShortcuts) BrowserHooks().createShortcuts();
  // A wrong-typed value stops the reading; the window still opens, with the
  // values read before it and the defaults for the rest.
  if (!read.error.empty()) MessageDlg(read.error, TMsgDlgType::mtError, mbOK);

  move(0, 0);
  {
    const QSignalBlocker block(ComboBox1);
    ComboBox1->setCurrentIndex(s.zoom >= 0 && s.zoom < kZoomEntries ? s.zoom : -1);
  }
  fileWindowWidth_ = s.splitleft;

  Toolbar1->setChecked(s.tbvisible);
  Toolbar2->setChecked(s.tbvisible);
  FileWindow1->setChecked(s.fwvisible);
  FileWindow2->setChecked(s.fwvisible);
  InfoWindow1->setChecked(s.iwvisible);
  InfoWindow2->setChecked(s.iwvisible);
  applyPanels();

  loadSkin();
  ProImage1->setVisible(s.enableskin);
  ProImage2->setVisible(s.enableskin);
  applyJPEGOptions();

  if (s.checkassoc && BrowserHooks().checkAssociation) {
    const std::pair<bool, const char*> formats[] = {
        {s.bmpassoc, "bmp"}, {s.gifassoc, "gif"}, {s.jpgassoc, "jpg"}, {s.pcxassoc, "pcx"}, {s.tifassoc, "tif"}};
    for (const auto& [on, format] : formats)
      if (on) BrowserHooks().checkAssociation(format);
  }
}

void Tmainfrm::loadSkin() {
  const std::string& skin = Settings().skin;
  if (skin.empty() || !QFileInfo::exists(QString::fromStdString(skin))) return;
  try {
    TBitmap bitmap;
    bitmap.LoadFromFile(skin);
    ProImage1->Picture().Assign(&bitmap);
    ProImage2->Picture().Assign(&bitmap);
  } catch (const std::exception&) {
    // An unreadable skin leaves the design backgrounds.
  }
}

void Tmainfrm::applyJPEGOptions() {
  const TSettings& s = Settings();
  TJPEGImage& jpeg = JPEGImage1->JPEG();
  jpeg.SetQuality(std::clamp(s.jpegquality, 0, 100));
  switch (s.jpegcolours) {
    case 0: jpeg.SetNumOfColors(TNumOfColors::_16); break;
    case 1: jpeg.SetNumOfColors(TNumOfColors::_256); break;
    case 2: jpeg.SetNumOfColors(TNumOfColors::TrueColor); break;
    default: break;
  }
  jpeg.SetGrayScale(s.jpeggrey);
  // Each load sets the dither from "jpegdither" afterwards, which decodes the
  // picture again when it changes; starting with that dither already in place
  // spares the first JPEG that second decode and gives the same picture.
  if (s.jpegdither == 0) jpeg.SetDither(TDither::Ordered);
  if (s.jpegdither == 1) jpeg.SetDither(TDither::None);
}

void Tmainfrm::applyPanels() {
  ToolBar1->setVisible(Toolbar1->isChecked());
  const bool files = FileWindow1->isChecked();
  Panel2->setVisible(files);
  if (auto* splitter = centralWidget()->findChild<TSplitter*>("Splitter2")) splitter->setVisible(files);
  Panel5->setVisible(InfoWindow1->isChecked());
  applyFileWindowWidth();
}

void Tmainfrm::applyFileWindowWidth() {
  // The panel has a fixed width, which would widen the window: a width that
  // leaves the image area less than the splitter's minimum beside the bar and
  // the info window is cut back. The wish is kept, so a wider window (the
  // stored placement, applied after the settings, or the user's resizing)
  // gives the panel its width back.
  const int info = Panel5->isHidden() ? 0 : Panel5->width();
  const int widest = std::max(150, width() - 4 - 150 - info);
  Panel2->setFixedWidth(std::clamp(fileWindowWidth_, 0, widest));
}

void Tmainfrm::SelectStartupFile(const QStringList& arguments) {
  // A relative name is taken in the current directory, the folder the program
  // was started from.
  QString chosen;
  if (!arguments.isEmpty()) {
    const QFileInfo named(arguments.first());
    if (named.exists() && !named.isDir()) chosen = named.absoluteFilePath();
  } else if (Settings().showfile && !Settings().filename.empty()) {
    const QFileInfo remembered(QString::fromStdString(Settings().filename));
    if (remembered.exists() && !remembered.isDir()) chosen = remembered.absoluteFilePath();
  }
  if (!chosen.isEmpty()) FileListBox1->SetFileName(chosen);
}

void Tmainfrm::Savesettings() {
  TSettings& s = Settings();
  s.filename = FileListBox1->FileName().toStdString();
  s.zoom = ComboBox1->currentIndex();
  s.splitleft = Panel2->width();
  WriteSettings(s);
}

// ---- Panels

void Tmainfrm::Toolbar1Click() {
  TSettings& s = Settings();
  s.tbvisible = !s.tbvisible;
  Toolbar1->setChecked(s.tbvisible);
  Toolbar2->setChecked(s.tbvisible);
  ToolBar1->setVisible(Toolbar1->isChecked());
}

void Tmainfrm::FileWindow1Click() {
  TSettings& s = Settings();
  s.fwvisible = !s.fwvisible;
  FileWindow1->setChecked(s.fwvisible);
  FileWindow2->setChecked(s.fwvisible);
  applyPanels();
}

void Tmainfrm::InfoWindow1Click() {
  TSettings& s = Settings();
  s.iwvisible = !s.iwvisible;
  InfoWindow1->setChecked(s.iwvisible);
  InfoWindow2->setChecked(s.iwvisible);
  Panel5->setVisible(InfoWindow1->isChecked());
  applyFileWindowWidth();
}

void Tmainfrm::Exit1Click() { close(); }

void Tmainfrm::About1Click() {
  // Made on first use and kept: a second use shows the page it was left on.
  if (!aboutBox_) aboutBox_ = new TAboutBox(this);
  aboutBox_->exec();
}

void Tmainfrm::Panel7Resize() { PathComboBox1->setGeometry(0, 1, Panel7->width(), PathComboBox1->sizeHint().height()); }

// ---- Enabling

QToolButton* Tmainfrm::ImageButton(int index) const {
  const QString wanted = QStringLiteral("imagebutton%1").arg(index);
  for (QToolButton* b : Panel1->findChildren<QToolButton*>())
    if (b->objectName().compare(wanted, Qt::CaseInsensitive) == 0) return b;
  return nullptr;
}

QList<QAction*> Tmainfrm::ImageCommands() const {
  return {Print1, CopyImage1, ReloadImage1, Bitmap1, GIF1, JPEG1, Tiff1, SetasWallpaper1};
}

QList<QAction*> Tmainfrm::FileCommands() const { return {Rename1, Delete1, Copy1, Move1, Properties1, Execute1}; }

QList<QAction*> Tmainfrm::ZoomItems() const {
  QList<QAction*> items;
  for (QMenu* menu : {Zoom1, Zoom2})
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) items.push_back(a);
  return items;
}

void Tmainfrm::setImageButtonsEnabled(bool enabled) {
  for (int i = 0; i <= 8; ++i)
    if (QToolButton* b = ImageButton(i)) enableCommand(b, enabled);
}

bool Tmainfrm::viewHoldsBitmap() const {
  // Looking must not change what a view holds, so no Bitmap() here.
  const TBitmap* raster = JPEGImage1->Picture().BitmapIfAny();
  const TBitmap* meta = Image1->Picture().BitmapIfAny();
  return (raster && raster->Width() != 0) || (meta && meta->Width() != 0);
}

void Tmainfrm::Disablemenu() {
  if (!viewHoldsBitmap())
    for (QAction* a : ImageCommands()) enableCommand(a, false);
  for (QAction* a : FileCommands()) enableCommand(a, false);
}

void Tmainfrm::Enablemenu() {
  if (viewHoldsBitmap() || (GIFAnimator1->Image().Width() >= 1 && AnimatedGIFShown))
    for (QAction* a : ImageCommands()) enableCommand(a, true);
  for (QAction* a : FileCommands()) enableCommand(a, true);
}

void Tmainfrm::setZoomControlsEnabled(bool enabled) {
  ComboBox1->setEnabled(enabled);
  Zoom1->menuAction()->setEnabled(enabled);
  Zoom2->menuAction()->setEnabled(enabled);
}

// ---- Loading

void Tmainfrm::FileListBox1Change() {
  const QString path = FileListBox1->FileName();
  if (path.isEmpty()) {
    setImageButtonsEnabled(false);
    Disablemenu();
    return;
  }
  // Any error from here on ends the load silently: the views keep what the
  // failed step left and the status bar is not updated for this file.
  try {
    GIFAnimator1->hide();
    AnimatedGIFShown = false;
    setZoomControlsEnabled(true);

    TSearchRec rec;
    if (!FindFileInfo(path.toStdString(), rec)) return;
    IconListBox1->hide();
    if (rec.Size == 0) return;

    JPEGImage1->Picture().Clear();
    ImageAspect1->Picture().Clear();
    SharedGIF->Clear();
    Image1->Picture().Clear();

    CurrentExtension_ = extensionOf(QFileInfo(path).fileName());
    FileClass = fileClassOf(CurrentExtension_);
    const std::string name = path.toStdString();
    switch (FileClass) {
      case fcJPEG: {
        ProgressBar1->show();
        // Errors of this step (the load, or the decode again that a new dither
        // asks for) are swallowed: a damaged JPEG still gets its status line.
        try {
          TJPEGImage& jpeg = JPEGImage1->JPEG();
          jpeg.LoadFromFile(name);
          const int dither = Settings().jpegdither;
          if (dither == 0 && jpeg.Dither() != TDither::Ordered) jpeg.SetDither(TDither::Ordered);
          if (dither == 1 && jpeg.Dither() != TDither::None) jpeg.SetDither(TDither::None);
        } catch (const std::exception&) {
        }
        break;
      }
      case fcRaster:
        // The picture picks the reader by the extension (BMP, PCX).
        JPEGImage1->Picture().LoadFromFile(name);
        break;
      case fcGIF: {
        SharedGIF->LoadFromFile(name);
        if (SharedGIF->ImageCount() >= 2) {
          // The animator reads the file itself and runs on its own timer; the
          // zoom step shows the raster view again beneath it.
          GIFAnimator1->show();
          GIFAnimator1->LoadFromFile(name);
          JPEGImage1->hide();
          ImageAspect1->hide();
          setZoomControlsEnabled(false);
          AnimatedGIFShown = true;
        }
        SharedGIF->AssignTo(JPEGImage1->Picture().Bitmap());
        break;
      }
      case fcTIFF: {
        TTiffMessageBoxes messages;
        try {
          ReadTiffIntoBitmap(name, JPEGImage1->Picture().Bitmap(), messages);
        } catch (const std::exception&) {
          // Reported through the message boxes; the status line still follows.
        }
        break;
      }
      case fcIcons:
        IconListBox1->SetFileName(name);
        IconListBox1->show();
        break;
      case fcMetafile:
        // The picture picks the player registered for ".wmf"/".emf"; with none
        // registered the load ends here like any unreadable file.
        Image1->Picture().LoadFromFile(name);
        break;
      case fcUnrecognised:
        break;
    }
    JPEGImage1->PictureChanged();
    fillStatusBar(path, rec.Size, rec.Attr);
    if (FileClass != fcUnrecognised && FileClass != fcIcons) ComboBox1Change();
  } catch (const std::exception&) {
  }
}

void Tmainfrm::fillStatusBar(const QString& path, std::int64_t size, int attr) {
  StatusPanels->SetText(1, QFileInfo(path).fileName());
  StatusPanels->SetText(2, formatSizePanel(size, QLocale()));
  StatusPanels->SetText(3, QStringLiteral("%1 x %2").arg(JPEGImage1->Picture().Width()).arg(JPEGImage1->Picture().Height()));
  if (FileListBox1->ItemIndex() < 0)
    StatusPanels->SetText(4, QStringLiteral("File Folder"));
  else
    StatusPanels->SetText(4, QString::fromStdString(
                                 FileTypeDescription(path.toStdString(), CurrentExtension_.toStdString())));
  if (const auto letters = attributeText(attr)) StatusPanels->SetText(5, *letters);
}

// ---- Zoom

void Tmainfrm::ComboBox1Change() {
  if (TileMode) {
    if (JPEGImage1->Picture().Width() >= 1) ProImage3->Picture().Assign(JPEGImage1->Picture());
    JPEGImage1->hide();
    ImageAspect1->hide();
    ProImage3->show();
    return;
  }
  ProImage3->hide();
  const int index = effectiveZoomIndex(ComboBox1->currentIndex());
  ZoomFactor = zoomFactor(index);
  JPEGImage1->hide();
  Image1->hide();
  ImageAspect1->hide();
  ScrollBox1->SetAutoScroll(false);

  const bool metafile = FileClass == fcMetafile;
  QWidget* view = metafile ? static_cast<QWidget*>(Image1) : static_cast<QWidget*>(JPEGImage1);
  const TPicture& picture = metafile ? Image1->Picture() : JPEGImage1->Picture();
  const QSize natural(picture.Width(), picture.Height());
  const std::uint64_t viewSerial = metafile ? Image1->Serial() : JPEGImage1->Serial();
  view->show();
  ScrollBox1->SetClientAligned(view, false);
  view->setGeometry(QRect(QPoint(0, 0), natural));
  if (metafile) Image1->SetStretch(true);
  else JPEGImage1->SetStretch(true);
  enableCommand(ImageButton1, !metafile);

  const ZoomLayout layout = layoutForZoom(index, natural, ScrollBox1->ClientSize());
  switch (layout.mode) {
    case ZoomMode::Scaled:
      view->setGeometry(QRect(QPoint(0, 0), layout.viewSize));
      break;
    case ZoomMode::Fit:
      Image1->hide();
      JPEGImage1->hide();
      ImageAspect1->show();
      // Re-laying out the same picture (every resize does) needs no new copy.
      if (fitSource_ != view || fitSerial_ != viewSerial || !ImageAspect1->Picture().Graphic()) {
        ImageAspect1->Picture().Clear();
        ImageAspect1->Picture().Assign(picture);
        fitSource_ = view;
        fitSerial_ = viewSerial;
      }
      break;
    case ZoomMode::Natural:
      break;
    case ZoomMode::Stretch:
      ScrollBox1->SetClientAligned(Image1, true);
      ScrollBox1->SetClientAligned(JPEGImage1, true);
      Image1->SetStretch(true);
      JPEGImage1->SetStretch(true);
      break;
  }
  if (layout.autoScroll) ScrollBox1->SetAutoScroll(true);
  ScrollBox1->Realign();

  if (metafile) {
    // A shown metafile enables the image buttons but the editor's, and the
    // file commands; the menu's image commands work on the raster picture,
    // which is empty now, so they are off except "R&eload Image".
    if (natural.height() != 0) {
      setImageButtonsEnabled(true);
      enableCommand(ImageButton1, false);
      Disablemenu();
      Enablemenu();
      enableCommand(ReloadImage1, true);
    }
  } else if (natural.height() != 0) {
    setImageButtonsEnabled(true);
    Enablemenu();
  }
  ProgressBar1->setValue(0);
  ProgressBar1->hide();
  if (GIFAnimator1->Image().Width() >= 1) Enablemenu();
}

void Tmainfrm::N101Click() {
  auto* item = qobject_cast<QAction*>(sender());
  if (!item) return;
  ComboBox1->setCurrentIndex(item->data().toInt());
  ComboBox1Change();
}

void Tmainfrm::ImageButton6Click() {
  TileMode = !TileMode;
  ImageButton6->setChecked(TileMode);
  ComboBox1Change();
}

void Tmainfrm::ImageButton3Click() {
  JPEGImage1->Picture().Clear();
  ImageAspect1->Picture().Clear();
  Image1->Picture().Clear();
  GIFAnimator1->ClearImage();
  AnimatedGIFShown = false;
  ComboBox1Change();
  setImageButtonsEnabled(false);
  Disablemenu();
  enableCommand(ImageButton2, true);
  enableCommand(ReloadImage1, true);
}

void Tmainfrm::ImageButton2Click() { FileListBox1Change(); }

void Tmainfrm::JPEGImage1Progress() { ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, 100)); }

void Tmainfrm::Open1Click() {
  const QString chosen = QFileDialog::getOpenFileName(this, QString(), FileListBox1->Directory(),
                                                      openDialogFilter(FileListBox1->Mask()));
  if (!chosen.isEmpty()) FileListBox1->SetFileName(chosen);
}

void Tmainfrm::DirectoryListBox1Change() {
  ImageButton3Click();
  enableCommand(ImageButton2, false);
  PathComboBox1->SetPath(DirectoryListBox1->Directory());
}

void Tmainfrm::PathComboBox1Change() { DirectoryListBox1->SetDirectory(PathComboBox1->Path()); }

void Tmainfrm::CopyImage1Click() {
  const TBitmap* bitmap = JPEGImage1->Picture().BitmapIfAny();
  if (!bitmap || bitmap->Empty()) return;
  QGuiApplication::clipboard()->setImage(ToQImage(*bitmap));
}

// ---- Commands whose windows are built by other parts of the program. They are
// marked pending (disabled) until those parts replace these bodies.
namespace {

void run(const TBrowserCommands::Command& command, TBrowserContext& context) {
  if (command) command(context);
}

}  // namespace

void Tmainfrm::Print1Click() { PrintImage(nullptr); }
void Tmainfrm::PrintSetup1Click() { run(BrowserCommands().printSetup, *this); }
void Tmainfrm::EditImage1Click() { run(BrowserCommands().editImage, *this); }
void Tmainfrm::Fullscreen1Click() { ShowFullScreen(); }
void Tmainfrm::AddtoRecentDocuments1Click() { run(BrowserCommands().addToRecentDocuments, *this); }
void Tmainfrm::SetasWallpaper1Click() { run(BrowserCommands().setAsWallpaper, *this); }
void Tmainfrm::HexViewer1Click() { run(BrowserCommands().hexViewer, *this); }
void Tmainfrm::Loupe1Click() { run(BrowserCommands().loupe, *this); }
void Tmainfrm::ScreenCapture1Click() { run(BrowserCommands().screenCapture, *this); }
void Tmainfrm::SlideShow1Click() { run(BrowserCommands().slideShow, *this); }
void Tmainfrm::BatchConversion1Click() { run(BrowserCommands().batchConversion, *this); }
void Tmainfrm::Options1Click() { run(BrowserCommands().options, *this); }
void Tmainfrm::AddtoFavourites1Click() { run(BrowserCommands().addToFavourites, *this); }
void Tmainfrm::OrganizeFavourites1Click() { run(BrowserCommands().organizeFavourites, *this); }
void Tmainfrm::CorvantaWebSite1Click() { run(BrowserCommands().webSite, *this); }
void Tmainfrm::Tipoftheday1Click() { run(BrowserCommands().tipOfTheDay, *this); }
void Tmainfrm::Contents1Click() { ShowHelp(); }
void Tmainfrm::ConvertOptionsClick() { run(BrowserCommands().conversionOptions, *this); }

// ---- The browser context

class Tmainfrm::FavouriteItems : public TFavouritesMenu {
 public:
  explicit FavouriteItems(Tmainfrm& browser) : browser_(browser) {}

  QStringList ItemCaptions() const override {
    QStringList captions;
    for (const QAction* item : items()) captions << item->text();
    return captions;
  }
  void InsertItem(int position, const QString& caption) override {
    const QList<QAction*> present = items();
    position = std::clamp(position, 0, int(present.size()));
    auto* item = new QAction(caption, browser_.Favourites1);
    item->setObjectName("FavouriteItem");
    QObject::connect(item, &QAction::triggered, &browser_, [this, item] {
      const int index = int(items().indexOf(item));
      if (index >= 0 && BrowserCommands().favouriteChosen) BrowserCommands().favouriteChosen(browser_, index);
    });
    QAction* before = position < present.size() ? present.at(position) : nullptr;
    browser_.Favourites1->insertAction(before, item);
  }
  void RemoveItem(int position) override {
    const QList<QAction*> present = items();
    if (position < 0 || position >= present.size()) return;
    browser_.Favourites1->removeAction(present.at(position));
    present.at(position)->deleteLater();
  }
  void RemoveAllItems() override {
    for (QAction* item : items()) {
      browser_.Favourites1->removeAction(item);
      item->deleteLater();
    }
  }
  void SetSeparatorVisible(bool visible) override { browser_.FavouritesSeparator->setVisible(visible); }
  bool SeparatorVisible() const override { return browser_.FavouritesSeparator->isVisible(); }

 private:
  // The favourite items: everything after the separator.
  QList<QAction*> items() const {
    const QList<QAction*> all = browser_.Favourites1->actions();
    const qsizetype separator = all.indexOf(browser_.FavouritesSeparator);
    return separator < 0 ? QList<QAction*>{} : all.mid(separator + 1);
  }
  Tmainfrm& browser_;
};

TSettings& Tmainfrm::Settings() { return lumeno::Settings(); }

QString Tmainfrm::CurrentFile() const { return FileListBox1->FileName(); }

QString Tmainfrm::CurrentFolder() const { return FileListBox1->Directory(); }

QStringList Tmainfrm::ListedFiles() const {
  QStringList paths;
  const QDir folder(FileListBox1->Directory());
  for (const QString& name : FileListBox1->Items()) paths << folder.absoluteFilePath(name);
  return paths;
}

TPicture& Tmainfrm::RasterPicture() { return JPEGImage1->Picture(); }
TJPEGImage& Tmainfrm::RasterJPEG() { return JPEGImage1->JPEG(); }
TPicture& Tmainfrm::MetafilePicture() { return Image1->Picture(); }
TGIFImage* Tmainfrm::AnimatedGIF() { return AnimatedGIFShown ? SharedGIF.get() : nullptr; }

bool Tmainfrm::HasPicture() const {
  return JPEGImage1->Picture().Height() != 0 || Image1->Picture().Height() != 0 ||
         (AnimatedGIFShown && GIFAnimator1->Image().Width() >= 1);
}

void Tmainfrm::SelectFile(const QString& path) { FileListBox1->SetFileName(path); }

void Tmainfrm::RefreshList(bool keepSelection) {
  const QString current = FileListBox1->FileName();
  FileListBox1->Update();
  if (keepSelection && !current.isEmpty()) FileListBox1->SetFileName(current);
}

void Tmainfrm::SetPicture(const TBitmap& bitmap) {
  JPEGImage1->Picture().Bitmap() = bitmap;
  JPEGImage1->PictureChanged();
  ComboBox1Change();
}

void Tmainfrm::ReloadCurrentFile() { FileListBox1Change(); }

void Tmainfrm::ApplyDecoderSettings() {
  applyJPEGOptions();
  if (FileClass == fcJPEG) {
    JPEGImage1->PictureChanged();
    ComboBox1Change();
  }
}

void Tmainfrm::ApplyToolbarBackground() {
  const TSettings& s = Settings();
  if (s.skin.empty()) {
    ProImage1->Picture().Clear();
    ProImage2->Picture().Clear();
  } else {
    loadSkin();
  }
  ProImage1->setVisible(s.enableskin);
  ProImage2->setVisible(s.enableskin);
}

TFavouritesMenu& Tmainfrm::FavouritesMenu() {
  if (!favourites_) favourites_ = std::make_unique<FavouriteItems>(*this);
  return *favourites_;
}

void Tmainfrm::ShowHelp() { run(BrowserCommands().contents, *this); }

void Tmainfrm::PrintImage(const TBitmap* image) {
  if (BrowserCommands().print) BrowserCommands().print(*this, image);
}

void Tmainfrm::ShowFullScreen() { run(BrowserCommands().fullScreen, *this); }

// ---- Quick convert

int Tmainfrm::commandTag(QObject* from) const {
  // A sender without a tag converts nothing (an unset tag must not read as 0, the bitmap).
  if (!from) return -1;
  const QVariant tag = qobject_cast<QAction*>(from) ? static_cast<QAction*>(from)->data() : from->property("tag");
  bool ok = false;
  const int value = tag.toInt(&ok);
  return ok ? value : -1;
}

void Tmainfrm::Tiff1Click() {
  TQuickConvertHooks hooks;
  hooks.refresh = [this] {
    // Re-read the folder (the new file appears when the mask allows it) and
    // select the source again, which loads it again.
    const QString source = FileListBox1->FileName();
    FileListBox1->Update();
    FileListBox1->SetFileName(source);
  };
  const TQuickConvertResult result = QuickConvert(FileListBox1->FileName().toStdString(), JPEGImage1->JPEG(),
                                                  commandTag(sender()), Settings(), SharedGIF, hooks);
  // A writer's error reaches the user as the program's default handler shows it.
  if (result.status == TQuickConvertStatus::Failed) MessageDlg(result.error, TMsgDlgType::mtError, mbOK);
}

// ---- File commands

TFileCommandUi Tmainfrm::fileCommandUi() {
  TFileCommandUi ui;
  ui.owner = this;
  ui.refresh = [this] {
    RefreshFileList(*FileListBox1, [this] { ImageButton3Click(); }, [this] { enableCommand(ImageButton2, false); });
  };
  return ui;
}

void Tmainfrm::Copy1Click() {
  const QString path = FileListBox1->FileName();
  if (!path.isEmpty()) CopyCurrentFile(path, fileCommandUi());
}
void Tmainfrm::Move1Click() {
  const QString path = FileListBox1->FileName();
  if (!path.isEmpty()) MoveCurrentFile(path, fileCommandUi());
}
void Tmainfrm::Delete1Click() {
  const QString path = FileListBox1->FileName();
  if (!path.isEmpty()) DeleteCurrentFile(path, fileCommandUi());
}
void Tmainfrm::Rename1Click() {
  const QString path = FileListBox1->FileName();
  if (!path.isEmpty()) RenameCurrentFile(path, fileCommandUi());
}
void Tmainfrm::Properties1Click() {
  const QString path = FileListBox1->FileName();
  if (!path.isEmpty()) ShowProperties(path, fileCommandUi());
}
void Tmainfrm::Execute1Click() {
  const QString path = FileListBox1->FileName();
  if (!path.isEmpty()) ExecuteFile(path, fileCommandUi());
}

// ---- Search page

void Tmainfrm::Edit2Change() {
  ListBox1->setUpdatesEnabled(false);
  ListBox1->clear();
  ListBox1->addItems(SearchFileNames(DirectoryListBox1->Directory(), Edit2->text()));
  ListBox1->setUpdatesEnabled(true);
}

void Tmainfrm::ListBox1Click() {
  const QListWidgetItem* item = ListBox1->currentItem();
  if (!item) return;
  const QString path = SearchResultPath(DirectoryListBox1->Directory(), item->text());
  if (!path.isEmpty()) FileListBox1->SetFileName(path);
}

void Tmainfrm::DirectoryListBox1DblClick() {
  ListBox1->clear();
  Edit2->clear();
}

// ---- Window events

bool Tmainfrm::event(QEvent* e) {
  // Every hint goes to status panel 0 rather than over the whole status bar.
  if (e->type() == QEvent::StatusTip) {
    StatusPanels->SetText(0, static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QMainWindow::event(e);
}

bool Tmainfrm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize) {
    if (watched == Panel1) ProImage1->setGeometry(Panel1->rect()), ProImage1->lower();
    else if (watched == Panel7) Panel7Resize();
    else if (watched == Panel2) DirectoryListBox1->setFixedHeight(Panel2->height() / 2);
    else if (watched == ScrollBox1) ComboBox1Change();
  }
  return QMainWindow::eventFilter(watched, e);
}

void Tmainfrm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  FormResize();
}

void Tmainfrm::FormResize() {
  applyFileWindowWidth();
  ComboBox1Change();
  DirectoryListBox1->setFixedHeight(Panel2->height() / 2);
}

void Tmainfrm::closeEvent(QCloseEvent* e) {
  FormClose();
  e->accept();
}

void Tmainfrm::FormClose() {
  Savesettings();
  if (BrowserHooks().saveFavourites) BrowserHooks().saveFavourites(*this);
  if (placement_) placement_->Save();
}

}  // namespace lumeno

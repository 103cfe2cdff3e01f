// The browser window's construction: actions, menus, toolbar, file window,
// image area, info window and status bar, with the captions, hints and
// shortcuts the program has always had.
#include "app/mainfrm.h"
#include "app/browsernavigation.h"
#include "app/mainfrmfavourites.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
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
#include "core/browsercontext.h"
#include "app/filecommands.h"
#include "app/filesearch.h"
#include "app/quickconvert.h"
#include "app/glyphs.h"
#include "core/settings.h"
#include "core/settingsoptions.h"
#include "controls/statuspanels.h"
#include "core/browserrules.h"
#include "app/splitter.h"
#include "app/zoomlayout.h"
#include "controls/messages.h"
#include "controls/placementstore.h"
#include "formats/tiff/tiff.h"
#include "platform/bitmap.h"
#include "platform/fileattr.h"
#include "platform/gui/filetype.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {

namespace {

QString hintOf(const char* hint) { return QString::fromUtf8(hint); }

}  // namespace

Tmainfrm::Tmainfrm(TBrowserCommands commands, TBrowserHooks hooks, QWidget* parent)
    : QMainWindow(parent), commands_(std::move(commands)), hooks_(std::move(hooks)) {
  mainfrm = this;
  setObjectName("mainfrm");
  setWindowTitle("Lumeno 2.00");
  resize(800, 568);
  buildActions();
  buildMenus();
  buildToolbar();
  buildFileWindow();
  buildImageArea();
  buildInfoWindow();
  buildStatusBar();
  // The window's shortcuts leave the keys typed into its text fields alone.
  for (QLineEdit* field : findChildren<QLineEdit*>()) field->installEventFilter(this);
  FormCreate();
  InstallBrowserNavigation(*this);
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
  Print1 =
      make("Print1", "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P), "Print Current Image", &Tmainfrm::Print1Click);
  PrintSetup1 = make("PrintSetup1", "Pr&int Setup...", {}, "Printer Setup", &Tmainfrm::PrintSetup1Click);
  Copy1 = make("Copy1", "&Copy...", QKeySequence(Qt::Key_F8), "", &Tmainfrm::Copy1Click);
  Move1 = make("Move1", "&Move...", QKeySequence(Qt::Key_F7), "Move Image", &Tmainfrm::Move1Click);
  Delete1 = make("Delete1", "&Delete...", QKeySequence(Qt::CTRL | Qt::Key_Delete), "Permanently Delete Image",
                 &Tmainfrm::Delete1Click);
  Rename1 = make("Rename1", "&Rename...", {}, "Rename Image", &Tmainfrm::Rename1Click);
  Properties1 = make("Properties1", "Prop&erties", QKeySequence(Qt::ALT | Qt::Key_Return), "Image properties",
                     &Tmainfrm::Properties1Click);
  Execute1 = make("Execute1", "E&xecute", QKeySequence(Qt::Key_Return), "Open Image using the default windows program",
                  &Tmainfrm::Execute1Click);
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
  ToPNG1 = quick("ToPNG1", "To PNG", 4, "Convert this image into a PNG Image");
  ToWebP1 = quick("ToWebP1", "To WebP", 5, "Convert this image into a WebP Image");
  CopyImage1 = make("CopyImage1", "&Copy Image", QKeySequence(Qt::CTRL | Qt::Key_C), "", &Tmainfrm::CopyImage1Click);
  EditImage1 = make("EditImage1", "&Edit Image", {}, "Edit the current image using an internal editor",
                    &Tmainfrm::EditImage1Click);
  ReloadImage1 = make("ReloadImage1", "R&eload Image", QKeySequence(Qt::Key_F5), "", &Tmainfrm::ImageButton2Click);
  AddtoRecentDocuments1 =
      make("AddtoRecentDocuments1", "&Add to Recent Documents", {},
           "Add the current image to the recent documents folder (in the Start Menu) for quick access",
           &Tmainfrm::AddtoRecentDocuments1Click);
  SetasWallpaper1 = make("SetasWallpaper1", "&Set as Wallpaper", {}, "Set the current image as the Desktop Background",
                         &Tmainfrm::SetasWallpaper1Click);

  Toolbar1 = make("Toolbar1", "Tool&bar", {}, "", &Tmainfrm::Toolbar1Click);
  FileWindow1 = make("FileWindow1", "File &Window", {}, "", &Tmainfrm::FileWindow1Click);
  InfoWindow1 = make("InfoWindow1", "&Info Window", {}, "", &Tmainfrm::InfoWindow1Click);
  Fullscreen1 =
      make("Fullscreen1", "&Full screen...", QKeySequence(Qt::CTRL | Qt::Key_F), "", &Tmainfrm::Fullscreen1Click);
  ClearScreen1 = make("ClearScreen1", "&Clear Screen", QKeySequence(Qt::Key_Escape), "", &Tmainfrm::ImageButton3Click);
  Options1 = make("Options1", "&Options...", {}, "Program Options", &Tmainfrm::Options1Click);

  BatchConversion1 =
      make("BatchConversion1", "&Batch Conversion...", {}, "Batch Convert Images", &Tmainfrm::BatchConversion1Click);
  HexViewer1 = make("HexViewer1", "He&x Viewer...", {}, "Hex Viewer", &Tmainfrm::HexViewer1Click);
  Loupe1 = make("Loupe1", "&Loupe...", {}, "Show/Hide Loupe", &Tmainfrm::Loupe1Click);
  ScreenCapture1 = make("ScreenCapture1", "&Screen Capture...", {}, "Screen Capture", &Tmainfrm::ScreenCapture1Click);
  SlideShow1 = make("SlideShow1", "&Slide Show...", {}, "", &Tmainfrm::SlideShow1Click);

  AddtoFavourites1 = make("AddtoFavourites1", "Add to Favourites...", {}, "Add Current Image to favourites",
                          &Tmainfrm::AddtoFavourites1Click);
  OrganizeFavourites1 = make("OrganizeFavourites1", "Organize Favourites...", {}, "Organize Favourites",
                             &Tmainfrm::OrganizeFavourites1Click);

  About1 = make("About1", "&About...", {}, "", &Tmainfrm::About1Click);
  CorvantaWebSite1 = make("CorvantaWebSite1", "&Corvanta Web Site", {}, "", &Tmainfrm::CorvantaWebSite1Click);
  Tipoftheday1 = make("Tipoftheday1", "T&ip of the day...", {}, "Lumeno Tip of the Day", &Tmainfrm::Tipoftheday1Click);
  Contents1 = make("Contents1", "&Contents", QKeySequence(Qt::Key_F1), "Help Contents", &Tmainfrm::Contents1Click);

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
  ToPNG2 = quick("ToPNG2", "To PNG", 4, "");
  ToWebP2 = quick("ToWebP2", "To WebP", 5, "");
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
  ConversionOptions1 =
      make("ConversionOptions1", "Conversion Options...", {}, "Conversion Options", &Tmainfrm::ConvertOptionsClick);

  // A command's other items say what its menu item says.
  const std::pair<QAction*, QAction*> twins[] = {
      {Print2, Print1}, {ReloadImage2, ReloadImage1}, {ClearScreen2, ClearScreen1}, {Fullscreen2, Fullscreen1},
      {SetasWallpaper2, SetasWallpaper1}, {Options2, Options1}, {Bitmap2, Bitmap1}, {GIF2, GIF1}, {JPEG2, JPEG1},
      {Tiff2, Tiff1}, {ToPNG2, ToPNG1}, {ToWebP2, ToWebP1}, {QuickConvertBitmap1, Bitmap1}, {QuickConvertGIF1, GIF1}, {QuickConvertJPEG1, JPEG1},
      {QuickConvertTiff1, Tiff1}};
  for (const auto& [twin, item] : twins) twin->setStatusTip(item->statusTip());

  // Windows and services built in other folders: off when the program has
  // not filled in the command.
  const TBrowserCommands& c = commands_;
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
  for (QAction* a : {Bitmap1, GIF1, JPEG1, Tiff1, ToPNG1, ToWebP1}) QuickConvert1->addAction(a);
  Image2->addSeparator();
  Image2->addAction(CopyImage1);
  Image2->addAction(EditImage1);
  Image2->addAction(ReloadImage1);
  Image2->addSeparator();
  Image2->addAction(AddtoRecentDocuments1);
  Image2->addAction(SetasWallpaper1);

  auto fillZoom = [this](QMenu* menu) {
    int count = 0;
    const TZoomMenuEntry* entries = ZoomMenuEntries(&count);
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
  for (QAction* a : {Bitmap2, GIF2, JPEG2, Tiff2, ToPNG2, ToWebP2}) QuickConvert2->addAction(a);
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
  // It takes the toolbar's whole width, whatever the buttons would ask for.
  Panel1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  ProImage1 = new TProImage(Panel1);
  ProImage1->setObjectName("ProImage1");
  ProImage1->SetTiled(true);
  Panel1->installEventFilter(this);

  // No layout: layoutToolbar places the buttons, so they never overlap.
  auto button = [&](const char* name, const char* caption, const char* hint, void (Tmainfrm::*slot)()) {
    auto* b = new QToolButton(Panel1);
    b->setObjectName(name);
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(hintOf(hint));
    b->setStatusTip(hintOf(hint));
    b->setIcon(ToolbarGlyph(QString::fromUtf8(caption)));
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFixedSize(44, 44);
    QFont f = b->font();
    f.setPointSizeF(7.5);
    b->setFont(f);
    if (slot) connect(b, &QToolButton::clicked, this, slot);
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
  // Without the batch conversion command the whole button opens the menu, so
  // the quick conversions stay within reach.
  ConvertButton->setPopupMode(IsPending(BatchConversion1) ? QToolButton::InstantPopup
                                                          : QToolButton::MenuButtonPopup);
  // The drop-down arrow sits beside the 44-pixel face.
  ConvertButton->setFixedSize(44 + 12, 44);
  ShowButton = button("ShowButton", "Show", "Slide Show", &Tmainfrm::SlideShow1Click);
  OptionsButton = button("OptionsButton", "Options", "Program Options", &Tmainfrm::Options1Click);
  HelpButton = button("HelpButton", "Help", "Help", &Tmainfrm::Contents1Click);
  AboutButton = button("AboutButton", "About", "About Lumeno", &Tmainfrm::About1Click);
  ComboBox1 = new QComboBox(Panel1);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->addItems(ZoomBoxItems());
  ComboBox1->setCurrentIndex(kZoomToFit);
  ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // No menu of its own: a right click on it opens the toolbar's.
  ComboBox1->setContextMenuPolicy(Qt::NoContextMenu);
  connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, &Tmainfrm::ComboBox1Change);

  ToolBar1->addWidget(Panel1);
  Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Panel1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu2->exec(Panel1->mapToGlobal(p)); });

  const TBrowserCommands& c = commands_;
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
    b->setIcon(ToolbarGlyph(QString::fromUtf8(glyph)));
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    QFont f = b->font();
    f.setPointSizeF(7.5);
    b->setFont(f);
    // Wide enough for the whole caption ("Properties" would be cut to "Pro...ies").
    const int captionWidth = QFontMetrics(f).horizontalAdvance(b->text()) + 16;
    b->setFixedSize(std::max(48, captionWidth), 48);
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

  if (!commands_.conversionOptions) MarkPending(QCOptionsButton);
}

void Tmainfrm::buildStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusPanels = new TStatusPanels({400, 100, 75, 75, 75, 75}, StatusBar1);
  // The hints take what the file's panels leave; a long name gives way next.
  StatusPanels->SetStretchPanel(0);
  StatusPanels->SetElidedPanel(1);
  StatusBar1->addWidget(StatusPanels, 1);
  setStatusBar(StatusBar1);
}

}  // namespace lumeno

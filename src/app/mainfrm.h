#pragma once
// The browser window: folder tree and file list on the left, the image area in
// the middle, the info window on the right, toolbar, menus and status bar.
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <vector>

#include "core/browserrules.h"
#include "core/fileclass.h"
#include "app/filelists.h"
#include "app/scrollbox.h"
#include "core/browsercontext.h"
#include "controls/gifanimator.h"
#include "controls/iconlistbox.h"
#include "controls/fitview.h"
#include "controls/metafileview.h"
#include "controls/proimage.h"
#include "controls/rasterview.h"
#include "controls/statuspanels.h"
#include "formats/gif/gifimage.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QGroupBox;
class QMenu;

namespace lumeno {

class TPlacementStore;
class TAboutBox;
struct TFileCommandUi;

class Tmainfrm : public QMainWindow, public TBrowserContext {
  Q_OBJECT
 public:
  // Runs FormCreate: builds the window, points the lists at the current
  // directory, sets the mask and restores the settings. The commands of the
  // other windows and the start and stop hooks are the program's (made in
  // the program entry); a command left empty keeps its items disabled.
  explicit Tmainfrm(TBrowserCommands commands = {}, TBrowserHooks hooks = {}, QWidget* parent = nullptr);
  ~Tmainfrm() override;

  // Program entry step 4: the command-line file when one is named and exists
  // (a named folder opens that folder), else the remembered file when
  // "showfile" is on and it exists.
  void SelectStartupFile(const QStringList& arguments);
  // Window creation on a screen 640 pixels wide or less: the window takes the
  // screen's width and the "Help" and "About" buttons and the zoom box go.
  void FitToScreenWidth(int screenWidth);

  // ---- Program-wide display state
  QString CurrentExtension_;       // of the last file loaded, case kept, with the dot
  TFileClass FileClass = fcUnrecognised;
  double ZoomFactor = 1.0;
  bool TileMode = false;
  bool AnimatedGIFShown = false;
  // Reads every GIF file; quick convert replaces it.
  std::unique_ptr<TGIFImage> SharedGIF;

  // ---- Controls, with the names the program has always used
  QToolBar* ToolBar1;
  QWidget* Panel1;  // toolbar panel
  TProImage* ProImage1;
  QToolButton* ImageButton0;  // Print
  QToolButton* ImageButton1;  // Edit
  QToolButton* ImageButton2;  // Refresh
  QToolButton* ImageButton3;  // Clear
  QToolButton* ImageButton4;  // Fullscrn
  QToolButton* ImageButton5;  // Recent
  QToolButton* ImageButton6;  // Tile
  QToolButton* ImageButton7;  // Hex
  QToolButton* ImageButton8;  // Desktop
  QToolButton* CaptureButton;
  QToolButton* LoupeButton;
  QToolButton* ConvertButton;
  QToolButton* ShowButton;
  QToolButton* OptionsButton;
  QToolButton* HelpButton;
  QToolButton* AboutButton;
  QComboBox* ComboBox1;  // zoom box

  QSplitter* Splitter2;
  QWidget* Panel2;  // file window
  QWidget* Panel7;  // path strip
  TPathComboBox* PathComboBox1;
  TDirectoryListBox* DirectoryListBox1;
  TFileListBox* FileListBox1;

  QWidget* Panel3;  // image area
  TScrollBox* ScrollBox1;
  TProImage* ProImage2;      // tiled background
  TProImage* ProImage3;      // tiled view (tile mode)
  TMetafileView* Image1;     // metafile view
  TImageAspect* ImageAspect1;  // fit view
  TRasterView* JPEGImage1;   // raster view: the current image
  TGIFAnimator* GIFAnimator1;  // animated GIF view
  TIconListBox* IconListBox1;  // icons of an icon container

  QWidget* Panel5;  // info window
  QTabWidget* PageControl1;
  QWidget* TabSheet1;  // "Misc"
  QWidget* TabSheet2;  // "Search"
  QLineEdit* Edit2;      // search box ("Name:")
  QListWidget* ListBox1; // search results ("Results:")
  QGroupBox* GroupBox1;  // "Quick Convert"
  QGroupBox* GroupBox2;  // "File Management"
  QProgressBar* ProgressBar1;

  QStatusBar* StatusBar1;
  TStatusPanels* StatusPanels;

  // Menus
  QMenu* File1;
  QAction* Open1;
  QAction* Print1;
  QAction* PrintSetup1;
  QAction* Copy1;
  QAction* Move1;
  QAction* Delete1;
  QAction* Rename1;
  QAction* Properties1;
  QAction* Execute1;
  QAction* Exit1;
  QMenu* Image2;
  QMenu* QuickConvert1;
  QAction* Bitmap1;
  QAction* GIF1;
  QAction* JPEG1;
  QAction* Tiff1;
  QAction* ToPNG1;
  QAction* ToWebP1;
  QAction* CopyImage1;
  QAction* EditImage1;
  QAction* ReloadImage1;
  QAction* AddtoRecentDocuments1;
  QAction* SetasWallpaper1;
  QMenu* View1;
  QAction* Toolbar1;
  QAction* FileWindow1;
  QAction* InfoWindow1;
  QAction* Fullscreen1;
  QAction* ClearScreen1;
  QMenu* Zoom1;
  QAction* Options1;
  QMenu* Tools1;
  QAction* BatchConversion1;
  QAction* HexViewer1;
  QAction* Loupe1;
  QAction* ScreenCapture1;
  QAction* SlideShow1;
  QMenu* Favourites1;
  QAction* AddtoFavourites1;
  QAction* OrganizeFavourites1;
  QAction* FavouritesSeparator;
  QMenu* Help1;
  QAction* About1;
  QAction* CorvantaWebSite1;
  QAction* Tipoftheday1;
  QAction* Contents1;

  // Context menu of the display controls
  QMenu* PopupMenu1;
  QAction* Open2;
  QAction* Print2;
  QAction* ReloadImage2;
  QAction* ClearScreen2;
  QAction* Fullscreen2;
  QMenu* Zoom2;
  QMenu* QuickConvert2;
  QAction* Bitmap2;
  QAction* GIF2;
  QAction* JPEG2;
  QAction* Tiff2;
  QAction* ToPNG2;
  QAction* ToWebP2;
  QAction* SetasWallpaper2;
  QAction* Options2;
  // Context menu of the toolbar, file window and info window
  QMenu* PopupMenu2;
  QAction* Toolbar2;
  QAction* FileWindow2;
  QAction* InfoWindow2;
  // The Convert button's drop-down
  QMenu* PopupMenu3;
  QAction* QuickConvertBitmap1;
  QAction* QuickConvertGIF1;
  QAction* QuickConvertJPEG1;
  QAction* QuickConvertTiff1;
  QAction* ConversionOptions1;

  // Info window buttons
  QToolButton* QCBitmapButton;
  QToolButton* QCJPEGButton;
  QToolButton* QCGifButton;
  QToolButton* QCTiffButton;
  QToolButton* QCOptionsButton;
  QToolButton* FMCopyButton;
  QToolButton* FMMoveButton;
  QToolButton* FMDeleteButton;
  QToolButton* FMRenameButton;
  QToolButton* FMPropertiesButton;
  QToolButton* FMExecuteButton;

  // The nine image buttons, "ImageButton0" to "ImageButton8".
  QToolButton* ImageButton(int index) const;
  // Image commands and file commands as Disablemenu and Enablemenu see them.
  QList<QAction*> ImageCommands() const;
  QList<QAction*> FileCommands() const;
  // Every zoom item of both Zoom menus.
  QList<QAction*> ZoomItems() const;

  // A command the program has not filled in stays disabled, whatever
  // Enablemenu asks.
  static void MarkPending(QObject* command, bool pending = true);
  static bool IsPending(const QObject* command);

  // ---- The browser context handed to every window
  TSettings& Settings() override;
  std::string CurrentFile() const override;
  std::string CurrentFolder() const override;
  std::string CurrentExtension() const override { return CurrentExtension_.toStdString(); }
  TFileClass CurrentFileClass() const override { return FileClass; }
  std::vector<std::string> ListedFiles() const override;
  TPicture& RasterPicture() override;
  TJPEGImage& RasterJPEG() override;
  TPicture& MetafilePicture() override;
  TGIFImage* AnimatedGIF() override;
  bool HasPicture() const override;
  void SelectFile(const std::string& path) override;
  void RefreshList(bool keepSelection) override;
  void SetPicture(const TBitmap& bitmap) override;
  void ReloadCurrentFile() override;
  void ApplyDecoderSettings() override;
  void ApplyToolbarBackground() override;
  TFavouritesMenu& FavouritesMenu() override;
  const TBrowserCommands& Commands() const override { return commands_; }
  QWidget* Window() override { return this; }
  const TBrowserHooks& Hooks() const { return hooks_; }

 public slots:
  // ---- Start-up, settings, shutdown
  void Restoresettings();
  void Savesettings();
  void Disablemenu();
  void Enablemenu();
  void Toolbar1Click();
  void FileWindow1Click();
  void InfoWindow1Click();
  void Exit1Click();
  void About1Click();
  void Panel7Resize();

  // ---- Loading and display
  void FileListBox1Change();
  void ComboBox1Change();
  void N101Click();
  void ImageButton6Click();
  void ImageButton3Click();
  void ImageButton2Click();
  void JPEGImage1Progress();
  void Open1Click();
  void DirectoryListBox1Change();
  void PathComboBox1Change();
  void CopyImage1Click();

  // ---- Search page
  void Edit2Change();
  void ListBox1Click();
  void DirectoryListBox1DblClick();

  // ---- Commands of windows built in other folders
  void Print1Click();
  void PrintSetup1Click();
  void EditImage1Click();
  void Fullscreen1Click();
  void AddtoRecentDocuments1Click();
  void SetasWallpaper1Click();
  void HexViewer1Click();
  void Loupe1Click();
  void ScreenCapture1Click();
  void SlideShow1Click();
  void BatchConversion1Click();
  void Options1Click();
  void AddtoFavourites1Click();
  void OrganizeFavourites1Click();
  void CorvantaWebSite1Click();
  void Tipoftheday1Click();
  void Contents1Click();
  void Tiff1Click();
  void ConvertOptionsClick();
  void Copy1Click();
  void Move1Click();
  void Delete1Click();
  void Rename1Click();
  void Properties1Click();
  void Execute1Click();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;  // FormResize
  void closeEvent(QCloseEvent* event) override;    // FormClose
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormResize();
  void FormClose();
  void buildActions();
  void buildMenus();
  void buildToolbar();
  void buildFileWindow();
  void buildImageArea();
  void buildInfoWindow();
  void buildStatusBar();
  void applyPanels();
  void applyFileWindowWidth();
  void setImageButtonsEnabled(bool enabled);
  void enableCommand(QObject* command, bool enabled);
  void setZoomControlsEnabled(bool enabled);
  int commandTag(QObject* sender) const;
  TFileCommandUi fileCommandUi();
  void fillStatusBar(const QString& path, std::int64_t size, int attr);
  void showStatusTexts(const TStatusTexts& texts);
  // The state the commands' enabling rules read.
  TBrowserState browserState(bool pictureShown = false) const;
  void applyCommandChanges(const TCommandChanges& changes);
  // Places the toolbar's buttons and the zoom box for the panel's width.
  void layoutToolbar();
  bool viewHoldsBitmap() const;
  void loadSkin();
  void applyJPEGOptions();

  class FavouriteItems;
  TBrowserCommands commands_;
  TBrowserHooks hooks_;
  std::unique_ptr<FavouriteItems> favourites_;
  std::unique_ptr<TPlacementStore> placement_;
  QPointer<TAboutBox> aboutBox_;
  int fileWindowWidth_ = 200;
  // What the fit view last copied: the view and its picture's change count.
  const QWidget* fitSource_ = nullptr;
  std::uint64_t fitSerial_ = 0;
  bool saved_ = false;
};

// The browser window of this run (null before it is created).
extern Tmainfrm* mainfrm;

}  // namespace lumeno

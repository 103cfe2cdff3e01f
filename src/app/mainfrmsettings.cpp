// The browser's start-up and shutdown: the settings applied to the window
// and written back, the start file, the panels the View menu shows.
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
#include "core/formattable.h"
#include "controls/placementstore.h"
#include "formats/tiff/tiff.h"
#include "platform/bitmap.h"
#include "platform/fileattr.h"
#include "platform/gui/filetype.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {

// ---- Start-up

void Tmainfrm::FormCreate() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) FitToScreenWidth(screen->geometry().width());
  if (hooks_.loadFavourites) hooks_.loadFavourites(*this);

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
  FileListBox1->SetMask(QString::fromStdString(BrowserFileMask()));
  Restoresettings();
}

void Tmainfrm::FitToScreenWidth(int screenWidth) {
  // A small screen has no room for the right end of the toolbar.
  if (screenWidth > 640) return;
  resize(screenWidth, height());
  HelpButton->hide();
  AboutButton->hide();
  ComboBox1->hide();
  layoutToolbar();
}

void Tmainfrm::Restoresettings() {
  TSettings& s = Settings();
  s = TSettings{};
  const TSettingsReadResult read = ReadSettings(s);
  if (!read.keyExisted && hooks_.createShortcuts) hooks_.createShortcuts();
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

  if (s.checkassoc && hooks_.checkAssociation) {
    const std::pair<bool, const char*> formats[] = {
        {s.bmpassoc, "bmp"}, {s.gifassoc, "gif"}, {s.jpgassoc, "jpg"}, {s.pcxassoc, "pcx"}, {s.tifassoc, "tif"}};
    for (const auto& [on, format] : formats)
      if (on) hooks_.checkAssociation(format);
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
  // Each load sets the dither from "jpegdither" afterwards, which decodes the
  // picture again when it changes; starting with that dither already in place
  // spares the first JPEG that second decode and gives the same picture.
  ApplyJPEGDecodeSettings(s, jpeg);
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
    // A folder opens that folder, with no file selected.
    if (named.isDir()) {
      DirectoryListBox1->SetDirectory(named.absoluteFilePath());
      return;
    }
    if (named.exists()) chosen = named.absoluteFilePath();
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

}  // namespace lumeno

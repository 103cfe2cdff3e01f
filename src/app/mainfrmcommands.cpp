// The browser's commands: those of windows built elsewhere, the browser
// context they are handed, quick convert, the file commands and the search page.
#include "app/mainfrm.h"
#include "app/mainfrmfavourites.h"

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
#include "controls/placementstore.h"
#include "formats/tiff/tiff.h"
#include "platform/bitmap.h"
#include "platform/fileattr.h"
#include "platform/gui/filetype.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {

// ---- Commands of windows built in other folders: an empty one stays disabled
// (marked pending when the window is built).
namespace {

void run(const TBrowserCommands::Command& command, TBrowserContext& context) {
  if (command) command(context);
}

}  // namespace

void Tmainfrm::Print1Click() {
  if (commands_.print) commands_.print(*this, nullptr);
}
void Tmainfrm::PrintSetup1Click() { run(commands_.printSetup, *this); }
void Tmainfrm::EditImage1Click() { run(commands_.editImage, *this); }
void Tmainfrm::Fullscreen1Click() { run(commands_.fullScreen, *this); }
void Tmainfrm::AddtoRecentDocuments1Click() { run(commands_.addToRecentDocuments, *this); }
void Tmainfrm::SetasWallpaper1Click() { run(commands_.setAsWallpaper, *this); }
void Tmainfrm::HexViewer1Click() { run(commands_.hexViewer, *this); }
void Tmainfrm::Loupe1Click() { run(commands_.loupe, *this); }
void Tmainfrm::ScreenCapture1Click() { run(commands_.screenCapture, *this); }
void Tmainfrm::SlideShow1Click() { run(commands_.slideShow, *this); }
void Tmainfrm::BatchConversion1Click() { run(commands_.batchConversion, *this); }
void Tmainfrm::Options1Click() { run(commands_.options, *this); }
void Tmainfrm::AddtoFavourites1Click() { run(commands_.addToFavourites, *this); }
void Tmainfrm::OrganizeFavourites1Click() { run(commands_.organizeFavourites, *this); }
void Tmainfrm::CorvantaWebSite1Click() { run(commands_.webSite, *this); }
void Tmainfrm::Tipoftheday1Click() { run(commands_.tipOfTheDay, *this); }
void Tmainfrm::Contents1Click() { run(commands_.contents, *this); }
void Tmainfrm::ConvertOptionsClick() { run(commands_.conversionOptions, *this); }

// ---- The browser context

TSettings& Tmainfrm::Settings() { return lumeno::Settings(); }

std::string Tmainfrm::CurrentFile() const { return FileListBox1->FileName().toStdString(); }

std::string Tmainfrm::CurrentFolder() const { return FileListBox1->Directory().toStdString(); }

std::vector<std::string> Tmainfrm::ListedFiles() const {
  std::vector<std::string> paths;
  const QDir folder(FileListBox1->Directory());
  for (const QString& name : FileListBox1->Items()) paths.push_back(folder.absoluteFilePath(name).toStdString());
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

void Tmainfrm::SelectFile(const std::string& path) { FileListBox1->SetFileName(QString::fromStdString(path)); }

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

}  // namespace lumeno

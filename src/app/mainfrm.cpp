// The browser's behaviour: loading the selected file, laying it out at its
// zoom, enabling the commands by the rules of core/browserrules, and the
// window's events. Construction, settings and commands have files of their own.
#include "app/mainfrm.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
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
#include "app/browsernavigation.h"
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
#include "controls/filemask.h"
#include "controls/messages.h"
#include "controls/placementstore.h"
#include "controls/textfieldkeys.h"
#include "convert/currentimage.h"
#include "convert/formatfunctions.h"
#include "core/formattable.h"
#include "formats/libtiff/tiffpicture.h"
#include "formats/tiff/tiff.h"
#include "platform/bitmap.h"
#include "platform/fileattr.h"
#include "platform/gui/filetype.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {

Tmainfrm* mainfrm = nullptr;

namespace {

const char* const kPendingProperty = "lumenoPending";

// The TIFF reader's problems, each shown in a plain message box.
class TTiffMessageBoxes : public TTiffMessageSink {
 public:
  void Message(const std::string& text) override { ShowMessage(text); }
};

}  // namespace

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

TBrowserState Tmainfrm::browserState(bool pictureShown) const {
  TBrowserState state;
  state.viewHoldsBitmap = viewHoldsBitmap();
  state.animatorHasFrame = GIFAnimator1->Image().Width() >= 1;
  state.animationShown = state.animatorHasFrame && AnimatedGIFShown;
  state.metafile = FileClass == fcMetafile;
  state.pictureShown = pictureShown;
  return state;
}

void Tmainfrm::applyCommandChanges(const TCommandChanges& changes) {
  if (changes.imageButtons) setImageButtonsEnabled(*changes.imageButtons);
  if (changes.editButton) enableCommand(ImageButton1, *changes.editButton);
  if (changes.reloadButton) enableCommand(ImageButton2, *changes.reloadButton);
  if (changes.imageCommands)
    for (QAction* a : ImageCommands()) enableCommand(a, *changes.imageCommands);
  if (changes.reloadCommand) enableCommand(ReloadImage1, *changes.reloadCommand);
  if (changes.fileCommands)
    for (QAction* a : FileCommands()) enableCommand(a, *changes.fileCommands);
}

void Tmainfrm::Disablemenu() { applyCommandChanges(DisableMenuChanges(browserState())); }

void Tmainfrm::Enablemenu() { applyCommandChanges(EnableMenuChanges(browserState())); }

void Tmainfrm::setZoomControlsEnabled(bool enabled) {
  ComboBox1->setEnabled(enabled);
  Zoom1->menuAction()->setEnabled(enabled);
  Zoom2->menuAction()->setEnabled(enabled);
}

// ---- Loading

void Tmainfrm::FileListBox1Change() {
  const QString path = FileListBox1->FileName();
  if (path.isEmpty()) {
    // The status bar describes the selected file; with none it says nothing.
    showStatusTexts(NoFileStatusTexts());
    applyCommandChanges(ChangesWithoutFile(browserState()));
    return;
  }
  // Any error from here on ends the load silently: the views keep what the
  // failed step left (they were emptied first) and the status bar names the
  // file with nothing else, so it never describes a file no longer shown.
  bool cleared = false;
  TSearchRec rec;
  try {
    GIFAnimator1->hide();
    AnimatedGIFShown = false;
    setZoomControlsEnabled(true);

    if (!FindFileInfo(path.toStdString(), rec)) {
      showStatusTexts(NoFileStatusTexts());
      return;
    }
    IconListBox1->hide();
    if (rec.Size == 0) {
      // Nothing to show; the size says why.
      fillStatusBar(path, 0, rec.Attr);
      return;
    }

    JPEGImage1->Picture().Clear();
    ImageAspect1->Picture().Clear();
    SharedGIF->Clear();
    Image1->Picture().Clear();
    cleared = true;

    CurrentExtension_ = QString::fromStdString(ExtensionOf(QFileInfo(path).fileName().toStdString()));
    const TFormatRow* format = FormatRowOfExtension(CurrentExtension_.toStdString());
    FileClass = format ? format->fileClass : fcUnrecognised;
    const TLoadPlan plan = LoadPlanFor(FileClass);
    if (plan.showProgress) ProgressBar1->show();
    const std::string name = path.toStdString();
    const TDecodeLimits limits = DecodeLimitsOf(Settings());
    // A neighbour the worker has decoded already goes into the view as it is.
    const bool decodedAhead = TakeDecodedAhead(*this, name, FileClass);
    if (!decodedAhead) switch (FileClass) {
      case fcJPEG: {
        // Errors of this step (the load, or the decode again that a new dither
        // asks for) are swallowed: a damaged JPEG still gets its status line.
        try {
          TJPEGImage& jpeg = JPEGImage1->JPEG();
          jpeg.SetDecodeLimits(limits);
          jpeg.LoadFromFile(name);
          const auto dither = JPEGDitherSetting(Settings().jpegdither);
          if (dither && jpeg.Dither() != *dither) jpeg.SetDither(*dither);
        } catch (const std::exception&) {
        }
        break;
      }
      case fcRaster:
        // The format's own picture class (BMP, PCX).
        LoadPicture(JPEGImage1->Picture(), *format, name, limits);
        break;
      case fcGIF: {
        SharedGIF->LoadFromFile(name, limits);
        if (PlaysAsAnimation(SharedGIF->ImageCount())) {
          // The animator reads the file itself and runs on its own timer.
          GIFAnimator1->show();
          GIFAnimator1->Image().SetDecodeLimits(limits);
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
          ReadTiffPicture(name, JPEGImage1->Picture().Bitmap(), messages, limits);
        } catch (const std::exception&) {
          // Reported through the message boxes; the status line still follows.
        }
        break;
      }
      case fcIcons:
        IconListBox1->SetFileName(name);
        if (plan.showIcons) IconListBox1->show();
        break;
      case fcMetafile:
        LoadPicture(Image1->Picture(), *format, name, limits);
        break;
      case fcUnrecognised:
        break;
    }
    JPEGImage1->PictureChanged();
    fillStatusBar(path, rec.Size, rec.Attr);
    if (plan.layOut) ComboBox1Change();
  } catch (const std::exception&) {
    if (cleared) {
      TStatusFacts failed;
      failed.fileName = QFileInfo(path).fileName().toStdString();
      failed.loaded = false;
      failed.attributes = AttributeText(rec.Attr);
      showStatusTexts(StatusTextsFor(failed, NumberFormatOf(QLocale())));
      ProgressBar1->setValue(0);
      ProgressBar1->hide();
    }
  }
}

void Tmainfrm::showStatusTexts(const TStatusTexts& texts) {
  for (int i = 0; i < int(texts.size()); ++i)
    if (texts[i]) StatusPanels->SetText(i, QString::fromStdString(*texts[i]));
}

void Tmainfrm::fillStatusBar(const QString& path, std::int64_t size, int attr) {
  TStatusFacts facts;
  facts.fileName = QFileInfo(path).fileName().toStdString();
  facts.empty = size == 0;
  facts.size = size;
  facts.width = JPEGImage1->Picture().Width();
  facts.height = JPEGImage1->Picture().Height();
  facts.listed = FileListBox1->ItemIndex() >= 0;
  if (facts.listed)
    facts.typeDescription = FileTypeDescription(path.toStdString(), CurrentExtension_.toStdString());
  facts.attributes = AttributeText(attr);
  showStatusTexts(StatusTextsFor(facts, NumberFormatOf(QLocale())));
}

// ---- Zoom

void Tmainfrm::ComboBox1Change() {
  // Tile mode and a playing animation do not depend on the zoom.
  const TBrowserView before = ViewFor(TileMode, AnimatedGIFShown, FileClass, false);
  if (before == TBrowserView::Tile) {
    if (JPEGImage1->Picture().Width() >= 1) ProImage3->Picture().Assign(JPEGImage1->Picture());
    JPEGImage1->hide();
    ImageAspect1->hide();
    ProImage3->show();
    return;
  }
  ProImage3->hide();
  const int index = EffectiveZoomIndex(ComboBox1->currentIndex());
  const bool metafile = FileClass == fcMetafile;
  const bool animation = before == TBrowserView::Animation;
  ZoomFactor = ZoomFactorOf(index);
  JPEGImage1->hide();
  Image1->hide();
  ImageAspect1->hide();
  ScrollBox1->SetAutoScroll(false);

  QWidget* view = metafile ? static_cast<QWidget*>(Image1) : static_cast<QWidget*>(JPEGImage1);
  const TPicture& picture = metafile ? Image1->Picture() : JPEGImage1->Picture();
  const QSize natural(picture.Width(), picture.Height());
  const std::uint64_t viewSerial = metafile ? Image1->Serial() : JPEGImage1->Serial();
  if (!animation) view->show();
  ScrollBox1->SetClientAligned(view, false);
  view->setGeometry(QRect(QPoint(0, 0), natural));
  if (metafile) Image1->SetStretch(true);
  else JPEGImage1->SetStretch(true);

  const TZoomLayout layout = LayoutForZoom(index, natural, ScrollBox1->ClientSize());
  const TBrowserView shown = ViewFor(TileMode, AnimatedGIFShown, FileClass, layout.mode == TZoomMode::Fit);
  switch (animation ? TZoomMode::Natural : layout.mode) {
    case TZoomMode::Scaled:
      view->setGeometry(QRect(QPoint(0, 0), layout.viewSize));
      break;
    case TZoomMode::Fit:
      if (shown != TBrowserView::Fit) break;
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
    case TZoomMode::Natural:
      break;
    case TZoomMode::Stretch:
      ScrollBox1->SetClientAligned(Image1, true);
      ScrollBox1->SetClientAligned(JPEGImage1, true);
      Image1->SetStretch(true);
      JPEGImage1->SetStretch(true);
      break;
  }
  if (layout.autoScroll && !animation) ScrollBox1->SetAutoScroll(true);
  ScrollBox1->Realign();

  applyCommandChanges(ChangesAfterLayout(browserState(natural.height() != 0)));
  ProgressBar1->setValue(0);
  ProgressBar1->hide();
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
  applyCommandChanges(ChangesAfterClear(browserState()));
}

void Tmainfrm::ImageButton2Click() { FileListBox1Change(); }

void Tmainfrm::JPEGImage1Progress() { ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, 100)); }

void Tmainfrm::Open1Click() {
  const QString chosen = QFileDialog::getOpenFileName(this, QString(), FileListBox1->Directory(),
                                                      DialogFilter(OpenDialogFilter(FileListBox1->Mask().toStdString())));
  if (!chosen.isEmpty()) FileListBox1->SetFileName(chosen);
}

void Tmainfrm::DirectoryListBox1Change() {
  ImageButton3Click();
  showStatusTexts(NoFileStatusTexts());
  enableCommand(ImageButton2, false);
  PathComboBox1->SetPath(DirectoryListBox1->Directory());
}

void Tmainfrm::PathComboBox1Change() { DirectoryListBox1->SetDirectory(PathComboBox1->Path()); }

void Tmainfrm::CopyImage1Click() {
  const TBitmap* bitmap = CurrentRasterBitmap(*this);
  if (!bitmap || bitmap->Empty()) return;
  QGuiApplication::clipboard()->setImage(ToQImage(*bitmap));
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

void Tmainfrm::layoutToolbar() {
  const QList<QToolButton*> all = {ImageButton0, ImageButton1, ImageButton2, ImageButton3, ImageButton4,
                                   ImageButton5, ImageButton6, ImageButton7, ImageButton8, CaptureButton,
                                   LoupeButton,  ConvertButton, ShowButton,  OptionsButton, HelpButton,
                                   AboutButton};
  QList<QToolButton*> shown;
  for (QToolButton* b : all)
    if (!b->isHidden()) shown << b;
  const QSize combo = ComboBox1->isHidden() ? QSize() : ComboBox1->sizeHint();
  const int comboLeft = Panel1->width() - 2 - combo.width();
  std::vector<int> widths;
  for (QToolButton* b : shown) widths.push_back(b == ConvertButton ? kToolbarButtonWidth + 12 : kToolbarButtonWidth);
  const TToolbarLayout layout = LayoutToolbarButtons(widths, comboLeft);
  for (int i = 0; i < int(shown.size()); ++i) {
    QToolButton* b = shown[i];
    b->setToolButtonStyle(layout.captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    const TToolbarSlot& place = layout.buttons[std::size_t(i)];
    // A button without room waits beyond the right edge; the menus hold every command.
    b->setFixedSize(place.width, 44);
    b->move(place.fits ? place.x : Panel1->width() + 1, 1);
  }
  if (!ComboBox1->isHidden())
    ComboBox1->setGeometry(std::max(comboLeft, 0), (Panel1->height() - combo.height()) / 2, combo.width(),
                           combo.height());
}

bool Tmainfrm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride && qobject_cast<QLineEdit*>(watched)) {
    // Accepting the override hands the key to the text field as a plain key press.
    auto* key = static_cast<QKeyEvent*>(e);
    if (TextFieldKeepsKey(key->key(), key->modifiers())) {
      e->accept();
      return true;
    }
  }
  if (e->type() == QEvent::Resize) {
    if (watched == Panel1) {
      ProImage1->setGeometry(Panel1->rect());
      ProImage1->lower();
      layoutToolbar();
    }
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
  if (hooks_.saveFavourites) hooks_.saveFavourites(*this);
  if (placement_) placement_->Save();
}

}  // namespace lumeno

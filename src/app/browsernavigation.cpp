#include "app/browsernavigation.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <new>

#include "app/mainfrm.h"
#include "app/zoomlayout.h"
#include "convert/formatfunctions.h"
#include "core/settings.h"
#include "core/settingsoptions.h"
#include "formats/libtiff/tiffpicture.h"
#include "formats/tiff/tiff.h"
#include "platform/graphic.h"
#include "viewers/decodeahead.h"

namespace lumeno {

// ---- Rules

TListStep ListStepForKey(int key, Qt::KeyboardModifiers modifiers) {
  // The keypad's Page keys carry the keypad flag; that is still a plain key.
  if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) return TListStep::None;
  switch (key) {
    case Qt::Key_Space:
    case Qt::Key_PageDown:
      return TListStep::Next;
    case Qt::Key_Backspace:
    case Qt::Key_PageUp:
      return TListStep::Previous;
    case Qt::Key_Home:
      return TListStep::First;
    case Qt::Key_End:
      return TListStep::Last;
    default:
      return TListStep::None;
  }
}

int ListIndexAfterStep(TListStep step, int current, int count) {
  if (count <= 0) return -1;
  if (current >= count) current = -1;
  int target = -1;
  switch (step) {
    case TListStep::None:
      return -1;
    case TListStep::Next:
      target = current < 0 ? 0 : current + 1;
      break;
    case TListStep::Previous:
      target = current < 0 ? count - 1 : current - 1;
      break;
    case TListStep::First:
      target = 0;
      break;
    case TListStep::Last:
      target = count - 1;
      break;
  }
  if (target < 0 || target >= count || target == current) return -1;
  return target;
}

namespace {

constexpr int kFirstPercent = 0;  // "500%"
constexpr int kLastPercent = 8;   // "10%"

// The scale "To Fit" or "Stretch" shows the picture at: its natural size when
// it fits, else the largest that fits the area with its proportions kept.
double shownScale(QSize natural, QSize area) {
  if (natural.width() <= 0 || natural.height() <= 0 || area.width() <= 0 || area.height() <= 0) return 1.0;
  const double fit = std::min(double(area.width()) / natural.width(), double(area.height()) / natural.height());
  return std::min(fit, 1.0);
}

}  // namespace

int ZoomIndexAfterWheel(int zoomIndex, int notches, QSize natural, QSize area) {
  if (notches == 0) return zoomIndex;
  int index = zoomIndex;
  if (!IsPercentZoom(index)) {
    // The first notch leaves the fitted view for the percentage beside the
    // scale shown; a tiny tolerance keeps 100% shown from counting as "above 100%".
    const double scale = shownScale(natural, area);
    constexpr double kSame = 1e-9;
    if (notches > 0) {
      index = kFirstPercent;
      for (int i = kLastPercent; i >= kFirstPercent; --i)
        if (ZoomFactorOf(i) > scale + kSame) {
          index = i;
          break;
        }
      --notches;
    } else {
      index = kLastPercent;
      for (int i = kFirstPercent; i <= kLastPercent; ++i)
        if (ZoomFactorOf(i) < scale - kSame) {
          index = i;
          break;
        }
      ++notches;
    }
  }
  // A higher index is a smaller percentage.
  return std::clamp(index - notches, kFirstPercent, kLastPercent);
}

QString DroppedPathToOpen(const QList<QUrl>& urls) {
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (path.isEmpty()) continue;
    if (ImageFormatOfFile(path.toStdString()) != TImageFormat::None || QFileInfo(path).isDir()) return path;
  }
  return {};
}

bool DecodedAheadClass(TFileClass fileClass) {
  return fileClass == fcJPEG || fileClass == fcRaster || fileClass == fcTIFF;
}

bool TBrowserDecodeOptions::operator==(const TBrowserDecodeOptions& other) const {
  return numOfColors == other.numOfColors && dctMethod == other.dctMethod && dither == other.dither &&
         std::equal(std::begin(switches), std::end(switches), std::begin(other.switches)) &&
         limits.MaxMegapixels == other.limits.MaxMegapixels;
}

// ---- Decoding as the browser's load does

namespace {

TPreparedPicture notServed(std::string why) {
  TPreparedPicture picture;
  picture.error = std::move(why);
  return picture;
}

std::unique_ptr<TBitmap> decodeJPEGForBrowser(const std::string& fileName, const TBrowserDecodeOptions& o) {
  TJPEGImage jpeg;
  jpeg.SetLoading(true);  // every option first, then one decode
  jpeg.SetNumOfColors(o.numOfColors);
  jpeg.SetDCTMethod(o.dctMethod);
  jpeg.SetDither(o.dither);
  for (int i = 0; i < 4; ++i) jpeg.SetSwitch(i, o.switches[i]);
  jpeg.SetDecodeLimits(o.limits);
  jpeg.SetLoading(false);
  jpeg.LoadFromFile(fileName);
  TBitmap* bitmap = jpeg.Picture().BitmapIfAny();
  if (!bitmap || bitmap->Empty()) return nullptr;
  return std::make_unique<TBitmap>(std::move(*bitmap));
}

std::unique_ptr<TBitmap> decodeRasterForBrowser(const std::string& fileName, const TBrowserDecodeOptions& o) {
  // The format's own picture class (BMP, PCX).
  const TFormatRow* format = FormatRowOfFile(fileName);
  const auto makeGraphic = format ? FunctionsOf(*format).makeGraphic : nullptr;
  if (!makeGraphic) return nullptr;
  std::unique_ptr<TGraphic> graphic = makeGraphic();
  graphic->LoadFromFile(fileName, o.limits);
  auto* bitmap = dynamic_cast<TBitmap*>(graphic.get());
  if (!bitmap || bitmap->Empty()) return nullptr;
  graphic.release();
  return std::unique_ptr<TBitmap>(bitmap);
}

std::unique_ptr<TBitmap> decodeTiffForBrowser(const std::string& fileName, const TBrowserDecodeOptions& o) {
  auto bitmap = std::make_unique<TBitmap>();
  TTiffMessageCollector messages;
  // A file with something to tell is left to the load, which shows the messages.
  if (!ReadTiffPicture(fileName, *bitmap, messages, o.limits) || !messages.Messages.empty() ||
      bitmap->Empty())
    return nullptr;
  return bitmap;
}

}  // namespace

TPreparedPicture DecodeForBrowser(const std::string& fileName, const TBrowserDecodeOptions& options) {
  try {
    std::unique_ptr<TBitmap> bitmap;
    switch (FileClassOf(ExtensionOf(fileName))) {
      case fcJPEG:
        bitmap = decodeJPEGForBrowser(fileName, options);
        break;
      case fcRaster:
        bitmap = decodeRasterForBrowser(fileName, options);
        break;
      case fcTIFF:
        bitmap = decodeTiffForBrowser(fileName, options);
        break;
      default:
        return notServed("Not decoded ahead");
    }
    if (!bitmap) return notServed("No image");
    TPreparedPicture picture;
    picture.bitmap = std::move(bitmap);
    return picture;
  } catch (const std::bad_alloc&) {
    return notServed("Not enough memory");
  } catch (const std::exception& e) {
    return notServed(e.what());
  }
}

// ---- The window's side

TBrowserNavigation::TBrowserNavigation(Tmainfrm& window) : QObject(&window), window_(window) {
  setObjectName("BrowserNavigation");
  // The view takes focus when clicked, so its keys reach it.
  if (window_.ScrollBox1->focusPolicy() == Qt::NoFocus) window_.ScrollBox1->setFocusPolicy(Qt::StrongFocus);
  window_.ScrollBox1->installEventFilter(this);
  window_.ScrollBox1->viewport()->installEventFilter(this);
  window_.setAcceptDrops(true);
  window_.installEventFilter(this);
  // Connected after the window's own load, so the neighbours are wanted once
  // the selected file is shown.
  connect(window_.FileListBox1, &TFileListBox::changed, this, &TBrowserNavigation::wantNeighbours);
}

TBrowserNavigation::~TBrowserNavigation() = default;

bool TBrowserNavigation::Step(TListStep step) {
  TFileListBox& list = *window_.FileListBox1;
  const int target = ListIndexAfterStep(step, list.ItemIndex(), list.Count());
  if (target < 0) return false;
  list.SetFileName(QDir(list.Directory()).filePath(list.Items().at(target)));
  return true;
}

bool TBrowserNavigation::StepZoom(int notches) {
  QComboBox& box = *window_.ComboBox1;
  // Disabled while an animation plays: its view does not zoom.
  if (!box.isEnabled() || notches == 0) return false;
  const TPicture& picture =
      window_.FileClass == fcMetafile ? window_.Image1->Picture() : window_.JPEGImage1->Picture();
  const int index = ZoomIndexAfterWheel(EffectiveZoomIndex(box.currentIndex()), notches,
                                        QSize(picture.Width(), picture.Height()), window_.ScrollBox1->ClientSize());
  if (index == box.currentIndex()) return false;
  box.setCurrentIndex(index);
  window_.ComboBox1Change();
  return true;
}

bool TBrowserNavigation::OpenDropped(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (info.isDir()) {
    window_.DirectoryListBox1->SetDirectory(info.absoluteFilePath());
    return true;
  }
  if (!info.isFile()) return false;
  window_.FileListBox1->SetFileName(info.absoluteFilePath());
  return true;
}

TBrowserDecodeOptions TBrowserNavigation::currentOptions() const {
  const TJPEGImage& jpeg = window_.JPEGImage1->JPEG();
  TBrowserDecodeOptions o;
  o.numOfColors = jpeg.NumOfColors();
  o.dctMethod = jpeg.DCTMethod();
  // The load decodes again with the "jpegdither" setting when it differs.
  o.dither = JPEGDitherSetting(window_.Settings().jpegdither).value_or(jpeg.Dither());
  o.switches[0] = jpeg.FastProcessing();
  o.switches[1] = jpeg.GrayScale();
  o.switches[2] = jpeg.NoSmooth();
  o.switches[3] = jpeg.OnePass();
  o.limits = DecodeLimitsOf(window_.Settings());
  return o;
}

void TBrowserNavigation::wantNeighbours() {
  const TBrowserDecodeOptions options = currentOptions();
  if (!ahead_ || !(options == options_)) {
    // New options make what is held stale: start over with them.
    options_ = options;
    ahead_ = std::make_unique<TDecodeAhead>(
        [options](const std::string& fileName) { return DecodeForBrowser(fileName, options); }, 2);
  }
  const TFileListBox& list = *window_.FileListBox1;
  const QStringList items = list.Items();
  const int current = list.ItemIndex();
  std::vector<std::string> wanted;
  // Forward first: that is the way people read through a folder.
  for (TListStep step : {TListStep::Next, TListStep::Previous}) {
    const int row = ListIndexAfterStep(step, current, int(items.size()));
    if (row < 0) continue;
    const QString path = QDir(list.Directory()).filePath(items.at(row));
    if (DecodedAheadClass(FileClassOf(ExtensionOf(items.at(row).toStdString())))) wanted.push_back(path.toStdString());
  }
  ahead_->Want(wanted);
}

bool TBrowserNavigation::TakeDecodedAhead(const std::string& fileName, TFileClass fileClass) {
  if (!ahead_ || !DecodedAheadClass(fileClass)) return false;
  if (!(currentOptions() == options_)) return false;
  std::optional<TPreparedPicture> held = ahead_->TakeHeld(fileName);
  if (!held || !held->bitmap) return false;
  TPicture& picture = window_.JPEGImage1->Picture();
  if (fileClass == fcJPEG) {
    // The view keeps the file's bytes (its options decode them again); the
    // pixels come from the worker, decoded from those bytes with these options.
    TJPEGImage& jpeg = window_.JPEGImage1->JPEG();
    jpeg.SetDecodeLimits(options_.limits);
    jpeg.SetLoading(true);
    jpeg.SetDither(options_.dither);
    try {
      jpeg.LoadFromFile(fileName);
    } catch (const std::exception&) {
      jpeg.SetLoading(false);
      return false;
    }
    jpeg.SetLoading(false);
  }
  picture.SetGraphic(std::move(held->bitmap));
  return true;
}

bool TBrowserNavigation::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the window passes its own events (also while it is being
  // destroyed) through here, and those need no look at its controls.
  switch (event->type()) {
    case QEvent::KeyPress: {
      if (watched != window_.ScrollBox1) break;
      auto* key = static_cast<QKeyEvent*>(event);
      const TListStep step = ListStepForKey(key->key(), key->modifiers());
      if (step == TListStep::None) break;
      Step(step);
      return true;
    }
    case QEvent::Wheel: {
      if (watched != window_.ScrollBox1->viewport()) break;
      auto* wheel = static_cast<QWheelEvent*>(event);
      if (!(wheel->modifiers() & Qt::ControlModifier)) break;
      // Fine-grained wheels send parts of a notch: add them up.
      const int delta = wheel->angleDelta().y();
      if ((delta > 0) != (wheelRemainder_ > 0)) wheelRemainder_ = 0;
      wheelRemainder_ += delta;
      const int notches = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
      wheelRemainder_ -= notches * QWheelEvent::DefaultDeltasPerStep;
      StepZoom(notches);
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      if (watched != &window_) break;
      auto* drag = static_cast<QDropEvent*>(event);
      if (!drag->mimeData() || DroppedPathToOpen(drag->mimeData()->urls()).isEmpty()) break;
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      if (watched != &window_) break;
      auto* drop = static_cast<QDropEvent*>(event);
      const QString path = drop->mimeData() ? DroppedPathToOpen(drop->mimeData()->urls()) : QString();
      if (path.isEmpty()) break;
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      window_.activateWindow();
      OpenDropped(path);
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void InstallBrowserNavigation(Tmainfrm& window) {
  if (!window.findChild<TBrowserNavigation*>(QString(), Qt::FindDirectChildrenOnly))
    new TBrowserNavigation(window);
}

bool TakeDecodedAhead(Tmainfrm& window, const std::string& fileName, TFileClass fileClass) {
  auto* navigation = window.findChild<TBrowserNavigation*>(QString(), Qt::FindDirectChildrenOnly);
  return navigation && navigation->TakeDecodedAhead(fileName, fileClass);
}

}  // namespace lumeno

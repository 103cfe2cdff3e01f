#include "viewers/capture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <system_error>

#include "core/browsercontext.h"
#include "controls/fitview.h"
#include "controls/loupescreen.h"
#include "controls/messages.h"
#include "controls/windowplace.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/gui/qtbitmap.h"
#include "platform/gui/sounds.h"
#include "controls/folderbrowse.h"
#include "core/commandmodes.h"
#include "viewers/captureoverlay.h"

namespace lumeno {

std::string CaptureFileName(const std::string& folder, const std::string& prefix, int number) {
  return folder + prefix + std::to_string(number) + ".bmp";
}

int NextCaptureNumber(const std::string& folder, const std::string& prefix, int counter,
                      const std::function<bool(const std::string&)>& exists) {
  int n = exists(CaptureFileName(folder, prefix, counter)) ? counter + 1 : 1;
  while (exists(CaptureFileName(folder, prefix, n))) ++n;
  return n;
}

int NextCaptureNumber(const std::string& folder, const std::string& prefix, int counter) {
  return NextCaptureNumber(folder, prefix, counter, [](const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  });
}

int& CaptureCounter() {
  static int counter = 0;
  return counter;
}

std::string CaptureFolderText(const std::string& chosen) {
  if (chosen.empty() || chosen.back() == '/') return chosen;
  return chosen + "/";
}

QRect CaptureSelection(const QPoint& anchor, const QPoint& pointer) {
  const int left = std::min(anchor.x(), pointer.x()), right = std::max(anchor.x(), pointer.x());
  const int top = std::min(anchor.y(), pointer.y()), bottom = std::max(anchor.y(), pointer.y());
  return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

TCapturePreviewLayout CapturePreviewLayoutFor(int zoomIndex, const QSize& picture, const QSize& area) {
  TCapturePreviewLayout l;
  const int w = picture.width(), h = picture.height();
  l.size = picture;
  switch (zoomIndex) {
    case 0: l.size = QSize(w * 5, h * 5); break;
    case 1: l.size = QSize(w * 4, h * 4); break;
    case 2: l.size = QSize(w * 3, h * 3); break;
    case 3: l.size = QSize(w * 2, h * 2); break;
    case 4: break;
    case 5: l.size = QSize((w / 4) * 3, (h / 4) * 3); break;
    case 6: l.size = QSize(w / 2, h / 2); break;
    case 7: l.size = QSize(w / 4, h / 4); break;
    case 8: l.size = QSize(w / 10, h / 10); break;
    case kCaptureZoomToFit:
      l.aspect = !(w <= area.width() - 4 && h <= area.height() - 4);
      break;
    case kCaptureZoomStretch:
      l.stretch = true;
      l.size = area;
      break;
    default: break;
  }
  l.scrolling = zoomIndex >= 0 && zoomIndex <= 8;
  return l;
}

std::string WriteCaptureFile(const QImage& image, const std::string& folder, const std::string& prefix) {
  const int n = NextCaptureNumber(folder, prefix, CaptureCounter());
  const std::string path = CaptureFileName(folder, prefix, n);
  const TBitmap bitmap = FromQImage(image, TPixelFormat::pf24bit);
  bitmap.SaveToFile(path);  // through a temporary file in the same folder
  CaptureCounter() = n;
  return path;
}

QImage CaptureWholeScreen() {
  if (!ScreenGrabAvailable()) return {};
  TGrabWindowHider hider;
  return GrabScreenArea(ScreenRect());
}

int RunCaptureCommand(const TCommandLine& command, std::ostream& out, std::ostream& err) {
  std::unique_ptr<QGuiApplication> own;
  if (!qGuiApp) {
    // Grabs need the X server itself, whatever platform was asked for.
    if (!XDisplayReachable()) {
      err << "lumeno: " << kNoScreenGrabMessage << "\n";
      return 1;
    }
    static int argc = 1;
    static char name[] = "lumeno";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "xcb");
    own = std::make_unique<QGuiApplication>(argc, argv);
  }
  const QImage shot = CaptureWholeScreen();
  if (shot.isNull()) {
    err << "lumeno: " << kNoScreenGrabMessage << "\n";
    return 1;
  }
  const std::string dir = command.Value("--output");
  const std::string folder = dir.empty() ? std::string() : CaptureFolderText(dir);
  try {
    out << WriteCaptureFile(shot, folder, command.Value("--prefix", "capture")) << "\n";
  } catch (const Exception& e) {
    err << "lumeno: " << e.Message() << "\n";
    return 1;
  }
  return 0;
}

// ---- The dialog

namespace {
// The plain preview image: the picture stretched to the widget's size.
class TCapturePreviewImage : public QWidget {
 public:
  using QWidget::QWidget;
  QImage image;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!image.isNull()) p.drawImage(rect(), image);
  }
};
}  // namespace

TCapture::TCapture(TBrowserContext* context, QWidget* parent) : QDialog(parent), context_(context) {
  setObjectName("Capture");
  setWindowTitle("Screen Capture");
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setModal(true);

  auto* controls = new QVBoxLayout;
  auto* modeBox = new QGroupBox("Capture");
  auto* modeLayout = new QVBoxLayout(modeBox);
  RadioGroup1_ = new QButtonGroup(this);
  const char* const modes[] = {"Screen", "Selection", "Window/Control"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(modes[i]);
    RadioGroup1_->addButton(b, i);
    modeLayout->addWidget(b);
  }
  RadioGroup1_->button(0)->setChecked(true);
  controls->addWidget(modeBox);

  auto* folderBox = new QGroupBox("Output Directory");
  auto* folderLayout = new QHBoxLayout(folderBox);
  Edit1_ = new QLineEdit;
  Edit1_->setReadOnly(true);
  FolderButton_ = new QPushButton("...");
  FolderButton_->setFixedWidth(28);
  folderLayout->addWidget(Edit1_);
  folderLayout->addWidget(FolderButton_);
  controls->addWidget(folderBox);

  auto* prefixBox = new QGroupBox("File name prefix");
  auto* prefixLayout = new QHBoxLayout(prefixBox);
  Edit2_ = new QLineEdit("capture");
  prefixLayout->addWidget(Edit2_);
  controls->addWidget(prefixBox);

  auto* zoomBox = new QGroupBox("Preview Zoom");
  auto* zoomLayout = new QGridLayout(zoomBox);
  ZoomGroup_ = new QButtonGroup(this);
  for (int i = 0; i < int(std::size(kCaptureZooms)); ++i) {
    auto* b = new QRadioButton(kCaptureZooms[i]);
    ZoomGroup_->addButton(b, i);
    zoomLayout->addWidget(b, i % 6, i / 6);
  }
  ZoomGroup_->button(kCaptureZoomToFit)->setChecked(true);
  controls->addWidget(zoomBox);
  controls->addStretch(1);

  auto* buttons = new QHBoxLayout;
  CaptureButton_ = new QPushButton("Capture");
  CaptureButton_->setDefault(true);
  CloseButton_ = new QPushButton("Close");
  buttons->addWidget(CaptureButton_);
  buttons->addWidget(CloseButton_);
  controls->addLayout(buttons);

  ScrollBox1_ = new QScrollArea;
  ScrollBox1_->setWidgetResizable(false);
  ScrollBox1_->setMinimumSize(420, 340);
  auto* content = new QWidget;
  Image1_ = new TCapturePreviewImage(content);
  ImageAspect1_ = new TImageAspect(content);
  ImageAspect1_->SetAutoSize(false);
  ImageAspect1_->hide();
  ScrollBox1_->setWidget(content);

  auto* main = new QHBoxLayout(this);
  main->addLayout(controls);
  main->addWidget(ScrollBox1_, 1);
  setSizeGripEnabled(false);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(CaptureButton_, &QPushButton::clicked, this, &TCapture::CaptureButtonClick);
  connect(CloseButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(FolderButton_, &QPushButton::clicked, this, &TCapture::FolderButtonClick);
  connect(ZoomGroup_, &QButtonGroup::idClicked, this, &TCapture::ZoomClick);
  LayoutPreview();
}

TCaptureMode TCapture::Mode() const { return TCaptureMode(std::max(RadioGroup1_->checkedId(), 0)); }
void TCapture::SetMode(TCaptureMode mode) { RadioGroup1_->button(int(mode))->setChecked(true); }
int TCapture::Zoom() const { return ZoomGroup_->checkedId(); }
void TCapture::SetZoom(int index) {
  if (QAbstractButton* b = ZoomGroup_->button(index)) b->setChecked(true);
  LayoutPreview();
}

void TCapture::showEvent(QShowEvent* event) {
  // Each showing starts with the program's current folder as the output.
  if (!event->spontaneous()) Edit1_->clear();
  QDialog::showEvent(event);
  CentreOnScreen(this);
}

void TCapture::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutPreview();
}

bool TCapture::grab(QImage& shot, bool& cancelled) {
  cancelled = false;
  TGrabWindowHider hider;
  switch (Mode()) {
    case TCaptureMode::Screen:
      shot = GrabScreenArea(ScreenRect());
      return !shot.isNull();
    case TCaptureMode::Selection: {
      auto overlay = std::make_unique<TCapform1>();
      if (overlay->exec() != QDialog::Accepted) {
        cancelled = true;
        return false;
      }
      const QRect selection = overlay->Selection();
      const QImage frozen = overlay->Frozen();
      overlay.reset();
      if (!CaptureSelectionValid(selection)) return false;
      // The frozen screenshot is what the user selected on.
      shot = frozen.copy(selection.translated(-ScreenRect().topLeft()));
      return true;
    }
    case TCaptureMode::WindowControl: {
      auto overlay = std::make_unique<TCapform2>();
      if (overlay->exec() != QDialog::Accepted) {
        cancelled = true;
        return false;
      }
      const QImage frozen = overlay->Frozen();
      overlay.reset();  // gone from the screen before the window under the pointer is asked for
      PumpMessages(1000);
      const QRect window = WindowRectAt(ScreenPointerPosition()).intersected(ScreenRect());
      if (window.isEmpty()) return false;
      shot = frozen.copy(window.translated(-ScreenRect().topLeft()));
      return true;
    }
  }
  return false;
}

void TCapture::CaptureButtonClick() {
  if (!ScreenGrabAvailable()) {
    PlaySystemSound("SystemHand");
    MessageDlg(kNoScreenGrabMessage, TMsgDlgType::mtError, mbOK);
    return;
  }
  QImage shot;
  bool cancelled = false;
  if (!grab(shot, cancelled)) {
    if (cancelled) return;  // Escape on the overlay: the user changed their mind
    // No new picture, and no file: writing the previous picture again under
    // a new number would only leave a duplicate behind.
    PlaySystemSound("SystemExclamation");
    MessageDlg(kCaptureSelectionError, TMsgDlgType::mtError, mbOK);
    return;
  }
  picture_ = shot;
  static_cast<TCapturePreviewImage*>(Image1_)->image = picture_;
  TPicture picture;
  picture.Bitmap() = FromQImage(picture_, TPixelFormat::pf24bit);
  ImageAspect1_->SetPicture(picture);
  try {
    lastWritten_ = WriteCaptureFile(picture_, Edit1_->text().toStdString(), Edit2_->text().toStdString());
  } catch (const Exception& e) {
    PlaySystemSound("SystemHand");
    MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK);
  }
  if (context_) context_->RefreshList(true);
  LayoutPreview();
}

void TCapture::FolderButtonClick() {
  std::string chosen;
  if (folderHook_) {
    chosen = folderHook_(Edit1_->text().toStdString());
  } else {
    TFolderBrowse browse;
    browse.Title = "Output Directory";
    browse.Folder = Edit1_->text().toStdString();
    if (browse.Execute(this)) chosen = browse.Folder;
  }
  if (!chosen.empty()) Edit1_->setText(QString::fromStdString(CaptureFolderText(chosen)));
}

void TCapture::ZoomClick() { LayoutPreview(); }

void TCapture::LayoutPreview() {
  if (!ScrollBox1_) return;
  const QSize area = ScrollBox1_->viewport()->size();
  const TCapturePreviewLayout l = CapturePreviewLayoutFor(Zoom(), picture_.size(), area);
  QWidget* content = ScrollBox1_->widget();
  const Qt::ScrollBarPolicy policy = l.scrolling ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  ScrollBox1_->setHorizontalScrollBarPolicy(policy);
  ScrollBox1_->setVerticalScrollBarPolicy(policy);
  ScrollBox1_->horizontalScrollBar()->setValue(0);
  ScrollBox1_->verticalScrollBar()->setValue(0);
  if (l.aspect) {
    Image1_->hide();
    content->resize(area);
    ImageAspect1_->setGeometry(QRect(QPoint(0, 0), area));
    ImageAspect1_->show();
  } else {
    ImageAspect1_->hide();
    Image1_->setGeometry(QRect(QPoint(0, 0), l.size));
    content->resize(l.scrolling ? l.size.expandedTo(QSize(1, 1)) : area);
    Image1_->setVisible(!picture_.isNull());
    Image1_->update();
  }
}

}  // namespace lumeno

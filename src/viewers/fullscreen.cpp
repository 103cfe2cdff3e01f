#include "viewers/fullscreen.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "platform/gui/qtbitmap.h"

namespace lumeno {

namespace {

constexpr int kPanelWidth = 274;
constexpr int kPanelHeight = 15;
constexpr int kButtonWidth = 53;
constexpr int kButtonHeight = 15;

// The slide show's decoder: true colour, integer DCT, Floyd-Steinberg
// dither, smoothing on, two-pass, not grey-scale.
TDecodeOptions slideShowDecodeOptions() {
  TDecodeOptions options;
  options.jpegColors = TNumOfColors::TrueColor;
  options.jpegGray = false;
  options.jpegDither = TDither::FS;
  return options;
}

QSize primaryScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(1024, 768);
}

}  // namespace

int NextEntry(int index, int count) {
  if (count <= 0 || index < 0 || index + 1 >= count) return 0;
  return index + 1;
}

int PreviousEntry(int index, int count) {
  if (count <= 0) return 0;
  if (index <= 0 || index >= count) return count - 1;
  return index - 1;
}

TBitmap MissingFileIcon() {
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A sheet of paper with a folded corner, crossed out.
    QPainterPath sheet;
    sheet.moveTo(7, 2);
    sheet.lineTo(19, 2);
    sheet.lineTo(26, 9);
    sheet.lineTo(26, 30);
    sheet.lineTo(7, 30);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(19, 2, 19, 9);
    p.drawLine(19, 9, 26, 9);
    p.setPen(QPen(QColor(220, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(9, 12, 24, 27);
    p.drawLine(24, 12, 9, 27);
  }
  return FromQImage(image, TPixelFormat::pf24bit);
}

// ---- The two views

TFullscreenAspect::TFullscreenAspect(QWidget* parent) : TImageAspect(parent) {
  auto base = Picture().OnChange;
  Picture().OnChange = [this, base] {
    prepared_ = QImage();
    if (base) base();
  };
}

void TFullscreenAspect::paintEvent(QPaintEvent* event) {
  const TGraphic* graphic = Picture().Graphic();
  if (!prepared_.isNull() && graphic && !graphic->Empty()) {
    const TRect r = FitRect(width(), height(), graphic->Width(), graphic->Height());
    if (QSize(r.Width(), r.Height()) == prepared_.size()) {
      QPainter painter(this);
      painter.drawImage(QPoint(r.Left, r.Top), prepared_);
      return;
    }
  }
  TImageAspect::paintEvent(event);
}

TFullscreenImage::TFullscreenImage(QWidget* parent) : TProImage(parent) {
  SetCenter(true);
  auto base = Picture().OnChange;
  Picture().OnChange = [this, base] {
    prepared_ = QImage();
    if (base) base();
  };
}

void TFullscreenImage::paintEvent(QPaintEvent* event) {
  const TGraphic* graphic = Picture().Graphic();
  if (!prepared_.isNull() && graphic && QSize(graphic->Width(), graphic->Height()) == prepared_.size()) {
    QPainter painter(this);
    painter.drawImage(QPoint((width() - prepared_.width()) / 2, (height() - prepared_.height()) / 2), prepared_);
    return;
  }
  TProImage::paintEvent(event);
}

// ---- The window

TFullscreenform::TFullscreenform(TSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      settings_(settings),
      screen_(primaryScreenSize()) {
  setObjectName("Fullscreenform");
  setWindowTitle("Lumeno");
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  black.setColor(QPalette::WindowText, Qt::white);
  setPalette(black);
  setAutoFillBackground(true);
  setGeometry(0, 0, screen_.width(), screen_.height());

  ImageAspect1 = new TFullscreenAspect(this);
  ImageAspect1->setObjectName("ImageAspect1");
  ImageAspect1->SetAutoSize(false);
  Image1 = new TFullscreenImage(this);
  Image1->setObjectName("Image1");

  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  Label1->setWordWrap(true);
  Label1->setAutoFillBackground(false);
  Label1->setAttribute(Qt::WA_TranslucentBackground);
  Label1->setTextFormat(Qt::PlainText);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedSize(kPanelWidth, kPanelHeight);
  QPalette panel = black;
  panel.setColor(QPalette::Window, QColor(48, 48, 48));
  panel.setColor(QPalette::Button, QColor(48, 48, 48));
  panel.setColor(QPalette::ButtonText, Qt::white);
  Panel1->setPalette(panel);
  Panel1->setAutoFillBackground(true);
  int left = 1;
  QFont small = font();
  small.setPixelSize(10);
  auto button = [&](const char* name, const QString& caption, const QString& hint, void (TFullscreenform::*handler)()) {
    auto* b = new QToolButton(Panel1);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFont(small);
    b->setGeometry(left, 0, kButtonWidth, kButtonHeight);
    left += kButtonWidth + 1;
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, handler);
    return b;
  };
  PrevButton = button("PrevButton", "< Prev", "Previous Image", &TFullscreenform::PrevClick);
  NextButton = button("NextButton", "Next >", "Next Image", &TFullscreenform::NextClick);
  PauseButton = button("PauseButton", "Pause", "Pause/Resume Slide Show", &TFullscreenform::PauseClick);
  HideButton = button("HideButton", "Hide", "Hide Controls", &TFullscreenform::HideClick);
  CloseButton = button("CloseButton", "Close", "End Slide Show", &TFullscreenform::EndClick);
  Panel1->hide();

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  NextImage1 = PopupMenu1->addAction("&Next Image", this, &TFullscreenform::NextClick);
  PreviousImage1 = PopupMenu1->addAction("&Previous Image", this, &TFullscreenform::PrevClick);
  PopupMenu1->addSeparator();
  PauseSlideShow1 = PopupMenu1->addAction("P&ause Slide Show", this, &TFullscreenform::PauseClick);
  PopupMenu1->addSeparator();
  HideControls1 = PopupMenu1->addAction("&Hide Controls", this, &TFullscreenform::HideClick);
  EndSlideShow1 = PopupMenu1->addAction("&End Slide Show", this, &TFullscreenform::EndClick);
  for (QWidget* w : std::initializer_list<QWidget*>{ImageAspect1, Image1, Label1}) {
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& p) { PopupMenu1->exec(w->mapToGlobal(p)); });
    w->installEventFilter(this);
  }
  setContextMenus(true);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TFullscreenform::Timer1Timer);

  Image5 = MissingFileIcon();
  SetDecodeAhead(true);
}

TFullscreenform::~TFullscreenform() = default;

void TFullscreenform::SetDecodeAhead(bool on) {
  if (on == bool(decodeAhead_)) return;
  if (on) decodeAhead_ = std::make_unique<TDecodeAhead>(slideShowDecodeOptions(), screen_, 2);
  else decodeAhead_.reset();
}

void TFullscreenform::resizeEvent(QResizeEvent*) {
  ImageAspect1->setGeometry(rect());
  Image1->setGeometry(rect());
  placeLabel();
}

void TFullscreenform::placeLabel() {
  const int h = Label1->text().isEmpty() ? 0 : Label1->heightForWidth(width());
  Label1->setGeometry(0, height() - h, width(), h);
}

void TFullscreenform::setContextMenus(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{ImageAspect1, Image1, Label1})
    w->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void TFullscreenform::updatePauseTexts() {
  const bool running = Timer1->isActive();
  PauseButton->setText(running ? "Pause" : "Resume");
  PauseSlideShow1->setText(running ? "P&ause Slide Show" : "&Resume Slide Show");
}

void TFullscreenform::updateHideText() {
  HideControls1->setText(Panel1->isVisible() ? "&Hide Controls" : "&Show Controls");
}

// ---- The display step

void TFullscreenform::fit(TPreparedPicture prepared) {
  if (!prepared.bitmap) prepared = PreparePicture(std::make_unique<TBitmap>(Image5), screen_);
  if (prepared.natural) {
    Image1->Picture().SetGraphic(std::move(prepared.bitmap));
    Image1->SetPrepared(std::move(prepared.painted));
  } else {
    ImageAspect1->Picture().SetGraphic(std::move(prepared.bitmap));
    ImageAspect1->SetPrepared(std::move(prepared.painted));
  }
}

void TFullscreenform::loadAndFit(int index) {
  Image1->Picture().Clear();
  ImageAspect1->Picture().Clear();
  const QString path = source_->EntryPath(index);
  const QFileInfo file(path);
  if (file.exists()) {
    QString text = path;
    TPreparedPicture prepared = decodeAhead_ ? decodeAhead_->Take(path.toStdString())
                                             : DecodeAndPrepare(path.toStdString(), slideShowDecodeOptions(), screen_);
    if (source_->ShowDescription() && source_->HasDescription(index))
      text += "\n" + source_->EntryDescription(index);
    Label1->setText(text);
    // An entry that cannot be read shows the missing-file icon with its path.
    fit(std::move(prepared));
  } else {
    Label1->setText(path + " NOT FOUND!!");
    fit({});
  }
  placeLabel();
}

void TFullscreenform::showWindow() {
  // Raised only as it appears: raising it on every step would bury its own
  // context menu while a show runs.
  if (isVisible()) return;
  show();
  raise();
  activateWindow();
}

void TFullscreenform::wantAround(std::initializer_list<int> indices) {
  if (!decodeAhead_ || !source_ || source_->EntryCount() == 0) return;
  std::vector<std::string> wanted;
  for (int index : indices) wanted.push_back(source_->EntryPath(index).toStdString());
  decodeAhead_->Want(wanted);
}

void TFullscreenform::DisplayStep() {
  if (!source_) return;
  const int count = source_->EntryCount();
  if (count == 0) return;
  singleImage_ = false;
  setContextMenus(true);
  int index = source_->CurrentIndex();
  if (index < 0 || index >= count) index = 0;
  loadAndFit(index);
  source_->SetCurrentIndex(NextEntry(index, count));
  showWindow();
  const int next = source_->CurrentIndex();
  // Stepping by hand may go back: the entry before the one on screen is then
  // the next most likely.
  if (slideShowRunning) wantAround({next});
  else wantAround({next, PreviousEntry(index, count)});
}

bool TFullscreenform::ShowSingleImage(const TPicture& picture, const QString& fileName) {
  slideShowRunning = false;
  singleImage_ = true;
  setContextMenus(false);
  if (picture.Height() == 0) return false;
  Label1->setText(fileName);
  Image1->Picture().Clear();
  ImageAspect1->Picture().Clear();
  showWindow();
  if (ShownAtNaturalSize(picture.Width(), picture.Height(), screen_)) Image1->Picture().Assign(picture);
  else ImageAspect1->Picture().Assign(picture);
  placeLabel();
  return true;
}

// ---- Handlers

void TFullscreenform::Timer1Timer() {
  if (!slideShowRunning) {
    Timer1->stop();
    return;
  }
  // A tick after Prev goes on from the entry on screen, as Next does.
  NextClick();
}

void TFullscreenform::NextClick() {
  if (singleImage_ || !source_ || source_->EntryCount() == 0) return;
  const int count = source_->EntryCount();
  if (backward) source_->SetCurrentIndex(NextEntry(source_->CurrentIndex(), count));
  forward = true;
  backward = false;
  DisplayStep();
}

void TFullscreenform::PrevClick() {
  if (singleImage_ || !source_ || source_->EntryCount() == 0) return;
  const int count = source_->EntryCount();
  int index = source_->CurrentIndex();
  if (index < 0 || index >= count) index = 0;
  // Back onto the entry on screen first, then one more: the entry before it.
  if (forward) index = PreviousEntry(index, count);
  backward = true;
  forward = false;
  index = PreviousEntry(index, count);
  showWindow();
  loadAndFit(index);
  // The index stays on the entry shown, which is where Next expects it.
  source_->SetCurrentIndex(index);
  wantAround({PreviousEntry(index, count), NextEntry(index, count)});
}

void TFullscreenform::PauseClick() {
  if (!slideShowRunning) return;
  if (Timer1->isActive()) Timer1->stop();
  else Timer1->start();
  updatePauseTexts();
}

void TFullscreenform::HideClick() {
  Panel1->setVisible(!Panel1->isVisible());
  updateHideText();
}

void TFullscreenform::EndClick() {
  Timer1->stop();
  Label1->hide();
  Image1->Picture().Clear();
  slideShowRunning = false;
  close();
}

void TFullscreenform::ImageClick() {
  if (slideShowRunning || !isVisible()) return;
  Label1->hide();
  Image1->Picture().Clear();
  slideShowRunning = false;
  close();
}

void TFullscreenform::ImageDblClick() {
  if (!isVisible()) return;
  EndClick();
}

// Escape leaves the whole screen, a preview or a running show alike: a
// borderless window covering everything must not need the mouse to go.
void TFullscreenform::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    EndClick();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TFullscreenform::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (mouse->button() == Qt::LeftButton && widget && widget->rect().contains(mouse->position().toPoint()))
      ImageClick();
  } else if (event->type() == QEvent::MouseButtonDblClick && watched != ImageAspect1) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      ImageDblClick();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFullscreenform::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Panel1->hide();
  Label1->setVisible(settings_.showname);
  if (slideShowRunning) {
    Panel1->move(width() - kPanelWidth, height() - kPanelHeight);
    Panel1->raise();
    forward = true;
    backward = false;
    Panel1->setVisible(source_ && source_->ShowControlPanel());
    updateHideText();
    updatePauseTexts();
  }
}

void TFullscreenform::closeEvent(QCloseEvent* event) {
  const bool wasVisible = isVisible();
  Timer1->stop();
  slideShowRunning = false;
  Panel1->hide();
  setContextMenus(true);
  singleImage_ = false;
  // Nothing more will be shown for now: the pictures decoded ahead go.
  if (decodeAhead_) decodeAhead_->Want({});
  event->accept();
  if (wasVisible) emit closed();
}

}  // namespace lumeno

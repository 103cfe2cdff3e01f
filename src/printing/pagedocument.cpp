#include "printing/pagedocument.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPrinter>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <cmath>

#include "printing/progressdlg.h"

namespace lumeno {

namespace {

class TPrinterJob : public TPrintJob {
 public:
  explicit TPrinterJob(QPrinter& printer) : printer_(printer) {}
  int CopyCount() const override { return printer_.copyCount(); }
  void SetCopyCount(int copies) override { printer_.setCopyCount(copies); }
  void Begin(const QString& title) override {
    printer_.setDocName(title);
    if (!painter_.begin(&printer_)) {
      const QString where = printer_.outputFileName().isEmpty() ? printer_.printerName() : printer_.outputFileName();
      if (where.isEmpty()) throw EPagePrinter("No printer is available");
      throw EPagePrinter(("Unable to start printing on " + where).toStdString());
    }
  }
  bool Active() const override { return painter_.isActive(); }
  void DrawPage(int, const QPicture& page) override { PlayRecording(painter_, page); }
  void NewPage() override {
    if (!printer_.newPage()) throw EPagePrinter("Unable to start a new page on the printer");
  }
  void End() override {
    if (painter_.isActive() && !painter_.end()) throw EPagePrinter("The printer could not finish the document");
  }
  void Abort() override {
    printer_.abort();
    if (painter_.isActive()) painter_.end();
  }

 private:
  QPrinter& printer_;
  QPainter painter_;
};

double lineSpacingFactor(TLineSpacing spacing) {
  switch (spacing) {
    case TLineSpacing::lsHalfSpace: return 0.5;
    case TLineSpacing::lsSingleSpace: return 1.0;
    case TLineSpacing::lsSingleAndAHalf: return 1.5;
    case TLineSpacing::lsDoubleSpace: return 2.0;
  }
  return 1.0;
}

int alignmentFlags(char alignment) {
  switch (alignment) {
    case '>': return Qt::AlignRight;
    case '^': return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

QString expandTabs(const QString& text, int tabSize) {
  QString out;
  for (const QChar c : text) {
    if (c == '\t') {
      do out += ' ';
      while (out.size() % tabSize != 0);
    } else {
      out += c;
    }
  }
  return out;
}

// A device that draws nothing and counts the image pixels that reach it.
class TImageCounter : public QPaintDevice {
 public:
  qint64 pixels = 0;
  QPaintEngine* paintEngine() const override { return &engine_; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 1200;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 100000;
    }
  }

 private:
  class TEngine : public QPaintEngine {
   public:
    explicit TEngine(TImageCounter& device) : QPaintEngine(AllFeatures), device_(device) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap& pixmap, const QRectF&) override {
      device_.pixels += qint64(pixmap.width()) * pixmap.height();
    }
    void drawImage(const QRectF&, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override {
      device_.pixels += qint64(image.width()) * image.height();
    }
    Type type() const override { return User; }

   private:
    TImageCounter& device_;
  };
  mutable TEngine engine_{*const_cast<TImageCounter*>(this)};
};

}  // namespace

qint64 ImagePixelsPlayed(const QPicture& page) {
  TImageCounter counter;
  QPainter painter(&counter);
  PlayRecording(painter, page);
  painter.end();
  return counter.pixels;
}

void PlayRecording(QPainter& painter, const QPicture& page) {
  const QPaintDevice* device = painter.device();
  painter.save();
  // A recording holds only the state it changed: it starts from a fresh
  // painter's pen and brush, whatever drew before it (the preview's paper).
  painter.setPen(QPen());
  painter.setBrush(Qt::NoBrush);
  painter.scale(double(page.logicalDpiX()) / device->logicalDpiX(), double(page.logicalDpiY()) / device->logicalDpiY());
  painter.drawPicture(0, 0, page);
  painter.restore();
}

std::unique_ptr<TPrintJob> MakePrinterJob(QPrinter& printer) { return std::make_unique<TPrinterJob>(printer); }

TPageDocument::TPageDocument(QPrinter* printer) : printer_(printer), font_("Courier New", 10) {
  if (!printer_) {
    ownPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_ = ownPrinter_.get();
  }
  headerFont_ = font_;
  footerFont_ = font_;
}

TPageDocument::~TPageDocument() {
  if (canvas_.isActive()) canvas_.end();
}

void TPageDocument::refuseWhilePrinting(const char* message) const {
  if (printing_) throw EPagePrinter(message);
}

// ---- Properties

void TPageDocument::SetMeasureUnit(TMeasureUnit unit) {
  if (unit == unit_) return;
  const double factor = UnitChangeFactor(unit_, unit);
  for (auto* margin : {&marginTop_, &marginBottom_, &marginLeft_, &marginRight_})
    if (*margin) **margin *= factor;
  pageBorderOffset_ *= factor;
  // The formats' empty entries take the old default width, so scale them first.
  if (!headerFormat_.isEmpty()) headerFormat_ = ScaleColumnFormat(headerFormat_, separator_, defaultColWidth_, factor);
  if (!footerFormat_.isEmpty()) footerFormat_ = ScaleColumnFormat(footerFormat_, separator_, defaultColWidth_, factor);
  if (!tableFormat_.isEmpty()) tableFormat_ = ScaleColumnFormat(tableFormat_, separator_, defaultColWidth_, factor);
  defaultColWidth_ *= factor;
  unit_ = unit;
}

void TPageDocument::SetFileName(const QString& value) {
  refuseWhilePrinting("Can't change FileName while printing");
  fileName_ = value;
}

void TPageDocument::SetPrintToFile(bool value) {
  refuseWhilePrinting("Can't change PrintToFile while printing");
  printToFile_ = value;
}

void TPageDocument::SetHeaderFormat(const QString& value) {
  headerFormat_ = NormaliseColumnFormat(value, separator_, defaultColWidth_);
}
void TPageDocument::SetFooterFormat(const QString& value) {
  footerFormat_ = NormaliseColumnFormat(value, separator_, defaultColWidth_);
}
void TPageDocument::SetTableFormat(const QString& value) {
  tableFormat_ = NormaliseColumnFormat(value, separator_, defaultColWidth_);
}

void TPageDocument::SetFriendlyHeader(const QString& value) {
  friendlyHeader_ = value;
  const TFriendlyText converted =
      ConvertFriendlyText(value, separator_, PrintableWidth(), fileName_, QDateTime::currentDateTime());
  SetHeader(converted.text);
  SetHeaderFormat(converted.format);
}

void TPageDocument::SetFriendlyFooter(const QString& value) {
  friendlyFooter_ = value;
  const TFriendlyText converted =
      ConvertFriendlyText(value, separator_, PrintableWidth(), fileName_, QDateTime::currentDateTime());
  SetFooter(converted.text);
  SetFooterFormat(converted.format);
}

double TPageDocument::MarginTop() const { return marginTop_.value_or(UnprintableOffsetY()); }
double TPageDocument::MarginBottom() const { return marginBottom_.value_or(UnprintableOffsetY()); }
double TPageDocument::MarginLeft() const { return marginLeft_.value_or(UnprintableOffsetX()); }
double TPageDocument::MarginRight() const { return marginRight_.value_or(UnprintableOffsetX()); }

void TPageDocument::SetMarginTop(double value) {
  refuseWhilePrinting("Unable to change top margin while printing");
  marginTop_ = value;
}
void TPageDocument::SetMarginBottom(double value) {
  refuseWhilePrinting("Unable to change bottom margin while printing");
  marginBottom_ = value;
}
void TPageDocument::SetMarginLeft(double value) {
  refuseWhilePrinting("Unable to change left margin while printing");
  marginLeft_ = value;
}
void TPageDocument::SetMarginRight(double value) {
  refuseWhilePrinting("Unable to change right margin while printing");
  marginRight_ = value;
}

TPrinterOrientation TPageDocument::Orientation() const {
  return printer_->pageLayout().orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                         : TPrinterOrientation::poPortrait;
}

void TPageDocument::SetOrientation(TPrinterOrientation value) {
  refuseWhilePrinting("Unable to change orientation while printing");
  printer_->setPageOrientation(value == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
}

// ---- Geometry

int TPageDocument::PixelsPerInchX() const { return printer_->logicalDpiX(); }
int TPageDocument::PixelsPerInchY() const { return printer_->logicalDpiY(); }

double TPageDocument::PageWidth() const {
  const QRect full = printer_->pageLayout().fullRectPixels(PixelsPerInchX());
  return FromInches(double(full.width()) / PixelsPerInchX(), unit_);
}

double TPageDocument::PageHeight() const {
  const QRect full = printer_->pageLayout().fullRectPixels(PixelsPerInchY());
  return FromInches(double(full.height()) / PixelsPerInchY(), unit_);
}

double TPageDocument::offsetOf(bool horizontal) const {
  if (printer_->fullPage()) return 0;
  const int dpi = horizontal ? PixelsPerInchX() : PixelsPerInchY();
  const QRect paint = printer_->pageLayout().paintRectPixels(dpi);
  return FromInches(double(horizontal ? paint.left() : paint.top()) / dpi, unit_);
}

double TPageDocument::UnprintableOffsetX() const { return offsetOf(true); }
double TPageDocument::UnprintableOffsetY() const { return offsetOf(false); }

int TPageDocument::XPixels(double length) const { return ToDevicePixels(length, unit_, PixelsPerInchX()); }
int TPageDocument::YPixels(double length) const { return ToDevicePixels(length, unit_, PixelsPerInchY()); }

QSize TPageDocument::RecordingSize() const {
  return {XPixels(PageWidth() - UnprintableOffsetX()), YPixels(PageHeight() - UnprintableOffsetY())};
}

QRect TPageDocument::MarginRect() const {
  const int left = XPixels(MarginLeft() - UnprintableOffsetX());
  const int top = YPixels(MarginTop() - UnprintableOffsetY());
  return {left, top, XPixels(PrintableWidth()), YPixels(PrintableHeight())};
}

// ---- Recording

QFont TPageDocument::printerFont(const QFont& font) const {
  // Point sizes are taken at the printer's resolution, so the recording
  // plays back at the same size on the printer and, scaled, in the preview.
  QFont f = font;
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
  f.setPixelSize(std::max(1, int(std::lround(points * PixelsPerInchY() / 72.0))));
  return f;
}

int TPageDocument::lineAdvance() const {
  const QFontMetrics metrics(printerFont(font_));
  return std::max(1, int(std::lround(metrics.lineSpacing() * lineSpacingFactor(lineSpacing_))));
}

void TPageDocument::BeginDoc() {
  if (printing_) EndDoc();
  lines_.clear();
  lineNumber_ = 1;
  pageNumber_ = 1;
  if (printToFile_) {
    textFile_ = std::make_unique<QSaveFile>(fileName_);
    if (!textFile_->open(QIODevice::WriteOnly | QIODevice::Text)) {
      const QString reason = textFile_->errorString();
      textFile_.reset();
      throw EPagePrinter(("Unable to create \"" + fileName_ + "\". " + reason).toStdString());
    }
    textStream_ = std::make_unique<QTextStream>(textFile_.get());
    printing_ = true;
    return;
  }
  pages_.clear();
  printing_ = true;
  startPage();
}

void TPageDocument::startPage() {
  current_ = std::make_unique<QPicture>();
  canvas_.begin(current_.get());
  canvas_.setBrush(Qt::NoBrush);
  canvas_.setFont(printerFont(font_));
  const QRect area = MarginRect();
  textY_ = area.top();
  if (!header_.isEmpty()) {
    const QFont font = printerFont(HeaderFont());
    drawHeaderOrFooter(ExpandPageTokens(header_, lineNumber_, pageNumber_, title_, QDateTime::currentDateTime()),
                       headerFormat_, font, area.top());
    textY_ += QFontMetrics(font).lineSpacing() * 3 / 2;
  }
  if (pageBorders_) {
    const int dx = XPixels(pageBorderOffset_), dy = YPixels(pageBorderOffset_);
    const QRect border = area.adjusted(-dx, -dy, dx, dy);
    canvas_.save();
    canvas_.setPen(QPen(Qt::black, std::max(1, PixelsPerInchX() / 100)));
    if (pageBorders_ & pbTop) canvas_.drawLine(border.topLeft(), QPoint(border.right() + 1, border.top()));
    if (pageBorders_ & pbBottom)
      canvas_.drawLine(QPoint(border.left(), border.bottom() + 1), QPoint(border.right() + 1, border.bottom() + 1));
    if (pageBorders_ & pbLeft) canvas_.drawLine(border.topLeft(), QPoint(border.left(), border.bottom() + 1));
    if (pageBorders_ & pbRight)
      canvas_.drawLine(QPoint(border.right() + 1, border.top()), QPoint(border.right() + 1, border.bottom() + 1));
    canvas_.restore();
  }
  if (OnNewPage) OnNewPage();
}

void TPageDocument::finishPage() {
  if (!footer_.isEmpty()) {
    const QFont font = printerFont(FooterFont());
    const QRect area = MarginRect();
    drawHeaderOrFooter(ExpandPageTokens(footer_, lineNumber_, pageNumber_, title_, QDateTime::currentDateTime()),
                       footerFormat_, font, area.bottom() + 1 - QFontMetrics(font).lineSpacing());
  }
  canvas_.end();
  current_->setBoundingRect(QRect(QPoint(0, 0), RecordingSize()));
  pages_.push_back(std::move(*current_));
  current_.reset();
}

void TPageDocument::drawHeaderOrFooter(const QString& text, const QString& format, const QFont& font, int y) {
  const QStringList segments = SplitSegments(text, separator_);
  const auto columns = ParseColumnFormat(format, separator_, defaultColWidth_);
  canvas_.save();
  canvas_.setFont(font);
  canvas_.setPen(Qt::black);
  const int height = QFontMetrics(font).lineSpacing();
  int x = MarginRect().left();
  for (qsizetype i = 0; i < segments.size(); ++i) {
    const TColumnFormat column = i < qsizetype(columns.size()) ? columns[std::size_t(i)]
                                                              : TColumnFormat{'<', defaultColWidth_};
    const int width = XPixels(column.width);
    canvas_.drawText(QRect(x, y, width, height), alignmentFlags(column.alignment) | Qt::AlignVCenter, segments[i]);
    x += width;
  }
  canvas_.restore();
}

void TPageDocument::NewPage() {
  if (!printing_) throw EPagePrinter("No document is being printed");
  if (printToFile_) {
    *textStream_ << '\f';
    ++pageNumber_;
    if (OnNewPage) OnNewPage();
    return;
  }
  finishPage();
  ++pageNumber_;
  startPage();
}

void TPageDocument::EndDoc() {
  if (!printing_) return;
  printing_ = false;
  if (textFile_) {
    textStream_->flush();
    textStream_.reset();
    const bool committed = textFile_->commit();
    const QString reason = textFile_->errorString();
    textFile_.reset();
    if (!committed) throw EPagePrinter(("Unable to write \"" + fileName_ + "\". " + reason).toStdString());
    return;
  }
  finishPage();
  PagesChanged();
}

// ---- Text layer

void TPageDocument::ensureRoom(int height) {
  const QRect area = MarginRect();
  int bottom = area.bottom() + 1;
  if (!footer_.isEmpty()) bottom -= QFontMetrics(printerFont(FooterFont())).lineSpacing() * 3 / 2;
  // A line taller than the whole page goes where it is rather than asking for
  // new pages for ever.
  const int top = MarginRect().top();
  if (textY_ + height > bottom && textY_ > top + height) NewPage();
}

void TPageDocument::advanceLine(int height) {
  textY_ += height;
  ++lineNumber_;
  if (OnNewLine) OnNewLine();
}

void TPageDocument::WriteLine(const QString& text) {
  if (!printing_) throw EPagePrinter("No document is being printed");
  lines_ << text;
  const QString expanded = expandTabs(text, tabSize_);
  if (printToFile_) {
    *textStream_ << expanded << '\n';
    ++lineNumber_;
    if (OnNewLine) OnNewLine();
    return;
  }
  const QFont font = printerFont(font_);
  const QFontMetrics metrics(font);
  const QRect area = MarginRect();
  // Break at spaces where the line is wider than the printable width; a word
  // wider than the line is cut where it no longer fits.
  QStringList pieces;
  if (!wordWrap_ || metrics.horizontalAdvance(expanded) <= area.width()) {
    pieces << expanded;
  } else {
    QString rest = expanded;
    while (!rest.isEmpty()) {
      int fit = 0;
      while (fit < rest.size() && metrics.horizontalAdvance(rest.left(fit + 1)) <= area.width()) ++fit;
      if (fit >= rest.size()) {
        pieces << rest;
        break;
      }
      int cut = int(rest.lastIndexOf(' ', fit));
      if (cut <= 0) cut = std::max(1, fit);
      pieces << rest.left(cut);
      rest = rest.mid(cut);
      while (rest.startsWith(' ')) rest.remove(0, 1);
    }
  }
  const int flags = alignment_ == TTextAlignment::taRightJustify ? Qt::AlignRight
                    : alignment_ == TTextAlignment::taCenter     ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft;
  const int advance = lineAdvance();
  for (const QString& piece : pieces) {
    ensureRoom(metrics.height());
    canvas_.setFont(font);
    canvas_.setPen(Qt::black);
    canvas_.drawText(QRect(area.left(), textY_, area.width(), metrics.height()), flags | Qt::AlignTop, piece);
    advanceLine(advance);
  }
}

void TPageDocument::WriteTableLine(const QString& text) {
  if (!printing_) throw EPagePrinter("No document is being printed");
  lines_ << text;
  const QStringList cells = SplitSegments(text, separator_);
  if (printToFile_) {
    *textStream_ << cells.join('\t') << '\n';
    ++lineNumber_;
    if (OnNewLine) OnNewLine();
    return;
  }
  const auto columns = ParseColumnFormat(tableFormat_, separator_, defaultColWidth_);
  const QFont font = printerFont(font_);
  const QFontMetrics metrics(font);
  const int height = std::max(metrics.height(), lineAdvance());
  ensureRoom(height);
  canvas_.setFont(font);
  int x = MarginRect().left();
  const int pad = std::max(1, PixelsPerInchX() / 50);  // a fiftieth of an inch inside each cell
  for (qsizetype i = 0; i < cells.size(); ++i) {
    const TColumnFormat column = i < qsizetype(columns.size()) ? columns[std::size_t(i)]
                                                              : TColumnFormat{'<', defaultColWidth_};
    const int width = XPixels(column.width);
    const QRect cell(x, textY_, width, height);
    canvas_.setPen(Qt::black);
    canvas_.drawText(QRect(x + pad, textY_ + (height - metrics.height()) / 2, width - 2 * pad, metrics.height()),
                     alignmentFlags(column.alignment) | Qt::AlignTop, cells[i]);
    if (tableGrid_) canvas_.drawRect(cell);
    x += width;
  }
  advanceLine(height);
}

void TPageDocument::WriteLines() {
  const QStringList lines = lines_;
  BeginDoc();
  for (const QString& line : lines) WriteLine(line);
  EndDoc();
}

// ---- Printing

bool TPageDocument::Print() {
  // Pages already going out (Print reached again from the message pump).
  if (sending_) return false;
  if (printing_) EndDoc();
  if (pages_.empty()) return true;
  const int count = PageCount();
  int first = 1, last = count;
  if (printer_->printRange() == QPrinter::PageRange && printer_->fromPage() > 0) {
    first = std::min(printer_->fromPage(), count);
    last = std::clamp(printer_->toPage() > 0 ? printer_->toPage() : count, first, count);
  }
  std::unique_ptr<TPrintJob> ownJob;
  TPrintJob* job = job_.get();
  if (!job) {
    ownJob = MakePrinterJob(*printer_);
    job = ownJob.get();
  }

  sending_ = true;
  const int savedCopies = job->CopyCount();
  job->SetCopyCount(1);
  cancelled_ = false;
  const int inRange = last - first + 1;
  const int total = copies_ * inRange;
  // Closes the progress window and gives the printer its copy count back,
  // however the loop ends.
  struct Finally {
    TPageDocument& doc;
    TPrintJob& job;
    int copies;
    ~Finally() {
      doc.sending_ = false;
      doc.progress_.reset();
      if (!job.Active()) job.SetCopyCount(copies);
    }
  } finally{*this, *job, savedCopies};
  if (showProgress_ && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    progress_ = std::make_unique<TPPPrnPrgDlg>();
    progress_->setWindowTitle(title_);
    progress_->Label1->setText(progressMessage_.isEmpty() ? QString("Sending Pages To Printer") : progressMessage_);
    progress_->ProgressBar1->setRange(0, total);
    progress_->ProgressBar1->setValue(0);
    progress_->CancelButton->setEnabled(showCancel_);
    progress_->CancelButton->setVisible(showCancel_);
    progress_->OnCancel = [this] { CancelPrinting(); };
    progress_->show();
  }

  int printed = 0;
  auto printOne = [&](int page) {
    if (progress_ && showCancel_) QCoreApplication::processEvents();
    if (cancelled_) throw ECancelPrinting("Printing Cancelled");
    if (progress_) {
      progress_->Label2->setText(TPPPrnPrgDlg::PageText(page, first, inRange, copies_));
      progress_->ProgressBar1->setValue(printed + 1);
    }
    job->DrawPage(page, pages_[std::size_t(page - 1)]);
    if (++printed < total) job->NewPage();
  };
  try {
    job->Begin(title_);
    if (collate_) {
      for (int copy = 0; copy < copies_; ++copy)
        for (int page = first; page <= last; ++page) printOne(page);
    } else {
      for (int page = first; page <= last; ++page)
        for (int copy = 0; copy < copies_; ++copy) printOne(page);
    }
    job->End();
    return true;
  } catch (const ECancelPrinting&) {
    if (job->Active()) {
      if (abortOnCancel_)
        job->Abort();
      else
        job->End();
    }
    return false;
  } catch (...) {
    if (job->Active()) job->Abort();
    throw;
  }
}

}  // namespace lumeno

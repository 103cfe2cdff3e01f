#pragma once
// TPageDocument: the page printer's document without its preview. It records
// pages as QPictures against the printer's resolution (so the preview and the
// printout play the same recording), carries the text layer (lines, tables,
// headers and footers, print to file) and sends the pages to the printer with
// copies, collation, progress and cancelling. TPagePrinter (pageprinter.h)
// adds the preview; the headless print mode uses the document alone.
#include <QFont>
#include <QPainter>
#include <QPicture>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/errors.h"
#include "printing/pagetext.h"

class QPrinter;
class QSaveFile;
class QTextStream;

namespace lumeno {

class TPPPrnPrgDlg;

// Printer errors: changing the page while recording, a preview page out of
// range, a printer that will not start a job.
class EPagePrinter : public Exception {
 public:
  using Exception::Exception;
};
class ECancelPrinting : public EPagePrinter {
 public:
  using EPagePrinter::EPagePrinter;
};

enum class TPrinterOrientation { poPortrait, poLandscape };
enum class TTextAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TLineSpacing { lsHalfSpace, lsSingleSpace, lsSingleAndAHalf, lsDoubleSpace };
enum TPageBorder : unsigned { pbTop = 1, pbBottom = 2, pbLeft = 4, pbRight = 8 };
using TPageBorders = unsigned;

// Where Print sends the pages: the printer, or a stand-in in tests.
class TPrintJob {
 public:
  virtual ~TPrintJob() = default;
  virtual int CopyCount() const = 0;
  virtual void SetCopyCount(int copies) = 0;
  // Starts the job; raises EPagePrinter when the printer refuses.
  virtual void Begin(const QString& title) = 0;
  virtual bool Active() const = 0;
  // Plays one recorded page (numbered from 1) at the printable origin.
  virtual void DrawPage(int pageNumber, const QPicture& page) = 0;
  virtual void NewPage() = 0;
  virtual void End() = 0;
  virtual void Abort() = 0;
};
// Plays a recorded page with one page pixel to one device pixel. A QPicture
// plays back scaled by the device's resolution over its own (so a page
// recorded in printer pixels would print many times too large); this undoes
// that scaling.
void PlayRecording(QPainter& painter, const QPicture& page);

// The pixels of the images that playing `page` draws. A recording can hold
// an image that its playback drops (Qt reads none back of more than its
// 128 MB image limit), which must not pass for a printed page.
qint64 ImagePixelsPlayed(const QPicture& page);

// The recorded pages, in page order.
using TPageList = std::vector<QPicture>;

// The job that prints on `printer`.
std::unique_ptr<TPrintJob> MakePrinterJob(QPrinter& printer);

class TPageDocument {
 public:
  // With no printer the document makes its own (high resolution, the
  // system's default printer or PDF output where there is none).
  explicit TPageDocument(QPrinter* printer = nullptr);
  virtual ~TPageDocument();
  TPageDocument(const TPageDocument&) = delete;
  TPageDocument& operator=(const TPageDocument&) = delete;

  QPrinter& Printer() { return *printer_; }
  // Tests: Print sends the pages here instead of to the printer (null: the printer).
  void SetPrintJob(std::unique_ptr<TPrintJob> job) { job_ = std::move(job); }

  // ---- Properties (lengths in MeasureUnit)
  TMeasureUnit MeasureUnit() const { return unit_; }
  void SetMeasureUnit(TMeasureUnit unit);
  bool AbortOnCancel() const { return abortOnCancel_; }
  void SetAbortOnCancel(bool value) { abortOnCancel_ = value; }
  TTextAlignment Alignment() const { return alignment_; }
  void SetAlignment(TTextAlignment value) { alignment_ = value; }
  bool AutoHeaderFont() const { return autoHeaderFont_; }
  void SetAutoHeaderFont(bool value) { autoHeaderFont_ = value; }
  bool AutoFooterFont() const { return autoFooterFont_; }
  void SetAutoFooterFont(bool value) { autoFooterFont_ = value; }
  bool Collate() const { return collate_; }
  void SetCollate(bool value) { collate_ = value; }
  int Copies() const { return copies_; }
  void SetCopies(int value) { copies_ = value < 1 ? 1 : value; }
  double DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(double value) { defaultColWidth_ = value; }
  QString FileName() const { return fileName_; }
  void SetFileName(const QString& value);
  QString Header() const { return header_; }
  void SetHeader(const QString& value) { header_ = value; }
  QString Footer() const { return footer_; }
  void SetFooter(const QString& value) { footer_ = value; }
  QString HeaderFormat() const { return headerFormat_; }
  void SetHeaderFormat(const QString& value);
  QString FooterFormat() const { return footerFormat_; }
  void SetFooterFormat(const QString& value);
  QString FriendlyHeader() const { return friendlyHeader_; }
  void SetFriendlyHeader(const QString& value);
  QString FriendlyFooter() const { return friendlyFooter_; }
  void SetFriendlyFooter(const QString& value);
  QFont Font() const { return font_; }
  void SetFont(const QFont& value) { font_ = value; }
  QFont HeaderFont() const { return autoHeaderFont_ ? font_ : headerFont_; }
  void SetHeaderFont(const QFont& value) { headerFont_ = value; }
  QFont FooterFont() const { return autoFooterFont_ ? font_ : footerFont_; }
  void SetFooterFont(const QFont& value) { footerFont_ = value; }
  // The document's text lines: those written since the document began, or
  // those set to be written by WriteLines.
  QStringList Lines() const { return lines_; }
  void SetLines(const QStringList& lines) { lines_ = lines; }
  TLineSpacing LineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(TLineSpacing value) { lineSpacing_ = value; }
  // Unset margins are the printer's unprintable offsets.
  double MarginTop() const;
  double MarginBottom() const;
  double MarginLeft() const;
  double MarginRight() const;
  void SetMarginTop(double value);
  void SetMarginBottom(double value);
  void SetMarginLeft(double value);
  void SetMarginRight(double value);
  TPrinterOrientation Orientation() const;
  void SetOrientation(TPrinterOrientation value);
  TPageBorders PageBorders() const { return pageBorders_; }
  void SetPageBorders(TPageBorders value) { pageBorders_ = value; }
  double PageBorderOffset() const { return pageBorderOffset_; }
  void SetPageBorderOffset(double value) { pageBorderOffset_ = value; }
  bool PrintToFile() const { return printToFile_; }
  void SetPrintToFile(bool value);
  QString ProgressMessage() const { return progressMessage_; }
  void SetProgressMessage(const QString& value) { progressMessage_ = value; }
  bool ShowCancel() const { return showCancel_; }
  void SetShowCancel(bool value) { showCancel_ = value; }
  bool ShowProgress() const { return showProgress_; }
  void SetShowProgress(bool value) { showProgress_ = value; }
  QString TableFormat() const { return tableFormat_; }
  void SetTableFormat(const QString& value);
  bool TableGrid() const { return tableGrid_; }
  void SetTableGrid(bool value) { tableGrid_ = value; }
  int TabSize() const { return tabSize_; }
  void SetTabSize(int value) { tabSize_ = value < 1 ? 1 : value; }
  QString Title() const { return title_; }
  void SetTitle(const QString& value) { title_ = value; }
  QChar TokenSeparator() const { return separator_; }
  void SetTokenSeparator(QChar value) { separator_ = value; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value) { wordWrap_ = value; }
  std::function<void()> OnNewLine;
  std::function<void()> OnNewPage;

  // ---- Page geometry, read from the printer
  int PixelsPerInchX() const;
  int PixelsPerInchY() const;
  double PageWidth() const;   // physical page, in MeasureUnit
  double PageHeight() const;
  double UnprintableOffsetX() const;  // the printer's offset of its printable area
  double UnprintableOffsetY() const;
  double PrintableWidth() const { return PageWidth() - MarginLeft() - MarginRight(); }
  double PrintableHeight() const { return PageHeight() - MarginTop() - MarginBottom(); }
  // Lengths in MeasureUnit as printer pixels (horizontal, vertical).
  int XPixels(double length) const;
  int YPixels(double length) const;
  // A page recording's size in printer pixels: the page less the offsets.
  QSize RecordingSize() const;
  // The margin rectangle in page-canvas pixels (the origin is the printable origin).
  QRect MarginRect() const;

  // ---- Recording
  void BeginDoc();
  void NewPage();
  void EndDoc();
  bool Printing() const { return printing_; }
  // The page being recorded; draw in printer pixels from the printable origin.
  QPainter& Canvas() { return canvas_; }
  int PageNumber() const { return pageNumber_; }
  int LineNumber() const { return lineNumber_; }
  int PageCount() const { return int(pages_.size()); }
  const QPicture& Page(int pageNumber) const { return pages_.at(std::size_t(pageNumber - 1)); }

  // ---- The text layer
  // One line of text at the current line, wrapped at the margins when
  // WordWrap is on, tabs expanded to TabSize; a new page when it is full.
  void WriteLine(const QString& text);
  // One table row: cells split at TokenSeparator, laid out by TableFormat.
  void WriteTableLine(const QString& text);
  // Records Lines as a whole document (or writes them to FileName).
  void WriteLines();

  // ---- Printing
  // Sends the recorded pages; true when done, false when cancelled. Raises
  // EPagePrinter when the printer fails.
  bool Print();
  // The Cancel button: printing stops before the next page.
  void CancelPrinting() { cancelled_ = true; }
  // The progress window while Print runs, else null.
  TPPPrnPrgDlg* ProgressDialog() const { return progress_.get(); }

 protected:
  // The recorded pages changed (the preview repaints).
  virtual void PagesChanged() {}

 private:
  void refuseWhilePrinting(const char* message) const;
  void startPage();
  void finishPage();
  void drawHeaderOrFooter(const QString& text, const QString& format, const QFont& font, int y);
  QFont printerFont(const QFont& font) const;
  int lineAdvance() const;
  void ensureRoom(int height);
  void advanceLine(int height);
  double offsetOf(bool horizontal) const;

  std::unique_ptr<QPrinter> ownPrinter_;
  QPrinter* printer_ = nullptr;
  std::unique_ptr<TPrintJob> job_;

  TMeasureUnit unit_ = TMeasureUnit::muInches;
  bool abortOnCancel_ = false;
  TTextAlignment alignment_ = TTextAlignment::taLeftJustify;
  bool autoHeaderFont_ = true;
  bool autoFooterFont_ = true;
  bool collate_ = true;
  int copies_ = 1;
  double defaultColWidth_ = 0;
  QString fileName_;
  QString header_, footer_, headerFormat_, footerFormat_, friendlyHeader_, friendlyFooter_;
  QFont font_;
  QFont headerFont_, footerFont_;
  QStringList lines_;
  TLineSpacing lineSpacing_ = TLineSpacing::lsSingleSpace;
  std::optional<double> marginTop_, marginBottom_, marginLeft_, marginRight_;
  TPageBorders pageBorders_ = 0;
  double pageBorderOffset_ = 0;
  bool printToFile_ = false;
  QString progressMessage_;
  bool showCancel_ = true;
  bool showProgress_ = true;
  QString tableFormat_;
  bool tableGrid_ = false;
  int tabSize_ = 8;
  QString title_;
  QChar separator_ = QChar(124);
  bool wordWrap_ = true;

  bool printing_ = false;
  bool cancelled_ = false;
  bool sending_ = false;  // Print is running
  int pageNumber_ = 0;
  int lineNumber_ = 0;
  int textY_ = 0;  // top of the next line, page-canvas pixels
  TPageList pages_;
  std::unique_ptr<QPicture> current_;
  QPainter canvas_;
  std::unique_ptr<QSaveFile> textFile_;
  std::unique_ptr<QTextStream> textStream_;
  std::unique_ptr<TPPPrnPrgDlg> progress_;
};

}  // namespace lumeno

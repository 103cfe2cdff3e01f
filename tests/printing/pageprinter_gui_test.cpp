// The page printer: recording, the errors while recording, unit changes,
// print to file, and the print loop (copies, collation, range, progress,
// cancel) through a recording stand-in for the printer.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "printing/pageprinter.h"
#include "printing/progressdlg.h"
#include "test_support.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace lumeno {
namespace {

// Records what Print asked of the printer.
struct TJobLog {
  std::vector<int> pages;  // page numbers in the order drawn
  std::vector<std::string> calls;
  int copyCount = 3;       // the printer's own copy count before printing
  int progressMaximum = -1;
  std::vector<std::string> pageLabels;
};

class TRecordingJob : public TPrintJob {
 public:
  TRecordingJob(TJobLog& log, TPageDocument& document) : log_(log), document_(document) {}
  int CopyCount() const override { return log_.copyCount; }
  void SetCopyCount(int copies) override {
    log_.copyCount = copies;
    log_.calls.push_back("copies " + std::to_string(copies));
  }
  void Begin(const QString& title) override {
    active_ = true;
    log_.calls.push_back("begin " + title.toStdString());
  }
  bool Active() const override { return active_; }
  void DrawPage(int pageNumber, const QPicture& page) override {
    EXPECT_EQ(page.data(), document_.Page(pageNumber).data());
    log_.pages.push_back(pageNumber);
    log_.calls.push_back("page " + std::to_string(pageNumber));
    if (TPPPrnPrgDlg* progress = document_.ProgressDialog()) {
      log_.progressMaximum = progress->ProgressBar1->maximum();
      log_.pageLabels.push_back(progress->Label2->text().toStdString());
    }
    if (onPage) onPage(pageNumber);
  }
  void NewPage() override { log_.calls.push_back("new page"); }
  void End() override {
    active_ = false;
    log_.calls.push_back("end");
  }
  void Abort() override {
    active_ = false;
    log_.calls.push_back("abort");
  }
  std::function<void(int)> onPage;

 private:
  TJobLog& log_;
  TPageDocument& document_;
  bool active_ = false;
};

// A PDF printer at 600 dpi, so no printer or display is needed.
struct PdfPrinter {
  PdfPrinter() : printer(QPrinter::HighResolution) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(dir.file("out.pdf").c_str());
  }
  test::TempDir dir;
  QPrinter printer;
};

void recordPages(TPageDocument& document, int count) {
  document.BeginDoc();
  for (int page = 1; page <= count; ++page) {
    if (page > 1) document.NewPage();
    document.Canvas().drawText(100, 100, QString("page %1").arg(page));
  }
  document.EndDoc();
}

class PagePrinterTest : public ::testing::Test {
 protected:
  PagePrinterTest() : pages(nullptr, &pdf.printer) {
    auto recording = std::make_unique<TRecordingJob>(log, pages);
    job = recording.get();
    pages.SetPrintJob(std::move(recording));
  }
  PdfPrinter pdf;
  TPagePrinter pages;
  TJobLog log;
  TRecordingJob* job = nullptr;
};

TEST_F(PagePrinterTest, DefaultsOfTheControl) {
  EXPECT_EQ(pages.MeasureUnit(), TMeasureUnit::muInches);
  EXPECT_FALSE(pages.AbortOnCancel());
  EXPECT_TRUE(pages.Collate());
  EXPECT_EQ(pages.Copies(), 1);
  EXPECT_TRUE(pages.GradientBackground());
  EXPECT_EQ(pages.LineSpacing(), TLineSpacing::lsSingleSpace);
  EXPECT_EQ(pages.ShadowOffset(), 5);
  EXPECT_TRUE(pages.ShowCancel());
  EXPECT_TRUE(pages.ShowMargins());
  EXPECT_TRUE(pages.ShowProgress());
  EXPECT_EQ(pages.TabSize(), 8);
  EXPECT_EQ(pages.TokenSeparator(), QChar(124));
  EXPECT_TRUE(pages.WordWrap());
  EXPECT_EQ(pages.ZoomLocation(), TZoomLocation::zlTopLeft);
  EXPECT_EQ(pages.ZoomPercent(), 25);
  EXPECT_EQ(pages.Font().family(), QString("Courier New"));
  EXPECT_EQ(pages.Font().pointSize(), 10);
  EXPECT_EQ(pages.DefaultColWidth(), 0.0);
  EXPECT_EQ(pages.PageBorderOffset(), 0.0);
  // Unset margins are the printer's unprintable offsets.
  EXPECT_DOUBLE_EQ(pages.MarginLeft(), pages.UnprintableOffsetX());
  EXPECT_DOUBLE_EQ(pages.MarginTop(), pages.UnprintableOffsetY());
}

TEST_F(PagePrinterTest, PagesRecordAgainstThePrinter) {
  EXPECT_EQ(pages.PixelsPerInchX(), 600);
  EXPECT_NEAR(pages.PageWidth(), 210.0 / 25.4, 0.01);
  EXPECT_NEAR(pages.PageHeight(), 297.0 / 25.4, 0.01);
  recordPages(pages, 3);
  EXPECT_EQ(pages.PageCount(), 3);
  EXPECT_FALSE(pages.Printing());
  const QSize recording = pages.RecordingSize();
  EXPECT_EQ(pages.Page(1).boundingRect(), QRect(QPoint(0, 0), recording));
  EXPECT_NEAR(recording.width(), (pages.PageWidth() - pages.UnprintableOffsetX()) * 600, 1.0);
  EXPECT_NEAR(recording.height(), (pages.PageHeight() - pages.UnprintableOffsetY()) * 600, 1.0);
  // Beginning again starts a new document.
  recordPages(pages, 1);
  EXPECT_EQ(pages.PageCount(), 1);
}

TEST_F(PagePrinterTest, MillimetreMarginsBecomePrinterPixels) {
  pages.SetMeasureUnit(TMeasureUnit::muMillimeters);
  pages.SetMarginLeft(25.4);
  EXPECT_EQ(pages.XPixels(pages.MarginLeft()), 600);
}

TEST_F(PagePrinterTest, ChangesRefusedWhileRecording) {
  struct Change {
    std::function<void()> apply;
    const char* message;
  };
  const Change changes[] = {
      {[&] { pages.SetOrientation(TPrinterOrientation::poLandscape); }, "Unable to change orientation while printing"},
      {[&] { pages.SetMarginTop(1); }, "Unable to change top margin while printing"},
      {[&] { pages.SetMarginBottom(1); }, "Unable to change bottom margin while printing"},
      {[&] { pages.SetMarginLeft(1); }, "Unable to change left margin while printing"},
      {[&] { pages.SetMarginRight(1); }, "Unable to change right margin while printing"},
      {[&] { pages.SetPrintToFile(true); }, "Can't change PrintToFile while printing"},
      {[&] { pages.SetFileName("x.txt"); }, "Can't change FileName while printing"},
  };
  pages.BeginDoc();
  for (const auto& change : changes) {
    try {
      change.apply();
      ADD_FAILURE() << "no error for: " << change.message;
    } catch (const EPagePrinter& e) {
      EXPECT_EQ(e.Message(), change.message);
    }
  }
  pages.EndDoc();
  EXPECT_EQ(pages.Orientation(), TPrinterOrientation::poPortrait);
  // Once the document is ended they are allowed again.
  pages.SetMarginLeft(1);
  pages.SetOrientation(TPrinterOrientation::poLandscape);
  EXPECT_EQ(pages.Orientation(), TPrinterOrientation::poLandscape);
  EXPECT_GT(pages.PageWidth(), pages.PageHeight());
}

TEST_F(PagePrinterTest, PreviewPageOutsideTheDocument) {
  recordPages(pages, 3);
  pages.SetPreviewPage(3);
  EXPECT_EQ(pages.PreviewPage(), 3);
  for (int bad : {0, 4, -1}) {
    try {
      pages.SetPreviewPage(bad);
      ADD_FAILURE() << bad;
    } catch (const EPagePrinter& e) {
      EXPECT_EQ(e.Message(), "PageNumber must be between 1 and3");
    }
  }
  EXPECT_EQ(pages.PreviewPage(), 3);
}

TEST_F(PagePrinterTest, UnitChangeConvertsEveryStoredLength) {
  pages.SetMarginTop(1.0);
  pages.SetMarginLeft(0.5);
  pages.SetPageBorderOffset(0.1);
  pages.SetDefaultColWidth(2.0);
  pages.SetTableFormat(">1|^|");
  pages.SetHeaderFormat("<0.5");
  pages.SetFooterFormat("^3");
  pages.SetMeasureUnit(TMeasureUnit::muMillimeters);
  EXPECT_DOUBLE_EQ(pages.MarginTop(), 25.4);
  EXPECT_DOUBLE_EQ(pages.MarginLeft(), 12.7);
  EXPECT_DOUBLE_EQ(pages.PageBorderOffset(), 2.54);
  EXPECT_DOUBLE_EQ(pages.DefaultColWidth(), 50.8);
  EXPECT_EQ(pages.TableFormat(), QString(">25.4|^50.8|<50.8"));
  EXPECT_EQ(pages.HeaderFormat(), QString("<12.7"));
  EXPECT_EQ(pages.FooterFormat(), QString("^76.2"));
  // An unset margin still follows the printer, now in millimetres.
  EXPECT_NEAR(pages.MarginBottom(), pages.UnprintableOffsetY(), 1e-9);
  pages.SetMeasureUnit(TMeasureUnit::muInches);
  EXPECT_NEAR(pages.MarginTop(), 1.0, 1e-12);
  EXPECT_EQ(pages.TableFormat(), QString(">1|^2|<2"));
}

TEST_F(PagePrinterTest, FriendlyHeaderSetsHeaderAndFormat) {
  pages.SetMeasureUnit(TMeasureUnit::muMillimeters);
  pages.SetMarginLeft(10);
  pages.SetMarginRight(10);
  pages.SetFriendlyHeader("&lPage &p&r&d");
  EXPECT_EQ(pages.Header(), "Page {$PAGE}|" + ShortDateText(QDateTime::currentDateTime()));
  // Two halves of the printable width (Qt's A4 is 595 x 842 points).
  const QString half = QString::number(pages.PrintableWidth() / 2, 'f', 2);
  EXPECT_NEAR(pages.PrintableWidth(), 190.0, 0.2);
  EXPECT_EQ(pages.HeaderFormat(), "<" + QString::number(half.toDouble(), 'g', 15) + "|>" +
                                      QString::number(half.toDouble(), 'g', 15));
  pages.SetFriendlyFooter("&c&i");
  EXPECT_EQ(pages.Footer(), QString("{$TITLE}"));
  EXPECT_EQ(pages.FooterFormat(),
            "^" + QString::number(QString::number(pages.PrintableWidth(), 'f', 2).toDouble(), 'g', 15));
}

TEST_F(PagePrinterTest, TextLinesFlowOntoNewPages) {
  int newPages = 0, newLines = 0;
  pages.OnNewPage = [&] { ++newPages; };
  pages.OnNewLine = [&] { ++newLines; };
  pages.SetFriendlyHeader("&lPage &p");
  pages.BeginDoc();
  for (int i = 0; i < 200; ++i) pages.WriteLine(QString("line %1\twith a tab").arg(i));
  pages.EndDoc();
  // 10-point lines on A4: about 66 a page, less the header.
  EXPECT_GE(pages.PageCount(), 3);
  EXPECT_LE(pages.PageCount(), 5);
  EXPECT_EQ(newPages, pages.PageCount());
  EXPECT_EQ(newLines, 200);
  EXPECT_EQ(pages.Lines().size(), 200);
  EXPECT_EQ(pages.LineNumber(), 201);
}

TEST_F(PagePrinterTest, TextPagePreview) {
  pages.SetFriendlyHeader("&lPage &p&c&i&r&d");
  pages.SetFriendlyFooter("&cPage &p");
  pages.SetTitle("Report");
  pages.SetTableFormat("<1.5|>1|^2");
  pages.SetTableGrid(true);
  pages.SetPageBorders(pbTop | pbBottom | pbLeft | pbRight);
  pages.SetPageBorderOffset(0.05);
  pages.BeginDoc();
  pages.WriteLine("A line long enough to be wrapped at the right margin of the page, because it goes on and on "
                  "and on past the width of the paper.");
  pages.WriteTableLine("Name|Size|Kind");
  pages.WriteTableLine("holiday.gif|12 KB|GIF");
  pages.EndDoc();
  pages.resize(700, 900);
  pages.SetZoomPercent(75);
  pages.show();
  // The preview shows the header, the text and the table on white paper.
  const QImage shot = pages.viewport()->grab().toImage();
  const QRect paper = pages.PaperRect();
  int dark = 0;
  for (int y = paper.top() + 2; y < std::min(shot.height(), paper.bottom() - 2); ++y)
    for (int x = paper.left() + 2; x < std::min(shot.width(), paper.right() - 2); ++x)
      if (qGray(shot.pixel(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 500);
  const QByteArray folder = qgetenv("LUMENO_SCREENSHOT_DIR");
  if (!folder.isEmpty()) shot.save(QString::fromUtf8(folder) + "/pageprinter_text.png");
}

// A page plays one page pixel to one device pixel and from a fresh painter
// state, whatever the device's resolution and whatever the painter drew with.
TEST_F(PagePrinterTest, RecordingsPlayAtTheirOwnSize) {
  pages.BeginDoc();
  // A black band drawn with the pen alone, then an outline around it: the
  // canvas starts without a brush, so the outline must not fill.
  pages.Canvas().setPen(QPen(Qt::black, 100, Qt::SolidLine, Qt::FlatCap));
  pages.Canvas().drawLine(100, 150, 300, 150);
  pages.Canvas().setPen(QPen(Qt::black, 1));
  pages.Canvas().drawRect(QRect(90, 90, 220, 120));
  pages.EndDoc();
  for (int dpi : {96, 600}) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(Qt::white);  // as the preview leaves it after the paper
    PlayRecording(painter, pages.Page(1));
    painter.end();
    EXPECT_EQ(image.pixel(150, 150), qRgb(0, 0, 0)) << dpi;
    EXPECT_EQ(image.pixel(299, 199), qRgb(0, 0, 0)) << dpi;
    EXPECT_EQ(image.pixel(301, 150), qRgb(255, 255, 255)) << dpi;
    EXPECT_EQ(image.pixel(95, 95), qRgb(255, 255, 255)) << dpi;
  }
}

TEST_F(PagePrinterTest, PrintToFileWritesTheLines) {
  const std::string target = pdf.dir.file("doc.txt");
  pages.SetFileName(QString::fromStdString(target));
  pages.SetPrintToFile(true);
  pages.SetLines({"first", "a\tb", "last"});
  pages.WriteLines();
  EXPECT_EQ(pages.PageCount(), 0);
  QFile file(QString::fromStdString(target));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("first\na       b\nlast\n"));
  // A file that cannot be made is an error, not silence.
  pages.SetFileName(QString::fromStdString(pdf.dir.file("missing/doc.txt")));
  EXPECT_THROW(pages.BeginDoc(), EPagePrinter);
  EXPECT_FALSE(pages.Printing());
}

struct OrderCase {
  bool collate;
  std::vector<int> order;
};

TEST_F(PagePrinterTest, CopiesAndCollationOrder) {
  const OrderCase cases[] = {{true, {1, 2, 3, 1, 2, 3}}, {false, {1, 1, 2, 2, 3, 3}}};
  for (const auto& c : cases) {
    log = TJobLog{};
    recordPages(pages, 3);
    pages.SetCopies(2);
    pages.SetCollate(c.collate);
    pages.SetTitle("Job");
    EXPECT_TRUE(pages.Print());
    EXPECT_EQ(log.pages, c.order);
    EXPECT_EQ(log.progressMaximum, 6);
    // One copy at a time from the printer; its own count back afterwards;
    // five page breaks between six pages.
    EXPECT_EQ(log.calls.front(), "copies 1");
    EXPECT_EQ(log.calls[1], "begin Job");
    EXPECT_EQ(log.calls.back(), "copies 3");
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "new page"), 5);
    EXPECT_EQ(log.pageLabels.front(), "Page 1 of 3 x 2 Copies");
    EXPECT_EQ(pages.ProgressDialog(), nullptr);  // freed when done
  }
}

TEST_F(PagePrinterTest, ProgressWindowTexts) {
  recordPages(pages, 2);
  pages.SetTitle("PagePrinter Testing");
  QString caption, status;
  bool cancelShown = false;
  job->onPage = [&](int) {
    caption = pages.ProgressDialog()->windowTitle();
    status = pages.ProgressDialog()->Label1->text();
    cancelShown = pages.ProgressDialog()->CancelButton->isVisibleTo(pages.ProgressDialog());
    const QByteArray folder = qgetenv("LUMENO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) pages.ProgressDialog()->grab().save(QString::fromUtf8(folder) + "/progress.png");
  };
  EXPECT_TRUE(pages.Print());
  EXPECT_EQ(caption, QString("PagePrinter Testing"));
  EXPECT_EQ(status, QString("Sending Pages To Printer"));
  EXPECT_TRUE(cancelShown);
  EXPECT_EQ(log.pageLabels, (std::vector<std::string>{"Page 1 of 2", "Page 2 of 2"}));

  log = TJobLog{};
  pages.SetProgressMessage("Printing the picture");
  pages.SetShowCancel(false);
  EXPECT_TRUE(pages.Print());
  EXPECT_EQ(status, QString("Printing the picture"));
  EXPECT_FALSE(cancelShown);

  // Without the progress window nothing is shown at all.
  log = TJobLog{};
  pages.SetShowProgress(false);
  job->onPage = [&](int) { EXPECT_EQ(pages.ProgressDialog(), nullptr); };
  EXPECT_TRUE(pages.Print());
  EXPECT_EQ(log.pages.size(), 2u);
}

TEST_F(PagePrinterTest, PrintRangeLimitedToThePages) {
  recordPages(pages, 3);
  pdf.printer.setPrintRange(QPrinter::PageRange);
  pdf.printer.setFromTo(2, 9);
  EXPECT_TRUE(pages.Print());
  EXPECT_EQ(log.pages, (std::vector<int>{2, 3}));
  // A range not starting at page 1 shows no count.
  EXPECT_EQ(log.pageLabels, (std::vector<std::string>{"Page 2", "Page 3"}));
}

struct CancelCase {
  bool abortOnCancel;
  const char* closing;
};

TEST_F(PagePrinterTest, CancelStopsBeforeTheNextPage) {
  const CancelCase cases[] = {{false, "end"}, {true, "abort"}};
  for (const auto& c : cases) {
    log = TJobLog{};
    recordPages(pages, 3);
    pages.SetAbortOnCancel(c.abortOnCancel);
    // The Cancel button pressed while page 2 goes out.
    job->onPage = [&](int page) {
      if (page == 2) pages.ProgressDialog()->CancelButton->click();
    };
    EXPECT_FALSE(pages.Print());
    EXPECT_EQ(log.pages, (std::vector<int>{1, 2}));
    EXPECT_EQ(log.calls[log.calls.size() - 2], c.closing);
    EXPECT_EQ(log.calls.back(), "copies 3");
    // The next print starts afresh.
    log = TJobLog{};
    job->onPage = nullptr;
    EXPECT_TRUE(pages.Print());
    EXPECT_EQ(log.pages.size(), 3u);
  }
}

TEST_F(PagePrinterTest, PrintWhilePrintingIsRefused) {
  recordPages(pages, 2);
  int nested = 0;
  job->onPage = [&](int) {
    if (nested++ == 0) {
      EXPECT_FALSE(pages.Print());
    }
  };
  EXPECT_TRUE(pages.Print());
  EXPECT_EQ(log.pages, (std::vector<int>{1, 2}));
  EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "begin "), 1);
}

TEST_F(PagePrinterTest, NoPagesPrintsNothing) {
  EXPECT_TRUE(pages.Print());
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(PagePrinterTest, PrinterThatFailsToStartIsAnError) {
  // The real printer job, writing into a folder that does not exist.
  pages.SetPrintJob(nullptr);
  pdf.printer.setOutputFileName(QString::fromStdString(pdf.dir.file("missing/out.pdf")));
  recordPages(pages, 1);
  EXPECT_THROW(pages.Print(), EPagePrinter);
  EXPECT_EQ(pages.ProgressDialog(), nullptr);
}

TEST_F(PagePrinterTest, ZoomToFitKeepsPageAndShadowInside) {
  pages.resize(400, 300);
  pages.show();
  pages.ZoomToFit();
  const QRect paper = pages.PaperRect();
  EXPECT_LE(paper.bottom() + pages.ShadowOffset(), pages.viewport()->height());
  EXPECT_GE(paper.bottom() + pages.ShadowOffset(), pages.viewport()->height() - 2 * kPreviewGap - 2);
  pages.resize(300, 900);
  pages.ZoomToFit();
  const QRect narrow = pages.PaperRect();
  EXPECT_LE(narrow.right() + pages.ShadowOffset(), pages.viewport()->width());
  EXPECT_GE(narrow.right() + pages.ShadowOffset(), pages.viewport()->width() - 2 * kPreviewGap - 2);
  EXPECT_EQ(FitZoomPercent(400 + 21, 1000, 400, 800, 5), 100);  // width decides
  EXPECT_EQ(FitZoomPercent(1000, 400 + 21, 400, 400, 5), 100);  // height decides
}

}  // namespace
}  // namespace lumeno

// The print dialog: the print command's refusals, the dialog's settings and
// controls, laying out again on scale, orientation and set-up, printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include "../data/hostile_files.h"
#include "controls/messages.h"
#include "convert/formatfunctions.h"
#include "fake_context.h"
#include "platform/gui/sounds.h"
#include "printing/pageprinter.h"
#include "printing/printcommands.h"
#include "printing/printdlg.h"
#include "test_support.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace lumeno {
namespace {

TBitmap solidPicture(int w, int h) {
  TBitmap bitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bitmap.SetPixel(x, y, TColor(0x2060C0 + x % 64));
  return bitmap;
}

// Saves a look at a window when LUMENO_SCREENSHOT_DIR names a folder.
void screenshot(QWidget& window, const char* name) {
  const QByteArray folder = qgetenv("LUMENO_SCREENSHOT_DIR");
  QApplication::processEvents();  // the scroll bars settle on the next layout pass
  if (!folder.isEmpty()) window.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

struct Messages {
  Messages() {
    SetMessageDlgHook([this](const std::string& text, TMsgDlgType type, int) {
      shown.push_back(text);
      types.push_back(type);
      return mrOk;
    });
    SetSystemSoundHook([this](const std::string& alias) { sounds.push_back(alias); });
  }
  ~Messages() {
    SetMessageDlgHook(nullptr);
    SetSystemSoundHook(nullptr);
  }
  std::vector<std::string> shown;
  std::vector<TMsgDlgType> types;
  std::vector<std::string> sounds;
};

class PrintDialogTest : public ::testing::Test {
 protected:
  PrintDialogTest() : printer(QPrinter::HighResolution) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(QString::fromStdString(dir.file("page.pdf")));
  }
  test::TempDir dir;
  QPrinter printer;
};

TEST_F(PrintDialogTest, SettingsAndControls) {
  Tprintdlg dialog(printer);
  dialog.SetPicture(solidPicture(800, 600));
  TPagePrinter& pages = *dialog.PagePrinter1;
  EXPECT_EQ(dialog.windowTitle(), QString("Print..."));
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(pages.MeasureUnit(), TMeasureUnit::muMillimeters);
  EXPECT_EQ(pages.MarginTop(), 4.0);
  EXPECT_EQ(pages.MarginBottom(), 4.0);
  EXPECT_EQ(pages.MarginLeft(), 7.0);
  EXPECT_EQ(pages.MarginRight(), 8.0);
  EXPECT_EQ(pages.DefaultColWidth(), 1.0);
  EXPECT_EQ(pages.FriendlyHeader(), QString("&f"));
  EXPECT_EQ(pages.Header(), QString(" "));  // no file name: one space
  EXPECT_EQ(pages.Title(), QString("PagePrinter Testing"));
  EXPECT_EQ(pages.ZoomPercent(), 23);
  EXPECT_EQ(dialog.RadioGroup1->title(), QString("Scale:"));
  EXPECT_EQ(dialog.ScaleButtons->checkedButton()->text(), QString("To Fit"));
  EXPECT_EQ(dialog.RadioGroup2->title(), QString("Orientation:"));
  EXPECT_EQ(dialog.OrientationButtons->checkedButton()->text(), QString("Portrait"));
  QStringList zooms;
  for (int i = 0; i < dialog.ListBox1->count(); ++i) zooms << dialog.ListBox1->item(i)->text();
  EXPECT_EQ(zooms, (QStringList{"500", "400", "300", "200", "100", "75", "50", "25", "10", "To Fit"}));
  EXPECT_EQ(dialog.ListBox1->currentItem()->text(), QString("To Fit"));
  EXPECT_EQ(dialog.PrintBtn->text(), QString("Print"));
  EXPECT_EQ(dialog.SetupBtn->text(), QString("Setup"));
  EXPECT_EQ(dialog.CancelBtn->text(), QString("Cancel"));
  EXPECT_EQ(dialog.Label1->text(), QString("1 of1"));
  EXPECT_EQ(pages.PageCount(), 1);
  EXPECT_EQ(pages.PreviewPage(), 1);
}

TEST_F(PrintDialogTest, ScaleAndOrientationLayOutAgain) {
  Tprintdlg dialog(printer);
  dialog.SetPicture(solidPicture(100, 50));
  TPagePrinter& pages = *dialog.PagePrinter1;
  const QRect margins = pages.MarginRect();
  const QRect fitted = dialog.PictureRect();
  EXPECT_EQ(fitted.width(), margins.width());  // a wide picture fills the width

  dialog.ScaleButtons->button(int(TPrintScale::OriginalSize))->click();
  // 100 x 50 at 96 dpi on a 300 dpi printer (312.5 x 156.25), at the top left of the margins.
  EXPECT_EQ(dialog.PictureRect(), QRect(margins.topLeft(), QSize(312, 156)));

  dialog.ScaleButtons->button(int(TPrintScale::Stretch))->click();
  EXPECT_EQ(dialog.PictureRect(), margins);

  dialog.ScaleButtons->button(int(TPrintScale::ToFit))->click();
  EXPECT_EQ(dialog.PictureRect(), fitted);
  const int pageCount = pages.PageCount();

  dialog.OrientationButtons->button(1)->click();
  EXPECT_EQ(pages.Orientation(), TPrinterOrientation::poLandscape);
  EXPECT_GT(pages.PageWidth(), pages.PageHeight());
  const QRect landscape = pages.MarginRect();
  EXPECT_GT(landscape.width(), margins.width());
  EXPECT_EQ(dialog.PictureRect().width(), landscape.width());  // 2:1 still fills the width
  EXPECT_EQ(pages.PageCount(), pageCount);
  EXPECT_EQ(pages.ZoomPercent(), 23);  // the preview keeps its zoom
  dialog.OrientationButtons->button(0)->click();
  EXPECT_EQ(pages.Orientation(), TPrinterOrientation::poPortrait);
  EXPECT_EQ(dialog.PictureRect(), fitted);
}

TEST_F(PrintDialogTest, PreviewZoomList) {
  Tprintdlg dialog(printer);
  dialog.SetPicture(solidPicture(300, 800));
  dialog.show();
  QApplication::processEvents();
  TPagePrinter& pages = *dialog.PagePrinter1;
  const int values[] = {500, 400, 300, 200, 100, 75, 50, 25, 10};
  for (int row = 0; row < 9; ++row) {
    dialog.ListBox1->setCurrentRow(row);
    EXPECT_EQ(pages.ZoomPercent(), values[row]);
  }
  dialog.ListBox1->setCurrentRow(9);  // "To Fit"
  const QRect paper = pages.PaperRect();
  EXPECT_LE(paper.bottom() + pages.ShadowOffset(), pages.viewport()->height());
  EXPECT_GE(paper.bottom() + pages.ShadowOffset(), pages.viewport()->height() - 2 * kPreviewGap - 2);
  screenshot(dialog, "printdlg_fit");
}

TEST_F(PrintDialogTest, SetupChangesThePaper) {
  Tprintdlg dialog(printer);
  dialog.SetPicture(solidPicture(800, 600));
  const QRect a4 = dialog.PagePrinter1->MarginRect();
  int asked = 0;
  SetPrinterSetupHook([&](QPrinter& chosen) {
    ++asked;
    EXPECT_EQ(&chosen, &printer);
    chosen.setPageSize(QPageSize(QPageSize::A5));
    return true;
  });
  dialog.ListBox1->setCurrentRow(4);  // 100
  dialog.SetupBtn->click();
  SetPrinterSetupHook(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dialog.PagePrinter1->ZoomPercent(), 100);
  // The page is laid out again for the new paper.
  EXPECT_LT(dialog.PagePrinter1->MarginRect().width(), a4.width());
  EXPECT_EQ(dialog.PictureRect().width(), dialog.PagePrinter1->MarginRect().width());
}

TEST_F(PrintDialogTest, PrintSendsThePageAndCloses) {
  Tprintdlg dialog(printer);
  dialog.SetPicture(solidPicture(64, 48));
  dialog.show();
  dialog.PrintBtn->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  QFile pdf(QString::fromStdString(dir.file("page.pdf")));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST_F(PrintDialogTest, PrinterFailureIsShown) {
  Messages messages;
  printer.setOutputFileName(QString::fromStdString(dir.file("missing/page.pdf")));
  Tprintdlg dialog(printer);
  dialog.SetPicture(solidPicture(64, 48));
  dialog.PrintBtn->click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.types[0], TMsgDlgType::mtError);
  EXPECT_NE(messages.shown[0].find("Unable to start printing"), std::string::npos) << messages.shown[0];
}

TEST(PrintCommand, RefusalsAndTheDialog) {
  TBrowserCommands commands;
  InstallPrintingCommands(commands);
  ASSERT_TRUE(commands.print);
  ASSERT_TRUE(commands.printSetup);
  Messages messages;
  test::TFakeBrowserContext browser;

  // No picture shown.
  browser.currentFile = "/pictures/empty.bmp";
  commands.print(browser, nullptr);
  EXPECT_EQ(messages.sounds, std::vector<std::string>{"SystemHand"});
  ASSERT_EQ(messages.shown, std::vector<std::string>{"Nothing to print"});
  EXPECT_EQ(messages.types[0], TMsgDlgType::mtError);

  // An icon file: nothing at all, even with a picture shown.
  browser.jpeg.Picture().Bitmap() = solidPicture(32, 32);
  for (const char* name : {"/p/a.ico", "/p/a.icl", "/p/a.DLL", "/p/a.exe", "/p/a.ocx"}) {
    browser.currentFile = name;
    commands.print(browser, nullptr);
  }
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), 0) << "no window for an icon file";

  // A picture: the dialog opens with it, laid out, modal.
  browser.currentFile = "/pictures/holiday.jpg";
  browser.jpeg.Picture().Bitmap() = solidPicture(800, 600);
  Tprintdlg* seen = nullptr;
  QTimer::singleShot(0, [&] {
    seen = qobject_cast<Tprintdlg*>(QApplication::activeModalWidget());
    if (!seen) return;
    EXPECT_EQ(seen->Picture().Width(), 800);
    EXPECT_EQ(seen->PagePrinter1->PageCount(), 1);
    screenshot(*seen, "printdlg_command");
    seen->CancelBtn->click();
  });
  commands.print(browser, nullptr);
  ASSERT_NE(seen, nullptr);
  EXPECT_FALSE(seen->isVisible());

  // The same dialog the next time; the editor's own picture goes in.
  const TBitmap edited = solidPicture(300, 800);
  Tprintdlg* again = nullptr;
  QTimer::singleShot(0, [&] {
    again = qobject_cast<Tprintdlg*>(QApplication::activeModalWidget());
    if (again) {
      EXPECT_EQ(again->Picture().Width(), 300);
      again->CancelBtn->click();
    }
  });
  commands.print(browser, &edited);
  EXPECT_EQ(again, seen);
  EXPECT_EQ(messages.shown.size(), 1u);
}

// The window's Print takes the current image, so a metafile whose header
// claims a huge size is refused with the size limit's message before it is
// drawn, as converting it is, and no dialog opens.
TEST(PrintCommand, AMetafileClaimingAHugeSizeIsRefusedBeforeItIsDrawn) {
  TBrowserCommands commands;
  InstallPrintingCommands(commands);
  Messages messages;
  test::TempDir dir;
  const std::string wmf = dir.file("huge.wmf");
  test::WriteFileBytes(wmf, hostile::WmfClaimingHugeSize(20000, 20000));
  test::TFakeBrowserContext browser;
  browser.currentFile = QString::fromStdString(wmf);
  LoadPicture(browser.metafile, *FormatRowOf(TImageFormat::Metafile), wmf, {});
  ASSERT_EQ(browser.metafile.Width(), 20000) << "the view holds it: only drawing it costs";
  bool dialogOpened = false;
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<Tprintdlg*>(QApplication::activeModalWidget())) {
      dialogOpened = true;
      dialog->CancelBtn->click();
    }
  });
  commands.print(browser, nullptr);
  EXPECT_FALSE(dialogOpened);
  EXPECT_EQ(messages.shown, std::vector<std::string>{PictureTooLargeMessage(20000, 20000, TDecodeLimits{})});
  EXPECT_EQ(messages.sounds, std::vector<std::string>{"SystemHand"});
}

}  // namespace
}  // namespace lumeno

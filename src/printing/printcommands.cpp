#include "printing/printcommands.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <ostream>

#include "core/browsercontext.h"
#include "controls/keptwindow.h"
#include "controls/messages.h"
#include "core/settings.h"
#include "convert/currentimage.h"
#include "convert/imageconvert.h"
#include "core/windowmodes.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"
#include "platform/gui/sounds.h"
#include "printing/pagedocument.h"
#include "printing/printdlg.h"

namespace lumeno {

namespace {

Tprintdlg& printDialog(QWidget* owner) {
  static TKeptWindow<Tprintdlg> dialog;
  return dialog.Get([owner] { return new Tprintdlg(ProgramPrinter(), owner); });
}

// A temporary file beside the target for the printer to write, renamed over
// the target only when the document is complete.
class TPdfTarget {
 public:
  explicit TPdfTarget(const QString& target) : target_(target) {
    QTemporaryFile file(QFileInfo(target).absolutePath() + "/." + QFileInfo(target).fileName() + ".XXXXXX");
    file.setAutoRemove(false);
    if (file.open()) temporary_ = file.fileName();
  }
  ~TPdfTarget() {
    if (!temporary_.isEmpty()) QFile::remove(temporary_);
  }
  const QString& Temporary() const { return temporary_; }
  bool Commit() {
    if (std::rename(QFile::encodeName(temporary_).constData(), QFile::encodeName(target_).constData()) != 0)
      return false;
    temporary_.clear();
    return true;
  }

 private:
  QString target_;
  QString temporary_;
};

}  // namespace

void PrintCommand(TBrowserContext& browser, const TBitmap* image) {
  if (!image && browser.CurrentFileClass() == fcIcons) return;
  TBitmap picture;
  try {
    if (image) picture = *image;
    else if (browser.HasPicture()) picture = CurrentImageBitmap(browser);
  } catch (const std::exception& e) {
    // A metafile too large to draw at its size, or one that draws too much.
    PlaySystemSound("SystemHand");
    MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    return;
  }
  if (picture.Empty()) {
    PlaySystemSound("SystemHand");
    MessageDlg("Nothing to print", TMsgDlgType::mtError, mbOK);
    return;
  }
  Tprintdlg& dialog = printDialog(browser.Window());
  dialog.SetPicture(picture);
  dialog.exec();
}

QPageSize PaperSize(const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
    const auto size = QPageSize::PageSizeId(id);
    if (size == QPageSize::Custom) continue;
    if (QPageSize::key(size).compare(wanted, Qt::CaseInsensitive) == 0 ||
        QPageSize::name(size).compare(wanted, Qt::CaseInsensitive) == 0)
      return QPageSize(size);
  }
  return {};
}

TPrintScale PrintScaleNamed(const std::string& name) {
  const std::vector<std::string>& names = PrintScaleNames();
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? TPrintScale::ToFit : TPrintScale(found - names.begin());
}

// The line has passed the mode's declaration: one file, a known paper and scale.
int RunPrintCommand(const TCommandLine& command, std::ostream& out, std::ostream& err) {
  const TPrintScale scale = PrintScaleNamed(command.Value("--scale", kDefaultPrintScale));
  const QPageSize paper = PaperSize(command.Value("--paper", kDefaultPaper));
  const bool toPdf = command.Has("--pdf");
  const std::string pdfName = command.Value("--pdf");

  const std::string& file = command.files.front();
  auto fail = [&](const std::string& reason) {
    err << "failed " << file << ": " << reason << "\n";
    out << "0 passed, 1 failed\n";
    return 1;
  };
  TBitmap picture;
  try {
    // Decoded as the browser shows it, with the saved JPEG options and size limit.
    TSettings saved;
    ReadSettings(saved);
    picture = DecodeImageFile(file, DecodeOptionsFor(saved));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (picture.Empty()) return fail("the picture is empty");

  std::unique_ptr<TPdfTarget> target;
  QString printerName;
  {
    // The printer closes its output file only when it is destroyed, so it
    // lives in this block and the PDF is renamed into place after it.
    QPrinter printer(QPrinter::HighResolution);
    if (toPdf) {
      const QString pdf = QString::fromStdString(pdfName);
      if (QFileInfo(pdf).isDir()) return fail(pdfName + " is a folder");
      target = std::make_unique<TPdfTarget>(pdf);
      if (target->Temporary().isEmpty()) return fail("cannot write in the folder of " + pdfName);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setResolution(1200);
      printer.setOutputFileName(target->Temporary());
    } else {
      const QPrinterInfo standard = QPrinterInfo::defaultPrinter();
      if (standard.isNull()) return fail("no printer is available (use --pdf OUT.pdf to write a PDF file)");
      printer.setPrinterName(standard.printerName());
    }
    printer.setPageSize(paper);
    printer.setPageOrientation(command.Has("--landscape") ? QPageLayout::Landscape : QPageLayout::Portrait);
    printerName = printer.printerName();
    try {
      TPageDocument document(&printer);
      ApplyPrintDialogSettings(document);
      document.SetShowProgress(false);
      LayOutPicturePage(document, picture, scale);
      if (!document.Print()) return fail("printing was cancelled");
    } catch (const std::exception& e) {
      return fail(e.what());
    }
  }
  if (target && !target->Commit()) return fail("cannot write " + pdfName);
  out << "printed " << file << " -> " << (toPdf ? pdfName : printerName.toStdString()) << "\n";
  out << "1 passed, 0 failed\n";
  return 0;
}

void InstallPrintingCommands(TBrowserCommands& commands) {
  commands.print = [](TBrowserContext& browser, const TBitmap* image) { PrintCommand(browser, image); };
  commands.printSetup = [](TBrowserContext& browser) { ShowPrinterSetup(ProgramPrinter(), browser.Window()); };
}

void RegisterPrintingCommands() {
  TCommandLineMode mode = DeclaredWindowMode("--print");
  mode.runHeadless = RunPrintCommand;
  RegisterCommandLineMode(std::move(mode));
}

}  // namespace lumeno

// The slide-show dialog: its enabling, the list operations, Preview and
// Start driving the full-screen window, the delay, the options kept as
// settings, and the command-line modes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include "core/commandmodes.h"
#include "fake_context.h"
#include "fullscreen_support.h"
#include "platform/registry.h"
#include "test_support.h"
#include "viewers/fullscreenviewer.h"
#include "viewers/slideshow.h"
#include "viewers/ssf.h"

namespace lumeno {
namespace {

using test::TempDir;

struct SlideShowTest : ::testing::Test {
  TempDir dir;
  TSettings settings;
  TFullscreenform form{settings};
  Tslidedlg dialog{settings, form};

  void TearDown() override { form.close(); }

  QStringList pictures(int count) {
    QStringList files;
    for (int i = 0; i < count; ++i)
      files << QString::fromStdString(
          test::WriteBmp(dir.file("pic" + std::to_string(i) + ".bmp"), 20 + i, 20, RGB(30, 60, 90)));
    return files;
  }
  std::vector<bool> enabled() const {
    return {dialog.AddButton->isEnabled(),   dialog.RemoveButton->isEnabled(), dialog.ClearButton->isEnabled(),
            dialog.PreviewButton->isEnabled(), dialog.StartButton->isEnabled(), dialog.SaveButton->isEnabled(),
            dialog.OpenButton->isEnabled(),  dialog.Edit1->isEnabled()};
  }
  QString shownPath() const { return form.Label1->text().section('\n', 0, 0); }
};

//                            Add   Remove Clear  Prev.  Start  Save   Open   Edit
const std::vector<bool> kFirst{true, false, false, false, false, false, true, false};
const std::vector<bool> kOne{true, true, true, true, false, true, true, true};
const std::vector<bool> kMany{true, true, true, true, true, true, true, true};

TEST_F(SlideShowTest, TheDialogAsFirstShown) {
  EXPECT_EQ(dialog.windowTitle(), "Slide Show");
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(enabled(), kFirst);
  EXPECT_TRUE(dialog.CloseButton->isEnabled());
  EXPECT_FALSE(dialog.DescriptionCheck->isChecked());
  EXPECT_TRUE(dialog.ControlPanelCheck->isChecked());
  EXPECT_TRUE(dialog.AutoRunCheck->isChecked());
  EXPECT_EQ(dialog.SpinEdit1->value(), 1);
  EXPECT_EQ(dialog.SpinEdit1->minimum(), 1);
  EXPECT_EQ(dialog.SpinEdit1->maximum(), 20);
  EXPECT_EQ(dialog.GroupBox1->title(), "Options");
  EXPECT_EQ(dialog.StartButton->toolTip(), "Start the slide show (Double click screen when started to stop)");
  EXPECT_EQ(form.Timer1->interval(), 1000);
}

TEST_F(SlideShowTest, AddRemoveClearAndTheirEnabling) {
  const QStringList files = pictures(3);
  dialog.AddFiles({files[2]});
  EXPECT_EQ(enabled(), kOne) << "one entry: Start needs two";
  dialog.AddFiles({files[1], files[0]});
  EXPECT_EQ(enabled(), kMany);
  EXPECT_EQ(dialog.ListBox1->count(), 3);
  EXPECT_EQ(dialog.ListBox1->item(1)->text(), "pic1.bmp") << "appended in the order given";
  EXPECT_EQ(dialog.ListBox1->currentRow(), 0);

  dialog.ListBox1->setCurrentRow(2);
  dialog.RemoveClick();
  EXPECT_EQ(dialog.List().paths, QStringList({files[2], files[1]}));
  EXPECT_EQ(dialog.ListBox1->currentRow(), 0);
  dialog.RemoveClick();
  EXPECT_EQ(enabled(), kOne);
  dialog.RemoveClick();
  EXPECT_EQ(enabled(), kFirst);

  dialog.AddFiles(files);
  dialog.Edit1->setText("typed");
  dialog.ClearClick();
  EXPECT_EQ(enabled(), kFirst);
  EXPECT_EQ(dialog.ListBox1->count(), 0);
  EXPECT_TRUE(dialog.Edit1->text().isEmpty());
}

TEST_F(SlideShowTest, ATypedDescriptionIsKeptForItsEntryAndSaved) {
  const QStringList files = {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"};
  dialog.AddFiles(files);
  auto type = [&](const QString& text) {
    dialog.Edit1->clear();
    for (const QChar c : text) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(dialog.Edit1, &key);
    }
  };
  dialog.ListBox1->setCurrentRow(2);
  type("Harbour");
  dialog.ListBox1->setCurrentRow(0);
  EXPECT_TRUE(dialog.Edit1->text().isEmpty());
  type("Beach");
  dialog.ListBox1->setCurrentRow(2);
  EXPECT_EQ(dialog.Edit1->text(), "Harbour") << "selecting the entry again shows what was typed";
  EXPECT_EQ(dialog.EntryDescription(0), "Beach");
  EXPECT_EQ(dialog.EntryDescription(2), "Harbour");

  const std::string saved = dir.file("typed.ssf");
  ASSERT_TRUE(dialog.SaveListFile(QString::fromStdString(saved)));
  const TBytes bytes = test::ReadFileBytes(saved);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "/p/a.jpg\r\nBeach\r\n/p/b.jpg\r\n\r\n/p/c.jpg\r\nHarbour\r\n");
}

TEST_F(SlideShowTest, OpenShowsDescriptionsAndSaveWritesThemBack) {
  const std::string list = dir.file("holiday.ssf");
  test::WriteFileBytes(list, [] {
    const std::string text = "/photos/a.jpg\nBeach\n/photos/b.jpg\n\n/photos/c.jpg";
    return TBytes(text.begin(), text.end());
  }());
  ASSERT_TRUE(dialog.OpenListFile(QString::fromStdString(list)));
  EXPECT_EQ(enabled(), kMany);
  EXPECT_EQ(dialog.ListBox1->count(), 3);
  EXPECT_EQ(dialog.ListBox1->item(0)->text(), "a.jpg");
  EXPECT_EQ(dialog.Edit1->text(), "Beach");
  dialog.ListBox1->setCurrentRow(2);
  EXPECT_TRUE(dialog.Edit1->text().isEmpty()) << "no description line";
  dialog.ListBox1->setCurrentRow(0);
  EXPECT_EQ(dialog.Edit1->text(), "Beach");

  const std::string saved = dir.file("saved.ssf");
  ASSERT_TRUE(dialog.SaveListFile(QString::fromStdString(saved)));
  const TBytes bytes = test::ReadFileBytes(saved);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "/photos/a.jpg\r\nBeach\r\n/photos/b.jpg\r\n\r\n/photos/c.jpg\r\n \r\n");

  // A list that cannot be read leaves the dialog as it was.
  QString error;
  EXPECT_FALSE(dialog.OpenListFile(QString::fromStdString(dir.file("none.ssf")), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(dialog.ListBox1->count(), 3);
}

TEST_F(SlideShowTest, OneEntryListFileOfTwoLinesEnablesStart) {
  const std::string list = dir.file("one.ssf");
  WriteSlideShowFile(list, {pictures(1)[0]}, {"Only"});
  ASSERT_TRUE(dialog.OpenListFile(QString::fromStdString(list)));
  EXPECT_EQ(dialog.ListBox1->count(), 1);
  EXPECT_TRUE(dialog.StartButton->isEnabled());
}

TEST_F(SlideShowTest, PreviewShowsTheSelectedEntryAndKeepsItSelected) {
  const QStringList files = pictures(3);
  dialog.AddFiles(files);
  dialog.ListBox1->setCurrentRow(2);
  dialog.PreviewClick();
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.slideShowRunning);
  EXPECT_EQ(shownPath(), files[2]);
  EXPECT_EQ(dialog.ListBox1->currentRow(), 2) << "the last entry stays selected";
  EXPECT_FALSE(form.Panel1->isVisible());
  form.PauseClick();
  EXPECT_FALSE(form.Timer1->isActive()) << "Pause outside a show does nothing";
  test::Click(form.Image1);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(SlideShowTest, StartRunsTheShowFromTheFirstEntry) {
  const QStringList files = pictures(3);
  dialog.AddFiles(files);
  dialog.ListBox1->setCurrentRow(1);
  dialog.StartClick();
  EXPECT_TRUE(form.slideShowRunning);
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(shownPath(), files[0]);
  EXPECT_EQ(dialog.ListBox1->currentRow(), 1) << "the entry the next tick shows";
  EXPECT_TRUE(form.Panel1->isVisible());
  form.Timer1Timer();
  form.Timer1Timer();
  form.Timer1Timer();
  EXPECT_EQ(shownPath(), files[0]) << "wrapped after the last";

  // The delay is replaced at once while the show runs.
  dialog.SpinEdit1->setValue(5);
  EXPECT_EQ(form.Timer1->interval(), 5000);
  EXPECT_TRUE(form.Timer1->isActive());
  test::DoubleClick(form.Label1);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.slideShowRunning);
  EXPECT_EQ(form.Timer1->interval(), 5000) << "kept between shows";

  dialog.AutoRunCheck->setChecked(false);
  dialog.StartClick();
  EXPECT_TRUE(form.slideShowRunning);
  EXPECT_FALSE(form.Timer1->isActive()) << "without Auto Run only Next, Prev and Resume advance";
  EXPECT_EQ(form.PauseButton->text(), "Resume");
  form.PauseClick();
  EXPECT_TRUE(form.Timer1->isActive());
}

TEST_F(SlideShowTest, DescriptionOptionReachesTheLabel) {
  const std::string list = dir.file("d.ssf");
  const QStringList files = pictures(2);
  WriteSlideShowFile(list, files, {"First picture", "Second picture"});
  ASSERT_TRUE(dialog.OpenListFile(QString::fromStdString(list)));
  dialog.DescriptionCheck->setChecked(true);
  dialog.StartClick();
  EXPECT_EQ(form.Label1->text(), files[0] + "\nFirst picture");
}

TEST_F(SlideShowTest, OptionsAreKeptAsSettings) {
  dialog.DescriptionCheck->setChecked(true);
  dialog.ControlPanelCheck->setChecked(false);
  dialog.AutoRunCheck->setChecked(false);
  dialog.SpinEdit1->setValue(7);
  EXPECT_TRUE(settings.slidedescription);
  EXPECT_FALSE(settings.slidecontrolpanel);
  EXPECT_FALSE(settings.slideautorun);
  EXPECT_EQ(settings.slidedelay, 7);

  // A dialog made later starts from them, and so does the show's delay.
  TFullscreenform form2(settings);
  Tslidedlg dialog2(settings, form2);
  EXPECT_TRUE(dialog2.DescriptionCheck->isChecked());
  EXPECT_FALSE(dialog2.ControlPanelCheck->isChecked());
  EXPECT_FALSE(dialog2.AutoRunCheck->isChecked());
  EXPECT_EQ(dialog2.SpinEdit1->value(), 7);
  EXPECT_EQ(form2.Timer1->interval(), 7000);

  settings.slidedelay = 99;  // a stored value out of range
  TFullscreenform form3(settings);
  Tslidedlg dialog3(settings, form3);
  EXPECT_EQ(dialog3.SpinEdit1->value(), 20);
}

TEST(SlideShowSettings, WrittenAndReadInTheirOwnKey) {
  test::ScopedXdgHome home;
  TSettings s;
  s.slidedelay = 12;
  s.slidedescription = true;
  s.slidecontrolpanel = false;
  s.slideautorun = false;
  WriteSettings(s);
  TRegistry::FlushAll();
  TSettings back;
  EXPECT_TRUE(ReadSettings(back).error.empty());
  EXPECT_EQ(back, s);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSlideShowSettingsKey, false));
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"delay", "showdescription", "showcontrolpanel", "autorun"}));
  // A bad value there is reported but stops none of the browser's values.
  reg.WriteString("delay", "x");
  reg.CloseKey();
  TSettings bad;
  EXPECT_EQ(ReadSettings(bad).error, "Invalid data type for 'delay'");
  EXPECT_EQ(bad.slidedelay, 1);
}

// The command-line modes, through the functions they call (one browser for
// the whole program: the windows are made once).
TEST(SlideShowCommandLine, ListErrorsAndTheShow) {
  RegisterFullScreenViewer();
  const TCommandLineMode* slide = FindCommandLineMode("--slideshow");
  ASSERT_NE(slide, nullptr);
  EXPECT_TRUE(slide->runInBrowser);
  EXPECT_TRUE(slide->takesValue);
  const TCommandLineMode* full = FindCommandLineMode("--fullscreen");
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->runInBrowser);

  static test::TFakeBrowserContext browser;
  TempDir dir;
  const QString missing = QString::fromStdString(dir.file("none.ssf"));
  EXPECT_TRUE(StartSlideShowFromFile(browser, missing).startsWith("failed " + missing + ": "));

  const std::string one = dir.file("one.ssf");
  const std::string picture = test::WriteBmp(dir.file("p.bmp"), 30, 20, RGB(1, 1, 1));
  WriteSlideShowFile(one, {QString::fromStdString(picture)}, {"x"});
  const QString oneError = StartSlideShowFromFile(browser, QString::fromStdString(one));
  EXPECT_TRUE(oneError.contains("at least two entries")) << oneError.toStdString();
  EXPECT_FALSE(oneError.contains('\n'));

  const std::string two = dir.file("two.ssf");
  WriteSlideShowFile(two, {QString::fromStdString(picture), QString::fromStdString(dir.file("gone.bmp"))}, {});
  EXPECT_EQ(StartSlideShowFromFile(browser, QString::fromStdString(two)), QString());
  TFullscreenform& form = FullscreenWindow(browser);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.slideShowRunning);
  form.EndClick();

  const QString gone = QString::fromStdString(dir.file("gone.jpg"));
  EXPECT_EQ(ShowFileFullScreen(browser, gone), "failed " + gone + ": no such file");
  // The browser selects and loads the file; the fake only records it, so give it the picture.
  browser.jpeg.Picture().Bitmap() = test::SolidBitmap(30, 20, RGB(1, 1, 1));
  EXPECT_EQ(ShowFileFullScreen(browser, QString::fromStdString(picture)), QString());
  EXPECT_EQ(browser.selected, QStringList({QString::fromStdString(picture)}));
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.slideShowRunning);
  form.close();
  browser.jpeg.Picture().Clear();
  EXPECT_TRUE(ShowFileFullScreen(browser, QString::fromStdString(picture)).contains("not a picture"));

  // A file the browser would not select: the picture it still shows is not that file's.
  struct TRefusingBrowser : test::TFakeBrowserContext {
    void SelectFile(const std::string&) override {}
  } refusing;
  refusing.currentFile = QString::fromStdString(picture);
  refusing.jpeg.Picture().Bitmap() = test::SolidBitmap(30, 20, RGB(1, 1, 1));
  const std::string notes = dir.file("notes.txt");
  test::WriteFileBytes(notes, TBytes{'h', 'i'});
  EXPECT_TRUE(ShowFileFullScreen(refusing, QString::fromStdString(notes)).contains("not a picture"));
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace lumeno

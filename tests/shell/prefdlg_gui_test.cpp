// The preferences: each control writes its setting at once and acts on the browser.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

#include "controls/fitview.h"
#include "fake_context.h"
#include "platform/registry.h"
#include "recording_desktop.h"
#include "shell/prefdlg.h"
#include "test_support.h"

namespace lumeno {
namespace {

std::string classesDefault(const std::string& key) {
  TRegistry r(TRootKey::ClassesRoot);
  if (!r.OpenKey(key, false)) return "<none>";
  return r.ReadString("");
}

class PreferencesTest : public ::testing::Test {
 protected:
  test::ScopedXdgHome home;
  test::TRecordingDesktop desktop;
  test::TFakeBrowserContext browser;
};

TEST_F(PreferencesTest, OpensFilledFromTheSettingsOnTheOptionsPage) {
  TSettings& s = browser.settings;
  s.showname = false;
  s.showfile = true;
  s.gifcolours = 3;
  s.gifdither = 5;
  s.jpegquality = 70;
  s.jpegdither = 1;
  s.jpegcolours = 0;
  s.jpeggrey = true;
  s.pcxassoc = true;
  s.checkassoc = false;
  s.skin = "/nowhere/skin.bmp";
  const TSettings before = s;
  Tprefdlg dialog(browser);
  EXPECT_EQ(dialog.windowTitle(), "Preferences");
  EXPECT_TRUE(dialog.Ready());
  EXPECT_EQ(dialog.Page(), 1);
  EXPECT_TRUE(dialog.OptionsPageButton->isChecked());
  EXPECT_FALSE(dialog.ShowFilename1->isChecked());
  EXPECT_TRUE(dialog.RememberFilename1->isChecked());
  EXPECT_EQ(dialog.GIFColours->currentText(), "Monochrome");
  EXPECT_EQ(dialog.GIFDither->currentText(), "Stevenson & Arche ");
  EXPECT_EQ(dialog.JPEGQuality->value(), 7);
  EXPECT_EQ(dialog.JPEGDither->currentText(), "No Dither");
  EXPECT_EQ(dialog.JPEGColours->currentText(), "16 Colour");
  EXPECT_TRUE(dialog.JPEGGrey->isChecked());
  EXPECT_TRUE(dialog.PCXAssoc->isChecked());
  EXPECT_FALSE(dialog.CheckAssoc1->isChecked());
  EXPECT_EQ(dialog.SkinEdit->text(), "/nowhere/skin.bmp");
  EXPECT_FALSE(dialog.SkinEdit->isEnabled());
  EXPECT_TRUE(dialog.RecycleBinEdit->text().isEmpty());
  EXPECT_TRUE(dialog.OKButton->isHidden());
  EXPECT_TRUE(dialog.ApplyButton->isHidden());
  EXPECT_TRUE(dialog.ICOAssoc->isHidden());
  // Filling acted on nothing: no settings changed, the PCX box touched no association.
  EXPECT_EQ(s, before);
  EXPECT_EQ(classesDefault(".PCX"), "<none>");
  EXPECT_EQ(browser.decoderSettingsApplied, 0);
}

TEST_F(PreferencesTest, EachControlWritesItsSetting) {
  Tprefdlg dialog(browser);
  TSettings& s = browser.settings;
  dialog.ShowFilename1->click();
  EXPECT_EQ(s.showname, dialog.ShowFilename1->isChecked());
  dialog.RememberFilename1->click();
  EXPECT_FALSE(s.showfile);
  dialog.GIFColours->setCurrentIndex(7);
  EXPECT_EQ(s.gifcolours, 7);
  dialog.GIFDither->setCurrentIndex(6);
  EXPECT_EQ(s.gifdither, 6);
  dialog.CheckAssoc1->click();
  EXPECT_FALSE(s.checkassoc);

  dialog.JPEGQuality->setValue(dialog.JPEGQuality->maximum());
  EXPECT_EQ(s.jpegquality, 100);
  EXPECT_EQ(browser.jpeg.Quality(), 100);
  dialog.JPEGQuality->setValue(5);
  EXPECT_EQ(s.jpegquality, 50);
  EXPECT_EQ(browser.jpeg.Quality(), 50);

  // The read options show the current file again with the new choice.
  dialog.JPEGDither->setCurrentIndex(1);
  EXPECT_EQ(s.jpegdither, 1);
  EXPECT_EQ(browser.decoderSettingsApplied, 1);
  dialog.JPEGColours->setCurrentIndex(1);
  EXPECT_EQ(s.jpegcolours, 1);
  EXPECT_EQ(browser.decoderSettingsApplied, 2);
  dialog.JPEGGrey->click();
  EXPECT_TRUE(s.jpeggrey);
  EXPECT_EQ(browser.decoderSettingsApplied, 3);

  dialog.EnableSkins1->click();
  EXPECT_FALSE(s.enableskin);
  EXPECT_EQ(browser.backgroundsApplied, 1);
}

TEST_F(PreferencesTest, ChoosingABackgroundStoresItsPathAndLoadsItOnlyWhenItExists) {
  Tprefdlg dialog(browser);
  test::TempDir files;
  const QString present = QString::fromStdString(files.file("skin.bmp"));
  TBitmap bitmap;
  bitmap.SetSize(4, 4);
  bitmap.SaveToFile(present.toStdString());
  const QString gone = QString::fromStdString(files.file("gone.bmp"));

  dialog.ChooseSkinFile = [&](QWidget*) { return gone; };
  dialog.SkinButton->click();
  EXPECT_EQ(browser.settings.skin, gone.toStdString());
  EXPECT_EQ(dialog.SkinEdit->text(), gone);
  EXPECT_EQ(browser.backgroundsApplied, 0);

  dialog.ChooseSkinFile = [&](QWidget*) { return present; };
  dialog.SkinButton->click();
  EXPECT_EQ(browser.settings.skin, present.toStdString());
  EXPECT_EQ(browser.backgroundsApplied, 1);

  dialog.ChooseSkinFile = [](QWidget*) { return QString(); };  // cancelled
  dialog.SkinButton->click();
  EXPECT_EQ(browser.settings.skin, present.toStdString());

  // The preview shows the file the settings named when the dialog was made.
  Tprefdlg later(browser);
  EXPECT_EQ(later.SkinPreview->Picture().Width(), 4);
}

TEST_F(PreferencesTest, AssociationBoxesActOnClickOnly) {
  Tprefdlg dialog(browser);
  dialog.PCXAssoc->click();
  EXPECT_TRUE(browser.settings.pcxassoc);
  EXPECT_EQ(classesDefault(".PCX"), "PCXfile");
  EXPECT_EQ(classesDefault("PCXfile"), "PCX Image");
  const std::string command = QCoreApplication::applicationFilePath().toStdString() + " \"%1\"";
  EXPECT_EQ(classesDefault("PCXfile\\Shell\\Open\\Command"), command);
  EXPECT_EQ(classesDefault("Lumeno\\Shell\\Open\\Command"), command);
  dialog.PCXAssoc->click();
  EXPECT_FALSE(browser.settings.pcxassoc);
  EXPECT_EQ(classesDefault(".PCX"), "<none>");

  dialog.JPEGAssoc->click();
  for (const char* ext : {".JPG", ".JPEG", ".JFIF"}) EXPECT_NE(classesDefault(ext), "<none>") << ext;
}

TEST_F(PreferencesTest, RecycleBinNameIsWrittenLetterByLetter) {
  Tprefdlg dialog(browser);
  dialog.RecycleBinEdit->setText("B");
  EXPECT_EQ(classesDefault(kRecycleBinKey), "B");
  dialog.RecycleBinEdit->setText("Bin");
  EXPECT_EQ(classesDefault(kRecycleBinKey), "Bin");
  dialog.RecycleBinEdit->clear();
  EXPECT_EQ(classesDefault(kRecycleBinKey), "");
}

TEST_F(PreferencesTest, SortingDeletesTheMenuOrderKey) {
  {
    TRegistry r(TRootKey::CurrentUser);
    r.OpenKey(std::string(kMenuOrderKey) + "\\Start Menu", true);
    r.WriteString("Order", "x");
    r.CloseKey();
    r.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", true);
    r.WriteString("Other", "kept");
  }
  Tprefdlg dialog(browser);
  dialog.SortMenuButton->click();
  TRegistry r(TRootKey::CurrentUser);
  EXPECT_FALSE(r.KeyExists(kMenuOrderKey));
  ASSERT_TRUE(r.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", false));
  EXPECT_EQ(r.ReadString("Other"), "kept");
  // A second press, with the key gone, is harmless.
  dialog.SortMenuButton->click();
}

TEST_F(PreferencesTest, PageButtonsShowTheirPages) {
  Tprefdlg dialog(browser);
  struct Case {
    QToolButton* button;
    int page;
    const char* hint;
  };
  const Case cases[] = {{dialog.AppearancePageButton, 2, "Program Appearance Options"},
                        {dialog.ImagePageButton, 3, "Image Read/Write Options"},
                        {dialog.ExtrasPageButton, 4, "Extra Options"},
                        {dialog.OptionsPageButton, 1, "Program Options"}};
  for (const Case& c : cases) {
    c.button->click();
    EXPECT_EQ(dialog.Page(), c.page);
    EXPECT_EQ(dialog.Pages->currentIndex(), c.page - 1);
    EXPECT_TRUE(c.button->isChecked());
    EXPECT_EQ(c.button->toolTip(), c.hint);
  }
}

}  // namespace
}  // namespace lumeno

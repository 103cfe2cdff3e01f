// The browser window on the offscreen platform: start-up, settings kept across
// starts, panels, enabling, loading every file class and the status bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>

#include "app/aboutbox.h"
#include "controls/statuspanels.h"
#include "core/browsercontext.h"
#include "app/mainfrm.h"
#include "core/formattable.h"
#include "core/settings.h"
#include "app/splitter.h"
#include "controls/messages.h"
#include "platform/bitmap.h"
#include "platform/fileattr.h"
#include "platform/gui/filetype.h"
#include "platform/registry.h"
#include "gui_fixture.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::GuiTest;
using test::ScopedXdgHome;
using test::Settle;
using test::TempDir;


void writeBitmap(const std::string& path, int width, int height, TColor color = RGB(10, 120, 200)) {
  TBitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, color);
  b.SaveToFile(path);
}

QStringList captions(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions()) {
    QString text = a->isSeparator() ? QStringLiteral("-") : a->text();
    if (!a->shortcut().isEmpty()) text += " [" + a->shortcut().toString() + "]";
    out << text;
  }
  return out;
}

class Browser : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    hooks_.createShortcuts = [this] { ++shortcutRuns_; };
  }
  void TearDown() override {
    window_.reset();
    GuiTest::TearDown();
  }
  int OnMessage(const std::string& text, TMsgDlgType type, int) override {
    messages_.push_back({text, type});
    return mrOk;
  }
  Tmainfrm& start(const QStringList& arguments = {}) {
    window_ = std::make_unique<Tmainfrm>(TBrowserCommands{}, hooks_);
    window_->SelectStartupFile(arguments);
    window_->show();
    Settle();
    return *window_;
  }
  void stop() {
    window_->close();
    window_.reset();
  }
  Tmainfrm& w() { return *window_; }
  QString status(int panel) { return w().StatusPanels->Text(panel); }

  TBrowserHooks hooks_;
  std::unique_ptr<Tmainfrm> window_;
  std::vector<std::pair<std::string, TMsgDlgType>> messages_;
  int shortcutRuns_ = 0;
};

TEST_F(Browser, FirstRunDefaultsAndLayout) {
  Tmainfrm& b = start();
  EXPECT_EQ(shortcutRuns_, 1) << "the first run writes the shortcuts";
  EXPECT_EQ(b.windowTitle().toStdString(), "Lumeno 2.00");
  EXPECT_EQ(b.size(), QSize(800, 568));
  EXPECT_EQ(Settings(), TSettings{});
  EXPECT_TRUE(b.Panel5->isHidden()) << "info window hidden";
  EXPECT_FALSE(b.Panel2->isHidden());
  EXPECT_FALSE(b.ToolBar1->isHidden());
  EXPECT_EQ(b.ComboBox1->currentText().toStdString(), "To Fit");
  EXPECT_EQ(b.ComboBox1->currentIndex(), 9);
  EXPECT_TRUE(b.Toolbar1->isChecked() && b.Toolbar2->isChecked());
  EXPECT_TRUE(b.FileWindow1->isChecked() && b.FileWindow2->isChecked());
  EXPECT_FALSE(b.InfoWindow1->isChecked() || b.InfoWindow2->isChecked());
  EXPECT_EQ(b.Panel2->width(), 200);
  EXPECT_EQ(b.DirectoryListBox1->height(), b.Panel2->height() / 2);
  EXPECT_EQ(b.FileListBox1->Mask().toStdString(), BrowserFileMask());
  EXPECT_EQ(QDir(b.FileListBox1->Directory()), QDir(QString::fromStdString(folder_.path().string())))
      << "both lists start at the folder the program was started from";
  EXPECT_TRUE(b.FileListBox1->FileName().isEmpty());

  ASSERT_EQ(b.StatusPanels->Count(), 6);
  // The file's panels at their least widths while empty; the hints take the rest.
  const int widths[] = {0, 100, 75, 75, 75, 75};
  for (int i = 1; i < 6; ++i) EXPECT_EQ(b.StatusPanels->PanelWidth(i), widths[i]);
  EXPECT_EQ(b.StatusPanels->PanelWidth(0), b.StatusPanels->width() - 400);

  const std::vector<std::pair<const char*, const char*>> buttons = {
      {"Print", "Print The Current Image"},
      {"Edit", "Edit Image"},
      {"Refresh", "Refresh Image"},
      {"Clear", "Clear Image"},
      {"Fullscrn", "View the Current Image at Full Screen"},
      {"Recent", "Add Current Image to Windows Recent Documents Folder for quick access"},
      {"Tile", "Tile Image"},
      {"Hex", "View the current Image in the Hex Viewer"},
      {"Desktop", "Set Current Image as Wallpaper"},
      {"Capture", "Scren Capture Utility"},
      {"Loupe", "Loupe"},
      {"Convert", "Convert Images"},
      {"Show", "Slide Show"},
      {"Options", "Program Options"},
      {"Help", "Help"},
      {"About", "About Lumeno"}};
  std::vector<QToolButton*> row;
  for (QToolButton* t : b.Panel1->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) row.push_back(t);
  std::sort(row.begin(), row.end(), [](QToolButton* l, QToolButton* r) { return l->x() < r->x(); });
  ASSERT_EQ(row.size(), buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(row[i]->text().toStdString(), buttons[i].first);
    EXPECT_EQ(row[i]->toolTip().toStdString(), buttons[i].second);
    EXPECT_EQ(row[i]->statusTip().toStdString(), buttons[i].second);
    EXPECT_EQ(row[i]->height(), 44);
    // The Convert button's drop-down arrow comes on top of its 44-pixel face.
    EXPECT_EQ(row[i]->width(), row[i] == b.ConvertButton ? 56 : 44) << buttons[i].first;
    EXPECT_EQ(row[i]->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  }
  for (int i = 0; i <= 8; ++i) EXPECT_EQ(b.ImageButton(i), row[std::size_t(i)]) << i;
  EXPECT_LT(row.back()->x(), b.ComboBox1->x()) << "the zoom box sits at the right";
  EXPECT_EQ(b.Panel1->height(), 47);
  EXPECT_EQ(b.PageControl1->tabText(0).toStdString(), "Misc");
  EXPECT_EQ(b.PageControl1->tabText(1).toStdString(), "Search");
  EXPECT_EQ(b.ProgressBar1->minimum(), 0);
  EXPECT_EQ(b.ProgressBar1->maximum(), 100);
  stop();

  start();
  EXPECT_EQ(shortcutRuns_, 1) << "later runs find the settings key";
}

TEST_F(Browser, MenusAndContextMenus) {
  Tmainfrm& b = start();
  QStringList bar;
  for (QAction* a : b.menuBar()->actions()) bar << a->text();
  EXPECT_EQ(bar, QStringList({"&File", "&Image", "&View", "&Tools", "&Favourites", "&Help"}));
  EXPECT_EQ(captions(b.File1),
            QStringList({"&Open... [Ctrl+O]", "-", "&Print... [Ctrl+P]", "Pr&int Setup...", "-", "&Copy... [F8]",
                         "&Move... [F7]", "&Delete... [Ctrl+Del]", "&Rename...", "Prop&erties [Alt+Return]",
                         "E&xecute [Return]", "-", "&Exit [Alt+F4]"}));
  EXPECT_EQ(captions(b.Image2), QStringList({"Quick Convert", "-", "&Copy Image [Ctrl+C]", "&Edit Image",
                                             "R&eload Image [F5]", "-", "&Add to Recent Documents",
                                             "&Set as Wallpaper"}));
  EXPECT_EQ(captions(b.QuickConvert1), QStringList({"Bitmap", "GIF", "JPEG", "Tiff", "To PNG", "To WebP"}));
  EXPECT_EQ(captions(b.QuickConvert2), captions(b.QuickConvert1));
  EXPECT_EQ(captions(b.View1), QStringList({"Tool&bar", "File &Window", "&Info Window", "-",
                                            "&Full screen... [Ctrl+F]", "&Clear Screen [Esc]", "-", "&Zoom", "-",
                                            "&Options..."}));
  const QStringList zoom = {"&To Fit", "&Stretch", "-", "&500%", "&400%", "&300%", "&200%", "&100%", "&75%",
                            "5&0%", "2&5%", "&10%"};
  EXPECT_EQ(captions(b.Zoom1), zoom);
  EXPECT_EQ(captions(b.Zoom2), zoom);
  EXPECT_EQ(captions(b.Tools1), QStringList({"&Batch Conversion...", "He&x Viewer...", "&Loupe...",
                                             "&Screen Capture...", "&Slide Show..."}));
  EXPECT_EQ(captions(b.Favourites1), QStringList({"Add to Favourites...", "Organize Favourites...", "-"}));
  EXPECT_FALSE(b.FavouritesSeparator->isVisible()) << "no favourites yet";
  EXPECT_EQ(captions(b.Help1), QStringList({"&About...", "-", "&Corvanta Web Site", "-", "T&ip of the day...", "-",
                                            "&Contents [F1]"}));
  EXPECT_EQ(captions(b.PopupMenu1),
            QStringList({"&Open...", "&Print...", "-", "R&eload Image", "&Clear Screen", "&Full screen...", "&Zoom",
                         "-", "Quick Convert", "-", "&Set as Wallpaper", "-", "&Options..."}));
  EXPECT_EQ(captions(b.PopupMenu2), QStringList({"Tool&bar", "File &Window", "&Info Window"}));
  EXPECT_EQ(captions(b.PopupMenu3), QStringList({"Quick Convert - Bitmap", "Quick Convert - GIF",
                                                 "Quick Convert - JPEG", "Quick Convert - Tiff", "-",
                                                 "Conversion Options..."}));
  // Quick convert senders carry the format as their tag: 0 bitmap, 1 JPEG, 2 GIF, 3 TIFF.
  EXPECT_EQ(b.Bitmap1->data().toInt(), 0);
  EXPECT_EQ(b.JPEG1->data().toInt(), 1);
  EXPECT_EQ(b.GIF1->data().toInt(), 2);
  EXPECT_EQ(b.Tiff1->data().toInt(), 3);
  EXPECT_EQ(b.Bitmap1->statusTip().toStdString(), "Convert this image into a Bitmap Image");
  EXPECT_EQ(b.QCTiffButton->toolTip().toStdString(), "Convert the current image into a Tiff Image");
  EXPECT_EQ(b.QCOptionsButton->toolTip().toStdString(), "Conversion Options");
}

TEST_F(Browser, RightClicksOpenTheContextMenuOfWhereTheyLand) {
  writeBitmap(folder_.file("shown.bmp"), 30, 20);
  Tmainfrm& b = start();
  b.InfoWindow1Click();
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("shown.bmp")));
  Settle();
  QMenu* opened = nullptr;
  for (QMenu* menu : {b.PopupMenu1, b.PopupMenu2, b.PopupMenu3})
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&opened, menu] {
      opened = menu;
      QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
    });
  const std::vector<std::pair<QWidget*, QMenu*>> cases = {
      {b.JPEGImage1, b.PopupMenu1},        {b.ScrollBox1->Area(), b.PopupMenu1},
      {b.ImageButton3, b.PopupMenu2},      {b.Panel1, b.PopupMenu2},
      {b.FileListBox1->viewport(), b.PopupMenu2}, {b.DirectoryListBox1->viewport(), b.PopupMenu2},
      {b.PathComboBox1, b.PopupMenu2},     {b.ComboBox1, b.PopupMenu2},
      {b.PageControl1->tabBar(), b.PopupMenu2}, {b.ProgressBar1->parentWidget(), b.PopupMenu2},
  };
  for (const auto& [target, menu] : cases) {
    ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
    opened = nullptr;
    const QPoint at(2, 2);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &click);
    Settle();
    EXPECT_EQ(opened, menu) << target->objectName().toStdString();
  }
}

TEST_F(Browser, SmallScreensLoseTheRightEndOfTheToolbar) {
  Tmainfrm& b = start();
  b.FitToScreenWidth(641);
  EXPECT_FALSE(b.HelpButton->isHidden());
  EXPECT_FALSE(b.AboutButton->isHidden());
  EXPECT_FALSE(b.ComboBox1->isHidden());
  EXPECT_EQ(b.width(), 800);
  b.FitToScreenWidth(640);
  EXPECT_TRUE(b.HelpButton->isHidden());
  EXPECT_TRUE(b.AboutButton->isHidden());
  EXPECT_TRUE(b.ComboBox1->isHidden());
  EXPECT_EQ(b.width(), 640);
}

TEST_F(Browser, AStoredFileWindowWiderThanTheWindowIsCutBack) {
  TSettings stored;
  stored.splitleft = 5000;
  WriteSettings(stored);
  Tmainfrm& b = start();
  EXPECT_EQ(b.width(), 800) << "the window keeps its size";
  EXPECT_EQ(b.Panel2->width(), 800 - 4 - 150);
}

TEST_F(Browser, TheFileWindowIsCutBackToTheWindowItIsShownIn) {
  // The window's stored place is applied after the settings: the cut-back
  // must hold for the size the window really gets, and leave room for the
  // info window when that is shown.
  struct Case {
    int splitleft;
    bool info;
    const char* placed;  // stored normal rectangle, "" for none
    int windowWidth;
    int panelWidth;
  };
  const Case cases[] = {
      {600, false, "0,0,700,500", 700, 700 - 4 - 150},
      {300, false, "0,0,700,500", 700, 300},
      {600, true, "", 800, 800 - 4 - 150 - 185},
      {500, true, "0,0,760,500", 760, 760 - 4 - 150 - 185},
  };
  for (const Case& c : cases) {
    home_.reset();
    home_ = std::make_unique<ScopedXdgHome>();
    TSettings stored;
    stored.splitleft = c.splitleft;
    stored.iwvisible = c.info;
    WriteSettings(stored);
    if (*c.placed) {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey("\\Software\\lumeno\\Tmainfrm", true));
      reg.WriteInteger("Flags", 0);
      reg.WriteInteger("ShowCmd", 1);
      reg.WriteString("NormPos", c.placed);
      reg.CloseKey();
    }
    Tmainfrm& b = start();
    EXPECT_EQ(b.width(), c.windowWidth) << c.splitleft << " " << c.placed;
    EXPECT_EQ(b.Panel2->width(), c.panelWidth) << c.splitleft << " " << c.placed;
    EXPECT_GE(b.Panel3->width(), 150) << "the image area keeps the splitter's minimum";
    // A wider window gives the panel back the width it was cut from.
    b.resize(800, 568);
    Settle();
    EXPECT_EQ(b.Panel2->width(), std::min(c.splitleft, 800 - 4 - 150 - (c.info ? 185 : 0))) << c.splitleft;
    stop();
  }
}

TEST_F(Browser, HintsGoToPanelZero) {
  Tmainfrm& b = start();
  QStatusTipEvent tip("Clear Image");
  QApplication::sendEvent(&b, &tip);
  EXPECT_EQ(status(0).toStdString(), "Clear Image");
  QStatusTipEvent none("");
  QApplication::sendEvent(&b, &none);
  EXPECT_EQ(status(0).toStdString(), "");
  EXPECT_TRUE(b.StatusBar1->currentMessage().isEmpty()) << "hints never cover the panels";
}

TEST_F(Browser, SecondStartRestoresZoomWidthPanelsAndFile) {
  const std::string photo = folder_.file("photo.bmp");
  writeBitmap(photo, 20, 10);
  {
    Tmainfrm& b = start();
    b.FileListBox1->SetFileName(QString::fromStdString(photo));
    b.ComboBox1->setCurrentIndex(3);
    b.ComboBox1Change();
    b.Toolbar1Click();
    b.InfoWindow1Click();
    // Drag the splitter 60 pixels to the right.
    auto* bar = b.findChild<TSplitter*>("Splitter2");
    ASSERT_NE(bar, nullptr);
    const QPointF at(1, 5);
    const QPointF global = bar->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QMouseEvent move(QEvent::MouseMove, at + QPointF(60, 0), global + QPointF(60, 0), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, at + QPointF(60, 0), global + QPointF(60, 0), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    Settle();
    EXPECT_EQ(b.Panel2->width(), 260);
    stop();
  }
  Tmainfrm& again = start();
  EXPECT_EQ(again.ComboBox1->currentIndex(), 3);
  EXPECT_EQ(again.Panel2->width(), 260);
  EXPECT_TRUE(again.ToolBar1->isHidden());
  EXPECT_FALSE(again.Toolbar1->isChecked());
  EXPECT_FALSE(again.Toolbar2->isChecked());
  EXPECT_FALSE(again.Panel5->isHidden());
  EXPECT_TRUE(again.InfoWindow2->isChecked());
  EXPECT_FALSE(again.Panel2->isHidden());
  EXPECT_EQ(again.FileListBox1->FileName().toStdString(), photo) << "Remember Filename reselects the last file";
  EXPECT_EQ(status(1).toStdString(), "photo.bmp");
  EXPECT_EQ(status(3).toStdString(), "20 x 10");
}

TEST_F(Browser, CommandLineWinsAndRelativeNamesUseTheStartFolder) {
  writeBitmap(folder_.file("remembered.bmp"), 4, 4);
  writeBitmap(folder_.file("named.bmp"), 6, 3);
  {
    Tmainfrm& b = start();
    b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("remembered.bmp")));
    stop();
  }
  QDir::setCurrent(QString::fromStdString(folder_.path().string()));
  start({"named.bmp"});
  EXPECT_EQ(w().FileListBox1->FileName().toStdString(), folder_.file("named.bmp"));
  EXPECT_EQ(status(3).toStdString(), "6 x 3");
  stop();

  QDir::setCurrent(QString::fromStdString(folder_.path().string()));
  start({"no-such-file.bmp"});
  EXPECT_TRUE(w().FileListBox1->FileName().isEmpty()) << "a missing named file is ignored, not replaced";
  EXPECT_EQ(status(1).toStdString(), "");
}

TEST_F(Browser, WrongTypedSettingShowsTheErrorAndOpensWithDefaults) {
  {
    TSettings stored;
    stored.zoom = 2;
    stored.splitleft = 230;
    stored.iwvisible = true;
    stored.fwvisible = false;
    WriteSettings(stored);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    reg.DeleteValue("tbvisible");
    reg.WriteString("tbvisible", "yes");
    reg.CloseKey();
  }
  Tmainfrm& b = start();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, "Invalid data type for 'tbvisible'");
  EXPECT_EQ(messages_[0].second, TMsgDlgType::mtError);
  EXPECT_EQ(shortcutRuns_, 0);
  EXPECT_EQ(b.ComboBox1->currentIndex(), 2) << "read before the bad value";
  EXPECT_EQ(b.Panel2->width(), 230);
  EXPECT_FALSE(b.ToolBar1->isHidden()) << "the bad value and the rest keep their defaults";
  EXPECT_FALSE(b.Panel2->isHidden());
  EXPECT_TRUE(b.Panel5->isHidden());
}

TEST_F(Browser, SkinJPEGOptionsAndAssociationChecksFromTheSettings) {
  const std::string skin = folder_.file("skin.bmp");
  writeBitmap(skin, 7, 5, RGB(1, 2, 3));
  TSettings stored;
  stored.skin = skin;
  stored.jpegquality = 55;
  stored.jpegcolours = 1;
  stored.jpeggrey = true;
  stored.jpegdither = 1;
  stored.gifassoc = true;
  stored.tifassoc = true;
  WriteSettings(stored);
  std::vector<std::string> checked;
  hooks_.checkAssociation = [&](const std::string& format) { checked.push_back(format); };
  Tmainfrm& b = start();
  EXPECT_EQ(b.ProImage1->Picture().Width(), 7);
  EXPECT_EQ(b.ProImage2->Picture().Height(), 5);
  EXPECT_FALSE(b.ProImage1->isHidden());
  EXPECT_FALSE(b.ProImage2->isHidden());
  EXPECT_EQ(b.JPEGImage1->JPEG().Quality(), 55);
  EXPECT_EQ(b.JPEGImage1->JPEG().NumOfColors(), TNumOfColors::_256);
  EXPECT_TRUE(b.JPEGImage1->JPEG().GrayScale());
  EXPECT_EQ(b.JPEGImage1->JPEG().Dither(), TDither::None);
  EXPECT_EQ(checked, std::vector<std::string>({"gif", "tif"}));
  stop();

  // No association check when "checkassoc" is off; a colour count outside
  // 0..2 leaves the raster view's; the skin switched off hides both backgrounds.
  stored.checkassoc = false;
  stored.jpegcolours = 7;
  stored.enableskin = false;
  stored.skin = folder_.file("missing.bmp");
  WriteSettings(stored);
  checked.clear();
  Tmainfrm& again = start();
  EXPECT_TRUE(checked.empty());
  EXPECT_EQ(again.JPEGImage1->JPEG().NumOfColors(), TNumOfColors::TrueColor);
  EXPECT_TRUE(again.ProImage1->isHidden());
  EXPECT_TRUE(again.ProImage2->isHidden());
  EXPECT_EQ(again.ProImage1->Picture().Graphic(), nullptr) << "a missing skin keeps the design picture";
}

TEST_F(Browser, PanelTogglesRestorePanelAndSplitter) {
  Tmainfrm& b = start();
  auto* bar = b.findChild<TSplitter*>("Splitter2");
  ASSERT_NE(bar, nullptr);
  b.FileWindow1Click();
  EXPECT_TRUE(b.Panel2->isHidden());
  EXPECT_TRUE(bar->isHidden());
  EXPECT_FALSE(b.FileWindow1->isChecked());
  EXPECT_FALSE(b.FileWindow2->isChecked());
  EXPECT_FALSE(Settings().fwvisible);
  b.FileWindow1Click();
  EXPECT_FALSE(b.Panel2->isHidden());
  EXPECT_FALSE(bar->isHidden());
  EXPECT_TRUE(b.FileWindow2->isChecked());

  // The context twin runs the same toggle.
  b.InfoWindow2->trigger();
  EXPECT_FALSE(b.Panel5->isHidden());
  EXPECT_TRUE(b.InfoWindow1->isChecked());
  EXPECT_TRUE(b.InfoWindow2->isChecked());
  b.Toolbar2->trigger();
  EXPECT_TRUE(b.ToolBar1->isHidden());
  EXPECT_FALSE(b.Toolbar1->isChecked());
}

TEST_F(Browser, LoadsJPEGAndBMPWithTheirStatus) {
  LUMENO_REQUIRE_FIXTURE(jpeg, "jpeg/pillow-hopper.jpg");
  LUMENO_REQUIRE_FIXTURE(bmp, "bmp/bmpsuite-rgb24.bmp");
  Tmainfrm& b = start();
  struct Case {
    std::string path;
    const char* name;
    const char* dimensions;
    const char* extension;
    TFileClass cls;
  };
  const Case cases[] = {{jpeg, "pillow-hopper.jpg", "128 x 128", ".jpg", fcJPEG},
                        {bmp, "bmpsuite-rgb24.bmp", "127 x 64", ".bmp", fcRaster}};
  for (const Case& c : cases) {
    b.FileListBox1->SetFileName(QString::fromStdString(c.path));
    Settle();
    EXPECT_EQ(status(1).toStdString(), c.name);
    EXPECT_EQ(status(2).toStdString(), FormatSizePanel(QFileInfo(QString::fromStdString(c.path)).size(), NumberFormatOf(QLocale())));
    EXPECT_EQ(status(3).toStdString(), c.dimensions);
    EXPECT_EQ(status(4).toStdString(), FileTypeDescription(c.path, c.extension));
    EXPECT_EQ(status(5).toStdString(), *AttributeText(FileGetAttr(c.path)));
    EXPECT_EQ(b.CurrentExtension(), c.extension);
    EXPECT_EQ(b.FileClass, c.cls);
    // Small enough for the area: shown at natural size at the top-left.
    EXPECT_FALSE(b.JPEGImage1->isHidden());
    EXPECT_TRUE(b.ImageAspect1->isHidden());
    EXPECT_EQ(b.JPEGImage1->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(b.JPEGImage1->size(), QSize(b.JPEGImage1->Picture().Width(), b.JPEGImage1->Picture().Height()));
    EXPECT_TRUE(b.ImageButton2->isEnabled());
    EXPECT_TRUE(b.ReloadImage1->isEnabled());
    EXPECT_TRUE(b.CopyImage1->isEnabled());
    EXPECT_TRUE(b.ProgressBar1->isHidden());
  }
}

TEST_F(Browser, JPEGProgressReachesTheBarAndTheDitherSetting) {
  LUMENO_REQUIRE_FIXTURE(jpeg, "jpeg/wuffs-peacock.default.jpeg");
  Tmainfrm& b = start();
  int steps = 0;
  QObject::connect(b.JPEGImage1, &TRasterView::progress, [&] { ++steps; });
  b.FileListBox1->SetFileName(QString::fromStdString(jpeg));
  EXPECT_GT(steps, 0) << "progress step 1 reports during the decode";
  EXPECT_EQ(b.JPEGImage1->JPEG().ProgressStep(), 1);
  EXPECT_EQ(b.JPEGImage1->JPEG().NumOfColors(), TNumOfColors::TrueColor);
  EXPECT_EQ(b.JPEGImage1->JPEG().Quality(), 80);
  EXPECT_EQ(b.JPEGImage1->JPEG().Dither(), TDither::Ordered) << "\"jpegdither\" 0 after the load";
  EXPECT_EQ(b.ProgressBar1->value(), 0) << "reset by the zoom step";
  EXPECT_TRUE(b.ProgressBar1->isHidden());
}

TEST_F(Browser, DisableAndEnableAfterClear) {
  const std::string photo = folder_.file("shown.bmp");
  writeBitmap(photo, 30, 20);
  Tmainfrm& b = start();
  b.FileListBox1->SetFileName(QString::fromStdString(photo));
  for (int i : {2, 3, 6}) EXPECT_TRUE(b.ImageButton(i)->isEnabled()) << i;
  EXPECT_TRUE(b.CopyImage1->isEnabled());
  EXPECT_TRUE(b.ReloadImage1->isEnabled());

  b.ImageButton3Click();
  EXPECT_TRUE(b.ImageButton2->isEnabled()) << "\"Refresh\" stays available after Clear";
  for (int i : {0, 1, 3, 4, 5, 6, 7, 8}) EXPECT_FALSE(b.ImageButton(i)->isEnabled()) << i;
  EXPECT_TRUE(b.ReloadImage1->isEnabled());
  for (QAction* a : b.ImageCommands()) {
    if (a != b.ReloadImage1) {
      EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
  }
  for (QAction* a : b.FileCommands()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  // The context twins and the toolbar are not Disablemenu's business.
  EXPECT_TRUE(b.ReloadImage2->isEnabled());
  EXPECT_TRUE(b.ClearScreen2->isEnabled());
  EXPECT_EQ(b.JPEGImage1->Picture().Width(), 0);

  b.ImageButton2Click();
  EXPECT_TRUE(b.CopyImage1->isEnabled()) << "reload shows the file again";
  EXPECT_EQ(status(3).toStdString(), "30 x 20");
}

TEST_F(Browser, CopyImagePutsTheRasterPictureOnTheClipboard) {
  writeBitmap(folder_.file("copy.bmp"), 7, 3, RGB(250, 20, 30));
  Tmainfrm& b = start();
  QGuiApplication::clipboard()->clear();
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("copy.bmp")));
  b.CopyImage1->trigger();
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(7, 3));
  EXPECT_EQ(copied.pixel(6, 2), qRgb(250, 20, 30));
}

TEST_F(Browser, ReloadWithNoFileDisablesTheImageButtons) {
  Tmainfrm& b = start();
  b.ImageButton2Click();
  for (int i = 0; i <= 8; ++i) EXPECT_FALSE(b.ImageButton(i)->isEnabled()) << i;
  EXPECT_FALSE(b.CopyImage1->isEnabled());
  EXPECT_FALSE(b.ReloadImage1->isEnabled());
}

TEST_F(Browser, ClickingAndArrowKeysInTheFileListLoad) {
  writeBitmap(folder_.file("a.bmp"), 2, 3);
  writeBitmap(folder_.file("b.bmp"), 4, 5);
  Tmainfrm& b = start();
  b.FileListBox1->SetDirectory(QString::fromStdString(folder_.path().string()));
  Settle();
  const QRect second = b.FileListBox1->visualRect(b.FileListBox1->model()->index(1, 0));
  ASSERT_FALSE(second.isEmpty());
  QMouseEvent press(QEvent::MouseButtonPress, second.center(), b.FileListBox1->viewport()->mapToGlobal(second.center()),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(b.FileListBox1->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, second.center(),
                      b.FileListBox1->viewport()->mapToGlobal(second.center()), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(b.FileListBox1->viewport(), &release);
  EXPECT_EQ(status(1).toStdString(), "b.bmp");
  EXPECT_EQ(status(3).toStdString(), "4 x 5");
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(b.FileListBox1, &up);
  EXPECT_EQ(status(1).toStdString(), "a.bmp");
  EXPECT_EQ(status(3).toStdString(), "2 x 3");
}

TEST_F(Browser, EmptyFileIsNamedInTheStatusAndNotLoaded) {
  const std::string photo = folder_.file("first.bmp");
  writeBitmap(photo, 12, 7);
  test::WriteFileBytes(folder_.file("empty.jpg"), {});
  Tmainfrm& b = start();
  b.FileListBox1->SetFileName(QString::fromStdString(photo));
  const QString attributes = status(5);
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("empty.jpg")));
  // The status bar describes the empty file, not the one shown before it.
  EXPECT_EQ(status(1), "empty.jpg");
  EXPECT_EQ(status(2), "0B");
  EXPECT_EQ(status(3), "") << "no picture, no dimensions";
  EXPECT_NE(status(4), "");
  EXPECT_EQ(status(5), attributes);
  EXPECT_EQ(b.JPEGImage1->Picture().Width(), 12) << "an empty file is not loaded";
  EXPECT_EQ(b.FileClass, fcRaster);
}

TEST_F(Browser, UnknownExtensionOnlyFillsTheStatus) {
  const std::string photo = folder_.file("first.bmp");
  writeBitmap(photo, 12, 7);
  test::WriteFileBytes(folder_.file("notes.xyz"), TBytes{'h', 'e', 'l', 'l', 'o'});
  Tmainfrm& b = start();
  b.FileListBox1->SetFileName(QString::fromStdString(photo));
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("notes.xyz")));
  EXPECT_EQ(b.FileListBox1->FileName().toStdString(), folder_.file("notes.xyz"))
      << "a file outside the mask is listed and selected";
  EXPECT_TRUE(b.FileListBox1->Items().contains("first.bmp")) << "the mask still lists the rest";
  EXPECT_EQ(status(1).toStdString(), "notes.xyz");
  EXPECT_EQ(status(2).toStdString(), "5B");
  EXPECT_EQ(status(3).toStdString(), "0 x 0");
  EXPECT_EQ(status(4).toStdString(), FileTypeDescription(folder_.file("notes.xyz"), ".xyz"));
  EXPECT_EQ(b.FileClass, fcUnrecognised);
  EXPECT_EQ(b.CurrentExtension(), ".xyz");
  EXPECT_EQ(b.JPEGImage1->Picture().Width(), 0) << "the views were emptied";

  // Reading the folder again drops the extra entry.
  b.FileListBox1->Update();
  EXPECT_FALSE(b.FileListBox1->Items().contains("notes.xyz"));
}

TEST_F(Browser, DamagedFilesNeverCrashTheBrowser) {
  Tmainfrm& b = start();
  // A BMP header that claims far more than the file holds is refused: the
  // load ends silently, and the status bar names the failed file with
  // nothing else, never the previous file's details beside a blank view.
  writeBitmap(folder_.file("good.bmp"), 5, 5);
  TBytes lie = test::ReadFileBytes(folder_.file("good.bmp"));
  lie[18] = 0xFF, lie[19] = 0xFF, lie[20] = 0xFF, lie[21] = 0x00;  // width 16 million
  test::WriteFileBytes(folder_.file("huge.bmp"), lie);
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("good.bmp")));
  EXPECT_EQ(status(3).toStdString(), "5 x 5");
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("huge.bmp")));
  EXPECT_EQ(status(1).toStdString(), "huge.bmp");
  for (int panel : {2, 3, 4}) EXPECT_EQ(status(panel).toStdString(), "") << panel;
  EXPECT_EQ(b.JPEGImage1->Picture().Width(), 0);

  // A JPEG error is swallowed inside its step: the status still shows the file.
  TBytes notJpeg(304, 0x5A);  // a JPEG start and an APP0 marker, then nonsense
  notJpeg[0] = 0xFF, notJpeg[1] = 0xD8, notJpeg[2] = 0xFF, notJpeg[3] = 0xE0;
  test::WriteFileBytes(folder_.file("broken.jpg"), notJpeg);
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("broken.jpg")));
  EXPECT_EQ(status(1).toStdString(), "broken.jpg");
  EXPECT_EQ(status(3).toStdString(), "0 x 0");

  // Shared damaged files and truncations of good ones, of every raster class.
  std::vector<std::string> files;
  if (test::FixturePath("jpeg").empty())
    GTEST_SKIP() << "shared fixtures not found (../shared/fixtures is absent): damaged-file sweep skipped";
  for (const char* name : {"jpeg/pillow-truncated_jpeg.jpg", "jpeg/wuffs-peacock.default.truncated.jpeg",
                           "jpeg/wuffs-peacock.progressive.truncated.jpeg",
                           "jpeg/wuffs-hippopotamus-bad-comment-length.jpeg", "bmp/bmpsuite-bad-badrle.bmp",
                           "bmp/bmpsuite-bad-reallybig.bmp", "bmp/bmpsuite-bad-rletopdown.bmp",
                           "bmp/bmpsuite-bad-shortfile.bmp", "bmp/imagers-rle_overflow.bmp",
                           "gif/wuffs-hippopotamus.interlaced.truncated.gif", "ico/imagers-bad-smile-incorrect-image-length.ico",
                           "ico/imagers-truncated_mask_32bpp.ico"}) {
    const std::string path = test::FixturePath(name);
    if (!path.empty()) files.push_back(path);
  }
  for (const char* name : {"jpeg/wuffs-peacock.default.jpeg", "bmp/bmpsuite-pal8rle.bmp", "gif/giflib-fire.gif",
                           "tiff/pillow-hopper.tif", "pcx/kimg-indexed8.pcx"}) {
    const std::string path = test::FixturePath(name);
    if (path.empty()) continue;
    const TBytes whole = test::ReadFileBytes(path);
    const std::string ext = QFileInfo(QString::fromStdString(path)).suffix().toStdString();
    for (std::size_t cut : {std::size_t(1), std::size_t(10), std::size_t(60), whole.size() / 3, whole.size() - 1}) {
      if (cut >= whole.size()) continue;
      const std::string piece = folder_.file("cut" + std::to_string(cut) + "." + ext);
      test::WriteFileBytes(piece, ByteSpan(whole.data(), cut));
      files.push_back(piece);
    }
  }
  for (const std::string& file : files) {
    b.FileListBox1->SetFileName(QString::fromStdString(file));
    Settle();
    b.ComboBox1->setCurrentIndex(0);
    b.ComboBox1Change();
    b.ComboBox1->setCurrentIndex(9);
    b.ComboBox1Change();
  }
  EXPECT_GT(files.size(), 10u) << "the sweep found its inputs";
  // Still a working browser afterwards.
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("good.bmp")));
  EXPECT_EQ(status(1).toStdString(), "good.bmp");
  EXPECT_EQ(status(3).toStdString(), "5 x 5");
}

TEST_F(Browser, ZoomLayoutInTheWindow) {
  Tmainfrm& b = start();
  const QSize area = b.ScrollBox1->ClientSize();
  ASSERT_GT(area.width(), 100);
  ASSERT_GT(area.height(), 100);
  writeBitmap(folder_.file("fits.bmp"), area.width() - 4, area.height() - 4);
  writeBitmap(folder_.file("wide.bmp"), area.width() - 3, area.height() - 4);
  writeBitmap(folder_.file("tall.bmp"), area.width() - 4, area.height() - 3);
  writeBitmap(folder_.file("odd.bmp"), 101, 51);

  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("fits.bmp")));
  EXPECT_FALSE(b.JPEGImage1->isHidden());
  EXPECT_TRUE(b.ImageAspect1->isHidden());
  EXPECT_EQ(b.JPEGImage1->geometry(), QRect(0, 0, area.width() - 4, area.height() - 4));
  for (const char* big : {"wide.bmp", "tall.bmp"}) {
    b.FileListBox1->SetFileName(QString::fromStdString(folder_.file(big)));
    EXPECT_TRUE(b.JPEGImage1->isHidden()) << big;
    EXPECT_FALSE(b.ImageAspect1->isHidden()) << big;
    EXPECT_EQ(b.ImageAspect1->geometry(), QRect(QPoint(0, 0), area)) << big;
    EXPECT_EQ(b.ImageAspect1->Picture().Width(), b.JPEGImage1->Picture().Width());
  }

  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("odd.bmp")));
  // The Zoom menu item "5&0%" carries index 6.
  QAction* fifty = nullptr;
  for (QAction* a : b.Zoom1->actions())
    if (a->text() == "5&0%") fifty = a;
  ASSERT_NE(fifty, nullptr);
  fifty->trigger();
  EXPECT_EQ(b.ComboBox1->currentIndex(), 6);
  EXPECT_DOUBLE_EQ(b.ZoomFactor, 0.5);
  EXPECT_EQ(b.JPEGImage1->geometry(), QRect(0, 0, 50, 26)) << "50.5 -> 50, 25.5 -> 26";
  EXPECT_TRUE(b.ScrollBox1->AutoScroll());

  b.ComboBox1->setCurrentIndex(0);
  b.ComboBox1Change();
  EXPECT_EQ(b.JPEGImage1->size(), QSize(505, 255));
  EXPECT_TRUE(b.ScrollBox1->AutoScroll());

  b.ComboBox1->setCurrentIndex(10);
  b.ComboBox1Change();
  EXPECT_FALSE(b.ScrollBox1->AutoScroll());
  EXPECT_EQ(b.JPEGImage1->geometry(), QRect(QPoint(0, 0), b.ScrollBox1->ClientSize()));
  EXPECT_TRUE(b.JPEGImage1->Stretch());

  // An index with no table entry is shown as "To Fit".
  b.ComboBox1->setCurrentIndex(-1);
  b.ComboBox1Change();
  EXPECT_EQ(b.JPEGImage1->geometry(), QRect(0, 0, 101, 51));
  EXPECT_DOUBLE_EQ(b.ZoomFactor, 1.0);
}

TEST_F(Browser, TileModeShowsTheTiledView) {
  writeBitmap(folder_.file("tile.bmp"), 16, 16);
  Tmainfrm& b = start();
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("tile.bmp")));
  b.ImageButton6Click();
  EXPECT_TRUE(b.TileMode);
  EXPECT_TRUE(b.ImageButton6->isChecked());
  EXPECT_FALSE(b.ProImage3->isHidden());
  EXPECT_TRUE(b.JPEGImage1->isHidden());
  EXPECT_TRUE(b.ImageAspect1->isHidden());
  EXPECT_EQ(b.ProImage3->Picture().Width(), 16);
  EXPECT_TRUE(b.ProImage3->Tiled());

  // In tile mode a load neither resets the progress bar nor enables the image buttons.
  b.ImageButton3Click();
  b.ProgressBar1->show();
  b.ProgressBar1->setValue(40);
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("tile.bmp")));
  EXPECT_EQ(b.ProgressBar1->value(), 40);
  EXPECT_FALSE(b.ImageButton3->isEnabled());

  b.ImageButton6Click();
  EXPECT_FALSE(b.TileMode);
  EXPECT_FALSE(b.ImageButton6->isChecked());
  EXPECT_TRUE(b.ProImage3->isHidden());
  EXPECT_FALSE(b.JPEGImage1->isHidden());
}

TEST_F(Browser, GIFStillAndAnimated) {
  LUMENO_REQUIRE_FIXTURE(still, "gif/giflib-porsche.gif");
  LUMENO_REQUIRE_FIXTURE(animated, "gif/giflib-welcome2.gif");
  Tmainfrm& b = start();
  b.FileListBox1->SetFileName(QString::fromStdString(animated));
  EXPECT_TRUE(b.AnimatedGIFShown);
  EXPECT_FALSE(b.ComboBox1->isEnabled());
  EXPECT_FALSE(b.Zoom1->menuAction()->isEnabled());
  EXPECT_FALSE(b.Zoom2->menuAction()->isEnabled());
  EXPECT_FALSE(b.GIFAnimator1->isHidden());
  EXPECT_EQ(status(3).toStdString(), "290 x 48") << "the first frame is the raster picture";
  // Only the animation is drawn: no still copy of its first frame beneath it,
  // at whatever zoom was chosen before.
  EXPECT_TRUE(b.JPEGImage1->isHidden());
  EXPECT_TRUE(b.ImageAspect1->isHidden());
  b.ComboBox1->setCurrentIndex(6);  // 50%
  b.ComboBox1Change();
  EXPECT_TRUE(b.JPEGImage1->isHidden()) << "a percentage zoom shows no second picture";
  EXPECT_TRUE(b.ImageAspect1->isHidden());
  EXPECT_FALSE(b.GIFAnimator1->isHidden());

  // With no bitmap in either view, the animator's picture counts only while
  // the animated-GIF flag is set; the file commands follow Enablemenu alone.
  ASSERT_GE(b.GIFAnimator1->Image().Width(), 1);
  b.JPEGImage1->Picture().Clear();
  for (bool flag : {true, false}) {
    b.AnimatedGIFShown = flag;
    b.Disablemenu();
    for (QAction* a : b.ImageCommands()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    b.Enablemenu();
    EXPECT_EQ(b.CopyImage1->isEnabled(), flag);
    EXPECT_EQ(b.ReloadImage1->isEnabled(), flag);
    EXPECT_EQ(b.Bitmap1->isEnabled(), flag);
    EXPECT_TRUE(b.Rename1->isEnabled());
    EXPECT_TRUE(b.ClearScreen2->isEnabled()) << "context twins are not touched";
  }

  b.FileListBox1->SetFileName(QString::fromStdString(still));
  EXPECT_FALSE(b.AnimatedGIFShown);
  EXPECT_TRUE(b.ComboBox1->isEnabled());
  EXPECT_TRUE(b.Zoom1->menuAction()->isEnabled());
  EXPECT_TRUE(b.GIFAnimator1->isHidden());
  EXPECT_EQ(status(3).toStdString(), "320 x 200");
  EXPECT_EQ(b.SharedGIF->ImageCount(), 1);
}

TEST_F(Browser, IconContainersAndTIFF) {
  LUMENO_REQUIRE_FIXTURE(icon, "ico/imagers-smile.ico");
  LUMENO_REQUIRE_FIXTURE(tiff, "tiff/pillow-hopper.tif");
  Tmainfrm& b = start();
  b.FileListBox1->SetFileName(QString::fromStdString(tiff));
  EXPECT_EQ(status(3).toStdString(), "128 x 128");
  EXPECT_EQ(b.FileClass, fcTIFF);
  EXPECT_TRUE(messages_.empty());

  b.FileListBox1->SetFileName(QString::fromStdString(icon));
  EXPECT_EQ(b.FileClass, fcIcons);
  EXPECT_FALSE(b.IconListBox1->isHidden());
  EXPECT_GE(b.IconListBox1->IconCount(), 1);
  EXPECT_EQ(status(3).toStdString(), "0 x 0");

  b.FileListBox1->SetFileName(QString::fromStdString(tiff));
  EXPECT_TRUE(b.IconListBox1->isHidden());
}

TEST_F(Browser, MetafilesShowInTheirOwnView) {
  LUMENO_REQUIRE_FIXTURE(wmf, "wmf/pillow-drawing.wmf");
  writeBitmap(folder_.file("before.bmp"), 9, 9);
  Tmainfrm& b = start();
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("before.bmp")));
  ASSERT_TRUE(b.CopyImage1->isEnabled());
  b.FileListBox1->SetFileName(QString::fromStdString(wmf));
  EXPECT_EQ(b.FileClass, fcMetafile);
  EXPECT_EQ(status(1).toStdString(), "pillow-drawing.wmf");
  EXPECT_EQ(status(3).toStdString(), "0 x 0") << "the raster view holds no picture";
  EXPECT_FALSE(b.Image1->isHidden());
  EXPECT_TRUE(b.JPEGImage1->isHidden());
  EXPECT_EQ(b.Image1->geometry(), QRect(0, 0, b.Image1->Picture().Width(), b.Image1->Picture().Height()));
  EXPECT_GT(b.Image1->Picture().Width(), 0);
  EXPECT_TRUE(b.ImageButton2->isEnabled());
  EXPECT_TRUE(b.ImageButton3->isEnabled());
  EXPECT_FALSE(b.ImageButton1->isEnabled()) << "no editor for metafiles";
  EXPECT_TRUE(b.ReloadImage1->isEnabled());
  EXPECT_FALSE(b.CopyImage1->isEnabled()) << "nothing raster to copy";

  b.ComboBox1->setCurrentIndex(10);
  b.ComboBox1Change();
  EXPECT_EQ(b.Image1->geometry(), QRect(QPoint(0, 0), b.ScrollBox1->ClientSize()));
  EXPECT_TRUE(b.Image1->Stretch());
}

TEST_F(Browser, FolderChangeClearsAndDisablesRefresh) {
  writeBitmap(folder_.file("a.bmp"), 8, 8);
  std::filesystem::create_directory(folder_.path() / "sub");
  writeBitmap(folder_.file("sub/b.JPG.bmp"), 3, 3);
  Tmainfrm& b = start();
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("a.bmp")));
  ASSERT_TRUE(b.ImageButton2->isEnabled());
  b.DirectoryListBox1->SetDirectory(QString::fromStdString((folder_.path() / "sub").string()));
  EXPECT_FALSE(b.ImageButton2->isEnabled());
  EXPECT_EQ(b.JPEGImage1->Picture().Width(), 0);
  EXPECT_EQ(b.FileListBox1->Items(), QStringList({"b.JPG.bmp"}));
  EXPECT_EQ(QDir(b.PathComboBox1->Path()), QDir(QString::fromStdString((folder_.path() / "sub").string())));
  EXPECT_EQ(QDir::current(), QDir(b.DirectoryListBox1->Directory()));

  // Choosing a folder in the path combo moves the tree.
  b.PathComboBox1->setCurrentIndex(b.PathComboBox1->count() - 2);
  emit b.PathComboBox1->activated(b.PathComboBox1->count() - 2);
  EXPECT_EQ(QDir(b.DirectoryListBox1->Directory()), QDir(QString::fromStdString(folder_.path().string())));
  EXPECT_TRUE(b.FileListBox1->Items().contains("a.bmp"));
}

TEST_F(Browser, SavesEverySettingAtClose) {
  Tmainfrm& b = start();
  b.FileWindow1Click();
  stop();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
  EXPECT_EQ(reg.GetValueNames().size(), 26u);
  EXPECT_EQ(reg.ReadInteger("maxmegapixels"), 178);
  EXPECT_EQ(reg.ReadInteger("webpquality"), 80);
  EXPECT_FALSE(reg.ReadBool("webplossless"));
  EXPECT_FALSE(reg.ReadBool("fwvisible"));
  EXPECT_EQ(reg.ReadInteger("zoom"), 9);
  EXPECT_EQ(reg.ReadInteger("splitleft"), 200);
  EXPECT_EQ(reg.ReadString("filename"), "");
  EXPECT_TRUE(TRegistry().KeyExists("Software\\lumeno\\Tmainfrm")) << "placement saved at close";
}

TEST_F(Browser, QuickConvertWritesBesideTheSourceAndReselectsIt) {
  writeBitmap(folder_.file("pic.bmp"), 6, 4);
  Tmainfrm& b = start();
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("pic.bmp")));
  b.JPEG1->trigger();
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder_.file("pic.jpg"))));
  EXPECT_TRUE(b.FileListBox1->Items().contains("pic.jpg")) << "the list was read again";
  EXPECT_EQ(b.FileListBox1->FileName().toStdString(), folder_.file("pic.bmp")) << "the source is selected again";
  EXPECT_EQ(status(3).toStdString(), "6 x 4");

  // Over an existing file the question comes first; No writes nothing.
  messages_.clear();
  SetMessageDlgHook([this](const std::string& text, TMsgDlgType type, int) {
    messages_.push_back({text, type});
    return mrNo;
  });
  const auto before = std::filesystem::last_write_time(folder_.file("pic.bmp"));
  b.QCBitmapButton->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, "pic.bmp already exists.  Do you wish to overwrite it?");
  EXPECT_EQ(messages_[0].second, TMsgDlgType::mtWarning);
  EXPECT_EQ(std::filesystem::last_write_time(folder_.file("pic.bmp")), before);
}

TEST_F(Browser, DeleteRefreshesTheListAndClearsWhenNothingIsLeft) {
  writeBitmap(folder_.file("one.bmp"), 3, 3);
  writeBitmap(folder_.file("two.bmp"), 5, 5);
  SetMessageDlgHook([this](const std::string& text, TMsgDlgType type, int) {
    messages_.push_back({text, type});
    return mrYes;
  });
  Tmainfrm& b = start();
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("two.bmp")));
  EXPECT_TRUE(b.Delete1->isEnabled()) << "Enablemenu turns the file commands on";
  b.Delete1->trigger();
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back().first, "Do you wish to permanently delete two.bmp?");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder_.file("two.bmp"))));
  EXPECT_EQ(b.FileListBox1->FileName().toStdString(), folder_.file("one.bmp")) << "the first file is shown";
  EXPECT_EQ(status(3).toStdString(), "3 x 3");
  b.FMDeleteButton->click();
  EXPECT_EQ(b.FileListBox1->Count(), 0);
  EXPECT_FALSE(b.ImageButton2->isEnabled()) << "an empty folder clears the view and disables Refresh";
  EXPECT_EQ(b.JPEGImage1->Picture().Width(), 0);
}

TEST_F(Browser, SearchPageListsAndOpens) {
  writeBitmap(folder_.file("alpha.bmp"), 2, 2);
  writeBitmap(folder_.file("beta.BMP"), 3, 3);
  test::WriteFileBytes(folder_.file("gamma.wmf"), TBytes{1, 2, 3});
  std::filesystem::create_directory(folder_.path() / "folder.jpg");
  Tmainfrm& b = start();
  b.Edit2->setText("*");
  QStringList results;
  for (int i = 0; i < b.ListBox1->count(); ++i) results << b.ListBox1->item(i)->text();
  EXPECT_EQ(results, QStringList({"alpha.bmp", "beta.BMP"})) << "no metafiles, no folders";
  b.ListBox1->setCurrentRow(1);
  b.ListBox1Click();
  EXPECT_EQ(b.FileListBox1->FileName().toStdString(), folder_.file("beta.BMP"));
  EXPECT_EQ(status(3).toStdString(), "3 x 3");
  b.DirectoryListBox1DblClick();
  EXPECT_EQ(b.ListBox1->count(), 0);
  EXPECT_TRUE(b.Edit2->text().isEmpty());
}

TEST_F(Browser, AboutBoxIsMadeOnceAndKeepsItsPage) {
  Tmainfrm& b = start();
  std::vector<int> pagesShown;
  auto closeSoon = [&](int goTo) {
    QTimer::singleShot(0, &b, [&, goTo] {
      auto* box = b.findChild<TAboutBox*>();
      ASSERT_NE(box, nullptr);
      pagesShown.push_back(box->Page());
      box->ShowPage(goTo);
      box->CloseButton->click();
    });
  };
  closeSoon(1);
  b.About1->trigger();
  closeSoon(2);
  b.AboutButton->click();
  EXPECT_EQ(pagesShown, std::vector<int>({0, 1})) << "the second use shows the page the first left";
  EXPECT_EQ(b.findChildren<TAboutBox*>().size(), 1u);
}

TEST(AboutBox, CaptionPagesAndButtons) {
  TAboutBox box;
  EXPECT_EQ(box.windowTitle().toStdString(), "About Lumeno");
  EXPECT_TRUE(box.isModal());
  EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(box.AboutButton->text().toStdString(), "About");
  EXPECT_EQ(box.CreditsButton->text().toStdString(), "Credits");
  EXPECT_EQ(box.LegalButton->text().toStdString(), "Legal");
  EXPECT_EQ(box.CloseButton->text().toStdString(), "Close");
  EXPECT_EQ(box.Page(), 0);
  box.CreditsButton->click();
  EXPECT_EQ(box.Page(), 1);
  box.LegalButton->click();
  EXPECT_EQ(box.Page(), 2);
  box.AboutButton->click();
  EXPECT_EQ(box.Page(), 0);
  bool found = false;
  for (QLabel* l : box.findChildren<QLabel*>()) found = found || l->text().contains("2.00");
  EXPECT_TRUE(found) << "the box shows the version";
  box.show();
  box.CloseButton->click();
  EXPECT_FALSE(box.isVisible());
}

}  // namespace
}  // namespace lumeno

// Help, the web site and the hyperlink label, against a recording desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "controls/messages.h"
#include "platform/registry.h"
#include "recording_desktop.h"
#include "shell/help.h"
#include "shell/linklabel.h"
#include "test_support.h"

namespace lumeno {
namespace {

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageDlgHook([this](const std::string& text, TMsgDlgType type, int) {
      messages << QString::fromStdString(text);
      EXPECT_EQ(type, TMsgDlgType::mtError);
      return mrOk;
    });
  }
  void TearDown() override { SetMessageDlgHook({}); }
  test::ScopedXdgHome home;
  test::TRecordingDesktop desktop;
  QStringList messages;
};

TEST_F(HelpTest, TheManualOpensInTheBrowserOrSaysWhyNot) {
  const QString manual = QStringLiteral(LUMENO_TEST_DATA_DIR "/../../share/lumeno/help/index.html");
  ShowHelpFile(manual);
  ASSERT_EQ(desktop.opened.size(), 1);
  EXPECT_EQ(QUrl(desktop.opened.first()).toLocalFile(), QFileInfo(manual).absoluteFilePath());
  EXPECT_TRUE(messages.isEmpty());

  desktop.openSucceeds = false;
  ShowHelpFile(manual);
  const QString url = "file://" + QFileInfo(manual).absoluteFilePath();
  EXPECT_EQ(messages, QStringList{"Could not execute help file!\n" + url});
  EXPECT_TRUE(QFileInfo(QUrl(url).toLocalFile()).isFile()) << "the address names the manual";

  messages.clear();
  ShowHelpFile("/nowhere/help/index.html");
  EXPECT_EQ(messages, QStringList{"Help file not found"});
  EXPECT_EQ(desktop.opened.size(), 2) << "a missing file is not handed on";
}

TEST_F(HelpTest, TheShippedManualCoversTheWindowsAndTheCommandLine) {
  QFile f(QStringLiteral(LUMENO_TEST_DATA_DIR "/../../share/lumeno/help/index.html"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(f.readAll());
  for (const char* topic : {"Organize Favourites", "Preferences", "Tip of the day", "Quick Convert", "--convert",
                            "Set as Wallpaper", "Add to Recent Documents", "Search", "Rename", "Properties",
                            "id=\"batch-conversion\"", "Output Directory"})
    EXPECT_TRUE(html.contains(QString::fromUtf8(topic))) << topic;
}

TEST_F(HelpTest, EveryLinkInsideTheManualLeadsToASection) {
  QFile f(QStringLiteral(LUMENO_TEST_DATA_DIR "/../../share/lumeno/help/index.html"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(f.readAll());
  QSet<QString> ids;
  for (const QRegularExpressionMatch& m : QRegularExpression(R"re(\bid="([^"]+)")re").globalMatch(html)) {
    EXPECT_FALSE(ids.contains(m.captured(1))) << "two sections named " << m.captured(1).toStdString();
    ids.insert(m.captured(1));
  }
  int links = 0;
  for (const QRegularExpressionMatch& m : QRegularExpression(R"re(href="#([^"]+)")re").globalMatch(html)) {
    ++links;
    EXPECT_TRUE(ids.contains(m.captured(1))) << "no section for #" << m.captured(1).toStdString();
  }
  EXPECT_GT(links, 20) << "the contents list links every section";
}

TEST_F(HelpTest, TheWebSiteOpensItsAddress) {
  OpenWebSite();
  EXPECT_EQ(desktop.opened, QStringList{QString::fromLatin1(kWebSiteUrl)});
}

TEST_F(HelpTest, TheLinkLabelColoursOpensAndCopies) {
  TLinkLabel label;
  label.Url = "https://example.org/a?b=c";
  label.setText(label.Url);
  label.resize(200, 20);
  label.SetCursorMouseOver(TLinkCursor::crHand3);
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
  const QColor normal = label.TextColor();

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&label, &enter);
  EXPECT_EQ(label.TextColor(), label.ColorMouseOver);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&label, &press);
  EXPECT_TRUE(label.Down());
  EXPECT_EQ(label.TextColor(), label.ColorActive);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&label, &release);
  EXPECT_FALSE(label.Down());
  EXPECT_EQ(desktop.opened, QStringList{label.Url});

  // Released away from the label: nothing opens.
  QApplication::sendEvent(&label, &press);
  QMouseEvent away(QEvent::MouseButtonRelease, QPointF(500, 5), QPointF(500, 5), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&label, &away);
  EXPECT_EQ(desktop.opened.size(), 1);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&label, &leave);
  EXPECT_EQ(label.TextColor(), normal);

  label.CopyUrl();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), label.Url);
}

TEST_F(HelpTest, AStoredBrowserIsStartedWithTheAddressAsItsOneArgument) {
  test::TempDir dir;
  const std::string browser = dir.file("my browser");
  test::WriteFileBytes(browser, TBytes{'#', '!'});
  ::chmod(browser.c_str(), 0755);
  {
    TRegistry r(TRootKey::ClassesRoot);
    r.OpenKey(".htm", true);
    r.WriteString("", "htmlfile");
    r.OpenKey("htmlfile\\shell\\open\\command", true);
    r.WriteString("", browser + "%1");
  }
  EXPECT_EQ(StoredBrowserCommand().toStdString(), browser);
  TLinkLabel label;
  label.Url = "https://example.org/; rm -rf ~";
  label.OpenUrl();
  EXPECT_EQ(desktop.started, QStringList{QString::fromStdString(browser) + " " + label.Url});
  EXPECT_TRUE(desktop.opened.isEmpty());

  // A command that is no program of its own goes to the desktop instead.
  {
    TRegistry r(TRootKey::ClassesRoot);
    r.OpenKey("htmlfile\\shell\\open\\command", true);
    r.WriteString("", "firefox \"%1\"");
  }
  label.OpenUrl();
  EXPECT_EQ(desktop.opened, QStringList{label.Url});
}

}  // namespace
}  // namespace lumeno

// The tip of the day: the counter title, going round, the check box, no tips.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTextEdit>

#include "fake_context.h"
#include "shell/tipdlg.h"
#include "test_support.h"

namespace lumeno {
namespace {

class TipsTest : public ::testing::Test {
 protected:
  void SetUp() override { Ttipdlg::SetCurrentTip(0); }
  QString tipsFile(const std::string& content) {
    test::WriteFileBytes(dir.file("tips.txt"), TBytes(content.begin(), content.end()));
    return QString::fromStdString(dir.file("tips.txt"));
  }
  test::TempDir dir;
  test::TFakeBrowserContext browser;
};

TEST(TipRules, TitleAndStepping) {
  EXPECT_EQ(TipTitle(0, 3), "Tip of the day - 1 of 3");
  EXPECT_EQ(TipTitle(11, 12), "Tip of the day - 12 of 12");
  EXPECT_EQ(TipTitle(0, 0), "Tip of the day - No tips found!!");
  EXPECT_EQ(StepTipIndex(2, 3, +1), 0);
  EXPECT_EQ(StepTipIndex(0, 3, -1), 2);
  EXPECT_EQ(StepTipIndex(1, 3, +1), 2);
  EXPECT_EQ(StepTipIndex(0, 1, +1), 0);
}

TEST_F(TipsTest, NextAndPreviousGoRoundWithTheCounterInTheTitle) {
  Ttipdlg window(browser, tipsFile("first\r\nsecond\r\nthird\r\n"));
  EXPECT_EQ(window.windowTitle(), "Tip of the day - 1 of 3");
  EXPECT_EQ(window.Memo1->toPlainText(), "first");
  window.PreviousButton->click();
  EXPECT_EQ(window.windowTitle(), "Tip of the day - 3 of 3");
  EXPECT_EQ(window.Memo1->toPlainText(), "third");
  window.NextButton->click();
  EXPECT_EQ(window.windowTitle(), "Tip of the day - 1 of 3");
  EXPECT_EQ(window.Memo1->toPlainText(), "first");
  window.NextButton->click();
  window.NextButton->click();
  EXPECT_EQ(window.Memo1->toPlainText(), "third");
}

TEST_F(TipsTest, EmptyLinesAreTipsToo) {
  Ttipdlg window(browser, tipsFile("one\n\nthree"));
  EXPECT_EQ(window.Tips().size(), 3);
  window.NextButton->click();
  EXPECT_EQ(window.windowTitle(), "Tip of the day - 2 of 3");
  EXPECT_EQ(window.Memo1->toPlainText(), "");
}

TEST_F(TipsTest, TheIndexIsKeptForTheWholeRun) {
  const QString file = tipsFile("a\nb\nc\n");
  {
    Ttipdlg first(browser, file);
    first.NextButton->click();
  }
  Ttipdlg second(browser, file);
  EXPECT_EQ(second.windowTitle(), "Tip of the day - 2 of 3");
  EXPECT_EQ(second.Memo1->toPlainText(), "b");
}

TEST_F(TipsTest, AMissingOrEmptyFileSaysSoAndDisablesTheButtons) {
  for (const QString& file : {QString::fromStdString(dir.file("absent.txt")), tipsFile("")}) {
    SCOPED_TRACE(file.toStdString());
    Ttipdlg window(browser, file);
    EXPECT_EQ(window.windowTitle(), "Tip of the day - No tips found!!");
    EXPECT_EQ(window.Memo1->toPlainText(), "...the tips.txt file was not found or is empty");
    EXPECT_FALSE(window.NextButton->isEnabled());
    EXPECT_FALSE(window.PreviousButton->isEnabled());
  }
}

TEST_F(TipsTest, TheCheckBoxWritesShowtipAndHelpAsksTheBrowser) {
  browser.settings.showtip = true;
  Ttipdlg window(browser, tipsFile("a\n"));
  EXPECT_TRUE(window.CheckBox1->isChecked());
  window.CheckBox1->click();
  EXPECT_FALSE(browser.settings.showtip);
  window.CheckBox1->click();
  EXPECT_TRUE(browser.settings.showtip);

  window.HelpButton->click();
  EXPECT_EQ(browser.helpShown, 1);

  window.show();
  window.CloseButton->click();
  EXPECT_FALSE(window.isVisible());

  browser.settings.showtip = false;
  Ttipdlg unticked(browser, tipsFile("a\n"));
  EXPECT_FALSE(unticked.CheckBox1->isChecked());
}

TEST(ShippedTips, AtLeastTwentyTipsNoneEmpty) {
  const QStringList tips = ReadTips(QStringLiteral(LUMENO_TEST_DATA_DIR "/../../share/lumeno/tips.txt"));
  EXPECT_GE(tips.size(), 20);
  for (const QString& tip : tips) EXPECT_FALSE(tip.trimmed().isEmpty());
}

}  // namespace
}  // namespace lumeno

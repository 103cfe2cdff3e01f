// The picture editor driven by mouse and key events, and the crop window.
#include <gtest/gtest.h>

#include <utility>

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QSpinBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/browsercontext.h"
#include "core/commandmodes.h"
#include "controls/messages.h"
#include "convert/transforms.h"
#include "editing/cropwindow.h"
#include "editing/editingcommands.h"
#include "editing/editor.h"
#include "editing/resizedialog.h"
#include "editing/rotatedialog.h"
#include "fake_context.h"
#include "platform/gui/canvas.h"
#include "platform/gui/sounds.h"
#include "test_support.h"

namespace lumeno {
namespace {

TBitmap filled(int w, int h, TColor c) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, c);
  return b;
}

TBitmap gradient(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(std::uint8_t(x * 4), std::uint8_t(y * 5), 130));
  return b;
}

void shoot(QWidget& w, const char* name) {
  if (const char* dir = std::getenv("LUMENO_SHOT_DIR")) {
    QApplication::processEvents();
    w.grab().save(QString(dir) + "/" + name + ".png");
  }
}

// Runs `step` on the next modal dialog that opens.
void onNextModal(std::function<void(QWidget*)> step) {
  QTimer::singleShot(0, [step] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal) step(modal);
  });
}

bool haveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    // No print window until a test installs the recording one.
    recordedPrint = std::exchange(browser.commands.print, nullptr);
    browser.currentFile = QString::fromStdString(dir.file("shown.bmp"));
    browser.SetPicture(filled(60, 40, clWhite));
    // Confirmations are answered Yes unless a test says otherwise.
    SetMessageDlgHook([](const std::string&, TMsgDlgType, int) { return mrYes; });
    editor = std::make_unique<TEditfrm>(browser);
    editor->show();
  }
  void TearDown() override { SetMessageDlgHook({}); }

  void drag(QPoint from, QPoint to, QPoint release) {
    QTest::mousePress(editor->Image1, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(editor->Image1, to);
    QTest::mouseRelease(editor->Image1, Qt::LeftButton, Qt::NoModifier, release);
  }
  void drag(QPoint from, QPoint to) { drag(from, to, to); }
  void choose(TEditTool tool) { editor->ToolButtons[tool]->click(); }

  test::TempDir dir;
  test::TFakeBrowserContext browser;
  decltype(TBrowserCommands::print) recordedPrint;
  std::unique_ptr<TEditfrm> editor;
};

TEST_F(Editor, ShowsACopyOfTheBrowsersImageWithTheFirstState) {
  EXPECT_EQ(editor->windowTitle(), "Lumeno Picture Editor");
  EXPECT_EQ(editor->Image(), browser.jpeg.Picture().Bitmap());
  EXPECT_EQ(editor->Tool(), etLine);
  EXPECT_TRUE(editor->ToolButtons[etLine]->isChecked());
  EXPECT_EQ(editor->ModeBox->currentText(), "Normal");
  EXPECT_EQ(editor->WidthEdit->text(), "1");
  for (QLabel* v : {editor->XValue, editor->YValue, editor->RedValue, editor->GreenValue, editor->BlueValue})
    EXPECT_EQ(v->text(), "0");
  // Every bar is shown, though only "Tool Options" is down.
  EXPECT_TRUE(editor->ToolOptions->isChecked());
  for (QToolButton* t : {editor->LineOptions, editor->FillOptions, editor->ImageOptions, editor->ShowInformation})
    EXPECT_FALSE(t->isChecked());
  for (QWidget* bar : {editor->LineBar, editor->FillBar, editor->ToolBar, editor->OptionBar, editor->InfoPanel})
    EXPECT_TRUE(bar->isVisible());
  shoot(*editor, "editor");
}

TEST_F(Editor, TogglesShowTheirBarWhileDown) {
  editor->LineOptions->click();
  EXPECT_TRUE(editor->LineOptions->isChecked());
  EXPECT_TRUE(editor->LineBar->isVisible());
  editor->LineOptions->click();
  EXPECT_FALSE(editor->LineBar->isVisible());
  editor->ToolOptions->click();
  EXPECT_FALSE(editor->ToolBar->isVisible());
  editor->ToolOptions->click();
  EXPECT_TRUE(editor->ToolBar->isVisible());
}

TEST_F(Editor, LineToolDrawsALineAndAClickAloneDrawsNothing) {
  const TBitmap before = editor->Image();
  drag({5, 5}, {5, 5});
  EXPECT_EQ(editor->Image(), before);
  drag({5, 5}, {30, 5});
  for (int x = 5; x < 30; ++x) EXPECT_EQ(editor->Image().GetPixel(x, 5), clBlack) << x;
  EXPECT_EQ(editor->Image().GetPixel(30, 5), clWhite);  // the end point is left out
  EXPECT_EQ(editor->Image().GetPixel(15, 6), clWhite);
  EXPECT_EQ(editor->XValue->text(), "30");
}

TEST_F(Editor, RectangleInEachFillStyleEqualsTheCanvasDrawingIt) {
  const TColor red = RGB(220, 20, 30), blue = RGB(10, 20, 200);
  editor->ChooseColour = [&](TColor& c, const QString& title) {
    c = title == "Line Colour" ? blue : red;
    return true;
  };
  editor->LineColourButton->click();
  editor->BrushColourButton->click();
  choose(etRectangle);
  for (int style = 0; style < 8; ++style) {
    editor->Revert1Click();
    editor->FillStyles->button(style)->click();
    drag({10, 8}, {44, 31});
    TBitmap expected = filled(60, 40, clWhite);
    TCanvas canvas(expected);
    canvas.Pen.Color = blue;
    canvas.Brush.Color = red;
    canvas.Brush.Style = TBrushStyle(style);
    canvas.Rectangle(10, 8, 44, 31);
    int differ = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) differ += editor->Image().GetPixel(x, y) != expected.GetPixel(x, y);
    EXPECT_EQ(differ, 0) << "fill style " << style;
  }
  EXPECT_EQ(editor->Image().GetPixel(10, 8), blue);
  // At 300% the view is three times the picture and the pointer maps back to picture pixels.
  editor->ZoomClick(2);
  EXPECT_EQ(editor->Image1->size(), QSize(180, 120));
  EXPECT_EQ(editor->Image1->ImagePoint(QPoint(32, 26)), (TPoint{10, 8}));
  shoot(*editor, "editor-zoomed");
}

TEST_F(Editor, FloodFillStopsAtABorder) {
  TBitmap framed = filled(60, 40, clWhite);
  {
    TCanvas c(framed);
    c.Brush.Style = bsClear;
    c.Rectangle(10, 10, 31, 31);
  }
  browser.SetPicture(framed);
  editor->Revert1Click();
  const TColor green = RGB(0, 160, 0);
  editor->ChooseColour = [&](TColor& c, const QString&) {
    c = green;
    return true;
  };
  editor->BrushColourButton->click();
  choose(etFill);
  drag({20, 20}, {20, 20});
  const TBitmap& image = editor->Image();
  EXPECT_EQ(image.GetPixel(20, 20), green);
  EXPECT_EQ(image.GetPixel(11, 11), green);
  EXPECT_EQ(image.GetPixel(29, 29), green);
  EXPECT_EQ(image.GetPixel(10, 20), clBlack);
  EXPECT_EQ(image.GetPixel(30, 20), clBlack);
  EXPECT_EQ(image.GetPixel(5, 5), clWhite);
  EXPECT_EQ(image.GetPixel(40, 20), clWhite);
}

TEST_F(Editor, TextIsDrawnAtTheClickedPositionOverATransparentBackground) {
  choose(etText);
  onNextModal([](QWidget* w) {
    auto* text = qobject_cast<Ttextfrm*>(w);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->windowTitle(), "Insert Text...");
    text->Edit1->setText("Hi");
    text->Button1->click();
  });
  QTest::mouseClick(editor->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(12, 9));
  TBitmap expected = filled(60, 40, clWhite);
  TCanvas canvas(expected);
  canvas.Brush.Style = bsClear;
  canvas.TextOut(12, 9, "Hi");
  EXPECT_EQ(editor->Image(), expected);
  int left = 60, top = 40;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      if (editor->Image().GetPixel(x, y) != clWhite) left = std::min(left, x), top = std::min(top, y);
  EXPECT_GE(left, 12);
  EXPECT_GE(top, 9);
  EXPECT_LT(left, 20);
  // The fill style is back as it was.
  EXPECT_EQ(editor->Canvas().Brush.Style, bsSolid);
  // The release did not ask for the text again: one modal dialog only.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Editor, InvertModeLeavesTheComplementOfWhatTheShapeCovers) {
  browser.SetPicture(gradient(60, 40));
  editor->Revert1Click();
  editor->ModeBox->setCurrentIndex(1);
  choose(etRectangle);
  const TBitmap before = editor->Image();
  drag({10, 10}, {30, 25});
  for (int y = 10; y < 25; ++y)
    for (int x = 10; x < 30; ++x) ASSERT_EQ(editor->Image().GetPixel(x, y), before.GetPixel(x, y) ^ 0xFFFFFFu) << x << "," << y;
  EXPECT_EQ(editor->Image().GetPixel(35, 30), before.GetPixel(35, 30));
}

TEST_F(Editor, ReleasingElsewhereLeavesTheLastRubberBandUnderTheShape) {
  QTest::mousePress(editor->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 30));
  QTest::mouseMove(editor->Image1, QPoint(50, 30));
  QTest::mouseRelease(editor->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
  // The band drawn in not-xor (black pen: ~(0 ^ white) = black) stays along y = 30.
  EXPECT_EQ(editor->Image().GetPixel(40, 30), clBlack);
  EXPECT_EQ(editor->Image().GetPixel(12, 18), clBlack);  // on the final line
}

TEST_F(Editor, WidthFieldTakesDigitsOnlyAndNeverStaysEmpty) {
  QLineEdit* edit = editor->WidthEdit;
  edit->setFocus();
  edit->end(false);
  QTest::keyClicks(edit, "a");
  EXPECT_EQ(edit->text(), "1");
  QTest::keyClicks(edit, "2");
  EXPECT_EQ(edit->text(), "12");
  EXPECT_EQ(editor->Canvas().Pen.Width, 12);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "1");
  edit->setText("0");
  EXPECT_EQ(edit->text(), "1");
  editor->WidthUp->click();
  EXPECT_EQ(edit->text(), "2");
  editor->WidthDown->click();
  editor->WidthDown->click();
  EXPECT_EQ(edit->text(), "1");
}

TEST_F(Editor, RevertAsksAndTakesTheBrowsersImageAgain) {
  std::string asked;
  int answer = mrNo;
  SetMessageDlgHook([&](const std::string& text, TMsgDlgType, int) {
    asked = text;
    return answer;
  });
  drag({5, 5}, {30, 20});
  const TBitmap drawn = editor->Image();
  editor->RevertButton->click();
  EXPECT_EQ(asked, "This will discard all changed made to this image.  Do you wish to continue?");
  EXPECT_EQ(editor->Image(), drawn);
  answer = mrYes;
  editor->Revert1->trigger();
  EXPECT_EQ(editor->Image(), browser.jpeg.Picture().Bitmap());
  EXPECT_EQ(editor->Tool(), etLine);  // settings are unchanged
}

TEST_F(Editor, MenusFollowTheCurrentFileAndTheImageWidthAndPrintItsHook) {
  EXPECT_TRUE(EditorMenusEnabled(true, 5));
  EXPECT_FALSE(EditorMenusEnabled(false, 5));
  EXPECT_FALSE(EditorMenusEnabled(true, 0));
  editor->EnableMenus();
  for (QAction* a : {editor->Crop1, editor->Invert1, editor->Resize1, editor->Rotate1, editor->Save1, editor->Saveas1,
                     editor->Zoom1->menuAction()})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  EXPECT_FALSE(editor->Print1->isEnabled());  // no print window installed
  browser.commands.print = recordedPrint;
  editor->EnableMenus();
  EXPECT_TRUE(editor->Print1->isEnabled());
  editor->Print1->trigger();
  EXPECT_EQ(browser.printRequests, 1);
  EXPECT_TRUE(browser.lastPrintHadImage);
  browser.currentFile.clear();
  editor->EnableMenus();
  EXPECT_FALSE(editor->Print1->isEnabled());
  EXPECT_FALSE(editor->Crop1->isEnabled());
}

TEST_F(Editor, SaveWritesOverTheFileAndTheBrowserReadsItAgain) {
  drag({5, 5}, {30, 20});
  editor->SaveButton->click();
  TBitmap saved;
  saved.LoadFromFile(dir.file("shown.bmp"));
  EXPECT_EQ(saved, editor->Image());
  EXPECT_EQ(browser.jpeg.Picture().Bitmap(), editor->Image());
  EXPECT_EQ(browser.refreshes, 1);
  EXPECT_TRUE(browser.lastRefreshKeptSelection);
}

TEST_F(Editor, SaveAsWritesEachExtensionReadBackByAnotherTool) {
  drag({5, 5}, {30, 20});
  for (const char* name : {"out.bmp", "out.jpg", "out.gif", "out.tif"}) {
    const std::string path = dir.file(name);
    onNextModal([path](QWidget* w) {
      auto* files = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(files, nullptr);
      EXPECT_EQ(files->windowTitle(), "Save image as...");
      files->selectFile(QString::fromStdString(path));
      static_cast<QDialog*>(files)->accept();
    });
    editor->Saveas1->trigger();
    ASSERT_TRUE(std::filesystem::exists(path)) << name;
  }
  TBitmap bmp;
  bmp.LoadFromFile(dir.file("out.bmp"));
  EXPECT_EQ(bmp, editor->Image());
  if (haveTool("identify")) {
    for (const char* name : {"out.jpg", "out.gif", "out.tif"})
      EXPECT_EQ(run("identify -format '%w %h' '" + dir.file(name) + "'"), "60 40") << name;
  }
  if (haveTool("convert")) {
    // The lossless ones hold the drawn line.
    for (const char* name : {"out.gif", "out.tif"})
      EXPECT_EQ(run("convert '" + dir.file(name) + "' -format '%[fx:p{5,5}.r*255],%[fx:p{20,5}.r*255]' info:"), "0,255")
          << name;
  }
}

TEST_F(Editor, UndoAndRedoRoundTripEveryKindOfStep) {
  const TBitmap original = editor->Image();
  drag({5, 5}, {30, 20});
  const TBitmap afterLine = editor->Image();
  choose(etRectangle);
  drag({10, 10}, {40, 30});
  editor->Invert1->trigger();
  const TBitmap afterInvert = editor->Image();
  onNextModal([](QWidget* w) {
    auto* rotate = qobject_cast<Trotfrm*>(w);
    ASSERT_NE(rotate, nullptr);
    rotate->Items[rcClockwise]->click();
    rotate->Button1->click();
  });
  editor->Rotate1->trigger();
  EXPECT_EQ(editor->Image().Width(), 40);
  EXPECT_EQ(editor->History().UndoSteps(), 4);

  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
  QTest::keyClick(editor.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(editor->Image(), afterInvert);
  editor->Undo1->trigger();
  editor->Undo1->trigger();
  EXPECT_EQ(editor->Image(), afterLine);
  editor->Undo1->trigger();
  EXPECT_EQ(editor->Image(), original);
  EXPECT_FALSE(editor->History().CanUndo());
  QTest::keyClick(editor.get(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(editor->Image(), afterLine);
  editor->Redo1->trigger();
  editor->Redo1->trigger();
  EXPECT_EQ(editor->Image(), afterInvert);
  // A new step drops what could be redone (a white line: the inverted image is black there).
  editor->ChooseColour = [](TColor& c, const QString&) {
    c = clWhite;
    return true;
  };
  editor->LineColourButton->click();
  choose(etLine);
  drag({1, 1}, {9, 1});
  EXPECT_FALSE(editor->History().CanRedo());
}

TEST(UndoHistory, KeepsTwentyStepsWithinTheBudgetAndAlwaysTheLast) {
  TUndoHistory history;
  for (int i = 0; i < 25; ++i) history.Record(filled(4, 4, TColor(i)));
  EXPECT_EQ(history.UndoSteps(), 20);
  TBitmap image = filled(4, 4, 99);
  ASSERT_TRUE(history.Undo(image));
  EXPECT_EQ(image.GetPixel(0, 0), TColor(24));
  // Steps too large for the budget together: only the newest stays.
  TUndoHistory big;
  const TBitmap huge(6000, 6000);  // 108 MB a step
  big.Record(huge);
  big.Record(huge);
  big.Record(huge);
  EXPECT_EQ(big.UndoSteps(), 2);
  EXPECT_LE(big.Bytes(), TUndoHistory::kMaxBytes);
  TUndoHistory single;
  single.Record(TBitmap(10000, 10000));  // 300 MB, over the budget alone
  EXPECT_EQ(single.UndoSteps(), 1);
}

TEST_F(Editor, CropResizeAndTheScreenEdge) {
  onNextModal([](QWidget* w) {
    auto* crop = qobject_cast<TCropfrm*>(w);
    ASSERT_NE(crop, nullptr);
    QTest::mousePress(crop->PaintBox1, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    QTest::mouseMove(crop->PaintBox1, QPoint(20, 10));
    QTest::mouseRelease(crop->PaintBox1, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    crop->Button1->click();
  });
  editor->CropButton->click();
  EXPECT_EQ(editor->Image().Width(), 30);
  EXPECT_EQ(editor->Image().Height(), 25);

  onNextModal([](QWidget* w) {
    auto* resize = qobject_cast<Tresfrm*>(w);
    ASSERT_NE(resize, nullptr);
    resize->SpinEdit2->setValue(15);
    resize->Button1->click();
  });
  editor->ResizeButton->click();
  EXPECT_EQ(editor->Image().Width(), 15);
  EXPECT_EQ(editor->Image().Height(), 12);  // 25 x 15 / 30 = 12.5, halves to even
}

TEST_F(Editor, ShowingNearTheRightEdgeMovesTheWindowInside) {
  editor->hide();
  const QRect screen = editor->screen()->geometry();
  editor->move(screen.right() - 100, 20);
  editor->show();
  EXPECT_EQ(editor->frameGeometry().right(), screen.right() - 35);
}

TEST(EditingCommands, InstallEditImageAndTheEditModeOnce) {
  TBrowserCommands commands;
  InstallEditingCommands(commands);
  RegisterEditingCommands();
  ASSERT_TRUE(bool(commands.editImage));
  const TCommandLineMode* mode = FindCommandLineMode("--edit");
  ASSERT_NE(mode, nullptr);
  EXPECT_TRUE(bool(mode->runInBrowser));
  test::TFakeBrowserContext browser;
  browser.currentFile = "/tmp/x.bmp";
  browser.SetPicture(filled(8, 8, clWhite));
  commands.editImage(browser);
  TEditfrm* first = Editfrm(browser);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->Image().Width(), 8);
  first->Exit1->trigger();
  EXPECT_FALSE(first->isVisible());
  browser.SetPicture(filled(12, 8, clWhite));
  commands.editImage(browser);
  EXPECT_EQ(Editfrm(browser), first);
  EXPECT_EQ(first->Image().Width(), 12);  // a fresh copy at each showing
  first->hide();
}

// ---------------------------------------------------------------- crop window

class Crop : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSystemSoundHook([this](const std::string& alias) { sounds.push_back(alias); });
    SetMessageDlgHook([this](const std::string& text, TMsgDlgType, int) {
      messages.push_back(text);
      return mrOk;
    });
  }
  void TearDown() override {
    SetSystemSoundHook({});
    SetMessageDlgHook({});
  }
  static void drag(TCropfrm& crop, QPoint from, QPoint to) {
    QTest::mousePress(crop.PaintBox1, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(crop.PaintBox1, to);
    QTest::mouseRelease(crop.PaintBox1, Qt::LeftButton, Qt::NoModifier, to);
  }
  std::vector<std::string> sounds, messages;
};

TEST_F(Crop, AClickAloneSelectsNothingAndOkSaysSo) {
  const TBitmap image = gradient(50, 40);
  TCropfrm crop(image);
  EXPECT_EQ(crop.windowTitle(), "Crop Image");
  crop.show();
  // A small picture fits without scroll bars.
  QApplication::processEvents();
  EXPECT_EQ(crop.ScrollBox1->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(crop.ScrollBox1->horizontalScrollBar()->maximum(), 0);
  QTest::mouseClick(crop.PaintBox1, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  crop.Button1->click();
  EXPECT_EQ(messages, std::vector<std::string>{"Please select a region to crop"});
  EXPECT_EQ(sounds, std::vector<std::string>{"SystemExclamation"});
  EXPECT_TRUE(crop.isVisible());
  EXPECT_EQ(crop.Result(), image);
}

TEST_F(Crop, DragsInEitherDirectionCropTheSameRectangle) {
  const TBitmap image = gradient(50, 40);
  TCropfrm forward(image), backward(image);
  forward.show();
  drag(forward, {8, 6}, {30, 25});
  EXPECT_EQ(forward.Outlines().size(), 1u);
  shoot(forward, "crop");
  forward.Button1->click();
  backward.show();
  drag(backward, {30, 25}, {8, 6});
  backward.Button1->click();
  EXPECT_EQ(forward.result(), QDialog::Accepted);
  EXPECT_EQ(forward.Result(), CropBitmap(image, Rect(8, 6, 30, 25)));
  EXPECT_EQ(backward.Result(), forward.Result());
}

TEST_F(Crop, DragsStopAtTheImageEdges) {
  const TBitmap image = gradient(50, 40);
  TCropfrm crop(image);
  crop.show();
  crop.PaintBox1MouseDown(20, 15);
  crop.PaintBox1MouseMove(90, 70);
  EXPECT_EQ(crop.Corner(), (TPoint{50, 40}));
  crop.PaintBox1MouseUp(95, 80);
  crop.Button1->click();
  EXPECT_EQ(crop.Result(), CropBitmap(image, Rect(20, 15, 50, 40)));

  TCropfrm leftTop(image);
  leftTop.show();
  leftTop.PaintBox1MouseDown(10, 12);
  leftTop.PaintBox1MouseUp(-30, -9);
  leftTop.Button1->click();
  EXPECT_EQ(leftTop.Result(), CropBitmap(image, Rect(0, 0, 10, 12)));
}

TEST_F(Crop, AZeroWidthSelectionPassesAndGivesAZeroWidthBitmap) {
  const TBitmap image = gradient(50, 40);
  TCropfrm crop(image);
  crop.show();
  drag(crop, {10, 5}, {10, 30});
  crop.Button1->click();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(crop.result(), QDialog::Accepted);
  EXPECT_EQ(crop.Result().Width(), 0);
  EXPECT_EQ(crop.Result().Height(), 25);
}

TEST_F(Crop, DraggingPastTheVisibleEdgeScrollsFivePixelsAtATime) {
  const TBitmap image(3000, 2400);
  TCropfrm crop(image);
  crop.show();
  QScrollBar* h = crop.ScrollBox1->horizontalScrollBar();
  QScrollBar* v = crop.ScrollBox1->verticalScrollBar();
  ASSERT_GT(h->maximum(), 0);
  const int visibleW = crop.ScrollBox1->viewport()->width();
  const int visibleH = crop.ScrollBox1->viewport()->height();
  crop.PaintBox1MouseDown(10, 10);
  crop.PaintBox1MouseMove(visibleW - 5, 50);  // still inside: no scroll
  EXPECT_EQ(h->value(), 0);
  crop.PaintBox1MouseMove(visibleW + 20, visibleH + 20);
  EXPECT_EQ(h->value(), 5);
  EXPECT_EQ(v->value(), 5);
  crop.PaintBox1MouseMove(visibleW + 20, 50);
  EXPECT_EQ(h->value(), 10);
  EXPECT_EQ(v->value(), 5);
  crop.PaintBox1MouseMove(5, 5);  // never back by itself
  EXPECT_EQ(h->value(), 10);
  crop.PaintBox1MouseUp(5, 5);
}

TEST_F(Crop, CancelKeepsTheImage) {
  const TBitmap image = gradient(20, 20);
  TCropfrm crop(image);
  crop.show();
  drag(crop, {2, 2}, {10, 10});
  crop.Button2->click();
  EXPECT_EQ(crop.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace lumeno

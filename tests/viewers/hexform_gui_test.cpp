// The hex viewer window: loading, the size limit, closing, the dump's
// keyboard and mouse, and the structure panel's selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QAbstractItemModel>
#include <QColor>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "core/browsercontext.h"
#include "controls/hexdump.h"
#include "controls/messages.h"
#include "fake_context.h"
#include "platform/gui/sounds.h"
#include "test_support.h"
#include "viewers/hexform.h"
#include "viewers/viewingtools.h"

namespace lumeno {
namespace {

void KeyClick(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

void LeftClick(QWidget* w, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

class HexformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageDlgHook([this](const std::string& text, TMsgDlgType type, int) {
      messages.push_back(text);
      lastType = type;
      return mrOk;
    });
    SetSystemSoundHook([this](const std::string& alias) { sounds.push_back(alias); });
  }
  void TearDown() override {
    SetMessageDlgHook({});
    SetSystemSoundHook({});
  }
  std::string MakeFile(const std::string& name, std::size_t size, std::uint8_t fill = 0x41) {
    const std::string path = dir.file(name);
    std::ofstream out(path, std::ios::binary);
    const std::string block(65536, char(fill));
    for (std::size_t left = size; left > 0;) {
      const std::size_t n = std::min(left, block.size());
      out.write(block.data(), std::streamsize(n));
      left -= n;
    }
    return path;
  }

  test::TempDir dir;
  std::vector<std::string> messages, sounds;
  TMsgDlgType lastType = TMsgDlgType::mtInformation;
};

TEST_F(HexformTest, TenMebibytesLoadsOneByteMoreDoesNot) {
  THexform form;
  ASSERT_TRUE(form.LoadFile(MakeFile("exact.bin", 10485760)));
  EXPECT_EQ(form.HexDump1()->DataSize(), 10485760u);
  EXPECT_EQ(form.windowTitle(), "Hex Viewer - exact.bin");
  EXPECT_TRUE(messages.empty());

  EXPECT_FALSE(form.LoadFile(MakeFile("over.bin", 10485761)));
  EXPECT_EQ(messages, std::vector<std::string>{"File too big to load."});
  EXPECT_EQ(lastType, TMsgDlgType::mtError);
  EXPECT_EQ(sounds, std::vector<std::string>{"SystemHand"});
  // The earlier file was closed first: the viewer is empty.
  EXPECT_EQ(form.windowTitle(), "Hex Viewer");
  EXPECT_FALSE(form.HexDump1()->HasData());
  EXPECT_EQ(form.HexDump1()->DataSize(), 0u);
  EXPECT_TRUE(form.Data().empty());
}

TEST_F(HexformTest, CloseReleasesTheFileAndResetsTheCaption) {
  THexform form;
  ASSERT_TRUE(form.LoadFile(MakeFile("a.bin", 100)));
  form.Close1()->trigger();
  EXPECT_EQ(form.windowTitle(), "Hex Viewer");
  EXPECT_EQ(form.HexDump1()->Address(), nullptr);
  EXPECT_EQ(form.HexDump1()->DataSize(), 0u);
  EXPECT_EQ(form.HexDump1()->CurrentLine(), -1);
  EXPECT_EQ(form.FileName(), "");
  EXPECT_EQ(form.StructureTree()->model(), nullptr);

  ASSERT_TRUE(form.LoadFile(MakeFile("b.bin", 100)));
  form.show();
  form.close();  // closing the window closes the file too
  EXPECT_EQ(form.windowTitle(), "Hex Viewer");
  EXPECT_FALSE(form.HexDump1()->HasData());
}

TEST_F(HexformTest, EmptyFileShowsItsCaptionAndNoLines) {
  THexform form;
  ASSERT_TRUE(form.LoadFile(MakeFile("empty.bin", 0)));
  EXPECT_EQ(form.windowTitle(), "Hex Viewer - empty.bin");
  EXPECT_TRUE(form.HexDump1()->HasData());
  EXPECT_EQ(form.HexDump1()->PaintParams().LineCount, 0);
}

TEST_F(HexformTest, MissingFileSaysWhy) {
  THexform form;
  EXPECT_FALSE(form.LoadFile(dir.file("nothing-here.bin")));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("nothing-here.bin"), std::string::npos);
  EXPECT_EQ(form.windowTitle(), "Hex Viewer");
}

TEST_F(HexformTest, OpenUsesTheChosenFile) {
  THexform form;
  const std::string path = MakeFile("chosen.bin", 20);
  form.SetOpenDialogHook([&] { return path; });
  form.Open1()->trigger();
  EXPECT_EQ(form.FileName(), path);
  form.SetOpenDialogHook([] { return std::string(); });  // cancelled
  form.Open1()->trigger();
  EXPECT_EQ(form.FileName(), path);
}

// A dump sized so that a font's item widths give 16 bytes per line.
TEST(HexDumpWidget, ParametersFollowTheFontAndSize) {
  for (int points : {8, 12}) {
    THexDump dump;
    dump.setFont(QFont("Courier New", points));
    const QFontMetrics fm(dump.font());
    EXPECT_EQ(dump.ItemWidth(), fm.horizontalAdvance('D') + 1) << points;
    EXPECT_EQ(dump.ItemHeight(), fm.height() + 2) << points;
    std::vector<std::uint8_t> data(17, 0x30);
    dump.SetAddress(data.data());
    dump.SetDataSize(data.size());
    dump.show();
    // 10 + 4 x 16 item widths: exactly 16 bytes with both columns.
    const int frame = dump.width() - dump.viewport()->width();
    dump.resize(74 * dump.ItemWidth() + frame, 10 * dump.ItemHeight() + frame);
    EXPECT_EQ(dump.PaintParams().BytesPerLine, 16) << points;
    EXPECT_EQ(dump.PaintParams().LineCount, 2) << points;
    dump.resize(73 * dump.ItemWidth() + frame, 10 * dump.ItemHeight() + frame);
    EXPECT_EQ(dump.PaintParams().BytesPerLine, 15) << points;
    dump.SetShowCharacters(false);
    EXPECT_EQ(dump.PaintParams().BytesPerLine, 16) << points;
    EXPECT_EQ(dump.verticalScrollBar()->maximum(), dump.PaintParams().LineCount - 1);
  }
}

TEST(HexDumpWidget, KeysAndClicksMoveTheCurrentLine) {
  THexDump dump;
  dump.setFont(QFont("Courier New", 8));
  std::vector<std::uint8_t> data(16 * 100);
  dump.SetAddress(data.data());
  dump.SetDataSize(data.size());
  dump.show();
  const int frame = dump.width() - dump.viewport()->width();
  dump.resize(80 * dump.ItemWidth() + frame, 9 * dump.ItemHeight() + 2);  // 10 visible lines
  ASSERT_EQ(dump.PaintParams().VisibleLines, 10);
  ASSERT_EQ(dump.PaintParams().LineCount, 100);
  dump.SetCurrentLine(0);
  KeyClick(&dump, Qt::Key_Down);
  EXPECT_EQ(dump.CurrentLine(), 1);
  KeyClick(&dump, Qt::Key_PageDown);
  EXPECT_EQ(dump.CurrentLine(), 11);
  EXPECT_EQ(dump.TopLine(), 3);  // 11 - (10 - 2)
  KeyClick(&dump, Qt::Key_End);
  EXPECT_EQ(dump.CurrentLine(), 99);
  EXPECT_EQ(dump.TopLine(), 91);
  EXPECT_EQ(dump.verticalScrollBar()->value(), 91);
  KeyClick(&dump, Qt::Key_Right);  // does nothing
  EXPECT_EQ(dump.CurrentLine(), 99);
  KeyClick(&dump, Qt::Key_Home);
  EXPECT_EQ(dump.CurrentLine(), 0);
  EXPECT_EQ(dump.TopLine(), 0);
  LeftClick(dump.viewport(), QPoint(20, dump.ItemHeight() * 3 + 2));
  EXPECT_EQ(dump.CurrentLine(), 3);
  EXPECT_TRUE(dump.hasFocus() || !QApplication::focusWidget());
  // The scroll bar moves the top line; the current line stays.
  dump.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(dump.TopLine(), 1);
  dump.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(dump.TopLine(), 10);
  EXPECT_EQ(dump.CurrentLine(), 3);
}

// Counts the pixels of one colour in a rectangle of an image.
int CountColour(const QImage& image, const QRect& r, QRgb colour) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += image.pixel(x, y) == colour;
  return n;
}

TEST_F(HexformTest, SelectingAStructureElementShadesItsBytes) {
  // A 1 x 1 GIF: its trailer is the last byte.
  const TBytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0,
                      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
  const std::string path = dir.file("dot.gif");
  test::WriteFileBytes(path, gif);
  THexform form;
  form.resize(1000, 400);
  form.show();
  ASSERT_TRUE(form.LoadFile(path));
  QTreeView* tree = form.StructureTree();
  QAbstractItemModel* model = tree->model();
  ASSERT_EQ(model->rowCount(), 1);
  const QModelIndex file = model->index(0, 0);
  EXPECT_EQ(file.data().toString(), "GIF file");
  QModelIndex trailer;
  for (int i = 0; i < model->rowCount(file); ++i)
    if (model->index(i, 0, file).data().toString() == "Trailer") trailer = model->index(i, 0, file);
  ASSERT_TRUE(trailer.isValid());
  EXPECT_EQ(model->index(trailer.row(), 1, file).data().toString(), "0000001C");
  EXPECT_EQ(model->index(trailer.row(), 2, file).data().toString(), "1");
  EXPECT_EQ(model->parent(trailer), file);
  tree->setCurrentIndex(trailer);
  EXPECT_EQ(form.HexDump1()->HighlightOffset(), 28u);
  EXPECT_EQ(form.HexDump1()->HighlightLength(), 1u);
  // A field inside an element: its own bytes.
  const QModelIndex screen = model->index(1, 0, file);
  ASSERT_EQ(screen.data().toString(), "Logical screen descriptor");
  const QModelIndex width = model->index(0, 0, screen);
  EXPECT_EQ(width.data().toString(), "Logical screen width: 1");
  tree->setCurrentIndex(width);
  EXPECT_EQ(form.HexDump1()->HighlightOffset(), 6u);
  EXPECT_EQ(form.HexDump1()->HighlightLength(), 2u);
  tree->setCurrentIndex(trailer);

  // The shade covers the trailer's cell on its line and nothing on the first line.
  THexDump* dump = form.HexDump1();
  const QImage shot = dump->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int bpl = dump->PaintParams().BytesPerLine;
  const int line = 28 / bpl, column = 28 % bpl;
  const int iw = dump->ItemWidth(), ih = dump->ItemHeight();
  const int hexX = 1 + 10 * iw;
  const QRgb shade = qRgb(255, 236, 140);
  const int y = (line - dump->TopLine()) * ih;
  EXPECT_GT(CountColour(shot, QRect(hexX + column * 3 * iw, y, 2 * iw, ih), shade), 0);
  ASSERT_GT(line, 0) << "the window is wide enough for fewer than 29 bytes a line";
  ASSERT_EQ(dump->TopLine(), 0);
  EXPECT_EQ(CountColour(shot, QRect(0, 0, dump->viewport()->width(), ih), shade), 0);
  tree->clearSelection();
  EXPECT_EQ(form.HexDump1()->HighlightLength(), 0u);
  // Closing empties the panel.
  form.CloseFile();
  EXPECT_EQ(tree->model(), nullptr);
}

TEST_F(HexformTest, ForeignFileShowsWhyThereIsNoStructure) {
  THexform form;
  const std::string path = dir.file("notes.txt");
  test::WriteFileBytes(path, TBytes{'h', 'i', '\n'});
  ASSERT_TRUE(form.LoadFile(path));
  QAbstractItemModel* model = form.StructureTree()->model();
  ASSERT_EQ(model->rowCount(), 1);
  EXPECT_NE(model->index(0, 0).data().toString().indexOf("not a file of a format"), -1);
  // The reason is not an element: selecting it shades nothing.
  form.StructureTree()->setCurrentIndex(model->index(0, 0));
  EXPECT_EQ(form.HexDump1()->HighlightLength(), 0u);
}

TEST_F(HexformTest, DamagedFileShowsWhatWasReadThenWhereItStopped) {
  const TBytes cut = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0};
  const std::string path = dir.file("cut.gif");
  test::WriteFileBytes(path, cut);
  THexform form;
  ASSERT_TRUE(form.LoadFile(path));
  QAbstractItemModel* model = form.StructureTree()->model();
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->index(0, 0).data().toString(), "GIF file");
  EXPECT_EQ(model->rowCount(model->index(0, 0)), 2);  // header, screen descriptor
  EXPECT_NE(model->index(1, 0).data().toString().indexOf("image descriptor"), -1);
  EXPECT_EQ(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(170, 0, 0));
  EXPECT_TRUE(messages.empty()) << "a damaged file is no error of the viewer";
}

TEST_F(HexformTest, BrowserCommandLoadsTheCurrentFile) {
  TBrowserCommands commands;
  InstallViewingTools(commands);
  ASSERT_TRUE(commands.hexViewer);
  ASSERT_TRUE(commands.loupe);
  ASSERT_TRUE(commands.screenCapture);
  test::TFakeBrowserContext browser;
  browser.currentFile = QString::fromStdString(MakeFile("current.bin", 33));
  commands.hexViewer(browser);
  THexform* shown = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<THexform*>(w)) shown = form;
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->windowTitle(), "Hex Viewer - current.bin");
  EXPECT_EQ(shown->HexDump1()->DataSize(), 33u);
  // A second use shows the same window with the new current file.
  browser.currentFile = QString::fromStdString(MakeFile("next.bin", 5));
  commands.hexViewer(browser);
  int forms = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) forms += qobject_cast<THexform*>(w) != nullptr;
  EXPECT_EQ(forms, 1);
  EXPECT_EQ(shown->windowTitle(), "Hex Viewer - next.bin");
  shown->close();
}

}  // namespace
}  // namespace lumeno

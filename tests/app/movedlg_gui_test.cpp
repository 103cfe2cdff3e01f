// The destination and rename dialogs, driven as the user would: texts,
// pre-filling, OK, Cancel, Escape and the close box, one instance per run.
#include "app/movedlg.h"
#include "app/renamedlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QKeyEvent>
#include <QTimer>
#include <cstring>
#include <functional>

#include "test_support.h"

namespace lumeno {
namespace {

// Runs `act` once the dialog is up inside its modal loop; a dialog that `act`
// left open is cancelled, so a broken test fails instead of hanging.
void whileShown(QDialog* dialog, std::function<void()> act) {
  QTimer::singleShot(0, dialog, [dialog, act = std::move(act)] {
    EXPECT_TRUE(dialog->isVisible());
    if (dialog->isVisible()) act();
    if (dialog->isVisible()) dialog->reject();
  });
}

enum class Ending { OK, Cancel, Escape, CloseBox };

void end(QDialog* dialog, QPushButton* ok, QPushButton* cancel, Ending how) {
  switch (how) {
    case Ending::OK: ok->click(); break;
    case Ending::Cancel: cancel->click(); break;
    case Ending::Escape: {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(dialog, &press);
      break;
    }
    case Ending::CloseBox: dialog->close(); break;
  }
}

TEST(TMovedlg, OneInstanceWithItsTextsAndWindowKind) {
  TMovedlg* dialog = Movedlg();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Movedlg(), dialog);
  EXPECT_EQ(dialog->windowTitle(), "Copy to...");
  EXPECT_EQ(dialog->Label1->text(), "From:");
  EXPECT_EQ(dialog->Label2->text(), "To:");
  EXPECT_EQ(dialog->OKBtn->text(), "OK");
  EXPECT_EQ(dialog->CancelBtn->text(), "Cancel");
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(TMovedlg, ShowsCaptionAndPathAndReturnsWhatTheUserTyped) {
  TMovedlg* dialog = Movedlg();
  const QString path = QStringLiteral("/pics/holiday.jpg");
  QString title, from, to;
  bool fixed = false, centred = false;
  whileShown(dialog, [&] {
    title = dialog->windowTitle();
    from = dialog->FromLabel->text();
    to = dialog->Edit1->text();
    fixed = dialog->minimumSize() == dialog->maximumSize();
    const QRect screen = dialog->screen()->availableGeometry();
    centred = (dialog->frameGeometry().center() - screen.center()).manhattanLength() <= 2;
    dialog->Edit1->setText(QStringLiteral("/elsewhere/holiday.jpg"));
    dialog->OKBtn->click();
  });
  ASSERT_TRUE(dialog->ShowFor(QStringLiteral("Move to..."), path));
  EXPECT_EQ(title, "Move to...");
  EXPECT_EQ(from, path);
  EXPECT_EQ(to, path);
  EXPECT_TRUE(fixed);
  EXPECT_TRUE(centred);
  EXPECT_EQ(dialog->Destination(), "/elsewhere/holiday.jpg");
  EXPECT_TRUE(dialog->OKPressed);
}

TEST(TMovedlg, CancelEscapeAndTheCloseBoxAllCancelEvenAfterAnEarlierOK) {
  TMovedlg* dialog = Movedlg();
  for (Ending how : {Ending::Cancel, Ending::Escape, Ending::CloseBox}) {
    SCOPED_TRACE(int(how));
    whileShown(dialog, [&] { end(dialog, dialog->OKBtn, dialog->CancelBtn, Ending::OK); });
    ASSERT_TRUE(dialog->ShowFor(QStringLiteral("Copy to..."), QStringLiteral("/a.gif")));
    QString refilled;
    whileShown(dialog, [&] {
      refilled = dialog->Edit1->text();
      dialog->Edit1->setText(QStringLiteral("/typed.gif"));
      end(dialog, dialog->OKBtn, dialog->CancelBtn, how);
    });
    EXPECT_FALSE(dialog->ShowFor(QStringLiteral("Copy to..."), QStringLiteral("/b.gif")));
    EXPECT_FALSE(dialog->OKPressed);
    EXPECT_EQ(refilled, "/b.gif");
  }
}

TEST(TRenamedlg, OneInstanceWithItsTexts) {
  TRenamedlg* dialog = Renamedlg();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Renamedlg(), dialog);
  EXPECT_EQ(dialog->windowTitle(), "Rename File:");
  EXPECT_EQ(dialog->Label1->text(), "Rename from:");
  EXPECT_EQ(dialog->Label2->text(), "Rename to:");
  EXPECT_EQ(dialog->OKBtn->text(), "OK");
  EXPECT_EQ(dialog->CancelBtn->text(), "Cancel");
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(TRenamedlg, PrefilledOnEveryShowingAndOKStoresTheName) {
  TRenamedlg* dialog = Renamedlg();
  QString from, to;
  whileShown(dialog, [&] {
    dialog->Edit1->setText(QStringLiteral("first.jpg"));
    dialog->OKBtn->click();
  });
  ASSERT_TRUE(dialog->ShowFor(QStringLiteral("photo.jpg")));
  EXPECT_EQ(dialog->NewName, "first.jpg");

  bool fixed = false;
  whileShown(dialog, [&] {
    from = dialog->FromLabel->text();
    to = dialog->Edit1->text();
    fixed = dialog->minimumSize() == dialog->maximumSize();
    dialog->Edit1->setText(QStringLiteral("second.jpg"));
    dialog->OKBtn->click();
  });
  ASSERT_TRUE(dialog->ShowFor(QStringLiteral("other.gif")));
  EXPECT_EQ(from, "other.gif");
  EXPECT_EQ(to, "other.gif");  // not what was typed the time before
  EXPECT_TRUE(fixed);
  EXPECT_EQ(dialog->NewName, "second.jpg");
}

TEST(TRenamedlg, SelectsTheBaseNameSoTypingKeepsTheExtension) {
  TRenamedlg* dialog = Renamedlg();
  const std::pair<const char*, const char*> cases[] = {
      {"holiday.photo.jpg", "holiday.photo"}, {"noext", "noext"}, {".hidden", ".hidden"}};
  for (const auto& [name, selected] : cases) {
    SCOPED_TRACE(name);
    QString seen, typed;
    whileShown(dialog, [&] {
      seen = dialog->Edit1->selectedText();
      dialog->Edit1->insert(QStringLiteral("x"));  // as typing: replaces the selection
      typed = dialog->Edit1->text();
    });
    dialog->ShowFor(QString::fromUtf8(name));
    EXPECT_EQ(seen, selected);
    const QString rest = QString::fromUtf8(name).mid(int(std::strlen(selected)));
    EXPECT_EQ(typed, "x" + rest);
  }
}

TEST(TRenamedlg, CancelAfterAnEarlierRenameHandsNoNameOn) {
  TRenamedlg* dialog = Renamedlg();
  for (Ending how : {Ending::Cancel, Ending::Escape, Ending::CloseBox}) {
    SCOPED_TRACE(int(how));
    whileShown(dialog, [&] {
      dialog->Edit1->setText(QStringLiteral("kept.jpg"));
      dialog->OKBtn->click();
    });
    ASSERT_TRUE(dialog->ShowFor(QStringLiteral("a.jpg")));
    whileShown(dialog, [&] {
      dialog->Edit1->setText(QStringLiteral("typed.jpg"));
      end(dialog, dialog->OKBtn, dialog->CancelBtn, how);
    });
    EXPECT_FALSE(dialog->ShowFor(QStringLiteral("a.jpg")));
    EXPECT_TRUE(dialog->NewName.isEmpty());
  }
}

}  // namespace
}  // namespace lumeno

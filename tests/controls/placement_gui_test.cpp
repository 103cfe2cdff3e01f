#include "controls/placementstore.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <string>

#include "platform/registry.h"
#include "test_support.h"

namespace lumeno {
namespace {

struct Stored {
  bool exists = false;
  int flags = -1, showCmd = -1, ppi = -1;
  std::string minMax, norm;
};

Stored readStored(const std::string& section) {
  Stored s;
  TRegistry reg;
  if (!reg.OpenKey("\\Software\\lumeno\\" + section, false)) return s;
  s.exists = true;
  s.flags = reg.ReadInteger("Flags");
  s.showCmd = reg.ReadInteger("ShowCmd");
  s.ppi = reg.ReadInteger("PixelsPerInch");
  s.minMax = reg.ReadString("MinMaxPos");
  s.norm = reg.ReadString("NormPos");
  return s;
}

void store(const std::string& section, const std::string& norm, int showCmd, int flags = 0) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\lumeno\\" + section, true));
  reg.WriteInteger("Flags", flags);
  reg.WriteInteger("ShowCmd", showCmd);
  reg.WriteInteger("PixelsPerInch", 96);
  reg.WriteString("MinMaxPos", "-1,-1,-1,-1");
  reg.WriteString("NormPos", norm);
}

QRect primaryArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(PlacementStore, RectangleValues) {
  struct Case {
    const char* text;
    bool ok;
    TRect rect;
  };
  const Case cases[] = {
      {"10,20,310,220", true, Rect(10, 20, 310, 220)},
      {"-8,-8,1288,1008", true, Rect(-8, -8, 1288, 1008)},
      {"+1,2,3,4", true, Rect(1, 2, 3, 4)},
      {"2147483647,-2147483648,0,0", true, Rect(INT32_MAX, INT32_MIN, 0, 0)},
      {"2147483648,0,0,0", false, {}},
      {"1,2,3", false, {}},
      {"1,2,3,4,5", false, {}},
      {"1, 2,3,4", false, {}},
      {"1,2,3,4 ", false, {}},
      {"a,b,c,d", false, {}},
      {"", false, {}},
      {",,,", false, {}},
      {"0x10,0,0,0", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TRect r = Rect(7, 7, 7, 7);
    EXPECT_EQ(ParseRectValue(c.text, r), c.ok);
    EXPECT_EQ(r, c.ok ? c.rect : Rect(7, 7, 7, 7));
    if (c.ok && c.text[0] != '+') {
      EXPECT_EQ(FormatRectValue(c.rect), c.text);
    }
  }
}

TEST(PlacementStore, NormalWindowRoundTrip) {
  test::ScopedXdgHome home;
  const QRect area = primaryArea();
  const QRect placed(area.left() + 40, area.top() + 30, 320, 210);
  {
    QWidget w;
    w.setGeometry(placed);
    w.show();
    ASSERT_EQ(w.geometry(), placed);
    TPlacementStore(&w, "Tmainfrm").Save();
  }
  const Stored s = readStored("Tmainfrm");
  ASSERT_TRUE(s.exists);
  EXPECT_EQ(s.showCmd, TPlacementStore::swShowNormal);
  EXPECT_EQ(s.flags, 0);
  EXPECT_GT(s.ppi, 0);
  EXPECT_EQ(s.minMax, "-1,-1,-1,-1");
  EXPECT_EQ(s.norm, FormatRectValue(Rect(placed.left(), placed.top(), placed.left() + 320, placed.top() + 210)));

  QWidget again;
  again.resize(100, 100);
  TPlacementStore placement(&again, "Tmainfrm");
  EXPECT_EQ(placement.KeyPath(), "\\Software\\lumeno\\Tmainfrm");
  EXPECT_TRUE(placement.Restore());
  again.show();
  EXPECT_EQ(again.geometry(), placed);
  EXPECT_FALSE(again.isMaximized());
}

TEST(PlacementStore, MaximisedStateSurvivesWithItsNormalRectangle) {
  test::ScopedXdgHome home;
  const QRect area = primaryArea();
  const QRect placed(area.left() + 15, area.top() + 25, 300, 200);
  {
    QWidget w;
    w.setGeometry(placed);
    w.show();
    w.showMaximized();
    ASSERT_TRUE(w.isMaximized());
    TPlacementStore(&w, "Tmainfrm").Save();
  }
  const Stored s = readStored("Tmainfrm");
  EXPECT_EQ(s.showCmd, TPlacementStore::swShowMaximized);
  EXPECT_EQ(s.norm, FormatRectValue(Rect(placed.left(), placed.top(), placed.right() + 1, placed.bottom() + 1)));

  QWidget again;
  ASSERT_TRUE(TPlacementStore(&again, "Tmainfrm").Restore());
  again.show();
  EXPECT_TRUE(again.isMaximized());
  again.showNormal();
  EXPECT_EQ(again.geometry(), placed);
}

TEST(PlacementStore, MinimisedStatesAreRestored) {
  struct Case {
    const char* what;
    int flags;
    Qt::WindowStates state;
  };
  const Case cases[] = {
      {"minimised", 0, Qt::WindowMinimized},
      {"minimised from maximised", 2, Qt::WindowMinimized | Qt::WindowMaximized},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScopedXdgHome home;
    store("Tloupeform", "10,10,210,310", TPlacementStore::swShowMinimized, c.flags);
    QWidget w;
    ASSERT_TRUE(TPlacementStore(&w, "Tloupeform").Restore());
    EXPECT_EQ(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), c.state);
    // And saved again the same way.
    TPlacementStore(&w, "Tloupeform").Save();
    const Stored s = readStored("Tloupeform");
    EXPECT_EQ(s.showCmd, TPlacementStore::swShowMinimized);
    EXPECT_EQ(s.flags, c.flags);
  }
}

TEST(PlacementStore, RectangleOffEveryScreenComesBackToThePrimaryOne) {
  const QRect area = primaryArea();
  struct Case {
    const char* what;
    TRect stored;
  };
  const Case cases[] = {
      {"far right and below", Rect(area.right() + 5000, area.bottom() + 4000, area.right() + 5300, area.bottom() + 4200)},
      {"far left and above", Rect(-9000, -7000, -8700, -6800)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScopedXdgHome home;
    store("Tmainfrm", FormatRectValue(c.stored), TPlacementStore::swShowNormal);
    QWidget w;
    ASSERT_TRUE(TPlacementStore(&w, "Tmainfrm").Restore());
    EXPECT_TRUE(area.contains(w.geometry())) << w.geometry().x() << "," << w.geometry().y();
    EXPECT_EQ(w.geometry().size(), QSize(300, 200));
  }
  // Larger than the screen: shrunk to it.
  test::ScopedXdgHome home;
  store("Tmainfrm", FormatRectValue(Rect(area.left(), area.top(), area.left() + 100000, area.top() + 100000)),
        TPlacementStore::swShowNormal);
  QWidget big;
  ASSERT_TRUE(TPlacementStore(&big, "Tmainfrm").Restore());
  EXPECT_TRUE(area.contains(big.geometry()));
}

// Attached, the store needs no calls: first show restores, close saves.
TEST(PlacementStore, AttachedStoreRestoresOnFirstShowAndSavesOnClose) {
  test::ScopedXdgHome home;
  const QRect area = primaryArea();
  const QRect first(area.left() + 20, area.top() + 20, 250, 150);
  const QRect moved(area.left() + 60, area.top() + 70, 280, 190);
  {
    QWidget w;
    TPlacementStore::Attach(&w, "Tmainfrm");
    w.setGeometry(first);
    w.show();
    EXPECT_EQ(w.geometry(), first);  // nothing stored: nothing changes
    w.setGeometry(moved);
    w.close();
  }
  EXPECT_EQ(readStored("Tmainfrm").norm,
            FormatRectValue(Rect(moved.left(), moved.top(), moved.left() + 280, moved.top() + 190)));
  {
    QWidget w;
    TPlacementStore::Attach(&w, "Tmainfrm");
    w.setGeometry(first);
    w.show();
    EXPECT_EQ(w.geometry(), moved);
    w.hide();
    w.setGeometry(first);  // a later show is not a first show
    w.show();
    EXPECT_EQ(w.geometry(), first);
    w.showMaximized();
    w.close();
  }
  QWidget w;
  TPlacementStore::Attach(&w, "Tmainfrm");
  w.show();
  EXPECT_TRUE(w.isMaximized());
}

TEST(PlacementStore, NothingStoredOrUnusableChangesNothing) {
  test::ScopedXdgHome home;
  const QRect start(5, 6, 123, 45);
  {
    QWidget w;
    w.setGeometry(start);
    EXPECT_FALSE(TPlacementStore(&w, "Tmainfrm").Restore());
    EXPECT_EQ(w.geometry(), start);
  }
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\lumeno\\Tbroken", true));
    reg.WriteString("NormPos", "garbage");
    reg.WriteString("ShowCmd", "3");  // wrong type
    ASSERT_TRUE(reg.OpenKey("\\Software\\lumeno\\Tempty", true));
    reg.WriteString("NormPos", "50,50,50,90");  // no width
  }
  for (const char* section : {"Tbroken", "Tempty"}) {
    SCOPED_TRACE(section);
    QWidget w;
    w.setGeometry(start);
    EXPECT_FALSE(TPlacementStore(&w, section).Restore());
    EXPECT_EQ(w.geometry(), start);
    EXPECT_EQ(w.windowState(), Qt::WindowNoState);
  }
  // Sections are separate windows.
  store("Tloupeform", "10,10,210,310", TPlacementStore::swShowNormal);
  QWidget other;
  other.setGeometry(start);
  EXPECT_FALSE(TPlacementStore(&other, "Tmainfrm").Restore());
  EXPECT_EQ(other.geometry(), start);
}

}  // namespace
}  // namespace lumeno

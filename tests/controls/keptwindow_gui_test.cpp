// The kept window: made on first use, kept while its owner lives, and never
// handed to a browser other than the one it was made for, even one made later
// at the same address.
#include "controls/keptwindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "fake_context.h"

namespace lumeno {
namespace {

// A window that holds the browser it was made for, as the editor and the
// batch dialog do.
class TProbe : public QWidget {
 public:
  TProbe(TBrowserContext& browser, QWidget* owner) : QWidget(owner, Qt::Window), browser(browser) {}
  TBrowserContext& browser;
};

class KeptWindow : public ::testing::Test {
 protected:
  TProbe& probeFor(TBrowserContext& browser) {
    return kept.For(browser, [&] {
      ++made;
      return new TProbe(browser, browser.Window());
    });
  }
  TKeptWindow<TProbe> kept;
  int made = 0;
};

TEST_F(KeptWindow, MadeOnFirstUseAndKeptUntilItsOwnerDeletesIt) {
  TKeptWindow<QWidget> window;
  auto owner = std::make_unique<QWidget>();
  int made = 0;
  auto make = [&] {
    ++made;
    return new QWidget(owner.get(), Qt::Window);
  };
  EXPECT_EQ(window.IfMade(), nullptr);
  QWidget& first = window.Get(make);
  EXPECT_EQ(&window.Get(make), &first);
  EXPECT_EQ(made, 1);
  owner.reset();  // deletes the windows it owns
  EXPECT_EQ(window.IfMade(), nullptr);
  owner = std::make_unique<QWidget>();
  QWidget& second = window.Get(make);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(second.parent(), owner.get());
}

TEST_F(KeptWindow, OneWindowPerBrowserWhileTheBrowserLives) {
  test::TFakeBrowserContext browser, other;
  TProbe& first = probeFor(browser);
  EXPECT_EQ(&probeFor(browser), &first);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(kept.IfMadeFor(browser), &first);
  EXPECT_EQ(kept.IfMadeFor(other), nullptr);
  // Another browser asking takes a window of its own; the first one's goes.
  QPointer<TProbe> before = &first;
  TProbe& second = probeFor(other);
  EXPECT_EQ(&second.browser, &other);
  EXPECT_TRUE(before.isNull());
  EXPECT_EQ(made, 2);
}

TEST_F(KeptWindow, DeletingTheBrowsersWindowDeletesItsWindowsAndANewBrowserGetsNewOnes) {
  auto browser = std::make_unique<test::TFakeBrowserContext>();
  browser->window = new QWidget;
  QPointer<TProbe> first = &probeFor(*browser);
  EXPECT_EQ(first->parent(), browser->window);
  delete browser->window;
  EXPECT_TRUE(first.isNull());

  auto next = std::make_unique<test::TFakeBrowserContext>();
  next->window = new QWidget;
  browser.reset();
  TProbe& second = probeFor(*next);
  EXPECT_EQ(&second.browser, next.get());
  EXPECT_EQ(second.parent(), next->window);
  EXPECT_EQ(made, 2);
  delete next->window;
}

TEST_F(KeptWindow, ABrowserMadeWhereAGoneOneWasIsANewBrowser) {
  // A window without an owner outlives its browser; the next browser may
  // well be made at the same address, and must not be handed that window.
  alignas(test::TFakeBrowserContext) unsigned char place[sizeof(test::TFakeBrowserContext)];
  auto* gone = new (place) test::TFakeBrowserContext;
  QPointer<TProbe> old = &probeFor(*gone);
  gone->~TFakeBrowserContext();
  auto* browser = new (place) test::TFakeBrowserContext;
  ASSERT_EQ(static_cast<void*>(browser), static_cast<void*>(gone));
  EXPECT_EQ(kept.IfMadeFor(*browser), nullptr);
  TProbe& window = probeFor(*browser);
  EXPECT_EQ(made, 2);
  EXPECT_TRUE(old.isNull()) << "the window of the browser that went is deleted";
  EXPECT_EQ(&window.browser, browser);
  kept.Close();
  browser->~TFakeBrowserContext();
}

}  // namespace
}  // namespace lumeno

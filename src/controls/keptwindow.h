#pragma once
// A window made on first use and kept, in place of a static pointer to it.
// The pointer is guarded: when the window's owner deletes it (the browser's
// window deletes the windows it owns), the next use makes a new one. A window
// kept for a browser is also never handed to another browser: a window that
// holds the first browser's context would reach it after it is gone.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/browsercontext.h"

namespace lumeno {

// Deletes `window` when the program ends, unless something deletes it before.
void DeleteWhenTheProgramEnds(QWidget* window);

// Whether `made` is the identity of `browser` (see TBrowserContext::Identity).
inline bool IsIdentityOf(const std::weak_ptr<const void>& made, const TBrowserContext& browser) {
  const std::weak_ptr<const void> asking = browser.Identity();
  return !made.owner_before(asking) && !asking.owner_before(made);
}

template <class T>
class TKeptWindow {
 public:
  // The kept window; `make()` returns a new one when there is none.
  template <class Make>
  T& Get(Make&& make) {
    if (!window_) keep(make());
    return *window_;
  }

  // The window kept for `browser`; `make()` returns a new one when there is
  // none, or when the one kept was made for another browser (which is then
  // deleted).
  template <class Make>
  T& For(TBrowserContext& browser, Make&& make) {
    if (!madeFor(browser)) Close();
    if (!window_) {
      keep(make());
      browser_ = browser.Identity();
    }
    return *window_;
  }

  // The kept window, or null when there is none now.
  T* IfMade() const { return window_.data(); }
  // The window kept for `browser`, or null.
  T* IfMadeFor(const TBrowserContext& browser) const { return madeFor(browser) ? window_.data() : nullptr; }

  // Deletes the kept window; the next use makes a new one.
  void Close() {
    delete window_.data();
    window_.clear();
    browser_.reset();
  }

 private:
  bool madeFor(const TBrowserContext& browser) const { return window_ && IsIdentityOf(browser_, browser); }
  void keep(T* window) {
    window_ = window;
    if (!window->parent()) DeleteWhenTheProgramEnds(window);
  }

  QPointer<T> window_;
  std::weak_ptr<const void> browser_;
};

}  // namespace lumeno

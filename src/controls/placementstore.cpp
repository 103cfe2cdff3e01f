#include "controls/placementstore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/registry.h"

namespace lumeno {

namespace {

// Flag of the stored placement: the window was maximised before it was
// minimised, so restoring it from the minimised state maximises it.
constexpr int kRestoreToMaximized = 2;

QRect toQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

TRect toTRect(const QRect& r) { return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

bool readInteger(const TRegistry& reg, const char* name, int& out) {
  if (reg.GetDataType(name) != TRegDataType::rdInteger) return false;
  out = reg.ReadInteger(name);
  return true;
}

bool readRect(const TRegistry& reg, const char* name, TRect& out) {
  if (reg.GetDataType(name) != TRegDataType::rdString) return false;
  return ParseRectValue(reg.ReadString(name), out);
}

// A rectangle that no screen shows any part of comes back onto the primary
// screen (a monitor was removed, or the store was edited); one larger than
// the screen it is on is shrunk to it.
QRect onScreen(QRect r) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* target = nullptr;
  for (QScreen* s : screens) {
    if (s->geometry().intersects(r)) {
      target = s;
      break;
    }
  }
  const bool lost = target == nullptr;
  if (lost) target = QGuiApplication::primaryScreen();
  if (!target) return r;
  const QRect avail = target->availableGeometry();
  r.setWidth(std::min(r.width(), avail.width()));
  r.setHeight(std::min(r.height(), avail.height()));
  if (lost) {
    const int x = std::clamp(r.left(), avail.left(), avail.left() + avail.width() - r.width());
    const int y = std::clamp(r.top(), avail.top(), avail.top() + avail.height() - r.height());
    r.moveTo(x, y);
  }
  return r;
}

class PlacementWatcher : public QObject {
 public:
  PlacementWatcher(QWidget* window, std::string section)
      : QObject(window), window_(window), section_(std::move(section)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_) {
      // The first show event comes before the window is mapped, so the
      // stored place is taken without a visible jump.
      if (event->type() == QEvent::Show && !restored_) {
        restored_ = true;
        TPlacementStore(window_, section_).Restore();
      } else if (event->type() == QEvent::Close) {
        TPlacementStore(window_, section_).Save();
      }
    }
    return false;
  }

 private:
  QWidget* window_;
  std::string section_;
  bool restored_ = false;
};

}  // namespace

void TPlacementStore::Attach(QWidget* window, const std::string& section) {
  if (!window || section.empty()) return;
  window->installEventFilter(new PlacementWatcher(window, section));
}

std::string FormatRectValue(const TRect& r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom);
  return buf;
}

bool ParseRectValue(const std::string& text, TRect& r) {
  int v[4];
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (*p != ',') return false;
      ++p;
    }
    // Digits with an optional sign only: no blanks, no hex.
    const char* start = p;
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(start, &end, 10);
    if (errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
    v[i] = int(n);
    p = end;
  }
  if (*p != '\0') return false;
  r = Rect(v[0], v[1], v[2], v[3]);
  return true;
}

TPlacementStore::TPlacementStore(QWidget* window, std::string section)
    : window_(window), section_(std::move(section)) {}

std::string TPlacementStore::KeyPath() const { return "\\Software\\lumeno\\" + section_; }

bool TPlacementStore::Restore() {
  if (!window_ || section_.empty()) return false;
  TRegistry reg;
  if (!reg.OpenKey(KeyPath(), false)) return false;
  TRect normal;
  int showCmd = 0, flags = 0;
  const bool haveRect = readRect(reg, "NormPos", normal) && normal.Width() > 0 && normal.Height() > 0;
  const bool haveShow = readInteger(reg, "ShowCmd", showCmd);
  readInteger(reg, "Flags", flags);
  if (!haveRect && !haveShow) return false;
  if (haveRect) window_->setGeometry(onScreen(toQRect(normal)));
  if (haveShow) {
    Qt::WindowStates state = window_->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (showCmd == swShowMaximized) state |= Qt::WindowMaximized;
    if (showCmd == swShowMinimized) {
      state |= Qt::WindowMinimized;
      if (flags & kRestoreToMaximized) state |= Qt::WindowMaximized;
    }
    window_->setWindowState(state);
  }
  return true;
}

void TPlacementStore::Save() {
  if (!window_ || section_.empty()) return;
  const Qt::WindowStates state = window_->windowState();
  QRect normal = window_->normalGeometry();
  if (!normal.isValid() || normal.isEmpty()) normal = window_->geometry();
  int showCmd = swShowNormal;
  if (state & Qt::WindowMinimized) showCmd = swShowMinimized;
  else if (state & Qt::WindowMaximized) showCmd = swShowMaximized;
  const int flags = ((state & Qt::WindowMinimized) && (state & Qt::WindowMaximized)) ? kRestoreToMaximized : 0;
  // Minimised windows have no place of their own here; the maximised one is
  // where the window manager put it.
  TRect minMax = Rect(-1, -1, -1, -1);
  if (state & Qt::WindowMaximized) {
    const QPoint p = window_->geometry().topLeft();
    minMax.Right = p.x();
    minMax.Bottom = p.y();
  }
  QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  const int ppi = screen ? int(std::lround(screen->logicalDotsPerInch())) : 96;

  TRegistry reg;
  if (!reg.OpenKey(KeyPath(), true)) return;
  reg.WriteInteger("Flags", flags);
  reg.WriteInteger("ShowCmd", showCmd);
  reg.WriteInteger("PixelsPerInch", ppi);
  reg.WriteString("MinMaxPos", FormatRectValue(minMax));
  reg.WriteString("NormPos", FormatRectValue(toTRect(normal)));
  reg.CloseKey();
}

}  // namespace lumeno

#include "shell/linklabel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>

#include "platform/gui/desktop.h"
#include "platform/registry.h"

namespace lumeno {

namespace {

std::string storedDefault(TRegistry& registry, const std::string& key) {
  std::string value;
  if (!registry.OpenKey(key, false)) return value;
  try {
    value = registry.ReadString("");
  } catch (const ERegistryException&) {
  }
  registry.CloseKey();
  return value;
}

}  // namespace

QString StoredBrowserCommand() {
  TRegistry registry(TRootKey::ClassesRoot);
  for (const char* extension : {".html", ".htm", ".shtml", ".shtm"}) {
    const std::string cls = storedDefault(registry, extension);
    if (cls.empty()) continue;
    const std::string command = storedDefault(registry, cls + "\\shell\\open\\command");
    if (command.empty()) continue;
    return QString::fromStdString(command).remove(QStringLiteral("%1"));
  }
  return {};
}

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent) {
  normal_ = palette().color(QPalette::WindowText);
  setCursor(Qt::ArrowCursor);
}

void TLinkLabel::SetColor(const QColor& color) {
  normal_ = color;
  recolour();
}

void TLinkLabel::SetCursorMouseOver(TLinkCursor cursor) {
  cursor_ = cursor;
  // The three hand cursors of the design are all the desktop's pointing hand here.
  setCursor(cursor == TLinkCursor::crDefault ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

QColor TLinkLabel::TextColor() const {
  if (over_ && down_) return ColorActive;
  if (over_) return ColorMouseOver;
  return normal_;
}

void TLinkLabel::recolour() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, TextColor());
  setPalette(p);
}

void TLinkLabel::enterEvent(QEnterEvent* event) {
  over_ = true;
  recolour();
  QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event) {
  over_ = false;
  recolour();
  QLabel::leaveEvent(event);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    down_ = true;
    over_ = true;
    recolour();
  }
  QLabel::mousePressEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    down_ = false;
    over_ = rect().contains(event->position().toPoint());
    recolour();
    if (over_) OpenUrl();
  }
  QLabel::mouseReleaseEvent(event);
}

void TLinkLabel::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(PopupString.isEmpty() ? QStringLiteral("Copy Link Location") : PopupString, this,
                 &TLinkLabel::CopyUrl);
  menu.exec(event->globalPos());
}

void TLinkLabel::OpenUrl() {
  if (Url.isEmpty()) return;
  const QString command = StoredBrowserCommand().trimmed();
  // Only a program that is there is started, with the address as its one
  // argument and no shell between: a stored command never becomes a command line.
  if (!command.isEmpty() && QFileInfo(command).isFile() && QFileInfo(command).isExecutable()) {
    Desktop().StartDetached(command, {Url});
    return;
  }
  Desktop().OpenUrl(Url);
}

void TLinkLabel::CopyUrl() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(Url);
}

}  // namespace lumeno

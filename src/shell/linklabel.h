#pragma once
// TLinkLabel: a text label that opens its address when clicked, coloured while
// the pointer is over it and while it is pressed, with a pop-up menu item that
// copies the address.
#include <QColor>
#include <QLabel>

namespace lumeno {

enum class TLinkCursor { crDefault, crHand1, crHand2, crHand3 };

class TLinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLinkLabel(QWidget* parent = nullptr);

  QString Url;
  QColor ColorMouseOver = Qt::red;
  QColor ColorActive = Qt::darkRed;
  QString PopupString;

  // The normal text colour (the font's).
  void SetColor(const QColor& color);

  TLinkCursor CursorMouseOver() const { return cursor_; }
  void SetCursorMouseOver(TLinkCursor cursor);

  bool Over() const { return over_; }
  bool Down() const { return down_; }
  // The text colour for the present state.
  QColor TextColor() const;

  // Opens Url: with the browser the classes store names for web pages when it
  // is a program that exists, else through the desktop.
  void OpenUrl();
  // The pop-up item: the address to the clipboard as text.
  void CopyUrl();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void recolour();
  QColor normal_;
  TLinkCursor cursor_ = TLinkCursor::crDefault;
  bool over_ = false;
  bool down_ = false;
};

// The browser command the classes store gives for web pages (".html", ".htm",
// ".shtml", ".shtm", the first that has one) with every "%1" taken out; "" when none.
QString StoredBrowserCommand();

}  // namespace lumeno

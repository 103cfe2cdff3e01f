#include "controls/hexdump.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextOption>
#include <algorithm>

#include "platform/structure.h"

namespace lumeno {

THexPaintParams HexPaintParameters(int clientWidth, int clientHeight, int itemWidth, int itemHeight,
                                   bool showAddress, bool showCharacters, std::size_t dataSize) {
  THexPaintParams p;
  itemWidth = std::max(itemWidth, 1);
  itemHeight = std::max(itemHeight, 1);
  p.VisibleLines = std::max(clientHeight, 0) / itemHeight + 1;
  int chars = std::max(clientWidth, 0) / itemWidth;
  if (showAddress) chars -= 10;
  p.BytesPerLine = std::clamp(showCharacters ? chars / 4 : chars / 3, 1, 16);
  const std::size_t bpl = std::size_t(p.BytesPerLine);
  const std::size_t lines = dataSize / bpl + (dataSize % bpl ? 1 : 0);
  p.LineCount = int(std::min<std::size_t>(lines, std::size_t(INT32_MAX)));
  return p;
}

int HexLineByteCount(int line, int bytesPerLine, std::size_t dataSize) {
  if (line < 0 || bytesPerLine <= 0) return 0;
  const std::size_t start = std::size_t(line) * std::size_t(bytesPerLine);
  if (start >= dataSize) return 0;
  return int(std::min<std::size_t>(dataSize - start, std::size_t(bytesPerLine)));
}

std::string HexLineText(const std::uint8_t* bytes, std::size_t available, std::size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes && i < available) {
      text += digits[bytes[i] >> 4];
      text += digits[bytes[i] & 0x0F];
    } else {
      text += "??";
    }
    if (i + 1 < count) text += '\t';
  }
  return text;
}

int HexTopLineForCurrent(int currentLine, int topLine, int visibleLines, int lineCount) {
  int top = topLine;
  if (currentLine < topLine) {
    top = currentLine;
  } else if (currentLine >= topLine + visibleLines - 1) {
    // With fewer than two visible rows the rule would put the line above the
    // view; keep it on the one row instead.
    top = visibleLines >= 2 ? currentLine - (visibleLines - 2) : currentLine;
  }
  return std::clamp(top, 0, std::max(lineCount - 1, 0));
}

// The characters of the character column: every byte stands for itself in the
// single-byte Western code page the program has always shown.
static QChar ByteChar(std::uint8_t b) {
  static const char16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (b >= 0x80 && b < 0xA0) return QChar(high[b - 0x80]);
  return QChar(char16_t(b));
}

THexDump::THexDump(QWidget* parent) : QAbstractScrollArea(parent) {
  resize(300, 200);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  SetBorder(true);
  viewport()->setAutoFillBackground(false);
  fontChanged();
}

void THexDump::SetAddress(const std::uint8_t* address) {
  address_ = address;
  if (!address_) currentLine_ = -1;
  viewport()->update();
}

void THexDump::SetDataSize(std::size_t size) {
  dataSize_ = size;
  recalc();
  viewport()->update();
}

void THexDump::SetShowAddress(bool on) {
  showAddress_ = on;
  recalc();
  viewport()->update();
}

void THexDump::SetShowCharacters(bool on) {
  showCharacters_ = on;
  recalc();
  viewport()->update();
}

void THexDump::SetAddressColor(const QColor& c) { addressColor_ = c; viewport()->update(); }
void THexDump::SetHexDataColor(const QColor& c) { hexDataColor_ = c; viewport()->update(); }
void THexDump::SetAnsiCharColor(const QColor& c) { ansiCharColor_ = c; viewport()->update(); }
void THexDump::SetColor(const QColor& c) { color_ = c; viewport()->update(); }

void THexDump::SetBorder(bool single) {
  border_ = single;
  setFrameStyle(single ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
  setLineWidth(1);
}

void THexDump::fontChanged() {
  const QFontMetrics fm(font());
  itemHeight_ = fm.height() + 2;
  itemWidth_ = fm.horizontalAdvance(QLatin1Char('D')) + 1;
  recalc();
}

void THexDump::recalc() {
  params_ = HexPaintParameters(viewport()->width(), viewport()->height(), itemWidth_, itemHeight_, showAddress_,
                               showCharacters_, dataSize_);
  QScrollBar* bar = verticalScrollBar();
  syncingScrollBar_ = true;
  bar->setRange(0, std::max(params_.LineCount - 1, 0));
  bar->setSingleStep(1);
  bar->setPageStep(std::max(params_.VisibleLines - 1, 1));
  syncingScrollBar_ = false;
  topLine_ = std::clamp(topLine_, 0, std::max(params_.LineCount - 1, 0));
  if (bar->value() != topLine_) {
    syncingScrollBar_ = true;
    bar->setValue(topLine_);
    syncingScrollBar_ = false;
  }
}

void THexDump::SetTopLine(int line) {
  line = std::clamp(line, 0, std::max(params_.LineCount - 1, 0));
  verticalScrollBar()->setValue(line);  // scrollContentsBy follows
  if (topLine_ != line) {               // the bar had the value already
    topLine_ = line;
    viewport()->update();
  }
}

void THexDump::scrollContentsBy(int, int dy) {
  if (syncingScrollBar_) return;
  const int newTop = verticalScrollBar()->value();
  const int moved = newTop - topLine_;
  topLine_ = newTop;
  if (moved == 1 || moved == -1) {
    // One line: move the pixels and paint only the row that came into view.
    viewport()->scroll(0, -moved * itemHeight_);
  } else if (moved != 0) {
    viewport()->update();
  }
  (void)dy;
}

void THexDump::SetCurrentLine(int line) {
  if (!HasData() || params_.LineCount == 0) {
    currentLine_ = HasData() ? 0 : -1;
    return;
  }
  line = std::clamp(line, 0, params_.LineCount - 1);
  const int old = currentLine_;
  currentLine_ = line;
  updateRow(old);
  updateRow(line);
  SetTopLine(HexTopLineForCurrent(line, topLine_, params_.VisibleLines, params_.LineCount));
  if (old != line) emit currentLineChanged(line);
}

void THexDump::SetHighlight(std::size_t offset, std::size_t length) {
  highlightOffset_ = offset;
  highlightLength_ = length;
  if (length > 0 && params_.BytesPerLine > 0) {
    const int line = int(std::min<std::size_t>(offset / std::size_t(params_.BytesPerLine), INT32_MAX));
    if (line < topLine_ || line >= topLine_ + params_.VisibleLines - 1) SetTopLine(line);
  }
  viewport()->update();
}

void THexDump::updateRow(int line) {
  if (line < topLine_ || line >= topLine_ + params_.VisibleLines) return;
  viewport()->update(0, (line - topLine_) * itemHeight_, viewport()->width(), itemHeight_);
}

QString THexDump::characterText(std::size_t offset, int count) const {
  QString text;
  text.reserve(count);
  for (int i = 0; i < count; ++i) {
    const std::size_t at = offset + std::size_t(i);
    text += at < dataSize_ ? ByteChar(address_[at]) : QLatin1Char('?');
  }
  return text;
}

void THexDump::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(font());
  const int width = viewport()->width();
  const int bpl = params_.BytesPerLine;
  const int addressWidth = showAddress_ ? 10 * itemWidth_ : 0;
  const int hexX = 1 + addressWidth;
  const int charX = hexX + 3 * bpl * itemWidth_;
  const std::size_t hlEnd = highlightOffset_ + highlightLength_;
  const QColor shade(255, 236, 140);
  QTextOption hexOption(Qt::AlignLeft | Qt::AlignVCenter);
  hexOption.setWrapMode(QTextOption::NoWrap);
  hexOption.setTabStopDistance(3.0 * itemWidth_);

  for (int i = 0; i < params_.VisibleLines; ++i) {
    const int line = topLine_ + i;
    const QRect row(0, i * itemHeight_, width, itemHeight_);
    painter.fillRect(row, color_);
    if (!HasData() || line >= params_.LineCount) continue;
    const std::size_t start = std::size_t(line) * std::size_t(bpl);
    const int n = HexLineByteCount(line, bpl, dataSize_);
    if (showAddress_) {
      const QRect column(1, row.top(), addressWidth, itemHeight_);
      painter.setPen(addressColor_);
      painter.setClipRect(column);
      painter.drawText(column, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(HexOffsetText(start)));
      painter.setClipping(false);
    }
    if (highlightLength_ > 0 && start < hlEnd && start + std::size_t(n) > highlightOffset_) {
      const int first = int(std::max(highlightOffset_, start) - start);
      const int last = int(std::min(hlEnd, start + std::size_t(n)) - start);  // exclusive
      painter.fillRect(QRect(hexX + first * 3 * itemWidth_, row.top(), (last - first) * 3 * itemWidth_ - itemWidth_,
                             itemHeight_),
                       shade);
      if (showCharacters_) {
        painter.fillRect(QRect(charX + first * itemWidth_, row.top(), (last - first) * itemWidth_, itemHeight_),
                         shade);
      }
    }
    const std::size_t available = start < dataSize_ ? dataSize_ - start : 0;
    const std::string hex = HexLineText(address_ + start, available, std::size_t(n));
    painter.setPen(hexDataColor_);
    painter.drawText(QRectF(hexX, row.top(), std::max(charX - hexX, 0), itemHeight_), QString::fromLatin1(hex),
                     hexOption);
    if (showCharacters_) {
      painter.setPen(ansiCharColor_);
      const QString chars = characterText(start, n);
      for (int k = 0; k < n; ++k) {
        painter.drawText(QRect(charX + k * itemWidth_, row.top(), itemWidth_, itemHeight_), Qt::AlignLeft | Qt::AlignVCenter,
                         QString(chars[k]));
      }
    }
  }
}

void THexDump::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  recalc();
}

void THexDump::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    fontChanged();
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

bool THexDump::focusNextPrevChild(bool) { return false; }

void THexDump::keyPressEvent(QKeyEvent* event) {
  if (!HasData()) {
    event->ignore();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Up: SetCurrentLine(currentLine_ - 1); break;
    case Qt::Key_Down: SetCurrentLine(currentLine_ + 1); break;
    case Qt::Key_PageUp: SetCurrentLine(currentLine_ - params_.VisibleLines); break;
    case Qt::Key_PageDown: SetCurrentLine(currentLine_ + params_.VisibleLines); break;
    case Qt::Key_Home: SetCurrentLine(0); break;
    case Qt::Key_End: SetCurrentLine(params_.LineCount - 1); break;
    case Qt::Key_Left:
    case Qt::Key_Right: break;  // the arrow keys are the control's own
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void THexDump::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  if (HasData()) SetCurrentLine(topLine_ + int(event->position().y()) / itemHeight_);
}

}  // namespace lumeno

#pragma once
// THexDump: a scrolling hexadecimal dump of a block of bytes held in memory,
// with an offset column and a character column.
#include <QAbstractScrollArea>
#include <QColor>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumeno {

// What one paint needs to know about the layout.
struct THexPaintParams {
  int VisibleLines = 1;
  int BytesPerLine = 1;
  int LineCount = 0;
  friend bool operator==(const THexPaintParams&, const THexPaintParams&) = default;
};

// Visible lines = client height div item height + 1; characters per line =
// client width div item width, less 10 with the offset column; bytes per line
// = that div 4 with the character column, div 3 without, held to 1 ... 16;
// line count = ceiling of dataSize / bytes per line.
THexPaintParams HexPaintParameters(int clientWidth, int clientHeight, int itemWidth, int itemHeight,
                                   bool showAddress, bool showCharacters, std::size_t dataSize);

// Number of bytes on `line`: bytes per line, except on the last line, where it
// is the remainder when there is one; 0 for a line past the data.
int HexLineByteCount(int line, int bytesPerLine, std::size_t dataSize);

// The hex column text of one line: two upper-case digits per byte, each
// followed by a tab except the last (3n - 1 characters). A byte that cannot
// be read (`bytes` null or short of `count`) shows "??".
std::string HexLineText(const std::uint8_t* bytes, std::size_t available, std::size_t count);

// The top line that brings `currentLine` into sight from `topLine`: above it
// the top line becomes the current line; at or below top + visible - 1 it
// becomes current - (visible - 2). The result is held to 0 ... lineCount - 1.
int HexTopLineForCurrent(int currentLine, int topLine, int visibleLines, int lineCount);

class THexDump : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit THexDump(QWidget* parent = nullptr);

  // The bytes shown are not owned by the control; null means no data.
  const std::uint8_t* Address() const { return address_; }
  void SetAddress(const std::uint8_t* address);
  std::size_t DataSize() const { return dataSize_; }
  void SetDataSize(std::size_t size);
  bool HasData() const { return address_ != nullptr; }

  bool ShowAddress() const { return showAddress_; }
  void SetShowAddress(bool on);
  bool ShowCharacters() const { return showCharacters_; }
  void SetShowCharacters(bool on);

  QColor AddressColor() const { return addressColor_; }
  void SetAddressColor(const QColor& c);
  QColor HexDataColor() const { return hexDataColor_; }
  void SetHexDataColor(const QColor& c);
  QColor AnsiCharColor() const { return ansiCharColor_; }
  void SetAnsiCharColor(const QColor& c);
  QColor Color() const { return color_; }
  void SetColor(const QColor& c);
  // Single border (true) or none.
  bool Border() const { return border_; }
  void SetBorder(bool single);

  int ItemHeight() const { return itemHeight_; }
  int ItemWidth() const { return itemWidth_; }
  THexPaintParams PaintParams() const { return params_; }
  int TopLine() const { return topLine_; }
  void SetTopLine(int line);
  // -1 when there is no data.
  int CurrentLine() const { return currentLine_; }
  void SetCurrentLine(int line);

  // The bytes whose cells are shaded (the structure panel's selection); a
  // length of 0 removes the shading. The first of them is scrolled into sight.
  void SetHighlight(std::size_t offset, std::size_t length);
  std::size_t HighlightOffset() const { return highlightOffset_; }
  std::size_t HighlightLength() const { return highlightLength_; }

 signals:
  void currentLineChanged(int line);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void fontChanged();
  void recalc();
  void updateRow(int line);
  QString characterText(std::size_t offset, int count) const;

  const std::uint8_t* address_ = nullptr;
  std::size_t dataSize_ = 0;
  bool showAddress_ = true;
  bool showCharacters_ = true;
  QColor addressColor_ = Qt::black;
  QColor hexDataColor_ = Qt::black;
  QColor ansiCharColor_ = Qt::black;
  QColor color_ = Qt::white;
  bool border_ = true;
  int itemHeight_ = 1;
  int itemWidth_ = 1;
  THexPaintParams params_;
  int topLine_ = 0;
  int currentLine_ = 0;
  std::size_t highlightOffset_ = 0;
  std::size_t highlightLength_ = 0;
  bool syncingScrollBar_ = false;
};

}  // namespace lumeno

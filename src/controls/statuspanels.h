#pragma once
// The browser's status bar: fixed-width panels (the texts of the size and
// attribute panels are in core/statustexts.h).
#include <QLabel>
#include <QLocale>
#include <QString>
#include <QWidget>
#include <vector>

#include "core/statustexts.h"

namespace lumeno {

// The status bar's panels: fixed widths from the left, clipped by the window.
class TStatusPanels : public QWidget {
  Q_OBJECT
 public:
  explicit TStatusPanels(const std::vector<int>& widths, QWidget* parent = nullptr);
  int Count() const { return int(labels_.size()); }
  QString Text(int index) const;
  void SetText(int index, const QString& text);
  int PanelWidth(int index) const { return widths_.at(index); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide(int index);
  std::vector<int> widths_;
  std::vector<QLabel*> labels_;
  std::vector<QString> texts_;
};

// The locale's separators for the panels' numbers.
TNumberFormat NumberFormatOf(const QLocale& locale);

}  // namespace lumeno

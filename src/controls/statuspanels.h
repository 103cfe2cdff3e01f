#pragma once
// The browser's status bar: panels sized to their texts (the exact texts of
// the size and attribute panels are in core/statustexts.h).
#include <QLabel>
#include <QLocale>
#include <QString>
#include <QWidget>
#include <vector>

#include "core/statustexts.h"

namespace lumeno {

// The status bar's panels, from the left. Each is at least its given width
// and widens to show its whole text. The stretch panel (the hints) takes the
// room left over; on a bar too narrow for all, it and then the elided panel
// (the file name) give way down to a floor, ending their texts in an
// ellipsis. Past that the window clips the bar.
class TStatusPanels : public QWidget {
  Q_OBJECT
 public:
  explicit TStatusPanels(const std::vector<int>& widths, QWidget* parent = nullptr);
  int Count() const { return int(labels_.size()); }
  QString Text(int index) const;
  void SetText(int index, const QString& text);
  // -1 (the default of both): none.
  void SetStretchPanel(int index);
  void SetElidedPanel(int index);
  // The width the panel has now.
  int PanelWidth(int index) const { return laidOut_.at(index); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // How far the stretch and the elided panel give way.
  static constexpr int kStretchFloor = 100;
  static constexpr int kElidedFloor = 60;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int needed(int index) const;
  void layOut();
  void elide(int index);
  std::vector<int> widths_;
  std::vector<int> laidOut_;
  std::vector<QLabel*> labels_;
  std::vector<QString> texts_;
  int stretch_ = -1, elided_ = -1;
};

// The locale's separators for the panels' numbers.
TNumberFormat NumberFormatOf(const QLocale& locale);

}  // namespace lumeno

#pragma once
// The browser's status bar: panels sized to their texts, and the exact texts of the
// size and attribute panels.
#include <QLabel>
#include <QLocale>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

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

// Bytes up to 1023 as "<n>B"; from 1024 as KB with two decimals, above 10 240
// with one, above 102 400 with none; above 1 048 576 as MB with two decimals.
// Thousands separators and the decimal point are the locale's; halves round
// away from zero. The size is 64-bit, so files of 2 GB and more show their real
// size in MB; only a negative size (an error of the caller) gives "0".
QString FormatSizePanel(std::int64_t size, const QLocale& locale);
// A non-negative value rounded to `decimals` places (halves away from zero),
// with the locale's group separators and decimal point: "###,##0.00" and kin.
QString FormatGroupedFixed(double value, int decimals, const QLocale& locale);

// The letters for an attribute word that matches the table exactly
// ("(none)", "R", "R H", ... "R H S A", "D", "A"); nullopt for any other word,
// in which case the panel keeps the text it had.
std::optional<QString> AttributeText(int attr);

}  // namespace lumeno

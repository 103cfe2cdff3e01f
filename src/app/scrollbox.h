#pragma once
// The image area's scroll box: a client area whose children are either
// aligned to the whole area or placed at their own geometry; with automatic
// scroll bars on, the area grows to hold every shown child and scrolls.
#include <QScrollArea>
#include <QSet>

namespace lumeno {

class TScrollBox : public QScrollArea {
  Q_OBJECT
 public:
  explicit TScrollBox(QWidget* parent = nullptr);

  // Parent of the display controls.
  QWidget* Area() const { return area_; }

  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool on);

  // A control aligned to the client takes the whole client area.
  void SetClientAligned(QWidget* control, bool aligned);
  bool IsClientAligned(QWidget* control) const { return aligned_.contains(control); }

  // The client area's size (without scroll bars while they are off).
  QSize ClientSize() const;

  // Lays the aligned controls out again and sizes the scrolled area.
  void Realign();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* area_;
  QSet<QWidget*> aligned_;
  bool autoScroll_ = false;
  bool realigning_ = false;
};

}  // namespace lumeno

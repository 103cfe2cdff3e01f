#pragma once
// TFullscreenform: a borderless, stay-on-top black window covering the screen
// that shows one picture at a time, either the browser's current picture or
// the entries of a slide-show list, with a file-name label and a small control
// panel for the show.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <memory>

#include "controls/fitview.h"
#include "controls/proimage.h"
#include "core/settings.h"
#include "viewers/decodeahead.h"

class QLabel;
class QMenu;
class QAction;
class QTimer;
class QToolButton;

namespace lumeno {

// What a slide show steps through: the set-up dialog's lists and its
// selection, which during a show is the entry the next step shows.
class TSlideSource {
 public:
  virtual ~TSlideSource() = default;
  virtual int EntryCount() const = 0;
  virtual QString EntryPath(int index) const = 0;
  // False when the list has no description line for the entry.
  virtual bool HasDescription(int index) const = 0;
  virtual QString EntryDescription(int index) const = 0;
  virtual int CurrentIndex() const = 0;
  virtual void SetCurrentIndex(int index) = 0;
  virtual bool ShowDescription() const = 0;
  virtual bool ShowControlPanel() const = 0;
};

// One entry forward, from the last to the first; and one back, from the first
// to the last. An empty list stays at 0.
int NextEntry(int index, int count);
int PreviousEntry(int index, int count);

// The aspect-fitting view, painting the image prepared for its picture when
// there is one for its size instead of shrinking the picture on the paint.
class TFullscreenAspect : public TImageAspect {
  Q_OBJECT
 public:
  explicit TFullscreenAspect(QWidget* parent = nullptr);
  // Call right after the picture took the prepared picture's bitmap.
  void SetPrepared(QImage painted) { prepared_ = std::move(painted); }
  bool HasPrepared() const { return !prepared_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage prepared_;
};

// The centring view, likewise.
class TFullscreenImage : public TProImage {
  Q_OBJECT
 public:
  explicit TFullscreenImage(QWidget* parent = nullptr);
  void SetPrepared(QImage painted) { prepared_ = std::move(painted); }
  bool HasPrepared() const { return !prepared_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage prepared_;
};

// The 32 x 32 icon that stands in for a file that is missing or unreadable.
TBitmap MissingFileIcon();

class TFullscreenform : public QWidget {
  Q_OBJECT
 public:
  // `settings` gives "showname"; the window covers the primary screen.
  explicit TFullscreenform(TSettings& settings, QWidget* parent = nullptr);
  ~TFullscreenform() override;

  // The list a slide show or a preview steps through (the set-up dialog).
  void SetSource(TSlideSource* source) { source_ = source; }

  // Controls, from back to front.
  TFullscreenAspect* ImageAspect1;
  TFullscreenImage* Image1;
  QLabel* Label1;
  QWidget* Panel1;
  QToolButton* PrevButton;
  QToolButton* NextButton;
  QToolButton* PauseButton;
  QToolButton* HideButton;
  QToolButton* CloseButton;
  QMenu* PopupMenu1;
  QAction* NextImage1;
  QAction* PreviousImage1;
  QAction* PauseSlideShow1;
  QAction* HideControls1;
  QAction* EndSlideShow1;
  QTimer* Timer1;
  // The hidden icon shown for a missing file.
  TBitmap Image5;

  // The show's flags, shared with the set-up dialog.
  bool slideShowRunning = false;
  bool forward = false;
  bool backward = false;

  QSize ScreenSize() const { return screen_; }

  // Shows the entry at the source's current index, advances the index by one
  // and shows the window.
  void DisplayStep();
  // The browser's single-image full screen: `picture` (already copied by the
  // caller when it must be kept) with `fileName` as the label. Shows nothing
  // for a picture of no height; returns whether it showed it.
  bool ShowSingleImage(const TPicture& picture, const QString& fileName);

  // Off: every step decodes on the spot (for comparing the two).
  void SetDecodeAhead(bool on);
  TDecodeAhead* DecodeAhead() { return decodeAhead_.get(); }

  // Handlers (the buttons and the menu items share them).
  void Timer1Timer();
  void NextClick();
  void PrevClick();
  void PauseClick();
  void HideClick();
  void EndClick();
  // A click or a double click on the views or the label.
  void ImageClick();
  void ImageDblClick();

 signals:
  // The window was closed (by End, a click, or otherwise).
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Steps 1 to 4 of the display step for the entry at `index`.
  void loadAndFit(int index);
  // Puts the prepared picture (or the missing-file icon when it has none) in
  // the aspect-fitting view and moves it to the centring view when it is shown
  // at natural size.
  void fit(TPreparedPicture prepared);
  void showWindow();
  void wantAround(std::initializer_list<int> indices);
  void setContextMenus(bool on);
  void placeLabel();
  void updatePauseTexts();
  void updateHideText();

  TSettings& settings_;
  TSlideSource* source_ = nullptr;
  QSize screen_;
  bool singleImage_ = false;
  std::unique_ptr<TDecodeAhead> decodeAhead_;
};

}  // namespace lumeno

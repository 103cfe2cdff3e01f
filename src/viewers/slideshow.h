#pragma once
// Tslidedlg ("Slide Show"): the list of pictures a slide show steps through,
// with their descriptions, saved to and opened from slide-show list files;
// it previews an entry or runs the show in the full-screen window.
#include <QDialog>
#include <QStringList>

#include "core/settings.h"
#include "viewers/fullscreen.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace lumeno {

// Which of the dialog's controls are enabled besides Add, Open and Close.
struct TSlideButtons {
  bool remove = false;
  bool clear = false;
  bool preview = false;
  bool start = false;
  bool save = false;
  bool description = false;  // the description field
  friend bool operator==(const TSlideButtons&, const TSlideButtons&) = default;
};

// The dialog's lists, index for index: the names shown, the full paths, and
// the descriptions (which may be fewer: a list file with an odd number of
// lines has none for its last entry), with the enabling each operation leaves.
class TSlideShowList {
 public:
  QStringList names;
  QStringList paths;
  QStringList descriptions;
  TSlideButtons buttons;

  int Count() const { return int(paths.size()); }
  // Files chosen in the add dialog: sorted by full path (ignoring case) into
  // an empty list, appended in the order given to a list that has entries.
  void Add(const QStringList& files);
  void Remove(int index);
  void Clear();
  // The lines of a list file: even lines are paths, odd lines descriptions.
  void Open(const QStringList& lines);
};

// Limits of the delay, in seconds.
inline constexpr int kMinSlideDelay = 1;
inline constexpr int kMaxSlideDelay = 20;

class Tslidedlg : public QDialog, public TSlideSource {
  Q_OBJECT
 public:
  // The dialog drives `fullscreen` (which it makes its source) and keeps its
  // options in `settings`.
  Tslidedlg(TSettings& settings, TFullscreenform& fullscreen, QWidget* parent = nullptr);

  QListWidget* ListBox1;  // the names; ListBox4 (paths) and ListBox3 (descriptions) are in List
  QLineEdit* Edit1;       // the description field
  QToolButton* AddButton;
  QToolButton* RemoveButton;
  QToolButton* ClearButton;
  QToolButton* PreviewButton;
  QToolButton* StartButton;
  QToolButton* SaveButton;
  QToolButton* OpenButton;
  QPushButton* CloseButton;
  QGroupBox* GroupBox1;  // "Options"
  QCheckBox* DescriptionCheck;
  QCheckBox* ControlPanelCheck;
  QCheckBox* AutoRunCheck;
  QSpinBox* SpinEdit1;  // the delay

  const TSlideShowList& List() const { return list_; }
  TFullscreenform& Fullscreen() { return fullscreen_; }

  // The operations, without their file dialogs.
  void AddFiles(const QStringList& files);
  void RemoveClick();
  void ClearClick();
  // Reads a list file into the dialog. False, with the reason in `error`,
  // when it cannot be read (the dialog is then left as it was).
  bool OpenListFile(const QString& fileName, QString* error = nullptr);
  bool SaveListFile(const QString& fileName, QString* error = nullptr);
  void PreviewClick();
  void StartClick();
  void ListBox1Click();
  // Typing in the description field keeps the text as the selected entry's
  // description, so Save writes what the user sees.
  void DescriptionEdited(const QString& text);
  void DelayChange(int seconds);

  // TSlideSource
  int EntryCount() const override { return list_.Count(); }
  QString EntryPath(int index) const override;
  bool HasDescription(int index) const override;
  QString EntryDescription(int index) const override;
  int CurrentIndex() const override;
  void SetCurrentIndex(int index) override;
  bool ShowDescription() const override;
  bool ShowControlPanel() const override;

 private:
  // With their file dialogs.
  void AddButtonClick();
  void SaveButtonClick();
  void OpenButtonClick();
  void applyList();
  void applyButtons();
  void select(int index);
  void storeOptions();

  TSettings& settings_;
  TFullscreenform& fullscreen_;
  TSlideShowList list_;
  bool selecting_ = false;
};

}  // namespace lumeno

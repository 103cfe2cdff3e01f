#pragma once
// "Preferences": four pages of settings, each control acting at once.
#include <QDialog>
#include <functional>

#include "shell/fileassociate.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace lumeno {

class TBrowserContext;
class TImageAspect;

// The classes-store key whose default value is the recycle bin's display name.
inline const char* const kRecycleBinKey = "CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}";
// The current user's key that, deleted, lets the start menu and favourites sort again.
inline const char* const kMenuOrderKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder";

class Tprefdlg : public QDialog {
  Q_OBJECT
 public:
  // Fills the controls from the browser's settings once; they are not filled again.
  explicit Tprefdlg(TBrowserContext& browser, QWidget* parent = nullptr);

  // Pages by tag: 1 Options, 2 Appearance, 3 Image, 4 Extras.
  int Page() const;
  void ShowPage(int tag);
  bool Ready() const { return ready_; }

  // The file chooser of "..."; returns "" when cancelled. Tests replace it.
  std::function<QString(QWidget* parent)> ChooseSkinFile;

  QToolButton* OptionsPageButton;
  QToolButton* AppearancePageButton;
  QToolButton* ImagePageButton;
  QToolButton* ExtrasPageButton;
  QButtonGroup* PageButtons;
  QStackedWidget* Pages;

  QCheckBox* ShowFilename1;     // "Show Filename in Full Screen mode"
  QCheckBox* RememberFilename1;  // "Remember Filename"

  QLineEdit* SkinEdit;
  QToolButton* SkinButton;  // "..."
  TImageAspect* SkinPreview;
  QCheckBox* EnableSkins1;

  QComboBox* GIFColours;
  QComboBox* GIFDither;
  QSlider* JPEGQuality;
  QComboBox* JPEGDither;
  QComboBox* JPEGColours;
  QCheckBox* JPEGGrey;

  QCheckBox* BMPAssoc;
  QCheckBox* JPEGAssoc;
  QCheckBox* GIFAssoc;
  QCheckBox* TIFAssoc;
  QCheckBox* PCXAssoc;
  QCheckBox* ICOAssoc;  // hidden, no action
  QCheckBox* CURAssoc;  // hidden, no action
  QCheckBox* CheckAssoc1;
  QLineEdit* RecycleBinEdit;
  QPushButton* SortMenuButton;

  QPushButton* OKButton;     // hidden
  QPushButton* ApplyButton;  // hidden
  QPushButton* CloseButton;

  void SkinButtonClick();
  void SortMenuButtonClick();

 private:
  QWidget* buildOptionsPage();
  QWidget* buildAppearancePage();
  QWidget* buildImagePage();
  QWidget* buildExtrasPage();
  void fill();
  void association(QCheckBox* box, const char* format);

  TBrowserContext& browser_;
  TFileAssociate associate_;
  bool ready_ = false;
};

}  // namespace lumeno

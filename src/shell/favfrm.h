#pragma once
// "Organize Favourites": the favourites list with Add, Remove, Clear and Close.
#include <QDialog>

class QListWidget;
class QPushButton;

namespace lumeno {

class TBrowserContext;
class TFavourites;

class Tfavfrm : public QDialog {
  Q_OBJECT
 public:
  Tfavfrm(TBrowserContext& browser, TFavourites& favourites, QWidget* parent = nullptr);

  QListWidget* ListBox1;
  QPushButton* AddButton;
  QPushButton* RemoveButton;
  QPushButton* ClearButton;
  QPushButton* CloseButton;

  void AddButtonClick();
  void RemoveButtonClick();
  void ClearButtonClick();
  // Fills the list box from the favourites list (done on every showing).
  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TBrowserContext& browser_;
  TFavourites& favourites_;
};

}  // namespace lumeno

#include "shell/prefdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/browsercontext.h"
#include "controls/fitview.h"
#include "core/settingsoptions.h"
#include "formats/jpeg/jpegimage.h"
#include "platform/bitmap.h"
#include "platform/registry.h"

namespace lumeno {

namespace {

const char* const kAssociationHint = "Associate Lumeno with the selected formats";

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, const char* hint = "") {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  if (*hint) box->setToolTip(hint);
  return box;
}

QComboBox* list(QWidget* parent, const char* name, const QStringList& items) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->addItems(items);
  return box;
}

QGroupBox* group(QWidget* parent, const char* title, const char* hint = "") {
  auto* box = new QGroupBox(title, parent);
  if (*hint) box->setToolTip(hint);
  return box;
}

}  // namespace

Tprefdlg::Tprefdlg(TBrowserContext& browser, QWidget* parent) : QDialog(parent), browser_(browser) {
  setObjectName("prefdlg");
  setWindowTitle("Preferences");
  setModal(true);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ChooseSkinFile = [](QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, QString(), QString(), QStringLiteral("Bitmap Images (*.bmp)"));
  };

  PageButtons = new QButtonGroup(this);
  PageButtons->setExclusive(true);
  auto* top = new QHBoxLayout;
  auto pageButton = [&](const char* name, const char* caption, const char* hint, int tag) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(90);
    PageButtons->addButton(b, tag);
    top->addWidget(b);
    return b;
  };
  OptionsPageButton = pageButton("OptionsPageButton", "Options", "Program Options", 1);
  AppearancePageButton = pageButton("AppearancePageButton", "Appearance", "Program Appearance Options", 2);
  ImagePageButton = pageButton("ImagePageButton", "Image", "Image Read/Write Options", 3);
  ExtrasPageButton = pageButton("ExtrasPageButton", "Extras", "Extra Options", 4);
  top->addStretch(1);

  Pages = new QStackedWidget(this);
  Pages->setObjectName("Pages");
  Pages->addWidget(buildOptionsPage());
  Pages->addWidget(buildAppearancePage());
  Pages->addWidget(buildImagePage());
  Pages->addWidget(buildExtrasPage());
  connect(PageButtons, &QButtonGroup::idClicked, this, &Tprefdlg::ShowPage);

  OKButton = new QPushButton("OK", this);
  ApplyButton = new QPushButton("Apply", this);
  CloseButton = new QPushButton("Close", this);
  CloseButton->setObjectName("CloseButton");
  OKButton->hide();
  ApplyButton->hide();
  CloseButton->setDefault(true);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  for (QPushButton* b : {OKButton, ApplyButton, CloseButton}) bottom->addWidget(b);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  layout->addWidget(Pages, 1);
  layout->addLayout(bottom);

  fill();
  ShowPage(1);
  resize(sizeHint().expandedTo(QSize(500, 360)));
  // A fixed border.
  setFixedSize(size());
}

QWidget* Tprefdlg::buildOptionsPage() {
  auto* page = new QWidget(this);
  ShowFilename1 = checkBox(page, "ShowFilename1", "Show Filename in Full Screen mode",
                           "Show the filename of the image displayed at full screen");
  RememberFilename1 = checkBox(page, "RememberFilename1", "Remember Filename",
                               "Choose whether or not to remember the last file opened by Lumeno");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(ShowFilename1);
  layout->addWidget(RememberFilename1);
  layout->addStretch(1);

  connect(ShowFilename1, &QCheckBox::toggled, this, [this](bool on) {
    if (ready_) browser_.Settings().showname = on;
  });
  // The browser reads "showfile" at start to reopen the last file, so the box
  // stores it: a cleared box then means what it says.
  connect(RememberFilename1, &QCheckBox::toggled, this, [this](bool on) {
    if (ready_) browser_.Settings().showfile = on;
  });
  return page;
}

QWidget* Tprefdlg::buildAppearancePage() {
  auto* page = new QWidget(this);
  auto* label = new QLabel("Toolbar Background:", page);
  SkinEdit = new QLineEdit(page);
  SkinEdit->setObjectName("SkinEdit");
  SkinEdit->setReadOnly(true);
  SkinEdit->setEnabled(false);
  SkinButton = new QToolButton(page);
  SkinButton->setObjectName("SkinButton");
  SkinButton->setText("...");
  auto* preview = group(page, "Preview");
  SkinPreview = new TImageAspect(preview);
  SkinPreview->setObjectName("SkinPreview");
  SkinPreview->SetAutoSize(false);
  SkinPreview->setMinimumSize(200, 120);
  auto* previewLayout = new QVBoxLayout(preview);
  previewLayout->addWidget(SkinPreview);
  EnableSkins1 = checkBox(page, "EnableSkins1", "Enable Skins");

  auto* row = new QHBoxLayout;
  row->addWidget(SkinEdit, 1);
  row->addWidget(SkinButton);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(label);
  layout->addLayout(row);
  layout->addWidget(preview, 1);
  layout->addWidget(EnableSkins1);

  connect(SkinButton, &QToolButton::clicked, this, &Tprefdlg::SkinButtonClick);
  connect(EnableSkins1, &QCheckBox::toggled, this, [this](bool on) {
    if (!ready_) return;
    browser_.Settings().enableskin = on;
    browser_.ApplyToolbarBackground();
  });
  return page;
}

QWidget* Tprefdlg::buildImagePage() {
  auto* page = new QWidget(this);

  auto* gif = group(page, "GIF (Write)", "Gif write options");
  QStringList palettes, ditherers;
  for (const auto& row : kGIFPaletteSettings) palettes << row.name;
  for (const auto& row : kGIFDitherSettings) ditherers << row.name;
  GIFColours = list(gif, "GIFColours", palettes);
  GIFDither = list(gif, "GIFDither", ditherers);
  auto* gifLayout = new QFormLayout(gif);
  gifLayout->addRow("Colour Pallette:", GIFColours);
  gifLayout->addRow("Dither Method:", GIFDither);

  auto* jpegWrite = group(page, "JPEG (Write)", "JPEG Write options");
  JPEGQuality = new QSlider(Qt::Horizontal, jpegWrite);
  JPEGQuality->setObjectName("JPEGQuality");
  JPEGQuality->setRange(5, 10);
  JPEGQuality->setPageStep(1);
  JPEGQuality->setTickPosition(QSlider::TicksBelow);
  JPEGQuality->setTickInterval(1);
  auto* writeLayout = new QGridLayout(jpegWrite);
  writeLayout->addWidget(new QLabel("Quality:", jpegWrite), 0, 0, 1, 3);
  writeLayout->addWidget(new QLabel("Low", jpegWrite), 1, 0);
  writeLayout->addWidget(JPEGQuality, 1, 1);
  writeLayout->addWidget(new QLabel("Best", jpegWrite), 1, 2);

  auto* jpegRead = group(page, "JPEG (Read)", "JPEG Read Options");
  JPEGDither = list(jpegRead, "JPEGDither", {"Ordered Dither", "No Dither"});
  JPEGColours = list(jpegRead, "JPEGColours", {"16 Colour", "256 Colour", "True Colour"});
  JPEGGrey = checkBox(jpegRead, "JPEGGrey", "Grey");
  auto* readLayout = new QFormLayout(jpegRead);
  readLayout->addRow("Dither", JPEGDither);
  readLayout->addRow("Colour", JPEGColours);
  readLayout->addRow(JPEGGrey);

  auto* layout = new QGridLayout(page);
  layout->addWidget(gif, 0, 0);
  layout->addWidget(jpegWrite, 1, 0);
  layout->addWidget(jpegRead, 0, 1, 2, 1);
  layout->setRowStretch(2, 1);

  connect(GIFColours, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (ready_ && index >= 0) browser_.Settings().gifcolours = index;
  });
  connect(GIFDither, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (ready_ && index >= 0) browser_.Settings().gifdither = index;
  });
  connect(JPEGQuality, &QSlider::valueChanged, this, [this](int position) {
    if (!ready_) return;
    browser_.RasterJPEG().SetQuality(position * 10);
    browser_.Settings().jpegquality = position * 10;
  });
  // The read options decode the shown JPEG again with the new choice.
  connect(JPEGDither, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!ready_ || index < 0) return;
    browser_.Settings().jpegdither = index;
    browser_.ApplyDecoderSettings();
  });
  connect(JPEGColours, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!ready_ || index < 0) return;
    browser_.Settings().jpegcolours = index;
    browser_.ApplyDecoderSettings();
  });
  connect(JPEGGrey, &QCheckBox::toggled, this, [this](bool on) {
    if (!ready_) return;
    browser_.Settings().jpeggrey = on;
    browser_.ApplyDecoderSettings();
  });
  return page;
}

QWidget* Tprefdlg::buildExtrasPage() {
  auto* page = new QWidget(this);
  auto* associations = group(page, "Associations");
  BMPAssoc = checkBox(associations, "BMPAssoc", "Bitmap Images (BMP)", kAssociationHint);
  JPEGAssoc = checkBox(associations, "JPEGAssoc", "JPEG Images (JPG, JPEG, JFIF)", kAssociationHint);
  GIFAssoc = checkBox(associations, "GIFAssoc", "Gif Images (GIF)", kAssociationHint);
  TIFAssoc = checkBox(associations, "TIFAssoc", "Tiff Images (TIF, TIFF)", kAssociationHint);
  PCXAssoc = checkBox(associations, "PCXAssoc", "PCX Images (PCX)", kAssociationHint);
  ICOAssoc = checkBox(associations, "ICOAssoc", "Icon Files (ICO, ICL)", kAssociationHint);
  CURAssoc = checkBox(associations, "CURAssoc", "Cursors (CUR, ANI)", kAssociationHint);
  ICOAssoc->hide();
  CURAssoc->hide();
  CheckAssoc1 = checkBox(associations, "CheckAssoc1", "Check Associations on Startup");
  auto* assocLayout = new QVBoxLayout(associations);
  for (QCheckBox* b : {BMPAssoc, JPEGAssoc, GIFAssoc, TIFAssoc, PCXAssoc, ICOAssoc, CURAssoc}) assocLayout->addWidget(b);
  assocLayout->addSpacing(6);
  assocLayout->addWidget(CheckAssoc1);
  assocLayout->addStretch(1);

  auto* misc = group(page, "Misc");
  RecycleBinEdit = new QLineEdit(misc);
  RecycleBinEdit->setObjectName("RecycleBinEdit");
  RecycleBinEdit->setToolTip("Renames the Recycle Bin (May require refresh in explorer) ");
  SortMenuButton = new QPushButton("Apply", misc);
  SortMenuButton->setObjectName("SortMenuButton");
  SortMenuButton->setToolTip("Sort the start menu and favourites in alphabetical order (IE4+ only)");
  auto* miscLayout = new QVBoxLayout(misc);
  miscLayout->addWidget(new QLabel("Rename Recycle bin:", misc));
  miscLayout->addWidget(RecycleBinEdit);
  miscLayout->addSpacing(6);
  miscLayout->addWidget(new QLabel("Sort Start Menu and Favorites:", misc));
  auto* sortRow = new QHBoxLayout;
  sortRow->addWidget(SortMenuButton);
  sortRow->addStretch(1);
  miscLayout->addLayout(sortRow);
  miscLayout->addStretch(1);

  auto* layout = new QHBoxLayout(page);
  layout->addWidget(associations, 1);
  layout->addWidget(misc, 1);

  association(BMPAssoc, "bmp");
  association(JPEGAssoc, "jpg");
  association(GIFAssoc, "gif");
  association(TIFAssoc, "tif");
  association(PCXAssoc, "pcx");
  connect(CheckAssoc1, &QCheckBox::toggled, this, [this](bool on) {
    if (ready_) browser_.Settings().checkassoc = on;
  });
  connect(RecycleBinEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!ready_) return;
    try {
      TRegistry registry(TRootKey::ClassesRoot);
      if (registry.OpenKey(kRecycleBinKey, true)) registry.WriteString("", text.toStdString());
      registry.CloseKey();
    } catch (const std::exception&) {
      // Not reported, like the other store writes of this page.
    }
  });
  connect(SortMenuButton, &QPushButton::clicked, this, &Tprefdlg::SortMenuButtonClick);
  return page;
}

void Tprefdlg::association(QCheckBox* box, const char* key) {
  const TAssociationFormat* format = FindAssociationFormat(key);
  connect(box, &QCheckBox::toggled, this, [this, format](bool on) {
    // Filling the box at creation must not touch the associations.
    if (!ready_) return;
    browser_.Settings().*(format->setting) = on;
    ApplyAssociationToggle(associate_, *format, on);
  });
}

void Tprefdlg::fill() {
  const TSettings& s = browser_.Settings();
  ShowFilename1->setChecked(s.showname);
  RememberFilename1->setChecked(s.showfile);
  SkinEdit->setText(QString::fromStdString(s.skin));
  if (!s.skin.empty() && QFileInfo::exists(QString::fromStdString(s.skin))) {
    try {
      TBitmap bitmap;
      bitmap.LoadFromFile(s.skin);
      SkinPreview->Picture().Assign(&bitmap);
    } catch (const std::exception&) {
      // An unreadable background shows no preview.
    }
  }
  EnableSkins1->setChecked(s.enableskin);
  GIFColours->setCurrentIndex(s.gifcolours >= 0 && s.gifcolours < GIFColours->count() ? s.gifcolours : -1);
  GIFDither->setCurrentIndex(s.gifdither >= 0 && s.gifdither < GIFDither->count() ? s.gifdither : -1);
  JPEGQuality->setValue(s.jpegquality / 10);
  JPEGDither->setCurrentIndex(s.jpegdither >= 0 && s.jpegdither < JPEGDither->count() ? s.jpegdither : -1);
  JPEGColours->setCurrentIndex(s.jpegcolours >= 0 && s.jpegcolours < JPEGColours->count() ? s.jpegcolours : -1);
  JPEGGrey->setChecked(s.jpeggrey);
  BMPAssoc->setChecked(s.bmpassoc);
  JPEGAssoc->setChecked(s.jpgassoc);
  GIFAssoc->setChecked(s.gifassoc);
  TIFAssoc->setChecked(s.tifassoc);
  PCXAssoc->setChecked(s.pcxassoc);
  CheckAssoc1->setChecked(s.checkassoc);
  SetUpProgramAssociate(associate_);
  ready_ = true;
}

int Tprefdlg::Page() const { return Pages->currentIndex() + 1; }

void Tprefdlg::ShowPage(int tag) {
  if (tag < 1 || tag > Pages->count()) return;
  Pages->setCurrentIndex(tag - 1);
  PageButtons->button(tag)->setChecked(true);
}

void Tprefdlg::SkinButtonClick() {
  const QString chosen = ChooseSkinFile ? ChooseSkinFile(this) : QString();
  if (chosen.isEmpty()) return;
  // A file that is gone loads nothing, but its path is still kept.
  browser_.Settings().skin = chosen.toStdString();
  if (QFileInfo::exists(chosen)) browser_.ApplyToolbarBackground();
  SkinEdit->setText(chosen);
}

void Tprefdlg::SortMenuButtonClick() {
  try {
    TRegistry registry(TRootKey::CurrentUser);
    if (registry.KeyExists(kMenuOrderKey)) registry.DeleteKey(kMenuOrderKey);
    registry.CloseKey();
  } catch (const std::exception&) {
  }
}

}  // namespace lumeno

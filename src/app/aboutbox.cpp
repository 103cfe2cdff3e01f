#include "app/aboutbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/glyphs.h"
#include "shell/help.h"
#include "shell/linklabel.h"

namespace lumeno {

namespace {
QLabel* page(const QString& html) {
  auto* label = new QLabel(html);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  label->setMargin(8);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}
}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("Taboutbox");
  setWindowTitle("About Lumeno");
  setModal(true);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* logo = new QLabel;
  logo->setPixmap(ToolbarGlyph("About", 48).pixmap(48, 48));
  auto* title = new QLabel(QStringLiteral("<b style='font-size:14pt'>Lumeno</b><br>Version %1").arg(kLumenoVersion));

  pages_ = new QStackedWidget;
  pages_->addWidget(page(QStringLiteral(
      "An image browser, viewer and converter.<br><br>"
      "Browse a folder tree, look at BMP, JPEG, GIF, PCX, TIFF, icon and metafile images, "
      "and convert them to BMP, JPEG, GIF or TIFF.")));
  pages_->addWidget(page(QStringLiteral(
      "JPEG coding by the Independent JPEG Group's library (libjpeg).<br>"
      "Windows and drawing by the Qt toolkit.")));
  pages_->addWidget(page(QStringLiteral(
      "This software is provided as is, without warranty of any kind. "
      "This software is based in part on the work of the Independent JPEG Group.")));

  AboutButton = new QPushButton("About");
  CreditsButton = new QPushButton("Credits");
  LegalButton = new QPushButton("Legal");
  CloseButton = new QPushButton("Close");
  CloseButton->setDefault(true);
  connect(AboutButton, &QPushButton::clicked, this, [this] { ShowPage(0); });
  connect(CreditsButton, &QPushButton::clicked, this, [this] { ShowPage(1); });
  connect(LegalButton, &QPushButton::clicked, this, [this] { ShowPage(2); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* link = new TLinkLabel;
  link->setObjectName("LinkLabel1");
  link->Url = QString::fromLatin1(kWebSiteUrl);
  link->setText(link->Url);
  link->PopupString = QStringLiteral("Copy Link Location");
  link->SetCursorMouseOver(TLinkCursor::crHand3);
  link->SetColor(QColor(0, 0, 0xC0));
  QFont underlined = link->font();
  underlined.setUnderline(true);
  link->setFont(underlined);
  auto* titles = new QVBoxLayout;
  titles->addWidget(title);
  titles->addWidget(link);
  auto* head = new QHBoxLayout;
  head->addWidget(logo);
  head->addLayout(titles, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {AboutButton, CreditsButton, LegalButton}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);
  resize(380, 260);
}

int TAboutBox::Page() const { return pages_->currentIndex(); }

void TAboutBox::ShowPage(int page) {
  if (page >= 0 && page < pages_->count()) pages_->setCurrentIndex(page);
}

}  // namespace lumeno

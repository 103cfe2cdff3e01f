#include "shell/help.h"

#include <QFileInfo>
#include <QUrl>

#include "controls/messages.h"
#include "platform/gui/desktop.h"
#include "shell/shellpaths.h"

namespace lumeno {

QString HelpFilePath() { return ShippedFile(QStringLiteral("help/index.html")); }

void ShowHelpFile(const QString& file) {
  if (!QFileInfo(file).isFile()) {
    MessageDlg(SHelpNotFound, TMsgDlgType::mtError, mbOK);
    return;
  }
  const QString url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString();
  // Where the desktop has no browser, the user can still open the manual by hand.
  if (!Desktop().OpenUrl(url)) MessageDlg(SHelpNotExecuted + ("\n" + url.toStdString()), TMsgDlgType::mtError, mbOK);
}

void OpenWebSite() { Desktop().OpenUrl(QString::fromLatin1(kWebSiteUrl)); }

}  // namespace lumeno

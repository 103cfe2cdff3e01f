#include "shell/wallpaper.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include "core/browsercontext.h"
#include "controls/messages.h"
#include "convert/currentimage.h"
#include "core/formattable.h"
#include "formats/gif/gifimage.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"
#include "platform/gui/desktop.h"
#include "platform/registry.h"

namespace lumeno {

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// A string as a script literal, so a file name can never end the string and
// become part of the script.
QString scriptString(const QString& text) {
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

bool desktopIs(const QStringList& desktops, const char* name) {
  return desktops.contains(QString::fromLatin1(name), Qt::CaseInsensitive);
}

bool setXfce(TDesktop& desktop, const QString& file) {
  const QString tool = QStringLiteral("xfconf-query");
  if (!desktop.HasProgram(tool)) return false;
  QString listing;
  desktop.Run(tool, {"-c", "xfce4-desktop", "-l"}, &listing);
  bool set = false;
  for (const QString& property : listing.split('\n', Qt::SkipEmptyParts)) {
    if (!property.trimmed().endsWith(QStringLiteral("/last-image"))) continue;
    desktop.Run(tool, {"-c", "xfce4-desktop", "-p", property.trimmed(), "-s", file});
    set = true;
  }
  // A desktop that never had a picture lists none: make the first monitor's.
  if (!set)
    desktop.Run(tool, {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image", "-n", "-t",
                       "string", "-s", file});
  return true;
}

void storeDesktopValue(const char* name, const std::string& value) {
  try {
    TRegistry registry(TRootKey::CurrentUser);
    if (registry.OpenKey(kDesktopKey, true)) registry.WriteString(name, value);
    registry.CloseKey();
  } catch (const std::exception&) {
  }
}

}  // namespace

bool NeedsBitmapCopy(const std::string& extension) {
  // Every format the browser shows but a Windows bitmap and the icons.
  const TFormatRow* format = FormatRowOfExtension(extension);
  return format && format->format != TImageFormat::BMP && format->fileClass != fcIcons;
}

std::string WallpaperCopyName(std::string base, const std::function<bool(const std::string&)>& exists) {
  if (!exists(base + ".bmp")) return base + ".bmp";
  for (long i = 1;; ++i) {
    base += std::to_string(i);
    if (!exists(base + ".bmp")) return base + ".bmp";
  }
}

TWallpaperSetter SetDesktopWallpaper(const QString& file) {
  TDesktop& desktop = Desktop();
  const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
  const QStringList desktops = desktop.Environment(QStringLiteral("XDG_CURRENT_DESKTOP")).split(':', Qt::SkipEmptyParts);
  const QString gsettings = QStringLiteral("gsettings");

  if ((desktopIs(desktops, "X-Cinnamon") || desktopIs(desktops, "Cinnamon")) && desktop.HasProgram(gsettings)) {
    desktop.Run(gsettings, {"set", "org.cinnamon.desktop.background", "picture-uri", uri});
    return TWallpaperSetter::Cinnamon;
  }
  if (desktopIs(desktops, "MATE") && desktop.HasProgram(gsettings)) {
    desktop.Run(gsettings, {"set", "org.mate.background", "picture-filename", file});
    return TWallpaperSetter::MATE;
  }
  if ((desktopIs(desktops, "GNOME") || desktopIs(desktops, "Unity") || desktopIs(desktops, "Budgie") ||
       desktopIs(desktops, "Pantheon")) &&
      desktop.HasProgram(gsettings)) {
    desktop.Run(gsettings, {"set", "org.gnome.desktop.background", "picture-uri", uri});
    // Newer desktops keep a second picture for the dark style; older ones
    // have no such key and refuse it, which changes nothing.
    desktop.Run(gsettings, {"set", "org.gnome.desktop.background", "picture-uri-dark", uri});
    return TWallpaperSetter::GNOME;
  }
  if (desktopIs(desktops, "XFCE") && setXfce(desktop, file)) return TWallpaperSetter::Xfce;
  if (desktopIs(desktops, "KDE")) {
    const QString script = QStringLiteral(
                               "var all = desktops();"
                               "for (var i = 0; i < all.length; i++) {"
                               "var d = all[i];"
                               "d.wallpaperPlugin = \"org.kde.image\";"
                               "d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
                               "d.writeConfig(\"Image\", %1);"
                               "}")
                               .arg(scriptString(uri));
    if (desktop.CallSessionBus("org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript",
                               {script}))
      return TWallpaperSetter::Plasma;
  }
  if (desktop.HasProgram(QStringLiteral("feh"))) {
    desktop.Run(QStringLiteral("feh"), {"--bg-scale", file});
    return TWallpaperSetter::Feh;
  }
  return TWallpaperSetter::None;
}

void SetAsWallpaper(TBrowserContext& browser) {
  const std::string current = browser.CurrentFile();
  const std::string extension = browser.CurrentExtension();
  if (current.empty() || lower(extension) == ".ico") return;

  // The key exists on every Windows machine; here it is made on first use.
  // The store's failures are not examined, as the design says.
  storeDesktopValue("TileWallpaper", "0");

  std::string picture = current;
  if (NeedsBitmapCopy(extension)) {
    const std::string base = current.substr(0, current.size() - extension.size());
    picture = WallpaperCopyName(base, [](const std::string& name) {
      return QFileInfo::exists(QString::fromStdString(name));
    });
    try {
      // A GIF is copied from the GIF image itself (its first frame), every
      // other format from the current image.
      if (browser.AnimatedGIF() != nullptr) {
        browser.AnimatedGIF()->Bitmap().SaveToFile(picture);
      } else {
        const TBitmap shown = CurrentImageBitmap(browser);
        if (shown.Empty()) return;  // nothing on show
        shown.SaveToFile(picture);
      }
    } catch (const std::exception& e) {
      MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
      return;
    }
  }
  // A Windows bitmap is handed over itself, by its own name (on a case-sensitive
  // file system "photo.BMP" with ".bmp" put in place of its extension would
  // name a file that is not there).

  const TWallpaperSetter setter = SetDesktopWallpaper(QString::fromStdString(picture));
  storeDesktopValue("Wallpaper", current);
  if (setter == TWallpaperSetter::None) MessageDlg(SNoWallpaperSetter, TMsgDlgType::mtInformation, mbOK);
}

}  // namespace lumeno

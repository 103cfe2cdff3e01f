#include "shell/shortcutlink.h"

#include <sys/stat.h>

#include <iterator>

#include <QDir>
#include <QFileInfo>

#include "platform/fileio.h"
#include "platform/gui/desktop.h"
#include "platform/xdgdirs.h"
#include "shell/shellpaths.h"

namespace lumeno {

namespace {

// Every image type the program reads, for the desktop's "Open With" lists.
const char* const kReadTypes =
    "image/bmp;image/x-bmp;image/x-ms-bmp;image/gif;image/jpeg;image/pjpeg;image/vnd.zbrush.pcx;image/x-pcx;"
    "image/tiff;image/vnd.microsoft.icon;image/x-icon;image/wmf;image/x-wmf;image/emf;image/x-emf;";

const char* const kIconNames[] = {"lumeno", "lumeno-bmp", "lumeno-gif", "lumeno-jpg", "lumeno-pcx", "lumeno-tif"};

// One argument of an Exec line: quoted when it holds a reserved character,
// with `"`, `` ` ``, `$` and `\` escaped inside the quotes.
std::string quoteArgument(const std::string& argument) {
  const std::string reserved = " \t\"'\\><~|&;$*?#()`";
  if (!argument.empty() && argument.find_first_of(reserved) == std::string::npos) return argument;
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A value of a desktop entry: "\" is escaped as "\\" (and "%" of an Exec
// value as "%%" by the caller).
std::string escapeValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
  return out;
}

int iconIndex(int number) { return number < 0 || number >= int(std::size(kIconNames)) ? 0 : number; }

// The icon copied into the user's icon theme, where it stays when the folder
// the program ran from goes (a build tree, an unpacked archive).
std::string installedIconFile(int number) {
  return XdgDataHome() + "/icons/hicolor/256x256/apps/" + kIconNames[iconIndex(number)] + ".png";
}

// Copies the shipped icon into the theme when it is not there as shipped;
// a failure leaves the entry to the fallback of `entryIcon`.
void installIcon(int number) {
  const std::string shipped = ProgramIconFile(number), installed = installedIconFile(number);
  try {
    if (!QFileInfo::exists(QString::fromStdString(shipped))) return;
    const TBytes bytes = ReadWholeFile(shipped);
    if (QFileInfo::exists(QString::fromStdString(installed)) && ReadWholeFile(installed) == bytes) return;
    QDir().mkpath(QFileInfo(QString::fromStdString(installed)).absolutePath());
    WriteFileAtomically(installed, ByteSpan(bytes.data(), bytes.size()));
  } catch (const std::exception&) {
  }
}

// The entry's Icon value: the installed copy, else the shipped file, else a
// theme's generic picture, so the entry never names a missing file.
std::string entryIcon(int number) {
  for (const std::string& file : {installedIconFile(number), ProgramIconFile(number)})
    if (QFileInfo::exists(QString::fromStdString(file))) return file;
  return "image-x-generic";
}

}  // namespace

std::string ProgramIconFile(int number) {
  return ShippedFile(QStringLiteral("icons/%1.png").arg(kIconNames[iconIndex(number)])).toStdString();
}

std::string DesktopExecLine(const std::string& program, const std::string& arguments) {
  if (program.find_first_of("\r\n") != std::string::npos) throw EShortcutError(SUnableToCreateLink);
  std::string line = quoteArgument(program);
  if (!arguments.empty()) line += " " + oneLine(arguments);
  std::string escaped;
  for (char c : line) {
    if (c == '%') escaped += '%';
    escaped += c;
  }
  return escapeValue(escaped) + " %f";
}

bool TShortcutLink::ownIcon() const { return IconLocation == Target || IconLocation.empty(); }

std::string TShortcutLink::EntryText() const {
  const std::string icon = ownIcon() ? entryIcon(IconNumber) : IconLocation;
  std::string comment = oneLine(Description);
  comment.erase(0, comment.find_first_not_of(' '));
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=Lumeno\n"
      "GenericName=Image Browser\n";
  if (!comment.empty() && comment != "Lumeno") text += "Comment=" + escapeValue(comment) + "\n";
  text += "Exec=" + DesktopExecLine(Target, Arguments) + "\n";
  text += "TryExec=" + escapeValue(Target) + "\n";
  text += "Icon=" + escapeValue(oneLine(icon)) + "\n";
  text +=
      "Terminal=false\n"
      "Categories=Graphics;2DGraphics;RasterGraphics;Viewer;\n";
  text += std::string("MimeType=") + kReadTypes + "\n";
  return text;
}

void TShortcutLink::Save() const {
  if (ShortcutFile.empty()) throw EShortcutError(SUnableToCreateLink);
  if (ownIcon()) installIcon(IconNumber);
  const std::string text = EntryText();
  try {
    QDir().mkpath(QFileInfo(QString::fromStdString(ShortcutFile)).absolutePath());
    WriteFileAtomically(ShortcutFile, ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  } catch (const std::exception&) {
    throw EShortcutError(SUnableToCreateLink);
  }
  // Desktops start only entries that may be run.
  ::chmod(ShortcutFile.c_str(), 0755);
}

std::string TShortcutLink::DesktopFolder() {
  QString output;
  if (Desktop().Run(QStringLiteral("xdg-user-dir"), {QStringLiteral("DESKTOP")}, &output)) {
    const QString folder = output.trimmed();
    if (QDir::isAbsolutePath(folder)) return folder.toStdString();
  }
  return HomeFolder() + "/Desktop";
}

std::string TShortcutLink::ProgramsFolder() { return XdgDataHome() + "/applications"; }

TShortcutLink ProgramShortcut(const std::string& file) {
  TShortcutLink link;
  const std::string program = ProgramPath().toStdString();
  link.ShortcutFile = file;
  link.Description = " Lumeno";
  link.Target = program;
  link.WorkingDir = QFileInfo(ProgramPath()).absolutePath().toStdString();
  link.IconLocation = program;
  link.IconNumber = 0;
  return link;
}

bool InstallProgramEntry() {
  const TShortcutLink link = ProgramShortcut(TShortcutLink::ProgramsFolder() + "/lumeno.desktop");
  installIcon(link.IconNumber);
  try {
    const TBytes present = QFileInfo::exists(QString::fromStdString(link.ShortcutFile))
                               ? ReadWholeFile(link.ShortcutFile)
                               : TBytes{};
    if (std::string(present.begin(), present.end()) == link.EntryText()) return true;
    link.Save();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void CreateFirstStartShortcuts() {
  ProgramShortcut(TShortcutLink::ProgramsFolder() + "/lumeno.desktop").Save();
  // A machine without a desktop folder shows no desktop icons: nothing to make.
  const std::string desktop = TShortcutLink::DesktopFolder();
  if (QFileInfo(QString::fromStdString(desktop)).isDir()) ProgramShortcut(desktop + "/Lumeno.desktop").Save();
}

}  // namespace lumeno

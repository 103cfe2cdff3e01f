#include "shell/fileassociate.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cctype>

#include "platform/fileio.h"
#include "platform/gui/desktop.h"
#include "platform/keyfile.h"
#include "platform/registry.h"
#include "platform/xdgdirs.h"
#include "shell/shellpaths.h"
#include "shell/shortcutlink.h"

namespace lumeno {

namespace {

const char* const kDefaultApplications = "Default Applications";

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string withDot(const std::string& extension) {
  return !extension.empty() && extension[0] == '.' ? extension : "." + extension;
}

std::string readDefault(TRegistry& registry, const std::string& key, const std::string& name = "") {
  std::string value;
  if (!registry.OpenKey(key, false)) return value;
  try {
    value = registry.ReadString(name);
  } catch (const ERegistryException&) {
    // A value of another type counts as none.
  }
  registry.CloseKey();
  return value;
}

void writeDefault(TRegistry& registry, const std::string& key, const std::string& value,
                  const std::string& name = "") {
  if (registry.OpenKey(key, true)) registry.WriteString(name, value);
  registry.CloseKey();
}

void deleteValue(TRegistry& registry, const std::string& key, const std::string& name) {
  if (registry.OpenKey(key, false)) registry.DeleteValue(name);
  registry.CloseKey();
}

// Store failures are not reported (the design says so): a store file that
// cannot be written raises, which must stop neither the window nor the desktop side.
template <typename Work>
void quietly(Work work) {
  try {
    work();
  } catch (const std::exception&) {
  }
}

std::string readText(const std::string& path) {
  if (!QFileInfo::exists(QString::fromStdString(path))) return {};
  try {
    const TBytes bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
  } catch (const std::exception&) {
    return {};
  }
}

void writeMimeApps(const std::string& path, const std::string& before, const std::string& after) {
  if (after == before) return;
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  try {
    WriteFileAtomically(path, ByteSpan(reinterpret_cast<const std::uint8_t*>(after.data()), after.size()));
  } catch (const std::exception&) {
    // Like the store writes: not reported.
  }
}

// The lists one config folder holds, in the order they are read: the current
// desktops' own lists before the folder's common one.
std::vector<std::string> listsIn(const std::string& folder) {
  std::vector<std::string> lists;
  for (const std::string& d : XdgCurrentDesktops()) lists.push_back(folder + "/" + d + "-mimeapps.list");
  lists.push_back(folder + "/mimeapps.list");
  return lists;
}

bool installed(const std::string& id) {
  if (id.empty() || id.find('/') != std::string::npos) return false;
  std::vector<std::string> folders = {XdgDataHome()};
  for (const std::string& d : XdgDataDirs()) folders.push_back(d);
  for (const std::string& folder : folders)
    if (QFileInfo::exists(QString::fromStdString(folder + "/applications/" + id))) return true;
  return false;
}

// One list file the program writes its defaults into, and where it keeps
// the defaults it replaced there.
struct THomeList {
  std::string path;
  std::string savedKey;
};

// The lists of the config home: besides the common one, the current
// desktops' own lists, which the desktop reads first, so that a default left
// in one of those cannot outrank the program's.
std::vector<THomeList> homeLists(const std::string& keyName) {
  const std::vector<std::string> desktops = XdgCurrentDesktops();
  const std::vector<std::string> paths = listsIn(XdgConfigHome());
  std::vector<THomeList> lists;
  for (std::size_t i = 0; i < paths.size(); ++i)
    lists.push_back({paths[i], keyName + "\\OldAssociation" + (i < desktops.size() ? "\\" + desktops[i] : "")});
  return lists;
}

// The association-changed notification: the desktop re-reads the entries.
void notifyDesktop() {
  TDesktop& desktop = Desktop();
  if (desktop.HasProgram(QStringLiteral("update-desktop-database")))
    desktop.Run(QStringLiteral("update-desktop-database"),
                {QString::fromStdString(XdgDataHome()) + QStringLiteral("/applications")});
}

}  // namespace

const std::vector<TAssociationFormat>& AssociationFormats() {
  static const std::vector<TAssociationFormat> formats = {
      {"bmp", &TSettings::bmpassoc, ".bmp", {".BMP"}, "Bitmap Image", 1},
      {"gif", &TSettings::gifassoc, ".gif", {".GIF"}, "GIF Image", 2},
      {"jpg", &TSettings::jpgassoc, ".jpg", {".JPG", ".JPEG", ".JFIF"}, "JPEG Image", 3},
      {"pcx", &TSettings::pcxassoc, ".pcx", {".PCX"}, "PCX Image", 4},
      {"tif", &TSettings::tifassoc, ".tif", {".TIF", ".TIFF"}, "TIFF Image", 5},
  };
  return formats;
}

const TAssociationFormat* FindAssociationFormat(const std::string& key) {
  for (const TAssociationFormat& f : AssociationFormats())
    if (key == f.key) return &f;
  return nullptr;
}

std::vector<std::string> MimeTypesOfExtension(const std::string& extension) {
  const std::string e = lower(withDot(extension));
  if (e == ".bmp") return {"image/bmp", "image/x-bmp", "image/x-ms-bmp"};
  if (e == ".gif") return {"image/gif"};
  if (e == ".jpg" || e == ".jpeg" || e == ".jfif") return {"image/jpeg", "image/pjpeg"};
  if (e == ".pcx") return {"image/vnd.zbrush.pcx", "image/x-pcx"};
  if (e == ".tif" || e == ".tiff") return {"image/tiff"};
  return {};
}

std::string MimeAppsListPath() { return XdgConfigHome() + "/mimeapps.list"; }

std::string DefaultApplicationOf(const std::string& mime) {
  std::vector<std::string> folders = {XdgConfigHome()};
  for (const std::string& d : XdgConfigDirs()) folders.push_back(d);
  for (const std::string& folder : folders) {
    for (const std::string& list : listsIn(folder)) {
      const std::optional<std::string> value = KeyFileValue(readText(list), kDefaultApplications, mime);
      if (!value) continue;
      // The list's first entry speaks for the list; one not installed passes the word to the next list.
      const std::string first = value->substr(0, value->find(';'));
      if (installed(first)) return first;
    }
  }
  return {};
}

void TFileAssociate::registerClassKey() {
  TRegistry registry(TRootKey::ClassesRoot);
  writeDefault(registry, KeyName, TypeName);
  writeDefault(registry, KeyName + "\\DefaultIcon", IconPath + "," + std::to_string(Icon));
  writeDefault(registry, KeyName + "\\Shell\\" + ShellCmd + "\\Command", Shell);
  if (QuickView)
    writeDefault(registry, KeyName + "\\QuickView", "*");
  else
    registry.DeleteKey(KeyName + "\\QuickView");
  registry.CloseKey();
  TRegistry::FlushAll();
}

void TFileAssociate::associate(const std::string& extension) {
  const std::string ext = withDot(extension);
  const std::string bare = ext.substr(1);
  const std::string icon = IconPath + "," + std::to_string(Icon);
  TRegistry registry(TRootKey::ClassesRoot);

  auto createClass = [&](const std::string& cls) {
    writeDefault(registry, cls, TypeName);
    writeDefault(registry, cls + "\\DefaultIcon", icon);
    writeDefault(registry, cls + "\\Shell\\" + ShellCmd + "\\Command", Shell);
    if (QuickView) writeDefault(registry, cls + "\\QuickView", "*");
  };

  // Keeps what the key held before as "OldAssociation", unless it is already
  // the program's own value: one class can serve several extensions (".JPG"
  // and ".JPEG" both name "JPEGfile" in a case-blind store), and the second
  // would otherwise write over the first one's backup with the program's value.
  auto replaceKeeping = [&](const std::string& key, const std::string& ours) {
    const std::string current = readDefault(registry, key);
    if (current != ours) writeDefault(registry, key, current, "OldAssociation");
    writeDefault(registry, key, ours);
  };
  auto updateClass = [&](const std::string& cls) {
    if (readDefault(registry, cls).empty()) writeDefault(registry, cls, TypeName);
    replaceKeeping(cls + "\\DefaultIcon", icon);
    replaceKeeping(cls + "\\Shell\\" + ShellCmd + "\\Command", Shell);
    if (QuickView)
      writeDefault(registry, cls + "\\QuickView", "*");
    else
      registry.DeleteKey(cls + "\\QuickView");
  };

  if (!registry.KeyExists(ext)) {
    const std::string cls = bare + "file";
    writeDefault(registry, ext, cls);
    if (ShowInNew) writeDefault(registry, ext + "\\ShellNew", "", "NullFile");
    // The class may be another program's already: then it is kept, as below.
    if (!registry.KeyExists(cls))
      createClass(cls);
    else
      updateClass(cls);
  } else {
    std::string cls = readDefault(registry, ext);
    if (cls.empty()) {
      // An extension key naming no class: give it the class the program would make.
      cls = bare + "file";
      writeDefault(registry, ext, cls);
    }
    if (ShowInNew)
      writeDefault(registry, ext + "\\ShellNew", "", "NullFile");
    else
      registry.DeleteKey(cls + "\\ShellNew");
    if (!registry.KeyExists(cls))
      createClass(cls);
    else
      updateClass(cls);
  }

  // The desktop side: the program's entry, then the default application of
  // each type, the one it replaces kept in the store.
  InstallProgramEntry();
  for (const THomeList& list : homeLists(KeyName)) {
    const bool common = list.path == MimeAppsListPath();
    const std::string before = readText(list.path);
    std::string text = before;
    for (const std::string& mime : MimeTypesOfExtension(ext)) {
      const std::optional<std::string> current = KeyFileValue(text, kDefaultApplications, mime);
      if (current && *current == kDesktopId) continue;
      // A desktop's own list is written only where it names the type itself.
      if (!common && !current) continue;
      writeDefault(registry, list.savedKey, current.value_or(""), mime);
      text = WithKeyFileValue(text, kDefaultApplications, mime, std::string(kDesktopId));
    }
    writeMimeApps(list.path, before, text);
  }
  registry.CloseKey();
  TRegistry::FlushAll();
}

void TFileAssociate::unassociate(const std::string& extension) {
  const std::string ext = withDot(extension);
  TRegistry registry(TRootKey::ClassesRoot);
  if (registry.KeyExists(ext)) {
    const std::string cls = readDefault(registry, ext);
    if (!cls.empty() && registry.KeyExists(cls)) {
      const std::string iconKey = cls + "\\DefaultIcon";
      const std::string oldIcon = readDefault(registry, iconKey, "OldAssociation");
      if (!oldIcon.empty()) {
        writeDefault(registry, iconKey, oldIcon);
        deleteValue(registry, iconKey, "OldAssociation");
      } else if (readDefault(registry, cls + "\\Shell\\" + ShellCmd + "\\Command") == Shell) {
        // The program made this entry from nothing: all of it goes. (A class
        // whose command is another program's again, given back through an
        // extension sharing it, is that program's and stays.)
        registry.DeleteKey(iconKey);
        registry.DeleteKey(cls + "\\Shell\\" + ShellCmd + "\\Command");
        registry.DeleteKey(cls + "\\QuickView");
        registry.DeleteKey(cls);
        registry.DeleteKey(ext + "\\ShellNew");
        registry.DeleteKey(ext);
      }
      const std::string commandKey = cls + "\\Shell\\" + ShellCmd + "\\Command";
      const std::string oldCommand = readDefault(registry, commandKey, "OldAssociation");
      if (!oldCommand.empty()) {
        writeDefault(registry, commandKey, oldCommand);
        deleteValue(registry, commandKey, "OldAssociation");
      }
    }
  }

  for (const THomeList& list : homeLists(KeyName)) {
    const std::string before = readText(list.path);
    std::string text = before;
    for (const std::string& mime : MimeTypesOfExtension(ext)) {
      const std::optional<std::string> current = KeyFileValue(text, kDefaultApplications, mime);
      const bool saved = registry.OpenKey(list.savedKey, false) && registry.ValueExists(mime);
      registry.CloseKey();
      // A default the user chose since is theirs: only the program's own goes.
      if (current && *current == kDesktopId) {
        const std::string previous = saved ? readDefault(registry, list.savedKey, mime) : std::string();
        text = WithKeyFileValue(text, kDefaultApplications, mime,
                                previous.empty() ? std::nullopt : std::optional<std::string>(previous));
      }
      if (saved) deleteValue(registry, list.savedKey, mime);
    }
    if (QFileInfo::exists(QString::fromStdString(list.path))) writeMimeApps(list.path, before, text);
  }
  registry.CloseKey();
  TRegistry::FlushAll();
}

void TFileAssociate::RegisterClassKey() {
  quietly([&] { registerClassKey(); });
  notifyDesktop();
}

void TFileAssociate::Associate(const std::string& extension) {
  quietly([&] { associate(extension); });
  notifyDesktop();
}

void TFileAssociate::Unassociate(const std::string& extension) {
  quietly([&] { unassociate(extension); });
  notifyDesktop();
}

void SetUpProgramAssociate(TFileAssociate& associate) {
  const std::string program = QDir::toNativeSeparators(ProgramPath()).toStdString();
  associate.KeyName = "Lumeno";
  associate.PathToApp = program;
  associate.IconPath = program;
  associate.Icon = 0;
  associate.ShellCmd = "Open";
  associate.Shell = program + " \"%1\"";
  associate.TypeName.clear();
  associate.ShowInNew = false;
  associate.QuickView = false;
}

void CheckAssociation(TFileAssociate& associate, const TAssociationFormat& format) {
  std::string command;
  quietly([&] {
    TRegistry registry(TRootKey::ClassesRoot);
    const std::string cls = readDefault(registry, format.checkExtension);
    command = readDefault(registry, cls + "\\shell\\open\\command");
  });
  // The store is ours alone; what the desktop opens the type with is what the user sees.
  bool ours = command == associate.Shell;
  for (const std::string& mime : MimeTypesOfExtension(format.checkExtension))
    ours = ours && DefaultApplicationOf(mime) == kDesktopId;
  if (ours) return;
  associate.RegisterClassKey();
  associate.Icon = format.icon;
  associate.TypeName = format.typeName;
  for (const char* extension : format.extensions) associate.Associate(extension);
}

void ApplyAssociationToggle(TFileAssociate& associate, const TAssociationFormat& format, bool ticked) {
  associate.RegisterClassKey();
  associate.Icon = format.icon;
  for (const char* extension : format.extensions) {
    if (ticked) {
      associate.TypeName = format.typeName;
      associate.Associate(extension);
    } else {
      associate.Unassociate(extension);
    }
  }
}

}  // namespace lumeno

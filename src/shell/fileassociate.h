#pragma once
// File-type associations: the program's class keys in the classes store, and
// their effect on the desktop: the program's desktop entry with the image
// types it reads, and the default application of each type in mimeapps.list,
// the previous one kept and given back when the association is undone.
#include <string>
#include <vector>

#include "core/settings.h"

namespace lumeno {

// One of the five formats the program can be associated with.
struct TAssociationFormat {
  const char* key;                      // "bmp", "gif", "jpg", "pcx", "tif"
  bool TSettings::*setting;             // "bmpassoc", ...
  const char* checkExtension;           // read by the check at start: ".bmp", ...
  std::vector<const char*> extensions;  // written: ".BMP"; ".JPG", ".JPEG", ".JFIF"; ...
  const char* typeName;                 // "Bitmap Image", ...
  int icon;                             // icon index: 1 ZBMP ... 5 ZTIF
};

// BMP, GIF, JPEG, PCX, TIFF, in that order.
const std::vector<TAssociationFormat>& AssociationFormats();
// By key ("bmp" ...); nullptr for anything else.
const TAssociationFormat* FindAssociationFormat(const std::string& key);
// The MIME types the desktop knows the extension by (any case, with or without the dot).
std::vector<std::string> MimeTypesOfExtension(const std::string& extension);

// The desktop entry the associations name: "lumeno.desktop".
inline const char* const kDesktopId = "lumeno.desktop";
// $XDG_CONFIG_HOME/mimeapps.list.
std::string MimeAppsListPath();
// The default application of `mime` as the desktop resolves it: the first
// list that names an installed entry first in "Default Applications", among
// the mimeapps.list files of $XDG_CONFIG_HOME, then of $XDG_CONFIG_DIRS, each
// folder's lists of the current desktops ("gnome-mimeapps.list") before its
// common one; empty when none does.
std::string DefaultApplicationOf(const std::string& mime);

class TFileAssociate {
 public:
  std::string KeyName;
  std::string PathToApp;
  std::string IconPath;
  int Icon = 0;
  std::string ShellCmd;
  std::string Shell;
  std::string TypeName;
  bool ShowInNew = false;
  bool QuickView = false;

  // Writes the class key named KeyName.
  void RegisterClassKey();
  // Makes the extension open with Shell, and the program the default
  // application of its MIME types.
  void Associate(const std::string& extension);
  // Undoes Associate: the entries the program made go, the ones it replaced
  // come back, and the previous default application of each type returns.
  void Unassociate(const std::string& extension);
  // Store and file failures are not reported, by design: each operation does
  // what it can and the desktop is told regardless.

 private:
  void registerClassKey();
  void associate(const std::string& extension);
  void unassociate(const std::string& extension);
};

// The program's own set-up: "Lumeno", the executable's path, Icon 0, "Open",
// the executable and "%1" in quotes as the command, no type name.
void SetUpProgramAssociate(TFileAssociate& associate);

// The check at start for one format (the caller has seen its setting on and
// "checkassoc" on): when the store's open command of the format's extension is
// not the program's, or the desktop's default application of one of its types
// is another, registers the class key and associates every extension.
// `associate` carries over from one format to the next, as at start.
void CheckAssociation(TFileAssociate& associate, const TAssociationFormat& format);

// A preferences toggle: registers the class key, then associates (ticked) or
// unassociates (cleared) the format's extensions.
void ApplyAssociationToggle(TFileAssociate& associate, const TAssociationFormat& format, bool ticked);

}  // namespace lumeno

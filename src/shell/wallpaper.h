#pragma once
// "Set as Wallpaper": a bitmap copy beside the image where the format needs
// one, the program's values in the store, then the running desktop's setter.
#include <QString>
#include <functional>
#include <string>

namespace lumeno {

class TBrowserContext;

inline const char* const kDesktopKey = "\\Control Panel\\desktop";
inline const char* const SNoWallpaperSetter =
    "The desktop wallpaper could not be set: no way of setting it was found on this desktop.";

// Formats shown from something other than a Windows bitmap get a bitmap copy:
// every format of the table of formats but BMP and the icons.
bool NeedsBitmapCopy(const std::string& extension);

// The copy's name: base + ".bmp" when that is free, else the decimal counter
// appended to base again and again (photo1, photo12, photo123, ...) until the
// name is free.
std::string WallpaperCopyName(std::string base, const std::function<bool(const std::string&)>& exists);

enum class TWallpaperSetter { None, GNOME, Cinnamon, MATE, Xfce, Plasma, Feh };

// Hands the picture file to the setter of the running desktop (told by
// XDG_CURRENT_DESKTOP), else to feh when it is there; None when nothing could take it.
TWallpaperSetter SetDesktopWallpaper(const QString& file);

// The whole command over the browser's current file and picture. An icon does
// nothing; a copy that cannot be written or a desktop with no setter says so.
void SetAsWallpaper(TBrowserContext& browser);

}  // namespace lumeno

#include "app/displaycheck.h"

#include <QString>
#include <QtGlobal>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace lumeno {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// ":0", ":0.0", "unix:1" -> "/tmp/.X11-unix/X0"; "" for a display over the network.
std::string localXSocket(const std::string& display) {
  std::string rest;
  if (startsWith(display, ":")) rest = display.substr(1);
  else if (startsWith(display, "unix:")) rest = display.substr(5);
  else return {};
  const auto dot = rest.find('.');
  if (dot != std::string::npos) rest = rest.substr(0, dot);
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) return {};
  return "/tmp/.X11-unix/X" + rest;
}

}  // namespace

bool DisplayAvailable(const std::function<const char*(const char*)>& getenv,
                      const std::function<bool(const std::string&)>& fileExists) {
  auto value = [&](const char* name) {
    const char* v = getenv(name);
    return std::string(v ? v : "");
  };
  const std::string platform = value("QT_QPA_PLATFORM");
  for (const char* headless : {"offscreen", "minimal", "vnc", "linuxfb", "eglfs", "vkkhrdisplay"})
    if (startsWith(platform, headless)) return true;
  const bool wantsX = platform.empty() || startsWith(platform, "xcb");
  const bool wantsWayland = platform.empty() || startsWith(platform, "wayland");
  if (wantsWayland && !value("WAYLAND_DISPLAY").empty()) return true;
  const std::string display = value("DISPLAY");
  if (wantsX && !display.empty()) {
    const std::string socket = localXSocket(display);
    return socket.empty() || fileExists(socket);
  }
  // A platform list such as "wayland;xcb" is tried in turn.
  if (platform.find(';') != std::string::npos)
    return !value("WAYLAND_DISPLAY").empty() || !display.empty();
  return false;
}

bool DisplayAvailable() {
  return DisplayAvailable([](const char* name) { return std::getenv(name); },
                          [](const std::string& path) {
                            struct stat st {};
                            return ::stat(path.c_str(), &st) == 0;
                          });
}

namespace {

QtMessageHandler previousHandler = nullptr;

void withoutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

void QuietRuntimeFolderWarning() { previousHandler = qInstallMessageHandler(withoutRuntimeFolderWarning); }

}  // namespace lumeno

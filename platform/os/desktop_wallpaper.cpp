#include "platform/os/desktop_wallpaper.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

extern char** environ;

namespace pf {
namespace {

constexpr const char* kSchema = "org.gnome.desktop.background";

bool IsGnomeFamilyDesktop() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  if (!desktops) return false;
  std::string_view list = desktops;
  while (!list.empty()) {
    size_t end = list.find(':');
    std::string_view name = list.substr(0, end);
    if (name == "GNOME" || name == "Unity" || name == "Budgie" || name == "ubuntu" || name == "Pantheon") return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

// Runs the program (looked up in PATH) with these arguments and waits; true
// when it exits with 0.
bool Run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FileUri(const std::string& absolute_path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : absolute_path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
                 c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

const char* PictureOption(int style) {
  switch (static_cast<WallpaperStyle>(style)) {
    case WallpaperStyle::kCentre: return "centered";
    case WallpaperStyle::kTile: return "wallpaper";
    case WallpaperStyle::kStretch: return "stretched";
    default: return nullptr;
  }
}

}  // namespace

bool SetDesktopWallpaper(const std::string& path, int style) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::canonical(path, error);
  if (error || !std::filesystem::is_regular_file(absolute, error)) return false;
  if (!IsGnomeFamilyDesktop()) return false;
  if (const char* option = PictureOption(style)) {
    if (!Run({"gsettings", "set", kSchema, "picture-options", option})) return false;
  }
  std::string uri = FileUri(absolute.string());
  // Newer desktops keep a second picture for their dark appearance; older
  // ones have no such key, so its failure is not the picture's failure.
  Run({"gsettings", "set", kSchema, "picture-uri-dark", uri});
  return Run({"gsettings", "set", kSchema, "picture-uri", uri});
}

}  // namespace pf

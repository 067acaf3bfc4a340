/*
 * Sets the desktop's wallpaper by running the desktop's own settings program. Both entry points
 * first turn their argument into the absolute path of an existing regular file; the desktop named
 * in the environment then decides which program gets it. The programs are started without a shell
 * and waited for, so a call returns only when they have ended, and their exit codes decide the
 * result.
 */
#include "platform/os/desktop_wallpaper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/os/fs_folder_beneath.h"

extern char** environ;

namespace pf {
namespace {

constexpr const char* kGnomeSchema = "org.gnome.desktop.background";
constexpr const char* kXfceChannel = "xfce4-desktop";
// Xfce lists one property per monitor and workspace; a listing larger than
// this is not a desktop's.
constexpr size_t kMaxListingBytes = 1 << 20;

// Matches whole entries of a colon-separated list, letter case included: "ubuntu:GNOME" holds
// "GNOME" but not "gnome" or "ubu".
bool NamesAny(std::string_view list, std::initializer_list<std::string_view> names) {
  while (!list.empty()) {
    const size_t end = list.find(':');
    const std::string_view name = list.substr(0, end);
    for (std::string_view wanted : names) {
      if (name == wanted) return true;
    }
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

// Runs the program (looked up in PATH) with these arguments and waits; true
// when it exits with 0. With `output`, the program's standard output is kept
// there (at most kMaxListingBytes of it).
bool Run(const std::vector<std::string>& arguments, std::string* output = nullptr) {
  // The pointers borrow the strings in `arguments`, which outlive the start of the child; the list
  // must end with a null pointer.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int pipe_ends[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    // Close-on-exec keeps both pipe ends out of the started program; the copy made onto its
    // standard output does not carry the flag and stays open.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return false;
    }
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  }
  pid_t child = 0;
  const bool started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (output) {
    // As long as this process held the writing end, the read below would never see the end of the
    // output.
    close(pipe_ends[1]);
    char block[4096];
    ssize_t n = 0;
    while (started && (n = read(pipe_ends[0], block, sizeof block)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // Past the limit the output is still read but dropped, since a child facing a full pipe
      // would block and never exit.
      if (output->size() < kMaxListingBytes) output->append(block, static_cast<size_t>(n));
    }
    close(pipe_ends[0]);
  }
  if (!started) return false;
  int status = 0;
  // Waiting also collects the child, so no zombie is left; a signal that interrupts the wait only
  // repeats it.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A program ended by a signal counts as failed.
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

// Null for any other style number, which leaves the desktop's present option as it is.
const char* GnomePictureOption(int style) {
  switch (static_cast<WallpaperStyle>(style)) {
    case WallpaperStyle::kCentre: return "centered";
    case WallpaperStyle::kTile: return "wallpaper";
    case WallpaperStyle::kStretch: return "stretched";
    default: return nullptr;
  }
}

// Xfce's image-style numbers.
const char* XfceImageStyle(int style) {
  switch (static_cast<WallpaperStyle>(style)) {
    case WallpaperStyle::kCentre: return "1";
    case WallpaperStyle::kTile: return "2";
    case WallpaperStyle::kStretch: return "3";
    default: return nullptr;
  }
}

WallpaperResult SetGnome(const std::string& path, int style) {
  if (const char* option = GnomePictureOption(style)) {
    // The option goes first, so a failure here leaves the old picture in place.
    if (!Run({"gsettings", "set", kGnomeSchema, "picture-options", option})) return WallpaperResult::kFailed;
  }
  const std::string uri = FileUri(path);
  // Newer desktops keep a second picture for their dark appearance; older
  // ones have no such key, so its failure is not the picture's failure.
  Run({"gsettings", "set", kGnomeSchema, "picture-uri-dark", uri});
  // This key alone decides the result.
  return Run({"gsettings", "set", kGnomeSchema, "picture-uri", uri}) ? WallpaperResult::kSet : WallpaperResult::kFailed;
}

WallpaperResult SetKde(const std::string& path) {
  // The program is given the picture only; the style plays no part on this desktop.
  return Run({"plasma-apply-wallpaperimage", path}) ? WallpaperResult::kSet : WallpaperResult::kFailed;
}

// Xfce keeps a picture per monitor and workspace ("/backdrop/.../last-image"
// with its "image-style" beside it): every one of them changes.
WallpaperResult SetXfce(const std::string& path, int style) {
  std::string listing;
  if (!Run({"xfconf-query", "-c", kXfceChannel, "-l"}, &listing)) return WallpaperResult::kFailed;
  constexpr std::string_view kImageKey = "/last-image";
  const char* style_value = XfceImageStyle(style);
  bool any = false;
  std::string_view rest = listing;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view property = rest.substr(0, end);
    // A last line without a newline takes all that remains, so the loop ends.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!property.starts_with("/backdrop/") || !property.ends_with(kImageKey)) continue;
    // A failure stops the walk at once; backdrops already changed keep the new picture.
    if (!Run({"xfconf-query", "-c", kXfceChannel, "-p", std::string(property), "--create", "-t", "string", "-s",
              path})) {
      return WallpaperResult::kFailed;
    }
    if (style_value) {
      // The style stands beside the picture: "/backdrop/screen0/last-image" gives
      // "/backdrop/screen0/image-style".
      std::string style_property(property.substr(0, property.size() - kImageKey.size()));
      style_property += "/image-style";
      if (!Run(
              {"xfconf-query", "-c", kXfceChannel, "-p", style_property, "--create", "-t", "int", "-s", style_value})) {
        return WallpaperResult::kFailed;
      }
    }
    any = true;
  }
  // No backdrop at all: the desktop draws none, so there is nothing to change.
  return any ? WallpaperResult::kSet : WallpaperResult::kFailed;
}

}  // namespace

WallpaperDesktop CurrentWallpaperDesktop() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  if (!desktops) return WallpaperDesktop::kNone;
  const std::string_view list = desktops;
  // The groups are tried in this order, whatever the order in the list, so a list naming both
  // GNOME and XFCE is taken as GNOME.
  if (NamesAny(list, {"GNOME", "Unity", "Budgie", "ubuntu", "Pantheon"})) return WallpaperDesktop::kGnome;
  if (NamesAny(list, {"KDE"})) return WallpaperDesktop::kKde;
  if (NamesAny(list, {"XFCE"})) return WallpaperDesktop::kXfce;
  return WallpaperDesktop::kNone;
}

namespace {

// `absolute`: a regular file's path free of links.
WallpaperResult SetDesktopWallpaperOf(const std::string& absolute, int style) {
  switch (CurrentWallpaperDesktop()) {
    case WallpaperDesktop::kGnome: return SetGnome(absolute, style);
    case WallpaperDesktop::kKde: return SetKde(absolute);
    case WallpaperDesktop::kXfce: return SetXfce(absolute, style);
    case WallpaperDesktop::kNone: break;
  }
  return WallpaperResult::kNoDesktop;
}

}  // namespace

WallpaperResult by_path::SetDesktopWallpaper(const std::string& path, int style) {
  std::error_code error;
  // Resolves links and relative parts, and fails when the file does not exist. The settings
  // programs need a full path, as they do not share this process's idea of a relative one.
  const std::filesystem::path absolute = std::filesystem::canonical(path, error);
  if (error || !std::filesystem::is_regular_file(absolute, error)) return WallpaperResult::kNoPicture;
  return SetDesktopWallpaperOf(absolute.string(), style);
}

// Opens the file beneath the base first and then asks the kernel for its path, rather than joining
// the two strings, so the path handed on is that of the file really opened.
WallpaperResult SetDesktopWallpaperBeneath(const std::string& base, std::string_view below, int style) {
  const int fd = OpenFileBeneathForReading(base, below);
  if (fd < 0) return WallpaperResult::kNoPicture;
  // The path the kernel knows the opened file by: where it stands beneath
  // the base, with no link on the way.
  struct stat st {};
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  // A file with no name left is refused, because the kernel's link would then give its old path
  // with " (deleted)" added.
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 0;
  // The link has to be read before the descriptor is closed, as its entry goes away with it.
  const ssize_t length = regular ? readlink(link.c_str(), target, sizeof target) : -1;
  close(fd);
  // readlink adds no terminating null and cuts long paths silently, so a completely filled buffer
  // is taken as cut off and refused.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target || target[0] != '/')
    return WallpaperResult::kNoPicture;
  return SetDesktopWallpaperOf(std::string(target, static_cast<size_t>(length)), style);
}

}  // namespace pf

#include "core/util_folders.h"

#include <cstring>
#include <string>

#include "platform/os/fs_path.h"
#include "platform/os/fs_user_folders.h"

namespace qn {

int GetSpecialFolder(char* path, size_t capacity, int kind) {
  if (!path || capacity == 0) return 0;
  path[0] = '\0';
  if (kind < 0 || kind > 11) return 0;
  std::string folder;
  if (!pf::GetSpecialFolderPath(static_cast<pf::SpecialFolder>(kind), folder)) return 0;
  // The temporary folder is handed out with its separator, ready for a name.
  if (static_cast<pf::SpecialFolder>(kind) == pf::SpecialFolder::kTemp && folder.back() != '/') folder += '/';
  std::string sjis;
  if (!pf::LinuxPathToGame(folder, sjis) || sjis.size() + 1 > capacity) return 0;
  std::memcpy(path, sjis.c_str(), sjis.size() + 1);
  return 1;
}

}  // namespace qn

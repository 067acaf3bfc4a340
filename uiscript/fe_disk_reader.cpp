// The read callback a source starts with: the name as a file below the game
// folder, read beneath it where the name was checked, so a link swapped in
// meanwhile reads nothing outside. The UI-script task puts the file
// manager's reader in its place.
#include <cstring>
#include <string>

#include "platform/os/fs_path.h"
#include "platform/os/fs_whole_file.h"
#include "uiscript/fe_script_source.h"

namespace qn {

int64_t ReadFEFileFromDisk(void* /*context*/, const char* name, uint8_t* destination, uint64_t destination_size) {
  std::string below;
  if (!name || !pf::ResolveConfinedBelow(".", name, below)) return -1;
  std::string bytes;
  if (pf::ReadWholeFileBeneath(".", below, kFEMaxSourceBytes, bytes) != pf::WholeFileResult::kOk) return -1;
  if (destination && destination_size >= bytes.size()) std::memcpy(destination, bytes.data(), bytes.size());
  return static_cast<int64_t>(bytes.size());
}

}  // namespace qn

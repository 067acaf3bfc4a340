// The read callback a source starts with: the name as a file below the game
// folder, read beneath it where the name was checked, so a link swapped in
// meanwhile reads nothing outside. The UI-script task puts the file
// manager's reader in its place.
#include <string>

#include "platform/os/file_io.h"
#include "platform/os/fs_path.h"
#include "uiscript/fe_script_source.h"

namespace qn {

int64_t ReadFEFileFromDisk(void* /*context*/, const char* name, uint8_t* destination, uint64_t destination_size) {
  std::string below;
  if (!name || !pf::ResolveConfinedBelow(".", name, below)) return -1;
  pf::FileHandle file;
  if (!file.OpenForReadingBeneath(".", below)) return -1;
  // The size alone when asked for it, whatever it is: the source tells a
  // file too large for a script from one that is missing.
  const int64_t size = file.Size();
  if (size < 0 || !destination || destination_size < static_cast<uint64_t>(size)) return size;
  const int64_t read = file.Read(destination, static_cast<uint64_t>(size));
  return read == size ? size : -1;
}

}  // namespace qn

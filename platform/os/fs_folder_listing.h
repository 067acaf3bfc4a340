// The one listing of a folder's entries behind SearchFolder and
// SearchFolderBeneath: they differ only in how an entry that is a link is
// looked at.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/os/descriptor.h"
#include "platform/os/fs_info.h"

namespace pf {

// What an entry of the listed folder is.
struct ListedEntry {
  bool is_folder = false;
  uint64_t size = 0;
  uint32_t mode = 0;  // the mode bits
};

// Looks at the entry `name` of the listed folder; false leaves it out.
using ListedEntryLook = std::function<bool(const char* name, ListedEntry& found)>;

// The entries of the open folder matching `pattern`, by SearchFolder's rules
// (fs_info.h), each looked at by `look`.
bool ListOpenFolder(const Descriptor& folder, std::string_view pattern, const ListedEntryLook& look,
                    std::vector<FolderEntry>& out);

}  // namespace pf

// Version information of the engine's own program file.
#pragma once

#include <cstdint>

// Twelve 256-byte texts (Shift-JIS) in this order, then the four numbers of
// the FileVersion text "a, b, c, d" as d, c, b, a.
struct qnVersionInfo {
  enum Text {
    kComments,
    kCompanyName,
    kFileDescription,
    kFileVersion,
    kInternalName,
    kLegalCopyright,
    kLegalTrademarks,
    kOriginalFilename,
    kProductName,
    kProductVersion,
    kPrivateBuild,
    kSpecialBuild,
    kTextCount
  };
  char texts[kTextCount][256];
  uint16_t file_version[4];
};
static_assert(sizeof(qnVersionInfo) == 3080, "the record is 3080 bytes");

namespace qn {

// Clears the record and fills it with the version information of `file_name`.
// Only the running program carries version information on this system (taken
// from this build); 1 for it, 0 for any other file, a missing one or null.
int ReadFileVersionInfo(const char* file_name, qnVersionInfo* record);

}  // namespace qn

#include "core/util_version.h"

#include <cstring>
#include <string>

#include "core/util_number.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"

namespace qn {
namespace {

// This build's version resource.
const char* const kBuildTexts[qnVersionInfo::kTextCount] = {
    "",                 // Comments
    "",                 // CompanyName
    "qvr game engine",  // FileDescription
    "0, 1, 0, 0",       // FileVersion
    "qvr",              // InternalName
    "",                 // LegalCopyright
    "",                 // LegalTrademarks
    "qvr",              // OriginalFilename
    "qvr",              // ProductName
    "0, 1, 0, 0",       // ProductVersion
    "",                 // PrivateBuild
    "",                 // SpecialBuild
};

// "a, b, c, d": each number after skipping blanks; the fourth is the rest of
// the text after the third comma.
void ParseFileVersion(const char* text, uint16_t numbers[4]) {
  for (int index = 0; index < 4 && text; ++index) {
    while (*text == ' ' || *text == '\t') ++text;
    int32_t value = 0;
    if (ParseInteger(nullptr, text, &value)) numbers[3 - index] = static_cast<uint16_t>(value);
    text = std::strchr(text, ',');
    if (text) ++text;
  }
}

}  // namespace

int ReadFileVersionInfo(const char* file_name, qnVersionInfo* record) {
  if (!record) return 0;
  std::memset(record, 0, sizeof(*record));
  std::string path;
  if (!file_name || !pf::ResolveGamePath(file_name, path) || !pf::IsSameFile(path, pf::GetProgramPath())) return 0;
  for (int i = 0; i < qnVersionInfo::kTextCount; ++i) {
    // Texts longer than a slot are cut so that the terminator always fits.
    std::strncpy(record->texts[i], kBuildTexts[i], sizeof(record->texts[i]) - 1);
  }
  ParseFileVersion(record->texts[qnVersionInfo::kFileVersion], record->file_version);
  return 1;
}

}  // namespace qn

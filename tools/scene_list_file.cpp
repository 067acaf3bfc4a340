#include "tools/scene_list_file.h"

#include <cstring>
#include <string>

#include "core/file_manager.h"
#include "core/shared_buffer.h"
#include "core/util_number.h"
#include "script/natives_texts_support.h"

namespace qn {
namespace {

// Copies the field into a place of `size` bytes with its NUL, cut on a
// character boundary.
void CopyField(std::string_view field, char* place, size_t size) {
  const size_t n = WholeCharsWithin(field, size - 1);
  if (n != 0) std::memcpy(place, field.data(), n);
  place[n] = '\0';
}

// The next field of the line (up to "," or the end); the line moves past it.
std::string_view NextField(std::string_view& line) {
  const size_t comma = line.find(',');
  const std::string_view field = line.substr(0, comma);
  line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
  return field;
}

}  // namespace

std::vector<qnSceneListEntry> ParseSceneList(std::string_view text) {
  // The file is a text: it ends at a NUL, so no field holds one.
  text = text.substr(0, text.find('\0'));
  std::vector<qnSceneListEntry> entries;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ',' || line.starts_with("//")) continue;
    const std::string_view label = NextField(line);
    const std::string_view a = NextField(line);
    const std::string_view b = NextField(line);
    const std::string_view number = NextField(line);
    if (label.empty() || a.empty()) continue;
    qnSceneListEntry entry{};
    CopyField(label, entry.label, sizeof(entry.label));
    CopyField(a, entry.text_a, sizeof(entry.text_a));
    CopyField(b, entry.text_b, sizeof(entry.text_b));
    const std::string number_text(number);
    if (!ParseInteger(nullptr, number_text.c_str(), &entry.number)) entry.number = 0;
    entries.push_back(entry);
  }
  return entries;
}

std::vector<qnSceneListEntry> ReadSceneListFile() {
  qnSharedBufferRef file;
  if (!ReadWholeFileInto(kOpenModeDiskOnly, kSceneListFileName, kSceneListMaxBytes, file)) return {};
  std::vector<qnSceneListEntry> entries =
      ParseSceneList(std::string_view(reinterpret_cast<const char*>(file.data), file.size));
  file.Release();
  return entries;
}

}  // namespace qn

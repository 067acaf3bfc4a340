// scenelist.csv: the hand-made list of scenes the scene list offers, one
// entry a line: label, text A, text B, number. A line that is empty, starts
// with "," or starts with "//" is skipped, and so is one without a label or
// text A; text B and the number (decimal or "0x" hexadecimal) may be missing
// or empty. A field longer than its place is cut on a character boundary.
// The text ends at the file's first NUL byte, if it has one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct qnSceneListEntry {
  char label[64];  // shown in the list
  char text_a[32];
  char text_b[32];  // empty: text A is the scene; else text A goes into string variable `number`
  int32_t number;
};

namespace qn {

// Read from the game folder only (never from an archive).
inline constexpr char kSceneListFileName[] = "scenelist.csv";
// A list of a few thousand scenes is far below this; a larger file is refused.
inline constexpr uint64_t kSceneListMaxBytes = 4u << 20;

std::vector<qnSceneListEntry> ParseSceneList(std::string_view text);
// The entries of the game's scenelist.csv; none when it is missing or too large.
std::vector<qnSceneListEntry> ReadSceneListFile();

}  // namespace qn

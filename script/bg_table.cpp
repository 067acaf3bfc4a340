/*
 * Turns a text of headers and names into two maps, group to numbers and member to group name.
 * Loading carries a current group and its values from line to line; headers change them and the
 * other non-empty lines are filed under them. A member look-up goes through both maps.
 */
#include "script/bg_table.h"

#include <vector>

#include "core/util_number.h"
#include "core/util_text.h"
#include "script/csv_table.h"
#include "script/text_lines.h"

namespace {

std::string LowerSjis(std::string_view name) {
  std::string lowered(name);
  qn::StrToLowerSjis(lowered.data());
  return lowered.substr(0, lowered.find('\0'));
}

// The byte offset of the first `wanted` on a character boundary, or npos.
size_t FindAsciiOnBoundary(std::string_view text, char wanted, size_t from = 0) {
  for (size_t at = from; at < text.size();) {
    if (text[at] == wanted) return at;
    at += qn::IsSjisLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
  }
  return std::string_view::npos;
}

}  // namespace

int qnBgTable::Load(std::string_view text) {
  qnTextLines lines;
  lines.InsertText(text, 0);
  lines.StripComments();
  std::string group = LowerSjis(kUnknownGroup);
  Values values{100, 100, 100};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines.Text(i);
    // Neither blank can be the second byte of a Shift-JIS character (those start at 0x40), so
    // erasing byte by byte splits none.
    std::erase_if(line, [](char c) { return c == ' ' || c == '\t'; });
    if (line.empty()) continue;
    const size_t hash = FindAsciiOnBoundary(line, '#');
    // A line with '#' but no '(' after it counts as a member name.
    const size_t open = hash == std::string::npos ? hash : FindAsciiOnBoundary(line, '(', hash + 1);
    if (open != std::string::npos) {
      group = LowerSjis(std::string_view(line).substr(hash + 1, open - hash - 1));
      const size_t close = FindAsciiOnBoundary(line, ')', open + 1);
      const std::string list = line.substr(open + 1, (close == std::string::npos ? line.size() : close) - open - 1);
      size_t from = 0;
      // Values without a number keep what the previous header left: for "50", `from` becomes 3
      // after one value, past the size of 2, and the loop ends.
      for (size_t v = 0; v < values.size() && !list.empty() && from <= list.size(); ++v) {
        const size_t comma = std::min(list.find(',', from), list.size());
        values[v] = qn::TextToInt(list.substr(from, comma - from).c_str());
        from = comma + 1;
      }
      continue;
    }
    // A group enters the table only with a member, so a header with no names under it is not found
    // later.
    groups_.emplace(group, values);
    members_.emplace(LowerSjis(line), group);
  }
  return 1;
}

int qnBgTable::GetGroupValues(std::string_view group, Values* values) const {
  const auto it = groups_.find(LowerSjis(group));
  if (it == groups_.end()) return 0;
  if (values) *values = it->second;
  return 1;
}

int qnBgTable::GetMemberGroupValues(std::string_view member, Values* values) const {
  const auto it = members_.find(LowerSjis(member));
  return it == members_.end() ? 0 : GetGroupValues(it->second, values);
}

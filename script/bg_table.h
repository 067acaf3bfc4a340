// qnBgTable: picture names grouped under headers that carry three numbers
// (the tone percentages of a picture group; 100 = unchanged), read from a
// text of lines:
//
//   // comment
//   field_a              member of the group before the first header:
//   #day(100, 90, 80)    "__UNKNOWN__" with 100, 100, 100
//   field_b              member of "day"
//   #night(50)           50, and the previous header's second and third
//
// Blanks are removed from every line and names are lower-cased (ASCII only),
// so look-ups ignore case and the blanks a name had in the file. The first
// definition of a group, and a member's first group, win.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class qnBgTable {
 public:
  using Values = std::array<int32_t, 3>;
  static constexpr const char* kUnknownGroup = "__UNKNOWN__";

  // Adds the text's groups and members to the table (entries already there
  // stay). 1.
  int Load(std::string_view text);
  // 1 and the group's three values, or 0 when the group is not in the table.
  int GetGroupValues(std::string_view group, Values* values) const;
  // 1 and the values of the member's group, or 0 when the member is not in the table.
  int GetMemberGroupValues(std::string_view member, Values* values) const;

  size_t GroupCount() const { return groups_.size(); }
  size_t MemberCount() const { return members_.size(); }

 private:
  std::map<std::string, Values> groups_;
  std::map<std::string, std::string> members_;
};

// qnTextLines: an editable list of text lines, each with an optional block
// of data of a size fixed for the list, and the clean-ups that text files
// get before they are parsed (comments, tabs, runs of blanks, empty lines).
// Positions and counts are in bytes of the Shift-JIS text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class qnTextLines {
 public:
  explicit qnTextLines(size_t data_size = 0) : data_size_(data_size) {}

  // Inserts the text's lines (cut at CR LF, CR or LF; a break at the very end
  // adds no empty line) before `index`; an index past the end appends and a
  // negative one inserts at the start. The text ends at its first NUL. 1, or
  // 0 for a null text.
  int InsertText(const char* text, int32_t index);
  int InsertText(std::string_view text, int32_t index);
  // Inserts every line of the other list at `index`, copying each line's
  // data when this list's data size is at least the other's. 1, or 0 for a
  // null list.
  int InsertLines(int32_t index, const qnTextLines* other);
  // The line's text, or null outside the list.
  const char* GetLine(int32_t index) const;
  // The line's data block (data_size() bytes), or null.
  uint8_t* GetLineData(int32_t index) const;
  int DeleteLine(int32_t index);
  // Erases `count` bytes from the position (a negative position counts as
  // 0, the count is cut at the line's end). 0 when there is no such line.
  int EraseChars(int32_t line, int32_t position, int32_t count);
  // Replaces the first occurrence of `search` at or after `start`; the
  // position just after the replacement, or -1.
  int32_t ReplaceText(int32_t line, int32_t start, std::string_view search, std::string_view replacement);
  // Erases every space that follows another space.
  int CollapseSpaces(int32_t line);
  // Removes "//" line comments and "/* */" block comments, which may span
  // lines. Quotes are not recognised.
  void StripComments();
  // StripComments, tabs to spaces, runs of spaces collapsed, one leading and
  // one trailing space erased, empty lines deleted.
  void Normalize();
  // Deletes every line.
  void Destroy() { lines_.clear(); }

  size_t size() const { return lines_.size(); }
  size_t data_size() const { return data_size_; }
  // The text of a line the caller knows exists, for in-place edits.
  std::string& Text(size_t index) { return lines_[index].text; }

 private:
  struct Line {
    std::string text;
    std::shared_ptr<std::vector<uint8_t>> data;
  };
  Line NewLine(std::string_view text) const;
  std::string* LineAt(int32_t index);
  size_t InsertPosition(int32_t index) const;

  size_t data_size_;
  std::vector<Line> lines_;
};

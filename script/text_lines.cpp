/*
 * Cuts texts into lines and edits the lines in place by index. Both kinds of insert build their
 * lines in a separate vector and then move them into the list in one step. Edits of a single line
 * go through LineAt, which answers null outside the list. Normalize chains the clean-ups: comments
 * go first, then each line's blanks, and emptied lines are deleted last.
 */
#include "script/text_lines.h"

#include <algorithm>

qnTextLines::Line qnTextLines::NewLine(std::string_view text) const {
  Line line{std::string(text), nullptr};
  // Each line made here gets its own zero-filled block. Copying a Line copies only the shared
  // pointer, so both copies would then use the same block.
  if (data_size_ > 0) line.data = std::make_shared<std::vector<uint8_t>>(data_size_, 0);
  return line;
}

std::string* qnTextLines::LineAt(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= lines_.size()) return nullptr;
  return &lines_[static_cast<size_t>(index)].text;
}

size_t qnTextLines::InsertPosition(int32_t index) const {
  if (index < 0) return 0;
  return std::min(static_cast<size_t>(index), lines_.size());
}

int qnTextLines::InsertText(const char* text, int32_t index) {
  if (!text) return 0;
  return InsertText(std::string_view(text), index);
}

int qnTextLines::InsertText(std::string_view text, int32_t index) {
  // Lines are C strings: a NUL ends the text, as it ends a C string's.
  text = text.substr(0, text.find('\0'));
  std::vector<Line> pieces;
  size_t at = 0;
  while (at < text.size()) {
    // Without a further break the search gives npos, which min turns into the end of the text.
    // "a\n\nb" gives "a", an empty line and "b".
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    pieces.push_back(NewLine(text.substr(at, end - at)));
    if (end == text.size()) break;
    at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(InsertPosition(index)),
                std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
  return 1;
}

int qnTextLines::InsertLines(int32_t index, const qnTextLines* other) {
  if (!other) return 0;
  // Copying first lets other be this same list, since inserting during the loop would invalidate
  // its iterators.
  std::vector<Line> copies;
  copies.reserve(other->lines_.size());
  for (const Line& source : other->lines_) {
    Line line = NewLine(source.text);
    // With 8 bytes here and 4 there, the last 4 stay zero. A smaller block here takes nothing and
    // stays all zero.
    if (line.data && source.data && data_size_ >= other->data_size_)
      std::copy(source.data->begin(), source.data->end(), line.data->begin());
    copies.push_back(std::move(line));
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(InsertPosition(index)),
                std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
  return 1;
}

const char* qnTextLines::GetLine(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= lines_.size()) return nullptr;
  return lines_[static_cast<size_t>(index)].text.c_str();
}

uint8_t* qnTextLines::GetLineData(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= lines_.size()) return nullptr;
  const auto& data = lines_[static_cast<size_t>(index)].data;
  return data ? data->data() : nullptr;
}

int qnTextLines::DeleteLine(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= lines_.size()) return 0;
  lines_.erase(lines_.begin() + index);
  return 1;
}

int qnTextLines::EraseChars(int32_t line, int32_t position, int32_t count) {
  std::string* text = LineAt(line);
  if (!text) return 0;
  // On a 10-byte line, position 8 and count 5 erase 2 bytes. A negative position does not shorten
  // the count: -3 and 5 erase the first five bytes.
  const size_t from = std::min(static_cast<size_t>(std::max(position, 0)), text->size());
  const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), text->size() - from);
  text->erase(from, n);
  return 1;
}

int32_t qnTextLines::ReplaceText(int32_t line, int32_t start, std::string_view search, std::string_view replacement) {
  std::string* text = LineAt(line);
  if (!text || start < 0 || static_cast<size_t>(start) > text->size()) return -1;
  const size_t found = text->find(search, static_cast<size_t>(start));
  if (found == std::string::npos) return -1;
  text->replace(found, search.size(), replacement);
  // Passing this back as start continues after the replacement without searching it again.
  // Replacing "--" by "+" in "a--b" finds 1 and returns 2.
  return static_cast<int32_t>(found + replacement.size());
}

int qnTextLines::CollapseSpaces(int32_t line) {
  std::string* text = LineAt(line);
  if (!text) return 0;
  // unique keeps the first space of each run and returns the new end, and erase drops what is left
  // behind it.
  text->erase(std::unique(text->begin(), text->end(), [](char a, char b) { return a == ' ' && b == ' '; }),
              text->end());
  return 1;
}

void qnTextLines::StripComments() {
  // Carried from line to line. On a line that begins inside a block, start is 0, so the cut runs
  // from its first byte.
  bool in_block = false;
  for (Line& line : lines_) {
    std::string& text = line.text;
    size_t start = 0;  // where the open block comment began on this line
    size_t at = 0;
    while (at + 1 < text.size()) {
      if (!in_block) {
        if (text[at] == '/' && text[at + 1] == '/') {
          text.erase(at);
          break;
        }
        if (text[at] == '/' && text[at + 1] == '*') {
          in_block = true;
          start = at;
          at += 2;
          continue;
        }
      } else if (text[at] == '*' && text[at + 1] == '/') {
        text.erase(start, at + 2 - start);
        at = start;
        in_block = false;
        continue;
      }
      ++at;
    }
    // The block is still open at the line's end, so the rest is cut. The line itself stays,
    // perhaps empty, which keeps the indices unchanged.
    if (in_block) text.erase(std::min(start, text.size()));
  }
}

void qnTextLines::Normalize() {
  StripComments();
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string& text = lines_[i].text;
    // Tabs must become spaces before the collapse, so that a tab beside a space also shrinks to
    // one. After it each end has at most one space, which is why single erasures suffice below.
    std::replace(text.begin(), text.end(), '\t', ' ');
    CollapseSpaces(static_cast<int32_t>(i));
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    // A line of one space is already empty here, hence the second test.
    if (!text.empty() && text.back() == ' ') text.pop_back();
  }
  std::erase_if(lines_, [](const Line& line) { return line.text.empty(); });
}

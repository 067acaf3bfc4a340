/*
 * Turns text with small markup into placed character records. AppendText walks the bytes,
 * ApplyEscape changes colour or size for what follows, and AddChar places a character at the pen,
 * wrapping the line first when needed. Ruby is buffered until its group closes, then appended
 * behind its base records, which it refers to by index. AlignLines sets the heights by line, and
 * AssignRevealTimes is a separate call. Setup must come first, since the number of records it
 * makes is the capacity checked elsewhere.
 */
#include "task/string_plane_text.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/util_number.h"
#include "core/util_text.h"

namespace {

// Pen positions and sizes come from scripts: sums are taken in 64 bits and
// held to the 32-bit range, so no value wraps into the opposite corner.
int32_t Hold32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

void qnStringPlaneText::Setup(const qnStringPlaneSetup& setup) {
  setup_ = setup;
  colour_ = setup.default_colour;
  size_ = setup.size;
  // Until SetSizes gives the slots their own values, the size names in markup all mean the block's
  // size.
  std::fill(std::begin(sizes_), std::end(sizes_), setup.size);
  records_.assign(static_cast<size_t>(setup.capacity), qnStringGlyph{});
  count_ = 0;
}

void qnStringPlaneText::Clear() {
  pen_x_ = setup_.start_x;
  pen_y_ = setup_.start_y;
  count_ = 0;
  bracket_indent_active_ = 0;
  colour_ = setup_.default_colour;
  std::fill(records_.begin(), records_.end(), qnStringGlyph{});
}

void qnStringPlaneText::SetSizes(const int32_t (&sizes)[kSizeSlots]) { std::copy(sizes, sizes + kSizeSlots, sizes_); }

bool qnStringPlaneText::InTable1(uint32_t code) const {
  return InKinsokuTable(setup_.table1, setup_.table1_count, code);
}
bool qnStringPlaneText::InTable2(uint32_t code) const {
  return InKinsokuTable(setup_.table2, setup_.table2_count, code);
}

// With size 20, line spacing 4 and character spacing 2, a pen at y 10 goes to y 34, and to x 22
// under the bracket indent or x 0 without it.
void qnStringPlaneText::MovePenToNextLine() {
  pen_y_ = Hold32(int64_t{pen_y_} + size_ + setup_.line_spacing);
  pen_x_ = bracket_indent_active_ ? Hold32(int64_t{setup_.char_spacing} + size_) : 0;
}

int qnStringPlaneText::NewLine() {
  if (count_ >= capacity()) return 0;
  records_[static_cast<size_t>(count_++)] = qnStringGlyph{};
  if (count_ + 1 >= capacity()) return 0;
  MovePenToNextLine();
  return 1;
}

// A character that may not start a line does not fit: the characters at the
// end of the line that may not end one go with it to the next line.
void qnStringPlaneText::MoveTable2RunToNextLine() {
  int32_t start = count_;
  while (start > 0 && InTable2(records_[static_cast<size_t>(start - 1)].code)) --start;
  if (start == 0) return;  // the whole text is such a run: no better place to break
  auto first = records_.begin() + start;
  // The shift needs a free record, which AddChar checks before calling. With the run in record 2
  // and a count of 3, the break takes record 2 and the run moves to 3.
  std::move_backward(first, records_.begin() + count_, records_.begin() + count_ + 1);
  *first = qnStringGlyph{};
  ++count_;
  MovePenToNextLine();
  for (int32_t i = start + 1; i < count_; ++i) {
    qnStringGlyph& record = records_[static_cast<size_t>(i)];
    record.x = pen_x_;
    pen_x_ = Hold32(int64_t{pen_x_} + record.width + setup_.char_spacing);
  }
}

int qnStringPlaneText::AddChar(uint32_t code) {
  // Two records must be free, because wrapping may put a line break in front of the character.
  if (count_ + 1 >= capacity()) return 0;
  if (bracket_indent_option_ && count_ == 0 && code == 0x8175) {
    bracket_indent_active_ = 1;
  } else if (code == kStringGlyphLineBreak) {
    return NewLine();
  }
  const int64_t size = size_;
  // At size 20 a single-byte character advances (20 - 3) / 2 + 4 = 12 and a double-byte one 20.
  const int64_t advance = IsDoubleByteCode(code) ? size : (size - 3) / 2 + 4;
  const int64_t width = setup_.width;
  // An ordinary character wraps early, while a table character may stay until it passes the width.
  // With width 400, size 20 and look_ahead 1, a double-byte character at x 360 reaches 400 in this
  // sum and wraps.
  if (setup_.kinsoku && pen_x_ + setup_.look_ahead * size + advance >= width) {
    if (InTable1(code) || InTable2(code)) {
      if (pen_x_ + advance > width) MoveTable2RunToNextLine();
    } else {
      NewLine();
    }
  }
  if (pen_x_ + advance > width) NewLine();
  if (count_ + 1 > capacity()) return 0;
  // With height 100, size 20 and line spacing 4, y 76 is the lowest pen position that still fits.
  if (static_cast<int64_t>(setup_.line_spacing) + pen_y_ + size > setup_.height) return 0;
  qnStringGlyph& record = records_[static_cast<size_t>(count_++)];
  record = qnStringGlyph{};
  record.code = code;
  record.x = pen_x_;
  record.y = pen_y_;
  record.width = static_cast<int32_t>(advance);
  record.size = size_;
  record.colour = colour_;
  pen_x_ = Hold32(pen_x_ + advance + setup_.char_spacing);
  return 1;
}

// A mark has no width and does not move the pen, and it may take the very last record.
void qnStringPlaneText::AppendMessageMark() {
  if (count_ >= capacity()) return;
  qnStringGlyph& record = records_[static_cast<size_t>(count_++)];
  record = qnStringGlyph{};
  record.code = kStringGlyphMessageMark;
}

void qnStringPlaneText::PlaceRuby(int32_t s, int32_t e, const uint32_t* codes, int n) {
  e = std::min(e, count_);
  while (s < e && records_[static_cast<size_t>(s)].code == kStringGlyphLineBreak) ++s;
  if (s >= e || n <= 0) return;  // no base to lay the ruby over
  const int64_t ruby_size = setup_.ruby_size;
  const int64_t spacing = setup_.char_spacing;
  const int32_t first = count_;
  // Ruby never takes the last free record: AddChar keeps one in reserve too.
  for (int i = 0; i < n && count_ + 1 < capacity(); ++i) {
    qnStringGlyph& record = records_[static_cast<size_t>(count_++)];
    record = qnStringGlyph{};
    record.code = codes[i];
    record.colour = records_[static_cast<size_t>(s)].colour;
    record.width = static_cast<int32_t>(IsDoubleByteCode(codes[i]) ? ruby_size : ruby_size / 2 + 1);
    record.size = setup_.ruby_size;
    record.ruby = 1;
  }
  const int32_t placed = count_ - first;
  if (placed == 0) return;
  // Starting at -spacing leaves out the gap after the last character: two of width 20 with spacing
  // 2 make 42.
  int64_t base_width = -spacing;
  for (int32_t i = s; i < e; ++i) base_width += records_[static_cast<size_t>(i)].width + spacing;
  int64_t ruby_width = 0;
  for (int i = 0; i < placed; ++i) ruby_width += IsDoubleByteCode(codes[i]) ? ruby_size - 2 : (ruby_size - 2) / 2;
  // A wide base spreads the ruby, a narrow one packs it at ruby_size - 4. For a base of 42, ruby
  // size 10 and three double-byte codes, ruby_width is 24, step is 42 / 4 = 10 and offset is (42 -
  // 20 - 8) / 2 = 7.
  const int64_t step = base_width > ruby_width
                           ? static_cast<int64_t>(static_cast<uint32_t>(base_width) / static_cast<uint32_t>(placed + 1))
                           : ruby_size - 4;
  int64_t offset = (base_width - step * (placed - 1) - (ruby_size - 2)) / 2;
  if (records_[static_cast<size_t>(s)].x + offset < 0) offset = 0;
  for (int i = 0; i < placed; ++i) {
    const int64_t at = offset + step * i;
    int32_t base = s;
    int64_t base_left = 0;
    int64_t left = 0;
    // Finds the last base character starting at or before the ruby and takes x from it, so ruby
    // follows a base that wraps. In the example above the third code, at 27, lies 5 right of the
    // second base character, which starts at 22.
    for (int32_t k = s; k < e; ++k) {
      const qnStringGlyph& record = records_[static_cast<size_t>(k)];
      if (record.code == kStringGlyphLineBreak) continue;
      if (left > at) break;
      base = k;
      base_left = left;
      left += record.width + spacing;
    }
    const qnStringGlyph& under = records_[static_cast<size_t>(base)];
    qnStringGlyph& ruby = records_[static_cast<size_t>(first + i)];
    ruby.base = base;
    ruby.y = under.y;
    ruby.x = Hold32(std::max<int64_t>(0, under.x + at - base_left));
  }
}

void qnStringPlaneText::AlignLines(int32_t mode) {
  if (mode != 1 && mode != 2) return;
  // Mode 1 lines up the tops and starts one ruby size down. Mode 2 lines up the bottoms, so in a
  // line of sizes 20 and 30 the smaller sits 10 lower.
  int64_t top = mode == 2 ? setup_.start_y : setup_.ruby_size;
  int32_t line_start = 0;
  while (line_start < count_) {
    int32_t line_end = line_start;
    int32_t height = 0;
    while (line_end < count_ && records_[static_cast<size_t>(line_end)].code != kStringGlyphLineBreak) {
      const qnStringGlyph& record = records_[static_cast<size_t>(line_end)];
      if (!record.ruby) height = std::max(height, record.size);
      ++line_end;
    }
    for (int32_t i = line_start; i < line_end; ++i) {
      qnStringGlyph& record = records_[static_cast<size_t>(i)];
      if (record.ruby) continue;
      record.y = static_cast<int32_t>(mode == 2 ? top + height - record.size : top);
    }
    top += int64_t{setup_.line_spacing} + height;
    line_start = line_end + 1;
  }
  // Ruby comes last because it needs the final y of its base.
  for (int32_t i = 0; i < count_; ++i) {
    qnStringGlyph& record = records_[static_cast<size_t>(i)];
    if (record.ruby && record.base >= 0 && record.base < count_)
      record.y = Hold32(int64_t{records_[static_cast<size_t>(record.base)].y} + setup_.ruby_offset);
  }
}

void qnStringPlaneText::AssignRevealTimes(int32_t from, uint32_t now, uint32_t frame_rate) {
  uint32_t sum = 0;
  for (int32_t i = std::max(from, 0); i < count_; ++i) {
    qnStringGlyph& record = records_[static_cast<size_t>(i)];
    if (setup_.reveal_mode == 0) {
      record.reveal_time = now;
    } else if (setup_.reveal_mode == 1) {
      if (record.ruby && record.base >= 0 && record.base < count_) {
        record.reveal_time = records_[static_cast<size_t>(record.base)].reveal_time;
      } else {
        // The delay counts sixtieths of a second. At frame rate 30 and a delay of 4, records fall
        // due at now + 1, now + 2 and now + 4, the first raised from 0 to 1. Ruby shares its
        // base's time and adds no delay.
        const float later = static_cast<float>(frame_rate * sum) / 60.0f;
        record.reveal_time = now + std::max<uint32_t>(1, static_cast<uint32_t>(later));
        sum += static_cast<uint32_t>(setup_.char_delay);
      }
    }
  }
}

namespace {

// A size word after "\F": a slot name, a signed step, a number or nothing.
struct SizeMarkup {
  size_t used = 0;
  int slot = -1;
  bool relative = false;
  int32_t value = 0;
  bool has_value = false;
};

SizeMarkup ReadSizeMarkup(const char* text) {
  SizeMarkup markup;
  // The two-letter names are tested first, or SS would be read as S with an S left over as text.
  if (std::strncmp(text, "SS", 2) == 0)
    markup.slot = 0, markup.used = 2;
  else if (text[0] == 'S')
    markup.slot = 1, markup.used = 1;
  else if (text[0] == 'N')
    markup.slot = 2, markup.used = 1;
  else if (std::strncmp(text, "LL", 2) == 0)
    markup.slot = 4, markup.used = 2;
  else if (text[0] == 'L')
    markup.slot = 3, markup.used = 1;
  else {
    int used = 0;
    if (qn::ParseInteger(&used, text, &markup.value)) {
      markup.has_value = true;
      markup.relative = text[0] == '+' || text[0] == '-';
      markup.used = static_cast<size_t>(used);
    }
  }
  // A lone semicolon counts as used too, and with no slot or number ApplyEscape goes back to the
  // normal size.
  if (text[markup.used] == ';') ++markup.used;
  return markup;
}

}  // namespace

size_t qnStringPlaneText::ApplyEscape(const char* text) {
  switch (text[0]) {
    case '\0': return 0;
    case 'C':
    case 'c': {
      int used = 0;
      int32_t value = 0;
      if (!qn::ParseInteger(&used, text + 1, &value)) return 1;
      colour_ = static_cast<uint32_t>(value);
      size_t consumed = 1 + static_cast<size_t>(used);
      if (text[consumed] == ';') ++consumed;
      return consumed;
    }
    case 'F':
    case 'f': {
      const SizeMarkup markup = ReadSizeMarkup(text + 1);
      if (markup.slot >= 0)
        size_ = sizes_[markup.slot];
      else if (markup.relative)
        size_ = static_cast<int32_t>(static_cast<uint32_t>(size_) + static_cast<uint32_t>(markup.value));
      else if (markup.has_value)
        size_ = markup.value;
      else
        size_ = sizes_[kNormal];
      return 1 + markup.used;
    }
    case 'N':
    case 'n': AddChar(kStringGlyphLineBreak); return 1;
    case '\\': AddChar('\\'); return 1;
    default:
      // A whole character goes, so a trail byte is never read as markup.
      return qn::CharLength(text);
  }
}

int qnStringPlaneText::AppendText(const char* text) {
  if (!text || records_.empty()) return 0;
  const int32_t before = count_;
  bool in_bracket = false;
  bool in_ruby = false;
  int32_t base_start = 0;
  int32_t base_end = 0;
  uint32_t pending[kPendingRubyLimit];
  int pending_count = 0;
  auto add_ruby = [&](uint32_t code) {
    if (pending_count < kPendingRubyLimit) pending[pending_count++] = code;
  };
  const char* p = text;
  while (*p) {
    // Double-byte characters are taken whole before markup is looked at, since a Shift-JIS trail
    // byte can equal a square bracket or the backslash.
    if (qn::IsDoubleByteChar(p)) {
      const uint32_t code = qn::GetCharCode(p);
      p += 2;
      if (in_ruby)
        add_ruby(code);
      else if (!AddChar(code))
        break;
      continue;
    }
    const uint8_t byte = static_cast<uint8_t>(*p++);
    if (!setup_.markup) {
      if (!AddChar(byte)) break;
      continue;
    }
    // In [AB/xy] with 5 records so far and no wrapping, x and y wait in pending and the closing
    // bracket calls PlaceRuby(5, 7, pending, 2). A group left open at the end of the text loses
    // its ruby.
    if (byte == '[') {
      in_bracket = true;
      in_ruby = false;
      base_start = base_end = count_;
      pending_count = 0;
    } else if (byte == '/' && in_bracket) {
      in_ruby = true;
      base_end = count_;
    } else if (byte == ']' && in_ruby) {
      PlaceRuby(base_start, base_end, pending, pending_count);
      in_bracket = in_ruby = false;
      pending_count = 0;
    } else if (byte == '\\') {
      p += ApplyEscape(p);
    } else if (in_ruby) {
      add_ruby(byte);
    } else {
      AddChar(byte);
    }
  }
  // New characters can change the height of a line begun earlier, so the whole text is aligned
  // again.
  AlignLines(setup_.vertical_align);
  return count_ > before ? 1 : 0;
}

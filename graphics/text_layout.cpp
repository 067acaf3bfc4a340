// The layout object: styles, kinsoku sets, the pass driver and the plain text.
#include "graphics/text_layout.h"

#include <algorithm>
#include <cstring>

#include "graphics/text_layout_state.h"

namespace {

// Shift-JIS strings the kinsoku sets are filled from.
// Class 0, may not start a line: "　 、。，．・？！゛゜ヽヾゝゞ々ー－＝～：；）］｝」』!),.:;?]}｡｣､･ｰﾞﾟ♪",
// the small kana and the circled numbers ①-⑳.
constexpr const char* kNoLineStart[] = {
    "\x81\x40\x20\x81\x41\x81\x42\x81\x43\x81\x44\x81\x45\x81\x48\x81\x49\x81\x4A\x81\x4B\x81\x52\x81\x53\x81"
    "\x54\x81\x55\x81\x58\x81\x5B\x81\x7C\x81\x81\x81\x60\x81\x46\x81\x47\x81\x6A\x81\x6E\x81\x70\x81\x76\x81"
    "\x78\x21\x29\x2C\x2E\x3A\x3B\x3F\x5D\x7D\xA1\xA3\xA4\xA5\xB0\xDE\xDF\x81\xF4",
    "\x83\x40\x83\x42\x83\x44\x83\x46\x83\x48\x83\x62\x83\x83\x83\x85\x83\x87\x83\x8E\x83\x95\x83\x96\x82\x9F"
    "\x82\xA1\x82\xA3\x82\xA5\x82\xA7\x82\xC1\x82\xE1\x82\xE3\x82\xE5\x82\xEC",
    "\x87\x40\x87\x41\x87\x42\x87\x43\x87\x44\x87\x45\x87\x46\x87\x47\x87\x48\x87\x49\x87\x4A\x87\x4B\x87\x4C"
    "\x87\x4D\x87\x4E\x87\x4F\x87\x50\x87\x51\x87\x52\x87\x53",
};
// Opening brackets "（［｛「『([{｢": may not end a line, and indent a paragraph.
constexpr const char* kOpeningBrackets = "\x81\x69\x81\x6D\x81\x6F\x81\x75\x81\x77\x28\x5B\x7B\xA2";
// "…‥―": kept together with a following equal character.
constexpr const char* kUnbreakable = "\x81\x63\x81\x64\x81\x5C";

}  // namespace

qnTextLayout::qnTextLayout() : kinsoku_(new std::bitset<65536>[4]) {
  SetDefaults();
  active_ = pending_;
  Reset();
}

qnTextLayout::~qnTextLayout() = default;

void qnTextLayout::SetDefaults() {
  qnTextStyle& s = pending_;
  s.page_width = 800;
  s.page_height = 600;
  s.text_color = 0xFFFFFFFFu;
  s.shadow_color = 0xFF000000u;
  s.ruby_color = 0xFFFFFFFFu;
  for (int i = 0; i < 5; ++i) {
    s.sizes[i] = 20;
    s.ruby_sizes[i] = 10;
  }
  s.margin_left = s.margin_top = s.margin_right = s.margin_bottom = 0;
  s.char_spacing = 0;
  s.line_spacing = 0;
  s.ruby_offset = 0;
  s.vertical_placement = 2;
  s.markup_applied = 1;
  s.markup_recognised = 1;
  s.kinsoku = 0;
  s.bracket_indent = 0;
  s.char_delay = 0;
  s.full_stop_delay = 0;
  s.free_spaces = 0;
  s.measure_with_font = 0;
  for (const char* text : kNoLineStart) AddKinsokuChars(text, 0);
  AddKinsokuChars(kOpeningBrackets, 1);
  AddKinsokuChars(kUnbreakable, 2);
  AddKinsokuChars(kOpeningBrackets, 3);
}

void qnTextLayout::Reset() {
  records_.clear();
  source_.clear();
  codes_.clear();
  ResetParseState();
  source_pos_ = 0;
  code_pos_ = 0;
  full_pass_needed_ = true;
  dirty_ = 1;
}

void qnTextLayout::ActivateStyle() {
  active_ = pending_;
  active_.face_name[sizeof(active_.face_name) - 1] = '\0';
  // The read positions stay: the records built so far are kept.
  ResetParseState();
  full_pass_needed_ = true;
  dirty_ = 1;
}

void qnTextLayout::AddKinsokuChars(const char* sjis, int kinsoku_class) {
  if (!sjis || kinsoku_class < 0 || kinsoku_class > 3) return;
  const auto* s = reinterpret_cast<const unsigned char*>(sjis);
  for (size_t i = 0; s[i] != 0;) {
    unsigned char c = s[i];
    bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF);
    if (lead && s[i + 1] != 0) {
      AddKinsokuChar(static_cast<uint16_t>(c << 8 | s[i + 1]), kinsoku_class);
      i += 2;
    } else {
      AddKinsokuChar(c, kinsoku_class);
      i += 1;
    }
  }
}

void qnTextLayout::AddKinsokuChar(uint16_t code, int kinsoku_class) {
  if (kinsoku_class < 0 || kinsoku_class > 3) return;
  kinsoku_[kinsoku_class].set(code);
  full_pass_needed_ = true;
}

int qnTextLayout::UpdateIfDirty() {
  int was = dirty_;
  if (dirty_) {
    BuildRecords(0);
    RunPasses(full_pass_needed_);
    dirty_ = 0;
  }
  return was;
}

int qnTextLayout::Relayout() {
  // The source stays converted up to its read position; the records are
  // built again from the first code.
  ResetParseState();
  code_pos_ = 0;
  records_.clear();
  BuildRecords(0);
  RunPasses(true);
  dirty_ = 0;
  return 1;
}

void qnTextLayout::AppendMessageMark() {
  if (dirty_) BuildRecords(0);
  qnLayoutChar mark;
  mark.code = kCodeMessageMark;
  mark.ruby_group = -1;
  records_.push_back(mark);
  dirty_ = 1;
}

int qnTextLayout::GetPlainText(char* buffer, size_t capacity) const {
  if (!buffer || capacity == 0) return 0;
  size_t used = 0;
  for (const qnLayoutChar& r : records_) {
    if (IsLayoutControlCode(r.code) || r.ruby) continue;
    size_t n = r.code > 0xFF ? 2 : 1;
    if (used + n > capacity - 1) break;
    if (n == 2) buffer[used++] = static_cast<char>(r.code >> 8);
    buffer[used++] = static_cast<char>(r.code & 0xFF);
  }
  buffer[used] = '\0';
  return 1;
}

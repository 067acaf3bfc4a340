// Text into codes, codes into character records: the markup commands, ruby
// groups and the reveal clock.
#include <algorithm>
#include <cstring>

#include "graphics/text_layout.h"
#include "platform/os/ascii_case.h"

namespace {

// These values travel as the mode argument of BuildRecords, ParseCommand and EmitChar. The mode is
// not a member, so returning from a ruby group puts the caller's mode back by itself.
constexpr int kModeText = 0;
constexpr int kModeRubyBase = 1;
constexpr int kModeRubyText = 2;

// The layout's double-byte test: lead 0x81-0x9F or 0xE0-0xEF.
bool IsLayoutLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }
bool IsLayoutTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The 64-bit parameter lets a caller widen an unsigned 32-bit number without it turning negative:
// 4294967295 passed that way becomes kLayoutMaxSize, not kLayoutMinSize.
int32_t ClampSize(int64_t size) {
  if (size < kLayoutMinSize) return kLayoutMinSize;
  if (size > kLayoutMaxSize) return kLayoutMaxSize;
  return static_cast<int32_t>(size);
}

// A markup letter in either case, folded as every name of the engine is; a
// code past ASCII (a double-byte character) stands as it is.
uint16_t FoldedLetter(uint16_t c) {
  // Only codes below 0x80 may be narrowed to a char: 0x8163 would lose its high byte and pass for
  // 'c' (0x63).
  return c < 0x80 ? static_cast<uint16_t>(pf::FoldAsciiLetter(static_cast<char>(c))) : c;
}

int HexDigit(uint16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void qnTextLayout::AppendText(const char* sjis) {
  if (sjis) source_.append(sjis);
  ParseSource();
  dirty_ = 1;
}

// Resumes at source_pos_, so an append reads just the bytes not yet turned into codes. At
// kLayoutMaxCodes the rest stays unread in source_.
void qnTextLayout::ParseSource() {
  const auto* s = reinterpret_cast<const unsigned char*>(source_.data());
  size_t n = source_.size();
  while (source_pos_ < n && codes_.size() < kLayoutMaxCodes) {
    unsigned char c = s[source_pos_];
    if (c == 0) break;
    // The bytes 0x81 0x42 become the single code 0x8142. A lead byte without a valid trail after
    // it is stored as a one-byte code, so the scan always moves on.
    if (IsLayoutLeadByte(c) && source_pos_ + 1 < n && IsLayoutTrailByte(s[source_pos_ + 1])) {
      codes_.push_back(static_cast<uint16_t>(c << 8 | s[source_pos_ + 1]));
      source_pos_ += 2;
    } else {
      codes_.push_back(c);
      source_pos_ += 1;
    }
  }
}

// Puts back the style values that markup commands change, and restarts the group numbers and the
// clock. It leaves code_pos_ and records_ alone, so a caller starting over has to rewind those
// itself.
void qnTextLayout::ResetParseState() {
  current_color_ = active_.text_color;
  current_shadow_color_ = active_.shadow_color;
  current_ruby_color_ = active_.ruby_color;
  current_size_ = ClampSize(active_.sizes[kSizeNormal]);
  current_ruby_size_ = ClampSize(active_.ruby_sizes[kSizeNormal]);
  ruby_group_counter_ = 0;
  reveal_clock_ = 0;
}

// ParseSource stores no zero code, so 0 can stand for the end; it matches no command letter, which
// spares ParseCommand its own bounds checks.
uint16_t qnTextLayout::PeekCode() const { return code_pos_ < codes_.size() ? codes_[code_pos_] : 0; }

uint16_t qnTextLayout::NextCode() {
  if (code_pos_ >= codes_.size()) return 0;
  return codes_[code_pos_++];
}

// Looks ahead without moving code_pos_ and returns how many codes the number takes; the caller
// advances. "0x1F;" returns 5 with the value 31. A return of 0 means no number, and *value is left
// untouched. A bare "0x" counts as a number: it returns 2 with the value 0.
uint32_t qnTextLayout::ParseNumber(uint32_t* value) const {
  size_t p = code_pos_;
  size_t n = codes_.size();
  uint32_t v = 0;  // wraps on overflow, as scripts have always seen it
  if (p < n && codes_[p] == '0' && p + 1 < n && (codes_[p + 1] == 'x' || codes_[p + 1] == 'X')) {
    p += 2;
    while (p < n && HexDigit(codes_[p]) >= 0) v = v * 16u + static_cast<uint32_t>(HexDigit(codes_[p++]));
  } else {
    if (p >= n || codes_[p] < '0' || codes_[p] > '9') return 0;
    while (p < n && codes_[p] >= '0' && codes_[p] <= '9') v = v * 10u + (codes_[p++] - '0');
  }
  // One semicolon belongs to the number, so that digits can follow as text: "\f24;7" sets size 24
  // and then shows a 7.
  if (p < n && codes_[p] == ';') ++p;
  *value = v;
  return static_cast<uint32_t>(p - code_pos_);
}

// False means nothing was consumed and BuildRecords must treat the next code as text. True means
// code_pos_ has moved past a command, even one that had no effect.
bool qnTextLayout::ParseCommand(int mode) {
  const bool applied = active_.markup_applied != 0;
  if (!applied && active_.markup_recognised == 0) return false;
  if (PeekCode() != '\\') return false;
  ++code_pos_;
  uint16_t letter = FoldedLetter(NextCode());
  auto skip_semicolon = [&] {
    if (PeekCode() == ';') ++code_pos_;
  };
  auto number = [&](uint32_t* v) {
    uint32_t used = ParseNumber(v);
    code_pos_ += used;
    return used > 0;
  };
  // A named size moves text and ruby together through the same index of both style arrays, while a
  // numeric \f changes the text size alone.
  auto set_sizes = [&](int index) {
    current_size_ = ClampSize(active_.sizes[index]);
    current_ruby_size_ = ClampSize(active_.ruby_sizes[index]);
  };
  uint32_t v = 0;
  switch (letter) {
    // Without a number the colour goes back to the style's: "\c255;" sets the text colour to 255,
    // "\cr;" restores the ruby colour.
    case 'c': {
      uint16_t which = FoldedLetter(PeekCode());
      uint32_t* target = &current_color_;
      uint32_t style_value = active_.text_color;
      if (which == 'r') {
        ++code_pos_;
        target = &current_ruby_color_;
        style_value = active_.ruby_color;
      } else if (which == 's') {
        ++code_pos_;
        target = &current_shadow_color_;
        style_value = active_.shadow_color;
      }
      if (number(&v)) {
        if (applied) *target = v;
      } else {
        if (applied) *target = style_value;
        skip_semicolon();
      }
      return true;
    }
    // A doubled letter is taken greedily: "\fssame" reads as \fss and "ame", so text starting with
    // s needs the semicolon, as in "\fs;same".
    case 'f': {
      uint16_t which = FoldedLetter(PeekCode());
      if (which == 'r') {
        ++code_pos_;
        if (number(&v)) {
          if (applied) current_ruby_size_ = ClampSize(static_cast<int32_t>(v));
        } else {
          if (applied) current_ruby_size_ = ClampSize(active_.ruby_sizes[kSizeNormal]);
          skip_semicolon();
        }
      } else if (which == 's') {
        ++code_pos_;
        if (FoldedLetter(PeekCode()) == 's') {
          ++code_pos_;
          set_sizes(0);
        } else {
          set_sizes(1);
        }
        skip_semicolon();
      } else if (which == 'n') {
        ++code_pos_;
        set_sizes(2);
      } else if (which == 'l') {
        ++code_pos_;
        if (FoldedLetter(PeekCode()) == 'l') {
          ++code_pos_;
          set_sizes(4);
        } else {
          set_sizes(3);
        }
        skip_semicolon();
      } else if (number(&v)) {
        // A size from the text is unsigned 32-bit; anything past the glyph
        // limits is held to them.
        if (applied) current_size_ = ClampSize(static_cast<int64_t>(v));
      } else {
        if (applied) current_size_ = ClampSize(active_.sizes[kSizeNormal]);
        skip_semicolon();
      }
      return true;
    }
    case 'n':
      // Inside a ruby group the break is consumed but makes no record.
      if (applied && mode == kModeText) EmitChar(kCodeLineBreak, mode);
      return true;
    case 'p': {
      uint16_t which = FoldedLetter(PeekCode());
      uint16_t mark = kCodeAlignLeft;
      if (which == 'l' || which == 'c' || which == 'r') {
        ++code_pos_;
        mark = which == 'c' ? kCodeAlignCentre : which == 'r' ? kCodeAlignRight : kCodeAlignLeft;
      }
      if (applied && mode == kModeText) EmitChar(mark, mode);
      return true;
    }
    case 'w':
      // Sets the clock instead of adding to it: with a char_delay of 50, "\w10" puts the next
      // character at 500. number() stands first in the condition so that the digits are consumed
      // even when the wait has no effect.
      if (number(&v) && applied && active_.char_delay != 0) {
        reveal_clock_ = static_cast<uint32_t>(active_.char_delay) * v;
      }
      return true;
    case '[': EmitChar('[', mode); return true;
    case '\\': EmitChar('\\', mode); return true;
    default: return true;  // an unknown command letter goes with its backslash
  }
}

// Reads codes until they run out or, inside a group, until ']'. For "[ab/cd]" the '[' starts a
// nested call that emits a and b as base, switches its own mode at '/', emits c and d as ruby and
// returns at ']'. Both calls share code_pos_, so the outer one goes on right behind the group. A
// '[' within a group is a plain character, so nesting stops at one level.
void qnTextLayout::BuildRecords(int mode) {
  if (mode == kModeText && code_pos_ < codes_.size()) {
    // Room for the new records (and a few line breaks) in one step, growing
    // geometrically so that many small appends stay linear.
    size_t need = records_.size() + (codes_.size() - code_pos_) * 17 / 16;
    if (need > records_.capacity()) records_.reserve(std::max(need, records_.capacity() * 2));
  }
  while (code_pos_ < codes_.size()) {
    if (ParseCommand(mode)) continue;
    uint16_t c = NextCode();
    if (c == 0) continue;
    if (c == '/') {
      if (mode == kModeRubyBase) {
        mode = kModeRubyText;
      } else {
        EmitChar(c, mode);
      }
    } else if (c == '[') {
      if (mode != kModeText) {
        EmitChar(c, mode);
      } else if (active_.markup_applied) {
        BuildRecords(kModeRubyBase);
        // Raised only after the group is finished, so that its base and ruby records carry the
        // same number and PlaceRuby can pair them.
        ++ruby_group_counter_;
      } else if (active_.markup_recognised) {
        BuildRecords(kModeRubyBase);
      } else {
        EmitChar(c, mode);
      }
    } else if (c == ']') {
      if (mode != kModeText) return;
      EmitChar(c, mode);
    } else if (mode == kModeRubyText && !active_.markup_applied) {
      continue;  // ruby text is dropped when markup is only recognised
    } else {
      EmitChar(c, mode);
    }
  }
}

// Returns the time before this character's own delay is added, so a delay holds back what follows.
// With a char_delay of 50 and a full_stop_delay of 300, a letter, the full stop 0x8142 and another
// letter get 0, 50 and 350.
uint32_t qnTextLayout::AdvanceRevealClock(uint16_t code) {
  uint32_t before = reveal_clock_;
  if (IsLayoutControlCode(code)) return before;
  if ((code == 0x20 || code == 0x8140) && active_.free_spaces) return before;
  if (code == 0x8142) {
    reveal_clock_ += static_cast<uint32_t>(active_.full_stop_delay);
  } else {
    reveal_clock_ += static_cast<uint32_t>(active_.char_delay);
  }
  return before;
}

// Copies the current colours and sizes into the record, so a later command affects later
// characters only. Ruby text does not move the clock: its 0 is a placeholder until PlaceRuby
// copies the time of the base below it. Group -1 marks a record outside any group.
void qnTextLayout::EmitChar(uint16_t code, int mode) {
  qnLayoutChar r;
  r.code = code;
  r.shadow = active_.shadow;
  r.outline = active_.outline;
  r.shadow_color = current_shadow_color_;
  if (mode == kModeRubyText) {
    r.color = current_ruby_color_;
    r.size = current_ruby_size_;
    r.ruby = 1;
    r.ruby_group = ruby_group_counter_;
    r.reveal_time = 0;
  } else {
    r.color = current_color_;
    r.size = current_size_;
    r.ruby = 0;
    r.ruby_group = mode == kModeRubyBase ? ruby_group_counter_ : -1;
    r.reveal_time = AdvanceRevealClock(code);
  }
  records_.push_back(r);
}

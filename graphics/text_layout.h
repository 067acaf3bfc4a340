// Text layout: a Shift-JIS message with inline markup becomes positioned
// character records on pages. The markup sets colours and sizes, waits,
// breaks lines, aligns segments and puts ruby over its base; lines break
// under the Japanese rules (kinsoku: no line starts with a closing mark or a
// small kana, none ends with an opening bracket, runs such as "……" stay
// together); every character gets the time at which it appears. Nothing is
// drawn here.
//
// Appending text and laying out again costs time in proportion to the new
// text (plus the last page), not the whole log: pages that can no longer
// change are kept.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/text_style.h"

class qnFontHolder;

// Codes with a meaning of their own; every other code is a visible character
// (a byte value, or lead * 256 + trail).
inline constexpr uint16_t kCodeLineBreak = 0;
inline constexpr uint16_t kCodeAlignLeft = 1;
inline constexpr uint16_t kCodeAlignCentre = 2;
inline constexpr uint16_t kCodeAlignRight = 3;
inline constexpr uint16_t kCodeMessageMark = 0xFFFF;

inline bool IsLayoutControlCode(uint32_t code) { return code <= 3 || code == kCodeMessageMark; }

// Sizes the markup or a style may ask for are held to this range, so glyph
// images and positions stay bounded.
inline constexpr int32_t kLayoutMinSize = 1;
inline constexpr int32_t kLayoutMaxSize = 512;
// Codes one layout holds at most; text beyond is kept in the source but not laid out.
inline constexpr size_t kLayoutMaxCodes = size_t(1) << 18;

struct qnLayoutChar {
  int32_t page = 0;
  uint16_t code = 0;
  uint16_t code_high = 0;  // always 0
  uint32_t color = 0;
  uint32_t shadow_color = 0;
  int32_t x = 0, y = 0;
  int32_t width = 0;
  int32_t size = 0;
  int32_t ruby = 0;
  int32_t ruby_group = -1;
  uint32_t reveal_time = 0;
  int32_t shadow = 0, outline = 0;
  int32_t drawn = 0;
  // Set on line breaks the line breaker inserted; they are dropped and made
  // again whenever the lines they end are broken again.
  int32_t inserted = 0;
};

enum class qnKinsokuClass : int {
  kNoLineStart = 0,
  kNoLineEnd = 1,
  kUnbreakable = 2,
  kIndentBracket = 3,
};

class qnTextLayout {
 public:
  qnTextLayout();
  ~qnTextLayout();
  qnTextLayout(const qnTextLayout&) = delete;
  qnTextLayout& operator=(const qnTextLayout&) = delete;

  // The defaults of every style word but the face name and those after it,
  // into the pending style; the kinsoku sets are filled from their strings.
  void SetDefaults();
  void Reset();
  void ActivateStyle();

  // Appends Shift-JIS text (up to a NUL), converts it into codes and marks
  // the layout dirty.
  void AppendText(const char* sjis);
  void ParseSource();

  // Runs the passes when dirty; returns the old flag.
  int UpdateIfDirty();
  // Rebuilds every record from the codes. 1.
  int Relayout();
  void AppendMessageMark();

  // Adds every character of a Shift-JIS text (or one code) to a set; classes
  // above 3 are ignored.
  void AddKinsokuChars(const char* sjis, int kinsoku_class);
  void AddKinsokuChar(uint16_t code, int kinsoku_class);
  bool InKinsokuClass(uint16_t code, qnKinsokuClass c) const { return kinsoku_[static_cast<int>(c)].test(code); }

  // The visible characters (no ruby, no breaks) as Shift-JIS with a NUL, cut
  // at a character boundary to fit `capacity` bytes. 0 for a null buffer or
  // a zero capacity, else 1. A buffer of the source's length + 1 always suffices.
  int GetPlainText(char* buffer, size_t capacity) const;

  size_t CharCount() const { return records_.size(); }
  qnLayoutChar* GetChar(size_t i) { return i < records_.size() ? &records_[i] : nullptr; }
  const qnLayoutChar* GetChar(size_t i) const { return i < records_.size() ? &records_[i] : nullptr; }

  qnTextStyle& PendingStyle() { return pending_; }
  const qnTextStyle& ActiveStyle() const { return active_; }
  // The holder to measure with when the style asks for font widths (borrowed).
  void SetFontHolder(qnFontHolder* holder) { font_holder_ = holder; }
  bool IsDirty() const { return dirty_ != 0; }
  const std::string& Source() const { return source_; }
  size_t CodeCount() const { return codes_.size(); }

 private:
  struct PageStart;
  struct BreakState;

  // Parsing (text_layout_parse.cpp).
  void BuildRecords(int mode);
  bool ParseCommand(int mode);
  uint32_t ParseNumber(uint32_t* value) const;
  uint16_t PeekCode() const;
  uint16_t NextCode();
  void EmitChar(uint16_t code, int mode);
  uint32_t AdvanceRevealClock(uint16_t code);
  void ResetParseState();

  // Measuring, breaking and placing (text_layout_break.cpp, text_layout_place.cpp).
  void RunPasses(bool full);
  void MeasureChars(size_t from);
  void BreakLines(size_t page_slot);
  bool PullBackLineEnd(size_t first, size_t* e) const;
  int HangLineStart(size_t* e, int64_t room, BreakState& st);
  int KeepRunTogether(size_t first, size_t* e, int64_t room, BreakState& st);
  void PlaceLine(size_t first, size_t e, int64_t y, bool indented, int64_t indent);
  // Returns where it really started: from the top when no earlier pass left
  // a line top for `from` (a page that begins inside a line).
  size_t AlignVertically(size_t from);
  void PlaceRuby(size_t from);
  void DropInsertedBreaks(size_t from);

  std::vector<qnLayoutChar> records_;
  qnTextStyle active_{};
  qnTextStyle pending_{};
  std::string source_;
  std::vector<uint16_t> codes_;
  std::unique_ptr<std::bitset<65536>[]> kinsoku_;

  // Parse state.
  int32_t ruby_group_counter_ = 0;
  size_t source_pos_ = 0;
  size_t code_pos_ = 0;
  int32_t current_size_ = 20;
  int32_t current_ruby_size_ = 10;
  uint32_t current_color_ = 0;
  uint32_t current_shadow_color_ = 0;
  uint32_t current_ruby_color_ = 0;
  uint32_t reveal_clock_ = 0;

  qnFontHolder* font_holder_ = nullptr;
  int32_t dirty_ = 1;

  // What the last pass left for the next one to start from.
  bool full_pass_needed_ = true;
  std::vector<PageStart> pages_;
  size_t settled_pages_ = 0;  // pages before this one could not change in the last pass
  // Where the vertical pass stood at each page start it met: the line top
  // before going back to the margin, and the line before.
  struct PageTop {
    size_t first;
    int64_t top;
    size_t previous_line;
  };
  std::vector<PageTop> page_tops_;
  // First record of each ruby group number (-1 while the group has none).
  std::vector<int64_t> group_first_;
};

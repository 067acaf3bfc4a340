// The text of the string plane: character records placed on a fixed-size
// text image with the plane's own line breaking, kinsoku tables, ruby and
// small markup, and the reveal time of each record. Drawing and copying to
// the screen belong to the task; this part only decides where and when.
#pragma once

#include <cstdint>
#include <vector>

#include "task/string_plane_setup.h"

struct qnStringGlyph {
  uint32_t code;  // 0: line break, 0xFFFF: message mark
  uint32_t colour;
  int32_t x;
  int32_t y;
  int32_t width;  // advance
  int32_t size;
  int32_t ruby;
  int32_t base;  // the base record of a ruby record
  uint32_t reveal_time;
  int32_t drawn;
};

inline constexpr uint32_t kStringGlyphLineBreak = 0;
inline constexpr uint32_t kStringGlyphMessageMark = 0xFFFF;
// Ruby codes one "[base/ruby]" group holds; further ones are dropped.
inline constexpr int kPendingRubyLimit = 32;

class qnStringPlaneText {
 public:
  enum SizeSlot { kExtraSmall, kSmall, kNormal, kLarge, kExtraLarge, kSizeSlots };

  // Takes a judged block: records for its capacity, all empty; the current
  // colour and the five sizes from the block.
  void Setup(const qnStringPlaneSetup& setup);
  // Pen to the start, no records, default colour, bracket indent off.
  void Clear();

  // Walks Shift-JIS text (up to a NUL) with the markup of the block; 1 when
  // at least one character was added.
  int AppendText(const char* text);
  // One character code; 0 when refused (no room in the records or below the
  // image).
  int AddChar(uint32_t code);
  // A line-break record; 0 when it took the last record but one.
  int NewLine();
  // Ruby codes laid over the base records [s, e).
  void PlaceRuby(int32_t s, int32_t e, const uint32_t* codes, int n);
  void AlignLines(int32_t mode);
  // Reveal times from `from` on at frame time `now` and `frame_rate` frames
  // per second.
  void AssignRevealTimes(int32_t from, uint32_t now, uint32_t frame_rate);
  // A message mark when a record is free.
  void AppendMessageMark();

  const qnStringPlaneSetup& setup() const { return setup_; }
  qnStringPlaneSetup& setup() { return setup_; }
  std::vector<qnStringGlyph>& records() { return records_; }
  const std::vector<qnStringGlyph>& records() const { return records_; }
  int32_t count() const { return count_; }
  int32_t capacity() const { return static_cast<int32_t>(records_.size()); }
  int32_t pen_x() const { return pen_x_; }
  int32_t pen_y() const { return pen_y_; }
  void SetPen(int32_t x, int32_t y) { pen_x_ = x, pen_y_ = y; }
  int32_t size() const { return size_; }
  void set_size(int32_t size) { size_ = size; }
  uint32_t colour() const { return colour_; }
  void set_colour(uint32_t colour) { colour_ = colour; }
  void SetSizes(const int32_t (&sizes)[kSizeSlots]);
  void set_bracket_indent_option(int32_t on) { bracket_indent_option_ = on; }

 private:
  static bool IsDoubleByteCode(uint32_t code) { return code > 0xFF; }
  bool InTable1(uint32_t code) const;
  bool InTable2(uint32_t code) const;
  void MoveTable2RunToNextLine();
  void MovePenToNextLine();
  // The markup after a backslash at `text`; returns the bytes used.
  size_t ApplyEscape(const char* text);

  qnStringPlaneSetup setup_{};
  std::vector<qnStringGlyph> records_;
  int32_t count_ = 0;
  int32_t pen_x_ = 0;
  int32_t pen_y_ = 0;
  int32_t size_ = 20;
  int32_t sizes_[kSizeSlots] = {20, 20, 20, 20, 20};
  uint32_t colour_ = 0xFFFFFFFF;
  int32_t bracket_indent_option_ = 0;
  int32_t bracket_indent_active_ = 0;
};

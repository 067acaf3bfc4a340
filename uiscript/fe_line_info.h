// The record every line of a UI script carries: where it came from and, once
// its block is indexed, where it sits in the block and which line runs next.
#pragma once

#include <cstdint>
#include <string>

// 56 bytes in this order. Block positions are indices into the block's line
// list (the header line is 0); -1 means none.
struct qnFELineInfo {
  char file[32];         // file-name part of the file the line came from, cut to 31 bytes
  int32_t line;          // 1-based line number in that file, counted before anything was removed
  int32_t block_index;   // this line's position in its block
  int32_t next;          // the line that runs after this one at the same nesting level
  int32_t enclosing_if;  // the "if" whose branch holds this line
  int32_t then_target;   // for an "if": the first line of its then-branch
  int32_t else_target;   // for an "if": the first line of its else-branch, or the line after its "endif"
};
static_assert(sizeof(qnFELineInfo) == 56);

// One line of a script and its record.
struct qnFESourceLine {
  std::string text;
  qnFELineInfo info{};
  // Set once the line has been reported as too long to run. A main block
  // runs again every frame, and the line with it: it is reported the first
  // time only, and every later run costs no more than finding it too long.
  mutable bool reported_too_long = false;
};

// What the input task needs of the screen front end: the cursor and the
// conversion between the window's client coordinates and the game's logical
// screen coordinates. The screen implements it; tests use a fake.
#pragma once

#include <cstdint>

class qnInputScreen {
 public:
  virtual ~qnInputScreen() = default;
  // Shape 0 hides the cursor, 1 shows it, others select a cursor shape.
  virtual void SetCursor(int32_t shape) = 0;
  // The cursor state after the last SetCursor: 0 when the cursor is off.
  virtual int32_t CursorState() const = 0;
  virtual void SetCursorImage(const char* name, int32_t hot_x, int32_t hot_y) = 0;
  // In place; false when the point has no counterpart.
  virtual bool ClientToLogical(int32_t* x, int32_t* y) const = 0;
  virtual bool LogicalToClient(int32_t* x, int32_t* y) const = 0;
};

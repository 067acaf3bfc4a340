// Moving the focus between a UI script's buttons with the arrow keys.
// Buttons sit in the cells of key grids (#KEYBLOCK); a key searches the
// focus button's grid line by line in its direction, then steps an attached
// scroll bar or slider, then follows the grid's link to a neighbouring grid.
//
// The grids' sizes come from the script, so the search walks the buttons
// that are on the grid, never every cell of it: a grid declared with two
// billion rows costs no more than the buttons placed on it.
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "uiscript/fe_button_object.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_script_context.h"

namespace {

// Squared distances at or above this are too far to be the nearest button.
constexpr int64_t kNavigationMaxSquaredDistance = 100000000;

bool Vertical(int32_t direction) { return direction == kFEKeyUp || direction == kFEKeyDown; }

// One cell of a grid with the first button the table has there.
struct GridCell {
  int32_t along;  // the coordinate along a line: the column for up and down
  qnFEScriptObjButton* button;
};

}  // namespace

qnFEScriptObjButton* qnFEScriptContext::FindKeyButton(int32_t grid, int32_t column, int32_t row) const {
  qnFEScriptObjButton* found = nullptr;
  objects_.ForEach([&](const char*, int32_t, qnFEScriptObjBase* object) {
    qnFEScriptObjButton* button = qn::fe::AsButton(object);
    if (found || !button) return;
    if (button->key_block() == grid && button->key_column() == column && button->key_row() == row) found = button;
  });
  return found;
}

int qnFEScriptContext::IsEnabledButton(const char* name, int32_t index) const {
  const qnFEScriptObjButton* button = qn::fe::AsButton(objects_.Find(name, index));
  return button && button->enabled() ? 1 : 0;
}

qnFEScriptObjButton* qnFEScriptContext::SearchKeyGrid(int32_t grid, int32_t column, int32_t row,
                                                      int32_t direction) const {
  const qnFEKeyBlock& block = key_blocks_[static_cast<size_t>(grid)];
  const bool vertical = Vertical(direction);
  const int32_t lines = vertical ? block.rows : block.columns;
  const int32_t width = vertical ? block.columns : block.rows;
  const int32_t start_line = vertical ? row : column;
  const int32_t start_along = vertical ? column : row;

  // The cells of the grid by line, each holding the first button of the
  // table there (a second button in a cell is never found).
  std::map<int32_t, std::map<int32_t, qnFEScriptObjButton*>> cells;
  objects_.ForEach([&](const char*, int32_t, qnFEScriptObjBase* object) {
    qnFEScriptObjButton* button = qn::fe::AsButton(object);
    if (!button || button->key_block() != grid) return;
    const int32_t line = vertical ? button->key_row() : button->key_column();
    const int32_t along = vertical ? button->key_column() : button->key_row();
    cells[line].emplace(along, button);
  });

  auto best_in_line = [&](const std::map<int32_t, qnFEScriptObjButton*>& line) -> qnFEScriptObjButton* {
    // The cell on the line itself first, then outwards a step at a time,
    // the smaller coordinate of each pair first, inside the grid.
    qnFEScriptObjButton* best = nullptr;
    int64_t best_distance = 0;
    int32_t best_along = 0;
    for (const auto& [along, button] : line) {
      if (!button->enabled()) continue;
      if (along != start_along && (along < 0 || along >= width)) continue;
      const int64_t distance = std::llabs(int64_t{along} - start_along);
      if (!best || distance < best_distance || (distance == best_distance && along < best_along)) {
        best = button;
        best_distance = distance;
        best_along = along;
      }
    }
    return best;
  };

  const bool forward = direction == kFEKeyDown || direction == kFEKeyRight;
  if (start_line < 0 || start_line >= lines) return nullptr;
  if (forward) {
    for (auto it = cells.lower_bound(start_line); it != cells.end() && it->first < lines; ++it)
      if (qnFEScriptObjButton* found = best_in_line(it->second)) return found;
  } else {
    for (auto it = cells.upper_bound(start_line); it != cells.begin();) {
      --it;
      if (it->first < 0) break;
      if (qnFEScriptObjButton* found = best_in_line(it->second)) return found;
    }
  }
  return nullptr;
}

qnFEScriptObjButton* qnFEScriptContext::FindNearestButton(int32_t grid, const qnFEScriptObjButton& from) const {
  int32_t from_x = 0;
  int32_t from_y = 0;
  from.GetAbsolutePosition(&from_x, &from_y);
  qnFEScriptObjButton* nearest = nullptr;
  int64_t nearest_distance = kNavigationMaxSquaredDistance;
  objects_.ForEach([&](const char*, int32_t, qnFEScriptObjBase* object) {
    qnFEScriptObjButton* button = qn::fe::AsButton(object);
    if (!button || !button->enabled() || button->key_block() != grid) return;
    int32_t x = 0;
    int32_t y = 0;
    button->GetAbsolutePosition(&x, &y);
    // In 64 bits: the squares of far-apart positions pass int32.
    const int64_t dx = int64_t{x} - from_x;
    const int64_t dy = int64_t{y} - from_y;
    const int64_t distance = dx * dx + dy * dy;
    if (distance < nearest_distance) {
      nearest = button;
      nearest_distance = distance;
    }
  });
  return nearest;
}

qnFEScriptObjButton* qnFEScriptContext::FollowKeyLink(const qnFEScriptObjButton& from, int32_t grid, int32_t direction,
                                                      int32_t* found_grid) const {
  if (found_grid) *found_grid = -1;
  // Each grid is looked at once: links that go round grids without an
  // enabled button end the search instead of following it forever.
  std::set<int32_t> visited{grid};
  for (int32_t next = qnFEScriptObjButton::NextKeyBlock(key_blocks_, grid, direction); next != -1;
       next = qnFEScriptObjButton::NextKeyBlock(key_blocks_, next, direction)) {
    if (!visited.insert(next).second) return nullptr;
    if (qnFEScriptObjButton* button = FindNearestButton(next, from)) {
      if (found_grid) *found_grid = next;
      return button;
    }
  }
  return nullptr;
}

bool qnFEScriptContext::StepAttachedObject(const qnFEScriptObjButton& focus, int32_t direction) {
  const char* name = nullptr;
  int32_t index = 0;
  if (!focus.GetAttachedObject(&name, &index)) return false;
  qnFEScriptObjBase* attached = objects_.Find(name, index);
  if (qnFEScriptObjScroll* scroll = qn::fe::AsScroll(attached)) {
    scroll->ClearValueAndRangeChanged();
    const bool vertical = scroll->bar_type() == 0;
    if (Vertical(direction) != vertical) return false;
    const int64_t step = direction == kFEKeyUp || direction == kFEKeyLeft ? -1 : 1;
    const int64_t value = int64_t{scroll->value()} + step;
    if (value < scroll->minimum() || value > int64_t{scroll->maximum()} - scroll->page()) return false;
    scroll->SetValue(static_cast<int32_t>(value));
    return true;
  }
  if (qnFEScriptObjSlider* slider = qn::fe::AsSlider(attached)) {
    slider->ClearValueAndRangeChanged();
    if (Vertical(direction) != (slider->vertical() != 0)) return false;
    const int64_t step = direction == kFEKeyUp || direction == kFEKeyLeft ? -1 : 1;
    const int64_t value = int64_t{slider->value()} + step;
    if (value < slider->minimum() || value > slider->maximum()) return false;
    slider->SetValue(static_cast<int32_t>(value));
    return true;
  }
  return false;
}

int qnFEScriptContext::NavigateKey(int32_t direction, const char* name, int32_t index, std::string* new_name,
                                   int32_t* new_index) {
  if (direction < kFEKeyUp || direction > kFEKeyRight) return 0;
  const qnFEScriptObjButton* focus = qn::fe::AsButton(objects_.Find(name, index));
  // A grid number the script never declared names no grid: the button is
  // off the grids.
  if (!focus || !focus->enabled() || focus->key_block() < 0 ||
      static_cast<size_t>(focus->key_block()) >= key_blocks_.size())
    return 0;
  int32_t grid = focus->key_block();
  int32_t column = focus->key_column();
  int32_t row = focus->key_row();
  const int32_t step_line[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};  // column, row
  // In 64 bits: a coordinate at the end of int32 steps off the grid, not round.
  const int64_t stepped_column = int64_t{column} + step_line[direction][0];
  const int64_t stepped_row = int64_t{row} + step_line[direction][1];
  if (stepped_column < INT32_MIN || stepped_column > INT32_MAX || stepped_row < INT32_MIN || stepped_row > INT32_MAX)
    return 0;
  column = static_cast<int32_t>(stepped_column);
  row = static_cast<int32_t>(stepped_row);

  // Every pass but the first starts on a grid not yet searched, so the
  // passes end after each grid once.
  for (size_t pass = 0; pass <= key_blocks_.size(); ++pass) {
    if (const qnFEScriptObjButton* found = SearchKeyGrid(grid, column, row, direction)) {
      if (!objects_.NameOf(found, new_name, new_index)) return 0;
      return 1;
    }
    if (pass == 0 && StepAttachedObject(*focus, direction)) return 0;
    int32_t next_grid = -1;
    const qnFEScriptObjButton* chosen = FollowKeyLink(*focus, grid, direction, &next_grid);
    if (!chosen) return 0;
    grid = next_grid;
    column = chosen->key_column();
    row = chosen->key_row();
  }
  return 0;
}

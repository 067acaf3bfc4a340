/*
 * Checks a script's setup block on a local copy, handing it over once capacity, size and pixel
 * depth have passed, and searches the block's 16-bit code tables within clamped bounds.
 */
#include "task/string_plane_setup.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t ClampCount(int32_t count) { return std::clamp(count, 0, kKinsokuTableSize); }

}  // namespace

bool ReadStringPlaneSetup(const void* block, qnStringPlaneSetup* out, std::string* why) {
  qnStringPlaneSetup setup;
  std::memcpy(&setup, block, sizeof setup);
  if (setup.capacity < kStringPlaneMinCapacity || setup.capacity > kStringPlaneMaxCapacity) {
    *why = "string plane capacity " + std::to_string(setup.capacity) + " is outside 2..65535";
    return false;
  }
  if (setup.width < 1 || setup.width > kStringPlaneMaxSide || setup.height < 1 || setup.height > kStringPlaneMaxSide) {
    *why =
        "string plane size " + std::to_string(setup.width) + "x" + std::to_string(setup.height) + " is outside 1..4096";
    return false;
  }
  if (setup.bytes_per_pixel != 3 && setup.bytes_per_pixel != 4) {
    *why = "string plane bytes per pixel " + std::to_string(setup.bytes_per_pixel) + " is not 3 or 4";
    return false;
  }
  // A table count out of range does not refuse the block: -5 becomes 0, an empty table, and 300
  // becomes 256.
  setup.table1_count = ClampCount(setup.table1_count);
  setup.table2_count = ClampCount(setup.table2_count);
  *out = setup;
  return true;
}

bool InKinsokuTable(const uint16_t* table, int32_t count, uint32_t code) {
  // Without this test the 16-bit cast would fold larger codes onto table entries: 0x18175 would
  // match 0x8175.
  if (code > 0xFFFF) return false;
  return std::find(table, table + ClampCount(count), static_cast<uint16_t>(code)) != table + ClampCount(count);
}

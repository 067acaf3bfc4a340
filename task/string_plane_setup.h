// Reading the setup block of the string plane (message 85, its record in
// task/string_plane_messages.h). The block comes from a script, so it is
// copied and judged before anything is sized or indexed by it.
#pragma once

#include <cstdint>
#include <string>

#include "task/string_plane_messages.h"

// Limits a block must keep. Two records at least: AddChar keeps one free.
inline constexpr int32_t kStringPlaneMinCapacity = 2;
inline constexpr int32_t kStringPlaneMaxCapacity = 65535;
inline constexpr int32_t kStringPlaneMaxSide = 4096;

// Copies the block at `block` into `out`. False (and `why` set) for a block
// the plane cannot use: capacity outside 2..65535, width or height outside
// 1..4096, bytes per pixel other than 3 or 4. Table counts are clamped to
// 0..256 so a lookup never reads past its table.
bool ReadStringPlaneSetup(const void* block, qnStringPlaneSetup* out, std::string* why);

// True when `code` is among the first `count` entries of `table`.
bool InKinsokuTable(const uint16_t* table, int32_t count, uint32_t code);

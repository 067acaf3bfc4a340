// The version dialog's banner: the bitmap file the game's settings name,
// read from the game folder.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct qnBannerPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgra;  // opaque: a bitmap's fourth byte is no alpha
};

namespace qn {
// False for no name, a name outside the game folder, a missing file or one
// that is not a bitmap.
bool LoadBannerPicture(std::string_view game_name, qnBannerPicture& out);
}  // namespace qn

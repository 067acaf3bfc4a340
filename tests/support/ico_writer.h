// Writes .ico files for tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvrtest {

struct IcoImageLayout {
  int width = 32;
  int height = 32;
  int bpp = 32;  // 1, 4, 8, 24 or 32
  // Pixel colour as B, G, R, A for 24/32 bpp; palette index for the others.
  uint32_t (*pixel)(int x, int y) = nullptr;
  bool (*transparent)(int x, int y) = nullptr;  // the mask
};

std::string IcoFile(const std::vector<IcoImageLayout>& images);

}  // namespace qvrtest

// One rendered line of text: 8-bit coverage, row-major, top row first, 0 empty .. 255 full ink.
#pragma once
#include <cstdint>
#include <vector>

namespace text {

struct LineBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height

  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

}  // namespace text

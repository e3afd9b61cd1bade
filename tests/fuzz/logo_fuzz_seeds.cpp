// Writes the seed pictures of the logo fuzz target into a folder: small PNG (RGBA, 16-bit, palette
// with transparency, grey + alpha, 1-bit grey), an animated GIF, BMP, TGA and JPEG.
#include <cstdio>
#include <string>

#include "image_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: logo_fuzz_seeds FOLDER\n");
    return 2;
  }
  using namespace fixtures;
  const std::string dir = std::string(argv[1]) + "/";
  Bytes rgba(4 * 3 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 37 + 11);
  const Bytes palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  write_file(dir + "rgba.png", png_rgba(4, 3, rgba));
  write_file(dir + "rgba16.png", png(2, 2, kRgba, 16, Bytes(2 * 2 * 8, 0x7F)));
  write_file(dir + "palette.png", png(3, 2, kPalette, 8, {0, 1, 2, 2, 1, 0}, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {0, 128}));
  write_file(dir + "grey-alpha.png", png(2, 2, kGreyAlpha, 8, {10, 255, 20, 128, 30, 0, 40, 64}));
  write_file(dir + "grey1.png", png(9, 2, kGrey, 1, {0xA5, 0x80, 0x5A, 0x00}));
  write_file(dir + "animated.gif", gif(3, 2, palette, {{0, 1, 2, 3, 2, 1}, {3, 3, 3, 0, 0, 0}}));
  write_file(dir + "rgba.bmp", bmp(4, 3, rgba));
  write_file(dir + "rgba.tga", tga(4, 3, rgba));
  write_file(dir + "rgb.jpg", jpeg(8, 8, Bytes(8 * 8 * 4, 0x60)));
  return 0;
}

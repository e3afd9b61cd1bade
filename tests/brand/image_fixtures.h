// Small picture files made in memory for the logo tests, benchmarks and fuzz seeds: PNG of any colour
// type and bit depth (stored, uncompressed deflate), GIF with several frames, and BMP, TGA and JPEG
// through stb_image_write.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// PNG colour types.
enum PngColor : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

// A PNG of rows given top to bottom without filter bytes, each row ceil(width x channels x depth / 8)
// bytes. `palette` (RGB triplets) becomes PLTE and `transparency` tRNS when not empty.
Bytes png(int width, int height, PngColor color, int depth, const Bytes& rows, const Bytes& palette = {},
          const Bytes& transparency = {});
// An 8-bit RGBA PNG of straight-alpha pixels, rows top to bottom.
Bytes png_rgba(int width, int height, const Bytes& rgba);
// A w x h RGBA8 picture of one colour.
Bytes solid_rgba(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// A GIF with a 4-colour palette (RGB triplets) and one frame per entry of `frames` (palette indices,
// rows top to bottom), each frame showing for a tenth of a second.
Bytes gif(int width, int height, const Bytes& palette4, const std::vector<Bytes>& frames);

// BMP, TGA or JPEG (quality 95) of straight-alpha RGBA pixels through stb_image_write.
Bytes bmp(int width, int height, const Bytes& rgba);
Bytes tga(int width, int height, const Bytes& rgba);
Bytes jpeg(int width, int height, const Bytes& rgba);

void write_file(const std::string& path, const Bytes& bytes);

}  // namespace fixtures

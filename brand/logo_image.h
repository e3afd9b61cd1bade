// The logo picture on the CPU: a user file (outside input, so hostile until proven otherwise) checked,
// decoded to 8-bit RGBA and reduced by a whole-number box filter to at most 2048 texels per side,
// colours premultiplied by alpha.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brand {

inline constexpr int kMaxLogoSide = 2048;                 // texels per side of the texture
inline constexpr int kMaxSourceSide = 16384;              // pixels per side of a file we decode
inline constexpr int64_t kMaxSourcePixels = 64ll << 20;   // pixels of a file we decode
inline constexpr int64_t kMaxLogoFileBytes = (64ll << 20) - 1;

// A premultiplied RGBA8 picture, rows top to bottom, and the aspect (width / height) of its source.
struct LogoImage {
  int width = 0, height = 0;
  float aspect = 1.f;
  std::vector<uint8_t> rgba;
};

// The whole-number reduction factor: the smallest f >= 1 with width / f and height / f (rounded down)
// both at most 2048.
int logo_reduction_factor(int width, int height);

// Box-reduces straight-alpha RGBA8 pixels (rows top to bottom) by logo_reduction_factor and
// premultiplies: each texel is the rounded mean of R·A/255, G·A/255, B·A/255 and A over its f x f
// block. Blocks are cut at the picture's edge, so a picture thinner than f keeps one texel row or
// column averaging the pixels there are.
LogoImage reduce_logo(const uint8_t* rgba, int width, int height);

// Width and height announced by the header of a PNG, JPEG, BMP, GIF or TGA file, when it is one and
// they are within 16384 per side and 64 Mi pixels; nothing otherwise (also for a JPEG with an unsafe
// Huffman table, see jpeg_check.h). Nothing is decoded.
std::optional<std::pair<int, int>> logo_dimensions(const uint8_t* bytes, size_t size);

// Header check, decode (PNG, JPEG, BMP, GIF first frame, TGA; 16-bit channels to 8) and reduction of
// a file's bytes. Nothing when the bytes are not a picture of these formats or the header announces
// more than 16384 pixels per side or 64 Mi pixels.
std::optional<LogoImage> decode_logo(const uint8_t* bytes, size_t size);

// The bytes of a file of 1 .. 64 MiB - 1 bytes; nothing when it cannot be opened or read whole.
std::optional<std::vector<uint8_t>> read_logo_file(const std::string& path);

}  // namespace brand

// Pictures the runner feeds to a plug-in and writes back: decoding PNG/JPEG files, generated test
// patterns, premultiplication and PNG output. Pixels are RGBA8, top row first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// The largest picture decoded, in pixels: 256 MiB as RGBA8, before the copies a render makes of it.
inline constexpr int64_t kMaxImagePixels = int64_t(64) << 20;

// Decodes a PNG or JPEG (anything stb_image reads) into straight-alpha RGBA8. Refuses, with a reason
// in error, what is not a regular file (a named pipe would block for ever) and pictures over
// kMaxImagePixels.
bool load_image(const std::string& path, Image& out, std::string& error);

// Names of the generated test patterns, for --help.
const char* pattern_names();
// Generates a straight-alpha test pattern as shown at frame `frame` (from 0); false when the name is
// unknown. Only a pattern for which pattern_moves() is true changes from frame to frame.
bool make_pattern(const std::string& name, int width, int height, Image& out, int frame = 0);
bool pattern_moves(const std::string& name);

// Straight alpha to premultiplied and back (a pixel with alpha 0 becomes transparent black).
void premultiply(Image& image);
void unpremultiply(Image& image);

// Reverses the row order (top-first pictures against bottom-first GL textures).
void flip_rows(Image& image);

bool write_png(const std::string& path, const Image& image);

// File name of output frame `frame` (1-based) of `frames`: OUT itself for a single frame, a printf
// pattern when OUT contains '%' (one %d, optionally with flags and width; %% for a percent sign),
// else OUT with "_0001" inserted before its extension. Empty when the pattern is not usable.
std::string frame_file_name(const std::string& out, int frame, int frames);

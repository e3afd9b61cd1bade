/*
 * Turns picture files and pattern names into RGBA8 buffers, converts alpha and row order in place,
 * and names and writes PNG output. load_image() reads the whole file into memory and checks the
 * size in its header before decoding; decode_failure() explains a refusal with the help of the
 * file's first and last bytes. make_pattern() computes pixels from their position and, for one
 * pattern, from the frame number. Rows are packed at width x 4 bytes without padding, which the
 * pixel arithmetic relies on.
 */
#include "images.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "stb_image.h"
#include "stb_image_write.h"
#include "host_system.h"

namespace {

bool starts_with(const std::vector<uint8_t>& data, std::initializer_list<uint8_t> bytes) {
  return data.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), data.begin());
}

bool ends_with(const std::vector<uint8_t>& data, std::initializer_list<uint8_t> bytes) {
  return data.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), data.end() - long(bytes.size()));
}

// Why the decoder refused the file, in words: a PNG or JPEG without its end marker is truncated
// (the decoder's own reason for that is often empty or misleading).
std::string decode_failure(const std::vector<uint8_t>& data, const char* reason) {
  const bool png = starts_with(data, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  const bool jpeg = starts_with(data, {0xFF, 0xD8, 0xFF});
  if (data.empty()) return "the file is empty";
  if (png && !ends_with(data, {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}))
    return "the PNG file is truncated (" + std::to_string(data.size()) + " bytes, no end chunk)";
  if (jpeg && !ends_with(data, {0xFF, 0xD9}))
    return "the JPEG file is truncated (" + std::to_string(data.size()) + " bytes, no end marker)";
  // The reason may be null, and a std::string must not be built from a null pointer.
  const std::string why = reason ? reason : "";
  if (why.empty() || why == "unknown image type") return "not a picture in a format this program reads";
  return (png ? "damaged PNG data: " : jpeg ? "damaged JPEG data: " : "") + why;
}

}  // namespace

bool load_image(const std::string& path, Image& out, std::string& error) {
  if (is_special_file(path)) {  // a named pipe or device would block for ever, or never end
    error = "cannot read image " + path + ": not a file";
    return false;
  }
  FILE* f = open_utf8(path, "rb");
  if (!f) {
    error = "cannot read image " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
  // fread() returns 0 both at the end and on an error; only ferror() tells them apart, and it must
  // be asked before the file is closed.
  const bool read_error = std::ferror(f);
  std::fclose(f);
  if (read_error) {
    error = "cannot read image " + path + ": read error";
    return false;
  }
  int w = 0, h = 0, n = 0;
  // The header first: a small file can claim a picture far larger than the memory it deserves.
  if (data.size() <= 0x7FFFFFFF && stbi_info_from_memory(data.data(), int(data.size()), &w, &h, &n) &&
      int64_t(w) * h > kMaxImagePixels) {
    // The limit is 64 << 20 = 67108864 pixels, exactly 8192x8192, so shifting it back by 20 prints
    // 64.
    error = "cannot read image " + path + ": " + std::to_string(w) + "x" + std::to_string(h) +
            " pixels is more than this program takes (" + std::to_string(kMaxImagePixels >> 20) +
            " megapixels, such as 8192x8192)";
    return false;
  }
  // stb_image takes the length as an int, so a larger buffer is never handed over and ends in the
  // failure branch.
  unsigned char* pixels =
      data.size() > 0x7FFFFFFF ? nullptr : stbi_load_from_memory(data.data(), int(data.size()), &w, &h, &n, 4);
  if (!pixels) {
    error = "cannot decode image " + path + ": " + decode_failure(data, stbi_failure_reason());
    return false;
  }
  out.width = w;
  out.height = h;
  // Four channels were requested, so the size is w * h * 4 whatever channel count n reports for
  // the file.
  out.rgba.assign(pixels, pixels + size_t(w) * h * 4);
  stbi_image_free(pixels);
  return true;
}

const char* pattern_names() { return "bars, gradient, checker, gray, white, moving"; }

bool pattern_moves(const std::string& name) { return name == "moving"; }

bool make_pattern(const std::string& name, int w, int h, Image& out, int frame) {
  static const uint8_t bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                     {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  int kind = name == "bars"       ? 0
             : name == "gradient" ? 1
             : name == "checker"  ? 2
             : name == "gray"     ? 3
             : name == "white"    ? 4
             : name == "moving"   ? 5
                                  : -1;
  if (kind < 0 || w <= 0 || h <= 0) return false;
  out.width = w;
  out.height = h;
  // Filling with 255 sets the alpha for every pattern and already completes the white one; the
  // cases below write colour only.
  out.rgba.assign(size_t(w) * h * 4, 255);
  // moving: a checkered orange square, a quarter of the height wide, gliding to and fro across a
  // near-black picture, 1/60 of the width per frame
  const int side = std::max(1, h / 4), travel = std::max(1, w - side), step = std::max(1, w / 60);
  // At 1920x1080 the side is 270, travel 1650, step 32 and period 3300. Frame 51 has pos 1632,
  // still moving right; frame 60 has pos 1920, so left is 3300 - 1920 = 1380 on the way back.
  // Keeping travel at 1 or more avoids a modulo by zero in narrow pictures.
  const int period = 2 * travel, pos = (frame * step) % period, left = pos < travel ? pos : period - pos;
  const int bottom = (h - side) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &out.rgba[(size_t(y) * w + x) * 4];
      switch (kind) {
        // Maps the column to bar 0 to 7: at width 1920 each bar is 240 pixels wide.
        case 0: std::memcpy(p, bars[x * 8 / w], 3); break;
        case 1:  // red across, green down, blue constant
          // Dividing by w - 1 lets the last column reach 255; a one-pixel width would divide by
          // zero, hence the test.
          p[0] = uint8_t(w > 1 ? x * 255 / (w - 1) : 0);
          p[1] = uint8_t(h > 1 ? y * 255 / (h - 1) : 0);
          p[2] = 128;
          break;
        case 2: p[0] = p[1] = p[2] = ((x / 32 + y / 32) & 1) ? 0 : 255; break;
        case 3: p[0] = p[1] = p[2] = 128; break;
        case 5:
          if (x >= left && x < left + side && y >= bottom && y < bottom + side) {
            // Splits the square into 4 x 4 cells relative to its own corner, so the checks travel
            // with it.
            bool light = (((x - left) * 4 / side) + ((y - bottom) * 4 / side)) & 1;
            p[0] = 255, p[1] = light ? 170 : 110, p[2] = light ? 60 : 30;
          } else {
            p[0] = 10, p[1] = 12, p[2] = 20;
          }
          break;
        default: break;  // white
      }
    }
  return true;
}

void premultiply(Image& image) {
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    unsigned a = image.rgba[i + 3];
    // Adding 127 rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    for (int c = 0; c < 3; ++c) image.rgba[i + c] = uint8_t((image.rgba[i + c] * a + 127) / 255);
  }
}

void unpremultiply(Image& image) {
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    unsigned a = image.rgba[i + 3];
    for (int c = 0; c < 3; ++c) {
      // Adding a / 2 rounds to nearest, yet the round trip is not exact: 100 at alpha 128 gives
      // 25564 / 128 = 199, not the 200 it came from. A colour above its alpha would exceed 255, so
      // it is clamped.
      unsigned v = a ? (image.rgba[i + c] * 255u + a / 2) / a : 0;
      image.rgba[i + c] = uint8_t(v > 255 ? 255 : v);
    }
  }
}

void flip_rows(Image& image) {
  size_t row = size_t(image.width) * 4;
  std::vector<uint8_t> tmp(row);
  // The two indexes meet in the middle, so the centre row of an odd height stays where it is.
  for (int y = 0, z = image.height - 1; y < z; ++y, --z) {
    uint8_t* a = &image.rgba[y * row];
    uint8_t* b = &image.rgba[z * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

bool write_png(const std::string& path, const Image& image) {
  return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

namespace {

// True when `pattern` holds exactly one integer conversion (%d with optional 0/- flags and width)
// and otherwise only "%%", so it is safe to hand to snprintf with one int.
bool is_frame_pattern(const std::string& pattern) {
  int conversions = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (++i < pattern.size() && pattern[i] == '%') continue;
    while (i < pattern.size() && (pattern[i] == '0' || pattern[i] == '-')) ++i;
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') ++i;
    // A '%' at the end or another conversion is refused: snprintf() would look for an argument of
    // a type it is not given.
    if (i >= pattern.size() || pattern[i] != 'd') return false;
    ++conversions;
  }
  return conversions == 1;
}

}  // namespace

std::string frame_file_name(const std::string& out, int frame, int frames) {
  if (out.find('%') != std::string::npos) {
    if (!is_frame_pattern(out)) return {};
    char buf[4096];
    int n = std::snprintf(buf, sizeof buf, out.c_str(), frame);
    // snprintf() returns the length it needed, so a value of the buffer's size or more means a cut
    // name, which is reported as empty.
    return n > 0 && size_t(n) < sizeof buf ? std::string(buf, size_t(n)) : std::string();
  }
  if (frames <= 1) return out;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "_%04d", frame);
  size_t slash = out.find_last_of('/');
  size_t dot = out.find_last_of('.');
  // A dot in a folder name, or one that begins the file name, starts no extension: "a.d/b" becomes
  // "a.d/b_0007".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    return out + suffix;
  // Frame 7 of 20 for "a/b.png" becomes "a/b_0007.png".
  return out.substr(0, dot) + suffix + out.substr(dot);
}

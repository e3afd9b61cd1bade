/*
 * Loads, generates, converts and saves 8-bit RGBA pictures, and works out the file name of each
 * frame. Pictures are tightly packed, four bytes a pixel, with the top row first and straight
 * alpha as they come from a file or pattern. On the way to GL they are premultiplied and flipped;
 * pixels read back are flipped and unpremultiplied before they are written. The conversions work
 * in place and do not record that they were done, so the caller has to keep track of a picture's
 * form.
 */
#include "images.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "stb_image.h"
#include "stb_image_write.h"
#include "utf8_system.h"

bool load_image(const std::string& path, Image& out, std::string& error) {
  FILE* f = open_utf8(path, "rb");
  if (!f) {
    error = "cannot read image " + path + ": " + std::strerror(errno);
    return false;
  }
  int w = 0, h = 0, n = 0;
  // The last argument makes the decoder deliver four channels whatever the file holds; n receives
  // the file's own count and is not used.
  unsigned char* data = stbi_load_from_file(f, &w, &h, &n, 4);
  std::fclose(f);
  if (!data) {
    const char* why = stbi_failure_reason();
    error = "cannot decode image " + path + ": " + (why ? why : "unknown format");
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + size_t(w) * h * 4);
  stbi_image_free(data);
  return true;
}

const char* pattern_names() { return "bars, gradient, checker, gray, white"; }

bool make_pattern(const std::string& name, int w, int h, Image& out) {
  static const uint8_t bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                     {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  int kind = name == "bars"       ? 0
             : name == "gradient" ? 1
             : name == "checker"  ? 2
             : name == "gray"     ? 3
             : name == "white"    ? 4
                                  : -1;
  if (kind < 0 || w <= 0 || h <= 0) return false;
  out.width = w;
  out.height = h;
  // Fills everything with 255 first, so alpha is opaque and white needs no further work; the cases
  // below write colour only.
  out.rgba.assign(size_t(w) * h * 4, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &out.rgba[(size_t(y) * w + x) * 4];
      switch (kind) {
        // Integer division gives eight equal columns: at width 640, x = 79 gives bar 0 and x = 80
        // gives bar 1.
        case 0: std::memcpy(p, bars[x * 8 / w], 3); break;
        case 1:  // red across, green down, blue constant
          // Dividing by w - 1 makes the last column reach exactly 255; a picture one pixel wide
          // gets 0 in place of a division by zero.
          p[0] = uint8_t(w > 1 ? x * 255 / (w - 1) : 0);
          p[1] = uint8_t(h > 1 ? y * 255 / (h - 1) : 0);
          p[2] = 128;
          break;
        // Squares of 32 pixels, white at the top left: x = 32, y = 0 gives an odd sum and so
        // black.
        case 2: p[0] = p[1] = p[2] = ((x / 32 + y / 32) & 1) ? 0 : 255; break;
        case 3: p[0] = p[1] = p[2] = 128; break;
        default: break;  // white
      }
    }
  return true;
}

void premultiply(Image& image) {
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    unsigned a = image.rgba[i + 3];
    // Adding 127 rounds to nearest: 200 at alpha 128 is (25600 + 127) / 255 = 100.
    for (int c = 0; c < 3; ++c) image.rgba[i + c] = uint8_t((image.rgba[i + c] * a + 127) / 255);
  }
}

void unpremultiply(Image& image) {
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    unsigned a = image.rgba[i + 3];
    for (int c = 0; c < 3; ++c) {
      // Fully transparent pixels become black, as their colour cannot be recovered. Rounding costs
      // a little on the way back: 100 at alpha 128 gives (25500 + 64) / 128 = 199, where 200 went
      // in. Colour greater than alpha would pass 255, hence the clamp.
      unsigned v = a ? (image.rgba[i + c] * 255u + a / 2) / a : 0;
      image.rgba[i + c] = uint8_t(v > 255 ? 255 : v);
    }
  }
}

void flip_rows(Image& image) {
  size_t row = size_t(image.width) * 4;
  std::vector<uint8_t> tmp(row);
  // The two indices meet in the middle, so with an odd height the centre row stays where it is.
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
    // Anything else after the flags and width, such as a precision, another conversion letter or
    // the end of the string, rejects the pattern.
    if (i >= pattern.size() || pattern[i] != 'd') return false;
    ++conversions;
  }
  return conversions == 1;
}

}  // namespace

// An empty result means the pattern was refused or the name did not fit the buffer. Without a
// percent sign a single frame keeps the name as given, and several get a number before the
// extension: frame 7 of "out.png" becomes "out_0007.png".
std::string frame_file_name(const std::string& out, int frame, int frames) {
  if (out.find('%') != std::string::npos) {
    if (!is_frame_pattern(out)) return {};
    char buf[4096];
    int n = std::snprintf(buf, sizeof buf, out.c_str(), frame);
    return n > 0 && size_t(n) < sizeof buf ? std::string(buf, size_t(n)) : std::string();
  }
  if (frames <= 1) return out;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "_%04d", frame);
  size_t slash = out.find_last_of('/');
  size_t dot = out.find_last_of('.');
  // A dot counts as the start of an extension only inside the last path component and not as its
  // first character, so "a.b/out" and "dir/.out" get the number at the end.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    return out + suffix;
  return out.substr(0, dot) + suffix + out.substr(dot);
}

/*
 * Keeps rendered text lines in the rows of one GL texture and redraws a row only when its key,
 * built from font and text, changes. ensure() sets up the texture with the per-row keys and
 * widths, draw_row() renders a line on the CPU and uploads it, and release() drops the texture and
 * the row records. All three need the GL context current, and draw_row() returns 0 until ensure()
 * has made a texture.
 */
#include "text/label_atlas.h"

#include "sdk/gl.h"

#include <algorithm>
#include <cstring>

#include "sdk/scoped_bindings.h"
#include "text/outline_font.h"
#include "text/pixel_font.h"

namespace text {

using ffglex::ScopedTextureUpload;

std::string atlas_row_key(const FontEntry& font, std::string_view utf8_text) {
  std::string key;
  key.reserve(font.name.size() + 1 + utf8_text.size());
  key += font.name;
  key += '\x1F';
  key += utf8_text;
  return key;
}

bool render_atlas_line(const FontEntry& font, std::string_view utf8_text, int row_height, LineBitmap& out) {
  if (font.is_pixel()) {
    out = render_pixel_line(utf8_text, row_height);
    return true;
  }
  return render_outline_line(font, utf8_text, int(0.82f * float(row_height)), out);
}

// Each target texel averages the source box it covers. A 200 x 40 line shrunk to 100 gives x =
// 0.5: 20 content rows start at row 10, each texel is the mean of 2 x 2 source pixels, and the
// rows above and below stay 0.
LineBitmap shrink_to_width(const LineBitmap& src, int width) {
  if (src.width <= width || width < 1) return src;
  const float x = float(width) / float(src.width);
  LineBitmap out;
  out.width = width;
  out.height = src.height;
  out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
  const int shrunk = std::max(1, int(float(src.height) * x));
  const int top = (src.height - shrunk) / 2;
  for (int k = 0; k < shrunk && top + k < out.height; ++k) {
    const int y0 = int(float(k) / x), y1 = std::min(std::max(int(float(k + 1) / x), y0 + 1), src.height);
    for (int i = 0; i < width; ++i) {
      const int x0 = int(float(i) / x), x1 = std::min(std::max(int(float(i + 1) / x), x0 + 1), src.width);
      uint32_t sum = 0, count = 0;
      for (int y = y0; y < y1; ++y)
        for (int xx = x0; xx < x1; ++xx) sum += src.at(xx, y), ++count;
      out.pixels[size_t(top + k) * size_t(width) + size_t(i)] = count ? uint8_t(sum / count) : 0;
    }
  }
  return out;
}

void LabelAtlas::ensure(int width, int row_height, int rows) {
  if (texture_ && width == width_ && row_height == row_height_ && rows == rows_) return;
  if (texture_) glDeleteTextures(1, &texture_), texture_ = 0;
  // Stored before the size check, so a refused size still replaces the old one; texture_ is then 0
  // and draw_row() returns early.
  width_ = width, row_height_ = row_height, rows_ = rows;
  row_keys_.assign(size_t(std::max(rows, 0)), std::string());
  row_widths_.assign(size_t(std::max(rows, 0)), 0.f);
  if (width < 1 || row_height < 1 || rows < 1) return;
  glGenTextures(1, &texture_);
  ScopedTextureUpload scope(texture_);
  const std::vector<uint8_t> zeros(size_t(width) * size_t(row_height) * size_t(rows), 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, row_height * rows, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

// A failed line is remembered like an empty one: the row is cleared, width 0 is stored, and the
// same font and text are not tried again while the key stands.
float LabelAtlas::draw_row(int r, const FontEntry& font, std::string_view utf8_text) {
  // rows exist only between ensure() and release()
  if (r < 0 || r >= rows_ || !texture_) return 0.f;
  std::string key = atlas_row_key(font, utf8_text);
  if (key == row_keys_[size_t(r)]) return row_widths_[size_t(r)];

  const int W = width_, R = row_height_;
  std::vector<uint8_t> row(size_t(W) * size_t(R), 0);
  int w = 0;
  LineBitmap line;
  if (!utf8_text.empty() && render_atlas_line(font, utf8_text, R, line)) {
    if (line.width > W) line = shrink_to_width(line, W);
    w = std::min(W, line.width);
    // Rows that do not fit are cut: for R = 20 an outline line is drawn at 16 pixels plus 8 margin
    // rows, so of up to 24 rows only 20 are copied.
    for (int y = 0; y < std::min(R, line.height); ++y)
      std::memcpy(&row[size_t(y) * size_t(W)], &line.pixels[size_t(y) * size_t(line.width)], size_t(w));
  }
  {
    ScopedTextureUpload scope(texture_);
    // The full row goes up, zeros included, which wipes the tail of a longer earlier text.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, r * R, W, R, GL_RED, GL_UNSIGNED_BYTE, row.data());
  }
  ++uploads_;
  row_keys_[size_t(r)] = std::move(key);
  row_widths_[size_t(r)] = float(w);
  return float(w);
}

void LabelAtlas::release() {
  if (texture_) glDeleteTextures(1, &texture_), texture_ = 0;
  row_keys_.clear();
  row_widths_.clear();
}

}  // namespace text

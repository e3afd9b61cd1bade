// A single-channel (R8) texture of fixed-height rows, one rendered line of text per row. Each row
// remembers the font and text it holds, so a row is rendered and uploaded only when they change.
// Used on the thread that owns the GL context; leaves the caller's GL state as it found it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/font_entry.h"
#include "text/line_bitmap.h"

namespace text {

// What an atlas row holds: the identity of the font it was drawn with (not its name, which two
// fonts may share) and the text. Empty for a cleared row.
struct AtlasRowKey {
  std::string font;
  std::string text;
  bool operator==(const AtlasRowKey&) const = default;
  bool empty() const { return font.empty() && text.empty(); }
};

class LabelAtlas {
 public:
  LabelAtlas() = default;
  LabelAtlas(const LabelAtlas&) = delete;
  LabelAtlas& operator=(const LabelAtlas&) = delete;
  // The texture is freed by release(), with the context current; the destructor makes no GL calls.
  ~LabelAtlas() = default;

  // Makes the texture exist as width x (row_height * rows) texels, all rows cleared.
  // Cheap when it already has these dimensions (rows are kept).
  void ensure(int width, int row_height, int rows);

  // Draws text (its first 1,024 code points) with a font into a row unless the row already holds
  // exactly them. Returns the row's used width in texels: 0 for an empty or failed line or a row
  // outside the atlas.
  float draw_row(int row, const FontEntry& font, std::string_view utf8_text);

  // Deletes the texture and forgets every row; the dimensions stay for the next ensure().
  void release();

  unsigned int texture() const { return texture_; }
  int width() const { return width_; }
  int row_height() const { return row_height_; }
  int rows() const { return rows_; }
  // What row r holds.
  const AtlasRowKey& row_key(int r) const { return row_keys_[size_t(r)]; }
  float row_width(int r) const { return row_widths_[size_t(r)]; }
  // Rows uploaded since construction.
  uint64_t uploads() const { return uploads_; }

 private:
  int width_ = 0, row_height_ = 0, rows_ = 0;
  unsigned int texture_ = 0;
  std::vector<AtlasRowKey> row_keys_;
  std::vector<float> row_widths_;
  uint64_t uploads_ = 0;
};

// Key of a row holding text in a font.
AtlasRowKey atlas_row_key(const FontEntry& font, std::string_view utf8_text);

// The line for an atlas row of the given height: outline fonts at int(0.82 * row height) pixels,
// the pixel font at the row height. False when an outline font fails.
bool render_atlas_line(const FontEntry& font, std::string_view utf8_text, int row_height, LineBitmap& out);

// A line wider than width shrunk to exactly width by box averaging, its height kept: the content
// is scaled by width / line width in both directions and centred vertically.
LineBitmap shrink_to_width(const LineBitmap& line, int width);

}  // namespace text

// The built-in 5 x 7 dot-matrix font, drawn without font files and scaled by whole pixels.
// Accented Latin letters fold to their plain ASCII letters.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "text/line_bitmap.h"

namespace text {

// 96 glyphs: printable ASCII 32..126, then a degree sign. Byte r is pixel row r from the top;
// bits 4..0 are columns 0..4 from the left.
inline constexpr int pixel_glyph_count = 96;
inline constexpr int pixel_degree_glyph = 95;
extern const uint8_t pixel_font_glyphs[pixel_glyph_count][7];

struct Transliteration {
  uint32_t code_point;
  char letter;
};
// Latin letters with diacritics and the ASCII letter each one folds to, sorted by code point.
std::span<const Transliteration> transliteration_table();

// ASCII letter a code point folds to, or 0 when the table does not hold it.
char transliterate(uint32_t code_point);

// Glyph drawn for a code point; unknown code points draw the question mark.
int pixel_glyph_for(uint32_t code_point);

// A line for a row of the given height: dots of u = row_height / 10 pixels (1 below 20),
// 10 u high with the glyph rows from 2u to 9u, cells 6u wide after a margin of u. Only the first
// 1,024 code points are drawn.
LineBitmap render_pixel_line(std::string_view utf8_text, int row_height);

}  // namespace text

/*
 * Pins the built-in dot font: its bitmap table, the choice of a glyph for a code point, the
 * folding of accented letters to ASCII, and the lines drawn from them. A code point is folded or
 * substituted, the result indexes the table, and set bits become square blocks of pixels. The
 * expected values are written out by hand, so a change to the table or the spacing needs a
 * matching change here.
 */
#include "text/pixel_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace text {
namespace {

using Rows = std::array<uint8_t, 7>;
// Copies the seven rows into an array, which == compares by value. The index is the character
// minus 32 and is not checked, so it must lie below pixel_glyph_count.
Rows glyph_rows(int g) {
  Rows r;
  std::copy(pixel_font_glyphs[g], pixel_font_glyphs[g] + 7, r.begin());
  return r;
}

TEST(PixelFontTable, HasTheConventionalRows) {
  // One byte per row from the top, with 0x10 the leftmost of five columns: 0x0E is 01110 and 0x11
  // is 10001.
  EXPECT_EQ(glyph_rows('0' - 32), (Rows{0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}));
  EXPECT_EQ(glyph_rows('A' - 32), (Rows{0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}));
  EXPECT_EQ(glyph_rows('a' - 32), (Rows{0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}));
  EXPECT_EQ(glyph_rows('g' - 32), (Rows{0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}));
  EXPECT_EQ(glyph_rows('?' - 32), (Rows{0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}));
  EXPECT_EQ(glyph_rows(pixel_degree_glyph), (Rows{0x0C, 0x12, 0x12, 0x0C, 0x00, 0x00, 0x00}));
  // only the space is blank, no glyph uses the columns outside the 5 x 7 cell, no two printable
  // glyphs are the same
  for (int g = 0; g < pixel_glyph_count; ++g) {
    Rows r = glyph_rows(g);
    EXPECT_EQ(std::all_of(r.begin(), r.end(), [](uint8_t b) { return b == 0; }), g == 0) << g;
    // Bits above the lowest five would fall outside the cell.
    for (uint8_t b : r) EXPECT_EQ(b & ~0x1F, 0) << g;
    for (int h = 0; h < g; ++h) EXPECT_NE(glyph_rows(h), r) << h << " and " << g;
  }
}

TEST(PixelFontTable, MapsSpecialCharacters) {
  const std::pair<uint32_t, int> cases[] = {
      {' ', 0}, {'~', '~' - 32}, {0xB0, pixel_degree_glyph}, {0xBA, pixel_degree_glyph},
      {0xB5, 'u' - 32}, {0x3BC, 'u' - 32}, {0xB7, '.' - 32}, {0x2022, '.' - 32},
      {0x2013, '-' - 32}, {0x2014, '-' - 32}, {0x2018, '\'' - 32}, {0x2019, '\'' - 32},
      {0x201C, '"' - 32}, {0x201D, '"' - 32}, {0xE9, 'e' - 32}, {0x1EC7, 'e' - 32},
      {0x7F, '?' - 32}, {0x1F, '?' - 32}, {0xD0, '?' - 32}, {0x1F600, '?' - 32},
  };
  for (auto [cp, glyph] : cases) EXPECT_EQ(pixel_glyph_for(cp), glyph) << std::hex << cp;
}

TEST(Transliteration, CoversExactlyTheListedRanges) {
  // Both ends are included. The gaps matter as much as the ranges: 0xD7 and 0xF7, the
  // multiplication and division signs, must not fold to a letter.
  const std::pair<uint32_t, uint32_t> ranges[] = {
      {0x00C0, 0x00CF}, {0x00D1, 0x00D6}, {0x00D8, 0x00DD}, {0x00DF, 0x00EF}, {0x00F1, 0x00F6},
      {0x00F8, 0x00FD}, {0x00FF, 0x0125}, {0x0128, 0x0130}, {0x0134, 0x0137}, {0x0139, 0x013E},
      {0x0143, 0x0148}, {0x014C, 0x0151}, {0x0154, 0x0165}, {0x0168, 0x017E}, {0x01A0, 0x01A1},
      {0x01AF, 0x01B0}, {0x01CD, 0x01DC}, {0x01DE, 0x01E1}, {0x01E6, 0x01ED}, {0x01F0, 0x01F0},
      {0x01F4, 0x01F5}, {0x01F8, 0x01FB}, {0x0200, 0x021B}, {0x021E, 0x021F}, {0x0226, 0x0233},
      {0x1EA0, 0x1EF9},
  };
  std::vector<uint32_t> expected;
  for (auto [lo, hi] : ranges)
    for (uint32_t c = lo; c <= hi; ++c) expected.push_back(c);
  std::vector<uint32_t> got;
  for (const Transliteration& t : transliteration_table()) got.push_back(t.code_point);
  EXPECT_EQ(got.size(), 341u);
  // Compares order as well as content, so the table must stay ascending and free of duplicates.
  EXPECT_EQ(got, expected);
}

TEST(Transliteration, FoldsToTheBaseLetter) {
  // Case is kept, letters with two marks lose both (0x01D5 becomes U), and 0 means there is no
  // fold.
  const std::pair<uint32_t, char> cases[] = {
      {0xC0, 'A'}, {0xE9, 'e'}, {0xFF, 'y'}, {0x0150, 'O'}, {0x01D5, 'U'}, {0x01E0, 'A'},
      {0x0219, 's'}, {0x1EA0, 'A'}, {0x1EC7, 'e'}, {0x1EF9, 'y'},
      // hand folds
      {0xC6, 'A'}, {0xE6, 'a'}, {0xD8, 'O'}, {0xF8, 'o'}, {0xDF, 's'}, {0x0110, 'D'}, {0x0111, 'd'},
      // letters the table leaves out
      {0xD0, 0}, {0xDE, 0}, {0x0141, 0}, {0x0152, 0}, {0x0131, 0}, {0x1E00, 0},
  };
  for (auto [cp, letter] : cases) EXPECT_EQ(transliterate(cp), letter) << std::hex << cp;
}

struct PixelGeometry {
  int row_height, chars, dot, width, height;
};

TEST(PixelLine, ScalesByWholeDots) {
  // The dot is a tenth of the row height, rounded down: 48 gives 4, 19 gives 1. The width is dot x
  // (6 x chars + 1), so 5 characters take 31 dots, but at least 8 pixels: the empty line would
  // otherwise be 4 wide and the single H at dot 1 only 7.
  const PixelGeometry cases[] = {
      {48, 5, 4, 4 * 31, 40}, {64, 5, 6, 6 * 31, 60}, {16, 5, 1, 31, 10},
      {20, 2, 2, 2 * 13, 20}, {19, 2, 1, 13, 10}, {48, 0, 4, 8, 40}, {16, 1, 1, 8, 10},
  };
  for (const PixelGeometry& c : cases) {
    LineBitmap b = render_pixel_line(std::string(size_t(c.chars), 'H'), c.row_height);
    EXPECT_EQ(b.width, c.width) << c.row_height << " " << c.chars;
    EXPECT_EQ(b.height, c.height) << c.row_height;
    ASSERT_EQ(b.pixels.size(), size_t(b.width) * size_t(b.height));
    // Without a character there is no stem to look for.
    if (c.chars == 0) continue;
    // H's left stem: a dot block at the pen, rows 2u .. 9u - 1, nothing above or below
    const int u = c.dot;
    // With u = 4 the stem fills rows 8 to 35 of 40.
    for (int y = 0; y < b.height; ++y) EXPECT_EQ(b.at(u, y), y >= 2 * u && y < 9 * u ? 255 : 0) << y;
    EXPECT_EQ(b.at(u - 1, 5 * u), 0);
    EXPECT_EQ(b.at(u + 5 * u - 1, 5 * u), 255);  // right stem ends the cell
    EXPECT_EQ(b.at(u + 5 * u, 5 * u), 0);        // one blank column between cells
  }
}

TEST(PixelLine, FoldsAndSubstitutes) {
  auto same = [](const LineBitmap& a, const LineBitmap& b) { return a.width == b.width && a.pixels == b.pixels; };
  EXPECT_TRUE(same(render_pixel_line("Caf\xC3\xA9", 48), render_pixel_line("Cafe", 48)));
  EXPECT_TRUE(same(render_pixel_line("\xF0\x9F\x98\x80", 48), render_pixel_line("?", 48)));  // one cell
  // The lone lead byte decodes to 0xC3, an accented A, which folds to A.
  EXPECT_TRUE(same(render_pixel_line("x\xC3", 48), render_pixel_line("xA", 48)));
  EXPECT_TRUE(same(render_pixel_line("20\xC2\xB0", 48), render_pixel_line("20\xC2\xBA", 48)));
  // Shows that the comparison can tell two lines of equal width apart.
  EXPECT_FALSE(same(render_pixel_line("Cafe", 48), render_pixel_line("Cafo", 48)));
}

}  // namespace
}  // namespace text

// Structural checks of a TrueType/OpenType font before stb_truetype reads it. stb_truetype trusts
// every offset and count in a font; installed font files are outside input, so everything it
// reads while setting up a font, finding, measuring, kerning and outlining glyphs is checked to lie
// inside the file (and inside its table) first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace text {

struct TableSpan {
  uint32_t offset = 0;  // from the start of the file
  uint32_t length = 0;
  bool present() const { return offset != 0; }
};

// The tables of one checked font.
struct SfntTables {
  uint32_t font_start = 0;
  uint32_t num_glyphs = 0;
  int loca_format = 0;       // 0 short, 1 long offsets
  TableSpan glyf, loca, cff;  // glyf + loca for TrueType outlines, else CFF
  bool kern_usable = false;   // a kern table that is safe to search
  bool gpos_usable = false;   // a GPOS table whose pair adjustments are safe to search
};

// Offset of the font with the given index in a font file or collection; -1 when there is none.
int64_t font_offset_for_index(std::span<const uint8_t> file, int index);

// Checks the table directory at font_start and the tables read for text rendering: cmap (and the
// Unicode subtable in use), head, hhea, hmtx, maxp, glyf with loca or CFF, kern and GPOS.
// kern or GPOS with a broken inner structure are marked unusable (kerning then comes from the other
// one or is zero); any other fault rejects the font.
bool check_font_tables(std::span<const uint8_t> file, uint32_t font_start, SfntTables& out);

// Work bounds of one glyph outline, generous for real fonts (the largest here need a fraction):
// a TrueType glyph holds at most 65,535 points once its components are expanded (what maxp can
// declare), and a CFF charstring runs at most 65,536 operations, subroutine calls included.
inline constexpr uint64_t max_glyph_points = 65535;
inline constexpr uint64_t max_charstring_operations = 65536;

// Checks that a TrueType glyph's outline, and those of its components, can be read inside the glyf
// table; components nest at most 6 deep and 256 in all, with at most max_glyph_points points in
// all. Glyphs without outline count as fine. `points` (when given) receives the points counted.
bool check_glyph_outline(std::span<const uint8_t> file, const SfntTables& t, uint32_t glyph, uint64_t* points = nullptr);

}  // namespace text

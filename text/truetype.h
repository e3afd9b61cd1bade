// stb_truetype behind checked entry points: a font is handed to stb_truetype only after its
// tables passed check_font_tables, glyph indices are kept below the font's glyph count, and an
// outline is rasterised only after check_glyph_outline and within the charstring work bound.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "stb_truetype.h"
#include "text/font_check.h"

namespace text {

struct TrueTypeFont {
  stbtt_fontinfo info{};
  SfntTables tables;
  std::span<const uint8_t> bytes;
};

struct GlyphBitmap {
  int x0 = 0, y0 = 0;  // top-left pixel relative to the pen on the baseline, y down
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height coverage
};

// Sets up the font at face_index of a font file or collection; false when it is missing or broken.
bool open_truetype(std::span<const uint8_t> bytes, int face_index, TrueTypeFont& out);

// Glyph for a code point; 0 (the missing-glyph shape) when the font has none.
int find_glyph(const TrueTypeFont& f, uint32_t code_point);

struct VMetrics { int ascent = 0, descent = 0, line_gap = 0; };
VMetrics vertical_metrics(const TrueTypeFont& f);
int advance_width(const TrueTypeFont& f, int glyph);
int kern_advance(const TrueTypeFont& f, int glyph1, int glyph2);

// Operations stb_truetype's charstring interpreter runs to outline a CFF glyph, operands and
// subroutine calls included, counted up to limit + 1 (0 for TrueType outlines).
uint64_t charstring_operations(const TrueTypeFont& f, int glyph, uint64_t limit);

// Anti-aliased coverage of a glyph at a scale and horizontal shift (0..1 pixel). Boxes that are
// empty or 4096 pixels or more in either direction, unreadable outlines and outlines past the work
// bounds of font_check.h give an empty bitmap (the glyph still advances the pen).
GlyphBitmap rasterise_glyph(const TrueTypeFont& f, int glyph, float scale, float shift_x);

}  // namespace text

// Outline fonts (embedded and installed) turned into line bitmaps through two process-wide caches:
// loaded fonts (read and parsed once, failures included) and rasterised glyphs (48 MiB budget,
// eight subpixel phases). Letters beyond ASCII that a font lacks come from Be Vietnam Pro Black.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/font_entry.h"
#include "text/line_bitmap.h"
#include "text/truetype.h"

namespace text {

// A font ready for rendering. Never changes after it is made.
struct LoadedFont {
  std::vector<uint8_t> bytes;  // the whole file for file fonts; empty for embedded fonts (used in place)
  TrueTypeFont face;
  bool ok = false;  // the file was read and the font parsed
};

inline constexpr size_t glyph_cache_budget = 50331648;  // 48 MiB
inline constexpr size_t glyph_cache_overhead = 104;     // bytes counted per glyph besides its pixels
inline constexpr float fallback_height_factor = 0.92f;

// Cache key: the name for an entry with data, else path + "#" + face index.
std::string font_cache_key(const FontEntry& e);

// The cached font for an entry, loading it on first use. Thread-safe; the result lives until exit.
const LoadedFont& load_font(const FontEntry& e);

// Loads without the cache (for fonts whose bytes do not outlive the call, as in fuzzing).
std::unique_ptr<LoadedFont> load_font_uncached(const FontEntry& e);

// "Be Vietnam Pro Black (Orvel)" with its embedded data: the fallback for missing letters.
const FontEntry& fallback_font_entry();

// Subpixel phase 0..7 of a pen fraction: int(8 f + 0.5), never 8.
int subpixel_phase(float pen_fraction);

// A copy of the cached glyph for (font, scale, code point, phase of the pen fraction),
// rasterised on a miss outside the cache's lock. Thread-safe.
GlyphBitmap glyph_bitmap(const LoadedFont& font, float scale, uint32_t code_point, float pen_fraction);

struct GlyphCacheStats {
  size_t glyphs = 0;
  size_t bytes = 0;         // running count against the budget
  uint64_t rasterised = 0;  // glyphs rasterised since the process started
  uint64_t clears = 0;      // times the budget emptied the cache
};
GlyphCacheStats glyph_cache_stats();
void clear_glyph_cache();

// For each code point, whether it is drawn from the fallback: beyond ASCII, missing from the
// primary font and present in the fallback. Never when both are the same font.
std::vector<bool> fallback_marks(const LoadedFont& primary, const LoadedFont* fallback, const std::vector<uint32_t>& code_points);

// A line of text whose ascender-to-descender height is pixel_height, with 4 pixels of margin left,
// right, above and below. Only the first 1,024 code points are drawn. False (out untouched) when the
// font does not load or cannot be measured.
bool render_outline_line(const FontEntry& entry, std::string_view utf8_text, int pixel_height, LineBitmap& out);
bool render_outline_line(const LoadedFont& primary, const LoadedFont* fallback, std::string_view utf8_text,
                         int pixel_height, LineBitmap& out);

}  // namespace text

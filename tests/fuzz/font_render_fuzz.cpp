// Fuzzes loading a font file and rendering a line with it: table checks, stb_truetype's parsing,
// glyph lookup, kerning, fallback and rasterisation.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/outline_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // a collection's second font when the size is odd, else its first
  const int face = size >= 4 && std::memcmp(data, "ttcf", 4) == 0 ? int(size & 1) : 0;
  const text::FontEntry entry{"fuzz", {}, face, data, size};
  auto font = text::load_font_uncached(entry);
  if (font->ok) {
    const text::LoadedFont& fallback = text::load_font(text::fallback_font_entry());
    text::LineBitmap line;
    for (int ph : {17, 5})  // small sizes keep runs fast; parsing is the same at any size
      if (text::render_outline_line(*font, &fallback, "Glintmask AV.Wo 0123 \xC3\xA9\xC3\x86\xC3\x9F \xE1\xBB\x87 \xD0\x96 \xF0\x9F\x98\x80", ph, line))
        if (line.pixels.size() != size_t(line.width) * size_t(line.height)) __builtin_trap();
  }
  // glyphs are cached per font object; this one dies with the input
  text::clear_glyph_cache();
  return 0;
}

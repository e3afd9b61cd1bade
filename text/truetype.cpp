// The one translation unit that compiles stb_truetype.
#include <cmath>
// Opens fonts and measures and rasterises glyphs through stb_truetype, with checks in front of the
// library calls. open_truetype() checks the tables, then sets up the library's font info by one of
// two routes, depending on whether the font has glyf outlines. The other functions take that
// prepared font, and rasterise_glyph() checks the outline and counts its charstring work before
// drawing. The font keeps pointers into the caller's bytes, which must outlive it. The macros here
// have to precede the include to take effect.
#define STBTT_assert(x) ((void)0)  // its asserts mark unsupported data, which the checks keep out
#define STB_TRUETYPE_IMPLEMENTATION
#include "text/truetype.h"

namespace text {

namespace {

// stbtt_InitFont for CFF outlines, with the CFF buffer bounded by the table's real length
// (stb_truetype itself lets CFF reads run up to 512 MiB past the table's start).
int init_cff_font(stbtt_fontinfo* info, unsigned char* data, int fontstart, const SfntTables& t) {
  info->data = data;
  info->fontstart = fontstart;
  info->cff = stbtt__new_buf(data + t.cff.offset, t.cff.length);
  const stbtt_uint32 cmap = stbtt__find_table(data, fontstart, "cmap");
  info->loca = 0;
  info->glyf = 0;
  info->head = stbtt__find_table(data, fontstart, "head");
  info->hhea = stbtt__find_table(data, fontstart, "hhea");
  info->hmtx = stbtt__find_table(data, fontstart, "hmtx");
  info->kern = stbtt__find_table(data, fontstart, "kern");
  info->gpos = stbtt__find_table(data, fontstart, "GPOS");
  info->fontdicts = stbtt__new_buf(nullptr, 0);
  info->fdselect = stbtt__new_buf(nullptr, 0);

  stbtt__buf b = info->cff, topdict, topdictidx;
  stbtt_uint32 cstype = 2, charstrings = 0, fdarrayoff = 0, fdselectoff = 0;
  // Skips the version bytes and jumps to the end of the header, whose length is the third byte.
  // The name, top DICT, string and global subroutine indexes follow back to back, and reading one
  // moves b to the next, so even the unused ones must be read in this order.
  stbtt__buf_skip(&b, 2);
  stbtt__buf_seek(&b, stbtt__buf_get8(&b));
  stbtt__cff_get_index(&b);  // names
  topdictidx = stbtt__cff_get_index(&b);
  if (topdictidx.size == 0) return 0;
  topdict = stbtt__cff_index_get(topdictidx, 0);
  stbtt__cff_get_index(&b);  // strings
  info->gsubrs = stbtt__cff_get_index(&b);
  stbtt__dict_get_ints(&topdict, 17, 1, &charstrings);
  // 0x100 | n is how the library's DICT reader numbers the two-byte operator 12 n. A missing entry
  // leaves the variable alone, so cstype stays 2, the format's default.
  stbtt__dict_get_ints(&topdict, 0x100 | 6, 1, &cstype);
  stbtt__dict_get_ints(&topdict, 0x100 | 36, 1, &fdarrayoff);
  stbtt__dict_get_ints(&topdict, 0x100 | 37, 1, &fdselectoff);
  info->subrs = stbtt__get_subrs(b, topdict);
  if (cstype != 2 || charstrings == 0) return 0;
  // Only CID-keyed fonts have an FDArray. Their glyphs pick a font dict, and with it their local
  // subroutines, through FDSelect, so one without the other is refused.
  if (fdarrayoff) {
    if (!fdselectoff) return 0;
    stbtt__buf_seek(&b, int(fdarrayoff));
    info->fontdicts = stbtt__cff_get_index(&b);
    info->fdselect = stbtt__buf_range(&b, int(fdselectoff), b.size - int(fdselectoff));
  }
  stbtt__buf_seek(&b, int(charstrings));
  info->charstrings = stbtt__cff_get_index(&b);

  info->numGlyphs = int(t.num_glyphs);
  // A negative value tells the library that the SVG table has not been looked up yet.
  info->svg = -1;
  info->index_map = 0;
  const stbtt_int32 records = ttUSHORT(data + cmap + 2);
  // There is no break, so the last matching Unicode record wins. Without one there is no way from
  // code points to glyphs, and the font is refused.
  for (stbtt_int32 i = 0; i < records; ++i) {
    const stbtt_uint32 rec = cmap + 4 + 8 * stbtt_uint32(i);
    const int platform = ttUSHORT(data + rec), encoding = ttUSHORT(data + rec + 2);
    if ((platform == STBTT_PLATFORM_ID_MICROSOFT && (encoding == STBTT_MS_EID_UNICODE_BMP || encoding == STBTT_MS_EID_UNICODE_FULL)) ||
        platform == STBTT_PLATFORM_ID_UNICODE)
      info->index_map = int(cmap + ttULONG(data + rec + 4));
  }
  if (info->index_map == 0) return 0;
  info->indexToLocFormat = ttUSHORT(data + info->head + 50);
  return 1;
}

}  // namespace

uint64_t charstring_operations(const TrueTypeFont& f, int glyph, uint64_t limit) {
  // The interpreter's own control flow (stbtt__run_charstring) without the drawing: the same
  // operand stack, stem hints that size the hint masks, subroutine stack and stops. Where it
  // would stop on a malformed drawing operator the walk goes on, so it never counts less.
  const stbtt_fontinfo* info = &f.info;
  if (!info->cff.size || glyph < 0 || uint32_t(glyph) >= f.tables.num_glyphs) return 0;
  bool in_header = true, has_subrs = false;
  int maskbits = 0, depth = 0, sp = 0;
  float stack[48];
  stbtt__buf returns[10], subrs = info->subrs, b = stbtt__cff_index_get(info->charstrings, glyph);
  uint64_t ops = 0;
  while (b.cursor < b.size) {
    // Bounds the walk itself as well as the count. Nested subroutines multiply: ten levels that
    // each call the next one twice already run the innermost 1,024 times. Returning limit + 1 lets
    // the caller tell "too many" from "exactly the limit".
    if (++ops > limit) return ops;
    bool clear = true;
    const int b0 = stbtt__buf_get8(&b);
    switch (b0) {
      case 0x13:  // hintmask
      case 0x14:  // cntrmask
        // Operands left before the first mask are stem hints without an operator, two numbers per
        // hint. The mask that follows has one bit per hint, so 9 hints take (9 + 7) / 8 = 2 bytes;
        // a wrong count would make mask bytes read as operators.
        if (in_header) maskbits += sp / 2;
        in_header = false;
        stbtt__buf_skip(&b, (maskbits + 7) / 8);
        break;
      case 0x01: case 0x03: case 0x12: case 0x17:  // stems
        maskbits += sp / 2;
        break;
      case 0x15: case 0x04: case 0x16:  // moves
        in_header = false;
        break;
      case 0x0A:  // callsubr
        if (!has_subrs) {
          // In a CID-keyed font the local subroutines depend on the glyph, so they are looked up
          // at the first callsubr and kept for the rest of the walk.
          if (info->fdselect.size) subrs = stbtt__cid_get_glyph_subrs(info, glyph);
          has_subrs = true;
        }
        [[fallthrough]];
      case 0x1D: {  // callgsubr
        if (sp < 1 || depth >= 10) return ops;
        const int n = int(stack[--sp]);
        // b already stands after the call operator, so the saved copy is where the return resumes.
        returns[depth++] = b;
        b = stbtt__get_subr(b0 == 0x0A ? subrs : info->gsubrs, n);
        if (b.size == 0) return ops;
        b.cursor = 0;
        // Operands survive calls and returns, because a subroutine may use numbers its caller
        // pushed.
        clear = false;
        break;
      }
      case 0x0B:  // return
        if (depth <= 0) return ops;
        b = returns[--depth];
        clear = false;
        break;
      case 0x0E:  // endchar
        return ops;
      case 0x0C:  // two-byte operators (flex)
        stbtt__buf_get8(&b);
        break;
      case 0x05: case 0x06: case 0x07: case 0x08: case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1E: case 0x1F:
        break;  // lines and curves
      default: {  // an operand
        if (b0 != 255 && b0 != 28 && b0 < 32) return ops;
        float v;
        if (b0 == 255) {
          // A 16.16 fixed-point number: 0x00018000 gives 1.5.
          v = float(stbtt_int32(stbtt__buf_get32(&b))) / 0x10000;
        } else {
          // Steps back because stbtt__cff_int reads the leading byte again to learn the operand's
          // length.
          stbtt__buf_skip(&b, -1);
          v = float(stbtt_int16(stbtt__cff_int(&b)));
        }
        if (sp >= 48) return ops;
        stack[sp++] = v;
        clear = false;
        break;
      }
    }
    if (clear) sp = 0;
  }
  return ops;
}

// The order matters: the library parses nothing until check_font_tables() has passed. On failure
// out may be partly filled and must not be used.
bool open_truetype(std::span<const uint8_t> bytes, int face_index, TrueTypeFont& out) {
  out = {};
  const int64_t start = font_offset_for_index(bytes, face_index);
  if (start < 0 || start > INT32_MAX) return false;
  if (!check_font_tables(bytes, uint32_t(start), out.tables)) return false;
  auto* data = const_cast<unsigned char*>(bytes.data());  // stb_truetype only reads through it
  const int ok = out.tables.glyf.present() ? stbtt_InitFont(&out.info, data, int(start))
                                           : init_cff_font(&out.info, data, int(start), out.tables);
  if (!ok) return false;
  // A zero offset means "no such table" to the library, so unusable kerning data is ignored and
  // the font still opens. This has to follow the setup above, which fills both offsets.
  if (!out.tables.kern_usable) out.info.kern = 0;
  if (!out.tables.gpos_usable) out.info.gpos = 0;
  out.bytes = bytes;
  return true;
}

int find_glyph(const TrueTypeFont& f, uint32_t cp) {
  if (cp > 0x10FFFF) return 0;
  const int g = stbtt_FindGlyphIndex(&f.info, int(cp));
  // A character map may name a glyph past the font's count; that becomes 0, like a missing one.
  return g > 0 && uint32_t(g) < f.tables.num_glyphs ? g : 0;
}

// Descent is normally negative, in font units, which is why callers take ascent - descent as the
// height.
VMetrics vertical_metrics(const TrueTypeFont& f) {
  VMetrics m;
  stbtt_GetFontVMetrics(&f.info, &m.ascent, &m.descent, &m.line_gap);
  return m;
}

int advance_width(const TrueTypeFont& f, int glyph) {
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&f.info, glyph, &advance, &lsb);
  return advance;
}

int kern_advance(const TrueTypeFont& f, int glyph1, int glyph2) { return stbtt_GetGlyphKernAdvance(&f.info, glyph1, glyph2); }

// An empty bitmap is a normal result, as for a space; callers then draw nothing.
GlyphBitmap rasterise_glyph(const TrueTypeFont& f, int glyph, float scale, float shift_x) {
  GlyphBitmap g;
  if (!check_glyph_outline(f.bytes, f.tables, uint32_t(glyph)) || !std::isfinite(scale) || scale <= 0) return g;
  // Must come before the box call below, which already interprets the whole charstring.
  if (charstring_operations(f, glyph, max_charstring_operations) > max_charstring_operations) return g;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBoxSubpixel(&f.info, glyph, scale, scale, shift_x, 0.f, &x0, &y0, &x1, &y1);
  g.x0 = x0, g.y0 = y0;
  const int64_t w = int64_t(x1) - x0, h = int64_t(y1) - y0;
  // Keeps the buffer at or below 4095 x 4095 bytes, about 16 MiB.
  if (w < 1 || w > 4095 || h < 1 || h > 4095) return g;
  g.width = int(w), g.height = int(h);
  g.pixels.assign(size_t(w * h), 0);
  // Scale and shift must equal those used for the box, or the ink would not line up with it.
  stbtt_MakeGlyphBitmapSubpixel(&f.info, g.pixels.data(), g.width, g.height, g.width, scale, scale, shift_x, 0.f, glyph);
  return g;
}

}  // namespace text

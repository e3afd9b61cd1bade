#include "text/font_check.h"

#include <gtest/gtest.h>

#include <cstring>

#include "font_fixtures.h"
#include "text/embedded_fonts.h"
#include "text/truetype.h"

namespace text {
namespace {

using namespace fixtures;

uint16_t be16(const Bytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
uint32_t be32(const Bytes& b, size_t at) { return uint32_t(be16(b, at)) << 16 | be16(b, at + 2); }

// Sets the length field of a table's directory record.
void set_table_length(Bytes& font, const char* tag, uint32_t length) {
  const uint32_t tables = be16(font, 4);
  for (uint32_t k = 0; k < tables; ++k)
    if (std::memcmp(&font[12 + 16 * k], tag, 4) == 0) put_be32(font, 12 + 16 * k + 12, length);
}

bool opens(const Bytes& font, int face = 0) {
  TrueTypeFont f;
  return open_truetype(font, face, f);
}

// Byte offset inside the glyf table of a glyph's outline (long or short loca).
uint32_t glyph_offset(const Bytes& font, const TrueTypeFont& f, int glyph) {
  const uint32_t loca = f.tables.loca.offset;
  return f.tables.loca_format ? be32(font, loca + 4 * uint32_t(glyph)) : 2u * be16(font, loca + 2 * uint32_t(glyph));
}

TEST(FontCheck, AcceptsEveryEmbeddedFont) {
  for (const EmbeddedFont& e : embedded_fonts()) {
    const Bytes font(e.data, e.data + e.size);
    TrueTypeFont f;
    ASSERT_TRUE(open_truetype(font, 0, f)) << e.family;
    EXPECT_GT(f.tables.num_glyphs, 200u) << e.family;
    EXPECT_FALSE(open_truetype(font, 1, f)) << e.family << ": a single font has only face 0";
    for (uint32_t g = 0; g < f.tables.num_glyphs; ++g) ASSERT_TRUE(check_glyph_outline(font, f.tables, g)) << e.family << " " << g;
  }
}

TEST(FontCheck, RejectsTablesOutsideTheFile) {
  const Bytes anton = embedded_font("Anton");
  for (const char* tag : {"cmap", "head", "hhea", "hmtx", "maxp", "loca", "glyf", "GPOS"}) {
    Bytes font = anton;
    set_table_length(font, tag, uint32_t(font.size()));
    EXPECT_FALSE(opens(font)) << tag;
  }
  EXPECT_FALSE(opens(Bytes(anton.begin(), anton.begin() + long(anton.size() / 2))));
  EXPECT_FALSE(opens(Bytes(anton.begin(), anton.begin() + 40)));
  EXPECT_FALSE(opens(Bytes()));
}

TEST(FontCheck, RejectsMetricsThatDoNotCoverEveryGlyph) {
  // one long metric, then a left side bearing for each further glyph: 2 n + 2 bytes
  Bytes font = embedded_font("Oswald");
  const uint32_t glyphs = be16(font, find_table(font, "maxp").first + 4);
  put_be16(font, find_table(font, "hhea").first + 34, 1);
  Bytes exact = font, one_short = font, no_metrics = font, short_head = font;
  set_table_length(exact, "hmtx", 2 * glyphs + 2);
  set_table_length(one_short, "hmtx", 2 * glyphs + 1);
  put_be16(no_metrics, find_table(font, "hhea").first + 34, 0);
  set_table_length(short_head, "head", 50);
  EXPECT_TRUE(opens(exact));
  EXPECT_FALSE(opens(one_short));
  EXPECT_FALSE(opens(no_metrics));
  EXPECT_FALSE(opens(short_head));
}

TEST(FontCheck, RejectsACharacterMapWhoseSearchLeavesTheTable) {
  Bytes font = embedded_font("Share Tech Mono");
  TrueTypeFont f;
  ASSERT_TRUE(open_truetype(font, 0, f));
  const uint32_t sub = uint32_t(f.info.index_map);
  ASSERT_EQ(be16(font, sub), 4) << "expects a format 4 subtable";
  put_be16(font, sub + 12, 0xFFFE);  // rangeShift sends the first probe far past the segments
  EXPECT_FALSE(opens(font));
}

TEST(FontCheck, MarksBrokenKerningUnusable) {
  Bytes font = embedded_font("Anton");
  TrueTypeFont f;
  ASSERT_TRUE(open_truetype(font, 0, f));
  EXPECT_TRUE(f.tables.gpos_usable);
  const auto [gpos, len] = find_table(font, "GPOS");
  put_be16(font, gpos + 8, uint16_t(len - 1));  // lookup list at the last byte
  ASSERT_TRUE(open_truetype(font, 0, f));
  EXPECT_FALSE(f.tables.gpos_usable);
  EXPECT_EQ(f.info.gpos, 0);
  EXPECT_EQ(kern_advance(f, find_glyph(f, 'A'), find_glyph(f, 'V')), 0);
}

TEST(FontCheck, RejectsGlyphsThatCannotBeReadSafely) {
  const Bytes base = embedded_font("Anton");
  TrueTypeFont f;
  ASSERT_TRUE(open_truetype(base, 0, f));
  const int a = find_glyph(f, 'A');
  const uint32_t glyf = f.tables.glyf.offset, at = glyf + glyph_offset(base, f, a);
  ASSERT_GT(int16_t(be16(base, at)), 0) << "expects a simple outline for A";

  // the last contour end claims 65535 points: flags and coordinates run past the glyph
  Bytes many_points = base;
  const int contours = be16(base, at);
  put_be16(many_points, at + 10 + 2 * size_t(contours - 1), 0xFFFE);
  // the glyph's loca end points past the glyf table
  Bytes past_end = base;
  if (f.tables.loca_format)
    put_be32(past_end, f.tables.loca.offset + 4 * uint32_t(a + 1), f.tables.glyf.length + 64);
  else
    put_be16(past_end, f.tables.loca.offset + 2 * uint32_t(a + 1), uint16_t((f.tables.glyf.length + 64) / 2));
  // a composite that contains itself
  Bytes cycle = base;
  put_be16(cycle, at, 0xFFFF);                      // one composite record follows the header
  put_be16(cycle, at + 10, 0x0002);                 // x/y byte offsets, no more components
  put_be16(cycle, at + 12, uint16_t(a));            // component: the glyph itself
  for (const Bytes* font : {&many_points, &past_end, &cycle}) {
    TrueTypeFont g;
    ASSERT_TRUE(open_truetype(*font, 0, g));
    EXPECT_FALSE(check_glyph_outline(*font, g.tables, uint32_t(a)));
    const GlyphBitmap bm = rasterise_glyph(g, a, 0.05f, 0.f);
    EXPECT_EQ(bm.width * bm.height, 0);
    EXPECT_TRUE(bm.pixels.empty());
    EXPECT_FALSE(rasterise_glyph(g, find_glyph(g, 'o'), 0.05f, 0.f).pixels.empty()) << "other glyphs still draw";
  }
}

// A composite places another glyph by offset and 2 x 2 matrix; its points are converted back to
// 16 bits, so a composite that pushes them beyond that range is not drawn.
TEST(FontCheck, CompositesMustKeepTheirPointsIn16Bits) {
  const Bytes base = embedded_font("Anton");
  TrueTypeFont f;
  ASSERT_TRUE(open_truetype(base, 0, f));
  const int a = find_glyph(f, 'A'), o = find_glyph(f, 'o');
  const uint32_t at = f.tables.glyf.offset + glyph_offset(base, f, a);
  auto composite = [&](int16_t dx, uint16_t scale) {
    Bytes font = base;
    put_be16(font, at, 0xFFFF);                  // composite header
    put_be16(font, at + 10, 0x0083);             // word x/y offsets, 2 x 2 matrix, last component
    put_be16(font, at + 12, uint16_t(o));
    put_be16(font, at + 14, uint16_t(dx));
    put_be16(font, at + 16, 0);
    put_be16(font, at + 18, scale);              // F2Dot14 matrix (scale, 0, 0, scale)
    put_be16(font, at + 20, 0);
    put_be16(font, at + 22, 0);
    put_be16(font, at + 24, scale);
    return font;
  };
  const Bytes fits = composite(100, 0x4000), overflows = composite(30000, 0x7FFF);
  TrueTypeFont g, h;
  ASSERT_TRUE(open_truetype(fits, 0, g));
  ASSERT_TRUE(open_truetype(overflows, 0, h));
  EXPECT_TRUE(check_glyph_outline(fits, g.tables, uint32_t(a)));
  EXPECT_FALSE(rasterise_glyph(g, a, 0.05f, 0.f).pixels.empty());
  EXPECT_FALSE(check_glyph_outline(overflows, h.tables, uint32_t(a)));
  EXPECT_TRUE(rasterise_glyph(h, a, 0.05f, 0.f).pixels.empty());
}

TEST(FontCheck, FindsFontsInsideCollections) {
  const Bytes c = collection({embedded_font("VT323"), embedded_font("Anton")});
  TrueTypeFont f;
  ASSERT_TRUE(open_truetype(c, 1, f));
  EXPECT_EQ(f.tables.font_start, be32(c, 16));
  EXPECT_EQ(f.tables.num_glyphs, 1326u);  // Anton's
  EXPECT_FALSE(open_truetype(c, 2, f));
  EXPECT_FALSE(open_truetype(c, -1, f));
  EXPECT_EQ(font_offset_for_index(Bytes(c.begin(), c.begin() + 14), 0), -1);  // offset list cut short
}

}  // namespace
}  // namespace text

/*
 * Renders short lines with embedded fonts and checks the bitmaps against widths, baselines and
 * pixels worked out here from the fonts' own tables. Entries come from one registry shared by the
 * tests; load_font turns an entry into a cached LoadedFont, and the same entry goes to
 * render_outline_line, so expected and actual figures rest on the same face. The font and glyph
 * caches outlive a single test, so tests that count rasterised glyphs compare against a reading
 * taken just before, and the budget test empties the glyph cache first.
 */
#include "text/outline_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <thread>

#include "font_fixtures.h"
#include "text/font_registry.h"
#include "text/utf8.h"

namespace text {
namespace {

using namespace fixtures;

// The registry is static, so it is built once and the returned reference stays usable after the
// call. An unknown name throws, which fails the calling test.
const FontEntry& embedded(const char* name) {
  static const FontRegistry registry = FontRegistry::build({});
  for (const FontEntry& e : registry.entries())
    if (e.name == std::string(name) + " (Orvel)") return e;
  throw std::runtime_error(name);
}

// Also true for a bitmap without pixels, so callers check the size separately.
bool blank(const LineBitmap& b) { return std::all_of(b.pixels.begin(), b.pixels.end(), [](uint8_t v) { return v == 0; }); }

struct Metrics {
  float scale;
  int baseline, height;
};
Metrics metrics(const LoadedFont& f, int ph) {
  const VMetrics vm = vertical_metrics(f.face);
  // descent is negative below the baseline, so the difference is the full height in font units.
  // With ascent 1536, descent -512 and ph 32 the scale is 1/64, the baseline 24 + 4 = 28 and the
  // height 32 + 8 = 40: a margin of 4 pixels above and below.
  const float scale = float(ph) / float(vm.ascent - vm.descent);
  return {scale, int(float(vm.ascent) * scale) + 4, int(float(vm.ascent - vm.descent) * scale) + 8};
}

TEST(FontCache, LoadsEachFontOnceAndCachesFailures) {
  const FontEntry& anton = embedded("Anton");
  const LoadedFont& a = load_font(anton);
  EXPECT_TRUE(a.ok);
  EXPECT_TRUE(a.bytes.empty()) << "embedded fonts are used in place";
  EXPECT_EQ(a.face.bytes.data(), anton.data);
  // The same address, not just an equal font: the second call must hand back the cached object.
  EXPECT_EQ(&load_font(anton), &a);
  EXPECT_EQ(&load_font(fallback_font_entry()), &load_font(embedded("Be Vietnam Pro Black")));

  TempTree tree;
  const FontEntry missing{"Missing", (tree.root() / "missing.ttf").string(), 0, nullptr, 0};
  const LoadedFont& m = load_font(missing);
  EXPECT_FALSE(m.ok);
  // The file appears only after the failed load, so the next failure can come only from the cache.
  tree.add("missing.ttf", embedded_font("Anton"));
  EXPECT_EQ(&load_font(missing), &m) << "a failure is remembered";
  EXPECT_FALSE(load_font(missing).ok);
  LineBitmap out;
  EXPECT_FALSE(render_outline_line(missing, "ABC", 39, out));

  const FontEntry file{"Anton", tree.add("anton.ttf", embedded_font("Anton")).string(), 0, nullptr, 0};
  // The key joins path and face index, so face 1 of this file is cached apart from face 0 and its
  // failure leaves face 0 usable.
  EXPECT_EQ(font_cache_key(file), file.path + "#0");
  const LoadedFont& f = load_font(file);
  EXPECT_TRUE(f.ok);
  EXPECT_EQ(f.bytes.size(), anton.size);
  const FontEntry second_face{"Anton", file.path, 1, nullptr, 0};
  EXPECT_FALSE(load_font(second_face).ok);
  EXPECT_TRUE(render_outline_line(file, "ABC", 39, out));
}

TEST(OutlineLine, OneSpaceIsMarginsAndAdvance) {
  for (const char* name : {"Anton", "Share Tech Mono", "Press Start 2P"}) {
    const LoadedFont& f = load_font(embedded(name));
    const Metrics m = metrics(f, 39);
    LineBitmap b;
    ASSERT_TRUE(render_outline_line(embedded(name), " ", 39, b));
    // The sum is cut to whole pixels before the right margin is added: an advance of 10.6 pixels
    // gives int(14.6) + 8 = 22.
    EXPECT_EQ(b.width, int(4.f + float(advance_width(f.face, find_glyph(f.face, ' '))) * m.scale) + 8) << name;
    EXPECT_EQ(b.height, m.height) << name;
    EXPECT_TRUE(blank(b)) << name;
    ASSERT_TRUE(render_outline_line(embedded(name), "", 39, b));
    // Empty text still succeeds: int(4) + 8 = 12, the margins alone.
    EXPECT_EQ(b.width, 12);
  }
}

TEST(OutlineLine, KernsPairsAndSitsOnTheBaseline) {
  const LoadedFont& f = load_font(embedded("Anton"));
  const Metrics m = metrics(f, 39);
  const int A = find_glyph(f.face, 'A'), V = find_glyph(f.face, 'V');
  // Without a negative kern the width below would be the same whether or not kerning is applied.
  ASSERT_LT(kern_advance(f.face, A, V), 0);
  LineBitmap b;
  ASSERT_TRUE(render_outline_line(embedded("Anton"), "AV", 39, b));
  const float a = float(advance_width(f.face, A) + kern_advance(f.face, A, V)) * m.scale;
  EXPECT_EQ(b.width, int(4.f + a + float(advance_width(f.face, V)) * m.scale) + 8);
  // capitals stand on the baseline: ink in the row above it, none below
  int ink_above = 0, ink_below = 0;
  // Sums coverage along two rows; the baseline row itself is left out.
  for (int x = 0; x < b.width; ++x) ink_above += b.at(x, m.baseline - 1), ink_below += b.at(x, m.baseline + 1);
  EXPECT_GT(ink_above, 255 * 4);
  EXPECT_EQ(ink_below, 0);
  // and the first glyph is copied at the pen (x = 4 + its left bearing)
  const GlyphBitmap g = glyph_bitmap(f, m.scale, 'A', 0.f);
  // Only the left half of the A is compared, because the kerned V can reach into the right half of
  // its box.
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width / 2; ++x) ASSERT_EQ(b.at(4 + g.x0 + x, m.baseline + g.y0 + y), g.pixels[size_t(y * g.width + x)]);
}

TEST(OutlineLine, FallsBackForMissingLettersBeyondAscii) {
  const LoadedFont& bebas = load_font(embedded("Bebas Neue"));
  const LoadedFont& bvp = load_font(fallback_font_entry());
  const std::vector<uint32_t> cps = decode_utf8("e\xC3\xA9\xE1\xBB\x87\xD0\x96");  // e é ệ Ж
  // A mark needs a glyph that the main font lacks and the fallback has. Ж stays unmarked because
  // the fallback lacks it too.
  EXPECT_EQ(fallback_marks(bebas, &bvp, cps), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(fallback_marks(bvp, &bvp, cps), (std::vector<bool>(4, false)));
  EXPECT_EQ(fallback_marks(bebas, nullptr, cps), (std::vector<bool>(4, false)));

  // ệ alone: drawn from the fallback at 92 % of the height, on Bebas's baseline
  const Metrics m = metrics(bebas, 39);
  const VMetrics fv = vertical_metrics(bvp.face);
  // The fallback is scaled by its own ascent and descent, to 0.92 x 39 = 35.88 pixels, while
  // baseline and line height stay those of the main font.
  const float fs = 0.92f * 39.f / float(fv.ascent - fv.descent);
  LineBitmap b;
  ASSERT_TRUE(render_outline_line(embedded("Bebas Neue"), "\xE1\xBB\x87", 39, b));
  EXPECT_EQ(b.width, int(4.f + float(advance_width(bvp.face, find_glyph(bvp.face, 0x1EC7))) * fs) + 8);
  EXPECT_EQ(b.height, m.height);
  const GlyphBitmap g = glyph_bitmap(bvp, fs, 0x1EC7, 0.f);
  // An empty glyph would let the loops below pass without comparing anything.
  ASSERT_GT(g.width, 0);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) ASSERT_EQ(b.at(4 + g.x0 + x, m.baseline + g.y0 + y), g.pixels[size_t(y * g.width + x)]);

  // Ж is in neither font: Bebas's missing-glyph shape
  ASSERT_TRUE(render_outline_line(embedded("Bebas Neue"), "\xD0\x96", 39, b));
  EXPECT_EQ(b.width, int(4.f + float(advance_width(bebas.face, 0)) * m.scale) + 8);
}

TEST(GlyphCache, PhasesFollowThePenFraction) {
  // Phases are eighths of a pixel, rounded to the nearest and capped at 7: 0.0624 x 8 = 0.499
  // gives 0, 0.0626 x 8 = 0.501 gives 1, and 0.95 x 8 = 7.6 would round to 8 but stays 7.
  const std::pair<float, int> cases[] = {{0.f, 0}, {0.06f, 0}, {0.0624f, 0}, {0.0626f, 1}, {0.1f, 1},
                                         {0.5f, 4}, {0.9f, 7}, {0.95f, 7}, {0.999f, 7}};
  for (auto [f, p] : cases) EXPECT_EQ(subpixel_phase(f), p) << f;

  const LoadedFont& f = load_font(embedded("Oswald"));
  const float s = 0.03f;
  const GlyphBitmap p0 = glyph_bitmap(f, s, 'l', 0.f);
  // Read after p0 is made, so only the calls below can raise it.
  const uint64_t before = glyph_cache_stats().rasterised;
  EXPECT_EQ(glyph_bitmap(f, s, 'l', 0.06f).pixels, p0.pixels);
  EXPECT_EQ(glyph_cache_stats().rasterised, before) << "same phase, cached";
  const GlyphBitmap p4 = glyph_bitmap(f, s, 'l', 0.5f);
  EXPECT_EQ(glyph_cache_stats().rasterised, before + 1);
  EXPECT_NE(p4.pixels, p0.pixels) << "half a pixel to the right changes the coverage";
}

TEST(GlyphCache, RendersALineOnceThenReusesItsGlyphs) {
  LineBitmap first, second;
  ASSERT_TRUE(render_outline_line(embedded("Archivo Black"), "Cache me 42!", 31, first));
  const uint64_t before = glyph_cache_stats().rasterised;
  ASSERT_TRUE(render_outline_line(embedded("Archivo Black"), "Cache me 42!", 31, second));
  EXPECT_EQ(glyph_cache_stats().rasterised, before);
  EXPECT_EQ(first.pixels, second.pixels);
  EXPECT_FALSE(blank(first));
}

TEST(GlyphCache, SharedByConcurrentRenders) {
  // several instances render on their own threads; the shared caches hand out copies
  const char* texts[] = {"ID 3F2A 97%", "Caf\xC3\xA9 \xE1\xBB\x87", "Glintmask"};
  const char* fonts[] = {"Anton", "Oswald", "VT323"};
  LineBitmap want[3];
  // The reference lines are drawn before any thread starts.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(render_outline_line(embedded(fonts[i]), texts[i], 39, want[i]));
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 60; ++k) {
        const int i = (t + k) % 3;
        LineBitmap got;
        // Thread 0 empties the cache at k = 0, 20 and 40 while the others may be drawing, so their
        // glyphs can vanish between two lookups and must come out the same when drawn again.
        if (t == 0 && k % 20 == 0) clear_glyph_cache();
        if (!render_outline_line(embedded(fonts[i]), texts[i], 39, got) || got.pixels != want[i].pixels) ++mismatches;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(GlyphCache, EmptiesItselfPastTheBudget) {
  clear_glyph_cache();
  const LoadedFont& f = load_font(embedded("Anton"));
  const GlyphCacheStats start = glyph_cache_stats();
  // capitals about 2600 pixels high: a few MiB each, so the alphabet passes 48 MiB once
  size_t total = 0;
  // Counts pixels plus the fixed overhead per glyph, to compare with the budget.
  for (char c = 'A'; c <= 'Z'; ++c) total += glyph_bitmap(f, 1.3f, uint32_t(c), 0.f).pixels.size() + glyph_cache_overhead;
  ASSERT_GT(total, glyph_cache_budget);
  // Between one and two budgets the cache has to empty itself exactly once; a larger total could
  // do it twice.
  ASSERT_LT(total, 2 * glyph_cache_budget);
  const GlyphCacheStats end = glyph_cache_stats();
  EXPECT_EQ(end.clears, start.clears + 1);
  EXPECT_LT(end.bytes, total);
  EXPECT_LT(end.glyphs, 26u);
  // Drops the huge glyphs so that they do not take up the budget in later tests.
  clear_glyph_cache();
}

}  // namespace
}  // namespace text

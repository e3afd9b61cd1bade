/*
 * Turns a UTF-8 string into one coverage bitmap. The entry overload fetches the primary and
 * fallback fonts from the font cache; the other one picks a font per code point, measures the
 * line, then copies each glyph in at its pen position. Glyphs come from a second cache whose keys
 * hold the address of the loaded font, so a font has to stay put while its glyphs are cached. Each
 * cache has its own mutex.
 */
#include "text/outline_font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/platform.h"
#include "text/embedded_fonts.h"
#include "text/font_registry.h"
#include "text/utf8.h"

namespace text {

namespace {

// Lines larger than this are refused rather than allocated (a font with absurd advances).
constexpr double max_line_pixels = double(1 << 26);

// Leaves out holding the whole file or nothing: a short read clears it. A failed ftello gives -1,
// which the size test turns away, and closer shuts the file on each return path.
bool read_file(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  std::FILE* f = platform::open_for_reading(path);  // UTF-8 paths, wide-character on Windows
  if (!f) return false;
  struct Closer { std::FILE* f; ~Closer() { std::fclose(f); } } closer{f};
  if (fseeko(f, 0, SEEK_END) != 0) return false;
  const off_t size = ftello(f);
  if (size < 1 || uint64_t(size) >= max_font_file_bytes || fseeko(f, 0, SEEK_SET) != 0) return false;
  out.resize(size_t(size));
  if (std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
  return !out.empty();
}

// Entries are added but not removed, and each font sits behind its own pointer, so the references
// load_font() hands out stay valid after the lock is released.
struct FontCache {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<LoadedFont>> fonts;
};
FontCache& font_cache() {
  static FontCache cache;
  return cache;
}

// The font is identified by address alone. Whoever frees a LoadedFont made outside the font cache
// must call clear_glyph_cache() before another font can take that address, or old glyphs would be
// found for it.
struct GlyphKey {
  const LoadedFont* font;
  float scale;
  uint32_t code_point;
  int phase;
  bool operator<(const GlyphKey& o) const {
    return std::tie(font, scale, code_point, phase) < std::tie(o.font, o.scale, o.code_point, o.phase);
  }
};
struct GlyphCache {
  std::mutex mutex;
  std::map<GlyphKey, GlyphBitmap> glyphs;
  size_t bytes = 0;
  uint64_t rasterised = 0, clears = 0;
};
GlyphCache& glyph_cache() {
  static GlyphCache cache;
  return cache;
}

}  // namespace

std::string font_cache_key(const FontEntry& e) {
  if (e.data) return e.name;
  return e.path + "#" + std::to_string(e.face_index);
}

// The result is never null; failure shows as ok == false, which lets load_font() cache it like a
// success. The parsed face points into bytes, so f->bytes must not change after this, and embedded
// data must outlive the font.
std::unique_ptr<LoadedFont> load_font_uncached(const FontEntry& e) {
  auto f = std::make_unique<LoadedFont>();
  std::span<const uint8_t> bytes;
  if (e.data) {
    bytes = {e.data, e.size};
  } else if (!e.path.empty()) {
    if (!read_file(e.path, f->bytes)) return f;
    bytes = f->bytes;
  } else {
    return f;  // the pixel font has no outlines
  }
  f->ok = open_truetype(bytes, e.face_index, f->face);
  return f;
}

const LoadedFont& load_font(const FontEntry& e) {
  FontCache& c = font_cache();
  // Held through the load, so simultaneous first callers for one font wait and the file is read
  // once.
  std::lock_guard lock(c.mutex);
  std::string key = font_cache_key(e);
  auto it = c.fonts.find(key);
  if (it == c.fonts.end()) it = c.fonts.emplace(std::move(key), load_font_uncached(e)).first;
  return *it->second;
}

const FontEntry& fallback_font_entry() {
  static const FontEntry entry = [] {
    for (const EmbeddedFont& f : embedded_fonts())
      if (f.family == fallback_font_family)
        return FontEntry{std::string(f.family) + std::string(embedded_font_suffix), {}, 0, f.data, f.size};
    return FontEntry{};
  }();
  return entry;
}

// Rounds to the nearest eighth: 0.3 gives int(2.9) = 2, a shift of 0.25. The clamp covers both
// ends: 0.95 gives 8 and becomes 7, and a negative pen, whose fraction is negative because int()
// truncates towards zero, becomes 0.
int subpixel_phase(float pen_fraction) {
  const int p = int(8.f * pen_fraction + 0.5f);
  return std::clamp(p, 0, 7);
}

GlyphBitmap glyph_bitmap(const LoadedFont& font, float scale, uint32_t code_point, float pen_fraction) {
  const int phase = subpixel_phase(pen_fraction);
  GlyphCache& c = glyph_cache();
  std::lock_guard lock(c.mutex);
  const GlyphKey key{&font, scale, code_point, phase};
  if (auto it = c.glyphs.find(key); it != c.glyphs.end()) return it->second;
  // Over budget, the whole cache is dropped rather than single glyphs. The test comes before the
  // insertion, so the count may pass the budget by the glyph added last.
  if (c.bytes > glyph_cache_budget) c.glyphs.clear(), c.bytes = 0, ++c.clears;
  GlyphBitmap g;
  if (font.ok) g = rasterise_glyph(font.face, find_glyph(font.face, code_point), scale, float(phase) * 0.125f);
  // Empty bitmaps are cached too; the fixed overhead makes even a blank glyph count towards the
  // budget.
  c.bytes += g.pixels.size() + glyph_cache_overhead;
  ++c.rasterised;
  return c.glyphs.emplace(key, std::move(g)).first->second;
}

GlyphCacheStats glyph_cache_stats() {
  GlyphCache& c = glyph_cache();
  std::lock_guard lock(c.mutex);
  return {c.glyphs.size(), c.bytes, c.rasterised, c.clears};
}

// The rasterised and clears totals are kept: they run for the whole process, and clears counts
// only budget resets.
void clear_glyph_cache() {
  GlyphCache& c = glyph_cache();
  std::lock_guard lock(c.mutex);
  c.glyphs.clear();
  c.bytes = 0;
}

// A mark is set only when fallback is non-null and loaded, which is why the line renderer may
// dereference it for marked code points. A letter missing from both fonts stays with the primary
// and shows its missing-glyph shape.
std::vector<bool> fallback_marks(const LoadedFont& primary, const LoadedFont* fallback, const std::vector<uint32_t>& cps) {
  std::vector<bool> marks(cps.size(), false);
  if (!fallback || !fallback->ok || fallback == &primary) return marks;
  for (size_t j = 0; j < cps.size(); ++j)
    marks[j] = cps[j] > 127 && find_glyph(primary.face, cps[j]) == 0 && find_glyph(fallback->face, cps[j]) != 0;
  return marks;
}

bool render_outline_line(const LoadedFont& primary, const LoadedFont* fallback, std::string_view utf8_text,
                         int pixel_height, LineBitmap& out) {
  if (!primary.ok) return false;
  if (fallback && !fallback->ok) fallback = nullptr;
  const VMetrics vm = vertical_metrics(primary.face);
  if (vm.ascent - vm.descent <= 0) return false;  // no height to scale to
  const float scale = float(pixel_height) / float(vm.ascent - vm.descent);
  float fallback_scale = 0.f;
  if (fallback) {
    const VMetrics fm = vertical_metrics(fallback->face);
    if (fm.ascent - fm.descent > 0)
      fallback_scale = fallback_height_factor * float(pixel_height) / float(fm.ascent - fm.descent);
    else
      fallback = nullptr;
  }
  // With ascent 800, descent -200 and pixel_height 50 the scale is 0.05, the baseline lands on row
  // 40 + 4 = 44 and the bitmap is 50 + 8 = 58 rows high.
  const int baseline = int(float(vm.ascent) * scale) + 4;
  const int height = int(float(vm.ascent - vm.descent) * scale) + 8;

  const std::vector<uint32_t> cps = decode_utf8(utf8_text);
  const std::vector<bool> marks = fallback_marks(primary, fallback, cps);
  const size_t n = cps.size();
  std::vector<int> glyphs(n);
  std::vector<float> advances(n);
  for (size_t j = 0; j < n; ++j) glyphs[j] = find_glyph(marks[j] ? fallback->face : primary.face, cps[j]);
  float sum = 0.f;
  for (size_t j = 0; j < n; ++j) {
    const TrueTypeFont& face = marks[j] ? fallback->face : primary.face;
    const float s = marks[j] ? fallback_scale : scale;
    float a = float(advance_width(face, glyphs[j])) * s;
    // Glyph indices mean something only within their own font, so a pair is kerned only if both
    // letters come from the same one.
    if (j + 1 < n && marks[j + 1] == marks[j]) a += float(kern_advance(face, glyphs[j], glyphs[j + 1])) * s;
    advances[j] = a;
    sum += a;
  }
  // Worked out in double so that a huge sum is refused below before any conversion to int. A sum
  // of 100.6 gives 104 + 8 = 112 columns; empty text gives a blank bitmap 12 wide.
  const double w = std::max(8.0, std::trunc(4.0 + double(sum)) + 8.0);
  if (height < 1 || !(w * height <= max_line_pixels)) return false;  // also catches NaN
  LineBitmap b;
  b.width = int(w);
  b.height = height;
  b.pixels.assign(size_t(b.width) * size_t(b.height), 0);

  float pen = 4.f;
  for (size_t j = 0; j < n; ++j) {
    // Beyond this range the conversion of pen to int below could overflow.
    if (!(std::fabs(pen) < 1e9f)) break;  // only a font with absurd kerning gets here
    const LoadedFont& font = marks[j] ? *fallback : primary;
    const int whole = int(pen);
    const GlyphBitmap g = glyph_bitmap(font, marks[j] ? fallback_scale : scale, cps[j], pen - float(whole));
    const int ox = whole + g.x0, oy = baseline + g.y0;
    for (int y = std::max(0, -oy); y < g.height && oy + y < b.height; ++y) {
      const uint8_t* src = &g.pixels[size_t(y) * g.width];
      uint8_t* dst = &b.pixels[size_t(oy + y) * b.width];
      // Where neighbouring glyphs overlap, the stronger coverage wins, so nothing wraps past 255.
      // The loop bounds clip ink that falls outside the bitmap, such as a glyph reaching left of
      // column 0.
      for (int x = std::max(0, -ox); x < g.width && ox + x < b.width; ++x) dst[ox + x] = std::max(dst[ox + x], src[x]);
    }
    pen += advances[j];
  }
  out = std::move(b);
  return true;
}

// When entry is the fallback font itself, both references name the same cached object and
// fallback_marks() marks nothing.
bool render_outline_line(const FontEntry& entry, std::string_view utf8_text, int pixel_height, LineBitmap& out) {
  const LoadedFont& primary = load_font(entry);
  if (!primary.ok) return false;
  const LoadedFont& fallback = load_font(fallback_font_entry());
  return render_outline_line(primary, &fallback, utf8_text, pixel_height, out);
}

}  // namespace text

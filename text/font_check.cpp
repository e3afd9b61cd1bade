#include "text/font_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace text {

namespace {

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A byte range with bounds-checked big-endian reads; every position is relative to its start.
struct Bytes {
  const uint8_t* p;
  uint64_t n;
  bool has(uint64_t at, uint64_t len) const { return at <= n && len <= n - at; }
  uint16_t u16(uint64_t at) const { return be16(p + at); }
  uint32_t u32(uint64_t at) const { return be32(p + at); }
};

bool find_table(Bytes file, uint32_t font_start, const char* tag, TableSpan& out) {
  // the first record with the tag wins, as in stb_truetype
  const uint32_t count = file.u16(font_start + 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t rec = font_start + 12 + 16ull * i;
    if (std::memcmp(file.p + rec, tag, 4) == 0) {
      out = {file.u32(rec + 8), file.u32(rec + 12)};
      return true;
    }
  }
  out = {};
  return false;
}

// The Unicode cmap subtable stb_truetype picks, checked for every read its lookup can make.
bool check_cmap(Bytes file, TableSpan cmap_span) {
  Bytes cmap{file.p + cmap_span.offset, cmap_span.length};
  if (!cmap.has(0, 4)) return false;
  const uint32_t count = cmap.u16(2);
  if (!cmap.has(4, 8ull * count)) return false;
  uint64_t sub = 0;
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {  // the last matching record wins
    const uint64_t rec = 4 + 8ull * i;
    const uint16_t platform = cmap.u16(rec), encoding = cmap.u16(rec + 2);
    if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) sub = cmap.u32(rec + 4), found = true;
  }
  if (!found || sub == 0 || !cmap.has(sub, 2)) return false;
  const Bytes s{cmap.p + sub, cmap.n - sub};
  switch (s.u16(0)) {
    case 0:
      return s.has(0, 6) && s.u16(2) <= s.n;
    case 6:
      return s.has(0, 10) && s.has(10, 2ull * s.u16(8));
    case 12:
    case 13:
      return s.has(0, 16) && s.has(16, 12ull * s.u32(12));
    case 4: {
      if (!s.has(0, 14)) return false;
      const uint64_t segs = s.u16(6) >> 1, range = s.u16(8) >> 1, selector = s.u16(10), shift = s.u16(12) >> 1;
      // Highest segment the binary search can reach with these header values.
      uint64_t reach = shift;
      for (uint64_t k = 1; k <= selector && k <= 16; ++k) reach += range >> k;
      const uint64_t ends = 14, starts = 16 + 2 * segs, deltas = 16 + 4 * segs, offsets = 16 + 6 * segs;
      if (!s.has(ends, 2 * (reach + 1)) || !s.has(offsets, 2 * (reach + 1))) return false;
      (void)deltas;
      for (uint64_t item = 0; item <= reach; ++item) {
        const uint32_t first = s.u16(starts + 2 * item), last = s.u16(ends + 2 * item), off = s.u16(offsets + 2 * item);
        if (off == 0 || first > last) continue;
        if (!s.has(offsets + 2 * item + off + 2ull * (last - first), 2)) return false;
      }
      return true;
    }
    default:
      return false;  // no lookup for other formats
  }
}

bool check_kern(Bytes k) {
  if (!k.has(0, 10)) return false;
  if (k.u16(2) < 1 || k.u16(8) != 1) return true;  // never searched
  return k.has(0, 12) && k.has(18, 6ull * k.u16(10));
}

// Largest coverage index a coverage table can give: -1 when it gives none, -2 when it is broken.
int64_t coverage_reach(Bytes g, uint64_t at) {
  if (!g.has(at, 2)) return -2;
  const uint16_t format = g.u16(at);
  if (format != 1 && format != 2) return -1;
  if (!g.has(at, 4)) return -2;
  const uint64_t n = g.u16(at + 2);
  if (format == 1) return g.has(at + 4, 2 * n) ? int64_t(n) - 1 : -2;
  if (!g.has(at + 4, 6 * n)) return -2;
  int64_t reach = -1;
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t r = at + 4 + 6 * i;
    const int64_t first = g.u16(r), last = g.u16(r + 2), index = g.u16(r + 4);
    if (first <= last && index + last - first > reach) reach = index + last - first;
  }
  return reach;
}

bool check_class_def(Bytes g, uint64_t at) {
  if (!g.has(at, 2)) return false;
  const uint16_t format = g.u16(at);
  if (format == 1) return g.has(at, 6) && g.has(at + 6, 2ull * g.u16(at + 4));
  if (format == 2) return g.has(at, 4) && g.has(at + 4, 6ull * g.u16(at + 2));
  return true;
}

// Pair adjustments, walked the way stb_truetype walks them for any pair of glyphs.
bool check_gpos(Bytes g) {
  if (!g.has(0, 4)) return false;
  if (g.u16(0) != 1 || g.u16(2) != 0) return true;  // never searched
  if (!g.has(0, 10)) return false;
  const uint64_t list = g.u16(8);
  if (!g.has(list, 2) || !g.has(list + 2, 2ull * g.u16(list))) return false;
  for (uint64_t i = 0, lookups = g.u16(list); i < lookups; ++i) {
    const uint64_t lookup = list + g.u16(list + 2 + 2 * i);
    if (!g.has(lookup, 6)) return false;
    if (g.u16(lookup) != 2) continue;
    const uint64_t subtables = g.u16(lookup + 4);
    if (!g.has(lookup + 6, 2 * subtables)) return false;
    for (uint64_t k = 0; k < subtables; ++k) {
      const uint64_t t = lookup + g.u16(lookup + 6 + 2 * k);
      if (!g.has(t, 4)) return false;
      const int64_t reach = coverage_reach(g, t + g.u16(t + 2));
      if (reach == -2) return false;
      if (reach == -1) continue;
      const uint16_t format = g.u16(t);
      if (format != 1 && format != 2) continue;
      if (!g.has(t, 8)) return false;
      if (g.u16(t + 4) != 4 || g.u16(t + 6) != 0) continue;
      if (format == 1) {
        if (!g.has(t, 10) || !g.has(t + 10, 2 * uint64_t(reach + 1))) return false;
        const int64_t sets = g.u16(t + 8);
        for (int64_t ci = 0; ci <= reach; ++ci) {
          const uint64_t set = t + g.u16(t + 10 + 2 * ci);
          if (!g.has(set, 2)) return false;
          if (ci < sets && !g.has(set + 2, 4ull * g.u16(set))) return false;
        }
      } else {
        if (!g.has(t, 16)) return false;
        if (!check_class_def(g, t + g.u16(t + 8)) || !check_class_def(g, t + g.u16(t + 10))) return false;
        if (!g.has(t + 16, 2ull * g.u16(t + 12) * g.u16(t + 14))) return false;
      }
    }
  }
  return true;
}

struct GlyphWalk {
  Bytes file;
  const SfntTables& t;
  int budget = 256;     // components
  uint64_t points = 0;  // outline points met so far, components expanded
};

// Checks one glyph as stb_truetype will read it; `extent` receives the largest absolute coordinate
// of its outline points, so that composites can tell whether their transforms stay in 16 bits.
bool check_glyph(GlyphWalk& w, uint32_t glyph, int depth, float& extent) {
  const SfntTables& t = w.t;
  extent = 0;
  if (glyph >= t.num_glyphs) return true;  // stb_truetype draws nothing for it
  uint64_t g1, g2;
  const uint8_t* loca = w.file.p + t.loca.offset;
  if (t.loca_format == 0)
    g1 = 2ull * be16(loca + 2 * glyph), g2 = 2ull * be16(loca + 2 * glyph + 2);
  else
    g1 = be32(loca + 4 * glyph), g2 = be32(loca + 4 * glyph + 4);
  if (g1 == g2) return true;
  if (g1 > g2 || g2 > t.glyf.length) return false;
  const Bytes g{w.file.p + t.glyf.offset + g1, g2 - g1};
  if (!g.has(0, 10)) return false;
  const int contours = int16_t(g.u16(0));
  if (contours == 0) return true;
  if (contours > 0) {
    const uint64_t ends = 10, nc = uint64_t(contours);
    if (!g.has(ends, 2 * nc + 2)) return false;
    const uint64_t points = 1 + uint64_t(g.u16(ends + 2 * nc - 2));
    // stb_truetype copies the points gathered so far for every component it adds: the total bounds
    // both its memory and its quadratic copying.
    w.points += points;
    if (w.points > max_glyph_points) return false;
    uint64_t at = ends + 2 * nc + 2 + g.u16(ends + 2 * nc);
    std::vector<uint8_t> flags(points);
    uint8_t f = 0, repeat = 0;
    for (uint64_t i = 0; i < points; ++i) {
      if (repeat == 0) {
        if (!g.has(at, 1)) return false;
        f = g.p[at++];
        if (f & 8) {
          if (!g.has(at, 1)) return false;
          repeat = g.p[at++];
        }
      } else {
        --repeat;
      }
      flags[i] = f;
    }
    uint64_t coords = 0;
    for (uint8_t fl : flags) coords += (fl & 2 ? 1 : fl & 16 ? 0 : 2) + (fl & 4 ? 1 : fl & 32 ? 0 : 2);
    if (!g.has(at, coords)) return false;
    // Coordinates as stb_truetype accumulates them (32-bit sums kept as 16-bit vertices): all x
    // deltas first, then all y deltas.
    for (int axis = 0; axis < 2; ++axis) {
      const uint8_t shortBit = axis ? 4 : 2, sameBit = axis ? 32 : 16;
      int32_t v = 0;
      for (uint8_t fl : flags) {
        if (fl & shortBit) {
          const int32_t d = g.p[at++];
          v += fl & sameBit ? d : -d;
        } else if (!(fl & sameBit)) {
          v += int16_t(g.u16(at));
          at += 2;
        }
        extent = std::max(extent, std::abs(float(int16_t(v))));
      }
    }
    // Contour starts as stb_truetype finds them: it reads one point past a contour that starts
    // off the curve, and sizes its vertex buffer for at most one start per contour.
    uint64_t next = 0, starts = 0;
    for (uint64_t i = 0; i < points; ++i) {
      if (i != next) continue;
      if (++starts > nc) return false;
      if (!(flags[i] & 1)) {
        if (i + 1 >= points) return false;
        if (flags[i + 1] & 1) ++i;
      }
      next = 1 + uint64_t(g.u16(ends + 2 * (starts - 1)));
    }
    return true;
  }
  // composite: components with x/y offsets and optional scales
  if (depth >= 6) return false;
  uint64_t at = 10;
  for (bool more = true; more;) {
    if (!g.has(at, 4)) return false;
    const uint16_t flags = g.u16(at), component = g.u16(at + 2);
    at += 4;
    if (!(flags & 2)) return false;  // point matching is not supported
    const uint64_t args = at;
    at += flags & 1 ? 4 : 2;
    const uint64_t scales = at;
    at += flags & 8 ? 2 : flags & 64 ? 4 : flags & 128 ? 8 : 0;
    if (!g.has(0, at)) return false;
    float child = 0;
    if (--w.budget < 0 || !check_glyph(w, component, depth + 1, child)) return false;
    // The component's points as stb_truetype transforms them, converted back to 16 bits: they
    // must fit, or the conversion is undefined.
    const float dx = flags & 1 ? int16_t(g.u16(args)) : int8_t(g.p[args]);
    const float dy = flags & 1 ? int16_t(g.u16(args + 2)) : int8_t(g.p[args + 1]);
    float m[4] = {1, 0, 0, 1};
    const auto f2dot14 = [&](uint64_t o) { return int16_t(g.u16(o)) / 16384.0f; };
    if (flags & 8) m[0] = m[3] = f2dot14(scales);
    else if (flags & 64) m[0] = f2dot14(scales), m[3] = f2dot14(scales + 2);
    else if (flags & 128) m[0] = f2dot14(scales), m[1] = f2dot14(scales + 2), m[2] = f2dot14(scales + 4), m[3] = f2dot14(scales + 6);
    const float sx = std::sqrt(m[0] * m[0] + m[1] * m[1]), sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
    const float ex = sx * ((std::abs(m[0]) + std::abs(m[2])) * child + std::abs(dx));
    const float ey = sy * ((std::abs(m[1]) + std::abs(m[3])) * child + std::abs(dy));
    if (ex > 32767.f || ey > 32767.f) return false;
    extent = std::max({extent, ex, ey});
    more = flags & 32;
  }
  return true;
}

}  // namespace

int64_t font_offset_for_index(std::span<const uint8_t> data, int index) {
  const Bytes f{data.data(), data.size()};
  if (index < 0 || !f.has(0, 4)) return -1;
  const uint8_t* p = f.p;
  const bool single = std::memcmp(p, "1\0\0\0", 4) == 0 || std::memcmp(p, "typ1", 4) == 0 ||
                      std::memcmp(p, "OTTO", 4) == 0 || std::memcmp(p, "\0\1\0\0", 4) == 0 ||
                      std::memcmp(p, "true", 4) == 0;
  if (single) return index == 0 ? 0 : -1;
  if (std::memcmp(p, "ttcf", 4) != 0 || !f.has(0, 12)) return -1;
  const uint32_t version = f.u32(4);
  if (version != 0x00010000 && version != 0x00020000) return -1;
  const int32_t fonts = int32_t(f.u32(8));
  if (index >= fonts || !f.has(12 + 4ull * uint64_t(index), 4)) return -1;
  return f.u32(12 + 4ull * uint64_t(index));
}

bool check_font_tables(std::span<const uint8_t> data, uint32_t start, SfntTables& out) {
  out = {};
  const Bytes f{data.data(), data.size()};
  if (!f.has(start, 12) || !f.has(start + 12ull, 16ull * f.u16(start + 4))) return false;
  out.font_start = start;
  TableSpan cmap, head, hhea, hmtx, maxp, kern, gpos;
  const auto inside = [&](const TableSpan& s) { return s.offset != 0 && f.has(s.offset, s.length); };
  if (!find_table(f, start, "cmap", cmap) || !inside(cmap)) return false;
  if (!find_table(f, start, "head", head) || !inside(head) || head.length < 54) return false;
  if (!find_table(f, start, "hhea", hhea) || !inside(hhea) || hhea.length < 36) return false;
  if (!find_table(f, start, "hmtx", hmtx) || !inside(hmtx)) return false;
  if (!find_table(f, start, "maxp", maxp) || !inside(maxp) || maxp.length < 6) return false;
  out.num_glyphs = f.u16(maxp.offset + 4);
  if (out.num_glyphs == 0) return false;

  // horizontal metrics of every glyph below num_glyphs
  const uint64_t metrics = f.u16(hhea.offset + 34), glyphs = out.num_glyphs;
  if (metrics == 0) return false;
  const uint64_t need = glyphs <= metrics ? 4 * glyphs : 4 * metrics + 2 * (glyphs - metrics);
  if (hmtx.length < need) return false;

  if (find_table(f, start, "glyf", out.glyf)) {
    if (!inside(out.glyf)) return false;
    if (!find_table(f, start, "loca", out.loca) || !inside(out.loca)) return false;
    out.loca_format = f.u16(head.offset + 50);
    if (out.loca_format > 1) return false;
    if (out.loca.length < (glyphs + 1) * (out.loca_format ? 4 : 2)) return false;
  } else {
    out.glyf = {};
    if (!find_table(f, start, "CFF ", out.cff) || !inside(out.cff)) return false;
  }
  if (!check_cmap(f, cmap)) return false;

  if (find_table(f, start, "kern", kern)) {
    if (!inside(kern)) return false;
    out.kern_usable = check_kern({f.p + kern.offset, kern.length});
  }
  if (find_table(f, start, "GPOS", gpos)) {
    if (!inside(gpos)) return false;
    out.gpos_usable = check_gpos({f.p + gpos.offset, gpos.length});
  }
  return true;
}

bool check_glyph_outline(std::span<const uint8_t> file, const SfntTables& t, uint32_t glyph, uint64_t* points) {
  if (!t.glyf.present()) return true;  // CFF outlines are read through bounded buffers
  GlyphWalk w{{file.data(), file.size()}, t};
  float extent = 0;
  const bool ok = check_glyph(w, glyph, 0, extent);
  if (points) *points = w.points;
  return ok;
}

}  // namespace text

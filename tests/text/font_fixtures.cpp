/*
 * Builds small font files in memory, byte by byte, and puts them on disk where a test needs real
 * files. Table builders feed sfnt, which writes the directory; outline_font adds the common tables
 * around the outlines that cff_fan_out_font and composite_font generate. Numbers are big-endian,
 * and the directory's checksum fields stay zero. TempTree owns a directory for the written files
 * and deletes it when destroyed.
 */
#include "font_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include "text/embedded_fonts.h"

namespace text::fixtures {

namespace fs = std::filesystem;

// Overwrites bytes in place, so the buffer must already reach past the value. append_be16 is the
// one that grows it.
void put_be16(Bytes& b, size_t at, uint16_t v) { b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v); }
void put_be32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
static uint32_t be32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Expects well-formed UTF-8, since following bytes are read unchecked. For example C3 A9 gives (3
// << 6) | 0x29 = 0xE9, stored as 00 E9.
static Bytes utf16be(const std::string& s) {  // BMP only, enough for test names
  Bytes out;
  for (size_t i = 0; i < s.size();) {
    uint32_t c = uint8_t(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    if (n == 2) c = (c & 0x1F) << 6 | (uint8_t(s[i + 1]) & 0x3F);
    if (n == 3) c = (c & 0x0F) << 12 | (uint8_t(s[i + 1]) & 0x3F) << 6 | (uint8_t(s[i + 2]) & 0x3F);
    out.push_back(uint8_t(c >> 8)), out.push_back(uint8_t(c));
    i += size_t(n);
  }
  return out;
}

Bytes name_table(const std::vector<NameRecord>& records) {
  Bytes storage;
  Bytes t(6 + 12 * records.size(), 0);
  put_be16(t, 2, uint16_t(records.size()));
  // At this point the table holds just the header and records, so its size is where the strings
  // will start: 30 for two records.
  put_be16(t, 4, uint16_t(t.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    const NameRecord& r = records[i];
    // Platform 1 strings are stored byte for byte, the others as UTF-16.
    Bytes s = r.platform == 1 ? Bytes(r.text.begin(), r.text.end()) : utf16be(r.text);
    const size_t at = 6 + 12 * i;
    put_be16(t, at, r.platform), put_be16(t, at + 2, r.encoding), put_be16(t, at + 4, r.language);
    put_be16(t, at + 6, r.id), put_be16(t, at + 8, uint16_t(s.size())), put_be16(t, at + 10, uint16_t(storage.size()));
    storage.insert(storage.end(), s.begin(), s.end());
  }
  t.insert(t.end(), storage.begin(), storage.end());
  return t;
}

Bytes sfnt(const std::vector<std::pair<std::string, Bytes>>& tables) {
  Bytes f(12 + 16 * tables.size(), 0);
  put_be32(f, 0, 0x00010000);
  put_be16(f, 4, uint16_t(tables.size()));
  for (size_t i = 0; i < tables.size(); ++i) {
    const auto& [tag, data] = tables[i];
    const size_t rec = 12 + 16 * i;
    std::memcpy(&f[rec], tag.data(), 4);
    // Each table is appended at the current end, so that end is its offset. The length recorded
    // next leaves out the padding.
    put_be32(f, rec + 8, uint32_t(f.size()));
    put_be32(f, rec + 12, uint32_t(data.size()));
    f.insert(f.end(), data.begin(), data.end());
    // Rounds up to a multiple of four so that the next table starts aligned: 45 becomes 48.
    f.resize((f.size() + 3) & ~size_t(3), 0);
  }
  return f;
}

Bytes named_font(const std::string& family, const std::string& style) {
  return sfnt({{"name", name_table({{3, 1, 0x0409, 1, family}, {3, 1, 0x0409, 2, style}})}});
}

static void append_be16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }

Bytes outline_font(const std::string& family, uint16_t num_glyphs, uint16_t letter_glyph,
                   const std::vector<std::pair<std::string, Bytes>>& outlines) {
  // One full metric of 4 bytes is followed by a 2-byte bearing for each further glyph, so 3 glyphs
  // take 8 bytes. num_glyphs must be at least 1.
  Bytes head(54, 0), hhea(36, 0), maxp(6, 0), hmtx(4 + 2 * size_t(num_glyphs - 1), 0), cmap(12, 0);
  // The last value selects 4-byte loca entries, which composite_font relies on.
  put_be32(head, 0, 0x00010000), put_be32(head, 12, 0x5F0F3CF5), put_be16(head, 18, 1000), put_be16(head, 50, 1);
  put_be32(hhea, 0, 0x00010000), put_be16(hhea, 4, 800), put_be16(hhea, 6, uint16_t(-200)), put_be16(hhea, 34, 1);
  put_be32(maxp, 0, 0x00005000), put_be16(maxp, 4, num_glyphs);
  put_be16(hmtx, 0, 600);
  put_be16(cmap, 2, 1), put_be16(cmap, 4, 3), put_be16(cmap, 6, 1), put_be32(cmap, 8, 12);
  // format 6: codes 32..126, the space without outline
  append_be16(cmap, 6), append_be16(cmap, 10 + 2 * 95), append_be16(cmap, 0), append_be16(cmap, 32), append_be16(cmap, 95);
  // All 94 codes after the space share one glyph, so any printable text draws the outline under
  // test.
  for (int c = 32; c < 127; ++c) append_be16(cmap, c == 32 ? 0 : letter_glyph);
  std::vector<std::pair<std::string, Bytes>> tables = {
      {"name", name_table({{3, 1, 0x0409, 1, family}, {3, 1, 0x0409, 2, "Regular"}})},
      {"cmap", cmap}, {"head", head}, {"hhea", hhea}, {"maxp", maxp}, {"hmtx", hmtx}};
  tables.insert(tables.end(), outlines.begin(), outlines.end());
  return sfnt(tables);
}

// A CFF INDEX of the items.
static Bytes cff_index(const std::vector<Bytes>& items) {
  Bytes out;
  append_be16(out, uint16_t(items.size()));
  // An empty INDEX consists of the count alone, without offset size or offsets.
  if (items.empty()) return out;
  // Offsets in an INDEX start at 1. Items of 3 and 5 bytes give 1, 4 and 9, and the last one
  // decides how many bytes each offset takes.
  uint32_t end = 1;
  for (const Bytes& i : items) end += uint32_t(i.size());
  const int size = end < 0x100 ? 1 : end < 0x10000 ? 2 : end < 0x1000000 ? 3 : 4;
  out.push_back(uint8_t(size));
  uint32_t at = 1;
  auto offset = [&](uint32_t v) { for (int k = size - 1; k >= 0; --k) out.push_back(uint8_t(v >> (8 * k))); };
  offset(at);
  for (const Bytes& i : items) offset(at += uint32_t(i.size()));
  for (const Bytes& i : items) out.insert(out.end(), i.begin(), i.end());
  return out;
}

// The letter calls subroutine 0, and each level calls the next fan_out times until the last one
// draws a square. With fan_out 10 and levels 3, a tiny font asks for 10 * 10 * 10 = 1000 squares.
Bytes cff_fan_out_font(const std::string& family, int fan_out, int levels) {
  // operand bytes 32 + k call global subroutine k (bias 107 for fewer than 1240 subroutines)
  const auto calls = [&](int subr) {
    Bytes b;
    // A one-byte operand v means v - 139; adding the bias gives v - 32, so byte 35 calls
    // subroutine 3. This form ends at byte 246, which limits subr to 214.
    for (int i = 0; i < fan_out; ++i) b.push_back(uint8_t(32 + subr)), b.push_back(0x1D);
    return b;
  };
  std::vector<Bytes> gsubrs;
  for (int level = 1; level < levels; ++level) {
    Bytes s = calls(level);
    s.push_back(0x0B);  // return
    gsubrs.push_back(s);
  }
  // 0 0 rmoveto, 500 0 rlineto, 0 500 rlineto, -500 0 rlineto, return
  gsubrs.push_back({139, 139, 0x15, 248, 136, 139, 0x05, 139, 248, 136, 0x05, 252, 136, 139, 0x05, 0x0B});
  Bytes letter = calls(0);
  letter.push_back(0x0E);  // endchar
  const Bytes notdef = {0x0E};
  const Bytes names = cff_index({Bytes(family.begin(), family.end())});
  const Bytes strings = cff_index({}), globals = cff_index(gsubrs);
  const size_t top_dict_index = 2 + 1 + 2 + 6;  // one dict: a 5-byte integer and operator 17
  // The offset counts from the start of the CFF data and must match the order in which the parts
  // are joined below. The dictionary always uses the five-byte integer form, so its size is known
  // before the offset is.
  const uint32_t charstrings = uint32_t(4 + names.size() + top_dict_index + strings.size() + globals.size());
  Bytes top = {29, 0, 0, 0, 0, 17};
  put_be32(top, 1, charstrings);
  Bytes cff = {1, 0, 4, 1};
  for (const Bytes& part : {names, cff_index({top}), strings, globals, cff_index({notdef, letter})})
    cff.insert(cff.end(), part.begin(), part.end());
  return outline_font(family, 2, 1, {{"CFF ", cff}});
}

// Needs at least 4 points and 1 component. The work to draw glyph 2 grows with components times
// points, while the file stays small.
Bytes composite_font(const std::string& family, int components, int points) {
  // glyph 1: one contour, on-curve points (0,0) (500,0) (500,500) (0,500), then the last repeated
  Bytes simple;
  append_be16(simple, 1);
  for (int v : {0, 0, 500, 500}) append_be16(simple, uint16_t(v));
  append_be16(simple, uint16_t(points - 1)), append_be16(simple, 0);
  // All three flags mark an on-curve point. The first repeats both coordinates and needs no delta
  // bytes; the other two take a 16-bit delta in x or in y.
  const uint8_t same = 0x31, x_word = 0x21, y_word = 0x11;
  simple.insert(simple.end(), {same, x_word, y_word, x_word});
  // One flag with the repeat bit and a count byte covers up to 256 points. With 300 points, 296
  // remain after the corners and become runs of 256 and 40.
  for (int left = points - 4; left > 0; left -= 256) {
    const int n = std::min(left, 256);
    if (n == 1) simple.push_back(same);
    else simple.insert(simple.end(), {uint8_t(same | 8), uint8_t(n - 1)});
  }
  // The x deltas of all points come before the y deltas, and the repeated points add none.
  append_be16(simple, 500), append_be16(simple, uint16_t(-500));  // x deltas
  append_be16(simple, 500);                                        // y delta
  // glyph 2: the components, each at offset (0, 0)
  Bytes composite;
  // A negative contour count marks a composite glyph.
  append_be16(composite, uint16_t(-1));
  for (int v : {0, 0, 500, 500}) append_be16(composite, uint16_t(v));
  for (int i = 0; i < components; ++i) {
    // 0x0002 makes the two argument bytes an offset; 0x0020 announces another component and must
    // be missing on the last.
    append_be16(composite, uint16_t(0x0002 | (i + 1 < components ? 0x0020 : 0)));
    append_be16(composite, 1);
    composite.insert(composite.end(), {0, 0});
  }
  Bytes glyf = simple, loca(16, 0);
  glyf.resize((glyf.size() + 3) & ~size_t(3), 0);
  // The loca entries become 0, 0, the padded size of glyph 1 and the total. The two equal entries
  // leave glyph 0 empty.
  put_be32(loca, 8, uint32_t(glyf.size()));
  glyf.insert(glyf.end(), composite.begin(), composite.end());
  put_be32(loca, 12, uint32_t(glyf.size()));
  put_be32(loca, 4, 0);
  return outline_font(family, 3, 2, {{"glyf", glyf}, {"loca", loca}});
}

Bytes collection(const std::vector<Bytes>& fonts) {
  Bytes c(12 + 4 * fonts.size(), 0);
  std::memcpy(c.data(), "ttcf", 4);
  put_be32(c, 4, 0x00010000);
  put_be32(c, 8, uint32_t(fonts.size()));
  for (size_t i = 0; i < fonts.size(); ++i) {
    const uint32_t base = uint32_t(c.size());
    put_be32(c, 12 + 4 * i, base);
    Bytes f = fonts[i];
    const uint32_t tables = uint32_t(f[4]) << 8 | f[5];
    // Table offsets in a collection count from the start of the whole file, so each is moved by
    // the font's position. With two fonts the first sits at 20, and its table at 28 moves to 48.
    for (uint32_t k = 0; k < tables; ++k) put_be32(f, 12 + 16 * k + 8, be32(f, 12 + 16 * k + 8) + base);
    c.insert(c.end(), f.begin(), f.end());
    c.resize((c.size() + 3) & ~size_t(3), 0);
  }
  return c;
}

Bytes embedded_font(std::string_view family) {
  for (const EmbeddedFont& f : embedded_fonts())
    if (f.family == family) return Bytes(f.data, f.data + f.size);
  throw std::runtime_error("no embedded font " + std::string(family));
}

// The offset is returned as stored, hence relative to the file even when start points into a
// collection. A missing table gives {0, 0}.
std::pair<uint32_t, uint32_t> find_table(const Bytes& font, const char* tag, uint32_t start) {
  const uint32_t tables = uint32_t(font[start + 4]) << 8 | font[start + 5];
  for (uint32_t k = 0; k < tables; ++k) {
    const size_t rec = start + 12 + 16 * k;
    if (std::memcmp(&font[rec], tag, 4) == 0) return {be32(font, rec + 8), be32(font, rec + 12)};
  }
  return {0, 0};
}

void write_file(const fs::path& path, std::span<const uint8_t> bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

TempTree::TempTree() {
  std::random_device rd;
  root_ = fs::temp_directory_path() / ("glintmask-text-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(root_);
}

TempTree::~TempTree() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(root_, ec);
}

fs::path TempTree::add(const std::string& relative, std::span<const uint8_t> bytes) const {
  // The path must be relative, because an absolute one would replace root_ and land outside the
  // tree.
  fs::path p = root_ / relative;
  write_file(p, bytes);
  return p;
}

}  // namespace text::fixtures

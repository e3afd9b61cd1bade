/*
 * Turns a font file into list entries by reading only small pieces of it through a ByteSource.
 * read_font_file_names finds where each face starts, reads that face's table directory and then
 * its name table, and passes the bytes to entry_name_from_name_table, which picks the best family
 * and style strings. Multi-byte numbers are read as big-endian. A face that fails a check is
 * skipped and the remaining faces are still tried.
 */
#include "text/font_names.h"

#include <cstring>

namespace text {

namespace {
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void append_utf8(std::string& s, uint32_t c) {
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | c >> 6), s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xE0 | c >> 12), s += char(0x80 | (c >> 6 & 0x3F)), s += char(0x80 | (c & 0x3F));
  }
}
}  // namespace

bool MemorySource::read(uint64_t offset, void* dst, size_t n) {
  // Subtracting after the first test avoids the sum offset + n, which could wrap round for a huge
  // offset.
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  if (n) std::memcpy(dst, bytes_.data() + offset, n);
  return true;
}

std::string entry_name_from_name_table(std::span<const uint8_t> t) {
  const size_t len = t.size();
  if (len <= 17) return {};
  const uint8_t* p = t.data();
  const uint32_t count = be16(p + 2), storage = be16(p + 4);
  if (count < 1) return {};
  // name ids 1 family, 2 subfamily, 16 typographic family, 17 typographic subfamily
  std::string best[4];
  int best_score[4] = {0, 0, 0, 0};
  for (uint32_t i = 0; i < count && 6 + 12 * (i + 1) <= len; ++i) {
    const uint8_t* r = p + 6 + 12 * i;
    const uint16_t platform = be16(r), encoding = be16(r + 2), language = be16(r + 4), id = be16(r + 6);
    const uint32_t slen = be16(r + 8), soff = storage + be16(r + 10);
    int slot = id == 1 ? 0 : id == 2 ? 1 : id == 16 ? 2 : id == 17 ? 3 : -1;
    // Comparing slen with what is left after soff keeps the string inside the table; a record that
    // points outside is passed over and the others still count.
    if (slot < 0 || soff > len || slen > len - soff) continue;
    const uint8_t* s = p + soff;
    std::string str;
    int score;
    if (platform == 0 || platform == 3) {
      if (slen >= 2)
        for (uint32_t k = 0; k + 1 < slen; k += 2) append_utf8(str, be16(s + k));
      score = platform == 3 && language == 0x0409 ? 3 : 2;
    } else if (platform == 1 && encoding == 0) {
      for (uint32_t k = 0; k < slen; ++k) str += s[k] >= 128 ? '?' : char(s[k]);
      score = 1;
    } else {
      continue;
    }
    // Strictly greater, so the first of equally scored records stays: a US English Windows name
    // (3) replaces a Mac Roman one (1), but a second 3 changes nothing.
    if (!str.empty() && score > best_score[slot]) best[slot] = std::move(str), best_score[slot] = score;
  }
  // Family and style fall back separately: id 16 "Foo" and id 2 "Bold" without an id 17 give "Foo
  // Bold".
  const std::string& family = !best[2].empty() ? best[2] : best[0];
  const std::string& style = !best[3].empty() ? best[3] : best[1];
  if (family.empty() || family[0] == '.') return {};
  if (style.empty() || style == "Regular" || style == "Book") return family;
  return family + " " + style;
}

void read_font_file_names(ByteSource& src, const std::string& path, std::vector<FontEntry>& out) {
  uint8_t head[12];
  if (!src.read(0, head, 12)) return;
  std::vector<uint32_t> offsets;
  if (std::memcmp(head, "ttcf", 4) == 0) {
    uint32_t n = be32(head + 8);
    if (n > uint32_t(max_fonts_per_collection)) n = max_fonts_per_collection;
    uint8_t raw[4 * max_fonts_per_collection];
    if (!src.read(12, raw, 4 * n)) return;
    for (uint32_t i = 0; i < n; ++i) offsets.push_back(be32(raw + 4 * i));
  } else {
    offsets.push_back(0);
  }
  std::vector<uint8_t> records, table;
  // Skipped faces still advance the index, so it stays the position inside the collection: if face
  // 0 is broken, the first entry carries 1.
  for (size_t face = 0; face < offsets.size(); ++face) {
    const uint64_t at = offsets[face];
    uint8_t dir[12];
    if (!src.read(at, dir, 12)) continue;
    const int tables = be16(dir + 4);
    if (tables < 1 || tables > max_font_tables) continue;
    records.resize(size_t(tables) * 16);
    if (!src.read(at + 12, records.data(), records.size())) continue;
    const uint8_t* name = nullptr;
    for (int i = 0; i < tables; ++i)
      if (std::memcmp(&records[size_t(i) * 16], "name", 4) == 0) name = &records[size_t(i) * 16];
    if (!name) continue;
    const uint32_t length = be32(name + 12);
    if (length < 1 || length > max_name_table_bytes) continue;
    table.resize(length);
    if (!src.read(be32(name + 8), table.data(), length)) continue;
    std::string entry = entry_name_from_name_table(table);
    if (entry.empty()) continue;
    out.push_back(FontEntry{std::move(entry), path, int32_t(face), nullptr, 0});
  }
}

}  // namespace text

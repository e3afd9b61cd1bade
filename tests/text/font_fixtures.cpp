#include "font_fixtures.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include "text/embedded_fonts.h"

namespace text::fixtures {

namespace fs = std::filesystem;

void put_be16(Bytes& b, size_t at, uint16_t v) { b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v); }
void put_be32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
static uint32_t be32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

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
  put_be16(t, 4, uint16_t(t.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    const NameRecord& r = records[i];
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
    put_be32(f, rec + 8, uint32_t(f.size()));
    put_be32(f, rec + 12, uint32_t(data.size()));
    f.insert(f.end(), data.begin(), data.end());
    f.resize((f.size() + 3) & ~size_t(3), 0);
  }
  return f;
}

Bytes named_font(const std::string& family, const std::string& style) {
  return sfnt({{"name", name_table({{3, 1, 0x0409, 1, family}, {3, 1, 0x0409, 2, style}})}});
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
  fs::remove_all(root_, ec);
}

fs::path TempTree::add(const std::string& relative, std::span<const uint8_t> bytes) const {
  fs::path p = root_ / relative;
  write_file(p, bytes);
  return p;
}

}  // namespace text::fixtures

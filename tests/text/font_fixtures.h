// Small font files for tests: synthetic fonts holding only a name table, collections built from
// whole fonts, the embedded fonts' bytes, and a temporary folder tree to scan.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace text::fixtures {

using Bytes = std::vector<uint8_t>;

struct NameRecord {
  uint16_t platform, encoding, language, id;
  std::string text;  // UTF-8; stored as UTF-16BE for platforms 0 and 3, as raw bytes for 1
};

Bytes name_table(const std::vector<NameRecord>& records);
// An sfnt (version 1.0) with the given tables, in order, each 4-byte aligned.
Bytes sfnt(const std::vector<std::pair<std::string, Bytes>>& tables);
// An sfnt whose only table names it family / style (Windows, English US).
Bytes named_font(const std::string& family, const std::string& style = "Regular");
// A "ttcf" collection of whole fonts, their table offsets moved to where each font lands.
Bytes collection(const std::vector<Bytes>& fonts);
// The embedded font file of a family ("Anton", "Be Vietnam Pro Black", ...).
Bytes embedded_font(std::string_view family);

// A font with outlines in which every printable ASCII character but the space is glyph
// `letter_glyph`: name (family, Regular), cmap, head, hhea, maxp, hmtx and the outline tables given
// ("glyf" with "loca" in long offsets, or "CFF ").
Bytes outline_font(const std::string& family, uint16_t num_glyphs, uint16_t letter_glyph,
                   const std::vector<std::pair<std::string, Bytes>>& outlines);
// CFF outlines whose letter glyph calls a global subroutine `fan_out` times, each of which calls
// the next one `fan_out` times, `levels` levels deep; the last draws a 500-unit square.
Bytes cff_fan_out_font(const std::string& family, int fan_out, int levels);
// TrueType outlines whose letter glyph is a composite of `components` copies of one simple glyph
// of `points` points (a 500-unit square, then points repeating its corner).
Bytes composite_font(const std::string& family, int components, int points);

// Table record lookup in an sfnt at font_start: {offset, length} or {0, 0}.
std::pair<uint32_t, uint32_t> find_table(const Bytes& font, const char* tag, uint32_t font_start = 0);
void put_be16(Bytes& b, size_t at, uint16_t v);
void put_be32(Bytes& b, size_t at, uint32_t v);

void write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path add(const std::string& relative, std::span<const uint8_t> bytes) const;

 private:
  std::filesystem::path root_;
};

}  // namespace text::fixtures

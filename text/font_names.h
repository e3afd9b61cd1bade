// Reads the names of the fonts in one font file (TrueType, OpenType or a collection) from its
// header, table directory and name table only, never the whole file.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "text/font_entry.h"

namespace text {

// Random-access byte source: a file on disk, or memory in tests and fuzzing.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads exactly n bytes at offset into dst; false when they are not all there.
  virtual bool read(uint64_t offset, void* dst, size_t n) = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool read(uint64_t offset, void* dst, size_t n) override;

 private:
  std::span<const uint8_t> bytes_;
};

inline constexpr int max_fonts_per_collection = 8;
inline constexpr uint32_t max_name_table_bytes = 1u << 20;
inline constexpr int max_font_tables = 80;

// The entry name ("Family" or "Family Style") a name table gives, or "" when the font has no
// usable family or a hidden one (starting with ".").
std::string entry_name_from_name_table(std::span<const uint8_t> table);

// Appends one entry {name, path, face index} per named font in the file. Broken fonts are skipped.
void read_font_file_names(ByteSource& src, const std::string& path, std::vector<FontEntry>& out);

}  // namespace text

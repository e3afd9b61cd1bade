// Fuzzes the font-folder scanner's reading of one font file: header, collection offsets, table
// directory and name table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/font_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<text::FontEntry> found;
  text::MemorySource src({data, size});
  text::read_font_file_names(src, "fuzz.ttf", found);
  for (const text::FontEntry& e : found)
    if (e.name.empty() || e.name[0] == '.') __builtin_trap();
  // the input taken as a bare name table as well
  text::entry_name_from_name_table({data, size});
  return 0;
}

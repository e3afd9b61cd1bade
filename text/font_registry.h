// The process-wide, ordered list of fonts text can be drawn with: "Built-in Pixel", the eight
// embedded fonts, then the installed fonts sorted by name. Built once, immutable afterwards, so a
// Font option index stays valid for the life of the process.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "text/font_entry.h"

namespace text {

inline constexpr size_t max_registry_entries = 700;
inline constexpr size_t max_collected_fonts = 4000;
inline constexpr int max_scan_depth = 4;
inline constexpr uint64_t max_font_file_bytes = 64ull << 20;
inline constexpr const char* pixel_font_name = "Built-in Pixel";

class FontRegistry {
 public:
  size_t count() const { return entries_.size(); }
  // Callers clamp a selected index to 0 .. count() - 1 first.
  const FontEntry& entry(size_t index) const { return entries_[index]; }
  const std::vector<FontEntry>& entries() const { return entries_; }

  // The pixel font and the embedded fonts, then the fonts found in the folders (scanned in
  // order into one list), sorted by name, first of equal names kept, none named like a built-in
  // font, at most 700 entries in all.
  static FontRegistry build(const std::vector<std::string>& font_folders);

 private:
  std::vector<FontEntry> entries_;
};

// The shared registry, built from the system's and the user's font folders on first call.
// Concurrent first callers wait for one build.
const FontRegistry& font_registry();

// Collects the fonts of one folder and its subfolders (depth 0 for a root) into found. Stops at
// depth 4 and once more than 4000 fonts are collected (checked per folder).
void scan_font_folder(const std::string& folder, std::vector<FontEntry>& found, int depth = 0);

// Collects the fonts of one .ttf/.otf/.ttc regular file of at most 64 MiB; anything else with a
// font's name (a FIFO, a device, a socket, also behind a symbolic link) is skipped without blocking.
void scan_font_file(const std::string& path, std::vector<FontEntry>& found);

}  // namespace text

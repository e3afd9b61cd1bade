/*
 * Builds the font list: the pixel font, then the embedded fonts, then installed fonts in name
 * order. font_registry gathers the system and user folders for build, which walks them with
 * scan_font_folder; files with a font extension go on to scan_font_file, where a FileSource feeds
 * the name reader. Found fonts collect in one shared vector before they are sorted, thinned and
 * capped.
 */
#include "text/font_registry.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/platform.h"
#include "text/embedded_fonts.h"
#include "text/font_names.h"

namespace text {

namespace {

class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* f) : f_(f) {}
  bool read(uint64_t offset, void* dst, size_t n) override {
    // A larger value would turn negative in the cast to the signed off_t.
    if (offset > uint64_t(INT64_MAX)) return false;
    if (fseeko(f_, off_t(offset), SEEK_SET) != 0) return false;
    return std::fread(dst, 1, n, f_) == n;
  }

 private:
  std::FILE* f_;
};

bool has_font_extension(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

}  // namespace

void scan_font_file(const std::string& path, std::vector<FontEntry>& found) {
  std::FILE* f = platform::open_for_reading(path);  // UTF-8 paths, wide-character on Windows
  if (!f) return;
  // Closes the file on every return below, the early ones included.
  struct Closer { std::FILE* f; ~Closer() { std::fclose(f); } } closer{f};
  if (fseeko(f, 0, SEEK_END) != 0) return;
  const off_t size = ftello(f);
  if (size < 0 || uint64_t(size) > max_font_file_bytes) return;
  FileSource src(f);
  read_font_file_names(src, path, found);
}

void scan_font_folder(const std::string& folder, std::vector<FontEntry>& found, int depth) {
  // The count is tested on entering a folder, not per file, so the total can end above the limit.
  if (depth >= max_scan_depth || found.size() > max_collected_fonts) return;
  for (const platform::FolderEntry& e : platform::folder_entries(folder)) {
    if (e.is_folder) {
      scan_font_folder(e.path, found, depth + 1);
    } else if (has_font_extension(e.name)) {
      scan_font_file(e.path, found);
    }
  }
}

FontRegistry FontRegistry::build(const std::vector<std::string>& font_folders) {
  FontRegistry r;
  r.entries_.push_back(FontEntry{pixel_font_name, {}, 0, nullptr, 0});
  for (const EmbeddedFont& f : embedded_fonts())
    r.entries_.push_back(FontEntry{std::string(f.family) + std::string(embedded_font_suffix), {}, 0, f.data, f.size});

  std::vector<FontEntry> found;
  for (const std::string& folder : font_folders) scan_font_folder(folder, found, 0);
  std::sort(found.begin(), found.end(), [](const FontEntry& a, const FontEntry& b) { return a.name < b.name; });
  const size_t first_installed = r.entries_.size();
  for (FontEntry& e : found) {
    if (r.entries_.size() >= max_registry_entries) break;
    // Sorting put equal names side by side, so comparing with the last kept entry is enough: A, A,
    // B leaves A, B.
    if (r.entries_.size() > first_installed && r.entries_.back().name == e.name) continue;
    r.entries_.push_back(std::move(e));
  }
  return r;
}

// The first call does the whole scan; later calls return the same list, so fonts installed
// afterwards do not show up.
const FontRegistry& font_registry() {
  static const FontRegistry registry = [] {
    std::vector<std::string> folders = platform::system_font_folders();
    for (std::string& f : platform::user_font_folders()) folders.push_back(std::move(f));
    return FontRegistry::build(folders);
  }();
  return registry;
}

}  // namespace text

// One font the effect can draw text with: the pixel font, a font compiled into the library, or an
// installed font file. The kind is told by the fields alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace text {

struct FontEntry {
  std::string name;                   // shown in the Font option list; unique within the registry
  std::string path;                   // full path of an installed font file; empty otherwise
  int32_t face_index = 0;             // font inside a collection file; 0 otherwise
  const unsigned char* data = nullptr;  // start of an embedded font file (read-only, never copied)
  size_t size = 0;                    // byte length of the embedded font file

  bool is_embedded() const { return data != nullptr; }
  bool is_file() const { return data == nullptr && !path.empty(); }
  bool is_pixel() const { return data == nullptr && path.empty(); }
};

}  // namespace text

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

// What a font entry draws with, independent of the name it is listed under: the file and the face
// inside it for an installed font, the compiled-in bytes for an embedded one. Two entries with the
// same identity draw the same letters.
inline std::string font_identity(const FontEntry& e) {
  if (e.is_file()) return "file:" + e.path + "#" + std::to_string(e.face_index);
  if (e.is_embedded()) return "embedded:" + std::to_string(reinterpret_cast<uintptr_t>(e.data)) + "+" + std::to_string(e.size);
  return "pixel";
}

}  // namespace text

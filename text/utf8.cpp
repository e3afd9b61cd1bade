#include "text/utf8.h"

namespace text {

namespace {

// Bytes taken by the step that decodes the code point at p, with `left` bytes (>= 1) from p on.
size_t step_length(const unsigned char* p, size_t left) {
  const unsigned lead = p[0];
  if (lead < 0xC0) return 1;  // ASCII and stray continuation bytes alike
  if (lead >= 0xF0 && left >= 4) return 4;
  if (lead >= 0xE0 && left >= 3) return 3;
  return left >= 2 ? 2 : 1;   // a multi-byte lead as the last byte stands for itself
}

}  // namespace

std::vector<uint32_t> decode_utf8(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0, n = s.size(); i < n;) {
    const unsigned char* c = p + i;
    const size_t len = step_length(c, n - i);
    switch (len) {
      case 4: out.push_back(((c[0] & 0x07u) << 18) | ((c[1] & 0x3Fu) << 12) | ((c[2] & 0x3Fu) << 6) | (c[3] & 0x3Fu)); break;
      case 3: out.push_back(((c[0] & 0x0Fu) << 12) | ((c[1] & 0x3Fu) << 6) | (c[2] & 0x3Fu)); break;
      case 2: out.push_back(((c[0] & 0x1Fu) << 6) | (c[1] & 0x3Fu)); break;
      default: out.push_back(c[0]); break;
    }
    i += len;
  }
  return out;
}

std::string_view utf8_prefix(std::string_view s, size_t max_code_points) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0;
  for (size_t k = 0; k < max_code_points && i < s.size(); ++k) i += step_length(p + i, s.size() - i);
  return s.substr(0, i);
}

}  // namespace text

#include "text/utf8.h"

namespace text {

std::vector<uint32_t> decode_utf8(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    uint32_t c = p[i];
    size_t left = n - i - 1;  // bytes after the lead
    if (c < 0xC0) {
      out.push_back(c), i += 1;
    } else if (c >= 0xF0 && left >= 3) {
      out.push_back(((c & 0x07) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu)), i += 4;
    } else if (c >= 0xE0 && left >= 2) {
      out.push_back(((c & 0x0F) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu)), i += 3;
    } else if (left >= 1) {
      out.push_back(((c & 0x1F) << 6) | (p[i + 1] & 0x3Fu)), i += 2;
    } else {
      out.push_back(c), i += 1;
    }
  }
  return out;
}

}  // namespace text

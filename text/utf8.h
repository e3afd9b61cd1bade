// Lenient UTF-8 decoding for label text: one code point per step, never reads past the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace text {

// No label needs more code points than this; longer texts are cut to it before they are drawn.
inline constexpr size_t max_line_code_points = 1024;

// Continuation bytes are not validated; a stray or truncated byte decodes to its own value.
std::vector<uint32_t> decode_utf8(std::string_view s);

// The leading bytes of s that decode to at most max_code_points code points.
std::string_view utf8_prefix(std::string_view s, size_t max_code_points);

}  // namespace text

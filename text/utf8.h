// Lenient UTF-8 decoding for label text: one code point per step, never reads past the end.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace text {

// Continuation bytes are not validated; a stray or truncated byte decodes to its own value.
std::vector<uint32_t> decode_utf8(std::string_view s);

}  // namespace text

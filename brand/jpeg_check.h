// A check of JPEG Huffman table segments before the decoder sees them. The stb_image of the Debian
// 12 package (2.27) trusts the code counts of a DHT segment: counts adding up to more than 256
// symbols write past its tables. A file holding such a segment is refused.
#pragma once
#include <cstddef>
#include <cstdint>

namespace brand {

// False when the bytes start like a JPEG (a start-of-image marker after any 0xFF fill) and any DHT
// segment, wherever a DHT marker appears (between segments, between the scans of a progressive file,
// or inside other data, where a decoder resyncing on markers could find it), declares a table of
// more than 256 symbols.
bool jpeg_huffman_tables_safe(const uint8_t* bytes, size_t size);

}  // namespace brand

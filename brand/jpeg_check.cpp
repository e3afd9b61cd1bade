#include "jpeg_check.h"

namespace brand {

namespace {

// Walks one DHT segment whose length field starts at `at`, table by table, as the decoder does (a
// byte past the end reads as 0). False when a table declares more than 256 symbols.
bool SegmentSafe(const uint8_t* bytes, size_t size, size_t at) {
  auto byte = [&](size_t i) -> int { return i < size ? bytes[i] : 0; };
  long remaining = ((byte(at) << 8) | byte(at + 1)) - 2;
  at += 2;
  while (remaining > 0) {
    const int q = byte(at++);
    if ((q >> 4) > 1 || (q & 15) > 3) return true;  // the decoder stops here with an error
    long symbols = 0;
    for (int i = 0; i < 16; ++i) symbols += byte(at++);
    if (symbols > 256) return false;
    at += size_t(symbols);
    remaining -= 17 + symbols;
    if (at >= size) return true;  // the decoder then reads only zeros
  }
  return true;
}

}  // namespace

bool jpeg_huffman_tables_safe(const uint8_t* bytes, size_t size) {
  // The decoder takes a file for a JPEG when it starts with a start-of-image marker, which may be
  // preceded by any number of 0xFF fill bytes.
  size_t start = 0;
  while (start < size && bytes[start] == 0xFF) ++start;
  if (start == 0 || start >= size || bytes[start] != 0xD8) return true;
  for (size_t i = start + 1; i + 1 < size; ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC4 && !SegmentSafe(bytes, size, i + 2)) return false;
  return true;
}

}  // namespace brand

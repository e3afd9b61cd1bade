// Bounds-checked reading of protobuf wire data: varints, fixed-width scalars and length-delimited
// fields, each checked against the bytes that are left. A reader never reads outside its span.
#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace detect::pb {

enum class Wire : uint8_t { Varint = 0, Fixed64 = 1, Bytes = 2, Fixed32 = 5 };

struct Field {
  uint32_t number = 0;
  Wire wire = Wire::Varint;
  uint64_t value = 0;                  // Varint, Fixed64, Fixed32
  std::span<const uint8_t> bytes;      // Bytes
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : p_(data.data()), end_(data.data() + data.size()) {}
  bool done() const { return p_ == end_; }
  // The next field; false at the end of the data or when the field is malformed (see failed()).
  bool next(Field& f) {
    if (failed_ || p_ == end_) return false;
    uint64_t tag;
    if (!varint(tag) || (tag >> 3) == 0 || (tag >> 3) > 0x1fffffff) return fail();
    f.number = (uint32_t)(tag >> 3);
    f.bytes = {};
    f.value = 0;
    switch (tag & 7) {
      case 0: f.wire = Wire::Varint; if (!varint(f.value)) return fail(); break;
      case 1: f.wire = Wire::Fixed64; if (!fixed(f.value, 8)) return fail(); break;
      case 5: f.wire = Wire::Fixed32; if (!fixed(f.value, 4)) return fail(); break;
      case 2: {
        f.wire = Wire::Bytes;
        uint64_t n;
        if (!varint(n) || n > (uint64_t)(end_ - p_)) return fail();
        f.bytes = {p_, (size_t)n};
        p_ += n;
        break;
      }
      default: return fail();   // groups (3, 4) and reserved wire types
    }
    return true;
  }
  bool failed() const { return failed_; }
  // A varint of at most 10 bytes whose value fits 64 bits.
  bool varint(uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (p_ == end_) return false;
      const uint8_t b = *p_++;
      if (shift == 63 && b > 1) return false;
      v |= (uint64_t)(b & 0x7f) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  }

 private:
  bool fixed(uint64_t& v, int n) {
    if (end_ - p_ < n) return false;
    uint8_t b[8] = {};
    std::memcpy(b, p_, n);
    p_ += n;
    v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[i];
    return true;
  }
  bool fail() { failed_ = true; return false; }
  const uint8_t* p_;
  const uint8_t* end_;
  bool failed_ = false;
};

inline float as_float(uint64_t fixed32) {
  const uint32_t u = (uint32_t)fixed32;
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace detect::pb

/*
 * Converts between float and bfloat16, and packs 1x1 convolution weights into aligned tile rows.
 */
#include "bf16_split.h"

#include <cstring>

namespace detect {

uint16_t bf16_round(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  // The carry rounds up above half; on a tie the lowest kept bit decides: 0x3F808000 gives 0x3F80,
  // 0x3F818000 gives 0x3F82.
  bits += 0x7fff + ((bits >> 16) & 1);
  return (uint16_t)(bits >> 16);
}

float bf16_value(uint16_t b) {
  const uint32_t bits = (uint32_t)b << 16;
  float x;
  std::memcpy(&x, &bits, 4);
  return x;
}

std::vector<TileRow> pack_conv1x1_bf16x3(const float* w, const float* bias, int cout, int cin, int cs) {
  const int steps = bf16x3_steps(cin), blocks = cs / 16, block_rows = 1 + 16 * steps;
  // Zero-filled, so unused channels and the taps past 3 * cin stay zero.
  std::vector<TileRow> packed((size_t)blocks * block_rows, TileRow{});
  for (int co = 0; co < cout && co < blocks * 16; ++co) {
    TileRow* block = &packed[(size_t)(co / 16) * block_rows];
    const int n = co % 16;
    std::memcpy(&block->v[2 * n], &bias[co], 4);
    for (int k = 0; k < 3 * cin; ++k) {
      const float x = w[(size_t)co * cin + k % cin];
      const uint16_t hi = bf16_round(x);
      block[1 + k / 2].v[2 * n + k % 2] = k < 2 * cin ? hi : bf16_round(x - bf16_value(hi));
    }
  }
  return packed;
}

}  // namespace detect

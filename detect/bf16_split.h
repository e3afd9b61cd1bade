// Split bfloat16: a float x is carried as two bfloat16 values, hi = x rounded to bfloat16 and
// lo = (x - hi) rounded, which keep x to about 2^-17 relative. A product x * w is then summed as
// hi * whi + lo * whi + hi * wlo in float (lo * wlo, under 2^-17 of the product, is left out), so
// the bfloat16 matrix units give dot products about 1e-5 relative from float ones.
#pragma once
#include <cstdint>
#include <vector>

namespace detect {

// x rounded to the nearest bfloat16 (ties to even); x must be finite.
uint16_t bf16_round(float x);
float bf16_value(uint16_t b);

// Steps of 32 taps along the tripled input row [hi | lo | hi] of a 1x1 conv with cin taps.
inline int bf16x3_steps(int cin) { return (3 * cin + 31) / 32; }

// 64 bytes: one row of a tile. Packed weights are made of these so that every row is aligned
// (the matrix unit loads misaligned rows several times slower).
struct alignas(64) TileRow { uint16_t v[32]; };

// The weights and biases of a 1x1 conv (w: cout x cin floats, row after row) for conv1x1_bf16x3,
// per block of 16 output channels (cs / 16 of them; channels from cout on are zeros): one row of
// the block's 16 biases as floats, then per step of 32 taps along the tripled weights
// [whi ; whi ; wlo] a tile of 16 rows of bfloat16 pairs: row r, element 2 * n + j holds tap
// 32 * step + 2 * r + j of the block's output channel n.
std::vector<TileRow> pack_conv1x1_bf16x3(const float* w, const float* bias, int cout, int cin, int cs);

}  // namespace detect

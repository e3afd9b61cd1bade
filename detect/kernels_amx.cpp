// 1x1 convolution on AMX tiles in split bfloat16 (bf16_split.h). For each 16 pixels the input
// rows are split, and read tripled as [hi | lo | hi] (tile 6, 32 taps a step), against
// the packed weights [whi ; whi ; wlo] (tile 7), one block of 16 output channels per
// accumulator tile (tiles 0-5, started from the biases). A tile dot product does 8192
// multiply-adds in about 16 cycles, 16 times the float rate of two 512-bit FMA units, so even
// three products per multiply-add leave the pace to splitting the inputs and storing the sums.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bf16_split.h"
#include "kernels.h"

namespace detect::amx {
namespace {

constexpr int kMaxCin = 128;
constexpr int kMaxPairSteps = (2 * kMaxCin + 31) / 32;
constexpr int kAccumulators = 6;   // tiles 0-5; tile 6 holds the inputs, tile 7 the weights

// The tile register layout (palette 1): every tile 16 rows of 64 bytes.
struct alignas(64) TileConfig {
  uint8_t palette = 1, start_row = 0, reserved[14] = {};
  uint16_t colsb[16] = {};
  uint8_t rows[16] = {};
  TileConfig() {
    for (int t = 0; t < 8; ++t) colsb[t] = 64, rows[t] = 16;
  }
};

// Loads the layout unless the thread's tiles already have it (loading it waits for every tile
// instruction in flight and clears the tiles, thousands of cycles).
void configure_tiles() {
  static const TileConfig config;
  TileConfig current;
  _tile_storeconfig(&current);
  if (std::memcmp(&current, &config, sizeof config)) _tile_loadconfig(&config);
}

// bfloat16 to float, 16 values.
inline __m512 widen(__m256i b) { return _mm512_castsi512_ps(_mm512_slli_epi32(_mm512_cvtepu16_epi32(b), 16)); }

// The split input rows of 16 pixels: pixel m's row [hi | lo], tap k at a[k / 32][m][k % 32]. The
// tripled row [hi | lo | hi] is read from it step by step (step_rows): its third part is the first
// again. With 16 inputs, [hi | lo] is one step, read twice; the second time only its hi half
// meets weights (the rest of that weight step is zeros).
struct InputTile {
  alignas(64) uint16_t a[kMaxPairSteps][16][32];

  // Pixel m from its cin floats (16, or a multiple of 32). Every row is written whole, 64 bytes at
  // once: the tile load that follows cannot take its data from several smaller stores in flight.
  void split(int m, const float* x, int cin) {
    if (cin == 16) {
      const __m512 x0 = _mm512_loadu_ps(x);
      const __m256i h = (__m256i)_mm512_cvtneps_pbh(x0);
      const __m256i l = (__m256i)_mm512_cvtneps_pbh(_mm512_sub_ps(x0, widen(h)));
      _mm512_store_si512(a[0][m], _mm512_inserti64x4(_mm512_castsi256_si512(h), l, 1));
      return;
    }
    const int pairs = cin / 32;
    for (int i = 0; i < pairs; ++i) {
      const __m512 x0 = _mm512_loadu_ps(x + 32 * i), x1 = _mm512_loadu_ps(x + 32 * i + 16);
      const __m512i h = (__m512i)_mm512_cvtne2ps_pbh(x1, x0);
      const __m512 h0 = widen(_mm512_castsi512_si256(h)), h1 = widen(_mm512_extracti64x4_epi64(h, 1));
      _mm512_store_si512(a[i][m], h);
      _mm512_store_si512(a[pairs + i][m], (__m512i)_mm512_cvtne2ps_pbh(_mm512_sub_ps(x1, h1), _mm512_sub_ps(x0, h0)));
    }
  }
};

// The row of `a` that holds step t of the tripled row, for cin inputs.
inline int step_rows(int t, int cin) {
  const int pair_steps = (2 * cin + 31) / 32;
  return t < pair_steps ? t : t - pair_steps;
}

// Channels [co, co + 16) of a residual with rcs channels (missing channels count as zero).
inline __m512 residual(const float* res, int co, int rcs) {
  if (co + 16 <= rcs) return _mm512_loadu_ps(res + co);
  return co < rcs ? _mm512_maskz_loadu_ps(0x00ff, res + co) : _mm512_setzero_ps();
}

// out = act(sum + res) for `rows` pixels of `width` channels from co0.
void finish(const float* sum, int sstride, float* out, int ocs, int rows, int co0, int width, const float* res, int rcs,
            bool relu) {
  for (int m = 0; m < rows; ++m)
    for (int c = 0; c < width; c += 16) {
      __m512 v = _mm512_loadu_ps(sum + (size_t)m * sstride + c);
      if (res) v = _mm512_add_ps(v, residual(res + (size_t)m * rcs, co0 + c, rcs));
      if (relu) v = _mm512_max_ps(v, _mm512_setzero_ps());
      _mm512_storeu_ps(out + (size_t)m * ocs + co0 + c, v);
    }
}

// GCC's tile intrinsics take the tile number as a literal: one line per accumulator.
#define EACH_ACCUMULATOR(X) X(0) X(1) X(2) X(3) X(4) X(5)

// nb (<= 6) blocks of 16 output channels of the 16 pixels in `in`; w points at the first block's
// bias row, blocks block_rows rows apart. The sums go to dst, rows dstride floats apart.
void block_group(const InputTile& in, int cin, int steps, int nb, const TileRow* w, size_t block_rows, float* dst, int dstride) {
#define INIT(j) \
  if (j < nb) _tile_loadd(j, w + j * block_rows, 0);
  EACH_ACCUMULATOR(INIT)
#undef INIT
  for (int t = 0; t < steps; ++t) {
    _tile_loadd(6, in.a[step_rows(t, cin)], 64);
    const TileRow* wt = w + 1 + 16 * t;
#define DOT(j)                                         \
  if (j < nb) {                                        \
    _tile_loadd(7, wt + j * block_rows, 64);           \
    _tile_dpbf16ps(j, 6, 7);                           \
  }
    EACH_ACCUMULATOR(DOT)
#undef DOT
  }
  const long stride = (long)dstride * 4;
#define STORE(j) \
  if (j < nb) _tile_stored(j, dst + 16 * j, stride);
  EACH_ACCUMULATOR(STORE)
#undef STORE
}

}  // namespace

bool conv1x1_bf16x3(const Act& in, int cin, const TileRow* w, const Act& out, const float* res, int rcs, bool relu) {
  if ((cin != 16 && cin % 32) || cin > kMaxCin || in.cs < cin || out.cs % 16) return false;
  configure_tiles();
  const int steps = bf16x3_steps(cin), blocks = out.cs / 16;
  const size_t block_rows = 1 + 16 * (size_t)steps;
  const int pixels = out.h * out.w;
  // Two input tiles: the next 16 pixels are split while the matrix unit works on these.
  InputTile tiles[2];
  auto split = [&](InputTile& t, int p) {
    for (int m = 0; m < std::min(16, pixels - p); ++m) t.split(m, in.p + (size_t)(p + m) * in.cs, cin);
  };
  alignas(64) float sums[16][kAccumulators * 16];
  split(tiles[0], 0);
  for (int p = 0, i = 0; p < pixels; p += 16, i ^= 1) {
    if (p + 16 < pixels) split(tiles[i ^ 1], p + 16);
    const int rows = std::min(16, pixels - p);
    float* op = out.p + (size_t)p * out.cs;
    const float* rp = res ? res + (size_t)p * rcs : nullptr;
    for (int b0 = 0; b0 < blocks; b0 += kAccumulators) {
      const int nb = std::min(kAccumulators, blocks - b0), co0 = b0 * 16;
      // Whole tiles go straight to the output, a last partial one through `sums`.
      if (rows == 16) {
        block_group(tiles[i], cin, steps, nb, w + b0 * block_rows, block_rows, op + co0, out.cs);
        if (res || relu) finish(op + co0, out.cs, op, out.cs, rows, co0, nb * 16, rp, rcs, relu);
      } else {
        block_group(tiles[i], cin, steps, nb, w + b0 * block_rows, block_rows, &sums[0][0], kAccumulators * 16);
        finish(&sums[0][0], kAccumulators * 16, op, out.cs, rows, co0, nb * 16, rp, rcs, relu);
      }
    }
  }
  return true;
}

}  // namespace detect::amx

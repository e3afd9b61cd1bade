// 1x1 convolution in 8-bit integers with the VNNI dot-product instruction (vpdpbusd on 256-bit
// registers): each pixel's input channels are quantised over their own range (x = lo + s * u,
// u in 0..255), weights symmetrically per output channel (w = sw * q). Then
//   sum x * w = sw * (s * sum u * q + lo * sum q),
// with the integer sum exact in 32 bits, rescaled to float before bias, residual and ReLU.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernels.h"

namespace detect::vnni {
namespace {

// A multiple of all four tile heights used below (6, 8, 12, 16), so a chunk of 48 pixels splits
// into whole tiles and only the image's last chunk can end in a short one.
constexpr int kChunk = 48;
// Bounds the integer sums: 512 * 255 * 127 = 16,581,120 fits in 32 bits and also stays under 2^24,
// so the conversion to float is exact too.
constexpr int kMaxCin = 512;

// Computes MP pixels by NV * 8 output channels from co0. The weights arrive already advanced to
// the first block, while wscale, wsum, bias, out and res are indexed by absolute channel.
template <int NV, int MP>
inline void tile(const uint8_t* q, int qs, int groups, const int8_t* w, size_t wblock, const float* ascale,
                 const float* alo, const float* wscale, const int32_t* wsum, const float* bias, float* out, int ocs, const float* res,
                 int rcs, int co0, bool relu, int rows) {
  __m256i acc[MP][NV];
  for (int m = 0; m < MP; ++m)
    for (int v = 0; v < NV; ++v) acc[m][v] = _mm256_setzero_si256();
  const uint8_t* row[MP];
  // A short tile repeats its last real pixel, so the fixed-size loops read only quantised rows:
  // with MP = 6 and rows = 2, entries 2 to 5 all point at pixel 1. The output loop stops at
  // `rows`, dropping the repeats.
  for (int m = 0; m < MP; ++m) row[m] = q + (size_t)std::min(m, rows - 1) * qs;
  for (int g = 0; g < groups; ++g) {
    __m256i wv[NV];
    for (int v = 0; v < NV; ++v) wv[v] = _mm256_loadu_si256((const __m256i*)(w + v * wblock + (size_t)g * 32));
    for (int m = 0; m < MP; ++m) {
      int32_t a4;
      memcpy(&a4, row[m] + 4 * g, 4);
      __m256i a = _mm256_set1_epi32(a4);
      // The operand order matters: inputs are the unsigned bytes, weights the signed ones. Each
      // 32-bit lane is one output channel and gains four products, one per input channel of the
      // group.
      for (int v = 0; v < NV; ++v) acc[m][v] = _mm256_dpbusd_epi32(acc[m][v], a, wv[v]);
    }
  }
  for (int m = 0; m < MP && m < rows; ++m) {
    const __m256 as = _mm256_set1_ps(ascale[m]), lo = _mm256_set1_ps(alo[m]);
    for (int v = 0; v < NV; ++v) {
      const int co = co0 + v * 8;
      __m256 x = _mm256_fmadd_ps(_mm256_cvtepi32_ps(acc[m][v]), as,
                                 _mm256_mul_ps(lo, _mm256_cvtepi32_ps(_mm256_loadu_si256((const __m256i*)(wsum + co)))));
      __m256 r = _mm256_fmadd_ps(x, _mm256_loadu_ps(wscale + co), _mm256_loadu_ps(bias + co));
      // A residual may have fewer channels than the output; blocks past rcs get nothing added.
      if (res && co < rcs) r = _mm256_add_ps(r, _mm256_loadu_ps(res + (size_t)m * rcs + co));
      if (relu) r = _mm256_max_ps(r, _mm256_setzero_ps());
      _mm256_storeu_ps(out + (size_t)m * ocs + co, r);
    }
  }
}

template <int NV, int MP>
void tiles(const uint8_t* q, int qs, int groups, int n, const int8_t* w, size_t wblock, const float* ascale,
           const float* alo, const float* wscale, const int32_t* wsum, const float* bias, float* out, int ocs, const float* res, int rcs,
           int co0, bool relu) {
  for (int p = 0; p < n; p += MP)
    tile<NV, MP>(q + (size_t)p * qs, qs, groups, w, wblock, ascale + p, alo + p, wscale, wsum, bias, out + (size_t)p * ocs, ocs,
                 res ? res + (size_t)p * rcs : nullptr, rcs, co0, relu, std::min(MP, n - p));
}

}  // namespace

bool conv1x1_q8(const Act& in, int cin, const int8_t* w, const float* wscale, const int32_t* wsum, const float* bias,
                const Act& out, const float* res, int rcs, bool relu) {
  // Refuses before writing anything, so the caller can run another kernel. The stride must match
  // because the weights are packed in groups over the padded channel count.
  if (cin > kMaxCin || in.cs != padded_channels(cin)) return false;
  const int qs = in.cs, groups = qs / 4, blocks = out.cs / 8;   // padding channels are zeros
  const size_t wblock = (size_t)groups * 32;
  alignas(64) uint8_t q[kChunk * kMaxCin];
  alignas(64) float ascale[kChunk], alo[kChunk];
  const int pixels = out.h * out.w;
  for (int p0 = 0; p0 < pixels; p0 += kChunk) {
    const int n = std::min(kChunk, pixels - p0);
    for (int i = 0; i < n; ++i) {
      const float* x = in.p + (size_t)(p0 + i) * in.cs;
      // Range over the real channels and zero (the padding channels must stay exact zeros).
      __m256 hi = _mm256_setzero_ps(), lo = _mm256_setzero_ps();
      for (int c = 0; c < qs; c += 8) {
        __m256 v = _mm256_loadu_ps(x + c);
        hi = _mm256_max_ps(hi, v);
        lo = _mm256_min_ps(lo, v);
      }
      alignas(32) float h8[8], l8[8];
      _mm256_store_ps(h8, hi);
      _mm256_store_ps(l8, lo);
      float h = h8[0], l = l8[0];
      for (int k = 1; k < 8; ++k) { h = std::max(h, h8[k]); l = std::min(l, l8[k]); }
      // With l = -1 and h = 4.1, s = 0.02 and zp = 50, so u = 50 stands for exactly 0. An all-zero
      // pixel has s = 0, and every term but bias and residual vanishes.
      const float s = (h - l) / 255.f;
      // The zero point is an integer so that zero is exact.
      const float zp = s > 0 ? std::nearbyint(-l / s) : 0.f;
      ascale[i] = s;
      // The value that u = 0 stands for, taken from the rounded zero point rather than from l,
      // which may differ by up to half a step.
      alo[i] = -zp * s;
      const __m256 inv = _mm256_set1_ps(s > 0 ? 1.f / s : 0.f);
      const __m256 zpv = _mm256_set1_ps(zp);
      const __m256i top = _mm256_set1_epi32(255), bottom = _mm256_setzero_si256();
      uint8_t* qi = q + (size_t)i * qs;
      for (int c = 0; c < qs; c += 8) {
        __m256i v = _mm256_cvtps_epi32(_mm256_fmadd_ps(_mm256_loadu_ps(x + c), inv, zpv));
        // Rounding twice can overshoot: l = -1.5 s and h = 253.5 s give zp = 2 and 255.5, which
        // rounds to 256. The narrowing below keeps only the low byte, so unclamped that would
        // become 0.
        v = _mm256_min_epi32(_mm256_max_epi32(v, bottom), top);
        _mm_storel_epi64((__m128i*)(qi + c), _mm256_cvtepi32_epi8(v));
      }
    }
    float* op = out.p + (size_t)p0 * out.cs;
    const float* rp = res ? res + (size_t)p0 * rcs : nullptr;
    for (int b = 0; b < blocks;) {
      const int nv = std::min(4, blocks - b);
      const int8_t* wb = w + b * wblock;
      // Wider tiles take fewer pixels, keeping at most 24 accumulators beside the weights and the
      // broadcast input. Ten blocks run as 4, 4 and 2.
      switch (nv) {
        case 4: tiles<4, 6>(q, qs, groups, n, wb, wblock, ascale, alo, wscale, wsum, bias, op, out.cs, rp, rcs, b * 8, relu); break;
        case 3: tiles<3, 8>(q, qs, groups, n, wb, wblock, ascale, alo, wscale, wsum, bias, op, out.cs, rp, rcs, b * 8, relu); break;
        case 2: tiles<2, 12>(q, qs, groups, n, wb, wblock, ascale, alo, wscale, wsum, bias, op, out.cs, rp, rcs, b * 8, relu); break;
        default: tiles<1, 16>(q, qs, groups, n, wb, wblock, ascale, alo, wscale, wsum, bias, op, out.cs, rp, rcs, b * 8, relu); break;
      }
      b += nv;
    }
  }
  return true;
}

}  // namespace detect::vnni

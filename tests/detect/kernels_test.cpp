// Every kernel build against plain loops, over shapes beyond the embedded model's: channel counts
// that are not multiples of 16, strides of 2, residuals narrower than the output, tiles cut short
// by the row's end, rows missing at the top and bottom edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "detect/bf16_split.h"
#include "detect/kernels.h"

namespace {

struct Random {
  uint32_t seed = 12345;
  float operator()() {
    seed = seed * 1664525u + 1013904223u;
    return (float)((seed >> 8) / 16777216.0) * 2 - 1;
  }
};

// Padding channels (beyond c, up to cs) hold NaN: a kernel that reads them as values shows it.
std::vector<float> tensor(Random& rnd, int pixels, int c, int cs) {
  std::vector<float> t((size_t)pixels * cs, NAN);
  for (int p = 0; p < pixels; ++p)
    for (int k = 0; k < c; ++k) t[(size_t)p * cs + k] = rnd();
  return t;
}

void expect_close(const std::vector<double>& want, const float* got, int pixels, int c, int cs, const char* what) {
  for (int p = 0; p < pixels; ++p)
    for (int k = 0; k < c; ++k) {
      const double w = want[(size_t)p * c + k], g = got[(size_t)p * cs + k];
      ASSERT_LE(std::fabs(g - w), 1e-5 * std::max(1.0, std::fabs(w))) << what << " pixel " << p << " channel " << k;
    }
}

// The AMX form (split bfloat16) is checked too where the kernels have it: within a bound on the
// rounding of its halves, relative to the sum of the magnitudes of the terms. Its cases include more
// output blocks than it has accumulators (112 channels) and its widest input (128).
TEST(KernelsTest, Conv1x1MatchesPlainLoops) {
  struct Case { int cin, cout, pixels, res_c; bool relu; } cases[] = {
      {16, 16, 37, 0, false}, {16, 16, 29, 16, true}, {32, 64, 50, 64, true}, {64, 64, 29, 32, true}, {64, 16, 41, 16, false},
      {8, 24, 19, 8, true},   {24, 40, 23, 24, false}, {3, 8, 5, 0, true},    {72, 80, 33, 80, true}, {64, 64, 1, 0, false},
      {128, 112, 45, 0, true}, {16, 32, 16, 0, false}};
  for (const detect::KernelSet* k : detect::supported_kernels()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k->name) + " " + std::to_string(c.cin) + "->" + std::to_string(c.cout) + " x" + std::to_string(c.pixels));
      Random rnd;
      const int ics = detect::padded_channels(c.cin), ocs = detect::padded_channels(c.cout), rcs = detect::padded_channels(c.res_c);
      std::vector<float> in = tensor(rnd, c.pixels, c.cin, ics);
      std::vector<float> res = tensor(rnd, c.pixels, c.res_c, rcs);
      for (size_t i = 0; i < res.size(); ++i) if (std::isnan(res[i])) res[i] = 0;   // a residual's padding is zero
      std::vector<float> w((size_t)c.cout * c.cin), packed((size_t)ocs * c.cin, 0.f), bias(ocs, 0.f);
      for (float& v : w) v = rnd();
      for (int co = 0; co < c.cout; ++co) bias[co] = rnd();
      for (int co = 0; co < c.cout; ++co)
        for (int ci = 0; ci < c.cin; ++ci) packed[detect::packed_weight_index(co, ci, c.cin, ocs, k->panel)] = w[(size_t)co * c.cin + ci];
      std::vector<double> want((size_t)c.pixels * c.cout), magnitude(want.size());
      for (int p = 0; p < c.pixels; ++p)
        for (int co = 0; co < c.cout; ++co) {
          double s = bias[co], m = std::fabs(bias[co]);
          for (int ci = 0; ci < c.cin; ++ci) {
            const double t = (double)in[(size_t)p * ics + ci] * w[(size_t)co * c.cin + ci];
            s += t;
            m += std::fabs(t);
          }
          if (co < c.res_c) s += res[(size_t)p * rcs + co];
          want[(size_t)p * c.cout + co] = c.relu ? std::max(s, 0.0) : s;
          magnitude[(size_t)p * c.cout + co] = m;
        }
      const detect::Act input{in.data(), 1, c.pixels, ics};
      const float* residual = c.res_c ? res.data() : nullptr;
      std::vector<float> out((size_t)c.pixels * ocs, NAN);
      k->conv1x1(input, c.cin, packed.data(), bias.data(), {out.data(), 1, c.pixels, ocs}, residual, rcs,
                 c.relu ? detect::kRelu : detect::kNoAct);
      expect_close(want, out.data(), c.pixels, c.cout, ocs, "conv1x1");
      if (!k->conv1x1_bf16x3) continue;
      const bool fits = (c.cin == 16 || c.cin % 32 == 0) && ocs % 16 == 0;
      const std::vector<detect::TileRow> split = detect::pack_conv1x1_bf16x3(w.data(), bias.data(), c.cout, c.cin, ocs);
      std::fill(out.begin(), out.end(), NAN);
      ASSERT_EQ(k->conv1x1_bf16x3(input, c.cin, split.data(), {out.data(), 1, c.pixels, ocs}, residual, rcs, c.relu), fits);
      if (!fits) continue;
      for (int p = 0; p < c.pixels; ++p)
        for (int co = 0; co < c.cout; ++co) {
          const float g = out[(size_t)p * ocs + co];
          const double want_v = want[(size_t)p * c.cout + co];
          ASSERT_LE(std::fabs(g - want_v), 3e-5 * magnitude[(size_t)p * c.cout + co] + 1e-6)
              << "split bfloat16, pixel " << p << " channel " << co;
        }
    }
  }
}

// The dense direct conv (the stem): its input's edges in both directions (zero padding), widths
// that end a 16-pixel tile early or leave a single pixel, output channels that fill one or more
// 16-wide vectors or not, strides and kernel sizes other than the stem's.
TEST(KernelsTest, DirectConvMatchesPlainLoops) {
  struct Case { int cin, cout, k, stride, iw, ih; bool relu; } cases[] = {
      {3, 16, 3, 2, 96, 6, true},  {3, 16, 3, 2, 75, 5, false}, {3, 32, 3, 2, 40, 4, true}, {3, 16, 3, 2, 4, 3, true},
      {3, 16, 3, 2, 2, 2, false},  {3, 8, 3, 2, 37, 3, true},   {3, 24, 3, 2, 53, 4, false}, {3, 16, 3, 1, 21, 3, true},
      {4, 16, 5, 2, 30, 6, false}};
  for (const detect::KernelSet* k : detect::supported_kernels()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k->name) + " " + std::to_string(c.cin) + "->" + std::to_string(c.cout) + " k" + std::to_string(c.k) +
                   " s" + std::to_string(c.stride) + " " + std::to_string(c.iw) + "x" + std::to_string(c.ih));
      Random rnd;
      const int pad = c.k / 2, taps = c.k * c.k * c.cin, ocs = detect::padded_channels(c.cout);
      const int ow = (c.iw + 2 * pad - c.k) / c.stride + 1, oh = (c.ih + 2 * pad - c.k) / c.stride + 1;
      std::vector<float> in = tensor(rnd, c.iw * c.ih, c.cin, c.cin);
      std::vector<float> w((size_t)c.cout * taps), packed((size_t)ocs * taps, 0.f), bias(ocs, 0.f);
      for (float& v : w) v = rnd();
      for (int co = 0; co < c.cout; ++co) bias[co] = rnd();
      for (int co = 0; co < c.cout; ++co)
        for (int t = 0; t < taps; ++t) packed[detect::packed_weight_index(co, t, taps, ocs, k->panel)] = w[(size_t)co * taps + t];
      std::vector<double> want((size_t)ow * oh * c.cout);
      for (int oy = 0; oy < oh; ++oy)
        for (int ox = 0; ox < ow; ++ox)
          for (int co = 0; co < c.cout; ++co) {
            double s = bias[co];
            for (int ky = 0; ky < c.k; ++ky)
              for (int kx = 0; kx < c.k; ++kx) {
                const int iy = oy * c.stride - pad + ky, ix = ox * c.stride - pad + kx;
                if (iy < 0 || iy >= c.ih || ix < 0 || ix >= c.iw) continue;
                for (int ci = 0; ci < c.cin; ++ci)
                  s += (double)in[((size_t)iy * c.iw + ix) * c.cin + ci] * w[(size_t)co * taps + (ky * c.k + kx) * c.cin + ci];
              }
            want[((size_t)oy * ow + ox) * c.cout + co] = c.relu ? std::max(s, 0.0) : s;
          }
      std::vector<float> out((size_t)ow * oh * ocs, NAN);
      k->conv_direct({in.data(), c.ih, c.iw, c.cin}, c.cin, c.k, c.k, c.stride, c.stride, pad, pad, packed.data(), bias.data(),
                     {out.data(), oh, ow, ocs}, 0, oh, c.relu);
      expect_close(want, out.data(), ow * oh, c.cout, ocs, "conv_direct");
    }
  }
}

// One output row and, at stride 1, two consecutive rows at once (which share two input rows)
// pooled 2x2.
TEST(KernelsTest, DepthwiseRowsMatchPlainLoops) {
  struct Case { int c, iw, stride; bool top, bottom, relu; int xb, xe; } cases[] = {
      {16, 40, 1, true, true, true, 0, -1},  {64, 37, 1, true, true, false, 0, -1}, {32, 23, 1, false, true, true, 0, -1},
      {64, 29, 1, true, false, false, 5, 21}, {8, 19, 1, true, true, false, 0, -1}, {24, 45, 1, true, true, true, 3, -1},
      {16, 41, 2, true, true, false, 0, -1},  {64, 34, 2, false, true, true, 2, 11}, {40, 3, 1, true, true, false, 0, -1},
      {16, 1, 1, true, false, true, 0, -1},   {32, 26, 1, true, true, false, 0, 1},  {16, 2, 1, true, true, true, 0, -1}};
  for (const detect::KernelSet* k : detect::supported_kernels()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k->name) + " c" + std::to_string(c.c) + " w" + std::to_string(c.iw) + " s" + std::to_string(c.stride));
      Random rnd;
      const int cs = detect::padded_channels(c.c), ow = (c.iw + 2 - 3) / c.stride + 1;
      const int xb = c.xb, xe = c.xe < 0 ? ow : c.xe;
      std::vector<std::vector<float>> rows;
      for (int r = 0; r < 4; ++r) rows.push_back(tensor(rnd, c.iw, c.c, cs));
      for (auto& row : rows) for (float& v : row) if (std::isnan(v)) v = 0;   // activations keep zero padding channels
      std::vector<float> w((size_t)9 * cs, 0.f), bias(cs, 0.f);
      for (int t = 0; t < 9; ++t) for (int ch = 0; ch < c.c; ++ch) w[(size_t)t * cs + ch] = rnd();
      for (int ch = 0; ch < c.c; ++ch) bias[ch] = rnd();
      // Input rows 0..3; `top` and `bottom` say whether the first and the last lie inside the input.
      const float* in[4] = {c.top ? rows[0].data() : nullptr, rows[1].data(), rows[2].data(), c.bottom ? rows[3].data() : nullptr};
      auto want = [&](const float* const* r, int x0, int x1) {   // output columns [x0, x1)
        std::vector<double> v((size_t)(x1 - x0) * c.c);
        for (int x = x0; x < x1; ++x)
          for (int ch = 0; ch < c.c; ++ch) {
            double s = bias[ch];
            for (int ky = 0; ky < 3; ++ky)
              for (int kx = 0; kx < 3; ++kx) {
                const int ix = x * c.stride - 1 + kx;
                if (r[ky] && ix >= 0 && ix < c.iw) s += (double)r[ky][(size_t)ix * cs + ch] * w[(size_t)(ky * 3 + kx) * cs + ch];
              }
            v[(size_t)(x - x0) * c.c + ch] = c.relu ? std::max(s, 0.0) : s;
          }
        return v;
      };
      const float* single[3] = {in[0], in[1], c.bottom ? in[2] : nullptr};
      std::vector<float> out((size_t)(xe - xb) * cs, NAN);
      k->dw3_row(single, c.iw, cs, c.stride, 1, w.data(), bias.data(), out.data(), ow, xb, xe, c.relu);
      expect_close(want(single, xb, xe), out.data(), xe - xb, c.c, cs, "dw3_row");
      if (c.stride != 1) continue;
      // The pair equals two single rows bit for bit.
      std::vector<float> out0(out.size(), NAN), out1 = out0, second = out0;
      k->dw3_row_pair(in, c.iw, cs, 1, w.data(), bias.data(), out0.data(), out1.data(), ow, xb, xe, c.relu);
      k->dw3_row(in, c.iw, cs, 1, 1, w.data(), bias.data(), out.data(), ow, xb, xe, c.relu);
      k->dw3_row(in + 1, c.iw, cs, 1, 1, w.data(), bias.data(), second.data(), ow, xb, xe, c.relu);
      expect_close(want(in + 1, xb, xe), out1.data(), xe - xb, c.c, cs, "dw3_row_pair, second row");
      for (size_t i = 0; i < out.size(); i += cs) {
        ASSERT_EQ(0, std::memcmp(&out[i], &out0[i], c.c * sizeof(float))) << "first row, pixel " << i / cs;
        ASSERT_EQ(0, std::memcmp(&second[i], &out1[i], c.c * sizeof(float))) << "second row, pixel " << i / cs;
      }
      // Two rows pooled 2x2: the pooled columns over [xb, xe), the last one reading a single
      // depthwise column at an odd width.
      const int pb = xb / 2, pe = std::min((ow + 1) / 2, (xe + 1) / 2);
      const std::vector<double> r0 = want(in, 0, ow), r1 = want(in + 1, 0, ow);
      std::vector<double> pooled;
      for (int x = pb; x < pe; ++x)
        for (int ch = 0; ch < c.c; ++ch) {
          const int x0 = 2 * x, x1 = std::min(2 * x + 1, ow - 1);
          pooled.push_back(std::max({r0[(size_t)x0 * c.c + ch], r0[(size_t)x1 * c.c + ch], r1[(size_t)x0 * c.c + ch], r1[(size_t)x1 * c.c + ch]}));
        }
      std::vector<float> pool((size_t)(pe - pb) * cs, NAN);
      const bool done = k->dw3_pool_row(in, c.iw, cs, 1, w.data(), bias.data(), pool.data(), ow, pb, pe, c.relu);
      ASSERT_EQ(c.top && c.bottom, done) << "computed only with all four input rows";
      if (done) expect_close(pooled, pool.data(), pe - pb, c.c, cs, "dw3_pool_row");
    }
  }
}

// The row-wise pool and the upsampling add: odd widths (the last pool output reads one column),
// channel counts that do not fill a 16-wide vector, an upsampled level with fewer channels.
TEST(KernelsTest, PoolRowsAndUpsampledAddMatchPlainLoops) {
  struct Case { int c, bc, iw; bool relu; } cases[] = {{16, 16, 40, false}, {64, 64, 7, true}, {24, 24, 9, false}, {64, 32, 6, true}, {8, 8, 1, false}};
  for (const detect::KernelSet* k : detect::supported_kernels()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k->name) + " c" + std::to_string(c.c) + " w" + std::to_string(c.iw));
      Random rnd;
      const int cs = detect::padded_channels(c.c), bcs = detect::padded_channels(c.bc), ow = (c.iw + 1) / 2;
      std::vector<float> a = tensor(rnd, c.iw, c.c, cs), b = tensor(rnd, c.iw, c.c, cs);
      std::vector<double> want((size_t)ow * c.c);
      for (int x = 0; x < ow; ++x)
        for (int ch = 0; ch < c.c; ++ch) {
          const int x1 = std::min(2 * x + 1, c.iw - 1);
          want[(size_t)x * c.c + ch] = std::max({a[(size_t)2 * x * cs + ch], a[(size_t)x1 * cs + ch], b[(size_t)2 * x * cs + ch], b[(size_t)x1 * cs + ch]});
        }
      std::vector<float> out((size_t)ow * cs, NAN);
      k->maxpool2_rows({a.data(), 1, c.iw, cs}, {b.data(), 1, c.iw, cs}, {out.data(), 1, ow, cs});
      expect_close(want, out.data(), ow, c.c, cs, "maxpool2_rows");
      // Two output rows over one row of the half-size level: every pixel adds its parent.
      const int h = 2, hw = (c.iw + 1) / 2;
      std::vector<float> full = tensor(rnd, h * c.iw, c.c, cs), half = tensor(rnd, hw, c.bc, bcs);
      for (float& v : full) if (std::isnan(v)) v = 0;
      for (float& v : half) if (std::isnan(v)) v = 0;
      std::vector<double> sum((size_t)h * c.iw * c.c);
      for (int p = 0; p < h * c.iw; ++p)
        for (int ch = 0; ch < c.c; ++ch) {
          double s = full[(size_t)p * cs + ch] + (ch < c.bc ? half[(size_t)(p % c.iw / 2) * bcs + ch] : 0.0);
          sum[(size_t)p * c.c + ch] = c.relu ? std::max(s, 0.0) : s;
        }
      std::vector<float> added((size_t)h * c.iw * cs, NAN);
      k->add_up2(full.data(), {half.data(), 1, hw, bcs}, {added.data(), h, c.iw, cs}, c.relu);
      expect_close(sum, added.data(), h * c.iw, c.c, cs, "add_up2");
    }
  }
}

}  // namespace

// The engine's parts: kernel builds agree, the model reader survives damaged files, weighted NMS
// merges as MediaPipe does, and the pass plan covers the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <detect_models.h>

#include "detect/detector.h"
#include "detect/graph.h"
#include "photo.h"

namespace {

using detect::Candidate;

// Every kernel build, with layers run whole or streamed row by row in chains, must compute the
// same network outputs as the portable build running whole layers, at a size that is not the
// nominal one and has edges on every side.
TEST(EngineTest, KernelBuildsAndChainsAgree) {
  Photo p = load_photo(DETECT_DATA("sergey.png"));
  ASSERT_FALSE(p.empty());
  for (auto model : {detect::Model::ShortRange, detect::Model::FullRange}) {
    std::vector<std::unique_ptr<detect::Network>> nets;
    for (const detect::KernelSet* k : detect::supported_kernels())
      for (bool chains : {false, true}) nets.push_back(detect::load_network(model, *k, chains));
    const int h = 3 * nets[0]->stride(), w = 5 * nets[0]->stride();
    const size_t variants = nets.size();
    std::vector<std::vector<float>> out(variants);
    for (size_t n = 0; n < variants; ++n) {
      ASSERT_TRUE(nets[n]);
      detect::Plan plan = nets[n]->plan(h, w);
      ASSERT_TRUE(plan.valid);
      detect::Arena arena;
      std::vector<float> scratch;
      float* base = arena.reserve(plan.floats);
      std::fill(base, base + plan.floats, NAN);   // nothing may read memory it did not write
      detect::sample_area(p.image(), {100, 150, 3.0}, base + plan.offsets[nets[n]->graph().input], h, w, scratch);
      nets[n]->run(plan, arena);
      const auto& heads = nets[n]->graph().heads;
      for (size_t hi = 0; hi < heads.size(); ++hi) {
        detect::Act s = nets[n]->view(plan, base, heads[hi].scores);
        const int anchors = nets[n]->graph().channels[heads[hi].scores];
        for (int y = 0; y < s.h; ++y)
          for (int x = 0; x < s.w; ++x)
            for (int a = 0; a < anchors; ++a) {
              float r[16];
              nets[n]->box_regressors(plan, base, hi, y, x, a, r);
              out[n].push_back(s.p[((size_t)y * s.w + x) * s.cs + a]);
              out[n].insert(out[n].end(), r, r + 16);
            }
      }
    }
    for (size_t n = 1; n < variants; ++n) {
      ASSERT_EQ(out[n].size(), out[0].size());
      double worst = 0;
      for (size_t i = 0; i < out[0].size(); ++i) {
        double d = std::fabs(out[n][i] - out[0][i]);
        if (!(d <= worst)) worst = d;   // keeps a NaN
      }
      EXPECT_LT(worst, 2e-3) << nets[n]->kernels().name << (n % 2 ? " chains" : " layers") << ", model " << (int)model;
    }
  }
}

// A damaged or truncated model file is refused (or read) without reading out of bounds.
TEST(EngineTest, ModelReaderRejectsDamagedFiles) {
  std::string_view file = models::file("face_detection_short_range.tflite");
  ASSERT_FALSE(file.empty());
  std::vector<uint8_t> bytes(file.begin(), file.end());
  detect::Graph g;
  std::string error;
  ASSERT_TRUE(detect::parse_tflite(bytes, g, error)) << error;
  for (size_t cut : {size_t{0}, size_t{7}, size_t{64}, bytes.size() / 3, bytes.size() - 5000}) {
    std::vector<uint8_t> head(bytes.begin(), bytes.begin() + cut);
    EXPECT_FALSE(detect::parse_tflite(head, g, error)) << "cut at " << cut;
  }
  // Overwrite runs of bytes across the structure part of the file with hostile offsets.
  uint32_t seed = 12345;
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> bad = bytes;
    seed = seed * 1664525u + 1013904223u;
    size_t at = seed % bad.size();
    for (size_t k = at; k < std::min(bad.size(), at + 4); ++k) bad[k] = (uint8_t)(seed >> (8 * (k - at)));
    detect::parse_tflite(bad, g, error);
    if (trial % 2) {
      uint32_t big = 0x7ffffff0u;
      memcpy(&bad[at & ~size_t{3}], &big, 4);
      detect::parse_tflite(bad, g, error);
    }
  }
}

// The 8-bit 1x1 conv against the float one on random activations (signed, post-ReLU, with a
// residual): the error must stay within what 8-bit inputs and weights allow.
TEST(EngineTest, Int8ConvMatchesFloatWithinQuantisation) {
  const detect::KernelSet& k = detect::best_kernels();
  if (!k.conv1x1_q8) GTEST_SKIP() << "no 8-bit kernels on this CPU";
  uint32_t seed = 99;
  auto rnd = [&] { seed = seed * 1664525u + 1013904223u; return (float)((seed >> 8) / 16777216.0) * 2 - 1; };
  for (auto [cin, cout, relu_inputs] : {std::tuple{32, 8, false}, {12, 48, true}, {96, 384, false}, {256, 36, true}}) {
    const int cs_in = detect::padded_channels(cin), cs_out = detect::padded_channels(cout), px = 53;
    std::vector<float> in((size_t)px * cs_in, 0.f), res((size_t)px * cs_out, 0.f), w((size_t)cs_out * cin, 0.f), bias(cs_out, 0.f);
    std::vector<int8_t> wq((size_t)cs_out * cs_in, 0);
    std::vector<float> wscale(cs_out, 0.f);
    std::vector<int32_t> wsum(cs_out, 0);
    for (int p = 0; p < px; ++p)
      for (int c = 0; c < cin; ++c) in[(size_t)p * cs_in + c] = relu_inputs ? std::max(0.f, 3 * rnd()) : 3 * rnd();
    for (int p = 0; p < px; ++p)
      for (int c = 0; c < cout; ++c) res[(size_t)p * cs_out + c] = rnd();
    for (int co = 0; co < cout; ++co) {
      bias[co] = rnd();
      float m = 0;
      std::vector<float> row(cin);
      for (float& v : row) { v = rnd() * 0.3f; m = std::max(m, std::fabs(v)); }
      wscale[co] = m / 127;
      for (int ci = 0; ci < cin; ++ci) {
        w[detect::packed_weight_index(co, ci, cin, cs_out, k.panel)] = row[ci];
        int q = (int)std::nearbyint(row[ci] / wscale[co]);
        wq[(((size_t)(co / 8) * (cs_in / 4) + ci / 4) * 8 + co % 8) * 4 + ci % 4] = (int8_t)q;
        wsum[co] += q;
      }
    }
    std::vector<float> ref((size_t)px * cs_out), got((size_t)px * cs_out);
    detect::Act a{in.data(), 1, px, cs_in};
    k.conv1x1(a, cin, w.data(), bias.data(), {ref.data(), 1, px, cs_out}, res.data(), cs_out, true);
    ASSERT_TRUE(k.conv1x1_q8(a, cin, wq.data(), wscale.data(), wsum.data(), bias.data(), {got.data(), 1, px, cs_out}, res.data(), cs_out, true));
    // Each product carries at most half a step of the input range and of the weight range.
    const float bound = 0.5f * (6.f / 255) * 0.3f * cin + 0.5f * (0.3f / 127) * 3 * cin;
    for (size_t i = 0; i < ref.size(); ++i) ASSERT_NEAR(got[i], ref[i], bound) << cin << "->" << cout << " at " << i;
  }
}

Candidate box(float score, float x, float y, float size, float kp = 0) {
  Candidate c;
  c.score = score;
  c.x0 = x;
  c.y0 = y;
  c.x1 = x + size;
  c.y1 = y + size;
  for (float& k : c.kp) k = kp;
  return c;
}

TEST(EngineTest, WeightedNmsMergesOverlapsByScore) {
  // Two overlapping boxes (IoU 0.82) and one apart.
  std::vector<Candidate> in{box(0.6f, 10, 0, 100, 20), box(0.9f, 0, 0, 100, 10), box(0.7f, 300, 300, 50, 5)}, out;
  detect::weighted_nms(in, 0.3f, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FLOAT_EQ(out[0].score, 0.9f);                          // the best score is kept
  EXPECT_NEAR(out[0].x0, (0.9f * 0 + 0.6f * 10) / 1.5f, 1e-4);  // corners and points weighted by score
  EXPECT_NEAR(out[0].x1, (0.9f * 100 + 0.6f * 110) / 1.5f, 1e-4);
  EXPECT_NEAR(out[0].kp[3], (0.9f * 10 + 0.6f * 20) / 1.5f, 1e-4);
  EXPECT_FLOAT_EQ(out[1].score, 0.7f);
  EXPECT_FLOAT_EQ(out[1].x0, 300);
}

TEST(EngineTest, WeightedNmsMergesOnlyAboveThreshold) {
  // Boxes of 100 shifted so that IoU is 1/3 (merges), 0.299 and 0 (kept apart).
  for (auto [shift, merged] : {std::pair{50.f, true}, {54.f, false}, {100.f, false}}) {
    std::vector<Candidate> in{box(0.9f, 0, 0, 100), box(0.8f, shift, 0, 100)}, out;
    const float overlap = detect::iou(in[0], in[1]);
    detect::weighted_nms(in, 0.3f, out);
    EXPECT_EQ(out.size(), merged ? 1u : 2u) << "IoU " << overlap;
  }
}

TEST(EngineTest, PassPlanCoversFrameAtItsOwnSizeFirst) {
  struct Case { int w, h, levels; } cases[] = {{640, 360, 2}, {320, 180, 1}, {1920, 1080, 3}, {64, 64, 1}};
  for (const Case& c : cases) {
    auto passes = detect::plan_passes(c.w, c.h);
    ASSERT_EQ((int)passes.size(), c.levels + 1) << c.w << "x" << c.h;
    EXPECT_EQ(passes[0].at.scale, 1.0);
    EXPECT_GE(passes[0].tw, c.w);
    EXPECT_GE(passes[0].th, c.h);
    EXPECT_EQ(passes[0].tw % 32, 0);
    EXPECT_EQ(passes[0].th % 32, 0);
    EXPECT_LT(passes[0].tw, c.w + 32);
    EXPECT_EQ(passes.back().model, detect::Model::ShortRange);
    for (size_t i = 1; i + 1 < passes.size(); ++i) EXPECT_EQ(passes[i].at.scale, 4 * passes[i - 1].at.scale);
  }
  EXPECT_TRUE(detect::plan_passes(0, 100).empty());
}

}  // namespace

// The engine's parts: kernel builds and chains agree, the 8-bit conv stays within quantisation,
// the selection follows libfacedetection, large frames are reduced.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "detect/detector.h"
#include "detect/graph.h"
#include "candidate_box.h"
#include "photo.h"

namespace {

using detect::Candidate;

// Every kernel build, with layers run whole or streamed row by row in chains, must compute the
// same head outputs as the portable build running whole layers, on an input with zero padding.
TEST(EngineTest, KernelBuildsAndChainsAgree) {
  Photo p = load_photo(DETECT_DATA("sergey.png"));
  ASSERT_FALSE(p.empty());
  std::vector<std::unique_ptr<detect::Network>> nets;
  for (const detect::KernelSet* k : detect::supported_kernels())
    for (bool chains : {false, true}) nets.push_back(detect::load_network(detect::embedded_model(), *k, chains));
  ASSERT_TRUE(nets[0]);
  // Wide enough that the chains split rows into several column chunks.
  const int h = 3 * nets[0]->stride(), w = 20 * nets[0]->stride();
  const size_t variants = nets.size();
  std::vector<std::vector<float>> out(variants);
  std::vector<float> scratch;
  for (size_t n = 0; n < variants; ++n) {
    ASSERT_TRUE(nets[n]);
    detect::Plan plan = nets[n]->plan(h, w);
    ASSERT_TRUE(plan.valid);
    detect::Arena arena;
    float* base = arena.reserve(plan.floats);
    std::fill(base, base + plan.floats, NAN);   // nothing may read memory it did not write
    // The top 96 rows of sergey.png (600 wide), padded with zeros to 640.
    detect::fill_input(p.image(), 1.0, base + plan.offsets[nets[n]->graph().input], h, w, scratch);
    nets[n]->run(plan, arena);
    using H = detect::Head;
    for (const H& hd : nets[n]->graph().heads)
      for (auto [o, channels] : {std::pair{&hd.cls, H::kClsChannels}, {&hd.obj, H::kObjChannels},
                                 {&hd.box, H::kBoxChannels}, {&hd.kps, H::kKpsChannels}}) {
        const detect::Act a = nets[n]->view(plan, base, o->value);
        for (int cell = 0; cell < a.h * a.w; ++cell)
          for (int c = 0; c < channels; ++c) out[n].push_back(a.p[(size_t)cell * a.cs + o->channel + c]);
      }
  }
  for (size_t n = 1; n < variants; ++n) {
    ASSERT_EQ(out[n].size(), out[0].size());
    double worst = 0;
    for (size_t i = 0; i < out[0].size(); ++i) {
      double d = std::fabs(out[n][i] - out[0][i]) / std::max(1.f, std::fabs(out[0][i]));
      if (!(d <= worst)) worst = d;   // keeps a NaN
    }
    EXPECT_LT(worst, 1e-4) << nets[n]->kernels().name << (n % 2 ? " chains" : " layers");
  }
}

// The head outputs of a chain run over `rows` (null: over the input filled whole beforehand).
std::vector<float> head_outputs(const detect::Network& net, const detect::Plan& plan, const detect::Image& img, double scale,
                                const detect::InputRows* rows) {
  detect::Arena arena;
  float* base = arena.reserve(plan.floats);
  std::fill(base, base + plan.floats, NAN);
  std::vector<float> scratch;
  if (!rows) detect::fill_input(img, scale, base + plan.offsets[net.graph().input], plan.in_h, plan.in_w, scratch);
  if (!net.run(plan, arena, rows)) return {};
  std::vector<float> out;
  for (const detect::Head& hd : net.graph().heads)
    for (const detect::HeadOutput* o : {&hd.cls, &hd.obj, &hd.box, &hd.kps}) {
      const detect::Act a = net.view(plan, base, o->value);
      out.insert(out.end(), a.p, a.p + (size_t)a.h * a.w * a.cs);
    }
  return out;
}

struct SampledRows final : detect::InputRows {
  detect::Image img;
  double scale;
  int h, w;
  mutable std::vector<float> scratch;
  SampledRows(detect::Image i, double s, int hh, int ww) : img(i), scale(s), h(hh), w(ww) {}
  void rows(int y0, int n, float* dst) const override { detect::fill_input_rows(img, scale, dst, h, w, y0, n, scratch); }
};

// Streaming the input row by row into the first chain gives the same values, bit for bit, as
// filling it whole first, with the image copied or area-averaged and zero padding on two sides.
TEST(EngineTest, StreamedInputMatchesAWholeInput) {
  Photo p = load_photo(DETECT_DATA("sergey.png"));
  ASSERT_FALSE(p.empty());
  const detect::Image crop{p.bgr.data(), 150, 83, (long)p.width * 3};
  for (const detect::KernelSet* k : detect::supported_kernels()) {
    auto net = detect::load_network(detect::embedded_model(), *k, /*chains=*/true);
    ASSERT_TRUE(net);
    const int h = 3 * net->stride(), w = 5 * net->stride();
    const detect::Plan whole = net->plan(h, w), streamed = net->plan(h, w, true);
    ASSERT_TRUE(streamed.streamed_input);
    EXPECT_LT(streamed.floats, whole.floats);
    for (auto [img, scale] : {std::pair{crop, 1.0}, {p.image(), 4.3}}) {
      SCOPED_TRACE(std::string(k->name) + " scale " + std::to_string(scale));
      const SampledRows rows(img, scale, h, w);
      const std::vector<float> a = head_outputs(*net, whole, img, scale, nullptr), b = head_outputs(*net, streamed, img, scale, &rows);
      ASSERT_EQ(a.size(), b.size());
      ASSERT_FALSE(a.empty());
      EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    }
    EXPECT_EQ(net->run(streamed, *std::make_unique<detect::Arena>(), nullptr), nullptr) << "a streamed plan needs its rows";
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

Candidate box(float score, float x, float y, float size) { return square_candidate(x, y, size, score); }

TEST(EngineTest, IouHasNoPlusOneAndTouchingBoxesDoNotOverlap) {
  EXPECT_FLOAT_EQ(detect::iou(box(1, 0, 0, 10), box(1, 5, 0, 10)), 50.f / 150.f);
  EXPECT_EQ(detect::iou(box(1, 0, 0, 10), box(1, 10, 0, 10)), 0.f);
  EXPECT_EQ(detect::iou(box(1, 0, 0, 10), box(1, 0, 10, 10)), 0.f);
  EXPECT_FLOAT_EQ(detect::iou(box(1, 3, 3, 4), box(1, 3, 3, 4)), 1.f);
}

// Greedy NMS: best first, ties in candidate order, a box is dropped only when it overlaps a kept
// one by more than the threshold, then the count cap.
TEST(EngineTest, SelectionKeepsLibfacedetectionsOrderAndOverlapRule) {
  std::vector<uint32_t> order;
  std::vector<Candidate> out;
  // Boxes of 100 shifted by 38 (IoU 0.449: kept) and 37 (IoU 0.460: dropped) from a better one.
  for (auto [shift, kept] : {std::pair{38.f, 2u}, {37.f, 1u}}) {
    std::vector<Candidate> in{box(0.5f, shift, 0, 100), box(0.9f, 0, 0, 100)};
    detect::select_faces(in, 0.45f, 1000, 512, order, out);
    ASSERT_EQ(out.size(), kept) << "IoU " << detect::iou(in[0], in[1]);
    EXPECT_EQ(out[0].score, 0.9f);
  }
  // Exactly at the threshold is not above it: squares of 29 shifted by 11 overlap by 522 / 1160 = 0.45.
  {
    std::vector<Candidate> in{box(0.5f, 11, 0, 29), box(0.9f, 0, 0, 29)};
    ASSERT_EQ(detect::iou(in[0], in[1]), 0.45f);
    detect::select_faces(in, 0.45f, 1000, 512, order, out);
    EXPECT_EQ(out.size(), 2u) << "an overlap equal to the threshold keeps both";
  }
  // Equal scores keep their candidate order, whichever way a sort would swap them.
  std::vector<Candidate> ties;
  for (int i = 0; i < 40; ++i) ties.push_back(box(i % 3 == 0 ? 0.7f : 0.3f, 200.f * i, 0, 50));
  detect::select_faces(ties, 0.45f, 1000, 512, order, out);
  ASSERT_EQ(out.size(), ties.size());
  for (size_t i = 1; i < out.size(); ++i)
    EXPECT_TRUE(out[i].score < out[i - 1].score || out[i - 1].kp[0] < out[i].kp[0]) << "equal scores swapped at " << i;
  EXPECT_EQ(out[13].score, 0.7f);
  EXPECT_EQ(out[14].score, 0.3f);
  // Only the best top_k enter the walk, and at most max_out come out.
  detect::select_faces(ties, 0.45f, 10, 512, order, out);
  EXPECT_EQ(out.size(), 10u);
  EXPECT_EQ(out.back().score, 0.7f);
  detect::select_faces(ties, 0.45f, 1000, 5, order, out);
  EXPECT_EQ(out.size(), 5u);
}

TEST(EngineTest, LargeFramesAreReducedToTheBudget) {
  struct Case { int w, h; double min_scale, max_scale; } cases[] = {
      {1920, 1080, 1, 1}, {640, 360, 1, 1}, {1, 20000, 4.88, 4.89}, {6000, 4000, 3.3, 3.4}, {30000, 800, 7.3, 7.4}};
  for (const Case& c : cases) {
    const double s = detect::frame_scale(c.w, c.h);
    EXPECT_GE(s, c.min_scale) << c.w << "x" << c.h;
    EXPECT_LE(s, c.max_scale) << c.w << "x" << c.h;
    EXPECT_LE(std::ceil(c.w / s) * std::ceil(c.h / s), 1.01 * detect::kMaxPixels);
  }
}

}  // namespace

#include "network.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>

namespace detect {

// Aligned operator new rather than std::aligned_alloc, which the Windows C runtime lacks.
void Arena::Free::operator()(float* p) const { ::operator delete(p, std::align_val_t{64}); }

float* Arena::reserve(size_t floats) {
  if (floats > cap_) {
    size_t bytes = (floats * sizeof(float) + 63) / 64 * 64;
    float* p = static_cast<float*>(::operator new(bytes, std::align_val_t{64}));
    data_.reset(p);
    cap_ = floats;
  }
  return data_.get();
}

namespace {

int out_size(int in, int k, int s, int pad) { return (in + pad - k) / s + 1; }
bool is_1x1(const Layer& L) { return L.kind == OpKind::Conv && L.kh == 1 && L.kw == 1 && L.stride_h == 1 && L.stride_w == 1; }

// Output shape of a layer (not a chain) from its input shape; h = 0 when the input is unusable.
TensorShape infer(const Layer& L, const TensorShape& s) {
  if (s.h <= 0 || s.w <= 0) return {};
  TensorShape o{s.h, s.w, L.cout, padded_channels(L.cout)};
  switch (L.kind) {
    case OpKind::Conv: case OpKind::Depthwise: case OpKind::MaxPool:
      if (s.h + L.pad_t + L.pad_b < L.kh || s.w + L.pad_l + L.pad_r < L.kw) return {};
      o.h = out_size(s.h, L.kh, L.stride_h, L.pad_t + L.pad_b);
      o.w = out_size(s.w, L.kw, L.stride_w, L.pad_l + L.pad_r);
      break;
    case OpKind::Resize: o.h = 2 * s.h; o.w = 2 * s.w; break;
    default: break;
  }
  if (o.h <= 0 || o.w <= 0) return {};
  return o;
}

// Row-by-row evaluation of a chain. Each stage keeps its last `rows` output rows in a ring; a row
// is computed when a later stage first asks for it. The planner walks the same schedule without
// computing, only recording how far back each stage is read, which sizes the rings.
struct ChainWalk {
  int n = 0;
  const Layer* stages = nullptr;
  TensorShape shape[kMaxChainStages];   // per stage output
  int src_stage[kMaxChainStages];       // residual stage (-1: from memory, -2: none)
  int produced[kMaxChainStages] = {};   // rows produced so far
  int lag[kMaxChainStages] = {};        // deepest row read behind `produced`
  int rows[kMaxChainStages] = {};       // ring sizes
  float* ring[kMaxChainStages] = {};
  // A depthwise stage read only by the 1x1 stage or the 2x2 max pool after it is computed inside
  // that stage, a chunk of pixels at a time, and keeps no rows.
  bool fused[kMaxChainStages] = {};
  // Rows one call computes: two for a 1x1 stage that computes a stride-1 depthwise stage (the two
  // depthwise rows share two of their input rows), else one.
  int per_call[kMaxChainStages] = {};
  void (*fn)(void*, int, int) = nullptr;   // computes (stage, row)
  void* ctx = nullptr;
  int in_h = 0;

  ChainWalk(const Layer& chain, const std::vector<TensorShape>& shapes)
      : n((int)chain.stages.size()), stages(chain.stages.data()), in_h(shapes[chain.in].h) {
    for (int k = 0; k < n; ++k) {
      shape[k] = shapes[stages[k].out];
      src_stage[k] = stages[k].in2 >= 0 ? -1 : -2;
      for (int j = 0; j < k; ++j) if (stages[j].out == stages[k].in2) src_stage[k] = j;
      lag[k] = 1;
    }
    for (int k = 0; k + 1 < n; ++k) {
      const Layer& next = stages[k + 1];
      fused[k] = stages[k].kind == OpKind::Depthwise && (is_1x1(next) || next.kind == OpKind::MaxPool) && next.in == stages[k].out;
      for (int j = 0; j < n; ++j) fused[k] &= stages[j].in2 != stages[k].out;
    }
    for (int k = 0; k < n; ++k) {
      per_call[k] = 1;
      if (k > 0 && fused[k - 1] && is_1x1(stages[k]) && stages[k].in2 < 0 && stages[k - 1].stride_h == 1 && stages[k - 1].stride_w == 1)
        per_call[k] = 2;
    }
  }
  // Rows the call that computes row r of stage k computes.
  int call_rows(int k, int r) const { return std::min(per_call[k], shape[k].h - r); }
  template <class F> void on_row(F& f) {
    fn = [](void* c, int k, int r) { (*static_cast<F*>(c))(k, r); };
    ctx = &f;
  }
  void ensure(int k, int y) {
    while (produced[k] <= y) {
      const int r = produced[k], m = call_rows(k, r);
      need_input(k, r + m - 1);
      if (src_stage[k] >= 0) ensure(src_stage[k], residual_row(k, r + m - 1, 1));
      fn(ctx, k, r);
      produced[k] += m;
    }
  }
  void need_input(int k, int r) {
    if (k == 0) return;
    const Layer& L = stages[k];
    const TensorShape& s = shape[k - 1];
    if (L.kh == 1) { ensure(k - 1, r); return; }
    int hi = std::min(s.h - 1, r * L.stride_h - L.pad_t + L.kh - 1);
    if (hi >= 0) ensure(k - 1, hi);
  }
  void touch(int k, int r) { lag[k] = std::max(lag[k], produced[k] - r); }
  // Row of the residual source read for row r of stage k (second of the two when pooled).
  int residual_row(int k, int r, int second) const {
    if (!stages[k].pool_in2) return r;
    const int h = src_stage[k] >= 0 ? shape[src_stage[k]].h : in_h;
    return std::min(2 * r + second, h - 1);
  }
};

}  // namespace

Network::Packed Network::pack(const Layer& L) const {
  Packed P;
  const int cs = padded_channels(L.cout);
  if (L.kind == OpKind::Conv || L.kind == OpKind::Depthwise) {
    P.bias.assign(cs, 0.f);
    std::copy(L.bias.begin(), L.bias.end(), P.bias.begin());
  }
  if (L.kind == OpKind::Conv) {
    const int taps = L.kh * L.kw * L.cin;   // a 1x1 conv has taps = cin
    P.w.assign((size_t)cs * taps, 0.f);
    for (int co = 0; co < L.cout; ++co)
      for (int t = 0; t < taps; ++t) P.w[packed_weight_index(co, t, taps, cs, k_->panel)] = L.weights[(size_t)co * taps + t];
    bool head = false;
    for (const Head& h : g_.heads)
      for (const HeadOutput* o : {&h.cls, &h.obj, &h.box, &h.kps}) head |= o->value == L.out;
    // On AMX tiles, but for 16 -> 16 convs: with so few multiply-adds per pixel, splitting the inputs
    // costs more than the float kernel's register-resident weights (0.1 ms more at 480 x 272).
    if (k_->conv1x1_bf16x3 && is_1x1(L) && (L.cin == 16 || L.cin % 32 == 0) && L.cin <= 128 && cs % 16 == 0 &&
        L.cin * cs > 16 * 16)
      P.wsplit = pack_conv1x1_bf16x3(L.weights.data(), L.bias.data(), L.cout, L.cin, cs);
    if (int8_ && is_1x1(L) && !head && L.cin <= 512) {
      // [cout/8][ceil(cin/4)][8][4], symmetric per output channel.
      const int groups = padded_channels(L.cin) / 4;
      P.wq.assign((size_t)cs * groups * 4, 0);
      P.wscale.assign(cs, 0.f);
      P.wcomp.assign(cs, 0);
      for (int co = 0; co < L.cout; ++co) {
        float m = 0;
        for (int ci = 0; ci < L.cin; ++ci) m = std::max(m, std::fabs(L.weights[(size_t)co * L.cin + ci]));
        const float inv = m > 0 ? 127.f / m : 0.f;
        P.wscale[co] = m / 127.f;
        int sum = 0;
        for (int ci = 0; ci < L.cin; ++ci) {
          int q = (int)std::nearbyint(L.weights[(size_t)co * L.cin + ci] * inv);
          sum += q;
          P.wq[(((size_t)(co / 8) * groups + ci / 4) * 8 + co % 8) * 4 + ci % 4] = (int8_t)q;
        }
        P.wcomp[co] = sum;
      }
    }
  } else if (L.kind == OpKind::Depthwise) {
    P.w.assign((size_t)L.kh * L.kw * cs, 0.f);   // [kh*kw][cs]
    for (int t = 0; t < L.kh * L.kw; ++t)
      for (int c = 0; c < L.cout; ++c) P.w[(size_t)t * cs + c] = L.weights[(size_t)t * L.cout + c];
  } else if (L.kind == OpKind::Chain) {
    for (const Layer& s : L.stages) P.stages.push_back(pack(s));
  }
  return P;
}

Network::Network(Graph graph, const KernelSet& kernels, bool int8)
    : g_(std::move(graph)), k_(&kernels), int8_(int8 && kernels.conv1x1_q8) {
  for (const Layer& L : g_.layers) packed_.push_back(pack(L));
  stride_ = std::max(1, g_.stride);
}

Plan Network::plan(int h, int w, bool streamed) const {
  Plan p;
  p.in_h = h;
  p.in_w = w;
  const size_t nv = g_.channels.size(), nl = g_.layers.size();
  p.shapes.assign(nv, {});
  p.offsets.assign(nv, 0);
  p.scratch.assign(nl, 0);
  p.ring_rows.assign(nl, {});
  if (h <= 0 || w <= 0) return p;
  p.shapes[g_.input] = {h, w, 3, 3};
  std::vector<int> last_use(nv, -1);
  std::vector<size_t> scratch_size(nl, 0);
  for (size_t i = 0; i < nl; ++i) {
    const Layer& L = g_.layers[i];
    if (L.kind == OpKind::Chain) {
      std::vector<TensorShape> sh;
      TensorShape cur = p.shapes[L.in];
      for (const Layer& s : L.stages) {
        cur = infer(s, cur);
        if (cur.h <= 0) return p;
        if (s.kind == OpKind::Add && (2 * p.shapes[s.in2].h != cur.h || 2 * p.shapes[s.in2].w != cur.w)) return p;
        p.shapes[s.out] = cur;
        sh.push_back(cur);
      }
      // Dry walk to size the rings.
      ChainWalk walk(L, p.shapes);
      // The rows of stage s - 1 that row r of stage s reads.
      auto touch_inputs = [&](int s, int r) {
        if (s <= 0) return;
        const Layer& S = L.stages[s];
        if (S.kh == 1) return walk.touch(s - 1, r);
        for (int ky = 0; ky < S.kh; ++ky) {
          int iy = r * S.stride_h - S.pad_t + ky;
          if (iy >= 0 && iy < sh[s - 1].h) walk.touch(s - 1, iy);
        }
      };
      auto dry = [&](int k, int r0) {
        if (walk.fused[k]) return;   // computed by the next stage
        for (int r = r0; r < r0 + walk.call_rows(k, r0); ++r) {
          // A stage after a fused depthwise stage reads that stage's input rows: a 1x1 stage those
          // of its own row, a pool those of its two.
          if (k > 0 && walk.fused[k - 1] && L.stages[k].kind == OpKind::MaxPool) {
            touch_inputs(k - 1, 2 * r);
            touch_inputs(k - 1, std::min(2 * r + 1, sh[k - 1].h - 1));
          } else {
            touch_inputs(k > 0 && walk.fused[k - 1] ? k - 1 : k, r);
          }
          if (walk.src_stage[k] >= 0) {
            walk.touch(walk.src_stage[k], walk.residual_row(k, r, 0));
            walk.touch(walk.src_stage[k], walk.residual_row(k, r, 1));
          }
        }
      };
      walk.on_row(dry);
      const int last = (int)sh.size() - 1;
      for (int y = 0; y < sh[last].h; ++y) walk.ensure(last, y);
      p.ring_rows[i].resize(sh.size());
      for (int k = 0; k < last; ++k) {
        p.ring_rows[i][k] = walk.fused[k] ? 0 : std::min(sh[k].h, std::max(walk.lag[k], walk.per_call[k]));
        scratch_size[i] += ((size_t)p.ring_rows[i][k] * sh[k].w * sh[k].cs + 15) / 16 * 16;
      }
      // One row for pooled residuals.
      size_t pooled = 0;
      for (int k = 0; k <= last; ++k)
        if (L.stages[k].pool_in2) pooled = std::max(pooled, (size_t)sh[k].w * p.shapes[L.stages[k].in2].cs);
      scratch_size[i] += pooled;
    } else {
      TensorShape o = infer(L, p.shapes[L.in]);
      if (o.h <= 0) return p;
      const int up = L.up2_in2 ? 2 : 1;
      if (L.in2 >= 0 && (up * p.shapes[L.in2].h != o.h || up * p.shapes[L.in2].w != o.w)) return p;
      p.shapes[L.out] = o;
    }
    for (int v : layer_inputs(L)) last_use[v] = (int)i;
  }
  for (const Head& hd : g_.heads)
    for (const HeadOutput* o : {&hd.cls, &hd.obj, &hd.box, &hd.kps}) last_use[o->value] = (int)nl;
  // The input can stream when its one reader is a chain whose first stage is a direct conv.
  size_t input_rows = (size_t)h;
  if (streamed) {
    int readers = 0;
    const Layer* reader = nullptr;
    for (const Layer& L : g_.layers)
      for (int v : layer_inputs(L))
        if (v == g_.input) { ++readers; reader = &L; }
    if (readers == 1 && reader->kind == OpKind::Chain && reader->in == g_.input) {
      const Layer& S = reader->stages.front();
      if (S.kind == OpKind::Conv && !is_1x1(S) && S.in2 < 0) {
        p.streamed_input = true;
        input_rows = (size_t)S.kh;
      }
    }
  }
  // Placement, largest block first: each block (a value alive from the layer that writes it to
  // the last layer that reads it, or a layer's scratch) takes the lowest offset clear of the
  // blocks already placed whose lifetimes overlap its own.
  struct Block { size_t size; int first, last; size_t* offset; size_t at = 0; };
  std::vector<Block> blocks;
  auto bytes_of = [&](int v) { const TensorShape& s = p.shapes[v]; return (size_t)s.h * s.w * s.cs; };
  auto rounded = [](size_t n) { return (n + 15) / 16 * 16; };
  blocks.push_back({rounded(input_rows * w * 3), -1, std::max(last_use[g_.input], -1), &p.offsets[g_.input]});
  for (size_t i = 0; i < nl; ++i) {
    const int v = g_.layers[i].out;
    // Outputs nobody reads still need their space while the layer runs.
    blocks.push_back({rounded(bytes_of(v)), (int)i, std::max(last_use[v], (int)i), &p.offsets[v]});
    if (scratch_size[i]) blocks.push_back({rounded(scratch_size[i]), (int)i, (int)i, &p.scratch[i]});
  }
  std::vector<size_t> order(blocks.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return blocks[a].size > blocks[b].size; });
  std::vector<const Block*> placed;
  for (size_t k : order) {
    Block& b = blocks[k];
    std::vector<const Block*> overlapping;
    for (const Block* q : placed)
      if (q->first <= b.last && b.first <= q->last) overlapping.push_back(q);
    std::sort(overlapping.begin(), overlapping.end(), [](const Block* x, const Block* y) { return x->at < y->at; });
    size_t at = 0;
    for (const Block* q : overlapping) {
      if (q->at >= at + b.size) break;
      at = std::max(at, q->at + q->size);
    }
    b.at = at;
    *b.offset = at;
    p.floats = std::max(p.floats, at + b.size);
    placed.push_back(&b);
  }
  p.valid = true;
  return p;
}

void Network::conv1x1(const Layer& L, const Packed& P, const Act& in, const Act& out, const float* res, int rcs) const {
  if (!P.wq.empty() &&
      k_->conv1x1_q8(in, L.cin, P.wq.data(), P.wscale.data(), P.wcomp.data(), P.bias.data(), out, res, rcs, L.relu))
    return;
  if (!P.wsplit.empty() && k_->conv1x1_bf16x3(in, L.cin, P.wsplit.data(), out, res, rcs, L.relu)) return;
  k_->conv1x1(in, L.cin, P.w.data(), P.bias.data(), out, res, rcs, L.relu ? kRelu : kNoAct);
}

Act Network::view(const Plan& plan, float* base, int v) const {
  const TensorShape& s = plan.shapes[v];
  return {base + plan.offsets[v], s.h, s.w, s.cs};
}

float* Network::run(const Plan& plan, Arena& arena, const InputRows* rows) const {
  if (plan.streamed_input && !rows) return nullptr;
  float* base = arena.reserve(plan.floats);
  for (size_t i = 0; i < g_.layers.size(); ++i) run_layer(i, plan, base, rows);
  return base;
}

void Network::run_layer(size_t i, const Plan& plan, float* base, const InputRows* rows, double* stage_seconds) const {
  if (g_.layers[i].kind == OpKind::Chain) run_chain(i, plan, base, rows, stage_seconds);
  else run_single(g_.layers[i], packed_[i], plan, base);
}

size_t Network::layer_index(const Layer& L) const { return (size_t)(&L - g_.layers.data()); }

void Network::run_single(const Layer& L, const Packed& P, const Plan& plan, float* base) const {
  Act in = view(plan, base, L.in), out = view(plan, base, L.out);
  switch (L.kind) {
    case OpKind::Conv:
      if (is_1x1(L)) {
        Act res = L.in2 >= 0 ? view(plan, base, L.in2) : Act{};
        conv1x1(L, P, in, out, res.p, res.cs);
      } else {
        k_->conv_direct(in, L.cin, L.kh, L.kw, L.stride_h, L.stride_w, L.pad_t, L.pad_l,
                        P.w.data(), P.bias.data(), out, 0, out.h, L.relu);
      }
      break;
    case OpKind::Depthwise:
      k_->depthwise(in, L.kh, L.kw, L.stride_h, L.stride_w, L.pad_t, L.pad_l, P.w.data(), P.bias.data(), out, L.relu);
      break;
    case OpKind::MaxPool: k_->maxpool2(in, out, L.relu); break;
    case OpKind::Add: {
      Act b = view(plan, base, L.in2);
      if (L.up2_in2) {   // in2 has no more channels than in (fuse_layers)
        k_->add_up2(in.p, b, out, L.relu);
        break;
      }
      if (in.cs >= b.cs) k_->add(in.p, b.p, b.cs, out, L.relu);
      else k_->add(b.p, in.p, in.cs, out, L.relu);
      break;
    }
    case OpKind::Relu: k_->add(nullptr, in.p, in.cs, out, true); break;
    case OpKind::Resize: k_->resize2x(in, out, L.relu, 0, out.h); break;
    case OpKind::Chain: break;
  }
}

void Network::run_chain(size_t i, const Plan& plan, float* base, const InputRows* input_rows, double* stage_seconds) const {
  const Layer& C = g_.layers[i];
  const Packed& CP = packed_[i];
  const int n = (int)C.stages.size();
  ChainWalk walk(C, plan.shapes);
  const TensorShape* sh = walk.shape;
  const Act input = view(plan, base, C.in);
  float* scratch = base + plan.scratch[i];
  for (int k = 0; k < n; ++k) {
    walk.rows[k] = plan.ring_rows[i][k];
    if (k + 1 < n) {
      walk.ring[k] = scratch;
      scratch += ((size_t)walk.rows[k] * sh[k].w * sh[k].cs + 15) / 16 * 16;
    } else {
      walk.ring[k] = base + plan.offsets[C.out];
    }
  }
  float* pooled = scratch;   // one row, after the rings
  // Row r of stage k (k = -1: the chain input).
  auto row = [&](int k, int r) -> float* {
    if (k < 0) return input.p + (size_t)r * input.w * input.cs;
    const size_t stride = (size_t)sh[k].w * sh[k].cs;
    if (k + 1 == n) return walk.ring[k] + (size_t)r * stride;
    return walk.ring[k] + (size_t)(r % walk.rows[k]) * stride;
  };
  auto dw_rows = [&](int k, int r, const float* rows[3]) {
    const Layer& S = C.stages[k];
    const TensorShape& is = k ? sh[k - 1] : plan.shapes[C.in];
    for (int ky = 0; ky < 3; ++ky) {
      int iy = r * S.stride_h - S.pad_t + ky;
      rows[ky] = iy >= 0 && iy < is.h ? row(k - 1, iy) : nullptr;
    }
  };
  auto compute = [&](int k, int r) {
    if (walk.fused[k]) return;
    const Layer& S = C.stages[k];
    const Packed& P = CP.stages[k];
    const TensorShape& is = k ? sh[k - 1] : plan.shapes[C.in];
    const TensorShape& os = sh[k];
    float* out = row(k, r);
    if (is_1x1(S)) {
      const float* res = nullptr;
      int rcs = 0;
      if (walk.src_stage[k] != -2) {
        const int src = walk.src_stage[k];
        const TensorShape& rs = src >= 0 ? sh[src] : plan.shapes[S.in2];
        auto src_row = [&](int y) -> float* {
          if (src >= 0) return row(src, y);
          return base + plan.offsets[S.in2] + (size_t)y * rs.w * rs.cs;
        };
        rcs = rs.cs;
        if (S.pool_in2) {
          const Act a{src_row(walk.residual_row(k, r, 0)), 1, rs.w, rs.cs};
          const Act b{src_row(walk.residual_row(k, r, 1)), 1, rs.w, rs.cs};
          k_->maxpool2_rows(a, b, {pooled, 1, os.w, rs.cs});
          res = pooled;
        } else {
          res = src_row(r);
        }
      }
      if (walk.call_rows(k, r) == 2) {
        // Two rows of a stride-1 depthwise stage then 1x1: both depthwise rows from one pass over
        // their four input rows, a chunk of columns at a time.
        const Layer& D = C.stages[k - 1];
        const Packed& DP = CP.stages[k - 1];
        const TensorShape& ds = k >= 2 ? sh[k - 2] : plan.shapes[C.in];
        const float* rows_a[3];
        const float* rows_b[3];
        dw_rows(k - 1, r, rows_a);
        dw_rows(k - 1, r + 1, rows_b);
        const float* rows4[4] = {rows_a[0], rows_a[1], rows_a[2], rows_b[2]};
        float* out1 = row(k, r + 1);
        constexpr int kChunkFloats = 16384;
        alignas(64) float chunk[kChunkFloats];
        const int step = std::max(1, kChunkFloats / is.cs / 2);
        for (int x0 = 0; x0 < os.w; x0 += step) {
          const int nx = std::min(step, os.w - x0);
          float* second = chunk + (size_t)nx * is.cs;
          k_->dw3_row_pair(rows4, ds.w, is.cs, D.pad_l, DP.w.data(), DP.bias.data(), chunk, second, is.w, x0, x0 + nx, D.relu);
          if (nx == os.w && out1 == out + (size_t)os.w * os.cs) {   // both whole rows, side by side in the ring
            conv1x1(S, P, {chunk, 2, nx, is.cs}, {out, 2, nx, os.cs}, nullptr, 0);
          } else {
            conv1x1(S, P, {chunk, 1, nx, is.cs}, {out + (size_t)x0 * os.cs, 1, nx, os.cs}, nullptr, 0);
            conv1x1(S, P, {second, 1, nx, is.cs}, {out1 + (size_t)x0 * os.cs, 1, nx, os.cs}, nullptr, 0);
          }
        }
      } else if (k > 0 && walk.fused[k - 1]) {
        // Depthwise then 1x1, a chunk of pixels at a time through an L1-sized buffer.
        const Layer& D = C.stages[k - 1];
        const Packed& DP = CP.stages[k - 1];
        const TensorShape& ds = k >= 2 ? sh[k - 2] : plan.shapes[C.in];
        const int pl = D.pad_l;
        const float* rows[3];
        dw_rows(k - 1, r, rows);
        // 32 KB: fewer, longer GEMM calls than 16 KB (a 640 x 384 pass 2-3 % faster).
        constexpr int kChunkFloats = 8192;
        alignas(64) float chunk[kChunkFloats];
        const int step = std::max(1, kChunkFloats / is.cs);
        for (int x0 = 0; x0 < os.w; x0 += step) {
          const int nx = std::min(step, os.w - x0);
          k_->dw3_row(rows, ds.w, is.cs, D.stride_w, pl, DP.w.data(), DP.bias.data(), chunk, is.w, x0, x0 + nx, D.relu);
          conv1x1(S, P, {chunk, 1, nx, is.cs}, {out + (size_t)x0 * os.cs, 1, nx, os.cs},
                  res ? res + (size_t)x0 * rcs : nullptr, rcs);
        }
      } else {
        conv1x1(S, P, {row(k - 1, r), 1, is.w, is.cs}, {out, 1, os.w, os.cs}, res, rcs);
      }
    } else if (S.kind == OpKind::Depthwise) {
      const int pl = S.pad_l;
      const float* rows[3];
      dw_rows(k, r, rows);
      k_->dw3_row(rows, is.w, os.cs, S.stride_w, pl, P.w.data(), P.bias.data(), out, os.w, 0, os.w, S.relu);
    } else if (S.kind == OpKind::Add) {
      // The first stage: input row r plus row r / 2 of the half-size level (nearest 2x upsampling).
      const TensorShape& bs = plan.shapes[S.in2];
      const Act b{base + plan.offsets[S.in2] + (size_t)std::min(r / 2, bs.h - 1) * bs.w * bs.cs, 1, bs.w, bs.cs};
      k_->add_up2(row(-1, r), b, {out, 1, os.w, os.cs}, S.relu);
    } else if (S.kind == OpKind::MaxPool && k > 0 && walk.fused[k - 1]) {
      // Depthwise then pool: the two depthwise rows a chunk of columns at a time through L1.
      const Layer& D = C.stages[k - 1];
      const Packed& DP = CP.stages[k - 1];
      const TensorShape& ds = k >= 2 ? sh[k - 2] : plan.shapes[C.in];
      const float* rows_a[3];
      const float* rows_b[3];
      dw_rows(k - 1, 2 * r, rows_a);
      dw_rows(k - 1, std::min(2 * r + 1, is.h - 1), rows_b);
      constexpr int kChunkFloats = 4096;
      alignas(64) float a[kChunkFloats], b[kChunkFloats];
      const int step = std::max(1, kChunkFloats / is.cs / 2);   // output columns per chunk
      // At stride 1 the two rows share two input rows: computed together and pooled in registers.
      const float* rows4[4] = {rows_a[0], rows_a[1], rows_a[2], rows_b[2]};
      if (D.stride_h == 1 && D.stride_w == 1 && 2 * r + 1 < is.h && k_->dw3_pool_row &&
          k_->dw3_pool_row(rows4, ds.w, is.cs, D.pad_l, DP.w.data(), DP.bias.data(), out, is.w, 0, os.w, D.relu))
        return;
      for (int x0 = 0; x0 < os.w; x0 += step) {
        const int m = std::min(step, os.w - x0), c0 = 2 * x0, c1 = std::min(2 * (x0 + m), is.w);
        k_->dw3_row(rows_a, ds.w, is.cs, D.stride_w, D.pad_l, DP.w.data(), DP.bias.data(), a, is.w, c0, c1, D.relu);
        k_->dw3_row(rows_b, ds.w, is.cs, D.stride_w, D.pad_l, DP.w.data(), DP.bias.data(), b, is.w, c0, c1, D.relu);
        k_->maxpool2_rows({a, 1, c1 - c0, is.cs}, {b, 1, c1 - c0, is.cs}, {out + (size_t)x0 * os.cs, 1, m, os.cs});
      }
    } else if (S.kind == OpKind::MaxPool) {
      const Act a{row(k - 1, 2 * r), 1, is.w, is.cs}, b{row(k - 1, std::min(2 * r + 1, is.h - 1)), 1, is.w, is.cs};
      k_->maxpool2_rows(a, b, {out, 1, os.w, os.cs});
    } else if (plan.streamed_input && C.in == g_.input) {
      // The first stage, a direct conv, over the kh input rows it needs (zeros above and below
      // the input, as the padding): the buffer's row 0 is input row r * stride - pad.
      input_rows->rows(r * S.stride_h - S.pad_t, S.kh, input.p);
      k_->conv_direct({input.p, S.kh, input.w, input.cs}, S.cin, S.kh, S.kw, S.stride_h, S.stride_w, r * S.stride_h, S.pad_l,
                      P.w.data(), P.bias.data(), {out, 1, os.w, os.cs}, r, r + 1, S.relu);
    } else {   // the first stage: a direct conv from memory
      k_->conv_direct(input, S.cin, S.kh, S.kw, S.stride_h, S.stride_w, S.pad_t, S.pad_l,
                      P.w.data(), P.bias.data(), {out, 1, os.w, os.cs}, r, r + 1, S.relu);
    }
  };
  auto timed = [&](int k, int r) {
    if (walk.fused[k]) return;   // timed with the stage that computes it
    const auto t0 = std::chrono::steady_clock::now();
    compute(k, r);
    stage_seconds[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  if (stage_seconds) walk.on_row(timed);
  else walk.on_row(compute);
  for (int y = 0; y < sh[n - 1].h; ++y) walk.ensure(n - 1, y);
}

}  // namespace detect

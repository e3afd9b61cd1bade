#include "network.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace detect {

void Arena::Free::operator()(float* p) const { std::free(p); }

float* Arena::reserve(size_t floats) {
  if (floats > cap_) {
    size_t bytes = (floats * sizeof(float) + 63) / 64 * 64;
    float* p = static_cast<float*>(std::aligned_alloc(64, bytes));
    if (!p) throw std::bad_alloc();
    data_.reset(p);
    cap_ = floats;
  }
  return data_.get();
}

namespace {

int out_size(int in, int k, int s, bool same) { return same ? (in + s - 1) / s : (in - k + s) / s; }
int pad_before(int in, int out, int k, int s, bool same) {
  if (!same) return 0;
  int total = std::max(0, (out - 1) * s + k - in);
  return total / 2;
}

}  // namespace

Network::Network(Graph graph, const KernelSet& kernels) : g_(std::move(graph)), k_(&kernels) {
  packed_.resize(g_.layers.size());
  for (size_t i = 0; i < g_.layers.size(); ++i) {
    const Layer& L = g_.layers[i];
    Packed& P = packed_[i];
    const int cs = padded_channels(L.cout);
    if (L.kind == OpKind::Conv || L.kind == OpKind::Depthwise) {
      P.bias.assign(cs, 0.f);
      std::copy(L.bias.begin(), L.bias.end(), P.bias.begin());
    }
    if (L.kind == OpKind::Conv && L.kh == 1 && L.kw == 1 && L.stride_h == 1 && L.stride_w == 1) {
      P.w.assign((size_t)cs * L.cin, 0.f);   // [cout/8][cin][8]
      for (int co = 0; co < L.cout; ++co)
        for (int ci = 0; ci < L.cin; ++ci) P.w[((size_t)(co / 8) * L.cin + ci) * 8 + co % 8] = L.weights[(size_t)co * L.cin + ci];
    } else if (L.kind == OpKind::Conv) {
      P.w.assign((size_t)L.kh * L.kw * L.cin * cs, 0.f);   // [kh][kw][cin][cs]
      for (int co = 0; co < L.cout; ++co)
        for (int t = 0; t < L.kh * L.kw; ++t)
          for (int ci = 0; ci < L.cin; ++ci)
            P.w[((size_t)t * L.cin + ci) * cs + co] = L.weights[((size_t)co * L.kh * L.kw + t) * L.cin + ci];
    } else if (L.kind == OpKind::Depthwise) {
      P.w.assign((size_t)L.kh * L.kw * cs, 0.f);   // [kh*kw][cs]
      for (int t = 0; t < L.kh * L.kw; ++t)
        for (int c = 0; c < L.cout; ++c) P.w[(size_t)t * cs + c] = L.weights[(size_t)t * L.cout + c];
    }
  }
  // The total stride: the nominal input over the smallest feature map.
  Plan p = plan(g_.in_h, g_.in_w);
  int smallest = g_.in_h;
  for (const auto& s : p.shapes) if (s.h > 0) smallest = std::min(smallest, s.h);
  stride_ = std::max(1, g_.in_h / std::max(1, smallest));
}

Plan Network::plan(int h, int w) const {
  Plan p;
  p.in_h = h;
  p.in_w = w;
  const size_t nv = g_.channels.size();
  p.shapes.assign(nv, {});
  p.offsets.assign(nv, 0);
  p.shapes[g_.input] = {h, w, 3, 3};
  // Shapes, and the index of the last layer that reads each value.
  std::vector<int> last_use(nv, -1);
  for (size_t i = 0; i < g_.layers.size(); ++i) {
    const Layer& L = g_.layers[i];
    const TensorShape& s = p.shapes[L.in];
    if (s.h <= 0 || s.w <= 0) return p;
    TensorShape o{s.h, s.w, L.cout, padded_channels(L.cout)};
    switch (L.kind) {
      case OpKind::Conv: case OpKind::Depthwise: case OpKind::MaxPool:
        o.h = out_size(s.h, L.kh, L.stride_h, L.same);
        o.w = out_size(s.w, L.kw, L.stride_w, L.same);
        break;
      case OpKind::Resize: o.h = 2 * s.h; o.w = 2 * s.w; break;
      default: break;
    }
    if (o.h <= 0 || o.w <= 0) return p;
    if (L.in2 >= 0 && (p.shapes[L.in2].h != o.h || p.shapes[L.in2].w != o.w)) return p;
    p.shapes[L.out] = o;
    last_use[L.in] = (int)i;
    if (L.in2 >= 0) last_use[L.in2] = (int)i;
  }
  for (const Head& hd : g_.heads) last_use[hd.scores] = last_use[hd.boxes] = (int)g_.layers.size();
  // First-fit placement of each value into the free gaps left by values no longer needed.
  struct Block { size_t off, size; int value; };
  std::vector<Block> live;
  auto place = [&](int v) {
    const TensorShape& s = p.shapes[v];
    size_t size = ((size_t)s.h * s.w * s.cs + 15) / 16 * 16;
    std::sort(live.begin(), live.end(), [](const Block& a, const Block& b) { return a.off < b.off; });
    size_t at = 0;
    for (const Block& b : live) {
      if (b.off >= at + size) break;
      at = std::max(at, b.off + b.size);
    }
    live.push_back({at, size, v});
    p.offsets[v] = at;
    p.floats = std::max(p.floats, at + size);
  };
  place(g_.input);
  for (size_t i = 0; i < g_.layers.size(); ++i) {
    const Layer& L = g_.layers[i];
    place(L.out);
    // Inputs read for the last time can be overwritten by later layers (never by this one's output).
    live.erase(std::remove_if(live.begin(), live.end(), [&](const Block& b) { return last_use[b.value] == (int)i; }), live.end());
  }
  p.valid = true;
  return p;
}

Act Network::view(const Plan& plan, float* base, int v) const {
  const TensorShape& s = plan.shapes[v];
  return {base + plan.offsets[v], s.h, s.w, s.cs};
}

float* Network::run(const Plan& plan, Arena& arena) const {
  float* base = arena.reserve(plan.floats);
  for (size_t i = 0; i < g_.layers.size(); ++i) run_layer(i, plan, base);
  return base;
}

void Network::run_layer(size_t i, const Plan& plan, float* base) const {
  {
    const Layer& L = g_.layers[i];
    const Packed& P = packed_[i];
    Act in = view(plan, base, L.in), out = view(plan, base, L.out);
    switch (L.kind) {
      case OpKind::Conv:
        if (L.kh == 1 && L.kw == 1 && L.stride_h == 1 && L.stride_w == 1) {
          Act res = L.in2 >= 0 ? view(plan, base, L.in2) : Act{};
          k_->conv1x1(in, L.cin, P.w.data(), P.bias.data(), out, res.p, res.cs, L.relu);
        } else {
          k_->conv_direct(in, L.cin, L.kh, L.kw, L.stride_h, L.stride_w,
                          pad_before(in.h, out.h, L.kh, L.stride_h, L.same), pad_before(in.w, out.w, L.kw, L.stride_w, L.same),
                          P.w.data(), P.bias.data(), out, L.relu);
        }
        break;
      case OpKind::Depthwise:
        k_->depthwise(in, L.kh, L.kw, L.stride_h, L.stride_w,
                      pad_before(in.h, out.h, L.kh, L.stride_h, L.same), pad_before(in.w, out.w, L.kw, L.stride_w, L.same),
                      P.w.data(), P.bias.data(), out, L.relu);
        break;
      case OpKind::MaxPool: k_->maxpool2(in, out, L.relu); break;
      case OpKind::Add: {
        Act b = view(plan, base, L.in2);
        if (in.cs >= b.cs) k_->add(in.p, b.p, b.cs, out, L.relu);
        else k_->add(b.p, in.p, in.cs, out, L.relu);
        break;
      }
      case OpKind::Relu: k_->add(nullptr, in.p, in.cs, out, true); break;
      case OpKind::PadChannels: k_->add(nullptr, in.p, in.cs, out, L.relu); break;
      case OpKind::Resize: k_->resize2x(in, out, L.half_pixel, L.relu); break;
    }
  }
}

}  // namespace detect

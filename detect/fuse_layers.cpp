// Graph rewrites that save whole passes over the activations: a ReLU joins the layer before it,
// a channel pad that only feeds an add disappears (the add treats missing channels as zero), and a
// 1x1 conv whose only consumer is a residual add takes the add into its output loop.
#include "graph.h"

namespace detect {
namespace {

std::vector<int> consumer_counts(const Graph& g) {
  std::vector<int> n(g.channels.size(), 0);
  for (const Layer& L : g.layers) {
    if (L.in >= 0) ++n[L.in];
    if (L.in2 >= 0) ++n[L.in2];
  }
  for (const Head& h : g.heads) { ++n[h.scores]; ++n[h.boxes]; }
  return n;
}

int producer_of(const Graph& g, int v) {
  for (size_t i = 0; i < g.layers.size(); ++i)
    if (g.layers[i].out == v) return (int)i;
  return -1;
}

}  // namespace

void fuse_layers(Graph& g) {
  // ReLU into its producer.
  for (size_t i = 0; i < g.layers.size(); ++i) {
    Layer& R = g.layers[i];
    if (R.kind != OpKind::Relu) continue;
    int p = producer_of(g, R.in);
    if (p < 0 || consumer_counts(g)[R.in] != 1 || g.layers[p].relu || g.layers[p].kind == OpKind::PadChannels) continue;
    g.layers[p].relu = true;
    g.layers[p].out = R.out;
    g.layers.erase(g.layers.begin() + i--);
  }
  // Channel pads feeding only adds.
  for (size_t i = 0; i < g.layers.size(); ++i) {
    Layer& P = g.layers[i];
    if (P.kind != OpKind::PadChannels) continue;
    bool only_adds = true;
    for (const Layer& L : g.layers)
      if ((L.in == P.out && L.kind != OpKind::Add) || (L.in2 == P.out && L.kind != OpKind::Add)) only_adds = false;
    for (const Head& h : g.heads) if (h.scores == P.out || h.boxes == P.out) only_adds = false;
    if (!only_adds) continue;
    for (Layer& L : g.layers) {
      if (L.in == P.out) L.in = P.in;
      if (L.in2 == P.out) L.in2 = P.in;
    }
    g.layers.erase(g.layers.begin() + i--);
  }
  // Residual add into the 1x1 conv that computes one of its operands.
  for (size_t i = 0; i < g.layers.size(); ++i) {
    Layer& A = g.layers[i];
    if (A.kind != OpKind::Add) continue;
    auto counts = consumer_counts(g);
    for (int side = 0; side < 2; ++side) {
      int v = side ? A.in2 : A.in, other = side ? A.in : A.in2;
      int p = producer_of(g, v);
      if (p < 0 || counts[v] != 1) continue;
      Layer& C = g.layers[p];
      if (C.kind != OpKind::Conv || C.kh != 1 || C.kw != 1 || C.stride_h != 1 || C.stride_w != 1 || C.relu || C.in2 >= 0)
        continue;
      if (g.channels[other] > C.cout) continue;
      // The other operand must already exist when the conv runs.
      int po = producer_of(g, other);
      if (po > p) continue;
      C.in2 = other;
      C.relu = A.relu;
      C.out = A.out;
      g.layers.erase(g.layers.begin() + i--);
      break;
    }
  }
}

}  // namespace detect

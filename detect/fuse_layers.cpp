// Graph rewrites that save whole passes over the activations: a ReLU joins the layer before it, a
// 1x1 conv whose only consumer is a residual add takes the add into its output loop, the head
// branches of one level become one, and runs of convs become chains computed row by row, taking
// in the 2x2 max pools before and between them, those of their residual paths and the neck's
// upsampling adds that feed them.
#include <algorithm>
#include <cstdint>
#include <string>

#include "graph.h"

namespace detect {
namespace {

// A layer a chain can compute row by row (`first`: as its first stage, reading from memory).
bool streamable(const Layer& L, bool first) {
  if (L.kind == OpKind::MaxPool)
    return !L.relu && L.kh == 2 && L.kw == 2 && L.stride_h == 2 && L.stride_w == 2 && L.pad_t == 0 && L.pad_l == 0;
  // The neck's add of a level and the upsampled level below it, a row at a time.
  if (L.kind == OpKind::Add) return first && L.up2_in2;
  if (L.kind == OpKind::Depthwise)
    return L.kh == 3 && L.kw == 3 && L.stride_h == L.stride_w && L.stride_h <= 2 && L.pad_t == 1 && L.pad_l == 1;
  if (L.kind != OpKind::Conv) return false;
  if (L.kh == 1 && L.kw == 1 && L.stride_h == 1 && L.stride_w == 1) return true;
  return first && L.in2 < 0 && L.kh * L.kw * L.cin <= 196 && L.kh <= 7 && L.kw <= 7;
}

std::vector<int> consumer_counts(const Graph& g) {
  std::vector<int> n(g.channels.size(), 0);
  for (const Layer& L : g.layers) {
    if (L.in >= 0) ++n[L.in];
    if (L.in2 >= 0) ++n[L.in2];
  }
  for (const Head& h : g.heads)
    for (const HeadOutput* o : {&h.cls, &h.obj, &h.box, &h.kps}) ++n[o->value];
  return n;
}

bool is_head_output(const Graph& g, int v) {
  for (const Head& h : g.heads)
    for (const HeadOutput* o : {&h.cls, &h.obj, &h.box, &h.kps})
      if (o->value == v) return true;
  return false;
}

int producer_of(const Graph& g, int v) {
  for (size_t i = 0; i < g.layers.size(); ++i)
    if (g.layers[i].out == v) return (int)i;
  return -1;
}

bool is_1x1(const Layer& L) {
  return L.kind == OpKind::Conv && L.kh == 1 && L.kw == 1 && L.stride_h == 1 && L.stride_w == 1;
}

// The head branches of one level (each a 1x1 conv then a depthwise conv, read only as a head
// output) become one such pair over all their channels, 16 for YuNet (1 + 1 + 4 + 10): the level's
// map is read once instead of four times, and no 8-channel block holds mostly padding.
void merge_head(Graph& g, Head& h) {
  HeadOutput* outs[] = {&h.cls, &h.obj, &h.box, &h.kps};
  const auto counts = consumer_counts(g);
  std::vector<int> convs, dws;
  for (HeadOutput* o : outs) {
    const int d = producer_of(g, o->value);
    if (d < 0 || o->channel != 0 || counts[o->value] != 1) return;
    const Layer& D = g.layers[d];
    const int c = producer_of(g, D.in);
    if (D.kind != OpKind::Depthwise || D.relu || D.kh != 3 || D.kw != 3 || D.stride_h != 1 || D.stride_w != 1 ||
        c < 0 || counts[D.in] != 1)
      return;
    const Layer& C = g.layers[c];
    if (!is_1x1(C) || C.relu || C.in2 >= 0 || (!convs.empty() && C.in != g.layers[convs[0]].in)) return;
    if (!dws.empty() && (D.pad_t != g.layers[dws[0]].pad_t || D.pad_l != g.layers[dws[0]].pad_l ||
                         D.pad_b != g.layers[dws[0]].pad_b || D.pad_r != g.layers[dws[0]].pad_r))
      return;
    convs.push_back(c);
    dws.push_back(d);
  }
  Layer conv = g.layers[convs[0]], dw = g.layers[dws[0]];
  int total = 0;
  for (int c : convs) total += g.layers[c].cout;
  conv.cout = dw.cin = dw.cout = total;
  conv.weights.clear();
  conv.bias.clear();
  dw.bias.clear();
  dw.weights.assign((size_t)9 * total, 0.f);
  int at = 0;
  for (size_t k = 0; k < convs.size(); ++k) {
    const Layer& C = g.layers[convs[k]];
    const Layer& D = g.layers[dws[k]];
    conv.weights.insert(conv.weights.end(), C.weights.begin(), C.weights.end());
    conv.bias.insert(conv.bias.end(), C.bias.begin(), C.bias.end());
    dw.bias.insert(dw.bias.end(), D.bias.begin(), D.bias.end());
    for (int t = 0; t < 9; ++t)
      std::copy_n(D.weights.begin() + (size_t)t * D.cout, D.cout, dw.weights.begin() + (size_t)t * total + at);
    *outs[k] = {-1, at};
    at += C.cout;
  }
  conv.out = (int)g.channels.size();
  dw.in = conv.out;
  dw.out = conv.out + 1;
  const std::string name = "head_" + std::to_string(h.stride);
  g.channels.insert(g.channels.end(), {total, total});
  g.names.insert(g.names.end(), {name + "_conv", name});
  for (HeadOutput* o : outs) o->value = dw.out;
  // The pair runs where the first of the branches ran: its input exists by then.
  std::vector<int> gone(convs);
  gone.insert(gone.end(), dws.begin(), dws.end());
  std::sort(gone.rbegin(), gone.rend());
  const int first = gone.back();
  for (int i : gone) g.layers.erase(g.layers.begin() + i);
  g.layers.insert(g.layers.begin() + first, {std::move(conv), std::move(dw)});
}

}  // namespace

void fuse_layers(Graph& g, bool chains) {
  // ReLU into its producer.
  for (size_t i = 0; i < g.layers.size(); ++i) {
    Layer& R = g.layers[i];
    if (R.kind != OpKind::Relu) continue;
    int p = producer_of(g, R.in);
    if (p < 0 || consumer_counts(g)[R.in] != 1 || g.layers[p].relu) continue;
    g.layers[p].relu = true;
    g.layers[p].out = R.out;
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
  // A 2x upsampling read only by an add is read through by the add instead of written out.
  for (size_t i = 0; i < g.layers.size(); ++i) {
    Layer& A = g.layers[i];
    if (A.kind != OpKind::Add || A.up2_in2 || A.in < 0 || A.in2 < 0) continue;
    const auto counts = consumer_counts(g);
    for (int side = 0; side < 2; ++side) {
      const int v = side ? A.in2 : A.in, p = producer_of(g, v);
      if (p < 0 || counts[v] != 1 || g.layers[p].kind != OpKind::Resize || g.layers[p].relu || g.layers[p].in < 0) continue;
      if (g.channels[g.layers[p].in] > g.channels[side ? A.in : A.in2]) continue;
      if (!side) std::swap(A.in, A.in2);
      A.in2 = g.layers[p].in;
      A.up2_in2 = true;
      g.layers.erase(g.layers.begin() + p);
      i = (size_t)p < i ? i - 1 : i;
      break;
    }
  }
  for (Head& h : g.heads) merge_head(g, h);
  // Chains: start at a streamable conv, follow the single consumer while it is streamable; every
  // value inside the chain must be read only inside it (as the next stage's input or a residual).
  for (size_t i = 0; chains && i < g.layers.size(); ++i) {
    if (!streamable(g.layers[i], true)) continue;
    std::vector<size_t> members{i};
    for (;;) {
      int v = g.layers[members.back()].out;
      size_t next = SIZE_MAX;
      for (size_t j = members.back() + 1; j < g.layers.size(); ++j)
        if (g.layers[j].in == v && streamable(g.layers[j], false)) { next = j; break; }
      if (next == SIZE_MAX || !streamable(g.layers[next], false) || members.size() >= kMaxChainStages) break;
      members.push_back(next);
    }
    // A 2x2 max pool whose result is read only as residual of stages of this chain is folded
    // into them (the stage pools the rows it needs).
    auto inside = [&](size_t j) { return std::find(members.begin(), members.end(), j) != members.end(); };
    auto foldable_pool = [&](size_t j) {
      const Layer& P = g.layers[j];
      if (P.kind != OpKind::MaxPool || P.relu || P.kh != 2 || P.kw != 2 || P.stride_h != 2 || P.stride_w != 2) return false;
      if (is_head_output(g, P.out)) return false;
      bool used = false;
      for (size_t k = 0; k < g.layers.size(); ++k) {
        const Layer& L = g.layers[k];
        if (L.in == P.out) return false;
        if (L.in2 == P.out) {
          if (!inside(k) || !(L.kind == OpKind::Conv && L.kh == 1)) return false;
          used = true;
        }
      }
      return used;
    };
    // Cut the chain where a value is read from outside it; a cut can make a pool unfoldable,
    // so repeat until nothing changes.
    for (bool cut = true; cut;) {
      cut = false;
      for (size_t m = 0; m + 1 < members.size() && !cut; ++m) {
        int v = g.layers[members[m]].out;
        bool escapes = false;
        for (size_t j = 0; j < g.layers.size(); ++j)
          if ((g.layers[j].in == v || g.layers[j].in2 == v) && !inside(j) && !foldable_pool(j)) escapes = true;
        escapes |= is_head_output(g, v);
        if (escapes) { members.resize(m + 1); cut = true; }
      }
    }
    bool has_spatial = false;
    for (size_t j : members) has_spatial |= g.layers[j].kind == OpKind::Depthwise || g.layers[j].kh > 1;
    if (members.size() < 2 || !has_spatial) continue;
    // Fold the pools (after the cut, their readers must still all be inside).
    std::vector<size_t> removed(members.begin(), members.end() - 1);
    for (size_t m = 0; m < members.size(); ++m) {
      Layer& S = g.layers[members[m]];
      if (S.in2 < 0) continue;
      for (size_t j = 0; j < g.layers.size(); ++j) {
        if (g.layers[j].out != S.in2 || !foldable_pool(j)) continue;
        const int src = g.layers[j].in;
        bool reachable = src == g.layers[members.front()].in;
        for (size_t q = 0; q < m; ++q) reachable |= g.layers[members[q]].out == src;
        if (!reachable) break;
        const int pooled = g.layers[j].out;
        for (size_t q : members)
          if (g.layers[q].in2 == pooled) { g.layers[q].in2 = src; g.layers[q].pool_in2 = true; }
        removed.push_back(j);
        break;
      }
    }
    Layer chain;
    chain.kind = OpKind::Chain;
    chain.in = g.layers[members.front()].in;
    chain.out = g.layers[members.back()].out;
    chain.cin = g.layers[members.front()].cin;
    chain.cout = g.layers[members.back()].cout;
    for (size_t j : members) chain.stages.push_back(std::move(g.layers[j]));
    // The chain runs where its last stage ran: every value it reads from memory exists by then.
    const size_t last = members.back();
    g.layers[last] = std::move(chain);
    std::sort(removed.rbegin(), removed.rend());
    size_t before_last = 0;
    for (size_t j : removed) {
      g.layers.erase(g.layers.begin() + j);
      before_last += j < last;
    }
    i = last - before_last;
  }
}

std::vector<int> layer_inputs(const Layer& L) {
  if (L.kind != OpKind::Chain) {
    std::vector<int> v{L.in};
    if (L.in2 >= 0) v.push_back(L.in2);
    return v;
  }
  std::vector<int> v{L.in};
  for (size_t k = 0; k < L.stages.size(); ++k) {
    int r = L.stages[k].in2;
    if (r < 0 || r == L.in) continue;
    bool internal = false;
    for (size_t j = 0; j < k; ++j) internal |= L.stages[j].out == r;
    if (!internal) v.push_back(r);
  }
  return v;
}

}  // namespace detect

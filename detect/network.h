// Runs a detector graph at any input size (a multiple of the network's total stride). Weights are
// packed once for the kernel set; activations live in a caller-owned arena laid out by a plan that
// is computed once per input size.
#pragma once
#include <memory>
#include <vector>

#include "bf16_split.h"
#include "graph.h"
#include "kernels.h"

namespace detect {

struct TensorShape { int h = 0, w = 0, c = 0, cs = 0; };

// Where each value lives in the arena for one input size.
struct Plan {
  int in_h = 0, in_w = 0;
  std::vector<TensorShape> shapes;            // per value
  std::vector<size_t> offsets;                // per value, in floats
  std::vector<size_t> scratch;                // per layer: offset of a chain's row buffers
  std::vector<std::vector<int>> ring_rows;    // per layer, per chain stage: rows kept
  size_t floats = 0;                          // arena size
  // The input is never held whole: the chain that reads it asks an InputRows for the rows each
  // output row needs, into a buffer of that many rows at offsets[input].
  bool streamed_input = false;
  bool valid = false;
};

// Rows of the network's input produced on demand.
class InputRows {
 public:
  // Rows [y0, y0 + n) of the h x w x 3 input, w * 3 floats each; zeros for rows outside it.
  virtual void rows(int y0, int n, float* dst) const = 0;
 protected:
  ~InputRows() = default;
};

// Growable float storage, 64-byte aligned; it only grows.
class Arena {
 public:
  float* reserve(size_t floats);
  size_t capacity() const { return cap_; }
 private:
  struct Free { void operator()(float* p) const; };
  std::unique_ptr<float, Free> data_;
  size_t cap_ = 0;
};

class Network {
 public:
  // int8: run the body's 1x1 convs in 8-bit integers when the kernels can (heads stay float).
  Network(Graph graph, const KernelSet& kernels, bool int8 = false);
  const Graph& graph() const { return g_; }
  const KernelSet& kernels() const { return *k_; }
  bool int8() const { return int8_; }
  // Input sizes must be a multiple of this.
  int stride() const { return stride_; }
  // streamed: where the only reader of the input is a chain that starts with a direct conv, the
  // input is streamed through a few rows (Plan::streamed_input) instead of held whole.
  Plan plan(int h, int w, bool streamed = false) const;
  // Runs the layers; the input (h x w x 3 floats) comes from `rows` when the plan streams it, else
  // from the arena at plan.offsets[graph().input]. Returns the arena base (null, running nothing,
  // when the plan streams the input and `rows` is null).
  float* run(const Plan& plan, Arena& arena, const InputRows* rows = nullptr) const;
  // Runs layer i alone (benchmarks time the layers one by one); base is the reserved arena. For a
  // chain, stage_seconds (when given, one entry per stage) gains the time each stage took; a
  // depthwise stage computed inside the 1x1 stage after it counts in that stage.
  void run_layer(size_t i, const Plan& plan, float* base, const InputRows* rows = nullptr, double* stage_seconds = nullptr) const;
  // A view of value v after run().
  Act view(const Plan& plan, float* base, int v) const;

 private:
  struct Packed {
    std::vector<float> w, bias;
    std::vector<int8_t> wq;          // int8 weights, when the layer runs in integers
    std::vector<float> wscale;
    std::vector<int32_t> wcomp;
    std::vector<TileRow> wsplit;     // split bfloat16 weights, when the kernels have AMX 1x1 convs
    std::vector<Packed> stages;
  };
  Packed pack(const Layer& layer) const;
  void conv1x1(const Layer& L, const Packed& P, const Act& in, const Act& out, const float* res, int rcs) const;
  void run_single(const Layer& L, const Packed& P, const Plan& plan, float* base) const;
  size_t layer_index(const Layer& top_level_layer) const;
  void run_chain(size_t i, const Plan& plan, float* base, const InputRows* rows, double* stage_seconds) const;
  Graph g_;
  const KernelSet* k_;
  std::vector<Packed> packed_;
  int stride_ = 1;
  bool int8_ = false;
};

}  // namespace detect

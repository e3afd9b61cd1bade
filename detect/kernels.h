// Compute kernels of the detector network. Activations are NHWC with the channel stride rounded up
// to a multiple of 8 (the padding channels hold zeros). The same kernel source is compiled once per
// instruction set (portable, AVX2+FMA, AVX-512) and the best one the CPU runs is picked at run time.
#pragma once
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace detect {

struct TileRow;

constexpr int kLanes = 8;
inline int padded_channels(int c) { return (c + kLanes - 1) / kLanes * kLanes; }

// One activation tensor: h rows of w pixels, `cs` floats per pixel.
struct Act {
  float* p = nullptr;
  int h = 0, w = 0, cs = 0;
};

enum : int { kNoAct = 0, kRelu = 1 };

// Conv weights are packed in panels of `panel` output channels (8, or 16 for 512-bit kernels; the
// last panel of a layer may be 8 wide), each panel [taps][panel width]. Panel p starts at
// p * panel * taps, so an 8-channel block b starts at b * 8 * taps in either packing.
inline size_t packed_weight_index(int co, int tap, int taps, int cs, int panel) {
  const int p0 = co / panel * panel, width = std::min(panel, cs - p0);
  return (size_t)p0 * taps + (size_t)tap * width + (co - p0);
}

struct KernelSet {
  const char* name;
  // out = act(in x W + bias [+ res]); W packed in panels (packed_weight_index); res has rcs <= out.cs channels
  // (missing channels count as zero). act: kNoAct or kRelu (after the residual).
  void (*conv1x1)(const Act& in, int cin, const float* w, const float* bias, const Act& out, const float* res, int rcs, int act);
  // Output rows [oy0, oy1) of a dense k x k conv with few input channels (the stem, at most 196
  // taps); out.p points at row oy0. W packed in panels over kh*kw*cin taps.
  void (*conv_direct)(const Act& in, int cin, int kh, int kw, int sh, int sw, int pt, int pl,
                      const float* w, const float* bias, const Act& out, int oy0, int oy1, bool relu);
  // Depthwise k x k conv; W packed as [kh*kw][cs].
  void (*depthwise)(const Act& in, int kh, int kw, int sh, int sw, int pt, int pl,
                    const float* w, const float* bias, const Act& out, bool relu);
  // Output columns [xb, xe) of one row (ow wide) of a 3x3 depthwise conv from its three input
  // rows (null: outside the input), each iw pixels of cs floats; pl = left padding. out points
  // at column xb.
  void (*dw3_row)(const float* const rows[3], int iw, int cs, int sw, int pl, const float* w, const float* bias,
                  float* out, int ow, int xb, int xe, bool relu);
  // 2x2 stride-2 max pool; taps beyond the input edge are ignored.
  void (*maxpool2)(const Act& in, const Act& out, bool relu);
  // One output row of the 2x2 stride-2 max pool from input rows a and b (the same row at the
  // bottom edge); columns beyond the input edge are ignored.
  void (*maxpool2_rows)(const Act& a, const Act& b, const Act& out);
  // out = act(a + b), b with bcs <= out.cs channels; a null `a` counts as zero (copy / channel pad).
  void (*add)(const float* a, const float* b, int bcs, const Act& out, bool relu);
  // Rows [oy0, oy1) of the nearest 2x upsampling (every input pixel becomes 2x2 output pixels);
  // out.p points at row oy0.
  void (*resize2x)(const Act& in, const Act& out, bool relu, int oy0, int oy1);
  // out = act(a + up2(b)): b has half out's rows and columns (nearest 2x upsampling) and
  // b.cs <= out.cs channels; a has out's shape.
  void (*add_up2)(const float* a, const Act& b, const Act& out, bool relu);
  // conv1x1 in 8-bit integers (null when the CPU lacks the instructions): W quantised per output
  // channel (scale wscale, int8 packed as [cout/8][cs/4][8][4] with cs = padded_channels(cin), wsum = the sum of each
  // channel's quantised weights), inputs per pixel over their range. False when cin is too large.
  bool (*conv1x1_q8)(const Act& in, int cin, const int8_t* w, const float* wscale, const int32_t* wsum,
                     const float* bias, const Act& out, const float* res, int rcs, bool relu) = nullptr;
  // Output columns [xb, xe) of two consecutive rows of a 3x3 stride-1 depthwise conv from their four
  // input rows (null: outside the input; only the first and the last may be), as two dw3_row calls
  // would compute them bit for bit; out0 and out1 point at column xb of each row.
  void (*dw3_row_pair)(const float* const rows[4], int iw, int cs, int pl, const float* w, const float* bias,
                       float* out0, float* out1, int ow, int xb, int xe, bool relu) = nullptr;
  // Columns [ox0, ox1) of one output row of a 2x2 stride-2 max pool (taps beyond the edge
  // ignored) over two consecutive rows of a 3x3 stride-1 depthwise conv dw_w wide, from their
  // four input rows; out points at column ox0. False, computing nothing, when an input row is
  // missing (null) or cs > 512.
  bool (*dw3_pool_row)(const float* const rows[4], int iw, int cs, int pl, const float* w, const float* bias, float* out,
                       int dw_w, int ox0, int ox1, bool relu) = nullptr;
  // conv1x1 on AMX tiles in split bfloat16 (null when the CPU or the system lacks them), about
  // 1e-5 relative from conv1x1; W and biases from pack_conv1x1_bf16x3. False, computing nothing,
  // unless cin is 16 or a multiple of 32 up to 128 and out.cs a multiple of 16.
  bool (*conv1x1_bf16x3)(const Act& in, int cin, const TileRow* w, const Act& out, const float* res, int rcs,
                         bool relu) = nullptr;
  int panel = 8;   // output channels per weight panel of conv1x1 and conv_direct
};

const KernelSet& portable_kernels();
// Every kernel build this CPU can run, portable first.
std::vector<const KernelSet*> supported_kernels();
// The fastest kernel set this CPU supports.
const KernelSet& best_kernels();

}  // namespace detect

// The detector network as a list of layers over numbered values (activation tensors), read from an
// ONNX file. Weights are plain float arrays in the layouts the kernels' packing expects.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace detect {

// Chain: a run of convs computed row by row, each stage feeding the next through a few rows of
// cache-resident buffer, so that the intermediate tensors never exist in full.
enum class OpKind : uint8_t { Conv, Depthwise, MaxPool, Add, Relu, Resize, Chain };

constexpr int kMaxChainStages = 32;

struct Layer {
  OpKind kind = OpKind::Conv;
  int in = -1, in2 = -1;       // input values (in2: second Add operand, or the residual of a fused conv)
  int out = -1;                // output value
  int kh = 1, kw = 1, stride_h = 1, stride_w = 1;
  int pad_t = 0, pad_l = 0, pad_b = 0, pad_r = 0;   // zero padding around the input
  bool relu = false;           // ReLU applied to the result
  bool pool_in2 = false;       // chain stage: in2 is read through a 2x2 stride-2 max pool
  bool up2_in2 = false;        // Add: in2 is read through a nearest 2x upsampling
  int cin = 0, cout = 0;
  std::vector<float> weights;  // Conv: [cout][kh][kw][cin]; Depthwise: [kh][kw][cout]
  std::vector<float> bias;     // [cout]
  std::vector<Layer> stages;   // Chain: the layers it runs, in order (in = stage 0's input, out = last output)
};

// A head output: `channel` is its first channel within value `value`.
struct HeadOutput { int value = -1, channel = 0; };

// The outputs of one feature level of stride `stride`: class and objectness logits (before the
// sigmoid), 4 box regressors and 5 landmark offsets (x, y) per cell.
struct Head {
  static constexpr int kClsChannels = 1, kObjChannels = 1, kBoxChannels = 4, kKpsChannels = 10;
  int stride = 0;
  HeadOutput cls, obj, box, kps;
};

struct Graph {
  int input = -1;              // 3 channels, B, G, R as 0..255 floats
  int stride = 1;              // input sizes must be multiples of this
  std::vector<int> channels;   // per value
  std::vector<std::string> names;   // per value: its name in the model file
  std::vector<Layer> layers;   // execution order
  std::vector<Head> heads;     // finest level first
};

// Builds the graph of an ONNX model with YuNet's outputs (cls_s, obj_s, bbox_s, kps_s per stride s).
// False (with a reason) when the file is malformed or uses anything this engine does not run.
bool parse_onnx(std::span<const uint8_t> bytes, Graph& graph, std::string& error);

// Rounds every weight and bias to `digits` significant decimal digits (to the float nearest the
// rounded decimal), as libfacedetection stores the model it compiles in.
void round_weights(Graph& graph, int digits);

// Folds ReLUs and residual adds into the layers that produce their inputs and 2x upsamplings
// into the adds that read them, then groups runs of convs into row-streamed chains.
void fuse_layers(Graph& graph, bool chains = true);

// Values a layer reads (for a chain: its input and the residuals that come from outside it).
std::vector<int> layer_inputs(const Layer& layer);

}  // namespace detect

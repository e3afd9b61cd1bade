// The detector network as a list of layers over numbered values (activation tensors), read from a
// TFLite flatbuffer. Weights are plain float arrays; fp16 constants are already expanded.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace detect {

// Chain: a run of convs computed row by row, each stage feeding the next through a few rows of
// cache-resident buffer, so that the intermediate tensors never exist in full.
enum class OpKind : uint8_t { Conv, Depthwise, MaxPool, Add, Relu, PadChannels, Resize, Chain };

constexpr int kMaxChainStages = 32;

struct Layer {
  OpKind kind = OpKind::Conv;
  int in = -1, in2 = -1;       // input values (in2: second ADD operand, or the residual of a fused conv)
  int out = -1;                // output value
  int kh = 1, kw = 1, stride_h = 1, stride_w = 1;
  bool same = true;            // SAME padding (else VALID)
  bool relu = false;           // ReLU applied to the result
  bool half_pixel = true;      // RESIZE_BILINEAR sampling
  bool pool_in2 = false;       // chain stage: in2 is read through a 2x2 stride-2 max pool
  bool up_in2 = false;         // 1x1 conv: in2 is read through the 2x bilinear upsampling (half_pixel)
  bool relu_first = false;     // 1x1 conv: ReLU on the conv result before in2 is added
  int cin = 0, cout = 0;
  std::vector<float> weights;  // Conv: [cout][kh][kw][cin]; Depthwise: [kh][kw][cout]
  std::vector<float> bias;     // [cout]
  std::vector<Layer> stages;   // Chain: the layers it runs, in order (in = stage 0's input, out = last output)
};

// One detection head: the conv outputs holding the class logits (A channels) and the box
// regressors (A*16 channels) of one feature map, A anchors per cell.
struct Head { int scores = -1, boxes = -1; };

struct Graph {
  int input = -1;
  int in_h = 0, in_w = 0;      // the size the network was trained at
  std::vector<int> channels;   // per value
  std::vector<Layer> layers;   // execution order
  std::vector<Head> heads;     // anchor order of the model's outputs
};

// Reads a TFLite model. False (with a reason) when the file is malformed or uses ops this engine
// does not run.
bool parse_tflite(std::span<const uint8_t> bytes, Graph& graph, std::string& error);

// Folds ReLUs, channel pads and residual adds into the layers that produce their inputs, then
// groups runs of convs into row-streamed chains.
void fuse_layers(Graph& graph, bool chains = true);

// Values a layer reads (for a chain: its input and the residuals that come from outside it).
std::vector<int> layer_inputs(const Layer& layer);

}  // namespace detect

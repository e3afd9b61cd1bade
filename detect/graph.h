// The detector network as a list of layers over numbered values (activation tensors), read from a
// TFLite flatbuffer. Weights are plain float arrays; fp16 constants are already expanded.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace detect {

enum class OpKind : uint8_t { Conv, Depthwise, MaxPool, Add, Relu, PadChannels, Resize };

struct Layer {
  OpKind kind = OpKind::Conv;
  int in = -1, in2 = -1;       // input values (in2: second ADD operand, or the residual of a fused conv)
  int out = -1;                // output value
  int kh = 1, kw = 1, stride_h = 1, stride_w = 1;
  bool same = true;            // SAME padding (else VALID)
  bool relu = false;           // ReLU applied to the result
  bool half_pixel = true;      // RESIZE_BILINEAR sampling
  int cin = 0, cout = 0;
  std::vector<float> weights;  // Conv: [cout][kh][kw][cin]; Depthwise: [kh][kw][cout]
  std::vector<float> bias;     // [cout]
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

// Folds ReLUs, channel pads and residual adds into the layers that produce their inputs.
void fuse_layers(Graph& graph);

}  // namespace detect

// The model reader on arbitrary bytes: protobuf decoding, the ONNX subset, the graph built from it
// and the layer fusions that run on it. A model file other than the embedded one is outside input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "detect/graph.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  detect::Graph graph;
  std::string error;
  if (detect::parse_onnx({data, size}, graph, error)) {
    detect::round_weights(graph, 3);
    detect::fuse_layers(graph, true);
  }
  return 0;
}

#include "models.h"

#include <detect_models.h>

namespace detect {

std::unique_ptr<Network> load_network(Model model, const KernelSet& kernels, bool chains, bool int8) {
  std::string_view bytes = models::file(model == Model::ShortRange ? "face_detection_short_range.tflite"
                                                                   : "face_detection_full_range.tflite");
  Graph g;
  std::string error;
  if (bytes.empty() || !parse_tflite({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, g, error))
    return nullptr;
  fuse_layers(g, chains);
  return std::make_unique<Network>(std::move(g), kernels, int8);
}

const Network* network(Model model, bool int8) {
  static const std::unique_ptr<Network> nets[2][2] = {
      {load_network(Model::ShortRange, best_kernels(), true, false), load_network(Model::ShortRange, best_kernels(), true, true)},
      {load_network(Model::FullRange, best_kernels(), true, false), load_network(Model::FullRange, best_kernels(), true, true)}};
  return nets[model == Model::FullRange][int8].get();
}

}  // namespace detect

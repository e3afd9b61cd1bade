#include "models.h"

#include <detect_models.h>

namespace detect {

std::unique_ptr<Network> load_network(Model model, const KernelSet& kernels, bool chains) {
  std::string_view bytes = models::file(model == Model::ShortRange ? "face_detection_short_range.tflite"
                                                                   : "face_detection_full_range.tflite");
  Graph g;
  std::string error;
  if (bytes.empty() || !parse_tflite({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, g, error))
    return nullptr;
  fuse_layers(g, chains);
  return std::make_unique<Network>(std::move(g), kernels);
}

const Network* network(Model model) {
  static const std::unique_ptr<Network> short_range = load_network(Model::ShortRange, best_kernels());
  static const std::unique_ptr<Network> full_range = load_network(Model::FullRange, best_kernels());
  return (model == Model::ShortRange ? short_range : full_range).get();
}

}  // namespace detect

#include "models.h"

#include <detect_models.h>

#include <mutex>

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
  static std::once_flag once[2][2];
  static std::unique_ptr<Network> nets[2][2];
  const int m = model == Model::FullRange, q = int8;
  std::call_once(once[m][q], [&] { nets[m][q] = load_network(model, best_kernels(), true, int8); });
  return nets[m][q].get();
}

}  // namespace detect

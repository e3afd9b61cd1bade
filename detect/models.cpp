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

const Network* network(Model model, bool int8, bool chains) {
  static std::once_flag once[2][2][2];
  static std::unique_ptr<Network> nets[2][2][2];
  const int m = model == Model::FullRange, q = int8, c = chains;
  std::call_once(once[m][q][c], [&] { nets[m][q][c] = load_network(model, best_kernels(), chains, int8); });
  return nets[m][q][c].get();
}

}  // namespace detect

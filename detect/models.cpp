/*
 * Turns the embedded ONNX bytes into ready-to-run networks, each built on first request and kept
 * for the life of the process. Loading parses the graph, optionally rounds its weights, fuses
 * layers and lets the Network constructor pack the result. Callers get plain pointers that they
 * must not delete.
 */
#include "models.h"

#include <detect_models.h>

#include <mutex>

namespace detect {

std::span<const uint8_t> embedded_model(Model model) {
  const std::string_view bytes = models::file(model == Model::yunet_n ? "yunet_n.onnx" : "yunet_s.onnx");
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

std::unique_ptr<Network> load_network(std::span<const uint8_t> onnx, const KernelSet& kernels, bool chains, bool int8,
                                      std::string* error, int digits) {
  Graph g;
  std::string why;
  if (!parse_onnx(onnx, g, why)) {
    if (error) *error = why;
    return nullptr;
  }
  if (digits > 0) round_weights(g, digits);
  fuse_layers(g, chains);
  // The network stores the address of `kernels`, so the set must outlive it.
  return std::make_unique<Network>(std::move(g), kernels, int8);
}

const Network* network(bool chains, bool int8) {
  static std::once_flag once[2][2];
  static std::unique_ptr<Network> nets[2][2];
  const int c = chains, q = int8;
  // A failed load also uses up the flag: later calls return null without trying again.
  std::call_once(once[c][q], [&] { nets[c][q] = load_network(embedded_model(), best_kernels(), chains, int8, nullptr, kLibfacedetectionDigits); });
  return nets[c][q].get();
}

const Network* network(Model model, bool chains) {
  if (model == Model::yunet_s) return network(chains);
  // Rounding yunet_n's weights to 3 digits finds the same faces (faces-dev, one face fewer under
  // 20 px): nothing to match, so it keeps its own weights.
  static std::once_flag once[2];
  static std::unique_ptr<Network> nets[2];
  std::call_once(once[chains], [&] { nets[chains] = load_network(embedded_model(Model::yunet_n), best_kernels(), chains); });
  return nets[chains].get();
}

}  // namespace detect

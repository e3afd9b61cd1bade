// The face detection networks compiled into the library, loaded on first use: YuNet,
// libfacedetection's own model (yunet_s), and its wider sibling yunet_n.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "network.h"

namespace detect {

enum class Model {
  yunet_s,   // libfacedetection's model, weights rounded as the library compiles them in
  yunet_n,   // wider (1.6x the multiply-adds), finds more small faces; full-precision weights
};

// The embedded ONNX file of a model.
std::span<const uint8_t> embedded_model(Model model = Model::yunet_s);

// libfacedetection compiles the model in with its weights rounded to this many significant
// digits; the detector does the same, so that its records are the library's.
constexpr int kLibfacedetectionDigits = 3;

// A network from ONNX bytes with an explicit kernel set (tests and benchmarks compare kernel
// builds and models). `chains` off runs every layer over whole tensors; `digits` > 0 rounds the
// weights (round_weights). Null, with a reason in `error` when given, when the file cannot be
// read or run.
std::unique_ptr<Network> load_network(std::span<const uint8_t> onnx, const KernelSet& kernels, bool chains = true,
                                      bool int8 = false, std::string* error = nullptr, int digits = 0);

// The embedded network, weights rounded as libfacedetection's, with the fastest kernels this CPU
// runs, or null when it cannot be read. Thread-safe; built once per process. int8 = true runs the
// 1x1 convs in 8-bit integers where the CPU can; chains = false runs every layer over whole tensors.
const Network* network(bool chains = true, bool int8 = false);

// An embedded network in float with the fastest kernels (yunet_s: the one above). Thread-safe.
const Network* network(Model model, bool chains = true);

}  // namespace detect

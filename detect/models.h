// The two BlazeFace networks compiled into the library, loaded on first use.
#pragma once
#include "network.h"

namespace detect {

enum class Model { ShortRange, FullRange };

// The network for `model` with the fastest kernels this CPU runs, or null when the embedded
// model cannot be read. Thread-safe; built once per process.
// int8 = true runs the body's 1x1 convs in 8-bit integers where the CPU can; chains = false
// runs every layer over whole tensors (faster for small inputs).
const Network* network(Model model, bool int8 = false, bool chains = true);

// The same network with an explicit kernel set (tests and benchmarks compare kernel builds).
// `chains` off runs every layer over whole tensors.
std::unique_ptr<Network> load_network(Model model, const KernelSet& kernels, bool chains = true, bool int8 = false);

}  // namespace detect

// A small effect on the framework whose shader shows what the framework hands it (mask field, echo
// history, state, physics, render size). This binary's plug-in is the probe.
#pragma once
#include <string>

namespace fx {
struct PerfEnvironment;
}

namespace fxtest {

struct ProbeConfig {
  std::string source;  // effect fragment text
  int history = 0;     // EnableHistory count (0: none)
  int maskDefault = 0;
  bool state = false;  // EnableState
  const fx::PerfEnvironment* perf = nullptr;  // the performance log's clock and switch (system's when null)
};
// Used by the next instantiation.
extern ProbeConfig gConfig;

}  // namespace fxtest

// What a plug-in built on this layer supplies: its identity and a factory for its effect class.
#pragma once
#include <cstdint>

#include "ffgl_abi.h"

namespace ffglqs {

class Plugin;

struct PluginIdentity {
  char uniqueId[4];
  const char* name;  // at most 16 characters
  uint32_t type;
  uint32_t apiMajor, apiMinor;
  uint32_t versionMajor, versionMinor;
  const char* description;
  const char* about;
  Plugin* (*create)();  // a new instance; may throw
};

// Defined once by each plug-in library.
const PluginIdentity& ThisPlugin();

// The function-code dispatcher behind the exported plugMain.
ffgl::FFMixed PlugMain(uint32_t functionCode, ffgl::FFMixed inputValue, void* instanceID);

// Stores the host's log callback (host_log.h sends to it).
void SetLogCallback(ffgl::LogCallbackFn callback);

}  // namespace ffglqs

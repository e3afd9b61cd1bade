// The two symbols a plug-in library exports. Linked into each plug-in together with sdk/exports.map,
// which keeps every other symbol local.
#include "plugin_info.h"

#define FFGL_EXPORT extern "C" __attribute__((visibility("default")))

FFGL_EXPORT ffgl::FFMixed plugMain(uint32_t functionCode, ffgl::FFMixed inputValue, void* instanceID) {
  return ffglqs::PlugMain(functionCode, inputValue, instanceID);
}

FFGL_EXPORT void SetLogCallback(ffgl::LogCallbackFn callback) { ffglqs::SetLogCallback(callback); }

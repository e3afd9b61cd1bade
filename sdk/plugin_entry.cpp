// The two symbols a plug-in library exports. On Linux linked together with sdk/exports.map, which
// keeps every other symbol local; a Windows DLL exports only what is marked dllexport.
#include "plugin_info.h"

#ifdef _WIN32
#define FFGL_EXPORT extern "C" __declspec(dllexport)
#else
#define FFGL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

FFGL_EXPORT ffgl::FFMixed plugMain(uint32_t functionCode, ffgl::FFMixed inputValue, void* instanceID) {
  return ffglqs::PlugMain(functionCode, inputValue, instanceID);
}

FFGL_EXPORT void SetLogCallback(ffgl::LogCallbackFn callback) { ffglqs::SetLogCallback(callback); }

#include "host_log.h"

#include <atomic>
#include <mutex>

#include "plugin_info.h"

namespace ffglqs {

namespace {

std::atomic<ffgl::LogCallbackFn> gLogCallback{nullptr};
std::mutex gLogMutex;  // one message at a time, whichever render thread sends it

}  // namespace

void SetLogCallback(ffgl::LogCallbackFn callback) { gLogCallback = callback; }

void LogToHost(const std::string& message) {
  const ffgl::LogCallbackFn callback = gLogCallback;
  if (!callback) return;
  std::lock_guard<std::mutex> lock(gLogMutex);
  callback(message.c_str());
}

}  // namespace ffglqs

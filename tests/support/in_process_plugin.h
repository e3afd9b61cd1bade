// An instance of the test binary's own plug-in (its ThisPlugin()), created and driven in-process
// through the same dispatcher a host reaches through plugMain.
#pragma once
#include <string>

#include "ffgl_abi.h"

namespace testsupport {

class InProcessInstance {
 public:
  // Instantiates with the given viewport on the current GL context.
  InProcessInstance(int width, int height);
  ~InProcessInstance();
  InProcessInstance(const InProcessInstance&) = delete;
  InProcessInstance& operator=(const InProcessInstance&) = delete;
  bool ok() const { return id_ != nullptr; }

  // Parameters by name; an unknown name throws std::invalid_argument.
  void Set(const std::string& name, float value);
  void SetText(const std::string& name, const std::string& text);
  void SetTime(double seconds);
  bool Process(ffgl::FFGLTextureStruct* input, unsigned hostFBO);

 private:
  uint32_t Index(const std::string& name) const;
  void* id_ = nullptr;
};

}  // namespace testsupport

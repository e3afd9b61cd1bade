// Process-wide RGBA8 targets shared between instances (and between one instance's scaled and debris
// images) on the same GL context and size. Each user draws and consumes the picture within one frame.
// Safe to use from the render threads of several contexts at once.
#pragma once
#include "render_target.h"

namespace fx {

struct SharedTargetEntry;

class SharedTargetRef {
 public:
  SharedTargetRef() = default;
  SharedTargetRef(const SharedTargetRef&) = delete;
  SharedTargetRef& operator=(const SharedTargetRef&) = delete;
  ~SharedTargetRef() = default;  // references must be released with Release() on their context

  // Holds a target of the current context at (w, h); false when one cannot be created.
  bool Acquire(int w, int h);
  void Release();
  const RenderTarget* Get() const;

 private:
  SharedTargetEntry* entry_ = nullptr;
};

// Live pool entries across all contexts (for tests).
int SharedTargetCount();

}  // namespace fx

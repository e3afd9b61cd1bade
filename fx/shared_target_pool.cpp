#include "shared_target_pool.h"

#include <list>

#include "platform/platform.h"

namespace fx {

struct SharedTargetEntry {
  void* context;
  int width, height;
  GLenum format;
  int refs;
  RenderTarget target;
};

namespace {
// Touched only from render threads, inside RenderFrame and GLRelease.
std::list<SharedTargetEntry>& Pool() {
  static std::list<SharedTargetEntry> pool;
  return pool;
}
}  // namespace

bool SharedTargetRef::Acquire(int w, int h) {
  void* context = platform::current_gl_context();
  if (entry_ && entry_->context == context && entry_->width == w && entry_->height == h && entry_->target.Present())
    return true;
  Release();
  for (auto& e : Pool())
    if (e.context == context && e.width == w && e.height == h && e.format == GL_RGBA8 && e.target.Present()) {
      ++e.refs;
      entry_ = &e;
      return true;
    }
  RenderTarget t;
  if (!t.Create(w, h, GL_RGBA8)) return false;
  Pool().push_back({context, w, h, GL_RGBA8, 1, t});
  entry_ = &Pool().back();
  return true;
}

void SharedTargetRef::Release() {
  if (!entry_) return;
  if (--entry_->refs <= 0) {
    entry_->target.Release();
    Pool().remove_if([this](const SharedTargetEntry& e) { return &e == entry_; });
  }
  entry_ = nullptr;
}

const RenderTarget* SharedTargetRef::Get() const { return entry_ ? &entry_->target : nullptr; }

int SharedTargetCount() { return static_cast<int>(Pool().size()); }

}  // namespace fx

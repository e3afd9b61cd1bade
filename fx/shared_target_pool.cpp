#include "shared_target_pool.h"

#include <list>
#include <mutex>

#include "platform/platform.h"

namespace fx {

struct SharedTargetEntry {
  void* context;
  int width, height;
  GLenum format;
  int refs;  // guarded by the pool's mutex
  RenderTarget target;
};

namespace {

// Render threads of different GL contexts acquire and release at the same time (a host's preview
// and output, for example). The mutex guards the list and the reference counts only: targets are
// created and deleted outside it, on their own context. An entry's other fields never change while
// a reference holds it, so a holder reads them without the lock.
struct Pool {
  std::mutex mutex;
  std::list<SharedTargetEntry> entries;
};
Pool& pool() {
  static Pool p;
  return p;
}

bool Matches(const SharedTargetEntry& e, void* context, int w, int h) {
  return e.context == context && e.width == w && e.height == h && e.format == GL_RGBA8 && e.target.Present();
}

// Takes a reference to a matching entry of the list; nullptr when there is none.
SharedTargetEntry* Share(std::list<SharedTargetEntry>& entries, void* context, int w, int h) {
  for (auto& e : entries)
    if (Matches(e, context, w, h)) {
      ++e.refs;
      return &e;
    }
  return nullptr;
}

}  // namespace

bool SharedTargetRef::Acquire(int w, int h) {
  void* context = platform::current_gl_context();
  if (entry_ && Matches(*entry_, context, w, h)) return true;
  Release();
  Pool& p = pool();
  {
    std::lock_guard lock(p.mutex);
    entry_ = Share(p.entries, context, w, h);
  }
  if (entry_) return true;
  RenderTarget t;
  if (!t.Create(w, h, GL_RGBA8)) return false;
  {
    // Only this thread has this context current, so no entry for it can have appeared meanwhile.
    std::lock_guard lock(p.mutex);
    p.entries.push_back({context, w, h, GL_RGBA8, 1, t});
    entry_ = &p.entries.back();
  }
  return true;
}

void SharedTargetRef::Release() {
  if (!entry_) return;
  Pool& p = pool();
  std::list<SharedTargetEntry> removed;
  {
    std::lock_guard lock(p.mutex);
    if (--entry_->refs <= 0)
      for (auto it = p.entries.begin(); it != p.entries.end(); ++it)
        if (&*it == entry_) {
          removed.splice(removed.end(), p.entries, it);
          break;
        }
  }
  for (SharedTargetEntry& e : removed) e.target.Release();
  entry_ = nullptr;
}

const RenderTarget* SharedTargetRef::Get() const { return entry_ ? &entry_->target : nullptr; }

int SharedTargetCount() {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  return static_cast<int>(p.entries.size());
}

}  // namespace fx

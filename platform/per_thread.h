// Per-thread objects whose destructor matters (buffers a thread keeps between calls): made on a
// thread's first use and destroyed when that thread ends.
//
// On Windows this does not use a thread_local object: MinGW emulates thread-locals, and when a
// thread ends it frees the thread's thread-local storage before the destructors of the objects
// living there have run, so those destructors read freed memory (and free garbage pointers).
// There the object lives on the heap under a thread key, whose destructor is handed the object
// itself. Its destructor must therefore not rely on the thread's other thread-locals.
#pragma once

#ifdef _WIN32
#include <pthread.h>

#include <memory>
#include <new>
#endif

namespace platform {

// This thread's object of type T, default-constructed on the thread's first call. One object per
// type and thread: give each use a type of its own. Throws std::bad_alloc when none can be made.
template <class T>
T& per_thread() {
#ifdef _WIN32
  static const pthread_key_t key = [] {
    pthread_key_t k;
    if (pthread_key_create(&k, [](void* p) { delete static_cast<T*>(p); }) != 0) throw std::bad_alloc();
    return k;
  }();
  if (void* p = pthread_getspecific(key)) return *static_cast<T*>(p);
  auto made = std::make_unique<T>();
  if (pthread_setspecific(key, made.get()) != 0) throw std::bad_alloc();
  return *made.release();
#else
  thread_local T object;
  return object;
#endif
}

}  // namespace platform

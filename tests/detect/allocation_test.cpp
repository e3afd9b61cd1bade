// Once a thread has run a frame size, further calls at that size allocate nothing. Every
// replaceable allocation function is counted (plain, nothrow, array, aligned), so that no library
// call can allocate past the counter; the deletes match them, so that the test also runs under
// AddressSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "detect/facedetect_cnn.h"
#include "photo.h"

namespace {

std::atomic<long> allocations{0};

void* counted(std::size_t n, std::size_t align = 0) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (n == 0) n = 1;
  if (align <= alignof(std::max_align_t)) return std::malloc(n);
  return std::aligned_alloc(align, (n + align - 1) / align * align);
}

void* or_throw(void* p) {
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return or_throw(counted(n)); }
void* operator new[](std::size_t n) { return or_throw(counted(n)); }
void* operator new(std::size_t n, std::align_val_t a) { return or_throw(counted(n, (std::size_t)a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return or_throw(counted(n, (std::size_t)a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return counted(n, (std::size_t)a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return counted(n, (std::size_t)a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(FacedetectCnnAllocationTest, WarmedUpCallsDoNotAllocate) {
  Photo messi = load_photo(DETECT_PHOTO("messi5.jpg"));
  ASSERT_FALSE(messi.empty());
  std::vector<unsigned char> buffer(kFaceDetectBufferSize);
  struct Entry { const char* name; int* (*detect)(unsigned char*, unsigned char*, int, int, int); } entries[] = {
      {"facedetect_cnn", facedetect_cnn}, {"facedetect_cnn_vote", facedetect_cnn_vote}};
  // A crowd frame (many candidates to sort and suppress) at a small and a large Detection size.
  for (const Entry& e : entries)
    for (auto [w, h] : {std::pair{640, 360}, {1280, 720}}) {
      Photo frame = resized(messi, w, h);
      const long start = allocations.load();
      e.detect(buffer.data(), frame.bgr.data(), w, h, w * 3);   // warm-up: plans, a larger arena
      EXPECT_GT(allocations.load() - start, 0) << "the counter sees the detector's allocations";
      const long before = allocations.load();
      int* r = e.detect(buffer.data(), frame.bgr.data(), w, h, w * 3);
      EXPECT_EQ(allocations.load() - before, 0) << e.name << " " << w << "x" << h;
      EXPECT_GT(*r, 10) << e.name << " " << w << "x" << h;
    }
}

}  // namespace

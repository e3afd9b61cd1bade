// Once a thread has run a frame size, further calls at that size allocate nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "detect/facedetect_cnn.h"
#include "photo.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(FacedetectCnnAllocationTest, WarmedUpCallsDoNotAllocate) {
  Photo messi = load_photo(DETECT_PHOTO("messi5.jpg"));
  ASSERT_FALSE(messi.empty());
  std::vector<unsigned char> buffer(kFaceDetectBufferSize);
  for (auto [w, h] : {std::pair{640, 360}, {1280, 720}}) {
    Photo frame = resized(messi, w, h);
    const long start = allocations.load();
    facedetect_cnn(buffer.data(), frame.bgr.data(), w, h, w * 3);   // warm-up: plans, a larger arena
    EXPECT_GT(allocations.load() - start, 0) << "the counter sees the detector's allocations";
    const long before = allocations.load();
    int* r = facedetect_cnn(buffer.data(), frame.bgr.data(), w, h, w * 3);
    EXPECT_EQ(allocations.load() - before, 0) << w << "x" << h;
    EXPECT_EQ(*r, 1) << w << "x" << h;
  }
}

}  // namespace

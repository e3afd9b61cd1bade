// The detection worker with a stand-in detector: hand-off and publication through the exchange, the
// process-wide gate of two, stop requests, the cap of 64 and the strict flag.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "detection_gate.h"
#include "detection_worker.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A detector that reports `faces` copies of one frontal face, after a pause or held until released.
namespace fake {
std::atomic<int> calls{0}, inside{0}, maxInside{0};
std::atomic<int> faces{1};
std::atomic<int> throwing{0};  // calls left that fail as an allocation failure would
std::atomic<int16_t> eyeGap{40};
std::chrono::milliseconds pause{0};
std::mutex mutex;
std::condition_variable released;
bool hold = false;

void Reset() {
  calls = inside = maxInside = 0;
  faces = 1;
  throwing = 0;
  eyeGap = 40;
  pause = 0ms;
  std::lock_guard lock(mutex);
  hold = false;
}
void Hold() {
  std::lock_guard lock(mutex);
  hold = true;
}
void Release() {
  {
    std::lock_guard lock(mutex);
    hold = false;
  }
  released.notify_all();
}

int* Detect(unsigned char* buffer, unsigned char* bgr, int w, int h, int step) {
  ++calls;
  if (throwing > 0) {
    --throwing;
    throw std::bad_alloc();
  }
  const int now = ++inside;
  for (int seen = maxInside; now > seen && !maxInside.compare_exchange_weak(seen, now);) {
  }
  {
    std::unique_lock lock(mutex);
    released.wait(lock, [] { return !hold; });
  }
  std::this_thread::sleep_for(pause);
  const int16_t g = eyeGap;
  const std::array<int16_t, 16> r = {90, 20, 10, 100, 120, int16_t(70 - g / 2), 50, int16_t(70 + g / 2), 50,
                                     70, 80, 55, 105, 85, 105, 0};
  const int n = faces;
  std::memcpy(buffer, &n, sizeof n);
  for (int i = 0; i < std::min(n, 1000); ++i) std::memcpy(buffer + 4 + 32 * i, r.data(), 32);
  --inside;
  return reinterpret_cast<int*>(buffer);
}
}  // namespace fake

// One instance's side: an exchange, a worker on the fake detector and a frame to hand off.
struct Instance {
  face::DetectionExchange exchange;
  face::DetectionWorker worker{exchange, fake::Detect};

  void HandOff(int w = 200, int h = 150, bool cut = false) {
    exchange.HandOff(std::vector<uint8_t>(size_t(w) * h * 4, 128), w, h, cut);
  }
  // Waits until the worker has published `generation` (false after 10 s).
  bool WaitFor(uint32_t generation) {
    for (auto end = Clock::now() + 10s; Clock::now() < end; std::this_thread::sleep_for(1ms)) {
      std::lock_guard lock(exchange.mutex);
      if (exchange.generation >= generation && !exchange.framePending) return true;
    }
    return false;
  }
};

bool WaitUntil(const std::function<bool()>& done) {
  for (auto end = Clock::now() + 10s; Clock::now() < end; std::this_thread::sleep_for(1ms))
    if (done()) return true;
  return false;
}

class DetectionWorkerTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
  void TearDown() override { fake::Release(); }
};

TEST_F(DetectionWorkerTest, PublishesConvertedFacesAndClearsPending) {
  Instance in;
  in.worker.Start(false);
  in.HandOff(200, 150);
  ASSERT_TRUE(in.WaitFor(1));
  uint32_t consumed = 0;
  std::vector<face::DetectedFace> got;
  uint32_t cut = 7;
  ASSERT_TRUE(in.exchange.TakeResults(consumed, got, cut));
  EXPECT_EQ(cut, 0u) << "the first frame cuts from nothing";
  EXPECT_EQ(consumed, 1u);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FLOAT_EQ(got[0].box[0], 20 / 200.f);
  EXPECT_FLOAT_EQ(got[0].box[1], 1 - 130 / 150.f);
  EXPECT_FLOAT_EQ(got[0].noseMouth[2], 70 / 200.f) << "mouth centre: mean of the corners";
  EXPECT_FLOAT_EQ(got[0].confidence, 0.9f);
  EXPECT_FALSE(in.exchange.TakeResults(consumed, got, cut)) << "nothing new until the next frame";

  fake::faces = 100;
  in.HandOff();
  ASSERT_TRUE(in.WaitFor(2));
  ASSERT_TRUE(in.exchange.TakeResults(consumed, got, cut));
  EXPECT_EQ(got.size(), 64u) << "a count of 100 gives 64 records";
  in.worker.Stop();
  EXPECT_FALSE(in.worker.Running());
}

// A frame handed off as a cut is announced at once with the generation its results will have, while
// the detector still holds it; later frames leave the announcement as it is.
TEST_F(DetectionWorkerTest, AnnouncesACutWithTheGenerationOfItsResults) {
  Instance in;
  in.worker.Start(false);
  uint32_t consumed = 0, cut = 0;
  std::vector<face::DetectedFace> got;
  in.HandOff();
  ASSERT_TRUE(in.WaitFor(1));
  ASSERT_TRUE(in.exchange.TakeResults(consumed, got, cut));
  EXPECT_EQ(cut, 0u);
  fake::Hold();
  in.HandOff(200, 150, true);
  EXPECT_FALSE(in.exchange.TakeResults(consumed, got, cut)) << "its faces are still being found";
  EXPECT_EQ(cut, 2u);
  fake::Release();
  ASSERT_TRUE(in.WaitFor(2));
  in.HandOff();
  ASSERT_TRUE(in.WaitFor(3));
  ASSERT_TRUE(in.exchange.TakeResults(consumed, got, cut));
  EXPECT_EQ(consumed, 3u);
  EXPECT_EQ(cut, 2u);
}

// A failure inside a detection (memory) costs that detection: it is published with no faces, the
// gate is left, and the next frames are detected as usual.
TEST_F(DetectionWorkerTest, AFailingDetectionIsPublishedEmptyAndTheWorkerGoesOn) {
  fake::throwing = 3;  // more than the gate's two places: a place kept by a failure would block the rest
  Instance in;
  in.worker.Start(false);
  uint32_t consumed = 0;
  std::vector<face::DetectedFace> got;
  uint32_t cut = 0;
  for (uint32_t generation = 1; generation <= 4; ++generation) {
    in.HandOff();
    ASSERT_TRUE(in.WaitFor(generation)) << "frame " << generation;
    ASSERT_TRUE(in.exchange.TakeResults(consumed, got, cut));
    EXPECT_EQ(got.size(), generation <= 3 ? 0u : 1u) << "frame " << generation;
  }
  EXPECT_TRUE(in.worker.Running());
  EXPECT_EQ(fake::calls, 4);
}

TEST_F(DetectionWorkerTest, StrictFlagIsReadPerFrame) {
  fake::eyeGap = 10;  // eyes 10 apart in a 100-wide box
  Instance in;
  in.worker.Start(false);
  in.HandOff();
  ASSERT_TRUE(in.WaitFor(1));
  EXPECT_TRUE(in.exchange.results.empty()) << "rejected in strict mode";
  in.worker.SetStrict(false);
  in.HandOff();
  ASSERT_TRUE(in.WaitFor(2));
  EXPECT_EQ(in.exchange.results.size(), 1u);
}

TEST_F(DetectionWorkerTest, AtMostTwoDetectionsAtOnceAcrossInstances) {
  fake::pause = 60ms;
  Instance a, b, c;
  for (Instance* in : {&a, &b, &c}) in->worker.Start(false);
  for (Instance* in : {&a, &b, &c}) in->HandOff();
  for (Instance* in : {&a, &b, &c}) ASSERT_TRUE(in->WaitFor(1));
  EXPECT_EQ(fake::calls, 3);
  EXPECT_EQ(fake::maxInside, 2) << "the third waits for one of the first two";
  EXPECT_EQ(face::DetectionGate::Shared().Running(), 0);
}

TEST_F(DetectionWorkerTest, SynchronousModeBypassesTheGate) {
  fake::Hold();
  Instance a, b, c;
  for (Instance* in : {&a, &b, &c}) in->worker.Start(true);
  for (Instance* in : {&a, &b, &c}) in->HandOff();
  EXPECT_TRUE(WaitUntil([] { return fake::inside == 3; })) << "all three run together";
  fake::Release();
  for (Instance* in : {&a, &b, &c}) ASSERT_TRUE(in->WaitFor(1));
}

TEST_F(DetectionWorkerTest, StopAtTheGateEndsWithoutDetecting) {
  fake::Hold();
  Instance a, b, waiting;
  for (Instance* in : {&a, &b, &waiting}) in->worker.Start(false);
  a.HandOff();
  b.HandOff();
  ASSERT_TRUE(WaitUntil([] { return fake::inside == 2; }));
  waiting.HandOff();
  std::this_thread::sleep_for(50ms);  // the third worker is now queued at the gate
  EXPECT_EQ(fake::calls, 2);
  const auto start = Clock::now();
  waiting.worker.Stop();
  const auto took = Clock::now() - start;
  EXPECT_EQ(fake::calls, 2) << "the stopped worker never ran the detector";
  EXPECT_EQ(fake::inside, 2) << "it ended while the gate was still full";
  EXPECT_LT(took, 1s) << "a gated worker looks at its stop flag every 20 ms";
  EXPECT_EQ(waiting.exchange.generation, 0u);
  fake::Release();
  ASSERT_TRUE(a.WaitFor(1));
  ASSERT_TRUE(b.WaitFor(1));
}

TEST_F(DetectionWorkerTest, StopInsideTheDetectorWaitsForItAndPublishes) {
  fake::Hold();
  auto in = std::make_unique<Instance>();
  in->worker.Start(false);
  in->HandOff();
  ASSERT_TRUE(WaitUntil([] { return fake::inside == 1; }));
  std::atomic<bool> stopped{false};
  uint32_t generationAtStop = 0;
  std::thread stopper([&] {
    in->worker.Stop();
    generationAtStop = in->exchange.generation;
    stopped = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(stopped) << "stopping waits for the detection inside the detector";
  fake::Release();
  stopper.join();
  EXPECT_EQ(generationAtStop, 1u) << "that detection was published before the thread ended";
  in.reset();  // destroying a stopped worker is immediate
}

TEST_F(DetectionWorkerTest, RestartingKeepsOneWorker) {
  Instance in;
  in.worker.Start(false);
  in.worker.Start(false);
  in.HandOff();
  ASSERT_TRUE(in.WaitFor(1));
  EXPECT_EQ(fake::calls, 1);
  in.worker.Stop();
  in.worker.Stop();  // a second stop is harmless
  in.worker.Start(false);
  in.HandOff();
  ASSERT_TRUE(in.WaitFor(2)) << "a stopped worker starts again";
}

}  // namespace

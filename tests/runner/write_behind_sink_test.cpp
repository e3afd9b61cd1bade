#include "write_behind_sink.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Records the first byte of every frame it is given; holds each write while its gate is shut, and
// fails the write of frame `fail_at` (counted from 0) as a full disk would.
class RecordingSink : public FrameSink {
 public:
  explicit RecordingSink(long fail_at = -1) : fail_at_(fail_at) {}
  bool write(Image& frame) override {
    std::unique_lock<std::mutex> lock(mutex_);
    gate_changed_.wait(lock, [this] { return open_; });
    if (calls_++ == fail_at_) {
      error_ = "cannot write out_0002.png";
      return false;
    }
    seen_.push_back(frame.rgba.empty() ? -1 : frame.rgba[0]);
    frame.rgba.assign(frame.rgba.size(), 0);  // a sink may change the frame it is given
    return true;
  }
  bool finish() override {
    ++finished_;
    return true;
  }
  void set_gate(bool open) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = open;
    gate_changed_.notify_all();
  }
  std::vector<int> seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  int finished() const { return finished_; }

 private:
  std::mutex mutex_;
  std::condition_variable gate_changed_;
  bool open_ = true;
  long fail_at_;
  long calls_ = 0;
  std::vector<int> seen_;
  int finished_ = 0;
};

Image Frame(int value) { return Image{2, 1, std::vector<uint8_t>(8, uint8_t(value))}; }

TEST(WriteBehindSinkTest, FramesArriveWholeAndInOrderWhileTheRenderGoesOn) {
  auto recording = std::make_unique<RecordingSink>();
  RecordingSink& inner = *recording;
  WriteBehindSink sink(std::move(recording));
  inner.set_gate(false);  // the writer is stuck in its first frame
  Image frame = Frame(1);
  ASSERT_TRUE(sink.write(frame));
  frame = Frame(2);
  ASSERT_TRUE(sink.write(frame));  // waits beside the one being written: the render thread goes on
  EXPECT_TRUE(inner.seen().empty());
  inner.set_gate(true);
  for (int i = 3; i <= 6; ++i) {
    // the frame handed back is a spare picture: what the caller writes into it reaches no one
    // until it is handed over
    frame.width = 2, frame.height = 1, frame.rgba.assign(8, uint8_t(i));
    ASSERT_TRUE(sink.write(frame));
  }
  EXPECT_TRUE(sink.finish());
  EXPECT_EQ(inner.seen(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(inner.finished(), 1);
}

TEST(WriteBehindSinkTest, AFailedWriteStopsLaterFramesAndIsReportedWithItsReason) {
  auto recording = std::make_unique<RecordingSink>(1);
  RecordingSink& inner = *recording;
  WriteBehindSink sink(std::move(recording));
  bool refused = false;
  for (int i = 0; i < 50 && !refused; ++i) {
    Image frame = Frame(i);
    refused = !sink.write(frame);
  }
  ASSERT_TRUE(refused);  // a later write tells of the failure (it may wait for it)
  EXPECT_EQ(sink.error(), "cannot write out_0002.png");
  EXPECT_FALSE(sink.finish());
  EXPECT_EQ(sink.error(), "cannot write out_0002.png");
  EXPECT_EQ(inner.seen(), (std::vector<int>{0}));  // nothing after the failed frame
  EXPECT_EQ(inner.finished(), 1);  // the output is still completed, so what was written plays
}

TEST(WriteBehindSinkTest, FinishingWithoutFramesCompletesTheOutputOnce) {
  auto recording = std::make_unique<RecordingSink>();
  RecordingSink& inner = *recording;
  {
    WriteBehindSink sink(std::move(recording));
    EXPECT_TRUE(sink.finish());
    EXPECT_EQ(inner.finished(), 1);
  }
}

}  // namespace

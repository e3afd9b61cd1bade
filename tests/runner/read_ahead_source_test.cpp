#include "read_ahead_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// `frames` frames (each filled with its number), then `last`; with `blocks`, the read after the
// frames waits until interrupt() and then fails, as a decoder's pipe does when the decoder is ended.
class ScriptedSource : public FrameSource {
 public:
  ScriptedSource(int frames, Next last, std::string error = {}, bool ended_early = false, bool blocks = false)
      : frames_(frames), last_(last), blocks_(blocks), script_error_(std::move(error)),
        script_ended_early_(ended_early) {
    width_ = 2, height_ = 1, total_ = frames;
  }
  Next next(Image& frame) override {
    if (given_ < frames_) {
      frame = Image{2, 1, std::vector<uint8_t>(8, uint8_t(given_++))};
      return Next::frame;
    }
    if (blocks_) {
      std::unique_lock<std::mutex> lock(mutex_);
      interrupted_changed_.wait(lock, [this] { return interrupted_; });
      error_ = "cannot decode camera: ffmpeg failed";
      return Next::failed;
    }
    error_ = script_error_;
    ended_early_ = script_ended_early_;
    decoder_messages_ = script_ended_early_ ? "moov atom not found" : "";
    return last_;
  }
  void interrupt() override {
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
    interrupted_changed_.notify_all();
  }
  void stop() override { ++stops_; }
  std::atomic<int> stops_{0};

 private:
  int frames_, given_ = 0;
  Next last_;
  bool blocks_;
  std::string script_error_;
  bool script_ended_early_;
  std::mutex mutex_;
  std::condition_variable interrupted_changed_;
  bool interrupted_ = false;
};

using Next = FrameSource::Next;

TEST(ReadAheadSourceTest, FramesInOrderThenTheInputsOwnAccountOfItsEnd) {
  struct Case {
    int frames;
    Next last;
    const char* error;
    bool ended_early;
  };
  for (const Case& c : {Case{3, Next::end, "", false}, Case{2, Next::end, "", true},
                        Case{1, Next::failed, "cannot decode clip.mp4: Invalid data found", false},
                        Case{0, Next::failed, "clip.mp4 has no video frames", false}}) {
    SCOPED_TRACE(c.error);
    auto scripted = std::make_unique<ScriptedSource>(c.frames, c.last, c.error, c.ended_early);
    ScriptedSource& inner = *scripted;
    ReadAheadSource source(std::move(scripted), nullptr);
    EXPECT_EQ(source.total(), c.frames);
    Image frame;
    for (int i = 0; i < c.frames; ++i) {
      ASSERT_EQ(source.next(frame), Next::frame);
      EXPECT_EQ(frame.rgba, std::vector<uint8_t>(8, uint8_t(i)));
    }
    for (int again = 0; again < 2; ++again) EXPECT_EQ(source.next(frame), c.last);
    EXPECT_EQ(source.error(), c.error);
    EXPECT_EQ(source.ended_early(), c.ended_early);
    EXPECT_EQ(source.decoder_messages(), c.ended_early ? "moov atom not found" : "");
    EXPECT_EQ(source.served(), c.frames);
    source.stop();
    EXPECT_EQ(inner.stops_, 1);
  }
}

// A camera that stops sending: Ctrl-C still ends the render, and stopping ends the waiting read.
TEST(ReadAheadSourceTest, AStopEndsARenderWaitingOnAnInputThatSendsNothing) {
  auto scripted = std::make_unique<ScriptedSource>(1, Next::end, "", false, /*blocks=*/true);
  ScriptedSource& inner = *scripted;
  std::atomic<bool> ctrl_c{false};
  ReadAheadSource source(std::move(scripted), [&] { return ctrl_c.load(); });
  Image frame;
  ASSERT_EQ(source.next(frame), Next::frame);
  std::thread press([&] { ctrl_c = true; });
  EXPECT_EQ(source.next(frame), Next::interrupted);  // returns although no frame comes
  press.join();
  source.stop();  // would wait for ever if the reading thread's read were not interrupted
  EXPECT_EQ(inner.stops_, 1);
}

}  // namespace

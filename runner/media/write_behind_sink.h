// Rendered frames written on a thread of their own, so that the render thread draws the next frame
// while the last one is composited and written (a PNG compressed, or a frame piped to the encoder).
// One frame waits while one is written; write() waits only while both places are taken.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "frame_sink.h"

class WriteBehindSink : public FrameSink {
 public:
  explicit WriteBehindSink(std::unique_ptr<FrameSink> inner);
  WriteBehindSink(const WriteBehindSink&) = delete;
  WriteBehindSink& operator=(const WriteBehindSink&) = delete;
  // Writes what was handed over and ends the thread (finish() completes the output).
  ~WriteBehindSink() override;

  // Takes the frame's pixels (`frame` is left holding a spare picture of no meaning) and returns.
  // False with error() once an earlier frame could not be written; frames after a failure are dropped.
  bool write(Image& frame) override;
  // Writes the frames handed over, then completes the output. False with error() when a frame or
  // the completion failed.
  bool finish() override;

 private:
  void run();
  void stop_thread();

  std::unique_ptr<FrameSink> inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Image waiting_;           // handed over, not yet taken by the thread
  bool has_waiting_ = false;
  bool busy_ = false;       // the thread is writing a frame
  bool closing_ = false;
  bool failed_ = false;
  std::string inner_error_;
  std::thread thread_;      // last: starts once the rest is made
};

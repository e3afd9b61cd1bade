// Frames read on a thread of their own, one ahead of the render, so that the render thread takes a
// frame that is ready instead of waiting on the decoder's pipe while it could draw.
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "frame_source.h"

class ReadAheadSource : public FrameSource {
 public:
  // Starts reading `inner` at once. `stopping` is asked while next() waits for a frame (a Ctrl-C
  // noticed by the caller): once it says true, next() returns interrupted.
  ReadAheadSource(std::unique_ptr<FrameSource> inner, std::function<bool()> stopping);
  ReadAheadSource(const ReadAheadSource&) = delete;
  ReadAheadSource& operator=(const ReadAheadSource&) = delete;
  ~ReadAheadSource() override { stop(); }

  // The frame read ahead (waiting for it if need be); after the last, what ended the input (every
  // later call says the same).
  Next next(Image& frame) override;
  void stop() override;
  bool has_audio() const override { return inner_->has_audio(); }
  std::vector<std::string> audio_codecs() const override { return inner_->audio_codecs(); }
  std::string label() const override { return inner_->label(); }

 private:
  void run();

  std::unique_ptr<FrameSource> inner_;  // the reading thread's alone until it has given its last result
  std::function<bool()> stopping_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Image ready_;
  Next ready_next_ = Next::frame;
  bool has_ready_ = false;
  bool stop_ = false;
  bool stopped_ = false;
  std::thread thread_;  // last: starts once the rest is made
};

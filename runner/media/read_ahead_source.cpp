/*
 * Passes frames from a reading thread to the render thread through one slot, ready_, guarded by
 * mutex_ and changed_. run() reads into its own picture with the lock free, waits until the slot
 * is empty and swaps the picture in; next() swaps it out and wakes the reader.
 */
#include "read_ahead_source.h"

#include <chrono>
#include <utility>

#include "host_system.h"

ReadAheadSource::ReadAheadSource(std::unique_ptr<FrameSource> inner, std::function<bool()> stopping)
    : inner_(std::move(inner)), stopping_(std::move(stopping)) {
  width_ = inner_->width();
  height_ = inner_->height();
  rate_ = inner_->rate();
  total_ = inner_->total();
  exact_total_ = inner_->exact_total();
  // Started last, so that run() has inner_ to itself once these values are read.
  thread_ = std::thread([this] { run(); });
}

void ReadAheadSource::run() {
  keep_stop_signals_off_this_thread();  // the main thread notices them and stops this one
  Image reading;
  for (;;) {
    const Next next = inner_->next(reading);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !has_ready_ || stop_; });
    if (stop_) return;
    std::swap(ready_, reading);
    ready_next_ = next;
    has_ready_ = true;
    changed_.notify_all();
    if (next != Next::frame) return;
  }
}

FrameSource::Next ReadAheadSource::next(Image& frame) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!has_ready_) {
    if (stop_ || (stopping_ && stopping_())) return Next::interrupted;
    changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
  // has_ready_ stays true here, so each later call finds the same end again without waiting.
  if (ready_next_ != Next::frame) {
    // the reading thread is done with the input: its account of the end is ours
    error_ = inner_->error();
    ended_early_ = inner_->ended_early();
    decoder_messages_ = inner_->decoder_messages();
    return ready_next_;
  }
  std::swap(frame, ready_);
  has_ready_ = false;
  ++served_;
  changed_.notify_all();
  return Next::frame;
}

void ReadAheadSource::stop() {
  if (stopped_) return;
  stopped_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  // Must come before the join: run() may be blocked inside inner_->next(), where it cannot see
  // stop_.
  inner_->interrupt();  // a read waiting on the decoder ends
  if (thread_.joinable()) thread_.join();
  inner_->stop();
}

/*
 * Passes frames from the render thread to a writing thread through one slot, waiting_. write()
 * swaps a frame in, run() swaps it out and writes it, and finish() lets the slot drain, joins the
 * thread and only then completes inner_ on the caller's thread.
 */
#include "write_behind_sink.h"

#include <utility>

#include "host_system.h"

WriteBehindSink::WriteBehindSink(std::unique_ptr<FrameSink> inner)
    : inner_(std::move(inner)), thread_([this] { run(); }) {}

WriteBehindSink::~WriteBehindSink() { stop_thread(); }

void WriteBehindSink::run() {
  keep_stop_signals_off_this_thread();
  Image writing;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return has_waiting_ || closing_; });
    if (!has_waiting_) return;  // closing, and every frame handed over is written
    std::swap(writing, waiting_);
    has_waiting_ = false;
    busy_ = true;
    changed_.notify_all();
    // Released during the slow write, so that write() can fill the emptied slot meanwhile.
    lock.unlock();
    const bool ok = inner_->write(writing);
    lock.lock();
    busy_ = false;
    if (!ok) {
      failed_ = true;
      inner_error_ = inner_->error();
      has_waiting_ = false;  // a frame behind the failed one is dropped
    }
    changed_.notify_all();
    if (failed_) return;
  }
}

bool WriteBehindSink::write(Image& frame) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !has_waiting_ || failed_; });
  if (failed_) {
    error_ = inner_error_;
    return false;
  }
  std::swap(waiting_, frame);
  has_waiting_ = true;
  changed_.notify_all();
  return true;
}

void WriteBehindSink::stop_thread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool WriteBehindSink::finish() {
  stop_thread();
  // The thread has been joined, so failed_ and inner_error_ can be read without the lock.
  if (failed_) {
    error_ = inner_error_;
    inner_->finish();  // completes what was written, so that it stays playable
    return false;
  }
  if (inner_->finish()) return true;
  error_ = inner_->error();
  return false;
}

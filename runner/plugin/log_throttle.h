// Keeps a plug-in that logs every frame from flooding the terminal: each distinct message is let
// through at most once per second.
#pragma once
#include <map>
#include <string>

class LogThrottle {
 public:
  // True when `message` should be shown at `now` (seconds): never shown, or last shown a second or
  // more ago.
  bool admit(const std::string& message, double now) {
    auto [it, fresh] = last_shown_.try_emplace(message, now);
    if (fresh) {
      if (last_shown_.size() > kMaxRemembered) forget_older_than(now - 1.0, it);
      return true;
    }
    if (now - it->second < 1.0) return false;
    it->second = now;
    return true;
  }

 private:
  static constexpr size_t kMaxRemembered = 4096;  // bounds the memory of a plug-in with ever-new messages

  void forget_older_than(double when, std::map<std::string, double>::iterator keep) {
    for (auto i = last_shown_.begin(); i != last_shown_.end();)
      i = i != keep && i->second < when ? last_shown_.erase(i) : std::next(i);
  }

  std::map<std::string, double> last_shown_;
};

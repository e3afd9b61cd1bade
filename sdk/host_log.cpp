#include "host_log.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "plugin_info.h"

namespace ffglqs {

namespace {

std::atomic<ffgl::LogCallbackFn> gLogCallback{nullptr};
std::mutex gLogMutex;  // one message at a time, whichever render thread sends it

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";     // U+2026

// Length of the well-formed UTF-8 sequence at text[i] (RFC 3629: no overlong forms, no surrogates,
// nothing past U+10FFFF), or 0 when the byte there starts none.
size_t SequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return i + k < text.size() ? uint8_t(text[i + k]) : uint8_t(0); };
  const auto continuation = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
  const uint8_t b0 = byte(0);
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    const uint8_t b1 = byte(1);
    if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F)) return 0;  // overlong, surrogate
    return continuation(1) && continuation(2) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    const uint8_t b1 = byte(1);
    if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F)) return 0;  // overlong, past U+10FFFF
    return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

bool IsControl(std::string_view sequence) {
  const uint8_t b0 = uint8_t(sequence[0]);
  if (sequence.size() == 1) return b0 < 0x20 || b0 == 0x7F;
  return sequence.size() == 2 && b0 == 0xC2 && uint8_t(sequence[1]) < 0xA0;  // U+0080 .. U+009F
}

// Where the character that holds byte i of valid UTF-8 starts.
size_t CharacterStart(std::string_view text, size_t i) {
  while (i > 0 && i < text.size() && (uint8_t(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

void SetLogCallback(ffgl::LogCallbackFn callback) { gLogCallback = callback; }

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = SequenceLength(text, i);
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    const std::string_view sequence = text.substr(i, length);
    out += IsControl(sequence) ? kReplacement : sequence;
    i += length;
  }
  return out;
}

std::string LoggedName(std::string_view name, size_t max_bytes) {
  std::string printable = PrintableText(name);
  if (printable.size() <= max_bytes) return printable;
  if (max_bytes <= kEllipsis.size()) return std::string(kEllipsis);
  const size_t keep = max_bytes - kEllipsis.size();
  const size_t head = CharacterStart(printable, keep / 2);
  // The tail starts at the first character boundary at or after the last (keep - keep / 2) bytes.
  const size_t from = printable.size() - (keep - keep / 2);
  size_t tail = CharacterStart(printable, from);
  if (tail < from) tail += SequenceLength(printable, tail);
  return printable.substr(0, head) + std::string(kEllipsis) + printable.substr(tail);
}

std::string LineWithName(std::string_view before, std::string_view name, std::string_view after) {
  const size_t fixed = PrintableText(before).size() + PrintableText(after).size();
  const size_t room = fixed < kMaxHostLogBytes ? kMaxHostLogBytes - fixed : 0;
  return std::string(before) + LoggedName(name, std::min(room, kMaxLoggedNameBytes)) + std::string(after);
}

std::string HostLogLine(std::string_view message) {
  std::string line = PrintableText(message);
  if (line.size() <= kMaxHostLogBytes) return line;
  line.resize(CharacterStart(line, kMaxHostLogBytes - kEllipsis.size()));
  return line + std::string(kEllipsis);
}

void LogToHost(const std::string& message) {
  const ffgl::LogCallbackFn callback = gLogCallback;
  if (!callback) return;
  const std::string line = HostLogLine(message);
  std::lock_guard<std::mutex> lock(gLogMutex);
  callback(line.c_str());
}

}  // namespace ffglqs

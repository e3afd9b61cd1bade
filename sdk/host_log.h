// The host's log: the callback a host hands over through SetLogCallback, and one line sent to it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ffglqs {

// The longest line sent to the host, in bytes, and the longest file name within one.
inline constexpr size_t kMaxHostLogBytes = 300;
inline constexpr size_t kMaxLoggedNameBytes = 200;

// One line to the host's log (nothing when the host gave no callback), made safe for any host's
// display with HostLogLine. For what the user asked for and did not get, such as a logo file that
// cannot be read or a log that cannot be written, told once per value by the caller, never per
// frame. Any render thread may call it.
void LogToHost(const std::string& message);

// Text as a host can show it on one line: valid UTF-8 (each byte that is not part of a well-formed
// sequence becomes U+FFFD), with control characters (C0, DEL, C1) also replaced by U+FFFD.
std::string PrintableText(std::string_view text);

// A file name for a log line: printable (as above) and, past max_bytes, shortened in the middle to
// max_bytes with "…" where the middle was, cut between characters, so that both the start of the
// path and the file's own name stay readable.
std::string LoggedName(std::string_view name, size_t max_bytes = kMaxLoggedNameBytes);

// A log line about a file: before + the name + after, the name shortened (as LoggedName) so far that
// the whole line fits in kMaxHostLogBytes.
std::string LineWithName(std::string_view before, std::string_view name, std::string_view after);

// The line LogToHost sends for a message: printable, and cut to at most kMaxHostLogBytes bytes (at a
// character boundary, ending with "…") when longer.
std::string HostLogLine(std::string_view message);

}  // namespace ffglqs

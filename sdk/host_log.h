// The host's log: the callback a host hands over through SetLogCallback, and one line sent to it.
#pragma once
#include <string>

namespace ffglqs {

// One line to the host's log (nothing when the host gave no callback). For what the user asked for
// and did not get, such as a logo file that cannot be read or a log that cannot be written, told
// once per value by the caller, never per frame. Any render thread may call it.
void LogToHost(const std::string& message);

}  // namespace ffglqs

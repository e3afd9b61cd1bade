// The process's copy of the candidate user folders, for every platform; each platform file finds them.
#include "platform.h"

namespace platform {

const std::vector<std::string>& candidate_user_folders() {
  // Filled on first use from the host's render thread; an empty list is looked for again next time.
  static std::vector<std::string> folders;
  if (folders.empty()) folders = find_candidate_user_folders();
  return folders;
}

}  // namespace platform

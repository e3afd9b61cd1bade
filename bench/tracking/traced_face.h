// The face effect as an in-process plug-in that keeps, after each frame, the tracks it drew: the
// benchmark reads them where a host only sees pixels.
#pragma once
#include <vector>

#include "face_tracker.h"

namespace tracking {

// The tracks of the last frame any traced instance rendered.
const std::vector<face::FaceTrack>& LastTracks();

}  // namespace tracking

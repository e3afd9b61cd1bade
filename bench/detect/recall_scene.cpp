// Recall across face sizes: faces of known size pasted onto a cluttered background at each
// Detection frame size, plus empty frames for false positives. Prints which faces are found
// (IoU >= 0.5 with the pasted face's box) and at what score.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "detect/facedetect_cnn.h"
#include "photo.h"

namespace {

struct Found { FaceBox box; int score; };

// Runs the detector into one static buffer that every call overwrites, so the results are copied
// out before returning and two threads must not call this at once. A null result gives an empty
// list.
std::vector<Found> find_faces(const Photo& p) {
  static std::vector<unsigned char> buffer(kFaceDetectBufferSize);
  int* r = facedetect_cnn(buffer.data(), const_cast<unsigned char*>(p.bgr.data()), p.width, p.height, p.width * 3);
  std::vector<Found> out;
  for (int i = 0; r && i < *r; ++i) {
    int16_t s[16];
    // The buffer holds an int count, then one 32-byte record per face, so record 2 starts at byte
    // 68. The first five shorts are score, x, y, width and height.
    memcpy(s, buffer.data() + 4 + 32 * i, 32);
    out.push_back({{(float)s[1], (float)s[2], (float)s[3], (float)s[4]}, s[0]});
  }
  return out;
}

struct Source { const char* name; Photo photo; FaceBox face; };

}  // namespace

int main() {
  Source sources[] = {{"astronaut", load_photo(DETECT_PHOTO("astronaut.png")), {}},
                      {"sergey", load_photo(DETECT_DATA("sergey.png")), {}}};
  for (auto& s : sources) {
    if (s.photo.empty()) { fprintf(stderr, "missing %s\n", s.name); return 1; }
    auto f = find_faces(s.photo);
    // The one box found here becomes the reference for scaling and placing the face, so zero or
    // several detections would leave it undefined or ambiguous.
    if (f.size() != 1) { fprintf(stderr, "%s: expected one face\n", s.name); return 1; }
    s.face = f[0].box;
  }
  const Photo clutter = clutter_background(sources[0].photo);
  const int sizes[5][2] = {{368, 207}, {640, 360}, {960, 540}, {1280, 720}, {1920, 1080}};
  const int face_px[] = {12, 20, 40, 80, 200, -1};   // -1: the face fills 90 % of the frame height
  printf("Face found (score %%) per frame size and face width; '-' = missed\n");
  printf("%-26s", "frame \\ face width");
  for (int f : face_px) {
    if (f > 0) printf("%13dpx", f);
    else printf("%15s", "fills frame");
  }
  printf("\n");
  for (int si = 0; si < 5; ++si) {
    const int W = sizes[si][0], H = sizes[si][1];
    char name[64];
    snprintf(name, sizeof name, "Detection %d (%dx%d)", si, W, H);
    printf("%-26s", name);
    int fp = 0;
    for (int target : face_px) {
      std::string cell;
      for (auto& s : sources) {
        FaceBox truth;
        // The -1 entry becomes 0.9 * H, which is 972 px in a 1080-line frame.
        Photo frame = face_scene(s.photo, s.face, clutter, W, H, target > 0 ? (float)target : 0.9f * H, truth);
        float best = 0;
        int score = 0;
        for (const Found& d : find_faces(frame)) {
          float o = box_iou(d.box, truth);
          // Only the best overlap sets the score. A further box that also reaches 0.5 but overlaps
          // less is neither a hit nor counted in fp, which sums over the whole row.
          if (o >= 0.5f && o > best) { best = o; score = d.score; }
          else if (o < 0.5f) ++fp;
        }
        char buf[16];
        // A score of 87 then a miss gives " 87/  -". The miss format leaves the score argument
        // unused, which printf permits.
        snprintf(buf, sizeof buf, best > 0 ? "%s%3d" : "%s  -", cell.empty() ? "" : "/", score);
        cell.append(buf);
      }
      printf("%15s", cell.c_str());
    }
    // Empty frames: clutter, flat grey, noise.
    Photo bg = resized(clutter, W, H), grey = canvas(W, H, 128), noise = canvas(W, H, 0);
    uint32_t seed = 7;
    // The unsigned product wraps modulo 2^32, and the fixed seed repeats the same noise on every
    // run. The top byte is taken because the low bits of such a generator have short periods.
    for (auto& b : noise.bgr) { seed = seed * 1664525u + 1013904223u; b = (uint8_t)(seed >> 24); }
    int empty_fp = 0;
    for (const Photo* e : {&bg, &grey, &noise}) empty_fp += (int)find_faces(*e).size();
    printf("   other boxes %d, on empty frames %d\n", fp, empty_fp);
  }
  printf("(cells: astronaut/sergey; 'other boxes' counts detections not matching the pasted face,\n"
         " including boxes on the pasted photo's edges; empty frames: clutter, grey, noise)\n");
  return 0;
}

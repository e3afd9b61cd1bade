// The facedetect_cnn call contract: result layout, photographs with known face positions, and
// hostile arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "detect/detector.h"
#include "detect/facedetect_cnn.h"
#include "photo.h"

namespace {

// One decoded record, in the field order of the result buffer. Every member is an int, so there is
// no padding and two faces can be compared with memcmp.
struct Face {
  int score, x, y, w, h;
  int pts[10];   // eye, eye, nose, mouth, mouth
};

// The faces are copies, so they outlive the next run(), which overwrites the shared buffer.
struct Result {
  int* returned = nullptr;
  std::vector<Face> faces;
};

// One buffer serves every run() call, so run() must not be called from several threads; the
// concurrency test allocates its own buffers.
unsigned char* run_buffer() {
  static std::vector<unsigned char> buffer(kFaceDetectBufferSize);
  return buffer.data();
}

using Detector = int* (*)(unsigned char*, unsigned char*, int, int, int);

// Both entry points: the library pass and the voting passes.
constexpr std::pair<const char*, Detector> kEntryPoints[] = {{"facedetect_cnn", facedetect_cnn},
                                                             {"facedetect_cnn_vote", facedetect_cnn_vote}};

// Calls a detector and decodes its buffer. A step of 0 means packed rows, and a step above width *
// 3 first copies the pixels into rows of that length.
Result run(const Photo& p, long step = 0, Detector detect = facedetect_cnn) {
  unsigned char* buffer = run_buffer();
  std::vector<unsigned char> rows;
  unsigned char* bgr = const_cast<unsigned char*>(p.bgr.data());
  if (step > (long)p.width * 3) {   // the same pixels with padded rows
    // The filler is not zero, so padding bytes mistaken for pixels would alter the result.
    rows.assign((size_t)step * p.height, 0xAB);
    // The lower limit of 1 avoids a division by zero for a photo without rows.
    const size_t row_bytes = p.bgr.size() / std::max(p.height, 1);
    for (int y = 0; y < p.height; ++y) memcpy(&rows[(size_t)y * step], &p.bgr[(size_t)y * row_bytes], row_bytes);
    bgr = rows.data();
  }
  Result r;
  r.returned = detect(buffer, bgr, p.width, p.height, step ? (int)step : p.width * 3);
  int count;
  memcpy(&count, buffer, 4);
  // Keeps a wrong count from driving the loop below past the records the buffer can hold.
  count = std::clamp(count, 0, kFaceDetectMaxFaces);
  for (int i = 0; i < count; ++i) {
    int16_t s[16];
    // Records of 32 bytes follow the 4-byte count, so record 2 starts at byte 68. Values 0 to 4
    // are the score and box, 5 to 14 the points; the last value is not read.
    memcpy(s, buffer + 4 + 32 * i, 32);
    Face f{s[0], s[1], s[2], s[3], s[4], {}};
    for (int k = 0; k < 10; ++k) f.pts[k] = s[5 + k];
    r.faces.push_back(f);
  }
  return r;
}

// Landmarks go by image side: mirroring the photo mirrors the points and keeps the order (eye on
// the left first, mouth corner on the left before the one on the right).
TEST(FacedetectCnnPhotoTest, LandmarksAreOrderedByImageSide) {
  const Photo p = load_photo(DETECT_PHOTO("astronaut.png"));
  ASSERT_FALSE(p.empty()) << "run scripts/setup.sh to fetch the test photographs";
  const Photo flipped = mirrored(p);
  for (const Photo* photo : {&p, &flipped}) {
    Result r = run(*photo);
    ASSERT_EQ(r.faces.size(), 1u);
    const Face& f = r.faces[0];
    // Points are stored as x, y pairs: even indices are x and odd ones y, so 0 and 2 are the two
    // eyes' x.
    EXPECT_LT(f.pts[0], f.pts[2]) << "eyes";
    EXPECT_LT(f.pts[6], f.pts[8]) << "mouth corners";
    EXPECT_GT(f.pts[5], f.pts[1]) << "nose below the eyes";
    EXPECT_GT(f.pts[7], f.pts[5]) << "mouth below the nose";
    for (int k = 0; k < 5; ++k) {
      EXPECT_GE(f.pts[2 * k], f.x);
      EXPECT_LE(f.pts[2 * k], f.x + f.w);
    }
  }
  const Face a = run(p).faces[0], b = run(flipped).faces[0];
  // Mirroring turns the left edge x into the right edge width - x. In a 512 px wide photo, a box
  // at 178 that is 89 wide moves to 245, and 178 + 245 + 89 = 512. Points are pixel positions, so
  // their sum is width - 1.
  EXPECT_NEAR(a.x + b.x + b.w, p.width, 3) << "the box mirrors";
  EXPECT_NEAR(a.pts[0] + b.pts[2], p.width - 1, 3) << "the left eye becomes the right one";
}

TEST(FacedetectCnnPhotoTest, RowStepLargerThanWidthGivesSameResult) {
  Photo p = load_photo(DETECT_PHOTO("messi5.jpg"));
  ASSERT_FALSE(p.empty());
  // The 13 extra bytes are not a multiple of 3, so ignoring the step would shift the colour
  // channels as well as the pixels.
  Result packed = run(p), padded = run(p, (long)p.width * 3 + 13);
  ASSERT_EQ(padded.faces.size(), packed.faces.size());
  for (size_t i = 0; i < packed.faces.size(); ++i) EXPECT_EQ(memcmp(&padded.faces[i], &packed.faces[i], sizeof(Face)), 0);
}

// Each photo is first run alone for a baseline, then both run at once in two threads. State shared
// between calls would show up as a difference.
TEST(FacedetectCnnPhotoTest, ConcurrentCallsMatchASingleCall) {
  Photo astro = load_photo(DETECT_PHOTO("astronaut.png")), messi = load_photo(DETECT_PHOTO("messi5.jpg"));
  ASSERT_FALSE(astro.empty() || messi.empty());
  auto count_and_box = [](const Photo& p, std::vector<int>& out) {
    std::vector<unsigned char> buffer(kFaceDetectBufferSize);
    for (int rep = 0; rep < 3; ++rep) {
      facedetect_cnn(buffer.data(), const_cast<unsigned char*>(p.bgr.data()), p.width, p.height, p.width * 3);
      // Only the first record of each repeat is kept, giving 48 values per photo after three
      // repeats.
      int16_t s[16];
      memcpy(s, buffer.data() + 4, 32);
      out.insert(out.end(), s, s + 16);
    }
  };
  std::vector<int> a1, m1, a2, m2;
  count_and_box(astro, a1);
  count_and_box(messi, m1);
  std::thread t1([&] { count_and_box(astro, a2); }), t2([&] { count_and_box(messi, m2); });
  t1.join();
  t2.join();
  EXPECT_EQ(a1, a2);
  EXPECT_EQ(m1, m2);
}

// Faces from 16 px to most of the frame are found at the Detection sizes; empty frames give
// nothing.
TEST(FacedetectCnnPhotoTest, FindsFacesFromSixteenPixelsToTheWholeFrame) {
  Photo sergey = load_photo(DETECT_DATA("sergey.png")), astro = load_photo(DETECT_PHOTO("astronaut.png"));
  ASSERT_FALSE(sergey.empty() || astro.empty());
  const FaceBox sergey_face{131, 87, 321, 428};   // as found in the whole photo
  const Photo clutter = clutter_background(astro);
  // The score floor depends on the face size: at 640x360 a 16 px face needs 50, a 24 px face 70
  // and an 80 px face 80.
  struct Case { int w, h; float face_px; int min_score; } cases[] = {
      {640, 360, 16, 50}, {640, 360, 24, 70}, {640, 360, 80, 80}, {640, 360, 240, 80}, {368, 207, 20, 50},
      {1920, 1080, 16, 50}, {1920, 1080, 24, 70}, {1920, 1080, 700, 60}};
  for (const Case& c : cases) {
    FaceBox truth;
    Photo frame = face_scene(sergey, sergey_face, clutter, c.w, c.h, c.face_px, truth);
    Result r = run(frame);
    ASSERT_GE(r.faces.size(), 1u) << c.w << "x" << c.h << " face " << c.face_px;
    // The pasted face must come first, ahead of anything found in the clutter.
    const Face& f = r.faces[0];
    EXPECT_GT(box_iou({(float)f.x, (float)f.y, (float)f.w, (float)f.h}, truth), 0.5f) << c.w << "x" << c.h << " face " << c.face_px;
    EXPECT_GE(f.score, c.min_score) << c.w << "x" << c.h << " face " << c.face_px;
  }
  for (auto [w, h] : {std::pair{640, 360}, {1920, 1080}}) EXPECT_EQ(run(canvas(w, h, 128)).faces.size(), 0u) << "grey " << w << "x" << h;
}

// A crowd of a few hundred faces: every one the library keeps is returned, past any small cap, and
// never more than its 512.
TEST(FacedetectCnnPhotoTest, ACrowdGivesHundredsOfRecords) {
  const Photo face = resized(load_photo(DETECT_DATA("sergey.png")), 64, 64);
  ASSERT_FALSE(face.empty());
  // The 20 x 20 tiles of 64 px fill the 1280 px square exactly, giving 400 faces.
  Photo crowd = canvas(1280, 1280, 128);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) paste(crowd, face, 64 * x, 64 * y);
  const Result r = run(crowd);
  EXPECT_GT(r.faces.size(), 100u);
  EXPECT_LE(r.faces.size(), 512u);
}

// Without a buffer there is nowhere to write a count, so null is the only answer the caller gets.
TEST(FacedetectCnnContractTest, NoBufferReturnsNull) {
  Photo p = canvas(64, 64, 90);
  for (auto [name, detect] : kEntryPoints) EXPECT_EQ(detect(nullptr, p.bgr.data(), 64, 64, 192), nullptr) << name;
}

// Bad arguments give a count of 0 and leave the rest of the buffer untouched.
TEST(FacedetectCnnContractTest, BadArgumentsGiveNoFaces) {
  Photo p = canvas(64, 64, 90);
  // A step of 191 is one byte short of 64 * 3. In the last case width * 3 is 3221225472, which
  // wraps to a negative int that a step of 192 would seem to satisfy.
  struct Case { const char* what; bool null_pixels; int w, h, step; } cases[] = {
      {"null pixels", true, 64, 64, 192}, {"zero width", false, 0, 64, 192}, {"zero height", false, 64, 0, 192},
      {"negative width", false, -64, 64, 192}, {"negative height", false, 64, -5, 192},
      {"step below width*3", false, 64, 64, 191}, {"negative step", false, 64, 64, -192},
      {"width*3 overflows int", false, 0x40000000, 1, 192},
  };
  // The 64 bytes past the required size also catch writes beyond the end of the buffer.
  std::vector<unsigned char> buffer(kFaceDetectBufferSize + 64, 0x5A);
  for (auto [name, detect] : kEntryPoints)
    for (const Case& c : cases) {
      int* r = detect(buffer.data(), c.null_pixels ? nullptr : p.bgr.data(), c.w, c.h, c.step);
      EXPECT_EQ((void*)r, (void*)buffer.data()) << name << ": " << c.what;
      EXPECT_EQ(*r, 0) << name << ": " << c.what;
      // Starts after the 4-byte count, the one part a rejected call may write.
      for (size_t i = 4; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0x5A) << name << ": " << c.what << " wrote byte " << i;
    }
}

// Covers images smaller than a face and strips 20000 px long, which have few pixels but still
// exceed what the network takes in one direction.
TEST(FacedetectCnnContractTest, TinyAndThinImagesRunWithoutFaces) {
  for (auto [name, detect] : kEntryPoints)
    for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 3}, {5, 7}, {1, 20000}, {20000, 1}, {3, 4097}}) {
      Photo p = canvas(w, h, 200);
      Result r = run(p, 0, detect);
      EXPECT_EQ(r.faces.size(), 0u) << name << " " << w << "x" << h;
    }
}

TEST(FacedetectCnnContractTest, VeryLargeImageIsProcessedWithinTheFrameBudget) {
  // 24 Mpixel: reduced to about kMaxPixels, with bounded memory; boxes in the image's own pixels.
  Photo astro = load_photo(DETECT_PHOTO("astronaut.png"));
  ASSERT_FALSE(astro.empty());
  Photo big = canvas(6000, 4000, 128);
  paste(big, resized(astro, 1500, 1500), 2000, 1000);
  for (auto [name, detect] : kEntryPoints) {
    Result r = run(big, 0, detect);
    ASSERT_GE(r.faces.size(), 1u) << name;
    // The astronaut's face (178, 63, 89 x 112 in the photo), scaled by 1500/512, at (2000, 1000).
    EXPECT_NEAR(r.faces[0].x, 2000 + 178 * 1500 / 512, 40) << name;
    // In whole pixels the expected left edge is 2000 + 521 and the expected width 260; the
    // tolerance of 40 leaves room for the reduction.
    EXPECT_NEAR(r.faces[0].w, 89 * 1500 / 512, 40) << name;
  }
  // Checked after both entry points have run the large image; the limit is 400 MiB.
  EXPECT_LT(detect::workspace_bytes(), 400u << 20);
}

}  // namespace

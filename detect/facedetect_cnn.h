// Face detector entry point, call-compatible with libfacedetection's facedetect_cnn, and returning
// its records: the same model, pre-processing, decoding and selection.
#pragma once

// Size of the result buffer the caller provides.
constexpr int kFaceDetectBufferSize = 0x9000;
constexpr int kFaceDetectMaxFaces = 1024;

// Detects faces in an 8-bit BGR image (rows top-down, `step` bytes apart). Writes into
// result_buffer (kFaceDetectBufferSize bytes): a 32-bit face count, then per face sixteen 16-bit
// values: score in percent, box x, y, width, height, then (x, y) of five landmarks: the eye on the
// image's left, the eye on its right, the nose tip, the mouth corner on the left and the one on
// the right; the sixteenth value is left as it was. Pixel coordinates of the input, truncated
// toward zero, not clamped to the image. At most 512 faces, best first.
// Returns result_buffer as int*, or nullptr when result_buffer is null. Bad sizes or a null image
// give a count of 0. Safe to call from several threads at once.
int* facedetect_cnn(unsigned char* result_buffer, unsigned char* bgr, int width, int height, int step);

// The same call with three passes voting on each face (yunet_s, the wider yunet_n, and yunet_s
// over the mirrored frame): more of a crowd's faces and fewer stray boxes, for about 3.6 times the
// time. A face's score is the mean of its two best passes, so its records are not
// libfacedetection's.
int* facedetect_cnn_vote(unsigned char* result_buffer, unsigned char* bgr, int width, int height, int step);

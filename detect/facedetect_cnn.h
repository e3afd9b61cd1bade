// Face detector entry point, call-compatible with libfacedetection's facedetect_cnn.
#pragma once

// Size of the result buffer the caller provides.
constexpr int kFaceDetectBufferSize = 0x9000;
constexpr int kFaceDetectMaxFaces = 1024;

// Detects faces in an 8-bit BGR image (rows top-down, `step` bytes apart). Writes into
// result_buffer (kFaceDetectBufferSize bytes): a 32-bit face count (at most 1024), then per face
// sixteen 16-bit values: score in percent, box x, y, width, height, then (x, y) of the first eye,
// the second eye, the nose, and the mouth twice (this detector finds the mouth centre, so both
// mouth-corner slots hold it), and one unused value. Pixel coordinates of the input, not clamped.
// Returns result_buffer as int*, or nullptr when result_buffer is null. Bad sizes or a null image
// give a count of 0. Safe to call from several threads at once.
int* facedetect_cnn(unsigned char* result_buffer, unsigned char* bgr, int width, int height, int step);

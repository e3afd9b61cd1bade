/*
 * Turns the tracker's list into fixed-size arrays and sends them to the shader. FillFaceArrays
 * resets the whole record, labelUV and cardOff included, so values for those two have to be
 * written after it and before UploadFaceArrays.
 */
#include "face_uniforms.h"

#include <algorithm>

#include "gl.h"

namespace face {

void FillFaceArrays(const std::vector<FaceTrack>& tracks, float boxPad, FaceArrays& out) {
  out = FaceArrays{};
  out.count = int(std::min(tracks.size(), size_t(kMaxFaces)));
  for (int i = 0; i < out.count; ++i) {
    const FaceTrack& t = tracks[size_t(i)];
    // Padding per side: a box 0.1 wide with boxPad 0.2 gains 0.01 left and right, ending 0.12
    // wide.
    const float pu = (t.box[2] - t.box[0]) * boxPad * 0.5f, pv = (t.box[3] - t.box[1]) * boxPad * 0.5f;
    float* b = out.box + 4 * i;
    b[0] = t.box[0] - pu, b[1] = t.box[1] - pv, b[2] = t.box[2] + pu, b[3] = t.box[3] + pv;
    float* info = out.info + 4 * i;
    // The shader gets the identifier as a float, which is exact up to 2^24; ids keeps the integer.
    info[0] = t.alpha, info[1] = float(t.id), info[2] = t.confidence, info[3] = t.age;
    std::copy(t.eyes, t.eyes + 4, out.eyes + 4 * i);
    std::copy(t.noseMouth, t.noseMouth + 4, out.noseMouth + 4 * i);
    out.ids[i] = t.id;
  }
}

void UploadFaceArrays(unsigned program, const FaceArrays& a, float fontLabels) {
  auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
  // glUniform calls write to the program currently in use, so `program` must be the bound one.
  glUniform4fv(at("faceBox"), kMaxFaces, a.box);
  glUniform4fv(at("faceInfo"), kMaxFaces, a.info);
  glUniform4fv(at("faceEyes"), kMaxFaces, a.eyes);
  glUniform4fv(at("faceNM"), kMaxFaces, a.noseMouth);
  glUniform4fv(at("labelUV"), kMaxFaces, a.labelUV);
  glUniform1f(at("fontLabels"), fontLabels);
  glUniform1i(at("faceCount"), a.count);
  glUniform2fv(at("cardOff"), kMaxFaces, a.cardOff);
}

}  // namespace face

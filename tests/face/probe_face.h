// The face effect driven in-process through the plug-in dispatcher, with face records injected in
// place of tracking: tests see exactly the pixels the overlay draws for known faces.
#pragma once
#include <string>
#include <vector>

#include "face.h"
#include "plugin_info.h"

namespace facetest {

struct FaceRecord {
  float box[4];   // x0, y0, x1, y1 in texture coordinates
  float info[4];  // alpha, id, confidence, age
  float eyes[4];
  float nm[4];
};

// Faces the next frames draw.
extern std::vector<FaceRecord> gFaces;

// An instance created through plugMain's code paths, on the current GL context.
class Instance {
 public:
  Instance(int width, int height);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  bool ok() const { return id_ != nullptr; }

  void Set(const std::string& name, float value);
  void SetText(const std::string& name, const std::string& text);
  void SetTime(double seconds);
  bool Process(ffgl::FFGLTextureStruct* input, unsigned hostFBO);

 private:
  int Index(const std::string& name) const;
  void* id_ = nullptr;
};

}  // namespace facetest

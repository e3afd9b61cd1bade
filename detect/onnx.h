// The subset of the ONNX format the detector's model files use: a graph of nodes over named values,
// with float and int64 initializers. Reading checks every length, count, dimension and data size
// against the file and against fixed caps, and names the first thing it cannot accept.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace detect {

namespace onnx_limits {
constexpr size_t kMaxFileBytes = 64u << 20;
constexpr size_t kMaxNodes = 4096, kMaxInitializers = 4096, kMaxGraphValues = 256;
constexpr size_t kMaxNodeValues = 16, kMaxAttributes = 16, kMaxAttributeInts = 16;
constexpr size_t kMaxDims = 8;
constexpr int64_t kMaxDim = 1 << 24;
constexpr size_t kMaxTensorElements = 1u << 24, kMaxTotalElements = 1u << 25;
constexpr size_t kMaxNameBytes = 256;
}  // namespace onnx_limits

enum OnnxType : int { kOnnxFloat = 1, kOnnxInt64 = 7 };

struct OnnxTensor {
  std::string name;
  int type = 0;
  std::vector<int64_t> dims;
  std::vector<float> floats;      // kOnnxFloat
  std::vector<int64_t> ints;      // kOnnxInt64
  size_t elements() const { return type == kOnnxFloat ? floats.size() : ints.size(); }
};

struct OnnxAttribute {
  enum Type : int { Float = 1, Int = 2, String = 3, Floats = 6, Ints = 7 };
  std::string name;
  int type = 0;
  float f = 0;
  int64_t i = 0;
  std::string s;
  std::vector<float> floats;
  std::vector<int64_t> ints;
};

struct OnnxNode {
  std::string op, name;
  std::vector<std::string> inputs, outputs;
  std::vector<OnnxAttribute> attributes;
  const OnnxAttribute* attribute(std::string_view name) const;
};

// A graph input or output: its name and shape; symbolic or unknown dimensions are -1.
struct OnnxValueInfo {
  std::string name;
  int elem_type = 0;
  std::vector<int64_t> dims;
};

struct OnnxModel {
  int64_t ir_version = 0;
  int64_t opset = 0;   // of the default domain
  std::vector<OnnxNode> nodes;
  std::vector<OnnxTensor> initializers;
  std::vector<OnnxValueInfo> inputs, outputs;
};

// False, with a reason, when the bytes are not a well-formed model within the subset and caps above.
bool read_onnx(std::span<const uint8_t> bytes, OnnxModel& model, std::string& error);

}  // namespace detect

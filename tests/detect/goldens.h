// The detector's reference figures (data/yunet-goldens.tsv): tensor statistics of the network on a
// small input, and the records of libfacedetection and of a float64 run of the ONNX model.
#pragma once
#include <map>
#include <string>
#include <vector>

struct TensorRow {
  std::string tensor, stat;   // stat: min, max, mean, at, argmax
  std::vector<int> index;     // at, argmax: NCHW (c, y, x) for inner tensors, (cell, channel) for outputs
  double value = 0;
};

struct Goldens {
  std::vector<TensorRow> tensors;
  // Per image: the records in returned order, 15 values each (score, box, five landmarks).
  std::map<std::string, std::vector<std::vector<int>>> lfd, onx;
  // sergey.png's first ONX record before truncation: score, x1, y1, x2, y2, then the landmarks.
  std::vector<double> onx_float;
};

// Empty when the file cannot be read.
Goldens load_goldens(const std::string& path);

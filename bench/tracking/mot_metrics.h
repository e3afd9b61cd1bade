// Multi-object tracking scores of a tracker's output against ground truth, frame by frame: the
// CLEAR MOT counts (misses, false positives, identity switches, fragmentations, MOTA, MOTP), the
// identity measure IDF1 and the mostly-tracked / mostly-lost ratios. A truth face and a drawn box
// correspond when their boxes overlap by at least a given share (intersection over union; half by
// default).
#pragma once
#include <map>
#include <utility>
#include <vector>

namespace tracking {

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float Width() const { return x1 - x0; }
  float Height() const { return y1 - y0; }
  float CentreX() const { return 0.5f * (x0 + x1); }
  float CentreY() const { return 0.5f * (y0 + y1); }
};
float Overlap(const Box& a, const Box& b);  // intersection over union

struct Tagged {
  int id = 0;
  Box box;
};

struct FrameTruth {
  std::vector<Tagged> faces;   // scored
  std::vector<Box> ignored;    // neither missed nor falsely found: too small, or mostly outside
};

// Lowest-cost assignment of rows to columns (each at most once); -1 for an unassigned row. Pairs
// whose cost is at least `forbidden` are never assigned.
std::vector<int> Assign(const std::vector<std::vector<double>>& cost, double forbidden);

struct MotScores {
  int truth = 0, found = 0;  // scored truth boxes, drawn boxes not ignored
  int matches = 0, misses = 0, falsePositives = 0, idSwitches = 0, fragmentations = 0;
  int trajectories = 0, mostlyTracked = 0, mostlyLost = 0;
  double overlapSum = 0;
  int idTruePositives = 0;
  double Mota() const { return truth ? 1.0 - double(misses + falsePositives + idSwitches) / truth : 1.0; }
  double Motp() const { return matches ? overlapSum / matches : 0.0; }
  double Idf1() const { return truth + found ? 2.0 * idTruePositives / (truth + found) : 1.0; }
  MotScores& operator+=(const MotScores& o);
};

class MotAccumulator {
 public:
  explicit MotAccumulator(float minOverlap = 0.5f) : minOverlap_(minOverlap) {}
  // One frame; returns its correspondences (truth id, track id).
  std::vector<std::pair<int, int>> Add(const FrameTruth& truth, const std::vector<Tagged>& drawn);
  // Scores so far (IDF1 from the best one-to-one pairing of whole truth and track histories).
  MotScores Scores() const;

 private:
  struct History {
    int frames = 0, tracked = 0, lastTrack = -1;
    bool trackedLastFrame = false, everTracked = false;
  };
  float minOverlap_;
  MotScores counts_;
  std::map<int, History> truth_;
  std::map<std::pair<int, int>, int> together_;  // frames a truth face and a track overlapped by half
  std::map<int, int> truthFrames_, trackFrames_;
};

}  // namespace tracking

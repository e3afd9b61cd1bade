/*
 * Pools the faces of several passes into one score-sorted list of entries that point back into the
 * passes, groups them greedily around leaders and rescores each group from its two best passes.
 * The caller's scratch holds the working lists, so repeated calls reuse its memory. Faces are
 * copied out only at the end.
 */
#include "vote.h"

#include <algorithm>

namespace detect {

void vote_faces(std::span<const std::vector<Candidate>> passes, float iou_threshold, float min_score, size_t max_out,
                VoteScratch& s, std::vector<Candidate>& out) {
  // Cleared before the passes are read, so out must not be one of them.
  out.clear();
  const size_t n_passes = passes.size();
  s.entries.clear();
  for (uint32_t p = 0; p < n_passes; ++p)
    for (uint32_t i = 0; i < passes[p].size(); ++i) s.entries.push_back({passes[p][i].score, p, i});
  // A stable order without std::stable_sort's temporary buffer: ties by pass, then face.
  std::sort(s.entries.begin(), s.entries.end(), [](const VoteScratch::Entry& a, const VoteScratch::Entry& b) {
    return a.score > b.score || (a.score == b.score && (a.pass < b.pass || (a.pass == b.pass && a.index < b.index)));
  });
  auto face = [&](const VoteScratch::Entry& e) -> const Candidate& { return passes[e.pass][e.index]; };
  s.leaders.clear();
  s.scores.clear();
  for (uint32_t e = 0; e < s.entries.size(); ++e) {
    const Candidate& c = face(s.entries[e]);
    size_t k = 0;
    while (k < s.leaders.size() && !(iou(face(s.entries[s.leaders[k]]), c) > iou_threshold)) ++k;
    if (k == s.leaders.size()) {
      s.leaders.push_back(e);
      s.scores.resize(s.scores.size() + n_passes, 0.f);
    }
    // One slot per cluster and pass: two faces of the same pass in one cluster count once, at the
    // better score.
    float& best = s.scores[k * n_passes + s.entries[e].pass];
    best = std::max(best, s.entries[e].score);
  }
  // Cluster k's vote overwrites its leader's score slot; clusters were opened in their leaders'
  // score order, which breaks ties between equal votes.
  s.order.clear();
  for (uint32_t k = 0; k < s.leaders.size(); ++k) {
    const float* per = &s.scores[k * n_passes];
    float first = 0, second = 0;
    for (size_t p = 0; p < n_passes; ++p) {
      if (per[p] > first) {
        second = first;
        first = per[p];
      } else if (per[p] > second) {
        second = per[p];
      }
    }
    // Pass scores 0.9, 0.7 and 0.2 vote 0.8; 0.9 from one of two passes votes 0.45. The sorted
    // scores can be overwritten because clustering is finished.
    s.entries[s.leaders[k]].score = n_passes > 1 ? (first + second) / 2 : first;
    if (s.entries[s.leaders[k]].score >= min_score) s.order.push_back(k);
  }
  std::sort(s.order.begin(), s.order.end(), [&](uint32_t a, uint32_t b) {
    const float sa = s.entries[s.leaders[a]].score, sb = s.entries[s.leaders[b]].score;
    return sa > sb || (sa == sb && a < b);
  });
  for (size_t i = 0; i < s.order.size() && out.size() < max_out; ++i) {
    const VoteScratch::Entry& e = s.entries[s.leaders[s.order[i]]];
    out.push_back(face(e));
    out.back().score = e.score;
  }
}

}  // namespace detect

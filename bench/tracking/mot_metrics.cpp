/*
 * Matches tracker boxes to truth boxes frame by frame and adds the outcome up into scores. Add
 * keeps the pairs of the previous frame first, gives the remainder to Assign, then updates the
 * counts and per-id maps. Scores works on a copy of the counts and calls Assign again to pair
 * whole histories, so it can be called between frames. Frames must be added in playing order,
 * because each one is judged against the history left by the one before.
 */
#include "mot_metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace tracking {

float Overlap(const Box& a, const Box& b) {
  // Boxes that do not meet give a zero extent. Two 10 x 10 boxes shifted by 5 along x share 50 of
  // a union of 150, so the result is 1/3.
  const float iw = std::max(0.f, std::min(a.x1, b.x1) - std::max(a.x0, b.x0));
  const float ih = std::max(0.f, std::min(a.y1, b.y1) - std::max(a.y0, b.y0));
  const float inter = iw * ih, uni = a.Width() * a.Height() + b.Width() * b.Height() - inter;
  return uni > 0 ? inter / uni : 0.f;
}

// Hungarian method with potentials (rows <= columns), O(rows^2 columns).
std::vector<int> Assign(const std::vector<std::vector<double>>& cost, double forbidden) {
  const int rows = int(cost.size()), cols = rows ? int(cost[0].size()) : 0;
  std::vector<int> result(size_t(rows), -1);
  if (!rows || !cols) return result;
  // The search below gives every row its own column, which is impossible with more rows than
  // columns.
  if (rows > cols) {  // solve the transpose
    std::vector<std::vector<double>> t(size_t(cols), std::vector<double>(size_t(rows), 0.0));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) t[size_t(c)][size_t(r)] = cost[size_t(r)][size_t(c)];
    const std::vector<int> byColumn = Assign(t, forbidden);
    for (int c = 0; c < cols; ++c)
      if (byColumn[size_t(c)] >= 0) result[size_t(byColumn[size_t(c)])] = c;
    return result;
  }
  const double inf = std::numeric_limits<double>::infinity();
  // Indices are 1-based. p[j] is the row holding column j, 0 when free; column 0 is a starting
  // point for the row being placed. u and v are the row and column potentials, and way[j] is the
  // column before j on the cheapest path.
  std::vector<double> u(size_t(rows) + 1), v(size_t(cols) + 1);
  std::vector<int> p(size_t(cols) + 1), way(size_t(cols) + 1);
  for (int i = 1; i <= rows; ++i) {
    p[0] = i;
    int j0 = 0;
    std::vector<double> minv(size_t(cols) + 1, inf);
    std::vector<bool> used(size_t(cols) + 1, false);
    do {
      used[size_t(j0)] = true;
      const int i0 = p[size_t(j0)];
      // Costs must be finite, as the next column is found by beating infinity.
      double delta = inf;
      int j1 = 0;
      for (int j = 1; j <= cols; ++j) {
        if (used[size_t(j)]) continue;
        const double cur = cost[size_t(i0) - 1][size_t(j) - 1] - u[size_t(i0)] - v[size_t(j)];
        if (cur < minv[size_t(j)]) minv[size_t(j)] = cur, way[size_t(j)] = j0;
        if (minv[size_t(j)] < delta) delta = minv[size_t(j)], j1 = j;
      }
      // Shifting the potentials by delta keeps reduced costs from going negative and brings the
      // edge to j1 to zero, so the path can grow through it.
      for (int j = 0; j <= cols; ++j)
        if (used[size_t(j)]) {
          u[size_t(p[size_t(j)])] += delta;
          v[size_t(j)] -= delta;
        } else {
          minv[size_t(j)] -= delta;
        }
      j0 = j1;
    } while (p[size_t(j0)] != 0);
    // Walks the path back from the free column, handing each column the row of its predecessor
    // until row i has a place.
    do {
      const int j1 = way[size_t(j0)];
      p[size_t(j0)] = p[size_t(j1)];
      j0 = j1;
    } while (j0);
  }
  // Forbidden pairs take part in the solution and are dropped only here, so their cost has to
  // outweigh the permitted ones.
  for (int j = 1; j <= cols; ++j)
    if (p[size_t(j)] && cost[size_t(p[size_t(j)]) - 1][size_t(j) - 1] < forbidden) result[size_t(p[size_t(j)]) - 1] = j - 1;
  return result;
}

// Adds raw counts only; the ratios are computed from the totals, so longer clips weigh more than
// short ones.
MotScores& MotScores::operator+=(const MotScores& o) {
  truth += o.truth, found += o.found, matches += o.matches, misses += o.misses;
  falsePositives += o.falsePositives, idSwitches += o.idSwitches, fragmentations += o.fragmentations;
  trajectories += o.trajectories, mostlyTracked += o.mostlyTracked, mostlyLost += o.mostlyLost;
  overlapSum += o.overlapSum, idTruePositives += o.idTruePositives;
  return *this;
}

std::vector<std::pair<int, int>> MotAccumulator::Add(const FrameTruth& truth, const std::vector<Tagged>& drawn) {
  const size_t nt = truth.faces.size(), nd = drawn.size();
  std::vector<int> trackOf(nt, -1);  // index into drawn
  std::vector<bool> taken(nd, false);
  // correspondences of the frame before are kept while they still overlap by half
  for (size_t t = 0; t < nt; ++t) {
    auto h = truth_.find(truth.faces[t].id);
    if (h == truth_.end() || !h->second.trackedLastFrame) continue;
    // The old partner wins even against a better box: at 0.55 overlap it is kept although another
    // track reaches 0.9.
    for (size_t d = 0; d < nd; ++d)
      if (!taken[d] && drawn[d].id == h->second.lastTrack &&
          Overlap(truth.faces[t].box, drawn[d].box) >= minOverlap_) {
        trackOf[t] = int(d), taken[d] = true;
        break;
      }
  }
  // the rest by the best total overlap
  std::vector<size_t> freeTruth, freeDrawn;
  for (size_t t = 0; t < nt; ++t)
    if (trackOf[t] < 0) freeTruth.push_back(t);
  for (size_t d = 0; d < nd; ++d)
    if (!taken[d]) freeDrawn.push_back(d);
  if (!freeTruth.empty() && !freeDrawn.empty()) {
    constexpr double kForbidden = 1e6;
    std::vector<std::vector<double>> cost(freeTruth.size(), std::vector<double>(freeDrawn.size()));
    for (size_t a = 0; a < freeTruth.size(); ++a)
      for (size_t b = 0; b < freeDrawn.size(); ++b) {
        const float o = Overlap(truth.faces[freeTruth[a]].box, drawn[freeDrawn[b]].box);
        // An overlap of 0.8 costs 0.2. One forbidden pair costs far more than many real ones, so
        // the solver prefers as many permitted pairs as it can get.
        cost[a][b] = o >= minOverlap_ ? 1.0 - o : kForbidden;
      }
    const std::vector<int> pick = Assign(cost, kForbidden);
    for (size_t a = 0; a < freeTruth.size(); ++a)
      if (pick[a] >= 0) trackOf[freeTruth[a]] = int(freeDrawn[size_t(pick[a])]), taken[freeDrawn[size_t(pick[a])]] = true;
  }

  std::vector<std::pair<int, int>> pairs;
  std::set<int> seenTruth;
  for (size_t t = 0; t < nt; ++t) {
    const int id = truth.faces[t].id;
    History& h = truth_[id];
    seenTruth.insert(id);
    ++h.frames;
    ++counts_.truth;
    ++truthFrames_[id];
    if (trackOf[t] < 0) {
      ++counts_.misses;
      h.trackedLastFrame = false;
      continue;
    }
    const Tagged& d = drawn[size_t(trackOf[t])];
    ++counts_.matches;
    counts_.overlapSum += Overlap(truth.faces[t].box, d.box);
    // lastTrack survives misses, so a face on track 4, then missed, then on track 7 counts one
    // switch and one fragmentation.
    if (h.lastTrack >= 0 && h.lastTrack != d.id) ++counts_.idSwitches;
    if (h.everTracked && !h.trackedLastFrame) ++counts_.fragmentations;
    h.lastTrack = d.id, h.trackedLastFrame = true, h.everTracked = true;
    ++h.tracked;
    pairs.emplace_back(id, d.id);
  }
  for (auto& [id, h] : truth_)  // absent this frame: the next sighting is not a fragmentation
    if (!seenTruth.count(id)) h.trackedLastFrame = false;

  for (size_t d = 0; d < nd; ++d) {
    bool ignored = false;
    // Only unmatched boxes can be excused. An excused box also stays out of trackFrames_ and
    // found, so it does not lower IDF1.
    if (!taken[d])
      for (const Box& b : truth.ignored) ignored = ignored || Overlap(b, drawn[d].box) >= minOverlap_;
    if (ignored) continue;
    ++counts_.found;
    ++trackFrames_[drawn[d].id];
    if (!taken[d]) ++counts_.falsePositives;
    // Counts overlap with every scored face, not just the matched one, because identity pairs are
    // chosen later over the whole history.
    for (const Tagged& f : truth.faces)
      if (Overlap(f.box, drawn[d].box) >= minOverlap_) ++together_[{f.id, drawn[d].id}];
  }
  return pairs;
}

MotScores MotAccumulator::Scores() const {
  MotScores s = counts_;
  for (const auto& [id, h] : truth_) {
    ++s.trajectories;
    // The share is over frames where the face was scored: 8 of 10 is mostly tracked, 2 of 10 is
    // neither, 1 of 10 is mostly lost.
    const double share = h.frames ? double(h.tracked) / h.frames : 0.0;
    s.mostlyTracked += share >= 0.8;
    s.mostlyLost += share < 0.2;
  }
  std::vector<int> truthIds, trackIds;
  for (const auto& [id, n] : truthFrames_) truthIds.push_back(id);
  for (const auto& [id, n] : trackFrames_) trackIds.push_back(id);
  if (!truthIds.empty() && !trackIds.empty()) {
    std::vector<std::vector<double>> cost(truthIds.size(), std::vector<double>(trackIds.size(), 0.0));
    for (size_t a = 0; a < truthIds.size(); ++a)
      for (size_t b = 0; b < trackIds.size(); ++b) {
        auto it = together_.find({truthIds[a], trackIds[b]});
        cost[a][b] = it == together_.end() ? 0.0 : -double(it->second);
      }
    // Assign minimises, hence the negated frame counts. All costs are at most 0, so the limit of 1
    // rejects nothing, and pairs never seen together add 0.
    const std::vector<int> pick = Assign(cost, 1.0);
    for (size_t a = 0; a < truthIds.size(); ++a)
      if (pick[a] >= 0) s.idTruePositives += int(-cost[a][size_t(pick[a])]);
  }
  return s;
}

}  // namespace tracking

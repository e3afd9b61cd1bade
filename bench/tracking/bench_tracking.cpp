// How well the face effect follows faces: clips with ground truth made from labelled photographs
// (pans, zooms, a face drifting out of the frame, a compressed still shot, hard cuts, a cross-fade)
// go through the effect (plugMain, its detection worker and tracker) and the tracks it draws are
// scored with the standard multi-object tracking measures, with the cut rule off and on.
//   bench_tracking --faces-dev DIR [--live] [--size WxH] [--only NAME] [--cut-statistics]
//   bench_tracking --pictures DIR [--photos DIR]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clips.h"
#include "gl_frame.h"
#include "headless_gl.h"
#include "in_process_plugin.h"
#include "mot_metrics.h"
#include "readback_schedule.h"
#include "scene_cut.h"
#include "stb_image_write.h"
#include "traced_face.h"

namespace {

using namespace tracking;

const char kUsage[] =
    "usage: bench_tracking --faces-dev DIR [--live] [--size WxH] [--only NAME] [--cut-statistics]\n"
    "       bench_tracking --pictures DIR [--photos DIR]\n"
    "Scores how the face effect follows faces on clips made from the labelled photographs of DIR (the\n"
    "face-detection development set with its truth.tsv; research-only, so kept outside the repository),\n"
    "with the cut rule off (before) and on (after).\n"
    "  --live         detection as a host sees it (the worker in its own time, frames paced at 30 fps)\n"
    "                 instead of synchronous detection\n"
    "  --size WxH     output size (default 640x360)\n"
    "  --only NAME    one clip\n"
    "  --cut-statistics  only how much frames change, across cuts and elsewhere (no effect runs)\n"
    "  --pictures DIR writes a hard cut between the two photographs of --photos (default .cache/photos:\n"
    "                 astronaut.png, messi5.jpg) as frames before, at and after the cut, rule off and on\n";

constexpr float kFps = 30.f;
constexpr float kDrawn = 0.05f;  // a track whose alpha is above this shows a box
// A drawn box and a truth face correspond from this overlap (intersection over union) up. Not the
// usual half: the detector's boxes take in more of the head than the truth's tight ones, about 1.5
// times as wide and high for faces under 30 pixels, so a box exactly on such a face overlaps its
// truth by 0.35 to 0.45.
constexpr float kMinOverlap = 0.3f;

// Settings from the command line. A non-empty `pictures` selects the picture mode even when
// `facesDev` is also given, and `statisticsOnly` ends the run after the cut statistics. `w` and
// `h` size the rendered frames, the input textures and the output target alike.
struct Options {
  std::string facesDev, pictures, photos = ".cache/photos", only;
  bool live = false, statisticsOnly = false;
  int w = 640, h = 360;
};

// A photograph's vertical centre for a view of `viewH` photo pixels: around its scored faces.
float FacesCentreY(const Photo& p, float viewH) {
  // Faces under 400 square photo pixels have no say in the framing, so a crowd of tiny background
  // faces cannot pull the view away from the larger ones.
  std::vector<float> ys;
  for (const Box& b : p.faces)
    if (b.Width() * b.Height() >= 400) ys.push_back(b.CentreY());
  float y = p.height * 0.5f;
  if (!ys.empty()) {
    // The median rather than the mean, so one face far above or below the others hardly moves the
    // view. With an even count it is the upper of the two middle values: of four centres, index 2
    // is the third smallest.
    std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
    y = ys[ys.size() / 2];
  }
  // Keeps the view inside the photograph: a view 288 high on a photo 400 high may be centred from
  // 144 to 256. When the view is taller than the photo, the inner max makes both limits viewH / 2,
  // because std::clamp needs its upper limit no lower than its lower one.
  return std::clamp(y, viewH * 0.5f, std::max(viewH * 0.5f, p.height - viewH * 0.5f));
}

// A camera panning from the photo's left edge to its right edge at `speed` output pixels a frame.
Clip Pan(const std::string& name, const std::vector<Photo>& photos, int photo, float scale, float speed, const Options& o) {
  const Photo& p = photos[size_t(photo)];
  Clip c{name, true, false, speed, {}};
  // `scale` is photo pixels per output pixel, so at 640 wide and scale 0.7 the view spans 448
  // photo pixels and `half` is 224. The vertical centre is fixed once for the whole pan.
  const float half = o.w * 0.5f * scale, y = FacesCentreY(p, o.h * scale);
  // The step is converted to photo pixels: 2 output pixels a frame at scale 0.7 moves the centre
  // by 1.4. A photograph narrower than the view gives a clip without frames.
  for (float x = half; x <= p.width - half; x += speed * scale) c.frames.push_back({{photo, x, y, scale}, {}, 0, false});
  return c;
}

// Builds the clips in the order they are played and printed. The flags given to each clip matter
// later: continuous clips are expected to play the same with the cut rule on and off, compressed
// ones go through H.264 first, and a non-zero speed turns on the lag measure.
std::vector<Clip> MakeClips(const std::vector<Photo>& photos, const Options& o) {
  // These are indices into `photos`, so their order has to match kNames in Main(). Inserting or
  // moving a name in one place alone would frame the wrong photographs.
  enum { kBand, kCheering, kPress, kProtesters, kDemonstrators, kRally, kDancing, kRiot, kRiot2, kDancing2, kElection };
  std::vector<Clip> clips;
  clips.push_back(Pan("slow pan", photos, kBand, 0.7f, 2.f, o));
  clips.push_back(Pan("fast pan", photos, kCheering, 0.6f, 10.f, o));
  {
    Clip c{"zoom in and out", true, false, 0, {}};
    const Photo& p = photos[kRally];
    // The scale at which the photo's full height fills the output, the widest view of the zoom.
    const float fit = float(p.height) / o.h;
    for (int i = 0; i < 120; ++i) {
      // A raised cosine: t is 0 at frame 0, 0.5 at frame 30, 1 at frame 60 and falls back towards
      // 0 by frame 119. The zoom therefore eases in and out with no jump in speed at its turning
      // point.
      const float t = 0.5f - 0.5f * std::cos(2 * 3.14159265f * i / 120.f);
      const float scale = fit * (1 - t) + 0.45f * t;
      c.frames.push_back({{kRally, p.width * 0.5f, FacesCentreY(p, o.h * scale), scale}, {}, 0, false});
    }
    clips.push_back(c);
  }
  {
    Clip c{"drift out", true, false, 6.f, {}};
    const Photo& p = photos[kPress];
    const float scale = 0.6f, half = o.w * 0.5f * scale, y = FacesCentreY(p, o.h * scale);
    // The centre runs on past the photo's right edge until the view's left edge reaches it (x -
    // half = p.width), so the faces leave the frame one after another and the last frames show
    // next to nothing of the photo.
    for (float x = p.width * 0.5f; x <= p.width + half; x += 6.f * scale) c.frames.push_back({{kPress, x, y, scale}, {}, 0, false});
    clips.push_back(c);
  }
  {
    // the camera sways so that the largest face goes over the frame's right edge, most of it out, and back
    Clip c{"edge sway", true, false, 0, {}};
    const Photo& p = photos[kPress];
    const float scale = 0.6f;
    const Box* big = &p.faces[0];
    // The widest truth face, the first one on a tie.
    for (const Box& b : p.faces) big = b.Width() > big->Width() ? &b : big;
    const float y = FacesCentreY(p, o.h * scale);
    for (int i = 0; i < 120; ++i) {
      // the face's centre from 60 output pixels outside the edge to 60 inside it
      const float faceX = o.w + 60.f - 60.f * (1 + std::cos(2 * 3.14159265f * i / 60.f));
      // Solves for the camera centre that puts the face at output column faceX. At 640 wide, frame
      // 0 has faceX = 580, so the centre lies (580 - 320) * 0.6 = 156 photo pixels left of the
      // face. Frame 30 has faceX = 700, with the face's centre outside, and the sway repeats every
      // 60 frames.
      c.frames.push_back({{kPress, big->CentreX() - (faceX - o.w * 0.5f) * scale, y, scale}, {}, 0, false});
    }
    clips.push_back(c);
  }
  // Ninety identical views of one photograph. These clips all carry the compressed flag, whatever
  // their name says, so what changes from frame to frame comes from the codec alone.
  auto still = [&](const char* name, int photo, float scale) {
    Clip c{name, true, true, 0, {}};
    const Photo& p = photos[size_t(photo)];
    for (int i = 0; i < 90; ++i) c.frames.push_back({{photo, p.width * 0.5f, FacesCentreY(p, o.h * scale), scale}, {}, 0, false});
    return c;
  };
  clips.push_back(still("still, H.264", kProtesters, 0.9f));
  clips.push_back(still("still band", kBand, 1.0f));
  clips.push_back(still("still cheering", kCheering, 0.8f));
  // Three shots of 30 frames in the order a, b, a, with the cut flag on frames 30 and 60. Coming
  // back to the first photograph shows whether old tracks are taken up again after the second cut.
  auto cuts = [&](const char* name, int a, int b) {
    Clip c{name, false, false, 0, {}};
    for (int shot = 0; shot < 3; ++shot) {
      const int photo = shot == 1 ? b : a;
      const Photo& p = photos[size_t(photo)];
      const float scale = 0.85f;
      for (int i = 0; i < 30; ++i)
        c.frames.push_back({{photo, p.width * 0.5f, FacesCentreY(p, o.h * scale), scale}, {}, 0, shot > 0 && i == 0});
    }
    return c;
  };
  clips.push_back(cuts("hard cuts", kDemonstrators, kDancing));
  clips.push_back(cuts("hard cuts 2", kRiot2, kDancing2));
  {
    // Marked continuous and without cut flags: a gradual change must not set off the cut rule, and
    // its frame pairs count as "no cut" in the statistics.
    Clip c{"cross-fade", true, false, 0, {}};
    const float scale = 0.85f;
    const View a{kElection, photos[kElection].width * 0.5f, FacesCentreY(photos[kElection], o.h * scale), scale};
    const View b{kRiot, photos[kRiot].width * 0.5f, FacesCentreY(photos[kRiot], o.h * scale), scale};
    for (int i = 0; i < 60; ++i) {
      // Only the first photo up to frame 20, an even blend at frame 30, only the second from frame
      // 40 on.
      const float mix = std::clamp((i - 20) / 20.f, 0.f, 1.f);
      c.frames.push_back({a, b, mix, false});
    }
    clips.push_back(c);
  }
  return clips;
}

// The drawn tracks of a frame in output pixels (top-left origin).
std::vector<Tagged> Drawn(const std::vector<face::FaceTrack>& tracks, int w, int h) {
  // Track boxes are fractions of the frame with y pointing up, so top and bottom swap on the way
  // to pixels. At h = 360, a box from y 0.5 to 0.75 becomes rows 90 to 180.
  std::vector<Tagged> out;
  for (const face::FaceTrack& t : tracks)
    if (t.alpha > kDrawn) out.push_back({t.id, {t.box[0] * w, (1 - t.box[3]) * h, t.box[2] * w, (1 - t.box[1]) * h}});
  return out;
}

// What one playback leaves behind for scoring. `tracks` stays empty when the effect could not be
// instantiated.
struct Run {
  std::vector<std::vector<face::FaceTrack>> tracks;  // per frame
  double seconds = 0;
};

// One clip through a new instance of the effect.
Run Play(const std::vector<std::vector<uint8_t>>& frames, const Options& o, bool rule) {
  // Set before the instance is made, so that the whole clip plays under one setting.
  face::SetSceneCutRule(rule);
  gltest::OutputTarget out(o.w, o.h);
  out.Bind();
  testsupport::InProcessInstance effect(o.w, o.h);
  Run run;
  // With no tracks recorded, Score() stops before its first frame and the row shows zeros rather
  // than ending the program.
  if (!effect.ok()) return run;
  effect.Set("Style", 0.f);  // Surveillance: boxes
  effect.Set("Grain", 0.f);
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < frames.size(); ++i) {
    std::vector<gltest::Rgba8> px(size_t(o.w) * o.h);
    std::memcpy(px.data(), frames[i].data(), frames[i].size());
    gltest::InputTexture in(o.w, o.h, px);
    // Host time follows the frame index, not the wall clock, so the effect sees exact 1/30 s steps
    // however long a frame takes to render.
    effect.SetTime(double(i) / kFps);
    out.Bind();
    effect.Process(in.desc(), out.fbo());
    // Waits for the drawing to end, so that the pacing below and `seconds` cover the GL work as
    // well.
    glFinish();
    run.tracks.push_back(LastTracks());
    // Deadlines are counted from the start of the clip, not from the previous frame: the third
    // frame ends no earlier than 100 ms in. A slow frame thus adds no lasting delay, since the
    // next ones wait less or not at all.
    if (o.live) std::this_thread::sleep_until(start + std::chrono::duration<double>((i + 1) / kFps));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

// Raw sums and counts of one clip. PrintRow() does the dividing, so that a measure with a count of
// zero can be shown as a dash.
struct ClipScores {
  MotScores mot;
  int ignoredBoxes = 0;
  int afterCutFrames = 0;  // frames a box of the shot before stays drawn, summed over the cuts
  int tagsPassed = 0;      // tracks that followed a face of one shot and then one of the next
  double lagSum = 0;       // along the faces' motion, track centre minus truth centre
  int lagCount = 0;
  double jitterSum = 0;
  int jitterFaces = 0;
  int fades = 0, fadesInView = 0;  // tracks missed by five lists in a row (their face still in view)
  float lowestConfidence = 1;      // of a drawn track's last match, on faces in view
};

// Every frame the same view of one photograph.
bool Still(const Clip& clip) {
  // Each frame is held against the first one. A blend disqualifies the clip even if the views
  // agree, and a clip without frames counts as still.
  for (const FrameSpec& f : clip.frames) {
    const View &a = f.view, &b = clip.frames[0].view;
    if (f.mix > 0 || a.photo != b.photo || a.centreX != b.centreX || a.centreY != b.centreY || a.scale != b.scale)
      return false;
  }
  return true;
}

// Replays the recorded tracks against the truth, frame by frame. The order inside the loop
// matters: the stale and fade checks read what earlier frames left behind, and only then does
// matching update lastTruthOfTrack.
ClipScores Score(const Clip& clip, const std::vector<Photo>& photos, const Run& run, const Options& o) {
  ClipScores s;
  MotAccumulator mot(kMinOverlap);
  const fx::Size detection = face::DetectionSize(o.w, o.h, 1.f);
  // Converts the limit from detection pixels to output pixels: if the detection picture were half
  // the output's width, 10 would become 20. TruthOf() gets this limit so that faces the detector
  // cannot find are not counted as misses.
  const float minSide = 10.f * float(o.w) / float(detection.w);  // the detector's smallest face
  std::map<int, int> lastTruthOfTrack;                          // track id -> truth id
  std::map<int, std::vector<std::pair<float, float>>> offsets;  // truth id -> track minus truth centre
  std::set<int> beforeCut;
  bool staleRun = false;
  for (size_t i = 0; i < clip.frames.size() && i < run.tracks.size(); ++i) {
    const FrameSpec& f = clip.frames[i];
    const FrameTruth truth = TruthOf(photos, f, o.w, o.h, minSide);
    s.ignoredBoxes += int(truth.ignored.size());
    const std::vector<Tagged> drawn = Drawn(run.tracks[i], o.w, o.h);
    if (f.cut) {
      // Collects the ids drawn in any earlier frame, not just the last one, so a track that was
      // briefly hidden before the cut still counts as old.
      beforeCut.clear();
      for (size_t k = 0; k < i; ++k)
        for (const Tagged& d : Drawn(run.tracks[k], o.w, o.h)) beforeCut.insert(d.id);
      staleRun = true;
    }
    // Counts the unbroken run of frames, from the cut on, that still show an old id. Old tracks
    // drawn in frames 30 to 33 and gone in 34 give 4; one that reappears later is not added.
    if (staleRun) {
      bool stale = false;
      for (const Tagged& d : drawn) stale = stale || beforeCut.count(d.id);
      if (stale)
        ++s.afterCutFrames;
      else
        staleRun = false;
    }
    // Goes over every track, drawn or not. "In view" means that the face this track last matched
    // is among this frame's scored truth faces; a track that never matched one counts as a fade
    // only.
    for (const face::FaceTrack& t : run.tracks[i]) {
      if (t.misses != 5) continue;  // the fifth miss in a row starts the fade
      ++s.fades;
      auto last = lastTruthOfTrack.find(t.id);
      for (const Tagged& x : truth.faces) s.fadesInView += last != lastTruthOfTrack.end() && x.id == last->second;
    }
    // Add() yields the matched pairs of this frame. Both ids are looked up again below and the
    // results dereferenced, so they have to come from `truth.faces` and `drawn`.
    for (const auto& [truthId, trackId] : mot.Add(truth, drawn)) {
      for (const face::FaceTrack& t : run.tracks[i])
        if (t.id == trackId) s.lowestConfidence = std::min(s.lowestConfidence, t.confidence);
      auto last = lastTruthOfTrack.find(trackId);
      // Truth ids are grouped by thousands, and only a change of group counts here: going from
      // 2003 to 4001 does, going from 2003 to 2007 does not.
      if (last != lastTruthOfTrack.end() && last->second / 1000 != truthId / 1000) ++s.tagsPassed;
      lastTruthOfTrack[trackId] = truthId;
      const Tagged* d = nullptr;
      const Tagged* t = nullptr;
      for (const Tagged& x : drawn) d = x.id == trackId ? &x : d;
      for (const Tagged& x : truth.faces) t = x.id == truthId ? &x : t;
      offsets[truthId].emplace_back(d->box.CentreX() - t->box.CentreX(), d->box.CentreY() - t->box.CentreY());
    }
  }
  s.mot = mot.Scores();
  for (const auto& [id, list] : offsets) {
    // The sign makes a trailing track positive. When the camera pans right the faces move left, so
    // a track 4 pixels to the right of its face is 4 pixels late.
    for (const auto& [dx, dy] : list)
      if (clip.speedX != 0) s.lagSum += dx * (clip.speedX > 0 ? 1 : -1), ++s.lagCount;  // faces move against the camera
    // Jitter is the root mean square distance of a track's offsets from their own mean, so a box
    // that is steadily off-centre costs nothing. Offsets of 1 and 3 pixels in turn have mean 2 and
    // jitter 1. Faces with fewer than ten matches are left out, as too short to judge.
    if (Still(clip) && list.size() >= 10) {
      double mx = 0, my = 0, v = 0;
      for (const auto& [dx, dy] : list) mx += dx, my += dy;
      mx /= list.size(), my /= list.size();
      for (const auto& [dx, dy] : list) v += (dx - mx) * (dx - mx) + (dy - my) * (dy - my);
      s.jitterSum += std::sqrt(v / list.size());
      ++s.jitterFaces;
    }
  }
  return s;
}

// The column widths repeat those of PrintRow(), so the two formats have to change together.
void PrintHeader() {
  std::printf("%-16s %-6s %6s %6s %6s %6s %6s %5s %5s %5s %6s %6s %6s %6s %7s %7s\n", "clip", "rule", "frames", "truth",
              "ignor", "MOTA", "IDF1", "IDsw", "frag", "MT%", "FP", "FN", "stale", "passed", "lag px", "jitter");
}

void PrintRow(const std::string& name, const char* rule, int frames, const ClipScores& s) {
  const MotScores& m = s.mot;
  // The dash stays where nothing was measured: lag needs a moving camera, jitter a still clip. The
  // "all" rows show dashes too, because Main() does not add these sums to its totals.
  char lag[16] = "-", jitter[16] = "-";
  if (s.lagCount) std::snprintf(lag, sizeof lag, "%.1f", s.lagSum / s.lagCount);
  if (s.jitterFaces) std::snprintf(jitter, sizeof jitter, "%.2f", s.jitterSum / s.jitterFaces);
  std::printf("%-16s %-6s %6d %6d %6d %6.3f %6.3f %5d %5d %5.0f %6d %6d %6d %6d %7s %7s\n", name.c_str(), rule, frames,
              m.truth, s.ignoredBoxes, m.Mota(), m.Idf1(), m.idSwitches, m.fragmentations,
              m.trajectories ? 100.0 * m.mostlyTracked / m.trajectories : 0.0, m.falsePositives, m.misses,
              s.afterCutFrames, s.tagsPassed, lag, jitter);
}

// Exact equality, track order included, with boxes compared bit for bit. Confidence and miss
// counts are not compared, only what decides the drawing and its id.
bool SameTracks(const Run& a, const Run& b) {
  if (a.tracks.size() != b.tracks.size()) return false;
  for (size_t i = 0; i < a.tracks.size(); ++i) {
    if (a.tracks[i].size() != b.tracks[i].size()) return false;
    for (size_t k = 0; k < a.tracks[i].size(); ++k) {
      const face::FaceTrack &x = a.tracks[i][k], &y = b.tracks[i][k];
      if (x.id != y.id || x.alpha != y.alpha || std::memcmp(x.box, y.box, sizeof x.box) != 0) return false;
    }
  }
  return true;
}

// The cut score (scene_cut.h) between frames 1 and 4 apart of the clips, across their cuts and
// elsewhere, and between any two photographs of the folder: where the threshold has to lie.
void CutStatistics(const std::vector<Clip>& clips, const std::vector<std::vector<std::vector<uint8_t>>>& frames,
                   const Options& o) {
  // Reads every .jpg that loads, not just the ones the clips use; any two of them stand for the
  // two sides of a cut. Eight photographs give 28 pairs.
  std::vector<face::SceneSignature> views;  // every photograph of the folder, centred
  for (const auto& entry : std::filesystem::directory_iterator(o.facesDev)) {
    std::vector<Photo> one(1);
    if (entry.path().extension() != ".jpg" || !LoadPhoto(entry.path().string(), one[0])) continue;
    std::vector<uint8_t> rgba;
    RenderFrame(one, {{0, one[0].width * 0.5f, one[0].height * 0.5f, 0.85f}, {}, 0, false}, o.w, o.h, rgba);
    views.push_back(face::SignatureOf(rgba.data(), o.w, o.h));
  }
  // The two extremes start where any first score replaces them. A threshold separates the cases
  // only if it lies between highestOther and lowestCut.
  float lowestCut = 1e9f, highestOther = 0;
  int pairs = 0, missed = 0, falseCuts = 0, transitions = 0, cuts = 0;
  std::string highestAt;
  for (size_t a = 0; a < views.size(); ++a)
    for (size_t b = a + 1; b < views.size(); ++b) {
      lowestCut = std::min(lowestCut, face::CutScore(face::ChangeBetween(views[a], views[b])));
      ++pairs;
      missed += !face::IsSceneCut(views[a], views[b]);
    }
  for (int gap : {1, 4})
    for (size_t c = 0; c < clips.size(); ++c)
      for (size_t i = size_t(gap); i < frames[c].size(); ++i) {
        bool across = false;
        // A pair lies across a cut if any frame after the earlier one, up to and including the
        // later one, starts a shot. For a cut at frame 30 and a gap of 4, those are the pairs
        // ending at frames 30 to 33.
        for (size_t k = i + 1 - size_t(gap); k <= i; ++k) across = across || clips[c].frames[k].cut;
        const face::SceneSignature a = face::SignatureOf(frames[c][i - size_t(gap)].data(), o.w, o.h);
        const face::SceneSignature b = face::SignatureOf(frames[c][i].data(), o.w, o.h);
        const float score = face::CutScore(face::ChangeBetween(a, b));
        if (across) {
          lowestCut = std::min(lowestCut, score);
          ++cuts;
          missed += !face::IsSceneCut(a, b);
        } else {
          if (score > highestOther) highestOther = score, highestAt = clips[c].name + ", frames " + std::to_string(i - size_t(gap)) + "-" + std::to_string(i);
          ++transitions;
          falseCuts += face::IsSceneCut(a, b);
        }
      }
  std::printf("cut score: at most %.3f without a cut (%d frame pairs 1 and 4 apart; highest in %s), at least %.3f "
              "across one (%d in the clips, %d pairs of %zu photographs); %d false cuts, %d missed\n",
              highestOther, transitions, highestAt.c_str(), lowestCut, cuts, pairs, views.size(), falseCuts, missed);
}

// Plays one hard cut twice and writes a strip of three columns (before, at and after the cut) by
// two rows (rule off, rule on). It needs only the two photographs, no truth file.
int Pictures(const Options& o) {
  std::vector<Photo> photos(2);
  if (!LoadPhoto(o.photos + "/astronaut.png", photos[0]) || !LoadPhoto(o.photos + "/messi5.jpg", photos[1])) {
    std::fprintf(stderr, "bench_tracking: cannot read astronaut.png and messi5.jpg in %s\n", o.photos.c_str());
    return 1;
  }
  Clip clip{"cut", false, false, 0, {}};
  for (int shot = 0; shot < 2; ++shot) {
    const Photo& p = photos[size_t(shot)];
    const float scale = float(p.height) / o.h;
    for (int i = 0; i < 12; ++i) clip.frames.push_back({{shot, p.width * 0.5f, p.height * 0.5f, scale}, {}, 0, shot && !i});
  }
  // kCut has to equal the length of the first shot above. The frames shown are 11, 12 and 14.
  constexpr int kCut = 12, kShown[3] = {kCut - 1, kCut, kCut + 2};
  const int tw = o.w / 2, th = o.h / 2;
  // Each cell is half the output size in RGB: at 640x360 the strip is 960x360 pixels.
  std::vector<uint8_t> strip(size_t(tw) * 3 * th * 2 * 3);
  for (int rule = 0; rule < 2; ++rule) {
    face::SetSceneCutRule(rule);
    gltest::OutputTarget out(o.w, o.h);
    out.Bind();
    testsupport::InProcessInstance effect(o.w, o.h);
    effect.Set("Style", 0.f);
    effect.Set("Grain", 0.f);
    // Plays from frame 0 although only three frames are kept, so that tracks have formed by the
    // time of the cut. It stops at the last frame shown.
    for (int i = 0; i <= kShown[2]; ++i) {
      std::vector<uint8_t> rgba;
      RenderFrame(photos, clip.frames[size_t(i)], o.w, o.h, rgba);
      std::vector<gltest::Rgba8> px(size_t(o.w) * o.h);
      std::memcpy(px.data(), rgba.data(), rgba.size());
      gltest::InputTexture in(o.w, o.h, px);
      effect.SetTime(i / kFps);
      out.Bind();
      effect.Process(in.desc(), out.fbo());
      for (int col = 0; col < 3; ++col) {
        if (i != kShown[col]) continue;
        const std::vector<gltest::Rgba8> shown = out.Read();
        for (int y = 0; y < th; ++y)
          for (int x = 0; x < tw; ++x)
            for (int c = 0; c < 3; ++c) {
              int sum = 0;
              for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                  // The read-back rows start at the bottom, so the row index is flipped to put the
                  // image top first, as the PNG wants it. The colour index below relies on r, g
                  // and b lying next to each other.
                  const gltest::Rgba8& q = shown[size_t(o.h - 1 - (2 * y + dy)) * o.w + size_t(2 * x + dx)];
                  sum += (&q.r)[c];
                }
              // Averages 2 x 2 pixels, the added 2 rounding to nearest: a sum of 10 gives 3. The
              // row offset `rule * th` puts rule off in the upper half.
              strip[((size_t(rule * th + y) * tw * 3) + size_t(col * tw + x)) * 3 + size_t(c)] = uint8_t((sum + 2) / 4);
            }
      }
    }
  }
  std::filesystem::create_directories(o.pictures);
  const std::string path = o.pictures + "/hard_cut.png";
  if (!stbi_write_png(path.c_str(), tw * 3, th * 2, 3, strip.data(), tw * 3 * 3)) {
    std::fprintf(stderr, "bench_tracking: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("%s: frames %d, %d (the cut) and %d; top: every track kept across the cut, bottom: tracks end at it\n",
              path.c_str(), kShown[0], kShown[1], kShown[2]);
  return 0;
}

int Main(const Options& o) {
  // Loaded in this order, which the index names in MakeClips() depend on. One unreadable
  // photograph ends the run, since a gap would shift the ones after it.
  static const char* const kNames[] = {
      "devwider416_0_Parade_marchingband_1_746.jpg",           "devwider416_7_Cheering_Cheering_7_138.jpg",
      "devwider416_9_Press_Conference_Press_Conference_9_214.jpg", "devwider416_2_Demonstration_Protesters_2_178.jpg",
      "devwider416_2_Demonstration_Demonstrators_2_456.jpg",   "devwider416_2_Demonstration_Political_Rally_2_752.jpg",
      "devwider416_4_Dancing_Dancing_4_84.jpg",                "devwider416_3_Riot_Riot_3_689.jpg",
      "devwider416_3_Riot_Riot_3_318.jpg",                     "devwider416_4_Dancing_Dancing_4_240.jpg",
      "devwider416_8_Election_Campain_Election_Campaign_8_32.jpg"};
  std::vector<Photo> photos;
  for (const char* name : kNames) {
    Photo p;
    if (!LoadPhoto(o.facesDev + "/" + name, p)) {
      std::fprintf(stderr, "bench_tracking: cannot read %s/%s (the labelled photographs: --faces-dev DIR)\n",
                   o.facesDev.c_str(), name);
      return 1;
    }
    AddTruth(o.facesDev + "/truth.tsv", p);
    photos.push_back(std::move(p));
  }
  std::vector<Clip> clips = MakeClips(photos, o);
  // Filtering comes after all clips are built, so the photographs are needed even for a single
  // clip.
  if (!o.only.empty())
    std::erase_if(clips, [&](const Clip& c) { return c.name != o.only; });
  if (clips.empty()) {
    std::fprintf(stderr, "bench_tracking: no clip named \"%s\"\n", o.only.c_str());
    return 2;
  }
  // Each frame is rendered once and kept, so that the statistics and both playbacks see the same
  // pixels.
  std::vector<std::vector<std::vector<uint8_t>>> frames(clips.size());
  for (size_t c = 0; c < clips.size(); ++c) {
    for (const FrameSpec& f : clips[c].frames) {
      frames[c].emplace_back();
      RenderFrame(photos, f, o.w, o.h, frames[c].back());
    }
    // Replaces the rendered frames with the decoded ones, so the cut statistics measure the
    // compression noise as well.
    if (clips[c].compressed && !ThroughH264(frames[c], o.w, o.h, 28)) {
      std::fprintf(stderr, "bench_tracking: ffmpeg could not compress \"%s\"\n", clips[c].name.c_str());
      return 1;
    }
  }
  std::printf("%s detection, %dx%d at %g fps; faces under %.0f output pixels ignored (10 at the detection size)\n",
              o.live ? "live" : "synchronous", o.w, o.h, kFps,
              10.0 * o.w / face::DetectionSize(o.w, o.h, 1.f).w);
  CutStatistics(clips, frames, o);
  if (o.statisticsOnly) return 0;
  PrintHeader();
  ClipScores total[2];
  int totalFrames = 0;
  for (size_t c = 0; c < clips.size(); ++c) {
    Run runs[2];
    ClipScores scores[2];
    // Rule off first, then on; index 0 and 1 of runs, scores and total follow that.
    for (int rule = 0; rule < 2; ++rule) {
      runs[rule] = Play(frames[c], o, rule);
      const ClipScores& s = scores[rule] = Score(clips[c], photos, runs[rule], o);
      PrintRow(clips[c].name, rule ? "on" : "off", int(frames[c].size()), s);
      total[rule].mot += s.mot;
      total[rule].ignoredBoxes += s.ignoredBoxes, total[rule].afterCutFrames += s.afterCutFrames;
      total[rule].tagsPassed += s.tagsPassed;
    }
    totalFrames += int(frames[c].size());
    // A continuous clip holds no cut, so the rule should change nothing in it. Live runs are not
    // compared, as their detection timing differs from one run to the next anyway.
    if (clips[c].continuous && !o.live)
      std::printf("%-16s tracks with the rule on %s those with it off\n", "",
                  SameTracks(runs[0], runs[1]) ? "are exactly" : "DIFFER FROM");
    // The time includes the waits that pace the frames, so the figure tops out at about 30 and
    // falls below it when the effect cannot keep up.
    if (o.live)
      std::printf("%-16s %.1f frames a second (rule on)\n", "", runs[1].seconds > 0 ? frames[c].size() / runs[1].seconds : 0);
    const ClipScores& on = scores[1];
    std::printf("%-16s %d fades started (5 lists in a row without a match), %d with the face still in view; lowest "
                "confidence of a followed face %.2f\n",
                "", on.fades, on.fadesInView, on.lowestConfidence);
  }
  PrintRow("all", "off", totalFrames, total[0]);
  PrintRow("all", "on", totalFrames, total[1]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves `i` past it, so the loop does not read the value as an
    // option. Null when the option is the last argument.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--live") {
      o.live = true;
    } else if (a == "--cut-statistics") {
      o.statisticsOnly = true;
    } else if (a == "--faces-dev" || a == "--pictures" || a == "--photos" || a == "--only" || a == "--size") {
      const char* v = value();
      if (!v) {
        std::fprintf(stderr, "bench_tracking: %s needs a value\n%s", a.c_str(), kUsage);
        return 2;
      }
      if (a == "--faces-dev") o.facesDev = v;
      if (a == "--pictures") o.pictures = v;
      if (a == "--photos") o.photos = v;
      if (a == "--only") o.only = v;
      if (a == "--size" && (std::sscanf(v, "%dx%d", &o.w, &o.h) != 2 || o.w < 64 || o.h < 64 || o.w > 3840 || o.h > 2160)) {
        std::fprintf(stderr, "bench_tracking: --size wants WxH between 64x64 and 3840x2160, not %s\n", v);
        return 2;
      }
    } else {
      std::fprintf(stderr, "bench_tracking: unknown argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (o.pictures.empty() && o.facesDev.empty()) {
    std::fprintf(stderr, "bench_tracking: --faces-dev DIR is needed (the labelled photographs)\n%s", kUsage);
    return 2;
  }
  // Line buffering lets each row appear as soon as it is scored, even when the output goes to a
  // file or a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (!o.live) setenv("FX_FACE_SYNC", "1", 1);  // read once, at the first frame
  setenv("FX_DEMO_CLOCK", "1", 1);              // the host's clock
  // Has to exist before any texture, target or effect instance is made, and outlives them since
  // both modes run inside the return below.
  HeadlessGL gl;
  if (!gl.create() || !load_gl_entry_points()) {
    std::fprintf(stderr, "bench_tracking: no GL context: %s\n", gl.error().c_str());
    return 1;
  }
  return o.pictures.empty() ? Main(o) : Pictures(o);
}

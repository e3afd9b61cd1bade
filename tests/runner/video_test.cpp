// glintmask-run on video through Debian's ffmpeg: a two-second clip made here by ffmpeg (a face
// photo moving across a test pattern, with a tone) goes through the plug-ins and comes back with
// its rate, size, duration and audio; bad inputs fail with one line; Ctrl-C leaves a playable file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "runner_fixture.h"

extern char** environ;

namespace {

struct Probe {
  std::string codec, pixel_format;  // of the video stream
  int frames = -1, width = 0, height = 0;
  double duration = -1;
  bool audio = false;
};

class VideoRunTest : public RunnerBase {
 protected:
  static void SetUpTestSuite() {
    RunnerBase::SetUpTestSuite();
    clip_ = dir_ + "clip.mp4";
    // 320x180 at 10 fps for 2 s; the photo (a face) slides from left to right.
    ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x180:rate=10:duration=2 -i " +
                    quote(FACE_PHOTO_PATH) +
                    " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -filter_complex "
                    "\"[1:v]scale=120:120[f];[0:v][f]overlay=x='20+t*80':y=30[v]\" -map '[v]' -map 2:a "
                    "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac " +
                    quote(clip_)),
              0);
  }

  static std::string capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      pclose(p);
    }
    return out;
  }

  static Probe probe(const std::string& file) {
    Probe p;
    const std::string report = capture(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_type,codec_name,pix_fmt,width,height,nb_read_frames:format=duration -of default " +
        quote(file));
    std::map<std::string, std::string> stream;
    for (const std::string& l : lines(report)) {
      if (l == "[STREAM]") stream.clear();
      if (l == "[/STREAM]" && stream["codec_type"] == "audio") p.audio = true;
      if (l == "[/STREAM]" && stream["codec_type"] == "video") {
        p.codec = stream["codec_name"];
        p.pixel_format = stream["pix_fmt"];
        p.width = std::atoi(stream["width"].c_str());
        p.height = std::atoi(stream["height"].c_str());
        p.frames = std::atoi(stream["nb_read_frames"].c_str());
      }
      size_t eq = l.find('=');
      if (eq != std::string::npos) stream[l.substr(0, eq)] = l.substr(eq + 1);
    }
    if (stream.count("duration")) p.duration = std::atof(stream["duration"].c_str());  // the container's
    return p;
  }

  // The audio packets of a file, hashed: equal when the audio was copied unchanged.
  static std::string audio_hash(const std::string& file) {
    return capture("ffmpeg -nostdin -v error -i " + quote(file) + " -map 0:a -c copy -f md5 -");
  }

  // Frame n (from 0) of a video as straight RGBA.
  static Picture frame(const std::string& file, int n) {
    const std::string png = dir_ + "frame.png";
    std::remove(png.c_str());
    shell("ffmpeg -nostdin -v error -y -i " + quote(file) + " -vf 'select=eq(n\\," + std::to_string(n) +
          ")' -frames:v 1 " + quote(png));
    return read_png(png);
  }

  // Mean absolute difference of one channel of two pictures (-1 when their sizes differ).
  static double mean_difference(const Picture& a, const Picture& b, int channel_a, int channel_b) {
    if (a.w != b.w || a.h != b.h || a.rgba.empty()) return -1;
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
      sum += std::abs(int(a.rgba[i + channel_a]) - int(b.rgba[i + channel_b]));
    return sum / double(a.w * a.h);
  }

  // Seconds of the first video and the first audio stream (-1 when missing).
  static std::pair<double, double> stream_durations(const std::string& file) {
    const std::string report =
        capture("ffprobe -v error -show_entries stream=codec_type,duration -of compact=nk=1 " + quote(file));
    double video = -1, audio = -1;
    for (const std::string& l : lines(report)) {
      const double d = std::atof(l.substr(l.rfind('|') + 1).c_str());
      if (l.find("|video|") != std::string::npos && video < 0) video = d;
      if (l.find("|audio|") != std::string::npos && audio < 0) audio = d;
    }
    return {video, audio};
  }

  // Starts glintmask-run with `args` in the background, its output in NAME.out and NAME.err.
  static pid_t start(std::vector<std::string> args, const std::string& name) {
    args.insert(args.begin(), RUNNER_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ + name + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ + name + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Waits until the background run has drawn `frames` frames (or a minute has passed).
  static size_t wait_for_frames(const std::string& name, size_t frames) {
    size_t drawn = 0;
    for (int i = 0; i < 1200 && (drawn = frame_lines(read_file(dir_ + name + ".out")).size()) < frames; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return drawn;
  }

  // The processes whose parent is `pid` (ffmpeg children run in process groups of their own).
  static std::vector<pid_t> children(pid_t pid) {
    std::vector<pid_t> found;
    for (const std::string& line : lines(capture("ps -o pid= --ppid " + std::to_string(pid))))
      if (int child = std::atoi(line.c_str())) found.push_back(child);
    return found;
  }

  static std::vector<std::string> frame_lines(const std::string& out) {
    std::vector<std::string> r;
    for (const std::string& l : lines(out))
      if (l.rfind("fake: frame", 0) == 0) r.push_back(l);
    return r;
  }

  static std::string clip_;
};
std::string VideoRunTest::clip_;

TEST_F(VideoRunTest, AClipKeepsItsRateSizeDurationAndAudio) {
  const std::string out = dir_ + "red.mp4";
  RunResult r = run({"$FAKE", "--input", clip_, "--output", out, "--set", "Tint=Red"});
  ASSERT_EQ(r.code, 0) << r.err;
  Probe p = probe(out);
  EXPECT_EQ(p.frames, 20);
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.height, 180);
  EXPECT_NEAR(p.duration, 2.0, 0.05);
  EXPECT_TRUE(p.audio);
  EXPECT_EQ(audio_hash(out), audio_hash(clip_));
  EXPECT_FALSE(audio_hash(out).empty());

  // The plug-in's clock follows the frames' timestamps.
  std::vector<std::string> frames = frame_lines(r.out);
  ASSERT_EQ(frames.size(), 20u);
  EXPECT_EQ(frames[0], "fake: frame time=0.0000 bpm=120 phase=0.0000");
  EXPECT_EQ(frames[13], "fake: frame time=1.3000 bpm=120 phase=0.6500");

  // Red tint: red follows the input frame, green and blue are gone.
  const Picture in = frame(clip_, 10), red = frame(out, 10);
  ASSERT_EQ(red.w, 320);
  EXPECT_LT(mean_difference(in, red, 0, 0), 6);
  Picture black = red;
  std::fill(black.rgba.begin(), black.rgba.end(), 0);
  EXPECT_LT(mean_difference(red, black, 1, 1), 6);
  EXPECT_LT(mean_difference(red, black, 2, 2), 6);
  EXPECT_GT(mean_difference(in, black, 1, 1), 40) << "the test pattern has green in it";
}

TEST_F(VideoRunTest, PartsOfAClipAndImageSequencesBothWays) {
  // 0.5 s in, five frames, as numbered PNG files.
  RunResult r = run({"$FAKE", "--input", clip_, "--start", "0.5", "--frames", "5", "--output", dir_ + "seq_%03d.png"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> frames = frame_lines(r.out);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].substr(0, 23), "fake: frame time=0.5000");
  EXPECT_EQ(frames[4].substr(0, 23), "fake: frame time=0.9000");
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(exists(dir_ + "seq_00" + std::to_string(i) + ".png")) << i;
  EXPECT_FALSE(exists(dir_ + "seq_006.png"));
  EXPECT_EQ(read_png(dir_ + "seq_001.png").w, 320);

  // The sequence back into a video at 5 fps: one second.
  r = run({"$FAKE", "--input", dir_ + "seq_%03d.png", "--fps", "5", "--output", dir_ + "seq.mkv"});
  ASSERT_EQ(r.code, 0) << r.err;
  Probe p = probe(dir_ + "seq.mkv");
  EXPECT_EQ(p.frames, 5);
  EXPECT_NEAR(p.duration, 1.0, 0.05);
  EXPECT_FALSE(p.audio);
  EXPECT_EQ(frame_lines(r.out)[4].substr(0, 23), "fake: frame time=0.8000");

  // --duration of a clip, and a pattern turned into a clip at --fps.
  r = run({"$FAKE", "--input", clip_, "--duration", "1", "--output", dir_ + "first.mp4", "--size", "160x90"});
  ASSERT_EQ(r.code, 0) << r.err;
  p = probe(dir_ + "first.mp4");
  EXPECT_EQ(p.frames, 10);
  EXPECT_EQ(p.width, 160);
  EXPECT_NEAR(p.duration, 1.0, 0.05);
  r = run({"$FAKE", "--pattern", "bars", "--size", "64x32", "--duration", "0.5", "--fps", "24", "--output",
           dir_ + "bars.mov"});
  ASSERT_EQ(r.code, 0) << r.err;
  p = probe(dir_ + "bars.mov");
  EXPECT_EQ(p.frames, 12);
  EXPECT_EQ(p.width, 64);
}

// An image sequence comes out numbered as it went in (from 0 or from 1), or from --start-number, in
// PNG files of ours and in ffmpeg's; an output that would write over any input file is refused before
// anything is written, however its folder is named.
TEST_F(VideoRunTest, SequencesKeepTheirNumbersAndAreNeverWrittenOver) {
  for (int first : {0, 1}) {
    const std::string in = dir_ + "from" + std::to_string(first) + "_";
    for (int n = first; n < first + 3; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "%04d.png", n);
      RunResult r = run({"$FAKE", "--pattern", "bars", "--size", "16x16", "--output", in + name});
      ASSERT_EQ(r.code, 0) << r.err;
    }
    RunResult r = run({"$FAKE", "--input", in + "%04d.png", "--output", in + "out_%02d.png"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (int n = first; n < first + 3; ++n) EXPECT_TRUE(exists(in + "out_0" + std::to_string(n) + ".png")) << n;
    EXPECT_FALSE(exists(in + "out_0" + std::to_string(first + 3) + ".png"));
    r = run({"$FAKE", "--input", in + "%04d.png", "--output", in + "jpeg_%02d.jpg"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(exists(in + "jpeg_0" + std::to_string(first) + ".jpg")) << "ffmpeg's numbering too";
    EXPECT_FALSE(exists(in + "jpeg_0" + std::to_string(first + 3) + ".jpg"));
  }
  RunResult r = run({"$FAKE", "--input", dir_ + "from0_%04d.png", "--output", dir_ + "from7_%d.png", "--start-number", "7"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(exists(dir_ + "from7_7.png") && exists(dir_ + "from7_9.png") && !exists(dir_ + "from7_10.png"));

  ASSERT_EQ(shell("ln -sfn " + quote(dir_) + " " + quote(dir_ + "linked")), 0);
  const std::string before = read_file(dir_ + "from1_0002.png");
  for (const std::string& output :
       {dir_ + "from1_%04d.png", dir_ + "linked/from1_%04d.png", dir_ + "from1_0002.png", dir_ + "linked/from1_0003.png"}) {
    r = run({"$FAKE", "--input", dir_ + "from1_%04d.png", "--output", output, "--fps", "5"});
    EXPECT_EQ(r.code, 1) << output;
    ASSERT_EQ(own_lines(r.err).size(), 1u) << r.err;
    const std::string line = own_lines(r.err)[0];
    EXPECT_TRUE(line.find("write over the input file") != std::string::npos || line.find("is the input") != std::string::npos)
        << line;
    EXPECT_EQ(r.out.find("fake: frame"), std::string::npos) << "nothing rendered for " << output;
  }
  EXPECT_EQ(read_file(dir_ + "from1_0002.png"), before);
  // A picture into a pattern that names it.
  r = run({"$FAKE", "--input", dir_ + "from1_0001.png", "--output", dir_ + "from1_%04d.png", "--frames", "2"});
  EXPECT_EQ(r.code, 1) << r.err;
}

// Audio that the output's container cannot hold (PCM into MP4, as cameras record it) is encoded as
// AAC, said once; audio that fits (ALAC, AC-3) is copied unchanged. A container that refuses the video
// codec fails with ffmpeg's own reason.
TEST_F(VideoRunTest, AudioThatDoesNotFitTheContainerIsConverted) {
  struct Case {
    const char* codec;
    const char* comes_out;
    bool told;
  };
  for (const Case& c : {Case{"pcm_s16le", "aac", true}, Case{"alac", "alac", false}, Case{"ac3", "ac3", false}}) {
    const std::string in = dir_ + "audio_" + c.codec + ".mov", out = dir_ + "audio_" + c.codec + ".mp4";
    ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=10:duration=1 -f lavfi -i "
                    "sine=frequency=440:sample_rate=48000:duration=1 -c:v libx264 -preset ultrafast -c:a " +
                    std::string(c.codec) + " " + quote(in)),
              0);
    RunResult r = run({"$FAKE", "--input", in, "--output", out, "--quiet"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> own = own_lines(r.err);
    EXPECT_EQ(own.size(), c.told ? 1u : 0u) << r.err;
    if (c.told && !own.empty()) {
      EXPECT_NE(own[0].find("(pcm_s16le) cannot go into " + out + " as it is: it is encoded as AAC"), std::string::npos)
          << own[0];
    }
    const std::vector<std::string> audio =
        lines(capture("ffprobe -v error -select_streams a -show_entries stream=codec_name -of default=nw=1:nk=1 " +
                      quote(out)));
    ASSERT_FALSE(audio.empty()) << out;
    EXPECT_EQ(audio[0], c.comes_out);
    EXPECT_EQ(probe(out).frames, 10);
  }
  RunResult r = run({"$FAKE", "--input", dir_ + "audio_alac.mov", "--output", dir_ + "ffv1.mp4", "--codec", "ffv1"});
  EXPECT_EQ(r.code, 1);
  ASSERT_EQ(own_lines(r.err).size(), 1u) << r.err;
  EXPECT_NE(own_lines(r.err)[0].find("ffv1.mp4: Could not find tag for codec ffv1"), std::string::npos) << r.err;
  EXPECT_FALSE(exists(dir_ + "ffv1.mp4"));
}

// Colours come back as they went in, through the pass-through effect: bars of known colours in clips
// of every matrix and range, tagged and untagged (read as players read them: BT.709 from 720 lines up,
// BT.601 below), are rendered into tagged clips that a player decodes to within 3 levels of the bars.
TEST_F(VideoRunTest, ColoursSurviveTheRoundTripAsAPlayerShowsThem) {
  const int bars[6][3] = {{12, 220, 2}, {172, 0, 0}, {0, 0, 255}, {128, 128, 128}, {235, 235, 235}, {30, 60, 200}};
  const int w = 1280, h = 720;
  {
    std::string row;
    for (int x = 0; x < w; ++x) {
      const int* c = bars[x * 6 / w];
      row += {char(c[0]), char(c[1]), char(c[2]), char(0)};
    }
    std::ofstream out(dir_ + "bars.rgb0", std::ios::binary);
    for (int y = 0; y < h; ++y) out << row;
  }
  struct Case {
    const char* name;
    const char* filter;  // how the clip's YUV is made from the bars
    const char* tags;    // what it says of itself
    const char* played;  // what the output must say: colour space and range
  };
  const Case cases[] = {
      {"bt709", "scale=out_color_matrix=bt709:out_range=tv",
       "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv", "bt709 tv"},
      {"bt601_sd", "scale=640:360:out_color_matrix=smpte170m:out_range=tv",
       "-colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m -color_range tv", "smpte170m tv"},
      {"bt2020", "scale=out_color_matrix=bt2020:out_range=tv",
       "-colorspace bt2020nc -color_primaries bt2020 -color_trc bt709 -color_range tv", "bt2020nc tv"},
      {"bt709_full", "scale=out_color_matrix=bt709:out_range=pc",
       "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range pc", "bt709 pc"},
      {"untagged_hd", "scale=out_color_matrix=bt709:out_range=tv", "", "bt709 tv"},
      {"untagged_sd", "scale=640:360:out_color_matrix=smpte170m:out_range=tv", "", "smpte170m tv"},
  };
  for (const Case& c : cases) {
    const std::string in = dir_ + "colour_" + c.name + ".mp4", out = dir_ + "colour_" + c.name + "_out.mp4";
    ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb0 -video_size 1280x720 -framerate 10 -i " +
                    quote(dir_ + "bars.rgb0") + " -vf " + c.filter + ",format=yuv444p " + c.tags +
                    " -c:v libx264 -preset ultrafast -qp 0 " + quote(in)),
              0)
        << c.name;
    RunResult r = run({PASSTHROUGH_PLUGIN_PATH, "--input", in, "--output", out, "--quiet"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> tags = lines(
        capture("ffprobe -v error -show_entries stream=color_space,color_range,width,height -of "
                "default=nw=1:nk=1 " + quote(out)));
    ASSERT_EQ(tags.size(), 4u) << c.name;
    EXPECT_EQ(tags[3] + " " + tags[2], c.played) << c.name;  // ffprobe says width, height, range, space
    const int ow = std::stoi(tags[0]), oh = std::stoi(tags[1]);
    const std::string rgb = capture("ffmpeg -v error -i " + quote(out) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(rgb.size(), size_t(ow) * oh * 3) << c.name;
    for (int b = 0; b < 6; ++b) {
      const size_t at = (size_t(oh / 2) * ow + size_t((b + 0.5) * ow / 6)) * 3;
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(static_cast<unsigned char>(rgb[at + k]), bars[b][k], 3) << c.name << " bar " << b << " channel " << k;
    }
  }
}

// A variable-frame-rate clip (10 fps for two seconds, then 30 fps, as a phone records when the light
// changes) comes out at its average rate, each frame showing the input's frame of its time, duplicated
// or dropped as ffmpeg's -fps_mode cfr does: the picture keeps time with the sound. The clip's grey
// steps up every half second, so a frame from the wrong time shows.
TEST_F(VideoRunTest, AVariableFrameRateClipKeepsTimeWithItsSound) {
  const std::string vfr = dir_ + "vfr.mp4", out = dir_ + "vfr_out.mp4";
  ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=black:size=64x48:rate=30:duration=4 -f lavfi -i "
                  "sine=frequency=440:sample_rate=48000:duration=4 -vf \"geq=lum='16+28*floor(2*T)':cb=128:cr=128,"
                  "select='gte(t,2)+not(mod(n,3))'\" -fps_mode vfr -c:v libx264 -preset ultrafast -c:a aac " +
                  quote(vfr)),
            0);
  RunResult r = run({PASSTHROUGH_PLUGIN_PATH, "--input", vfr, "--output", out, "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> rate =
      lines(capture("ffprobe -v error -select_streams v -show_entries stream=avg_frame_rate -of default=nw=1:nk=1 " + quote(out)));
  ASSERT_EQ(rate.size(), 1u);
  EXPECT_EQ(rate[0], "20/1");  // 20 frames in the first two seconds, 60 in the last two
  const auto [video, audio] = stream_durations(out);
  EXPECT_NEAR(video, 4.0, 0.05);
  EXPECT_NEAR(video, audio, 1.0 / 20);
  for (int n : {5, 25, 45, 65, 79}) {  // at 0.25 s, 1.25 s, 2.25 s, 3.25 s, 3.95 s
    const Picture p = frame(out, n);
    ASSERT_FALSE(p.rgba.empty()) << "frame " << n;
    const int grey = 16 + 28 * (n / 10);  // limited-range luma, decoded to full range
    EXPECT_NEAR(p.rgba[(size_t(p.h / 2) * p.w + p.w / 2) * 4], (grey - 16) * 255.0 / 219.0, 6) << "frame " << n;
  }
}

// Of two video streams the larger is rendered, as ffmpeg alone would take it; --video-stream picks.
TEST_F(VideoRunTest, TheLargestVideoStreamOrTheOneAskedFor) {
  const std::string two = dir_ + "two_streams.mkv";
  ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=10:duration=1 -f lavfi -i "
                  "testsrc2=size=320x240:rate=10:duration=1 -map 0 -map 1 -c:v libx264 -preset ultrafast " +
                  quote(two)),
            0);
  RunResult r = run({"$FAKE", "--input", two, "--output", dir_ + "largest.mp4"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(probe(dir_ + "largest.mp4").width, 320);
  EXPECT_EQ(probe(dir_ + "largest.mp4").frames, 10);
  r = run({"$FAKE", "--input", two, "--output", dir_ + "small.mp4", "--video-stream", "0"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(probe(dir_ + "small.mp4").width, 64);
  r = run({"$FAKE", "--input", two, "--output", dir_ + "none.mp4", "--video-stream", "2"});
  EXPECT_EQ(r.code, 1);
  ASSERT_EQ(own_lines(r.err).size(), 1u) << r.err;
  EXPECT_NE(own_lines(r.err)[0].find("has 2 video streams: --video-stream takes 0 to 1"), std::string::npos);
  EXPECT_FALSE(exists(dir_ + "none.mp4"));
}

TEST_F(VideoRunTest, CodecPixelFormatAndEncoderArguments) {
  ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=10:duration=0.3 -vf scale=63:47 "
                  "-c:v ffv1 " +
                  quote(dir_ + "odd_in.mkv")),
            0);
  struct Case {
    std::vector<std::string> args;
    const char* codec;
    const char* pixel_format;
  };
  const Case cases[] = {
      {{"--input", clip_, "--output", dir_ + "h264.mp4", "--crf", "30"}, "h264", "yuv420p"},
      {{"--input", clip_, "--output", dir_ + "ffv1.mkv", "--codec", "ffv1"}, "ffv1", "bgr0"},
      // Odd sizes need a format without halved chroma: passed through after --.
      {{"--input", dir_ + "odd_in.mkv", "--output", dir_ + "odd.mp4", "--", "-pix_fmt", "yuv444p", "-preset",
        "ultrafast"},
       "h264",
       "yuv444p"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"$FAKE", "--frames", "3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string out = c.args[3];
    Probe p = probe(out);
    EXPECT_EQ(p.codec, c.codec) << out;
    EXPECT_EQ(p.pixel_format, c.pixel_format) << out;
    EXPECT_EQ(p.frames, 3) << out;
  }
  EXPECT_EQ(probe(dir_ + "odd.mp4").width, 63);
}

// A few frames only: the effect's shaders are costly on a software rasteriser.
TEST_F(VideoRunTest, TheFaceEffectAppliesItsLookToAClip) {
  const std::string out = dir_ + "face.mp4";
  // On a debug context, checked: the driver reports nothing of its calls and it leaves GL as it found it.
  RunResult r = run({GLINTMASK_PLUGIN_PATH, "--input", clip_, "--start", "1", "--frames", "4", "--set",
                     "Style=Surveillance", "--output", out, "--gl-debug", "--check-state"});  // its duotone shows without faces
  ASSERT_EQ(r.code, 0) << r.err;
  Probe p = probe(out);
  EXPECT_EQ(p.frames, 4);
  EXPECT_EQ(p.width, 320);
  EXPECT_NEAR(p.duration, 0.4, 0.05);
  EXPECT_TRUE(p.audio);
  for (int n : {0, 3}) {
    const Picture in = frame(clip_, 10 + n), look = frame(out, n);
    ASSERT_EQ(look.w, 320);
    double changed = 0;
    for (int c = 0; c < 3; ++c) changed += mean_difference(in, look, c, c);
    EXPECT_GT(changed / 3, 10) << "frame " << n << " looks like its input";
  }
}

TEST_F(VideoRunTest, BadInputsFailWithOneClearLine) {
  const std::string out = dir_ + "bad.mp4";
  std::ofstream(dir_ + "corrupt.mp4", std::ios::binary) << read_file(clip_).substr(0, 3000);
  ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=0.5 -c:a aac " + quote(dir_ + "tone.m4a")), 0);
  ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48 -frames:v 0 -c:v libx264 " +
                  quote(dir_ + "empty.mp4")),
            0);
  ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=10:duration=0.3 -vf scale=63:47 "
                  "-c:v ffv1 " +
                  quote(dir_ + "odd.mkv")),
            0);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
    const char* env = "";
  };
  const Case cases[] = {
      {"missing file", {"--input", dir_ + "nothere.mp4"}, "cannot read " + dir_ + "nothere.mp4: No such file"},
      {"corrupt file", {"--input", dir_ + "corrupt.mp4"}, "cannot read video " + dir_ + "corrupt.mp4: "},
      {"no video stream", {"--input", dir_ + "tone.m4a"}, dir_ + "tone.m4a has no video stream"},
      {"zero frames", {"--input", dir_ + "empty.mp4"}, "empty.mp4 has no video"},
      {"nothing after --start", {"--input", clip_, "--start", "5"}, "clip.mp4 has no video frames from 5 s on"},
      {"odd size in 4:2:0", {"--input", dir_ + "odd.mkv"}, "a 63x47 picture cannot be encoded by libx264 in 4:2:0"},
      {"odd --size in 4:2:0", {"--input", clip_, "--size", "99x55"}, "give --size 98x54"},
      {"missing output folder",
       {"--input", clip_, "--output", dir_ + "nodir/a.mp4"},
       "folder " + dir_ + "nodir does not exist"},
      {"output is the input", {"--input", clip_, "--output", dir_ + "./clip.mp4"}, "is the input"},
      {"ffmpeg not installed", {"--input", clip_}, "cannot find ffprobe on PATH", "PATH=/nonexistent"},
      {"ffmpeg not installed, pattern in", {"--pattern", "bars"}, "cannot find ffmpeg on PATH", "PATH=/nonexistent"},
      {"encoder refuses", {"--input", clip_, "--", "-c:v", "nonesuch"}, "ffmpeg could not write " + out},
      // ffmpeg has made the file by the time the encoder refuses its first frame.
      {"bad encoder argument", {"--input", clip_, "--", "-preset", "nonsense"}, "ffmpeg could not write " + out},
  };
  for (const Case& c : cases) {
    std::remove(out.c_str());
    std::vector<std::string> args = {"$FAKE", "--output", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = run(args, c.env, 60);
    EXPECT_EQ(r.code, 1) << c.what << "\n" << r.err;
    std::vector<std::string> own = own_lines(r.err);
    ASSERT_EQ(own.size(), 1u) << c.what << "\n" << r.err;
    EXPECT_EQ(own[0].rfind("glintmask-run: error: ", 0), 0u) << c.what;
    EXPECT_NE(own[0].find(c.message), std::string::npos) << c.what << "\n" << own[0];
    EXPECT_FALSE(exists(out)) << c.what << ": an output without a frame is not left behind";
  }
  EXPECT_EQ(read_file(clip_).size() > 10000, true) << "the input survived";
}

// A name that a shell would split, quote and run is only a name: no shell is ever involved.
// Relative names, so that they begin with '-', from the test folder.
TEST_F(VideoRunTest, FileNamesWithShellCharactersAreOnlyNames) {
  const std::string in = "-it's a \"clip\"; touch pwned_in.mp4";
  const std::string out = "-out $(touch pwned_out) `touch pwned_tick`; 'q'.mp4";
  ASSERT_EQ(shell("cp " + quote(clip_) + " " + quote(dir_ + in)), 0);
  char* here = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  RunResult r = run({"$FAKE", "--input", in, "--output", out, "--frames", "3"});
  ASSERT_EQ(chdir(here), 0);
  free(here);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(probe(dir_ + out).frames, 3);
  for (const char* f : {"pwned_in.mp4", "pwned_out", "pwned_tick"}) EXPECT_FALSE(exists(dir_ + f)) << f;
}

TEST_F(VideoRunTest, CtrlCStopsCleanlyWithAPlayableFile) {
  const std::string in = dir_ + "long.mp4", out = dir_ + "stopped.mp4";
  ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=10:duration=60 "
                  "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 "
                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac " +
                  quote(in)),
            0);
  // --live paces the frames at 10 fps, so the render is still going when Ctrl-C comes.
  const pid_t pid = start({FAKE_PLUGIN_PATH, "--input", in, "--output", out, "--live"}, "ctrlc");
  ASSERT_GT(pid, 0);
  wait_for_frames("ctrlc", 5);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130) << read_file(dir_ + "ctrlc.err");
  const size_t rendered = frame_lines(read_file(dir_ + "ctrlc.out")).size();
  EXPECT_GE(rendered, 5u);
  EXPECT_LT(rendered, 600u);
  Probe p = probe(out);
  EXPECT_EQ(p.frames, int(rendered));
  EXPECT_EQ(capture("ffmpeg -nostdin -v error -i " + quote(out) + " -f null - 2>&1"), "") << "decodes without errors";
  EXPECT_NE(read_file(dir_ + "ctrlc.err").find("glintmask-run: interrupted after "), std::string::npos);
  // The copied sound stops with the pictures instead of running on for the rest of the minute.
  const auto [video, audio] = stream_durations(out);
  EXPECT_NEAR(video, rendered / 10.0, 0.01);
  EXPECT_GT(audio, 0);
  EXPECT_NEAR(audio, video, 0.3);
}

// Killed outright, host and encoder alike: the MP4 written so far still plays (it is written in
// one-second fragments; the encoder holds back about 40 frames while it looks ahead).
TEST_F(VideoRunTest, AKilledRenderLeavesAPlayableMp4) {
  const std::string in = dir_ + "long_silent.mp4", out = dir_ + "killed.mp4";
  ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=10:duration=60 "
                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p " +
                  quote(in)),
            0);
  const pid_t pid = start({FAKE_PLUGIN_PATH, "--input", in, "--output", out, "--live"}, "killed");
  ASSERT_GT(pid, 0);
  ASSERT_GE(wait_for_frames("killed", 70), 70u);
  const std::vector<pid_t> ffmpeg = children(pid);
  ASSERT_FALSE(ffmpeg.empty());
  for (pid_t child : ffmpeg) kill(child, SIGKILL);  // the encoder first, so it never finishes the file
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  const Probe p = probe(out);
  EXPECT_GE(p.frames, 10) << "at least the first one-second fragment";
  EXPECT_EQ(p.width, 64);
}

// A truncated input (its index at the front, so it opens) decodes to fewer frames than it announces:
// an error naming the frame reached, exit status 1 and a playable output of those frames, or with
// --allow-partial a warning and status 0.
TEST_F(VideoRunTest, AnInputThatEndsEarlyIsAnErrorUnlessAllowed) {
  const std::string whole = dir_ + "front_index.mp4", cut = dir_ + "cut.mp4", out = dir_ + "partial.mp4";
  ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -i " + quote(clip_) + " -c copy -movflags +faststart " + quote(whole)), 0);
  const std::string bytes = read_file(whole);
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 45 / 100);
  for (bool allow : {false, true}) {
    std::vector<std::string> args = {"$FAKE", "--input", cut, "--output", out};
    if (allow) args.push_back("--allow-partial");
    RunResult r = run(args, "", 60);
    EXPECT_EQ(r.code, allow ? 0 : 1) << r.err;
    const std::vector<std::string> own = own_lines(r.err);
    ASSERT_EQ(own.size(), 1u) << r.err;
    const size_t drawn = frame_lines(r.out).size();
    EXPECT_GT(drawn, 0u);
    EXPECT_LT(drawn, 20u);
    EXPECT_EQ(own[0].rfind(allow ? "glintmask-run: warning: " : "glintmask-run: error: ", 0), 0u) << own[0];
    EXPECT_NE(own[0].find(cut + " ended early, at frame " + std::to_string(drawn) + " of 20 announced"),
              std::string::npos)
        << own[0];
    EXPECT_NE(own[0].find("are in " + out), std::string::npos) << own[0];
    EXPECT_EQ(own[0].find("--allow-partial") != std::string::npos, !allow) << own[0];
    EXPECT_EQ(probe(out).frames, int(drawn)) << "the frames rendered stay playable";
  }
  // The whole file is no warning at all.
  RunResult r = run({"$FAKE", "--input", whole, "--output", out}, "", 60);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(own_lines(r.err).empty()) << r.err;
}

}  // namespace

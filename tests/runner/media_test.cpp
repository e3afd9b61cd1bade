// The video plumbing without ffmpeg: rates and times from the command line, what ffprobe reports,
// the argument vectors handed to ffmpeg, the codec and pixel-format choices and the progress line.
#include "media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <cstdio>
#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "progress.h"

namespace {

// Each table pairs a text with the verdict and value wanted of it. Texts that are malformed,
// negative or not finite must be refused; a time of zero is valid, but a rate of zero is not.
TEST(MediaTest, RatesAndTimesFromTheCommandLine) {
  struct RateCase {
    const char* text;
    bool ok;
    long num, den;
  };
  const RateCase rates[] = {
      {"30", true, 30, 1},          {"30000/1001", true, 30000, 1001},
      {"29.97", true, 29970, 1000}, {"12.5", true, 12500, 1000},
      {"0", false, 0, 0},           {"-25", false, 0, 0},
      {"25/0", false, 0, 0},        {"1/2x", false, 0, 0},
      {"nan", false, 0, 0},         {"", false, 0, 0},
      {"0.0001", false, 0, 0},
  };
  for (const RateCase& c : rates) {
    Rational r;
    EXPECT_EQ(parse_rate(c.text, r), c.ok) << c.text;
    if (c.ok) {
      // Rates are compared in whole thousandths, because the same rate can be held as different
      // fractions. Both 30000/1001 and 29970/1000 come to 29970 here, so this check does not tell
      // those two apart.
      EXPECT_EQ(r.num * 1000 / r.den, c.num * 1000 / c.den) << c.text;
    }
  }
  struct TimeCase {
    const char* text;
    bool ok;
    double seconds;
  };
  // Fields split by colons count in sixties: 01:02:03.5 is 3600 + 120 + 3.5 = 3723.5. Three fields
  // is the limit, none may be empty, and a unit suffix is refused.
  const TimeCase times[] = {
      {"12.5", true, 12.5}, {"1:30", true, 90},    {"01:02:03.5", true, 3723.5}, {"0", true, 0},
      {"-1", false, 0},     {"1:2:3:4", false, 0}, {"1::2", false, 0},           {"", false, 0},
      {"inf", false, 0},    {"2s", false, 0},
  };
  for (const TimeCase& c : times) {
    // No accepted row expects -7, so a parse that reports success without storing a value fails
    // the comparison below.
    double s = -7;
    EXPECT_EQ(parse_seconds(c.text, s), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(s, c.seconds) << c.text;
    }
  }
}

TEST(MediaTest, ProbeReportsTheFirstVideoStreamAsDecoded) {
  // The audio stream comes first, with its own frame count and duration, and a second video stream
  // follows, so values leaking in from a neighbouring stream would show. The first duration of the
  // wanted stream is N/A and must not hide the number after it.
  const char* report =
      "[STREAM]\ncodec_type=audio\nr_frame_rate=0/0\navg_frame_rate=0/0\nnb_frames=95\nduration=10.01\n[/STREAM]\n"
      "[STREAM]\ncodec_type=video\nwidth=1920\nheight=1080\nr_frame_rate=30000/1001\navg_frame_rate=30000/1001\n"
      "nb_frames=300\nduration=N/A\nduration=9.999\n[SIDE_DATA]\nrotation=-90\n[/SIDE_DATA]\n[/STREAM]\n"
      "[STREAM]\ncodec_type=video\nwidth=320\nheight=240\nr_frame_rate=5/1\navg_frame_rate=5/1\n[/STREAM]\n"
      "[FORMAT]\nduration=10.010000\n[/FORMAT]\n";
  MediaInfo info = parse_probe(report);
  EXPECT_TRUE(info.has_video);
  EXPECT_TRUE(info.has_audio);
  EXPECT_EQ(info.width, 1080);  // turned a quarter: ffmpeg decodes it upright
  EXPECT_EQ(info.height, 1920);
  EXPECT_EQ(info.rate.text(), "30000/1001");
  EXPECT_EQ(info.frames, 300);
  EXPECT_DOUBLE_EQ(info.duration, 10.01);
  EXPECT_DOUBLE_EQ(info.video_duration, 9.999);  // the video stream's, not the audio's

  // An image sequence: no frame count; variable-rate video: the stream's base rate.
  info = parse_probe(
      "[STREAM]\ncodec_type=video\nwidth=64\nheight=48\nr_frame_rate=25/1\navg_frame_rate=0/0\n"
      "nb_frames=N/A\n[/STREAM]\n[FORMAT]\nduration=N/A\n[/FORMAT]\n");
  EXPECT_TRUE(info.has_video);
  EXPECT_FALSE(info.has_audio);
  // An average of 0/0 is no usable rate, so r_frame_rate supplies it. The N/A fields below become
  // -1, the mark for unknown.
  EXPECT_EQ(info.rate.text(), "25/1");
  EXPECT_EQ(info.frames, -1);
  EXPECT_EQ(info.duration, -1);

  // Neither an audio-only report nor an empty one, as a failed probe might leave, may claim a
  // video stream.
  EXPECT_FALSE(parse_probe("[STREAM]\ncodec_type=audio\n[/STREAM]\n[FORMAT]\nduration=1.0\n[/FORMAT]\n").has_video);
  EXPECT_FALSE(parse_probe("").has_video);
}

// A video input is cut short when it yields more than a frame and more than 1 % fewer frames than
// announced, whether the stream counts its frames or only the container's duration tells them.
TEST(MediaTest, AnInputEndsEarlyJustPastAFrameAndOnePercentShort) {
  // Only nb_frames carries information here, since both durations are N/A. The expected count can
  // therefore come from nowhere else.
  const auto by_stream = [](long frames) {
    return "[STREAM]\ncodec_type=video\nwidth=64\nheight=48\nr_frame_rate=25/1\navg_frame_rate=25/1\nnb_frames=" +
           std::to_string(frames) + "\nduration=N/A\n[/STREAM]\n[FORMAT]\nduration=N/A\n[/FORMAT]\n";
  };
  // The reverse of by_stream: the count is N/A and must be worked out from the container's
  // duration and the rate, for example 40 s at 25 fps gives 1000 frames.
  const auto by_container = [](const char* seconds) {
    return "[STREAM]\ncodec_type=video\nwidth=64\nheight=48\nr_frame_rate=25/1\navg_frame_rate=25/1\n"
           "nb_frames=N/A\nduration=N/A\n[/STREAM]\n[FORMAT]\nduration=" +
           std::string(seconds) + "\n[/FORMAT]\n";
  };
  struct Case {
    const char* what;
    std::string report;
    long announced, served;
    bool early;
  };
  // Both limits must be passed. Of 20 frames, 1 % is less than a frame, so the one-frame allowance
  // decides: 19 will do, 18 is early. Of 1000, 1 % is 10, so 990 will do and 989 is early. With
  // nothing announced (-1) there is no shortfall to judge.
  const Case cases[] = {
      {"stream, all there", by_stream(20), 20, 20, false},
      {"stream, exactly a frame short", by_stream(20), 20, 19, false},
      {"stream, two frames short", by_stream(20), 20, 18, true},
      {"stream, exactly 1 % short", by_stream(300), 300, 297, false},
      {"stream, just over 1 % short", by_stream(300), 300, 296, true},
      {"stream, more than announced", by_stream(300), 300, 301, false},
      {"container, exactly a frame short", by_container("2.0"), 50, 49, false},
      {"container, two frames short", by_container("2.0"), 50, 48, true},
      {"container, exactly 1 % short", by_container("40.000000"), 1000, 990, false},
      {"container, just over 1 % short", by_container("40.000000"), 1000, 989, true},
      {"container, 1 % of 250 rounds down to 2", by_container("10.0"), 250, 248, false},
      {"container, 3 of 250 short", by_container("10.0"), 250, 247, true},
      {"nothing announced", by_container("N/A"), -1, 1, false},
  };
  for (const Case& c : cases) {
    const MediaInfo info = parse_probe(c.report);
    // The default Segment stands for the whole input, so the count is not reduced by a start or a
    // length.
    const long announced = expected_frames(info, info.rate, true, Segment{});
    EXPECT_EQ(announced, c.announced) << c.what;
    EXPECT_EQ(ended_early(c.served, announced), c.early) << c.what;
  }
  // A segment counts the frames of its own part: 4 s from 1 s on, of a 10 s input at 25 fps.
  const MediaInfo ten_seconds = parse_probe(by_container("10.0"));
  // 4 s at 25 fps make 100 frames, where one frame and 1 % are the same allowance: 99 passes and
  // 98 is early.
  const long part = expected_frames(ten_seconds, ten_seconds.rate, true, Segment{1.0, 4.0, -1});
  EXPECT_EQ(part, 100);
  EXPECT_FALSE(ended_early(99, part));
  EXPECT_TRUE(ended_early(98, part));
}

TEST(MediaTest, SequencePatternsNameFramesAndReadNumbersBack) {
  // The width is a minimum, so 7 is padded to 0007 while 12345 keeps its five digits under %03d. A
  // doubled percent sign is a literal one.
  EXPECT_EQ(sequence_name("out/f_%04d.png", 7), "out/f_0007.png");
  EXPECT_EQ(sequence_name("f_%d.png", 12), "f_12.png");
  EXPECT_EQ(sequence_name("100%%_%03d.png", 12345), "100%_12345.png");
  // A pattern must hold exactly one number. With none or two the result is an empty name.
  EXPECT_EQ(sequence_name("plain.png", 1), "");
  EXPECT_EQ(sequence_name("two_%d_%d.png", 1), "");
  struct Case {
    const char* pattern;
    const char* name;
    long number;
  };
  // Reading back accepts just the names that writing could have produced. For %04d the number 3 is
  // written 0003, so neither 003 nor 00003 matches. A mismatch gives -1, which keeps it distinct
  // from frame 0.
  const Case cases[] = {
      {"seq/f_%04d.png", "/elsewhere/f_0003.png", 3},  // the last component alone
      {"f_%04d.png", "f_12345.png", 12345},           // wider than the width
      {"f_%04d.png", "f_003.png", -1},                // narrower: not a name it writes
      {"f_%04d.png", "f_00003.png", -1},              // a zero beyond the width
      {"f_%d.png", "f_0.png", 0},
      {"f_%d.png", "f_01.png", -1},
      {"f_%d.png", "f_.png", -1},
      {"f_%d.png", "f_1a.png", -1},
      {"f_%d.png", "g_1.png", -1},
      {"f_%d.png", "f_1.jpg", -1},
      {"100%%_%d.png", "100%_4.png", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(sequence_number(c.pattern, c.name), c.number) << c.pattern << " " << c.name;
  // Stands in for the file system: the returned predicate says which names exist. It captures a
  // view of the braced list, not the strings' array, so it must be used within the full expression
  // that creates it; stored in a variable it would outlive that array.
  const auto only = [](std::initializer_list<const char*> files) {
    return [files](const std::string& name) {
      for (const char* f : files)
        if (name == f) return true;
      return false;
    };
  };
  // The lowest number present wins, so a sequence that has both 0 and 1 starts at 0.
  EXPECT_EQ(sequence_first_number("f_%03d.png", only({"f_000.png", "f_001.png"})), 0);
  EXPECT_EQ(sequence_first_number("f_%03d.png", only({"f_001.png"})), 1);
  EXPECT_EQ(sequence_first_number("f_%03d.png", only({"f_004.png"})), 4);
  EXPECT_EQ(sequence_first_number("f_%03d.png", only({"f_005.png"})), -1);  // as ffmpeg: 0 to 4 only
}

TEST(MediaTest, FfmpegsReasonIsTheLineOfTheComponentThatFailed) {
  struct Case {
    const char* what;
    std::string output, reason;
  };
  // A line opening with a component's bracket is preferred to the later, vaguer ones. If other
  // lines follow it, the last is added in parentheses without its trailing dashes, and those
  // between are dropped. Without a component the last line that is not blank is used.
  const Case cases[] = {
      {"a muxer's refusal, then ffmpeg's summary",
       "[mp4 @ 0x55d0c0a1b280] Could not find tag for codec pcm_s16le in stream #1, codec not currently supported "
       "in container\nCould not write header for output file #0 (incorrect codec parameters ?): Invalid argument\n"
       "Error initializing output stream 0:0 -- \n",
       "[mp4 @ 0x55d0c0a1b280] Could not find tag for codec pcm_s16le in stream #1, codec not currently supported "
       "in container (Error initializing output stream 0:0)"},
      {"one line from a component", "\n[matroska @ 0x1] Invalid data\n\n", "[matroska @ 0x1] Invalid data"},
      {"no component", "first\nlast words\n", "last words"},
      {"nothing", " \n\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(reason_line(c.output), c.reason) << c.what;
}

TEST(MediaTest, AudioIsConvertedOnlyWhereTheContainerCannotHoldIt) {
  struct Case {
    const char* output;
    std::vector<std::string> codecs, extra;
    const char* encoder;
  };
  // An empty encoder means that none is imposed. One unsuitable stream among several is enough to
  // ask for conversion, as aac beside pcm_s16le in MP4 shows. The user's own -c:a or -an switches
  // the choice off, and the case of the extension does not matter.
  const Case cases[] = {
      {"out.mp4", {"pcm_s16le"}, {}, "aac"},     {"out.MP4", {"pcm_s24le"}, {}, "aac"},
      {"out.mp4", {"aac"}, {}, ""},              {"out.mp4", {"alac"}, {}, ""},
      {"out.mp4", {"ac3"}, {}, ""},              {"out.mp4", {"aac", "pcm_s16le"}, {}, "aac"},
      {"out.mov", {"pcm_s16le"}, {}, ""},        {"out.mov", {"vorbis"}, {}, "aac"},
      {"out.webm", {"aac"}, {}, "libopus"},      {"out.webm", {"opus"}, {}, ""},
      {"out.mkv", {"pcm_s16le"}, {}, ""},        {"out.mp4", {"pcm_s16le"}, {"-c:a", "alac"}, ""},
      {"out.mp4", {"pcm_s16le"}, {"-an"}, ""},
  };
  for (const Case& c : cases) {
    EncodeSettings s;
    s.output = c.output;
    s.audio_codecs = c.codecs;
    s.extra = c.extra;
    EXPECT_EQ(audio_encoder(s), c.encoder) << c.output << " " << c.codecs[0];
  }
  const MediaInfo info = parse_probe(
      "[STREAM]\ncodec_type=video\ncodec_name=h264\nwidth=64\nheight=48\n[/STREAM]\n"
      "[STREAM]\ncodec_type=audio\ncodec_name=pcm_s16le\n[/STREAM]\n[STREAM]\ncodec_type=audio\ncodec_name=ac3\n"
      "[/STREAM]\n");
  // The codecs are listed in stream order, and the video stream's h264 must not appear among them.
  EXPECT_EQ(info.audio_codecs, (std::vector<std::string>{"pcm_s16le", "ac3"}));
}

TEST(MediaTest, InputsAndOutputsAreClassifiedByName) {
  struct Case {
    const char* name;
    MediaInput::Kind kind;
    bool still;
  };
  // A percent sign alone makes no sequence: 100%.png has no number field and stays a single
  // picture. Only the last path component's extension counts, so dir.png/clip is not a still.
  const Case cases[] = {
      {"clip.mp4", MediaInput::Kind::file, false},
      {"photo.JPG", MediaInput::Kind::file, true},
      {"frames/f_%05d.png", MediaInput::Kind::sequence, false},
      {"100%.png", MediaInput::Kind::file, true},
      {"/dev/video0", MediaInput::Kind::camera, false},
      {"rtsp://camera.local/stream", MediaInput::Kind::url, false},
      {"dir.png/clip", MediaInput::Kind::file, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_input(c.name).kind, c.kind) << c.name;
    EXPECT_EQ(is_still_picture(c.name), c.still) << c.name;
  }
  // PNG names are not video outputs, numbered or not, whereas a numbered JPEG sequence is.
  EXPECT_FALSE(is_video_output("out.png"));
  EXPECT_FALSE(is_video_output("frame_%05d.PNG"));
  EXPECT_TRUE(is_video_output("out.mp4"));
  EXPECT_TRUE(is_video_output("frame_%05d.jpg"));
}

// Names are handed to ffmpeg as plain files: a leading '-' is no option and "a:b" no protocol.
TEST(MediaTest, FileNamesReachFfmpegAsFiles) {
  // One name combines a leading dash, spaces, a semicolon and a colon, so that splitting it or
  // reading it as an option or protocol would show up below.
  const MediaInput in = classify_input("-x; rm -rf a:b.mp4");
  const Segment segment{1.5, 2, -1};
  std::vector<std::string> args = decoder_arguments("/usr/bin/ffmpeg", in, {30, 1}, {25, 1}, segment);
  auto i = std::find(args.begin(), args.end(), "-i");
  // This must stop the test on failure, because the next check dereferences the element after the
  // one found.
  ASSERT_NE(i, args.end());
  EXPECT_EQ(*(i + 1), "file:-x; rm -rf a:b.mp4");
  EXPECT_EQ(args.back(), "pipe:1");
  // The segment is selected on the input side, before "-i".
  auto ss = std::find(args.begin(), args.end(), "-ss");
  // A missing -ss is caught too: the search would then give end(), which is not before "-i".
  ASSERT_LT(ss, i);
  EXPECT_EQ(*(ss + 1), "1.500000");

  EncodeSettings s;
  s.output = "-out.mp4";
  s.width = 64;
  s.height = 48;
  s.rate = {25, 1};
  // The settings hold only a pointer to the audio input, so it must outlive every use of them.
  s.audio = &in;
  s.segment = segment;
  args = encoder_arguments("/usr/bin/ffmpeg", s);
  EXPECT_EQ(args.back(), "file:-out.mp4");
  EXPECT_NE(std::find(args.begin(), args.end(), "file:-x; rm -rf a:b.mp4"), args.end());
  // The question mark makes ffmpeg treat the mapping as optional, so an input without sound does
  // not fail the encode.
  EXPECT_NE(std::find(args.begin(), args.end(), "1:a?"), args.end());
  // Messages shown to the user lose what the runner or ffmpeg put in front: the "file:" prefix and
  // the component tag with its address. Brackets that are not such a tag are left alone, as the
  // last case checks.
  EXPECT_EQ(plain_names("file:-out.mp4: Permission denied", "-out.mp4"), "-out.mp4: Permission denied");
  EXPECT_EQ(plain_names("[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55e4767a8940] stream 0, offset 0x8c0f: partial file", "a.mp4"),
            "stream 0, offset 0x8c0f: partial file");
  EXPECT_EQ(plain_names("[a] b] c", "a.mp4"), "[a] b] c");
}

// MP4 and MOV are written in fragments (playable after a crash of every process) unless the user
// chooses their own flags; copied audio ends with the video.
TEST(MediaTest, FragmentedMp4AndAudioThatEndsWithTheVideo) {
  // Compares whole arguments, so a flag list must match in full and not just contain the text.
  auto has = [](const std::vector<std::string>& args, const char* a) {
    return std::find(args.begin(), args.end(), a) != args.end();
  };
  struct Case {
    const char* output;
    std::vector<std::string> extra;
    bool fragmented;
  };
  // With the user's own -movflags, all three fragment options must disappear together, not only
  // the flag list itself.
  const Case cases[] = {
      {"a.mp4", {}, true},
      {"a.MOV", {}, true},
      {"a.m4v", {}, true},
      {"a.mkv", {}, false},
      {"f_%03d.png", {}, false},
      {"a.mp4", {"-movflags", "+faststart"}, false},
  };
  const MediaInput in = classify_input("in.mp4");
  for (const Case& c : cases) {
    EncodeSettings s;
    s.output = c.output;
    s.extra = c.extra;
    s.width = 64;
    s.height = 48;
    s.rate = {25, 1};
    // The settings are reused and built up in steps: first without audio, then with it, then with
    // a start point. The order matters, since each check relies on the later fields still being at
    // their defaults.
    const std::vector<std::string> args = encoder_arguments("ffmpeg", s);
    EXPECT_EQ(has(args, "+frag_keyframe+empty_moov+delay_moov+default_base_moof"), c.fragmented) << c.output;
    EXPECT_EQ(has(args, "-frag_duration"), c.fragmented) << c.output;
    EXPECT_EQ(has(args, "-flush_packets"), c.fragmented) << c.output;
    EXPECT_FALSE(has(args, "-shortest")) << "no audio, nothing to cut";
    s.audio = &in;
    // A numbered picture sequence cannot carry sound, so a name with a percent sign must get no
    // audio options even when an audio input is set.
    const bool audio = std::string(c.output).find('%') == std::string::npos;
    EXPECT_EQ(has(encoder_arguments("ffmpeg", s), "-shortest"), audio) << c.output;
    EXPECT_FALSE(has(encoder_arguments("ffmpeg", s), "-bsf:a")) << "from the start nothing is dropped";
    s.segment.start = 1.5;  // from a start point, the packets before it are
    EXPECT_EQ(has(encoder_arguments("ffmpeg", s), "-bsf:a"), audio) << c.output;
  }
}

TEST(MediaTest, CodecAndPixelFormatFollowTheContainerUnlessGiven) {
  struct Case {
    const char* output;
    const char* codec;
    std::vector<std::string> extra;
    int width;
    const char* chosen;
    const char* format;
    bool problem;
  };
  // An empty codec or format means that no choice is made here, be it because the user gave one in
  // the extra arguments or because the container or codec decides. Giving -pix_fmt leaves the
  // codec choice in place, and it also lifts the objection to an odd width.
  const Case cases[] = {
      {"a.mp4", "", {}, 64, "libx264", "yuv420p", false},
      {"a.MOV", "", {}, 63, "libx264", "yuv420p", true},  // odd sizes cannot be 4:2:0
      {"a.mkv", "libx265", {}, 64, "libx265", "yuv420p", false},
      {"a.mkv", "ffv1", {}, 63, "ffv1", "", false},
      {"a.webm", "", {}, 63, "", "", false},  // the container's default codec
      {"a.mp4", "", {"-c:v", "mpeg4"}, 64, "", "", false},
      {"a.mp4", "", {"-pix_fmt", "yuv444p"}, 63, "libx264", "", false},
      {"f_%03d.jpg", "", {}, 63, "", "", false},
  };
  for (const Case& c : cases) {
    EncodeSettings s;
    s.output = c.output;
    s.codec = c.codec;
    s.extra = c.extra;
    s.width = c.width;
    s.height = 48;
    EXPECT_EQ(chosen_codec(s), c.chosen) << c.output << " " << c.codec;
    EXPECT_EQ(chosen_pixel_format(s), c.format) << c.output << " " << c.codec;
    EXPECT_EQ(!encoding_problem(s).empty(), c.problem) << c.output << " " << c.codec;
  }
  EncodeSettings odd;
  odd.output = "a.mp4";
  odd.width = 321;
  odd.height = 181;
  // Each odd side is rounded down to the next even number, so 321x181 leads to the advice 320x180.
  EXPECT_NE(encoding_problem(odd).find("give --size 320x180"), std::string::npos) << encoding_problem(odd);
  // Extra arguments come last, after the defaults they may override.
  odd.extra = {"-preset", "veryfast"};
  std::vector<std::string> args = encoder_arguments("ffmpeg", odd);
  // Counted from the end: the output name is last, veryfast before it, and -preset third from
  // last. The default -crf must survive, as only the preset was given.
  EXPECT_EQ(args[args.size() - 3], "-preset");
  EXPECT_NE(std::find(args.begin(), args.end(), "-crf"), args.end());
}

TEST(MediaTest, ProgressLine) {
  // 120 frames in 5 s are 24 fps; the remaining 180 take 7.5 s, shown as 0:08. In the slow case
  // 99990 frames at 1 fps take 27:46:30. A total of -1 drops both percentage and time left, and no
  // elapsed time must still give 0.0 fps.
  EXPECT_EQ(progress_text(120, 300, 5), "frame 120/300 (40%), 24.0 fps, 0:08 left");
  EXPECT_EQ(progress_text(300, 300, 10), "frame 300/300 (100%), 30.0 fps");
  EXPECT_EQ(progress_text(310, 300, 10), "frame 310/310 (100%), 31.0 fps");  // the count was an estimate
  EXPECT_EQ(progress_text(10, 100000, 10), "frame 10/100000 (0%), 1.0 fps, 27:46:30 left");
  EXPECT_EQ(progress_text(7, -1, 2), "frame 7, 3.5 fps");
  EXPECT_EQ(progress_text(0, 10, 0), "frame 0/10 (0%), 0.0 fps");
  // where the time went, as shares that round to the nearest percent
  EXPECT_EQ(stage_text({1.0, 0.25, 2.5, 0.25, 1.0}), "decode 20%, upload 5%, render 50%, read-back 5%, encode 20%");
  // The shares are of the summed stage times, not of the wall clock: 0.002 of 0.003 is 66.7 %,
  // shown as 67 %.
  EXPECT_EQ(stage_text({0, 0, 0.002, 0, 0.001}), "decode 0%, upload 0%, render 67%, read-back 0%, encode 33%");
  EXPECT_EQ(stage_text({}), "") << "nothing timed yet";

  // The redrawn line names the stream rendered.
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  Progress progress(Progress::Mode::terminal, out, "video stream 1 of 2, 320x240");
  // Lets some time pass first, so that the rate and the time left in the update rest on a real
  // interval.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const StageTimes times{1.0, 0.25, 2.5, 0.25, 1.0};
  progress.update(3, 10, &times);
  progress.finish(10, 10);
  // C requires repositioning between writing a stream and reading it back; this also returns to
  // the start of the output.
  std::rewind(out);
  char text[512] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, out);
  std::fclose(out);
  const std::string shown(text, n);
  // The carriage return and the erase sequence must precede each redraw, or the remains of a
  // longer line would stay visible behind a shorter one.
  EXPECT_NE(shown.find("\r\033[Kvideo stream 1 of 2, 320x240: frame 3/10 (30%)"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" left; decode 20%, upload 5%, render 50%, read-back 5%, encode 20%"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\033[Kvideo stream 1 of 2, 320x240: frame 10/10 (100%)"), std::string::npos) << shown;
}

TEST(MediaTest, TheLargestVideoStreamIsChosenAsFfmpegChoosesIt) {
  // Builds one video stream's report; the cover flag marks it as an attached picture, such as
  // album art.
  const auto stream = [](int w, int h, bool cover) {
    return "[STREAM]\ncodec_type=video\nwidth=" + std::to_string(w) + "\nheight=" + std::to_string(h) +
           "\navg_frame_rate=25/1\nDISPOSITION:attached_pic=" + (cover ? "1" : "0") + "\n[/STREAM]\n";
  };
  const std::string audio = "[STREAM]\ncodec_type=audio\ncodec_name=aac\n[/STREAM]\n";
  struct Case {
    const char* what;
    std::string report;
    int wanted, stream, width;
  };
  // The stream number counts video streams only, so audio in between does not shift it. Size means
  // area: 320x240 and 240x320 tie and the first wins. A cover loses even to a much smaller real
  // video, and is used only when nothing else exists. A wanted number of 0 or more overrides all
  // this.
  const Case cases[] = {
      {"the larger second", stream(64, 48, false) + audio + stream(320, 240, false), -1, 1, 320},
      {"the first of equals", stream(320, 240, false) + stream(240, 320, false), -1, 0, 320},
      {"video before a larger cover", stream(1000, 1000, true) + stream(64, 48, false), -1, 1, 64},
      {"only a cover", stream(600, 600, true), -1, 0, 600},
      {"asked for", stream(64, 48, false) + stream(320, 240, false), 0, 0, 64},
  };
  for (const Case& c : cases) {
    const MediaInfo info = parse_probe(c.report, c.wanted);
    EXPECT_EQ(info.video_stream, c.stream) << c.what;
    EXPECT_EQ(info.width, c.width) << c.what;
    // Covers count as video streams. The expected number is picked by recognising the one row with
    // a single stream, so a new row with any count other than two needs this line changed.
    EXPECT_EQ(info.video_streams, c.report == stream(600, 600, true) ? 1 : 2) << c.what;
  }
  const MediaInput in = classify_input("two.mkv");
  const std::vector<std::string> args = decoder_arguments("/usr/bin/ffmpeg", in, {30, 1}, {25, 1}, Segment{}, 1);
  // "0:v:1" is ffmpeg's name for the second video stream of the first input. Searching for the
  // pair makes sure the value directly follows its option.
  const std::vector<std::string> map = {"-map", "0:v:1"};
  EXPECT_NE(std::search(args.begin(), args.end(), map.begin(), map.end()), args.end());
}

TEST(MediaTest, ChildProgramsAreFoundAndRunWithoutAShell) {
  EXPECT_FALSE(find_program("sh").empty());
  EXPECT_TRUE(find_program("no-such-program-glintmask").empty());
  ChildProcess echo;
  // A shell would run the semicolon and the $( ) as commands; echo must print them back unchanged.
  ASSERT_TRUE(echo.start({find_program("echo"), "a; echo b", "$(echo c)"}, ChildProcess::Pipe::from_child))
      << echo.error();
  // The output is read to its end before waiting, since a child that fills the pipe cannot exit
  // until someone reads it.
  EXPECT_EQ(echo.read_all(), "a; echo b $(echo c)\n");
  EXPECT_EQ(echo.wait(), 0);

  ChildProcess failing;
  // Two lines go to stderr and the exit code is unusual, so the checks below can tell that the
  // last line is kept and the code passed on.
  ASSERT_TRUE(failing.start({find_program("sh"), "-c", "echo first >&2; echo 'last words' >&2; exit 3"},
                            ChildProcess::Pipe::none));
  EXPECT_EQ(failing.wait(), 3);
  EXPECT_EQ(failing.last_message(), "last words");

  ChildProcess missing;
  // A program that cannot be executed must be reported by start() itself, with the system's
  // reason, and not later as an exit code.
  EXPECT_FALSE(missing.start({"/nonexistent/ffmpeg"}, ChildProcess::Pipe::none));
  EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();
}

}  // namespace

// The logo picture on the CPU: reduction sizes and averages, premultiplication, and what each kind of
// file (good, odd or hostile) decodes to.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "image_fixtures.h"
#include "jpeg_check.h"
#include "logo_image.h"

namespace {

using brand::LogoImage;
using fixtures::Bytes;

// Pixels are stored row by row from the top, 4 bytes each. The caller must keep x and y inside the
// picture.
std::vector<uint8_t> Texel(const LogoImage& img, int x, int y) {
  const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// The factor is the smallest whole f for which the longer side divided by f, rounded down, is at
// most 2048. So 4097 needs only 2, since 4097 / 2 gives 2048, while 5000 needs 3, since 5000 / 2
// is still 2500. Both sides are then divided and rounded down, but never below 1: 6144 x 2 becomes
// 2048 x 1.
TEST(LogoReduction, SizesAndFactors) {
  struct Case {
    int w, h, f, outW, outH;
  } cases[] = {
      {5000, 1000, 3, 1666, 333}, {4097, 10, 2, 2048, 5},  {2048, 2048, 1, 2048, 2048}, {2049, 2049, 2, 1024, 1024},
      {1, 1, 1, 1, 1},            {16384, 1, 8, 2048, 1}, {3, 6145, 3, 1, 2048},         {6144, 2, 3, 2048, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(brand::logo_reduction_factor(c.w, c.h), c.f) << c.w << "x" << c.h;
    Bytes pixels(size_t(c.w) * c.h * 4, 0);
    LogoImage img = brand::reduce_logo(pixels.data(), c.w, c.h);
    EXPECT_EQ(img.width, c.outW) << c.w << "x" << c.h;
    EXPECT_EQ(img.height, c.outH) << c.w << "x" << c.h;
    // The aspect comes from the source size, not the reduced one: 5000 x 1000 stays 5, although
    // 1666 / 333 is slightly more.
    EXPECT_FLOAT_EQ(img.aspect, float(c.w) / float(c.h));
    EXPECT_EQ(img.rgba.size(), size_t(c.outW) * c.outH * 4);
  }
}

// With one pixel no averaging takes place, so these cases show the multiplication alone: 128 x 128
// / 255 = 64.25, which rounds to 64.
TEST(LogoReduction, PremultipliedRoundedMeans) {
  struct Case {
    const char* what;
    Bytes pixel, texel;
  } cases[] = {
      {"opaque stays", {10, 20, 30, 255}, {10, 20, 30, 255}},
      {"half alpha", {128, 0, 255, 128}, {64, 0, 128, 128}},
      {"alpha 1 rounds white up to 1", {255, 255, 255, 1}, {1, 1, 1, 1}},
      {"transparent colour vanishes", {255, 200, 100, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    LogoImage img = brand::reduce_logo(c.pixel.data(), 1, 1);
    EXPECT_EQ(Texel(img, 0, 0), c.texel) << c.what;
  }

  // 2049 x 3 reduces by 2: each texel averages a 2 x 2 block; column 2048 and row 2 are dropped.
  const int w = 2049, h = 3;
  // The background is transparent black, so any colour in the result comes from the pixels set
  // below.
  Bytes px = fixtures::solid_rgba(w, h, 0, 0, 0, 0);
  auto set = [&](int x, int y, Bytes v) { std::copy(v.begin(), v.end(), px.begin() + (long(y) * w + x) * 4); };
  set(0, 0, {255, 0, 0, 255});  // with three transparent neighbours: red 255/4 = 63.75 -> 64, alpha 64
  set(2, 0, {255, 0, 0, 255});
  set(3, 0, {0, 0, 255, 255});  // texel 1 mixes one red and one blue pixel: 127.5 -> 128 each
  set(2, 1, {255, 255, 255, 0});
  set(2048, 0, {255, 255, 255, 255});
  set(4, 2, {255, 255, 255, 255});
  LogoImage img = brand::reduce_logo(px.data(), w, h);
  ASSERT_EQ(img.width, 1024);
  ASSERT_EQ(img.height, 1);
  EXPECT_EQ(Texel(img, 0, 0), (std::vector<uint8_t>{64, 0, 0, 64}));
  // Red and blue each come from one pixel in four, 63.75 rounded to 64, and alpha from two, 127.5
  // rounded to 128. The white pixel with alpha 0 adds nothing, because colours are multiplied by
  // alpha before they are averaged.
  EXPECT_EQ(Texel(img, 1, 0), (std::vector<uint8_t>{64, 0, 64, 128}));
  EXPECT_EQ(Texel(img, 2, 0), (std::vector<uint8_t>{0, 0, 0, 0})) << "row 2 is beyond the last whole block";
  EXPECT_EQ(Texel(img, 1023, 0), (std::vector<uint8_t>{0, 0, 0, 0})) << "column 2048 is dropped";
}

TEST(LogoReduction, FullyTransparentPictureGivesAnAllZeroTexture) {
  Bytes px(size_t(300) * 5000 * 4);
  // Every fourth byte is alpha and stays 0, while the colours vary, so a reduction that ignored
  // alpha would leave non-zero bytes.
  for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 4 == 3) ? 0 : uint8_t(i * 7);
  LogoImage img = brand::reduce_logo(px.data(), 300, 5000);
  EXPECT_EQ(img.width, 100);
  EXPECT_EQ(img.height, 1666);
  EXPECT_TRUE(std::all_of(img.rgba.begin(), img.rgba.end(), [](uint8_t v) { return v == 0; }));
}

TEST(LogoReduction, ThinPictureAveragesThePixelsThereAre) {
  // 16384 x 1 reduces by 8 to 2048 x 1: one source row, so each texel averages 8 pixels, not 64.
  Bytes px(size_t(16384) * 4);
  for (int x = 0; x < 16384; ++x) {
    // Each run of 8 pixels holds four of 200 and four of 100, a mean of 150. Dividing by 64
    // instead of 8 would give about 19, and alpha 32 instead of 255.
    uint8_t v = (x % 8 < 4) ? 200 : 100;
    px[size_t(x) * 4 + 0] = v, px[size_t(x) * 4 + 1] = 0, px[size_t(x) * 4 + 2] = 0, px[size_t(x) * 4 + 3] = 255;
  }
  LogoImage img = brand::reduce_logo(px.data(), 16384, 1);
  ASSERT_EQ(img.width, 2048);
  ASSERT_EQ(img.height, 1);
  for (int x : {0, 1000, 2047}) EXPECT_EQ(Texel(img, x, 0), (std::vector<uint8_t>{150, 0, 0, 255})) << x;
}

// Row data for an 8-bit grey PNG, where a pixel is one byte and rows need no padding.
Bytes GreyRows(int w, int h, uint8_t v) { return Bytes(size_t(w) * h, v); }

// Expected texels are premultiplied: grey 200 at alpha 100 gives 78. 16-bit samples keep their
// high byte, so 0x40FF becomes 64. In the palette case the single transparency entry belongs to
// colour 0, which is why the first red pixel comes out as 128 at alpha 128. The 16384-wide picture
// is reduced by 8, and its even grey survives the averaging unchanged.
TEST(LogoDecode, FilesOfEveryKind) {
  struct Case {
    const char* what;
    Bytes file;
    int w, h;
    Bytes first;  // first texel; its red, green and blue compared within `tolerance`
    // Zero asks for an exact match; only JPEG, being lossy, gets some room.
    int tolerance = 0;
  } cases[] = {
      {"PNG RGBA", fixtures::png_rgba(2, 1, {200, 100, 50, 128, 10, 20, 30, 255}), 2, 1, {100, 50, 25, 128}},
      {"PNG 16-bit RGBA", fixtures::png(1, 1, fixtures::kRgba, 16, {0x80, 0x00, 0x40, 0xFF, 0x00, 0x00, 0xFF, 0xFF}),
       1, 1, {128, 64, 0, 255}},
      {"PNG palette with transparency", fixtures::png(2, 1, fixtures::kPalette, 8, {0, 1}, {255, 0, 0, 0, 0, 255}, {128}),
       2, 1, {128, 0, 0, 128}},
      {"PNG 1-bit grey", fixtures::png(8, 1, fixtures::kGrey, 1, {0b10100000}), 8, 1, {255, 255, 255, 255}},
      {"PNG grey + alpha", fixtures::png(1, 1, fixtures::kGreyAlpha, 8, {200, 100}), 1, 1, {78, 78, 78, 100}},
      {"PNG 1x1", fixtures::png_rgba(1, 1, {1, 2, 3, 255}), 1, 1, {1, 2, 3, 255}},
      {"animated GIF shows its first frame",
       fixtures::gif(2, 2, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}, {{1, 1, 1, 1}, {2, 2, 2, 2}}), 2, 2,
       {255, 0, 0, 255}},
      {"BMP", fixtures::bmp(2, 1, {0, 0, 255, 255, 9, 9, 9, 255}), 2, 1, {0, 0, 255, 255}},
      {"TGA", fixtures::tga(2, 1, {40, 80, 120, 255, 0, 0, 0, 0}), 2, 1, {40, 80, 120, 255}},
      {"JPEG", fixtures::jpeg(8, 8, fixtures::solid_rgba(8, 8, 100, 150, 200, 255)), 8, 8, {100, 150, 200, 255}, 4},
      {"16384 x 1, the widest accepted", fixtures::png(16384, 1, fixtures::kGrey, 8, GreyRows(16384, 1, 7)), 2048, 1,
       {7, 7, 7, 255}},
  };
  for (const Case& c : cases) {
    auto img = brand::decode_logo(c.file.data(), c.file.size());
    // Stops the test here, since the lines below dereference the result.
    ASSERT_TRUE(img.has_value()) << c.what;
    EXPECT_EQ(img->width, c.w) << c.what;
    EXPECT_EQ(img->height, c.h) << c.what;
    std::vector<uint8_t> t = Texel(*img, 0, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(t[i], c.first[i], c.tolerance) << c.what << " channel " << i;
    EXPECT_EQ(t[3], c.first[3]) << c.what;
  }
}

TEST(LogoDecode, RefusesWhatIsNotASafePicture) {
  // Also the source of the truncated cases. The first 20 bytes end after the width field, before
  // the height. Dropping the last 30 removes IEND (12), the IDAT checksum (4), the Adler-32 sum
  // (4) and 10 bytes of pixel rows.
  const Bytes good = fixtures::png_rgba(4, 4, fixtures::solid_rgba(4, 4, 9, 9, 9, 255));
  // Each side is below the 16384 limit, but 8193 x 8193 is 67,125,249 pixels against 67,108,864 in
  // 64 Mi, so only the area rule can refuse it. One bit per pixel keeps the file near 8 MB.
  const Bytes huge = fixtures::png(8193, 8193, fixtures::kGrey, 1, Bytes(size_t(1025) * 8193, 0));
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"no bytes", {}},
      {"not a picture", {'h', 'e', 'l', 'l', 'o'}},
      {"truncated in the header", Bytes(good.begin(), good.begin() + 20)},
      {"truncated in the pixel data", Bytes(good.begin(), good.end() - 30)},
      {"zero width", fixtures::png(0, 4, fixtures::kGrey, 8, {})},
      {"zero height", fixtures::png(4, 0, fixtures::kGrey, 8, {})},
      {"16385 wide", fixtures::png(16385, 1, fixtures::kGrey, 8, GreyRows(16385, 1, 1))},
      {"65535 x 1", fixtures::png(65535, 1, fixtures::kGrey, 8, GreyRows(65535, 1, 1))},
      {"8193 x 8193, over 64 Mi pixels", huge},
      {"GIF without frames", fixtures::gif(2, 2, Bytes(12, 0), {})},
  };
  for (const Case& c : cases) EXPECT_FALSE(brand::decode_logo(c.file.data(), c.file.size()).has_value()) << c.what;
}

// A JPEG whose first Huffman table declares `symbols` symbols (16 counts, the rest in the last one).
Bytes JpegWithHuffmanCounts(int symbols) {
  Bytes file = fixtures::jpeg(8, 8, fixtures::solid_rgba(8, 8, 90, 90, 90, 255));
  for (size_t i = 2; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xC4) {
      // After the two marker bytes come two of length and one of table class and number, so the 16
      // counts start at offset 5.
      uint8_t* counts = &file[i + 5];
      for (int k = 0; k < 16; ++k) counts[k] = uint8_t(std::min(symbols, 255) / 16);
      // For 255 symbols or more the first 15 counts are 15 each, 225 together, and the last takes
      // the rest: 47 for 272, 32 for 257. The total stays right while every count fits in a byte.
      counts[15] = uint8_t(std::min(255, symbols - 15 * counts[0]));
      return file;
    }
  ADD_FAILURE() << "no DHT segment";
  return file;
}

// JPEG allows extra 0xFF bytes before a marker, so a check that insists on the start marker at
// byte 0 would miss the table behind them.
Bytes FillBytesBefore(Bytes file) {
  file.insert(file.begin(), 40, 0xFF);
  return file;
}

TEST(LogoDecode, JpegHuffmanTablesAreCheckedBeforeDecoding) {
  const Bytes good = fixtures::jpeg(8, 8, fixtures::solid_rgba(8, 8, 90, 90, 90, 255));
  Bytes hidden = good;  // a bad table after the end of the picture, where a resyncing decoder finds it
  hidden.insert(hidden.end(), {0xFF, 0xC4, 0x00, 0x13, 0x00});
  // The length 0x13 is 19: two bytes of length, one of table number and these 16 counts. 16 x 17 =
  // 272 symbols, more than the 256 values a byte can take.
  hidden.insert(hidden.end(), 16, 17);
  struct Case {
    const char* what;
    Bytes file;
    // True means only that no complete table with too many symbols was found, not that the file
    // decodes: the non-JPEG and the cut-off table both give true.
    bool safe;
  } cases[] = {
      {"a plain JPEG", good, true},
      {"not a JPEG at all", {0xFF, 0xC4, 0x00, 0x13, 0x00, 0xFF}, true},
      {"272 symbols in one table", JpegWithHuffmanCounts(272), false},
      {"257 symbols", JpegWithHuffmanCounts(257), false},
      {"a bad table anywhere in the file", hidden, false},
      {"a bad table after fill bytes before the start of the image", FillBytesBefore(JpegWithHuffmanCounts(300)), false},
      {"a DHT cut short", {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x13, 0x00, 0x80}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(brand::jpeg_huffman_tables_safe(c.file.data(), c.file.size()), c.safe) << c.what;
    if (!c.safe) {
      EXPECT_FALSE(brand::logo_dimensions(c.file.data(), c.file.size())) << c.what << ": header reading builds tables";
      EXPECT_FALSE(brand::decode_logo(c.file.data(), c.file.size())) << c.what;
    }
  }
}

TEST(LogoFile, ReadsWholeFilesOfAllowedSize) {
  const std::string dir = testing::TempDir() + "logo_file_test/";
  std::filesystem::create_directories(dir);
  fixtures::write_file(dir + "empty.png", {});
  fixtures::write_file(dir + "three.bin", {1, 2, 3});
  // The two sizes sit on either side of the limit: one byte under 64 MiB is read, 64 MiB itself is
  // refused.
  for (auto [name, size] : {std::pair{"largest.bin", (64u << 20) - 1}, std::pair{"too-large.bin", 64u << 20}}) {
    // resize_file needs an existing file, so one byte is written first.
    fixtures::write_file(dir + name, {0});
    std::filesystem::resize_file(dir + name, size);  // sparse: no disk space taken
  }
  EXPECT_EQ(brand::read_logo_file(dir + "three.bin"), (Bytes{1, 2, 3}));
  EXPECT_FALSE(brand::read_logo_file(dir + "empty.png")) << "an empty file";
  EXPECT_FALSE(brand::read_logo_file(dir + "missing.png")) << "a missing file";
  EXPECT_EQ(brand::read_logo_file(dir + "largest.bin").value_or(Bytes()).size(), (64u << 20) - 1);
  EXPECT_FALSE(brand::read_logo_file(dir + "too-large.bin")) << "64 MiB is one byte too many";
  EXPECT_FALSE(brand::read_logo_file(dir)) << "a folder";
  // mkfifo fails if the name is taken, as it would be by the pipe of an earlier run.
  std::filesystem::remove(dir + "pipe.png");
  ASSERT_EQ(mkfifo((dir + "pipe.png").c_str(), 0600), 0);
  // A plain blocking open of a pipe waits until someone writes to it, so a reader that did not
  // refuse it would hang the test.
  EXPECT_FALSE(brand::read_logo_file(dir + "pipe.png")) << "a named pipe without a writer: refused, not waited for";
  // This device never reaches an end, so reading it whole would not finish.
  EXPECT_FALSE(brand::read_logo_file("/dev/zero")) << "a device";
  EXPECT_FALSE(brand::read_logo_file("")) << "no path";
}

}  // namespace

// Fitting pictures to an output of another shape: where the picture lands, what the bars hold, and
// that resampling keeps colours, averages when reducing and repeats exactly.
#include "picture_fit.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

Image solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  Image im;
  im.width = w;
  im.height = h;
  im.rgba.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < im.rgba.size(); i += 4) {
    im.rgba[i] = r;
    im.rgba[i + 1] = g;
    im.rgba[i + 2] = b;
    im.rgba[i + 3] = a;
  }
  return im;
}

const uint8_t* at(const Image& im, int x, int y) { return im.rgba.data() + (size_t(y) * im.width + x) * 4; }

// Bounding box of the pixels with any alpha.
struct Box {
  int x0, y0, x1, y1;
};
Box covered(const Image& im) {
  Box b{im.width, im.height, -1, -1};
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      if (at(im, x, y)[3]) b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
  return b;
}

TEST(PictureFitTest, PadKeepsThePictureWholeAndCentredCropFillsStretchFills) {
  struct Case {
    const char* what;
    int pw, ph, w, h;
    Fit fit;
    Box box;  // covered output pixels, inclusive
  };
  const Case cases[] = {
      {"square into 16:9, pad", 512, 512, 1280, 720, Fit::pad, {280, 0, 999, 719}},
      {"16:9 into a square, pad", 1280, 720, 720, 720, Fit::pad, {0, 157, 719, 561}},
      {"portrait strip into landscape, pad", 100, 400, 400, 100, Fit::pad, {187, 0, 211, 99}},
      {"square into 16:9, crop", 512, 512, 1280, 720, Fit::crop, {0, 0, 1279, 719}},
      {"square into 16:9, stretch", 512, 512, 1280, 720, Fit::stretch, {0, 0, 1279, 719}},
      {"1-pixel-tall picture, pad", 300, 1, 64, 64, Fit::pad, {0, 31, 63, 31}},
  };
  for (const Case& c : cases) {
    Image out;
    fit_picture(solid(c.pw, c.ph, 200, 100, 50), c.w, c.h, c.fit, out);
    ASSERT_EQ(out.width, c.w);
    ASSERT_EQ(out.height, c.h);
    const Box b = covered(out);
    EXPECT_EQ(b.x0, c.box.x0) << c.what;
    EXPECT_EQ(b.y0, c.box.y0) << c.what;
    EXPECT_EQ(b.x1, c.box.x1) << c.what;
    EXPECT_EQ(b.y1, c.box.y1) << c.what;
    // A solid picture stays solid wherever it lands, up to its very edges; the bars are transparent black.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const uint8_t* p = at(out, x, y);
        const bool inside = x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
        const uint8_t want[4] = {uint8_t(inside ? 200 : 0), uint8_t(inside ? 100 : 0), uint8_t(inside ? 50 : 0),
                                 uint8_t(inside ? 255 : 0)};
        ASSERT_TRUE(p[0] == want[0] && p[1] == want[1] && p[2] == want[2] && p[3] == want[3])
            << c.what << " at " << x << "," << y;
      }
  }
}

TEST(PictureFitTest, CropShowsTheMiddleAndReducingAverages) {
  // Three vertical bands, red | green | blue, 100 columns each: a square crop shows green only.
  Image bands = solid(300, 100, 0, 0, 0);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) bands.rgba[(size_t(y) * 300 + x) * 4 + size_t(x / 100)] = 255;
  Image out;
  fit_picture(bands, 50, 50, Fit::crop, out);
  // The edge columns average in a little of their neighbours (reducing 2:1 reads two pixels each side).
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) {
      const bool edge = x == 0 || x == 49;
      ASSERT_GE(at(out, x, y)[1], edge ? 191 : 255) << x << "," << y;
      ASSERT_LE(at(out, x, y)[0] + at(out, x, y)[2], edge ? 64 : 0) << x << "," << y;
    }

  // One-pixel black and white columns reduced 4:1 come out mid-grey everywhere, not striped.
  Image stripes = solid(400, 8, 0, 0, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 1; x < 400; x += 2) std::fill_n(stripes.rgba.begin() + (long(y) * 400 + x) * 4, 3, uint8_t(255));
  fit_picture(stripes, 100, 4, Fit::pad, out);
  for (int x = 1; x < 99; ++x) EXPECT_NEAR(at(out, x, 2)[0], 128, 1) << x;
}

TEST(PictureFitTest, TransparentPixelsAddNoColourAndRendersRepeat) {
  // Premultiplied: an opaque white half beside a transparent half blends to white at partial alpha,
  // with colour never above alpha.
  Image half = solid(64, 64, 0, 0, 0, 0);
  for (int y = 0; y < 64; ++y) std::fill_n(half.rgba.begin() + long(y) * 64 * 4, 32 * 4, uint8_t(255));
  Image a, b;
  fit_picture(half, 37, 21, Fit::pad, a);
  for (size_t i = 0; i < a.rgba.size(); i += 4) ASSERT_LE(a.rgba[i], a.rgba[i + 3]) << i / 4;
  fit_picture(half, 37, 21, Fit::pad, b);
  EXPECT_EQ(a.rgba, b.rgba);

  Fit fit = Fit::stretch;
  EXPECT_TRUE(parse_fit("crop", fit));
  EXPECT_EQ(fit, Fit::crop);
  EXPECT_FALSE(parse_fit("Pad", fit));
  EXPECT_FALSE(parse_fit("", fit));
}

}  // namespace

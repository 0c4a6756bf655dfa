// Pixel formats: the worked values exactly; BT.601 YUV against the
// real-valued standard over every colour; the 16- and 8-bit packings and
// expansions against a Python reference written from the bit layouts.
#include "qx_bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "qx_test_python.h"

namespace {

// Checks the engine's pixel conversions in three ways: fixed worked values, a sweep of the YUV
// pair against a floating-point formula, and a text comparison of the packings with a Python
// script. Small helpers turn out-parameters into vectors so that gtest compares and prints whole
// colours. The two sweeps share one loop, which gives each byte triple to the conversion and to a
// lambda and keeps the worst error per channel. The Python test writes its input and the engine's
// answers in step, so equal line numbers belong together.
std::vector<int32_t> yuv(int32_t r, int32_t g, int32_t b) {
  int32_t y, u, v;
  qx_bitmap_pixelconvertrgbtoyuv(r, g, b, &y, &u, &v);
  return {y, u, v};
}
std::vector<int32_t> yuvrgb(int32_t y, int32_t u, int32_t v) {
  int32_t r, g, b;
  qx_bitmap_pixelconvertyuvtorgb(y, u, v, &r, &g, &b);
  return {r, g, b};
}
// The conversion comes in as a pointer, so an engine function and its cpu twin go through the same
// code. It must write all three outputs, which start uninitialised.
std::vector<int32_t> three(void (*f)(int32_t, int32_t*, int32_t*, int32_t*), int32_t w) {
  int32_t a, b, c;
  f(w, &a, &b, &c);
  return {a, b, c};
}
std::vector<int32_t> four(void (*f)(int32_t, int32_t*, int32_t*, int32_t*, int32_t*), int32_t w) {
  int32_t a, b, c, d;
  f(w, &a, &b, &c, &d);
  return {a, b, c, d};
}

// Keeps the fraction inside 0..255, so the expected value stays real and only the ends are pinned.
double clamp(double v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

TEST(qx_bitmapformat, worked_values) {
  typedef std::vector<int32_t> v;
  EXPECT_EQ(yuv(255, 255, 255), (v{235, 128, 128}));
  EXPECT_EQ(yuv(0, 0, 0), (v{16, 128, 128}));
  EXPECT_EQ(yuv(255, 0, 0), (v{82, 90, 240}));
  EXPECT_EQ(yuv(128, 128, 128), (v{126, 128, 128}));
  EXPECT_EQ(yuvrgb(235, 128, 128), (v{255, 255, 255}));
  EXPECT_EQ(yuvrgb(16, 128, 128), (v{0, 0, 0}));
  // Red does not survive the round trip exactly: the rounded YUV triple gives a real-valued green
  // of about 0.69, hence the 1.
  EXPECT_EQ(yuvrgb(82, 90, 240), (v{255, 1, 0}));
  EXPECT_EQ(yuvrgb(126, 128, 128), (v{128, 128, 128}));
  EXPECT_EQ(yuvrgb(0, 0, 0), (v{0, 135, 0})) << "clamped, not wrapped";

  EXPECT_EQ(qx_bitmap_pixelconvert24to16(255, 0, 0), 0xF800);
  EXPECT_EQ(qx_bitmap_pixelconvert24to16(255, 255, 255), 0xFFFF);
  EXPECT_EQ(three(qx_bitmap_pixelconvert16to24, 0xFFFF), (v{248, 252, 248})) << "no bits replicated";
  EXPECT_EQ(qx_bitmap_pixelconvert24to16(248, 252, 248), 0xFFFF);
  // 300 >> 3 = 37 = 32 + 5, which already sets bit 5, the lowest green bit.
  EXPECT_EQ(qx_bitmap_pixelconvert24to16(0, 0, 300), 37) << "blue is not masked";
  EXPECT_EQ(qx_bitmap_pixelconvert24to16(0, 0, 600), 75) << "and spills into green";
  // Green 63 halves to 31 in 15 bits and returns as 62, so the lowest green bit is lost: 0x07E0
  // becomes 0x07C0.
  EXPECT_EQ(qx_bitmap_pixelconvert15to16(qx_bitmap_pixelconvert16to15(0x07E0)), 0x07C0);
  EXPECT_EQ(qx_bitmap_pixelconvert32to16(255, 255, 255, 255), 0xFFFF);
  EXPECT_EQ(four(qx_bitmap_pixelconvert16to32, 0xFFFF), (v{240, 240, 240, 240}));
  EXPECT_EQ(qx_bitmap_pixelconvertyuv24to16(235, 128, 128), 0xEB88);
  EXPECT_EQ(three(qx_bitmap_pixelconvertyuv16to24, 0xEB88), (v{235, 128, 128}));
  // Y keeps 3 bits and each chroma 2: 235 >> 5 = 7 and 128 >> 6 = 2, so 7 * 32 + 2 * 4 + 2 = 0xEA.
  // Expanding gives 7 * 32 = 224, so Y drops from 235.
  EXPECT_EQ(qx_bitmap_pixelconvertyuv24to8(235, 128, 128), 0xEA);
  EXPECT_EQ(three(qx_bitmap_pixelconvertyuv8to24, 0xEA), (v{224, 128, 128}));
  EXPECT_EQ(qx_bitmap_pixelconvertyuv24to16(300, 0, 0), 300 << 8) << "Y is not masked";
}

TEST(qx_bitmapformat, the_cpu_twins_compute_the_same) {
  // The step is odd, so the low byte still takes all 256 values while only about a seventh of the
  // words are tried.
  for (int32_t w = 0; w < 65536; w += 7) {
    int32_t r = w & 255, g = (w >> 5) & 255, b = (w * 13) & 255, a = (w >> 8) & 255;
    EXPECT_EQ(qx_bitmap_pixelconvert24to16cpu(r, g, b), qx_bitmap_pixelconvert24to16(r, g, b));
    EXPECT_EQ(qx_bitmap_pixelconvert32to16cpu(a, r, g, b), qx_bitmap_pixelconvert32to16(a, r, g, b));
    EXPECT_EQ(qx_bitmap_pixelconvertyuv24to16cpu(r, g, b), qx_bitmap_pixelconvertyuv24to16(r, g, b));
    EXPECT_EQ(three(qx_bitmap_pixelconvert16to24cpu, w), three(qx_bitmap_pixelconvert16to24, w));
    EXPECT_EQ(four(qx_bitmap_pixelconvert16to32cpu, w), four(qx_bitmap_pixelconvert16to32, w));
    EXPECT_EQ(three(qx_bitmap_pixelconvertyuv16to24cpu, w), three(qx_bitmap_pixelconvertyuv16to24, w));
  }
}

// The largest distance, channel by channel, between what the conversion
// gives and what the real-valued formula wants, over all 2^24 triples.
typedef void (*conversion)(int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*);
template <class Want>
std::vector<double> worst(conversion f, Want want) {
  std::vector<double> w(3, 0.0);
  for (int32_t a = 0; a < 256; ++a)
    for (int32_t b = 0; b < 256; ++b)
      for (int32_t c = 0; c < 256; ++c) {
        int32_t got[3];
        double exact[3];
        f(a, b, c, &got[0], &got[1], &got[2]);
        want(a, b, c, exact);
        for (int k = 0; k < 3; ++k) w[k] = std::max(w[k], std::fabs(got[k] - exact[k]));
      }
  return w;
}

// The integer forms stay within one step of BT.601 with the video-range
// offsets (Y 16..235 and chroma 16..240 over 219 and 224 levels) for every
// colour, which also keeps them inside those ranges.
TEST(qx_bitmapformat, yuv_follows_bt601_for_every_colour) {
  std::vector<double> w = worst(qx_bitmap_pixelconvertrgbtoyuv, [](int32_t r, int32_t g, int32_t b, double* out) {
    const double ey = 0.299 * r + 0.587 * g + 0.114 * b;
    out[0] = 16 + 219 * ey / 255;
    // The divisor 1.772 is 2 * (1 - 0.114), which scales the difference to -0.5..0.5. Pure blue:
    // ey = 29.07, the quotient is 0.5, and U = 128 + 112 = 240.
    out[1] = 128 + 224 * (b - ey) / (255 * 1.772);
    out[2] = 128 + 224 * (r - ey) / (255 * 1.402);
  });
  // A strict bound of one step admits truncation as well as rounding.
  for (double d : w) EXPECT_LT(d, 1.0);
  // The extremes of each range are reached exactly.
  EXPECT_EQ(yuv(0, 0, 0)[0], 16);
  EXPECT_EQ(yuv(255, 255, 255)[0], 235);
  EXPECT_EQ(yuv(255, 255, 0)[1], 16);
  EXPECT_EQ(yuv(0, 0, 255)[1], 240);
  EXPECT_EQ(yuv(0, 255, 255)[2], 16);
}

TEST(qx_bitmapformat, rgb_from_yuv_follows_bt601_for_every_triple) {
  std::vector<double> w = worst(qx_bitmap_pixelconvertyuvtorgb, [](int32_t y, int32_t u, int32_t v, double* out) {
    const double l = 255.0 * (y - 16) / 219, cb = 255.0 * (u - 128) / 224, cr = 255.0 * (v - 128) / 224;
    // Many triples lie outside RGB, so the expected value needs the clamp too: (0, 0, 0) gives a
    // red of about -223 before it.
    out[0] = clamp(l + 1.402 * cr);
    // Green follows from solving the luma equation for it, hence the division by its weight 0.587.
    out[1] = clamp(l - 1.772 * 0.114 / 0.587 * cb - 1.402 * 0.299 / 0.587 * cr);
    out[2] = clamp(l + 1.772 * cb);
  });
  for (double d : w) EXPECT_LT(d, 1.0);
}

// Every 16-bit word expanded, and a grid of colours packed, by the engine
// and by Python from the bit layouts; the outputs must match line for line.
TEST(qx_bitmapformat, packings_and_expansions_match_a_python_reference) {
  std::ostringstream in, engine;
  std::vector<int32_t> levels;
  for (int32_t c = 0; c < 256; c += 5) levels.push_back(c);
  levels.push_back(255);
  for (int32_t w = 0; w < 65536; ++w) {
    in << w << "\n";
    int32_t r, g, b, a;
    qx_bitmap_pixelconvert16to24(w, &r, &g, &b);
    engine << r << ' ' << g << ' ' << b << ' ' << qx_bitmap_pixelconvert16to15(w) << ' '
           << qx_bitmap_pixelconvert15to16(w & 0x7FFF);
    qx_bitmap_pixelconvert16to32(w, &a, &r, &g, &b);
    engine << ' ' << a << ' ' << r << ' ' << g << ' ' << b;
    // The script tests the same limit; the three extra columns must appear on both sides or the
    // lines differ.
    if (w < 256) {
      qx_bitmap_pixelconvert8to24(w, &r, &g, &b);
      engine << ' ' << r << ' ' << g << ' ' << b;
    }
    engine << "\n";
  }
  for (int32_t r : levels)
    for (int32_t g : levels)
      for (int32_t b : levels) {
        in << r << ' ' << g << ' ' << b << "\n";
        // Alpha is derived from red and green so the script can recompute it from three numbers:
        // 200 + 100 gives 300 & 255 = 44.
        engine << qx_bitmap_pixelconvert24to16(r, g, b) << ' ' << qx_bitmap_pixelconvert24to8(r, g, b) << ' '
               << qx_bitmap_pixelconvert32to16((r + g) & 255, r, g, b) << "\n";
      }
  // The number of fields selects the case: one is a word, three are a colour. Fields are joined by
  // single spaces because the comparison is textual.
  static const char kScript[] = R"PY(
import sys
out = []
for line in sys.stdin:
    f = [int(x) for x in line.split()]
    if len(f) == 1:
        w = f[0]
        # RGB565: 5 bits red at 11, 6 bits green at 5, 5 bits blue at 0,
        # widened by a shift into the top of a byte.
        r5, g6, b5 = (w >> 11) & 31, (w >> 5) & 63, w & 31
        row = [r5 * 8, g6 * 4, b5 * 8]
        # 15-bit: same red and blue, green one bit shorter.
        row.append(r5 * 1024 + (g6 // 2) * 32 + b5)
        w15 = w & 0x7FFF
        row.append(((w15 >> 10) & 31) * 2048 + ((w15 >> 5) & 31) * 64 + (w15 & 31))
        # ARGB 4:4:4:4: four nibbles, each to the top of a byte.
        row += [((w >> s) & 15) * 16 for s in (12, 8, 4, 0)]
        if w < 256:
            # RGB 3:3:2.
            row += [(w >> 5) * 32, ((w >> 2) & 7) * 32, (w & 3) * 64]
    else:
        r, g, b = f
        row = [(r // 8) * 2048 + (g // 4) * 32 + b // 8,
               (r // 32) * 32 + (g // 32) * 4 + b // 64,
               (((r + g) & 255) // 16) * 4096 + (r // 16) * 256 + (g // 16) * 16 + b // 16]
    out.append(" ".join(str(x) for x in row))
sys.stdout.write("\n".join(out) + "\n")
)PY";
  bool ok = false;
  std::string reference = qx_test_python(kScript, in.str(), &ok);
  ASSERT_TRUE(ok) << reference;
  std::istringstream want(reference), got(engine.str());
  std::string w, g;
  int32_t line = 0, differ = 0;
  while (std::getline(want, w)) {
    // Once the engine's text runs out, g is empty, so surplus Python lines count as differences.
    std::getline(got, g);
    // The count rises only on a mismatch, and just the first five are printed. For the first 65536
    // lines the line number is the word itself.
    if (w != g && differ++ < 5) ADD_FAILURE() << "line " << line << ": python " << w << ", engine " << g;
    ++line;
  }
  EXPECT_EQ(differ, 0);
  // The loop follows Python's output, so a reference cut short could match throughout; the line
  // count catches that.
  EXPECT_EQ(line, 65536 + static_cast<int32_t>(levels.size() * levels.size() * levels.size()));
}

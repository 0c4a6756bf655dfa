// Helpers of the drawing suites: pictures of random pixels and palettes,
// and a batch of drawing cases checked against the plain Python reference
// (qx_draw_reference.py), which is written from the modes' formulas alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_python.h"

// A raw picture of random pixels. Its palette has random entries with
// alphas around the keying edge (0, 127, 128, 255 and others) and two equal
// entries, 3 and 7, so that the nearest-entry search meets a tie.
inline qx_tbitmap* qx_test_drawpicture(int32_t sizex, int32_t sizey, int32_t bitpixel, std::mt19937& rng) {
  qx_tbitmap* b = qx_bitmap_create("draw", sizex, sizey, bitpixel);
  static const uint8_t alphas[] = {0, 127, 128, 255, 255, 200, 64, 255};
  for (int32_t i = 0; i < b->size; ++i) b->picture[i] = static_cast<uint8_t>(rng());
  if (bitpixel == 32)
    for (int32_t i = 0; i < b->size; i += 4) b->picture[i] = alphas[rng() % 8];
  for (int32_t i = 0; i < 256; ++i)
    qx_bitmap_setpalette(b, i, alphas[rng() % 8], static_cast<int32_t>(rng() & 255), static_cast<int32_t>(rng() & 255),
                         static_cast<int32_t>(rng() & 255));
  int32_t a, r, g, bl;
  qx_bitmap_getpalette(b, 3, &a, &r, &g, &bl);
  qx_bitmap_setpalette(b, 7, a, r, g, bl);
  return b;
}

// The depths every drawing operation is tried at.
inline constexpr int32_t qx_test_drawdepths[] = {8, 16, 24, 32};

// Factor sets for the drawing tables: unity, the raise at 193, halves,
// out-of-range values.
inline const std::vector<int32_t> qx_test_drawfactors[] = {
    {255, 255, 255, 255}, {192, 193, 128, 300}, {-5, 64, 255, 200}, {128, 0, 256, 192}};

// The arguments v followed by the mode and the four factors.
inline std::vector<int32_t> qx_test_withmode(std::vector<int32_t> v, int32_t mode, const std::vector<int32_t>& f) {
  v.push_back(mode);
  v.insert(v.end(), f.begin(), f.end());
  return v;
}

// Random coordinates and sizes for rectangles: mostly around a picture of
// about span pixels, sometimes at the ends of the 32-bit range; sizes also
// negative.
inline int32_t qx_test_wildcoord(std::mt19937& rng, int32_t span) {
  switch (rng() % 8) {
    case 0: return INT32_MIN + static_cast<int32_t>(rng() % 4);
    case 1: return INT32_MAX - static_cast<int32_t>(rng() % 4);
    default: return static_cast<int32_t>(rng() % static_cast<uint32_t>(3 * span)) - span;
  }
}
inline int32_t qx_test_wildsize(std::mt19937& rng, int32_t span) {
  switch (rng() % 8) {
    case 0: return INT32_MAX - static_cast<int32_t>(rng() % 4);
    case 1: return -static_cast<int32_t>(rng() % 5);
    default: return static_cast<int32_t>(rng() % static_cast<uint32_t>(2 * span));
  }
}

inline std::string qx_test_hex(const uint8_t* p, int32_t n) {
  std::string s;
  char h[3];
  for (int32_t i = 0; i < n; ++i) std::snprintf(h, sizeof h, "%02x", p[i]), s += h;
  return s;
}
inline std::string qx_test_picturehex(const qx_tbitmap* b) { return qx_test_hex(b->picture, b->size); }

// A batch of drawing cases: each is recorded with the state before the
// operation, the operation runs at once, and check() runs the reference
// over the batch and compares every destination picture.
class qx_test_drawbatch {
 public:
  // Records the case, then runs draw(). Arguments are those after the
  // bitmaps, in order (floats written exactly, as float32).
  void add(const std::string& label, const char* op, qx_tbitmap* dst, qx_tbitmap* src, const std::vector<double>& args,
           const std::function<void()>& draw) {
    std::ostringstream c;
    c << "{\"op\":\"" << op << "\",\"dst\":" << json(dst);
    if (src == dst) c << ",\"same\":true";
    else if (src) c << ",\"src\":" << json(src);
    c << ",\"args\":[";
    for (size_t i = 0; i < args.size(); ++i) {
      char v[40];
      double a = args[i];
      if (a == static_cast<double>(static_cast<int64_t>(a))) std::snprintf(v, sizeof v, "%lld", static_cast<long long>(a));
      else std::snprintf(v, sizeof v, "%.9g", a);
      c << (i ? "," : "") << v;
    }
    c << "]}\n";
    input_ += c.str();
    draw();
    labels_.push_back(label);
    got_.push_back(qx_test_picturehex(dst));
  }
  void check() {
    std::ifstream f(qx_test_sourcepath("support/qx_draw_reference.py"));
    std::stringstream script;
    script << f.rdbuf();
    bool ok = false;
    std::string out = qx_test_python(script.str(), input_, &ok);
    ASSERT_TRUE(ok) << out;
    std::istringstream lines(out);
    std::string want;
    size_t i = 0, bad = 0;
    for (; std::getline(lines, want) && i < got_.size(); ++i)
      if (want != got_[i] && ++bad <= 10) ADD_FAILURE() << labels_[i] << "\n  want " << want << "\n  got  " << got_[i];
    EXPECT_EQ(i, got_.size()) << "the reference answered fewer cases";
    EXPECT_EQ(bad, 0u) << "cases unlike the reference, of " << got_.size();
  }
  size_t size() const { return got_.size(); }

 private:
  static std::string json(const qx_tbitmap* b) {
    std::ostringstream s;
    s << "{\"w\":" << b->sizex << ",\"h\":" << b->sizey << ",\"bpp\":" << b->bitpixel << ",\"pix\":\""
      << qx_test_picturehex(b) << "\",\"pal\":\"" << qx_test_hex(b->palette, QX_BITMAP_PALETTESIZE) << "\"}";
    return s.str();
  }
  std::string input_;
  std::vector<std::string> labels_, got_;
};

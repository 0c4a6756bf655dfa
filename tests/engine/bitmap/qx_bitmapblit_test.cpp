// The rectangle blit: every (mode, destination depth, source depth) with
// clipped rectangles and factor sets against the plain reference; the
// edge cases worked by hand; the fast paths against the plain formula; and
// random rectangles (run under the address sanitizer by scripts/test.sh).
#include "qx_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "qx_bitmapblend.h"
#include "qx_bitmapdraw.h"
#include "qx_test_bitmap.h"
#include "qx_test_draw.h"

namespace {


const auto& kFactors = qx_test_drawfactors;

void blit(qx_test_drawbatch& batch, const std::string& label, qx_tbitmap* d, qx_tbitmap* s,
          const std::vector<int32_t>& a) {
  std::vector<double> args(a.begin(), a.end());
  batch.add(label, "blit", d, s, args, [&] {
    qx_bitmap_drawbitmapblock(d, a[0], a[1], a[2], a[3], a[4], a[5], s, a[6], a[7], a[8], a[9], a[10]);
  });
}


// A w x 1 picture of the depth whose pixels hold the colours (a, r, g, b).
qx_tbitmap* row(int32_t bitpixel, const std::vector<std::vector<int32_t>>& colours) {
  qx_tbitmap* b = qx_bitmap_create("row", static_cast<int32_t>(colours.size()), 1, bitpixel);
  for (size_t i = 0; i < colours.size(); ++i) {
    const auto& c = colours[i];
    qx_bitmap_drawpixel(b, static_cast<int32_t>(i), 0, c[0], c[1], c[2], c[3], 0, 255, 255, 255, 255);
  }
  return b;
}

}  // namespace

TEST(qx_bitmapblit, every_mode_and_depth_pair_matches_the_reference) {
  qx_test_heap heap;
  std::mt19937 rng(15);
  qx_test_drawbatch batch;
  // Cut on the left and at the bottom; a source start cut on the left and a
  // rectangle past both bitmaps; one wholly inside with an odd source start.
  const std::vector<int32_t> rects[] = {{-1, 1, 0, 1, 5, 4}, {2, 0, -1, 0, 9, 9}, {1, 1, 1, 2, 3, 2}};
  for (int32_t mode = 0; mode < 10; ++mode)
    for (int32_t dd : qx_test_drawdepths)
      for (int32_t sd : qx_test_drawdepths)
        for (int32_t r = 0; r < 3; ++r) {
          qx_tbitmap* d = qx_test_drawpicture(6, 5, dd, rng);
          qx_tbitmap* s = qx_test_drawpicture(5, 4, sd, rng);
          blit(batch, "mode " + std::to_string(mode) + " " + std::to_string(dd) + "<-" + std::to_string(sd) +
                          " rect " + std::to_string(r),
               d, s, qx_test_withmode(rects[r], mode, kFactors[(mode + r + sd / 8) % 4]));
          qx_bitmap_free(d);
          qx_bitmap_free(s);
        }
  // Within one bitmap, overlapping both ways: later pixels read what the
  // blit wrote before them.
  for (int32_t depth : qx_test_drawdepths)
    for (int32_t mode : {0, 2, 8}) {
      qx_tbitmap* b = qx_test_drawpicture(7, 6, depth, rng);
      blit(batch, "self down-right " + std::to_string(depth), b, b, qx_test_withmode({1, 1, 0, 0, 6, 5}, mode, kFactors[0]));
      blit(batch, "self up-left " + std::to_string(depth), b, b, qx_test_withmode({0, 0, 1, 1, 6, 5}, mode, kFactors[1]));
      qx_bitmap_free(b);
    }
  // Rejected calls: unknown modes, empty and negative sizes, a source start
  // on the source's edge, a rectangle outside the destination.
  for (const auto& a : std::vector<std::vector<int32_t>>{qx_test_withmode({0, 0, 0, 0, 3, 3}, 10, kFactors[0]),
                                                          qx_test_withmode({0, 0, 0, 0, 3, 3}, -1, kFactors[0]),
                                                          qx_test_withmode({0, 0, 0, 0, 0, 3}, 0, kFactors[0]),
                                                          qx_test_withmode({3, 3, 0, 0, -2, -2}, 0, kFactors[0]),
                                                          qx_test_withmode({0, 0, 5, 0, 9, 9}, 0, kFactors[0]),
                                                          qx_test_withmode({0, 0, 0, 4, 9, 9}, 0, kFactors[0]),
                                                          qx_test_withmode({6, 0, 0, 0, 9, 9}, 0, kFactors[0]),
                                                          qx_test_withmode({-5, 0, 0, 0, 5, 9}, 0, kFactors[0])}) {
    qx_tbitmap* d = qx_test_drawpicture(6, 5, 16, rng);
    qx_tbitmap* s = qx_test_drawpicture(5, 4, 32, rng);
    std::string before = qx_test_picturehex(d);
    blit(batch, "rejected mode " + std::to_string(a[6]), d, s, a);
    EXPECT_EQ(qx_test_picturehex(d), before) << "mode " << a[6] << " w " << a[4] << " sx " << a[2];
    qx_bitmap_free(d);
    qx_bitmap_free(s);
  }
  batch.check();
}

// Edge cases worked by hand.
TEST(qx_bitmapblit, edge_cases_by_hand) {
  qx_test_heap heap;
  struct want {
    const char* what;
    int32_t dd, sd;
    std::vector<int32_t> dst, src;  // one pixel each, (a, r, g, b)
    int32_t mode;
    std::vector<int32_t> f, result;
  };
  const want cases[] = {
      {"factor 192 modulates by 192/256", 32, 32, {0, 0, 0, 0}, {200, 200, 200, 200}, 1, {192, 192, 192, 192}, {150, 150, 150, 150}},
      {"factor 193 by 194/256", 32, 32, {0, 0, 0, 0}, {200, 200, 200, 200}, 1, {193, 193, 193, 193}, {151, 151, 151, 151}},
      {"factor 255 and above by 256/256", 32, 32, {0, 0, 0, 0}, {200, 200, 200, 200}, 1, {255, 999, 255, 256}, {200, 200, 200, 200}},
      {"negative factors count 0", 32, 32, {9, 9, 9, 9}, {200, 200, 200, 200}, 1, {-1, -9, -255, -256}, {0, 0, 0, 0}},
      {"mode 9 of an opaque source with fa 255 is the modulated source", 24, 24, {255, 10, 20, 30}, {255, 200, 100, 50}, 9, {255, 128, 255, 0}, {255, 100, 100, 0}},
      {"mode 8 of an opaque source one step short", 24, 24, {255, 10, 20, 30}, {255, 200, 100, 50}, 8, {255, 255, 255, 255}, {255, 199, 99, 49}},
      {"mode 8 of an opaque 16-bit source one step short", 16, 16, {255, 0, 0, 0}, {255, 248, 252, 248}, 8, {255, 255, 255, 255}, {255, 240, 248, 240}},
      {"mode 6 draws alpha 128", 32, 32, {1, 2, 3, 4}, {128, 50, 60, 70}, 6, {0, 0, 0, 0}, {128, 50, 60, 70}},
      {"mode 6 skips alpha 127", 32, 32, {1, 2, 3, 4}, {127, 50, 60, 70}, 6, {255, 255, 255, 255}, {1, 2, 3, 4}},
      {"mode 7 skips alpha 127", 32, 32, {1, 2, 3, 4}, {127, 50, 60, 70}, 7, {255, 255, 255, 255}, {1, 2, 3, 4}},
      {"mode 0 of alpha 0 into 16 bits copies the colour", 16, 32, {255, 0, 0, 0}, {0, 255, 0, 0}, 0, {0, 0, 0, 0}, {255, 248, 0, 0}},
      {"mode 0 of alpha 0 into 32 bits copies alpha 0", 32, 32, {255, 9, 9, 9}, {0, 255, 0, 0}, 0, {0, 0, 0, 0}, {0, 255, 0, 0}},
      {"a 16-bit source gives alpha 255", 32, 16, {0, 0, 0, 0}, {0, 255, 255, 255}, 0, {0, 0, 0, 0}, {255, 248, 252, 248}},
      {"mode 2 of 0xFFFF over black stays white", 16, 16, {255, 0, 0, 0}, {255, 255, 255, 255}, 2, {255, 255, 255, 255}, {255, 248, 252, 248}},
      {"mode 8, sa 0 over da 255: colour kept, alpha 127", 32, 32, {255, 10, 20, 30}, {0, 200, 200, 200}, 8, {255, 255, 255, 255}, {127, 10, 20, 30}},
      {"mode 5, da 200, sa 255, fa 255: alpha 0", 32, 32, {200, 100, 100, 100}, {255, 0, 0, 0}, 5, {255, 255, 255, 255}, {0, 100, 100, 100}},
      {"mode 5, da 200, sa 100, fa 128: alpha 150", 32, 32, {200, 100, 100, 100}, {100, 0, 0, 0}, 5, {128, 255, 255, 255}, {150, 100, 100, 100}},
  };
  for (const want& c : cases) {
    qx_tbitmap* d = row(c.dd, {c.dst});
    qx_tbitmap* s = row(c.sd, {c.src});
    qx_bitmap_drawbitmapblock(d, 0, 0, 0, 0, 1, 1, s, c.mode, c.f[0], c.f[1], c.f[2], c.f[3]);
    EXPECT_EQ(qx_test_argb(d, 0, 0), c.result) << c.what;
    qx_bitmap_free(d);
    qx_bitmap_free(s);
  }

  // White into 16 bits is 0xFFFF.
  qx_tbitmap* d = qx_bitmap_create("d", 1, 1, 16);
  qx_tbitmap* s = row(24, {{255, 255, 255, 255}});
  qx_bitmap_drawbitmapblock(d, 0, 0, 0, 0, 1, 1, s, 0, 255, 255, 255, 255);
  EXPECT_EQ(qx_rd16(d->picture), 0xFFFF);
  qx_bitmap_free(d);
  qx_bitmap_free(s);

  // 8 bits to 8 bits with equal entries 3 and 7: index 7 becomes 3.
  d = qx_bitmap_create("d", 1, 1, 8);
  s = qx_bitmap_create("s", 1, 1, 8);
  for (qx_tbitmap* b : {d, s}) qx_bitmap_setpalette(b, 3, 255, 1, 2, 3), qx_bitmap_setpalette(b, 7, 255, 1, 2, 3);
  s->picture[0] = 7;
  qx_bitmap_drawbitmapblock(d, 0, 0, 0, 0, 1, 1, s, 0, 255, 255, 255, 255);
  EXPECT_EQ(d->picture[0], 3);
  qx_bitmap_free(d);
  qx_bitmap_free(s);
}

TEST(qx_bitmapblit, clipping_moves_the_other_start) {
  qx_test_heap heap;
  // A 20 x 1 source whose pixel i holds red i; a 30 x 1 destination.
  qx_tbitmap* s = qx_bitmap_create("s", 20, 1, 24);
  for (int32_t i = 0; i < 20; ++i) s->picture[3 * i] = static_cast<uint8_t>(i + 1);
  struct cut {
    int32_t x, sx, w;
    std::vector<int32_t> reds;  // destination columns 0..7
  } cuts[] = {
      {-5, 0, 20, {6, 7, 8, 9, 10, 11, 12, 13}},  // five source columns skipped, drawn from column 0
      {0, -5, 20, {0, 0, 0, 0, 0, 1, 2, 3}},      // drawn from column 5
      {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0, 0, -4, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0, 20, 9, {0, 0, 0, 0, 0, 0, 0, 0}},       // sx = source sizex
  };
  for (const cut& c : cuts) {
    qx_tbitmap* d = qx_bitmap_create("d", 30, 1, 24);
    qx_bitmap_drawbitmapblock(d, c.x, 0, c.sx, 0, c.w, 1, s, 0, 255, 255, 255, 255);
    std::vector<int32_t> reds;
    for (int32_t i = 0; i < 8; ++i) reds.push_back(d->picture[3 * i]);
    EXPECT_EQ(reds, c.reds) << "x " << c.x << " sx " << c.sx << " w " << c.w;
    if (c.x == -5) {
      EXPECT_EQ(d->picture[3 * 14], 20) << "15 columns drawn";
      EXPECT_EQ(d->picture[3 * 15], 0);
    }
    qx_bitmap_free(d);
  }
  qx_bitmap_free(s);
}

TEST(qx_bitmapblit, unpacks_both_and_skips_what_it_cannot_read) {
  qx_test_heap heap;
  std::mt19937 rng(3);
  qx_tbitmap* d = qx_test_drawpicture(8, 8, 16, rng);
  qx_tbitmap* s = qx_test_drawpicture(8, 8, 16, rng);
  qx_tbitmap* want = qx_bitmap_copy(d);
  qx_bitmap_drawbitmapblock(want, 0, 0, 0, 0, 8, 8, s, 2, 255, 255, 255, 255);
  qx_bitmap_crunch(d, 3);
  qx_bitmap_crunch(s, 1);
  qx_bitmap_drawbitmapblock(d, 0, 0, 0, 0, 8, 8, s, 2, 255, 255, 255, 255);
  EXPECT_EQ(d->crunch, 0);
  EXPECT_EQ(s->crunch, 0);
  EXPECT_EQ(qx_test_picturehex(d), qx_test_picturehex(want));
  // An unknown mode draws nothing but still unpacks.
  qx_bitmap_crunch(s, 1);
  qx_bitmap_drawbitmapblock(d, 0, 0, 0, 0, 8, 8, s, 10, 255, 255, 255, 255);
  EXPECT_EQ(s->crunch, 0);
  // A record whose picture is shorter than its size says, or of a depth no
  // picture has, is not drawn from or into.
  std::string before = qx_test_picturehex(d);
  s->size -= 1;
  qx_bitmap_drawbitmapblock(d, 0, 0, 0, 0, 8, 8, s, 0, 255, 255, 255, 255);
  s->size += 1;
  s->bitpixel = 12;
  qx_bitmap_drawbitmapblock(d, 0, 0, 0, 0, 8, 8, s, 0, 255, 255, 255, 255);
  s->bitpixel = 16;
  EXPECT_EQ(qx_test_picturehex(d), before);
  qx_bitmap_drawbitmapblock(nullptr, 0, 0, 0, 0, 8, 8, s, 0, 255, 255, 255, 255);
  qx_bitmap_drawbitmapblock(d, 0, 0, 0, 0, 8, 8, nullptr, 0, 255, 255, 255, 255);
  EXPECT_EQ(qx_test_picturehex(d), before);
  for (qx_tbitmap* b : {d, s, want}) qx_bitmap_free(b);
}

// Row copies, the 8-bit source memo and lookups, the SIMD blends and fills
// against the plain per-pixel formula, on random pictures, for the blit (in
// small rectangles and large ones), the zoom, the box, the text (glyphs
// from the source as a font sheet) and the mirrors and shift.
TEST(qx_bitmapblit, fast_paths_equal_the_plain_formula) {
  qx_test_heap heap;
  std::mt19937 rng(2024);
  qx_twbfont font{nullptr, 3, 2, 0, {}};
  for (auto& w : font.width) w = 3;
  qx_twbfont* fonts = &font;
  int32_t count = 1;
  qx_bitmap_setfonttable(&fonts, &count);
  for (int32_t round = 0; round < 3; ++round)
    for (int32_t mode = 0; mode < 10; ++mode)
      for (int32_t dd : qx_test_drawdepths)
        for (int32_t sd : qx_test_drawdepths) {
          qx_tbitmap* d0 = qx_test_drawpicture(53, 37, dd, rng);
          qx_tbitmap* s = qx_test_drawpicture(45, 40, sd, rng);
          qx_tbitmap* d1 = qx_bitmap_copy(d0);
          font.bitmap = s;
          const auto& f = kFactors[rng() % 4];
          int32_t x = static_cast<int32_t>(rng() % 20) - 5, y = static_cast<int32_t>(rng() % 10) - 3;
          int32_t zw = 5 + static_cast<int32_t>(rng() % 60), zh = 3 + static_cast<int32_t>(rng() % 50);
          for (bool fast : {true, false}) {
            qx_tbitmap* d = fast ? d0 : d1;
            qx_bitmapblend::setfast(fast);
            qx_bitmap_drawbitmapblock(d, x, y, 1, 2, 40, 30, s, mode, f[0], f[1], f[2], f[3]);
            qx_bitmap_drawbitmapblock(d, y, x, 3, 1, 9, 7, s, mode, f[0], f[1], f[2], f[3]);
            qx_bitmap_drawbitmapzoom(d, y, x, zw, zh, 2, 1, 25, 17, s, mode, f[0], f[1], f[2], f[3]);
            qx_bitmap_drawbox(d, x + 3, y + 2, 31, 15, 200, 40, 250, 90, mode, f[0], f[1], f[2], f[3]);
            qx_bitmap_drawbox(d, x, y, 33, 21, 128, 255, 0, 128, mode, 255, 255, 255, 255);
            qx_bitmap_drawtext(d, x, y + 5, "Fast, plain: \x7F\x80 #%&", 0, mode, f[0], f[1], f[2], f[3]);
            if (dd == sd) qx_bitmap_drawbitmapblock(d, 2, 1, 0, 0, 40, 30, d, mode, f[0], f[1], f[2], f[3]);
            if (mode == 0) qx_bitmap_vflip(d), qx_bitmap_hflip(d), qx_bitmap_shift(d, x, y);
          }
          qx_bitmapblend::setfast(true);
          EXPECT_EQ(qx_test_picturehex(d0), qx_test_picturehex(d1)) << "mode " << mode << " " << dd << "<-" << sd;
          for (qx_tbitmap* b : {d0, d1, s}) qx_bitmap_free(b);
        }
  qx_bitmap_setfonttable(nullptr, nullptr);
}

// Every fast path against the plain path under every rule that reaches it:
// the bitmap blit, the solid box and line, the bitmap zoom, and the screen's
// blit and zoom (rule screen, into RGB565), in every mode and depth pair, at
// sizes on both sides of each threshold that selects a fast path: the
// lookup of 8-bit sources from 1,024 pixels on, the eight-pixel steps of the
// lookups and SIMD blends, the zoom's column table of 4,096 entries. 8-bit
// sources come with a palette keyed in places and with an opaque one.
TEST(qx_bitmapblit, every_fast_path_equals_the_plain_path_under_every_rule) {
  using qx_bitmapblend::rule;
  qx_test_heap heap;
  std::mt19937 rng(1024);
  typedef std::function<void(qx_tbitmap*, qx_tbitmap*, int32_t, int32_t, int32_t, const std::vector<int32_t>&)> draw;
  auto blitas = [](rule how) {
    return [how](qx_tbitmap* d, qx_tbitmap* s, int32_t w, int32_t h, int32_t mode, const std::vector<int32_t>& f) {
      qx_bitmap_blitrule(d, 1, 1, 0, 0, w, h, s, mode, f[0], f[1], f[2], f[3], how, nullptr);
    };
  };
  // The same through a memo kept over the call, as text and other runs of
  // small blits keep one: small rectangles take the table path too.
  auto keptas = [](rule how) {
    return [how](qx_tbitmap* d, qx_tbitmap* s, int32_t w, int32_t h, int32_t mode, const std::vector<int32_t>& f) {
      qx_bitmapblend::memo m;
      qx_bitmap_blitrule(d, 1, 1, 0, 0, w, h, s, mode, f[0], f[1], f[2], f[3], how, &m);
    };
  };
  // Zooms to w x h from a source of about half the width (so columns and
  // rows repeat) and from one twice as high (so rows are skipped).
  auto zoomas = [](rule how) {
    return [how](qx_tbitmap* d, qx_tbitmap* s, int32_t w, int32_t h, int32_t mode, const std::vector<int32_t>& f) {
      using qx_bitmapblend::factor;
      const int32_t k[4] = {factor(f[0]), factor(f[1]), factor(f[2]), factor(f[3])};
      qx_bitmap_zoomclipped(d, 1, 1, w, h, s, 0, 0, static_cast<int64_t>(s->sizex) * 4096 / w,
                            static_cast<int64_t>(s->sizey) * 4096 / h, mode, k, how);
    };
  };
  auto boxes = [](qx_tbitmap* d, qx_tbitmap*, int32_t w, int32_t h, int32_t mode, const std::vector<int32_t>& f) {
    qx_bitmap_drawbox(d, 1, 1, w, h, 200, 40, 250, 90, mode, f[0], f[1], f[2], f[3]);
    qx_bitmap_drawbox(d, 0, 1, w, h, 128, 300, -4, 128, mode, f[0], f[1], f[2], f[3]);
    qx_bitmap_drawline(d, 0.5f, 1.f, static_cast<float>(w), static_cast<float>(h), 255, 90, 10, 200, mode, f[0], f[1],
                       f[2], f[3]);
  };
  struct sizes {
    int32_t w, h, sw, sh;  // drawn, and the source
  };
  const std::vector<sizes> blits = {{7, 1, 7, 1},     {8, 1, 8, 1},     {9, 1, 9, 1},     {17, 3, 17, 3},
                                    {31, 32, 31, 32}, {32, 32, 32, 32}, {1023, 1, 1023, 1}, {1024, 1, 1024, 1}};
  // Glyph-sized rectangles: rows of up to 8 and up to 16 pixels, heights
  // that are and are not whole steps of rows.
  const std::vector<sizes> small = {{8, 12, 8, 12}, {5, 7, 5, 7}, {16, 5, 16, 5}, {9, 2, 9, 2}, {17, 3, 17, 3},
                                    {33, 2, 33, 2}};
  const std::vector<sizes> zooms = {{7, 3, 4, 6}, {8, 3, 4, 6}, {9, 3, 5, 6}, {4096, 2, 2049, 4}, {4097, 2, 2049, 4}};
  const std::vector<sizes> solids = {{7, 2, 1, 1}, {8, 2, 1, 1}, {9, 2, 1, 1}, {33, 5, 1, 1}};
  struct way {
    const char* name;
    draw run;
    const std::vector<sizes>* at;
    bool screen;  // RGB565 destinations only
    bool source;  // draws from the source picture
  };
  const way ways[] = {{"blit", blitas(qx_bitmapblend::blit), &blits, false, true},
                      {"solid", boxes, &solids, false, false},
                      {"zoom", zoomas(qx_bitmapblend::zoom), &zooms, false, true},
                      {"screen blit", blitas(qx_bitmapblend::screen), &blits, true, true},
                      {"blit with a kept memo", keptas(qx_bitmapblend::blit), &small, false, true},
                      {"screen blit with a kept memo", keptas(qx_bitmapblend::screen), &small, true, true},
                      {"screen zoom", zoomas(qx_bitmapblend::screen), &zooms, true, true}};
  for (const way& w : ways)
    for (const sizes& z : *w.at)
      for (int32_t mode = 0; mode < 10; ++mode)
        for (int32_t dd : qx_test_drawdepths) {
          if (w.screen && dd != 16) continue;
          for (int32_t sd : qx_test_drawdepths)
            for (bool opaque : {false, true}) {
              if ((opaque && sd != 8) || (!w.source && (sd != 8 || opaque))) continue;
              qx_tbitmap* d0 = qx_test_drawpicture(z.w + 3, z.h + 2, dd, rng);
              qx_tbitmap* s = qx_test_drawpicture(z.sw, z.sh, sd, rng);
              if (opaque)
                for (int32_t i = 0; i < 256; ++i) s->palette[4 * i] = 255;
              qx_tbitmap* d1 = qx_bitmap_copy(d0);
              const auto& f = kFactors[rng() % 4];
              qx_bitmapblend::setfast(true);
              w.run(d0, s, z.w, z.h, mode, f);
              qx_bitmapblend::setfast(false);
              w.run(d1, s, z.w, z.h, mode, f);
              qx_bitmapblend::setfast(true);
              const int64_t at = std::mismatch(d0->picture, d0->picture + d0->size, d1->picture).first - d0->picture;
              const bool same = at == d0->size;
              for (qx_tbitmap* b : {d0, d1, s}) qx_bitmap_free(b);
              ASSERT_TRUE(same) << w.name << " " << z.w << " x " << z.h << " mode " << mode << " " << dd << "<-"
                                << sd << (opaque ? " opaque" : "") << ": byte " << at << " differs";
            }
        }
}

// Random rectangles, partly or wholly outside, of negative size, with wild
// origins and zoom factors, for every drawing operation: the results match
// the reference, and under the address sanitizer no access leaves a buffer.
TEST(qx_bitmapblit, random_rectangles_stay_inside_the_pictures) {
  qx_test_heap heap;
  std::mt19937 rng(77);
  auto coord = [&](int32_t span) { return qx_test_wildcoord(rng, span); };
  auto size = [&](int32_t span) { return qx_test_wildsize(rng, span); };
  qx_test_drawbatch batch;
  for (int32_t i = 0; i < 400; ++i) {
    // Pictures of one pixel up to a dozen, in every depth but 8 for the
    // destination most of the time (8-bit results cost the reference a
    // palette search per pixel).
    int32_t dd = rng() % 5 == 0 ? 8 : qx_test_drawdepths[1 + rng() % 3], sd = qx_test_drawdepths[rng() % 4];
    qx_tbitmap* d = qx_test_drawpicture(1 + static_cast<int32_t>(rng() % 12), 1 + static_cast<int32_t>(rng() % 12), dd, rng);
    qx_tbitmap* s = qx_test_drawpicture(1 + static_cast<int32_t>(rng() % 12), 1 + static_cast<int32_t>(rng() % 12), sd, rng);
    int32_t mode = static_cast<int32_t>(rng() % 11);
    const auto& f = kFactors[rng() % 4];
    std::vector<int32_t> a;
    switch (i % 3) {
      case 0:
        a = {coord(12), coord(12), coord(12), coord(12), size(12), size(12), mode, f[0], f[1], f[2], f[3]};
        blit(batch, "random blit " + std::to_string(i), d, s, a);
        break;
      case 1: {
        a = {coord(12), coord(12), size(20), size(20), coord(12), coord(12), size(20), size(20), mode,
             f[0], f[1], f[2], f[3]};
        std::vector<double> args(a.begin(), a.end());
        batch.add("random zoom " + std::to_string(i), "zoom", d, s, args, [&] {
          qx_bitmap_drawbitmapzoom(d, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], s, a[8], a[9], a[10], a[11],
                                   a[12]);
        });
        break;
      }
      default: {
        a = {coord(12), coord(12), size(12), size(12), 128, 90, 180, 250, mode, f[0], f[1], f[2], f[3]};
        std::vector<double> args(a.begin(), a.end());
        batch.add("random box " + std::to_string(i), "box", d, nullptr, args, [&] {
          qx_bitmap_drawbox(d, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12]);
        });
        break;
      }
    }
    qx_bitmap_free(d);
    qx_bitmap_free(s);
  }
  batch.check();
}

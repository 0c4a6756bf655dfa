// Operations built on the blit: the whole-bitmap blit, the brush line
// (against the reference, and its stamp count by hand), text in a font made
// here, the wrap-around shift and the two mirrors, and their copies when the
// heap fails.
#include "qx_bitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qx_test_bitmap.h"
#include "qx_test_draw.h"
#include "qx_test_memory.h"

namespace {

// The pixels of a picture of 16, 24 or 32 bits, one value per pixel.
std::vector<uint32_t> pixels(const qx_tbitmap* b) {
  std::vector<uint32_t> v;
  const int32_t n = b->bitpixel / 8;
  for (int32_t i = 0; i < b->sizex * b->sizey; ++i) {
    uint32_t p = 0;
    for (int32_t k = 0; k < n; ++k) p |= static_cast<uint32_t>(b->picture[i * n + k]) << (8 * k);
    v.push_back(p);
  }
  return v;
}

// A font made by the test: 3 x 2 cells, four per row of a 12 x 48 sheet;
// every pixel of the cell of character c holds index c - 32, whose palette
// entry is (255, c, 0, 0). Advances: 'A' 5, 'b' 4, '.' 2, others 3.
struct testfont {
  qx_twbfont fonts[2];
  qx_twbfont* table = fonts;
  int32_t count = 1;
  testfont() {
    qx_tbitmap* sheet = qx_bitmap_create("font", 12, 48, 8);
    for (int32_t c = 32; c < 128; ++c) {
      qx_bitmap_setpalette(sheet, c - 32, 255, c, 0, 0);
      int32_t cx = (c - 32) % 4 * 3, cy = (c - 32) / 4 * 2;
      for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) sheet->picture[(cy + y) * 12 + cx + x] = static_cast<uint8_t>(c - 32);
    }
    fonts[0] = {sheet, 3, 2, 1, {}};
    for (int32_t c = 0; c < 128; ++c) fonts[0].width[c] = 3;
    fonts[0].width['A'] = 5, fonts[0].width['b'] = 4, fonts[0].width['.'] = 2;
    fonts[1] = fonts[0];
    qx_bitmap_setfonttable(&table, &count);
  }
  ~testfont() {
    qx_bitmap_setfonttable(nullptr, nullptr);
    qx_bitmap_free(fonts[0].bitmap);
  }
};

// Red of row 0 of a 24-bit picture, column by column.
std::vector<int32_t> reds(const qx_tbitmap* b) {
  std::vector<int32_t> v;
  for (int32_t x = 0; x < b->sizex; ++x) v.push_back(b->picture[3 * x]);
  return v;
}

}  // namespace

TEST(qx_bitmapblitops, drawbitmap_is_the_blit_of_the_whole_source) {
  qx_test_heap heap;
  std::mt19937 rng(5);
  qx_tbitmap* s = qx_test_drawpicture(5, 4, 32, rng);
  qx_tbitmap* a = qx_test_drawpicture(9, 7, 16, rng);
  qx_tbitmap* b = qx_bitmap_copy(a);
  qx_bitmap_drawbitmap(a, -2, 4, s, 9, 200, 128, 255, 64);
  qx_bitmap_drawbitmapblock(b, -2, 4, 0, 0, 5, 4, s, 9, 200, 128, 255, 64);
  EXPECT_EQ(qx_test_picturehex(a), qx_test_picturehex(b));
  std::string before = qx_test_picturehex(a);
  qx_bitmap_drawbitmap(a, 0, 0, nullptr, 0, 255, 255, 255, 255);
  EXPECT_EQ(qx_test_picturehex(a), before);
  for (qx_tbitmap* p : {s, a, b}) qx_bitmap_free(p);
}

TEST(qx_bitmapblitops, brush_lines_match_the_reference) {
  qx_test_heap heap;
  std::mt19937 rng(144);
  qx_test_drawbatch batch;
  const std::vector<float> lines[] = {{3.5f, 2.0f, 20.0f, 14.5f}, {-6.0f, 9.0f, 30.0f, -4.0f}, {12.0f, 8.0f, 12.0f, 8.0f},
                                      {5.0f, 30.0f, 6.0f, 40.0f}, {25.0f, 1.0f, -3.0f, 1.5f}};
  for (const auto& l : lines)
    for (int32_t mode : {0, 2, 6, 8}) {
      qx_tbitmap* d = qx_test_drawpicture(22, 16, 24, rng);
      qx_tbitmap* brush = qx_test_drawpicture(3 + static_cast<int32_t>(rng() % 4), 2 + static_cast<int32_t>(rng() % 6),
                                              32, rng);
      std::vector<double> args(l.begin(), l.end());
      for (int32_t v : {mode, 255, 200, 128, 255}) args.push_back(v);
      batch.add("brush line mode " + std::to_string(mode), "brushline", d, brush, args, [&] {
        qx_bitmap_drawbitmapline(d, l[0], l[1], l[2], l[3], brush, mode, 255, 200, 128, 255);
      });
      qx_bitmap_free(d);
      qx_bitmap_free(brush);
    }
  batch.check();
}

TEST(qx_bitmapblitops, brush_line_stamps_by_hand) {
  qx_test_heap heap;
  // Each stamp of an all-ones brush adds 1 in mode 2, so the sum of the
  // picture counts the stamps: a length of 100 with an 8 x 16 brush gives
  // fastsqrt(10000) = 103.0625, 103 / 3 + 1 = 35 stamps.
  qx_tbitmap* d = qx_bitmap_create("d", 200, 60, 24);
  qx_tbitmap* brush = qx_bitmap_create("brush", 8, 16, 24);
  for (int32_t i = 0; i < brush->size; ++i) brush->picture[i] = 1;
  qx_bitmap_drawbitmapline(d, 20.0f, 20.0f, 120.0f, 20.0f, brush, 2, 255, 255, 255, 255);
  int32_t sum = 0;
  for (int32_t i = 0; i < d->size; i += 3) sum += d->picture[i];
  EXPECT_EQ(sum, 35 * 8 * 16);
  qx_bitmap_free(d);
  qx_bitmap_free(brush);

  // A 4 x 4 brush on a line of no length: one stamp at (8, 8).
  d = qx_bitmap_create("d", 16, 16, 24);
  brush = qx_bitmap_create("brush", 4, 4, 24);
  for (int32_t i = 0; i < brush->size; ++i) brush->picture[i] = 1;
  qx_bitmap_drawbitmapline(d, 10.0f, 10.0f, 10.0f, 10.0f, brush, 2, 255, 255, 255, 255);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      EXPECT_EQ(d->picture[3 * (y * 16 + x)], x >= 8 && x < 12 && y >= 8 && y < 12 ? 1 : 0) << x << ", " << y;
  qx_bitmap_drawbitmapline(d, 1.0f, 1.0f, 5.0f, 5.0f, nullptr, 2, 255, 255, 255, 255);
  qx_bitmap_free(d);
  qx_bitmap_free(brush);
}

TEST(qx_bitmapblitops, text_draws_cells_and_advances) {
  qx_test_heap heap;
  testfont font;
  qx_tbitmap* d = qx_bitmap_create("d", 16, 2, 24);
  // A, b and a line feed: the cells of A, b and '.', advancing by 5, 4, 2;
  // a byte above 127 is a '.' too.
  qx_bitmap_drawtext(d, 0, 0, "Ab\n\xC8", 0, 0, 255, 255, 255, 255);
  EXPECT_EQ(reds(d), (std::vector<int32_t>{'A', 'A', 'A', 0, 0, 'b', 'b', 'b', 0, '.', '.', '.', '.', '.', 0, 0}))
      << "the second '.' drawn at 11, over the first one's third column";
  // The cells of characters 32 and 127, from the sheet's first and last
  // rows.
  qx_bitmap_drawtext(d, 10, 1, " \x7F", 0, 0, 255, 255, 255, 255);
  EXPECT_EQ(d->picture[3 * (16 + 10)], ' ');
  EXPECT_EQ(d->picture[3 * (16 + 15)], 127);

  // No text, a bad index, a font whose cells do not fit its sheet: nothing.
  std::string before = qx_test_picturehex(d);
  for (int32_t index : {-1, 1}) qx_bitmap_drawtext(d, 0, 0, "AAA", index, 0, 255, 255, 255, 255);
  qx_bitmap_drawtext(d, 0, 0, nullptr, 0, 0, 255, 255, 255, 255);
  font.count = 2;
  for (int32_t cellx : {0, -3, 13}) {
    font.fonts[1].cellx = cellx;
    qx_bitmap_drawtext(d, 0, 0, "AAA", 1, 0, 255, 255, 255, 255);
  }
  EXPECT_EQ(qx_test_picturehex(d), before);
  qx_bitmap_setfonttable(nullptr, nullptr);
  qx_bitmap_drawtext(d, 0, 0, "AAA", 0, 0, 255, 255, 255, 255);
  EXPECT_EQ(qx_test_picturehex(d), before);
  qx_bitmap_free(d);
}

TEST(qx_bitmapblitops, shift_wraps_around) {
  qx_test_heap heap;
  std::mt19937 rng(6);
  struct move {
    int32_t dx, dy;
  } moves[] = {{2, 0}, {-1, 0}, {0, 3}, {0, -1}, {3, -2}, {-9, 11}, {7, 0}, {14, -15}, {0, 0}};
  for (int32_t depth : {16, 24, 32})
    for (const move& m : moves) {
      qx_tbitmap* b = qx_test_drawpicture(7, 5, depth, rng);
      std::vector<uint32_t> was = pixels(b), want(was.size());
      const int32_t w = 7, h = 5;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) want[((y + m.dy % h + h) % h) * w + (x + m.dx % w + w) % w] = was[y * w + x];
      qx_bitmap_shift(b, m.dx, m.dy);
      EXPECT_EQ(pixels(b), want) << "depth " << depth << " by " << m.dx << ", " << m.dy;
      qx_bitmap_free(b);
    }
  qx_bitmap_shift(nullptr, 1, 1);
}

TEST(qx_bitmapblitops, mirrors_reverse_columns_and_rows) {
  qx_test_heap heap;
  std::mt19937 rng(7);
  for (int32_t depth : {16, 24, 32}) {
    qx_tbitmap* b = qx_test_drawpicture(6, 4, depth, rng);
    std::vector<uint32_t> was = pixels(b), cols(was.size()), rows(was.size());
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x) cols[y * 6 + 5 - x] = was[y * 6 + x], rows[(3 - y) * 6 + x] = was[y * 6 + x];
    qx_bitmap_vflip(b);
    EXPECT_EQ(pixels(b), cols) << "vflip reverses the columns, depth " << depth;
    qx_bitmap_vflip(b);
    EXPECT_EQ(pixels(b), was) << "twice restores";
    qx_bitmap_hflip(b);
    EXPECT_EQ(pixels(b), rows) << "hflip reverses the rows, depth " << depth;
    qx_bitmap_free(b);
  }
  // One row: hflip changes nothing.
  qx_tbitmap* b = qx_test_drawpicture(5, 1, 24, rng);
  std::string before = qx_test_picturehex(b);
  qx_bitmap_hflip(b);
  EXPECT_EQ(qx_test_picturehex(b), before);
  qx_bitmap_free(b);
  // 8 bits: every pixel goes through the palette search, so equal entries
  // 3 and 7 collapse to 3.
  b = qx_bitmap_create("b", 3, 1, 8);
  qx_bitmap_setpalette(b, 7, 0, 0, 0, 0);  // equal to entry 0 of the colour cube
  b->picture[0] = 7, b->picture[1] = 200, b->picture[2] = 9;
  qx_bitmap_vflip(b);
  EXPECT_EQ((std::vector<int32_t>{b->picture[0], b->picture[1], b->picture[2]}), (std::vector<int32_t>{9, 200, 0}));
  qx_bitmap_free(b);
  qx_bitmap_vflip(nullptr);
  qx_bitmap_hflip(nullptr);
}

TEST(qx_bitmapblitops, a_failed_copy_changes_nothing) {
  qx_test_failingheap heap;
  std::mt19937 rng(8);
  const std::pair<const char*, void (*)(qx_tbitmap*)> ops[] = {
      {"shift", [](qx_tbitmap* b) { qx_bitmap_shift(b, 2, 1); }}, {"vflip", &qx_bitmap_vflip}, {"hflip", &qx_bitmap_hflip}};
  for (const auto& [name, op] : ops) {
    qx_tbitmap* b = qx_test_drawpicture(6, 4, 16, rng);
    qx_tbitmap* want = qx_bitmap_copy(b);
    op(want);
    const std::string was = qx_test_picturehex(b), done = qx_test_picturehex(want);
    qx_test_eachfailure(
        [&] {
          op(b);
          return qx_test_picturehex(b) == done;
        },
        [&](int32_t n) { EXPECT_EQ(qx_test_picturehex(b), was) << name << ", allocation " << n; });
    qx_bitmap_free(b);
    qx_bitmap_free(want);
  }
}

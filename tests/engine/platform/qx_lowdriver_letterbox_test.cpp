// A mode's picture in a window of another size: the rectangle it is drawn
// into (shape kept, centred, bars on two sides) and the picture's pixel
// under a point of the window, which is where the game's pointer goes.
#include <gtest/gtest.h>

#include "qx_lowdriver_letterbox.h"

TEST(qx_letterbox, fit_keeps_the_shape_and_centres) {
  struct row {
    int32_t areaw, areah, picturew, pictureh;
    qx_tletterbox box;
  } rows[] = {
      {1024, 768, 1024, 768, {0, 0, 1024, 768}},   // the same size
      {800, 600, 1024, 768, {0, 0, 800, 600}},     // smaller, same shape
      {1280, 768, 1024, 768, {128, 0, 1024, 768}}, // wider: bars left and right
      {1024, 1000, 1024, 768, {0, 116, 1024, 768}},// taller: bars above and below
      {1920, 1080, 640, 480, {240, 0, 1440, 1080}},
      {1001, 750, 4, 3, {0, 0, 1000, 750}},        // rounded down, centred by the odd pixel
      {3, 1000, 1024, 768, {0, 499, 3, 2}},
      {1, 1000, 1024, 768, {0, 499, 1, 1}},        // never thinner than a pixel
      {0, 768, 1024, 768, {0, 0, 0, 0}},           // nothing to draw into
      {1024, 768, 0, 768, {0, 0, 0, 0}},
      {-5, -5, 640, 480, {0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    const qx_tletterbox b = qx_letterbox_fit(r.areaw, r.areah, r.picturew, r.pictureh);
    EXPECT_EQ(b.x, r.box.x) << r.areaw << "x" << r.areah;
    EXPECT_EQ(b.y, r.box.y) << r.areaw << "x" << r.areah;
    EXPECT_EQ(b.w, r.box.w) << r.areaw << "x" << r.areah;
    EXPECT_EQ(b.h, r.box.h) << r.areaw << "x" << r.areah;
  }
}

TEST(qx_letterbox, window_point_to_the_picture_pixel_under_it) {
  struct row {
    const char* what;
    int32_t areaw, areah, picturew, pictureh;  // the window and the mode
    int32_t x, y;                              // the desktop pointer in the window
    int32_t px, py;                            // the game's pointer
  } rows[] = {
      {"same size: one to one", 1024, 768, 1024, 768, 300, 200, 300, 200},
      {"same size: last pixel", 1024, 768, 1024, 768, 1023, 767, 1023, 767},
      {"half size: doubled", 512, 384, 1024, 768, 100, 50, 200, 100},
      {"half size: bottom right", 512, 384, 1024, 768, 511, 383, 1022, 766},
      {"double size: halved", 2048, 1536, 1024, 768, 301, 201, 150, 100},
      {"bars left and right: the picture's left edge", 1280, 768, 1024, 768, 128, 10, 0, 10},
      {"bars left and right: inside", 1280, 768, 1024, 768, 628, 384, 500, 384},
      {"on the left bar: the edge", 1280, 768, 1024, 768, 5, 384, 0, 384},
      {"on the right bar: the edge", 1280, 768, 1024, 768, 1275, 384, 1023, 384},
      {"bars above and below", 1024, 1000, 1024, 768, 512, 116, 512, 0},
      {"on the lower bar", 1024, 1000, 1024, 768, 512, 990, 512, 767},
      {"outside the window (left, above)", 800, 600, 1024, 768, -40, -1, 0, 0},
      {"outside the window (right, below)", 800, 600, 1024, 768, 5000, 900, 1023, 767},
      {"scaled and letterboxed", 1920, 1080, 640, 480, 240 + 720, 540, 320, 240},
  };
  for (const row& r : rows) {
    const qx_tletterbox box = qx_letterbox_fit(r.areaw, r.areah, r.picturew, r.pictureh);
    int32_t px = -1, py = -1;
    qx_letterbox_topicture(&box, r.picturew, r.pictureh, r.x, r.y, &px, &py);
    EXPECT_EQ(px, r.px) << r.what;
    EXPECT_EQ(py, r.py) << r.what;
  }
  // An empty window gives the picture's first pixel, not a division by zero.
  const qx_tletterbox empty = qx_letterbox_fit(0, 0, 1024, 768);
  int32_t px = -1, py = -1;
  qx_letterbox_topicture(&empty, 1024, 768, 10, 10, &px, &py);
  EXPECT_EQ(px, 0);
  EXPECT_EQ(py, 0);
}

// A graph drawn into the headless back buffer and read back as a picture:
// the white clear, node boxes with their strips, a node's picture, link
// lines with arrowheads and names; targets and pictures outside their lists
// are skipped.
#include <gtest/gtest.h>

#include <cmath>

#include "qx_bitmap.h"
#include "qx_grapheditor.h"
#include "qx_test_winbox.h"

namespace {

class qx_grapheditor_draw : public qx_test_winbox {
 protected:
  static uint16_t at(int32_t x, int32_t y) { return buffer()[y * 640 + x]; }
  // Pixels of the colour inside the rectangle.
  static int32_t count(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour) {
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) n += at(x, y) == colour;
    return n;
  }
  static qx_tgrapheditornode* addnode(qx_tgrapheditor* g, int32_t x, int32_t y, int32_t r, int32_t gr, int32_t b) {
    qx_grapheditor_insertnode(g);
    qx_tgrapheditornode* n = qx_grapheditor_getindexednode(g, qx_grapheditor_getnbnode(g) - 1);
    qx_grapheditor_nodesetpos(n, x, y);
    qx_grapheditor_nodesetcolor(n, 255, r, gr, b);
    return n;
  }
};

constexpr uint16_t kDisplaywhite = 0xFFFF, kDisplayred = 0xF800, kDisplaygreen = 0x07E0, kDisplayblue = 0x001F, kDisplayblack = 0x0000;

}  // namespace

TEST_F(qx_grapheditor_draw, draws_boxes_pictures_links_and_arrowheads) {
  for (int32_t i = 0; i < 640 * 480; ++i) buffer()[i] = 0x1234;
  qx_tgrapheditor* g = qx_grapheditor_new();
  qx_tgrapheditornode* a = addnode(g, 100, 100, 255, 0, 0);
  qx_tgrapheditornode* b = addnode(g, 300, 200, 0, 0, 0);
  qx_grapheditor_nodesetname(a, "A");
  qx_tbitmap* picture = qx_bitmap_create("green", 4, 4, 16);
  qx_bitmap_drawbox(picture, 0, 0, 4, 4, 255, 0, 255, 0, 0, 255, 255, 255, 255);
  qx_grapheditor_insertbitmap(g, picture);
  qx_grapheditor_nodesetbitmap(g, b, 0);
  qx_grapheditor_nodeinsertlink(g, a, 1);
  qx_tgrapheditorlink* l = qx_grapheditor_nodegetindexedlink(a, 0);
  qx_grapheditor_linksetcolor(l, 0, 0, 0, 255);  // the link's alpha is not used
  qx_grapheditor_linksetname(l, "go");
  qx_grapheditor_display(g);

  EXPECT_EQ(at(5, 5), kDisplaywhite) << "cleared to white";
  EXPECT_EQ(at(630, 470), kDisplaywhite);
  // Node a: a red box of 128 x 32 at (x, y + 12) with a white strip at
  // (x + 1, y + 29) of 126 x 14, its name printed in white near the top.
  EXPECT_EQ(at(100, 112), kDisplayred);
  EXPECT_EQ(at(227, 143), kDisplayred);
  EXPECT_EQ(at(228, 143), kDisplaywhite) << "the box ends after 128 pixels";
  EXPECT_EQ(at(200, 115), kDisplayred);
  EXPECT_EQ(at(220, 135), kDisplaywhite) << "inside the strip";
  EXPECT_EQ(at(100, 135), kDisplayred) << "the strip leaves a one-pixel border";
  EXPECT_GT(count(102, 118, 108, 124, kDisplaywhite), 0) << "the name in white";
  EXPECT_EQ(at(100, 111), kDisplaywhite) << "nothing above the box";
  // Node b shows its picture (resampled to 128 x 32) instead of a box.
  EXPECT_EQ(at(300, 212), kDisplaygreen);
  EXPECT_EQ(at(427, 243), kDisplaygreen);
  // The link from centre (164, 128) to centre (364, 228), drawn before the
  // nodes: on the free stretch between the boxes it runs at slope 1/2.
  for (int32_t x : {240, 260, 280}) {
    int32_t y = 128 + (x - 164) / 2;
    EXPECT_GT(count(x, y - 1, x, y + 1, kDisplayblue), 0) << "link at x " << x;
  }
  // The arrowhead at the midpoint (264, 178), 5 pixels back along the link
  // and across it: its tips near (257.3, 180.2) and (261.8, 171.3), both
  // off the link line.
  EXPECT_GT(count(256, 179, 259, 182, kDisplayblue), 0);
  EXPECT_GT(count(260, 170, 263, 173, kDisplayblue), 0);
  EXPECT_EQ(count(266, 171, 270, 174, kDisplayblue), 0) << "no third stroke";
  // The link's name in black at (mx + 74, my + 28).
  EXPECT_GT(count(274, 178, 290, 186, kDisplayblack), 0);
  qx_grapheditor_free(g);
}

// A link whose target lies outside the node list and a picture index
// outside the picture list are drawn as nothing and as a plain box; two
// nodes at one place link with a line and arrowhead of length 0.
TEST_F(qx_grapheditor_draw, bad_targets_and_pictures_are_skipped) {
  qx_tgrapheditor* g = qx_grapheditor_new();
  qx_tgrapheditornode* a = addnode(g, 40, 40, 0, 0, 255);
  addnode(g, 40, 40, 0, 0, 255);
  addnode(g, 300, 300, 255, 0, 0);
  qx_grapheditor_nodeinsertlink(g, a, 1);
  qx_grapheditor_nodeinsertlink(g, a, 2);
  qx_grapheditor_linksetcolor(qx_grapheditor_nodegetindexedlink(a, 1), 255, 0, 255, 0);
  qx_grapheditor_linksettargetnode(qx_grapheditor_nodegetindexedlink(a, 1), 7);
  a->bitmap = 3;  // as a file may leave it
  qx_grapheditor_display(g);
  EXPECT_EQ(count(0, 0, 639, 479, kDisplaygreen), 0) << "the link to node 7 is not drawn";
  EXPECT_EQ(at(40, 52), kDisplayblue) << "a box for the missing picture";
  EXPECT_EQ(at(300, 312), kDisplayred);
  qx_grapheditor_display(nullptr);
  EXPECT_EQ(count(0, 0, 639, 479, kDisplaywhite), 640 * 480);
  qx_grapheditor_free(g);
}

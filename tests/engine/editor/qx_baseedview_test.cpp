// The editor's 3D view, one frame at a time on the headless screen: the
// pane layout of each view mode, the grid's colours, the cursor mark, event
// boxes by collision id, the level's camera kept and the actors' animation
// time; pixels compared with the RGB565 words of the colours the view draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_light.h"
#include "qx_model.h"
#include "qx_obj3d.h"
#include "qx_morvatin.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_sys.h"
#include "qx_test_engine.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"
#include "qx_bitmap.h"
#include "qx_xarray.h"

namespace {

constexpr uint16_t rgb565(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

class qx_baseed_view : public qx_test_engine {
 protected:
  qx_tbase* level = nullptr;
  void SetUp() override {
    qx_test_engine::SetUp();
    setmode(1024, 768, 16);
    level = qx_baseed_newbase(nullptr);
  }
  void TearDown() override {
    qx_baseed_closebase(level);
    qx_test_engine::TearDown();
  }
  static void option(const char* name, const char* value) {
    qx_field_setnamedkeyvalue(qx_sys_getfield(), name, value);
  }
  // One frame of the view as the project tree draws it.
  void frame(qx_tbase* l) {
    qx_morvatin_installeng3d(0);
    qx_baseed_installdisplay(l);
    qx_baseed_display(l);
  }
  void endframe(qx_tbase* l) {
    qx_baseed_uninstalldisplay(l);
    qx_eng3d_uninstall();
  }
  static uint16_t pixel(int32_t x, int32_t y) { return buffer()[y * qx_screen_getsizex() + x]; }
  // Whether the colour is on the pixel or one of its eight neighbours.
  static bool near(int32_t x, int32_t y, uint16_t colour) {
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx)
        if (pixel(x + dx, y + dy) == colour) return true;
    return false;
  }
  // Where a world point falls on the screen in the single pane (mode 1).
  static void project(float x, float y, float z, int32_t* sx, int32_t* sy) {
    const qx_tbaseedstate* s = qx_baseed_getstate();
    qx_scn3d_cameramatrix(s->cameraang[0], s->cameraang[1], s->cameraang[2], s->cameramatrix);
    float px = x, py = y, pz = z;
    qx_eng3d_convert3dtoscreen2d(s->camerapos[0], s->camerapos[1], s->camerapos[2], s->cameramatrix, &px, &py, &pz);
    *sx = qx_eng3d_getclippingxmin() + static_cast<int32_t>(std::floor(px));
    *sy = qx_eng3d_getclippingymin() + static_cast<int32_t>(std::floor(py));
  }
};

// The frame of each view mode on the empty level: bars and pane
// backgrounds where the layout puts them; modes past 2 draw as mode 0.
TEST_F(qx_baseed_view, panes_of_each_view_mode) {
  const uint16_t bar = rgb565(192, 192, 192), grey = rgb565(92, 92, 92), black = 0;
  // A colour of its own where the view draws nothing (the project tree).
  const uint16_t tree = rgb565(40, 200, 40);
  const int32_t vl = 184, vt = 19, w = 1024 - vl, h = 768 - vt, cx = vl + w / 2, cy = vt + h / 2;
  struct point {
    int32_t x, y;
    uint16_t colour;
  };
  const std::vector<point> four = {
      {vl + 1, vt + 100, bar},  {cx, vt + 100, bar},        {1022, vt + 100, bar}, {vl + 100, vt + 1, bar},
      {vl + 100, cy, bar},      {vl + 100, 766, bar},       {vl + 4, vt + 4, grey}, {cx + 3, vt + 4, grey},
      {vl + 4, cy + 3, grey},   {1018, 760, black},         {cx + 3, cy + 3, black}, {vl - 1, vt + 100, tree},
  };
  struct modecase {
    const char* mode;
    std::vector<point> points;
  };
  const modecase cases[] = {
      {"0", four},
      {"7", four},
      {"1", {{vl + 1, vt + 1, black}, {1022, 766, black}, {cx, vt + 100, black}, {vl - 1, vt - 1, tree}}},
      {"2", {{0, 0, black}, {1023, 767, black}}},
  };
  option("baseeditor_displaygrid", "0");
  for (const modecase& c : cases) {
    SCOPED_TRACE(c.mode);
    option("morvatin_viewmode", c.mode);
    qx_screen_drawbox(0, 0, 1024, 768, 255, 40, 200, 40, 0, 255, 255, 255, 255);
    frame(level);
    for (const point& p : c.points)
      EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    // Mode 1 leaves the project tree alone, mode 2 covers it.
    if (std::string(c.mode) == "1") {
      EXPECT_EQ(pixel(10, 300), tree);
    }
    if (std::string(c.mode) == "2") {
      EXPECT_EQ(pixel(10, 300), 0);
    }
    endframe(level);
  }
}

// From straight above in one pane: a line parallel to x every fifth cell
// green, one parallel to z every fifth cell red-brown, the others grey;
// the cursor mark at the pane's centre with its red strokes; the level's
// camera as it was.
TEST_F(qx_baseed_view, grid_colours_cursor_mark_and_camera_kept) {
  option("morvatin_viewmode", "1");
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->camerapos[0] = 0, s->camerapos[1] = -2000.0f, s->camerapos[2] = 0;
  qx_baseed_settopview();
  frame(level);
  struct gridpoint {
    float x, z;
    uint16_t colour;
  };
  const gridpoint points[] = {
      {-1100, 1280, rgb565(64, 128, 64)},
      {1280, -1100, rgb565(128, 64, 64)},
      {-1100, 256, rgb565(64, 64, 64)},
      {768, -1100, rgb565(64, 64, 64)},
  };
  for (const gridpoint& g : points) {
    int32_t x = 0, y = 0;
    project(g.x, 0, g.z, &x, &y);
    EXPECT_TRUE(near(x, y, g.colour)) << g.x << "," << g.z << " at " << x << "," << y << ": " << pixel(x, y);
  }
  const int32_t mx = 184 + (1024 - 184) / 2, my = 19 + (768 - 19) / 2;
  const uint16_t red = rgb565(255, 0, 0), white = rgb565(255, 255, 255);
  EXPECT_EQ(pixel(mx, my), white);
  // Strokes from 7 to 13 pixels out (a line's last pixel is not drawn).
  for (int32_t d : {8, 10, 12}) {
    EXPECT_EQ(pixel(mx + d, my), red) << d;
    EXPECT_EQ(pixel(mx - d, my), red) << d;
    EXPECT_EQ(pixel(mx, my + d), red) << d;
    EXPECT_EQ(pixel(mx, my - d), red) << d;
  }
  float x, y, z;
  int32_t ax, ay, az;
  qx_base_getcamerapos(level, &x, &y, &z);
  qx_base_getcameraang(level, &ax, &ay, &az);
  EXPECT_EQ(y, -2000.0f);
  EXPECT_EQ(ax, -2048);
  endframe(level);
  EXPECT_EQ(s->camerapos[1], -2000.0f);
  EXPECT_EQ(s->cameraang[0], -2048);
  EXPECT_EQ(qx_baseed_geteditmode(), 0);
}

// The four panes move the level's camera for each pane and put it back.
TEST_F(qx_baseed_view, four_panes_leave_the_level_camera) {
  option("morvatin_viewmode", "0");
  frame(level);
  qx_base_setcamerapos(level, 12.5f, -300.0f, 40.0f);
  qx_base_setcameraang(level, 100, 200, 300);
  qx_baseed_display(level);
  float x, y, z;
  int32_t ax, ay, az;
  qx_base_getcamerapos(level, &x, &y, &z);
  qx_base_getcameraang(level, &ax, &ay, &az);
  EXPECT_EQ(x, 12.5f);
  EXPECT_EQ(y, -300.0f);
  EXPECT_EQ(z, 40.0f);
  EXPECT_EQ(ax, 100);
  EXPECT_EQ(ay, 200);
  EXPECT_EQ(az, 300);
  endframe(level);
}

// An event box's mark: orange with collision id 3, green with 0.
TEST_F(qx_baseed_view, event_box_colour_follows_its_collision_id) {
  option("morvatin_viewmode", "1");
  option("baseeditor_displaygrid", "0");
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->camerapos[0] = 0, s->camerapos[1] = -2000.0f, s->camerapos[2] = 0;
  qx_baseed_settopview();
  for (int32_t id : {3, 0}) {
    SCOPED_TRACE(id);
    qx_teventbox* box = qx_eventbox_new();
    qx_eventbox_setname(box, "");
    qx_eventbox_setfirstpos(box, 300, 0, 200);
    qx_eventbox_setpos(box, 300, 0, 200);
    qx_eventbox_setsize(box, 40, 40, 40);
    qx_eventbox_setcollisionid(box, id);
    qx_base_inserteventbox(level, box);
    frame(level);
    int32_t x = 0, y = 0;
    project(300, 0, 200, &x, &y);
    EXPECT_TRUE(near(x, y, id ? rgb565(255, 64, 0) : rgb565(0, 255, 0))) << pixel(x, y);
    endframe(level);
    qx_base_deleteeventbox(level, 0);
  }
}

// While the view is installed the helper model is one more model of the
// level with one actor of it at the origin; both leave with the view.
TEST_F(qx_baseed_view, helper_model_joins_the_level_while_the_view_is_installed) {
  qx_base_insertmodel(level, "crate");
  qx_base_insertactor(level, "one", 0, 5, 0, 0, 0, 0, 0);
  qx_tscn3d* helper = qx_scn3d_new();
  qx_scn3d_createbox(helper, "box", 0, 0, 0, 10, 10, 10, 0, 2, 255, 200, 100, 50);
  qx_baseed_sethelpermodel(helper);
  frame(level);
  ASSERT_EQ(qx_base_getnbmodel(level), 2);
  EXPECT_EQ(qx_baseed_getstate()->helpermodelindex, 1);
  EXPECT_STREQ(qx_base_getindexedmodel(level, 1)->name, "helpermodel");
  ASSERT_EQ(qx_base_getnbactor(level), 2);
  EXPECT_STREQ(qx_base_getindexedactor(level, 1)->name, "helpermodel");
  EXPECT_EQ(qx_base_getindexedactor(level, 1)->modelindex, 1);
  endframe(level);
  EXPECT_EQ(qx_base_getnbmodel(level), 1);
  ASSERT_EQ(qx_base_getnbactor(level), 1);
  EXPECT_STREQ(qx_base_getindexedactor(level, 0)->name, "one");
  // The helper scene itself stays the editor's.
  EXPECT_EQ(qx_baseed_gethelpermodel(), helper);
  qx_baseed_sethelpermodel(nullptr);
  qx_scn3d_free(helper);
}

// With "baseeditor_animateactor" 0 every actor shows its first frame.
TEST_F(qx_baseed_view, actors_stand_at_their_first_frame) {
  option("baseeditor_animateactor", "0");
  qx_base_insertmodel(level, "crate");
  qx_base_insertactor(level, "one", 0, 0, 0, 0, 0, 0, 0);
  qx_base_insertactor(level, "two", 0, 50, 0, 0, 0, 0, 0);
  frame(level);
  for (int32_t i = 0; i < 2; ++i) qx_base_getindexedactor(level, i)->animcount = 123;
  qx_baseed_display(level);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(qx_base_getindexedactor(level, i)->animcount, 0);
  endframe(level);
}

// With the cursor following the mouse, its mark is drawn where the cursor
// projects, and not at all when it lies behind the camera (the camera looks
// toward -z).
TEST_F(qx_baseed_view, cursor_behind_the_camera_draws_no_mark) {
  option("morvatin_viewmode", "1");
  option("baseeditor_displaygrid", "0");
  qx_tbaseedstate* s = qx_baseed_getstate();
  struct cursorcase {
    float z;
    bool mark;
  };
  for (const cursorcase& c : {cursorcase{-5000.0f, true}, cursorcase{5000.0f, false}}) {
    SCOPED_TRACE(c.z);
    qx_baseed_resetview();
    s->camerapos[2] = 0;
    s->cursormode = 1;
    s->cursorpos[2] = c.z;
    frame(level);
    int32_t whites = 0;
    for (int32_t y = 0; y < 768; ++y)
      for (int32_t x = 0; x < 1024; ++x) whites += pixel(x, y) == rgb565(255, 255, 255);
    EXPECT_EQ(whites > 0, c.mark) << whites;
    if (c.mark) {
      int32_t x = 0, y = 0;
      project(0, 0, c.z, &x, &y);
      EXPECT_TRUE(near(x, y, rgb565(255, 255, 255)));
    }
    endframe(level);
  }
}

// Scene mode: the current object brought back within the scene's objects,
// the selected object outlined in dark purple, the current one in pink.
TEST_F(qx_baseed_view, scene_selection_is_outlined) {
  option("morvatin_viewmode", "1");
  option("baseeditor_displaygrid", "0");
  qx_tscn3d* scene = qx_scn3d_new();
  qx_scn3d_createbox(scene, "left", -300, 0, 0, 100, 100, 100, 0, 2, 255, 200, 100, 50);
  qx_scn3d_createbox(scene, "right", 300, 0, 0, 100, 100, 100, 0, 2, 255, 200, 100, 50);
  qx_baseed_setptrscn3d(scene);
  qx_tbaseedstate* s = qx_baseed_getstate();
  *static_cast<int32_t*>(qx_xarray_insertcell(s->selection, 0, __FILE__, __LINE__)) = 0;
  *static_cast<int32_t*>(qx_xarray_insertcell(s->selection, 1, __FILE__, __LINE__)) = 7;  // no such object
  s->currentobj3d = 5;
  frame(nullptr);
  EXPECT_EQ(s->currentobj3d, 1);
  // Each outline lies on its box as the frame projected it (in screen
  // pixels): within the box of its projected points, and along its edges.
  const uint16_t colours[2] = {rgb565(127, 0, 64), rgb565(255, 0, 128)};
  for (int32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, k);
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (int32_t i = 0; i < qx_obj3d_getnbpoint(o); ++i) {
      float x = 0, y = 0, z = 0;
      qx_obj3d_getpointdst2d(o, i, &x, &y, &z);
      lo[0] = std::min(lo[0], x), lo[1] = std::min(lo[1], y), hi[0] = std::max(hi[0], x), hi[1] = std::max(hi[1], y);
    }
    int32_t inside = 0, outside = 0;
    for (int32_t y = 0; y < 768; ++y)
      for (int32_t x = 0; x < 1024; ++x)
        if (pixel(x, y) == colours[k]) {
          const bool in = x >= lo[0] - 1 && x <= hi[0] + 1 && y >= lo[1] - 1 && y <= hi[1] + 1;
          (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, static_cast<int32_t>(hi[0] - lo[0])) << "at least the length of an edge";
    EXPECT_EQ(outside, 0);
    // The left and right edges of the outline: the box's extreme columns.
    bool leftedge = false, rightedge = false;
    for (int32_t y = static_cast<int32_t>(lo[1]) + 2; y < static_cast<int32_t>(hi[1]) - 2; ++y) {
      leftedge |= near(static_cast<int32_t>(lo[0]), y, colours[k]);
      rightedge |= near(static_cast<int32_t>(hi[0]), y, colours[k]);
    }
    EXPECT_TRUE(leftedge && rightedge);
  }
  endframe(nullptr);
  qx_baseed_setptrscn3d(nullptr);
  qx_scn3d_free(scene);
}

}  // namespace

namespace {

// A label as it reads: the ink of each character's cell of font 2 (its
// sheet's alpha) in the label's colour, scaled as the 3D view scales a
// white font pixel, and nothing of that colour between the strokes.
struct viewlabel {
  std::vector<std::vector<bool>> ink;  // [row][column]
  uint16_t colour;
};

viewlabel viewlabelof(const char* text, int32_t colour) {
  const qx_twbfont* f = qx_winbox_getfont(2);
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  int32_t width = 0;
  for (int32_t k = 0; k < n; ++k) width += f->width[static_cast<unsigned char>(text[k])];
  width += f->cellx;
  viewlabel l{std::vector<std::vector<bool>>(static_cast<size_t>(f->celly), std::vector<bool>(width, false)), 0};
  const int32_t perrow = f->bitmap->sizex / f->cellx;
  for (int32_t k = 0, pen = 0; k < n; pen += f->width[static_cast<unsigned char>(text[k])], ++k) {
    const int32_t cell = text[k] - 32, left = cell % perrow * f->cellx, top = cell / perrow * f->celly;
    for (int32_t j = 0; j < f->celly; ++j)
      for (int32_t i = 0; i < f->cellx; ++i) {
        int32_t a = 0, r = 0, g = 0, b = 0;
        qx_bitmap_getpixel(f->bitmap, left + i, top + j, &a, &r, &g, &b);
        if (a > 0) l.ink[static_cast<size_t>(j)][static_cast<size_t>(pen + i)] = true;
      }
  }
  const int32_t cr = (colour >> 8) & 0xF8, cg = (colour >> 3) & 0xFC, cb = (colour << 3) & 0xF8;
  l.colour = rgb565((cr * 255) >> 8, (cg * 255) >> 8, (cb * 255) >> 8);
  return l;
}

// The places in the box (x0, y0)-(x1, y1) where the frame shows the label
// readable: all its ink in its colour, and hardly any of that colour
// between the strokes (a neighbouring label may reach into its cells).
int32_t viewlabelfound(const uint16_t* frame, int32_t pitch, const viewlabel& l, int32_t x0, int32_t y0, int32_t x1,
                       int32_t y1) {
  const int32_t h = static_cast<int32_t>(l.ink.size()), w = static_cast<int32_t>(l.ink[0].size());
  int32_t paper = 0;
  for (const auto& row : l.ink)
    for (bool ink : row) paper += !ink;
  int32_t found = 0;
  for (int32_t y = y0; y + h <= y1; ++y)
    for (int32_t x = x0; x + w <= x1; ++x) {
      bool inked = true;
      int32_t stained = 0;
      for (int32_t j = 0; j < h && inked; ++j)
        for (int32_t i = 0; i < w && inked; ++i) {
          const bool coloured = frame[(y + j) * pitch + x + i] == l.colour;
          if (l.ink[static_cast<size_t>(j)][static_cast<size_t>(i)]) inked = coloured;
          else stained += coloured;
        }
      found += inked && stained * 10 < paper;
    }
  return found;
}

}  // namespace

// The four panes of a level with a world, a light and an event box in
// sight: each name, and the axes' names, read as text wherever the view
// prints them; no label is a box of its colour.
TEST_F(qx_baseed_view, labels_read_as_text_in_the_four_panes) {
  option("morvatin_viewmode", "0");
  option("baseeditor_displaygrid", "1");
  qx_base_insertworld3d(level, qx_world3d_createemptyworld3d());
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->camerapos[0] = 0, s->camerapos[1] = -300, s->camerapos[2] = 900;
  s->cameraang[0] = s->cameraang[1] = s->cameraang[2] = 0;
  qx_base_insertlight(level, "Lamp");
  qx_tlight* lamp = qx_base_getindexedlight(level, 0);
  qx_light_setfirstpos(lamp, -350, -150, 400);
  qx_light_setpos(lamp, -350, -150, 400);
  qx_light_setradius(lamp, 40);
  qx_teventbox* door = qx_eventbox_new();
  qx_eventbox_setname(door, "Door");
  qx_eventbox_setfirstpos(door, 350, -100, 300);
  qx_eventbox_setpos(door, 350, -100, 300);
  qx_eventbox_setsize(door, 20, 20, 20);
  qx_base_inserteventbox(level, door);
  frame(level);
  const int32_t vl = 184, vt = 19, w = 1024 - vl, h = 768 - vt, cx = vl + w / 2, cy = vt + h / 2;
  const int32_t panes[4][4] = {{vl + 3, vt + 3, cx - 4, cy - 4},
                               {cx + 2, vt + 3, 1024 - 5, cy - 4},
                               {vl + 3, cy + 2, cx - 4, 768 - 5},
                               {cx + 2, cy + 2, 1024 - 5, 768 - 5}};
  struct expect {
    const char* text;
    int32_t colour;
    int32_t panes;  // bit p: read in pane p
  };
  const expect labels[] = {{"Lamp", 0xFFFF, 0xF}, {"Door", 0xFFFF, 0xF}, {"X axis", 0xFFFF, 0xD},
                           {"Z axis", 0xFFFF, 0xF}, {"Y axis", 0xFFFF, 0xD}};
  for (const expect& e : labels) {
    const viewlabel l = viewlabelof(e.text, e.colour);
    for (int32_t p = 0; p < 4; ++p) {
      const int32_t n = viewlabelfound(buffer(), 1024, l, panes[p][0], panes[p][1], panes[p][2] + 1, panes[p][3] + 1);
      EXPECT_EQ(n, (e.panes >> p) & 1) << e.text << " in pane " << p;
    }
  }
  endframe(level);
}

// Along the x axis seen in perspective from where the editor opens, the
// numbers crowd together far off: every pixel of the numbers' colour in the
// axis's band belongs to a number that reads whole there, none to numbers
// printed over each other (but at the origin, whose 0 lies under the axes'
// lines drawn after it, and within a number's width of the pane's sides,
// which cut the numbers that reach past them); the near ones still read.
TEST_F(qx_baseed_view, axis_numbers_never_run_into_each_other) {
  option("morvatin_viewmode", "1");
  option("baseeditor_displaygrid", "1");
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->camerapos[0] = 0, s->camerapos[1] = -1000, s->camerapos[2] = 2000;
  s->cameraang[0] = s->cameraang[1] = s->cameraang[2] = 0;
  frame(level);
  int32_t ox = 0, oy = 0;
  project(0, 0, 0, &ox, &oy);
  const int32_t vl = 184, vt = 19, x0 = vl + 3, x1 = 1024 - 4, y0 = std::max(vt + 3, oy - 10),
                y1 = std::min(768 - 4, oy + 10);
  ASSERT_LT(y0, y1) << "the origin is in sight";
  const uint16_t grey = viewlabelof("0", rgb565(128, 128, 128)).colour;
  std::vector<bool> explained(static_cast<size_t>(1024 * 768), false);
  int32_t near = 0;
  for (int32_t v = -8192; v <= 8192; v += 256) {
    const std::string text = std::to_string(v);
    const viewlabel l = viewlabelof(text.c_str(), rgb565(128, 128, 128));
    const int32_t h = static_cast<int32_t>(l.ink.size()), w = static_cast<int32_t>(l.ink[0].size());
    // Its first inked pixel, looked at before the whole label.
    int32_t fi = 0, fj = 0;
    while (fj < h && !l.ink[static_cast<size_t>(fj)][static_cast<size_t>(fi)])
      if (++fi == w) fi = 0, ++fj;
    ASSERT_LT(fj, h) << text << " inks nothing";
    for (int32_t y = std::max(y0 - h, vt + 3); y <= y1 && y + h <= 768 - 3; ++y)
      for (int32_t x = x0; x + w <= x1 + 1; ++x) {
        if (buffer()[(y + fj) * 1024 + x + fi] != l.colour ||
            viewlabelfound(buffer(), 1024, l, x, y, x + w, y + h) == 0)
          continue;
        near |= v == -512 ? 1 : v == 512 ? 2 : 0;
        for (int32_t j = 0; j < h; ++j)
          for (int32_t i = 0; i < w; ++i)
            if (l.ink[static_cast<size_t>(j)][static_cast<size_t>(i)])
              explained[static_cast<size_t>((y + j) * 1024 + x + i)] = true;
      }
  }
  int32_t stray = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0 + 40; x <= x1 - 40; ++x)
      if (std::abs(x - ox) > 12 || std::abs(y - oy) > 12)
        stray += buffer()[y * 1024 + x] == grey && !explained[static_cast<size_t>(y * 1024 + x)];
  EXPECT_EQ(stray, 0) << "pixels of the numbers' colour by the x axis that no whole number explains";
  EXPECT_EQ(near, 3) << "-512 and 512 read";
  endframe(level);
}

// The world builder's editor window under scripted mouse and keys, on a
// level with a world and a small grid: picking cells, painting in copy
// mode, the block editor on the active surfaces, the texture strip, the
// model slot's question, the menus, and what the block view draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qx_array.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_lowdriver_headless.h"
#include "qx_light.h"
#include "qx_mem.h"
#include "qx_morvatin.h"
#include "qx_morvatinedit.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_test_base.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_limnar.h"
#include "qx_wbuilder.h"
#include "qx_wbuilderwindow.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// The one grid state the window and the tests share. Scenarios write it directly before the window
// opens and read it again after it has closed.
qx_twbuilder* S() { return qx_wbuilder_getstate(); }

// What the close asks when no file holds the grid as it is.
const std::string kcloseunsaved =
    "The grid is not saved: File > Save keeps it in a .wbr file.\nClose the world builder?";
// Dereferences what the lookup returns without a check, so x and y must name a block of the
// current grid. y counts grid rows, which run the other way from the view's rows: on ten rows,
// view row 0 is grid row 9.
qx_twbuilderblock& at(int32_t x, int32_t y) { return *qx_wbuilder_getblock(x, y); }

// A grid of w x h fresh blocks, one channel of white on every surface.
void makegrid(int32_t w, int32_t h) {
  // Overwrites the block and instance pointers without freeing them, so a caller that already has
  // a grid runs qx_wbuilder_free first. Flags are assigned, not or-ed, which drops any mode left
  // on. Cursor and scroll are not touched here.
  qx_twbuilder* s = S();
  s->flags = QX_WBUILDER_EDITION;
  s->nbblockx = w, s->nbblocky = h, s->blocksize = 256;
  // Cleared memory gives every field not set below the value 0: heights, sectors, shapes, flags
  // and textures. The scenarios count on that when they compare whole blocks.
  s->block = static_cast<qx_twbuilderblock*>(qx_mem_clearalloc(sizeof(qx_twbuilderblock) * w * h, "test", 0));
  s->instance = qx_xarray_newarray(sizeof(qx_twbuilderinstance), "test", 0);
  for (int32_t i = 0; i < w * h; ++i) {
    qx_twbuilderblock& b = s->block[i];
    for (qx_twbuildersurface* f : {&b.ceil, &b.ceilwall, &b.floor, &b.floorwall}) {
      f->nbchannel = 1;
      for (uint32_t& c : f->color) c = 0xFFFFFFFFu;
    }
    // An empty model slot is -1, because 0 is already the first model of the grid's list.
    for (int32_t& m : b.modelindex) m = -1;
  }
}

// Appends one model, so its index is the number of models added before it: after "crate" and
// "barrel", a slot holding 1 means the barrel. The array takes the pointer's address because the
// insert may move it.
void addmodel(const char* name) {
  qx_twbuilder* s = S();
  auto** cell = static_cast<qx_tscn3d**>(
      qx_array_insertcellend(&s->nbmodel, reinterpret_cast<void**>(&s->model), sizeof(qx_tscn3d*), "test", 0));
  *cell = qx_scn3d_new();
  qx_scn3d_setname(*cell, name);
}

// Names the bitmaps t0, t1 and so on in list order, so on an empty list a texture index and the
// number in the name agree.
void addbitmaps(int32_t n) {
  qx_twbuilder* s = S();
  for (int32_t i = 0; i < n; ++i) {
    auto** cell = static_cast<qx_tbitmap**>(
        qx_array_insertcellend(&s->nbbitmap, reinterpret_cast<void**>(&s->bitmap), sizeof(qx_tbitmap*), "test", 0));
    *cell = qx_bitmap_create(("t" + std::to_string(i)).c_str(), 8, 8, 16);
  }
}

// Null when no window is open, so code that goes through it has to run while the script is being
// played, not while it is being written.
qx_twbwindow* running() { return qx_wbuilder_getwindow()->window; }

// The grid's blocks as bytes, to see that nothing else changed.
std::vector<qx_twbuilderblock> blocks() {
  // A copy by value: it keeps the state from before the script, whatever the window later does to
  // the grid or its memory.
  const qx_twbuilder* s = S();
  return std::vector<qx_twbuilderblock>(s->block, s->block + s->nbblockx * s->nbblocky);
}
// Compares every byte, so a change in a field that a case never mentions still fails it.
bool same(const qx_twbuilderblock& a, const qx_twbuilderblock& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Fixture that scripts input by screen coordinates. SetUp measures where the window will stand,
// the helpers queue clicks and keys from those numbers, and run() adds the close, starts playback
// and launches the window. Input therefore has to be queued before run() is called.
class qx_wbuilderwindow : public qx_test_dialog {
 protected:
  std::unique_ptr<qx_test_level> level;
  std::unique_ptr<qx_test_limnardialogs> dialogs;
  // The window's frame and the block view's screen corner, as the centred
  // window puts them.
  int32_t wx = 0, wy = 0, fw = 0, border = 0, titleheight = 0, bx = 0, by = 0;

  void SetUp() override {
    qx_test_dialog::SetUp();
    level = std::make_unique<qx_test_level>();
    dialogs = std::make_unique<qx_test_limnardialogs>();
    qx_baseed_install();
    qx_wbuilder_install();
    makegrid(10, 10);
    // A throwaway window with the title and content size expected of the real one, opened only to
    // measure. If the world builder's window changes size, or its block editor box moves, these
    // numbers have to follow, or the scripted clicks land beside their targets.
    qx_tbitmap* content = qx_winbox_windowcreatebitmap("World builder", 317, 218, 1, qx_winbox_getcolor1(),
                                                       qx_winbox_getcolor2(), qx_winbox_getcolor3());
    qx_twbwindow* w = qx_winbox_windowcreate("World builder", content, qx_winbox_createmenu(), 0, -1, -1);
    ASSERT_NE(w, nullptr);
    qx_winbox_windowcreateboxressource(w, "Blockeditor", "", 2, 10, 128, 128, 0);
    wx = w->x, wy = w->y, fw = qx_winbox_windowgetframesizex(w), border = w->border, titleheight = w->titleheight;
    bx = qx_winbox_windowgetrealposxressource(w, "Blockeditor");
    by = qx_winbox_windowgetrealposyressource(w, "Blockeditor");
    // The measuring window goes before any test starts; only the plain numbers read from it are
    // kept.
    qx_winbox_windowkill(w);
  }
  // Undoes SetUp backwards: the script is stopped first, the grid is freed while its module is
  // still installed, and the level goes after everything that may use it.
  void TearDown() override {
    stop();
    qx_wbuilder_free();
    qx_wbuilder_uninstall();
    qx_baseed_uninstall();
    dialogs.reset();
    level.reset();
    qx_test_dialog::TearDown();
  }

  // ---- Script helpers ----
  int32_t cellx(int32_t c) const { return bx + 4 + 8 * c + 3; }
  // View cells are 8 pixels wide and high and begin 4 pixels inside the box; the 3 aims near the
  // middle. Row 2 gives by + 4 + 16 + 3 = by + 23, and cell 31 gives an offset of 255. These are
  // view cells, not grid blocks.
  int32_t celly(int32_t r) const { return by + 4 + 8 * r + 3; }
  void clickcell(int32_t c, int32_t r) { click(cellx(c), celly(r)); }
  void gadget(const char* name, int32_t dx = 4, int32_t dy = 4) {
    const std::string n = name;
    // The position is worked out when the click is played, because the window does not exist while
    // the script is written. The name is copied into a std::string so that the lambda still owns
    // it by then.
    clickat([n, dx, dy](int32_t* x, int32_t* y) {
      *x = qx_winbox_windowgetrealposxressource(running(), n.c_str()) + dx;
      *y = qx_winbox_windowgetrealposyressource(running(), n.c_str()) + dy;
    });
  }
  void typein(const char* name, const char* value) {
    gadget(name);
    // Eight backspaces empty the field first, so a value already in it must not be longer than
    // eight characters, or its rest would stay in front of the new one.
    for (int32_t k = 0; k < 8; ++k) key(0x0E, 8);
    type(value);
  }
  // Item (from 1, separators counted) of a title (from 0) of the menu strip.
  void menu(int32_t title, int32_t item) {
    // Each title is taken as seven characters plus 3 pixels wide, and the list opens below the bar
    // with one text line per item. Item 3 is clicked at bar + ch + 14 + 2 * ch + ch / 2, halfway
    // down its line.
    const int32_t cw = qx_winbox_getfontsizex(2), ch = qx_winbox_getfontsizey(2);
    const int32_t titlex = wx + border + 5 + title * (7 * cw + 3), bar = wy + titleheight;
    click(titlex + 3 * cw, bar + ch / 2 + 2);
    click(titlex + 20, bar + ch + 4 + 10 + (item - 1) * ch + ch / 2);
  }
  // The close box acts on the press: the script ends with it.
  void closebox() { press(wx + fw - 2, wy + 2); }
  // Closes the window at the end of the script and runs it.
  void run() {
    // The close is queued last and as a press alone, since the window ends on it and a release
    // would stay unplayed. The launch returns when the window has closed; a remaining count of 0
    // then shows that the window took the whole script and did not close early.
    closebox();
    play();
    qx_wbuilder_launch(level->base);
    EXPECT_EQ(remaining(), 0);
    EXPECT_EQ(running(), nullptr);
  }
};

// Without a level, or with one without a world, the window does not open
// and a request box says what it needs.
TEST_F(qx_wbuilderwindow, a_level_without_world_opens_nothing_and_says_why) {
  qx_tbase* bare = qx_base_new();
  // One idle step that a running window would consume. It is still there after both launches,
  // which shows that neither of them entered the window's loop.
  idle(1);
  play();
  qx_wbuilder_launch(bare);
  qx_wbuilder_launch(nullptr);
  EXPECT_EQ(remaining(), 1);
  EXPECT_EQ(dialogs->titles(),
            (std::vector<std::string>{
                "The level has no world for the world builder.\nAdd one with File > Insert world3d, or make a new "
                "level with File > New base.",
                "There is no level for the world builder.\nMake one with File > New base, or load one with Project "
                "> Load."}));
  qx_base_free(bare);
}

// Makes the protected helpers public, because the scenario table holds plain lambdas that receive
// the fixture as a pointer.
class qx_wbuilderwindowcases : public qx_wbuilderwindow {
 public:
  // The script helpers, for the table.
  using qx_wbuilderwindow::clickcell;
  using qx_wbuilderwindow::gadget;
  using qx_wbuilderwindow::typein;
  // Presses on the first cell, moves through the path and releases on its last cell. The path must
  // not be empty, since its last element is read.
  void drag(int32_t c0, int32_t r0, const std::vector<std::pair<int32_t, int32_t>>& path) {
    press(cellx(c0), celly(r0));
    for (const auto& p : path) moveto(cellx(p.first), celly(p.second));
    release(cellx(path.back().first), celly(path.back().second));
  }
  // Clicks at a pixel offset from the view's corner instead of at a cell, to reach its very edge.
  void tip(int32_t dx, int32_t dy) { click(bx + dx, by + dy); }
  // Returns the dialogs object of the running case. The loop replaces that object for each case,
  // so answers are set inside the script, not before the loop.
  qx_test_limnardialogs& asked() { return *dialogs; }
  using qx_test_gui::whenpolled;
};

// One scenario: the grid prepared, the input played, the grid checked.
struct wbwindowcase {
  // The parts run in this order: prepare, a snapshot of the blocks, script, the window's run,
  // check. What prepare writes is thus already in the snapshot and does not count as a change. A
  // null prepare is skipped.
  const char* what;
  std::function<void()> prepare;
  std::function<void(qx_wbuilderwindowcases*)> script;
  std::function<void(const std::vector<qx_twbuilderblock>& before)> check;
};

TEST_F(qx_wbuilderwindowcases, editing_scenarios) {
  // Only the blocks named changed, each as the check says.
  auto others = [](const std::vector<qx_twbuilderblock>& before, std::vector<std::pair<int32_t, int32_t>> changed) {
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        bool named = false;
        // The snapshot is stored row by row, so block (x, y) is element y * 10 + x; block (1, 8)
        // is element 81.
        for (const auto& c : changed) named |= c.first == x && c.second == y;
        if (!named) {
          EXPECT_TRUE(same(at(x, y), before[y * 10 + x])) << "block " << x << ", " << y;
        }
      }
  };
  const std::vector<wbwindowcase> cases = {
      {"cells picked from the scrolled view; the typed floor goes to the selected block; copy mode and the file "
       "name are left behind on entry",
       [] {
         // These values are set before the window opens. The scroll must survive the opening,
         // since the pick below depends on it, while copy mode (0x2) and the file name must not.
         S()->scrollx = 2, S()->scrolly = 1;
         S()->flags |= 0x2 | 0x10 | 0x80;
         qx_str_copy(S()->filename, "old.wbr");
       },
       [](qx_wbuilderwindowcases* c) {
         // Offset 255 falls in cell (255 - 4) / 8 = 31, far outside the ten by ten grid. The pick
         // after it must still work and no block may have changed.
         c->tip(255, 255);
         c->clickcell(3, 5);
         c->typein("Floor", "7");
         c->typein("Size", "300");
       },
       [&](const std::vector<qx_twbuilderblock>& before) {
         EXPECT_EQ(S()->cursorx, 3);
         EXPECT_EQ(S()->cursory, 5);
         // View cell (3, 5) scrolled by (2, 1) is column 3 + 2 = 5 and grid row 9 - 5 - 1 = 3. The
         // cursor itself keeps the view cell, without the scroll.
         EXPECT_EQ(at(5, 3).floorheight, 7);
         // Size belongs to the whole grid, so it changes no block and the comparison below still
         // names only one.
         EXPECT_EQ(S()->blocksize, 300.0f);
         EXPECT_EQ(S()->flags & 0x2, 0);
         EXPECT_EQ(S()->filename[0], 0);
         others(before, {{5, 3}});
       }},
      {"the last view column and row", nullptr,
       [](qx_wbuilderwindowcases* c) { c->tip(255, 255); },
       [&](const std::vector<qx_twbuilderblock>& before) {
         // The cursor may stand on a cell that has no block; 31 is a view position and is not
         // limited to the grid's ten columns.
         EXPECT_EQ(S()->cursorx, 31);
         EXPECT_EQ(S()->cursory, 31);
         others(before, {});
       }},
      {"copy mode paints the floor height and its shown bit along a drag",
       [] {
         S()->flags |= 0x10 | 0x80;
         // The cursor marks the source of the copy: view cell (1, 1) is block (1, 8). The source
         // gets a ceiling, sector, collision, shape, texture and further flags as well, all of
         // which must stay behind.
         S()->cursorx = 1, S()->cursory = 1;
         qx_twbuilderblock& b = at(1, 8);
         b.floorheight = 12, b.ceilheight = 3, b.sector = 5, b.collisionid = 9, b.floorprim = 2;
         b.flags = QX_WBUILDERBLOCK_SHOWFLOOR | QX_WBUILDERBLOCK_SHOWCEIL | QX_WBUILDERBLOCK_HIDEFLOOR;
         b.floor.texture[0] = 3;
         // A flag of the target's own, to show that the shown bit is merged into the flags and
         // does not replace them.
         at(3, 8).flags = QX_WBUILDERBLOCK_TWOSIDEDFLOOR;
       },
       [](qx_wbuilderwindowcases* c) {
         c->gadget("Copy mode");
         c->drag(1, 1, {{2, 1}, {3, 1}, {4, 1}});
       },
       [&](const std::vector<qx_twbuilderblock>& before) {
         for (int32_t x = 2; x <= 4; ++x) {
           // Starts from the target's own old content and adds the two things that may arrive, so
           // anything else copied from the source shows up as a difference.
           qx_twbuilderblock expected = before[8 * 10 + x];
           expected.floorheight = 12;
           expected.flags |= QX_WBUILDERBLOCK_SHOWFLOOR;
           EXPECT_TRUE(same(at(x, 8), expected)) << "block " << x;
         }
         EXPECT_TRUE(same(at(1, 8), before[81]));
         // The cursor follows the drag to its last cell, and copy mode stays on after the button
         // is released.
         EXPECT_EQ(S()->cursorx, 4);
         EXPECT_EQ(S()->flags & 0x2, 0x2);
         others(before, {{2, 8}, {3, 8}, {4, 8}});
       }},
      {"model, collision, sector, shading and shape modes copy their fields",
       [] {
         // All the copying modes except level mode (0x80), which the case before used. The heights
         // set on the source are there to show that they are not copied without it.
         S()->flags |= 0x4 | 0x8 | 0x10 | 0x20 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000;
         qx_twbuilderblock& b = at(0, 9);
         b.floorheight = 4, b.ceilheight = 6, b.ceilprim = 3, b.floorprim = 1;
         b.sector = 7, b.portal = 2, b.portalsize = 30, b.collisionid = 0x55;
         b.modelindex[1] = 0, b.modelposy[1] = -40, b.modelangz[3] = 100;
         b.flags = 0x7FFF;
         b.ceil.shader[0] = 11, b.ceilwall.texture[0] = 2, b.floor.color[0] = 0x10203040u, b.floorwall.nbchannel = 3;
       },
       [](qx_wbuilderwindowcases* c) {
         c->gadget("Copy mode");
         c->drag(0, 0, {{1, 0}});
       },
       [&](const std::vector<qx_twbuilderblock>& before) {
         const qx_twbuilderblock& src = at(0, 9);
         qx_twbuilderblock expected = before[9 * 10 + 1];
         // Only those model arrays that prepare filled are carried over here; the others are zero
         // in both blocks, so they match whether or not they are copied.
         std::memcpy(expected.modelindex, src.modelindex, sizeof src.modelindex);
         std::memcpy(expected.modelposy, src.modelposy, sizeof src.modelposy);
         std::memcpy(expected.modelangz, src.modelangz, sizeof src.modelangz);
         expected.collisionid = 0x55, expected.sector = 7, expected.portal = 2, expected.portalsize = 30;
         expected.ceilprim = 3, expected.floorprim = 1;
         expected.ceil = src.ceil, expected.ceilwall = src.ceilwall, expected.floor = src.floor;
         expected.floorwall = src.floorwall;
         // The two masks join to 0x6FFC, which is the source's 0x7FFF without 0x1003, the three
         // shown bits.
         expected.flags = 0x2554 | 0x4AA8;  // not the shown bits 0x1, 0x2, 0x1000: no level mode
         EXPECT_TRUE(same(at(1, 9), expected));
         EXPECT_EQ(at(1, 9).floorheight, 0);
         others(before, {{1, 9}});
       }},
      {"channel and shader write the ceiling and the floor",
       [] { S()->flags |= 0x4 | 0x10; },
       [](qx_wbuilderwindowcases* c) {
         // Queues the answer for the list dialog that the Shader gadget opens: row 7, which then
         // appears as the shader number.
         c->asked().rows = {7};
         c->clickcell(2, 2);
         c->typein("Channel", "3");
         c->gadget("Shader");
       },
       [&](const std::vector<qx_twbuilderblock>& before) {
         const qx_twbuilderblock& b = at(2, 7);
         // The typed channel counts from 1 and the arrays from 0. Typing 3 raises the surface to
         // three channels and makes index 2 the one being edited, so the shader lands in shader[2]
         // while shader[0] stays 0. The walls keep one channel because their modes are off.
         EXPECT_EQ(b.ceil.nbchannel, 3);
         EXPECT_EQ(b.floor.nbchannel, 3);
         EXPECT_EQ(b.ceilwall.nbchannel, 1);
         EXPECT_EQ(b.floorwall.nbchannel, 1);
         EXPECT_EQ(b.ceil.shader[2], 7);
         EXPECT_EQ(b.floor.shader[2], 7);
         EXPECT_EQ(b.floor.shader[0], 0);
         others(before, {{2, 7}});
       }},
      {"the colour of the floor's third channel, shown and set",
       [] {
         S()->flags |= 0x10;
         // No cell is clicked in this case, so the block edited is the one under the cursor at
         // view cell (0, 0), which is grid block (0, 9).
         at(0, 9).floor.color[2] = 0x80402010u;
       },
       [](qx_wbuilderwindowcases* c) {
         c->asked().colours = {{1, 2, 3, 4}};
         c->typein("Channel", "3");
         // Checked in the middle of the script, after the channel is typed and before the colour
         // dialog answers. The packed colour splits from its top byte down: 0x80402010 shows as
         // 0x80, 0x40, 0x20, 0x10.
         c->whenpolled([] {
           const int32_t* shown = qx_wbuilder_getwindow()->color;
           EXPECT_EQ(shown[0], 0x80);
           EXPECT_EQ(shown[1], 0x40);
           EXPECT_EQ(shown[2], 0x20);
           EXPECT_EQ(shown[3], 0x10);
         });
         c->gadget("Color");
       },
       [&](const std::vector<qx_twbuilderblock>& before) {
         EXPECT_EQ(at(0, 9).floor.color[2], 0x01020304u);
         EXPECT_EQ(at(0, 9).ceil.nbchannel, 1);
         EXPECT_EQ(at(0, 9).ceil.color[0], 0xFFFFFFFFu);
         others(before, {{0, 9}});
       }},
      {"hide in ceiling-wall mode toggles the ceiling's bit",
       [] { S()->flags |= 0x8; },
       [](qx_wbuilderwindowcases* c) { c->gadget("Hide"); },
       [&](const std::vector<qx_twbuilderblock>& before) {
         EXPECT_EQ(at(0, 9).flags, QX_WBUILDERBLOCK_HIDECEIL);
         others(before, {{0, 9}});
       }},
      {"with 6 bitmaps the last slot picks bitmap 5",
       [] {
         S()->flags |= 0x10;
         addbitmaps(6);
       },
       [](qx_wbuilderwindowcases* c) { c->gadget("Texture7"); },
       [&](const std::vector<qx_twbuilderblock>& before) {
         // The strip has eight slots, Texture0 to Texture7. With six bitmaps the last slot has
         // none of its own, so the pick ends at the last bitmap, index 5.
         EXPECT_EQ(at(0, 9).floor.texture[0], 5);
         others(before, {{0, 9}});
       }},
      {"with 12 bitmaps the strip starts at 4 at the latest",
       [] {
         S()->flags |= 0x10;
         addbitmaps(12);
       },
       [](qx_wbuilderwindowcases* c) {
         // Clicks repeatedly to push the strip against its end. The start may go no further than
         // 12 bitmaps less 8 slots, which is 4, so Texture0 then picks bitmap 4.
         for (int32_t k = 0; k < 3; ++k) c->gadget("Pointertext", 130, 10);
         c->whenpolled([] { EXPECT_EQ(qx_wbuilder_getwindow()->texturefirst, 4); });
         c->gadget("Texture0");
       },
       [&](const std::vector<qx_twbuilderblock>& before) {
         EXPECT_EQ(at(0, 9).floor.texture[0], 4);
         others(before, {{0, 9}});
       }},
      {"select model, Ok, then a cancelled chooser empties the slot",
       [] {
         addmodel("crate");
         addmodel("barrel");
         // Slot 2 starts with the barrel, so that the -1 expected afterwards is a real change.
         at(0, 9).modelindex[2] = 1;
       },
       [](qx_wbuilderwindowcases* c) {
         // One answer of 0, which is Ok, for the question about the slot. No row is queued for the
         // chooser that follows, so it counts as cancelled. Unlike the channel, the typed index
         // counts from 0.
         c->asked().requests = {0};
         c->typein("Index", "2");
         c->gadget("Select model");
       },
       [&](const std::vector<qx_twbuilderblock>& before) {
         EXPECT_EQ(at(0, 9).modelindex[2], -1);
         others(before, {{0, 9}});
       }},
  };
  for (const wbwindowcase& c : cases) {
    SCOPED_TRACE(c.what);
    // Freed before makegrid, which would otherwise lose the old pointers. Cases that set no cursor
    // or scroll also rely on both being back at 0 here.
    qx_wbuilder_free();
    makegrid(10, 10);
    dialogs.reset();
    dialogs = std::make_unique<qx_test_limnardialogs>();
    if (c.prepare) c.prepare();
    // Taken after prepare and before the window runs; nothing that only queues input changes the
    // blocks.
    const std::vector<qx_twbuilderblock> before = blocks();
    c.script(this);
    run();
    c.check(before);
    // The close box was pressed: the button comes up before the next case.
    release(wx + fw - 2, wy + 2);
    play();
    stop();
  }
}

namespace {
// Stands in for the console's callback and returns at once, so that an item which opens the
// console does not wait for input.
int32_t consolclosed() { return 0; }
std::string fieldtitle;
// Notes the title the field dialog was asked to show and returns its first parameter, so the
// caller goes on without any input.
void* fieldasked() {
  fieldtitle = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1));
  return qx_plugin_callbackgetvoidparameter(0);
}
}  // namespace

// Every menu item reaches its operation: the dialog each one opens first,
// or what it does to the grid; "Exit" leaves without the close box.
TEST_F(qx_wbuilderwindow, every_menu_item_runs_its_operation) {
  // Both hooks are local objects and stay in place for all the rows.
  qx_test_hook consol("qx_winbox_consolcb", consolclosed);
  qx_test_hook field("qx_winbox_fieldcb", fieldasked);
  // Works out where a window of this size stands, so that the row which adds a light can press the
  // close box of the window it opens.
  const place light = unitwindow(300, 84);
  // One menu item. Whatever more does happens after the item's click is queued and before the
  // close is, and check looks at the grid once the window is gone. Rows do not depend on one
  // another, since each starts from a fresh grid.
  struct row {
    int32_t title, item;
    std::vector<std::string> asked;  // the dialogs' titles
    std::function<void()> more;      // input after the item's
    std::function<void()> check;
    std::vector<int32_t> numbers = {3, 4, 64};  // the grid size asked
  };
  // Declared before the table because a check captures it by reference; the loop fills it anew
  // before each check runs.
  std::vector<std::string> said;  // the console's lines of a row
  const std::vector<row> rows = {
      {0, 1, {"Grid block x", "Grid block y", "Grid block size"}, nullptr,
       [] {
         EXPECT_EQ(S()->nbblockx, 3);
         EXPECT_EQ(S()->nbblocky, 4);
         EXPECT_EQ(S()->filename[0], 0);
       }},
      {0, 1, {"Grid block x", "Grid block y", "Grid block size"}, nullptr,
       [&] {
         // A refused size does not bring back the old grid: the ten by ten blocks are gone, the
         // counts are 0 and the console names the size asked for.
         EXPECT_EQ(S()->block, nullptr);
         EXPECT_EQ(S()->nbblockx, 0);
         EXPECT_NE(std::find(said.begin(), said.end(), "World builder grid too large: 2048x513"), said.end());
       },
       {2048, 513, 64}},
      {0, 2, {"Load world builder"}, nullptr, nullptr},
      {0, 3, {"Save world builder"}, nullptr, nullptr},
      {0, 4, {"Save world builder"}, nullptr, nullptr},
      {0, 5, {"Load picture"}, nullptr, nullptr},
      {0, 6, {"(generated)"}, [this] { idle(3000); }, [] { EXPECT_EQ(S()->flags & QX_WBUILDER_EDITION, 0); }},
      {0, 8, {"There is no grid to generate a world from.\nMake one with File > New, or open one with File > Load."},
       [this] { menu(0, 6); }, nullptr},
      {0, 7, {}, [this] { idle(3000); }, [] { EXPECT_EQ(S()->flags & QX_WBUILDER_EDITION, QX_WBUILDER_EDITION); }},
      {0, 8, {}, nullptr, [] { EXPECT_EQ(S()->block, nullptr); }},
      {0, 10, {"Select source directory"}, nullptr, nullptr},
      {0, 11, {"Select source directory"}, nullptr, nullptr},
      {0, 13, {}, nullptr, [] { EXPECT_EQ(fieldtitle, "Morvatin options"); }},
      {0, 14, {}, [this] { key(0x01, 27); }, nullptr},
      {0, 16, {}, nullptr, nullptr},
      {1, 1, {"Load picture"}, nullptr, nullptr},
      {1, 2, {"Select bitmap to delete"}, nullptr, nullptr},
      {1, 3, {"Select bitmap"}, nullptr, nullptr},
      {2, 1, {"Load scene"}, nullptr, nullptr},
      {2, 2, {"Select model to delete"}, nullptr, nullptr},
      {2, 3, {"Select scene"}, nullptr, nullptr},
      {3, 1, {"Select model to instance"}, nullptr, nullptr},
      {3, 2, {"Select instance to delete"}, nullptr, nullptr},
      {3, 3, {"Select instance to edit"}, nullptr, nullptr},
      {4, 1, {}, [&] { press(light.closex, light.closey), release(light.closex, light.closey); },
       [] { EXPECT_EQ(S()->nblight, 1); }},
      {4, 2, {"Select light to delete"}, nullptr, nullptr},
      {4, 3, {"Select light"}, nullptr, nullptr},
      {4, 4, {},
       [] {
         // Changes the grid directly instead of queuing input. It runs before the window is
         // launched, so the light is already there when the menu click is played.
         qx_twbuilder* s = S();
         qx_array_insertcell(&s->nblight, reinterpret_cast<void**>(&s->light), sizeof(qx_tlight), 0, "test", 0);
         // The new cell is given a defined value in full before the name is written into it.
         s->light[0] = qx_tlight{};
         qx_str_copy(s->light[0].name, "lamp");
       },
       [this] { EXPECT_EQ(qx_base_getnblight(level->base), 1); }},
      {5, 1, {"Load Kes"}, nullptr, nullptr},
      {5, 2, {"Close plugin"}, nullptr, nullptr},
      {5, 3, {""}, nullptr, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.title) + " " + std::to_string(r.item));
    qx_wbuilder_free();
    makegrid(10, 10);
    dialogs.reset();
    dialogs = std::make_unique<qx_test_limnardialogs>();
    dialogs->numbers = {r.numbers.begin(), r.numbers.end()};
    fieldtitle.clear();
    // The item's click is queued first, so the row's further input and the close come after it.
    menu(r.title, r.item);
    if (r.more) r.more();
    // Exit closes the window by itself, so run() does not fit: it would queue a close that nobody
    // takes and then expect an empty script.
    const bool exit = r.title == 0 && r.item == 16;
    said = qx_test_console([&] {
      if (exit) {
        play();
        qx_wbuilder_launch(level->base);
        EXPECT_EQ(remaining(), 1);  // the item's release, after the window is gone
        EXPECT_EQ(running(), nullptr);
      } else {
        run();
      }
    });
    // Generate says what it made: the sectors of the level's new world.
    std::vector<std::string> asked = r.asked;
    // The number of sectors is known only after the run, so the table holds a placeholder that is
    // replaced here by the full message with the level's actual count.
    if (asked == std::vector<std::string>{"(generated)"}) {
      const int32_t sectors = qx_world3d_getnbsector(qx_base_getworld3d(level->base));
      EXPECT_GT(sectors, 0);
      asked = {"The world is generated from the grid: " + std::to_string(sectors) +
               " sectors.\nIt is the level's world now."};
    }
    // The close's question about a grid no file holds has a test of its own.
    std::vector<std::string> titles = dialogs->titles();
    // Removes each occurrence of the question, so that the rows list only the dialogs of their own
    // item.
    std::erase(titles, kcloseunsaved);
    EXPECT_EQ(titles, asked);
    if (r.check) r.check();
    release(wx + fw - 2, wy + 2);
    play();
    stop();
  }
}

// The close (its box, or File > Exit) asks while no file holds the grid as
// it is: Cancel stays, Ok leaves. Saved from the window, also when it is
// opened again, or held by the project's grid file, it leaves at once; an
// edit after the save asks again. With no grid there is nothing to ask.
TEST_F(qx_wbuilderwindow, the_close_asks_while_no_file_holds_the_grid) {
  qx_test_folder folder;
  const std::string grid = folder.folder + "grid.wbr", projectgrid = folder.folder + "project.wbr";
  // A new grid that no file holds.
  auto fresh = [&] {
    // Deletes both files and clears the project's file name, so that neither an earlier save nor
    // the project can count as holding the new grid.
    std::filesystem::remove(grid);
    std::filesystem::remove(projectgrid);
    qx_wbuilder_free();
    makegrid(10, 10);
    qx_baseed_getstate()->wbuilderfilename[0] = 0;
  };
  // The order of the cases matters. "opened again" and "a floor typed" have no prepare and go on
  // with the grid that the case before them saved; moved elsewhere, they would start from another
  // state.
  struct closecase {
    const char* what;
    std::function<void()> prepare;  // before the window opens
    std::function<void()> script;   // before the closes
    int32_t closes;                 // the closes scripted
    // One answer for each question, in order: -1 is Cancel and 0 is Ok. An empty list goes with
    // the cases in which the close asks nothing.
    std::deque<int32_t> answers;
    std::vector<std::string> asked;
  } cases[] = {
      {"unsaved: Cancel, then Ok", fresh, nullptr, 2, {-1, 0}, {kcloseunsaved, kcloseunsaved}},
      {"saved as from the window", fresh, [&] { menu(0, 4); }, 1, {}, {"Save world builder"}},
      {"opened again", nullptr, nullptr, 1, {}, {}},
      {"a floor typed", nullptr,
       [&] {
         clickcell(2, 2);
         typein("Floor", "7");
       },
       1, {0}, {kcloseunsaved}},
      {"the project's grid file",
       [&] {
         // fresh() has to come first, since it deletes the project's file and clears the name that
         // the next lines write and set. The save must succeed before the name points to it.
         fresh();
         ASSERT_EQ(qx_wbuilder_save(projectgrid.c_str()), 0);
         qx_str_copy(qx_baseed_getstate()->wbuilderfilename, projectgrid.c_str());
       },
       nullptr, 1, {}, {}},
      {"no grid", [] { qx_wbuilder_free(); }, nullptr, 1, {}, {}},
  };
  for (const closecase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.prepare) c.prepare();
    dialogs.reset();  // its hooks gone before the next one's are set
    dialogs = std::make_unique<qx_test_limnardialogs>();
    // The path the save dialog answers with; only the case that saves uses it.
    dialogs->paths = {grid};
    dialogs->requests = c.answers;
    if (c.script) c.script();
    for (int32_t k = 0; k < c.closes; ++k) {
      closebox();
      // Unlike run(), each close has its release, because after a Cancel the button must come up
      // before it can be pressed again.
      release(wx + fw - 2, wy + 2);
    }
    play();
    qx_wbuilder_launch(level->base);
    EXPECT_EQ(running(), nullptr);
    EXPECT_LE(remaining(), 1) << "the last close's release may stay";
    EXPECT_EQ(dialogs->titles(), c.asked);
    stop();
  }
  // The cases write a path into the editor's state; it is cleared so that later tests do not begin
  // with a project grid file.
  qx_baseed_getstate()->wbuilderfilename[0] = 0;
}

namespace {

// The last presented frame, as the surface holds it (RGB565).
struct wbframe {
  // Pixels are stored without gaps between rows, so pixel (x, y) is element y * width + x.
  std::vector<uint16_t> pixels;
  int32_t width = 0;
  // Copied pixel by pixel because a surface row may be longer than its visible width: the pitch
  // steps the source and the width steps the copy. Each pixel is two bytes, low byte first.
  void take() {
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    width = s->sizex;
    pixels.assign(static_cast<size_t>(s->sizex) * s->sizey, 0);
    for (int32_t y = 0; y < s->sizey; ++y)
      for (int32_t x = 0; x < s->sizex; ++x) {
        const uint8_t* p = s->pixels + static_cast<size_t>(y) * s->pitch + 2 * static_cast<size_t>(x);
        pixels[static_cast<size_t>(y) * s->sizex + x] = static_cast<uint16_t>(p[0] | p[1] << 8);
      }
  }
  // Before any take() it returns 0xDEAD instead of reading an empty vector, so a frame that never
  // came shows up as a wrong colour. Otherwise x and y must lie on the surface.
  uint16_t at(int32_t x, int32_t y) const { return pixels.empty() ? 0xDEAD : pixels[static_cast<size_t>(y) * width + x]; }
};

constexpr uint16_t rgb565(int32_t r, int32_t g, int32_t b) {
  // Drops the low bits to get 5, 6 and 5: (128, 128, 128) becomes 16, 32, 16, which packs to
  // 0x8410. Expected colours go through the same rounding as the pixels on the surface.
  return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

}  // namespace

// The block view on a 10 x 10 grid with grid row 9 at the top: heights in
// blue (sectors in green with "Disp sect"), the shape's grey triangle, the
// model dot, white edges between differing blocks and none along the
// grid's border, and the selected cell.
TEST_F(qx_wbuilderwindow, the_block_view_draws_the_grid) {
  // All blocks start alike, so the only edges in the view come from the blocks changed below.
  for (int32_t i = 0; i < 100; ++i) S()->block[i].flags = QX_WBUILDERBLOCK_SHOWFLOOR;
  addmodel("crate");
  at(0, 9).floorheight = 3;
  // Height 17 has a sector and a shape too: the shape covers one half of the cell, which is why
  // the height is probed at (3, 6), in the other half.
  at(1, 9).floorheight = 17, at(1, 9).sector = 5, at(1, 9).floorprim = 1;
  at(3, 9).modelindex[0] = 0;
  at(6, 6).floorprim = 4;
  // Selects a cell among unchanged blocks, so that its white does not fall on another probe.
  S()->cursorx = 5, S()->cursory = 5;
  wbframe heights, sectors;
  // The first frame is taken before the click and the second after it, so one run of the window
  // gives both displays.
  whenpolled([&] { heights.take(); });
  gadget("Disp sect");
  whenpolled([&] { sectors.take(); });
  run();
  // Reads a pixel relative to a view cell's corner. An offset of 8 is the first pixel of the next
  // cell, which is where the edge between the two is looked for.
  auto px = [&](const wbframe& f, int32_t c, int32_t r, int32_t dx, int32_t dy) {
    return f.at(bx + 4 + 8 * c + dx, by + 4 + 8 * r + dy);
  };
  const uint16_t white = 0xFFFF, grey = rgb565(128, 128, 128), black = 0;
  struct probe {
    const char* what;
    int32_t c, r, dx, dy;
    uint16_t colour;
  };
  // Cells are view cells, so the shape on grid block (6, 6) is probed in row 9 - 6 = 3. Blue is 16
  // times the height's low four bits: 3 gives 48, and 17 counts as 1 and gives 16.
  const probe probes[] = {
      {"height 3", 0, 0, 3, 3, rgb565(0, 0, 48)},
      {"height 17 as 1", 1, 0, 3, 6, rgb565(0, 0, 16)},
      {"shape 1 above the diagonal", 1, 0, 6, 3, grey},
      {"shape 1 on the diagonal", 1, 0, 5, 5, grey},
      {"shape 4 below the diagonal", 6, 3, 2, 6, grey},
      {"shape 4 above the diagonal", 6, 3, 6, 2, black},
      {"model dot", 3, 0, 4, 4, white},
      {"beside the model dot", 3, 0, 3, 4, black},
      {"edge between heights 3 and 17", 0, 0, 8, 4, white},
      {"edge below height 3", 0, 0, 4, 8, white},
      {"no edge between equal blocks", 4, 4, 8, 4, black},
      {"no edge on the grid's right border", 9, 4, 8, 4, 0xDEAD},
      {"no edge on the top border", 0, 0, 4, 0, rgb565(0, 0, 48)},
      {"the selected cell", 5, 5, 3, 3, white},
  };
  for (const probe& p : probes) {
    uint16_t seen = px(heights, p.c, p.r, p.dx, p.dy);
    // Here 0xDEAD as the expected colour only means "not white": that pixel lies just past the
    // grid, where no particular colour is promised.
    if (p.colour == 0xDEAD) EXPECT_NE(seen, white) << p.what;
    else EXPECT_EQ(seen, p.colour) << p.what;
  }
  // Sector 5 shows as green 5 * 16 = 80, while block (0, 9) turns black because its sector is 0,
  // although its height is 3.
  EXPECT_EQ(px(sectors, 1, 0, 3, 6), rgb565(0, 80, 0));
  EXPECT_EQ(px(sectors, 0, 0, 3, 3), black);
}

// "Update view" draws one frame of the level editor's view with the grid,
// and the frame stays behind the window.
TEST_F(qx_wbuilderwindow, update_view_leaves_a_frame_behind_the_window) {
  qx_field_insertkey(level->settings, "morvatin_viewmode", "1", "");
  qx_field_insertkey(level->settings, "render_facebuffer", "4358", "");
  // Floor at 0 and ceiling at 16, both shown, give the view surfaces to draw.
  for (int32_t i = 0; i < 100; ++i) {
    S()->block[i].flags = QX_WBUILDERBLOCK_SHOWFLOOR | QX_WBUILDERBLOCK_SHOWCEIL;
    S()->block[i].ceilheight = 16;
  }
  qx_tbaseedstate* e = qx_baseed_getstate();
  // Position and all three angles are set, so the frame does not depend on a camera left in the
  // editor's state.
  e->camerapos[0] = 1152, e->camerapos[1] = -256, e->camerapos[2] = 2000;
  e->cameraang[0] = e->cameraang[1] = e->cameraang[2] = 0;
  wbframe before, after;
  whenpolled([&] { before.take(); });
  gadget("Update view");
  whenpolled([&] { after.take(); });
  run();
  // The level editor's view (from 184, 19) above the centred window.
  auto shades = [&](const wbframe& f) {
    // Collects the distinct colours in the strip between the menu bar and the window's top,
    // testing every third column. A plain background gives 1; a drawn scene gives more. A frame
    // that was never taken has width 0 and gives 0, which fails the first check.
    std::vector<uint16_t> seen;
    for (int32_t y = 19; y < wy; ++y)
      for (int32_t x = 184; x < f.width; x += 3)
        if (std::find(seen.begin(), seen.end(), f.at(x, y)) == seen.end()) seen.push_back(f.at(x, y));
    return seen.size();
  };
  EXPECT_EQ(shades(before), 1u);
  EXPECT_GT(shades(after), 1u);
}

// On the level the editor shows, "Update view" draws the editor's whole
// screen again behind the window: its menu bar and project tree stay as
// they were (a frame of the 3D view alone, on a cleared screen, blanked
// them).
TEST_F(qx_wbuilderwindow, update_view_keeps_the_editors_menu_bar_and_tree) {
  qx_field_insertkey(level->settings, "morvatin_viewmode", "0", "");
  qx_field_insertkey(level->settings, "render_facebuffer", "4358", "");
  qx_tmorvatinedit* e = qx_morvatin_geteditstate();
  // The whole state is kept by value, because the steps below change it and later tests share it.
  const qx_tmorvatinedit saved = *e;
  // Makes this level the one the editor shows, the condition for the full redraw. The menu and the
  // tree are built before the display call so that it has them to draw.
  qx_baseed_setptrbase(level->base);
  qx_morvatin_starteditstate();
  e->menu = qx_morvatin_buildmenu();
  qx_morvatin_buildtree();
  qx_morvatin_display(1);
  // Copied before the window opens, since the same screen is drawn over afterwards. It takes the
  // screen as 1024 by 768 pixels without gaps between rows.
  const std::vector<uint16_t> drawn(static_cast<const uint16_t*>(qx_screen_getbuffer()),
                                    static_cast<const uint16_t*>(qx_screen_getbuffer()) + 1024 * 768);
  wbframe after;
  gadget("Update view");
  whenpolled([&] { after.take(); });
  run();
  int32_t differ = 0;
  // Compares only what the window does not cover: the full width in the first 19 rows, which is
  // the menu bar, then the first 180 columns, which is the tree, down to the window's top.
  for (int32_t y = 0; y < wy; ++y)
    for (int32_t x = 0; x < (y < 19 ? 1024 : 180); ++x) differ += after.at(x, y) != drawn[static_cast<size_t>(y) * 1024 + x];
  EXPECT_EQ(differ, 0) << "the menu bar and the tree as the editor drew them";
  // Tree and menu are released while the state still refers to them; restoring the saved copy
  // first would lose the menu's pointer.
  qx_morvatin_closetree();
  qx_winbox_freemenu(e->menu);
  *e = saved;
  // TearDown destroys the level next, so the editor must not keep pointing to it.
  qx_baseed_setptrbase(nullptr);
}

// ge_tresor: the treasure screen and the game flow's treasure pages (see
// ge_tresor.hpp).
#include "ge_tresor.hpp"

#include <initializer_list>

#include "ge_button.hpp"
#include "ge_cursor.hpp"
#include "ge_font.h"
#include "ge_frontend.hpp"
#include "ge_game.hpp"
#include "ge_interfacedata.hpp"
#include "ge_level.hpp"
#include "ge_mouse.hpp"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_screen.h"
#include "qx_str.h"

namespace {

constexpr char kInitmissing[] = "ge_tresor::init() error: file not found:";

// The eight treasures, the grid cell's index being the treasure's.
struct treasure {
  int32_t level;  // the level whose end finds it
  const char* picture;
  const char* photo;
  const char* title;
  const char* text;
};
// A row's position is the treasure's index, which kCells, choice and the getters share, so
// reordering rows changes what an index means.
constexpr treasure kTreasuretable[ge_tresor::kTreasures] = {
    {2, "bitmaps/n00_fp_bd01_cn01.lmd", "bitmaps/n02_ph01.lmd", "2vr2h7f4", "3q65k3gu"},
    {3, "bitmaps/n00_fp_bd01_cn02.lmd", "bitmaps/n03_ph01.lmd", "u73i4y4j", "3bd1u0ep"},
    {4, "bitmaps/n00_fp_bd01_cn03.lmd", "bitmaps/n04_ph01.lmd", "y874f87j", "6t49kj8i"},
    {6, "bitmaps/n00_fp_bd01_cn04.lmd", "bitmaps/n06_ph01.lmd", "8zo5q20x", "3mq3t234"},
    {8, "bitmaps/n00_fp_bd01_cn05.lmd", "bitmaps/n08_ph01.lmd", "v03pj69q", "yjxh36q9"},
    {9, "bitmaps/n00_fp_bd01_cn06.lmd", "bitmaps/n09_ph01.lmd", "8k40z2xu", "qte1vwks"},
    {10, "bitmaps/n00_fp_bd01_cn07.lmd", "bitmaps/n10_ph01.lmd", "4o79t22h", "3y0fbjg5"},
    {11, "bitmaps/n00_fp_bd01_cn08.lmd", "bitmaps/n11_ph01.lmd", "0z3xeys7", "5io2p2k0"},
};
// The treasure each grid cell shows (-1: a cell that never shows one).
constexpr int32_t kCells[ge_tresor::kTreasures] = {0, 1, 2, 3, 4, 5, 6, 7};

// Design positions: the first cell and the step between cells, the
// heading, the title, the back and close buttons.
constexpr int32_t kCellx = 160, kCelly = 300, kCellstep = 180;
constexpr int32_t kHeadingx = 192, kHeadingy = 40;
constexpr int32_t kTitlex = 516, kTitley = 50, kTitlecells = 18;
constexpr int32_t kBackx = 20, kClosex = 896, kButtony = 670;

// A picture scaled to the screen; a missing one is said once and draws
// nothing.
qx_bitmap* loadtresor(const char* name) {
  // Null is passed on to the caller; drawpicture() and getcell() both accept it.
  qx_bitmap* picture = ge_frontend_loadscaled(name);
  if (!picture) {
    ge_gameengine::print(kInitmissing);
    ge_gameengine::print(name);
  }
  return picture;
}

// A button on the picture's own size (scaled by the horizontal factor)
// with its pressed and hover looks.
ge_button* tresorbutton(const char* normal, const char* pressed, const char* hover, int32_t x, int32_t y) {
  ge_button* b = new ge_button(normal, ge_zerlan_scalex(x), ge_zerlan_scaley(y), 0, 0, -1, "");
  // The message is all that happens here: a button without its picture is still returned, so
  // init() gets an object either way.
  if (!b->getnormalbitmap()) {
    ge_gameengine::print(kInitmissing);
    ge_gameengine::print(normal);
  }
  b->loadpressedbitmap(pressed);
  b->loadhoverbitmap(hover);
  return b;
}

void drawpicture(qx_bitmap* picture, int32_t x, int32_t y, int32_t mode) {
  if (picture) qx_screen_drawbitmap(x, y, picture->getbitmap(), mode, 255, 255, 255, 255);
}

// Guards the table against indexes from outside, such as the one showtreasure() receives.
bool istreasure(int32_t k) { return k >= 0 && k < ge_tresor::kTreasures; }

}  // namespace

ge_tresor::ge_tresor() { setname("ge_tresor"); }

ge_tresor::~ge_tresor() {
  for (qx_bitmap** p : {&background, &slot, &start, &heading}) ge_frontend_free(p);
  for (ge_button** b : {&back, &closebutton}) {
    // Deleting null does nothing, so a screen on which init() has not run can be destroyed too.
    delete *b;
    *b = nullptr;
  }
  for (qx_bitmap*& p : treasures) ge_frontend_free(&p);
  // showtreasures() does not remove the module itself and relies on this line; otherwise the
  // engine would keep a pointer to the deleted screen.
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule("ge_tresor");
}

// An index outside 0..7 gives level 0, and the text getters below give an empty string.
int32_t ge_tresor::getlevel(int32_t k) { return istreasure(k) ? kTreasuretable[k].level : 0; }
const char* ge_tresor::getphoto(int32_t k) { return istreasure(k) ? kTreasuretable[k].photo : ""; }
const char* ge_tresor::gettitlekey(int32_t k) { return istreasure(k) ? kTreasuretable[k].title : ""; }
const char* ge_tresor::gettextkey(int32_t k) { return istreasure(k) ? kTreasuretable[k].text : ""; }

void ge_tresor::clearfound() {
  for (int32_t& f : found) f = 0;
}

// found is indexed by grid cell, not by treasure, so the cell showing k is looked up first. A
// treasure without a cell changes nothing.
void ge_tresor::setfound(int32_t k) {
  for (int32_t cell = 0; cell < kTreasures; ++cell)
    if (kCells[cell] == k && k != -1) {
      found[cell] = 1;
      return;
    }
}

void ge_tresor::updatefromlevels() {
  // Cleared first, so the grid shows just what the levels say now. With only level 6 done,
  // treasure 3 is the one found.
  clearfound();
  ge_level* levels = ge_level::getinstance();
  for (int32_t k = 0; k < kTreasures; ++k)
    if (levels->isdone(kTreasuretable[k].level)) setfound(k);
}

// Lays the cells out in rows of four: cell 5 is column 1 of row 1, at 160 + 180 = 340 and 300 +
// 180 = 480 in design pixels. The size comes from the slot picture and is 0 when that is missing.
void ge_tresor::getcell(int32_t cell, int32_t* x, int32_t* y, int32_t* width, int32_t* height) const {
  *x = ge_zerlan_scalex(kCellx + kCellstep * (cell % 4));
  *y = ge_zerlan_scaley(kCelly + kCellstep * (cell / 4));
  *width = slot ? slot->getsizex() : 0;
  *height = slot ? slot->getsizey() : 0;
}

void ge_tresor::init() {
  background = loadtresor("bitmaps/n00_fp_ms01_fe02.lmd");
  slot = loadtresor("bitmaps/n00_fp_fe04.lmd");
  heading = loadtresor("bitmaps/n00_fp_bd01_fe07.lmd");
  for (int32_t k = 0; k < kTreasures; ++k) treasures[k] = loadtresor(kTreasuretable[k].picture);

  back = tresorbutton("bitmaps/n00_fp_ms01_fe04a.lmd", "bitmaps/n00_fp_ms01_fe04c.lmd",
                      "bitmaps/n00_fp_ms01_fe04b.lmd", kBackx, kButtony);
  closebutton = tresorbutton("bitmaps/n00_fp_fe03a.lmd", "bitmaps/n00_fp_fe03c.lmd", "bitmaps/n00_fp_fe03b.lmd",
                             kClosex, kButtony);
  closebutton->setsound("sounds/n00_sf04.snd");
  closebutton->slidein();

  start = loadtresor("bitmaps/n00_fp_bd01_fe12.lmd");
  ge_gameengine* engine = ge_gameengine::getinstance();
  // The start picture is drawn once here, on screen 0, before the loop runs; display() works on
  // screen 1.
  engine->setscreen(0);
  drawpicture(start, 0, 0, 0);
  // choice outlives the screen object, so the value of the previous visit has to go, or the first
  // update() would end the loop at once.
  choice = kNone;
  engine->addmodule(this);
  updatefromlevels();
}

void ge_tresor::update() {
  ge_mouse* mouse = ge_mouse::getinstance();
  for (ge_button* b : {back, closebutton})
    if (b) b->input(mouse);
  // Back is asked first and wins if both buttons report a click.
  if (back && back->getstate() == GE_BUTTON_CLICKED) choice = kBack;
  else if (closebutton && closebutton->getstate() == GE_BUTTON_CLICKED) choice = kClose;
  // Also ends the loop for a treasure: display() stores the pressed cell's index in choice, and
  // the next update() sees it here.
  if (choice != kNone) ge_gameengine::getinstance()->exitloop();
}

void ge_tresor::display() {
  ge_gameengine::getinstance()->setscreen(1);
  drawpicture(background, 0, 0, 0);
  drawpicture(heading, ge_zerlan_scalex(kHeadingx), ge_zerlan_scaley(kHeadingy), 8);
  if (const char16_t* text = ge_subtitle_gettext(ge_subtitle_find("1ia0m010")))
    ge_font_drawtext(1, text, static_cast<float>(ge_zerlan_scalex(kTitlex)), static_cast<float>(ge_zerlan_scaley(kTitley)),
                     255, 255, 255, kTitlecells, 1);
  const ge_mouse* mouse = ge_mouse::getinstance();
  const ge_vec2d p = mouse->getposition();
  for (int32_t cell = 0; cell < kTreasures; ++cell) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    getcell(cell, &x, &y, &w, &h);
    drawpicture(slot, x, y, 8);
    // A treasure not found yet leaves its empty slot on view and cannot be pressed.
    if (kCells[cell] == -1 || !found[cell]) continue;
    // The press is tested here because the cell's rectangle is at hand. The borders count as
    // inside.
    if (x <= p.x && p.x <= x + w && y <= p.y && p.y <= y + h && mouse->getleftstate() == GE_MOUSE_PRESSED)
      choice = kCells[cell];
    drawpicture(treasures[kCells[cell]], x, y, 0);
  }
  for (ge_button* b : {back, closebutton})
    if (b) b->display();
}

// ---- The game flow's treasure pages ----

namespace {

// One treasure's photo page on the dossier screen, run at the current
// modal level; the screen deleted afterwards. With say, the treasure's
// index goes to the console first.
void runtreasurepage(int32_t k, int32_t backstyle, int32_t onwardstyle, bool say) {
  // Builds the page, runs it until it ends and deletes it. The result is not returned; callers
  // fetch it with ge_interfacedata::getresult() afterwards.
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_interfacedata* page = ge_interfacedata::getinstance();
  page->init(ge_tresor::gettitlekey(k), backstyle, onwardstyle, 1);
  if (say) {
    // Sixteen characters hold any 32-bit number: ten digits, a sign and the closing zero.
    char line[16];
    qx_str_inttodec(line, k);
    ge_gameengine::print(line);
  }
  // With an index outside the table the page still runs, with an empty title key and neither photo
  // nor text.
  if (istreasure(k)) {
    page->addpage(ge_tresor::getphoto(k));
    page->addtext(ge_tresor::gettextkey(k));
  }
  engine->addmodule(page);
  // Reset before and after run(), so that an exit asked of one loop does not carry over into the
  // next.
  engine->resetexit();
  engine->run();
  engine->resetexit();
  // Taken off the engine's list before the page is deleted.
  engine->removemodule("ge_interfacedata");
  ge_interfacedata::deleteinstance();
}

}  // namespace

int32_t ge_game::showtreasures() {
  ge_cursor* cursor = ge_cursor::getinstance();
  // The caller's lock is kept and put back on both ways out, as is the modal level pushed below.
  const int32_t lock = cursor->getlock();
  cursor->setlock(1);
  engine->pushlevel();
  for (;;) {
    // Each pass builds a new screen, since the last one was deleted below; init() also sets choice
    // back and reads the finished levels again.
    ge_tresor::getinstance()->init();
    engine->resetexit();
    engine->run();
    engine->resetexit();
    ge_tresor::deleteinstance();
    // choice belongs to the class, so it can still be read after the screen is deleted.
    const int32_t chosen = ge_tresor::choice;
    // A value below 0 names no treasure and goes to the caller as it is; 0 and above is the index
    // of the treasure to show.
    if (chosen < 0) {
      cursor->setlock(lock);
      engine->poplevel();
      return chosen;
    }
    // The treasure's page: its back button shows the grid again, built
    // anew.
    runtreasurepage(chosen, 2, 0, false);
    // Result 0 goes round the loop and shows the grid again; any other result leaves and returns
    // 0.
    if (ge_interfacedata::getresult() != 0) break;
  }
  engine->poplevel();
  cursor->setlock(lock);
  return 0;
}

int32_t ge_game::showtreasure(uint8_t travelling, int32_t index) {
  ge_interfacedata::getinstance();
  ge_cursor* cursor = ge_cursor::getinstance();
  const int32_t lock = cursor->getlock();
  cursor->setlock(1);
  engine->pushlevel();
  // Unlike the page opened from the grid, this one writes its index to the console, and its onward
  // style depends on travelling.
  runtreasurepage(index, 1, travelling ? 1 : 0, true);
  engine->poplevel();
  // Read after runtreasurepage() has deleted the page, which works because getresult() is called
  // on the class and not on an object.
  const int32_t result = ge_interfacedata::getresult();
  cursor->setlock(lock);
  return result;
}

/*
 * Runs a bar of item slots that slides down from the top of the screen and lets the player drag
 * items between slots. barposition.y is the shared state behind it: -barheight when closed, 0 when
 * fully open, and slide moves the slots and tabs along with it. init has to run first; after that
 * update ages the last drop, finds whether the pointer is over the bar, calls input and then
 * slides. display saves the top band of screen 1 before drawing over it, and postpresent puts that
 * band back. A slot owns its sprite, while sprite and item point at each other, so both links must
 * change together.
 */
#include "ge_inventory.hpp"

#include <cstring>
#include <initializer_list>

#include "ge_audio.hpp"
#include "ge_button.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_frontend.hpp"
#include "ge_game.hpp"
#include "ge_itemlist.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_mem.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"

namespace {

constexpr int32_t kSlidespeed = 30;       // pixels a frame
// Far more than the bar's height, so a single slide step reaches the clamp at -barheight.
constexpr int32_t kClosenowspeed = -10000;
constexpr int32_t kReleaseframes = 3;     // updates of the drop state
// The saved band is 64 units taller than the bar (208 - 144), which takes in screen rows below it,
// where the tabs hang.
constexpr int32_t kBarwidth = 1024, kBarheight = 144, kBandrows = 208;  // design units

// Indexed directly by the look value, so the order must match the GE_IPOCKET_ constants and a new
// look needs its entry here.
constexpr const char* kLookfiles[] = {nullptr, "bitmaps/n00_fg_fe05.lmd", "bitmaps/n00_fg_fe06.lmd",
                                      "bitmaps/n00_fg_fe08.lmd"};

// Points on the edge do not count and a null button contains nothing. Only position and size are
// read, not whether the button is shown.
bool strictlyinside(const ge_button* b, ge_vec2d p) {
  if (!b) return false;
  const ge_vec2d at = b->getposition(), size = b->getsize();
  return p.x > at.x && p.x < at.x + size.x && p.y > at.y && p.y < at.y + size.y;
}

// A tab centred on the design screen's middle, at the top, hidden.
ge_button* newtab(const char* file) {
  // Built at 0, 0 first, because centring needs the width of the finished button.
  ge_button* tab = new ge_button(file, 0, 0, 0, 0, -1, nullptr);
  if (!tab) return nullptr;
  tab->setposition(ge_zerlan_scalex(kBarwidth / 2) - tab->getsize().x / 2, 0);
  tab->hide();
  return tab;
}

void drawcopy(qx_bitmap* picture, int32_t x, int32_t y) {
  if (picture) qx_screen_drawbitmap(x, y, picture->getbitmap(), 0, 255, 255, 255, 255);
}

}  // namespace

// ---- Slots ----

ge_itemslot::~ge_itemslot() {
  if (!sprite) return;
  // The item can outlive the slot; clearing its link keeps it from pointing at the deleted sprite
  // and lets additem place it again.
  if (sprite->item) sprite->item->sprite = nullptr;
  delete sprite;
}

void ge_itemslot::moveto(ge_vec2d where) {
  position = where;
  // Placing the same sprite again recomputes its position; an empty slot passes null and stays
  // empty.
  place(sprite);
}

// Overwrites the slot's pointer without deleting what it held, so a previous sprite must have been
// taken out first. The item is centred: a slot 60 wide with an item 50 wide gives an offset of 5.
void ge_itemslot::place(ge_itemsprite* s) {
  sprite = s;
  if (!s) return;
  s->slot = this;
  s->position = ge_vec2d(position.x + (slotsize.x - itemsize.x) / 2, position.y + (slotsize.y - itemsize.y) / 2);
}

// Hands the sprite to the caller, who must place or delete it. Its slot pointer keeps the old
// value until the next place.
ge_itemsprite* ge_itemslot::take() {
  ge_itemsprite* s = sprite;
  sprite = nullptr;
  return s;
}

// ---- Building and tearing down ----

ge_inventory::~ge_inventory() {
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule(this);
  // The cursor lock the bar holds while the pointer is over it.
  if (overbar && savedlock != -1)
    if (ge_cursor* cursor = ge_cursor::peekinstance()) cursor->setlock(0);
  // A drag hides the cursor; if the bar goes away in the middle of one, the cursor has to come
  // back.
  if (dragged && cursorshown)
    if (ge_cursor* cursor = ge_cursor::peekinstance()) cursor->show();
  delete closetab;
  delete opentab;
  // Each slot's destructor also deletes its sprite and unlinks the item.
  for (ge_itemslot*& slot : slots) {
    delete slot;
    slot = nullptr;
  }
  ge_frontend_free(&barpicture);
  delete ipocketbutton;
  ge_frontend_free(&ipocketpicture);
  if (band) qx_mem_dealloc(band, __FILE__, __LINE__);
}

void ge_inventory::init(const char* name, const char* barfile, const char* closefile, const char* openfile,
                        int32_t firstx, int32_t firsty, int32_t slotwidth, int32_t slotheight, int32_t itemwidth,
                        int32_t itemheight, int32_t space, int32_t count) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->addmodule(this);
  openstate = 1;
  speed = 0;
  setname(name);
  dragged = released = nullptr;
  dragsource = -1;
  // Not -1, so the first update that finds the pointer elsewhere sets the cursor lock to 0 once.
  savedlock = 0;
  countdown = 0;

  firstslot = ge_vec2d(ge_zerlan_scalex(firstx), ge_zerlan_scaley(firsty));
  slotsize = ge_vec2d(ge_zerlan_scalex(slotwidth), ge_zerlan_scaley(slotheight));
  itemsize = ge_vec2d(ge_zerlan_scalex(itemwidth), ge_zerlan_scaley(itemheight));
  spacing = ge_zerlan_scalex(space);

  // The bar's height is its stretched picture's, missing or not.
  barheight = ge_zerlan_scaley(kBarheight);
  barpicture = ge_frontend_loadscaled(barfile);
  if (barpicture) barpicture->changesize(ge_zerlan_scalex(kBarwidth), barheight);

  // Clamped to 0..GE_INVENTORY_SLOTS, since the slots array has a fixed size and the loops run up
  // to slotcount.
  slotcount = count < 0 ? 0 : count > GE_INVENTORY_SLOTS ? GE_INVENTORY_SLOTS : count;
  for (int32_t i = 0; i < slotcount; ++i) {
    ge_itemslot* slot = new ge_itemslot;
    if (!slot) continue;
    slot->slotsize = slotsize;
    slot->itemsize = itemsize;
    // With a first x of 100, slots 60 wide and a spacing of 10, slot 2 stands at 100 + 2 * 70 =
    // 240.
    slot->moveto(ge_vec2d(firstslot.x + i * (slotsize.x + spacing), firstslot.y));
    slots[i] = slot;
  }

  closetab = newtab(closefile);
  opentab = newtab(openfile);
  // The tabs share one place because open and close show one and hide the other.
  if (closetab && opentab) opentab->setposition(closetab->getposition());
  barposition = ge_vec2d(0, -barheight);

  ipocketpicture = ge_frontend_loadscaled(kLookfiles[GE_IPOCKET_IDLE]);
  // This is the place on the open bar; display adds barposition.y when drawing.
  ipocketbutton = new ge_button(ipocketpicture, ge_vec2d(ge_zerlan_scalex(880), ge_zerlan_scaley(15)),
                                ge_vec2d(0, 0), -1);
  if (ipocketbutton) ipocketbutton->setpressedbitmap(ipocketpicture);
  look = GE_IPOCKET_NONE;
  dropstate = 0;

  bandrows = ge_zerlan_scaley(kBandrows);
  // Two bytes per pixel, computed in 64 bits so that the product cannot overflow: 1024 x 208 at
  // scale 1 gives 425984 bytes. A size out of range leaves band null, and copyband then does
  // nothing.
  const int64_t bytes = int64_t{ge_zerlan_scalex(kBarwidth)} * bandrows * 2;
  bandsize = bytes > 0 && bytes < 0x7FFFFFFF ? static_cast<int32_t>(bytes) : 0;
  band = bandsize ? static_cast<uint16_t*>(qx_mem_clearalloc(static_cast<uint32_t>(bandsize), __FILE__, __LINE__))
                  : nullptr;
  openedonce = 0;

  // The slots were laid out for the open bar. close sets a speed, and the next slide clamps at
  // -barheight and moves them up out of sight.
  close();
  overbar = 0;
}

// ---- Items ----

void ge_inventory::additem(int32_t id) {
  ge_itemlist* list = ge_itemlist::getinstance();
  ge_item* item = list ? list->obtain(id) : nullptr;
  if (!item) return;
  // An item that already has a sprite keeps its slot, so adding it twice does not show it twice.
  // With no free slot it stays without a sprite.
  if (!item->sprite) {
    for (int32_t i = 0; i < slotcount; ++i) {
      ge_itemslot* slot = slots[i];
      if (!slot || slot->sprite) continue;
      ge_itemsprite* s = new ge_itemsprite;
      if (!s) break;
      // The picture object itself is resized, and the sprite points at that same object.
      if (item->picture) item->picture->changesize(itemsize.x, itemsize.y);
      s->item = item;
      s->picture = item->picture;
      s->size = itemsize;
      slot->place(s);
      item->sprite = s;
      break;
    }
  }
  playsound("sounds/n00_sf09.snd");
}

void ge_inventory::removeitem(int32_t id) {
  const char* file = ge_item_file(id);
  ge_itemlist* list = ge_itemlist::getinstance();
  ge_item* item = file && list ? list->find(file) : nullptr;
  if (!item || !item->sprite) return;
  ge_itemsprite* s = item->sprite;
  // Must come before the delete, or dragged and released could go on pointing at the freed sprite.
  forgetsprite(s);
  // The slots after it move up one, so that no gap is left where an item
  // was used up.
  for (int32_t i = 0; i < slotcount; ++i) {
    if (!slots[i] || slots[i] != s->slot) continue;
    slots[i]->take();
    // With A B C D and B removed, C moves to slot 1, D to slot 2, and slot 3 ends up empty.
    for (int32_t j = i + 1; j < slotcount; ++j)
      if (slots[j] && slots[j - 1]) slots[j - 1]->place(slots[j]->take());
    break;
  }
  delete s;
  item->sprite = nullptr;
}

void ge_inventory::forgetsprite(ge_itemsprite* s) {
  // Ends a drag of this sprite without a drop and brings back the cursor if the drag had hidden
  // it.
  if (dragged == s) {
    dragged = nullptr;
    dragsource = -1;
    if (cursorshown)
      if (ge_cursor* cursor = ge_cursor::getinstance()) cursor->show();
  }
  // The next update sees a drop state without a released sprite and clears it.
  if (released == s) released = nullptr;
}

// Returns -1 for an index out of range, an empty slot or a sprite without an item.
int32_t ge_inventory::getslotitem(int32_t i) const {
  if (i < 0 || i >= slotcount || !slots[i] || !slots[i]->sprite || !slots[i]->sprite->item) return -1;
  return slots[i]->sprite->item->id;
}

void ge_inventory::getslotrect(int32_t i, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) const {
  // Describes the open bar, since barposition plays no part. With a first x of 100, slots of 60, a
  // spacing of 10 and items of 50, the margin is 5 and slot 0 runs from 105 to 165, the spacing
  // included.
  const int32_t pitch = slotsize.x + spacing;
  const ge_vec2d margin((slotsize.x - itemsize.x) / 2, (slotsize.y - itemsize.y) / 2);
  *x1 = firstslot.x + i * pitch + margin.x;
  *x2 = firstslot.x + (i + 1) * pitch - margin.x;
  *y1 = firstslot.y + margin.y;
  *y2 = firstslot.y + slotsize.y - margin.y;
}

int32_t ge_inventory::inslot(int32_t i, ge_vec2d p) const {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  getslotrect(i, &x1, &y1, &x2, &y2);
  return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2 ? 1 : 0;
}

// ---- The profile ----

void ge_inventory::savetoprofile() {
  uint8_t bytes[GE_INVENTORY_SLOTS];
  // Covers the whole array, so positions from slotcount on are stored as GE_ITEM_NONE too.
  for (int32_t i = 0; i < GE_INVENTORY_SLOTS; ++i) {
    const int32_t id = getslotitem(i);
    bytes[i] = id < 0 ? GE_ITEM_NONE : static_cast<uint8_t>(id);
  }
  ge_zerlan::getinstance()->setitems(bytes);
}

void ge_inventory::restorefromprofile() {
  const uint8_t* held = ge_zerlan::getinstance()->getitems();
  if (!held) return;
  uint8_t bytes[GE_INVENTORY_SLOTS];
  // The loop reads a copy, so a change to the profile's array while items are added cannot affect
  // it. Empty entries are skipped and additem takes the first free slot, which closes gaps but
  // keeps the order.
  std::memcpy(bytes, held, sizeof bytes);
  for (uint8_t id : bytes) {
    if (id == GE_ITEM_NONE) continue;
    if (id >= GE_ITEM_COUNT) {
      char line[512], number[512];
      qx_str_copy(line, "ge_inventory::restorefromprofile() error: no such item, skipped: ");
      qx_str_inttodec(number, id);
      qx_str_append(line, number);
      ge_gameengine::print(line);
      continue;
    }
    additem(id);
  }
}

// ---- Looks, opening and closing ----

void ge_inventory::setlook(int32_t value) {
  if (value == look) return;
  look = value;
  // The old picture is freed last, after the button has been given the new one.
  qx_bitmap* old = ipocketpicture;
  ipocketpicture = ge_frontend_loadscaled(kLookfiles[value]);
  if (ipocketbutton) {
    ipocketbutton->setnormalbitmap(ipocketpicture);
    ipocketbutton->setpressedbitmap(ipocketpicture);
  }
  ge_frontend_free(&old);
}

void ge_inventory::playsound(const char* file) {
  if (ge_audio* audio = ge_audio::getinstance()) audio->play(file, GE_AUDIO_SOUND, 0, 255, 256, 0);
}

void ge_inventory::open() {
  playsound("sounds/n00_sf04a.snd");
  openedonce = 1;
  if (opentab) opentab->hide();
  if (ipocketbutton) ipocketbutton->show();
  if (closetab) closetab->show();
  // Only sets the motion going; slide does the moving. openstate changes at once, so code that
  // needs a fully open bar must test barposition.y >= 0.
  speed = kSlidespeed;
  openstate = 1;
  ge_mouse::blockinput();
}

void ge_inventory::close() {
  if (closetab) closetab->hide();
  if (ipocketbutton) ipocketbutton->hide();
  if (opentab) opentab->show();
  speed = -kSlidespeed;
  openstate = 0;
  ge_mouse::blockinput();
}

void ge_inventory::closenow() {
  close();
  speed = kClosenowspeed;
  // Runs the slide within this call, so the bar is already closed when it returns.
  update();
}

void ge_inventory::slide() {
  // The closed position -barheight passes this test, so a closed bar can start to move. From -144
  // at 30 a frame it goes to -114, -84, -54 and -24, and the fifth step is clamped to 0.
  if (speed == 0 || barposition.y < -barheight || barposition.y > 0) return;
  barposition.y += speed;
  if (barposition.y >= 0) {
    barposition.y = 0;
    speed = 0;
    openedonce = 1;
  } else if (barposition.y <= -barheight) {
    barposition.y = -barheight;
    speed = 0;
  }
  for (int32_t i = 0; i < slotcount; ++i)
    if (slots[i]) slots[i]->moveto(ge_vec2d(slots[i]->position.x, firstslot.y + barposition.y));
  // The tabs hang from the bar's lower edge: at y 0 when closed, at barheight when open.
  for (ge_button* tab : {closetab, opentab})
    if (tab) tab->setposition(tab->getposition().x, barposition.y + barheight);
}

// ---- Frames ----

void ge_inventory::update() {
  // input sets the countdown to 3, and the third update after the drop ends it. Until then
  // dropstate stays readable and the sprite is drawn where it was let go, because dragging is
  // still set.
  if (countdown > 0 && released) {
    if (--countdown == 0) {
      released->dragging = 0;
      released = nullptr;
      dropstate = 0;
    }
  }
  if (dropstate == 1 && !released) dropstate = 0;

  ge_mouse* mouse = ge_mouse::peekinstance();
  const ge_vec2d p = mouse ? mouse->getposition() : ge_vec2d(-1, -1);
  // A fully open bar covers everything above its lower edge, whatever the x, plus the tab. Closed
  // or sliding, only the tab's area counts.
  const bool over = barposition.y >= 0 ? p.y < barposition.y + barheight || strictlyinside(opentab, p)
                                       : strictlyinside(closetab, p);
  ge_cursor* cursor = ge_cursor::getinstance();
  if (over) {
    if (cursor) {
      savedlock = cursor->getlock();
      cursor->setlock(1);
    }
    overbar = 1;
  } else {
    overbar = 0;
    // Runs once on leaving the bar: savedlock stays -1 until the pointer comes back.
    if (savedlock != -1) {
      if (cursor) cursor->setlock(0);
      savedlock = -1;
    }
  }

  int32_t result = 1;
  if (mouse && mouse->hasactivity() && !ge_mouse::isinputblocked()) result = input(mouse);
  // A result of 0 means that the bar took the mouse, so the input is blocked for others as well.
  if (ge_mouse::isinputblocked() || result == 0) ge_mouse::blockinput();
  if (speed != 0) ge_mouse::blockinput();
  // Comes after input, so a click on a tab starts the movement in the same update.
  slide();
  // Must follow the bar's own input, which still needs the click.
  if (overbar && mouse) mouse->blockinputandclick();
}

// Returns 0 when the bar took the mouse, by a running drag or a click on a tab, and 1 otherwise.
// The current screen is put back at the end because opening the pocket device changes it.
int32_t ge_inventory::input(ge_mouse* mouse) {
  if (!mouse) return 1;
  ge_gameengine* engine = ge_gameengine::getinstance();
  const int32_t screen = engine->getscreen();
  int32_t result = 1;
  if (look != GE_IPOCKET_NONE && ipocketbutton) {
    ipocketbutton->input(mouse);
    // The button is tested at its open position, so a click counts only once the bar is fully
    // down.
    if (ipocketbutton->getstate() == GE_BUTTON_CLICKED && barposition.y >= 0) {
      if (ge_effect* effect = ge_effect::getinstance())
        effect->zoomin("bitmaps/n00_fp_fe09.lmd", 919, 57, 0, 0, 49, 37, 200, "sounds/n00_sf08a.snd",
                       ge_game::getsoundvolume(), 0);
      engine->setscreen(1);
      engine->pushlevel();
      if (ge_game* flow = ge_game::getinstance()) flow->openipocket();
      engine->poplevel();
    }
  }
  const ge_vec2d p = mouse->getposition();
  const int32_t left = mouse->getleftstate();
  if (openstate != 0) {
    // The dragged item may have been removed since the last call; the source index is then void.
    if (dragsource >= 0 && (!slots[dragsource] || !slots[dragsource]->sprite)) dragsource = -1;
    for (int32_t i = 0; i < slotcount; ++i) {
      ge_itemslot* slot = slots[i];
      if (!slot || !inslot(i, p)) continue;
      if (dragsource == -1 && barposition.y >= 0 && left == GE_MOUSE_PRESSED) {
        // On an empty slot both sides are null, so the cursor is not hidden when there is nothing
        // to drag.
        if (slot->sprite != dragged) {
          ge_cursor* cursor = ge_cursor::getinstance();
          cursorshown = cursor ? cursor->isshown() : 0;
          if (cursor) cursor->hide();
        }
        dragged = slot->sprite;
        if (dragged) dragsource = i;
      }
      if (left == GE_MOUSE_UP && dragged && dragsource >= 0 && i != dragsource) {
        ge_itemslot* source = slots[dragsource];
        // Swaps the two slots, with both sprites taken out before either is placed. Dragging A
        // from slot 0 onto B in slot 3 leaves B in 0 and A in 3; an empty target leaves the source
        // empty.
        ge_itemsprite* other = slot->take();
        source->take();
        source->place(other);
        slot->place(dragged);
      }
    }
    if (left == GE_MOUSE_UP && dragged) {
      qx_mouse_setleftbutton(1);
      // Only one released sprite is remembered, so a second drop within the countdown must end the
      // earlier one here.
      if (released && released != dragged) released->dragging = 0;
      dropstate = 1;
      droppeditem = dragged->item ? dragged->item->id : -1;
      // A sprite dropped outside the slots never left its source slot, so it shows there again
      // after the countdown.
      released = dragged;
      dragsource = -1;
      countdown = kReleaseframes;
      dragged = nullptr;
      if (cursorshown)
        if (ge_cursor* cursor = ge_cursor::getinstance()) cursor->show();
    }
    if (dragged) {
      // Keeps the item centred on the pointer: an item 50 x 50 with the pointer at 200, 100 is
      // drawn at 175, 75.
      dragged->dragposition = ge_vec2d(p.x - itemsize.x / 2, p.y - itemsize.y / 2);
      dragged->dragging = 1;
    }
    if (dragsource >= 0) result = 0;
  }
  if (result == 1) {
    if (closetab) closetab->input(mouse);
    if (opentab) opentab->input(mouse);
    if (closetab && closetab->getstate() == GE_BUTTON_CLICKED) {
      close();
      playsound("sounds/n00_sf04b.snd");
      result = 0;
    } else if (opentab && opentab->getstate() == GE_BUTTON_CLICKED) {
      open();
      result = 0;
    } else if ((closetab && closetab->getstate() == GE_BUTTON_PRESSED) ||
               (opentab && opentab->getstate() == GE_BUTTON_PRESSED)) {
      ge_mouse::blockinput();
    }
  }
  engine->setscreen(screen);
  return result;
}

// Works on the selected screen, so the caller must select screen 1 first. A save of 1 copies the
// top rows into band, 0 writes them back. Rows are cut to the screen's height, and a screen too
// wide for the buffer copies nothing.
void ge_inventory::copyband(int32_t save) {
  auto* pixels = static_cast<uint16_t*>(qx_screen_getbuffer());
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  const int32_t rows = bandrows < h ? bandrows : h;
  const int64_t bytes = int64_t{w} * rows * 2;
  if (!band || !pixels || w <= 0 || rows <= 0 || bytes > bandsize) return;
  if (save) std::memcpy(band, pixels, static_cast<size_t>(bytes));
  else std::memcpy(pixels, band, static_cast<size_t>(bytes));
}

void ge_inventory::display() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  const int32_t screen = engine->getscreen();
  engine->setscreen(1);
  // Must precede all drawing, or the bar would be saved as part of the background.
  if (openedonce) copyband(1);
  drawcopy(barpicture, 0, barposition.y);
  for (int32_t i = 0; i < slotcount; ++i) {
    ge_itemsprite* s = slots[i] ? slots[i]->sprite : nullptr;
    if (s) ge_frontend_draw(s->picture, s->dragging ? s->dragposition.x : s->position.x,
                            s->dragging ? s->dragposition.y : s->position.y);
  }
  if (look != GE_IPOCKET_NONE && ipocketbutton)
    ipocketbutton->drawat(ipocketbutton->getposition().x, ipocketbutton->getposition().y + barposition.y);
  if (barposition.y != 0) {
    engine->setscreen(0);
    engine->setscreen(1);
  }
  // Drawn a second time so that the dragged item lies over the later slots and the pocket button.
  if (dragged) ge_frontend_draw(dragged->picture, dragged->dragposition.x, dragged->dragposition.y);
  if (closetab) closetab->display();
  if (opentab) opentab->display();
  engine->setscreen(screen);
}

void ge_inventory::postpresent() {
  if (!openedonce) return;
  ge_gameengine* engine = ge_gameengine::getinstance();
  const int32_t screen = engine->getscreen();
  engine->setscreen(1);
  // Removes the bar from screen 1 again, so that its pixels are not left in the picture beneath.
  copyband(0);
  engine->setscreen(screen);
}

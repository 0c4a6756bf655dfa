// ge_inventory: the item bar, the module "inventory".
//
// A strip of seven slots on a bar picture above the screen that slides down
// (30 pixels a frame) when its open tab is clicked and back up with its
// close tab. The player drags a held item out of its slot (only while the
// bar is fully open) and lets it go over another slot (moved or swapped) or
// over the scene: then the bar hands a press to the page under it, and for
// the three updates that follow the drop state is 1 and the dropped item id
// is the item's, so the level can ask which zone received which item
// (ge_game::itemdroppedonzone); afterwards the item goes back to its slot
// unless the level took it away. The bar carries the pocket-device button,
// whose look tells nothing pending (1), new mail (2) or a call (3); look 0
// hides it. Its click opens the pocket device (ge_game::openipocket).
//
// The scene under the bar is never redrawn for it: once the bar has been
// opened, display saves the top 208 design rows of drawing screen 1 before
// drawing and postpresent puts them back after the frame was shown.
//
// Held items go into the current profile slot as seven bytes (255 for an
// empty slot) and come back from it in order; bytes that name no item are
// skipped with a console line.
//
// Calls: the module manager (screens, modal levels, the console), ge_mouse,
// ge_cursor, ge_button, ge_effect (the pocket device's zoom), ge_audio,
// ge_game (the pocket device), ge_itemlist, ge_zerlan (profile bytes,
// scaling), ge_frontend (pictures), qx_screen.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_vec2d.hpp"
#include "qx_bitmap.hpp"
#include "qx_singleton.hpp"

class ge_button;
class ge_mouse;
struct ge_item;
class ge_itemslot;

inline constexpr int32_t GE_INVENTORY_SLOTS = 7;  // one per item byte of the profile

enum : int32_t {
  GE_IPOCKET_NONE = 0,  // the pocket-device button is hidden
  GE_IPOCKET_IDLE = 1,
  GE_IPOCKET_MAIL = 2,
  GE_IPOCKET_CALL = 3,
};

// An item drawn in the bar; its picture is the record's.
class ge_itemsprite : public qx_object {
 public:
  ge_itemslot* slot = nullptr;
  ge_item* item = nullptr;
  qx_bitmap* picture = nullptr;  // the record's, resized to the item size
  int32_t dragging = 0;          // 1 while drawn at the drag position
  ge_vec2d size, position, dragposition;
};

// One place of the bar; owns its sprite.
class ge_itemslot : public qx_object {
 public:
  ~ge_itemslot();
  // Moves the slot's top left corner; the sprite stays centred.
  void moveto(ge_vec2d where);
  // Puts the sprite (or none) into the slot, centred; the slot owns it.
  void place(ge_itemsprite* s);
  // Gives the sprite up without deleting it.
  ge_itemsprite* take();

  ge_itemsprite* sprite = nullptr;
  ge_vec2d position;
  ge_vec2d itemsize;
  ge_vec2d slotsize;
};

class ge_inventory : public ge_gameenginemodule, public qx_singleton<ge_inventory> {
 public:
  ge_inventory() {}
  ~ge_inventory() override;
  ge_inventory(const ge_inventory&) = delete;
  ge_inventory& operator=(const ge_inventory&) = delete;

  // Builds the bar and adds its module; numbers in design units. At most
  // seven slots are made.
  void init(const char* name, const char* barfile, const char* closefile, const char* openfile, int32_t firstx,
            int32_t firsty, int32_t slotwidth, int32_t slotheight, int32_t itemwidth, int32_t itemheight,
            int32_t spacing, int32_t slotcount);

  // Items by id 0..29; other ids are ignored. An item goes into the first
  // empty slot; a removed one's slot closes up, the items after it moving
  // up one.
  void additem(int32_t id);
  void removeitem(int32_t id);

  void open();
  void close();
  // Closed at once: the bar, its slots and tabs at the closed position.
  void closenow();

  void setipocketiconidle() { setlook(GE_IPOCKET_IDLE); }
  void setipocketiconmail() { setlook(GE_IPOCKET_MAIL); }
  void setipocketiconcall() { setlook(GE_IPOCKET_CALL); }
  int32_t getipocketicon() const { return look; }

  // 1 during the three updates after a dragged item was let go, else 0.
  int32_t getdropstate() const { return dropstate; }
  int32_t getdroppeditem() const { return droppeditem; }

  void savetoprofile();
  void restorefromprofile();

  // 0 when the bar took the input, 1 otherwise (called by update).
  int32_t input(ge_mouse* mouse) override;
  void update() override;
  void display() override;
  void postpresent() override;

  // ---- Read by tests and the screens ----

  // The slide offset: -bar height when closed, 0 when open.
  int32_t getoffset() const { return barposition.y; }
  int32_t getbarheight() const { return barheight; }
  int32_t getslotcount() const { return slotcount; }
  // The item id in slot i, -1 for an empty slot or an index outside.
  int32_t getslotitem(int32_t i) const;
  // The slot i's hit rectangle, screen pixels, both ends inclusive.
  void getslotrect(int32_t i, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) const;
  ge_button* getclosetab() const { return closetab; }
  ge_button* getopentab() const { return opentab; }
  ge_button* getipocketbutton() const { return ipocketbutton; }
  int32_t isopenedonce() const { return openedonce; }

 private:
  void setlook(int32_t value);
  void slide();
  void forgetsprite(ge_itemsprite* s);
  int32_t inslot(int32_t i, ge_vec2d p) const;
  void copyband(int32_t save);
  static void playsound(const char* file);

  ge_itemslot* slots[GE_INVENTORY_SLOTS] = {};
  qx_bitmap* barpicture = nullptr;
  int32_t dragsource = -1;
  int32_t slotcount = 0;
  ge_vec2d firstslot;
  ge_vec2d barposition;  // y: the slide offset
  ge_vec2d slotsize, itemsize;
  ge_button* closetab = nullptr;
  ge_button* opentab = nullptr;
  int32_t openstate = 0;
  int32_t speed = 0;
  int32_t spacing = 0;
  int32_t look = GE_IPOCKET_NONE;
  int32_t dropstate = 0;
  int32_t droppeditem = -1;
  int32_t cursorshown = 0;  // the cursor's shown flag at the pick-up
  uint16_t* band = nullptr;  // the saved rows under the bar
  int32_t bandsize = 0;      // bytes
  int32_t bandrows = 0;
  int32_t openedonce = 0;
  ge_button* ipocketbutton = nullptr;
  qx_bitmap* ipocketpicture = nullptr;
  int32_t savedlock = -1;  // -1 when the bar does not hold the cursor lock
  int32_t countdown = 0;   // updates left of the drop state
  int32_t overbar = 0;
  int32_t barheight = 0;
  ge_itemsprite* dragged = nullptr;
  ge_itemsprite* released = nullptr;
};

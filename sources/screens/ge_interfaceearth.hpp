// ge_interfaceearth: the world map, the module "earth".
//
// A map strip of 1080 x 656 design units seen through a square window under
// a full-screen frame: it scrolls by itself (in the direction of the last
// drag, once the player has left it alone for the idle delay) and wraps at
// both ends. One marker button per reachable country, centred on the
// country's point and hit where it is drawn; pressing a marker selects its
// country (its plate, as wide as the name, stands under or over
// the marker with a stem pointing at it, kept whole inside the frame's
// round porthole and shown while the marker is in sight; its photo and
// name go to the hidden screen) and enables the action buttons. An action
// button's click records the action in the class-wide values, deletes the
// screen and ends the frame loop; the game flow (ge_game::showworldmap)
// reads them.
//
// Two modes: 0 travel (dossier, treasure, travel), 1 consult from the pocket
// device (dossier, treasure, close, back). Until a country is chosen a line
// under the porthole says to click one's star.
//
// The strip stands still while the pointer is over the map, and for the
// idle delay after the pointer left it, a drag or a selection; meanwhile
// the screen lets the frames wait for input as the other screens do, and
// counts that time on the frame clock; while it scrolls, and shortly before,
// it takes every frame.
//
// The selection and the scroll position outlive the screen: the flow
// rebuilds the screen after a dossier, a treasure or a refused briefing,
// and init puts both back. The countries' map points are converted into
// screen pixels once per program run (ge_level's scaled flag).
//
// Calls: the module manager (screens, module list, pictures), ge_button,
// ge_mouse, ge_level (the records and the reachable list), ge_subtitle and
// ge_font (the country's name), ge_zerlan (scaling), qx_screen, qx_mouse,
// qx_driver (frame time and frame clock).
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_level.hpp"
#include "ge_vec2d.hpp"
#include "qx_bitmap.hpp"
#include "qx_singleton.hpp"
#include "qx_xarraytemplate.hpp"

class ge_button;

enum : int32_t {
  GE_EARTH_TRAVEL = 0,  // modes
  GE_EARTH_CONSULT = 1,
};

// The actions of the buttons.
enum : int32_t {
  GE_EARTH_NONE = -1,
  GE_EARTH_CLOSE = 0,
  GE_EARTH_BACK = 1,
  GE_EARTH_DOSSIER = 2,
  GE_EARTH_TREASURE = 3,
  GE_EARTH_DEPART = 4,
};

class ge_interfaceearth : public qx_singleton<ge_interfaceearth>, public ge_gameenginemodule {
 public:
  ge_interfaceearth() {}
  // Frees everything, takes "earth" out of the module list and, in travel
  // mode, shows and enables the item bar again.
  ~ge_interfaceearth() override;
  ge_interfaceearth(const ge_interfaceearth&) = delete;
  ge_interfaceearth& operator=(const ge_interfaceearth&) = delete;

  // Builds the screen: the window at (x, y) design units, the automatic
  // scrolling factor and the idle delay in milliseconds.
  void init(int32_t mode, int32_t x, int32_t y, int32_t speed, int32_t delay);
  // The drag: 0 when it took the mouse this frame, 1 otherwise.
  int32_t input(ge_mouse* mouse) override;
  void update() override;
  void display() override;

  static int32_t getaction() { return action; }
  static int32_t getselectedlevel() { return selectedlevel; }
  static int32_t getselectedindex() { return selectedindex; }
  static int32_t getscrolloffset() { return scrolloffset; }
  // The scroll position back to its start and no country selected (the
  // action stays).
  static void resetselection();

  // For the screen's owner and its tests.
  int32_t getmode() const { return mode; }
  ge_vec2d getwindowposition() const { return windowposition; }
  ge_vec2d getwindowsize() const { return windowsize; }
  int32_t getmapwidth() const { return map ? map->getsizex() : 0; }
  // The selected country's plate: its centre and size, and whether it is
  // shown (its marker in sight through the porthole).
  ge_vec2d getlabelposition() const { return labelposition; }
  ge_vec2d getlabelsize() const { return labelsize; }
  int32_t islabelshown() const { return labelshown; }
  // While no country is chosen, the line that says to pick one: its box
  // (screen pixels) and 1; 0 once a country is chosen.
  int32_t gethintbox(int32_t* x, int32_t* y, int32_t* w, int32_t* h) const;
  int32_t getidletime() const { return idletime; }
  int32_t getdirection() const { return direction; }
  int32_t getnbmarker() const { return markers ? markers->getnbcell() : 0; }
  ge_button* getmarker(int32_t index) const;
  ge_button* getdossierbutton() const { return dossier; }
  ge_button* gettreasurebutton() const { return treasure; }
  ge_button* gettravelbutton() const { return travelbutton; }
  ge_button* getclosebutton() const { return closebutton; }
  ge_button* getbackbutton() const { return backbutton; }

 private:
  void buildmarkers();
  // The point lies over the map window (edges included).
  bool overmap(ge_vec2d p) const;
  // The selected country's photo and name on the hidden screen, the action
  // buttons enabled by its flags.
  void showselected(const ge_levelrecord* record);
  // Where a marker's round face stands (the generic marker's size).
  ge_vec2d markerface(const ge_button* marker) const;
  // The plate of the selected country by its marker, and drawn.
  void placelabel(const ge_levelrecord* record, const ge_button* marker);
  void drawlabel(const ge_levelrecord* record);

  static inline int32_t action = GE_EARTH_NONE;
  static inline int32_t selectedlevel = -1;
  static inline int32_t selectedindex = -1;
  // The strip's left edge against the window's, in (-map width, map width).
  static inline int32_t scrolloffset = -200;

  qx_bitmap* map = nullptr;
  qx_bitmap* frame = nullptr;
  qx_bitmap* dossiernormal = nullptr;
  qx_bitmap* dossierdisabled = nullptr;
  qx_bitmap* treasurenormal = nullptr;
  qx_bitmap* treasuredisabled = nullptr;
  qx_bitmap* travelnormal = nullptr;
  qx_bitmap* traveldisabled = nullptr;
  qx_bitmap* closenormal = nullptr;
  qx_bitmap* backnormal = nullptr;
  qx_bitmap* genericmarker = nullptr;
  qx_bitmap* label = nullptr;
  ge_button* dossier = nullptr;
  ge_button* treasure = nullptr;
  ge_button* travelbutton = nullptr;
  ge_button* closebutton = nullptr;
  ge_button* backbutton = nullptr;
  ge_levellist* countries = nullptr;                 // the reachable records when built (the records are ge_level's)
  qx_xarraytemplate<ge_button*>* markers = nullptr;  // one per country, same order
  ge_vec2d markersize;                               // the generic marker's (mw, mh)
  ge_vec2d labelposition, labelsize;
  int32_t labelshown = 0;
  ge_vec2d markerposition, markerextent;  // the selected country's marker when last placed
  ge_vec2d windowposition, windowsize;
  int32_t speed = 0;
  int32_t delay = 0;        // ms without drag or selection before scrolling on
  int32_t direction = 1;    // sign of the last drag
  int32_t idletime = 0;     // ms since the last drag or selection, up to delay
  int64_t accumulator = 0;  // thousandths of a pixel not yet scrolled
  int32_t step = 0;         // pixels per unit of scrolling: window width / 65
  int32_t mode = GE_EARTH_TRAVEL;
  uint32_t clock = 0;       // the frame clock at the last update
  int32_t mayidle = 0;      // 1 when the last update let the frames wait for input
  int32_t pointerover = 0;  // 1 when the last update found the pointer over the map
};

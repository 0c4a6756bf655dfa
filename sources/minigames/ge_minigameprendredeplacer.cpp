/*
 * Carries objects between places with the mouse and tests for the solution when the button is up.
 * ge_minigame_prendredeplacer_play fills the singleton, runs the engine and reads result before
 * deleting it. While an object is carried its stored position stays at the place it left; only x
 * and y follow the pointer. drop copies the coordinates of the place it lands on, which lets
 * occupied and solved compare positions for exact equality.
 */
#include "ge_minigameprendredeplacer.hpp"

#include "ge_minigame_places.hpp"
#include "ge_minigameboard.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_screen.h"

ge_minigameprendredeplacer::ge_minigameprendredeplacer() { setname("prendredeplacer"); }

ge_minigameprendredeplacer::~ge_minigameprendredeplacer() { close(); }

void ge_minigameprendredeplacer::addobject(int32_t number, const char* rest, const char* held, const char* target,
                                           int32_t px, int32_t py) {
  if (objectcount >= GE_PRENDREDEPLACER_MAX) return;
  const int32_t i = objectcount++;
  objectnumbers[i] = number;
  // setplace scales the same way, so an object given the design point of a place starts exactly on
  // it and occupies it.
  objectpositions[i] = ge_vec2d(ge_zerlan_scalex(px), ge_zerlan_scaley(py));
  objectstates[i] = 0;
  restpictures[i] = ge_minigame_loadbitmap(rest);
  heldpictures[i] = ge_minigame_loadbitmap(held);
  targetpictures[i] = ge_minigame_loadbitmap(target);
}

void ge_minigameprendredeplacer::setplace(int32_t number, int32_t px, int32_t py, int32_t kind) {
  if (placecount >= GE_PRENDREDEPLACER_MAX) return;
  const int32_t j = placecount++;
  placenumbers[j] = number;
  placepositions[j] = ge_vec2d(ge_zerlan_scalex(px), ge_zerlan_scaley(py));
  // Becomes the object's state when it lands here, and display picks the picture by it; a value
  // outside 0..2 would show nothing.
  placekinds[j] = kind;
}

// Leaves the object and place lists alone, which lets the play function call it before filling
// them.
void ge_minigameprendredeplacer::reset() {
  x = ge_zerlan_scalex(0);
  y = ge_zerlan_scaley(0);
  result = 0;
  initialised = 1;
}

// Runs from the play function and again from the destructor, so it must bear being called twice.
void ge_minigameprendredeplacer::close() {
  for (int32_t i = 0; i < GE_PRENDREDEPLACER_MAX; ++i) {
    ge_minigame_freebitmap(restpictures[i]);
    ge_minigame_freebitmap(heldpictures[i]);
    ge_minigame_freebitmap(targetpictures[i]);
  }
  initialised = 0;
  winning = 0;
  enddelay = 1500;
  freepictures();
  objectcount = 0;
  placecount = 0;
  dragged = -1;
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule("prendredeplacer");
}

// The carried object is counted too: its old place is refused, which changes nothing since it is
// still stored there.
bool ge_minigameprendredeplacer::occupied(ge_vec2d place) const {
  for (int32_t i = 0; i < objectcount; ++i)
    if (objectpositions[i].x == place.x && objectpositions[i].y == place.y) return true;
  return false;
}

void ge_minigameprendredeplacer::drop(ge_vec2d p) {
  // One drop sound for the release, whether or not the object lands.
  ge_minigame_sound("sounds/n02_sf02.snd");
  const int32_t i = dragged;
  for (int32_t j = 0; j < placecount; ++j) {
    // The pointer is tested, not the object's outline, against a box the size of the held picture
    // around the place.
    if (!ge_minigame_incentredbox(p, placepositions[j], ge_minigame_sizex(heldpictures[i]),
                           ge_minigame_sizey(heldpictures[i])))
      continue;
    if (occupied(placepositions[j])) continue;
    // The search goes on after a landing, so if the pointer is within reach of two free places,
    // the later one in the list keeps the object. With no landing the object returns to where it
    // was taken.
    objectpositions[i] = placepositions[j];
    objectstates[i] = placekinds[j];
  }
  dragged = -1;
}

// An object whose number no place bears is never an obstacle, and an empty list counts as solved,
// so objects and places must be in before frames run. With objects 1 to 3 and places 1 to 6,
// object 2 must lie on place 2, while places 4 to 6 are only for parking.
bool ge_minigameprendredeplacer::solved() const {
  for (int32_t i = 0; i < objectcount; ++i)
    for (int32_t j = 0; j < placecount; ++j)
      if (placenumbers[j] == objectnumbers[i] && (objectpositions[i].x != placepositions[j].x ||
                                                  objectpositions[i].y != placepositions[j].y))
        return false;
  return true;
}

void ge_minigameprendredeplacer::update() {
  if (!initialised) reset();
  if (winning) {
    runenddelay();
    return;
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  const ge_vec2d p = mouse->getposition();
  switch (mouse->getleftstate()) {
    case GE_MOUSE_PRESSED:
      // Every object under the pointer is tested: the last one is carried.
      for (int32_t i = 0; i < objectcount; ++i) {
        if (!ge_minigame_incentredbox(p, objectpositions[i], ge_minigame_sizex(restpictures[i]),
                               ge_minigame_sizey(restpictures[i])))
          continue;
        dragged = i;
        // Set at the press already, so the held picture does not show for a frame at an old carry
        // position.
        x = p.x;
        y = p.y;
        ge_minigame_sound("sounds/n02_sf01.snd");
      }
      break;
    case GE_MOUSE_HELD:
      x = p.x;
      y = p.y;
      break;
    case GE_MOUSE_UP:
      if (dragged >= 0) drop(p);
      // Tested after drop, so the move just made counts.
      if (solved()) {
        winning = 1;
        ge_minigame_sound("sounds/n02_sf04.snd");
        ge_minigame_sound("sounds/n00_sf06a.snd");
      }
      break;
    default:
      break;
  }
}

void ge_minigameprendredeplacer::display() {
  if (sprite) qx_screen_drawbitmap(0, 0, sprite->getbitmap(), 0, 0, 0, 0, 0);
  for (int32_t i = 0; i < objectcount; ++i) {
    if (i == dragged) {
      ge_minigame_drawcentred(heldpictures[i], x, y);
      continue;
    }
    qx_bitmap* picture = objectstates[i] == 0 ? restpictures[i]
                         : objectstates[i] == 1 ? heldpictures[i]
                         : objectstates[i] == 2 ? targetpictures[i]
                                                : nullptr;
    // Placed by the rest picture's half size, whatever picture is shown.
    if (picture)
      qx_screen_drawbitmap(objectpositions[i].x - ge_minigame_sizex(restpictures[i]) / 2,
                           objectpositions[i].y - ge_minigame_sizey(restpictures[i]) / 2, picture->getbitmap(), 8,
                           255, 0, 0, 0);
  }
}

bool ge_minigame_prendredeplacer_play() {
  ge_minigameprendredeplacer* game = ge_minigameprendredeplacer::getinstance();
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_minigame_begin();
  ge_minigame_intro("bitmaps/n02_mg02_fe05.lmd", "0a6f4w36", 255);
  engine->addmodule(game);
  game->reset();
  // Numbers start at 1 in both lists and follow table order, so the order of the two tables
  // decides which object belongs on which place.
  int32_t number = 0;
  for (const ge_takemove_object& o : GE_TAKEMOVE_OBJECTS) game->addobject(++number, o.rest, o.held, o.target, o.x, o.y);
  number = 0;
  for (const ge_takemove_place& p : GE_TAKEMOVE_PLACES) game->setplace(++number, p.x, p.y, p.kind);
  game->setsprite(GE_TAKEMOVE_SHELF);
  engine->run();
  game->close();
  ge_minigame_restore();
  // Copied out here because deleteinstance destroys the object that holds it.
  const int32_t result = game->result;
  ge_minigameprendredeplacer::deleteinstance();
  ge_minigame_pop();
  return result == 3;
}

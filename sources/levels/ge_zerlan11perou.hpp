// ge_zerlan11perou: level 11, Peru.
//
// One scene opened by a call: a locked door sends the player to the
// amulet's keeper, whose game (the amulet, second form) gives the key; the
// key placed on the door makes a note readable in a close-up; once it is
// read the door opens on the Inca maze, run at most four times and scored
// by the failed runs. A closing call ends the level, story byte 23 (also
// written after a quit: the flow drops it then).
//
// Calls: ge_levelkit (lines, mails, calls, cut scenes, zone tables),
// ge_gameengine, ge_game, ge_effect, ge_cursor, ge_inventory, the amulet
// and the Inca maze.
#pragma once

#include <cstdint>

#include "qx_singleton.hpp"

class ge_gameengine;
class ge_game;
class ge_page;

class ge_zerlan11perou : public qx_singleton<ge_zerlan11perou> {
 public:
  // Plays the whole level.
  ge_zerlan11perou();
  // Unloads the pages still loaded and deletes the Inca maze.
  ~ge_zerlan11perou() override;
  ge_zerlan11perou(const ge_zerlan11perou&) = delete;
  ge_zerlan11perou& operator=(const ge_zerlan11perou&) = delete;

 private:
  void setup();
  void intro();
  void loop();
  void teardown();
  void onnote();
  void ondoor();
  void onruins();
  void onkeeper();
  void onvillager();
  void onkey();
  void opendoor();
  void beforemaze();
  void mazewon();
  void mazelost();
  void closingrender();
  void closingcall();

  ge_game* game = nullptr;
  ge_page* page = nullptr;
  ge_gameengine* engine = nullptr;
  int32_t musicchannel = 0;
  int32_t doortalked = 0;
  int32_t amuletdone = 0;
  int32_t keyplaced = 0;
  int32_t doorinspected = 0;
  int32_t noteread = 0;
};

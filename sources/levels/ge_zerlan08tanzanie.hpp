// ge_zerlan08tanzanie: level 8, Tanzania.
//
// One scene, a village at the foot of the mountain. The elder must be won
// over through a chain of two-speaker questions; that opens the amulet
// (a fixed 300 points and item 9), whose gift to the elder opens the maze.
// A won maze (500 points) gives item 11, which the elder takes for the
// staff, item 10; a lost one (100 points) has the elder give the staff at
// the next click all the same. The staff sets phone scene 3, and the scene
// ends once the player has made that call from the pocket device. Story
// byte 17 is written however the scene ended.
//
// Calls: ge_levelkit (lines, mails, cut scenes, zone tables),
// ge_gameengine, ge_game (questions, the maze), ge_effect, ge_cursor,
// ge_inventory, ge_question, the amulet minigame.
#pragma once

#include <cstdint>

#include "qx_singleton.hpp"

class ge_gameengine;
class ge_game;
class ge_page;

class ge_zerlan08tanzanie : public qx_singleton<ge_zerlan08tanzanie> {
 public:
  // Plays the whole level.
  ge_zerlan08tanzanie();
  ~ge_zerlan08tanzanie() override = default;
  ge_zerlan08tanzanie(const ge_zerlan08tanzanie&) = delete;
  ge_zerlan08tanzanie& operator=(const ge_zerlan08tanzanie&) = delete;

  // 1 once the phone has played scene 3; the video phone's own flag for
  // that scene under the level's name.
  static int32_t& phonecalldone;

 private:
  void setup();
  void intro();
  void loop();
  void onhut();
  void ontrack();
  void onfire();
  void oncharacter();
  void onamulet();
  void onmaze();
  void ongive9();
  void ongive11();
  void conversation();
  // A cut scene ended the way they all end here: the dialogue page
  // rendered into screen 0, screen 1 selected, the cursor shown.
  void endcut();

  ge_game* game = nullptr;
  ge_page* currentpage = nullptr;
  ge_gameengine* engine = nullptr;
  int32_t musicchannel = 0;
  int32_t conversationdone = 0;
  int32_t amuletdone = 0;
  int32_t item9given = 0;
  int32_t mazeresult = 0;
  int32_t mazeplayed = 0;
  int32_t mailsent = 0;
  int32_t item11given = 0;
};

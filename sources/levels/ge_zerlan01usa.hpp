// ge_zerlan01usa: level 1, the United States.
//
// The first chapter: a hotel room where the pocket device waits on the
// table and rings with the first call; captioned story pictures; a
// laboratory where a conversation gives the keypad's code. Entering the
// code ends the level with story byte 2, scored by the keypad's failed
// tries in this play.
//
// Calls: ge_levelkit (lines, mails, calls, cut scenes, zone tables,
// scoring), ge_gameengine, ge_game (questions, choice page), ge_effect,
// ge_inventory, ge_cursor, ge_question, ge_minigame_n01_mg01 (the keypad
// and its failure counter), qx_sound.
#pragma once

#include <cstdint>

#include "qx_singleton.hpp"

class ge_gameengine;
class ge_game;
class ge_page;

class ge_zerlan01usa : public qx_singleton<ge_zerlan01usa> {
 public:
  // Plays the whole level.
  ge_zerlan01usa();
  // Stops the level's four sound channels and unloads the props page.
  ~ge_zerlan01usa() override;
  ge_zerlan01usa(const ge_zerlan01usa&) = delete;
  ge_zerlan01usa& operator=(const ge_zerlan01usa&) = delete;

 private:
  // The hotel room.
  void hotel();
  void onwindow();
  void ontelevision();
  void ondoor();
  void onlockeddoor();
  void ondesk();
  void ontable();
  void firstcall();
  // The story pictures between the two scenes.
  void story();
  // The laboratory.
  void laboratory();
  void onfurniture();
  void oncharacter();
  void conversation();
  void onkeypad();

  ge_gameengine* engine = nullptr;
  ge_game* game = nullptr;
  ge_page* hotelpage = nullptr;
  ge_page* labpage = nullptr;
  int32_t levelmusic = 0;
  int32_t storymusic = 0;
  int32_t roomsound = 0;
  int32_t labmusic = 0;
  int32_t devicetaken = 0;
  int32_t codelearned = 0;
  int32_t furniture = 0;
  int32_t firstkeypadclick = 0;
  int32_t pendingreply = 0;
  int32_t hintmailsent = 0;
  // The keypad's failure counter when the level started: only the tries
  // failed in this play count.
  int32_t keypadstart = 0;
};

// ge_zerlan05allemagne: level 5, Germany, and the prologue played before
// it.
//
// The prologue: once the treasures of the second, third and fourth
// countries are found, headquarters calls, the player combines them
// (scored by the minigame's wrong combinations in this play), the three
// items leave the bar, a second call sends the agents on. Story byte 10.
//
// The level: a hall with a puzzle box and four statues; once the box has
// been looked at and every statue examined, the box opens on the door
// minigame, whose win ends the hall with 500 points. Then a study where the
// symbol-code puzzle is played again and again: each new code reveals the
// next hidden object (painting, dolls, scarab, chest), the four codes
// scored by the failed tries; the chest ends the level with a call. Story
// byte 11.
//
// Calls: ge_levelkit (lines, mails, calls, the ring, cut scenes, zone
// tables, scoring, the story byte), ge_gameengine, ge_game (the door and
// combine-objects minigames), ge_effect (close-ups, slides, growing and
// shrinking vignettes), ge_cellular, ge_inventory, ge_cursor,
// ge_cursor_global, ge_minigame_n05_mg03, ge_minigamecombinerobjets (its
// error counter), qx_bitmap, qx_screen, qx_dsp.
#pragma once

#include <cstdint>

#include "qx_singleton.hpp"

class ge_gameengine;
class ge_game;
class ge_page;

class ge_zerlan05allemagne : public qx_singleton<ge_zerlan05allemagne> {
 public:
  // Plays the whole level.
  ge_zerlan05allemagne();
  // The scenes' tear-downs have stopped and unloaded everything.
  ~ge_zerlan05allemagne() override = default;
  ge_zerlan05allemagne(const ge_zerlan05allemagne&) = delete;
  ge_zerlan05allemagne& operator=(const ge_zerlan05allemagne&) = delete;

  // What a statue's close-up shows and says.
  struct statue;
  // What a revealed object's close-up shows and says.
  struct closeup;

 private:
  // The hall.
  void hallsetup();
  void hallintro();
  void hallloop();
  void hallteardown();
  void onbox();
  void onstatue1();
  void onstatue2();
  void onstatue3();
  void onstatue4();
  static const statue* statues();
  void examine(const statue& s);

  // The study.
  void studysetup();
  void studyloop();
  void studyteardown();
  void oncodes();
  void painting();
  void ondolls();
  void onpainting();
  void onscarab();
  void show(const closeup& c);
  void onchest();
  void closingcall();

  ge_game* game = nullptr;
  ge_page* mainpage1 = nullptr;
  ge_page* mainpage2 = nullptr;
  ge_gameengine* engine = nullptr;
  int32_t musicchannel = 0;
  int32_t statuesunlocked = 0;
  int32_t jsbseen = 0;
  int32_t lvbseen = 0;
  int32_t rwseen = 0;
  int32_t jbseen = 0;
  int32_t hintmailsent = 0;
  int32_t codefailures = 0;
  int32_t codesfound = 0;
  int32_t paintingrevealed = 0;
  int32_t dollsrevealed = 0;
  int32_t scarabrevealed = 0;
  int32_t chestrevealed = 0;
};

// The prologue, run by the game flow on its own before the world map.
void ge_zerlan05allemagne_prologue();

// ge_zerlan07espagne: level 7, Spain.
//
// Two scenes. In the first, a cloister, the player looks around and must
// win a two-speaker question, which opens the door to the second; taking
// that door plays the way down to the crypt. In the crypt a faded picture
// is restored (a fixed 300 points), the relics of Egypt, France and Russia
// leave the bar and a keypad opens; the keypad is scored by failed tries
// (keypad errors and keypads left unsolved in this play of the level),
// and solving it brings a six-line call and the chapter's end, story
// byte 15.
//
// Calls: ge_levelkit (lines, mails, calls, cut scenes, zone tables),
// ge_gameengine, ge_game (questions, the picture minigame), ge_effect,
// ge_cursor, ge_inventory, ge_question, the keypad minigame.
#pragma once

#include <cstdint>

#include "qx_singleton.hpp"

class ge_gameengine;
class ge_game;
class ge_page;

class ge_zerlan07espagne : public qx_singleton<ge_zerlan07espagne> {
 public:
  // Plays the whole level.
  ge_zerlan07espagne();
  ~ge_zerlan07espagne() override = default;
  ge_zerlan07espagne(const ge_zerlan07espagne&) = delete;
  ge_zerlan07espagne& operator=(const ge_zerlan07espagne&) = delete;

 private:
  // The cloister.
  void cloistersetup();
  void cloisterintro();
  void cloisterloop();
  void onquestion();
  void oncloseup();
  void onmonk();
  void ondoor();
  void downtothecrypt();
  // The crypt.
  void cryptsetup();
  void cryptloop();
  void onguide();
  void onpicture();
  void onkeypad();
  void onaltar();
  void onniche();
  void afterthepicture();
  void closing();

  ge_game* game = nullptr;
  ge_page* currentpage = nullptr;
  ge_page* mainpage2 = nullptr;
  ge_gameengine* engine = nullptr;
  int32_t musicchannel = 0;
  int32_t zone4talked = 0;
  int32_t closeupseen = 0;
  int32_t questionpassed = 0;
  int32_t zone1talked = 0;
  int32_t picturerestored = 0;
  int32_t keypadhinted = 0;
  // The keypad's shared failure counter when the level started.
  int32_t keypadfailuresatstart = 0;
};

// ge_zerlan12usa: level 12, the finale in the United States.
//
// An opening story, one scene at the agency where four lines may be heard
// and the scanner's sliding puzzle ends the scene (300 points whatever its
// result), a closing story with the video call 12, story byte 25, then the
// ending of the game and the credits. Made with story byte 25 already set
// (a finished game resumed), it plays only the ending and the credits.
//
// Calls: ge_levelkit (lines, cut scenes, zone tables, scene form B),
// ge_gameengine, ge_game (the phone scene, the credits), ge_effect,
// ge_cursor, ge_audio, ge_mouse, qx_sound, the sliding puzzle.
#pragma once

#include <cstdint>

#include "qx_singleton.hpp"

class ge_gameengine;
class ge_game;
class ge_effect;
class ge_page;
class ge_cursor;

class ge_zerlan12usa : public qx_singleton<ge_zerlan12usa> {
 public:
  // Plays the whole level (or only its ending).
  ge_zerlan12usa();
  // Stops nothing: the flow stops every channel after the level.
  ~ge_zerlan12usa() override = default;
  ge_zerlan12usa(const ge_zerlan12usa&) = delete;
  ge_zerlan12usa& operator=(const ge_zerlan12usa&) = delete;

 private:
  void opening();
  void setup();
  void loop();
  void teardown();
  void oncomputer();
  void onscanner();
  void onchief();
  void onmatt();
  void onupdate();
  // The win: the finished game saved.
  void won();
  void closing();
  void ending();
  void alternate();
  // The item bar hidden and out of use during a story, and back.
  void hidebar();
  void showbar();

  ge_gameengine* engine = nullptr;
  ge_game* game = nullptr;
  ge_effect* effect = nullptr;
  ge_page* page = nullptr;
  ge_cursor* cursor = nullptr;
  int32_t music1 = 0;
  int32_t music2 = 0;
  int32_t music3 = 0;
  int32_t music4 = 0;
  int32_t endingmusic = 0;
};

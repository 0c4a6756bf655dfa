// ge_zerlan10japon: level 10, Japan.
//
// A garden visited three times around a hall. In the garden a samurai's
// question opens the hall; in the hall a chest, opened, asks for three
// objects (one chosen in a close-up) and then gives the prints puzzle,
// whose print (item 26) goes back to the samurai. A story, the climbing
// game, item 27, and a last visit of the garden that ends when the player
// takes phone conversation 5 from the pocket device; story byte 21. The
// prints score 500, the climbing 500 won or 100 lost.
//
// Calls: ge_levelkit (lines, mails, cut scenes, zone tables, scenes),
// ge_gameengine, ge_game (questions, item drops), ge_audio, ge_effect,
// ge_cursor, ge_cursor_global, ge_inventory, ge_question, the prints and
// climbing games, qx_driver (frame time), qx_mouse.
#pragma once

#include <cstdint>

#include "ge_game.hpp"
#include "qx_singleton.hpp"

class ge_gameengine;
class ge_effect;
class ge_cursor;
class ge_page;

class ge_zerlan10japon : public qx_singleton<ge_zerlan10japon> {
 public:
  // Plays the whole level.
  ge_zerlan10japon();
  ~ge_zerlan10japon() override = default;
  ge_zerlan10japon(const ge_zerlan10japon&) = delete;
  ge_zerlan10japon& operator=(const ge_zerlan10japon&) = delete;

  // 1 once the phone has played conversation 5 (the flow's phone scene
  // sets it); the last visit of the garden ends on it.
  static inline int32_t& phonecalldone = ge_game_callscene5done;

 private:
  // The garden.
  void gardenload();
  void firstsetup();
  void firstintro();
  void firstloop();
  void gardenteardown();
  void onpond();
  void onbackground();
  void onbridge();
  void onhall();
  void onsamurai();
  bool samuraitry();
  void secondsetup();
  void secondloop();
  void onsamuraiclicked();
  void onsamuraigiven();
  void secondturn();
  void lastvisit();
  // The hall.
  void hallsetup();
  void hallloop();
  void hallteardown();
  void onchest();
  void chestcloseup();
  void onweapons();
  void onrug();
  void onarmour();
  void onprops1();
  void onprops2();
  void onprops3();
  void takeobject(int32_t which);
  void exitloop();
  // The stories.
  void afterprints();
  void beforeclimbing();
  void won();
  void lost();

  ge_gameengine* engine = nullptr;
  ge_game* game = nullptr;
  ge_effect* effect = nullptr;
  ge_cursor* cursor = nullptr;
  ge_page* japon01page = nullptr;
  ge_page* japon02page = nullptr;
  int32_t musicchannel = 0;
  int32_t ponddone = 0;
  int32_t backgrounddone = 0;
  int32_t samuraipassed = 0;
  int32_t samuraiasked = 0;
  int32_t cheststate = 0;
  int32_t propstaken = 0;
  int32_t props1taken = 0;
  int32_t props2taken = 0;
  int32_t props3taken = 0;
  int32_t props3hint = 0;
  int32_t item26asked = 0;
  int32_t samuraiclicked = 0;
};

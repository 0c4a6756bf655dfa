// ge_zerlan04russie: level 4, Russia.
//
// Two scenes, each in a modal level of its own. In the first the player
// meets a contact who asks for a video call; once the call has been taken
// from the pocket device, a story sequence follows and the way out opens.
// In the second a scholar answers two questions, the library hides a key
// in its drawer, and once the key is handed over the library's button
// starts the code labyrinth; winning it (scored by the labyrinth's errors
// in this play) brings two closing calls and item 8. Story byte 8.
//
// Calls: ge_levelkit (lines, mails, calls, cut scenes, zone tables,
// scoring), ge_gameengine, ge_game (questions, the labyrinth), ge_effect,
// ge_inventory, ge_cursor, ge_cursor_global, ge_question,
// ge_minigamelabycode (its error counter), qx_sound.
#pragma once

#include <cstdint>

#include "ge_game.hpp"
#include "qx_singleton.hpp"

class ge_gameengine;
class ge_page;

class ge_zerlan04russie : public qx_singleton<ge_zerlan04russie> {
 public:
  // The state of the first scene's call, kept by the flow's call script
  // for the whole program: 0 before the call, 1 once the call has been
  // taken, 2 once the level has played what follows it.
  static inline int32_t& callstate = ge_game_callscene2done;

  // Plays the whole level.
  ge_zerlan04russie();
  // The scenes' tear-downs have stopped and unloaded everything.
  ~ge_zerlan04russie() override = default;
  ge_zerlan04russie(const ge_zerlan04russie&) = delete;
  ge_zerlan04russie& operator=(const ge_zerlan04russie&) = delete;

 private:
  // The street where the contact waits for the call.
  void streetsetup();
  void streetloop();
  void streetteardown();
  void ondoorway();
  void ondoorfirst();
  void ondoorsecond();
  void oncontactfirst();
  void oncontactsecond();
  void oncontactafter();
  void onnothing();
  void onpartner();
  void aftercall();
  void storyaftercall();

  // The reading room, its library and the labyrinth.
  void roomsetup();
  void roomloop();
  void roomteardown();
  void onshelf();
  void onwindow();
  void onzone3();
  void zone3line();
  void onlibrarydoor();
  void onscholar();
  void firstquestion();
  void secondquestion();
  void onhandover();
  void languagepictures();
  void libraryvisit();
  void onbutton();
  void onbook();
  void ondrawer();
  void buttonlocked();
  void closing();
  void closingcalls();

  ge_game* game = nullptr;
  ge_page* streetpage = nullptr;
  ge_page* roompage = nullptr;
  ge_page* librarypage = nullptr;
  ge_gameengine* engine = nullptr;
  int32_t music = 0;
  int32_t doorline = 0;
  int32_t callanswered = 0;
  int32_t contactmet = 0;
  int32_t question1done = 0;
  int32_t buttontried = 0;
  int32_t question2done = 0;
  int32_t draweropened = 0;
  int32_t mazeunlocked = 0;
  int32_t mazewon = 0;
  int32_t mazelostonce = 0;
  int32_t libraryquit = 0;
  int32_t bookread = 0;
  int32_t drawershown = 0;  // the library shows its drawer pulled open
  // The labyrinth's error counter when the level started: only the errors
  // of this play count.
  int32_t errorsatstart = 0;
};

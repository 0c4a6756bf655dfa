// ge_zerlan03france: level 3, France.
//
// Two scenes: a room where a character, questioned, opens a spot for the
// fingerprint game and later takes a statuette; behind its door a hall
// where a curator's question opens the statuette's display. The hall is
// visited twice, each time from the door's handler; the second visit ends
// the chapter with a story, item 6 and a call, and story byte 6. The only
// points are a fixed 300 after the fingerprint game.
//
// Calls: ge_levelkit (lines, mails, calls, cut scenes, zone tables),
// ge_gameengine, ge_game (questions, choice page, the fingerprint game),
// ge_audio, ge_effect, ge_cursor, ge_inventory, ge_question.
#pragma once

#include <cstdint>

#include "qx_singleton.hpp"

class ge_gameengine;
class ge_game;
class ge_page;

class ge_zerlan03france : public qx_singleton<ge_zerlan03france> {
 public:
  // Plays the whole level.
  ge_zerlan03france();
  // Unloads the pages still loaded and stops the music.
  ~ge_zerlan03france() override;
  ge_zerlan03france(const ge_zerlan03france&) = delete;
  ge_zerlan03france& operator=(const ge_zerlan03france&) = delete;

 private:
  void startmusic();
  // The first room.
  void room1setup();
  void room1loop();
  void room1teardown();
  void onhandover();
  void oncharacter();
  void onbookcase();
  void onpainting();
  void onshelf3();
  void onshelf4();
  void shelf(const char* zone);
  void onwindow();
  void onspot();
  void ondoor();
  void visithall();
  // The hall behind the door.
  void hallsetup();
  void hallloop();
  void hallteardown();
  void onhallexit();
  void oncurator();
  void onguard();
  void onstatuette();
  void ongreet1();
  void ongreet2();
  void ongreet2b();
  void ongreet2c();
  void ongreet4();
  void greetingzone(const char* zone);
  void greeting();
  // The story sequences.
  void afterprints();
  void athandover();
  void ending();

  ge_game* game = nullptr;
  ge_page* room1 = nullptr;
  ge_page* hall = nullptr;
  ge_gameengine* engine = nullptr;
  int32_t music = 0;
  int32_t spotopen = 0;
  int32_t printstaken = 0;
  int32_t statuettegiven = 0;
  int32_t statuettetaken = 0;
  int32_t statuetteshown = 0;
  int32_t curatorwaiting = 0;
  int32_t curatorgreeted = 0;
  int32_t levelfinished = 0;
};

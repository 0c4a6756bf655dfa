// ge_zerlan06inde: level 6, India.
//
// Two scenes, a palace garden and the princess's room, visited twice: the
// guard's question opens the gate; in the room the princess is won over in
// a dialogue and goes out to the garden, where she plays hide and seek
// until the player wins; through the gate again, the wardrobe plays the
// closing story, a call and the closing lines. Story byte 13, written when
// the constructor ends whatever ended it.
//
// Calls: ge_levelkit, ge_gameengine, ge_game (questions), ge_effect,
// ge_cursor, ge_question, ge_minigamecachecache (the hide and seek and its
// misses), qx_sound.
#pragma once

#include <cstdint>

#include "qx_singleton.hpp"

class ge_gameengine;
class ge_game;
class ge_page;

class ge_zerlan06inde : public qx_singleton<ge_zerlan06inde> {
 public:
  // Plays the whole level.
  ge_zerlan06inde();
  ~ge_zerlan06inde() override {}
  ge_zerlan06inde(const ge_zerlan06inde&) = delete;
  ge_zerlan06inde& operator=(const ge_zerlan06inde&) = delete;

 private:
  // The garden.
  void setup1();
  void intro1();
  void loop1();
  void teardown1();
  void ontajmahal();
  void onstatue();
  void ongate();
  void onguard();
  void onhideandseek();
  void visit();
  // The princess's room.
  void setup2();
  void intro2();
  void loop2();
  void teardown2();
  void onroom1();
  void onwardrobe();
  void onroom3();
  void onroom4();
  void onexit();
  void onprincess();
  void princesswon();
  void closing();

  ge_game* game = nullptr;
  ge_page* mainpage = nullptr;
  ge_page* mainpage2 = nullptr;
  ge_gameengine* engine = nullptr;
  int32_t musicchannel = 0;
  int32_t tajmahalseen = 0;
  int32_t gateopen = 0;
  int32_t hideandseekwon = 0;
  int32_t zone4clicked = 0;
  int32_t princesswaiting = 0;
  // The hide and seek's misses when the level started: only the misses of
  // this play count.
  int32_t missesstart = 0;
};

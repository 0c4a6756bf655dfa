// ge_zerlan02egypte: level 2, Egypt.
//
// A site with temples, a vendor's stall and a lake: the agent sends the
// player to the vendor, who asks for a photo; the right photo, found in a
// close-up and handed over, opens the way to the lake. Then the maze,
// retried until won and scored by its failed tries; a chamber where three
// keys found in close-ups open the chest; the take-and-place game, the
// closing story, a call, and story byte 4.
//
// Calls: ge_levelkit (lines, mails, cut scenes, zone tables, scoring),
// ge_gameengine, ge_game (questions, choice pages, phone scenes), ge_audio,
// ge_effect, ge_cursor, ge_cursor_global, ge_inventory, ge_question, the
// maze and take-and-place minigames.
#pragma once

#include <cstdint>

#include "qx_singleton.hpp"

class ge_gameengine;
class ge_game;
class ge_page;
class ge_cursor;

class ge_zerlan02egypte : public qx_singleton<ge_zerlan02egypte> {
 public:
  // Plays the whole level.
  ge_zerlan02egypte();
  // Unloads the props page and stops the music channels.
  ~ge_zerlan02egypte() override;
  ge_zerlan02egypte(const ge_zerlan02egypte&) = delete;
  ge_zerlan02egypte& operator=(const ge_zerlan02egypte&) = delete;

 private:
  // The lake site.
  void lakesetup();
  void lakesite();
  void ondatepalm();
  void ontemples();
  void onnefertari();
  void onvendor();
  void onagent();
  void onlakeclosed();
  void onlakeopen();
  void onplants();
  void onphotozone();
  void onstall();
  void onprops();
  void onhandover();
  int32_t agentconversation();
  int32_t vendorconversation();
  void photocloseup();
  void lakesequence();
  // The chamber.
  void chamber();
  void onkey1();
  void onkey2();
  void onkey3();
  void keycloseup(int32_t key);
  void onchestopen();
  void onchestclosed();
  void onsecurity();
  void onstatue();
  void ondebris();
  void onhieroglyph();
  // Music of the two places.
  void lakemusic();
  void chambermusic();

  ge_gameengine* engine = nullptr;
  ge_game* game = nullptr;
  ge_page* lakepage = nullptr;
  ge_page* chamberpage = nullptr;
  ge_cursor* cursor = nullptr;
  int32_t vendorline = 0;
  int32_t vendorgreeted = 0;
  int32_t agentgreeted = 0;
  int32_t agentstate = 0;
  int32_t photorequested = 0;
  int32_t phototaken = 0;
  int32_t handedovervendor = 0;
  int32_t handedoverlake = 0;
  int32_t reminder = 0;
  int32_t music1 = 0;
  int32_t keyfound[3] = {};
  int32_t hieroglyphs = 0;
  int32_t firstkeyline = 0;
  int32_t music2 = 0;
  int32_t music3 = 0;
};

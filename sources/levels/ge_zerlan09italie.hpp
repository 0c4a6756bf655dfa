// ge_zerlan09italie: level 9, Italy.
//
// Two scenes. On the square before the carnival, a couple's question
// series, then the choice of the two right masks out of ten, then the
// host who lets the player go on. At the ball, a guest's two questions
// open the dancers; the right dancer, found in one of four formations,
// leads to the dark maze, a story that depends on it, item 22 and phone
// conversation 4, whose end closes the chapter with story byte 19. The
// level scores nothing.
//
// Calls: ge_levelkit (lines, mails, cut scenes, zone tables, scenes),
// ge_gameengine, ge_game (questions, phone scene), ge_effect, ge_cursor,
// ge_inventory, ge_question, the dark maze.
#pragma once

#include <cstdint>

#include "ge_game.hpp"
#include "qx_singleton.hpp"

class ge_gameengine;
class ge_page;

class ge_zerlan09italie : public qx_singleton<ge_zerlan09italie> {
 public:
  // Plays the whole level.
  ge_zerlan09italie();
  ~ge_zerlan09italie() override = default;
  ge_zerlan09italie(const ge_zerlan09italie&) = delete;
  ge_zerlan09italie& operator=(const ge_zerlan09italie&) = delete;

  // 1 once the phone has played conversation 4 (the flow's phone scene
  // sets it); the ball ends on it.
  static inline int32_t& phonecalldone = ge_game_callscene4done;

 private:
  // The square.
  void squaresetup();
  void squareintro();
  void squareloop();
  void squareteardown();
  void onbasilica();
  void onzone2();
  void onzone3();
  void oncouple();
  void onmasks();
  void onhost();
  void maskchoice();
  void zoomonmasks();
  // The ball.
  void ballsetup();
  void ballloop();
  void ballteardown();
  void ballzone(int32_t which, ge_page* page);
  void zone3conversation(ge_page* dancer);
  void opendancers();
  void ondancers(int32_t clicked);
  void applyused(ge_page* page);
  void ending();

  ge_game* game = nullptr;
  ge_page* italie01page = nullptr;
  ge_page* italie02page = nullptr;
  ge_page* dancerpage[4] = {};
  ge_gameengine* engine = nullptr;
  int32_t musicchannel = 0;
  int32_t couplesolved = 0;
  int32_t maskschosen = 0;
  int32_t coupledone = 0;
  int32_t coupleintro = 0;
  int32_t wrongmasks = 0;
  int32_t hintmailsent = 0;
  int32_t dancerstate = 0;
  int32_t dancersopen = 0;
  int32_t zone3intro = 0;
  int32_t puzzleresult = 0;
  int32_t zone1used = 0;
  int32_t zone2used = 0;
  int32_t zone3used = 0;
};

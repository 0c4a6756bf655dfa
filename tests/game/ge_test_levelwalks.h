// The scripted players' ways through the country levels: for each level the
// steps of its best run (ge_test_levelwalkNN), built from the pieces the
// level's own tests also use for their other runs. The level tests and the
// whole game played from a new profile share them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <queue>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_credits.hpp"
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_inventory.hpp"
#include "ge_message.hpp"
#include "ge_minigame_amulette.hpp"
#include "ge_minigame_escalade.hpp"
#include "ge_minigame_estampes.hpp"
#include "ge_minigame_lab_inca.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_minigame_n01_mg01.hpp"
#include "ge_minigame_n05_mg03.hpp"
#include "ge_minigame_n07_mg01.hpp"
#include "ge_minigame_n09_mg01.hpp"
#include "ge_minigame_taquin.hpp"
#include "ge_minigamecachecache.hpp"
#include "ge_minigamecombinerobjets.hpp"
#include "ge_minigameempreintes.hpp"
#include "ge_minigamelabycode.hpp"
#include "ge_minigameporte.hpp"
#include "ge_minigameprendredeplacer.hpp"
#include "ge_page.hpp"
#include "ge_test_escalade.h"
#include "ge_test_level.h"
#include "ge_test_player.h"
#include "ge_zerlan04russie.hpp"
#include "ge_zerlan08tanzanie.hpp"
#include "qx_bitmap.h"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_test_files.h"

// Whether the bar holds the item.
inline bool ge_test_holds(int32_t item) {
  const std::vector<int32_t> held = ge_test_helditems();
  return std::find(held.begin(), held.end(), item) != held.end();
}

// The items held on entry: noted by a first step, taken as soon as the
// level plays.
inline std::function<std::vector<int32_t>()> ge_test_levelheld(ge_test_levelplayer& p) {
  auto held = std::make_shared<std::vector<int32_t>>();
  p.raw().add("the items on entry", [] { return true; }, [held] { *held = ge_test_helditems(); });
  return [held] { return *held; };
}

// The points scored in the level so far: the score is noted by a first
// step, taken as soon as the level plays.
inline std::function<int32_t()> ge_test_levelgained(ge_test_levelplayer& p) {
  auto start = std::make_shared<int32_t>(0);
  p.raw().add(
      "the score on entry", [] { return true; },
      [start] { *start = ge_zerlan::getinstance()->getcurrentprofile()->score; });
  return [start] { return ge_zerlan::getinstance()->getcurrentprofile()->score - *start; };
}

// ---- Level 1: the hotel room and the laboratory ----

inline constexpr char kUsahotel[] = "pages/hoteladam.pge";
inline constexpr char kUsachoice[] = "pages/hoteladamvignettetableipocket.pge";
inline constexpr char kUsalab[] = "pages/labotarn.pge";
inline constexpr int32_t kUsavalidate = -1, kUsaleave = -2;
// The code of the keypad, then validated.
inline const std::vector<int32_t> kUsacode = {5, 5, 7, 8, 0, kUsavalidate};

// The hotel: the device taken from the table, the call heard, the door.
inline void usahotel(ge_test_levelplayer& p) {
  p.click(kUsahotel, "table");
  p.click(kUsachoice, "ipocket");
  p.hangup();
  p.click(kUsahotel, "porte");
}
// The laboratory's conversation: the first answer of each question.
inline void usaconversation(ge_test_levelplayer& p) {
  p.click(kUsalab, "matt");
  p.answer(0);
  p.answer(0);
}
// One go at the keypad: the presses (symbols, validate, leave).
inline void usakeypad(ge_test_levelplayer& p, const std::vector<int32_t>& presses) {
  p.click(kUsalab, "updatepocket");
  p.minigame("ge_minigame_n01_mg01", [presses](ge_test_gestures& g) {
    for (int32_t press : presses)
      g.clickbutton([press]() -> const ge_button* {
        ge_minigame_n01_mg01* k = ge_minigame_n01_mg01::peekinstance();
        if (!k) return nullptr;
        if (press == kUsavalidate) return k->getvalidatebutton();
        if (press == kUsaleave) return k->getleavebutton();
        return k->getsymbolbutton(press);
      });
  });
}

// The best run: the device, the talk, the code at once.
inline void ge_test_levelwalk01(ge_test_levelplayer& p) {
  usahotel(p);
  usaconversation(p);
  usakeypad(p, kUsacode);
}

// ---- Level 2: the lake site and the chamber ----

inline constexpr char kLake[] = "pages/egypte01.pge";
inline constexpr char kPhotos[] = "pages/egypte01photo.pge";
inline constexpr char kChamber[] = "pages/egypte02.pge";
inline constexpr char kLock[] = "pages/egypte02portezoom.pge";

struct egyptepoint {
  int32_t x, y;
};

// The corners of the maze's winning route, as the manifest proves it
// walkable ("route n02 win X,Y ...").
inline std::vector<egyptepoint> egyptemazeroute() {
  std::ifstream in(qx_test_gamedatamanifest());
  std::vector<egyptepoint> out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, maze, name;
    words >> kind >> maze >> name;
    if (kind != "route" || maze != "n02" || name != "win") continue;
    for (std::string p; words >> p;) {
      const size_t comma = p.find(',');
      out.push_back({std::stoi(p.substr(0, comma)), std::stoi(p.substr(comma + 1))});
    }
  }
  EXPECT_GE(out.size(), 2u);
  return out;
}

// The button held with the pointer on each corner in turn until the
// pointer stands there (or the maze is won).
inline void egyptemazewin(ge_test_gestures& g) {
  const std::vector<egyptepoint> route = egyptemazeroute();
  for (size_t i = 1; i < route.size(); ++i) {
    const egyptepoint p = route[i];
    if (i == 1)
      g.press(p.x, p.y);
    else
      g.move(p.x, p.y);
    g.until("corner", [p] {
      const ge_minigamelabyrinthe* m = ge_minigamelabyrinthe::peekinstance();
      return !m || (m->x == p.x && m->y == p.y) || m->winning == 1;
    });
  }
  g.release();
}

// Left alone, the maze's clock runs out (and the play deletes its maze).
inline void egyptemazelose(ge_test_gestures& g) {
  g.until("lost", [] { return ge_minigamelabyrinthe::peekinstance() == nullptr; });
}

// The three objects carried to their places on the chest.
inline void egyptetakeandplace(ge_test_gestures& g) {
  const egyptepoint drags[][2] = {{{520, 680}, {648, 145}}, {{230, 680}, {648, 312}}, {{790, 680}, {648, 474}}};
  for (const auto& d : drags) {
    g.press(d[0].x, d[0].y);
    g.move(d[1].x, d[1].y);
    g.release();
    g.idle(2);
  }
}

// The second speaker of a two-speaker question picked (his portrait),
// then his answer line.
inline void egyptesecondspeaker(ge_test_levelplayer& p, int32_t line) {
  p.raw().add("second speaker", p.shown("ge_question", 30), [&p] { p.raw().click(1024 - 250 - 110, 200); });
  p.answer(line);
}

// The call heard, its scene kept in calls.
inline void egyptehearcall(ge_test_levelplayer& p, std::vector<int32_t>* calls) {
  p.raw().add("call", p.shown("ge_cellular", 1), [calls] { calls->push_back(ge_game_callscene); });
  p.hangup();
}

// The site: the vendor refusing first, the agent, the right photo handed
// over after a wrong one, the lake and its call.
inline void egyptelakesite(ge_test_levelplayer& p, std::vector<int32_t>* calls) {
  // Before the agent has sent the player, the vendor refuses twice and
  // turns away.
  p.click(kLake, "vendeur");
  p.click(kLake, "vendeur");
  p.at(kLake, "the vendor turned away", [] {
    ge_page* lake = ge_test_player::findpage(kLake);
    EXPECT_FALSE(lake->iseventenabled(lake->findevent("vendeur")));
  });
  p.click(kLake, "agent");
  p.answer(1);
  for (int32_t i = 0; i < 3; ++i) p.answer(0);
  p.click(kLake, "vendeur");
  egyptesecondspeaker(p, 1);
  // A wrong photo puts all three wrong ones out of play; only the right
  // one leaves the close-up.
  p.click(kPhotos, "mauvaisephotob");
  p.at(kPhotos, "the wrong photos out of play", [] {
    ge_page* photos = ge_test_player::findpage(kPhotos);
    for (const char* z : {"mauvaisephotoa", "mauvaisephotob", "mauvaisephotoc"})
      EXPECT_FALSE(photos->iseventenabled(photos->findevent(z))) << z;
  });
  p.click(kPhotos, "bonnephoto");
  p.drop(kLake, "vendeur", 0);
  p.click(kLake, "lac");
  egyptehearcall(p, calls);
}

// The chamber: the lock seen, the three keys, the chest's game, the
// closing call.
inline void egyptechamberandend(ge_test_levelplayer& p, std::vector<int32_t>* calls) {
  p.click(kChamber, "coffre");
  // The lock's close-up runs with the cursor locked.
  p.raw().add("lock seen", ge_test_player::listed(kLock), [&p] { p.raw().clickzone(kLock, "quit1"); });
  // Each key found goes into the bar once its hiding place has shrunk
  // back (the next click waits for it).
  const struct {
    const char* zone;
    int32_t item;
  } keys[] = {{"cle2", 2}, {"cle1", 1}, {"cle3", 3}};
  for (const auto& k : keys) {
    p.click(kChamber, k.zone);
    p.click(std::string("pages/egypte02") + k.zone + "a.pge", "clic");
    const int32_t item = k.item;
    p.until("key in the bar", [item] {
      const std::vector<int32_t> held = ge_test_helditems();
      return std::find(held.begin(), held.end(), item) != held.end();
    });
  }
  p.click(kChamber, "coffre");
  p.minigame("prendredeplacer", egyptetakeandplace);
  egyptehearcall(p, calls);
}

// The best run: the maze won at the first try, the take-and-place game.
inline void ge_test_levelwalk02(ge_test_levelplayer& p, std::vector<int32_t>* calls) {
  egyptelakesite(p, calls);
  p.minigame("labyrinthe", egyptemazewin);
  egyptechamberandend(p, calls);
}

// ---- Level 3: the curator's office and the hall ----

inline constexpr char kOffice[] = "pages/france01.pge";
inline constexpr char kHall[] = "pages/france02.pge";
inline constexpr char kStatuette[] = "pages/france02vgnstatuettea.pge";

// The showcase's glass dusted all over, then the print measured with the
// right button.
inline void francedust(ge_test_gestures& g) {
  g.press(340, 180);
  for (int32_t y = 180; y <= 590; y += 30)
    for (int32_t x = 340; x <= 690; x += 30) g.move(y % 60 ? 1030 - x : x, y);
  g.release();
  g.idle(2);
  g.act("right down", [] { qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_RIGHT); });
  g.act("right up", [] { qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, QX_INPUT_RIGHT); });
  g.until("game over", [] { return ge_minigameempreintes::peekinstance() == nullptr; });
}

inline bool francezoneon(const char* page, const char* zone) {
  ge_page* p = ge_test_player::findpage(page);
  return p && p->iseventenabled(p->findevent(zone));
}

// Whether the pointer shows "talk" over the middle of the zone: the
// pointer put there and the shape chosen as a frame chooses it, then put
// back where the player left it.
inline bool francetalks(const char* page, const char* zone) {
  int32_t x = 0, y = 0;
  EXPECT_TRUE(ge_test_player::zonecentre(page, zone, &x, &y)) << zone;
  ge_cursor* cursor = ge_cursor::getinstance();
  const int32_t oldx = qx_mouse_getposx(), oldy = qx_mouse_getposy();
  qx_mouse_setposx(x);
  qx_mouse_setposy(y);
  cursor->update();
  const bool talk = cursor->getcurrent() == cursor->findshape("talk");
  qx_mouse_setposx(oldx);
  qx_mouse_setposy(oldy);
  cursor->update();
  return talk;
}

// The first speaker of a two-speaker question picked (his portrait), then
// his answer line.
inline void francefirstspeaker(ge_test_levelplayer& p, int32_t line) {
  p.raw().add("first speaker", p.shown("ge_question", 30), [&p] { p.raw().click(250 + 110, 200); });
  p.answer(line);
}

// The best run: the fingerprints, the statuette handed over, the closing
// call (its lines counted).
inline void ge_test_levelwalk03(ge_test_levelplayer& p, int32_t* calllines) {
  const auto gained = ge_test_levelgained(p);
  // The door says its line and closes itself before the fingerprints.
  p.click(kOffice, "n03_de01_zc07");
  p.at(kOffice, "door closed", [] { EXPECT_FALSE(francezoneon(kOffice, "n03_de01_zc07")); });
  p.click(kOffice, "n03_de01_zc09");
  p.answer(0);
  p.answer(1);
  p.at(kOffice, "spot open", [] {
    EXPECT_TRUE(francezoneon(kOffice, "n03_de01_zc08"));
    EXPECT_FALSE(francezoneon(kOffice, "n03_de01_zc09"));
  });
  p.click(kOffice, "n03_de01_zc08");
  p.answer(1);
  p.minigame("empreintes", francedust);
  p.at(kOffice, "door open", [gained] {
    EXPECT_TRUE(francezoneon(kOffice, "n03_de01_zc07"));
    EXPECT_EQ(gained(), 300);
  });
  p.click(kOffice, "n03_de01_zc07");
  // The hall: before the curator's question is closed the showcase only
  // greets; the question's second answer closes it without effect.
  p.click(kHall, "n03_de02_zc08");
  p.click(kHall, "n03_de02_zc07");
  francefirstspeaker(p, 1);
  p.at(kHall, "the curator still waits", [] {
    // Both men are talked to: the curator asks to be clicked, the guard
    // answers with a line.
    EXPECT_TRUE(francetalks(kHall, "n03_de02_zc07")) << "over the curator";
    EXPECT_TRUE(francetalks(kHall, "n03_de02_zc05")) << "over the guard";
    EXPECT_TRUE(francezoneon(kHall, "n03_de02_zc07"));
    EXPECT_NE(ge_test_player::findpage("pages/france02conservateur.pge"), nullptr);
    EXPECT_FALSE(francezoneon(kHall, "n03_de02_zc03"));
  });
  p.click(kHall, "n03_de02_zc07");
  francefirstspeaker(p, 0);
  p.answer(0);
  p.at(kHall, "the curator gone", [] {
    EXPECT_EQ(ge_test_player::findpage("pages/france02conservateur.pge"), nullptr);
    EXPECT_TRUE(francezoneon(kHall, "n03_de02_zc05"));
    EXPECT_FALSE(francetalks(kHall, "n03_de02_zc07")) << "where the curator stood";
    EXPECT_TRUE(francetalks(kHall, "n03_de02_zc05")) << "over the guard";
  });
  // The guard says his line once: then he talks no more, and the pointer
  // says so.
  p.click(kHall, "n03_de02_zc05");
  p.at(kHall, "the guard has spoken", [] { EXPECT_FALSE(francetalks(kHall, "n03_de02_zc05")) << "over the guard"; });
  // The close-up left by its way back, then opened again and the statuette
  // taken.
  p.click(kHall, "n03_de02_zc08");
  p.click(kStatuette, "quit1");
  p.raw().add("the close-up shrunk back (500 ms)", ge_test_player::after(40), [] {});
  p.click(kHall, "n03_de02_zc08");
  p.click(kStatuette, "clic");
  p.until("the statuette in the bar", [] { return ge_test_holds(5); });
  p.click(kHall, "n03_de02_zc03");
  p.drop(kOffice, "n03_de01_zc09", 5);
  p.at(kOffice, "the statuette handed over", [] {
    EXPECT_FALSE(ge_test_holds(5));
    EXPECT_TRUE(francezoneon(kOffice, "n03_de01_zc07"));
  });
  p.click(kOffice, "n03_de01_zc07");
  p.at(kHall, "the second visit", [] {
    EXPECT_EQ(ge_test_player::findpage("pages/france02conservateur.pge"), nullptr);
    EXPECT_EQ(ge_test_player::findpage("pages/france02statuette.pge"), nullptr);
    EXPECT_TRUE(francezoneon(kHall, "n03_de02_zc08"));
    for (const char* z : {"n03_de02_zc03", "n03_de02_zc07", "n03_de02_zc05", "n03_de02_zc01", "n03_de02_zc04"})
      EXPECT_FALSE(francezoneon(kHall, z)) << z;
    for (const char* z : {"n03_de02_zc07", "n03_de02_zc05"}) EXPECT_FALSE(francetalks(kHall, z)) << z;
  });
  p.click(kHall, "n03_de02_zc08");
  p.raw().add("call", p.shown("ge_cellular", 1),
              [calllines] { *calllines = ge_cellular::peekinstance()->getcount(); });
  p.hangup();
}

// ---- Level 4: the street and the reading room ----

inline constexpr char kRustreet[] = "pages/russie01.pge";
inline constexpr char kRuroom[] = "pages/russie02.pge";
inline constexpr char kRulibrary[] = "pages/russie02bibliotheque.pge";
inline constexpr char kRulibraryopen[] = "pages/russie02bibliothequeb.pge";

struct rutile {
  int32_t column, row;
};
// The labyrinth's winning path: by the marks in the order 3, 1, 1, 1, 3, 1.
inline const std::vector<rutile> kRuwin = {{4, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4}, {0, 3}, {1, 3}, {2, 3}, {3, 3},
                                    {4, 3}, {4, 2}, {3, 2}, {2, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}};
// A path started from a 1 where the first 3 is due: one error, no path.
inline const std::vector<rutile> kRuwrong = {{0, 4}, {1, 4}};

// Whether the zone of the loaded page is enabled.
inline bool ruenabled(const char* page, const char* zone) {
  const ge_page* p = ge_test_player::findpage(page);
  return p && p->iseventenabled(p->findevent(zone));
}

// A labyrinth go: the paths drawn in turn (a tile a frame, the button let
// go after each), then the leave button when it is not won.
struct rugo {
  std::vector<std::vector<rutile>> paths;
  bool leave;
};

// Picks the speaker of a two-speaker question by its portrait, then the
// answer line.
inline void ruanswer2(ge_test_levelplayer& p, int32_t speaker, int32_t line) {
  p.raw().add("speaker " + std::to_string(speaker), p.shown("ge_question", 30),
              [&p, speaker] { p.raw().click(speaker == 0 ? 360 : 664, 200); });
  p.answer(line);
}
// The street: the contact met, the call taken, the way on.
inline void rustreet(ge_test_levelplayer& p) {
  p.click(kRustreet, "n04_de01_zc03");
  p.takecall(kRustreet);
  p.click(kRustreet, "n04_de01_zc02");
}
// The reading room up to the labyrinth unlocked: the first question, the
// library's button, the second question, the drawer, the key handed over.
inline void ruroom(ge_test_levelplayer& p) {
  p.click(kRuroom, "n04_de02_zc06");
  ruanswer2(p, 0, 0);
  p.answer(0);
  p.click(kRuroom, "n04_de02_zc04");
  p.click(kRulibrary, "bouton");
  p.click(kRuroom, "n04_de02_zc06");
  ruanswer2(p, 1, 1);
  p.click(kRuroom, "n04_de02_zc04");
  p.click(kRulibrary, "tiroir");
  p.click(kRulibraryopen, "tiroir");
  p.drop(kRuroom, "n04_de02_zc06", 7);
}
// A visit to the library ending with a go at the labyrinth.
inline void rulabyrinth(ge_test_levelplayer& p, const rugo& go) {
  p.click(kRuroom, "n04_de02_zc04");
  p.click(kRulibrary, "bouton");
  p.minigame("labycode", [go](ge_test_gestures& g) {
    for (const std::vector<rutile>& path : go.paths) {
      g.press(80 + 96 * path.front().column + 48, 72 + 96 * path.front().row + 48);
      for (size_t i = 1; i < path.size(); ++i) g.move(80 + 96 * path[i].column + 48, 72 + 96 * path[i].row + 48);
      g.release();
      g.idle(2);
    }
    if (go.leave) g.click(512, 700);
  });
}
// The closing calls heard to their end.
inline void ruclosing(ge_test_levelplayer& p) {
  p.hangup();
  p.hangup();
}

// The best run: the way on and the library's door tried early, the
// labyrinth won at once.
inline void ge_test_levelwalk04(ge_test_levelplayer& p) {
  p.at(kRustreet, "street", [] { EXPECT_TRUE(qx_test_game::saveframe(qx_test_game::framepath("street"))); });
  // Before the call the way on only talks, twice, then closes.
  p.click(kRustreet, "n04_de01_zc02");
  p.click(kRustreet, "n04_de01_zc02");
  p.at(kRustreet, "way on closed", [] {
    EXPECT_FALSE(ruenabled(kRustreet, "n04_de01_zc02"));
    EXPECT_EQ(ge_zerlan04russie::callstate, 0);
  });
  p.click(kRustreet, "n04_de01_zc03");
  p.at(kRustreet, "call asked", [] { EXPECT_EQ(ge_game_callscene, 2); });
  p.takecall(kRustreet);
  p.at(kRustreet, "after the call", [] {
    EXPECT_EQ(ge_zerlan04russie::callstate, 2);
    EXPECT_TRUE(ruenabled(kRustreet, "n04_de01_zc02"));
    EXPECT_TRUE(ruenabled(kRustreet, "n04_de01_zc04a"));
    EXPECT_NE(ge_gameengine::getinstance()->findmodule("pages/russie01porte.pge"), nullptr);
    EXPECT_NE(ge_gameengine::getinstance()->findmodule("pages/russie01ilona.pge"), nullptr);
  });
  p.click(kRustreet, "n04_de01_zc04a");
  p.click(kRustreet, "n04_de01_zc02");
  // The library's door before the first question: the desk's line, and
  // both the door and the desk closed.
  p.at(kRuroom, "room", [] { EXPECT_TRUE(qx_test_game::saveframe(qx_test_game::framepath("room"))); });
  p.click(kRuroom, "n04_de02_zc04");
  p.at(kRuroom, "door closed", [] {
    EXPECT_FALSE(ruenabled(kRuroom, "n04_de02_zc04"));
    EXPECT_FALSE(ruenabled(kRuroom, "n04_de02_zc03"));
  });
  p.click(kRuroom, "n04_de02_zc06");
  ruanswer2(p, 0, 0);
  p.answer(0);
  p.at(kRuroom, "first question closed", [] {
    EXPECT_TRUE(ruenabled(kRuroom, "n04_de02_zc04"));
    EXPECT_FALSE(ruenabled(kRuroom, "n04_de02_zc03"));
    EXPECT_FALSE(ruenabled(kRuroom, "n04_de02_zc06"));
  });
  p.click(kRuroom, "n04_de02_zc04");
  p.at(kRulibrary, "library", [] {
    EXPECT_TRUE(qx_test_game::saveframe(qx_test_game::framepath("library")));
    EXPECT_FALSE(ruenabled(kRulibrary, "tiroir"));
    EXPECT_FALSE(ruenabled(kRulibrary, "livre"));
  });
  p.click(kRulibrary, "bouton");
  p.at(kRuroom, "second question open", [] { EXPECT_TRUE(ruenabled(kRuroom, "n04_de02_zc06")); });
  p.click(kRuroom, "n04_de02_zc06");
  ruanswer2(p, 1, 1);
  p.click(kRuroom, "n04_de02_zc04");
  p.at(kRulibrary, "drawer open", [] {
    EXPECT_TRUE(ruenabled(kRulibrary, "tiroir"));
    EXPECT_TRUE(ruenabled(kRulibrary, "livre"));
  });
  p.click(kRulibrary, "livre");
  p.click(kRulibrary, "tiroir");
  p.at(kRulibraryopen, "the book read", [] { EXPECT_FALSE(ruenabled(kRulibraryopen, "livre")); });
  p.click(kRulibraryopen, "tiroir");
  p.at(kRuroom, "key taken", [] { EXPECT_EQ(ge_test_helditems(), (std::vector<int32_t>{4, 6, 7})); });
  p.drop(kRuroom, "n04_de02_zc06", 7);
  rulabyrinth(p, {{kRuwin}, false});
  ruclosing(p);
}

// ---- The prologue before level 5: the combining ----

// Where the pieces are gathered.
inline constexpr int32_t kDeareax = 833, kDeareay = 606;

// A piece pressed where it lies now (a wrong pair sends its pieces to
// new places), dragged to the gathering place and let go.
inline void degather(ge_test_levelplayer& p, int32_t piece) {
  ge_test_player& raw = p.raw();
  raw.add("press", ge_test_player::after(0), [&raw, piece] {
    const ge_minigamecombinerobjets* game = ge_minigamecombinerobjets::peekinstance();
    if (!game) return;
    const ge_vec2d c = game->getpiececentre(piece);
    raw.press(c.x, c.y);
  });
  raw.add("move", ge_test_player::after(0), [&raw] { raw.moveto(kDeareax, kDeareay); });
  raw.add("release", ge_test_player::after(0), [&raw] { raw.letgo(); });
  raw.add("idle", ge_test_player::after(1), [] {});
}
// The first call; the combining (after its own call): wrong pairs first
// (a piece of the first group with one of the second), then every group
// gathered.
inline void decombine(ge_test_levelplayer& p, int32_t wrong) {
  p.hangup();
  p.hangup();
  p.minigame("combinerobjets", [&p, wrong](ge_test_gestures& g) {
    for (int32_t i = 0; i < wrong; ++i) {
      degather(p, 3);
      degather(p, 0);
      g.idle(60);
    }
    for (int32_t group = 0; group < 4; ++group) {
      for (int32_t i = 0; i < 3; ++i) degather(p, 3 * group + i);
      g.until("shown", [] {
        const ge_minigamecombinerobjets* game = ge_minigamecombinerobjets::peekinstance();
        return game && game->getblinktime() == -1;
      });
      g.click(1000, 20);
    }
  });
}

// The prologue's best run: the two calls, every group gathered at once,
// the closing call.
inline void ge_test_levelwalk05prologue(ge_test_levelplayer& p) {
  decombine(p, 0);
  p.hangup();
}

// ---- Level 5: the hall of statues and the study ----

inline constexpr char kDehall[] = "pages/allemagne01.pge";
inline constexpr char kDestudy[] = "pages/allemagne02.pge";
inline constexpr int32_t kDevalidate = -1, kDeleave = -2;
// The four codes of the study's panel (tiles by their digit), validated.
inline const std::vector<int32_t> kDecodes[] = {{4, 8, kDevalidate}, {6, 5, kDevalidate}, {9, 2, kDevalidate},
                                         {3, 7, kDevalidate}};
inline const std::vector<int32_t> kDewrong = {1, 1, kDevalidate};
inline const std::vector<int32_t> kDeleft = {kDeleave};

inline bool deenabled(const char* page, const char* zone) {
  const ge_page* p = ge_test_player::findpage(page);
  return p && p->iseventenabled(p->findevent(zone));
}

// Leaves a close-up by its "quit1" once its page runs (the cursor stays
// locked on its default shape meanwhile).
inline void deback(ge_test_levelplayer& p, const std::string& page) {
  auto seen = std::make_shared<int32_t>(0);
  p.raw().add("back from " + page, p.through([page, seen] {
    const ge_page* zoom = ge_test_player::findpage(page.c_str());
    *seen = zoom && zoom->getsuspendcount() == 0 ? *seen + 1 : 0;
    return *seen > ge_test_levelplayer::kSettle;
  }),
              [&p, page] { p.raw().clickzone(page.c_str(), "quit1"); });
}
// The zone "chiffre" of a close-up page as the manifest draws it: its
// rectangle and its object ("digitN"); an empty object when the page has
// none.
struct dedigitzone {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string object;
};
inline dedigitzone dedigitof(const std::string& page) {
  std::ifstream in(qx_test_gamedatamanifest());
  dedigitzone zone;
  bool inpage = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, name;
    words >> kind >> name;
    if (kind == "page") inpage = name == page;
    if (!inpage || kind != "zone" || name != "chiffre") continue;
    std::string object;
    words >> zone.x1 >> zone.y1 >> zone.x2 >> zone.y2 >> object;
    zone.object = object.rfind("object=", 0) == 0 ? object.substr(7) : "";
  }
  return zone;
}
// The share of the presented frame's pixels within the rectangle that are
// dark paint on the light wall.
inline double dedarkshare(const dedigitzone& z) {
  const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
  if (!s || z.x2 <= z.x1 || z.y2 <= z.y1) return 0.0;
  int32_t dark = 0, all = 0;
  for (int32_t y = z.y1; y < z.y2; y += 2)
    for (int32_t x = z.x1; x < z.x2; x += 2) {
      const uint8_t* px = s->pixels + static_cast<size_t>(y) * s->pitch + 2 * static_cast<size_t>(x);
      const uint16_t v = static_cast<uint16_t>(px[0] | px[1] << 8);
      const int32_t r = (v >> 11) << 3, g = ((v >> 5) & 63) << 2, b = (v & 31) << 3;
      dark += (r * 3 + g * 6 + b) / 10 < 90 ? 1 : 0;
      ++all;
    }
  return static_cast<double>(dark) / all;
}
// A close-up whose line says a digit is there: the digit the manifest
// draws is the first of the code that comes after the one that revealed
// the object (the hint mail's "the numbers on the revealed objects help
// with the next one"), and the close-up shows it painted in its place.
inline void dedigit(ge_test_levelplayer& p, const std::string& page, int32_t nextcode) {
  auto seen = std::make_shared<int32_t>(0);
  p.raw().add("digit on " + page, p.through([page, seen] {
    const ge_page* zoom = ge_test_player::findpage(page.c_str());
    *seen = zoom && zoom->getsuspendcount() == 0 ? *seen + 1 : 0;
    return *seen > ge_test_levelplayer::kSettle;
  }),
              [page, nextcode] {
                const dedigitzone z = dedigitof(page);
                EXPECT_EQ(z.object, "digit" + std::to_string(kDecodes[nextcode][0])) << page;
                const double share = dedarkshare(z);
                EXPECT_GT(share, 0.04) << page << ": the digit painted in its place";
                EXPECT_LT(share, 0.6) << page << ": a figure, not a dark block";
              });
}
// A statue examined: its zone, its close-up left.
inline void destatue(ge_test_levelplayer& p, const char* zone, const char* zoom) {
  p.click(kDehall, zone);
  deback(p, zoom);
}
// The hall up to the door: the box, the box's close-up, the four statues.
inline void dehallready(ge_test_levelplayer& p) {
  p.click(kDehall, "n05_de01_zc04");
  p.click(kDehall, "n05_de01_zc04");
  deback(p, "pages/allemagne01cassetetezoom.pge");
  destatue(p, "n05_de01_zc05", "pages/allemagne01statutzoomjsb.pge");
  destatue(p, "n05_de01_zc06b", "pages/allemagne01statutzoomlvb.pge");
  destatue(p, "n05_de01_zc07", "pages/allemagne01statutzoomrw.pge");
  destatue(p, "n05_de01_zc08", "pages/allemagne01statutzoomjb.pge");
}
// The door from the box: the pieces into the lock in that order.
inline void dedoor(ge_test_levelplayer& p, const std::vector<int32_t>& order) {
  p.click(kDehall, "n05_de01_zc04");
  p.minigame("porte", [order](ge_test_gestures& g) {
    static constexpr int32_t kStarts[4][2] = {{115, 115}, {905, 115}, {115, 550}, {905, 550}};
    for (int32_t piece : order) {
      g.press(kStarts[piece][0], kStarts[piece][1]);
      const int32_t lane = piece < 2 ? 115 : 550;
      for (const ge_vec2d& w : {ge_vec2d(512, lane), ge_vec2d(512, 335)}) {
        g.move(w.x, w.y);
        g.until("follow", [piece, w] {
          const ge_minigameporte* door = ge_minigameporte::peekinstance();
          if (!door) return true;
          const ge_vec2d c = door->getpiececentre(piece);
          return c.x == w.x && c.y == w.y;
        });
      }
      g.release();
      g.idle(2);
    }
  });
}
// One go at the study's panel: the tiles, then validate or leave.
inline void depanel(ge_test_levelplayer& p, const std::vector<int32_t>& presses) {
  p.click(kDestudy, "n05_de02_zc04");
  p.minigame("ge_minigame_n05_mg03", [presses](ge_test_gestures& g) {
    for (int32_t press : presses) {
      int32_t x = 24 + 200 * (press % 5) + 80, y = 250 + 200 * (press / 5) + 80;
      if (press == kDevalidate || press == kDeleave) {
        x = press == kDevalidate ? 750 + 110 : 20 + 110;
        y = 670 + 40;
      }
      g.press(x, y);
      g.idle(1);
      g.release();
      g.idle(1);
    }
  });
}
// The chest opened and the closing call heard.
inline void dechest(ge_test_levelplayer& p) {
  p.click(kDestudy, "n05_de02_zc08");
  p.hangup();
}

// The best run: a statue before the box, every statue seen, the door, the
// four codes of the panel at once, the chest.
inline void ge_test_levelwalk05(ge_test_levelplayer& p) {
  const auto gained = ge_test_levelgained(p);
  p.at(kDehall, "hall", [] { EXPECT_TRUE(qx_test_game::saveframe(qx_test_game::framepath("hall"))); });
  // A statue before the box: the line, and the five statue zones closed
  // until the box's first click opens them again.
  p.click(kDehall, "n05_de01_zc07");
  p.at(kDehall, "statues closed", [] {
    for (const char* z : {"n05_de01_zc05", "n05_de01_zc06a", "n05_de01_zc06b", "n05_de01_zc07", "n05_de01_zc08"})
      EXPECT_FALSE(deenabled(kDehall, z)) << z;
  });
  p.click(kDehall, "n05_de01_zc04");
  p.at(kDehall, "statues open", [] {
    for (const char* z : {"n05_de01_zc05", "n05_de01_zc06a", "n05_de01_zc06b", "n05_de01_zc07", "n05_de01_zc08"})
      EXPECT_TRUE(deenabled(kDehall, z)) << z;
  });
  // The box's close-up while a statue is still unseen, then the statues
  // (one examined twice, by both of its zones).
  p.click(kDehall, "n05_de01_zc04");
  deback(p, "pages/allemagne01cassetetezoom.pge");
  destatue(p, "n05_de01_zc05", "pages/allemagne01statutzoomjsb.pge");
  destatue(p, "n05_de01_zc06a", "pages/allemagne01statutzoomlvb.pge");
  destatue(p, "n05_de01_zc06b", "pages/allemagne01statutzoomlvb.pge");
  destatue(p, "n05_de01_zc07", "pages/allemagne01statutzoomrw.pge");
  destatue(p, "n05_de01_zc08", "pages/allemagne01statutzoomjb.pge");
  dedoor(p, {0, 1, 2, 3});
  p.at(kDestudy, "study", [] {
    EXPECT_TRUE(qx_test_game::saveframe(qx_test_game::framepath("study")));
    for (const char* z : {"n05_de02_zc05", "n05_de02_zc06", "n05_de02_zc07", "n05_de02_zc08"})
      EXPECT_FALSE(deenabled(kDestudy, z)) << z;
  });
  p.at(kDestudy, "the door's points", [gained] { EXPECT_EQ(gained(), 500); });
  depanel(p, kDecodes[0]);
  p.at(kDestudy, "the painting revealed", [] {
    EXPECT_TRUE(deenabled(kDestudy, "n05_de02_zc06"));
    EXPECT_NE(ge_gameengine::getinstance()->findmodule("pages/allemagne02_pp_tableau_b.pge"), nullptr);
    EXPECT_EQ(ge_gameengine::getinstance()->findmodule("pages/allemagne02_pp_tableau_a.pge"), nullptr);
  });
  p.click(kDestudy, "n05_de02_zc06");
  dedigit(p, "pages/allemagne02tableauzoom.pge", 1);
  deback(p, "pages/allemagne02tableauzoom.pge");
  depanel(p, kDecodes[1]);
  p.at(kDestudy, "the dolls revealed", [] {
    EXPECT_TRUE(deenabled(kDestudy, "n05_de02_zc05"));
    EXPECT_EQ(ge_gameengine::getinstance()->findmodule("pages/allemagne02_pp_poupees_a.pge"), nullptr);
  });
  p.click(kDestudy, "n05_de02_zc05");
  dedigit(p, "pages/allemagne02poupeezoom.pge", 2);
  deback(p, "pages/allemagne02poupeezoom.pge");
  // The chest does nothing before it is revealed.
  p.click(kDestudy, "n05_de02_zc08");
  p.at(kDestudy, "the chest still closed", [] { EXPECT_EQ(ge_cellular::peekinstance(), nullptr); });
  depanel(p, kDecodes[2]);
  p.click(kDestudy, "n05_de02_zc07");
  dedigit(p, "pages/allemagne02scarabeezoom.pge", 3);
  deback(p, "pages/allemagne02scarabeezoom.pge");
  depanel(p, kDecodes[3]);
  p.at(kDestudy, "the panel closed", [gained] {
    EXPECT_FALSE(deenabled(kDestudy, "n05_de02_zc04"));
    EXPECT_TRUE(deenabled(kDestudy, "n05_de02_zc08"));
    EXPECT_EQ(gained(), 1000);
  });
  dechest(p);
}

// ---- Level 6: the garden and the princess's room ----

inline constexpr char kIndiagarden[] = "pages/inde01.pge";
inline constexpr char kIndiaroom[] = "pages/inde02.pge";
inline constexpr char kIndiazoom[] = "pages/inde02princessezoom.pge";
inline constexpr char kIndiaten[] = "hhhhhhhhhh";

inline bool indiafigureshown() {
  ge_minigamecachecache* game = ge_minigamecachecache::peekinstance();
  return game && game->getstate() == 1;
}

// A press in the middle of the figure shown, kept on the screen.
inline void indiapressfigure(ge_test_player& player) {
  ge_minigamecachecache* game = ge_minigamecachecache::peekinstance();
  ASSERT_NE(game, nullptr);
  const qx_bitmap* b = game->getcurrentbitmap();
  ASSERT_NE(b, nullptr);
  const ge_vec2d& p = game->getplace(game->getcurrentplace()).position;
  const int32_t y = std::clamp(p.y - b->getsizey() / 2, std::max(1, p.y - b->getsizey() + 1), std::min(766, p.y - 1));
  player.press(p.x + b->getsizex() / 2, y);
}

// One play of hide and seek: 'h' finds the next figure, 'm' lets it hide.
inline void indiahideandseek(ge_test_levelplayer& p, const std::string& plays) {
  p.minigame("cachecache", [plays](ge_test_gestures& g) {
    for (char c : plays) {
      g.until("shown", indiafigureshown);
      if (c == 'h') {
        g.act("find", [&g] { indiapressfigure(g.raw()); });
        g.release();
      } else {
        g.until("hidden", [] { return !indiafigureshown(); });
      }
    }
  });
}

// The guard's right answer, the gate, the princess's close-up, her
// question's first answer and her four replies, then back out.
inline void indiafirstvisit(ge_test_levelplayer& p) {
  p.click(kIndiagarden, "n06_de01_zc04");
  p.answer2(1, 0);
  p.answer(0);
  p.click(kIndiagarden, "n06_de01_zc03");
  p.click(kIndiazoom, "quit1");
  p.at(kIndiaroom, "room", [] { EXPECT_TRUE(qx_test_game::saveframe(qx_test_game::framepath("room"))); });
  p.click(kIndiaroom, "n06_de02_zc06");
  p.answer2(0, 0);
  for (int32_t i = 0; i < 4; ++i) p.answer(0);
  p.click(kIndiaroom, "n06_de02_zc05");
}
// The hide and seek, played as the plays say, one play each.
inline void indiaprincess(ge_test_levelplayer& p, const std::vector<std::string>& plays) {
  p.click(kIndiagarden, "n06_de01_zc05");
  for (const std::string& play : plays) indiahideandseek(p, play);
}
// The second visit: the wardrobe, the closing story and call.
inline void indiaending(ge_test_levelplayer& p, int32_t* calllines) {
  p.click(kIndiagarden, "n06_de01_zc03");
  p.click(kIndiaroom, "n06_de02_zc02");
  p.raw().add("closing call", p.through([] { return ge_cellular::peekinstance() != nullptr; }),
              [calllines] { *calllines = ge_cellular::peekinstance()->getcount(); });
  p.hangup();
}

// The best run: every figure of the hide and seek found.
inline void ge_test_levelwalk06(ge_test_levelplayer& p, int32_t* calllines) {
  // The two scenes as the player sees them, kept beside the test's output.
  p.at(kIndiagarden, "garden", [] { EXPECT_TRUE(qx_test_game::saveframe(qx_test_game::framepath("garden"))); });
  indiafirstvisit(p);
  p.at(kIndiagarden, "princess waiting",
       [] { EXPECT_TRUE(qx_test_game::saveframe(qx_test_game::framepath("princess"))); });
  indiaprincess(p, {kIndiaten});
  indiaending(p, calllines);
}

// ---- Level 7: the cloister and the crypt ----

inline constexpr char kCloister[] = "pages/espagne01.pge";
inline constexpr char kCrypt[] = "pages/espagne02.pge";

inline constexpr int32_t kValidate = -1;
inline constexpr int32_t kLeave = -2;

inline bool espagnezoneon(const char* page, const char* zone) {
  ge_page* p = ge_test_player::findpage(page);
  return p && p->iseventenabled(p->findevent(zone));
}

// A speaker of the two-speaker question picked (his portrait), then his
// answer line.
inline void espagnespeaker(ge_test_levelplayer& p, bool second, int32_t line) {
  p.raw().add("speaker", p.shown("ge_question", 30),
              [&p, second] { p.raw().click(second ? 1024 - 250 - 110 : 250 + 110, 200); });
  p.answer(line);
}

// The lens moved onto each picture's mark in turn.
inline void espagnerestore(ge_test_gestures& g) {
  for (int32_t i = 0; i < 4; ++i) {
    const std::string file = "bitmaps/n07_mg01_fe0" + std::to_string(i + 3) + "b.lmd";
    ge_test_player* player = &g.raw();
    g.act("mark", [player, file] {
      const auto [x, y] = ge_test_redmark(file.c_str());
      ASSERT_GE(x, 0) << file;
      player->moveto(x, y + 4);
    });
    g.until("found", [i] {
      ge_minigame_n07_mg01* game = ge_minigame_n07_mg01::peekinstance();
      return !game || game->getcurrent() != i;
    });
  }
}

// One try at the keypad: its symbols and buttons in order.
inline std::function<void(ge_test_gestures&)> espagnekeypad(std::vector<int32_t> presses) {
  return [presses](ge_test_gestures& g) {
    for (int32_t press : presses) {
      g.clickbutton([press]() -> const ge_button* {
        ge_minigame_n01_mg01* k = ge_minigame_n01_mg01::peekinstance();
        if (!k) return nullptr;
        if (press == kValidate) return k->getvalidatebutton();
        if (press == kLeave) return k->getleavebutton();
        return k->getsymbolbutton(press);
      });
      if (press == kValidate) g.idle(3);
    }
    g.until("keypad closed", [] { return ge_minigame_n01_mg01::peekinstance() == nullptr; });
  };
}

inline const std::vector<int32_t> kRightcode = {5, 5, 7, 8, 0, kValidate};

// The shortest way through the cloister: the question passed at once,
// the arch taken.
inline void espagnecloister(ge_test_levelplayer& p) {
  p.click(kCloister, "n07_de01_zc01");
  espagnespeaker(p, false, 1);
  p.click(kCloister, "n07_de01_zc05");
}
// The picture restored.
inline void espagnepicture(ge_test_levelplayer& p) {
  p.click(kCrypt, "n07_de02_zc02");
  p.minigame("ge_minigame_n07_mg01", espagnerestore);
}
// The call built in place, its lines counted when it shows (the closing
// captions after it are the level's end).
inline void espagnecall(ge_test_levelplayer& p, int32_t* calllines) {
  p.raw().add("call", p.shown("ge_cellular", 1),
              [calllines] { *calllines = ge_cellular::peekinstance()->getcount(); });
  p.hangup();
}

// The best run: every line of the cloister heard, the picture restored,
// the code at once, the call (its lines counted); the closing captions
// after it end the level.
inline void ge_test_levelwalk07(ge_test_levelplayer& p, int32_t* calllines) {
  const auto gained = ge_test_levelgained(p);
  const auto held = ge_test_levelheld(p);
  // Before the question the arch answers once and closes.
  p.click(kCloister, "n07_de01_zc05");
  p.at(kCloister, "arch closed", [] { EXPECT_FALSE(espagnezoneon(kCloister, "n07_de01_zc05")); });
  // The tiles seen close, then one remark that closes both panels.
  p.click(kCloister, "n07_de01_zc02");
  p.at(kCloister, "tiles seen", [] { EXPECT_TRUE(espagnezoneon(kCloister, "n07_de01_zc03")); });
  p.click(kCloister, "n07_de01_zc03");
  p.at(kCloister, "tiles done", [] {
    EXPECT_FALSE(espagnezoneon(kCloister, "n07_de01_zc02"));
    EXPECT_FALSE(espagnezoneon(kCloister, "n07_de01_zc03"));
  });
  // The fountain: two lines, then closed.
  p.click(kCloister, "n07_de01_zc04");
  p.at(kCloister, "fountain once", [] { EXPECT_TRUE(espagnezoneon(kCloister, "n07_de01_zc04")); });
  p.click(kCloister, "n07_de01_zc04");
  p.at(kCloister, "fountain done", [] { EXPECT_FALSE(espagnezoneon(kCloister, "n07_de01_zc04")); });
  // Lina's question: a wrong answer and the second speaker's are asked
  // again; the right one opens the arch.
  p.click(kCloister, "n07_de01_zc01");
  espagnespeaker(p, false, 0);
  espagnespeaker(p, true, 0);
  espagnespeaker(p, false, 1);
  p.at(kCloister, "arch open", [] {
    EXPECT_TRUE(espagnezoneon(kCloister, "n07_de01_zc05"));
    EXPECT_FALSE(espagnezoneon(kCloister, "n07_de01_zc01"));
  });
  p.click(kCloister, "n07_de01_zc05");
  // The crypt: the guide's zone waits for the picture, the keypad's wall
  // answers once and closes.
  p.at(kCrypt, "crypt", [held] {
    EXPECT_EQ(ge_test_player::findpage(kCloister), nullptr);
    EXPECT_FALSE(espagnezoneon(kCrypt, "n07_de02_zc01"));
    EXPECT_EQ(ge_test_helditems(), held());
  });
  p.click(kCrypt, "n07_de02_zc03");
  p.at(kCrypt, "wall closed", [] { EXPECT_FALSE(espagnezoneon(kCrypt, "n07_de02_zc03")); });
  espagnepicture(p);
  p.at(kCrypt, "picture restored", [gained] {
    EXPECT_EQ(gained(), 300);
    EXPECT_EQ(ge_test_helditems(), std::vector<int32_t>{});
    EXPECT_TRUE(espagnezoneon(kCrypt, "n07_de02_zc03"));
    EXPECT_TRUE(espagnezoneon(kCrypt, "n07_de02_zc01"));
  });
  p.click(kCrypt, "n07_de02_zc03");
  p.minigame("ge_minigame_n01_mg01", espagnekeypad(kRightcode));
  espagnecall(p, calllines);
}

// ---- Level 8: the village ----

inline constexpr char kVillage[] = "pages/tanzanie01.pge";

inline bool tanzaniezoneon(const char* zone) {
  ge_page* p = ge_test_player::findpage(kVillage);
  return p && p->iseventenabled(p->findevent(zone));
}

// A speaker of the two-speaker question picked (his portrait), then his
// answer line.
inline void tanzaniespeaker(ge_test_levelplayer& p, bool second, int32_t line) {
  p.raw().add("speaker", p.shown("ge_question", 30),
              [&p, second] { p.raw().click(second ? 1024 - 250 - 110 : 250 + 110, 200); });
  p.answer(line);
}

// The amulet's target brushed in rows until the game ends.
inline void tanzaniebrush(ge_test_gestures& g) {
  constexpr int32_t kX = 760, kY = 284, kW = 135, kH = 338;
  bool first = true;
  for (int32_t y = kY + 12; y < kY + kH; y += 32)
    for (int32_t x = kX + 12; x < kX + kW; x += 32) {
      const int32_t px = std::min(x, kX + kW - 3), py = std::min(y, kY + kH - 3);
      if (first) g.press(px, py);
      else g.move(px, py);
      first = false;
    }
  g.until("amulet over", [] { return ge_gameengine::getinstance()->findmodule("ge_minigame_amulette") == nullptr; });
  g.release();
}

struct tanzaniepoint {
  int32_t x, y;
};

// The maze of level 8 followed along the winning route the manifest
// proves walkable ("route n08 win X,Y ...").
inline void tanzaniemazewin(ge_test_gestures& g) {
  std::ifstream in(qx_test_gamedatamanifest());
  std::vector<tanzaniepoint> route;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, maze, name;
    words >> kind >> maze >> name;
    if (kind != "route" || maze != "n08" || name != "win") continue;
    for (std::string p; words >> p;) {
      const size_t comma = p.find(',');
      route.push_back({std::stoi(p.substr(0, comma)), std::stoi(p.substr(comma + 1))});
    }
  }
  ASSERT_GE(route.size(), 2u);
  for (size_t i = 1; i < route.size(); ++i) {
    const tanzaniepoint p = route[i];
    if (i == 1) g.press(p.x, p.y);
    else g.move(p.x, p.y);
    g.until("corner", [p] {
      const ge_minigamelabyrinthe* m = ge_minigamelabyrinthe::peekinstance();
      return !m || (m->x == p.x && m->y == p.y) || m->winning == 1;
    });
  }
  g.until("maze over", [] { return ge_gameengine::getinstance()->findmodule("labyrinthe") == nullptr; });
  g.release();
}

// The clock started by a press on the light where it stands (it waits for
// the first drag while the words are read), then left to run out.
inline void tanzaniemazelose(ge_test_gestures& g) {
  g.press(25, 130);
  g.until("maze lost", [] { return ge_gameengine::getinstance()->findmodule("labyrinthe") == nullptr; });
  g.release();
}

// The questions passed: a first answer and the second speaker's
// compliment asked again, then the three right answers.
inline void tanzanieconversation(ge_test_levelplayer& p) {
  p.click(kVillage, "n08_de01_zc05a");
  tanzaniespeaker(p, false, 0);
  tanzaniespeaker(p, true, 0);
  tanzaniespeaker(p, false, 1);
  tanzaniespeaker(p, false, 0);
  tanzaniespeaker(p, false, 0);
}
// The amulet, item 9 given, the maze entered (its call first).
inline void tanzanietothemaze(ge_test_levelplayer& p) {
  p.click(kVillage, "n08_de01_zc06");
  p.minigame("ge_minigame_amulette", tanzaniebrush);
  p.drop(kVillage, "n08_de01_zc05a", 9);
  p.click(kVillage, "n08_de01_zc07");
  p.hangup();
}

// The best run: the stone and the cave tried early, the questions, the
// amulet, the maze won at once, the feather, the hut, the pocket call.
inline void ge_test_levelwalk08(ge_test_levelplayer& p) {
  const auto gained = ge_test_levelgained(p);
  // Before the questions the carved stone and the cave answer and close.
  p.click(kVillage, "n08_de01_zc06");
  p.click(kVillage, "n08_de01_zc07");
  p.at(kVillage, "stone and cave closed", [] {
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc06"));
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc07"));
  });
  tanzanieconversation(p);
  p.at(kVillage, "won over", [] {
    EXPECT_TRUE(tanzaniezoneon("n08_de01_zc06"));
    EXPECT_TRUE(tanzaniezoneon("n08_de01_zc01"));
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc05a"));
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc05b"));
  });
  p.click(kVillage, "n08_de01_zc06");
  p.minigame("ge_minigame_amulette", tanzaniebrush);
  p.at(kVillage, "the amulet", [gained] {
    EXPECT_EQ(gained(), 300);
    EXPECT_EQ(ge_test_helditems(), std::vector<int32_t>{9});
    EXPECT_TRUE(tanzaniezoneon("n08_de01_zc05a"));
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc07"));
  });
  p.drop(kVillage, "n08_de01_zc05a", 9);
  p.at(kVillage, "item 9 given", [] {
    EXPECT_EQ(ge_test_helditems(), std::vector<int32_t>{});
    EXPECT_TRUE(tanzaniezoneon("n08_de01_zc07"));
    EXPECT_EQ(ge_test_mailcount(), 5);
  });
  p.click(kVillage, "n08_de01_zc07");
  p.hangup();
  p.minigame("labyrinthe", tanzaniemazewin);
  p.at(kVillage, "the maze won", [gained] {
    EXPECT_EQ(gained(), 800);
    EXPECT_EQ(ge_test_helditems(), std::vector<int32_t>{11});
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc07"));
  });
  // The elder asks for the feather until it is given.
  p.click(kVillage, "n08_de01_zc05a");
  p.drop(kVillage, "n08_de01_zc05b", 11);
  p.at(kVillage, "the staff", [] {
    EXPECT_EQ(ge_test_helditems(), std::vector<int32_t>{10});
    EXPECT_EQ(ge_game_callscene, 3);
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc05a"));
  });
  // The staff does not end the scene: the hut still answers.
  p.click(kVillage, "n08_de01_zc01");
  p.at(kVillage, "still in the village", [] {
    EXPECT_EQ(ge_zerlan08tanzanie::phonecalldone, 0);
    EXPECT_FALSE(tanzaniezoneon("n08_de01_zc01"));
  });
  p.takecall(kVillage);
}

// ---- Level 9: the square and the ball ----

inline constexpr char kSquare[] = "pages/italie01.pge";
inline constexpr char kMasks[] = "pages/italie01masques.pge";
inline constexpr char kBall[] = "pages/italie02.pge";
inline constexpr char kFormation1[] = "pages/italie02danseurs1.pge";
inline constexpr char kFormation2[] = "pages/italie02danseurs2.pge";
inline constexpr char kResting[] = "pages/italie02repos.pge";

inline bool italiezoneon(const char* page, const char* zone) {
  ge_page* p = ge_test_player::findpage(page);
  return p && p->iseventenabled(p->findevent(zone));
}

inline bool italieloaded(const char* page) { return ge_test_player::findpage(page) != nullptr; }

// A two-speaker question answered by one of the speakers (0 the agent on
// the left, 1 his contact on the right): his portrait, then his first line.
inline void italiespeaker(ge_test_levelplayer& p, int32_t speaker) {
  p.raw().add("speaker " + std::to_string(speaker), p.shown("ge_question", 30),
              [&p, speaker] { p.raw().click(speaker == 0 ? 360 : 664, 200); });
  p.answer(0);
}

// The couple's welcome (the first time) and their series: the first
// speaker's answers pass it, the second speaker's answer at a step stops
// it there.
inline void italiecouple(ge_test_levelplayer& p, int32_t wrongat, bool welcome) {
  p.click(kSquare, "n09_de01_zc04");
  if (welcome) italiespeaker(p, 0);
  for (int32_t step = 0; step < 3; ++step) {
    italiespeaker(p, step == wrongat ? 1 : 0);
    if (step == wrongat) return;
  }
  p.answer(0);
}

// The masks' loop entered from the square, then the zones clicked in order.
inline void italiemasks(ge_test_levelplayer& p, std::initializer_list<const char*> zones) {
  p.click(kSquare, "n09_de01_zc05");
  for (const char* zone : zones) p.click(kMasks, zone);
}

// The way back of a close-up, clicked once it has run a while: the level
// keeps the cursor locked on its default shape meanwhile.
inline void italieback(ge_test_levelplayer& p, const std::string& page) {
  auto seen = std::make_shared<int32_t>(0);
  p.raw().add(page + " quit1", p.through([page, seen] {
    ge_page* shown = ge_test_player::findpage(page.c_str());
    *seen = shown && shown->getsuspendcount() == 0 ? *seen + 1 : 0;
    return *seen > ge_test_levelplayer::kSettle;
  }),
              [&p, page] { p.raw().clickzone(page.c_str(), "quit1"); });
}

// The dark maze left alone until its time runs out.
inline void italieidle(ge_test_gestures& g) { g.idle(2650); }

// The best run: the doorman tried early, the couple's series passed, the
// lovers' masks, the ball, the dancers, the dark maze (by default left to
// its clock), then what the test adds after it (the story of its end
// watched), the call (its phone scene kept).
inline void ge_test_levelwalk09(ge_test_levelplayer& p, int32_t* phonescene,
                                const std::function<void(ge_test_gestures&)>& maze = italieidle,
                                const std::function<void(ge_test_levelplayer&)>& aftermaze = {}) {
  // Before the couple: the doorman turns the player away, the zone stays.
  p.click(kSquare, "n09_de01_zc06");
  p.click(kSquare, "n09_de01_zc02");
  p.at(kSquare, "the doorman waits", [] {
    EXPECT_TRUE(italiezoneon(kSquare, "n09_de01_zc06"));
    EXPECT_FALSE(italiezoneon(kSquare, "n09_de01_zc02"));
    EXPECT_EQ(ge_test_mailcount(), 3);
  });
  italiecouple(p, -1, true);
  // Clicking the couple again shows only their close-up.
  p.click(kSquare, "n09_de01_zc04");
  italieback(p, "pages/italie01couplezoom.pge");
  italiemasks(p, {"masque04", "masque02"});
  p.at(kSquare, "the lovers' masks", [] {
    EXPECT_EQ(ge_test_helditems(), (std::vector<int32_t>{10, 12, 13}));
    EXPECT_FALSE(italieloaded(kMasks));
    EXPECT_EQ(ge_test_mailcount(), 3) << "no hint after a right choice";
  });
  p.click(kSquare, "n09_de01_zc06");
  // The ball: the dancers rest by the wall, their row on the floor not
  // shown yet; the hostess's questions open the dance.
  p.at(kBall, "the ball", [] {
    EXPECT_EQ(ge_test_mailcount(), 4);
    EXPECT_FALSE(italieloaded(kFormation1)) << "no row of dancers before the dance";
    EXPECT_TRUE(italieloaded(kResting)) << "the dancers resting by the wall";
    EXPECT_TRUE(italiezoneon(kBall, "n09_de02_zc05"));
  });
  p.click(kBall, "n09_de02_zc03");
  p.answer(0);
  p.answer(0);
  p.answer(0);
  p.at(kBall, "the dancers open", [] {
    EXPECT_FALSE(italieloaded(kResting)) << "the dancers left the wall for the floor";
    EXPECT_FALSE(italiezoneon(kBall, "n09_de02_zc05"));
    EXPECT_FALSE(italiezoneon(kBall, "n09_de02_zc04"));
    EXPECT_TRUE(italiezoneon(kFormation1, "n09_de02_zc01"));
    EXPECT_TRUE(italiezoneon(kFormation1, "n09_de02_zc03"));
    // The row shown is the page the pointer reads: each dancer a spot.
    EXPECT_EQ(ge_cursor::getinstance()->getpage(), ge_test_player::findpage(kFormation1));
    for (const char* dancer : {"danseur1", "danseur2", "danseur3", "danseur4"})
      EXPECT_TRUE(italiezoneon(kFormation1, dancer)) << dancer;
  });
  p.click(kFormation1, "n09_de02_zc01");
  p.click(kFormation1, "danseur1");
  p.until("the wrong dancer shown", [] { return italieloaded(kFormation2); });
  p.at(kBall, "the next formation", [] {
    EXPECT_FALSE(italieloaded(kFormation1));
    EXPECT_TRUE(italieloaded(kFormation2));
    EXPECT_FALSE(italiezoneon(kFormation2, "n09_de02_zc01")) << "a used zone stays off";
    EXPECT_TRUE(italiezoneon(kFormation2, "n09_de02_zc02"));
  });
  p.click(kFormation2, "danseur4");
  p.minigame("ge_minigame_n09_mg01", maze);
  if (aftermaze) aftermaze(p);
  p.raw().add("call", p.shown("ge_cellular", 1), [phonescene] { *phonescene = ge_game_callscene; });
  p.hangup();
}

// ---- Level 10: the garden and the hall ----

inline constexpr char kJapongarden[] = "pages/japon01.pge";
inline constexpr char kJaponhall[] = "pages/japon02.pge";
inline constexpr char kJaponpaper[] = "pages/japon02zoomprops3.pge";

inline bool japonzoneon(const char* page, const char* zone) {
  ge_page* p = ge_test_player::findpage(page);
  return p && p->iseventenabled(p->findevent(zone));
}

// A two-speaker question answered by a speaker (0 on the left, 1 on the
// right) with his answer line.
inline void japonspeaker(ge_test_levelplayer& p, int32_t speaker, int32_t line) {
  p.raw().add("speaker " + std::to_string(speaker), p.shown("ge_question", 30),
              [&p, speaker] { p.raw().click(speaker == 0 ? 360 : 664, 200); });
  p.answer(line);
}

// A zone of a page whose loop keeps the cursor locked or not: clicked once
// the page has run a while at the current modal level.
inline void japonclick(ge_test_levelplayer& p, const std::string& page, const std::string& zone) {
  auto seen = std::make_shared<int32_t>(0);
  p.raw().add(page + " " + zone, p.through([page, seen] {
    ge_page* shown = ge_test_player::findpage(page.c_str());
    *seen = shown && shown->getsuspendcount() == 0 ? *seen + 1 : 0;
    return *seen > ge_test_levelplayer::kSettle;
  }),
              [&p, page, zone] { p.raw().clickzone(page.c_str(), zone.c_str()); });
}

// ---- The prints: each stamp laid at the centre, its spot marked ----

inline constexpr int32_t kJaponstampx = 512, kJaponstampy = 407;

inline bool japonprintsready() {
  const ge_minigame_estampes* m = ge_minigame_estampes::peekinstance();
  return m && m->isidle();
}

inline void japondrag(ge_test_gestures& g, int32_t piece, int32_t x, int32_t y) {
  g.until("idle", japonprintsready);
  g.act("press", [&g, piece] {
    const ge_estampes_piece& p = ge_minigame_estampes::peekinstance()->getpiece(piece);
    g.raw().press(p.x + p.width / 2, p.y + p.height / 2);
  });
  g.move((x + kJaponstampx) / 2, (y + kJaponstampy) / 2);
  g.move(x, y);
  g.release();
}

inline void japonprints(ge_test_gestures& g) {
  for (int32_t k = 0; k < 3; ++k) {
    japondrag(g, k, kJaponstampx, kJaponstampy);
    const int32_t spot = ge_minigame_estampes_answers[k];
    japondrag(g, 3 + k, ge_minigame_estampes_spotplaces[spot][0], ge_minigame_estampes_spotplaces[spot][1]);
  }
}

// ---- The climbing: the next hold on a shortest way to the top ----

// How many columns from the column the nearest rock is that is to fall (its
// place is known from its warning on) or falls and has not passed the
// climber's row yet; 1 or less is in its way (a rock is wider than a
// column). The rocks fall at random: a player watches them.
inline int32_t japonrockdistance(const ge_minigame_escalade* game, int32_t column) {
  const int32_t below = game->getgridy() + (game->getrow() + 1) * game->getcellheight();
  int32_t nearest = ge_minigame_escalade::kColumns;
  for (int32_t i = 0; i <= game->getphase(); ++i) {
    if (game->getrocky(i) >= below) continue;
    const int32_t rock = (game->getrockx(i) - game->getgridx()) / game->getcellwidth();
    nearest = std::min(nearest, std::abs(rock - column));
  }
  return nearest;
}

// The next hold on a shortest way to the top, out of the way of the rocks:
// the climber waits while one is coming down where he would go, and steps
// away from one coming down on him, to the hold farthest from the rocks
// (the higher the better), as long as that takes him farther away.
inline void japonclimb(ge_test_gestures& g) {
  ge_test_player* player = &g.raw();
  auto waiting = std::make_shared<int32_t>(0);
  g.until("climb", [player, waiting] {
    ge_minigame_escalade* game = ge_minigame_escalade::peekinstance();
    if (!ge_gameengine::getinstance()->findmodule("ge_minigame_escalade")) return true;
    if (!game) return false;
    if (++*waiting < 3 || game->getscroll() > 0 || game->getmovetime() >= 1 || game->getstun() > 0) return false;
    std::array<int32_t, 2> next = ge_test_escaladenext(game->getphase(), game->getcolumn(), game->getrow());
    if (next[0] == -1) return false;
    const int32_t here = japonrockdistance(game, game->getcolumn());
    if (here <= 1) {
      int32_t best = here;
      next = {-1, -1};
      for (int32_t dr = -1; dr <= 1; ++dr)
        for (int32_t dc = -1; dc <= 1; ++dc) {
          const int32_t c = game->getcolumn() + dc, r = game->getrow() + dr;
          if (c < 0 || c >= ge_minigame_escalade::kColumns || r < 1 || r >= ge_minigame_escalade::kRows) continue;
          if (!ge_minigame_escalade_holds[game->getphase()][r][c]) continue;
          const int32_t away = japonrockdistance(game, c);
          if (away > best) {
            best = away;
            next = {c, r};
          }
        }
      if (next[0] == -1) return false;
    } else if (japonrockdistance(game, next[0]) <= 1) {
      return false;
    }
    player->click(game->getgridx() + next[0] * game->getcellwidth() + game->getcellwidth() / 2,
                  game->getgridy() + next[1] * game->getcellheight() + game->getcellheight() / 2);
    *waiting = 0;
    return false;
  });
}

inline void japonstand(ge_test_gestures& g) {
  for (int32_t i = 0; i < 12; ++i) g.idle(1000);
}

// The level up to the climbing: the hall tried early, the samurai's
// question, the chest, the objects and the paper, the prints, the print
// handed over, the climbing's own call.
inline void japontoclimbing(ge_test_levelplayer& p, const std::function<int32_t()>& gained) {
  // Before the samurai's question the hall says no and closes.
  p.click(kJapongarden, "salle");
  p.click(kJapongarden, "bassin");
  p.at(kJapongarden, "the hall closed", [] {
    EXPECT_FALSE(japonzoneon(kJapongarden, "salle"));
    EXPECT_FALSE(japonzoneon(kJapongarden, "bassin2"));
  });
  // A failed try asks again at once (the agent alone stays, the question
  // going on); his second answer, then his answer to the reply.
  p.click(kJapongarden, "samourai");
  japonspeaker(p, 0, 0);
  japonspeaker(p, 0, 1);
  japonspeaker(p, 0, 0);
  p.click(kJapongarden, "samourai2");
  p.at(kJapongarden, "the hall open", [] {
    EXPECT_TRUE(japonzoneon(kJapongarden, "salle"));
    EXPECT_FALSE(japonzoneon(kJapongarden, "samourai"));
    EXPECT_TRUE(japonzoneon(kJapongarden, "samourai2")) << "only the first zone goes";
  });
  p.click(kJapongarden, "salle");
  // The hall: objects before the chest, the chest, the three objects.
  p.click(kJaponhall, "props1");
  p.at(kJaponhall, "objects closed", [] {
    EXPECT_FALSE(japonzoneon(kJaponhall, "props2"));
    EXPECT_FALSE(japonzoneon(kJaponhall, "props3"));
  });
  p.click(kJaponhall, "coffre");
  japonclick(p, "pages/japon02coffrezoom.pge", "quit1");
  p.at(kJaponhall, "the chest open", [gained] {
    EXPECT_TRUE(japonzoneon(kJaponhall, "props1"));
    EXPECT_TRUE(japonzoneon(kJaponhall, "props3"));
    EXPECT_EQ(gained(), 0);
  });
  p.click(kJaponhall, "props1");
  p.click(kJaponhall, "props2");
  p.click(kJaponhall, "props3");
  japonclick(p, kJaponpaper, "mauvaise");
  p.at(kJaponpaper, "both loose sheets said", [] { EXPECT_FALSE(japonzoneon(kJaponpaper, "mauvaiseb")); });
  japonclick(p, kJaponpaper, "quit1");
  p.until("back from the paper", [] { return ge_test_player::findpage(kJaponpaper) == nullptr; });
  p.raw().add("the shelf shrunk back (300 ms)", ge_test_player::after(40), [] {});
  p.at(kJaponhall, "two objects", [] { EXPECT_EQ(ge_test_helditems(), (std::vector<int32_t>{10, 22, 23, 24})); });
  p.click(kJaponhall, "props3");
  japonclick(p, kJaponpaper, "bonne");
  p.until("the paper taken", [] { return ge_test_player::findpage(kJaponpaper) == nullptr; });
  p.raw().add("the shelf shrunk back again", ge_test_player::after(40), [] {});
  p.click(kJaponhall, "coffre");
  japonclick(p, "pages/japon02coffrezoom.pge", "quit1");
  p.minigame("ge_minigame_estampes", japonprints);
  p.at(kJaponhall, "the print", [gained] {
    EXPECT_EQ(ge_test_helditems(), (std::vector<int32_t>{10, 22, 26}));
    EXPECT_EQ(gained(), 500);
    EXPECT_TRUE(japonzoneon(kJaponhall, "porte"));
    EXPECT_TRUE(japonzoneon(kJaponhall, "coffre"));
  });
  // The chest, its print taken, says its last line once.
  p.click(kJaponhall, "coffre");
  p.at(kJaponhall, "the chest's last line said", [] { EXPECT_FALSE(japonzoneon(kJaponhall, "coffre")); });
  p.click(kJaponhall, "porte");
  // The garden again: the samurai asks, then takes the print.
  p.at(kJapongarden, "used zones stay off", [] {
    EXPECT_FALSE(japonzoneon(kJapongarden, "bassin"));
    EXPECT_FALSE(japonzoneon(kJapongarden, "pont"));
    EXPECT_TRUE(japonzoneon(kJapongarden, "background"));
  });
  p.click(kJapongarden, "samourai3");
  p.drop(kJapongarden, "samourai", 26);
  japonspeaker(p, 1, 0);
  // The climbing's own call first.
  p.hangup();
}

// The best run with the climbing played by climb: the last visit, the
// wait there (by default five seconds and more, for the hint; else the
// test's own steps), the pocket call that ends the level.
inline void ge_test_levelwalk10(ge_test_levelplayer& p, void (*climb)(ge_test_gestures&),
                                const std::function<void(ge_test_levelplayer&)>& wait = {}) {
  const auto gained = ge_test_levelgained(p);
  japontoclimbing(p, gained);
  p.minigame("ge_minigame_escalade", climb);
  p.at(kJapongarden, "the last visit", [] {
    EXPECT_EQ(ge_test_helditems(), (std::vector<int32_t>{10, 22, 27}));
    EXPECT_EQ(ge_game_callscene, 5);
    EXPECT_FALSE(japonzoneon(kJapongarden, "samourai"));
    EXPECT_FALSE(japonzoneon(kJapongarden, "salle"));
  });
  if (wait) wait(p);
  else p.raw().add("five seconds", ge_test_player::after(400), [] {});
  p.takecall(kJapongarden);
}

// ---- Level 11: the ruins ----

inline constexpr char kPerouruins[] = "pages/perou01.pge";
inline constexpr char kPerounote[] = "pages/perou01notezoom.pge";
inline const std::vector<int32_t> kPerouheld = {10, 22, 27};

inline bool perouzoneon(const char* zone) {
  ge_page* p = ge_test_player::findpage(kPerouruins);
  return p && p->iseventenabled(p->findevent(zone));
}

// The amulet's target rectangle brushed row by row with the button held
// until the game is won.
inline void peroubrush(ge_test_gestures& g) {
  constexpr int32_t x0 = 195, y0 = 450, w = 172, h = 181;
  g.press(x0 + 12, y0 + 12);
  for (int32_t y = y0 + 12; y < y0 + h; y += 32)
    for (int32_t x = x0 + 12; x < x0 + w; x += 32) g.move(std::min(x, x0 + w - 3), std::min(y, y0 + h - 3));
  g.until("won", [] {
    const ge_minigame_amulette* a = ge_minigame_amulette::peekinstance();
    return !a || a->result == GE_MINIGAME_WON;
  });
  g.release();
}

// The maze while it is played, one click a step: the next tile of the
// path, or (lose) a stone neighbour of the last marked tile off the path,
// which drops into the pit; where earlier losses left no such neighbour,
// the path is followed a tile further first.
inline bool incaplaying() {
  const ge_minigame_lab_inca* m = ge_minigame_lab_inca::peekinstance();
  return m && m->isplaying();
}

inline void incarun(ge_test_gestures& g, bool lose) {
  ge_test_player* player = &g.raw();
  for (int32_t step = 0; step < GE_INCA_PATH; ++step) {
    g.until("the maze still", [] {
      return incaplaying() || !ge_gameengine::getinstance()->findmodule("ge_minigame_lab_inca");
    });
    g.act("a tile", [player, lose] {
      const int32_t at = ge_minigame_lab_inca_progress;
      if (!incaplaying() || at >= GE_INCA_PATH) return;
      int32_t row = ge_minigame_lab_inca_path[at][0], column = ge_minigame_lab_inca_path[at][1];
      const int32_t lr = ge_minigame_lab_inca_path[at - 1][0], lc = ge_minigame_lab_inca_path[at - 1][1];
      for (const auto& [dr, dc] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int32_t r = lr + dr, c = lc + dc;
        if (!lose || r < 0 || c < 0 || r >= GE_INCA_ROWS || c >= GE_INCA_COLUMNS) continue;
        if (ge_minigame_lab_inca_cells[r][c] != 0 || (r == row && c == column)) continue;
        row = r;
        column = c;
        break;
      }
      player->press(28 + column * 88 + 44, 32 + row * 88 + 44);
    });
    g.release();
  }
}

// The phone's lines counted when it shows, then heard to the end.
inline void peroucall(ge_test_levelplayer& p, std::vector<int32_t>* calls) {
  p.raw().add("call", p.shown("ge_cellular", 1),
              [calls] { calls->push_back(ge_cellular::peekinstance()->getcount()); });
  p.hangup();
}

// The level up to the open door: the opening call, the villager, the
// door, the amulet, the key, the note.
inline void perouopendoor(ge_test_levelplayer& p, std::vector<int32_t>* calls,
                          const std::function<int32_t()>& gained) {
  peroucall(p, calls);
  p.click(kPerouruins, "n11_de01_zc06");
  p.at(kPerouruins, "the villager heard", [] {
    EXPECT_FALSE(perouzoneon("n11_de01_zc05"));
    EXPECT_FALSE(perouzoneon("n11_de01_zc06"));
  });
  p.click(kPerouruins, "n11_de01_zc03");
  p.at(kPerouruins, "the door seen", [] {
    EXPECT_FALSE(perouzoneon("n11_de01_zc03"));
    EXPECT_TRUE(perouzoneon("n11_de01_zc05")) << "the keeper comes back";
    EXPECT_FALSE(perouzoneon("n11_de01_zc06"));
  });
  p.click(kPerouruins, "n11_de01_zc05");
  p.minigame("ge_minigame_amulette", peroubrush);
  p.until("the key in the bar", [] { return ge_test_helditems() == std::vector<int32_t>{10, 22, 27, 28}; });
  p.at(kPerouruins, "the amulet played", [gained] {
    EXPECT_EQ(gained(), 300);
    EXPECT_FALSE(perouzoneon("n11_de01_zc05"));
    EXPECT_TRUE(perouzoneon("n11_de01_zc03"));
  });
  // The door without the key in it does nothing.
  p.click(kPerouruins, "n11_de01_zc03");
  p.at(kPerouruins, "nothing yet", [] { EXPECT_EQ(ge_test_player::findpage("pages/perou01cle.pge"), nullptr); });
  p.drop(kPerouruins, "n11_de01_zc03", 28);
  p.at(kPerouruins, "the key placed", [] {
    EXPECT_EQ(ge_test_helditems(), kPerouheld);
    EXPECT_NE(ge_test_player::findpage("pages/perou01cle.pge"), nullptr);
  });
  p.click(kPerouruins, "n11_de01_zc03");
  p.at(kPerouruins, "the note opened", [] {
    EXPECT_FALSE(perouzoneon("n11_de01_zc03"));
    EXPECT_TRUE(perouzoneon("n11_de01_zc01"));
  });
  p.click(kPerouruins, "n11_de01_zc01");
  p.click(kPerounote, "quit1");
  p.raw().add("the note zoomed back (250 ms)", ge_test_player::after(30), [] {});
  p.at(kPerouruins, "the note read", [] { EXPECT_TRUE(perouzoneon("n11_de01_zc03")); });
  // The note can be read again.
  p.click(kPerouruins, "n11_de01_zc01");
  p.click(kPerounote, "quit1");
  p.raw().add("the note zoomed back again", ge_test_player::after(30), [] {});
  p.click(kPerouruins, "n11_de01_zc03");
}

// Each run of the maze after its call: lost, or won.
inline void peroumaze(ge_test_levelplayer& p, std::vector<int32_t>* calls, bool won) {
  peroucall(p, calls);
  p.minigame("ge_minigame_lab_inca", [won](ge_test_gestures& g) { incarun(g, !won); });
}

// The best run: the maze crossed at the first run, the closing call.
inline void ge_test_levelwalk11(ge_test_levelplayer& p, std::vector<int32_t>* calls) {
  perouopendoor(p, calls, ge_test_levelgained(p));
  peroumaze(p, calls, true);
  peroucall(p, calls);
}

// ---- Level 12: headquarters and the ending ----

inline constexpr char kUsaoffice[] = "pages/usa12.pge";
inline const std::vector<int32_t> kUsaheld = {10, 22, 27};

inline bool usazoneon(const char* zone) {
  ge_page* p = ge_test_player::findpage(kUsaoffice);
  return p && p->iseventenabled(p->findevent(zone));
}

using usaboard = std::array<int32_t, 9>;

// The cells to click, in order, that take the board to the solved layout
// by the fewest slides (a breadth-first search).
inline std::vector<int32_t> usasolve(const usaboard& start) {
  usaboard goal;
  for (int32_t i = 0; i < 9; ++i) goal[i] = ge_minigame_taquin_layout[i];
  std::map<usaboard, std::pair<usaboard, int32_t>> from;
  std::queue<usaboard> open;
  from[start] = {start, -1};
  open.push(start);
  while (!open.empty() && !from.count(goal)) {
    const usaboard b = open.front();
    open.pop();
    const int32_t empty = static_cast<int32_t>(std::find(b.begin(), b.end(), 8) - b.begin());
    for (int32_t cell = 0; cell < 9; ++cell) {
      if (std::abs(cell % 3 - empty % 3) + std::abs(cell / 3 - empty / 3) != 1) continue;
      usaboard n = b;
      std::swap(n[cell], n[empty]);
      if (from.count(n)) continue;
      from[n] = {b, cell};
      open.push(n);
    }
  }
  std::vector<int32_t> clicks;
  for (usaboard b = goal; b != start; b = from.at(b).first) clicks.push_back(from.at(b).second);
  std::reverse(clicks.begin(), clicks.end());
  return clicks;
}

inline bool usataquinready() {
  const ge_minigame_taquin* t = ge_minigame_taquin::peekinstance();
  return t && t->isready();
}

// The puzzle read once it has dropped in, then solved slide by slide.
inline void usataquin(ge_test_gestures& g) {
  auto clicks = std::make_shared<std::vector<int32_t>>();
  auto next = std::make_shared<size_t>(0);
  g.until("dropped", usataquinready);
  g.act("search", [clicks] {
    const ge_minigame_taquin* t = ge_minigame_taquin::peekinstance();
    usaboard start{};
    for (int32_t i = 0; i < 9; ++i) start[i] = t->getcell(i);
    *clicks = usasolve(start);
    // A board the shuffle left solved is noticed only after a slide.
    if (clicks->empty()) *clicks = {5, 8};
  });
  ge_test_player* player = &g.raw();
  for (int32_t k = 0; k < 32; ++k) {
    g.until("still", [] { return usataquinready() || !ge_minigame_taquin::peekinstance(); });
    g.act("slide", [player, clicks, next] {
      if (*next >= clicks->size() || !usataquinready()) return;
      const int32_t cell = (*clicks)[(*next)++];
      player->press(80 + cell % 3 * 288 + 144, 144 + cell / 3 * 160 + 80);
    });
    g.release();
  }
}

// The credits, once shown, left by their back button.
inline void usacredits(ge_test_levelplayer& p, bool* saw) {
  p.raw().add("credits", p.shown("ge_credits", 4), [saw, &p] {
    *saw = true;
    p.raw().clickbutton(ge_credits::peekinstance()->getbutton());
  });
}

// The best run: the four lines heard, the puzzle solved, the video call
// 12 (counted, its lines kept), the ending, the credits left.
inline void ge_test_levelwalk12(ge_test_levelplayer& p, int32_t* calls, int32_t* calllines, bool* sawcredits) {
  p.at(kUsaoffice, "the phone offers call 7", [] { EXPECT_EQ(ge_game_callscene, 7); });
  p.click(kUsaoffice, "ordi");
  p.at(kUsaoffice, "the computer heard", [] {
    EXPECT_FALSE(usazoneon("ordi"));
    EXPECT_TRUE(usazoneon("ordib"));
  });
  p.click(kUsaoffice, "ordib");
  p.at(kUsaoffice, "its second screen still speaks", [] { EXPECT_TRUE(usazoneon("ordib")); });
  for (const char* zone : {"chef", "matt", "updateipocket"}) {
    p.click(kUsaoffice, zone);
    p.at(kUsaoffice, std::string(zone) + " heard once", [zone] { EXPECT_FALSE(usazoneon(zone)); });
  }
  p.click(kUsaoffice, "scanner");
  p.minigame("ge_minigame_taquin", usataquin);
  p.raw().add("call 12", p.shown("ge_cellular", 1), [calls, calllines] {
    ++*calls;
    *calllines = ge_cellular::peekinstance()->getcount();
    EXPECT_EQ(ge_game_callscene, 12);
  });
  p.hangup();
  usacredits(p, sawcredits);
}

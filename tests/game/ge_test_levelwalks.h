// The scripted players' ways through the country levels: for each level the
// steps of its best run (ge_test_levelwalkNN), built from the pieces the
// level's own tests also use for their other runs. The level tests and the
// whole game played from a new profile share them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_game.hpp"
#include "ge_inventory.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_minigame_n01_mg01.hpp"
#include "ge_minigameempreintes.hpp"
#include "qx_lowdriver_headless.h"
#include "ge_minigameprendredeplacer.hpp"
#include "ge_page.hpp"
#include "ge_test_level.h"
#include "ge_test_player.h"
#include "qx_test_files.h"

// The items in the bar, sorted.
inline std::vector<int32_t> ge_test_helditems() {
  std::vector<int32_t> ids;
  ge_inventory* bar = ge_inventory::peekinstance();
  for (int32_t i = 0; bar && i < bar->getslotcount(); ++i)
    if (bar->getslotitem(i) >= 0) ids.push_back(bar->getslotitem(i));
  std::sort(ids.begin(), ids.end());
  return ids;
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
  });
  // The close-up left by its way back, then opened again and the statuette
  // taken.
  p.click(kHall, "n03_de02_zc08");
  p.click(kStatuette, "quit1");
  p.raw().add("the close-up shrunk back (500 ms)", ge_test_player::after(40), [] {});
  p.click(kHall, "n03_de02_zc08");
  p.click(kStatuette, "clic");
  p.until("the statuette in the bar", [] { return ge_test_helditems() == std::vector<int32_t>{5}; });
  p.click(kHall, "n03_de02_zc03");
  p.drop(kOffice, "n03_de01_zc09", 5);
  p.at(kOffice, "the statuette handed over", [] {
    EXPECT_EQ(ge_test_helditems(), std::vector<int32_t>{});
    EXPECT_TRUE(francezoneon(kOffice, "n03_de01_zc07"));
  });
  p.click(kOffice, "n03_de01_zc07");
  p.at(kHall, "the second visit", [] {
    EXPECT_EQ(ge_test_player::findpage("pages/france02conservateur.pge"), nullptr);
    EXPECT_EQ(ge_test_player::findpage("pages/france02statuette.pge"), nullptr);
    EXPECT_TRUE(francezoneon(kHall, "n03_de02_zc08"));
    for (const char* z : {"n03_de02_zc03", "n03_de02_zc07", "n03_de02_zc05", "n03_de02_zc01", "n03_de02_zc04"})
      EXPECT_FALSE(francezoneon(kHall, z)) << z;
  });
  p.click(kHall, "n03_de02_zc08");
  p.raw().add("call", p.shown("ge_cellular", 1), [calllines] { *calllines = ge_cellular::peekinstance()->getcount(); });
  p.hangup();
}

// The world-map flow and resuming a saved game, played on the generated
// data set by a scripted player who reads the dossiers, treasures and
// briefings and leaves them by their buttons: the map shown again after a
// dossier, a treasure or a refused briefing with the country still
// selected, the departure saved, the pocket device's ways out, a quit; the
// levels a story byte resumes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_interfacedata.hpp"
#include "ge_interfaceearth.hpp"
#include "ge_inventory.hpp"
#include "ge_level.hpp"
#include "ge_gamedoubles.hpp"
#include "ge_test_dossier.h"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "qx_winbox.h"

namespace {

// The levels played (their doubles), in order ("level 12").
std::vector<std::string> travelcalls;

class ge_game_travel_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    qx_winbox_consolinstall();
    game = ge_zerlan::getinstance();
    game->setcurrentprofile(0);
    game->getcurrentprofile()->used = 1;
    ge_level::getinstance()->buildtable();
    flow = ge_game::getinstance();
    engine()->setlanguage("fr");
    travelcalls.clear();
    seen.clear();
    ge_gamedoubles hooks;
    hooks.playlevel = [](int32_t level) { travelcalls.push_back("level " + std::to_string(level)); };
    ge_gamedoubles_set(&hooks);
  }
  void TearDown() override {
    delete player;
    ge_gamedoubles_set(nullptr);
    ge_interfaceearth::deleteinstance();
    ge_interfacedata::deleteinstance();
    ge_game::deleteitembar();
    ge_effect::deleteinstance();
    ge_game::deleteinstance();
    ge_level::deleteinstance();
    engine()->resetexit();
    engine()->resetquit();
    qx_winbox_consoluninstall();
    ge_test_frontfixture::TearDown();
  }
  // The player's steps on the map, once it has been shown for a while.
  static ge_vec2d travelcentre(const ge_button* b) {
    return ge_vec2d(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
  }
  void travelselect(const std::string& name, int32_t level) {
    player->add(name, ge_test_player::listed("earth", 40), [this, level] {
      ge_interfaceearth* earth = ge_interfaceearth::peekinstance();
      ge_levellist* list = ge_level::getinstance()->getreachablelevels();
      for (int32_t i = 0; i < list->getnbcell(); ++i)
        if ((*list->get(i))->number == level) {
          const ge_vec2d p = travelcentre(earth->getmarker(i));
          player->click(p.x, p.y);
        }
    });
  }
  void travelpress(const std::string& name, ge_button* (ge_interfaceearth::*button)() const, int32_t frames = 4) {
    player->add(name, ge_test_player::listed("earth", frames), [this, button] {
      const ge_vec2d p = travelcentre((ge_interfaceearth::peekinstance()->*button)());
      player->click(p.x, p.y);
    });
  }
  static int32_t savedstory() { return ge_test_savedstory(); }

  ge_zerlan* game = nullptr;
  ge_game* flow = nullptr;
  ge_test_player* player = nullptr;
  // The dossier screens the player left, in order (ge_test_dossierseen).
  std::vector<std::string> seen;
};

TEST_F(ge_game_travel_f, a_refused_briefing_shows_the_map_again_with_the_departure_saved) {
  ge_level::getinstance()->setdone(1);
  const int32_t level = engine()->getlevel();
  ge_cursor::getinstance()->setlock(0);
  player = new ge_test_player(true);
  travelselect("select", 3);
  travelpress("travel", &ge_interfaceearth::gettravelbutton);
  ge_test_leavedossier(*player, "refuse", false, false, &seen);
  // The map again: the same country selected; the departure is on disk.
  int32_t storyafterfirst = -1, selectedafterfirst = -1;
  player->add("again", ge_test_player::listed("earth", 40), [&] {
    storyafterfirst = savedstory();
    selectedafterfirst = ge_interfaceearth::getselectedlevel();
    const ge_vec2d p = travelcentre(ge_interfaceearth::peekinstance()->gettravelbutton());
    player->click(p.x, p.y);
  });
  ge_test_leavedossier(*player, "go on", true, false, &seen);
  ge_test_captions(*player, "captions", [] { return false; });
  EXPECT_EQ(flow->travel(), 3);
  EXPECT_EQ(player->done(), (std::vector<std::string>{"select", "travel", "refuse", "again", "go on"}));
  // France's briefing both times: its map photo, one page, the way on.
  EXPECT_EQ(seen, (std::vector<std::string>{"bitmaps/n03_ph01b_fr.lmd 1 onward", "bitmaps/n03_ph01b_fr.lmd 1 onward"}));
  EXPECT_EQ(storyafterfirst, 5);
  EXPECT_EQ(selectedafterfirst, 3);
  EXPECT_EQ(savedstory(), 5);
  EXPECT_EQ(engine()->getlevel(), level);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  EXPECT_EQ(ge_interfaceearth::peekinstance(), nullptr);
  EXPECT_EQ(ge_interfacedata::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule("earth"), nullptr);
  EXPECT_EQ(ge_interfacedata::getresult(), 1);
}

TEST_F(ge_game_travel_f, dossiers_and_treasures_show_the_map_again_until_one_goes_on) {
  // Levels 1 to 4 done: level 5 is listed; its record is given a treasure
  // flag so that its button can be pressed, yet the country holds none of
  // the eight treasures.
  for (int32_t l = 1; l <= 4; ++l) ge_level::getinstance()->setdone(l);
  ge_level::getinstance()->getrecord(3)->treasure = 1;
  ge_game::prepareitembar();
  player = new ge_test_player(true);
  player->add("item bar hidden", ge_test_player::listed("earth", 2), [] {
    EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 0);
    EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 0);
  });
  travelselect("select 4", 4);
  travelpress("dossier 4", &ge_interfaceearth::getdossierbutton);
  ge_test_leavedossier(*player, "dossier 4 back", false, false, &seen);
  travelpress("treasure 4", &ge_interfaceearth::gettreasurebutton, 40);
  ge_test_leavedossier(*player, "treasure 4 back", false, true, &seen);
  travelselect("select 5", 5);
  travelpress("treasure 5", &ge_interfaceearth::gettreasurebutton);
  travelpress("dossier 5", &ge_interfaceearth::getdossierbutton, 40);
  ge_test_leavedossier(*player, "dossier 5 back", false, false, &seen);
  travelpress("travel 5", &ge_interfaceearth::gettravelbutton, 40);
  ge_test_leavedossier(*player, "briefing 5", true, false, &seen);
  ge_test_captions(*player, "captions", [] { return false; });
  EXPECT_EQ(flow->showworldmap(0), 5);
  EXPECT_EQ(player->done(),
            (std::vector<std::string>{"item bar hidden", "select 4", "dossier 4", "dossier 4 back", "treasure 4",
                                      "treasure 4 back photo", "treasure 4 back", "select 5", "treasure 5",
                                      "dossier 5", "dossier 5 back", "travel 5", "briefing 5"}));
  // Between levels the map gives the item bar back.
  EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 1);
  EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 1);
  // In travel mode neither a dossier nor a treasure has a way on; level 4
  // holds treasure 2 (Russia's photo); level 5's treasure shows no page.
  EXPECT_EQ(seen, (std::vector<std::string>{"bitmaps/n04_ph01a.lmd 6", "bitmaps/n04_ph01.lmd 1",
                                            "bitmaps/n05_ph01a.lmd 6", "bitmaps/n05_ph01b_fr.lmd 1 onward"}));
  EXPECT_EQ(ge_interfaceearth::getaction(), GE_EARTH_DEPART);
}

TEST_F(ge_game_travel_f, from_the_pocket_device_the_map_is_left_by_its_buttons_or_a_page_gone_on_from) {
  struct row {
    ge_button* (ge_interfaceearth::*button)() const;  // null: the dossier is gone on from
    int32_t result;
  } rows[] = {{&ge_interfaceearth::getbackbutton, -2}, {&ge_interfaceearth::getclosebutton, 0}, {nullptr, 0}};
  ge_game::prepareitembar();
  for (const row& r : rows) {
    SCOPED_TRACE(r.result);
    // Shown: the map hides it and, from the pocket device (which shows it
    // again when it closes), leaves it hidden.
    engine()->exec_setmoduleflagdisplay("inventory");
    engine()->exec_setmoduleflagenabled("inventory");
    delete player;
    player = new ge_test_player(true);
    seen.clear();
    // A dossier from the pocket device has the way on (the close picture).
    travelselect("select", 12);
    travelpress("dossier", &ge_interfaceearth::getdossierbutton);
    ge_test_leavedossier(*player, "dossier", r.button == nullptr, false, &seen);
    if (r.button) travelpress("leave", r.button, 40);
    EXPECT_EQ(flow->showworldmap(1), r.result);
    EXPECT_EQ(player->left(), 0u);
    EXPECT_EQ(seen, std::vector<std::string>{"bitmaps/n01_ph01a.lmd 5 onward"});
    EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 0);
    // The dossier screen enables the item bar when it closes; a map shown
    // again disables it.
    EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), r.button ? 0 : 1);
  }
}

TEST_F(ge_game_travel_f, a_quit_on_the_map_returns_the_last_action) {
  const int32_t level = engine()->getlevel();
  ge_cursor::getinstance()->setlock(0);
  ge_level::getinstance()->setdone(1);
  player = new ge_test_player(true);
  travelselect("select", 2);
  travelpress("dossier", &ge_interfaceearth::getdossierbutton);
  ge_test_leavedossier(*player, "back", false, false, &seen);
  player->add("quit", ge_test_player::listed("earth", 40), [] { engine()->quit(); });
  EXPECT_EQ(flow->showworldmap(0), GE_EARTH_DOSSIER);
  EXPECT_EQ(engine()->getlevel(), level);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  EXPECT_EQ(ge_interfaceearth::peekinstance(), nullptr);
  engine()->resetquit();
  // A quit before any action: -1.
  delete player;
  player = new ge_test_player(true);
  player->add("quit", ge_test_player::listed("earth", 4), [] { engine()->quit(); });
  EXPECT_EQ(flow->showworldmap(0), -1);
}

TEST_F(ge_game_travel_f, resuming_follows_the_story_byte) {
  // Byte -> level resumed, its briefing shown first and gone on from; 25
  // replays the finale only; every other byte resumes nothing. Levels 1 and
  // 3 are done: the briefings of levels 9, 10 and 11 wait for the level
  // before and can only be left back, which resumes nothing.
  auto briefed = [](int32_t story) {
    static constexpr int32_t kTravelling[11] = {3, 5, 7, 9, 12, 14, 16, 18, 20, 22, 24};
    for (int32_t i = 0; i < 11; ++i)
      if (kTravelling[i] == story) return i + 2;
    return 0;
  };
  for (int32_t story = 0; story <= 30; ++story) {
    SCOPED_TRACE(story);
    travelcalls.clear();
    seen.clear();
    game->setstory(static_cast<uint8_t>(story));
    // The saved progress (levels 1 and 3) and the points come back.
    game->setlevelbits(0);
    ge_level::getinstance()->setdone(1);
    ge_level::getinstance()->setdone(3);
    ge_level::getinstance()->saveprogress();
    ge_level::deleteinstance();
    ge_level::getinstance()->buildtable();
    game->setscore(0, 100 + story);
    const int32_t level = briefed(story);
    const bool waits = level >= 9 && level <= 11;
    delete player;
    player = new ge_test_player(true);
    if (level) {
      ge_test_leavedossier(*player, "briefing", !waits, false, &seen);
      ge_test_captions(*player, "captions", [] { return false; });
    }
    EXPECT_EQ(flow->resumegame(), waits ? 0 : level);
    EXPECT_EQ(game->getlevelstartscore(), 100 + story);
    EXPECT_EQ(ge_level::getinstance()->isdone(3), 1);
    EXPECT_EQ(ge_level::getinstance()->isdone(2), 0);
    std::vector<std::string> shown;
    if (level) {
      char photo[40];
      std::snprintf(photo, sizeof photo, "bitmaps/n%02d_ph01b_fr.lmd 1%s", level == 12 ? 1 : level,
                    waits ? "" : " onward");
      shown.push_back(photo);
    }
    EXPECT_EQ(seen, shown);
    EXPECT_EQ(travelcalls, story == 25 ? std::vector<std::string>{"level 12"} : std::vector<std::string>{});
  }
  // Leaving the briefing resumes nothing.
  game->setstory(24);
  delete player;
  player = new ge_test_player(true);
  ge_test_leavedossier(*player, "briefing", false, false, &seen);
  EXPECT_EQ(flow->resumegame(), 0);
}

}  // namespace

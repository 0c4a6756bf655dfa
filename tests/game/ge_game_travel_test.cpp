// The world-map flow and resuming a saved game, played on the generated
// data set by a scripted player: the map shown again after a dossier, a
// treasure or a refused briefing with the country still selected, the
// departure saved, the pocket device's two ways out, a quit; the levels a
// story byte resumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_interfaceearth.hpp"
#include "ge_inventory.hpp"
#include "ge_level.hpp"
#include "ge_pending.hpp"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "qx_winbox.h"

namespace {

// What the page doubles were asked, in order ("dossier 3 1", "briefing 1",
// "treasure 1 0", "level 12"), and what they answer, in turn (1 when the
// list runs out).
std::vector<std::string> travelcalls;
std::vector<int32_t> travelanswers;

int32_t travelanswer(const std::string& call) {
  travelcalls.push_back(call);
  if (travelanswers.empty()) return 1;
  const int32_t a = travelanswers.front();
  travelanswers.erase(travelanswers.begin());
  return a;
}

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
    travelcalls.clear();
    travelanswers.clear();
    ge_pendinghooks hooks;
    hooks.dossier = [](int32_t level, uint8_t travelling) {
      return travelanswer("dossier " + std::to_string(level) + " " + std::to_string(travelling));
    };
    hooks.briefing = [](int32_t index) { return travelanswer("briefing " + std::to_string(index)); };
    hooks.treasure = [](uint8_t travelling, int32_t index) {
      return travelanswer("treasure " + std::to_string(travelling) + " " + std::to_string(index));
    };
    hooks.playlevel = [](int32_t level) { travelcalls.push_back("level " + std::to_string(level)); };
    ge_pending_sethooks(&hooks);
  }
  void TearDown() override {
    delete player;
    ge_pending_sethooks(nullptr);
    ge_interfaceearth::deleteinstance();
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
  // The story byte of the first slot as saved on disk.
  static int32_t savedstory() {
    ge_zerlan saved;
    ge_profiles_reset(saved.getprofiles());
    saved.loadprofiles();
    return saved.getprofiles()->slot[0].story;
  }

  ge_zerlan* game = nullptr;
  ge_game* flow = nullptr;
  ge_test_player* player = nullptr;
};

TEST_F(ge_game_travel_f, a_refused_briefing_shows_the_map_again_with_the_departure_saved) {
  ge_level::getinstance()->setdone(1);
  const int32_t level = engine()->getlevel();
  ge_cursor::getinstance()->setlock(0);
  travelanswers = {0, 1};
  player = new ge_test_player(true);
  travelselect("select", 3);
  travelpress("travel", &ge_interfaceearth::gettravelbutton);
  // The map again: the same country selected; the departure is on disk.
  int32_t storyafterfirst = -1, selectedafterfirst = -1;
  player->add("again", ge_test_player::listed("earth", 40), [&] {
    storyafterfirst = savedstory();
    selectedafterfirst = ge_interfaceearth::getselectedlevel();
    const ge_vec2d p = travelcentre(ge_interfaceearth::peekinstance()->gettravelbutton());
    player->click(p.x, p.y);
  });
  EXPECT_EQ(flow->travel(), 3);
  EXPECT_EQ(player->done(), (std::vector<std::string>{"select", "travel", "again"}));
  EXPECT_EQ(travelcalls, (std::vector<std::string>{"briefing 1", "briefing 1"}));
  EXPECT_EQ(storyafterfirst, 5);
  EXPECT_EQ(selectedafterfirst, 3);
  EXPECT_EQ(savedstory(), 5);
  EXPECT_EQ(engine()->getlevel(), level);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  EXPECT_EQ(ge_interfaceearth::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule("earth"), nullptr);
}

TEST_F(ge_game_travel_f, dossiers_and_treasures_show_the_map_again_until_one_goes_on) {
  // Levels 1 to 4 done: level 5 is listed; its record is given a treasure
  // flag so that its button can be pressed, yet the country holds none of
  // the eight treasures.
  for (int32_t l = 1; l <= 4; ++l) ge_level::getinstance()->setdone(l);
  ge_level::getinstance()->getrecord(3)->treasure = 1;
  travelanswers = {0, 0, 1};
  ge_game::prepareitembar();
  player = new ge_test_player(true);
  player->add("item bar hidden", ge_test_player::listed("earth", 2), [] {
    EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 0);
    EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 0);
  });
  travelselect("select 4", 4);
  travelpress("dossier 4", &ge_interfaceearth::getdossierbutton);
  travelpress("treasure 4", &ge_interfaceearth::gettreasurebutton, 40);
  travelselect("select 5", 5);
  travelpress("treasure 5", &ge_interfaceearth::gettreasurebutton);
  travelpress("dossier 5", &ge_interfaceearth::getdossierbutton, 40);
  EXPECT_EQ(flow->showworldmap(0), 0);
  EXPECT_EQ(player->done(), (std::vector<std::string>{"item bar hidden", "select 4", "dossier 4", "treasure 4",
                                                      "select 5", "treasure 5", "dossier 5"}));
  // Between levels the map gives the item bar back.
  EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 1);
  EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 1);
  // Travelling flag 1 between levels; level 4 holds treasure 2; level 5's
  // treasure shows no page.
  EXPECT_EQ(travelcalls, (std::vector<std::string>{"dossier 4 1", "treasure 1 2", "dossier 5 1"}));
  EXPECT_EQ(ge_interfaceearth::getaction(), GE_EARTH_DOSSIER);
}

TEST_F(ge_game_travel_f, from_the_pocket_device_back_and_close_leave_the_map) {
  struct row {
    ge_button* (ge_interfaceearth::*button)() const;
    int32_t result;
  } rows[] = {{&ge_interfaceearth::getbackbutton, -2}, {&ge_interfaceearth::getclosebutton, 0}};
  ge_game::prepareitembar();
  for (const row& r : rows) {
    SCOPED_TRACE(r.result);
    // Shown: the map hides it and, from the pocket device (which shows it
    // again when it closes), leaves it hidden.
    engine()->exec_setmoduleflagdisplay("inventory");
    engine()->exec_setmoduleflagenabled("inventory");
    delete player;
    player = new ge_test_player(true);
    // A dossier from the pocket device: travelling flag 0.
    travelselect("select", 12);
    travelpress("dossier", &ge_interfaceearth::getdossierbutton);
    travelpress("leave", r.button, 40);
    travelcalls.clear();
    travelanswers = {0};
    EXPECT_EQ(flow->showworldmap(1), r.result);
    EXPECT_EQ(travelcalls, std::vector<std::string>{"dossier 12 0"});
    EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 0);
    EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 0);
  }
}

TEST_F(ge_game_travel_f, a_quit_on_the_map_returns_the_last_action) {
  const int32_t level = engine()->getlevel();
  ge_cursor::getinstance()->setlock(0);
  ge_level::getinstance()->setdone(1);
  travelanswers = {0};
  player = new ge_test_player(true);
  travelselect("select", 2);
  travelpress("dossier", &ge_interfaceearth::getdossierbutton);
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
  // Byte -> level resumed (its briefing shown first); 25 replays the finale
  // only; every other byte resumes nothing.
  auto expected = [](int32_t story) {
    static constexpr int32_t kTravelling[11] = {3, 5, 7, 9, 12, 14, 16, 18, 20, 22, 24};
    for (int32_t i = 0; i < 11; ++i)
      if (kTravelling[i] == story) return i + 2;
    return 0;
  };
  for (int32_t story = 0; story <= 30; ++story) {
    SCOPED_TRACE(story);
    travelcalls.clear();
    game->setstory(static_cast<uint8_t>(story));
    // The saved progress (levels 1 and 3) and the points come back.
    game->setlevelbits(0);
    ge_level::getinstance()->setdone(1);
    ge_level::getinstance()->setdone(3);
    ge_level::getinstance()->saveprogress();
    ge_level::deleteinstance();
    ge_level::getinstance()->buildtable();
    game->setscore(0, 100 + story);
    EXPECT_EQ(flow->resumegame(), expected(story));
    EXPECT_EQ(game->getlevelstartscore(), 100 + story);
    EXPECT_EQ(ge_level::getinstance()->isdone(3), 1);
    EXPECT_EQ(ge_level::getinstance()->isdone(2), 0);
    std::vector<std::string> calls;
    if (expected(story)) calls.push_back("briefing " + std::to_string(expected(story) - 2));
    if (story == 25) calls.push_back("level 12");
    EXPECT_EQ(travelcalls, calls);
  }
  // Leaving the briefing resumes nothing.
  game->setstory(24);
  travelanswers = {0};
  EXPECT_EQ(flow->resumegame(), 0);
}

}  // namespace

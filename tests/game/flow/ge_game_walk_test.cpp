// The game's front end end to end on the generated data set, played by a
// scripted player: logos, the language choice, a new profile with a drawn
// signature, the chosen profile, the title, the main menu, a game whose
// level is a small double, the quit box, the main menu again and the
// player leaving. Checked: the saved record field by field, the console's
// lines about parts not built, frames at checkpoints, the module list at
// the end and (debug mode) no block left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_interface_score.hpp"
#include "ge_interfacedata.hpp"
#include "ge_interfaceearth.hpp"
#include "ge_level.hpp"
#include "ge_menu.hpp"
#include "ge_message.hpp"
#include "ge_messagebox.hpp"
#include "ge_mouse.hpp"
#include "ge_gamedoubles.hpp"
#include "ge_profil.hpp"
#include "ge_question.hpp"
#include "ge_tresor.hpp"
#include "ge_test_dossier.h"
#include "ge_test_gameobjects.h"
#include "ge_test_player.h"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_filevirtual.h"
#include "qx_mem.h"
#include "qx_screen.h"
#include "qx_test_files.h"
#include "qx_test_game.h"
#include "qx_test_kes.h"
#include "qx_test_texts.h"
#include "qx_winbox.h"

namespace {

constexpr uint8_t kLevelstory = 2;  // what the level double writes

int32_t levelsplayed = 0;

// A level that ends by itself: the story byte written after a few frames.
void shortleveldouble(int32_t) {
  ++levelsplayed;
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_zerlan::getinstance()->setstory(kLevelstory);
  for (int32_t i = 0; i < 10 && !engine->isquit(); ++i) engine->frame();
}

// The opening sequence: a few frames.
void openingdouble() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  for (int32_t i = 0; i < 3 && !engine->isquit(); ++i) engine->frame();
}

// A level: a plain scene, the story byte written, a mail sent and an
// answer chosen (the flow drops both after the level, and the question
// screen with the game), frames until the player quits (or a limit the
// script never reaches).
void leveldouble(int32_t level) {
  ++levelsplayed;
  ge_message::getinstance()->addemail("bitmaps/n00_fp_vc01_fe03.lmd", "7e3j72m9", "o40hz53e", "ip8qyjb6", "kp9w9p8b",
                                      "5jfdo5yx");
  ge_question::getinstance();
  ge_question::addhistory(7);
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(1);
  qx_screen_clear();
  ge_zerlan::getinstance()->setstory(kLevelstory);
  for (int32_t i = 0; i < 5000 && !engine->isquit(); ++i) engine->frame();
  (void)level;
}

class ge_game_walk : public qx_test_game {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", folder.folder.c_str(), 1);
    qx_test_game::SetUp();
    qx_winbox_consolinstall();
    archive = qx_filevirtual_insert(qx_test_gamedataarchive().c_str(), 0);
    ASSERT_NE(archive, nullptr);
    levelsplayed = 0;
    ge_gamedoubles hooks;
    hooks.openingsequence = openingdouble;
    hooks.playlevel = leveldouble;
    ge_gamedoubles_set(&hooks);
    std::tie(game, flow) = ge_test_makegameobjects();
    player = new ge_test_player();
  }
  void TearDown() override {
    delete player;
    ge_gamedoubles_set(nullptr);
    // In the main game object's tear-down order.
    ge_test_deletegameobjects();
    qx_filevirtual_delete(archive);
    qx_winbox_consoluninstall();
    qx_test_game::TearDown();
    unsetenv("XDG_DATA_HOME");
  }

  // A condition that holds once the module has been listed for that many
  // calls in a row (buttons have slid in by then).
  static std::function<bool()> listed(const std::string& module, int32_t frames = 40) {
    auto seen = std::make_shared<int32_t>(0);
    return [module, frames, seen] {
      *seen = ge_gameengine::getinstance()->findmodule(module.c_str()) ? *seen + 1 : 0;
      return *seen > frames;
    };
  }
  static bool boxready() {
    ge_messagebox* b = ge_messagebox::peekinstance();
    return b && ge_test_player::settled(b->getfirstbutton()) && ge_test_player::settled(b->getsecondbutton());
  }
  // The logos clicked away, the first profile chosen, the title left and
  // "startgame" clicked on the main menu.
  static void walktostartgame(ge_test_player& p) {
    auto after = [](int32_t frames) {
      auto n = std::make_shared<int32_t>(0);
      return [frames, n] { return ++*n > frames; };
    };
    p.add("first logo", after(3), [&p] { p.click(20, 20); });
    p.add("second logo", after(3), [&p] { p.click(20, 20); });
    p.add("firstprofil", listed("pages/chooseprofile.pge"),
          [&p] { p.clickzone("pages/chooseprofile.pge", "firstprofil"); });
    p.add("title", listed("ge_titlescreen", 10), [&p] { p.click(20, 20); });
    p.add("startgame", listed("pages/mainmenu.pge"), [&p] { p.clickzone("pages/mainmenu.pge", "startgame"); });
  }
  static std::vector<std::string> modulenames() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < engine()->getnbmodule(); ++i) names.push_back(engine()->getmodule(i)->getname());
    return names;
  }

  qx_test_folder folder;
  qx_tfilevirtual* archive = nullptr;
  ge_zerlan* game = nullptr;
  ge_game* flow = nullptr;
  ge_test_player* player = nullptr;
};

}  // namespace

TEST_F(ge_game_walk, logos_language_new_profile_menu_game_quit_box_and_leave) {
  ge_test_player& p = *player;
  std::vector<std::string> checkpoints;
  std::vector<uint32_t> crcs;
  auto checkpoint = [&](const std::string& tag) {
    checkpoints.push_back(tag);
    crcs.push_back(framecrc());
    if (std::getenv("GE_WALK_FRAMES")) saveframe(framepath(tag));
  };
  auto after = [](int32_t frames) {
    auto n = std::make_shared<int32_t>(0);
    return [frames, n] { return ++*n > frames; };
  };

  // Both logos, each wait ended by a click.
  p.add("first logo", after(3), [&] {
    checkpoint("logo");
    p.click(20, 20);
  });
  p.add("second logo", after(3), [&] { p.click(20, 20); });
  // The language page.
  p.add("francais", listed("pages/langue.pge"), [&] {
    checkpoint("language");
    p.clickzone("pages/langue.pge", "francais");
  });
  // The profile page: the first, free slot.
  p.add("firstprofil", listed("pages/chooseprofile.pge"), [&] { p.clickzone("pages/chooseprofile.pge", "firstprofil"); });
  // The new profile: a stroke across the drawing zone, then "ok".
  int32_t x = 0, y = 0, width = 0;
  p.add("pen down", listed("pages/newprofile.pge"), [&] {
    ASSERT_TRUE(ge_test_player::zonecentre("pages/newprofile.pge", "namedraw", &x, &y, &width));
    p.press(x - width / 3, y);
  });
  for (int32_t step = 1; step <= 6; ++step)
    p.add("stroke", after(1), [&, step] { p.moveto(x - width / 3 + 2 * width / 3 * step / 6, y); });
  p.add("pen up", after(1), [&] { p.letgo(); });
  p.add("ok", after(5), [&] { p.clickzone("pages/newprofile.pge", "ok"); });
  // The chosen profile's summary leaves by itself; the title takes a click.
  p.add("title", listed("ge_titlescreen", 10), [&] { p.click(20, 20); });
  // The main menu: a game.
  p.add("startgame", listed("pages/mainmenu.pge"), [&] {
    checkpoint("menu");
    p.clickzone("pages/mainmenu.pge", "startgame");
  });
  // In the level, Escape: the quit box; its right button goes back to the
  // menu.
  p.add("escape", [] { return levelsplayed == 1; }, [&] { p.key(ge_test_escapescan, 27); });
  p.add("return to menu", boxready, [&] {
    checkpoint("quitbox");
    EXPECT_EQ(ge_game_quitallowed, 1);
    p.clickbutton(ge_messagebox::peekinstance()->getfirstbutton());
  });
  // The menus again: the profile made, its title, the main menu, "return"
  // to the profile page, and its quit button, confirmed.
  p.add("firstprofil again", listed("pages/chooseprofile.pge"),
        [&] { p.clickzone("pages/chooseprofile.pge", "firstprofil"); });
  p.add("title again", listed("ge_titlescreen", 10), [&] { p.click(20, 20); });
  p.add("return", listed("pages/mainmenu.pge"), [&] {
    checkpoint("menu again");
    EXPECT_EQ(ge_game_quitallowed, 0);
    p.clickzone("pages/mainmenu.pge", "return");
  });
  p.add("quit", listed("pages/chooseprofile.pge"), [&] {
    p.clickbutton(ge_loadprofil::getinstance()->getquitbutton());
  });
  p.add("leave the game", boxready, [&] { p.clickbutton(ge_messagebox::peekinstance()->getfirstbutton()); });

  std::vector<std::string> lines = qx_test_console([&] { flow->mainloop(); });

  // Every step was played, the game's level once.
  EXPECT_EQ(p.done().size(), 22u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(levelsplayed, 1);
  EXPECT_EQ(engine()->isquit(), 0);
  // Nothing of the walk is left listed but the mouse module the main game
  // object added.
  EXPECT_EQ(modulenames(), std::vector<std::string>{"mouse"});
  EXPECT_EQ(ge_messagebox::peekinstance(), nullptr);
  // The level's mail, chosen answer and question screen are gone.
  EXPECT_EQ(ge_message::peekinstance(), nullptr);
  EXPECT_EQ(ge_question::historycount, 0);
  EXPECT_EQ(ge_question::peekinstance(), nullptr);

  // Every part of the game reached is built (the level and the opening
  // were doubles): the console names none as not built.
  std::vector<std::string> notbuilt;
  for (const std::string& l : lines)
    if (l.find("not built yet") != std::string::npos) notbuilt.push_back(l);
  EXPECT_EQ(notbuilt, std::vector<std::string>{});
  // The memory status of each main-menu pass (the game ended before its
  // levels' loop).
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Memory status"), 2);

  // The saved record, field by field: French for the record and the new
  // profile in slot 0, its signature the stroke; the level's story byte
  // was dropped with the quit; slot 1 as a new record has it.
  void* block = nullptr;
  int32_t size = 0;
  ASSERT_EQ(qx_driver_memorycardload(GE_ZERLAN_SAVENAME, &block, &size), 1);
  ASSERT_EQ(size, GE_PROFILE_SIZE);
  std::vector<uint8_t> saved(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
  qx_mem_dealloc(block, "tests/game/ge_game_walk_test", __LINE__);
  ge_profiles expected;
  ge_profiles_reset(&expected);
  expected.language = GE_LANGUAGE_FR;
  expected.slot[0].used = 1;
  expected.slot[0].language = GE_LANGUAGE_FR;
  // The signature: one horizontal stroke, so set bits in at most three
  // neighbouring rows of the 48 x 24 picture, spanning a third of its width
  // or more.
  ge_profiles got;
  ge_profiles_read(&got, saved.data());
  int32_t top = 24, bottom = -1, left = 48, right = -1;
  for (int32_t i = 0; i < GE_PROFILE_SIGNATUREX * GE_PROFILE_SIGNATUREY; ++i) {
    if (got.slot[0].signature[i / 8] >> (7 - i % 8) & 1) {
      top = std::min(top, i / 48);
      bottom = std::max(bottom, i / 48);
      left = std::min(left, i % 48);
      right = std::max(right, i % 48);
    }
  }
  EXPECT_GE(bottom, top) << "something was drawn";
  EXPECT_LE(bottom - top, 2);
  EXPECT_GE(right - left, 16);
  std::copy(std::begin(got.slot[0].signature), std::end(got.slot[0].signature), expected.slot[0].signature);
  std::vector<uint8_t> bytes(GE_PROFILE_SIZE);
  ge_profiles_write(expected, bytes.data());
  EXPECT_EQ(saved, bytes);

  // Frames at the checkpoints (looked at when they were first written:
  // GE_WALK_FRAMES=1 writes them beside the test program): the first logo,
  // the language page, the main menu with the drawn signature, the quit box
  // with the story part's question over the level's scene, and the main
  // menu again, as it was.
  ASSERT_EQ(checkpoints, (std::vector<std::string>{"logo", "language", "menu", "quitbox", "menu again"}));
  // The quit box's right button led to the profile choice (the main menu
  // comes after it): in no language does either quit question promise the
  // main menu by its title.
  auto folded = [](std::u16string t) {
    for (char16_t& c : t)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return t;
  };
  for (const char* language : {"fr", "uk", "es", "de"}) {
    const qx_test_gametexts texts = qx_test_readgametexts(language);
    const std::u16string menu = folded(texts.texts.at("1m2e9n0u"));
    for (const char* key : {"1nleujez", "963147p4"})
      EXPECT_EQ(folded(texts.texts.at(key)).find(menu), std::u16string::npos) << language << " " << key;
  }
  const uint32_t golden[] = {0x53b84557, 0xc5ae1e11, 0xca508c77, 0xea544237, 0xca508c77};
  for (size_t i = 0; i < crcs.size(); ++i) EXPECT_EQ(crcs[i], golden[i]) << checkpoints[i];
}

namespace {

// The travel walk's doubles: what was played and shown, in order.
std::vector<std::string> walktravel;

void walktravellevel(int32_t level) {
  walktravel.push_back("level " + std::to_string(level));
  // Level 1 ends as the real one does, with its story byte; the next level
  // is left by a quit.
  if (level == 1) ge_zerlan::getinstance()->setstory(2);
  else ge_gameengine::getinstance()->quit();
}

}  // namespace

TEST_F(ge_game_walk, a_new_game_plays_level_one_then_travels_on_the_world_map) {
  // A profile in slot 0 that has not begun its game.
  game->getprofiles()->language = GE_LANGUAGE_FR;
  game->getprofiles()->slot[0].used = 1;
  game->getprofiles()->slot[0].language = GE_LANGUAGE_FR;
  game->saveprofiles();
  walktravel.clear();
  ge_gamedoubles hooks;
  hooks.openingsequence = [] { walktravel.push_back("opening"); };
  hooks.playlevel = walktravellevel;
  hooks.scorescreen = [] { walktravel.push_back("score"); };
  ge_gamedoubles_set(&hooks);

  ge_test_player& p = *player;
  walktostartgame(p);
  // The world map after level 1: France, then travel.
  p.add("select France", listed("earth"), [&] {
    ge_interfaceearth* earth = ge_interfaceearth::peekinstance();
    ge_levellist* list = ge_level::getinstance()->getreachablelevels();
    for (int32_t i = 0; i < list->getnbcell(); ++i)
      if ((*list->get(i))->number == 3) {
        const ge_button* m = earth->getmarker(i);
        p.click(m->getposition().x + m->getsize().x / 2, m->getposition().y + m->getsize().y / 2);
      }
  });
  p.add("travel", listed("earth", 4), [&] {
    if (std::getenv("GE_WALK_FRAMES")) saveframe(framepath("map"));
    p.clickbutton(ge_interfaceearth::peekinstance()->gettravelbutton());
  });
  // France's briefing, gone on from; its captions clicked through.
  std::vector<std::string> briefings;
  ge_test_leavedossier(p, "briefing", true, false, &briefings);
  ge_test_captions(p, "captions", [] { return !walktravel.empty() && walktravel.back() == "level 3"; });
  // Level 3 was quit: the profile page again, left.
  p.add("quit", listed("pages/chooseprofile.pge"), [&] {
    p.clickbutton(ge_loadprofil::getinstance()->getquitbutton());
  });
  p.add("leave the game", boxready, [&] { p.clickbutton(ge_messagebox::peekinstance()->getfirstbutton()); });

  std::vector<std::string> lines = qx_test_console([&] { flow->mainloop(); });
  EXPECT_EQ(p.done(), (std::vector<std::string>{"first logo", "second logo", "firstprofil", "title", "startgame",
                                                "select France", "travel", "briefing", "captions", "quit",
                                                "leave the game"}));
  EXPECT_EQ(walktravel, (std::vector<std::string>{"opening", "level 1", "score", "level 3"}));
  EXPECT_EQ(briefings, std::vector<std::string>{"bitmaps/n03_ph01b_fr.lmd 1 onward"});
  for (const std::string& l : lines) EXPECT_EQ(l.find("not built yet"), std::string::npos) << l;
  // On disk: level 1 done, and the departure for level 3 (its travelling
  // story byte), which the quit in level 3 did not undo.
  ge_zerlan saved;
  ge_profiles_reset(saved.getprofiles());
  saved.loadprofiles();
  EXPECT_EQ(saved.getprofiles()->slot[0].story, 5);
  EXPECT_NE(saved.getprofiles()->slot[0].levelbits, 0);
  EXPECT_EQ(ge_interfaceearth::peekinstance(), nullptr);
  EXPECT_EQ(modulenames(), std::vector<std::string>{"mouse"});
}

TEST_F(ge_game_walk, a_new_game_plays_the_opening_then_level_one_and_its_score) {
  // The real opening sequence; a profile already made in slot 0.
  ge_gamedoubles hooks;
  hooks.playlevel = shortleveldouble;
  ge_gamedoubles_set(&hooks);
  ge_profiles_reset(game->getprofiles());
  game->getprofiles()->language = GE_LANGUAGE_FR;
  game->getprofiles()->slot[0].used = 1;
  game->getprofiles()->slot[0].language = GE_LANGUAGE_FR;
  game->setcurrentprofile(0);
  game->saveprofiles();
  // Frames of 50 ms, each one of the flow's presents: the opening's timed
  // waits pass by themselves.
  setframetime(50);
  delete player;
  player = new ge_test_player(true);

  ge_test_player& p = *player;
  walktostartgame(p);
  // The opening (the story part): a click whenever the screen has stood
  // still longer than its longest timed wait (2000 ms, 40 frames).
  auto still = std::make_shared<int32_t>(0);
  auto last = std::make_shared<uint32_t>(0);
  int32_t openingclicks = 0;
  for (int32_t i = 0; i < 27; ++i)
    p.add(
        "opening",
        [still, last] {
          const uint32_t crc = framecrc();
          *still = crc == *last && ge_game_storypart == 1 ? *still + 1 : 0;
          *last = crc;
          return *still >= 60;
        },
        [&, still] {
          *still = 0;
          ++openingclicks;
          if (openingclicks == 1) saveframe(framepath("opening"));
          p.click(512, 384);
        });
  // The level ends by itself; its score screen's arrow closes it.
  p.add(
      "score",
      [] {
        ge_interface_score* s = ge_interface_score::peekinstance();
        return s && s->isshown() && !ge_interface_score::isanimating() && s->getbutton();
      },
      [&] {
        saveframe(framepath("score"));
        p.clickbutton(ge_interface_score::peekinstance()->getbutton());
      });
  // The world map after level 1, where the player quits: back at the
  // profile page, leave.
  p.add("quit on the map", listed("earth", 4), [] { ge_gameengine::getinstance()->quit(); });
  p.add("quit", listed("pages/chooseprofile.pge"), [&] {
    p.clickbutton(ge_loadprofil::getinstance()->getquitbutton());
  });
  p.add("leave the game", boxready, [&] { p.clickbutton(ge_messagebox::peekinstance()->getfirstbutton()); });

  std::vector<std::string> lines = qx_test_console([&] { flow->mainloop(); });

  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(openingclicks, 27);
  EXPECT_EQ(levelsplayed, 1);
  EXPECT_EQ(ge_interface_score::peekinstance(), nullptr);
  std::vector<std::string> notbuilt;
  for (const std::string& l : lines)
    if (l.find("not built yet") != std::string::npos) notbuilt.push_back(l);
  EXPECT_EQ(notbuilt, std::vector<std::string>{});
  // Level 1 was saved done with the level's story byte before the score.
  game->loadprofiles();
  EXPECT_EQ(game->getprofiles()->slot[0].story, kLevelstory);
  EXPECT_EQ(modulenames(), std::vector<std::string>{"mouse"});
}

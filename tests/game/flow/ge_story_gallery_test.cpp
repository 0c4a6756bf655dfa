// The gallery of the story: every stop of the opening sequence (each frame
// the player is asked to click on) and every briefing (its page on the
// dossier screen, then its captions), a dossier of many pages and every
// story picture alone, in French and in English, written as PNG under the build
// folder (frames/ge_story_gallery.*-<language>-<what>.png) so that a person
// can look at what a player sees and whether each picture tells its
// caption's moment.
//
// Checked: every frame written; no stop looks like the one before (a
// sequence that stood still would); every briefing caption reads
// differently in French and in English (typed in the player's language).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_interfacedata.hpp"
#include "ge_level.hpp"
#include "ge_test_dossier.h"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "ge_test_story.h"
#include "qx_test_files.h"

namespace {

constexpr const char* kStorylanguages[] = {"fr", "uk"};

class ge_story_gallery : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    bar.setname("inventory");
    engine()->addmodule(&bar);
    bar.setgroup(0x7FFFFFFF);
    setframetime(ge_test_storyframe);
  }
  void TearDown() override {
    ge_interfacedata::deleteinstance();
    ge_effect::deleteinstance();
    ge_game::deleteinstance();
    ge_level::deleteinstance();
    ge_audio::deleteinstance();
    engine()->removemodule(&bar);
    engine()->resetexit();
    engine()->resetquit();
    ge_game_storypart = 0;
    ge_test_frontfixture::TearDown();
  }
  // Every stop (at most max, once ready holds) shot as
  // <language>-<what>-<n> before the click that leaves it.
  void shootstops(ge_test_player& player, const std::string& code, const std::string& what, int32_t max,
                  std::function<bool()> ready = nullptr) {
    ge_test_storyclicks(
        player, max,
        [this, code, what](int32_t n) {
          char number[8];
          std::snprintf(number, sizeof number, "%02d", n);
          const std::string name = what + "-" + number;
          EXPECT_TRUE(saveframe(framepath(code + "-" + name))) << name;
          stops[code].push_back({name, framecrc()});
        },
        ready);
  }
  // No stop like the one before; with captions on every stop, each reads
  // differently in the two languages.
  void checkstops(bool captioned) {
    ASSERT_EQ(stops["fr"].size(), stops["uk"].size());
    for (const char* code : kStorylanguages)
      for (size_t i = 1; i < stops[code].size(); ++i)
        EXPECT_NE(stops[code][i].second, stops[code][i - 1].second) << code << " " << stops[code][i].first;
    for (size_t i = 0; captioned && i < stops["fr"].size(); ++i)
      EXPECT_NE(stops["fr"][i].second, stops["uk"][i].second) << stops["fr"][i].first;
  }

  ge_gameenginemodule bar;
  std::map<std::string, std::vector<std::pair<std::string, uint32_t>>> stops;  // language: name, CRC
};

}  // namespace

TEST_F(ge_story_gallery, every_stop_of_the_opening) {
  for (const char* code : kStorylanguages) {
    SCOPED_TRACE(code);
    engine()->setlanguage(code);
    ge_game* flow = ge_game::getinstance();
    flow->loadlocales();
    ge_test_player player(true);
    shootstops(player, code, "opening", 27);
    flow->openingsequence();
    EXPECT_EQ(player.left(), 0u);
    ge_game::deleteinstance();
  }
  // Some stops of the opening are pictures alone.
  checkstops(false);
}

TEST_F(ge_story_gallery, every_caption_of_the_briefings) {
  for (const char* code : kStorylanguages) {
    SCOPED_TRACE(code);
    engine()->setlanguage(code);
    ge_game* flow = ge_game::getinstance();
    flow->loadlocales();
    ge_level::getinstance()->buildtable();
    for (int32_t l = 1; l <= 12; ++l) ge_level::getinstance()->setdone(l);
    ge_game::prepareitembar();
    for (int32_t i = 0; i < 11; ++i) {
      SCOPED_TRACE(i);
      ge_test_player player(true);
      const std::string what = std::string(i < 8 ? "briefing0" : "briefing") + std::to_string(i + 2);
      player.add("dossier", ge_test_dossiershown(1),
                 [&] { EXPECT_TRUE(saveframe(framepath(std::string(code) + "-" + what + "-00"))); });
      ge_test_leavedossier(player, "go on", true, false, nullptr);
      shootstops(player, code, what, 2,
                 [] { return ge_game_storypart == 1 && !ge_interfacedata::peekinstance(); });
      ge_game_storypart = 0;
      EXPECT_EQ(flow->showbriefing(i), 1);
      EXPECT_EQ(player.left(), 0u);
    }
    ge_game::deleteitembar();
    ge_level::deleteinstance();
    ge_game::deleteinstance();
  }
  checkstops(true);
}

// A dossier of many pages, consulted: its first and second pages, where the
// leave, previous, next and onward buttons stand side by side.
TEST_F(ge_story_gallery, a_dossier_of_many_pages) {
  for (const char* code : kStorylanguages) {
    SCOPED_TRACE(code);
    engine()->setlanguage(code);
    ge_game* flow = ge_game::getinstance();
    flow->loadlocales();
    ge_game::prepareitembar();
    ge_test_player player(true);
    auto centre = [](ge_button* (ge_interfacedata::*which)() const) {
      const ge_interfacedata* d = ge_interfacedata::peekinstance();
      const ge_button* b = d ? (d->*which)() : nullptr;
      return b ? ge_vec2d(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2)
               : ge_vec2d();
    };
    const std::string name = std::string(code) + "-dossier";
    player.add("first page", ge_test_dossiershown(1),
               [&] { EXPECT_TRUE(saveframe(framepath(name + "-01"))); });
    ge_test_dossierclick(player, "next", ge_test_dossiershown(1),
                         [&] { return centre(&ge_interfacedata::getnextbutton); });
    player.add("second page", ge_test_dossiershown(1),
               [&] { EXPECT_TRUE(saveframe(framepath(name + "-02"))); });
    ge_test_leavedossier(player, "leave", false, false, nullptr);
    EXPECT_EQ(flow->showdossieregypte(0), 0);
    EXPECT_EQ(player.left(), 0u);
    ge_game::deleteitembar();
    ge_game::deleteinstance();
  }
}

// Every story picture of the manifest alone, as the player would see it
// full screen, so that the pictures the flows show between other steps
// (a level's story) can be looked at too. Checked: every one written and
// none the same as another.
TEST_F(ge_story_gallery, every_story_picture_alone) {
  std::ifstream in(qx_test_gamedatamanifest());
  std::set<uint32_t> seen;
  int32_t count = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, file;
    if (!(words >> kind >> file) || kind != "picture" || line.find("role=story") == std::string::npos) continue;
    SCOPED_TRACE(file);
    engine()->setscreen(1);
    engine()->setdisplayscreen(1);
    engine()->viewpicture(file.c_str());
    engine()->present();
    const std::string name = file.substr(file.rfind('/') + 1, file.rfind('.') - file.rfind('/') - 1);
    EXPECT_TRUE(saveframe(framepath("picture-" + name)));
    EXPECT_TRUE(seen.insert(framecrc()).second) << "drawn like another story picture";
    ++count;
  }
  EXPECT_GT(count, 0);
}

// The gallery of the front end: every screen from the logos to the main
// menu and its leave question (and the question that deletes a profile),
// in each of the game's four languages, played
// on the generated data set and written as PNG under the build folder
// (frames/ge_gallery.*-<language>-<screen>.png) once its buttons have slid
// in, so that a person can look at what a player sees. Checked: every frame
// written, the screens of one language all different, the logos the same
// in every language and the title and the menus different.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ge_audio.hpp"
#include "ge_game.hpp"
#include "ge_menu.hpp"
#include "ge_messagebox.hpp"
#include "ge_profil.hpp"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"

namespace {

struct language {
  const char* code;
  uint8_t byte;
};
constexpr language kLanguages[] = {
    {"fr", GE_LANGUAGE_FR}, {"uk", GE_LANGUAGE_UK}, {"es", GE_LANGUAGE_ES}, {"de", GE_LANGUAGE_DE}};

class ge_gallery : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    game = ge_game::getinstance();
  }
  void TearDown() override {
    ge_game::deleteinstance();
    ge_audio::deleteinstance();
    ge_test_frontfixture::TearDown();
  }

  // The record of a player who signed the first slot with a wave and has
  // reached the third rank; the second slot is free.
  void startwith(const language& l) {
    ge_profiles* profiles = ge_zerlan::getinstance()->getprofiles();
    ge_profiles_reset(profiles);
    profiles->language = l.byte;
    profiles->slot[0].used = 1;
    profiles->slot[0].score = 2600;
    profiles->slot[0].language = profiles->slot[1].language = l.byte;
    for (int32_t x = 4; x < GE_PROFILE_SIGNATUREX - 4; ++x) {
      const int32_t y = 12 + static_cast<int32_t>(std::lround(6 * std::sin(x / 4.0)));
      for (int32_t dy = 0; dy < 2; ++dy) {
        const int32_t bit = (y + dy) * GE_PROFILE_SIGNATUREX + x;
        profiles->slot[0].signature[bit / 8] |= static_cast<uint8_t>(0x80 >> bit % 8);
      }
    }
    engine()->setlanguage(l.code);
    game->loadlocales();
  }
  // The presented frame, written as <language>-<screen>.
  void shoot(const std::string& code, const std::string& screen) {
    EXPECT_TRUE(saveframe(framepath(code + "-" + screen))) << screen;
    shots[code][screen] = framecrc();
  }

  ge_game* game = nullptr;
  std::map<std::string, std::map<std::string, uint32_t>> shots;  // language, screen: CRC
};

}  // namespace

TEST_F(ge_gallery, front_end_screens_in_every_language) {
  for (const language& l : kLanguages) {
    SCOPED_TRACE(l.code);
    const std::string code = l.code;
    startwith(l);
    {
      ge_test_player p(true);
      p.add("first logo", ge_test_player::after(3), [&] {
        shoot(code, "logo1");
        p.click(20, 20);
      });
      p.add("second logo", ge_test_player::after(3), [&] {
        shoot(code, "logo2");
        p.click(20, 20);
      });
      game->showlogos();
      EXPECT_EQ(p.left(), 0u);
    }
    {
      ge_test_player p(true);
      p.add("language", ge_test_player::listed("pages/langue.pge"), [&] {
        shoot(code, "language");
        p.clickzone("pages/langue.pge", "francais");
      });
      game->chooselanguage();
      EXPECT_EQ(p.left(), 0u);
    }
    startwith(l);
    {
      ge_test_player p(true);
      // The pointer over the free slot's button, which answers it.
      p.add("point", ge_test_player::listed("pages/chooseprofile.pge"), [&] {
        int32_t x = 0, y = 0;
        ASSERT_TRUE(ge_test_player::zonecentre("pages/chooseprofile.pge", "secondprofil", &x, &y));
        p.moveto(x, y);
      });
      p.add("profiles", ge_test_player::after(3), [&] {
        shoot(code, "profiles");
        p.clickzone("pages/chooseprofile.pge", "secondprofil");
      });
      p.add("new profile", ge_test_player::listed("pages/newprofile2.pge"), [&] {
        shoot(code, "newprofile");
        p.clickzone("pages/newprofile2.pge", "back");
      });
      p.add("delete", ge_test_player::listed("pages/chooseprofile.pge"),
            [&] { p.clickzone("pages/chooseprofile.pge", "delete"); });
      p.add("delete the first", ge_test_player::listed("pages/chooseprofile.pge", 5),
            [&] { p.clickzone("pages/chooseprofile.pge", "firstprofil"); });
      p.add("delete question", ge_test_player::listed("ge_messagebox"), [&] {
        shoot(code, "deletebox");
        p.click(ge_test_declinex, ge_test_boxy);
      });
      p.add("first profile", ge_test_player::listed("pages/chooseprofile.pge"),
            [&] { p.clickzone("pages/chooseprofile.pge", "firstprofil"); });
      p.add("title", ge_test_player::listed("ge_titlescreen", 10), [&] {
        shoot(code, "title");
        p.click(500, 400);
      });
      p.add("main menu", ge_test_player::listed("pages/mainmenu.pge"), [&] {
        shoot(code, "mainmenu");
        p.click(ge_test_quitx, ge_test_quity);
      });
      p.add("leave question", ge_test_player::listed("ge_messagebox"), [&] {
        shoot(code, "leavebox");
        p.click(ge_test_confirmx, ge_test_boxy);
      });
      EXPECT_EQ(game->mainmenu(), 1);
      EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
    }
  }

  const std::vector<std::string> screens = {"logo1",     "logo2", "language", "profiles", "newprofile",
                                            "deletebox", "title", "mainmenu", "leavebox"};
  for (const language& l : kLanguages) {
    std::set<uint32_t> distinct;
    for (const std::string& s : screens) {
      ASSERT_EQ(shots[l.code].count(s), 1u) << l.code << " " << s;
      distinct.insert(shots[l.code][s]);
    }
    EXPECT_EQ(distinct.size(), screens.size()) << l.code << ": two screens look the same";
  }
  for (const char* s : {"logo1", "logo2"})
    for (const language& l : kLanguages) EXPECT_EQ(shots[l.code][s], shots["fr"][s]) << s << " in " << l.code;
  for (const char* s : {"title", "mainmenu"}) {
    std::set<uint32_t> distinct;
    for (const language& l : kLanguages) distinct.insert(shots[l.code][s]);
    EXPECT_EQ(distinct.size(), 4u) << s << " reads the same in two languages";
  }
}

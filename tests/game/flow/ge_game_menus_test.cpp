// The language, profile and main-menu flows of the game flow, played
// headless frame by frame on the generated data set by a scripted hand:
// what each flow returns, what it writes into the profile record and the
// saved record, which language and locale texts it leaves, the pages it
// shows in order, and that it leaves no module, modal level or block
// behind.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_menu.hpp"
#include "ge_profil.hpp"
#include "ge_subtitle.h"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "qx_test_texts.h"

namespace {

using pages = std::vector<std::string>;

const ge_test_step kConfirm = ge_test_clickat("ge_messagebox", ge_test_confirmx, ge_test_boxy);
const ge_test_step kDecline = ge_test_clickat("ge_messagebox", ge_test_declinex, ge_test_boxy);

class ge_game_menus_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    game = ge_game::getinstance();
    profiles = ge_zerlan::getinstance()->getprofiles();
  }
  void TearDown() override {
    ge_game::deleteinstance();
    ge_audio::deleteinstance();
    ge_test_frontfixture::TearDown();
  }

  // The record as the game starts with it: the language chosen, the locale
  // texts of that language loaded, the slots used as given.
  void startwith(uint8_t language, uint8_t used0, uint8_t used1) {
    ge_profiles_reset(profiles);
    profiles->language = language;
    profiles->slot[0].used = used0;
    profiles->slot[1].used = used1;
    profiles->slot[0].language = profiles->slot[1].language = language;
    engine()->setlanguage(language == GE_LANGUAGE_UK ? "uk" : language == GE_LANGUAGE_DE ? "de" : "fr");
    game->loadlocales();
  }
  // Plays the script around the flow, every frame lasting the harness's
  // frame time; the pages it loaded, in order, as the console lines (on
  // standard error in debug mode) trace them. Counts the question boxes
  // shown and keeps what went to standard error.
  template <typename F>
  pages play(const std::vector<ge_test_step>& script, F flow) {
    ge_test_player player(true);
    for (const ge_test_step& s : script) player.add(s);
    player.watch("ge_messagebox");
    testing::internal::CaptureStderr();
    flow();
    console = testing::internal::GetCapturedStderr();
    std::istringstream lines(console);
    pages loaded;
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("pages/", 0) == 0) loaded.push_back(line);
    EXPECT_EQ(player.left(), 0u) << "steps left";
    boxes = player.appearances();
    return loaded;
  }
  // The flow left nothing behind: only the mouse module listed, the modal
  // level at 0, no screen singleton.
  void expectclean() {
    EXPECT_EQ(engine()->getnbmodule(), 1);
    EXPECT_EQ(engine()->getmodule(0), mouse);
    EXPECT_EQ(engine()->getlevel(), 0);
    EXPECT_EQ(ge_choselanguage::peekinstance(), nullptr);
    EXPECT_EQ(ge_loadprofil::peekinstance(), nullptr);
    EXPECT_EQ(ge_newprofil::peekinstance(), nullptr);
    EXPECT_EQ(ge_profilchosed::peekinstance(), nullptr);
    EXPECT_EQ(ge_titlescreen::peekinstance(), nullptr);
    EXPECT_EQ(ge_mainmenu::peekinstance(), nullptr);
  }
  // The record saved on disk.
  static ge_profiles saved() {
    ge_zerlan reader;
    ge_profiles_reset(reader.getprofiles());
    reader.getprofiles()->spare = 0xEE;  // a record read over it replaces it
    reader.loadprofiles();
    return *reader.getprofiles();
  }
  static std::u16string text(const char* key) {
    const char16_t* t = ge_subtitle_gettext(ge_subtitle_find(key));
    return t ? t : u"";
  }
  // The text a language's source file gives a key.
  static std::u16string written(const char* language, const char* key) {
    return qx_test_readgametexts(language).texts[key];
  }

  ge_game* game = nullptr;
  ge_profiles* profiles = nullptr;
  int32_t boxes = 0;  // question boxes the last script saw
  std::string console;  // standard error while the last script played
};

}  // namespace

// ---- Language ----

TEST_F(ge_game_menus_f, language_choice_sets_the_engine_language_and_saves_the_record) {
  struct row {
    const char* zone;
    const char* code;
    uint8_t byte;
  } rows[] = {{"francais", "fr", GE_LANGUAGE_FR}, {"anglais", "uk", GE_LANGUAGE_UK}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.zone);
    startwith(GE_LANGUAGE_NONE, 0, 0);
    engine()->setlanguage("es");
    const pages loaded = play({ge_test_click("pages/langue.pge", r.zone)}, [&] { game->chooselanguage(); });
    EXPECT_EQ(loaded, (pages{"pages/logozerlan.pge", "pages/langue.pge"}));
    EXPECT_STREQ(engine()->getlanguage(), r.code);
    EXPECT_EQ(profiles->language, r.byte);
    EXPECT_EQ(saved().language, r.byte);
    EXPECT_EQ(saved().spare, 0);
    expectclean();
  }
}

// A save that fails is told to the player in a notice box and on standard
// error, every time: here the save folder cannot be made, as a file
// stands in its place.
TEST_F(ge_game_menus_f, a_failed_save_is_told_each_time_in_a_notice_and_on_the_console) {
  const std::string blocked = folder.folder + "blocked";
  qx_test_writefile(blocked, {});
  setenv("XDG_DATA_HOME", blocked.c_str(), 1);
  const ge_test_step notice = ge_test_clickat("ge_messagebox", 416 + 40, ge_test_boxy);
  for (const char* zone : {"francais", "anglais"}) {
    SCOPED_TRACE(zone);
    startwith(GE_LANGUAGE_NONE, 0, 0);
    // Only the one-button notice has a button where the click answers it.
    play({ge_test_click("pages/langue.pge", zone), notice}, [&] { game->chooselanguage(); });
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(console.find("zerlan: the profiles could not be saved in " + std::string(blocked)),
              std::string::npos) << console;
    expectclean();
  }
}

// The first language choice saves before any locale is loaded: the notice
// of a failed save still has its words, in the language just chosen, and
// leaves the table empty for the flow's own load.
TEST_F(ge_game_menus_f, a_failed_save_before_any_locale_is_told_in_the_language_chosen) {
  const std::string blocked = folder.folder + "blocked";
  qx_test_writefile(blocked, {});
  setenv("XDG_DATA_HOME", blocked.c_str(), 1);
  struct row {
    const char* zone;
    const char* code;
  } rows[] = {{"francais", "fr"}, {"anglais", "uk"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.zone);
    startwith(GE_LANGUAGE_NONE, 0, 0);
    engine()->setlanguage("");
    ge_subtitle_freeall();
    ge_test_player player(true);
    player.add(ge_test_click("pages/langue.pge", r.zone));
    std::u16string shown = u"(no box)";
    player.add("notice", ge_test_player::listed("ge_messagebox"), [&] {
      shown = text(GE_ZERLAN_SAVEFAILED);
      player.click(416 + 40, ge_test_boxy);
    });
    testing::internal::CaptureStderr();
    game->chooselanguage();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(player.left(), 0u);
    EXPECT_FALSE(written(r.code, GE_ZERLAN_SAVEFAILED).empty());
    EXPECT_EQ(shown, written(r.code, GE_ZERLAN_SAVEFAILED));
    EXPECT_EQ(ge_subtitle_getnbentry(), 0);
    expectclean();
  }
}

// ---- Profiles ----

TEST_F(ge_game_menus_f, first_start_goes_back_then_signs_a_new_profile_in_the_second_slot) {
  startwith(GE_LANGUAGE_FR, 0, 0);
  int32_t slot = -2;
  const pages loaded = play(
      {
          ge_test_click("pages/chooseprofile.pge", "firstprofil"),
          ge_test_click("pages/newprofile.pge", "back"),
          ge_test_click("pages/chooseprofile.pge", "secondprofil"),
          // "ok" on a blank drawing is ignored.
          ge_test_click("pages/newprofile2.pge", "ok"),
          ge_test_drag("pages/newprofile2.pge", "namedraw"),
          ge_test_click("pages/newprofile2.pge", "ok"),
          ge_test_clickat("ge_titlescreen", 500, 400),
      },
      [&] { slot = game->chooseprofile(); });
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(ge_zerlan::getinstance()->getcurrentprofileindex(), 1);
  EXPECT_EQ(loaded, (pages{"pages/chooseprofilepicture.pge", "pages/chooseprofile.pge",
                           "pages/newprofilepicture.pge", "pages/newprofile.pge", "pages/mainmenupicture.pge",
                           "pages/chooseprofilepicture.pge", "pages/chooseprofile.pge",
                           "pages/newprofilepicture.pge", "pages/newprofile2.pge", "pages/mainmenupicture2.pge",
                           "pages/mainmenupicture_fr.pge"}));
  // Slot 1 made in the game's language, with the drawn name; slot 0 as it
  // was.
  const ge_profileslot& made = profiles->slot[1];
  EXPECT_EQ(made.used, 1);
  EXPECT_EQ(made.language, GE_LANGUAGE_FR);
  EXPECT_EQ(made.musicvolume, 128);
  EXPECT_EQ(made.soundvolume, 128);
  EXPECT_EQ(made.option3, 255);
  int32_t ink = 0;
  for (uint8_t b : made.signature) ink += b != 0;
  EXPECT_GT(ink, 0);
  EXPECT_EQ(profiles->slot[0].used, 0);
  // Saved as it stands.
  uint8_t inmemory[GE_PROFILE_SIZE], ondisk[GE_PROFILE_SIZE];
  ge_profiles_write(*profiles, inmemory);
  ge_profiles_write(saved(), ondisk);
  EXPECT_EQ(std::vector<uint8_t>(inmemory, inmemory + GE_PROFILE_SIZE),
            std::vector<uint8_t>(ondisk, ondisk + GE_PROFILE_SIZE));
  expectclean();
}

TEST_F(ge_game_menus_f, a_profile_in_another_language_switches_language_and_texts_before_the_title) {
  startwith(GE_LANGUAGE_FR, 1, 0);
  profiles->slot[0].language = GE_LANGUAGE_DE;
  ASSERT_EQ(text("o7je6x8w"), written("fr", "o7je6x8w"));
  int32_t slot = -2;
  const pages loaded = play({ge_test_click("pages/chooseprofile.pge", "firstprofil"),
                             ge_test_clickat("ge_titlescreen", 500, 400)},
                            [&] { slot = game->chooseprofile(); });
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(loaded.back(), "pages/mainmenupicture_de.pge");
  EXPECT_STREQ(engine()->getlanguage(), "de");
  EXPECT_EQ(profiles->language, GE_LANGUAGE_DE);
  EXPECT_EQ(saved().language, GE_LANGUAGE_DE);
  EXPECT_EQ(text("o7je6x8w"), written("de", "o7je6x8w"));
  expectclean();
}

TEST_F(ge_game_menus_f, language_chosen_on_the_profile_page_goes_to_the_next_profile_played) {
  // Then an existing profile: it takes the new language, the flag is used.
  startwith(GE_LANGUAGE_FR, 1, 0);
  int32_t slot = -2;
  pages loaded = play({ge_test_click("pages/chooseprofile.pge", "language"),
                       ge_test_click("pages/langue.pge", "anglais"),
                       ge_test_click("pages/chooseprofile.pge", "firstprofil"),
                       ge_test_clickat("ge_titlescreen", 500, 400)},
                      [&] { slot = game->chooseprofile(); });
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(profiles->slot[0].language, GE_LANGUAGE_UK);
  EXPECT_EQ(saved().slot[0].language, GE_LANGUAGE_UK);
  EXPECT_EQ(game->languagechanged, 0);
  EXPECT_EQ(loaded.back(), "pages/mainmenupicture_uk.pge");
  EXPECT_EQ(text("o7je6x8w"), written("uk", "o7je6x8w"));
  expectclean();

  // Then a free slot, given up: the flag stays for a later call.
  startwith(GE_LANGUAGE_FR, 1, 0);
  loaded = play({ge_test_click("pages/chooseprofile.pge", "language"), ge_test_click("pages/langue.pge", "francais"),
                 ge_test_click("pages/chooseprofile.pge", "secondprofil"),
                 ge_test_click("pages/newprofile2.pge", "back"),
                 ge_test_clickat("pages/chooseprofile.pge", ge_test_quitx, ge_test_quity), kConfirm},
                [&] { slot = game->chooseprofile(); });
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(game->languagechanged, 1);
  EXPECT_EQ(profiles->slot[0].language, GE_LANGUAGE_FR);
  expectclean();
}

TEST_F(ge_game_menus_f, deleting_profiles_asks_each_time_and_the_language_again_after_the_last) {
  startwith(GE_LANGUAGE_FR, 1, 1);
  profiles->slot[0].score = 1234;
  int32_t slot = -2;
  const pages loaded = play(
      {
          // Slot 0: declined, then confirmed; no language choice yet.
          ge_test_click("pages/chooseprofile.pge", "delete"),
          ge_test_click("pages/chooseprofile.pge", "firstprofil"),
          kDecline,
          ge_test_click("pages/chooseprofile.pge", "delete"),
          ge_test_click("pages/chooseprofile.pge", "firstprofil"),
          kConfirm,
          // A free slot chosen in delete mode starts a new turn.
          ge_test_click("pages/chooseprofile.pge", "delete"),
          ge_test_click("pages/chooseprofile.pge", "firstprofil"),
          // Slot 1, the last one: the language is asked again.
          ge_test_click("pages/chooseprofile.pge", "delete"),
          ge_test_click("pages/chooseprofile.pge", "secondprofil"),
          kConfirm,
          ge_test_click("pages/langue.pge", "anglais"),
          // Leaving: declined once, then confirmed.
          ge_test_clickat("pages/chooseprofile.pge", ge_test_quitx, ge_test_quity),
          kDecline,
          ge_test_clickat("pages/chooseprofile.pge", ge_test_quitx, ge_test_quity),
          kConfirm,
      },
      [&] { slot = game->chooseprofile(); });
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(boxes, 5);
  const ge_profiles disk = saved();
  for (int32_t s = 0; s < 2; ++s) {
    EXPECT_EQ(profiles->slot[s].used, 0) << s;
    EXPECT_EQ(disk.slot[s].used, 0) << s;
  }
  EXPECT_EQ(disk.slot[0].score, 0);
  EXPECT_EQ(profiles->language, GE_LANGUAGE_UK);
  EXPECT_EQ(disk.language, GE_LANGUAGE_UK);
  EXPECT_STREQ(engine()->getlanguage(), "uk");
  // The chosen-profile page before each question; the language choice only
  // after the last profile went.
  int32_t chosenpages = 0, languagepages = 0;
  for (const std::string& p : loaded) {
    chosenpages += p == "pages/mainmenupicture.pge" || p == "pages/mainmenupicture2.pge";
    languagepages += p == "pages/langue.pge";
  }
  EXPECT_EQ(chosenpages, 3);
  EXPECT_EQ(languagepages, 1);
  expectclean();
}

// With no profile left the flow speaks the desktop's language, as the
// environment gives it, until the player picks one on the language page:
// the texts loaded while that page shows are the host language's.
TEST_F(ge_game_menus_f, no_profile_left_speaks_the_host_language_until_one_is_chosen) {
  struct {
    const char* lang;
    const char* code;
  } const cases[] = {{"de_DE.UTF-8", "de"}, {"es_ES.UTF-8", "es"}, {"fr_FR.UTF-8", "fr"}, {"C.UTF-8", "uk"}};
  qx_test_environment environment({"LC_ALL", "LC_MESSAGES", "LANG"});
  qx_test_environment::set("LC_ALL", nullptr);
  qx_test_environment::set("LC_MESSAGES", nullptr);
  for (const auto& c : cases) {
    qx_test_environment::set("LANG", c.lang);
    startwith(c.code == std::string("fr") ? GE_LANGUAGE_UK : GE_LANGUAGE_FR, 1, 0);
    std::u16string shown;
    std::string language;
    {
      ge_test_player player(true);
      player.add(ge_test_click("pages/chooseprofile.pge", "delete"));
      player.add(ge_test_click("pages/chooseprofile.pge", "firstprofil"));
      player.add(kConfirm);
      player.add("language page", ge_test_player::listed("pages/langue.pge"), [&] {
        shown = text("o7je6x8w");
        language = engine()->getlanguage();
        player.clickzone("pages/langue.pge", "francais");
      });
      player.add(ge_test_clickat("pages/chooseprofile.pge", ge_test_quitx, ge_test_quity));
      player.add(kConfirm);
      testing::internal::CaptureStderr();
      EXPECT_EQ(game->chooseprofile(), -1) << c.lang;
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(player.left(), 0u) << c.lang;
    }
    EXPECT_EQ(language, c.code) << c.lang;
    EXPECT_EQ(shown, written(c.code, "o7je6x8w")) << c.lang;
    // The page's choice is the one kept.
    EXPECT_EQ(profiles->language, GE_LANGUAGE_FR) << c.lang;
    EXPECT_STREQ(engine()->getlanguage(), "fr") << c.lang;
    expectclean();
  }
}

// ---- The main menu ----

TEST_F(ge_game_menus_f, main_menu_returns_to_profiles_ignores_escape_and_confirms_leaving) {
  startwith(GE_LANGUAGE_FR, 1, 1);
  int32_t result = -2;
  const ge_test_step profile = ge_test_click("pages/chooseprofile.pge", "secondprofil");
  const ge_test_step title = ge_test_clickat("ge_titlescreen", 500, 400);
  pages loaded = play(
      {
          profile, title,
          // "return" goes back to the whole profile choice.
          ge_test_click("pages/mainmenu2.pge", "return"), profile, title,
          // Escape opens nothing in the menus.
          ge_test_escape("pages/mainmenu2.pge"), ge_test_wait("pages/mainmenu2.pge", 10),
          // The options come back to the menu of the same slot by their
          // back button.
          ge_test_click("pages/mainmenu2.pge", "option"), ge_test_clickat("ge_option", 170, 655),
          // The quit button asks; declining rebuilds the menu.
          ge_test_clickat("ge_mainmenu", ge_test_quitx, ge_test_quity), kDecline,
          ge_test_clickat("ge_mainmenu", ge_test_quitx, ge_test_quity), kConfirm,
      },
      [&] { result = game->mainmenu(); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(boxes, 2);
  const pages expected = {"pages/chooseprofilepicture.pge", "pages/chooseprofile.pge", "pages/mainmenupicture_fr.pge",
                          "pages/mainmenu2.pge",            "pages/chooseprofilepicture.pge", "pages/chooseprofile.pge",
                          "pages/mainmenupicture_fr.pge",   "pages/mainmenu2.pge",      "pages/mainmenu2.pge",
                          "pages/mainmenu2.pge"};
  EXPECT_EQ(loaded, expected);
  expectclean();

  // "startgame" plays the chosen slot.
  loaded = play({ge_test_click("pages/chooseprofile.pge", "firstprofil"), title,
                 ge_test_click("pages/mainmenu.pge", "startgame")},
                [&] { result = game->mainmenu(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ge_zerlan::getinstance()->getcurrentprofileindex(), 0);
  EXPECT_EQ(loaded.back(), "pages/mainmenu.pge");
  expectclean();
}

TEST_F(ge_game_menus_f, leaving_from_the_profile_page_leaves_the_main_menu) {
  startwith(GE_LANGUAGE_FR, 0, 1);
  int32_t result = -2;
  const pages loaded = play({ge_test_clickat("pages/chooseprofile.pge", ge_test_quitx, ge_test_quity), kConfirm},
                            [&] { result = game->mainmenu(); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(loaded, (pages{"pages/chooseprofilepicture.pge", "pages/chooseprofile.pge"}));
  expectclean();
}

// The main game object's run on the installed engine (screen mode, debug
// mode, game archive, profile, singletons, the game flow, tear-down, no
// block left), and the program entry with its command line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ge_audio.hpp"
#include "ge_button.hpp"
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_messagebox.hpp"
#include "ge_profil.hpp"
#include "ge_subtitle.h"
#include "ge_gameengine.hpp"
#include "ge_level.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_mouse.hpp"
#include "ge_test_player.h"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_fileimage.h"
#include "qx_kestools.h"
#include "qx_filevirtual.h"
#include "qx_lowdriver_headless.h"
#include "qx_morvatin.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_game.h"
#include "qx_test_texts.h"

namespace {

// The engine installed on the harness's driver, save records and game
// files in the test's own folder.
class ge_zerlan_run : public qx_test_game {
 protected:
  qx_test_folder folder;
  void SetUp() override {
    setenv("XDG_DATA_HOME", folder.folder.c_str(), 1);
    qx_test_game::SetUp();
    qx_morvatin_setfileimage(qx_fileimage_getbuffer(), qx_fileimage_getsize());
    ASSERT_EQ(qx_morvatin_install(QX_MORVATIN_NOSPLASH), 1);
    // The generated game archive where the game mounts it.
    qx_test_writefile("morvatin.dat", qx_test_readfile(qx_test_gamedataarchive()));
  }
  void TearDown() override {
    ge_zerlan::deleteinstance();
    qx_morvatin_uninstall();
    qx_test_game::TearDown();
    unsetenv("XDG_DATA_HOME");
  }
  // The script of a player who skips both logos, chooses French when the
  // language is asked, and leaves from the profile page (its quit button,
  // then yes). mounted counts the frames in which the archive's pages are
  // readable; between is played after the logos.
  static void leave(ge_test_player& player, bool language, int32_t* mounted = nullptr,
                    const std::function<void()>& between = {}) {
    for (const char* logo : {"first logo", "second logo"}) {
      auto frames = std::make_shared<int32_t>(0);
      player.add(logo, [frames] { return ++*frames > 2; }, [&player, mounted] {
        if (mounted && qx_file_getsize("pages/chooseprofile.pge") > 0) ++*mounted;
        player.click(20, 20);
      });
    }
    if (between) between();
    if (language)
      player.add("francais", listed("pages/langue.pge"), [&player] { player.clickzone("pages/langue.pge", "francais"); });
    player.add("quit", listed("pages/chooseprofile.pge"),
               [&player] { player.clickbutton(ge_loadprofil::getinstance()->getquitbutton()); });
    player.add("yes", listed("ge_messagebox"),
               [&player] { player.clickbutton(ge_messagebox::peekinstance()->getfirstbutton()); });
  }
  static std::function<bool()> listed(const std::string& module) {
    auto seen = std::make_shared<int32_t>(0);
    return [module, seen] {
      *seen = ge_gameengine::getinstance()->findmodule(module.c_str()) ? *seen + 1 : 0;
      return *seen > 40;
    };
  }
  // A saved record with the slots' used flags and the language given.
  static void saverecord(uint8_t used0, uint8_t used1, uint8_t language) {
    ge_zerlan saver;
    ge_profiles_reset(saver.getprofiles());
    saver.getprofiles()->slot[0].used = used0;
    saver.getprofiles()->slot[1].used = used1;
    saver.getprofiles()->slot[1].score = 321;
    saver.getprofiles()->language = language;
    saver.saveprofiles();
  }
};

TEST_F(ge_zerlan_run, run_sets_up_hands_over_to_the_flow_and_tears_down) {
  saverecord(0, 1, GE_LANGUAGE_ES);
  qx_screen_setmode(640, 480, 16, -1, "");
  int32_t before = presented();
  int32_t mounted = 0;
  // The flow is made first, so that the player's frame callback (which
  // runs the flow's) is the one kept.
  ge_game::getinstance();
  ge_test_player player;
  leave(player, false, &mounted);

  ge_zerlan* game = ge_zerlan::getinstance();
  // The engine's debug mode as a fresh options file leaves it: the game's
  // memory report stays in the console, off the terminal.
  qx_sys_setdebugmode(1);
  ::testing::internal::CaptureStderr();
  game->run();
  const std::string terminal = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(terminal.find("Memory status"), std::string::npos) << terminal;
  EXPECT_EQ(player.done().size(), 4u);
  EXPECT_GT(mounted, 0) << "the game archive is mounted while the game runs";
  EXPECT_EQ(qx_screen_getsizex(), 1024);
  EXPECT_EQ(qx_screen_getsizey(), 768);
  EXPECT_EQ(qx_sys_getdebugmode(), 0);
  // The saved profile was loaded over the defaults.
  EXPECT_EQ(game->getscore(1), 321);
  EXPECT_EQ(game->getlanguage(), GE_LANGUAGE_ES);
  EXPECT_LT(presented() - before, 200) << "the logos' waits ended by the clicks";
  // Every singleton of the game is gone, the archive unmounted.
  EXPECT_EQ(ge_gameengine::peekinstance(), nullptr);
  EXPECT_EQ(ge_mouse::peekinstance(), nullptr);
  EXPECT_EQ(ge_level::peekinstance(), nullptr);
  EXPECT_EQ(ge_game::peekinstance(), nullptr);
  EXPECT_EQ(ge_audio::peekinstance(), nullptr);
  EXPECT_EQ(ge_cursor::peekinstance(), nullptr);
  EXPECT_EQ(ge_loadprofil::peekinstance(), nullptr);
  EXPECT_EQ(ge_zerlan::peekinstance(), game);
  EXPECT_EQ(qx_filevirtual_getnamedfilevirtual("morvatin.dat"), nullptr);
}

TEST_F(ge_zerlan_run, language_is_asked_again_when_no_slot_is_used) {
  struct row {
    uint8_t used0, used1, saved;
    bool asked;
  } rows[] = {
      {0, 0, GE_LANGUAGE_DE, true},
      {1, 0, GE_LANGUAGE_DE, false},
      {0, 1, GE_LANGUAGE_FR, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(int(r.used0) * 2 + r.used1);
    saverecord(r.used0, r.used1, r.saved);
    ge_zerlan* game = ge_zerlan::getinstance();
    game->setlanguage(GE_LANGUAGE_UK);
    ge_game::getinstance();
    ge_test_player player;
    leave(player, r.asked);
    game->run();
    EXPECT_EQ(player.done().size(), r.asked ? 5u : 4u) << ::testing::PrintToString(player.done());
    ge_zerlan::deleteinstance();
  }
}

// A profile file that cannot be read is set aside at start-up, before the
// engine runs and before any locale is loaded: the player is told in a
// one-button notice after the logos, in the host's language, and the
// language is then asked as for a first start.
TEST_F(ge_zerlan_run, a_damaged_profile_set_aside_is_told_in_a_notice_after_the_logos) {
  const std::string file = std::string(qx_driver_getsavefolder()) + "/morvatin_zerlan.sav";
  saverecord(1, 0, GE_LANGUAGE_FR);
  std::vector<uint8_t> damaged = qx_test_readfile(file);
  damaged[20] ^= 0x10;
  qx_test_writefile(file, damaged);
  ge_game::getinstance();
  ge_test_player player;
  int32_t form = -1;
  bool onebutton = false;
  std::u16string shown = u"(no box)";
  leave(player, true, nullptr, [&] {
    // Clicked once its button has slid in to its place.
    const auto arrived = [] {
      const ge_messagebox* box = ge_messagebox::peekinstance();
      const ge_button* b = box ? box->getfirstbutton() : nullptr;
      return b && b->getposition().x == ge_zerlan_scalex(416) && b->getposition().y == ge_zerlan_scaley(540);
    };
    player.add("notice", arrived, [&] {
      ge_messagebox* box = ge_messagebox::peekinstance();
      form = box->getform();
      onebutton = box->getfirstbutton() && !box->getsecondbutton();
      const char16_t* t = ge_subtitle_gettext(ge_subtitle_find(GE_ZERLAN_SETASIDE));
      shown = t ? t : u"";
      player.clickbutton(box->getfirstbutton());
    });
  });
  ::testing::internal::CaptureStderr();
  ge_zerlan::getinstance()->run();
  const std::string terminal = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(player.done().size(), 6u) << ::testing::PrintToString(player.done());
  EXPECT_EQ(form, GE_MESSAGEBOX_NOTICE);
  EXPECT_TRUE(onebutton);
  const std::u16string expected =
      qx_test_readgametexts(ge_game::languagecode(ge_game::hostlanguage())).texts[GE_ZERLAN_SETASIDE];
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(shown, expected);
  EXPECT_NE(terminal.find(file + ".damaged"), std::string::npos) << terminal;
  EXPECT_EQ(qx_test_readfile(file + ".damaged"), damaged);
}

TEST_F(ge_zerlan_run, singletons_made_earlier_are_kept_and_deleted_at_the_end) {
  ge_level* early = ge_level::getinstance();
  early->buildtable();
  early->setdone(1);
  ge_game::getinstance();
  // The maze the flow keeps between its runs, holding a picture.
  ge_minigamelabyrinthe::getinstance()->setsprite("bitmaps/n08_mg02_fe01b.lmd");
  ge_test_player player;
  leave(player, true);
  ge_zerlan::getinstance()->run();
  EXPECT_EQ(player.done().size(), 5u);
  EXPECT_EQ(ge_level::peekinstance(), nullptr);
  EXPECT_EQ(ge_minigamelabyrinthe::peekinstance(), nullptr);
}

// The program entry on its own driver: the command line as the driver and
// system services see it, and a clean end; on the headless driver without
// an input recording there is nothing to play, which the status says.
TEST(ge_zerlan_entry, command_line_blanks_become_commas) {
  qx_test_folder folder;
  setenv("XDG_DATA_HOME", folder.folder.c_str(), 1);
  struct row {
    const char* line;
    const char* converted;
  } rows[] = {
      {"x  y", "x,,y"},
      {"", ""},
      {"a \"b c\"", "a,\"b,c\""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(ge_zerlan_main(r.line), 1);
    EXPECT_STREQ(qx_sys_getcommandline(), r.converted);
    EXPECT_EQ(ge_zerlan::peekinstance(), nullptr);
    EXPECT_EQ(ge_gameengine::peekinstance(), nullptr);
    ASSERT_EQ(chdir(folder.folder.c_str()), 0);
  }
  // A line longer than the text is cut at 511 characters.
  std::string longline(600, 'w');
  EXPECT_EQ(ge_zerlan_main(longline.c_str()), 1);
  EXPECT_EQ(std::string(qx_sys_getcommandline()), std::string(511, 'w'));
  ASSERT_EQ(chdir(folder.folder.c_str()), 0);
  unsetenv("XDG_DATA_HOME");
}

// A second copy of the game on the same save folder stays out with one
// line and a failure status, so it never writes over the first one's
// profiles; the lock is the first copy's only while it runs.
TEST(ge_zerlan_entry, a_second_copy_stays_out_while_the_first_holds_the_save_folder) {
  qx_test_folder folder;
  setenv("XDG_DATA_HOME", folder.folder.c_str(), 1);
  const std::string saves = qx_driver_getsavefolder();
  // The first copy, as another open of the lock file (the lock belongs to
  // the open file, so it keeps this process out just as another one).
  ASSERT_EQ(mkdir(saves.c_str(), 0700), 0);
  const std::string lockfile = saves + "/morvatin.lock";
  int first = open(lockfile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(first, 0);
  ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
  // Something to play (a recording), else nothing would be locked at all.
  const std::string recording = folder.folder + "/play.txt";
  {
    std::FILE* f = std::fopen(recording.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("500 close\n", f);
    std::fclose(f);
  }
  setenv("QX_INPUT_REPLAY", recording.c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ge_zerlan_main(""), 1);
  std::string told = testing::internal::GetCapturedStderr();
  unsetenv("QX_INPUT_REPLAY");
  EXPECT_NE(told.find("zerlan: another copy of the game is running with the save folder " + saves +
                      "; only one may run at a time\n"),
            std::string::npos)
      << told;
  ASSERT_EQ(chdir(folder.folder.c_str()), 0);
  close(first);
  // With the first copy gone the game starts (here, without the recording,
  // to say that it has nothing to play, which ends it with 1 too), and lets
  // the lock go when it ends.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ge_zerlan_main(""), 1);
  told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("nothing to play"), std::string::npos) << told;
  EXPECT_EQ(told.find("another copy"), std::string::npos) << told;
  ASSERT_EQ(chdir(folder.folder.c_str()), 0);
  int after = open(lockfile.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(after, 0);
  EXPECT_EQ(flock(after, LOCK_EX | LOCK_NB), 0);
  close(after);
  unsetenv("XDG_DATA_HOME");
}

// A word on the game's command line that names no file the game could
// open is told with why, and the run ends with 1 before the save folder is
// made (that a file that can be read is left to the game, which plays, the
// program's own test shows: a played recording's close ends the process).
TEST(ge_zerlan_entry, a_named_file_that_cannot_be_opened_is_told_and_ends_the_run) {
  qx_test_folder folder;
  setenv("XDG_DATA_HOME", folder.folder.c_str(), 1);
  ASSERT_EQ(chdir(folder.folder.c_str()), 0);
  ASSERT_EQ(mkdir((folder.folder + "/scripts").c_str(), 0700), 0);
  {
    std::FILE* f = std::fopen((folder.folder + "/play.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("500 close\n", f);
    std::fclose(f);
  }
  setenv("QX_INPUT_REPLAY", (folder.folder + "/play.txt").c_str(), 1);
  struct row {
    const char* line;
    const char* said;
  } rows[] = {
      {"missing.kes", "zerlan: missing.kes cannot be opened: no such file"},
      {"scripts x", "zerlan: scripts cannot be opened: a folder, not a file"},
      {"  --bogus", "zerlan: unknown option: --bogus"},
  };
  const std::string saves = qx_driver_getsavefolder();
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ge_zerlan_main(r.line), 1);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find(r.said), std::string::npos) << told;
    EXPECT_NE(access(saves.c_str(), F_OK), 0) << "the save folder made";
    ASSERT_EQ(chdir(folder.folder.c_str()), 0);
  }
  unsetenv("QX_INPUT_REPLAY");
  unsetenv("XDG_DATA_HOME");
}

// The usage: the game first, the console's ways of starting marked as the
// console's, the editor mode's after them, then the commands as the
// console's help gives them.
TEST(ge_zerlan_entry, the_usage_tells_the_game_apart_from_the_console) {
  qx_kestools_setprogramname("/usr/games/mygame");
  std::vector<std::string> lines;
  for (int32_t i = 0; i < ge_zerlan_getusagecount(); ++i) lines.push_back(ge_zerlan_getusageline(i));
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[2].rfind("Usage 0: mygame -> Play the game", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "Usage 1: QX_DRIVER=console mygame -> Enter interactive mode.");
  EXPECT_EQ(lines[4], "Usage 2: QX_DRIVER=console mygame filename.kes -> Execute a Kes file.");
  EXPECT_EQ(lines[5], "Usage 3: QX_DRIVER=console mygame command -> Execute a command.");
  EXPECT_EQ(lines[6], "Usage 4: mygame --editor -> Open the editor mode in a window (runs editor.kes beside the "
                      "program).");
  EXPECT_EQ(static_cast<int32_t>(lines.size()), qx_kestools_gethelpcount() + 2);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "help -> This help."), lines.end());
  EXPECT_EQ(ge_zerlan_getusageline(-1), "");
  EXPECT_EQ(ge_zerlan_getusageline(static_cast<int32_t>(lines.size())), "");
  qx_kestools_setprogramname("compil");
}

}  // namespace

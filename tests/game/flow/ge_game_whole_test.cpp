// The whole game played headless by one scripted player through the real
// flow, from a fresh save folder: the logos, the language, a new profile
// with a drawn signature, "startgame", the opening, every level by its best
// run with the score screens between them, the prologue, the world map and
// the briefings, the finale and its credits, the main menu. Checked: the
// score screens' totals in order, the save file on disk read back by the
// profile loader and by a reader of its bytes of its own, nothing reported
// not found; then a second "startgame" playing only the ending, and on the
// finished game's map every country's travel button refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ge_audio.hpp"
#include "ge_clickhint.hpp"
#include "ge_credits.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_interface_score.hpp"
#include "ge_interfacedata.hpp"
#include "ge_interfaceearth.hpp"
#include "ge_level.hpp"
#include "ge_menu.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_messagebox.hpp"
#include "ge_mouse.hpp"
#include "ge_profil.hpp"
#include "ge_tresor.hpp"
#include "ge_test_dossier.h"
#include "ge_test_gameobjects.h"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_test_player.h"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_filevirtual.h"
#include "qx_mem.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_game.h"
#include "qx_lowdriver_headless.h"
#include "qx_winbox.h"

#include <unistd.h>

namespace {

// What the save file's first slot holds, read from its bytes: score and
// level bits little-endian at 0 and 2, the held items from 149 (255 for an
// empty place), the story byte at 159.
struct wholeslot {
  int32_t score = -1, levelbits = -1, story = -1;
  std::vector<int32_t> items;
};

wholeslot wholereadslot(const std::vector<uint8_t>& bytes) {
  wholeslot s;
  if (bytes.size() < 160) return s;
  s.score = bytes[0] | bytes[1] << 8;
  s.levelbits = bytes[2] | bytes[3] << 8;
  for (size_t i = 149; i < 156; ++i)
    if (bytes[i] != 255) s.items.push_back(bytes[i]);
  std::sort(s.items.begin(), s.items.end());
  s.story = bytes[159];
  return s;
}

// Every file the game wrote under the folder.
std::vector<std::filesystem::path> wholefiles(const std::string& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    // The save folder's lock file, which every record write takes, holds no record.
    if (e.is_regular_file() && e.path().filename() != "morvatin.lock") found.push_back(e.path());
  return found;
}

class ge_game_whole : public qx_test_game {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", folder.folder.c_str(), 1);
    qx_test_game::SetUp();
    qx_sys_initrandom(50);
    qx_winbox_consolinstall();
    archive = qx_filevirtual_insert(qx_test_gamedataarchive().c_str(), 0);
    ASSERT_NE(archive, nullptr);
    std::tie(game, flow) = ge_test_makegameobjects();
    engine()->addmodule(&probe);
    probe.setgroup(0x7FFFFFFF);
    player = std::make_unique<ge_test_levelplayer>();
  }
  void TearDown() override {
    ge_clickhint_setobserver(nullptr);
    player.reset();
    ge_test_player::stretch = 1;
    ge_game_callscene = 0;
    ge_game_storypart = 0;
    ge_game_quitallowed = 0;
    engine()->removemodule(&probe);
    ge_credits::deleteinstance();
    // The maze of level 8 is kept after its play, as the level tests find.
    ge_minigamelabyrinthe::deleteinstance();
    // So are level 10's prints and climbing.
    ge_minigame_estampes::deleteinstance();
    ge_minigame_escalade::deleteinstance();
    ge_test_deletegameobjects();
    qx_filevirtual_delete(archive);
    qx_winbox_consoluninstall();
    qx_test_game::TearDown();
    unsetenv("XDG_DATA_HOME");
  }

  static bool boxready() {
    ge_messagebox* b = ge_messagebox::peekinstance();
    return b && ge_test_player::settled(b->getfirstbutton()) && ge_test_player::settled(b->getsecondbutton());
  }

  // The front end from the logos to "startgame": the language, a new
  // profile in the first slot with a stroke drawn as its signature.
  void frontend() {
    ge_test_player& p = player->raw();
    p.add("first logo", ge_test_player::after(3), [&p] { p.click(20, 20); });
    p.add("second logo", ge_test_player::after(3), [&p] { p.click(20, 20); });
    p.add("francais", ge_test_player::listed("pages/langue.pge"),
          [&p] { p.clickzone("pages/langue.pge", "francais"); });
    p.add("firstprofil", ge_test_player::listed("pages/chooseprofile.pge"),
          [&p] { p.clickzone("pages/chooseprofile.pge", "firstprofil"); });
    auto pen = std::make_shared<std::array<int32_t, 3>>();
    p.add("pen down", ge_test_player::listed("pages/newprofile.pge"), [&p, pen] {
      auto& [x, y, width] = *pen;
      ASSERT_TRUE(ge_test_player::zonecentre("pages/newprofile.pge", "namedraw", &x, &y, &width));
      p.press(x - width / 3, y);
    });
    for (int32_t step = 1; step <= 6; ++step)
      p.add("stroke", ge_test_player::after(1), [&p, pen, step] {
        const auto& [x, y, width] = *pen;
        p.moveto(x - width / 3 + 2 * width / 3 * step / 6, y);
      });
    p.add("pen up", ge_test_player::after(1), [&p] { p.letgo(); });
    p.add("ok", ge_test_player::after(5), [&p] { p.clickzone("pages/newprofile.pge", "ok"); });
    p.add("title", ge_test_player::listed("ge_titlescreen", 10), [&p] { p.click(20, 20); });
    startgame();
  }
  void startgame() {
    ge_test_player& p = player->raw();
    p.add("startgame", ge_test_player::listed("pages/mainmenu.pge"),
          [&p] { p.clickzone("pages/mainmenu.pge", "startgame"); });
  }
  // A level's score screen, its total kept, closed by its arrow.
  void score() {
    ge_test_player& p = player->raw();
    p.add(
        "score",
        player->through([] {
          ge_interface_score* s = ge_interface_score::peekinstance();
          return s && s->isshown() && !ge_interface_score::isanimating() && s->getbutton();
        }),
        [this, &p] {
          totals.push_back(game->getcurrentprofile()->score);
          p.clickbutton(ge_interface_score::peekinstance()->getbutton());
        });
  }
  // On the world map, shown a while: the country's marker clicked until
  // the country is selected.
  void selectcountry(int32_t level) {
    ge_test_player& p = player->raw();
    p.add("select " + std::to_string(level), ge_test_player::listed("earth", 40), [] {});
    // The globe turns while left alone: the marker is clicked once it has
    // come round where it takes the click, again until the country is
    // selected.
    auto pace = std::make_shared<int32_t>(0);
    p.add(
        "selected " + std::to_string(level),
        [&p, level, pace] {
          if (ge_interfaceearth::getselectedlevel() == level) return true;
          if (++*pace % (10 * ge_test_player::stretch)) return false;
          ge_interfaceearth* earth = ge_interfaceearth::peekinstance();
          ge_levellist* list = ge_level::getinstance()->getreachablelevels();
          for (int32_t i = 0; earth && i < list->getnbcell(); ++i)
            if ((*list->get(i))->number == level) {
              // Clicked only where the globe's disc takes it (its top-left
              // point inside): clicks elsewhere would keep the globe still.
              const ge_button* m = earth->getmarker(i);
              const int32_t dx = m->getposition().x - 512, dy = m->getposition().y - 384;
              if (dx * dx + dy * dy < 360 * 360)
                p.click(m->getposition().x + m->getsize().x / 2, m->getposition().y + m->getsize().y / 2);
              // The finale's country may be listed twice: one click.
              break;
            }
          return false;
        },
        [] {});
  }
  // The finished game's map: every country selected in turn, its travel
  // button clicked, and the map still shown.
  void everytravelrefused() {
    ge_test_player& p = player->raw();
    for (int32_t level = 2; level <= 12; ++level) {
      selectcountry(level);
      p.add("travel " + std::to_string(level) + " refused", ge_test_player::listed("earth", 4), [&p] {
        const ge_button* b = ge_interfaceearth::peekinstance()->gettravelbutton();
        p.click(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
      });
      p.add("still on the map", ge_test_player::after(20), [level] {
        EXPECT_NE(ge_gameengine::getinstance()->findmodule("earth"), nullptr) << level;
        EXPECT_EQ(ge_interfacedata::peekinstance(), nullptr) << level;
      });
    }
  }
  // On the world map: the level's country selected, travel, its briefing
  // gone on from.
  void travelto(int32_t level) {
    ge_test_player& p = player->raw();
    const std::string name = "travel " + std::to_string(level);
    selectcountry(level);
    p.add(name, ge_test_player::listed("earth", 4), [&p] {
      const ge_button* b = ge_interfaceearth::peekinstance()->gettravelbutton();
      p.click(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
    });
    ge_test_leavedossier(p, "briefing " + std::to_string(level), true, false, &briefings);
  }
  // From the map: the game quit, the profile page left by its quit button.
  void leave() {
    ge_test_player& p = player->raw();
    p.add("quit on the map", ge_test_player::listed("earth", 4), [] { ge_gameengine::getinstance()->quit(); });
    p.add("quit", ge_test_player::listed("pages/chooseprofile.pge"), [this, &p] {
      linesbeforeleaving = ge_test_consolelog::lines().size();
      p.clickbutton(ge_loadprofil::getinstance()->getquitbutton());
    });
    p.add("leave the game", boxready, [&p] { p.clickbutton(ge_messagebox::peekinstance()->getfirstbutton()); });
  }

  // The steps from the logos to the end of the finale. Played by the
  // program's rules (the clock moved by the driver alone, the player acting
  // only by input), the rocks of the climbing fall as the game draws them.
  void wholegame(bool asprogram) {
    ge_test_levelplayer& p = *player;
    frontend();
    ge_test_levelwalk01(p);
    score();
    travelto(2);
    ge_test_levelwalk02(p, &calls);
    score();
    travelto(3);
    ge_test_levelwalk03(p, &calllines);
    score();
    travelto(4);
    ge_test_levelwalk04(p);
    score();
    // Levels 2 to 4 done: the prologue before the map.
    ge_test_levelwalk05prologue(p);
    score();
    travelto(5);
    ge_test_levelwalk05(p);
    score();
    travelto(6);
    ge_test_levelwalk06(p, &calllines);
    score();
    travelto(7);
    ge_test_levelwalk07(p, &calllines);
    score();
    travelto(8);
    ge_test_levelwalk08(p);
    score();
    travelto(9);
    ge_test_levelwalk09(p, &phonescene);
    score();
    travelto(10);
    // The climbing's rocks fall at random: the draw of the level's own test,
    // where the climber is never hit.
    if (!asprogram) p.raw().add("the rocks' draw", [] { return true; }, [] { qx_sys_initrandom(7); });
    ge_test_levelwalk10(p, japonclimb);
    score();
    travelto(11);
    ge_test_levelwalk11(p, &calls);
    score();
    // The finale: no score screen after it; the game goes back to the menus.
    travelto(12);
    ge_test_levelwalk12(p, &finalecalls, &calllines, &sawcredits);
  }
  // The checks of the game played to the end of the finale.
  void expectplayed() {
    // The score screens' totals, after levels 1 to 4, the prologue and
    // levels 5 to 11.
    EXPECT_EQ(totals, (std::vector<int32_t>{500, 1500, 1800, 2300, 2800, 3800, 4300, 5100, 5900, 5900, 6900, 7700}));
    EXPECT_TRUE(sawcredits);
    EXPECT_EQ(finalecalls, 1);
  }
  // The finished game as the save file holds it, read by the test's own
  // reader.
  static void expectfinished(const std::vector<uint8_t>& bytes) {
    const wholeslot disk = wholereadslot(bytes);
    EXPECT_EQ(disk.story, 25);
    EXPECT_EQ(disk.score, 8000);
    EXPECT_EQ(disk.levelbits, 0x0FFF);
    EXPECT_EQ(disk.items, (std::vector<int32_t>{10, 22, 27}));
  }

  // The save record's bytes: the one file the game wrote under the
  // folder, a packed record, taken out of its envelope by the driver.
  std::vector<uint8_t> savedbytes() {
    std::vector<std::filesystem::path> files = wholefiles(folder.folder);
    EXPECT_EQ(files.size(), 1u);
    if (files.empty()) return {};
    std::ifstream in(files.front(), std::ios::binary);
    const std::string head(4, '\0');
    std::string magic = head;
    in.read(magic.data(), 4);
    EXPECT_EQ(magic, "SAVE") << files.front();
    void* block = nullptr;
    int32_t size = 0;
    EXPECT_EQ(qx_driver_memorycardload(GE_ZERLAN_SAVENAME, &block, &size), 1);
    if (!block) return {};
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    qx_mem_dealloc(block, "tests/game/ge_game_whole_test", __LINE__);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(GE_PROFILE_SIZE));
    return bytes;
  }

  qx_test_folder folder;
  qx_tfilevirtual* archive = nullptr;
  ge_zerlan* game = nullptr;
  ge_game* flow = nullptr;
  ge_test_frameprobe probe;
  std::unique_ptr<ge_test_levelplayer> player;
  std::vector<int32_t> totals;
  std::vector<std::string> briefings;
  size_t linesbeforeleaving = 0;
  std::vector<int32_t> calls;
  int32_t calllines = 0, phonescene = 0, finalecalls = 0;
  bool sawcredits = false;
};

// Every click hint the game draws, with the text boxes of its screen.
std::vector<ge_clickhintlayout>& wholehints() {
  static std::vector<ge_clickhintlayout> hints;
  return hints;
}

void wholehint(const ge_clickhintlayout& layout) { wholehints().push_back(layout); }

// The layout of every screen that waited for a click in the whole game:
// the hint on the screen and clear of every text box drawn on it.
void expectclearhints() {
  const std::vector<ge_clickhintlayout>& hints = wholehints();
  size_t besidetext = 0;
  for (size_t n = 0; n < hints.size(); ++n) {
    const ge_clickhintlayout& h = hints[n];
    const ge_textbox& b = h.band;
    SCOPED_TRACE("hint " + std::to_string(n) + " at " + std::to_string(b.x) + "," + std::to_string(b.y));
    EXPECT_EQ(h.crowded, 0);
    EXPECT_GE(b.x, 0);
    EXPECT_GE(b.y, 0);
    EXPECT_LE(b.x + b.w, qx_screen_getsizex());
    EXPECT_LE(b.y + b.h, qx_screen_getsizey());
    for (int32_t i = 0; i < h.count; ++i) {
      const ge_textbox& t = h.boxes[i];
      EXPECT_EQ(ge_textboxes_overlap(b, t), 0) << "text box " << t.x << "," << t.y << " " << t.w << "x" << t.h;
    }
    if (h.count > 0) ++besidetext;
  }
  // The story's captions, dialogue lines and cards wait with their words on
  // the screen: most hints stand beside text.
  EXPECT_GT(hints.size(), 200u);
  EXPECT_GT(besidetext, hints.size() / 2);
}

}  // namespace

TEST_F(ge_game_whole, the_game_from_a_new_profile_to_the_finale) {
  ge_test_levelplayer& p = *player;
  wholehints().clear();
  ge_clickhint_setobserver(wholehint);
  wholegame(false);
  // The profile page, where the finished game was saved.
  std::vector<uint8_t> afterfinale;
  p.raw().add("firstprofil again", ge_test_player::listed("pages/chooseprofile.pge"), [&] {
    afterfinale = savedbytes();
    p.raw().clickzone("pages/chooseprofile.pge", "firstprofil");
  });
  p.raw().add("title again", ge_test_player::listed("ge_titlescreen", 10), [&p] { p.raw().click(20, 20); });
  // "startgame" again: the ending alone, then its credits.
  startgame();
  auto sceneseen = std::make_shared<bool>(false);
  p.until("the ending's credits", [sceneseen] {
    if (ge_test_player::findpage(kUsaoffice)) *sceneseen = true;
    return ge_credits::peekinstance() != nullptr;
  });
  bool sawcreditsagain = false;
  usacredits(p, &sawcreditsagain);
  everytravelrefused();
  leave();

  ge_test_consolelog log;
  flow->mainloop();
  ge_clickhint_setobserver(nullptr);
  const std::vector<std::string> missing = ge_test_consolelog::missing();

  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  expectplayed();
  expectclearhints();
  EXPECT_TRUE(sawcreditsagain);
  EXPECT_FALSE(*sceneseen) << "the finished game shows only its ending";
  EXPECT_EQ(missing, std::vector<std::string>{});
  // From the logos to the profile page where the player leaves (its box
  // asks the absent item bar to hide), nothing the game asked for was
  // missing: no file, text or module not found.
  std::vector<std::string> notfound;
  const std::vector<std::string>& printed = ge_test_consolelog::lines();
  for (size_t i = 0; i < linesbeforeleaving && i < printed.size(); ++i)
    if (printed[i].find("not found") != std::string::npos)
      notfound.push_back(printed[i] + " " + (i + 1 < printed.size() ? printed[i + 1] : ""));
  EXPECT_EQ(notfound, std::vector<std::string>{});

  // On disk, read by the test's own reader: the finished game, unchanged by
  // the ending played again.
  const std::vector<uint8_t> bytes = savedbytes();
  EXPECT_EQ(bytes, afterfinale);
  expectfinished(bytes);
  // And through the profile loader.
  ge_zerlan saved;
  ge_profiles_reset(saved.getprofiles());
  saved.loadprofiles();
  const ge_profileslot& slot = saved.getprofiles()->slot[0];
  EXPECT_EQ(slot.story, 25);
  EXPECT_EQ(slot.score, 8000);
  EXPECT_EQ(slot.levelbits, 0x0FFF);
  std::vector<int32_t> items;
  for (uint8_t id : slot.items)
    if (id != GE_PROFILE_NOITEM) items.push_back(id);
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<int32_t>{10, 22, 27}));
  EXPECT_EQ(slot.used, 1);
  EXPECT_EQ(slot.language, GE_LANGUAGE_FR);
}

namespace {

// The back end's polls (one at every input read of the driver), and where
// the player's steps were taken: for each step, the poll that first saw it
// done, the frames presented since the recording began, and its name.
struct wholepolls {
  int32_t polls = 0;
  int32_t presented = 0;  // the surface's count when the recording began
  const ge_test_levelplayer* player = nullptr;
  size_t seen = 0;
  std::string steps;
};

void wholecountpoll(void* context) {
  auto* w = static_cast<wholepolls*>(context);
  ++w->polls;
  const std::vector<std::string>& done = w->player->done();
  for (; w->seen < done.size(); ++w->seen)
    w->steps += std::to_string(w->polls) + " " +
                std::to_string(qx_lowdriver_headless_getsurface()->presented - w->presented) + " " + done[w->seen] +
                "\n";
}

}  // namespace

// The whole game played by the program's rules and recorded in the
// program's input recording format: from the frame where the program's
// game loop starts (the frame timer just started, the random generator as
// a fresh process has it, the virtual clock where the program's stands),
// the pointer put in the top left corner, then the player's every move,
// press and key; a close ends it on the profile page after the finale. With
// QX_WHOLE_GAME_OUTPUT naming a folder, the recording ("whole.txt") and the
// save file are kept there for the program to replay and be compared with,
// with the player's steps ("steps.txt": poll, frames presented and name of
// each), which tell where each country's scenes are.
TEST_F(ge_game_whole, the_whole_game_recorded_by_the_program_rules) {
  player.reset();
  player = std::make_unique<ge_test_levelplayer>(false);
  ge_test_player::stretch = 3;
  ge_test_levelplayer& p = *player;
  const char* keep = std::getenv("QX_WHOLE_GAME_OUTPUT");
  const std::string recording = keep && keep[0] ? std::string(keep) + "/whole.txt"
                                                : (std::filesystem::temp_directory_path() /
                                                   ("ge_game_whole-" + std::to_string(getpid()) + ".txt"))
                                                      .string();
  wholegame(true);
  wholepolls counted;
  counted.player = &p;
  int32_t& polls = counted.polls;
  int32_t closeframe = -1;
  std::vector<uint8_t> afterfinale;
  p.raw().add("close on the profile page", ge_test_player::listed("pages/chooseprofile.pge"), [&] {
    afterfinale = savedbytes();
    // The program ends at the close: the next input read takes it.
    qx_driver_recordinput(nullptr);
    closeframe = polls;
    const qx_tinputevent close = {QX_INPUT_CLOSE, 0, 0, 0};
    char text[80];
    qx_driver_formatevent(closeframe, &close, text);
    std::ofstream(recording, std::ios::app) << text << "\n";
    p.raw().clickbutton(ge_loadprofil::getinstance()->getquitbutton());
  });
  p.raw().add("leave the game", boxready, [&p] { p.raw().clickbutton(ge_messagebox::peekinstance()->getfirstbutton()); });

  // As the program starts its game loop: the frame timer started anew at a
  // clock of the program's (it has not moved before), the generator as a
  // fresh process has it. The program's clock starts at 0: the harness's
  // is put on a time that draws the same from the fast timer and mixes the
  // same sound frames.
  qx_driver_resettimer();
  const int64_t now = qx_lowdriver_headless_getclock();
  qx_test_game::advance(static_cast<int32_t>((160 - now % 160) % 160));
  qx_driver_settimer();
  qx_sys_initrandom(0);
  // A feeder of input stands behind the back end, as a replay with events
  // left stands behind the program's.
  qx_lowdriver_headless_setpollobserver(wholecountpoll, &counted);
  ASSERT_EQ(qx_driver_recordinput(recording.c_str()), 0);
  counted.presented = qx_lowdriver_headless_getsurface()->presented;
  counted.seen = p.done().size();
  qx_lowdriver_headless_push(QX_INPUT_MOTION, -4000, -4000);
  flow->mainloop();
  qx_driver_recordinput(nullptr);
  qx_lowdriver_headless_setpollobserver(nullptr, nullptr);

  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  expectplayed();
  expectfinished(afterfinale);
  // The recording: every line an event the driver reads back, frames in
  // order, the pointer's corner first and the close last.
  std::ifstream in(recording);
  std::string line, first, last;
  int32_t previous = 0;
  while (std::getline(in, line)) {
    int32_t frame = -1;
    qx_tinputevent e{};
    const int32_t r = qx_driver_parseevent(line.c_str(), &frame, &e);
    ASSERT_GE(r, 0) << line;
    if (r == 0) continue;
    EXPECT_GE(frame, previous) << line;
    previous = frame;
    if (first.empty()) first = line;
    last = line;
  }
  EXPECT_EQ(first, "0 motion -4000 -4000 0");
  EXPECT_EQ(last, std::to_string(closeframe) + " close 0 0 0");
  if (keep && keep[0]) {
    std::vector<std::filesystem::path> files = wholefiles(folder.folder);
    ASSERT_EQ(files.size(), 1u);
    std::filesystem::copy_file(files.front(), std::string(keep) + "/" + files.front().filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(std::string(keep) + "/steps.txt") << counted.steps;
  } else {
    std::filesystem::remove(recording);
  }
}

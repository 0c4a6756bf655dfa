// The labyrinth played through the real input path: the button held down
// with the mouse on each corner of a route of the data set's maze (the
// route its check proves walkable) until the pointer gets there, under the
// virtual clock; the idle clock that loses; the level-8 maze of the flow's
// launcher, whose order of steps a stand-in item bar traces; the maze's
// rules on small masks of its own.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_game.hpp"
#include "ge_level.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_minigamehint.hpp"
#include "ge_gamedoubles.hpp"
#include "ge_test_minigame.h"
#include "qx_bitmap.h"
#include "qx_lowdriver_headless.h"
#include "qx_winbox.h"

namespace {

class ge_minigame_labyrinthe_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_gamedoubles_set(nullptr);
    ge_minigamelabyrinthe::deleteinstance();
    ge_game::deleteinstance();
    ge_cursor_global::deleteinstance();
    ge_level::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};

struct labypoint {
  int32_t x, y;
};

// The corners of a route of the manifest ("route MAZE NAME X,Y ...").
std::vector<labypoint> labyroute(const std::string& maze, const std::string& name) {
  std::ifstream in(qx_test_gamedatamanifest());
  std::vector<labypoint> out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, m, n;
    words >> kind >> m >> n;
    if (kind != "route" || m != maze || n != name) continue;
    for (std::string p; words >> p;) {
      const size_t comma = p.find(',');
      out.push_back({std::stoi(p.substr(0, comma)), std::stoi(p.substr(comma + 1))});
    }
  }
  EXPECT_GE(out.size(), 2u) << "route " << maze << " " << name;
  return out;
}

// Holds the button with the mouse on each corner in turn until the
// pointer stands on it (or, near the exit, the maze is won and takes no
// more input).
void labyfollow(ge_test_gestures& g, const std::vector<labypoint>& route) {
  for (size_t i = 1; i < route.size(); ++i) {
    const labypoint p = route[i];
    if (i == 1) g.press(p.x, p.y);
    else g.move(p.x, p.y);
    g.until("corner", [p] {
      const ge_minigamelabyrinthe* m = ge_minigamelabyrinthe::peekinstance();
      return m && ((m->x == p.x && m->y == p.y) || m->winning == 1);
    });
  }
}

// The stand-in item bar: its module traces how it is suspended and
// resumed, with the cursor lock and its own flags at those moments.
class labyinventory : public ge_gameenginemodule {
 public:
  labyinventory() { setname("inventory"); }
  void suspend() override { trace.push_back("suspend " + state()); }
  void resume() override { trace.push_back("resume " + state()); }
  std::string state() const {
    return "lock " + std::to_string(ge_cursor::getinstance()->getlock()) + " shown " +
           std::to_string(getflagdisplay()) + " enabled " + std::to_string(getflagenabled());
  }
  std::vector<std::string> trace;
};

}  // namespace

TEST_F(ge_minigame_labyrinthe_f, level_2_followed_along_its_corridors_wins_2000_ms_after_the_exit) {
  ge_test_soundlog sounds;
  ge_test_gestures g("labyrinthe");
  g.shoot("first");
  const std::vector<labypoint> route = labyroute("n02", "win");
  ASSERT_EQ(route.front().x, 403);
  ASSERT_EQ(route.front().y, 25);
  labyfollow(g, route);
  int64_t exitclock = 0;
  g.until("exit reached", [&exitclock] {
    const ge_minigamelabyrinthe* m = ge_minigamelabyrinthe::peekinstance();
    if (!m || m->winning != 1) return false;
    exitclock = qx_lowdriver_headless_getclock();
    return true;
  });
  g.shoot("won");
  EXPECT_TRUE(ge_minigame_labyrinthe_play());
  EXPECT_EQ(g.left(), 0u);
  const int64_t end = qx_lowdriver_headless_getclock();
  // The end delay: 2000 ms of frame time after the frame that won (seen by
  // the script a frame or two later).
  EXPECT_GE(end - exitclock, 2000 - 2 * getframetime());
  EXPECT_LE(end - exitclock, 2000 + 2 * getframetime());
  EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 1);
  EXPECT_EQ(sounds.count("sounds/n00_sf06b.snd"), 0);
  EXPECT_EQ(ge_minigamelabyrinthe::peekinstance(), nullptr) << "the level-2 play deletes its maze";
  EXPECT_EQ(engine()->findmodule("labyrinthe"), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
}

TEST_F(ge_minigame_labyrinthe_f, left_idle_the_clock_runs_out_after_20_s) {
  ge_test_soundlog sounds;
  ge_test_gestures g("labyrinthe");
  const int64_t start = qx_lowdriver_headless_getclock();
  int32_t frames[3] = {-1, -1, -1};  // the clock picture at 3,333 / 3,334+ / 16,667+ ms
  g.until("clock", [&frames] {
    const ge_minigamelabyrinthe* m = ge_minigamelabyrinthe::peekinstance();
    if (!m) return false;
    const int32_t gone = 20000 - m->gettimeleft();
    if (gone <= 3333) frames[0] = m->getclockframe();
    else if (gone < 3400) frames[1] = m->getclockframe();
    else if (gone >= 16667) frames[2] = m->getclockframe();
    return false;
  });
  EXPECT_FALSE(ge_minigame_labyrinthe_play());
  EXPECT_EQ(sounds.count("sounds/n00_sf06b.snd"), 1);
  EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 0);
  const int64_t spent = qx_lowdriver_headless_getclock() - start;
  EXPECT_GE(spent, 20000);
  EXPECT_LE(spent, 20000 + 4 * getframetime());
  EXPECT_EQ(frames[0], 0);
  EXPECT_EQ(frames[1], 1);
  EXPECT_EQ(frames[2], 5);
}

// The flow's level-8 maze: its phone call, then the maze with the order of
// steps of every launcher (cursor locked before the level is pushed, the
// item bar hidden after; shown again, the cursor unlocked, then the level
// popped); the maze is kept for the next call.
TEST_F(ge_minigame_labyrinthe_f, level_8_launcher_wins_in_its_order_of_steps_and_keeps_the_maze) {
  ge_game* flow = ge_game::getinstance();
  labyinventory inventory;
  engine()->addmodule(&inventory);
  std::vector<std::string> calls;
  // The phone call before the maze: its one line read, then closed.
  auto phonecall = [&calls](ge_test_player& player) {
    player.add("phone", [] { return ge_cellular::peekinstance() != nullptr; },
               [&calls, &player] {
                 calls.push_back("phone " + std::to_string(ge_game_callscene) + " lock " +
                                 std::to_string(ge_cursor::getinstance()->getlock()) + " level " +
                                 std::to_string(ge_gameengine::getinstance()->getlevel()));
                 player.clickbutton(ge_cellular::peekinstance()->getclosebutton());
               });
  };
  ge_test_soundlog sounds;
  for (int32_t run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    inventory.trace.clear();
    calls.clear();
    ge_test_gestures g("labyrinthe", false, phonecall);
    bool hidden = false;
    g.act("item bar", [&hidden, &inventory] { hidden = !inventory.getflagdisplay() && !inventory.getflagenabled(); });
    labyfollow(g, labyroute("n08", "win"));
    // The stroke let go before the next run's call is closed.
    g.release();
    EXPECT_EQ(flow->playlabyrinthe(), 1);
    EXPECT_EQ(g.left(), 0u);
    EXPECT_TRUE(hidden) << "the item bar is hidden and disabled during the run";
    // The call runs at a modal level of its own and hides the item bar
    // for its time too.
    EXPECT_EQ(calls, std::vector<std::string>{"phone 11 lock 1 level 1"});
    EXPECT_EQ(ge_game_callscene, 11) << "a scene that keeps its number";
    EXPECT_EQ(inventory.trace,
              (std::vector<std::string>{"suspend lock 1 shown 1 enabled 1", "resume lock 1 shown 1 enabled 1",
                                        "suspend lock 1 shown 1 enabled 1", "resume lock 0 shown 1 enabled 1"}));
    EXPECT_NE(ge_minigamelabyrinthe::peekinstance(), nullptr) << "kept for a later call";
    EXPECT_EQ(engine()->findmodule("labyrinthe"), nullptr);
    EXPECT_EQ(engine()->getlevel(), 0);
  }
  EXPECT_EQ(sounds.count("sounds/n01_sf01.snd"), 2);
  EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 2);
  engine()->removemodule(&inventory);
}

// Quitting during the maze: the launcher still restores everything and
// returns 0.
TEST_F(ge_minigame_labyrinthe_f, quitting_during_the_level_8_maze_returns_0) {
  ge_game* flow = ge_game::getinstance();
  ge_test_gestures g("labyrinthe", false, ge_test_closephonecall);
  g.act("quit", [] { ge_gameengine::getinstance()->quit(); });
  EXPECT_EQ(flow->playlabyrinthe(), 0);
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  EXPECT_EQ(engine()->findmodule("labyrinthe"), nullptr);
  engine()->resetquit();
}

// The level-8 maze as a player meets it, in the dark: the exit's ring
// drawn where the exit is reached; what to do and the whole seconds left
// in bands between the corridors; the clock waits while the words are
// read (six seconds idle leave all 20) and runs from the first drag, the
// seconds counting down with it; a drag begun in the maze and let go over
// the way back at the top right goes on playing; a click on it, pressed and let go in one frame,
// leaves with the light where it stood (the launcher answers 2), and the
// next call plays it again, to its exit.
TEST_F(ge_minigame_labyrinthe_f, level_8_shows_its_exit_and_time_left_and_its_way_back_leaves_for_another_go) {
  ge_game* flow = ge_game::getinstance();
  // The bands' part of the screen, as one number.
  auto bands = [] {
    uint32_t h = 2166136261u;
    for (int32_t y = 80; y < 400; ++y)
      for (int32_t x = 240; x < 800; ++x) h = (h ^ shown(x, y)) * 16777619u;
    return h;
  };
  auto timeleft = [] {
    const ge_minigamelabyrinthe* m = ge_minigamelabyrinthe::peekinstance();
    return m ? m->gettimeleft() : -1;
  };
  ge_test_gestures g("labyrinthe", false, ge_test_closephonecall);
  g.move(100, 500);
  ge_vec2d exit(-1, -1);
  uint16_t ring = 0, dark = 0, band = 0;
  uint32_t words[3] = {};
  int32_t seconds[3] = {};
  int32_t reading = -1;
  g.until("first", [&] {
    if (timeleft() < 0) return false;
    exit = ge_minigamelabyrinthe::peekinstance()->getexit();
    ring = shown(900, 700);
    dark = shown(700, 560);
    band = shown(250, 86);
    words[0] = bands();
    seconds[0] = ge_minigamehint_seconds(timeleft());
    return true;
  });
  g.idle(6000 / getframetime());
  g.act("read", [&] { reading = timeleft(); });
  // Pressed on the light where it starts: the clock runs, the light stays.
  g.press(25, 130);
  g.until("still the same second", [&] {
    if (timeleft() > 19100) return false;
    words[1] = bands();
    seconds[1] = ge_minigamehint_seconds(timeleft());
    return true;
  });
  g.until("two seconds on", [&] {
    if (timeleft() > 17900) return false;
    words[2] = bands();
    seconds[2] = ge_minigamehint_seconds(timeleft());
    return true;
  });
  g.move(900, 60);
  g.release();
  g.idle(2);
  int32_t after = -1;
  ge_vec2d light(-1, -1);
  g.act("after the drag", [&] {
    const ge_minigamelabyrinthe* m = ge_minigamelabyrinthe::peekinstance();
    after = engine()->findmodule("labyrinthe") ? m->result : -1;
    light = ge_vec2d(m->x, m->y);
  });
  g.quickclick(900, 60);
  EXPECT_EQ(flow->playlabyrinthe(), 2);
  EXPECT_EQ(after, GE_MINIGAME_RUNNING) << "a drag let go over the way back does not leave";
  EXPECT_EQ(g.left(), 0u);
  EXPECT_EQ(exit.x, 900);
  EXPECT_EQ(exit.y, 700);
  EXPECT_LE(ge_test_distance565(ring, picturepixel("bitmaps/n08_mg02_fe06.lmd", 40, 40)), 4) << "the exit's ring";
  EXPECT_EQ(dark, 0) << "the maze stays dark";
  EXPECT_GE(band >> 11, 20) << "the words' band is light";
  EXPECT_EQ(seconds[0], 20);
  EXPECT_EQ(reading, 20000) << "the clock waits for the first drag";
  EXPECT_EQ(seconds[1], 20);
  EXPECT_EQ(seconds[2], 18);
  EXPECT_EQ(words[0], words[1]) << "the same second shows the same";
  EXPECT_NE(words[1], words[2]) << "the seconds left count down";
  ge_minigamelabyrinthe* maze = ge_minigamelabyrinthe::peekinstance();
  ASSERT_NE(maze, nullptr);
  EXPECT_EQ(maze->x, light.x) << "a click on the way back drags nothing";
  EXPECT_EQ(maze->y, light.y);
  EXPECT_EQ(engine()->findmodule("labyrinthe"), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  // Whole seconds, rounded up: never "0 s" while time is left.
  for (const auto& [ms, shownseconds] : {std::pair{20000, 20}, {19001, 20}, {19000, 19}, {1, 1}, {0, 0}, {-16, 0}})
    EXPECT_EQ(ge_minigamehint_seconds(ms), shownseconds) << ms;

  ge_test_gestures again("labyrinthe", false, ge_test_closephonecall);
  labyfollow(again, labyroute("n08", "win"));
  EXPECT_EQ(flow->playlabyrinthe(), 1) << "played again to its exit";
  EXPECT_EQ(again.left(), 0u);
}

// ---- The maze's rules on masks of its own, frame by frame ----

namespace {

// A 1024 x 768 mask, all walkable but the walls given (x, y, width,
// height), written into the test's folder; its path.
std::string labymask(const std::string& folder, std::initializer_list<std::array<int32_t, 4>> walls) {
  qx_tbitmap* b = qx_bitmap_create("labymask", 1024, 768, 16);
  EXPECT_NE(b, nullptr);
  qx_bitmap_drawbox(b, 0, 0, 1024, 768, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  for (const auto& w : walls) qx_bitmap_drawbox(b, w[0], w[1], w[2], w[3], 255, 0, 0, 0, 0, 255, 255, 255, 255);
  const std::string path = folder + "/labymask.lmd";
  EXPECT_EQ(qx_bitmap_save(b, path.c_str()), 0);
  qx_bitmap_free(b);
  return path;
}

// The maze listed and reset, the pointer at (x, y), without pictures.
ge_minigamelabyrinthe* labyrules(ge_gameengine* engine, int32_t x, int32_t y) {
  ge_minigamelabyrinthe* m = ge_minigamelabyrinthe::getinstance();
  engine->addmodule(m);
  m->reset();
  m->setstart(x, y);
  return m;
}

}  // namespace

// Dragged right into a wall one pixel thick the pointer stays before it;
// dragged left it lands beyond it, the pixel past the step being tried
// before the one behind it. In the open it moves at most 10 pixels an axis
// a frame, and only while the button is down.
TEST_F(ge_minigame_labyrinthe_f, the_drag_through_open_space_and_thin_walls) {
  struct row {
    int32_t from, to, frames, after;
    bool held;
  };
  const row rows[] = {
      {400, 430, 1, 410, true},   // 10 pixels in a frame
      {400, 430, 3, 419, true},   // stopped before the wall at 420
      {440, 400, 2, 419, true},   // passed beyond it to the left
      {440, 400, 3, 409, true},
      {400, 430, 3, 400, false},  // the button up: no move
  };
  const std::string mask = labymask(folder.folder, {{420, 0, 1, 768}});
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.from << " -> " << r.to);
    ge_minigamelabyrinthe* m = labyrules(engine(), r.from, 300);
    m->setwallmask(mask.c_str());
    if (r.held) press(r.to, 300);
    else moveto(r.to, 300);
    runframes(r.frames);
    EXPECT_EQ(m->x, r.after);
    EXPECT_EQ(m->y, 300);
    release(r.to, 300);
    runframes(1);
    ge_minigamelabyrinthe::deleteinstance();
  }
}

// Hotspots within reach below 100 units, each handed out once each time
// the pointer comes to it from another; the eleventh ignored, names cut at 9 characters; without a mask every pixel
// is walkable.
TEST_F(ge_minigame_labyrinthe_f, hotspots_are_reached_below_100_units_once_a_visit) {
  ge_minigamelabyrinthe* m = labyrules(engine(), 400, 300);
  m->addhotspot(500, 300, "vignette1long");
  m->addhotspot(200, 300, "vignette2");
  for (int32_t i = 0; i < 9; ++i) m->addhotspot(900, 700, "far");
  EXPECT_EQ(m->gethotspotcount(), 10);
  m->addhotspot(450, 300, "eleventh");
  EXPECT_EQ(m->getreachedhotspot(), nullptr) << "nothing before the pointer has moved";
  struct step {
    int32_t mouse;
    const char* handed;
  };
  const step steps[] = {
      {400, nullptr},      // 100 away: out of reach
      {401, "vignette1"},  // 99 away
      {405, nullptr},      // staying near hands nothing more
      {300, nullptr},      // away: nothing in reach
      {450, nullptr},      // back: the same hotspot is not handed again
      {210, "vignette2"},  // another one
      {450, "vignette1"},  // and back
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.mouse);
    press(s.mouse, 300);
    runframes(20);
    release(s.mouse, 300);
    runframes(1);
    const char* name = m->getreachedhotspot();
    if (s.handed) {
      EXPECT_STREQ(name, s.handed);
    }
    else EXPECT_EQ(name, nullptr);
  }
  // At 400 the pointer stood exactly 100 away: the move to 401 reached it.
  EXPECT_EQ(m->x, 450);
}

// The clock loses in the frame in which it runs out (a clock of no time in
// the first, showing its last picture); absent pictures are not drawn and
// say nothing.
TEST_F(ge_minigame_labyrinthe_f, the_clock_runs_out_and_absent_pictures) {
  struct row {
    int32_t seconds, frames;  // 16 ms frames: lost in the frame that passes the time
    int32_t shown;            // the clock picture before the first frame
  };
  const row rows[] = {{0, 1, 5}, {1, 63, 0}};
  qx_winbox_consolinstall();
  for (const row& r : rows) {
    SCOPED_TRACE(r.seconds);
    ge_test_soundlog sounds;
    ge_minigamelabyrinthe* m = labyrules(engine(), 400, 300);
    m->setwallmask("bitmaps/no_such_mask.lmd");
    m->setlightbitmap("bitmaps/no_such_light.lmd");
    m->setsprite("bitmaps/no_such_maze.lmd");
    m->settimer(r.seconds, 0, 640, "a.lmd", "b.lmd", "c.lmd", "d.lmd", "e.lmd", "f.lmd");
    const int32_t lines = qx_winbox_getconsolnbline();
    EXPECT_EQ(m->getclockframe(), r.shown);
    engine()->resetexit();
    if (r.frames > 1) {
      EXPECT_EQ(runframes(r.frames - 1), 0);
    }
    EXPECT_EQ(m->result, GE_MINIGAME_RUNNING);
    EXPECT_EQ(runframes(1), 1) << "lost in this frame";
    EXPECT_EQ(m->result, GE_MINIGAME_LOST);
    EXPECT_EQ(sounds.count("sounds/n00_sf06b.snd"), 1);
    EXPECT_EQ(qx_winbox_getconsolnbline(), lines);
    ge_minigamelabyrinthe::deleteinstance();
  }
  qx_winbox_consoluninstall();
}

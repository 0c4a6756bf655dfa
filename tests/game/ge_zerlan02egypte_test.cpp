// Level 2 played headless to its end through the real input path, as the
// flow starts it (story byte 3, travelling): the agent's answer, the
// vendor's question, the right photo found and handed over, the lake, the
// maze followed along its corridors (or lost to its clock first), the
// chest's close-up and the three hiding places, the take-and-place game,
// the calls heard; then the quit in the first scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_game.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_minigameprendredeplacer.hpp"
#include "ge_page.hpp"
#include "ge_test_level.h"
#include "ge_test_player.h"
#include "qx_test_files.h"

namespace {

constexpr char kLake[] = "pages/egypte01.pge";
constexpr char kPhotos[] = "pages/egypte01photo.pge";
constexpr char kChamber[] = "pages/egypte02.pge";
constexpr char kLock[] = "pages/egypte02portezoom.pge";

struct egyptepoint {
  int32_t x, y;
};

// The corners of the maze's winning route, as the manifest proves it
// walkable ("route n02 win X,Y ...").
std::vector<egyptepoint> egyptemazeroute() {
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
void egyptemazewin(ge_test_gestures& g) {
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
void egyptemazelose(ge_test_gestures& g) {
  g.until("lost", [] { return ge_minigamelabyrinthe::peekinstance() == nullptr; });
}

// The three objects carried to their places on the chest.
void egyptetakeandplace(ge_test_gestures& g) {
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
void egyptesecondspeaker(ge_test_levelplayer& p, int32_t line) {
  p.raw().add("second speaker", p.shown("ge_question", 30), [&p] { p.raw().click(1024 - 250 - 110, 200); });
  p.answer(line);
}

class ge_zerlan02egypte_f : public ge_test_levelfixture {
 protected:
  // The phone scenes heard, in order, and the player's script up to the
  // maze (the vendor first refusing, a wrong photo first).
  std::vector<int32_t> calls;

  void hearcall(ge_test_levelplayer& p) {
    p.raw().add("call", p.shown("ge_cellular", 1), [this] { calls.push_back(ge_game_callscene); });
    p.hangup();
  }

  void lakesite(ge_test_levelplayer& p) {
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
    hearcall(p);
  }

  void chamberandend(ge_test_levelplayer& p) {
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
      p.until("key in the bar", [this, item] {
        const std::vector<int32_t> held = items();
        return std::find(held.begin(), held.end(), item) != held.end();
      });
    }
    p.click(kChamber, "coffre");
    p.minigame("prendredeplacer", egyptetakeandplace);
    hearcall(p);
  }
};

}  // namespace

// The best run: the maze won at the first try (500) and the take-and-place
// game (500); the map kept, the four mails, the calls of the lake (9) and
// of the end (6).
TEST_F(ge_zerlan02egypte_f, played_to_its_end_it_scores_1000_and_keeps_the_map) {
  start(3);
  ge_test_levelplayer& p = play();
  lakesite(p);
  p.minigame("labyrinthe", egyptemazewin);
  chamberandend(p);
  run(2);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_EQ(story(), 4);
  EXPECT_EQ(gained(), 1000);
  EXPECT_EQ(items(), std::vector<int32_t>{4});
  EXPECT_EQ(mails(), 4);
  EXPECT_EQ(calls, (std::vector<int32_t>{9, 6}));
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_FALSE(engine()->isquit());
}

// Lost mazes lower the maze's points: 300 after one or two, 100 from the
// third; the take-and-place game still adds its 500. Each loss goes back to
// the site's music and on to the chamber's again.
TEST_F(ge_zerlan02egypte_f, lost_mazes_score_by_the_tries_lost) {
  struct lostcase {
    int32_t lost;
    int32_t gained;
  };
  const lostcase cases[] = {{1, 800}, {2, 800}, {3, 600}};
  for (const lostcase& c : cases) {
    SCOPED_TRACE(c.lost);
    calls.clear();
    ge_test_soundlog sounds;
    game->getcurrentprofile()->score = 0;
    start(3);
    ge_test_levelplayer& p = play();
    lakesite(p);
    for (int32_t i = 0; i < c.lost; ++i) p.minigame("labyrinthe", egyptemazelose);
    p.minigame("labyrinthe", egyptemazewin);
    chamberandend(p);
    run(2);
    EXPECT_EQ(p.left(), 0u);
    EXPECT_EQ(story(), 4);
    EXPECT_EQ(gained(), c.gained);
    EXPECT_EQ(sounds.count("sounds/n02_sab01.snd"), 2 + c.lost) << "the site's music: set-up, losses, end";
    EXPECT_EQ(sounds.count("sounds/n02_sab02.snd"), 1 + c.lost) << "the chamber's music: the lake, losses";
    EXPECT_TRUE(missing.empty()) << missing.front();
    afterlevel();
    if (ge_inventory* bar = ge_inventory::peekinstance()) bar->removeitem(4);
  }
}

// Quitting on the temple site ends the level there: the profile on disk
// keeps its story byte and no points are added.
TEST_F(ge_zerlan02egypte_f, a_quit_on_the_site_leaves_the_saved_story_byte) {
  start(3);
  ge_test_levelplayer& p = play();
  p.click(kLake, "dattier");
  p.quit(kLake);
  run(2);
  EXPECT_EQ(p.left(), 0u);
  EXPECT_TRUE(engine()->isquit());
  EXPECT_EQ(savedstory(), 3);
  EXPECT_EQ(ge_test_player::findpage(kLake), nullptr) << "the site unloaded";
  EXPECT_EQ(ge_test_player::findpage(kChamber), nullptr) << "the chamber never loaded";
  afterlevel();
  EXPECT_EQ(story(), 3);
  EXPECT_EQ(gained(), 0);
}

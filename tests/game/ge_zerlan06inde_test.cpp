// Level 6 played headless from the palace garden to the closing call
// through the real input path: the best run, the hide and seek's score
// bands, a quit in the garden, and a replay after a quit whose earlier
// misses no longer count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_minigamecachecache.hpp"
#include "ge_test_level.h"
#include "ge_zerlan06inde.hpp"
#include "qx_sys.h"

namespace {

constexpr char kIndiagarden[] = "pages/inde01.pge";
constexpr char kIndiaroom[] = "pages/inde02.pge";
constexpr char kIndiazoom[] = "pages/inde02princessezoom.pge";
constexpr char kIndiaten[] = "hhhhhhhhhh";

bool indiafigureshown() {
  ge_minigamecachecache* game = ge_minigamecachecache::peekinstance();
  return game && game->getstate() == 1;
}

// A press in the middle of the figure shown, kept on the screen.
void indiapressfigure(ge_test_player& player) {
  ge_minigamecachecache* game = ge_minigamecachecache::peekinstance();
  ASSERT_NE(game, nullptr);
  const qx_bitmap* b = game->getcurrentbitmap();
  ASSERT_NE(b, nullptr);
  const ge_vec2d& p = game->getplace(game->getcurrentplace()).position;
  const int32_t y = std::clamp(p.y - b->getsizey() / 2, std::max(1, p.y - b->getsizey() + 1), std::min(766, p.y - 1));
  player.press(p.x + b->getsizex() / 2, y);
}

// One play of hide and seek: 'h' finds the next figure, 'm' lets it hide.
void indiahideandseek(ge_test_levelplayer& p, const std::string& plays) {
  p.minigame("cachecache", [plays](ge_test_gestures& g) {
    for (char c : plays) {
      g.until("shown", indiafigureshown);
      if (c == 'h') {
        g.act("find", [&g] { indiapressfigure(g.raw()); });
        g.release();
      } else {
        g.until("hidden", [] { return !indiafigureshown(); });
      }
    }
  });
}

class ge_zerlan06inde_f : public ge_test_levelfixture {
 protected:
  void SetUp() override {
    ge_test_levelfixture::SetUp();
    qx_sys_initrandom(6);
    ge_minigamecachecache_misses = 0;
  }
  void TearDown() override {
    ge_minigamecachecache_misses = 0;
    ge_test_levelfixture::TearDown();
  }
  // The guard's right answer, the gate, the princess's close-up, her
  // question's first answer and her four replies, then back out.
  static void indiafirstvisit(ge_test_levelplayer& p) {
    p.click(kIndiagarden, "n06_de01_zc04");
    p.answer2(1, 0);
    p.answer(0);
    p.click(kIndiagarden, "n06_de01_zc03");
    p.click(kIndiazoom, "quit1");
    p.at(kIndiaroom, "room", [] { EXPECT_TRUE(saveframe(framepath("room"))); });
    p.click(kIndiaroom, "n06_de02_zc06");
    p.answer2(0, 0);
    for (int32_t i = 0; i < 4; ++i) p.answer(0);
    p.click(kIndiaroom, "n06_de02_zc05");
  }
  // The hide and seek, played as the plays say, one play each.
  static void indiaprincess(ge_test_levelplayer& p, const std::vector<std::string>& plays) {
    p.click(kIndiagarden, "n06_de01_zc05");
    for (const std::string& play : plays) indiahideandseek(p, play);
  }
  // The second visit: the wardrobe, the closing story and call.
  void indiaending(ge_test_levelplayer& p) {
    p.click(kIndiagarden, "n06_de01_zc03");
    p.click(kIndiaroom, "n06_de02_zc02");
    p.raw().add("closing call", p.through([] { return ge_cellular::peekinstance() != nullptr; }),
                [this] { calllines = ge_cellular::peekinstance()->getcount(); });
    p.hangup();
  }
  int32_t calllines = 0;
};

}  // namespace

TEST_F(ge_zerlan06inde_f, the_best_run_ends_with_story_byte_thirteen_and_five_hundred_points) {
  start(12);
  ge_test_levelplayer& p = play();
  // The two scenes as the player sees them, kept beside the test's output.
  p.at(kIndiagarden, "garden", [] { EXPECT_TRUE(saveframe(framepath("garden"))); });
  indiafirstvisit(p);
  p.at(kIndiagarden, "princess waiting", [] { EXPECT_TRUE(saveframe(framepath("princess"))); });
  indiaprincess(p, {kIndiaten});
  indiaending(p);
  run(6);
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(engine()->isquit(), 0);
  EXPECT_EQ(story(), 13);
  EXPECT_EQ(gained(), 500);
  EXPECT_EQ(items(), std::vector<int32_t>{});
  EXPECT_EQ(mails(), 2);
  EXPECT_EQ(calllines, 3);
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_EQ(ge_zerlan06inde::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule(kIndiagarden), nullptr);
  EXPECT_EQ(engine()->findmodule(kIndiaroom), nullptr);
}

TEST_F(ge_zerlan06inde_f, misses_and_lost_plays_of_the_hide_and_seek_score_lower) {
  struct row {
    const char* what;
    std::vector<std::string> plays;
    int32_t points;
  } rows[] = {
      {"won at the first play after a miss", {"hhhm" + std::string(kIndiaten)}, 300},
      {"won after a lost play", {"mmm", kIndiaten}, 100},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start(12);
    ge_test_levelplayer& p = play();
    indiafirstvisit(p);
    indiaprincess(p, r.plays);
    indiaending(p);
    run(6);
    EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
    EXPECT_EQ(story(), 13);
    EXPECT_EQ(gained(), r.points);
    EXPECT_EQ(missing, std::vector<std::string>{});
    afterlevel();
  }
}

TEST_F(ge_zerlan06inde_f, a_quit_in_the_garden_leaves_the_story_byte_on_disk_as_it_was) {
  start(12);
  ge_test_levelplayer& p = play();
  p.click(kIndiagarden, "n06_de01_zc03");
  p.quit(kIndiagarden);
  run(6);
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  // The level writes its byte whatever ended it; the flow drops it.
  EXPECT_EQ(story(), 13);
  EXPECT_EQ(mails(), 0);
  EXPECT_EQ(missing, std::vector<std::string>{});
  afterlevel();
  EXPECT_EQ(story(), 12);
  EXPECT_EQ(savedstory(), 12);
}

TEST_F(ge_zerlan06inde_f, a_replay_after_a_quit_scores_as_a_first_play) {
  start(12);
  // The first play: a lost hide and seek, then the player quits.
  ge_test_levelplayer& first = play();
  indiafirstvisit(first);
  indiaprincess(first, {"mmm"});
  first.raw().add("quit", first.through([] { return ge_minigamecachecache::peekinstance() == nullptr; }),
                  [] { ge_gameengine::getinstance()->quit(); });
  run(6);
  EXPECT_EQ(ge_minigamecachecache_misses, 3);
  afterlevel();
  // The replay: every figure found at once.
  ge_test_levelplayer& replay = play();
  indiafirstvisit(replay);
  indiaprincess(replay, {kIndiaten});
  indiaending(replay);
  run(6);
  EXPECT_EQ(replay.left(), 0u) << ::testing::PrintToString(replay.done());
  EXPECT_EQ(story(), 13);
  EXPECT_EQ(gained(), 500);
  EXPECT_EQ(missing, std::vector<std::string>{});
}

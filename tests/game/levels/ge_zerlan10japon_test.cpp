// Level 10 played headless through the real input path, as the flow starts
// it (story byte 19, travelling, items 10 and 22 held): the samurai's
// question, the hall with its chest, three objects and the prints, item 26
// given to the samurai, the climbing (won or lost: the level's two score
// bands), and the last visit of the garden ended by phone conversation 5
// taken from the pocket device; then a quit in the first garden.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "ge_game.hpp"
#include "ge_minigame_escalade.hpp"
#include "ge_minigame_estampes.hpp"
#include "ge_page.hpp"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_test_player.h"
#include "ge_zerlan10japon.hpp"
#include "qx_sys.h"

namespace {

class ge_zerlan10japon_f : public ge_test_levelfixture {
 protected:
  // The prints and the climbing keep their objects for a next play.
  void TearDown() override {
    ge_minigame_estampes::deleteinstance();
    ge_minigame_escalade::deleteinstance();
    ge_test_levelfixture::TearDown();
  }
};

}  // namespace

// The garden, the hall and the garden again, to the climbing.

// The climbing won or lost: 500 or 100 after the prints' 500; item 27 in
// both cases; the call hint once; the level ends on conversation 5.
TEST_F(ge_zerlan10japon_f, played_to_its_end_it_scores_by_the_climbing_and_writes_story_21) {
  struct climbing {
    void (*play)(ge_test_gestures&);
    int32_t gained;
  };
  for (const climbing& c : {climbing{japonclimb, 1000}, climbing{japonstand, 600}}) {
    SCOPED_TRACE(c.gained);
    qx_sys_initrandom(7);
    start(19, {10, 22});
    ge_test_levelplayer& p = play();
    ge_test_levelwalk10(p, c.play);
    run(10);
    EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
    EXPECT_EQ(story(), 21);
    EXPECT_EQ(gained(), c.gained);
    EXPECT_EQ(items(), (std::vector<int32_t>{10, 22, 27}));
    EXPECT_EQ(mails(), 3);
    EXPECT_EQ(ge_zerlan10japon::phonecalldone, 1);
    EXPECT_EQ(ge_game_callscene, 0);
    EXPECT_EQ(engine()->getlevel(), 0);
    EXPECT_TRUE(missing.empty()) << missing.front();
    EXPECT_FALSE(engine()->isquit());
    afterlevel();
    ge_inventory::peekinstance()->removeitem(27);
    game->getcurrentprofile()->score = startscore;
  }
}

// The last visit of the garden: the call hint is said once the loop has
// run more than 5000 ms of frame time, once only, and never when the call
// is taken sooner (at once, or after some three seconds). The line, kept
// out of the text table, is reported by the dialogue's typing when said;
// the time is counted in frames from the visit's loop running (its page
// settled, some frames after the loop began).
TEST_F(ge_zerlan10japon_f, the_call_hint_comes_after_five_seconds_in_the_last_garden) {
  struct waiting {
    int32_t frames;  // waited in the garden before the call is taken
    bool hint;
  };
  const int32_t frametime = qx_test_game::getframetime();
  for (const waiting& w : {waiting{0, false}, waiting{3000 / frametime, false}, waiting{12000 / frametime, true}}) {
    SCOPED_TRACE(w.frames);
    qx_sys_initrandom(7);
    start(19, {10, 22});
    ge_test_keywatch watch({"vp3l3h69"});
    ge_test_levelplayer& p = play();
    auto settled = std::make_shared<int32_t>(-1);
    auto said = std::make_shared<int32_t>(-1);
    auto waitinthegarden = [&w, settled, said](ge_test_levelplayer& pl) {
      ge_test_player* raw = &pl.raw();
      pl.at(kJapongarden, "the loop runs", [raw, settled] { *settled = raw->frames(); });
      // Counted in frames run since (a click-through takes a frame).
      const int32_t frames = w.frames;
      pl.until("waited", [raw, said, settled, frames] {
        for (const std::string& line : ge_test_consolelog::lines())
          if (*said < 0 && line == "vp3l3h69") *said = raw->frames();
        return raw->frames() - *settled >= frames;
      });
    };
    ge_test_levelwalk10(p, japonclimb, waitinthegarden);
    run(10);
    EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
    const std::vector<std::string> shown = watch.shown(printed);
    EXPECT_EQ(shown, w.hint ? std::vector<std::string>{"textmonologue vp3l3h69"} : std::vector<std::string>{});
    if (w.hint) {
      ASSERT_GE(*settled, 0);
      ASSERT_GE(*said, 0);
      // Found settled some 26 frames into the loop (the walk's look, then
      // this one): the line comes between 5000 ms less some 40 frames and
      // 5000 ms after it.
      const int32_t ms = (*said - *settled) * frametime;
      EXPECT_GT(ms, 5000 - 40 * frametime);
      EXPECT_LE(ms, 5000);
    }
    EXPECT_EQ(story(), 21);
    EXPECT_EQ(ge_zerlan10japon::phonecalldone, 1);
    EXPECT_EQ(items(), (std::vector<int32_t>{10, 22, 27}));
    EXPECT_EQ(engine()->getlevel(), 0);
    for (const std::string& m : missing) EXPECT_NE(m.find("vp3l3h69"), std::string::npos) << m;
    EXPECT_FALSE(engine()->isquit());
    afterlevel();
    ge_inventory::peekinstance()->removeitem(27);
    game->getcurrentprofile()->score = startscore;
  }
}

// Quitting in the first garden ends the level there.
TEST_F(ge_zerlan10japon_f, a_quit_in_the_garden_leaves_the_saved_story_byte) {
  start(19, {10, 22});
  ge_test_levelplayer& p = play();
  p.click(kJapongarden, "pont");
  p.quit(kJapongarden);
  run(10);
  EXPECT_EQ(p.left(), 0u);
  EXPECT_TRUE(engine()->isquit());
  EXPECT_EQ(story(), 19);
  EXPECT_EQ(savedstory(), 19);
  EXPECT_EQ(ge_test_player::findpage(kJapongarden), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  afterlevel();
  EXPECT_EQ(gained(), 0);
}

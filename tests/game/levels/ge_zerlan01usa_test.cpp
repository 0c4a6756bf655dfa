// Level 1 played headless from the hotel room to the keypad through the
// real input path: the best run, the runs a failed or closed keypad scores
// lower, a quit in the hotel room, and a replay after a quit that scores as
// a first play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_minigame_n01_mg01.hpp"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_zerlan01usa.hpp"

namespace {

class ge_zerlan01usa_f : public ge_test_levelfixture {
 protected:
  void SetUp() override {
    ge_test_levelfixture::SetUp();
    ge_minigame_n01_mg01_failures = 0;
  }
  void TearDown() override {
    ge_minigame_n01_mg01_failures = 0;
    ge_test_levelfixture::TearDown();
  }
};

}  // namespace

TEST_F(ge_zerlan01usa_f, the_best_run_ends_with_story_byte_two_and_five_hundred_points) {
  start(0);
  ge_test_levelplayer& p = play();
  // The two scenes as the player sees them, kept beside the test's output.
  p.at(kUsahotel, "hotel", [] {
    EXPECT_TRUE(saveframe(framepath("hotel")));
    // The device lies on the table, drawn by the props page.
    EXPECT_LE(ge_test_distance565(shown(624, 576), picturepixel("bitmaps/n01_de01_props.lmd", 32, 40)), 6);
  });
  usahotel(p);
  p.at(kUsalab, "laboratory", [] { EXPECT_TRUE(saveframe(framepath("laboratory"))); });
  usaconversation(p);
  usakeypad(p, kUsacode);
  run(1);
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(engine()->isquit(), 0);
  EXPECT_EQ(story(), 2);
  EXPECT_EQ(gained(), 500);
  EXPECT_EQ(items(), std::vector<int32_t>{});
  EXPECT_EQ(mails(), 2);
  EXPECT_EQ(ge_game_callscene, 7);
  EXPECT_EQ(ge_minigame_n01_mg01_failures, 0);
  EXPECT_EQ(missing, std::vector<std::string>{});
  // The level is gone, its props page with it.
  EXPECT_EQ(ge_zerlan01usa::peekinstance(), nullptr);
  EXPECT_EQ(engine()->findmodule("pages/hoteladamprops.pge"), nullptr);
  EXPECT_EQ(engine()->findmodule(kUsalab), nullptr);
}

TEST_F(ge_zerlan01usa_f, failed_and_closed_keypads_score_lower_and_bring_one_hint) {
  struct row {
    const char* what;
    std::vector<std::vector<int32_t>> tries;  // the goes before the code
    int32_t points;
  } rows[] = {
      {"one wrong code", {{1, 2, 3, 4, 5, kUsavalidate, kUsaleave}}, 300},
      {"a keypad closed at once", {{kUsaleave}}, 300},
      // A wrong code and a close in the same go: two failed tries.
      {"two failed tries", {{1, 1, 1, 1, 1, kUsavalidate, kUsaleave}}, 300},
      {"three failed tries", {{kUsaleave}, {kUsaleave}, {kUsaleave}}, 100},
      {"a wrong code and two closes", {{0, 0, 0, 0, 0, kUsavalidate, kUsaleave}, {kUsaleave}}, 100},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start(0);
    ge_test_levelplayer& p = play();
    usahotel(p);
    usaconversation(p);
    for (const std::vector<int32_t>& go : r.tries) usakeypad(p, go);
    usakeypad(p, kUsacode);
    run(1);
    EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
    EXPECT_EQ(story(), 2);
    EXPECT_EQ(gained(), r.points);
    // The hint mail once, whatever the count of failed tries.
    EXPECT_EQ(mails(), 3);
    EXPECT_EQ(ge_minigame_n01_mg01_failures, 0);
    EXPECT_EQ(missing, std::vector<std::string>{});
    afterlevel();
  }
}

TEST_F(ge_zerlan01usa_f, a_quit_in_the_hotel_room_leaves_the_story_byte_as_it_was) {
  start(0);
  ge_test_levelplayer& p = play();
  p.click(kUsahotel, "television");
  p.quit(kUsahotel);
  run(1);
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(engine()->isquit(), 1);
  // Nothing of the later scenes ran: no laboratory mail, no points.
  EXPECT_EQ(story(), 0);
  EXPECT_EQ(mails(), 0);
  EXPECT_EQ(gained(), 0);
  EXPECT_EQ(missing, std::vector<std::string>{});
  afterlevel();
  EXPECT_EQ(savedstory(), 0);
  EXPECT_EQ(story(), 0);
}

TEST_F(ge_zerlan01usa_f, a_replay_after_a_quit_scores_as_a_first_play) {
  start(0);
  // The first play: two failed tries at the keypad, then the player quits.
  ge_test_levelplayer& first = play();
  usahotel(first);
  usaconversation(first);
  usakeypad(first, {1, 2, 3, 4, 5, kUsavalidate, kUsaleave});
  first.quit(kUsalab);
  run(1);
  EXPECT_EQ(first.left(), 0u) << ::testing::PrintToString(first.done());
  EXPECT_EQ(ge_minigame_n01_mg01_failures, 2);
  afterlevel();
  // The replay: the code at once.
  ge_test_levelplayer& replay = play();
  usahotel(replay);
  usaconversation(replay);
  usakeypad(replay, kUsacode);
  run(1);
  EXPECT_EQ(replay.left(), 0u) << ::testing::PrintToString(replay.done());
  EXPECT_EQ(story(), 2);
  EXPECT_EQ(gained(), 500);
  EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_F(ge_zerlan01usa_f, the_door_the_close_up_the_furniture_and_the_keypad_before_the_talk) {
  auto enabled = [](const char* page, const char* zone) {
    ge_page* p = ge_test_player::findpage(page);
    return p && p->iseventenabled(p->findevent(zone)) == 1;
  };
  start(0);
  ge_test_levelplayer& p = play();
  // The door before the device: its line once, then closed.
  p.click(kUsahotel, "porte");
  p.at(kUsahotel, "door closed", [&] { EXPECT_FALSE(enabled(kUsahotel, "porte")); });
  // The close-up left without the device: the table and the device stay.
  p.click(kUsahotel, "table");
  p.click(kUsachoice, "quit1");
  p.at(kUsahotel, "device still there", [&] {
    EXPECT_TRUE(enabled(kUsahotel, "table"));
    EXPECT_NE(ge_test_player::findpage("pages/hoteladamprops.pge"), nullptr);
  });
  // Taken: the door opens again and leads out.
  usahotel(p);
  // Three lines of the furniture at most, then it falls silent.
  for (const char* zone : {"meuble1", "meuble2", "meuble3"}) p.click(kUsalab, zone);
  p.at(kUsalab, "furniture silent", [&] {
    for (const char* zone : {"meuble1", "meuble2", "meuble3"}) EXPECT_FALSE(enabled(kUsalab, zone)) << zone;
  });
  // The keypad before the talk starts the talk; afterwards it opens the
  // keypad.
  p.click(kUsalab, "updatepocket");
  p.answer(1);
  p.answer(0);
  p.answer(1);
  usakeypad(p, kUsacode);
  run(1);
  EXPECT_EQ(p.left(), 0u) << ::testing::PrintToString(p.done());
  EXPECT_EQ(story(), 2);
  EXPECT_EQ(gained(), 500);
  EXPECT_EQ(mails(), 2);
  EXPECT_EQ(missing, std::vector<std::string>{});
}

// Level 9 played headless through the real input path, as the flow starts
// it (story byte 17, travelling, item 10 held): the couple's questions,
// the mask choice, the doorman; at the ball the hostess's questions, a
// wrong dancer, the right one, the dark maze and the call of phone
// conversation 4. Then the runs that go wrong: wrong masks (the hint mail
// once), a quit at the ball and a quit on the square.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_game.hpp"
#include "ge_minigame_n09_mg01.hpp"
#include "ge_page.hpp"
#include "ge_test_darkmaze.h"
#include "ge_test_level.h"
#include "ge_test_levelwalks.h"
#include "ge_test_player.h"
#include "ge_zerlan09italie.hpp"
#include "qx_sys.h"

namespace {

class ge_zerlan09italie_f : public ge_test_levelfixture {
 protected:
  int32_t phonescene = -1;
};

}  // namespace

// The dark maze walked to its goal or left to its clock: the story of its
// end told each way (the solved one with its music, its first picture, the
// dancer holding out her locket and the zoom on it open on its note; the
// left one without them, the locket dropped on the steps and open empty),
// and the level ends the
// same (nothing scored, item 22, conversation 4). The captions, kept out of
// the text table, are reported by the typing effect in the order shown;
// the pictures are found on the presented frames in order.
TEST_F(ge_zerlan09italie_f, the_story_after_the_dark_maze_follows_its_result) {
  struct ending {
    bool walked;
    std::vector<std::string> captions;
    std::vector<std::pair<const char*, std::array<int32_t, 2>>> pictures;
  };
  const ending endings[] = {
      {true,
       {"progressivetext 54gtbch2", "progressivetext b8kv8v38", "progressivetext 099fh6b0",
        "progressivetext 23au8lxp", "progressivetext 2cy5j22z", "progressivetext 736bds6e"},
       {{"bitmaps/n09_bg004b.lmd", {0, 0}},
        {"bitmaps/n09_bg005b.lmd", {0, 0}},
        {"bitmaps/n09_bg006b.lmd", {0, 0}},
        {"bitmaps/n09_vgs003.lmd", {110, 100}},
        {"bitmaps/n09_bg007b.lmd", {0, 0}}}},
      {false,
       {"progressivetext 54gtbch2", "progressivetext b8kv8v38", "progressivetext rtj1ma7c",
        "progressivetext x53r3d6b", "progressivetext 6375n5t8"},
       {{"bitmaps/n09_bg005c.lmd", {0, 0}},
        {"bitmaps/n09_bg006c.lmd", {0, 0}},
        {"bitmaps/n09_vgs004.lmd", {110, 100}},
        {"bitmaps/n09_bg007c.lmd", {0, 0}}}},
  };
  // Each picture is looked for where it differs from the other pictures
  // its ending tells and the stairway before them (and a zoomed picture
  // from the picture under it); the two endings' last pictures, the
  // locket open on its note or empty, are alike, and never shown in one
  // run.
  auto sample = [](const ending& e, const char* file, std::array<int32_t, 2> at) {
    std::vector<const char*> unlike = {"bitmaps/n09_bg003b.lmd"};
    for (const auto& [other, where] : e.pictures)
      if (std::string(other) != file && where == std::array<int32_t, 2>{0, 0}) unlike.push_back(other);
    auto s = std::make_shared<ge_test_picturesample>(ge_test_samplepicture(file, at[0], at[1], unlike));
    EXPECT_GT(s->points.size(), 40u) << file << " too like the others";
    return s;
  };
  for (const ending& e : endings) {
    SCOPED_TRACE(e.walked ? "walked" : "left");
    qx_sys_initrandom(5);
    start(17, {10});
    ge_test_soundlog sounds;
    std::vector<std::string> keys = {"54gtbch2", "b8kv8v38", "099fh6b0", "23au8lxp", "2cy5j22z",
                                     "736bds6e", "rtj1ma7c", "x53r3d6b", "6375n5t8"};
    ge_test_keywatch watch(keys);
    ge_test_levelplayer& p = play();
    auto trace = std::make_shared<ge_test_darktrace>();
    auto maze = [&e, trace](ge_test_gestures& g) {
      if (e.walked) ge_test_darkwalkgestures(g, trace);
      else italieidle(g);
    };
    auto pictures = [&e, &sample](ge_test_levelplayer& pl) {
      for (const auto& [file, at] : e.pictures) {
        auto points = sample(e, file, at);
        pl.until(std::string("shown ") + file, [points] { return ge_test_showing(*points) > 0.9; });
      }
    };
    ge_test_levelwalk09(p, &phonescene, maze, pictures);
    run(9);
    EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
    if (e.walked) {
      EXPECT_EQ(trace->stage, 2) << "the maze walked to its last stage";
    }
    EXPECT_EQ(watch.shown(printed), e.captions);
    // The solved story's music, once, after the maze's end.
    const std::vector<std::string>& heard = sounds.names();
    const auto won = std::find(heard.begin(), heard.end(), "n00_sf06a");
    const auto music = std::find(heard.begin(), heard.end(), "n03_sal03");
    EXPECT_EQ(sounds.count("sounds/n03_sal03.snd"), e.walked ? 1 : 0);
    EXPECT_EQ(won != heard.end(), e.walked);
    if (e.walked) {
      EXPECT_LT(won - heard.begin(), music - heard.begin());
    }
    EXPECT_EQ(story(), 19);
    EXPECT_EQ(gained(), 0);
    EXPECT_EQ(items(), (std::vector<int32_t>{10, 22}));
    EXPECT_EQ(mails(), 4);
    EXPECT_EQ(phonescene, 4);
    EXPECT_EQ(ge_zerlan09italie::phonecalldone, 1);
    EXPECT_EQ(engine()->getlevel(), 0);
    for (const std::string& m : missing)
      EXPECT_TRUE(watch.iswatched(m.substr(m.rfind(' ') + 1))) << m;
    EXPECT_FALSE(engine()->isquit());
    afterlevel();
    ge_inventory::peekinstance()->removeitem(22);
  }
}

// The best run: the couple passed, the two right masks, the doorman; the
// ball's questions, one wrong dancer, the right one; the maze lost (the
// level scores nothing either way); item 22 and conversation 4 end it.
TEST_F(ge_zerlan09italie_f, played_to_its_end_it_gives_the_locket_and_writes_story_19) {
  start(17, {10});
  ge_test_levelplayer& p = play();
  ge_test_levelwalk09(p, &phonescene);
  run(9);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_EQ(story(), 19);
  EXPECT_EQ(gained(), 0);
  EXPECT_EQ(items(), (std::vector<int32_t>{10, 22}));
  EXPECT_EQ(mails(), 4);
  EXPECT_EQ(phonescene, 4);
  EXPECT_EQ(ge_zerlan09italie::phonecalldone, 1);
  EXPECT_EQ(ge_game_callscene, 0);
  EXPECT_FALSE(italieloaded(kBall));
  EXPECT_FALSE(italieloaded(kFormation2));
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_FALSE(engine()->isquit());
}

// The dark cellar left by its way back: no locket, no call, the right
// dancer still there; clicked again, the cellar starts again, and lost to
// its clock this time, the level ends as it does.
TEST_F(ge_zerlan09italie_f, the_cellar_left_by_its_way_back_starts_again_from_the_right_dancer) {
  qx_sys_initrandom(5);
  start(17, {10});
  ge_test_levelplayer& p = play();
  auto leave = [](ge_test_gestures& g) { g.quickclick(925, 45); };
  auto again = [](ge_test_levelplayer& pl) {
    pl.at(kBall, "the cellar left", [] {
      EXPECT_EQ(ge_test_helditems(), (std::vector<int32_t>{10, 12, 13})) << "no locket";
      EXPECT_EQ(ge_zerlan09italie::phonecalldone, 0);
      EXPECT_EQ(ge_cellular::peekinstance(), nullptr);
      EXPECT_TRUE(italiezoneon(kFormation2, "danseur4"));
    });
    pl.click(kFormation2, "danseur4");
    pl.minigame("ge_minigame_n09_mg01", italieidle);
  };
  ge_test_levelwalk09(p, &phonescene, leave, again);
  run(9);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_EQ(story(), 19);
  EXPECT_EQ(items(), (std::vector<int32_t>{10, 22}));
  EXPECT_EQ(phonescene, 4);
  EXPECT_EQ(ge_zerlan09italie::phonecalldone, 1);
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_FALSE(engine()->isquit());
}

// Wrong masks keep the door shut and send the hint once; a single right
// mask left by a way back is wrong too; every choice starts with no mask
// in the bar. A quit at the ball still writes the story byte in memory,
// while the profile on disk keeps its own.
TEST_F(ge_zerlan09italie_f, wrong_masks_send_one_hint_and_a_quit_at_the_ball_saves_nothing) {
  start(17, {10});
  ge_test_levelplayer& p = play();
  // A wrong answer stops the series; the masks only show their close-up.
  italiecouple(p, 1, true);
  p.click(kSquare, "n09_de01_zc05");
  italieback(p, "pages/italie01masqueszoom.pge");
  p.at(kSquare, "the series not passed", [] { EXPECT_FALSE(italieloaded(kMasks)); });
  italiecouple(p, -1, false);
  italiemasks(p, {"masque01", "masque02"});
  p.at(kSquare, "one wrong mask", [this] {
    EXPECT_EQ(items(), (std::vector<int32_t>{10, 12, 14}));
    EXPECT_EQ(mails(), 4) << "the hint";
  });
  p.click(kSquare, "n09_de01_zc06");
  italiemasks(p, {"masque02", "quit1"});
  p.at(kSquare, "a right mask and the way back", [this] {
    EXPECT_EQ(items(), (std::vector<int32_t>{10, 12})) << "the last choice's masks only";
    EXPECT_EQ(mails(), 4) << "the hint only once";
    EXPECT_TRUE(italiezoneon(kSquare, "n09_de01_zc06"));
  });
  p.click(kSquare, "n09_de01_zc06");
  italiemasks(p, {"masque02", "masque04"});
  p.click(kSquare, "n09_de01_zc06");
  p.click(kBall, "n09_de02_zc05");
  p.at(kBall, "the dancers closed", [] { EXPECT_FALSE(italiezoneon(kBall, "n09_de02_zc05")); });
  p.quit(kBall);
  run(9);
  EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
  EXPECT_TRUE(engine()->isquit());
  EXPECT_EQ(story(), 19) << "written after the ball, quit or not";
  EXPECT_EQ(items(), (std::vector<int32_t>{10})) << "the right masks taken back";
  EXPECT_EQ(mails(), 5);
  EXPECT_EQ(savedstory(), 17);
  EXPECT_TRUE(missing.empty()) << missing.front();
  afterlevel();
  EXPECT_EQ(story(), 17);
}

// Quitting on the square ends the level there: no ball, no story byte.
TEST_F(ge_zerlan09italie_f, a_quit_on_the_square_leaves_the_saved_story_byte) {
  start(17, {10});
  ge_test_levelplayer& p = play();
  p.click(kSquare, "n09_de01_zc03");
  p.quit(kSquare);
  run(9);
  EXPECT_EQ(p.left(), 0u);
  EXPECT_TRUE(engine()->isquit());
  EXPECT_EQ(story(), 17);
  EXPECT_EQ(savedstory(), 17);
  EXPECT_FALSE(italieloaded(kSquare));
  EXPECT_EQ(engine()->getlevel(), 0);
  afterlevel();
  EXPECT_EQ(story(), 17);
  EXPECT_EQ(gained(), 0);
}

// Coming up to the couple, the line that introduces them stands over the
// couple, not over the basilica's front; the sweet stall's line over the
// stall.
TEST_F(ge_zerlan09italie_f, the_couple_and_the_stall_are_seen_behind_their_lines) {
  struct seen {
    const char* zone;
    const char* picture;  // behind the zone's first line
  };
  for (const seen& c : {seen{"n09_de01_zc04", "bitmaps/n09_de01h.lmd"}, seen{"n09_de01_zc03", "bitmaps/n09_de01g.lmd"}}) {
    SCOPED_TRACE(c.zone);
    start(17, {10});
    ge_test_levelplayer& p = play();
    const ge_test_picturesample own = ge_test_samplepicture(c.picture, 0, 0, {"bitmaps/n09_de01d.lmd"});
    const ge_test_picturesample front = ge_test_samplepicture("bitmaps/n09_de01d.lmd", 0, 0, {c.picture});
    ASSERT_GE(own.points.size(), 20u);
    ASSERT_GE(front.points.size(), 20u);
    auto most = std::make_shared<std::array<double, 2>>();
    p.click(kSquare, c.zone);
    // Every frame of the line (shown on the dialogue's screen) until it is
    // clicked away: the couple's question, or the square again.
    const bool couple = std::string(c.zone) == "n09_de01_zc04";
    auto after = couple ? p.shown("ge_question", 2) : p.playing(kSquare);
    p.raw().add("the line", [most, own, front, after] {
      if (ge_gameengine::getinstance()->getdisplayscreen() == 0) {
        (*most)[0] = std::max((*most)[0], ge_test_showing(own));
        (*most)[1] = std::max((*most)[1], ge_test_showing(front));
      }
      return after();
    },
                [] {});
    if (couple) p.raw().add("quit", [] { return true; }, [] { ge_gameengine::getinstance()->quit(); });
    else p.quit(kSquare);
    run(9);
    EXPECT_EQ(p.left(), 0u);
    EXPECT_GT((*most)[0], 0.6) << "the picture behind the line";
    EXPECT_LT((*most)[1], 0.2) << "not the basilica's front";
    afterlevel();
  }
}

// Each spot of the ball answers as what it shows, over the ballroom as it
// is then: the old painting with the line about the ball it paints, seen
// closer; a masked guest with the line about the masks, on the ball's page
// (the dancers resting by the wall) and in the dance's row alike (the
// row's second pair are guests, not the painting; the row on the floor).
TEST_F(ge_zerlan09italie_f, each_spot_of_the_ball_answers_as_what_it_shows) {
  struct spot {
    const char* page;
    const char* zone;
    const char* line;
    const char* picture;  // behind the line
  };
  const spot spots[] = {{kBall, "n09_de02_zc02", "4c6rpq18", "bitmaps/n09_de02k.lmd"},
                        {kBall, "n09_de02_zc01", "cdj3zm8e", "bitmaps/n09_de02e.lmd"},
                        {kFormation1, "n09_de02_zc01", "cdj3zm8e", "bitmaps/n09_de02f.lmd"},
                        {kFormation1, "n09_de02_zc02", "cdj3zm8e", "bitmaps/n09_de02f.lmd"}};
  const char* const pictures[] = {"bitmaps/n09_de02e.lmd", "bitmaps/n09_de02f.lmd", "bitmaps/n09_de02k.lmd"};
  for (const spot& s : spots) {
    SCOPED_TRACE(std::string(s.page) + " " + s.zone);
    start(17, {10});
    ge_test_keywatch watch({"4c6rpq18", "cdj3zm8e"});
    ge_test_levelplayer& p = play();
    std::vector<const char*> others;
    for (const char* f : pictures)
      if (std::string(f) != s.picture) others.push_back(f);
    const ge_test_picturesample own = ge_test_samplepicture(s.picture, 0, 0, others);
    ASSERT_GE(own.points.size(), 20u);
    italiecouple(p, -1, true);
    italiemasks(p, {"masque04", "masque02"});
    p.click(kSquare, "n09_de01_zc06");
    if (std::string(s.page) == kFormation1) {
      // The hostess's questions open the dance.
      p.click(kBall, "n09_de02_zc03");
      p.answer(0);
      p.answer(0);
      p.answer(0);
    }
    // Every frame of the line (shown on the dialogue's screen) until the
    // ball is shown again.
    auto most = std::make_shared<double>(0);
    p.click(s.page, s.zone);
    auto after = p.playing(kBall);
    p.raw().add("the line", [most, own, after] {
      if (ge_gameengine::getinstance()->getdisplayscreen() == 0) *most = std::max(*most, ge_test_showing(own));
      return after();
    },
                [] {});
    p.quit(kBall);
    run(9);
    EXPECT_EQ(p.left(), 0u) << "stopped after " << (p.done().empty() ? "" : p.done().back());
    const std::vector<std::string> shown = watch.shown(printed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(shown[0].rfind(' ') + 1), s.line);
    EXPECT_GT(*most, 0.6) << "the picture behind the line";
    afterlevel();
  }
}

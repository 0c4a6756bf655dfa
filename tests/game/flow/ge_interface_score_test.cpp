// The score screen on the generated data set, run through its entry point
// by a clocked player: the ranks at the edges of their bands and the waits
// of the lighting, the rows lit, the comment by the points won, the saved
// record, its first frame, and both screens and the item bar as they were
// after it closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_effect.hpp"
#include "ge_interface_score.hpp"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "qx_driver.h"
#include "qx_screen.h"

namespace {

// The design rows of the emblems, lowest rank first, and their left edge.
constexpr int32_t kScoreemblemy[5] = {640, 525, 409, 294, 179};
constexpr int32_t kScoreemblemx = 43;
constexpr const char* kScorelit[5] = {"bitmaps/n00_fg_fe45b.lmd", "bitmaps/n00_fg_fe44b.lmd", "bitmaps/n00_fg_fe43b.lmd",
                                      "bitmaps/n00_fg_fe42b.lmd", "bitmaps/n00_fg_fe41b.lmd"};
constexpr const char* kScoredim[5] = {"bitmaps/n00_fg_fe45a.lmd", "bitmaps/n00_fg_fe44a.lmd", "bitmaps/n00_fg_fe43a.lmd",
                                      "bitmaps/n00_fg_fe42a.lmd", "bitmaps/n00_fg_fe41a.lmd"};

// A point of the emblem where the lit picture and the dim one, both
// opaque, differ; (-1, -1) when there is none.
std::pair<int32_t, int32_t> scoretelling(int32_t row) {
  qx_tbitmap* lit = qx_bitmap_load(kScorelit[row]);
  qx_tbitmap* dim = qx_bitmap_load(kScoredim[row]);
  std::pair<int32_t, int32_t> found{-1, -1};
  for (int32_t y = 0; lit && dim && y < lit->sizey && found.first < 0; ++y)
    for (int32_t x = 0; x < lit->sizex && found.first < 0; ++x) {
      int32_t a0, r0, g0, b0, a1, r1, g1, b1;
      qx_bitmap_getpixel(lit, x, y, &a0, &r0, &g0, &b0);
      qx_bitmap_getpixel(dim, x, y, &a1, &r1, &g1, &b1);
      if (a0 == 255 && a1 == 255 && (r0 >> 3 != r1 >> 3 || g0 >> 2 != g1 >> 2 || b0 >> 3 != b1 >> 3)) found = {x, y};
    }
  for (qx_tbitmap* b : {lit, dim})
    if (b) qx_bitmap_free(b);
  EXPECT_GE(found.first, 0) << row;
  return found;
}

// What one run of the screen showed.
struct scorerun {
  int32_t animationframes = -1;  // presents until the animation ended
  int32_t lit = 0;               // rows whose emblem shows lit
  std::string comment;
  uint16_t corner = 0;
};

class ge_interface_score_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    bar.setname("inventory");
    engine()->addmodule(&bar);
    bar.setgroup(0x7FFFFFFF);
    game = ge_zerlan::getinstance();
    game->setcurrentprofile(0);
  }
  void TearDown() override {
    ge_interface_score::deleteinstance();
    ge_effect::deleteinstance();
    engine()->removemodule(&bar);
    ge_test_frontfixture::TearDown();
  }
  // The screen run with that score, gained from the level-start score; the
  // player waits for the animation's end, looks, and clicks the arrow.
  scorerun scoreshow(int32_t start, int32_t score, const std::string& tag = "") {
    game->setscore(0, start);
    game->rememberscore();
    game->setscore(0, score);
    scorerun seen;
    const int32_t first = presented();
    ge_test_player player(true);
    player.add(
        "arrow",
        [] {
          ge_interface_score* s = ge_interface_score::peekinstance();
          return s && s->isshown() && !ge_interface_score::isanimating() && s->getbutton();
        },
        [&] {
          ge_interface_score* s = ge_interface_score::peekinstance();
          seen.animationframes = presented() - first;
          if (!tag.empty()) saveframe(framepath(tag));
          for (int32_t i = 0; i < 5; ++i) {
            const auto [x, y] = scoretelling(i);
            seen.lit += shown(kScoreemblemx + x, kScoreemblemy[i] + y) == picturepixel(kScorelit[i], x, y);
          }
          seen.comment = s->getcommentkey();
          seen.corner = shown(2, 2);
          player.clickbutton(s->getbutton());
        });
    ge_interface_score_show();
    EXPECT_FALSE(player.stalled());
    EXPECT_EQ(player.left(), 0u);
    EXPECT_EQ(ge_interface_score::peekinstance(), nullptr);
    return seen;
  }
  ge_zerlan* game = nullptr;
  ge_gameenginemodule bar;
};

}  // namespace

TEST(ge_interface_score, ranks_comments_and_waits_follow_their_bands) {
  struct rankrow {
    int32_t score, rank;
  } ranks[] = {{0, 0}, {999, 0}, {1000, 1}, {2499, 1}, {2500, 2}, {4499, 2}, {4500, 3}, {6999, 3}, {7000, 4}, {65535, 4}};
  for (const rankrow& r : ranks) EXPECT_EQ(ge_interface_score::getrank(r.score), r.rank) << r.score;
  struct commentrow {
    int32_t gain;
    const char* key;
  } comments[] = {{-10, "5ze49b55"}, {299, "5ze49b55"}, {300, "7i5rx35a"}, {499, "7i5rx35a"}, {500, "h2744688"}};
  for (const commentrow& c : comments) EXPECT_STREQ(ge_interface_score::getcomment(c.gain), c.key) << c.gain;
  const int32_t waits[] = {500, 333, 222, 148, 98, 65};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(ge_interface_score::getdelay(i), waits[i]) << i;
}

TEST_F(ge_interface_score_f, each_band_edge_lights_one_more_rank_after_one_more_wait) {
  // Frames of 16 ms; a rank more adds its wait and shortens the last one:
  // 999 -> 1000 adds 222 ms, 2499 -> 2500 148, 4499 -> 4500 98, 6999 -> 7000
  // 65, each with one more present.
  struct row {
    int32_t below, at, addedms;
  } rows[] = {{999, 1000, 222}, {2499, 2500, 148}, {4499, 4500, 98}, {6999, 7000, 65}};
  setframetime(16);
  for (const row& r : rows) {
    SCOPED_TRACE(r.at);
    const scorerun lower = scoreshow(r.below, r.below);
    const scorerun upper = scoreshow(r.at, r.at);
    EXPECT_EQ(lower.lit, ge_interface_score::getrank(r.below) + 1);
    EXPECT_EQ(upper.lit, lower.lit + 1);
    const int32_t addedframes = upper.animationframes - lower.animationframes;
    EXPECT_NEAR(addedframes * 16, r.addedms + 16, 40) << addedframes << " frames";
  }
}

TEST_F(ge_interface_score_f, the_comment_follows_the_points_won_in_the_level) {
  struct row {
    int32_t start, score;
    const char* key;
  } rows[] = {{1000, 1299, "5ze49b55"}, {1000, 1300, "7i5rx35a"}, {0, 500, "h2744688"}};
  for (const row& r : rows) EXPECT_EQ(scoreshow(r.start, r.score).comment, r.key) << r.score;
}

TEST_F(ge_interface_score_f, the_first_frame_shows_the_panel_and_closing_puts_both_screens_back) {
  // Both screens hold something of their own, the item bar is listed.
  engine()->setscreen(0);
  qx_screen_clear();
  engine()->setscreen(1);
  engine()->viewpicture("bitmaps/n00_vgs002b.lmd");
  const uint16_t before = picturepixel("bitmaps/n00_vgs002b.lmd", 300, 300);
  std::filesystem::remove(std::string(qx_driver_getsavefolder()) + "/morvatin_zerlan.sav");
  const scorerun seen = scoreshow(0, 2600, "score");
  EXPECT_EQ(seen.corner, picturepixel("bitmaps/n00_fg_fe40b.lmd", 2, 2));
  EXPECT_EQ(seen.lit, 3);
  // The profile was saved by the screen.
  EXPECT_TRUE(std::filesystem::exists(std::string(qx_driver_getsavefolder()) + "/morvatin_zerlan.sav"));
  engine()->setscreen(1);
  engine()->present();
  EXPECT_EQ(shown(300, 300), before);
  EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 1);
  EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 1);
  EXPECT_EQ(engine()->findmodule("ge_interface_score"), nullptr);
}

// The country dossiers and the briefings on the generated data set, read
// and left by a scripted player: every dossier's pages and texts, its way
// on only when consulting, every briefing with its captions, the waiting
// briefings of levels 9 to 11, and a quit that keeps the last result.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_interfacedata.hpp"
#include "ge_level.hpp"
#include "ge_subtitle.h"
#include "ge_test_dossier.h"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "qx_test_kes.h"
#include "qx_winbox.h"

namespace {

// The pages of a shown dossier screen as "photo: key key / photo: key";
// a text key is found back from its locale index among the given keys.
std::string pagesof(const ge_interfacedata* d, const std::vector<std::string>& keys) {
  // Needs a non-null dossier, so the tests call it from a scripted step while the screen is up. It
  // builds one string from the pages in order, which lets a test compare photos, texts and page
  // order in a single check. Two pages with one text each give "a.lmd: k1 / b.lmd: k2".
  std::ostringstream out;
  for (int32_t i = 0; i < d->getnbpage(); ++i) {
    const ge_interfacedatapage* p = d->getpage(i);
    // The colon stuck to the photo name is what keysof later uses to tell a photo from a text key.
    out << (i ? " / " : "") << p->photofile << ":";
    for (int32_t t = 0; t < p->count; ++t) {
      // Stays "?" when the index is negative or none of the given keys resolves to it, so an
      // unexpected text shows up as a mismatch in the compared string. If two keys resolved to the
      // same index, the later one would win.
      std::string key = "?";
      for (const std::string& k : keys)
        if (p->texts[t] >= 0 && ge_subtitle_find(k.c_str()) == p->texts[t]) key = k;
      out << " " << key;
    }
  }
  return out.str();
}

// Every key of a "photo: key key / ..." text.
std::vector<std::string> keysof(const std::string& pages) {
  // Splits on white space and drops the separators and photo names: "a.lmd: k1 k2 / b.lmd: k3"
  // gives k1, k2, k3. An extracted word has at least one character, so calling back() on it is
  // valid.
  std::vector<std::string> keys;
  std::istringstream in(pages);
  for (std::string w; in >> w;)
    if (w != "/" && w.back() != ':') keys.push_back(w);
  return keys;
}

// Fixture for the dossier and briefing tests. It builds the level table and item bar the flow
// works with, and resets the global state that would otherwise carry over from one test to the
// next: the last dossier result, the story part and the quit and exit flags.
class ge_game_dossiers_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    qx_winbox_consolinstall();
    // The expected ph01b photo names below end in _uk, so they hold for this language.
    engine()->setlanguage("uk");
    ge_level::getinstance()->buildtable();
    flow = ge_game::getinstance();
    ge_game::prepareitembar();
    // The result is static and outlives the screen that set it, so each test starts from a known
    // -1.
    ge_interfacedata::result = -1;
  }
  void TearDown() override {
    // Deletes the last player a test made; this does nothing if the test made none.
    delete player;
    ge_interfacedata::deleteinstance();
    ge_game::deleteitembar();
    ge_effect::deleteinstance();
    ge_game::deleteinstance();
    ge_level::deleteinstance();
    // A test may end with a quit asked for; both flags are cleared here so that the next test's
    // loops can run.
    engine()->resetexit();
    engine()->resetquit();
    ge_game_storypart = 0;
    qx_winbox_consoluninstall();
    ge_test_frontfixture::TearDown();
  }
  ge_game* flow = nullptr;
  // Owned by the fixture. A test deletes the previous player before making the next one, so two
  // scripts are never alive together, and TearDown frees the last.
  ge_test_player* player = nullptr;
};

TEST_F(ge_game_dossiers_f, every_dossier_shows_its_pages_and_goes_on_only_when_consulting) {
  using op = int32_t (ge_game::*)(uint8_t);
  // A pointer to member lets one loop body drive all eleven dossier methods.
  struct row {
    op dossier;
    const char* pages;
  } rows[] = {
      {&ge_game::showdossieregypte,
       "bitmaps/n02_ph01a.lmd: l31g9lp3 nol1u2v3 6yw65m80 10l0bi8e el51pmw4 042a8h63 / bitmaps/n02_ph01b_uk.lmd: "
       "8g40ls6i / bitmaps/n02_ph01c.lmd: a4ie4rvk / bitmaps/n02_ph01d.lmd: r8hm1v9w / bitmaps/n02_ph01a.lmd: "
       "5op3it45 2oh7e6o1"},
      {&ge_game::showdossierfrance,
       "bitmaps/n03_ph01a.lmd: 89i0z4i1 v9f41n8i u6h2yz5h k9krf9mk wg2fll5t l24e5158 / bitmaps/n03_ph01b_uk.lmd: "
       "xo20r3nz / bitmaps/n03_ph01c.lmd: 8s0l2xw9 / bitmaps/n03_ph01d.lmd: k3rl4k71 / bitmaps/n03_ph01a.lmd: "
       "48lz5qd4 2oh7e6o1"},
      {&ge_game::showdossierrussie,
       "bitmaps/n04_ph01a.lmd: g4cr8bcj v55t4i57 sox81hqa 6s2l4kb6 e69gu0i6 eh0p3n8s / bitmaps/n04_ph01b_uk.lmd: "
       "i12m5000 / bitmaps/n04_ph01c.lmd: ytvqha12 / bitmaps/n04_ph01d.lmd: l7c026t4 / bitmaps/n04_ph01a.lmd: "
       "dh9h1h9q / bitmaps/n04_ph01b_uk.lmd: tp2bs9r7 2oh7e6o1"},
      {&ge_game::showdossierallemagne,
       "bitmaps/n05_ph01a.lmd: 3356hmf5 pl51zx1y c43df8r3 xz0qe5ya 7gpz78ho l24e5158 / bitmaps/n05_ph01b_uk.lmd: "
       "842qr1in / bitmaps/n05_ph01c.lmd: vkm97811 / bitmaps/n05_ph01d.lmd: 055582kw / bitmaps/n05_ph01a.lmd: "
       "3306qx7g / bitmaps/n05_ph01b_uk.lmd: z1f7a876 2oh7e6o1"},
      {&ge_game::showdossierinde,
       "bitmaps/n06_ph01a.lmd: 065kupdo 5cof85f7 ieu6ba78 74w8843s nnvh0xml 91i4kn99 / bitmaps/n06_ph01b_uk.lmd: "
       "2tg4hcrz / bitmaps/n06_ph01c.lmd: hj196nwo / bitmaps/n06_ph01d.lmd: 2tf3tkc8 / bitmaps/n06_ph01a.lmd: "
       "w59lji9l / bitmaps/n06_ph01b_uk.lmd: fo2kvk6d / bitmaps/n06_ph01c.lmd: 4x3esq53 / bitmaps/n06_ph01d.lmd: "
       "6t7ktfnx 2oh7e6o1"},
      {&ge_game::showdossierespagne,
       "bitmaps/n07_ph01a.lmd: f6q3gpr7 nmbni9io 23045yd8 152m3t3t 5t8gukd7 l24e5158 / bitmaps/n07_ph01b_uk.lmd: "
       "0r5icc04 / bitmaps/n07_ph01b_uk.lmd: 9h39179p / bitmaps/n07_ph01c.lmd: o1q493xv / bitmaps/n07_ph01d.lmd: "
       "50u99kbk / bitmaps/n07_ph01a.lmd: 8hvmcq70 2oh7e6o1"},
      {&ge_game::showdossiertanzanie,
       "bitmaps/n08_ph01a.lmd: r7vpvi1f 4990k03c ehy87858 hy9fn407 7gpz78ho 9tm2x8n8 / bitmaps/n08_ph01b_uk.lmd: "
       "g443wi5b / bitmaps/n08_ph01c.lmd: ifqe2fly / bitmaps/n08_ph01d.lmd: 21f64s30 / bitmaps/n08_ph01a.lmd: "
       "qzwgu40c / bitmaps/n08_ph01b_uk.lmd: 9v3q98ga 2oh7e6o1"},
      {&ge_game::showdossieritalie,
       "bitmaps/n09_ph01a.lmd: 7dq6zv7u jqj3truz n7qe4ym8 2nmsm1j0 wg2fll5t l24e5158 / bitmaps/n09_ph01b_uk.lmd: "
       "t1y3k674 / bitmaps/n09_ph01c.lmd: 8iouv11u / bitmaps/n09_ph01d.lmd: 4027o6pe / bitmaps/n09_ph01a.lmd: "
       "sw8rfb75 / bitmaps/n09_ph01b_uk.lmd: y1i6u81l / bitmaps/n09_ph01c.lmd: 02dfri03 2oh7e6o1"},
      {&ge_game::showdossierjapon,
       "bitmaps/n10_ph01a.lmd: uf4q0e8s 3c6uxn7l ra85u4w5 uer76xvq 5t8gukd7 w4g58ud5 / bitmaps/n10_ph01b_uk.lmd: "
       "b11j60tw / bitmaps/n10_ph01c.lmd: e2h43e88 / bitmaps/n10_ph01d.lmd: n1w8o0rz / bitmaps/n10_ph01a.lmd: "
       "5nn108f3 2oh7e6o1"},
      {&ge_game::showdossierperou,
       "bitmaps/n11_ph01a.lmd: j88tgqur 0bcbrh44 6f3ijizw b8u9sdb9 550rooe0 7898i5ux / bitmaps/n11_ph01b_uk.lmd: "
       "4o6ax26a / bitmaps/n11_ph01c.lmd: sl7fvoi9 / bitmaps/n11_ph01d.lmd: cf647wf5 / bitmaps/n11_ph01a.lmd: "
       "b8590ps7 / bitmaps/n11_ph01b_uk.lmd: q08d8kh7 2oh7e6o1"},
      {&ge_game::showdossierusa,
       "bitmaps/n01_ph01a.lmd: f4d8lex8 7p75q9w4 jj8d4056 h6a4k6d9 e69gu0i6 i0rap89i / bitmaps/n01_ph01b_uk.lmd: "
       "6yua0v8g / bitmaps/n01_ph01c.lmd: p0k5n9l1 / bitmaps/n01_ph01d.lmd: sid67g2c / bitmaps/n01_ph01a.lmd: "
       "7y54sc0k 2oh7e6o1"},
  };
  // Runs parallel to rows: entry i is the title of rows[i], so the two tables must keep the same
  // order and length.
  const char* titles[11] = {"3le277t0", "3fvn7l0q", "mvfypb6w", "2gq67b7l", "4nik3w6r", "1053q545",
                            "q142v138", "11302b6d", "755ut0s8", "uy389cy3", "5h027v4s"};
  const int32_t level = engine()->getlevel();
  for (int32_t i = 0; i < 11; ++i) {
    const row& r = rows[i];
    // The argument passed to the dossier: 1 when travelling, 0 when consulting. The expected
    // onward button and result are both the opposite of it.
    for (uint8_t travelling : {1, 0}) {
      // The trace number is the row index plus 2, so the first row reads 2 and the last one, whose
      // photos are n01, reads 12.
      SCOPED_TRACE(std::to_string(i + 2) + (travelling ? " travelling" : " consulting"));
      delete player;
      player = new ge_test_player(true);
      std::string pages, title;
      // Starts at -1, which matches neither expected value, so a read step that never ran fails
      // the check instead of passing as "no button".
      int32_t onward = -1;
      // The screen is gone once the flow returns, so this step copies what it needs into locals
      // while the dossier is still shown. It must be added before the step that leaves.
      player->add("read", ge_test_dossiershown(1), [&] {
        const ge_interfacedata* d = ge_interfacedata::peekinstance();
        // The lookup keys come from the expected text itself, so a page showing some other text
        // reads as "?".
        pages = pagesof(d, keysof(r.pages));
        title = d->gettitle() == ge_subtitle_find(titles[i]) ? titles[i] : "?";
        onward = d->getonwardbutton() != nullptr;
      });
      // Consulting leaves by the onward button, for a result of 1; travelling has no such button
      // and goes back, for a result of 0.
      ge_test_leavedossier(*player, "leave", !travelling, false, nullptr);
      std::vector<std::string> lines;
      // A value no run is expected to return, so a result left unassigned cannot pass.
      int32_t result = -5;
      lines = qx_test_console([&] { result = (flow->*r.dossier)(travelling); });
      EXPECT_EQ(pages, r.pages);
      EXPECT_EQ(title, titles[i]);
      EXPECT_EQ(onward, travelling ? 0 : 1);
      EXPECT_EQ(result, travelling ? 0 : 1);
      // Every photo of every page was found.
      EXPECT_EQ(lines, std::vector<std::string>{});
      EXPECT_EQ(engine()->getlevel(), level);
      EXPECT_EQ(ge_interfacedata::peekinstance(), nullptr);
    }
  }
}

// Runs the eleven briefings by index, from the page with its photo and text through going on to
// the captions.
TEST_F(ge_game_dossiers_f, every_briefing_shows_its_photo_and_text_and_plays_its_captions) {
  struct row {
    const char* nn;  // the photos' country
    const char* title;
    const char* text;
  } rows[11] = {{"n02", "3le277t0", "u1s98k53"}, {"n03", "3fvn7l0q", "i21d9326"}, {"n04", "mvfypb6w", "h989erf8"},
                {"n05", "2gq67b7l", "ug97471m"}, {"n06", "4nik3w6r", "d772mss5"}, {"n07", "1053q545", "5b595h9h"},
                {"n08", "q142v138", "m35y4x7g"}, {"n09", "11302b6d", "35v1j7qp"}, {"n10", "755ut0s8", "g706w9h5"},
                {"n11", "uy389cy3", "uei53l43"}, {"n01", "5h027v4s", "49a72r3o"}};
  // Every level done: no briefing waits.
  for (int32_t l = 1; l <= 12; ++l) ge_level::getinstance()->setdone(l);
  // Starting from an unlocked cursor makes both later checks count: the lock must be 1 while the
  // briefing shows and 0 again after the captions.
  ge_cursor::getinstance()->setlock(0);
  const int32_t level = engine()->getlevel();
  for (int32_t i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    delete player;
    player = new ge_test_player(true);
    std::string pages;
    int32_t title = -2, lock = -1;
    player->add("read", ge_test_dossiershown(1), [&] {
      const ge_interfacedata* d = ge_interfacedata::peekinstance();
      // Passing just this row's key means that a waiting text, or another briefing's text, would
      // read as "?".
      pages = pagesof(d, {rows[i].text});
      title = d->gettitle();
      lock = ge_cursor::getinstance()->getlock();
    });
    ge_test_leavedossier(*player, "go on", true, false, nullptr);
    // Added after the step that goes on, because the captions start once the briefing page has
    // been left onward, within the same showbriefing call.
    ge_test_captions(*player, "captions", [] { return false; });
    // Cleared on each turn, so the 1 checked below comes from this briefing and not from the one
    // before.
    ge_game_storypart = 0;
    int32_t result = -5;
    const std::vector<std::string> lines = qx_test_console([&] { result = flow->showbriefing(i); });
    EXPECT_EQ(pages, "bitmaps/" + std::string(rows[i].nn) + "_ph01b_uk.lmd: " + rows[i].text);
    EXPECT_EQ(title, ge_subtitle_find(rows[i].title));
    EXPECT_EQ(lock, 1);
    EXPECT_EQ(result, 1);
    // Gone on: the story part is set and the captions played through, every
    // picture and text found.
    EXPECT_EQ(ge_game_storypart, 1);
    EXPECT_EQ(lines, std::vector<std::string>{});
    EXPECT_EQ(engine()->getlevel(), level);
    EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
  }
}

TEST_F(ge_game_dossiers_f, the_briefings_of_levels_9_to_11_wait_for_the_level_before) {
  struct row {
    int32_t index, before;
    const char* waiting;
    const char* ordinary;
  } rows[] = {{7, 8, "x6y7ub6k", "35v1j7qp"}, {8, 9, "t9fn4glv", "g706w9h5"}, {9, 10, "j06cv212", "uei53l43"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.index);
    for (int32_t done : {0, 1}) {
      // The table is rebuilt on each turn because a level marked done would stay done, and the
      // next waiting case would then show its ordinary text.
      ge_level::deleteinstance();
      ge_level::getinstance()->buildtable();
      if (done) ge_level::getinstance()->setdone(r.before);
      delete player;
      player = new ge_test_player(true);
      std::string pages;
      int32_t onward = -1;
      player->add("read", ge_test_dossiershown(1), [&] {
        const ge_interfacedata* d = ge_interfacedata::peekinstance();
        // Both texts are offered to the lookup, so a failure names the wrong one shown rather than
        // printing "?".
        pages = pagesof(d, {r.waiting, r.ordinary});
        onward = d->getonwardbutton() != nullptr;
      });
      // Goes back in both cases, since the waiting briefing has no onward button; the result is
      // therefore 0 whether or not the level before is done.
      ge_test_leavedossier(*player, "back", false, false, nullptr);
      ge_game_storypart = 0;
      EXPECT_EQ(flow->showbriefing(r.index), 0);
      char photo[40];
      // Index 7 gives "bitmaps/n09_ph01b_uk.lmd: ", 26 characters and the terminator, which fits
      // the 40 bytes.
      std::snprintf(photo, sizeof photo, "bitmaps/n%02d_ph01b_uk.lmd: ", r.index + 2);
      EXPECT_EQ(pages, photo + std::string(done ? r.ordinary : r.waiting));
      // The onward button is there exactly when the level before is done, so the 0 or 1 of done
      // serves as the expected value.
      EXPECT_EQ(onward, done);
      // Left back: no captions.
      EXPECT_EQ(ge_game_storypart, 0);
    }
  }
}

TEST_F(ge_game_dossiers_f, a_quit_keeps_the_result_of_the_last_run) {
  for (int32_t last : {-1, 0, 1}) {
    SCOPED_TRACE(last);
    // Plants each possible earlier result in turn. A quit writes no result of its own, so the flow
    // hands back whatever was left here.
    ge_interfacedata::result = last;
    delete player;
    player = new ge_test_player(true);
    player->add("quit", ge_test_player::listed("ge_interfacedata", 4), [] { engine()->quit(); });
    // Cleared once for both runs below: the dossier does not touch it, so any change seen at the
    // end comes from the briefing.
    ge_game_storypart = 0;
    EXPECT_EQ(flow->showdossierfrance(0), last);
    // The quit flag stays set after the flow returns, and the briefing that follows needs it
    // cleared to be shown at all.
    engine()->resetquit();
    // A briefing quit with a stale 1 starts its captions, which return at
    // once.
    delete player;
    player = new ge_test_player(true);
    player->add("quit", ge_test_player::listed("ge_interfacedata", 4), [] { engine()->quit(); });
    // The result is not planted again: the dossier's quit left it as it was, so the briefing must
    // return the same value.
    EXPECT_EQ(flow->showbriefing(1), last);
    // Of the three planted values, 1 alone counts as having gone on, so -1 and 0 leave the story
    // part at 0.
    EXPECT_EQ(ge_game_storypart, last == 1 ? 1 : 0);
    engine()->resetquit();
    EXPECT_EQ(ge_interfacedata::peekinstance(), nullptr);
  }
}

}  // namespace

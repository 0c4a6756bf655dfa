// Level 10 played headless through the real input path, as the flow starts
// it (story byte 19, travelling, items 10 and 22 held): the samurai's
// question, the hall with its chest, three objects and the prints, item 26
// given to the samurai, the climbing (won or lost: the level's two score
// bands), and the last visit of the garden ended by phone conversation 5
// taken from the pocket device; then a quit in the first garden.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ge_game.hpp"
#include "ge_minigame_escalade.hpp"
#include "ge_minigame_estampes.hpp"
#include "ge_page.hpp"
#include "ge_test_escalade.h"
#include "ge_test_level.h"
#include "ge_test_player.h"
#include "ge_zerlan10japon.hpp"
#include "qx_sys.h"

namespace {

constexpr char kJapongarden[] = "pages/japon01.pge";
constexpr char kJaponhall[] = "pages/japon02.pge";
constexpr char kJaponpaper[] = "pages/japon02zoomprops3.pge";

bool japonzoneon(const char* page, const char* zone) {
  ge_page* p = ge_test_player::findpage(page);
  return p && p->iseventenabled(p->findevent(zone));
}

// A two-speaker question answered by a speaker (0 on the left, 1 on the
// right) with his answer line.
void japonspeaker(ge_test_levelplayer& p, int32_t speaker, int32_t line) {
  p.raw().add("speaker " + std::to_string(speaker), p.shown("ge_question", 30),
              [&p, speaker] { p.raw().click(speaker == 0 ? 360 : 664, 200); });
  p.answer(line);
}

// A zone of a page whose loop keeps the cursor locked or not: clicked once
// the page has run a while at the current modal level.
void japonclick(ge_test_levelplayer& p, const std::string& page, const std::string& zone) {
  auto seen = std::make_shared<int32_t>(0);
  p.raw().add(page + " " + zone, p.through([page, seen] {
    ge_page* shown = ge_test_player::findpage(page.c_str());
    *seen = shown && shown->getsuspendcount() == 0 ? *seen + 1 : 0;
    return *seen > ge_test_levelplayer::kSettle;
  }),
              [&p, page, zone] { p.raw().clickzone(page.c_str(), zone.c_str()); });
}

// ---- The prints: each stamp laid at the centre, its spot marked ----

constexpr int32_t kJaponstampx = 512, kJaponstampy = 407;

bool japonprintsready() {
  const ge_minigame_estampes* m = ge_minigame_estampes::peekinstance();
  return m && m->isidle();
}

void japondrag(ge_test_gestures& g, int32_t piece, int32_t x, int32_t y) {
  g.until("idle", japonprintsready);
  g.act("press", [&g, piece] {
    const ge_estampes_piece& p = ge_minigame_estampes::peekinstance()->getpiece(piece);
    g.raw().press(p.x + p.width / 2, p.y + p.height / 2);
  });
  g.move((x + kJaponstampx) / 2, (y + kJaponstampy) / 2);
  g.move(x, y);
  g.release();
}

void japonprints(ge_test_gestures& g) {
  for (int32_t k = 0; k < 3; ++k) {
    japondrag(g, k, kJaponstampx, kJaponstampy);
    const int32_t spot = ge_minigame_estampes_answers[k];
    japondrag(g, 3 + k, ge_minigame_estampes_spotplaces[spot][0], ge_minigame_estampes_spotplaces[spot][1]);
  }
}


void japonclimb(ge_test_gestures& g) {
  ge_test_player* player = &g.raw();
  auto waiting = std::make_shared<int32_t>(0);
  g.until("climb", [player, waiting] {
    ge_minigame_escalade* game = ge_minigame_escalade::peekinstance();
    if (!ge_gameengine::getinstance()->findmodule("ge_minigame_escalade")) return true;
    if (!game) return false;
    if (++*waiting < 3 || game->getscroll() > 0 || game->getmovetime() >= 1 || game->getstun() > 0) return false;
    const std::array<int32_t, 2> next = ge_test_escaladenext(game->getphase(), game->getcolumn(), game->getrow());
    if (next[0] == -1) return false;
    player->click(game->getgridx() + next[0] * game->getcellwidth() + game->getcellwidth() / 2,
                  game->getgridy() + next[1] * game->getcellheight() + game->getcellheight() / 2);
    *waiting = 0;
    return false;
  });
}

void japonstand(ge_test_gestures& g) {
  for (int32_t i = 0; i < 12; ++i) g.idle(1000);
}

class ge_zerlan10japon_f : public ge_test_levelfixture {
 protected:
  // The prints and the climbing keep their objects for a next play.
  void TearDown() override {
    ge_minigame_estampes::deleteinstance();
    ge_minigame_escalade::deleteinstance();
    ge_test_levelfixture::TearDown();
  }
  void toclimbing(ge_test_levelplayer& p);
};

}  // namespace

// The garden, the hall and the garden again, to the climbing.
void ge_zerlan10japon_f::toclimbing(ge_test_levelplayer& p) {
  ge_zerlan10japon_f* f = this;
  // Before the samurai's question the hall says no and closes.
  p.click(kJapongarden, "salle");
  p.click(kJapongarden, "bassin");
  p.at(kJapongarden, "the hall closed", [] {
    EXPECT_FALSE(japonzoneon(kJapongarden, "salle"));
    EXPECT_FALSE(japonzoneon(kJapongarden, "bassin2"));
  });
  // A failed try asks again at once (the agent alone stays, the question
  // going on); his second answer, then his answer to the reply.
  p.click(kJapongarden, "samourai");
  japonspeaker(p, 0, 0);
  japonspeaker(p, 0, 1);
  japonspeaker(p, 0, 0);
  p.click(kJapongarden, "samourai2");
  p.at(kJapongarden, "the hall open", [] {
    EXPECT_TRUE(japonzoneon(kJapongarden, "salle"));
    EXPECT_FALSE(japonzoneon(kJapongarden, "samourai"));
    EXPECT_TRUE(japonzoneon(kJapongarden, "samourai2")) << "only the first zone goes";
  });
  p.click(kJapongarden, "salle");
  // The hall: objects before the chest, the chest, the three objects.
  p.click(kJaponhall, "props1");
  p.at(kJaponhall, "objects closed", [] {
    EXPECT_FALSE(japonzoneon(kJaponhall, "props2"));
    EXPECT_FALSE(japonzoneon(kJaponhall, "props3"));
  });
  p.click(kJaponhall, "coffre");
  japonclick(p, "pages/japon02coffrezoom.pge", "quit1");
  p.at(kJaponhall, "the chest open", [f] {
    EXPECT_TRUE(japonzoneon(kJaponhall, "props1"));
    EXPECT_TRUE(japonzoneon(kJaponhall, "props3"));
    EXPECT_EQ(f->gained(), 0);
  });
  p.click(kJaponhall, "props1");
  p.click(kJaponhall, "props2");
  p.click(kJaponhall, "props3");
  japonclick(p, kJaponpaper, "mauvaise");
  p.at(kJaponpaper, "both loose sheets said", [] { EXPECT_FALSE(japonzoneon(kJaponpaper, "mauvaiseb")); });
  japonclick(p, kJaponpaper, "quit1");
  p.until("back from the paper", [] { return ge_test_player::findpage(kJaponpaper) == nullptr; });
  p.raw().add("the shelf shrunk back (300 ms)", ge_test_player::after(40), [] {});
  p.at(kJaponhall, "two objects", [f] { EXPECT_EQ(f->items(), (std::vector<int32_t>{10, 22, 23, 24})); });
  p.click(kJaponhall, "props3");
  japonclick(p, kJaponpaper, "bonne");
  p.until("the paper taken", [] { return ge_test_player::findpage(kJaponpaper) == nullptr; });
  p.raw().add("the shelf shrunk back again", ge_test_player::after(40), [] {});
  p.click(kJaponhall, "coffre");
  japonclick(p, "pages/japon02coffrezoom.pge", "quit1");
  p.minigame("ge_minigame_estampes", japonprints);
  p.at(kJaponhall, "the print", [f] {
    EXPECT_EQ(f->items(), (std::vector<int32_t>{10, 22, 26}));
    EXPECT_EQ(f->gained(), 500);
    EXPECT_TRUE(japonzoneon(kJaponhall, "porte"));
    EXPECT_FALSE(japonzoneon(kJaponhall, "coffre"));
  });
  p.click(kJaponhall, "porte");
  // The garden again: the samurai asks, then takes the print.
  p.at(kJapongarden, "used zones stay off", [] {
    EXPECT_FALSE(japonzoneon(kJapongarden, "bassin"));
    EXPECT_FALSE(japonzoneon(kJapongarden, "pont"));
    EXPECT_TRUE(japonzoneon(kJapongarden, "background"));
  });
  p.click(kJapongarden, "samourai3");
  p.drop(kJapongarden, "samourai", 26);
  japonspeaker(p, 1, 0);
  // The climbing's own call first.
  p.hangup();
}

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
    toclimbing(p);
    p.minigame("ge_minigame_escalade", c.play);
    p.at(kJapongarden, "the last visit", [this] {
      EXPECT_EQ(items(), (std::vector<int32_t>{10, 22, 27}));
      EXPECT_EQ(ge_game_callscene, 5);
      EXPECT_FALSE(japonzoneon(kJapongarden, "samourai"));
      EXPECT_FALSE(japonzoneon(kJapongarden, "salle"));
    });
    p.raw().add("five seconds", ge_test_player::after(400), [] {});
    p.takecall(kJapongarden);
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

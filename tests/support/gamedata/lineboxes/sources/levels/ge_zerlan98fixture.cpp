// The fixture's level, written as the levels are: what it lays over its
// hall, where Lina stands beside a chest, each laid and looked at in turn.
// Each look marked "fault" below carries one fault, the others keep the
// rule.
#include "ge_zerlan98fixture.hpp"

#include <cstdio>

#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_levelkit.hpp"

namespace {

constexpr ge_levelkit_scene kHall = {"halldialogue", "pages/hall.pge", {}};
constexpr ge_levelkit_scene kTall = {"talldialogue", "pages/tall.pge", {}};
constexpr const char* kCard = "bitmaps/card.lmd";
constexpr const char* kRing = "bitmaps/ring.lmd";

// Close-ups kept in a table, as the levels keep theirs: the play knows
// each place. The first stands over Lina's face (fault), the second clear
// of it.
struct spot {
  const char* picture;
  int32_t x, y;
};
constexpr spot kSpots[] = {{kCard, 360, 280}, {kCard, 640, 400}};

// Fault: the card zoomed in after the caption, over its words.
constexpr ge_levelkit_step kCaptioned[] = {
    ge_levelkit_view(1, "bitmaps/hall.lmd"), ge_levelkit_present(), ge_levelkit_lowcaption("ab04capt"),
    ge_levelkit_wait(1000, 1),
};
// The chest named, then a card slid over it (fault) / its own close-up
// zoomed over it (kept).
constexpr ge_levelkit_step kChest[] = {
    ge_levelkit_view(1, "bitmaps/hall.lmd"), ge_levelkit_present(), ge_levelkit_lowcaption("ab05capt"),
    ge_levelkit_slide(kCard, -300, 360, 60, 360, 250, "", 0), ge_levelkit_click(),
};
constexpr ge_levelkit_step kChestclose[] = {
    ge_levelkit_view(1, "bitmaps/hall.lmd"), ge_levelkit_present(), ge_levelkit_lowcaption("ab06capt"),
};
// A call over its caller's face (fault), and one clear of it.
constexpr ge_levelkit_callline kCall[] = {{"ab12call", "bitmaps/callface.lmd", {"ab13capt", "ab13capt", "ab13capt"}, 0},
                                          {"ab12call", "bitmaps/callclear.lmd", {"ab13capt", "", ""}, 0}};
// A mail whose subject runs over its sender's face (fault).
constexpr ge_levelkit_mail kMail = {"bitmaps/mailface.lmd", {"ab14subj", "ab13capt", "ab13capt", "ab13capt", "ab15mess"}};

// Fault: a caption the generator lists in no place.
constexpr ge_levelkit_step kNowhere[] = {
    ge_levelkit_view(1, "bitmaps/hall.lmd"), ge_levelkit_caption("ab09none", 10, 20, 20), ge_levelkit_click(),
};

}  // namespace

ge_zerlan98fixture::ge_zerlan98fixture() {
  engine = ge_gameengine::getinstance();
  effect = ge_effect::getinstance();
  page = ge_levelkit_setup(kHall);
  // Fault: the card slid over Lina's face on the hall's page.
  ge_levelkit_redraw();
  effect->slide(kCard, 1024, 200, 400, 200, 250, "", 0, 0);
  ge_levelkit_waitclick();
  // Kept: slid clear of her.
  ge_levelkit_redraw();
  effect->slide(kCard, 1024, 40, 700, 40, 250, "", 0, 0);
  ge_levelkit_waitclick();
  for (const spot& s : kSpots) {
    ge_levelkit_redraw();
    effect->slidealphacorner(s.picture, s.x, s.y, 250, "", 0);
    ge_levelkit_waitclick();
  }
  // Fault: the ring grown as a copy, its clear surround a box over her
  // face; kept: zoomed in blended to the same place, its ticket clear of
  // her face.
  ge_levelkit_redraw();
  effect->slidealpha(kRing, 620, 400, 250, "", 0);
  ge_levelkit_waitclick();
  ge_levelkit_redraw();
  effect->zoomin(kRing, 600, 400, 420, 200, 50, 50, 250, "", 0, 8);
  ge_levelkit_waitclick();
  ge_levelkit_cutscene(kCaptioned);
  effect->zoomin(kCard, 500, 600, 700, 430, 50, 50, 250, "", 0, 0);
  ge_levelkit_waitclick();
  ge_levelkit_cutscene(kChest);
  ge_levelkit_cutscene(kChestclose);
  effect->zoomin("bitmaps/chestclose.lmd", 200, 500, 40, 330, 50, 50, 250, "", 0, 8);
  ge_levelkit_waitclick();
  ge_levelkit_cutscene(kNowhere);
  // Fault: a close-up's page of its own laid over Lina's face while the
  // player looks at it; kept: one that fills the screen, the hall out of
  // sight.
  effect->showzoompage(page, "pages/hall.pge", "pages/hallzoom.pge", nullptr, 0);
  effect->showzoompage(page, "pages/hall.pge", "pages/hallclose.pge", nullptr, 0);
  // The question screen: the speaker's portrait over Nour's face (fault),
  // the answers' panel over the chest an answer names (fault), both clear
  // (kept), a background named at run time (fault).
  ge_game* game = ge_game::getinstance();
  game->askquestion("qnour", "face", "ab10ques", "", "");
  game->askquestion("qchest", "face", "ab11ches", "", "");
  game->askquestion("qclear", "face", "ab10ques", "ab11ches", "");
  char background[32];
  std::snprintf(background, sizeof background, "q%d", qx_driver_gettimer());
  game->askquestion(background, "face", "ab10ques", "", "");
  ge_levelkit_call(1, kCall);
  ge_levelkit_addmail(kMail);
  // Fault: a page where the item bar, opened, lies over Nour's face.
  ge_levelkit_teardown(kHall);
  ge_levelkit_setup(kTall);
  ge_levelkit_redraw();
  ge_levelkit_teardown(kTall);
  page = ge_levelkit_setup(kHall);
  // Fault: a place the code computes at run time.
  ge_levelkit_redraw();
  effect->slide(kCard, 1024, 40, ge_game::getsoundvolume(), 40, 250, "", 0, 0);
  ge_levelkit_waitclick();
  // Fault: a picture the code names at run time.
  char name[32];
  std::snprintf(name, sizeof name, "bitmaps/card%d.lmd", qx_driver_gettimer());
  ge_levelkit_redraw();
  effect->slide(name, 1024, 40, 700, 40, 250, "", 0, 0);
  ge_levelkit_waitclick();
  // Fault: a drawing the play does not follow stops it.
  effect->doubleslide(kCard, kCard, 1024, 0, 0, 0, 250, "", 0);
  ge_levelkit_teardown(kHall);
}

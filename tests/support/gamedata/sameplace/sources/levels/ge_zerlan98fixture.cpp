// The fixture's level, written as the levels are: its lines over views of
// the hall as the player meets them. Each fault below is the one fault of
// its line.
#include "ge_zerlan98fixture.hpp"

#include "ge_game.hpp"
#include "ge_levelkit.hpp"

namespace {

constexpr ge_levelkit_scene kHall = {"halldialogue", "pages/hall.pge", {"pages/hallcurator.pge", "pages/hallmedal.pge"}};
constexpr const char* kCurator = "pages/hallcurator.pge";
constexpr const char* kCopy = "pages/hallcopy.pge";
constexpr const char* kMedal = "pages/hallmedal.pge";
constexpr const char* kClosepage = "pages/hallclose.pge";

constexpr ge_levelkit_line hall(const char* key, const char* background) {
  return {"halldialogue", key, "face", background};
}

// Kept: the hall as the screen shows it.
constexpr ge_levelkit_line kSeen = hall("aa00seen", "all");
// Fault: the curator, laid over the hall, left out.
constexpr ge_levelkit_line kGone = hall("aa01gone", "medalonly");
// Kept: the hall seen close, what falls outside it left out.
constexpr ge_levelkit_line kClose = hall("aa02clos", "close");
// Fault: the door drawn open, which no line or page gave it.
constexpr ge_levelkit_line kOpen = hall("aa03open", "opened");
// Kept: the same, over the line that opens it.
constexpr ge_levelkit_line kOpens = hall("aa04open", "opened");
// Fault: the curator drawn twice (the line names him: brought in).
constexpr ge_levelkit_line kTwice = hall("aa05twic", "doubled");
// Fault: the hall drawn again, a vase moved.
constexpr ge_levelkit_line kMoved = hall("aa06move", "moved");
// Kept once the curator has left; the fault, over him still there.
constexpr ge_levelkit_line kLeft = hall("aa07left", "medalonly");
constexpr ge_levelkit_line kStill = hall("aa08curt", "all");
// Kept: the close-up as its page shows it; the fault, the view without the
// medal while it is still there. Once the medal's page is taken away: the
// fault, the close-up's page picture with it; kept, the view without.
constexpr ge_levelkit_line kCloseseen = hall("aa09kept", "closepage");
constexpr ge_levelkit_line kClosegone = hall("aa10took", "closebare");
constexpr ge_levelkit_line kCloseold = hall("aa10took", "closepage");
constexpr ge_levelkit_line kClosebare = hall("aa11kept", "closebare");

using level = ge_zerlan98fixture;

}  // namespace

// The guard's copy laid over the hall, then the hall shown: the fault,
// the guard drawn twice on the screen.
ge_zerlan98fixture::ge_zerlan98fixture() {
  engine = ge_gameengine::getinstance();
  page = ge_levelkit_setup(kHall);
  ge_levelkit_say(kSeen);
  ge_levelkit_say(kGone);
  ge_levelkit_say(kClose);
  ge_levelkit_say(kOpen);
  ge_levelkit_say(kOpens);
  ge_levelkit_say(kTwice);
  ge_levelkit_say(kMoved);
  // The questions asked before anyone is clicked. Kept: over the hall as
  // the screen shows it. Faults: over a picture that is no view of the
  // hall; over the hall's door and vases, no one there to ask.
  ge_game* game = ge_game::getinstance();
  game->askquestion("all", "face", "aa09ques", "", "");
  game->askquestion("asking", "face", "aa09ques", "", "");
  game->askquestion("vases", "face", "aa09ques", "", "");
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::page, "guard", GE_LEVELKIT_CLICK, nullptr, &level::onguard},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
  engine->unloadpage(kCurator);
  ge_levelkit_say(kLeft);
  ge_levelkit_say(kStill);
  engine->loadpage(kCopy);
  ge_levelkit_redraw();
  engine->unloadpage(kCopy);
  engine->loadpage(kClosepage);
  ge_levelkit_say(kCloseseen);
  ge_levelkit_say(kClosegone);
  engine->unloadpage(kMedal);
  ge_levelkit_say(kCloseold);
  ge_levelkit_say(kClosebare);
  engine->unloadpage(kClosepage);
  ge_levelkit_teardown(kHall);
}

// The guard clicked and asked. Kept: over the guard seen close. The fault:
// over the hall without him.
void ge_zerlan98fixture::onguard() {
  ge_game* game = ge_game::getinstance();
  game->askquestion("guardclose", "face", "aa09ques", "", "");
  game->askquestion("noguard", "face", "aa09ques", "", "");
  // Kept: the guard holding what the answer hands him, in another pose.
  // The fault: the same picture behind an answer that hands him nothing.
  game->askquestion("guardholds", "face", "aa12hand", "", "");
  game->askquestion("guardholds", "face", "aa09ques", "", "");
  engine->exitloop();
}

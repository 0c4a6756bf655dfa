// The fixture's level, written as the levels are: its lines over the room
// as the player meets them. Each fault below is the one fault of its line.
#include "ge_zerlan99fixture.hpp"

#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"

namespace {

constexpr ge_levelkit_scene kRoom = {"roomdialogue", "pages/room.pge", {"pages/roomprize.pge"}};
constexpr const char* kOpen = "pages/roomopen.pge";
constexpr const char* kPrize = "pages/roomprize.pge";

constexpr ge_levelkit_line room(const char* key, const char* background) {
  return {"roomdialogue", key, "face", background};
}

constexpr ge_levelkit_line kWelcome = room("aa00lina", "withlina");
// Fault: Lina, on the room's page, is not in this picture of the room.
constexpr ge_levelkit_line kLook = room("aa01lina", "nolina");
// Kept: the door seen close leaves the room's people out.
constexpr ge_levelkit_line kClose = room("aa02door", "doorclose");
// Kept: the door shut before it opens.
constexpr ge_levelkit_line kShut = room("aa03door", "withlina");
constexpr ge_levelkit_line kOpens = room("aa04door", "opened");
// Fault: the door drawn shut after the line that opened it.
constexpr ge_levelkit_line kAfter = room("aa05door", "withlina");
// Once the door's page is loaded: kept over the door open (the line for
// the door shut is never said then); the fault, over it shut.
constexpr ge_levelkit_line kAgain[] = {room("aa06door", "withlina"), room("aa06door", "opened")};
constexpr ge_levelkit_line kAgainshut = room("aa07door", "withlina");
// Kept while the idol stands on the chest; the fault once its page is
// taken away.
constexpr ge_levelkit_line kPrizeseen = room("aa08prze", "withprize");
constexpr ge_levelkit_line kPrizegone = room("aa09prze", "withprize");
// Nadia comes in with her line; the fault: the room's page shown without
// her next.
constexpr ge_levelkit_line kNadia = room("aa10nadi", "withnadia");
// Kept: Lina said gone, then the room without her.
constexpr ge_levelkit_line kLeaves = room("aa11lina", "nolina");
constexpr ge_levelkit_line kEmpty = room("aa12lina", "nolina");
// The fault: a zone the page lacks, so that no way through meets its line.
constexpr ge_levelkit_line kSkylight = room("aa13wind", "withlina");
// The key the chest gives, dropped on it: the fault, a line for the key
// before the chest gave it, which no way through meets; kept, the line
// once it has. Kept too: a coin the level never gives, which the player
// may bring from before.
constexpr ge_levelkit_line kKey[] = {room("aa14keyb", "withlina"), room("aa15keya", "withlina")};
constexpr ge_levelkit_line kCoin = room("aa16carr", "withlina");
// Said on, no click between: kept, the room again with Lina walked to the
// window (people move as the story has them); the faults, the room drawn
// with a vase the picture before it has not, then with the vase moved;
// kept, the line that takes the vase away, then the room without it.
constexpr ge_levelkit_line kWalk[] = {room("aa17walk", "walked"), room("aa21walk", "walked")};
constexpr ge_levelkit_line kVase[] = {room("aa18vase", "withvase"), room("aa19vase", "vasemoved"),
                                      room("aa20vase", "vasemoved")};
constexpr int32_t kKeyitem = 7;
constexpr int32_t kCoinitem = 8;

using level = ge_zerlan99fixture;

}  // namespace

ge_zerlan99fixture::ge_zerlan99fixture() {
  engine = ge_gameengine::getinstance();
  page = ge_levelkit_setup(kRoom);
  ge_levelkit_say(kWelcome);
  ge_levelkit_say(kLook);
  ge_levelkit_say(kClose);
  ge_levelkit_say(kWalk[0]);
  ge_levelkit_say(kVase[0]);
  ge_levelkit_say(kVase[1]);
  ge_levelkit_say(kVase[2]);
  ge_levelkit_say(kWalk[1]);
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::page, "door", GE_LEVELKIT_CLICK, nullptr, &level::ondoor},
      {&level::page, "chest", GE_LEVELKIT_CLICK, nullptr, &level::onchest},
      {&level::page, "window", GE_LEVELKIT_CLICK, nullptr, &level::onwindow},
      {&level::page, "lina", GE_LEVELKIT_CLICK, nullptr, &level::onlina},
      {&level::page, "skylight", GE_LEVELKIT_CLICK, nullptr, &level::onskylight},
      {&level::page, "chest", kKeyitem, nullptr, &level::onkey},
      {&level::page, "chest", kCoinitem, nullptr, &level::oncoin},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
  ge_levelkit_teardown(kRoom);
}

// Each of the door, the window and Lina ends the scene, so that its fault
// stays its own.
void ge_zerlan99fixture::ondoor() {
  ge_levelkit_say(kShut);
  ge_levelkit_say(kOpens);
  ge_levelkit_say(kAfter);
  dooropen = 1;
  engine->loadpage(kOpen);
  ge_levelkit_redraw();
  ge_levelkit_say(kAgain[dooropen ? 1 : 0]);
  ge_levelkit_say(kAgainshut);
  engine->exitloop();
}

void ge_zerlan99fixture::onchest() {
  if (prizetaken) return;
  ge_levelkit_say(kPrizeseen);
  engine->unloadpage(kPrize);
  prizetaken = 1;
  ge_levelkit_say(kPrizegone);
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(kKeyitem);
}

void ge_zerlan99fixture::onkey() { ge_levelkit_say(kKey[prizetaken]); }

void ge_zerlan99fixture::oncoin() { ge_levelkit_say(kCoin); }

void ge_zerlan99fixture::onwindow() {
  ge_levelkit_say(kNadia);
  ge_levelkit_redraw();
  engine->exitloop();
}

void ge_zerlan99fixture::onlina() {
  ge_levelkit_say(kLeaves);
  ge_levelkit_say(kEmpty);
  engine->exitloop();
}

void ge_zerlan99fixture::onskylight() { ge_levelkit_say(kSkylight); }

#include "ge_zerlan05allemagne.hpp"

#include "ge_cellular.hpp"
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigamecombinerobjets.hpp"

namespace {

// ---- The prologue's calls ----

constexpr ge_levelkit_callline agency(const char* key, const char* portrait) {
  return {key, portrait, {"0a72lpdq", "gsv19202", "066nicpz"}, 0};
}
constexpr ge_levelkit_callline robot(const char* key) {
  return {key, "bitmaps/n00_pe05_vc_xp01.lmd", {"hn7m9530", "8u8l93bj", "h89928k1"}, 8};
}

constexpr ge_levelkit_callline kProloguefirst[] = {
    agency("um180n9h", "bitmaps/n00_pe04_vc_xp05.lmd"),
    {"b820853x", "bitmaps/n00_pe02_vc_xp09.lmd", {"e897y53a", "b0an3kys", "94p01a5p"}, 3},
};
constexpr ge_levelkit_callline kProloguesecond[] = {
    robot("p0zjh46v"),
    agency("rkv062pu", "bitmaps/n00_pe04_vc_xp03.lmd"),
    agency("938cc0a3", "bitmaps/n00_pe04_vc_xp03.lmd"),
    robot("597s50d7"),
};

// The phone filled with the lines, added as a module and run until it is
// hung up; the phone is left to the caller.
ge_cellular* prologuecall(ge_gameengine* engine, const ge_levelkit_callline* lines, int32_t count) {
  ge_cellular* phone = ge_cellular::getinstance();
  if (!phone) return nullptr;
  phone->init(1);
  engine->addmodule(phone);
  for (int32_t i = 0; i < count; ++i)
    phone->addline(lines[i].key, lines[i].portrait, lines[i].captions[0], lines[i].captions[1],
                   lines[i].captions[2], lines[i].badge);
  engine->run();
  return phone;
}

}  // namespace

void ge_zerlan05allemagne_prologue() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_cursor* cursor = ge_cursor::getinstance();
  // Only the wrong combinations of this play count.
  const int32_t errorsatstart = ge_minigamecombinerobjets_errors;
  const int32_t locked = cursor->getlock();
  cursor->setlock(1);

  // The first call, at the current modal level; deleting the phone takes
  // its module away and gives the item bar back.
  ge_levelkit_ring(300);
  prologuecall(engine, kProloguefirst, 2);
  ge_cellular::deleteinstance();
  cursor->setlock(locked);

  ge_game::getinstance()->playcombinerobjets();
  const int32_t errors = ge_levelkit_failedsince(ge_minigamecombinerobjets_errors, errorsatstart);
  ge_levelkit_score(ge_levelkit_attemptpoints(errors, 2));
  if (ge_inventory* bar = ge_inventory::peekinstance())
    for (int32_t item : {4, 6, 8}) bar->removeitem(item);

  cursor->setlock(1);
  engine->pushlevel();
  ge_levelkit_ring(300);
  prologuecall(engine, kProloguesecond, 4);
  engine->removemodule("ge_cellular");
  engine->poplevel();
  ge_levelkit_setstory(10);
  ge_cellular::deleteinstance();
  cursor->setlock(locked);
}

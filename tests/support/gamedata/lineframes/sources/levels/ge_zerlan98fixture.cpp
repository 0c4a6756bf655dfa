// The fixture's level, written as the levels are: a call through the kit,
// a call the level fills the phone with itself, line by line, and a
// prologue whose helper fills it from a table and a count.
#include "ge_zerlan98fixture.hpp"

#include "ge_cellular.hpp"
#include "ge_levelkit.hpp"

namespace {

constexpr ge_levelkit_callline kOpening[] = {
    {"aa11call", "bitmaps/robot.lmd", {"aa90capt", "aa91capt", "aa92capt"}, 8},
};
constexpr ge_levelkit_callline kClosing[] = {
    {"aa12call", "bitmaps/robot.lmd", {"aa90capt", "aa91capt", "aa92capt"}, 8},
    {"aa13call", "bitmaps/max.lmd", {"aa93capt", "aa94capt", "aa95capt"}, 2},
};
constexpr ge_levelkit_callline kPrologue[] = {
    {"aa14call", "bitmaps/max.lmd", {"aa93capt", "aa94capt", "aa95capt"}, 2},
    {"aa15call", "bitmaps/robot.lmd", {"aa90capt", "aa91capt", "aa92capt"}, 8},
    {"aa16call", "bitmaps/robot.lmd", {"aa90capt", "aa91capt", "aa92capt"}, 8},
};

// The phone filled with the first lines of the table, run until hung up.
void prologuecall(ge_gameengine* engine, const ge_levelkit_callline* lines, int32_t count) {
  ge_cellular* phone = ge_cellular::getinstance();
  if (!phone) return;
  phone->init(1);
  engine->addmodule(phone);
  for (int32_t i = 0; i < count; ++i)
    phone->addline(lines[i].key, lines[i].portrait, lines[i].captions[0], lines[i].captions[1],
                   lines[i].captions[2], lines[i].badge);
  engine->run();
  ge_cellular::deleteinstance();
}

}  // namespace

ge_zerlan98fixture::ge_zerlan98fixture() {
  engine = ge_gameengine::getinstance();
  ge_levelkit_call(0, kOpening);
  closing();
}

void ge_zerlan98fixture::closing() {
  if (ge_cellular* phone = ge_cellular::getinstance()) {
    engine->addmodule(phone);
    phone->init(1);
    for (const ge_levelkit_callline& l : kClosing)
      phone->addline(l.key, l.portrait, l.captions[0], l.captions[1], l.captions[2], l.badge);
    engine->run();
    engine->removemodule("ge_cellular");
    ge_cellular::deleteinstance();
  }
}

// Two of the prologue's three lines: the third is never on the phone.
void ge_zerlan98fixture_prologue() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  prologuecall(engine, kPrologue, 2);
  engine->run();
}

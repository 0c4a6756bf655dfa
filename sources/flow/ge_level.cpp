// ge_level: the country table, its steps and the packing of its progress.
#include "ge_level.hpp"

#include "ge_zerlan.hpp"
#include "qx_str.h"

namespace {

// The constant half of a country; buildtable copies it into a ge_levelrecord, which adds the done
// flag.
struct country {
  const char* key;
  int32_t number, x1, y1, x2, y2, style, treasure;
  const char* photo;
};

// Levels 2..12 use records 0..10; level 1 uses record 11, which describes
// the same country as level 12 and carries its number.
constexpr country kCountries[GE_LEVEL_NBRECORD] = {
    {"3le277t0", 2, 635, 245, 635, 245, 0, 1, "n02_ph01a"},  {"3fvn7l0q", 3, 545, 150, 460, 120, 2, 1, "n03_ph01a"},
    {"mvfypb6w", 4, 650, 120, 650, 120, 0, 1, "n04_ph01a"},  {"2gq67b7l", 5, 560, 155, 546, 67, 3, 0, "n05_ph01a"},
    {"4nik3w6r", 6, 770, 240, 770, 240, 0, 1, "n06_ph01a"},  {"1053q545", 7, 530, 190, 448, 200, 1, 0, "n07_ph01a"},
    {"q142v138", 8, 645, 345, 645, 345, 0, 1, "n08_ph01a"},  {"11302b6d", 9, 585, 175, 585, 175, 0, 1, "n09_ph01a"},
    {"755ut0s8", 10, 960, 190, 960, 190, 0, 1, "n10_ph01a"}, {"uy389cy3", 11, 325, 375, 325, 375, 0, 1, "n11_ph01a"},
    {"5h027v4s", 12, 320, 175, 320, 175, 0, 0, "n01_ph01a"}, {"5h027v4s", 12, 320, 175, 320, 175, 0, 0, "n01_ph01a"},
};

// The records of each step, in order; -1 ends a step.
constexpr int32_t kSteps[GE_LEVEL_NBSTEP][GE_LEVEL_NBRECORD + 1] = {
    {11, -1},        {0, 1, 2, -1},   {3, -1}, {4, -1}, {5, -1}, {6, 7, 8, 9, -1}, {10, -1},
    {11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1},
};

constexpr int32_t kLastStep = 6;  // the last step that opens countries

}  // namespace

ge_level::~ge_level() {
  // Only the lists are freed here: their entries point into the records array, which is part of
  // this object.
  if (built)
    for (step& s : steps)
      if (s.list) s.list->free();
  if (reachable) reachable->free();
}

void ge_level::buildtable() {
  if (built) return;
  for (int32_t i = 0; i < GE_LEVEL_NBRECORD; ++i) {
    const country& c = kCountries[i];
    ge_levelrecord& r = records[i];
    // Resets the whole record first, so done starts at 0.
    r = ge_levelrecord{};
    qx_str_copy(r.key, c.key);
    r.number = c.number;
    r.x1 = c.x1;
    r.y1 = c.y1;
    r.x2 = c.x2;
    r.y2 = c.y2;
    r.style = c.style;
    r.treasure = c.treasure;
    qx_str_copy(r.photo, c.photo);
  }
  for (int32_t s = 0; s < GE_LEVEL_NBSTEP; ++s) {
    steps[s].list = ge_levellist::create();
    steps[s].completed = 0;
    // The lists hold pointers into records, so a change to a record shows in each list that names
    // it.
    for (const int32_t* i = kSteps[s]; *i >= 0; ++i)
      if (steps[s].list) steps[s].list->append(&records[*i]);
  }
  recount();
  built = 1;
}

// Maps a level to its record: level 1 to record 11, level 2 to record 0, level 12 to record 10.
// The number field is no use for this, as records 10 and 11 both carry 12.
ge_levelrecord* ge_level::recordoflevel(int32_t level) {
  if (level == 1) return &records[11];
  if (level >= 2 && level <= 12) return &records[level - 2];
  return nullptr;
}

void ge_level::setdone(int32_t level) {
  ge_levelrecord* r = recordoflevel(level);
  if (!r) return;
  r->done = 1;
  recount();
}

int32_t ge_level::isdone(int32_t level) {
  ge_levelrecord* r = recordoflevel(level);
  return r ? r->done : 0;
}

void ge_level::recount() {
  // Stops at step 6, so step 7, the list of all records, never gets a completed mark.
  for (int32_t s = 0; s <= kLastStep; ++s) {
    bool all = true;
    for (const int32_t* i = kSteps[s]; *i >= 0 && all; ++i) all = records[*i].done != 0;
    if (all) steps[s].completed = 1;
  }
}

void ge_level::saveprogress() {
  uint16_t bits = 0;
  // Each record pushes the earlier ones up one bit. With only levels 1 and 2 done, records 11 and
  // 0 are set and the result is 2048 + 1 = 2049.
  for (const ge_levelrecord& r : records) bits = static_cast<uint16_t>(bits << 1 | (r.done ? 1 : 0));
  ge_zerlan::getinstance()->setlevelbits(bits);
}

void ge_level::loadprogress() {
  uint16_t bits = ge_zerlan::getinstance()->getlevelbits();
  // Reads the lowest bit first and so walks the records backwards, the exact reverse of
  // saveprogress. A change to the order must be made in both.
  for (int32_t i = GE_LEVEL_NBRECORD - 1; i >= 0; --i, bits >>= 1) records[i].done = bits & 1;
  // recount only sets marks, so those of the slot loaded before must be cleared first.
  for (step& s : steps) s.completed = 0;
  recount();
}

ge_levellist* ge_level::getalllevels() { return steps[GE_LEVEL_NBSTEP - 1].list; }

ge_levellist* ge_level::getreachablelevels() {
  // The list from the previous call is freed here, so callers must not keep it across calls.
  if (reachable) reachable->free();
  reachable = ge_levellist::create();
  recount();
  int32_t last = kLastStep;
  for (int32_t s = 0; s <= kLastStep; ++s)
    if (!steps[s].completed) {
      // The first incomplete step is the last one opened. With nothing done the list holds record
      // 11 alone; once level 1 is done, step 1 opens and it holds records 11, 0, 1 and 2. Finished
      // countries stay in the list.
      last = s;
      break;
    }
  if (reachable)
    for (int32_t s = 0; s <= last; ++s)
      for (const int32_t* i = kSteps[s]; *i >= 0; ++i) reachable->append(&records[*i]);
  return reachable;
}

ge_levelrecord* ge_level::getrecord(int32_t index) {
  return index >= 0 && index < GE_LEVEL_NBRECORD ? &records[index] : nullptr;
}

int32_t ge_level::isstepcompleted(int32_t step) const {
  return step >= 0 && step < GE_LEVEL_NBSTEP ? steps[step].completed : 0;
}

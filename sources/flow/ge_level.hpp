// ge_level: the country table. One record per level (the country's text
// key, its place on the world map, its photo, whether it is done), grouped
// into the steps in which the countries become reachable; the done flags
// are packed into the current profile slot's level-done bits and back.
//
// Calls: qx_xarraytemplate (step and reachable lists), ge_zerlan (the
// current slot's level-done bits).
#pragma once

#include <cstdint>

#include "qx_singleton.hpp"
#include "qx_xarraytemplate.hpp"

// One country.
struct ge_levelrecord {
  char key[12] = {};     // locale key of the country's name, 8 characters
  int32_t number = 0;    // the level the record describes
  int32_t x1 = 0;        // place on the world map, in units of a 1080 x 656 map until the map scales them
  int32_t y1 = 0;
  int32_t x2 = 0;        // second map point, read with the marker style
  int32_t y2 = 0;
  int32_t style = 0;     // marker style 0..3
  int32_t done = 0;      // 0 or 1
  int32_t treasure = 0;  // 1 when the country holds one of the eight treasures
  char photo[32] = {};   // picture name without folder or extension
};

typedef qx_xarraytemplate<ge_levelrecord*> ge_levellist;

enum : int32_t {
  GE_LEVEL_NBRECORD = 12,
  GE_LEVEL_NBSTEP = 8,  // steps 0..6 open countries up; step 7 lists every record
};

class ge_level : public qx_singleton<ge_level> {
 public:
  ge_level() {}
  ~ge_level() override;

  // Fills the records and steps once; later calls do nothing.
  void buildtable();
  // Level 1..12: marks it done and recounts; other values do nothing.
  void setdone(int32_t level);
  // Level 1 answers from record 11, levels 2..12 from records 0..10; 0 for
  // any other level.
  int32_t isdone(int32_t level);
  // Marks every step 0..6 whose records are all done (marks never clear here).
  void recount();
  // Done flags to the current slot's level-done bits (record 0 in bit 11 ..
  // record 11 in bit 0), and back (the marks recounted from scratch).
  void saveprogress();
  void loadprogress();
  // Every record, record 11 first (step 7).
  ge_levellist* getalllevels();
  // The records of every step up to the first that is not complete (all of
  // steps 0..6 when each is), rebuilt on every call; owned by the table.
  ge_levellist* getreachablelevels();
  int32_t iscoordinatesscaled() const { return scaled; }
  void setcoordinatesscaled(int32_t flag) { scaled = flag ? 1 : 0; }
  // Record 0..11, null outside.
  ge_levelrecord* getrecord(int32_t index);
  // Step 0..7's completed mark (0 outside).
  int32_t isstepcompleted(int32_t step) const;

 private:
  ge_levelrecord* recordoflevel(int32_t level);

  struct step {
    ge_levellist* list = nullptr;
    int32_t completed = 0;
  };
  ge_levelrecord records[GE_LEVEL_NBRECORD];
  step steps[GE_LEVEL_NBSTEP];
  ge_levellist* reachable = nullptr;
  int32_t built = 0;
  int32_t scaled = 0;  // set by the world map once it has converted the coordinates
};

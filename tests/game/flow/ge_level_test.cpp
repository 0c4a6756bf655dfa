// The country table: which countries are reachable as levels get done, the
// packing of the done flags into the profile's level-done bits, and the
// records as the world map reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_level.hpp"
#include "ge_zerlan.hpp"

namespace {

class ge_level_table : public ::testing::Test {
 protected:
  ge_level* table = nullptr;
  ge_zerlan* game = nullptr;
  void SetUp() override {
    game = ge_zerlan::getinstance();
    ge_profiles_reset(game->getprofiles());
    game->setcurrentprofile(0);
    table = ge_level::getinstance();
    table->buildtable();
  }
  void TearDown() override {
    ge_level::deleteinstance();
    ge_zerlan::deleteinstance();
  }
  // Record indexes of a list, in order.
  std::vector<int32_t> indexes(ge_levellist* list) {
    std::vector<int32_t> v;
    for (int32_t i = 0; list && i < list->getnbcell(); ++i) v.push_back(static_cast<int32_t>(*list->get(i) - table->getrecord(0)));
    return v;
  }
};

TEST_F(ge_level_table, reachable_countries_open_step_by_step) {
  struct row {
    std::vector<int32_t> done;  // levels
    std::vector<int32_t> reachable;  // record indexes
  } rows[] = {
      {{}, {11}},
      {{1}, {11, 0, 1, 2}},
      {{1, 2, 3}, {11, 0, 1, 2}},
      {{1, 2, 3, 4}, {11, 0, 1, 2, 3}},
      {{1, 2, 3, 4, 5, 6, 7}, {11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{2, 3, 4}, {11}},  // step 0 is not complete
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.done.size());
    ge_level::deleteinstance();
    table = ge_level::getinstance();
    table->buildtable();
    for (int32_t level : r.done) table->setdone(level);
    EXPECT_EQ(indexes(table->getreachablelevels()), r.reachable);
    // Asked again, the list is rebuilt, not grown.
    EXPECT_EQ(indexes(table->getreachablelevels()), r.reachable);
  }
}

TEST_F(ge_level_table, progress_packs_into_the_level_bits_and_back) {
  struct row {
    std::vector<int32_t> done;
    uint16_t bits;
  } rows[] = {
      {{}, 0x0000},
      {{1, 2}, 0x0801},
      {{1}, 0x0001},
      {{12}, 0x0002},
      {{2}, 0x0800},
      {{7, 11}, 0x0044},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0x0FFF},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.bits);
    ge_level::deleteinstance();
    table = ge_level::getinstance();
    table->buildtable();
    for (int32_t level : r.done) table->setdone(level);
    game->setlevelbits(0xF000);
    table->saveprogress();
    EXPECT_EQ(game->getlevelbits(), r.bits);

    ge_level::deleteinstance();
    table = ge_level::getinstance();
    table->buildtable();
    table->loadprogress();
    for (int32_t level = 1; level <= 12; ++level) {
      bool expected = std::find(r.done.begin(), r.done.end(), level) != r.done.end();
      EXPECT_EQ(table->isdone(level), expected ? 1 : 0) << level;
    }
  }
}

TEST_F(ge_level_table, loading_progress_clears_the_marks_first) {
  for (int32_t level = 1; level <= 12; ++level) table->setdone(level);
  EXPECT_EQ(table->isstepcompleted(6), 1);
  game->setlevelbits(0x0001);
  table->loadprogress();
  EXPECT_EQ(table->isstepcompleted(0), 1);
  EXPECT_EQ(table->isstepcompleted(1), 0);
  EXPECT_EQ(indexes(table->getreachablelevels()), (std::vector<int32_t>{11, 0, 1, 2}));
}

TEST_F(ge_level_table, without_a_slot_progress_is_neither_written_nor_read) {
  table->setdone(1);
  game->getprofiles()->slot[0].levelbits = 0x0400;
  game->setcurrentprofile(2);
  table->saveprogress();
  EXPECT_EQ(game->getprofiles()->slot[0].levelbits, 0x0400);
  table->loadprogress();
  EXPECT_EQ(table->isdone(1), 0);
}

TEST_F(ge_level_table, levels_outside_one_to_twelve_change_nothing) {
  table->setdone(0);
  table->setdone(13);
  table->setdone(-1);
  for (int32_t level = 1; level <= 12; ++level) EXPECT_EQ(table->isdone(level), 0);
  EXPECT_EQ(table->isdone(0), 0);
  EXPECT_EQ(table->isdone(13), 0);
  table->setdone(1);
  EXPECT_EQ(table->isdone(1), 1);
  EXPECT_EQ(table->getrecord(11)->done, 1);
  EXPECT_EQ(table->getrecord(10)->done, 0);  // level 12: the same country
}

TEST_F(ge_level_table, building_again_keeps_the_done_flags) {
  table->setdone(5);
  table->buildtable();
  EXPECT_EQ(table->isdone(5), 1);
  EXPECT_EQ(table->getalllevels()->getnbcell(), 12);
}

TEST_F(ge_level_table, records_as_the_world_map_reads_them) {
  EXPECT_EQ(indexes(table->getalllevels()), (std::vector<int32_t>{11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  struct row {
    int32_t index;
    const char* key;
    int32_t number, x1, y1, x2, y2, style, treasure;
    const char* photo;
  } rows[] = {
      {0, "3le277t0", 2, 635, 245, 635, 245, 0, 1, "n02_ph01a"},
      {1, "3fvn7l0q", 3, 545, 150, 460, 120, 2, 1, "n03_ph01a"},
      {3, "2gq67b7l", 5, 560, 155, 546, 67, 3, 0, "n05_ph01a"},
      {5, "1053q545", 7, 530, 190, 448, 200, 1, 0, "n07_ph01a"},
      {9, "uy389cy3", 11, 325, 375, 325, 375, 0, 1, "n11_ph01a"},
      {11, "5h027v4s", 12, 320, 175, 320, 175, 0, 0, "n01_ph01a"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.index);
    const ge_levelrecord* rec = table->getrecord(r.index);
    EXPECT_STREQ(rec->key, r.key);
    EXPECT_EQ(rec->number, r.number);
    EXPECT_EQ(rec->x1, r.x1);
    EXPECT_EQ(rec->y1, r.y1);
    EXPECT_EQ(rec->x2, r.x2);
    EXPECT_EQ(rec->y2, r.y2);
    EXPECT_EQ(rec->style, r.style);
    EXPECT_EQ(rec->treasure, r.treasure);
    EXPECT_STREQ(rec->photo, r.photo);
  }
  int32_t treasures = 0;
  for (int32_t i = 0; i < 11; ++i) treasures += table->getrecord(i)->treasure;
  EXPECT_EQ(treasures, 8);
  EXPECT_EQ(table->getrecord(12), nullptr);
  table->setcoordinatesscaled(5);
  EXPECT_EQ(table->iscoordinatesscaled(), 1);
}

}  // namespace

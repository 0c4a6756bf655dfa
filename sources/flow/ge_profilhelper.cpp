/*
 * Loads one picture per rank, lowest first, so that the rank counted from a score is directly the
 * index of its picture.
 */
#include "ge_frontend.hpp"
#include "ge_profil.hpp"

namespace {

constexpr const char* kRankFiles[] = {
    "bitmaps/n00_fm03_fe06a.lmd", "bitmaps/n00_fm03_fe06b.lmd", "bitmaps/n00_fm03_fe06c.lmd",
    "bitmaps/n00_fm03_fe06d.lmd", "bitmaps/n00_fm03_fe06e.lmd",
};
// The highest score of each rank but the last.
constexpr int32_t kRankTops[] = {999, 2499, 4499, 6999};

}  // namespace

ge_profilhelper::ge_profilhelper() {
  static_assert(sizeof kRankFiles / sizeof *kRankFiles == kRanks);
  for (int32_t i = 0; i < kRanks; ++i) rankpictures[i] = ge_frontend_loadscaled(kRankFiles[i]);
}

ge_profilhelper::~ge_profilhelper() {
  for (qx_bitmap*& picture : rankpictures) ge_frontend_free(&picture);
}

// Counts the tops the score exceeds: 999 gives 0, 2500 gives 2, and 7000 gives 4, the last valid
// index. A negative score gives 0.
int32_t ge_profilhelper::getrank(int32_t score) {
  int32_t rank = 0;
  for (int32_t top : kRankTops)
    if (score > top) ++rank;
  return rank;
}

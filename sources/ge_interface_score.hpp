// ge_interface_score: the ranks of the score and their titles.
//
// Five ranks by the profile's total score: 0 up to 999, 1 up to 2,499, 2 up
// to 4,499, 3 up to 6,999, 4 from 7,000 on. Each has a title in the locale
// table; the main menu shows the title of its profile's rank.
//
// Calls: ge_subtitle (title texts).
#pragma once

#include <cstdint>

class ge_interface_score {
 public:
  enum : int32_t { NBRANK = 5 };

  // The rank 0 to 4 of a score.
  static int32_t getrank(int32_t score);
  // The locale text of the rank's title; empty for another rank or a title
  // missing from the table. Valid until the table changes.
  static const char16_t* gettitle(int32_t rank);
};

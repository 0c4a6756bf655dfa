// ge_question: the question screen's answer history.
//
// The answers the player has chosen during a game, as locale indexes, up to
// 30 of them; the question screen writes them in grey when it shows them
// again. The history outlives every question and is emptied by the game
// flow and by a new profile. (The question screen itself is built with the
// other game screens.)
#pragma once

#include <array>
#include <cstdint>

class ge_question {
 public:
  static constexpr int32_t kHistorysize = 30;

  // Every entry back to -1 (free), the count to 0.
  static void clearhistory();

  // Locale indexes of chosen answers; -1 marks a free entry.
  static inline std::array<int32_t, kHistorysize> history = [] {
    std::array<int32_t, kHistorysize> entries{};
    entries.fill(-1);
    return entries;
  }();
  static inline int32_t historycount = 0;
};

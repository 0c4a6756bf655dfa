// The climbing played by a test: the next hold on a shortest way to the top
// of a section, searched over the game's own table of holds.
#pragma once

#include <array>
#include <cstdint>
#include <queue>

#include "ge_minigame_escalade.hpp"

// The top hold's column of each section (row 1).
inline constexpr int32_t ge_test_escaladetop[2] = {8, 2};

// The next cell on a shortest way over the holds of the section from
// (column, row) to its top hold; (-1, -1) when there is none.
inline std::array<int32_t, 2> ge_test_escaladenext(int32_t section, int32_t column, int32_t row) {
  constexpr int32_t kC = ge_minigame_escalade::kColumns, kR = ge_minigame_escalade::kRows;
  std::array<int32_t, kC * kR> from{};
  from.fill(-1);
  const int32_t goal = 1 * kC + ge_test_escaladetop[section];
  std::queue<int32_t> open;
  // Searched from the goal back, so "from" leads toward it.
  open.push(goal);
  from[goal] = goal;
  while (!open.empty()) {
    const int32_t cell = open.front();
    open.pop();
    for (int32_t dr = -1; dr <= 1; ++dr)
      for (int32_t dc = -1; dc <= 1; ++dc) {
        const int32_t c = cell % kC + dc, r = cell / kC + dr;
        if (c < 0 || c >= kC || r < 0 || r >= kR || !ge_minigame_escalade_holds[section][r][c]) continue;
        if (from[r * kC + c] != -1) continue;
        from[r * kC + c] = cell;
        open.push(r * kC + c);
      }
  }
  const int32_t here = row * kC + column;
  if (from[here] == -1) return {-1, -1};
  const int32_t next = here == goal ? goal : from[here];
  return {next % kC, next / kC};
}

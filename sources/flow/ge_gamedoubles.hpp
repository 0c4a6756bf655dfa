// ge_gamedoubles: what the flow's tests put in place of a level, the opening
// sequence and the score screen.
//
// The flow runs the real level, sequence or screen unless a test has set a
// double for it (ge_gamedoubles_set): a level that runs a few frames and
// writes a story byte, an opening or score screen that returns at once. The
// program never sets one.
#pragma once

#include <cstdint>

struct ge_gamedoubles {
  // Plays level 1..12 as constructing its level object would, the object
  // then deleted.
  void (*playlevel)(int32_t level) = nullptr;
  // In place of the opening sequence and the score screen.
  void (*openingsequence)() = nullptr;
  void (*scorescreen)() = nullptr;
};

// Doubles in place of the real parts; null (or a null member) puts the real
// part back.
void ge_gamedoubles_set(const ge_gamedoubles* doubles);

// Each runs its double and returns true when one is set, else returns
// false and the real part is to run.
bool ge_gamedoubles_level(int32_t level);
bool ge_gamedoubles_opening();
bool ge_gamedoubles_score();

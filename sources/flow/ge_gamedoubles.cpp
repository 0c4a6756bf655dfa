/*
 * Keeps a copy of the caller's function table; each query calls its entry if set, and its result
 * tells whether the real part must run.
 */
#include "ge_gamedoubles.hpp"

namespace {
ge_gamedoubles doubles;
}  // namespace

void ge_gamedoubles_set(const ge_gamedoubles* d) { doubles = d ? *d : ge_gamedoubles{}; }

bool ge_gamedoubles_level(int32_t level) {
  if (!doubles.playlevel) return false;
  doubles.playlevel(level);
  return true;
}

bool ge_gamedoubles_opening() {
  if (!doubles.openingsequence) return false;
  doubles.openingsequence();
  return true;
}

bool ge_gamedoubles_score() {
  if (!doubles.scorescreen) return false;
  doubles.scorescreen();
  return true;
}

/*
 * Empties the answer history shared by the whole game flow.
 */
#include "ge_question.hpp"

void ge_question::clearhistory() {
  history.fill(-1);
  historycount = 0;
}

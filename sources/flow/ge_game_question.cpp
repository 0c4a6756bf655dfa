// ge_game: the question launchers the levels call (see ge_game.hpp).
#include "ge_game.hpp"
#include "ge_question.hpp"

// getinstance() is called for its effect alone, before the static ask(); its result is dropped.
// The answer comes back unchanged.
int32_t ge_game::askquestion(const char* background, const char* portrait, const char* key1, const char* key2,
                             const char* key3) {
  ge_question::getinstance();
  return ge_question::ask(background, portrait, key1, key2, key3);
}

// Takes two portraits, each with three keys of its own; again getinstance() runs before the static
// call.
int32_t ge_game::askquestion2(const char* background, const char* portrait0, const char* key0a, const char* key0b,
                              const char* key0c, const char* portrait1, const char* key1a, const char* key1b,
                              const char* key1c) {
  ge_question::getinstance();
  return ge_question::ask2(background, portrait0, key0a, key0b, key0c, portrait1, key1a, key1b, key1c);
}

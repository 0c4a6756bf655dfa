// The fixture's flow: the object whose story it tells.
#pragma once

#include <cstdint>

class ge_gameengine;

class ge_game : public qx_singleton<ge_game> {
 public:
  void openingsequence();
  int32_t showbriefing(int32_t index);
  void showcaptionsequence(const char* picture1, const char* key1, const char* picture2, const char* key2);

 private:
  ge_gameengine* engine = nullptr;
};

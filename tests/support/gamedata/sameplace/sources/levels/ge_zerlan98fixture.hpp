// The fixture's level: a hall with a guard, a curator and a medal.
#pragma once

#include <cstdint>

class ge_gameengine;
class ge_page;

class ge_zerlan98fixture : public qx_singleton<ge_zerlan98fixture> {
 public:
  ge_zerlan98fixture();

 private:
  void onguard();

  ge_gameengine* engine = nullptr;
  ge_page* page = nullptr;
};

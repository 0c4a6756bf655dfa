// Level 1 of the fixture: a lawn its scenes slide and zoom pictures over.
#pragma once

#include <cstdint>

class ge_effect;
class ge_gameengine;

class ge_zerlan01fixture : public qx_singleton<ge_zerlan01fixture> {
 public:
  ge_zerlan01fixture();

 private:
  ge_gameengine* engine = nullptr;
  ge_effect* effect = nullptr;
};

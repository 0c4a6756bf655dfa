// The fixture's level: a room with Lina, its chest and its door.
#pragma once

#include <cstdint>

class ge_gameengine;
class ge_page;

class ge_zerlan99fixture : public qx_singleton<ge_zerlan99fixture> {
 public:
  ge_zerlan99fixture();

 private:
  void ondoor();
  void onchest();
  void onlina();
  void onwindow();
  void onskylight();
  void onkey();
  void oncoin();

  ge_gameengine* engine = nullptr;
  ge_page* page = nullptr;
  int32_t dooropen = 0;
  int32_t prizetaken = 0;
};

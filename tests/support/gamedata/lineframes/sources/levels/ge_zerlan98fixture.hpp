// The fixture's level: calls on the phone, filled by the kit and by the
// level itself.
#pragma once

class ge_gameengine;

class ge_zerlan98fixture : public qx_singleton<ge_zerlan98fixture> {
 public:
  ge_zerlan98fixture();

 private:
  void closing();

  ge_gameengine* engine = nullptr;
};

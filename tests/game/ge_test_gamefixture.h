// The harness with the game's mouse module added to the manager as the main
// game object adds it (group 0x7FFFFFFF: every modal level), and removed
// again after the test.
#pragma once

#include "ge_audio.hpp"

#include "ge_mouse.hpp"
#include "qx_test_game.h"

class ge_test_gamefixture : public qx_test_game {
 protected:
  void SetUp() override {
    qx_test_game::SetUp();
    mouse = ge_mouse::getinstance();
    engine()->addmodule(mouse);
    mouse->setgroup(0x7FFFFFFF);
  }
  void TearDown() override {
    // Button clicks play through the sound manager, made on first use.
    ge_audio::deleteinstance();
    ge_mouse::deleteinstance();
    qx_test_game::TearDown();
  }
  ge_mouse* mouse = nullptr;
};

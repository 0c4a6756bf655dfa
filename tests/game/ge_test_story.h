// A player of the story sequences (ge_test_player.h): it clicks only once
// the presented frame has stood still longer than any timed wait of the
// story, so that it answers the waits for a click and nothing else.
#pragma once

#include <functional>
#include <memory>

#include "ge_test_player.h"
#include "qx_test_game.h"

// Frames of 50 ms: the longest timed wait of the story (2000 ms) is 40
// frames; a frame still for 60 presents waits for a click.
constexpr int32_t ge_test_storyframe = 50;
constexpr int32_t ge_test_storystill = 60;

// At most max times: once ready holds and the frame has stood still,
// look(click number) is called, then the player clicks in the middle.
inline void ge_test_storyclicks(ge_test_player& player, int32_t max, std::function<void(int32_t)> look = nullptr,
                                std::function<bool()> ready = nullptr) {
  auto still = std::make_shared<int32_t>(0);
  auto last = std::make_shared<uint32_t>(0);
  auto clicks = std::make_shared<int32_t>(0);
  for (int32_t i = 0; i < max; ++i)
    player.add(
        "click",
        [still, last, ready] {
          if (ready && !ready()) return *still = 0, false;
          const uint32_t crc = qx_test_game::framecrc();
          *still = crc == *last ? *still + 1 : 0;
          *last = crc;
          return *still >= ge_test_storystill;
        },
        [&player, still, clicks, look] {
          *still = 0;
          if (look) look(++*clicks);
          player.click(512, 384);
        });
}

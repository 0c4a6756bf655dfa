// The harness of the minigame tests: the front-end fixture (data set, fonts,
// French texts, the mouse module, a reset profile record; the singletons a
// minigame makes deleted after each test), a log of the
// sounds the game starts, and a gesture script that plays a minigame
// headless to its end through the real input path.
//
// A gesture script is a ge_test_player under the virtual clock (every frame
// of the minigame's own loop lasts the harness's frame time): it waits
// until the minigame's module is listed, then takes one gesture a frame:
// press, move and release of the left button at screen pixels, clicks,
// idle frames, waits for a condition (a probe of the minigame's state), and
// frames saved as PNG. The test then calls the play function or launcher,
// which returns when the minigame ends.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_effect.hpp"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "qx_bitmap.h"
#include "qx_lowdriver_headless.h"
#include "qx_plugin.h"
#include "qx_sound.h"

// The sounds started through the driver while it lives, in order, by the
// sound record's name (the file's name without folder and extension). Each
// is then played by the headless back end as without the log.
class ge_test_soundlog {
 public:
  ge_test_soundlog() {
    heard().clear();
    entry = qx_plugin_callbackinsert("qx_driver_soundplaycb", reinterpret_cast<void (*)()>(&played));
  }
  ~ge_test_soundlog() { qx_plugin_callbackdelete(entry); }
  ge_test_soundlog(const ge_test_soundlog&) = delete;
  ge_test_soundlog& operator=(const ge_test_soundlog&) = delete;

  const std::vector<std::string>& names() const { return heard(); }
  // How many times the file ("sounds/n00_sf01.snd") was started.
  int32_t count(const std::string& file) const {
    std::string stem = file.substr(file.find_last_of('/') + 1);
    stem = stem.substr(0, stem.find('.'));
    int32_t n = 0;
    for (const std::string& s : heard()) n += s == stem ? 1 : 0;
    return n;
  }

 private:
  static std::vector<std::string>& heard() {
    static std::vector<std::string> list;
    return list;
  }
  static int32_t played() {
    const auto* sound = static_cast<const qx_tsound*>(qx_plugin_callbackgetvoidparameter(0));
    heard().push_back(sound ? sound->name : "");
    return qx_lowdriver_headless()->soundplay(
        const_cast<qx_tsound*>(sound), qx_plugin_callbackgetintparameter(1), qx_plugin_callbackgetintparameter(2),
        qx_plugin_callbackgetintparameter(3), qx_plugin_callbackgetintparameter(4));
  }
  qx_tcallback* entry = nullptr;
};

// The front-end fixture; the effects singleton that intro cards make is
// deleted after the test too.
class ge_test_minigamefixture : public ge_test_frontfixture {
 protected:
  void TearDown() override {
    ge_effect::deleteinstance();
    ge_test_frontfixture::TearDown();
  }
};

// How far apart two RGB565 colours are: the sum of their channels'
// differences. Pictures drawn with the blending mode come out a step or so
// darker than the file holds.
inline int32_t ge_test_distance565(uint16_t a, uint16_t b) {
  return std::abs((a >> 11) - (b >> 11)) + std::abs((a >> 5 & 63) - (b >> 5 & 63)) + std::abs((a & 31) - (b & 31));
}

// Whether the presented pixel is the gold of rims and marks drawn on the
// minigames' backdrops (within the dither of 16 bits).
inline bool ge_test_isgold(uint16_t pixel) {
  constexpr uint16_t kGold = 29 << 11 | 47 << 5 | 10;
  return ge_test_distance565(pixel, kGold) <= 4;
}

// A gesture prelude: the phone call a launcher plays first, its line
// closed as soon as the phone shows.
inline void ge_test_closephonecall(ge_test_player& player) {
  player.add("phone", [] { return ge_cellular::peekinstance() != nullptr; },
             [&player] { player.clickbutton(ge_cellular::peekinstance()->getclosebutton()); });
}

class ge_test_gestures {
 public:
  // Starts when the module has been listed for one frame; with an intro
  // card before it, the card is clicked away first (in its middle).
  // A prelude (a phone call the launcher plays first, say) adds its own
  // steps before those.
  explicit ge_test_gestures(const std::string& module, bool intro = false,
                            const std::function<void(ge_test_player&)>& prelude = {})
      : owned(std::make_unique<ge_test_player>(true)), player(*owned) {
    if (prelude) prelude(player);
    if (intro) {
      // The card takes only a press made once it is up: after a phone call
      // that is a few frames after the call has gone.
      auto clear = std::make_shared<int32_t>(0);
      player.add(
          "intro",
          [clear] {
            if (ge_gameengine::getinstance()->findmodule("ge_cellular")) *clear = 0;
            else ++*clear;
            return *clear > 2;
          },
          [this] { player.click(512, 384); });
    }
    player.add("start", ge_test_player::listed(module, 0), [] {});
  }

  // Gestures added to a player that already runs (a level's script): they
  // follow its steps.
  explicit ge_test_gestures(ge_test_player& shared) : player(shared) {}

  void press(int32_t x, int32_t y) {
    player.add("press", ge_test_player::after(0), [this, x, y] { player.press(x, y); });
  }
  void move(int32_t x, int32_t y) {
    player.add("move", ge_test_player::after(0), [this, x, y] { player.moveto(x, y); });
  }
  void release() {
    player.add("release", ge_test_player::after(0), [this] { player.letgo(); });
  }
  // Pressed in one frame, released in the next.
  void click(int32_t x, int32_t y) {
    press(x, y);
    release();
  }
  // Pressed and released between the same two frames.
  void quickclick(int32_t x, int32_t y) {
    player.add("quick click", ge_test_player::after(0), [this, x, y] { player.quickclick(x, y); });
  }
  // A click in the middle of the button (found when the gesture is taken).
  void clickbutton(std::function<const ge_button*()> button) {
    auto where = std::make_shared<std::pair<int32_t, int32_t>>();
    player.add("press", ge_test_player::after(0), [this, button, where] {
      const ge_button* b = button();
      ASSERT_NE(b, nullptr);
      *where = {b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2};
      player.press(where->first, where->second);
    });
    release();
  }
  // Nothing for that many frames.
  void idle(int32_t frames) { player.add("idle", ge_test_player::after(frames - 1), [] {}); }
  // Waits until the condition holds (checked once a frame).
  void until(const std::string& name, std::function<bool()> condition) {
    player.add(name, std::move(condition), [] {});
  }
  // Runs an action in the next frame.
  void act(const std::string& name, std::function<void()> action) {
    player.add(name, ge_test_player::after(0), std::move(action));
  }
  // The frame presented last, written as framepath(tag).
  void shoot(const std::string& tag) {
    act("shoot " + tag, [tag] { EXPECT_TRUE(qx_test_game::saveframe(qx_test_game::framepath(tag))) << tag; });
  }

  // Gestures not taken when the minigame ended (0 when the script ran
  // through).
  size_t left() const { return player.left(); }
  int32_t frames() const { return player.frames(); }
  ge_test_player& raw() { return player; }

 private:
  std::unique_ptr<ge_test_player> owned;
  ge_test_player& player;
};

// The top-left red pixel of a hidden picture (the picture restoring's red
// test: red above 127, green and blue below 100); (-1, -1) when it has none.
inline std::pair<int32_t, int32_t> ge_test_redmark(const char* file) {
  qx_tbitmap* b = qx_bitmap_load(file);
  EXPECT_NE(b, nullptr) << file;
  std::pair<int32_t, int32_t> mark{-1, -1};
  for (int32_t y = 0; b && y < qx_bitmap_getsizey(b) && mark.first < 0; ++y)
    for (int32_t x = 0; x < qx_bitmap_getsizex(b); ++x) {
      int32_t a = 0, r = 0, g = 0, bl = 0;
      qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
      if (r > 127 && g < 100 && bl < 100) {
        mark = {x, y};
        break;
      }
    }
  if (b) qx_bitmap_free(b);
  return mark;
}

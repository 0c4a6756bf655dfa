#include "ge_minigame_n07_mg01.hpp"

#include <algorithm>
#include <cstdio>

#include "ge_audio.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_mouse.hpp"
#include "qx_screen.h"

const char* const ge_minigame_n07_mg01_restored[4] = {
    "bitmaps/n07_mg01_fe03c.lmd", "bitmaps/n07_mg01_fe04c.lmd", "bitmaps/n07_mg01_fe05c.lmd",
    "bitmaps/n07_mg01_fe06c.lmd"};

namespace {

constexpr char kName[] = "ge_minigame_n07_mg01";

// The pixel's channels; false outside the picture or without one.
bool restorepixel(qx_bitmap* b, int32_t x, int32_t y, int32_t* a, int32_t* r, int32_t* g, int32_t* bl) {
  if (!b || x < 0 || y < 0 || x >= b->getsizex() || y >= b->getsizey()) return false;
  b->getpixel(x, y, a, r, g, bl);
  return true;
}

}  // namespace

ge_minigame_n07_mg01::ge_minigame_n07_mg01() { setname(kName); }

ge_minigame_n07_mg01::~ge_minigame_n07_mg01() {
  for (int32_t i = 0; i < kPictures; ++i) {
    ge_minigame_freebitmap(pictures[i]);
    ge_minigame_freebitmap(hiddenpictures[i]);
  }
  ge_minigame_freebitmap(brush);
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule(kName);
  if (loopchannel != -1) {
    if (ge_audio* audio = ge_audio::peekinstance()) audio->stop(loopchannel);
    loopchannel = -1;
  }
}

void ge_minigame_n07_mg01::setup() {
  char file[64];
  for (int32_t i = 0; i < kPictures; ++i) {
    std::snprintf(file, sizeof file, "bitmaps/n07_mg01_fe%02da.lmd", i + 3);
    pictures[i] = ge_minigame_loadbitmap(file);
  }
  for (int32_t i = 0; i < kPictures; ++i) {
    std::snprintf(file, sizeof file, "bitmaps/n07_mg01_fe%02db.lmd", i + 3);
    hiddenpictures[i] = ge_minigame_loadbitmap(file);
  }
  brush = ge_minigame_loadbitmap("bitmaps/alphabrush.lmd");
  current = 0;
  loopchannel = ge_audio::getinstance()->play("sounds/n07_sf17.snd", GE_AUDIO_SOUND, GE_AUDIO_LOOP, 255, 256, 0);
}

bool ge_minigame_n07_mg01::found() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->pushlevel();
  ge_effect::getinstance()->slidealpha(ge_minigame_n07_mg01_restored[current], 0, 0, 250, "sounds/n00_sf08a.snd",
                                       ge_game::getsoundvolume());
  engine->poplevel();
  engine->wait(1000, 1);
  ++current;
  ge_minigame_sound("sounds/n07_sf16.snd");
  if (current < kPictures) return false;
  engine->exitloop();
  if (loopchannel != -1) ge_audio::getinstance()->stop(loopchannel);
  loopchannel = -1;
  return true;
}

void ge_minigame_n07_mg01::display() {
  if (current >= kPictures) return;
  ge_minigame_draw(pictures[current], 0, 0, 0, 255, 255);
  auto* backbuffer = static_cast<uint16_t*>(qx_screen_getbuffer());
  const int32_t sw = qx_screen_getsizex(), sh = qx_screen_getsizey();
  if (!brush || !backbuffer || sw <= 0 || sh <= 0) return;
  const ge_vec2d m = ge_mouse::getinstance()->getposition();
  const int32_t w = std::min(brush->getsizex(), sw), h = std::min(brush->getsizey(), sh);
  // The lens centred on the pointer, moved as little as needed onto the
  // screen.
  const int32_t x0 = std::clamp(m.x - w / 2, 0, sw - w), y0 = std::clamp(m.y - h / 2, 0, sh - h);
  for (int32_t dy = 0; dy < h; ++dy)
    for (int32_t dx = 0; dx < w; ++dx) {
      int32_t a = 0, r = 0, g = 0, b = 0;
      brush->getpixel(dx, dy, &a, &r, &g, &b);
      if (a <= 62) continue;
      const int32_t x = x0 + dx, y = y0 + dy;
      if (!restorepixel(hiddenpictures[current], x, y, &a, &r, &g, &b)) continue;
      backbuffer[static_cast<size_t>(y) * static_cast<size_t>(sw) + static_cast<size_t>(x)] =
          static_cast<uint16_t>(((r >> 3) << 11) + ((g >> 2) << 5) + (b >> 3));
      if (r <= 127 || g >= 100 || b >= 100 || x != m.x || y != m.y) continue;
      // Found: the pass goes on over the next hidden picture.
      if (found()) return;
      backbuffer = static_cast<uint16_t*>(qx_screen_getbuffer());
      if (!backbuffer) return;
    }
}

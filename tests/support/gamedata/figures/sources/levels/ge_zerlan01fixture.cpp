// Level 1 of the fixture, written as the levels are: its own pictures, the
// two it shares with level 2, and the slides and zooms its scenes play,
// each marked "fault" below with one fault, the others kept.
#include "ge_zerlan01fixture.hpp"

#include <cstdio>

#include "ge_effect.hpp"
#include "ge_game.hpp"

namespace {

constexpr char kSlide[] = "sounds/slide.snd";
constexpr char kShrink[] = "sounds/shrink.snd";

// Lina walking in to places kept in a table, as the levels keep theirs:
// the play knows each. The first stands on the lawn's grass, the second
// above it (fault).
struct walk {
  const char* picture;
  int32_t x, y;
};
constexpr walk kWalks[] = {{"bitmaps/walker.lmd", 400, 300}, {"bitmaps/walker.lmd", 400, -250}};

}  // namespace

ge_zerlan01fixture::ge_zerlan01fixture() {
  engine = ge_gameengine::getinstance();
  effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  engine->viewpicture("bitmaps/queen.lmd");
  engine->viewpicture("bitmaps/moon.lmd");
  engine->viewpicture("bitmaps/sharedqueen.lmd");
  engine->viewpicture("bitmaps/sharedmoon.lmd");
  // Fault: an opaque picture slid, a box around it; kept: a clear one.
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->slide("bitmaps/opaque.lmd", 1024, 200, 300, 200, 250, kSlide, volume, 0);
  effect->slide("bitmaps/clear.lmd", 1024, 200, 300, 200, 250, kSlide, volume, 0);
  // Fault: Lina running zoomed out drawn whole, her night-blue surround
  // over the lawn; kept: the same with the grass's colour.
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->zoomout("bitmaps/night.lmd", 300, 280, 168, 424, 50, 50, 250, kShrink, volume, 0);
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->zoomout("bitmaps/runner.lmd", 300, 280, 168, 424, 50, 50, 250, kShrink, volume, 0);
  for (const walk& w : kWalks) {
    engine->viewpicture("bitmaps/lawn.lmd");
    effect->slide(w.picture, 1024, w.y, w.x, w.y, 250, kSlide, volume, 0);
  }
  // Fault: a vase slid in to stand in the air above the lawn; kept: the
  // same onto its grass.
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->slide("bitmaps/vasesprite.lmd", 1024, -150, 400, -150, 250, kSlide, volume, 0);
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->slide("bitmaps/vasesprite.lmd", 1024, 300, 400, 300, 250, kSlide, volume, 0);
  // Fault: the vase zoomed in to stand whole above the grass; kept: on it.
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->zoomin("bitmaps/vasesprite.lmd", 500, 500, 400, -150, 20, 30, 250, kShrink, volume, 0);
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->zoomin("bitmaps/vasesprite.lmd", 500, 500, 400, 300, 20, 30, 250, kShrink, volume, 0);
  // Fault: a place the code computes at run time.
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->slide("bitmaps/walker.lmd", 1024, 300, volume, 300, 250, kSlide, volume, 0);
  // Fault: a picture the code names at run time.
  char name[32];
  std::snprintf(name, sizeof name, "bitmaps/walker%d.lmd", volume);
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->slide(name, 1024, 300, 400, 300, 250, kSlide, volume, 0);
}

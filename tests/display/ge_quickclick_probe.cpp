// The quick-click probe, for qx_input_window.py: a dossier screen of 13
// pages with its page buttons and a back button, on the engine and the
// game's framework as the program runs them (1024 x 768 in the window
// "Zerlan", the game archive, English texts), run by the module manager as
// the game runs a dossier. It prints where the next and back buttons are
// ("place next x y", "place back x y") and "ready" once shown, and when
// the back button ends the screen, "page N" with the page it showed last.
//
//   ge_quickclick_probe ARCHIVE
#include <cstdio>

#include "ge_button.hpp"
#include "ge_interfacedata.hpp"
#include "ge_probe_game.h"

namespace {

void place(const char* name, const ge_button* b) {
  std::printf("place %s %d %d\n", name, b->getposition().x + b->getsize().x / 2,
              b->getposition().y + b->getsize().y / 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ge_quickclick_probe ARCHIVE\n");
    return 2;
  }
  const ge_probe_game probe = ge_probe_game_start(argv[1]);
  int32_t page = -1;
  if (probe.installed) {
    ge_game::prepareitembar();
    ge_gameengine* engine = ge_gameengine::getinstance();
    engine->pushlevel();
    ge_interfacedata* screen = ge_interfacedata::getinstance();
    screen->init("3le277t0", 1, 1, 0);
    for (int32_t p = 0; p < 13; ++p) {
      screen->addpage("bitmaps/n02_ph01a.lmd");
      screen->addtext("nol1u2v3");
    }
    engine->addmodule(screen);
    engine->resetexit();
    // The buttons where the first frames put them.
    for (int32_t i = 0; i < 3; ++i) engine->frame();
    place("next", screen->getnextbutton());
    place("back", screen->getbackbutton());
    std::printf("ready\n");
    std::fflush(stdout);
    engine->run();
    page = screen->getcurrentpage();
    engine->removemodule("ge_interfacedata");
    ge_interfacedata::deleteinstance();
    engine->poplevel();
    std::printf("page %d\n", page);
    std::fflush(stdout);
    ge_game::deleteitembar();
  }
  ge_probe_game_stop(probe);
  return page >= 0 ? 0 : 1;
}

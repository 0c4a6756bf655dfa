/*
 * Runs a button with three pictures whose state (0 idle, 1 pointer over, 2 pressed) is also the
 * index of the picture drawn. Leaving is reported through a flag the owner acts on, and the
 * update's return value tells the owner to redraw.
 */
#include "ge_minigameleave.hpp"

#include "ge_minigame_helper.hpp"
#include "ge_minigameboard.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"

void ge_minigameleave_free(ge_minigameleave* button) {
  for (qx_bitmap*& picture : button->pictures) ge_minigame_freebitmap(picture);
}

void ge_minigameleave_set(ge_minigameleave* button, int32_t x, int32_t y, const char* normal, const char* over,
                          const char* pressed, const char* name, int32_t scaled) {
  ge_minigameleave_free(button);
  const char* files[3] = {normal, over, pressed};
  for (int32_t i = 0; i < 3; ++i)
    button->pictures[i] = scaled ? ge_minigame_loadbitmap(files[i]) : ge_minigame_loadunscaled(files[i]);
  button->x = ge_zerlan_scalex(x);
  button->y = ge_zerlan_scaley(y);
  size_t n = 0;
  // A long name is cut to leave room for the final zero; a null name becomes empty.
  for (; name && name[n] && n < sizeof(button->name) - 1; ++n) button->name[n] = name[n];
  button->name[n] = 0;
}

int32_t ge_minigameleave_update(ge_minigameleave* button, ge_vec2d p, int32_t leftstate, int32_t* leave) {
  const qx_bitmap* normal = button->pictures[0];
  // The normal picture's size sets the clickable box in every state.
  if (!ge_minigame_incentredbox(p, ge_vec2d(button->x, button->y), ge_minigame_sizex(normal),
                         ge_minigame_sizey(normal))) {
    // Forgetting the press here means that a release outside the button does not leave.
    button->state = 0;
    return 0;
  }
  if (leftstate == GE_MOUSE_PRESSED || leftstate == GE_MOUSE_HELD) {
    button->state = 2;
    return 1;
  }
  // Acts on the release: the button was pressed on the last update and no longer is.
  if (button->state == 2) {
    *leave = 1;
    ge_minigame_sound("sounds/n00_sf04.snd");
  }
  button->state = 1;
  return 1;
}

void ge_minigameleave_draw(const ge_minigameleave* button) {
  const int32_t s = button->state < 0 || button->state > 2 ? 0 : button->state;
  ge_minigame_drawcentred(button->pictures[s], button->x, button->y);
}

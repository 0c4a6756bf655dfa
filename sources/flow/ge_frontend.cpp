/*
 * Loads, scales, copies and draws pictures, and turns page zones into buttons for the front-end
 * screens. Names lead to pictures and pages, a zone's edges give a button its position, and the
 * normal picture gives it its size. The functions keep no state of their own, and most of them
 * accept a null picture, so one missing file need not stop a screen from being built.
 */
#include "ge_frontend.hpp"

#include "ge_button.hpp"
#include "ge_gameengine.hpp"
#include "ge_page.hpp"
#include "ge_zerlan.hpp"
#include "qx_dsp.h"
#include "qx_filememory.h"
#include "qx_screen.h"

// ---- Pictures ----

qx_bitmap* ge_frontend_load(const char* name) {
  // Zero means the memory file was installed here, and only then is it removed again. When it was
  // not, the load by name is still tried.
  const bool memory = qx_filememory_install(name) == 0;
  qx_bitmap* picture = qx_bitmap::load(name);
  if (memory) qx_filememory_uninstall(name);
  return picture;
}

qx_bitmap* ge_frontend_loadscaled(const char* name) {
  qx_bitmap* picture = ge_frontend_load(name);
  if (picture) picture->changesize(ge_zerlan_scalex(picture->getsizex()), ge_zerlan_scaley(picture->getsizey()));
  return picture;
}

qx_bitmap* ge_frontend_savescreen(const char* name) {
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  qx_bitmap* b = qx_bitmap::create(name, w, h, 16);
  const void* pixels = qx_screen_getbuffer();
  // A 16-bit pixel takes two bytes, so a 1024 x 768 screen copies 1,572,864 bytes.
  if (b && pixels && b->getpicture()) qx_dsp_move(pixels, b->getpicture(), w * h * 2);
  return b;
}

void ge_frontend_free(qx_bitmap** picture) {
  // Clearing the handle makes a second call harmless, but the handle's own address must not be
  // null.
  if (*picture) (*picture)->free();
  *picture = nullptr;
}

void ge_frontend_draw(qx_bitmap* picture, int32_t x, int32_t y) {
  if (picture) qx_screen_drawbitmap(x, y, picture->getbitmap(), 8, 255, 255, 255, 255);
}

// ---- Pages and buttons ----

ge_page* ge_frontend_findpage(const char* name) {
  // The cast also yields null when the module of that name is not a page.
  return dynamic_cast<ge_page*>(ge_gameengine::getinstance()->findmodule(name));
}

ge_frontendzone ge_frontend_getzone(const ge_page* page, const char* zone) {
  ge_frontendzone z;
  const int32_t i = page ? page->findevent(zone) : -1;
  if (i < 0) return z;
  z.left = page->geteventx1(i);
  z.top = page->geteventy1(i);
  z.right = page->geteventx2(i);
  z.bottom = page->geteventy2(i);
  return z;
}

ge_button* ge_frontend_button(ge_vec2d position, qx_bitmap* normal, qx_bitmap* pressed) {
  const ge_vec2d size = normal ? ge_vec2d(normal->getsizex(), normal->getsizey()) : ge_vec2d();
  auto* button = new ge_button(normal, position, size, -1);
  if (button) button->setpressedbitmap(pressed);
  return button;
}

ge_button* ge_frontend_zonebutton(ge_page* page, const char* zone, qx_bitmap* normal, qx_bitmap* pressed, int32_t fit) {
  const ge_frontendzone z = ge_frontend_getzone(page, zone);
  if (fit && page) {
    const int32_t i = page->findevent(zone);
    // A zone starting at 100 with a picture 60 wide ends at 160; without a picture it shrinks to
    // nothing.
    page->seteventx2(i, z.left + (normal ? normal->getsizex() : 0));
    page->seteventy2(i, z.top + (normal ? normal->getsizey() : 0));
  }
  return ge_frontend_button(z.origin(), normal, pressed);
}

// ---- Signatures ----

void ge_frontend_whiten(qx_bitmap* picture) {
  if (picture) picture->drawbox(0, 0, GE_PROFILE_SIGNATUREX, GE_PROFILE_SIGNATUREY, 255, 255, 255, 255, 8, 255, 255, 255, 255);
}

qx_bitmap* ge_frontend_newsignature(const char* name) {
  qx_bitmap* picture = qx_bitmap::create(name, GE_PROFILE_SIGNATUREX, GE_PROFILE_SIGNATUREY, 16);
  ge_frontend_whiten(picture);
  return picture;
}

qx_bitmap* ge_frontend_newzonepicture(const char* name, ge_vec2d size) {
  if (size.x < 1 || size.y < 1) return nullptr;
  return qx_bitmap::create(name, size.x, size.y, 16);
}

void ge_frontend_drawsignature(qx_bitmap* signature, qx_bitmap* zonepicture, ge_vec2d position) {
  if (!signature || !zonepicture) return;
  // The zone picture is only a target, filled anew from the signature at each call, so the small
  // signature stays unchanged.
  qx_dsp_boxzoom16(signature->getpicture(), signature->getsizex(), signature->getsizey(), zonepicture->getpicture(),
                   zonepicture->getsizex(), zonepicture->getsizey());
  ge_frontend_draw(zonepicture, position.x, position.y);
}

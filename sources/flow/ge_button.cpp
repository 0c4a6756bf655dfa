/*
 * Runs a push button from mouse input to drawing. Each picture slot holds a bitmap, a file name
 * and an ownership flag; the flag decides what is freed on replacement and destruction, the name
 * what suspend frees and resume reloads. On each call, input works out hover, down and state
 * afresh from the mouse, and display picks a picture from hover, down and enabled after moving a
 * running slide. The owner has to read the state after each input, because the next call
 * overwrites a click.
 */
#include "ge_button.hpp"

#include "ge_audio.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_filememory.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"

namespace {

// The click: a sound effect played once through the sound manager, scaled
// by the player's sound-effects volume.
void playclick(const char* name) { ge_audio::getinstance()->play(name, GE_AUDIO_SOUND, 0, 255, 256, 0); }

}  // namespace

// ---- Construction ----

ge_button::ge_button(qx_bitmap* bitmap, ge_vec2d where, ge_vec2d extent, int32_t threshold, const char* click)
    : position(where), size(extent), alpha(threshold) {
  // The slot's owned flag stays 0 and its name empty, so neither the destructor nor suspend frees
  // this picture.
  slots[kNormal].bitmap = bitmap;
  if (bitmap && size.x == 0 && size.y == 0) size = ge_vec2d(bitmap->getsizex(), bitmap->getsizey());
  // Both sides go through scalex, so the picture keeps its proportions even where the screen's two
  // axes scale differently.
  size = ge_vec2d(ge_zerlan_scalex(size.x), ge_zerlan_scalex(size.y));
  if (bitmap) bitmap->changesize(size.x, size.y);
  if (click) setsound(click);
}

ge_button::ge_button(const char* name, int32_t x, int32_t y, int32_t width, int32_t height, int32_t threshold,
                     const char* click)
    : position(x, y), size(width, height), alpha(threshold) {
  // The name is kept even when the load fails; resume then finds an empty slot with a name and
  // tries the file again.
  qx_str_copy(slots[kNormal].name, name);
  slots[kNormal].bitmap = loadfile(name);
  slots[kNormal].owned = 1;
  qx_bitmap* bitmap = slots[kNormal].bitmap;
  if (bitmap && width == 0 && height == 0) size = ge_vec2d(bitmap->getsizex(), bitmap->getsizey());
  size = ge_vec2d(ge_zerlan_scalex(size.x), ge_zerlan_scalex(size.y));
  if (bitmap) bitmap->changesize(size.x, size.y);
  setsound(click);
}

ge_button::~ge_button() {
  for (slot& s : slots)
    if (s.bitmap && s.owned == 1) s.bitmap->free();
}

// ---- Pictures ----

qx_bitmap* ge_button::loadfile(const char* name) {
  // The file is read whole into a memory file of its name, which the
  // loader then finds first.
  if (qx_filememory_install(name) != 0) return nullptr;
  qx_bitmap* bitmap = qx_bitmap::load(name);
  qx_filememory_uninstall(name);
  return bitmap;
}

// Leaves the slot's name and owned flag as they were; setslot and loadslot set both around this
// call.
void ge_button::dropslot(int32_t which) {
  slot& s = slots[which];
  if (s.bitmap && s.owned == 1) s.bitmap->free();
  s.bitmap = nullptr;
}

void ge_button::setslot(int32_t which, qx_bitmap* bitmap) {
  dropslot(which);
  slot& s = slots[which];
  // An empty name keeps suspend and resume away from a handed-in picture, since both go by the
  // name and not by the owned flag.
  s.name[0] = 0;
  s.bitmap = bitmap;
  if (bitmap) bitmap->changesize(size.x, size.y);
  s.owned = 0;
}

void ge_button::loadslot(int32_t which, const char* name) {
  slot& s = slots[which];
  qx_str_copy(s.name, name);
  dropslot(which);
  s.bitmap = loadfile(name);
  if (s.bitmap) s.bitmap->changesize(size.x, size.y);
  s.owned = 1;
}

void ge_button::setsound(const char* name) { qx_str_copy(sound, name); }

// ---- Behaviour ----

int32_t ge_button::input(ge_mouse* mouse) {
  // Cleared first, so a hidden or disabled button, or a call without a mouse, never keeps an old
  // hover.
  hover = 0;
  if (visible && enabled && mouse) {
    ge_vec2d p = mouse->getposition();
    if (position.x <= p.x && p.x <= position.x + size.x && position.y <= p.y && p.y <= position.y + size.y) {
      // The alpha test reads the normal picture: a button without one is
      // never hit.
      bool hit = false;
      if (qx_bitmap* normal = slots[kNormal].bitmap) {
        normal->crunch(0);
        int32_t a = 0, r = 0, g = 0, b = 0;
        normal->getpixel(p.x - position.x, p.y - position.y, &a, &r, &g, &b);
        // The comparison is strict: threshold 0 rejects a pixel of alpha 0 and accepts one of
        // alpha 1, while 255 rejects every pixel. Only -1 ignores the pixel.
        hit = alpha == -1 || (alpha >= 0 && alpha < a);
      }
      if (hit) {
        hover = 1;
        // Only the press plays the click, so holding does not repeat it. A hold that slides onto
        // the button from outside still sets down, and its release then counts as a click.
        switch (mouse->getleftstate()) {
          case GE_MOUSE_PRESSED:
            playclick(sound);
            down = 1;
            state = GE_BUTTON_PRESSED;
            return 0;
          case GE_MOUSE_HELD:
            down = 1;
            state = GE_BUTTON_PRESSED;
            return 0;
          case GE_MOUSE_UP:
            // Clearing down makes the clicked state last for one call: the next one finds down at
            // 0 and falls through to idle.
            if (down == 1) {
              state = GE_BUTTON_CLICKED;
              down = 0;
              return 0;
            }
            break;
          default:
            break;
        }
      }
    } else if (down == 1) {
      // Leaving the rectangle cancels the press, so a release outside is no click; coming back
      // with the button still held sets down again.
      down = 0;
    }
  }
  // Also ends a press released over a transparent pixel, or while the button is hidden or
  // disabled, where the code above does not clear down.
  if (mouse && mouse->getleftstate() == GE_MOUSE_UP) down = 0;
  state = GE_BUTTON_IDLE;
  return 1;
}

void ge_button::draw(qx_bitmap* bitmap, int32_t x, int32_t y) {
  // Accepts null, so display can pass an empty slot without testing it.
  if (bitmap) qx_screen_drawbitmap(x, y, bitmap->getbitmap(), 8, 255, 255, 255, 255);
}

void ge_button::display() {
  if (sliding == 1) {
    qx_mouse_resetpower();
    int32_t t = qx_driver_gettimer();
    int32_t* current[2] = {&position.x, &position.y};
    const int32_t target[2] = {slidetarget.x, slidetarget.y};
    const int32_t speed[2] = {slidespeedx, slidespeedy};
    for (int32_t axis = 0; axis < 2; ++axis) {
      int32_t step = t * speed[axis] / 1000;
      int32_t& c = *current[axis];
      // One rule serves both directions and never overshoots. With target 100 and step 16, 130
      // goes to 114, and 90 goes straight to 100 because 106 would pass it.
      if (c + step < target[axis]) c += step;
      else c = c - step > target[axis] ? c - step : target[axis];
    }
    // Exact equality works because the last step on each axis is clamped to the target. This runs
    // before the visible test, so a hidden button goes on sliding.
    if (position.x == slidetarget.x && position.y == slidetarget.y) sliding = 0;
  }
  if (!visible) return;
  qx_bitmap* normal = slots[kNormal].bitmap;
  qx_bitmap* pressed = slots[kPressed].bitmap;
  qx_bitmap* hovered = slots[kHover].bitmap;
  qx_bitmap* disabled = slots[kDisabled].bitmap;
  int32_t x = position.x, y = position.y;
  // A pressed picture takes precedence while down is set, then a hover picture; without either,
  // the normal picture also serves for pressed and hovered.
  if (down != 0 && pressed) {
    if (down == 1) draw(pressed, x, y);
  } else if (hovered) {
    if (hover) draw(hovered, x, y);
    else if (enabled) draw(normal, x, y);
    else draw(disabled, x, y);
  } else if (enabled || hover == 1) {
    draw(normal, x, y);
  } else {
    draw(disabled, x, y);
    draw(normal, x, y);
  }
}

void ge_button::slidein() {
  sliding = 1;
  // The current position becomes the resting place, so it must be set before this call; a call
  // during a slide would take the point reached so far as the target.
  slidetarget = position;
  qx_bitmap* normal = slots[kNormal].bitmap;
  int32_t w = normal ? normal->getsizex() : 0, h = normal ? normal->getsizey() : 0;
  int32_t startx, distancex, starty, distancey;
  // The button's centre picks the side. At scale 1, a button 100 wide at x 900 has its centre at
  // 950, so it starts at 1024 with 124 pixels to go.
  if (position.x + w / 2 < ge_zerlan_scalex(512)) {
    startx = -w;
    distancex = position.x + w;
  } else {
    startx = ge_zerlan_scalex(1024);
    distancex = ge_zerlan_scalex(1024) - position.x;
  }
  if (position.y + h / 2 < ge_zerlan_scaley(384)) {
    starty = -h;
    distancey = position.y + h;
  } else {
    starty = ge_zerlan_scaley(768);
    distancey = ge_zerlan_scaley(768) - position.y;
  }
  position = ge_vec2d(startx, starty);
  // Each axis gets its own speed so that both arrive together: 124 pixels give 124000 / 400 = 310
  // pixels per second.
  slidespeedx = distancex * 1000 / 400;
  slidespeedy = distancey * 1000 / 400;
}

void ge_button::drawat(int32_t x, int32_t y) {
  if (slots[kNormal].bitmap && down == 0) draw(slots[kNormal].bitmap, x, y);
  if (slots[kPressed].bitmap && down == 1) draw(slots[kPressed].bitmap, position.x, position.y);
}

void ge_button::drawat(ge_vec2d p) {
  qx_bitmap* pressed = slots[kPressed].bitmap;
  if (slots[kNormal].bitmap && (down == 0 || !pressed)) draw(slots[kNormal].bitmap, p.x, p.y);
  if (pressed && down == 1) draw(pressed, position.x, position.y);
}

void ge_button::suspend() {
  for (slot& s : slots) {
    // A name marks a picture loaded from a file. The name stays in the slot, as resume needs it to
    // load the picture again.
    if (s.name[0] && s.bitmap) {
      s.bitmap->free();
      s.bitmap = nullptr;
    }
  }
}

void ge_button::resume() {
  // Reloaded pictures keep the size stored in their files.
  for (slot& s : slots)
    if (!s.bitmap && s.name[0]) s.bitmap = loadfile(s.name);
}

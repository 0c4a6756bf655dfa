#include "qx_mouse.h"

#include <cstring>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_joystick.h"
#include "qx_kesbind.h"
#include "qx_keyboard.h"
#include "qx_screen.h"

namespace {

constexpr int32_t kArrowX = 8, kArrowY = 12;
constexpr int32_t kZMax = 32767;
constexpr int32_t kIdleWait = 499;  // idle above this many ms makes the display wait for input
constexpr int32_t kIdlePolls = 70;

// The built-in arrow: "K" RGB565 0x0001, "W" 0xFFFF, "." not drawn.
constexpr const char* kArrow[kArrowY] = {
    "K.......", "KK......", "KWK.....", "KWWK....", "KWWWK...", "KWWWWK..",
    "KWWWWWK.", "KWWWWWWK", "KWWWWWK.", "KWKKKWK.", "KK..KWWK", ".....KK.",
};

// The mouse record, in the order scripts see it.
struct mousestate {
  int32_t posx, posy, posz;
  int32_t deltax, deltay, deltaz;
  int32_t clipxmin, clipymin, clipxmax, clipymax;
  int32_t clipzmin, clipzmax;
  int32_t left, middle, right;
  int32_t idle;
  int32_t drawtype;
  int32_t offsetx, offsety;
  qx_tbitmap* cursor;   // the caller's
  qx_tbitmap* capture;  // the module's save-under
};

// What the frame's events said of a button that its state has not shown
// yet. Every press and every release is shown, one change a poll, and a
// press stays 1 until something has read it: a press and release within
// one frame, or within two polls where a loop presents twice between two
// looks at the mouse, is still a click.
struct buttonedges {
  static constexpr int32_t kSize = 32;
  int32_t down;            // held now, as the events say
  uint8_t edge[kSize];     // 1 went down, 0 went up, oldest first
  int32_t first, count;
  int32_t unread;          // the state shows a press no read has seen yet
};

// What the frame's events said of the device since the last poll (the
// system's side).
struct mousedevice {
  buttonedges button[3];  // left, right, middle
  int32_t motionx, motiony;
  int32_t wheel;       // wheel counter: one per event, by its sign
  int32_t oddx, oddy;  // the pixel (0 or 1) the last halving left over, added to the next motion
  int32_t placed;      // a window told where its pointer is (the motion then counts from there)
  int32_t placex, placey;
};

mousestate M;
mousedevice D;
// The frame clock at which the next idle wait ends (set: 1), outside the
// scripts' record.
struct wake {
  int32_t set;
  uint32_t at;
};
wake W;
uint16_t ArrowUnder[kArrowY][kArrowX];  // the arrow's save-under, RGB565

// A read that sees the mouse used ends its idle time.
int32_t seen(int32_t v) {
  if (v) M.idle = 0;
  return v;
}

// A read (or a store) of a button: a press it shows has been seen.
int32_t taken(int32_t button, int32_t state) {
  D.button[button].unread = 0;
  return state;
}

// The device's side of a button: a change recorded for the state to show.
// The changes alternate, so a full list gives up its oldest press and
// release together.
void pushedge(buttonedges& b, int32_t down) {
  if (b.down == down) return;
  b.down = down;
  if (b.count == buttonedges::kSize) {
    b.first = (b.first + 2) % buttonedges::kSize;
    b.count -= 2;
  }
  b.edge[(b.first + b.count++) % buttonedges::kSize] = static_cast<uint8_t>(down);
}

// The state a button shows after this poll: an unread press stays; else
// the oldest change not shown yet (a press 1, a release up); else what the
// button does now (held: 1 then 2; up: 0, or the joystick's button when the
// keyboard is off).
int32_t nextstate(buttonedges& b, int32_t state, int32_t up) {
  if (b.unread) return state;
  int32_t down = b.down;
  if (b.count > 0) {
    down = b.edge[b.first];
    b.first = (b.first + 1) % buttonedges::kSize;
    --b.count;
    if (down) state = 0;
  }
  if (!down) return up;
  state = state == 0 ? 1 : 2;
  b.unread = state == 1;
  return state;
}

void clearunread() {
  for (buttonedges& b : D.button) b.unread = 0;
}

void clearedges() {
  clearunread();
  for (buttonedges& b : D.button) b.first = b.count = 0;
}

int32_t clampto(int32_t v, int32_t lo, int32_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

uint16_t pack(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// The visible part of the arrow at origin (x, y): cut at the right and
// bottom edges of the screen.
void arrowsize(int32_t x, int32_t y, int32_t* cols, int32_t* rows) {
  int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  *cols = x > w - kArrowX ? w - x : kArrowX;
  *rows = y > h - kArrowY ? h - y : kArrowY;
}

void drawcursor(int32_t x, int32_t y) {
  int32_t ox = x - M.offsetx, oy = y - M.offsety;
  if (M.cursor) {
    qx_screen_capturebitmap(ox, oy, M.capture, 0, 255, 255, 255, 255);
    qx_screen_drawbitmap(ox, oy, M.cursor, M.drawtype, 255, 255, 255, 255);
    return;
  }
  int32_t cols, rows;
  arrowsize(ox, oy, &cols, &rows);
  for (int32_t j = 0; j < rows; ++j) {
    for (int32_t i = 0; i < cols; ++i) {
      int32_t r, g, b;
      qx_screen_getpixel(ox + i, oy + j, &r, &g, &b);
      ArrowUnder[j][i] = pack(r, g, b);
      char cell = kArrow[j][i];
      if (cell == '.') continue;
      uint32_t c = cell == 'K' ? 0x0001u : 0xFFFFu;
      qx_screen_drawpixel(ox + i, oy + j, 255, static_cast<int32_t>((c >> 8) & 0xF8),
                          static_cast<int32_t>((c >> 3) & 0xFC), static_cast<int32_t>((c << 3) & 0xF8), 0, 255, 255,
                          255, 255);
    }
  }
}

void restorecursor(int32_t x, int32_t y) {
  int32_t ox = x - M.offsetx, oy = y - M.offsety;
  if (M.cursor) {
    qx_screen_drawbitmap(ox, oy, M.capture, 0, 255, 255, 255, 255);
    return;
  }
  int32_t cols, rows;
  arrowsize(ox, oy, &cols, &rows);
  for (int32_t j = 0; j < rows; ++j) {
    for (int32_t i = 0; i < cols; ++i) {
      uint32_t c = ArrowUnder[j][i];
      qx_screen_drawpixel(ox + i, oy + j, 255, static_cast<int32_t>((c >> 8) & 0xF8),
                          static_cast<int32_t>((c >> 3) & 0xFC), static_cast<int32_t>((c << 3) & 0xF8), 0, 255, 255,
                          255, 255);
    }
  }
}

// A typed key waits (looked at, not taken: whatever came after it stays
// behind it).
bool keywaiting() { return qx_keyboard_iskeywaiting() != 0; }

bool anybutton() { return M.left || M.middle || M.right; }

}  // namespace

void qx_mouse_install() {
  M = mousestate{};
  D = mousedevice{};
  W = wake{};
}

void qx_mouse_uninstall() {
  if (M.capture) qx_bitmap_free(M.capture);
  M = mousestate{};
  D = mousedevice{};
}

void qx_mouse_setclipping(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t z1, int32_t z2) {
  int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  auto order = [](int32_t& a, int32_t& b) {
    if (a > b) std::swap(a, b);
  };
  order(x1, x2);
  order(y1, y2);
  order(z1, z2);
  auto limit = [](int32_t v, int32_t top) {
    if (v < 0) v = 0;
    if (top >= 0 && v > top) v = top;
    return v;
  };
  M.clipxmin = limit(x1, w - 1);
  M.clipxmax = limit(x2, w - 1);
  M.clipymin = limit(y1, h - 1);
  M.clipymax = limit(y2, h - 1);
  M.clipzmin = limit(z1, kZMax);
  M.clipzmax = limit(z2, kZMax);
}

void qx_mouse_resetclipping() {
  clearedges();
  M.posx = M.posy = M.posz = 0;
  M.deltax = M.deltay = M.deltaz = 0;
  M.clipxmin = M.clipymin = M.clipzmin = 0;
  M.clipxmax = qx_screen_getsizex() - 1;
  M.clipymax = qx_screen_getsizey() - 1;
  M.clipzmax = kZMax;
  M.left = M.middle = M.right = 0;
}

int32_t qx_mouse_getclippingxmin() { return M.clipxmin; }
int32_t qx_mouse_getclippingymin() { return M.clipymin; }
int32_t qx_mouse_getclippingxmax() { return M.clipxmax; }
int32_t qx_mouse_getclippingymax() { return M.clipymax; }
int32_t qx_mouse_getclippingzmin() { return M.clipzmin; }
int32_t qx_mouse_getclippingzmax() { return M.clipzmax; }

int32_t qx_mouse_getposx() { return M.posx; }
int32_t qx_mouse_getposy() { return M.posy; }
int32_t qx_mouse_getposz() { return M.posz; }
void qx_mouse_setposx(int32_t x) { M.posx = clampto(x, M.clipxmin, M.clipxmax); }
void qx_mouse_setposy(int32_t y) { M.posy = clampto(y, M.clipymin, M.clipymax); }
void qx_mouse_setposz(int32_t z) { M.posz = clampto(z, M.clipzmin, M.clipzmax); }

int32_t qx_mouse_getdeltax() { return M.deltax; }
int32_t qx_mouse_getdeltay() { return seen(M.deltay); }
int32_t qx_mouse_getdeltaz() { return seen(M.deltaz); }
void qx_mouse_setdeltax(int32_t delta) { M.deltax = delta; }
void qx_mouse_setdeltay(int32_t delta) { M.deltay = delta; }
void qx_mouse_setdeltaz(int32_t delta) { M.deltaz = delta; }

int32_t qx_mouse_getleftbutton() { return seen(taken(QX_INPUT_LEFT, M.left)); }
int32_t qx_mouse_getmiddlebutton() { return seen(taken(QX_INPUT_MIDDLE, M.middle)); }
int32_t qx_mouse_getrightbutton() { return seen(taken(QX_INPUT_RIGHT, M.right)); }
void qx_mouse_setleftbutton(int32_t state) { M.left = taken(QX_INPUT_LEFT, state); }
void qx_mouse_setmiddlebutton(int32_t state) { M.middle = taken(QX_INPUT_MIDDLE, state); }
void qx_mouse_setrightbutton(int32_t state) { M.right = taken(QX_INPUT_RIGHT, state); }

void qx_mouse_keepleftbutton() { D.button[QX_INPUT_LEFT].unread = M.left == 1; }

void qx_mouse_takebuttons() {
  clearedges();
  M.left = D.button[QX_INPUT_LEFT].down ? 2 : 0;
  M.right = D.button[QX_INPUT_RIGHT].down ? 2 : 0;
  M.middle = D.button[QX_INPUT_MIDDLE].down ? 1 : 0;
}

int32_t qx_mouse_isleftdown() { return D.button[QX_INPUT_LEFT].down ? 1 : 0; }

int32_t qx_mouse_getbutton(int32_t channel) {
  switch (channel) {
    case 0: return seen(M.deltay < 0 ? -M.deltay : 0);
    case 1: return seen(M.deltay > 0 ? M.deltay : 0);
    case 2: return M.deltax < 0 ? -M.deltax : 0;
    case 3: return M.deltax > 0 ? M.deltax : 0;
    case 4: return seen(M.deltaz < 0 ? -M.deltaz : 0);
    case 5: return seen(M.deltaz > 0 ? M.deltaz : 0);
    case 6: return taken(QX_INPUT_LEFT, M.left) ? 255 : 0;
    case 7: return taken(QX_INPUT_MIDDLE, M.middle) ? 255 : 0;
    case 8: return taken(QX_INPUT_RIGHT, M.right) ? 255 : 0;
    default: return 0;
  }
}

void qx_mouse_setbutton(int32_t channel, int32_t value) {
  auto press = [](int32_t& state) { state = state != 0 ? 2 : 1; };
  switch (channel) {
    case 0: M.deltay = -value; break;
    case 1: M.deltay = value; break;
    case 2: M.deltax = -value; break;
    case 3: M.deltax = value; break;
    case 4: M.deltaz = -value; break;
    case 5: M.deltaz = value; break;
    case 6: press(M.left), taken(QX_INPUT_LEFT, 0); break;
    case 7: press(M.middle), taken(QX_INPUT_MIDDLE, 0); break;
    case 8: press(M.right), taken(QX_INPUT_RIGHT, 0); break;
    default: break;
  }
}

void qx_mouse_resetpower() { M.idle = 0; }

void qx_mouse_wakein(int32_t ms) {
  const uint32_t at = qx_driver_getframeclock() + static_cast<uint32_t>(ms < 0 ? 0 : ms);
  // The earliest of the pictures due.
  if (!W.set || static_cast<int32_t>(at - W.at) < 0) W.at = at;
  W.set = 1;
}

int32_t qx_mouse_getidletime() { return M.idle; }

void qx_mouse_setcursorbitmap(qx_tbitmap* bitmap, int32_t drawtype) {
  M.drawtype = drawtype;
  if (M.capture) qx_bitmap_free(M.capture);
  M.capture = nullptr;
  M.cursor = bitmap;
  if (bitmap) M.capture = qx_bitmap_create("Capture", qx_bitmap_getsizex(bitmap), qx_bitmap_getsizey(bitmap), 16);
}

qx_tbitmap* qx_mouse_getcursorbitmap() { return M.cursor; }
int32_t qx_mouse_getcursordrawtype() { return M.drawtype; }

void qx_mouse_getcursoroffset(int32_t* x, int32_t* y) {
  if (x) *x = M.offsetx;
  if (y) *y = M.offsety;
}

void qx_mouse_setcursoroffset(int32_t x, int32_t y) {
  M.offsetx = x;
  M.offsety = y;
}

void qx_mouse_displaydynamic() {
  int32_t x = M.posx, y = M.posy;
  drawcursor(x, y);
  qx_screen_flush();
  restorecursor(x, y);
  bool key = keywaiting();
  if (anybutton() || key || M.posx != x || M.posy != y) {
    M.idle = 0;
  } else if (M.idle > kIdleWait) {
    for (int32_t i = 0; i < kIdlePolls; ++i) {
      qx_driver_readinput();
      if (keywaiting() || M.posx != x || M.posy != y || anybutton()) break;
      if (W.set && static_cast<int32_t>(qx_driver_getframeclock() - W.at) >= 0) break;
    }
  } else {
    M.idle += qx_driver_gettimer();
  }
  W.set = 0;
}

void qx_mouse_display() { qx_mouse_displayorclose(0); }

int32_t qx_mouse_displayorclose(int32_t closes) {
  auto closed = [closes] { return closes && qx_driver_isclosepending(); };
  for (;;) {
    int32_t x = M.posx, y = M.posy;
    drawcursor(x, y);
    M.idle = 0;
    qx_screen_flush();
    bool stalled = false;
    while (M.posx == x && M.posy == y && M.left != 1 && M.middle != 1 && M.right != 1 && !closed()) {
      // Nobody to press a button: the wait would never end.
      if (!qx_driver_isinputpossible()) {
        stalled = true;
        break;
      }
      qx_driver_readinput();
    }
    restorecursor(x, y);
    if (stalled) return 0;
    if (M.left == 1 || M.middle == 1 || M.right == 1) {
      // Handed to the caller: the press counts as seen, so that one the
      // caller does not look at (the middle button of a window's wait)
      // does not end every following wait too.
      clearunread();
      return 0;
    }
    if (closed()) return 1;
  }
}

// The mouse poll, over the frame's events.
void qx_mouse_poll() {
  for (int32_t i = 0; i < qx_driver_getnbevent(); ++i) {
    const qx_tinputevent* e = qx_driver_getevent(i);
    switch (e->kind) {
      case QX_INPUT_MOTION:
        D.motionx += e->a;
        D.motiony += e->b;
        break;
      case QX_INPUT_POSITION:
        // Where the desktop's pointer is: the game's pointer goes there,
        // and what moved before it no longer counts.
        D.placed = 1;
        D.placex = e->a;
        D.placey = e->b;
        D.motionx = D.motiony = D.oddx = D.oddy = 0;
        break;
      case QX_INPUT_WHEEL:
        D.wheel += e->a > 0 ? 1 : e->a < 0 ? -1 : 0;
        break;
      case QX_INPUT_BUTTONDOWN:
      case QX_INPUT_BUTTONUP:
        if (e->a >= 0 && e->a < 3) pushedge(D.button[e->a], e->kind == QX_INPUT_BUTTONDOWN);
        break;
      default:
        break;
    }
  }
  mousedevice frame = D;
  D.motionx = D.motiony = D.wheel = D.placed = 0;
  if (!qx_driver_isactive()) {
    M.left = M.right = M.middle = 0;
    D.oddx = D.oddy = 0;
    clearedges();
    return;
  }
  // The motion is halved with the odd pixel carried to the next poll: a
  // shift alone turns every -1 into -1 and every +1 into 0, so slow motion
  // would move the cursor one way only.
  const int32_t mx = frame.motionx + frame.oddx, my = frame.motiony + frame.oddy;
  const int32_t fromx = frame.placed ? frame.placex : M.posx, fromy = frame.placed ? frame.placey : M.posy;
  M.deltax = fromx - M.posx + (mx >> 1);
  M.deltay = fromy - M.posy + (my >> 1);
  D.oddx = mx & 1;
  D.oddy = my & 1;
  M.deltaz = frame.wheel;
  M.posx += M.deltax;
  M.posy += M.deltay;
  int32_t keyboard = qx_driver_iskeyboardinstalled();
  if (!keyboard) {
    int32_t jx = qx_joystick_readaxis(0, 0, 0), jy = qx_joystick_readaxis(0, 0, 1);
    if (jx > 127) ++M.posx;
    else if (jx <= -128) --M.posx;
    if (jy > 127) ++M.posy;
    else if (jy <= -128) --M.posy;
  }
  M.posx = clampto(M.posx, M.clipxmin, M.clipxmax);
  M.posy = clampto(M.posy, M.clipymin, M.clipymax);
  int32_t* states[3] = {&M.left, &M.right, &M.middle};
  for (int32_t b = 0; b < 3; ++b)
    *states[b] = nextstate(D.button[b], *states[b], keyboard ? 0 : qx_joystick_readbutton(0, b));
  // The middle button reads 1 in every poll it is down.
  if (M.middle == 2) M.middle = 1;
  if (!keyboard && M.left && M.right) {
    M.left = M.right = 0;
    M.middle = M.middle == 0 ? 1 : 2;
    D.button[QX_INPUT_LEFT].unread = D.button[QX_INPUT_RIGHT].unread = 0;
  }
}

// ---- Script operations ----

int32_t qx_mouse_scriptgetdeltax() {
  if (M.deltax) M.idle = 0;
  return M.deltax;
}

int32_t qx_mouse_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_MOUSE_GFUNCS);
  return 0;
}

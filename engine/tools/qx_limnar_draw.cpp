// The image editor's drawing tools, brush operations and scrolling tools.
// Each runs its own loop over the picture view until a right click: idle
// steps that redraw the view and its preview and poll the mouse, and picks
// of picture points with the left button.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_limnar.h"
#include "qx_limnarstate.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// Runs the modal tools that draw into the picture, make and alter the brush, and scroll. A tool
// usually records undo, sets up the write mask, waits for the button to come up and then loops on
// qx_limnar_idle or qx_limnar_pick until a right click. A pick holds the same point in screen and
// in picture coordinates: previews use the first, the final drawing the second. Curves and
// ellipses take the line function as a parameter, so one geometry serves both. Picture, brush,
// colour and mode are shared through S, and qx_limnar_region also serves the filters.
qx_tlimnarstate& S = qx_limnar_state;

float f(int32_t v) { return static_cast<float>(v); }

// ---- Writing into the picture ----

// A point: the brush stamped centred on it with the brush colour as its
// factors, or one pixel of the brush colour.
void point(int32_t x, int32_t y) {
  const int32_t* c = S.brushcolor;
  if (S.brush) {
    // Halving by shift puts the centre of an even brush right of its middle: 4 pixels wide at x =
    // 10 covers 8 to 11, while 5 wide covers 8 to 12.
    qx_bitmap_drawbitmap(S.bitmap, x - (qx_bitmap_getsizex(S.brush) >> 1), y - (qx_bitmap_getsizey(S.brush) >> 1),
                         S.brush, S.brushmode, c[0], c[1], c[2], c[3]);
  } else {
    qx_bitmap_drawpixel(S.bitmap, x, y, c[0], c[1], c[2], c[3], S.brushmode, 255, 255, 255, 255);
  }
}

// A line: the brush stamped along it, or a plain line of the brush colour.
void line(float x1, float y1, float x2, float y2) {
  const int32_t* c = S.brushcolor;
  if (S.brush) qx_bitmap_drawbitmapline(S.bitmap, x1, y1, x2, y2, S.brush, S.brushmode, c[0], c[1], c[2], c[3]);
  else qx_bitmap_drawline(S.bitmap, x1, y1, x2, y2, c[0], c[1], c[2], c[3], S.brushmode, 255, 255, 255, 255);
}

typedef void (*linefunction)(float, float, float, float);

// ---- Shapes, in picture or screen coordinates ----

// The ten samples of the spline through start (key 0), bend (5) and end (9),
// joined by eight segments.
void curve(linefunction draw, int32_t sx, int32_t sy, int32_t bx, int32_t by, int32_t ex, int32_t ey) {
  const int32_t keys[3] = {0, 5, 9};
  const float vx[3] = {f(sx), f(bx), f(ex)}, vy[3] = {f(sy), f(by), f(ey)};
  float ox[10] = {}, oy[10] = {};
  // Both coordinates are interpolated over the same keys, so sample k of ox and sample k of oy
  // form one point of the curve.
  qx_eng3d_getspline(3, keys, vx, 10, ox);
  qx_eng3d_getspline(3, keys, vy, 10, oy);
  for (int32_t k = 0; k < 8; ++k) draw(ox[k], oy[k], ox[k + 1], oy[k + 1]);
}

// 32 chords through the points at every 256th angle unit, closed.
void ellipse(linefunction draw, float cx, float cy, float rx, float ry) {
  // The sine tables hold 8192 units to a full turn, so 32 steps of 256 go round once. The mask in
  // the second loop turns index 32 into 0, which closes the outline.
  float px[32], py[32];
  for (int32_t k = 0; k < 32; ++k) {
    px[k] = cx + rx * qx_eng3d_costable[k * 256];
    py[k] = cy + ry * qx_eng3d_sintable[k * 256];
  }
  for (int32_t k = 0; k < 32; ++k) draw(px[k], py[k], px[(k + 1) & 31], py[(k + 1) & 31]);
}

// Squares as floats, because integer squares of distant points could overflow. The root is the
// driver's fast one.
float distance(int32_t dx, int32_t dy) { return qx_driver_fastsqrt(f(dx) * f(dx) + f(dy) * f(dy)); }

// ---- Previews ----

struct anchor {
  int32_t x, y;    // the first pick on the screen
  int32_t x2, y2;  // the second, for the curve
};

// The context of this and the other previews must be an anchor. The mouse is read afresh at each
// idle step, so the line stretches from the first pick to wherever the pointer is now.
void previewline(const void* context) {
  const auto* a = static_cast<const anchor*>(context);
  qx_limnar_previewline(f(a->x), f(a->y), f(qx_mouse_getposx()), f(qx_mouse_getposy()));
}

void previewrect(const void* context) {
  const auto* a = static_cast<const anchor*>(context);
  const float x = f(a->x), y = f(a->y), mx = f(qx_mouse_getposx()), my = f(qx_mouse_getposy());
  qx_limnar_previewline(x, y, mx, y);
  qx_limnar_previewline(mx, y, mx, my);
  qx_limnar_previewline(mx, my, x, my);
  qx_limnar_previewline(x, my, x, y);
}

void previewcurve(const void* context) {
  const auto* a = static_cast<const anchor*>(context);
  // The mouse supplies the bend here, since start and end are already picked; curve expects the
  // bend between the two.
  curve(qx_limnar_previewline, a->x, a->y, qx_mouse_getposx(), qx_mouse_getposy(), a->x2, a->y2);
}

// Shows the radius as a line and the circle through the pointer. The radius is in screen pixels;
// the tool measures its own from the picture coordinates.
void previewcircle(const void* context) {
  previewline(context);
  const auto* a = static_cast<const anchor*>(context);
  const float r = distance(qx_mouse_getposx() - a->x, qx_mouse_getposy() - a->y);
  ellipse(qx_limnar_previewline, f(a->x), f(a->y), r, r);
}

void previewellipse(const void* context) {
  previewline(context);
  const auto* a = static_cast<const anchor*>(context);
  // The horizontal and vertical distances become the half axes, so the pointer marks a corner of
  // the enclosing box rather than a point on the ellipse: 30 right and 20 up gives 30 and 20.
  ellipse(qx_limnar_previewline, f(a->x), f(a->y), f(std::abs(a->x - qx_mouse_getposx())),
          f(std::abs(a->y - qx_mouse_getposy())));
}

// ---- Two-pick tools ----

// Runs the tool: undo, the write mask, then pairs of picks until a right
// click, each pair handed to draw.
template <class Draw>
void twopicks(qx_limnarpreview preview, Draw draw) {
  // Recorded once, so one undo takes back everything drawn until the right click. The mask object
  // lives until the function returns, by whichever exit.
  qx_limnar_recordundo();
  qx_limnarmask mask;
  qx_limnar_waitup();
  for (;;) {
    qx_limnarpick a{}, b{};
    if (!qx_limnar_pick(nullptr, nullptr, &a)) return;
    // The preview works on the screen and so gets screen coordinates, while draw receives the
    // whole picks and uses their picture coordinates. A right click at the second pick drops the
    // unfinished pair.
    anchor at{a.sx, a.sy, 0, 0};
    if (!qx_limnar_pick(preview, &at, &b)) return;
    draw(a, b);
  }
}

// ---- Fills ----

// Similar to the reference when 255 minus the distance is not below the
// precision; the distance is the colour vector's length (fast square root)
// scaled to 0..255 by 100 / 510.
bool similar(int32_t x, int32_t y, const int32_t* reference) {
  // Alpha counts like the colour channels. A difference of 255 in one channel gives d of about 50
  // and passes up to a precision of 205; the greatest possible difference gives about 100, so at
  // 155 or below practically everything matches. Because d is truncated, a precision of 255 still
  // lets a channel be off by a few steps.
  int32_t c[4];
  qx_bitmap_getpixel(S.bitmap, x, y, &c[0], &c[1], &c[2], &c[3]);
  float sum = 0.0f;
  for (int32_t k = 0; k < 4; ++k) sum += f((c[k] - reference[k]) * (c[k] - reference[k]));
  const auto d = std::clamp(static_cast<int32_t>(qx_driver_fastsqrt(sum) * 100.0f / 510.0f), 0, 255);
  return 255 - d >= S.precision;
}

// Unlike point, this ignores the brush bitmap, so a fill changes just the pixel it has tested.
void paint(int32_t x, int32_t y) {
  const int32_t* c = S.brushcolor;
  qx_bitmap_drawpixel(S.bitmap, x, y, c[0], c[1], c[2], c[3], S.brushmode, 255, 255, 255, 255);
}

void fillh(int32_t x, int32_t y, const int32_t* reference) {
  const int32_t w = qx_bitmap_getsizex(S.bitmap);
  if (x < 0 || x >= w || y < 0 || y >= qx_bitmap_getsizey(S.bitmap)) return;
  // Each pixel is tested before it is painted. The leftward run starts at x - 1, because the start
  // pixel may by now have the brush colour and fail the test.
  for (int32_t i = x; i < w && similar(i, y, reference); ++i) paint(i, y);
  for (int32_t i = x - 1; i >= 0 && similar(i, y, reference); --i) paint(i, y);
}

// The same walk along a column: down from the start pixel, then up from the one above it.
void fillv(int32_t x, int32_t y, const int32_t* reference) {
  const int32_t h = qx_bitmap_getsizey(S.bitmap);
  if (y < 0 || y >= h || x < 0 || x >= qx_bitmap_getsizex(S.bitmap)) return;
  for (int32_t j = y; j < h && similar(x, j, reference); ++j) paint(x, j);
  for (int32_t j = y - 1; j >= 0 && similar(x, j, reference); --j) paint(x, j);
}

// Follows the start column up and down while it matches and spreads sideways from it on each row.
// It does not search round corners: an area that connects to the column by another row alone stays
// unfilled.
void fill(int32_t x, int32_t y, const int32_t* reference) {
  const int32_t w = qx_bitmap_getsizex(S.bitmap), h = qx_bitmap_getsizey(S.bitmap);
  if (x < 0 || x >= w || y < 0 || y >= h) return;
  // The column pixel must be tested before fillh paints over it, so the test belongs in the loop
  // condition.
  for (int32_t row = y; row < h && similar(x, row, reference); ++row) fillh(x, row, reference);
  for (int32_t row = y - 1; row >= 0 && similar(x, row, reference); --row) fillh(x, row, reference);
}

typedef void (*fillfunction)(int32_t, int32_t, const int32_t*);

// There is no wait for release inside the loop, so a held button fills again at each pass, from
// whatever pixel is then under the pointer.
void filltool(fillfunction fillat) {
  qx_limnar_recordundo();
  qx_limnarmask mask;
  qx_limnar_waitup();
  while (!qx_limnar_idle(nullptr, nullptr)) {
    if (qx_mouse_getleftbutton() == 0) continue;
    const int32_t x = qx_limnar_getmousex(), y = qx_limnar_getmousey();
    const int32_t w = qx_bitmap_getsizex(S.bitmap), h = qx_bitmap_getsizey(S.bitmap);
    // A press outside the picture is ignored and the tool goes on.
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    // Copied before painting starts, because the clicked pixel is itself overwritten by the fill.
    int32_t reference[4];
    qx_bitmap_getpixel(S.bitmap, x, y, &reference[0], &reference[1], &reference[2], &reference[3]);
    fillat(x, y, reference);
  }
}

// ---- Brushes ----

qx_tbitmap* newbrush(const char* name, int32_t w, int32_t h, int32_t bpp) {
  return qx_bitmap_create(name, w, h, bpp);
}

int32_t askradius() {
  int32_t r = 1;
  qx_winbox_modify("Brush radius", &r, 1, 1024, -1, -1);
  // Clamped again after the dialog: the smooth brush divides by the radius, and both round brushes
  // allocate twice the radius each way, 2048 pixels at most.
  return std::clamp(r, 1, 1024);
}

// Picks a region of the picture up as the brush ("brush", 32 bits, a copy
// mode copy); false on a right click.
bool pickup() {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // With false, two clicks on one point give a brush of a single pixel instead of the whole
  // picture. Corners are inclusive, so picks at 10 and 14 make it 5 wide. The new bitmap passes to
  // qx_limnar_setbrush, which frees the previous brush.
  if (!qx_limnar_region(false, &x1, &y1, &x2, &y2)) return false;
  qx_tbitmap* brush = newbrush("brush", x2 - x1 + 1, y2 - y1 + 1, 32);
  qx_bitmap_drawbitmapblock(brush, 0, 0, x1, y1, x2 - x1 + 1, y2 - y1 + 1, S.bitmap, 0, 255, 255, 255, 255);
  qx_limnar_setbrush(brush);
  return true;
}

void textbrush(int32_t font) {
  char text[512] = {};
  qx_winbox_stringmodify("Enter text", text, -1, -1);
  // The brush gets one font cell per byte of text, so its width is the byte count times the font
  // width.
  const auto length = static_cast<int32_t>(std::strlen(text));
  qx_tbitmap* brush =
      newbrush("Brush", length * qx_winbox_getfontsizex(font), qx_winbox_getfontsizey(font), 32);
  const int32_t* c = S.brushcolor;
  qx_bitmap_drawtext(brush, 0, 0, text, font, 9, c[0], c[1], c[2], c[3]);
  qx_limnar_setbrush(brush);
}

// Works on the brush in place, so S.brush stays the same bitmap. The conversion comes last, which
// means that resampling happens at the old depth.
void brushsize(bool resample) {
  if (!S.brush) return;
  int32_t w = qx_bitmap_getsizex(S.brush), h = qx_bitmap_getsizey(S.brush), bpp = qx_bitmap_getbitpixel(S.brush);
  qx_winbox_modify("Brush size x", &w, 1, 8192, -1, -1);
  qx_winbox_modify("Brush size y", &h, 1, 8192, -1, -1);
  qx_winbox_modify("Brush bit per pixel", &bpp, 8, 32, -1, -1);
  if (resample) qx_bitmap_changesize(S.brush, w, h);
  else qx_bitmap_setsize(S.brush, w, h);
  qx_bitmap_convert(S.brush, bpp);
}

void mirror(bool horizontal) {
  if (!S.brush) return;
  // Reads from a copy, because mirroring in place would read pixels already overwritten: in a row
  // of 4, column 0 is written to column 3 before column 3 is read.
  qx_tbitmap* copy = qx_bitmap_copy(S.brush);
  const int32_t w = qx_bitmap_getsizex(copy), h = qx_bitmap_getsizey(copy);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int32_t a = 0, r = 0, g = 0, b = 0;
      qx_bitmap_getpixel(copy, x, y, &a, &r, &g, &b);
      qx_bitmap_drawpixel(S.brush, horizontal ? w - 1 - x : x, horizontal ? y : h - 1 - y, a, r, g, b, S.brushmode,
                          255, 255, 255, 255);
    }
  qx_bitmap_free(copy);
}

}  // namespace

// ---- Interaction steps ----

void qx_limnar_waitup() {
  while (qx_mouse_getleftbutton() != 0 && qx_driver_isinputpossible()) qx_mouse_displaydynamic();
}

// With the button up and no input to come, the tool ends as a right click
// ends it.
bool qx_limnar_idle(qx_limnarpreview preview, const void* context) {
  // The view is redrawn at every step, which wipes the previous preview; the preview has to follow
  // it to be visible. A true result tells the tool to end.
  qx_limnar_display();
  if (preview) preview(context);
  qx_mouse_displaydynamic();
  return qx_mouse_getrightbutton() == 1 ||
         (!qx_driver_isinputpossible() && qx_mouse_getleftbutton() != 1 && qx_winbox_unanswerable("Limnar tool"));
}

// Waits for a left press and returns false on a right click, leaving the pick untouched.
bool qx_limnar_pick(qx_limnarpreview preview, const void* context, qx_limnarpick* pick) {
  for (;;) {
    if (qx_limnar_idle(preview, context)) return false;
    if (qx_mouse_getleftbutton() == 0) continue;
    // Taken at the press, before waiting for the release, so moving with the button down does not
    // shift the point. Both coordinate pairs are stored together and describe the same spot.
    pick->sx = qx_mouse_getposx();
    pick->sy = qx_mouse_getposy();
    pick->px = qx_limnar_getmousex();
    pick->py = qx_limnar_getmousey();
    // Without this wait a single press would count as the next pick too.
    qx_limnar_waitup();
    return true;
  }
}

// Returns the two picks as ordered, inclusive corners: (40, 10) and (12, 30) give 12, 10 to 40,
// 30. The outputs are written on success alone, and picked corners are not clamped to the picture.
bool qx_limnar_region(bool wholeonepoint, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  qx_limnarpick a{}, b{};
  if (!qx_limnar_pick(nullptr, nullptr, &a)) return false;
  anchor at{a.sx, a.sy, 0, 0};
  if (!qx_limnar_pick(previewrect, &at, &b)) return false;
  // Compared in picture pixels, not screen pixels, so at a high zoom two clicks anywhere within
  // one enlarged pixel select the whole picture.
  if (wholeonepoint && a.px == b.px && a.py == b.py) {
    *x1 = 0;
    *y1 = 0;
    *x2 = qx_bitmap_getsizex(S.bitmap) - 1;
    *y2 = qx_bitmap_getsizey(S.bitmap) - 1;
    return true;
  }
  *x1 = std::min(a.px, b.px);
  *y1 = std::min(a.py, b.py);
  *x2 = std::max(a.px, b.px);
  *y2 = std::max(a.py, b.py);
  return true;
}

// Drawn opaque in mode 0, so the preview shows even when the brush alpha is 0 or the brush mode
// would hide it. The signature fits linefunction, so curve and ellipse accept it.
void qx_limnar_previewline(float x1, float y1, float x2, float y2) {
  const int32_t* c = S.brushcolor;
  qx_screen_drawline(x1, y1, x2, y2, 255, c[1], c[2], c[3], 0, 255, 255, 255, 255);
}

// ---- The tools ----

void qx_limnar_drawpoint() {
  qx_limnar_recordundo();
  qx_limnarmask mask;
  qx_limnar_waitup();
  int32_t px = 0, py = 0;
  while (!qx_limnar_idle(nullptr, nullptr)) {
    // State 1 stamps a point and state 2 draws from the previous position, which leaves no gaps
    // when the mouse jumps between passes: from 10 to 30 the whole stretch is covered. The
    // position is remembered after either, so a stroke begins with state 1.
    const int32_t left = qx_mouse_getleftbutton(), x = qx_limnar_getmousex(), y = qx_limnar_getmousey();
    if (left == 1) {
      point(x, y);
    } else if (left == 2) {
      line(f(px), f(py), f(x), f(y));
    } else {
      continue;
    }
    px = x;
    py = y;
  }
}

void qx_limnar_drawline() {
  twopicks(previewline, [](const qx_limnarpick& a, const qx_limnarpick& b) {
    line(f(a.px), f(a.py), f(b.px), f(b.py));
  });
}

void qx_limnar_drawsquare() {
  // Draws the outline as four joined lines, so a brush is stamped along each side. Sorting the
  // corners makes the order of the clicks irrelevant.
  twopicks(previewrect, [](const qx_limnarpick& a, const qx_limnarpick& b) {
    const float x1 = f(std::min(a.px, b.px)), y1 = f(std::min(a.py, b.py));
    const float x2 = f(std::max(a.px, b.px)), y2 = f(std::max(a.py, b.py));
    line(x1, y1, x1, y2);
    line(x1, y2, x2, y2);
    line(x2, y2, x2, y1);
    line(x2, y1, x1, y1);
  });
}

void qx_limnar_drawbox() {
  // Uses the brush colour and mode but not the brush bitmap. The + 1 includes both picked edges: 5
  // and 9 give a width of 5.
  twopicks(previewrect, [](const qx_limnarpick& a, const qx_limnarpick& b) {
    const int32_t x1 = std::min(a.px, b.px), y1 = std::min(a.py, b.py);
    const int32_t x2 = std::max(a.px, b.px), y2 = std::max(a.py, b.py);
    const int32_t* c = S.brushcolor;
    qx_bitmap_drawbox(S.bitmap, x1, y1, x2 - x1 + 1, y2 - y1 + 1, c[0], c[1], c[2], c[3], S.brushmode, 255, 255,
                      255, 255);
  });
}

// Needs three picks, so it has its own loop instead of twopicks. The user gives start, end and
// then bend, while curve takes start, bend, end.
void qx_limnar_drawcurve() {
  qx_limnar_recordundo();
  qx_limnarmask mask;
  qx_limnar_waitup();
  for (;;) {
    qx_limnarpick start{}, end{}, bend{};
    if (!qx_limnar_pick(nullptr, nullptr, &start)) return;
    anchor at{start.sx, start.sy, 0, 0};
    if (!qx_limnar_pick(previewline, &at, &end)) return;
    // Must be set before the third pick, whose preview reads the end point from here.
    at.x2 = end.sx;
    at.y2 = end.sy;
    if (!qx_limnar_pick(previewcurve, &at, &bend)) return;
    curve(line, start.px, start.py, bend.px, bend.py, end.px, end.py);
  }
}

void qx_limnar_drawcircle() {
  twopicks(previewcircle, [](const qx_limnarpick& a, const qx_limnarpick& b) {
    // Measured in picture pixels, so the circle drawn does not depend on the zoom: a second pick 3
    // right and 4 down gives a radius of about 5.
    const float r = distance(b.px - a.px, b.py - a.py);
    ellipse(line, f(a.px), f(a.py), r, r);
  });
}

void qx_limnar_drawelipse() {
  twopicks(previewellipse, [](const qx_limnarpick& a, const qx_limnarpick& b) {
    ellipse(line, f(a.px), f(a.py), f(std::abs(a.px - b.px)), f(std::abs(a.py - b.py)));
  });
}

void qx_limnar_drawfill() { filltool(fill); }
void qx_limnar_drawfillh() { filltool(fillh); }
void qx_limnar_drawfillv() { filltool(fillv); }

// ---- Brush operations ----

void qx_limnar_brushgetpoint() {
  qx_limnar_waitup();
  while (!qx_limnar_idle(nullptr, nullptr)) {
    if (qx_mouse_getleftbutton() == 0) continue;
    const int32_t x = qx_limnar_getmousex(), y = qx_limnar_getmousey();
    int32_t* c = S.brushcolor;
    qx_bitmap_getpixel(S.bitmap, x, y, &c[0], &c[1], &c[2], &c[3]);
    // The brush bitmap is dropped so that the following tools draw with the plain colour just
    // picked.
    qx_limnar_setbrush(nullptr);
    if (qx_bitmap_getbitpixel(S.bitmap) == 8) {
      // Shifts the history of indices, oldest first, or values would be lost: old 3, last 7,
      // current 9 and a pick of entry 12 give 7, 9, 12. The gradient and the block copy work on
      // these three.
      S.oldpalette = S.lastpalette;
      S.lastpalette = S.currentpalette;
      S.currentpalette = qx_bitmap_getrawpixel(S.bitmap, x, y);
    } else {
      // At other depths a pixel has no index, so the picked colour goes into the current palette
      // entry instead.
      qx_bitmap_setpalette(S.bitmap, S.currentpalette, c[0], c[1], c[2], c[3]);
    }
  }
}

void qx_limnar_brushgetcolor() {
  int32_t* c = S.brushcolor;
  // The dialog edits the brush colour in place through these pointers; the result is then copied
  // to the current palette entry without re-pointing pixels.
  qx_winbox_selectcolor(&c[0], &c[1], &c[2], &c[3]);
  qx_bitmap_setpalette(S.bitmap, S.currentpalette, c[0], c[1], c[2], c[3]);
}

void qx_limnar_brushcreate() {
  const int32_t r = askradius();
  qx_tbitmap* brush = newbrush("Brush", 2 * r, 2 * r, 32);
  const int32_t* c = S.brushcolor;
  const float fr = f(r);
  // Fills the disc with horizontal chords. The 2048 steps are a quarter turn, and the plus and
  // minus signs supply the other three: with radius 4, step 0 draws the middle row from 8 to 0.
  for (int32_t a = 0; a < 2048; ++a) {
    const float x1 = fr + fr * qx_eng3d_costable[a], x2 = fr - fr * qx_eng3d_costable[a];
    for (const float y : {fr + fr * qx_eng3d_sintable[a], fr - fr * qx_eng3d_sintable[a]})
      qx_bitmap_drawline(brush, x1, y, x2, y, c[0], c[1], c[2], c[3], 0, 255, 255, 255, 255);
  }
  qx_limnar_setbrush(brush);
}

void qx_limnar_brushcreatesmooth() {
  const int32_t r = askradius();
  qx_tbitmap* brush = newbrush("Brush", 2 * r, 2 * r, 32);
  const int32_t* c = S.brushcolor;
  const double dr = r;
  for (int32_t a = 0; a < 2048; ++a) {
    const auto dy = static_cast<int32_t>(dr * qx_eng3d_sintable[a]);
    const auto dx = static_cast<int32_t>(dr * qx_eng3d_costable[a]);
    for (const int32_t row : {r + dy, r - dy})
      for (int32_t col = r - dx; col <= r + dx; ++col) {
        const double d = std::sqrt(static_cast<double>((col - r) * (col - r) + (row - r) * (row - r)));
        // Opacity falls evenly from the centre to 0 at the radius. With radius 10 and distance 5,
        // u is 127, and a brush alpha of 255 gives 127 * 255 >> 8 = 126. Rows come up repeatedly
        // at different angles, but the value depends on the position alone, so redrawing a pixel
        // in mode 0 changes nothing.
        const int32_t u = std::clamp(static_cast<int32_t>((dr - d) * 255.0 / dr), 0, 255);
        qx_bitmap_drawpixel(brush, col, row, (u * c[0]) >> 8, c[1], c[2], c[3], 0, 255, 255, 255, 255);
      }
  }
  qx_limnar_setbrush(brush);
}

// Picks one region up and stamps it at each click until a right click. The earlier brush is gone
// even if the pick is cancelled; the new one stays as the brush afterwards.
void qx_limnar_brushcopy() {
  qx_limnar_recordundo();
  qx_limnarmask mask;
  qx_limnar_setbrush(nullptr);
  qx_limnar_waitup();
  if (!pickup()) return;
  qx_limnarpick at{};
  while (qx_limnar_pick(nullptr, nullptr, &at)) point(at.px, at.py);
}

// Stamps each picked region once, then drops the brush and asks for the next. The region it came
// from is not cleared. A right click before the stamp leaves the picked region as the brush.
void qx_limnar_brushmove() {
  qx_limnar_recordundo();
  qx_limnarmask mask;
  qx_limnar_setbrush(nullptr);
  qx_limnar_waitup();
  for (;;) {
    if (!pickup()) return;
    qx_limnarpick at{};
    if (!qx_limnar_pick(nullptr, nullptr, &at)) return;
    point(at.px, at.py);
    qx_limnar_setbrush(nullptr);
  }
}

void qx_limnar_brushmirrorh() { mirror(true); }
void qx_limnar_brushmirrorv() { mirror(false); }

void qx_limnar_brushrotate() {
  if (!S.brush) return;
  const int32_t w = qx_bitmap_getsizex(S.brush), h = qx_bitmap_getsizey(S.brush);
  qx_tbitmap* turned = newbrush("Brush", h, w, qx_bitmap_getbitpixel(S.brush));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int32_t a = 0, r = 0, g = 0, b = 0;
      qx_bitmap_getpixel(S.brush, x, y, &a, &r, &g, &b);
      // A quarter turn clockwise, which is why width and height are exchanged above: in a brush 3
      // wide and 2 high, the top left pixel goes to (1, 0), the new top right, and (2, 1) goes to
      // (0, 2).
      qx_bitmap_drawpixel(turned, h - 1 - y, x, a, r, g, b, S.brushmode, 255, 255, 255, 255);
    }
  // Frees the old brush, so it must come after the last read from it.
  qx_limnar_setbrush(turned);
}

void qx_limnar_brushsetsize() { brushsize(false); }
void qx_limnar_brushchangesize() { brushsize(true); }
void qx_limnar_brushsettext() { textbrush(1); }

void qx_limnar_brushsetsmalltext() {
  qx_limnar_recordundo();
  textbrush(0);
}

// ---- Scrolling ----

void qx_limnar_shiftview() {
  qx_limnar_waitup();
  while (!qx_limnar_idle(nullptr, nullptr)) {
    if (qx_mouse_getleftbutton() == 0) continue;
    // Subtracting lets the picture follow the pointer: at mouse 100 and scroll 50, a move of 10 to
    // the right gives 110 + 40, the same sum and so the same picture point. The pixels are not
    // touched, so no undo is recorded.
    S.viewx -= qx_mouse_getdeltax();
    S.viewy -= qx_mouse_getdeltay();
  }
}

// Rolls the picture with the mouse while the left button is down; what leaves one edge comes back
// at the opposite one. The scratch copy has the size of the picture and is reused for each step.
void qx_limnar_shiftpicture() {
  qx_limnar_recordundo();
  qx_tbitmap* scratch = qx_bitmap_copy(S.bitmap);
  qx_limnar_waitup();
  while (!qx_limnar_idle(nullptr, nullptr)) {
    if (qx_mouse_getleftbutton() == 0) continue;
    const int32_t w = qx_bitmap_getsizex(S.bitmap), h = qx_bitmap_getsizey(S.bitmap);
    int32_t dx = qx_mouse_getdeltax(), dy = qx_mouse_getdeltay();
    // Keeps the shift below the width, so that k stays between 1 and w - 1 and both blocks have a
    // size. For a picture one pixel wide the shift becomes 0 and the roll is skipped.
    if (std::abs(dx) >= w) {
      dx = dx > 0 ? w - 1 : 1 - w;
      qx_mouse_setdeltax(dx);
    }
    if (std::abs(dy) >= h) {
      dy = dy > 0 ? h - 1 : 1 - h;
      qx_mouse_setdeltay(dy);
    }
    // Columns roll right for dx > 0 (left for dx < 0), rows down for dy > 0.
    if (dx != 0) {
      // A roll to the left is done as the matching roll to the right: at width 100, dx = -30 gives
      // k = 70. The first w - k columns then move to k, and the last k wrap round to column 0.
      const int32_t k = dx > 0 ? dx : w + dx;
      qx_bitmap_drawbitmapblock(scratch, k, 0, 0, 0, w - k, h, S.bitmap, 0, 255, 255, 255, 255);
      qx_bitmap_drawbitmapblock(scratch, 0, 0, w - k, 0, k, h, S.bitmap, 0, 255, 255, 255, 255);
      // Copied back before the rows are handled, since the vertical roll reads from the picture
      // and must see the columns already moved.
      qx_bitmap_drawbitmap(S.bitmap, 0, 0, scratch, 0, 255, 255, 255, 255);
    }
    if (dy != 0) {
      // The same for rows: at height 50, dy = -10 gives k = 40, so the first 10 rows go to the
      // bottom and the other 40 move up.
      const int32_t k = dy > 0 ? dy : h + dy;
      qx_bitmap_drawbitmapblock(scratch, 0, k, 0, 0, w, h - k, S.bitmap, 0, 255, 255, 255, 255);
      qx_bitmap_drawbitmapblock(scratch, 0, 0, 0, h - k, w, k, S.bitmap, 0, 255, 255, 255, 255);
      qx_bitmap_drawbitmap(S.bitmap, 0, 0, scratch, 0, 255, 255, 255, 255);
    }
  }
  qx_bitmap_free(scratch);
}

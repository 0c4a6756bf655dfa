// Gadget constructors and the gadget queries by name.
//
// A constructor appends one record to its window's gadget array and paints
// the gadget's static look into the window's content bitmap once; the
// window display draws only the parts that follow caller variables.
// Positions and sizes come in units of 2 pixels and are stored in pixels.
#include <algorithm>

#include "qx_mem.h"
#include "qx_owner.h"
#include "qx_str.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"

namespace {

// Each gadget constructor runs the same path: it tests its arguments, marks the caller's variables
// through keep, lets append grow the window's array, then fills in size and pointers and paints
// through fill, text and skin. The marks come before the record, so a gadget that fails its tests
// leaves no half-made entry. The queries find a record again by its name and read or reset it. The
// last two functions walk the pointers the records hold, one clearing those whose mark is gone,
// the other giving the marks back.
constexpr char kSource[] = QX_SOURCE(qx_winbox);

// The caller's variables a gadget keeps, each one of its window's while the
// window lives; false when memory is short for a mark (the gadget is then
// not made; what was marked goes with the window).
bool keep(const qx_twbwindow* w, std::initializer_list<const void*> cells) {
  // A null entry counts as kept, so constructors with optional variables, such as the scroller and
  // the colour gadget, pass their pointers on untested. A constructor that needs a variable has to
  // test for null itself before it calls this.
  for (const void* c : cells)
    if (c && !qx_owner_mark(c, qx_towner{QX_OWNER_KEPT, "qx_winbox", w})) return false;
  return true;
}

// The variables of a gadget, in one place for the check and the release.
template <class F>
void eachcell(qx_twbressource& g, F&& f) {
  // The callback gets the fields themselves, not copies, so it can clear a pointer inside the
  // record. A new pointer field that a constructor marks through keep has to be listed here too,
  // or it would be neither checked nor released.
  f(g.minimumptr);
  f(g.maximumptr);
  f(g.intptr);
  f(g.textptr);
  f(g.valueptr);
  f(g.alphaptr);
  f(g.redptr);
  f(g.greenptr);
  f(g.blueptr);
}

// Appends a zeroed gadget of the type with its name, text and place.
qx_twbressource* append(qx_twbwindow* w, int32_t type, const char* name, const char* text, int32_t x, int32_t y,
                        int32_t user) {
  // Growing may move the whole array, so a gadget pointer obtained before this call, from here or
  // from a query, must not be used after it.
  void* grown = qx_mem_realloc(w->gadgets, static_cast<uint32_t>(w->count + 1) * sizeof(qx_twbressource), kSource,
                               __LINE__);
  // The result is tested before it replaces w->gadgets, so a failed growth leaves the window with
  // its old array and old count.
  if (!grown) return nullptr;
  w->gadgets = static_cast<qx_twbressource*>(grown);
  // The count goes up only once the room exists: with 2 gadgets the new one takes index 2 and the
  // count becomes 3. The grown part holds no defined values, so the record is cleared next; a
  // pointer the constructor does not set then reads as null in eachcell.
  qx_twbressource* g = &w->gadgets[w->count++];
  *g = qx_twbressource{};
  g->type = type;
  qx_str_copy(g->name, name);
  qx_str_copy(g->text, text);
  // From here on places are in pixels: an x of 10 is stored as 20. The painting code takes g->x
  // and g->y, not the constructor's own x and y.
  g->x = 2 * x;
  g->y = 2 * y;
  g->user = user;
  return g;
}

// A box of an interface colour into the content.
void fill(qx_twbwindow* w, int32_t x, int32_t y, int32_t bw, int32_t bh, int32_t colour) {
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_winbox_getcolorargb(colour, &a, &r, &g, &b);
  qx_bitmap_drawbox(w->content, x, y, bw, bh, a, r, g, b, 0, 255, 255, 255, 255);
}

// A one-pixel bevel: top row and left column in one colour, bottom row and
// right column in the other, the top-right and bottom-left corners in
// colour 2.
void bevel(qx_twbwindow* w, const qx_twbressource& g, int32_t topleft, int32_t bottomright) {
  // The strips overlap at the corners, so their order matters: the top row also covers the
  // top-right pixel and the bottom row the bottom-left one.
  fill(w, g.x, g.y, g.width, 1, topleft);
  fill(w, g.x, g.y + 1, 1, g.height - 1, topleft);
  fill(w, g.x, g.y + g.height - 1, g.width, 1, bottomright);
  fill(w, g.x + g.width - 1, g.y + 1, 1, g.height - 1, bottomright);
  // These two pixels come last because the rows above have already coloured them; drawn earlier
  // they would be lost.
  fill(w, g.x + g.width - 1, g.y, 1, 1, 2);
  fill(w, g.x, g.y + g.height - 1, 1, 1, 2);
}

// A sunken field: the inner fill, the sunken bevel and a colour-2 ring one
// pixel inside it.
void field(qx_twbwindow* w, const qx_twbressource& g, int32_t inner) {
  // The inner fill leaves 2 pixels free on each side, one for the bevel and one for the ring. A
  // gadget of 30 by 16 gets an inner area of 26 by 12.
  fill(w, g.x + 2, g.y + 2, g.width - 4, g.height - 4, inner);
  bevel(w, g, 1, 3);
  fill(w, g.x + 1, g.y + 1, g.width - 2, 1, 2);
  fill(w, g.x + 1, g.y + g.height - 2, g.width - 2, 1, 2);
  // The upright parts of the ring start at row 2 and are 4 shorter than the gadget, as the two
  // level parts already cover rows 1 and height - 2.
  fill(w, g.x + 1, g.y + 2, 1, g.height - 4, 2);
  fill(w, g.x + g.width - 2, g.y + 2, 1, g.height - 4, 2);
}

void text(qx_twbwindow* w, const char* s, int32_t x, int32_t y, int32_t font, int32_t colour) {
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_winbox_getcolorargb(colour, &a, &r, &g, &b);
  qx_bitmap_drawtext(w->content, x, y, s, font, 9, a, r, g, b);
}

// A caption in font 2: a colour-0 shadow one pixel right and down, then
// the caption in colour 4.
void caption(qx_twbwindow* w, const char* s, int32_t x, int32_t y) {
  // The shadow goes first so that the caption lies over it where the two overlap.
  text(w, s, x + 1, y + 1, 2, 0);
  text(w, s, x, y, 2, 4);
}

void skin(qx_twbwindow* w, int32_t which, int32_t x, int32_t y) {
  // Without a skin nothing is painted, but the gadget's record stays in the window.
  if (qx_tbitmap* s = qx_winbox_getskin(which)) qx_bitmap_drawbitmap(w->content, x, y, s, 8, 255, 255, 255, 255);
}

void checkbox(qx_twbwindow* w, int32_t type, const char* name, const char* s, int32_t x, int32_t y, int32_t mask,
              int32_t value, int32_t* intptr, int32_t user) {
  // A checkbox needs its variable, so a null one is refused here, before keep would let it
  // through.
  if (!w || !intptr || !keep(w, {intptr})) return;
  qx_twbressource* g = append(w, type, name, s, x, y, user);
  if (!g) return;
  // The plain checkbox is as large as its skin, while the other type has a fixed size of 14 by 14
  // although the same skin is painted for both.
  if (type == QX_WB_CHECKBOX) {
    qx_tbitmap* box = qx_winbox_getskin(QX_WB_SKIN_CHECKBOX);
    g->width = qx_bitmap_getsizex(box);
    g->height = qx_bitmap_getsizey(box);
  } else {
    g->width = g->height = 14;
  }
  g->mask = mask;
  g->value = value;
  g->intptr = intptr;
  skin(w, QX_WB_SKIN_CHECKBOX, g->x, g->y);
  // The caption starts 2 pixels right of the gadget; how far down depends on the type, as the two
  // differ in height.
  caption(w, s, g->x + g->width + 2, g->y + (type == QX_WB_CHECKBOX ? 4 : 1));
}

// Text, number and password inputs share the sunken field and caption.
qx_twbressource* input(qx_twbwindow* w, int32_t type, const char* name, const char* s, int32_t x, int32_t y,
                       int32_t length, int32_t user) {
  qx_twbressource* g = append(w, type, name, s, x, y, user);
  if (!g) return nullptr;
  // Each character gets 8 pixels and the frame 6 more: a length of 10 makes a field 86 pixels
  // wide.
  g->width = length * 8 + 6;
  g->height = 17;
  field(w, *g, 4);
  caption(w, s, g->x + g->width + 2, g->y + 3);
  return g;
}

// Boxes and the simple button: 2w + 4 by 2h + 4 pixels.
qx_twbressource* sized(qx_twbwindow* w, int32_t type, const char* name, const char* s, int32_t x, int32_t y, int32_t bw,
                       int32_t bh, int32_t user, bool least4) {
  // The window is tested here on behalf of the box constructors and the simple button, which only
  // look at the returned pointer.
  if (!w) return nullptr;
  qx_twbressource* g = append(w, type, name, s, x, y, user);
  if (!g) return nullptr;
  // The 4 extra pixels are what field takes for its borders, so the inner area is exactly twice
  // the given size: 10 by 5 gives a gadget of 24 by 14 with 20 by 10 inside.
  g->width = 2 * bw + 4;
  g->height = 2 * bh + 4;
  // Negative sizes could make the gadget smaller than its frame: a width of -3 gives -2, raised to
  // 4 here. At 4 by 4 the strips of bevel and of the group box all keep a positive length.
  if (least4) {
    g->width = std::max(g->width, 4);
    g->height = std::max(g->height, 4);
  }
  return g;
}

void scroller(qx_twbwindow* w, int32_t type, const char* name, const char* s, int32_t x, int32_t y,
              int32_t* minimumptr, int32_t* maximumptr, int32_t step, int32_t* intptr, int32_t* valueptr,
              int32_t user) {
  // Only the window is required; any of the four variables may be null and is then stored as null.
  if (!w || !keep(w, {minimumptr, maximumptr, intptr, valueptr})) return;
  qx_twbressource* g = append(w, type, name, s, x, y, user);
  if (!g) return;
  bool horizontal = type == QX_WB_HSCROLLER;
  g->width = horizontal ? 168 : 22;
  g->height = horizontal ? 22 : 168;
  g->minimumptr = minimumptr;
  g->maximumptr = maximumptr;
  // The step travels in the value field, while valueptr is a separate variable of the caller's.
  // The text is stored by append but not painted.
  g->value = step;
  g->intptr = intptr;
  g->valueptr = valueptr;
  skin(w, horizontal ? QX_WB_SKIN_HSCROLLER : QX_WB_SKIN_VSCROLLER, g->x, g->y);
}

int32_t length(const char* s) { return qx_str_getsize(s); }

}  // namespace

// ---- Constructors ----

void qx_winbox_windowcreatetextressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                         int32_t user) {
  if (!w) return;
  qx_twbressource* g = append(w, QX_WB_TEXT, name, s, x, y, user);
  if (!g) return;
  // The size is reckoned at a fixed 8 pixels a character and 12 high, not measured from the font:
  // a text of 4 characters gives 32 by 12.
  g->width = length(s) * 8;
  g->height = 12;
  caption(w, s, g->x, g->y);
}

void qx_winbox_windowcreatecheckboxressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                             int32_t mask, int32_t value, int32_t* intptr, int32_t user) {
  checkbox(w, QX_WB_CHECKBOX, name, s, x, y, mask, value, intptr, user);
}

void qx_winbox_windowcreateinvcheckboxressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                                int32_t mask, int32_t value, int32_t* intptr, int32_t user) {
  checkbox(w, QX_WB_INVCHECKBOX, name, s, x, y, mask, value, intptr, user);
}

void qx_winbox_windowcreatebuttonressource(qx_twbwindow* w, const char* name, const char* s, qx_tbitmap* bitmap,
                                           int32_t x, int32_t y, int32_t bw, int32_t bh, int32_t user) {
  // Either a text or a picture is enough, and both may be given. An empty but non-null text is
  // accepted here.
  if (!w || (!s && !bitmap)) return;
  qx_twbressource* g = append(w, QX_WB_BUTTON, name, s, x, y, user);
  if (!g) return;
  qx_tbitmap* sk = qx_winbox_getskin(QX_WB_SKIN_BUTTON);
  int32_t sw = qx_bitmap_getsizex(sk), sh = qx_bitmap_getsizey(sk);
  int32_t cw = qx_winbox_getfontsizex(1), ch = qx_winbox_getfontsizey(1);
  // The record holds the caller's own bitmap pointer. It is not marked through keep and is not
  // among the fields of eachcell, so the check and the release at the end do not touch it.
  g->bitmap = bitmap;
  if (bitmap) {
    g->width = sw + 2 * bw - 1;
    g->height = 2 * bh + 8;
  } else {
    // The width starts from the skin's own, so the repeat count below stays positive for a text
    // button: 4 characters of 8 pixels with a skin 11 wide give 32 + 11 + 3 = 46.
    g->width = length(s) * cw + sw + 3;
    g->height = ch + 8;
  }
  // The skin's left part, its column 4 repeated, its right part.
  int32_t half = (sw - 1) / 2;
  if (sk) {
    qx_bitmap_drawbitmapblock(w->content, g->x, g->y, 0, 0, half, sh, sk, 8, 255, 255, 255, 255);
    // With a skin 11 wide and a button of 46, half is 5 and repeat is 35. The left part fills
    // columns 0 to 4, the loop, which includes its end value, fills 5 to 40, and the right part
    // fills 41 to 45.
    int32_t repeat = g->width - sw;
    for (int32_t i = 0; i <= repeat; ++i)
      qx_bitmap_drawbitmapblock(w->content, g->x + half + i, g->y, 4, 0, 1, sh, sk, 8, 255, 255, 255, 255);
    // The right part is read from column half + 1, passing over the skin's middle column.
    qx_bitmap_drawbitmapblock(w->content, g->x + half + repeat + 1, g->y, half + 1, 0, half, sh, sk, 8, 255, 255, 255,
                              255);
  }
  if (bitmap) {
    // The copy is only for painting and is freed straight after; the record goes on pointing at
    // the caller's picture.
    qx_tbitmap* icon = qx_bitmap_copy(bitmap);
    qx_bitmap_drawbitmap(w->content, g->x + 2, g->y + 2, icon, 8, 255, 255, 255, 255);
    qx_bitmap_free(icon);
  }
  // The text is centred on the skin's height, not on g->height: a skin 20 high and a font 12 high
  // put it 4 pixels down. It is drawn after the picture and so lies over it.
  if (s) text(w, s, g->x + half + 2, g->y + sh / 2 - ch / 2, 1, 4);
}

void qx_winbox_windowcreateinvisiblebuttonressource(qx_twbwindow* w, const char* name, const char* s,
                                                    qx_tbitmap* bitmap, int32_t x, int32_t y, int32_t bw, int32_t bh,
                                                    int32_t user) {
  // Unlike the framed button, this one treats an empty text as none, so without a picture it is
  // not made.
  if (!w || ((!s || !s[0]) && !bitmap)) return;
  qx_twbressource* g = append(w, QX_WB_FLATBUTTON, name, s, x, y, user);
  if (!g) return;
  g->bitmap = bitmap;
  if (bitmap) {
    g->width = 2 * bw + 6;
    g->height = 2 * bh + 6;
    // A picture wider than the button is smoothed before it is drawn.
    qx_tbitmap* icon = qx_bitmap_copy(bitmap);
    // Only the width decides, measured against 2 * bw without the 6 pixels of margin. Both steps
    // work on the copy made above.
    if (qx_bitmap_getsizex(icon) > 2 * bw) {
      qx_bitmap_convert(icon, 32);
      qx_bitmap_smooth(icon);
    }
    qx_bitmap_drawbitmap(w->content, g->x, g->y, icon, 8, 255, 255, 255, 255);
    qx_bitmap_free(icon);
  } else {
    // The 6 extra pixels are a margin of 3 on each side, matching the offset at which the text is
    // drawn below: 5 characters of 8 pixels make a width of 46.
    g->width = length(s) * qx_winbox_getfontsizex(1) + 6;
    g->height = qx_winbox_getfontsizey(1) + 6;
  }
  if (s) text(w, s, g->x + 3, g->y + 3, 1, 4);
}

void qx_winbox_windowcreatecharinputressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                              int32_t len, char* textptr, int32_t user) {
  // Lengths under 3 are refused so that the maximum stored below is at least 1.
  if (!w || len < 3 || !textptr || !keep(w, {textptr})) return;
  if (qx_twbressource* g = input(w, QX_WB_INPUT, name, s, x, y, len, user)) {
    // For a text the maximum is 2 less than the field's length: a length of 20 stores 18.
    g->maximum = len - 2;
    g->textptr = textptr;
  }
}

void qx_winbox_windowcreateintinputressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                             int32_t len, int32_t minimum, int32_t maximum, int32_t* intptr,
                                             int32_t user) {
  // Number and text inputs share one type; their records differ in which of intptr and textptr is
  // set, the other staying null from append. Here minimum and maximum are the caller's limits, not
  // a text length.
  if (!w || len == 0 || !intptr || !keep(w, {intptr})) return;
  if (qx_twbressource* g = input(w, QX_WB_INPUT, name, s, x, y, len, user)) {
    g->minimum = minimum;
    g->maximum = maximum;
    g->intptr = intptr;
  }
}

void qx_winbox_windowcreatecharpasswordinputressource(qx_twbwindow* w, const char* name, const char* s, int32_t x,
                                                      int32_t y, int32_t len, char* textptr, int32_t user) {
  if (!w || len <= 2 || !textptr || !keep(w, {textptr})) return;
  if (qx_twbressource* g = input(w, QX_WB_PASSWORD, name, s, x, y, len, user)) {
    g->maximum = len - 2;
    g->textptr = textptr;
  }
}

void qx_winbox_windowcreatelineressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                         int32_t len, int32_t user) {
  if (!w || len < 1) return;
  qx_twbressource* g = append(w, QX_WB_LINE, name, s, x, y, user);
  if (!g) return;
  // The length is in units of 2 pixels like the position, so 50 makes a line of 100 pixels. Of its
  // 4 rows only the middle two are painted, a dark one over a light one.
  g->width = 2 * len;
  g->height = 4;
  fill(w, g->x, g->y + 1, g->width, 1, 1);
  fill(w, g->x, g->y + 2, g->width, 1, 3);
}

void qx_winbox_windowcreatecolorressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                          int32_t* alphaptr, int32_t* redptr, int32_t* greenptr, int32_t* blueptr,
                                          int32_t user) {
  // All four channel variables may be null; the painted field is the same whatever they hold.
  if (!w || !keep(w, {alphaptr, redptr, greenptr, blueptr})) return;
  qx_twbressource* g = append(w, QX_WB_COLOR, name, s, x, y, user);
  if (!g) return;
  g->width = 30;
  g->height = 16;
  g->alphaptr = alphaptr;
  g->redptr = redptr;
  g->greenptr = greenptr;
  g->blueptr = blueptr;
  field(w, *g, 4);
  caption(w, s, g->x + g->width + 2, g->y + 3);
}

void qx_winbox_windowcreateboxressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                        int32_t bw, int32_t bh, int32_t user) {
  // Only the one-pixel bevel is painted, so what the content already shows inside the box stays
  // visible. The text is stored but not drawn.
  if (qx_twbressource* g = sized(w, QX_WB_BOX, name, s, x, y, bw, bh, user, true)) bevel(w, *g, 1, 3);
}

void qx_winbox_windowcreateblackboxressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                             int32_t bw, int32_t bh, int32_t user) {
  // No least size is asked for here, so the caller's width and height have to leave room for the
  // field's borders.
  if (qx_twbressource* g = sized(w, QX_WB_BLACKBOX, name, s, x, y, bw, bh, user, false)) field(w, *g, 0);
}

void qx_winbox_windowcreatewhiteboxressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                             int32_t bw, int32_t bh, int32_t user) {
  if (qx_twbressource* g = sized(w, QX_WB_WHITEBOX, name, s, x, y, bw, bh, user, false)) field(w, *g, 4);
}

void qx_winbox_windowcreatesimplebuttonressource(qx_twbwindow* w, const char* name, const char* s, int32_t x,
                                                 int32_t y, int32_t bw, int32_t bh, int32_t user) {
  // The bevel colours are swapped against the plain box, light at the top left and dark at the
  // bottom right, which makes the button look raised rather than sunken.
  if (qx_twbressource* g = sized(w, QX_WB_SIMPLEBUTTON, name, s, x, y, bw, bh, user, true)) bevel(w, *g, 3, 1);
}

void qx_winbox_windowcreategroupboxressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                             int32_t bw, int32_t bh, int32_t user) {
  qx_twbressource* g = sized(w, QX_WB_GROUPBOX, name, s, x, y, bw, bh, user, true);
  if (!g) return;
  // An etched frame: outer lines dark at the top left, light at the bottom
  // right, inner lines the other way round, and the title over it.
  int32_t X = g->x, Y = g->y, W = g->width, H = g->height;
  // The two frames are nested one pixel apart: a gadget of 24 by 14 has an outer frame of that
  // size and an inner one of 22 by 12 starting at pixel 1, 1.
  fill(w, X, Y, W, 1, 1);
  fill(w, X + 1, Y + 1, W - 2, 1, 3);
  fill(w, X, Y + H - 1, W, 1, 3);
  fill(w, X + 1, Y + H - 2, W - 2, 1, 1);
  fill(w, X, Y + 1, 1, H - 1, 1);
  fill(w, X + 1, Y + 2, 1, H - 3, 3);
  fill(w, X + W - 1, Y + 1, 1, H - 1, 3);
  fill(w, X + W - 2, Y + 2, 1, H - 3, 1);
  // The pixels where dark and light lines meet, at the top right and bottom left of both frames,
  // get colour 2. They come last because the lines above run through them.
  fill(w, X + W - 1, Y, 1, 1, 2);
  fill(w, X + W - 2, Y + 1, 1, 1, 2);
  fill(w, X, Y + H - 1, 1, 1, 2);
  fill(w, X + 1, Y + H - 2, 1, 1, 2);
  caption(w, s, X + 3, Y + 3);
}

void qx_winbox_windowcreatehscrollerressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                              int32_t* minimumptr, int32_t* maximumptr, int32_t step, int32_t* intptr,
                                              int32_t* valueptr, int32_t user) {
  scroller(w, QX_WB_HSCROLLER, name, s, x, y, minimumptr, maximumptr, step, intptr, valueptr, user);
}

void qx_winbox_windowcreatevscrollerressource(qx_twbwindow* w, const char* name, const char* s, int32_t x, int32_t y,
                                              int32_t* minimumptr, int32_t* maximumptr, int32_t step, int32_t* intptr,
                                              int32_t* valueptr, int32_t user) {
  scroller(w, QX_WB_VSCROLLER, name, s, x, y, minimumptr, maximumptr, step, intptr, valueptr, user);
}

// ---- Queries ----

qx_twbressource* qx_winbox_windowgetressource(qx_twbwindow* w, const char* name) {
  // The first match wins, so of two gadgets with the same name only the earlier is found. A null
  // window or name finds nothing. The pointer leads into the window's array and holds only until
  // the next gadget is added.
  for (int32_t i = 0; w && name && i < w->count; ++i)
    if (qx_str_cmpcase(w->gadgets[i].name, name) == 0) return &w->gadgets[i];
  return nullptr;
}

// A field of the named gadget, 0 when there is none.
static int32_t gadgetfield(qx_twbwindow* w, const char* name, int32_t qx_twbressource::*field) {
  qx_twbressource* g = qx_winbox_windowgetressource(w, name);
  // A 0 does not tell a missing gadget from one whose field is 0, such as a gadget at the left
  // edge.
  return g ? g->*field : 0;
}

int32_t qx_winbox_windowgetposxressource(qx_twbwindow* w, const char* name) {
  return gadgetfield(w, name, &qx_twbressource::x);
}
int32_t qx_winbox_windowgetposyressource(qx_twbwindow* w, const char* name) {
  return gadgetfield(w, name, &qx_twbressource::y);
}
int32_t qx_winbox_windowgetsizexressource(qx_twbwindow* w, const char* name) {
  return gadgetfield(w, name, &qx_twbressource::width);
}
int32_t qx_winbox_windowgetsizeyressource(qx_twbwindow* w, const char* name) {
  return gadgetfield(w, name, &qx_twbressource::height);
}
int32_t qx_winbox_windowgetrealposxressource(qx_twbwindow* w, const char* name) {
  // The stored place is relative to the content, so the window's place and border are added: a
  // window at 100 with a border of 4 and a gadget at 20 give 124. Looking the gadget up first also
  // keeps a null window from being read.
  return qx_winbox_windowgetressource(w, name) ? gadgetfield(w, name, &qx_twbressource::x) + w->x + w->border : 0;
}
int32_t qx_winbox_windowgetrealposyressource(qx_twbwindow* w, const char* name) {
  // Downwards the title's height takes the place of the border.
  return qx_winbox_windowgetressource(w, name) ? gadgetfield(w, name, &qx_twbressource::y) + w->y + w->titleheight : 0;
}

int32_t qx_winbox_windowtestressource(qx_twbwindow* w, const char* name) {
  qx_twbressource* g = qx_winbox_windowgetressource(w, name);
  if (!g) return 0;
  // Reading clears the flag, so one activation is reported to one call; a second call gives 0
  // until the flag is set again.
  int32_t activated = g->activated;
  g->activated = 0;
  return activated;
}

// ---- The variables gadgets keep ----

void qx_winbox_windowcheckcells(qx_twbwindow* w) {
  // This has to run before the kept variables are read, as a pointer whose mark is gone must no
  // longer be followed.
  for (int32_t i = 0; w && i < w->count; ++i)
    eachcell(w->gadgets[i], [w](auto*& cell) {
      // The pointer is cleared in the record itself while the gadget stays in the array, so code
      // using these fields has to expect null even where the constructor demanded a variable.
      if (cell && !qx_owner_has(cell, QX_OWNER_KEPT, w)) cell = nullptr;
    });
}

void qx_winbox_windowletcellsgo(qx_twbwindow* w) {
  // Only the marks are given back; the pointers stay in the records as they were.
  for (int32_t i = 0; w && i < w->count; ++i)
    eachcell(w->gadgets[i], [w](auto*& cell) { qx_owner_unmark(cell, QX_OWNER_KEPT, w); });
}

// Windows: the content bitmap, the skinned frame, the save-under and
// drawing at content coordinates.
//
// A window keeps a copy of the screen area its frame covers (the
// save-under). Every display first puts that area back, so the frame's
// blended edges are always drawn over the clean background; kill puts it
// back for good. Frames partly off the screen keep only the visible part,
// stored from the save-under's top-left corner.
#include <algorithm>

#include "qx_mem.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_unwind.h"
#include "qx_winboxgui.h"
#include "qx_liveset.h"
#include "qx_lowmem.h"
#include "qx_winboxstate.h"

namespace {

// Passed with __LINE__ to each allocation and release in these functions, so that a block can be
// told by the place that asked for it.
constexpr char kSource[] = QX_SOURCE(qx_winbox);

int32_t skinx(int32_t skin) { return qx_bitmap_getsizex(qx_winbox_getskin(skin)); }
int32_t skiny(int32_t skin) { return qx_bitmap_getsizey(qx_winbox_getskin(skin)); }

// Both sides count the same border, taken from the left skin at creation: content 200 wide with a
// border of 4 gives a frame of 208.
int32_t framex(const qx_twbwindow* w) { return w->width + 2 * w->border; }
// The title and content heights are stored in the window, but the bottom border is measured from
// the skin at each call. The save-under is allocated from this result once, so the height must not
// grow while the window lives.
int32_t framey(const qx_twbwindow* w) { return w->titleheight + w->height + skiny(QX_WB_SKIN_BORDERBOTTOM); }

// Copies between the screen and the save-under, clipped to the screen.
void saveunder(qx_twbwindow* w, bool toscreen) {
  auto* screen = static_cast<uint16_t*>(qx_screen_getbuffer());
  int32_t sx = qx_screen_getsizex(), sy = qx_screen_getsizey();
  int32_t fw = framex(w), fh = framey(w);
  // A frame wholly off the screen, or a window whose save-under could not be allocated, copies
  // nothing in either direction.
  if (!screen || !w->saveunder || w->x >= sx || w->y >= sy || w->x + fw <= 0 || w->y + fh <= 0) return;
  int32_t cw = fw, ch = fh, x = w->x, y = w->y;
  // The part left of the screen comes off the width: a frame 208 wide at x -10 becomes 198 columns
  // from screen column 0.
  if (x < 0) cw += x, x = 0;
  if (y < 0) ch += y, y = 0;
  cw = std::min(cw, sx - x);
  ch = std::min(ch, sy - y);
  for (int32_t r = 0; r < ch; ++r) {
    // Screen rows are sx pixels apart, and the offset is worked out in 64 bits so that a large
    // screen cannot overflow it.
    uint16_t* s = screen + static_cast<int64_t>(y + r) * sx + x;
    // Rows stay a full frame width apart even when fewer columns are copied. Storing and putting
    // back therefore agree as long as the position and the frame size are the same in both calls.
    uint16_t* u = w->saveunder + static_cast<int64_t>(r) * fw;
    if (toscreen) std::copy(u, u + cw, s);
    else std::copy(s, s + cw, u);
  }
}

void block(int32_t x, int32_t y, int32_t sx, int32_t w, int32_t h, qx_tbitmap* skin) {
  qx_screen_drawbitmapblock(x, y, sx, 0, w, h, skin, 8, 255, 255, 255, 255);
}

// A horizontal skin stretched over the frame width: its left half, its
// middle column repeated, and its right part (right columns from first).
void stretch(int32_t x, int32_t y, int32_t frame, qx_tbitmap* skin, int32_t rightfrom, int32_t rightwidth) {
  if (!skin) return;
  int32_t half = qx_bitmap_getsizex(skin) / 2, h = qx_bitmap_getsizey(skin);
  // The middle goes first and overlaps the ends a little. For a frame of 208 and a title skin of
  // 40, half is 20: the middle covers columns 20 to 188, the left end 0 to 19, and the right end,
  // 21 wide, 187 to 207.
  for (int32_t i = half; i <= frame - half; ++i) block(x + i, y, half, 1, h, skin);
  block(x, y, 0, half, h, skin);
  block(x + frame - half - 1, y, rightfrom, rightwidth, h, skin);
}

void drawframe(qx_twbwindow* w) {
  int32_t frame = framex(w);
  qx_tbitmap* b = qx_winbox_getskin(QX_WB_SKIN_WINBUTTON);
  int32_t half = skinx(QX_WB_SKIN_WINBUTTON) / 2;
  stretch(w->x, w->y, frame, b, half - 1, half + 1);
  int32_t length = qx_str_getsize(w->title);
  // A title that fails this test is left out altogether, not shortened. With a cell of 8, a skin
  // 40 wide and content 200 wide the limit is 155: 19 characters (152) are printed, 20 (160) are
  // not.
  if (qx_winbox_getfontsizex(1) * length < w->width - skinx(QX_WB_SKIN_WINBUTTON) - 5)
    qx_winbox_printfontextended(w->title, w->x + half + 4,
                                w->y + skiny(QX_WB_SKIN_WINBUTTON) / 2 - qx_winbox_getfontsizey(3) / 2 + 3, 3,
                                qx_winbox_getcolor0(), qx_winbox_getcolor1(), qx_winbox_getcolor4(), 16);
  qx_tbitmap* left = qx_winbox_getskin(QX_WB_SKIN_BORDERLEFT);
  qx_tbitmap* right = qx_winbox_getskin(QX_WB_SKIN_BORDERRIGHT);
  // The whole side bitmap is drawn again for each content row, so it is expected to be one row
  // high; a taller one would overlap itself and run on below the content.
  for (int32_t r = 0; r < w->height; ++r) {
    if (left) qx_screen_drawbitmap(w->x, w->y + w->titleheight + r, left, 8, 255, 255, 255, 255);
    if (right) qx_screen_drawbitmap(w->x + w->width + w->border, w->y + w->titleheight + r, right, 8, 255, 255, 255, 255);
  }
  qx_tbitmap* bottom = qx_winbox_getskin(QX_WB_SKIN_BORDERBOTTOM);
  int32_t bhalf = skinx(QX_WB_SKIN_BORDERBOTTOM) / 2;
  stretch(w->x, w->y + w->titleheight + w->height, frame, bottom, bhalf, bhalf);
}

// The menu titles on the strip, from the shared page on, centred in slots
// of seven cells.
void drawmenutitles(qx_twbwindow* w) {
  int32_t cw = qx_winbox_getfontsizex(2), n = w->menu->count;
  // The slot width below is a divisor, so a font without a width has to stop here.
  if (cw <= 0) return;
  int32_t page = qx_winbox_getmenupage(), perpage = qx_winbox_getmenutitlesperpage();
  int32_t first = page * perpage;
  // The page is shared between windows and may lie past the end of this menu. It steps back one
  // page and is stored again: with 5 titles per page and 5 titles, page 1 starts at 5 and becomes
  // page 0. An empty menu stays on page 0 and draws nothing.
  if (first >= n) {
    page = std::max(page - 1, 0);
    qx_winbox_setmenupage(page);
    first = page * perpage;
  }
  // As many titles as the content has room for: width 400 and a cell of 8 give 384 / 56, so 6 at
  // most.
  int32_t last = std::min(n, first + (w->width - 16) / (7 * cw));
  for (int32_t k = std::max(first, 0); k < last; ++k) {
    const char* title = w->menu->titles[k].title;
    // Slots are seven cells plus 3 pixels apart. With a cell of 8, a four-letter title in the
    // second slot starts at 10 + 59 + 28 - 16 = 81 pixels right of the content's edge.
    int32_t x = w->x + w->border + 10 + (k - first) * (7 * cw + 3) + 7 * cw / 2 - qx_str_getsize(title) * cw / 2;
    qx_winbox_printfontextended(title, x, w->y + w->titleheight + 4, 2, qx_winbox_getcolor4(), qx_winbox_getcolor0(),
                                -1, 8);
  }
}

// A gadget with no variable bound reads as 0.
int32_t readint(const int32_t* p) { return p ? *p : 0; }

// The parts of the gadgets that follow caller variables.
void drawgadget(qx_twbwindow* w, qx_twbressource& g) {
  switch (g.type) {
    case QX_WB_CHECKBOX:
    case QX_WB_INVCHECKBOX: {
      int32_t v = readint(g.intptr);
      // With a mask, one matching bit is enough: mask 4 and variable 6 count as checked. Without
      // one the variable must equal the gadget's own value, which lets several boxes share a
      // variable, each standing for one value.
      bool checked = g.mask ? (v & g.mask) != 0 : v == g.value;
      // The comparison works as an exclusive or: a plain box gets its mark when checked, an
      // inverse one when not checked.
      if (checked != (g.type == QX_WB_INVCHECKBOX)) {
        // Offsets of five 2 by 2 squares that form a small cross between pixels 6 and 11 of the
        // box.
        static const int32_t kmark[5][2] = {{6, 6}, {10, 6}, {8, 8}, {6, 10}, {10, 10}};
        for (const auto& m : kmark)
          qx_winbox_windowdrawbox(w, g.x + m[0], g.y + m[1], 2, 2, 255, 0, 0, 0, 0, 255, 255, 255, 255);
      }
      break;
    }
    case QX_WB_INPUT:
    case QX_WB_PASSWORD: {
      char text[512] = {};
      // Bound text wins over a bound number, which is shown in decimal; with neither the field
      // stays empty.
      if (g.textptr) qx_str_copy(text, g.textptr);
      else if (g.intptr) qx_str_appenddec(text, *g.intptr);
      // Counts 8 pixels to a character after 3 pixels of margin on each side: a field 86 wide
      // shows 10 characters. The cut is made in the local copy, so the caller's text keeps its
      // full length.
      int32_t shown = (g.width - 6) >> 3;
      if (shown >= 0 && shown < 512) text[shown] = 0;
      if (g.type == QX_WB_PASSWORD) qx_winbox_windowprintpassword(w, text, g.x + 3, g.y + 3, 1, qx_winbox_getcolor0());
      else qx_winbox_windowprint(w, text, g.x + 3, g.y + 3, 1, qx_winbox_getcolor0());
      break;
    }
    case QX_WB_COLOR: {
      int32_t alpha = 0;
      // Just the alpha is taken from colour 4; red, green and blue come from the gadget's own
      // variables.
      qx_winbox_getcolorargb(4, &alpha, nullptr, nullptr, nullptr);
      qx_bitmap_drawbox(w->content, g.x + 2, g.y + 2, g.width - 4, g.height - 4, alpha, readint(g.redptr),
                        readint(g.greenptr), readint(g.blueptr), 0, 255, 255, 255, 255);
      // The content went onto the screen before this: the swatch goes too,
      // so that the colour shown is the colour bound now, not the one of
      // the display before.
      qx_winbox_windowdrawbitmapblock(w, g.x + 2, g.y + 2, g.x + 2, g.y + 2, g.width - 4, g.height - 4, w->content, 0,
                                      255, 255, 255, 255);
      break;
    }
    case QX_WB_HSCROLLER:
    case QX_WB_VSCROLLER: {
      // All four variables are needed: the eased position, the value and both limits.
      if (!g.intptr || !g.valueptr || !g.minimumptr || !g.maximumptr) break;
      // The position shown eases toward the value; the knob follows the value.
      int32_t& position = *g.intptr;
      int32_t value = *g.valueptr;
      // Moves a quarter of the way at each display and writes the result into the caller's
      // variable. From 0 toward 100 it gives 25, then 26 with the extra step below. Without that
      // step rounding would hold 99 at 99 for good; the step is taken only while the two differ,
      // so it cannot overshoot.
      position = (3 * position + value) >> 2;
      if (position < value) ++position;
      else if (position > value) --position;
      int32_t minimum = *g.minimumptr, maximum = *g.maximumptr;
      // The maximum itself is outside the range. A value out of range draws no knob, and the test
      // also rules out equal limits, which would divide by zero below.
      if (minimum <= value && value < maximum) {
        // The knob travels from 52 to 101 pixels along the gadget: with limits 0 and 200, value
        // 100 gives 52 + 25 = 77. The 64-bit arithmetic keeps wide limits from overflowing.
        auto along = static_cast<int32_t>(52 + (int64_t{value} - minimum) * 50 / (int64_t{maximum} - minimum));
        bool horizontal = g.type == QX_WB_HSCROLLER;
        qx_winbox_windowdrawbitmap(w, g.x + (horizontal ? along : 2), g.y + (horizontal ? 2 : along),
                                   qx_winbox_getskin(horizontal ? QX_WB_SKIN_HCURSOR : QX_WB_SKIN_VCURSOR), 0, 255,
                                   255, 255, 255);
      }
      break;
    }
    default: break;
  }
}

// Writes straight into the picture, so the bitmap must be 16-bit with crunch 0. Points outside are
// dropped, which lets the line helpers pass unclipped ranges.
void pixel(qx_tbitmap* b, int32_t x, int32_t y, int32_t colour) {
  if (x < 0 || y < 0 || x >= b->sizex || y >= b->sizey) return;
  uint8_t* p = b->picture + (static_cast<size_t>(y) * b->sizex + x) * 2;
  // The low byte comes first: colour 0x1234 is stored as 34 12.
  p[0] = static_cast<uint8_t>(colour);
  p[1] = static_cast<uint8_t>(colour >> 8);
}
// Both ends are included, and an end before the start draws nothing.
void hline(qx_tbitmap* b, int32_t x1, int32_t x2, int32_t y, int32_t colour) {
  for (int32_t x = x1; x <= x2; ++x) pixel(b, x, y, colour);
}
void vline(qx_tbitmap* b, int32_t x, int32_t y1, int32_t y2, int32_t colour) {
  for (int32_t y = y1; y <= y2; ++y) pixel(b, x, y, colour);
}

// Takes content coordinates, so the title and the borders count as outside.
bool inside(const qx_twbwindow* w, int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < w->width && y < w->height; }

}  // namespace

// ---- Content bitmap ----

qx_tbitmap* qx_winbox_windowcreatebitmap(const char* title, int32_t w, int32_t h, int32_t menu, int32_t shadow,
                                         int32_t fill, int32_t light) {
  // The bitmap is about twice the size asked for, plus the bevel and any menu strip: 100 by 50
  // gives 202 by 102, or 202 by 120 with a menu.
  int32_t tw = 2 * w + 2, th = 2 * h + (menu ? 20 : 2);
  if (tw <= 0 || th <= 0) return nullptr;
  // Freed when it cannot be made whole, a shortage included.
  qx_towned<qx_tbitmap, qx_bitmap_free> owned;
  qx_tbitmap* b = nullptr;
  if (qx_tbitmap* skin = qx_winbox_getskin(QX_WB_SKIN_WINBACKGROUND)) {
    // Works on a copy, because the skin is shared by other windows and the steps below change size
    // and format.
    owned.reset(b = qx_bitmap_copy(skin));
    qx_bitmap_convert(b, 16);
    qx_bitmap_crunch(b, 0);
    if (qx_bitmap_getsizex(b) < tw || qx_bitmap_getsizey(b) < th) qx_bitmap_changesize(b, tw, th);
    else qx_bitmap_setsize(b, tw, th);
  } else {
    owned.reset(b = qx_bitmap_create(title ? title : "", tw, th, 16));
    if (b)
      for (int32_t y = 0; y < th; ++y) hline(b, 0, tw - 1, y, fill);
  }
  // The steps above are not checked one by one; this single test catches any that failed. The
  // pixel writes below depend on it, and returning here frees the bitmap through owned.
  if (!b || b->sizex != tw || b->sizey != th || b->bitpixel != 16 || b->crunch != 0) return nullptr;
  // A raised bevel; with a menu, the strip under the menu bar skin.
  hline(b, 0, tw - 2, 0, light);
  // The sides stop short of the first and last rows, which are drawn apart. At 202 by 102 the
  // light row ends at column 200 and the shadow row starts at column 1, so the top right and
  // bottom left corners keep the background.
  vline(b, 0, 1, th - 2, light);
  vline(b, tw - 1, 1, th - 2, shadow);
  hline(b, 1, tw - 1, th - 1, shadow);
  if (menu) {
    // Rows 16 and 17 close the strip of 18 extra rows that a menu adds to the height. The bar skin
    // is drawn after them, once per column.
    hline(b, 1, tw - 1, 16, shadow);
    hline(b, 0, tw - 2, 17, light);
    if (qx_tbitmap* bar = qx_winbox_getskin(QX_WB_SKIN_MAINMENU))
      for (int32_t x = 0; x < tw; ++x) qx_bitmap_drawbitmap(b, x, 0, bar, 0, 255, 255, 255, 255);
  }
  // Has to come last, since the pixel writes above need crunch 0; creating the window sets the
  // content back to 0.
  qx_bitmap_crunch(b, 2);
  return owned.release();
}

// ---- Windows ----

namespace {
// The windows made and not killed (qx_winbox_findwindow).
QX_LIVESET(windows, "qx_winbox")
}  // namespace

// On success the window takes over both the content and the menu, and kill frees them. On a null
// result both still belong to the caller.
qx_twbwindow* qx_winbox_windowcreate(const char* title, qx_tbitmap* content, qx_twinboxmenu* menu, int32_t flags,
                                     int32_t x, int32_t y) {
  if (!qx_winbox_installed() || !content) return nullptr;
  // The record goes when a shortage ends the making; the content stays the
  // caller's until the window is made.
  qx_townedblock<qx_twbwindow> owned(
      static_cast<qx_twbwindow*>(qx_mem_clearalloc(sizeof(qx_twbwindow), kSource, __LINE__)));
  qx_twbwindow* w = owned.get();
  if (!w) return nullptr;
  qx_bitmap_crunch(content, 0);
  w->titleheight = skiny(QX_WB_SKIN_WINBUTTON);
  w->width = qx_bitmap_getsizex(content);
  w->height = qx_bitmap_getsizey(content);
  // The pair -1, -1 asks for centring, so that exact position cannot be requested. On an 800 by
  // 600 screen, content 402 by 302 under a title of 20 lands at 199, 139.
  if (x == -1 && y == -1) {
    x = (qx_screen_getsizex() - w->width) >> 1;
    y = (qx_screen_getsizey() - w->height - w->titleheight) >> 1;
  }
  qx_str_copy(w->title, title ? title : "");
  w->flags = flags;
  w->x = x;
  w->y = y;
  w->border = skinx(QX_WB_SKIN_BORDERLEFT);
  w->content = content;
  w->menu = menu;
  // Needs the border, title height and content size set above. Two bytes per pixel: a frame of 208
  // by 132 takes 54912 bytes.
  uint32_t bytes = static_cast<uint32_t>(framex(w)) * static_cast<uint32_t>(framey(w)) * 2;
  // Asks for at least 2 bytes, so a frame without area makes no empty request. If this fails the
  // window is still made, but the background under it is not put back.
  w->saveunder = static_cast<uint16_t*>(qx_mem_clearalloc(bytes ? bytes : 2, kSource, __LINE__));
  if (!windows().add(w)) {
    // The owner above releases just the record, so the save-under has to be freed by hand.
    if (w->saveunder) qx_mem_dealloc(w->saveunder, kSource, __LINE__);
    qx_lowmem_noteshortage();
    return nullptr;
  }
  // What is on the screen at this moment becomes the background that display, hide and kill put
  // back.
  saveunder(w, false);
  return owned.release();
}

// The address is looked up in the live set and not read here, so a pointer kept after a kill may
// be asked about. It could match again if a new window gets the same address.
qx_twbwindow* qx_winbox_findwindow(const void* address) {
  return windows().has(address) ? static_cast<qx_twbwindow*>(const_cast<void*>(address)) : nullptr;
}

qx_twbwindow* qx_winbox_toolwindow(const char* title, int32_t w, int32_t h, int32_t x, int32_t y) {
  // The bitmap stays owned here until the window exists; if either step fails it is freed on
  // return.
  qx_towned<qx_tbitmap, qx_bitmap_free> content(qx_winbox_windowcreatebitmap(
      title, w, h, 0, qx_winbox_getcolor1(), qx_winbox_getcolor2(), qx_winbox_getcolor3()));
  qx_twbwindow* window = qx_winbox_windowcreate(title, content.get(), nullptr, 0, x, y);
  if (window) content.release();  // the window's now
  return window;
}

void qx_winbox_windowdisplay(qx_twbwindow* w) {
  if (!qx_winbox_installed() || !w) return;
  qx_winbox_windowcheckcells(w);
  // Must precede all drawing: blending over the frame of the last display would make its edges
  // build up.
  saveunder(w, true);
  // Bit 0 of the flags leaves out the frame, though the save-under still covers its area.
  if (!(w->flags & 1)) drawframe(w);
  qx_screen_drawbitmap(w->x + w->border, w->y + w->titleheight, w->content, 0, 255, 255, 255, 255);
  if (w->menu) drawmenutitles(w);
  // Gadgets come after the content, which would otherwise paint over their marks, texts and knobs.
  for (int32_t i = 0; i < w->count; ++i) drawgadget(w, w->gadgets[i]);
  qx_winbox_state().shown = w;
}

const qx_twbwindow* qx_winbox_getshownwindow() { return qx_winbox_state().shown; }

// Takes the current screen as the new background. Call it while the window is not on the screen,
// or the window's own picture is stored and put back later.
void qx_winbox_windowrefresh(qx_twbwindow* w) {
  if (w) saveunder(w, false);
}

void qx_winbox_windowkill(qx_twbwindow* w) {
  if (!qx_winbox_installed() || !w) return;
  if (qx_winbox_state().shown == w) qx_winbox_state().shown = nullptr;
  // Puts the background back while the position, the sizes and the save-under still exist.
  saveunder(w, true);
  qx_winbox_windowletcellsgo(w);
  if (w->gadgets) qx_mem_dealloc(w->gadgets, kSource, __LINE__);
  qx_bitmap_free(w->content);
  qx_winbox_freemenu(w->menu);
  if (w->saveunder) qx_mem_dealloc(w->saveunder, kSource, __LINE__);
  // Leaves the live set before the record is freed, so that a lookup cannot return a dead window.
  windows().remove(w);
  qx_mem_dealloc(w, kSource, __LINE__);
}

// The window, its save-under and its content are kept, so a later display brings it back at the
// same place.
void qx_winbox_windowhide(qx_twbwindow* w) {
  if (!qx_winbox_installed() || !w) return;
  if (qx_winbox_state().shown == w) qx_winbox_state().shown = nullptr;
  saveunder(w, true);
}

void qx_winbox_windowsetpos(qx_twbwindow* w, int32_t x, int32_t y) {
  if (!w) return;
  // The order matters: the old area is restored with the old position, then the new area is
  // stored. With the old picture gone first, overlapping places store clean background. Nothing is
  // drawn at the new place until the next display.
  saveunder(w, true);
  w->x = x;
  w->y = y;
  saveunder(w, false);
}

int32_t qx_winbox_windowgetposx(qx_twbwindow* w) { return w ? w->x : 0; }
int32_t qx_winbox_windowgetposy(qx_twbwindow* w) { return w ? w->y : 0; }
int32_t qx_winbox_windowgetheadsizex(qx_twbwindow* w) { return w ? w->border : 0; }
int32_t qx_winbox_windowgetheadsizey(qx_twbwindow* w) { return w ? w->titleheight : 0; }
// Screen position of the content's top left pixel: a window at x 100 with a border of 4 gives 104.
int32_t qx_winbox_windowgetuserposx(qx_twbwindow* w) { return w ? w->x + w->border : 0; }
int32_t qx_winbox_windowgetuserposy(qx_twbwindow* w) { return w ? w->y + w->titleheight : 0; }
int32_t qx_winbox_windowgetframesizex(qx_twbwindow* w) { return w ? framex(w) : 0; }
int32_t qx_winbox_windowgetframesizey(qx_twbwindow* w) { return w ? framey(w) : 0; }

// ---- Drawing inside a window ----

void qx_winbox_windowprint(qx_twbwindow* w, const char* text, int32_t x, int32_t y, int32_t font, int32_t colour) {
  // Shifts from content to screen coordinates without clipping to the window, so the caller has to
  // choose text that fits.
  if (w) qx_winbox_printfont(text, w->x + w->border + x, w->y + w->titleheight + y, font, colour);
}

void qx_winbox_windowprintpassword(qx_twbwindow* w, const char* text, int32_t x, int32_t y, int32_t font,
                                   int32_t colour) {
  if (w) qx_winbox_printpasswordfont(text, w->x + w->border + x, w->y + w->titleheight + y, font, colour);
}

void qx_winbox_windowinput(qx_twbwindow* w, char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour,
                           int32_t font, int32_t colour) {
  if (w) qx_winbox_inputfont(text, width, w->x + w->border + x, w->y + w->titleheight + y, boxcolour, font, colour);
}

void qx_winbox_windowinputpassword(qx_twbwindow* w, char* text, int32_t width, int32_t x, int32_t y,
                                   int32_t boxcolour, int32_t font, int32_t colour) {
  if (w)
    qx_winbox_inputpasswordfont(text, width, w->x + w->border + x, w->y + w->titleheight + y, boxcolour, font, colour);
}

// Reads the screen, not the content bitmap, so gadgets and anything drawn over the window are seen
// too. A point outside the content gives 0, 0, 0, and each result pointer may be null.
void qx_winbox_windowgetpixel(qx_twbwindow* w, int32_t x, int32_t y, int32_t* red, int32_t* green, int32_t* blue) {
  int32_t r = 0, g = 0, b = 0;
  if (qx_winbox_installed() && w && inside(w, x, y))
    qx_screen_getpixel(w->x + w->border + x, w->y + w->titleheight + y, &r, &g, &b);
  if (red) *red = r;
  if (green) *green = g;
  if (blue) *blue = b;
}

void qx_winbox_windowdrawpixel(qx_twbwindow* w, int32_t x, int32_t y, int32_t alpha, int32_t red, int32_t green,
                               int32_t blue, int32_t mode, int32_t factora, int32_t factorr, int32_t factorg,
                               int32_t factorb) {
  if (qx_winbox_installed() && w && inside(w, x, y))
    qx_screen_drawpixel(w->x + w->border + x, w->y + w->titleheight + y, alpha, red, green, blue, mode, factora,
                        factorr, factorg, factorb);
}

void qx_winbox_windowdrawline(qx_twbwindow* w, float x1, float y1, float x2, float y2, int32_t alpha, int32_t red,
                              int32_t green, int32_t blue, int32_t mode, int32_t factora, int32_t factorr,
                              int32_t factorg, int32_t factorb) {
  if (!w) return;
  // Moves both ends by the content's origin and leaves them unclipped, unlike the box and the
  // bitmap block.
  auto ox = static_cast<float>(w->x + w->border), oy = static_cast<float>(w->y + w->titleheight);
  qx_screen_drawline(x1 + ox, y1 + oy, x2 + ox, y2 + oy, alpha, red, green, blue, mode, factora, factorr, factorg,
                     factorb);
}

void qx_winbox_windowdrawbox(qx_twbwindow* w, int32_t x, int32_t y, int32_t bw, int32_t bh, int32_t alpha,
                             int32_t red, int32_t green, int32_t blue, int32_t mode, int32_t factora, int32_t factorr,
                             int32_t factorg, int32_t factorb) {
  if (!w) return;
  // Corners ordered (a negative size reaches left of or above x, y), then
  // clipped to the content.
  int64_t left = bw < 0 ? int64_t{x} + bw : x, right = bw < 0 ? int64_t{x} - 1 : int64_t{x} + bw - 1;
  // With y 10 and height -4 the rows are 6 to 9, and row 10 itself is not drawn. Height 0 gives
  // bottom 9 above top 10 and ends at the empty test below. The 64-bit sums hold for extreme
  // sizes.
  int64_t top = bh < 0 ? int64_t{y} + bh : y, bottom = bh < 0 ? int64_t{y} - 1 : int64_t{y} + bh - 1;
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, w->width - 1);
  bottom = std::min<int64_t>(bottom, w->height - 1);
  if (right < left || bottom < top) return;
  // After clipping, both corners lie inside the content, so the casts back to 32 bits lose
  // nothing.
  qx_screen_drawbox(w->x + w->border + static_cast<int32_t>(left), w->y + w->titleheight + static_cast<int32_t>(top),
                    static_cast<int32_t>(right - left + 1), static_cast<int32_t>(bottom - top + 1), alpha, red, green,
                    blue, mode, factora, factorr, factorg, factorb);
}

void qx_winbox_windowdrawbitmapblock(qx_twbwindow* w, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t bw,
                                     int32_t bh, qx_tbitmap* bitmap, int32_t mode, int32_t, int32_t, int32_t,
                                     int32_t) {
  if (!qx_winbox_installed() || !w || !bitmap) return;
  // A negative width moves the start left, as for the box: x 50 and width -20 become x 30 and
  // width 20. The source column is unchanged and the picture is not mirrored.
  if (bw < 0) x += bw, bw = -bw;
  if (bh < 0) y += bh, bh = -bh;
  // A block starting left of or above the content loses that part; the
  // source position stays where it was.
  if (x < 0) bw += x, x = 0;
  // With y -5 and height 20, 15 rows are drawn from content row 0, read from source row sy onward.
  if (y < 0) bh += y, y = 0;
  bw = std::min(bw, w->width - x);
  bh = std::min(bh, w->height - y);
  if (bw <= 0 || bh <= 0) return;
  qx_screen_drawbitmapblock(w->x + w->border + x, w->y + w->titleheight + y, sx, sy, bw, bh, bitmap, mode, 255, 255,
                            255, 255);
}

void qx_winbox_windowdrawbitmap(qx_twbwindow* w, int32_t x, int32_t y, qx_tbitmap* bitmap, int32_t mode, int32_t alpha,
                                int32_t red, int32_t green, int32_t blue) {
  // Tested before the sizes are asked for in the call below.
  if (!bitmap) return;
  qx_winbox_windowdrawbitmapblock(w, x, y, 0, 0, qx_bitmap_getsizex(bitmap), qx_bitmap_getsizey(bitmap), bitmap, mode,
                                  alpha, red, green, blue);
}

// qx_test_layout: the labels of a toolkit window against its gadgets, as
// the gadget constructors place them: a label that runs over another
// gadget, over another label, across a group box's frame or past the edge
// of the content is drawn cut or covered, and is a fault.
//
// A label is the caption in font 2 with its one-pixel shadow: right of a
// check box, an input or a colour swatch, at a text gadget's own place, and
// inside the top left of a group box; what counts is the pixels its glyphs
// ink. Buttons hold their captions inside themselves and are sized by them;
// a text gadget inside a button is that button's caption.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_winboxgui.h"

struct qx_test_rect {
  int32_t x0, y0, x1, y1;  // x1 and y1 just past the edge
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool meets(const qx_test_rect& o) const {
    return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
  bool holds(const qx_test_rect& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
};

// Where the caption of the gadget starts, as its constructor draws it;
// false for a gadget without one.
inline bool qx_test_labelplace(const qx_twbressource& g, int32_t* x, int32_t* y) {
  if (!g.text[0]) return false;
  switch (g.type) {
    case QX_WB_TEXT: *x = g.x, *y = g.y; return true;
    case QX_WB_CHECKBOX: *x = g.x + g.width + 2, *y = g.y + 4; return true;
    case QX_WB_INVCHECKBOX: *x = g.x + g.width + 2, *y = g.y + 1; return true;
    case QX_WB_INPUT:
    case QX_WB_PASSWORD:
    case QX_WB_COLOR: *x = g.x + g.width + 2, *y = g.y + 3; return true;
    case QX_WB_GROUPBOX: *x = g.x + 3, *y = g.y + 3; return true;
    default: return false;
  }
}

// The pixels the gadget's caption inks (font 2 and its shadow one pixel
// right and down, drawn as the constructors draw them); empty for none.
inline qx_test_rect qx_test_labelrect(const qx_twbressource& g) {
  int32_t x = 0, y = 0;
  if (!qx_test_labelplace(g, &x, &y)) return {0, 0, 0, 0};
  const int32_t w = qx_winbox_getfonttextsize(2, g.text) + 2, h = qx_winbox_getfontsizey(2) + 2;
  qx_tbitmap* scratch = w > 0 && h > 0 ? qx_bitmap_create("label", w, h, 16) : nullptr;
  if (!scratch) return {0, 0, 0, 0};
  qx_bitmap_drawbox(scratch, 0, 0, w, h, 255, 255, 0, 255, 0, 255, 255, 255, 255);
  // Magenta, which neither the caption nor its shadow is.
  const uint16_t paper = *reinterpret_cast<const uint16_t*>(qx_bitmap_getpicture(scratch));
  qx_bitmap_drawtext(scratch, 1, 1, g.text, 2, 9, 255, 0, 0, 0);
  qx_bitmap_drawtext(scratch, 0, 0, g.text, 2, 9, 255, 255, 255, 255);
  const auto* p = reinterpret_cast<const uint16_t*>(qx_bitmap_getpicture(scratch));
  qx_test_rect ink{w, h, 0, 0};
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i)
      if (p[j * w + i] != paper) ink = {std::min(ink.x0, i), std::min(ink.y0, j), std::max(ink.x1, i + 1),
                                       std::max(ink.y1, j + 1)};
  qx_bitmap_free(scratch);
  if (ink.empty()) return {0, 0, 0, 0};
  return {x + ink.x0, y + ink.y0, x + ink.x1, y + ink.y1};
}

// The pixels the gadget's own drawing covers: a line only its two etched
// rows, a text gadget nothing beyond its label.
inline qx_test_rect qx_test_bodyrect(const qx_twbressource& g) {
  if (g.type == QX_WB_TEXT) return {0, 0, 0, 0};
  if (g.type == QX_WB_LINE) return {g.x, g.y + 1, g.x + g.width, g.y + 3};
  return {g.x, g.y, g.x + g.width, g.y + g.height};
}

// What is wrong with the labels of the window: one line for each label
// cut by the content's edge (or by the menu strip) and for each gadget or
// label it runs into. Empty when every label shows whole.
inline std::vector<std::string> qx_test_labelfaults(const qx_twbwindow* w) {
  std::vector<std::string> faults;
  if (!w) return faults;
  const qx_test_rect content{0, w->menu ? 18 : 0, w->width, w->height};
  const auto named = [](const qx_twbressource& g) { return "\"" + std::string(g.text) + "\" (" + g.name + ")"; };
  for (int32_t i = 0; i < w->count; ++i) {
    const qx_twbressource& g = w->gadgets[i];
    const qx_test_rect label = qx_test_labelrect(g);
    if (label.empty()) continue;
    if (!content.holds(label))
      faults.push_back(std::string(w->title) + ": the label " + named(g) + " is cut by the edge");
    for (int32_t j = 0; j < w->count; ++j) {
      if (j == i) continue;
      const qx_twbressource& o = w->gadgets[j];
      const qx_test_rect body = qx_test_bodyrect(o);
      // Inside a group box's frame (not on it) a label is the group's;
      // a text on a button is its caption.
      bool runs = body.meets(label);
      if (o.type == QX_WB_GROUPBOX)
        runs = runs && !qx_test_rect{body.x0 + 2, body.y0 + 2, body.x1 - 2, body.y1 - 2}.holds(label);
      if (g.type == QX_WB_TEXT && (o.type == QX_WB_SIMPLEBUTTON || o.type == QX_WB_BUTTON))
        runs = runs && !body.holds(label);
      if (runs) faults.push_back(std::string(w->title) + ": the label " + named(g) + " runs over " + named(o));
      // Each pair of labels once.
      if (j > i && qx_test_labelrect(o).meets(label))
        faults.push_back(std::string(w->title) + ": the labels " + named(g) + " and " + named(o) + " overlap");
    }
  }
  return faults;
}

// The graph module's templates and drawing: what the graph editor window
// redraws from at every step.
#include <cstring>

#include "qx_driver.h"
#include "qx_dsp.h"
#include "qx_field.h"
#include "qx_grapheditor.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_winboxgui.h"

namespace {

// Brings field d in line with template t: t's keys in t's order. A key d
// already holds at its place, or that is moved into place by deleting the
// keys before it, keeps d's value; a key deleted on the way is inserted again
// with the template's value. Control types follow the template.
void reconcile(qx_tfield* d, qx_tfield* t) {
  int32_t count = qx_field_getnbkey(t);
  for (int32_t k = 0; k < count; ++k) {
    const char* name = qx_field_getindexedkeyname(t, k);
    const char* held = qx_field_getindexedkeyname(d, k);
    if (held && qx_str_cmpcase(held, name) == 0) {
      qx_field_setindexedkeycontrol(d, k, qx_field_getindexedkeycontrol(t, k));
    } else if (qx_field_getnamedkeyvalue(d, name)) {
      // The control type is brought in line the next time the references
      // are applied.
      for (int32_t j = qx_field_getkeyindex(d, name); j > k; --j) qx_field_deletekey(d, k);
    } else {
      qx_field_insertindexedkey(d, k, name, qx_field_getindexedkeyvalue(t, k), qx_field_getindexedkeycontrol(t, k));
    }
  }
  while (qx_field_getnbkey(d) > count) qx_field_deletekey(d, count);
}

// The centre of a node box, where links start and end.
constexpr int32_t kCentreX = 64;
constexpr int32_t kCentreY = 28;

void printcut(const char* text, int32_t x, int32_t y, int32_t colour) {
  char cut[31] = {};
  for (int32_t i = 0; i < 30 && text[i]; ++i) cut[i] = text[i];
  qx_winbox_printfont(cut, x, y, 0, colour);
}

void drawlink(const qx_tgrapheditornode& n, const qx_tgrapheditornode& t, const qx_tgrapheditorlink& l) {
  int32_t r = l.color[1], g = l.color[2], b = l.color[3];
  qx_screen_drawline(static_cast<float>(n.x + kCentreX), static_cast<float>(n.y + kCentreY),
                     static_cast<float>(t.x + kCentreX), static_cast<float>(t.y + kCentreY), 255, r, g, b, 0, 255, 255,
                     255, 255);
  // The arrowhead at the midpoint, 5 pixels along the link and across it.
  float dx = static_cast<float>(n.x - t.x), dy = static_cast<float>(n.y - t.y);
  float length = qx_driver_fastsqrt(dx * dx + dy * dy);
  if (length != 0.0f) {
    dx /= length;
    dy /= length;
  }
  float ex = 5.0f * dx, ey = 5.0f * dy;
  int32_t mx = (n.x + t.x) >> 1, my = (n.y + t.y) >> 1;
  auto cx = static_cast<float>(mx + kCentreX), cy = static_cast<float>(my + kCentreY);
  qx_screen_drawline(cx, cy, cx + ex + ey, cy + ey - ex, 255, r, g, b, 0, 255, 255, 255, 255);
  qx_screen_drawline(cx, cy, cx + ex - ey, cy + ey + ex, 255, r, g, b, 0, 255, 255, 255, 255);
  qx_winbox_printfont(l.name, mx + 74, my + kCentreY, 0, qx_winbox_getcolor0());
}

void drawnode(qx_tgrapheditor* graph, const qx_tgrapheditornode& n) {
  qx_tbitmap* picture = qx_grapheditor_getindexedbitmap(graph, n.bitmap);
  if (picture) {
    qx_screen_drawbitmap(n.x, n.y + 12, picture, 0, 255, 255, 255, 255);
  } else {
    qx_screen_drawbox(n.x, n.y + 12, 128, 32, 255, n.color[1], n.color[2], n.color[3], 0, 255, 255, 255, 255);
    qx_screen_drawbox(n.x + 1, n.y + 29, 126, 14, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  }
  printcut(n.name, n.x + 2, n.y + 18, qx_winbox_getcolor4());
  printcut(n.type, n.x + 2, n.y + 32, qx_winbox_getcolor0());
}

}  // namespace

void qx_grapheditor_applyrefs(qx_tgrapheditor* graph) {
  if (!graph) return;
  for (int32_t i = 0; i < graph->nbnode; ++i) {
    qx_tgrapheditornode& n = graph->node[i];
    for (int32_t r = 0; r < graph->nbref; ++r) {
      const qx_tgrapheditorref& ref = graph->ref[r];
      if (qx_str_cmpcase(ref.type, n.type) != 0) continue;
      std::memcpy(n.color, ref.color, sizeof n.color);
      n.bitmap = ref.bitmap;
      reconcile(n.field, ref.field);
    }
    for (int32_t j = 0; j < n.nblink; ++j) {
      qx_tgrapheditorlink& l = n.link[j];
      for (int32_t r = 0; r < graph->nbref; ++r) {
        const qx_tgrapheditorref& ref = graph->ref[r];
        if (qx_str_cmpcase(ref.type, l.type) != 0) continue;
        std::memcpy(l.color, ref.color, sizeof l.color);
        reconcile(l.field, ref.field);
      }
    }
  }
}

void qx_grapheditor_display(qx_tgrapheditor* graph) {
  void* buffer = qx_screen_getbuffer();
  if (buffer) qx_dsp_fill(buffer, 0xFF, qx_screen_getsizex() * qx_screen_getsizey() * 2);
  if (!graph) return;
  for (int32_t i = 0; i < graph->nbnode; ++i) {
    const qx_tgrapheditornode& n = graph->node[i];
    for (int32_t j = 0; j < n.nblink; ++j) {
      int32_t t = n.link[j].target;
      if (t >= 0 && t < graph->nbnode) drawlink(n, graph->node[t], n.link[j]);
    }
  }
  for (int32_t i = 0; i < graph->nbnode; ++i) drawnode(graph, graph->node[i]);
}

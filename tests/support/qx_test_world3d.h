// qx_test_world3d: worlds of box rooms for the world tests: a sector scene
// is a room (a box object whose faces face outwards, so its inside is the
// room) with small box objects for its portals and extras.
#pragma once

#include <cstring>
#include <queue>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_scn3d.h"
#include "qx_winbox.h"
#include "qx_world3d.h"

struct qx_test_world3dbox {
  const char* name;
  float x, y, z;
  float half;  // half the edge
};

// A picture of one colour, named.
inline qx_tbitmap* qx_test_world3dpicture(const char* name, uint8_t fill) {
  qx_tbitmap* b = qx_bitmap_create(name, 8, 8, 8);
  std::memset(b->picture, fill, 64);
  return b;
}

// A scene of boxes, each with material 0 (the picture, when one is named).
inline qx_tscn3d* qx_test_world3dscene(const char* name, const std::vector<qx_test_world3dbox>& boxes,
                                       const char* picture = nullptr, uint8_t fill = 0) {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_setname(s, name);
  if (picture) qx_scn3d_insertmaterial3d(s, qx_test_world3dpicture(picture, fill));
  for (const qx_test_world3dbox& b : boxes)
    qx_scn3d_createbox(s, b.name, b.x, b.y, b.z, b.half, b.half, b.half, 0, 2, 0, 0, 0, 0);
  return s;
}

inline int32_t qx_test_world3dobject(qx_tscn3d* s, const char* name) {
  return qx_scn3d_getobj3dindex(s, qx_scn3d_getnamedobj3d(s, name));
}

// The sectors reachable from s through unlocked portals.
inline std::vector<bool> qx_test_world3dreach(qx_tworld3d* w, int32_t s) {
  std::vector<bool> seen(w->sectorcount, false);
  std::queue<int32_t> todo;
  seen[s] = true, todo.push(s);
  while (!todo.empty()) {
    const int32_t a = todo.front();
    todo.pop();
    for (int32_t j = 0; j < w->sectors[a].portalcount; ++j) {
      const qx_tworld3dportal& p = w->sectors[a].portals[j];
      if ((p.state & QX_WORLD3DPORTAL_LOCKED) || p.target < 0 || p.target >= w->sectorcount || seen[p.target])
        continue;
      seen[p.target] = true, todo.push(p.target);
    }
  }
  return seen;
}

// The direction of the camera's ray through cell (i, k) of a 64 x 48 grid
// over the 640 x 480 screen, from the world's camera matrix.
inline void qx_test_world3dgridray(qx_tworld3d* w, int32_t i, int32_t k, double v[3]) {
  const qx_teng3d& e = qx_eng3d_state;
  const float* m = w->matrix.m;
  const double sx = (i + 0.5) * 640 / 64, sy = (k + 0.5) * 480 / 48;
  const double a = (sx - e.centrex) * e.factor, b = (sy - e.centrey) * e.factor;
  v[0] = a * m[0] + b * m[3] + m[6], v[1] = a * m[1] + b * m[4] + m[7], v[2] = a * m[2] + b * m[5] + m[8];
}

// The world's portals, "sector:target/object-name" per portal.
inline std::string qx_test_world3dportals(qx_tworld3d* w) {
  std::string out;
  for (int32_t s = 0; s < qx_world3d_getnbsector(w); ++s)
    for (int32_t j = 0; j < qx_world3d_getnbportal(w, s); ++j) {
      const char* name = qx_world3d_getportalname(w, s, j);
      out += (out.empty() ? "" : " ") + std::to_string(s) + ":" + std::to_string(qx_world3d_getportallink(w, s, j)) +
             "/" + (name ? name : "?");
    }
  return out;
}

// The console lines printed while f runs, each "colour text" (the console
// ring installed for the call).
template <class F>
std::vector<std::string> qx_test_world3dconsole(F f) {
  qx_winbox_consolinstall();
  static const char kMarker[] = "\x01qx_test_world3dconsole";
  qx_winbox_printdirectconsol(kMarker, 0);
  f();
  std::vector<std::string> lines;
  char text[128];
  int32_t colour = 0;
  for (int32_t i = qx_winbox_getconsolnbline() - 1; i >= 0; --i) {
    qx_winbox_getconsolline(i, text, &colour);
    if (std::string(text) == kMarker) break;
    lines.insert(lines.begin(), std::to_string(colour) + " " + text);
  }
  qx_winbox_consoluninstall();
  return lines;
}

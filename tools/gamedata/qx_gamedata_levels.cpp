#include "gamedata/qx_gamedata_levels.h"

#include <algorithm>
#include <sstream>

#include "gamedata/qx_gamedata_draw.h"

namespace pal = qx_gamedata_palette;

namespace {

constexpr qx_gamedata_rgb kWood{120, 78, 44};
constexpr qx_gamedata_rgb kDarkwood{78, 50, 30};
constexpr qx_gamedata_rgb kGlass{120, 170, 210};
constexpr qx_gamedata_rgb kSky{150, 196, 232};
constexpr qx_gamedata_rgb kMetal{150, 156, 168};
constexpr qx_gamedata_rgb kWall{200, 186, 160};
constexpr qx_gamedata_rgb kFloor{132, 104, 80};
constexpr qx_gamedata_rgb kCoat{210, 214, 220};

struct box {
  double x1, y1, x2, y2;
  double w() const { return x2 - x1; }
  double h() const { return y2 - y1; }
  double x(double f) const { return x1 + w() * f; }
  double y(double f) const { return y1 + h() * f; }
};

void rect(qx_gamedata_canvas& c, const box& b, double fx1, double fy1, double fx2, double fy2, double radius,
          qx_gamedata_rgb colour) {
  qx_gamedata_roundrect(c, b.x(fx1), b.y(fy1), b.x(fx2), b.y(fy2), radius, colour);
}

// ---- The objects, each filling its box ----

void window(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 4, kDarkwood);
  rect(c, b, 0.06, 0.06, 0.94, 0.94, 2, kSky);
  qx_gamedata_disc(c, b.x(0.72), b.y(0.3), b.w() * 0.1, b.w() * 0.1, pal::cream);
  rect(c, b, 0.47, 0.04, 0.53, 0.96, 0, kDarkwood);
  rect(c, b, 0.04, 0.47, 0.96, 0.53, 0, kDarkwood);
}

void television(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0.3, 0.85, 0.7, 1, 3, pal::ink);
  rect(c, b, 0, 0, 1, 0.86, 8, pal::ink);
  rect(c, b, 0.06, 0.07, 0.94, 0.78, 6, kGlass);
  qx_gamedata_line(c, b.x(0.2), b.y(0.25), b.x(0.45), b.y(0.5), 4, pal::cream);
}

void door(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 4, kDarkwood);
  rect(c, b, 0.08, 0.05, 0.92, 1, 3, kWood);
  rect(c, b, 0.18, 0.12, 0.82, 0.42, 3, kDarkwood);
  rect(c, b, 0.18, 0.52, 0.82, 0.9, 3, kDarkwood);
  qx_gamedata_disc(c, b.x(0.8), b.y(0.5), b.w() * 0.05, b.w() * 0.05, pal::gold);
}

void desk(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0.2, 1, 0.36, 3, kWood);
  rect(c, b, 0.04, 0.36, 0.4, 1, 3, kDarkwood);
  rect(c, b, 0.9, 0.36, 0.96, 1, 2, kDarkwood);
  for (double y : {0.45, 0.65, 0.85}) rect(c, b, 0.08, y, 0.36, y + 0.12, 2, kWood);
  rect(c, b, 0.55, 0, 0.85, 0.2, 2, pal::paper);
}

void table(qx_gamedata_canvas& c, const box& b) {
  qx_gamedata_disc(c, b.x(0.5), b.y(0.25), b.w() * 0.5, b.h() * 0.2, kWood);
  rect(c, b, 0.46, 0.3, 0.54, 0.9, 2, kDarkwood);
  rect(c, b, 0.25, 0.88, 0.75, 1, 3, kDarkwood);
}

void cabinet(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 4, kDarkwood);
  rect(c, b, 0.06, 0.04, 0.94, 0.96, 3, kMetal);
  for (double y : {0.08, 0.4, 0.72}) {
    rect(c, b, 0.1, y, 0.9, y + 0.26, 2, qx_gamedata_mix(kMetal, pal::cream, 30));
    rect(c, b, 0.4, y + 0.1, 0.6, y + 0.15, 2, pal::ink);
  }
}

void person(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0.2, 0.3, 0.8, 1, 20, kCoat);
  qx_gamedata_disc(c, b.x(0.5), b.y(0.17), b.w() * 0.18, b.h() * 0.14, pal::skin);
  qx_gamedata_disc(c, b.x(0.5), b.y(0.07), b.w() * 0.17, b.h() * 0.06, pal::ink);
  rect(c, b, 0.47, 0.31, 0.53, 0.7, 1, pal::ink);
}

void keypad(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 8, pal::ink);
  rect(c, b, 0.1, 0.06, 0.9, 0.22, 4, kGlass);
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t col = 0; col < 3; ++col) {
      const double x = 0.14 + col * 0.26, y = 0.3 + row * 0.17;
      rect(c, b, x, y, x + 0.2, y + 0.12, 3, kMetal);
    }
}

void device(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0.1, 0, 0.9, 1, 12, pal::ink);
  rect(c, b, 0.17, 0.08, 0.83, 0.78, 6, kGlass);
  qx_gamedata_disc(c, b.x(0.5), b.y(0.88), b.w() * 0.09, b.w() * 0.09, kMetal);
  qx_gamedata_disc(c, b.x(0.5), b.y(0.43), b.w() * 0.18, b.w() * 0.18, pal::gold);
}

// ---- Objects of level 4 ----

// An open book: two pages on a dark cover, lines of writing.
void book(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0.1, 1, 0.95, 6, kDarkwood);
  rect(c, b, 0.05, 0.14, 0.49, 0.88, 3, pal::cream);
  rect(c, b, 0.51, 0.14, 0.95, 0.88, 3, pal::cream);
  for (int32_t i = 0; i < 5; ++i) {
    const double y = 0.26 + 0.12 * i;
    qx_gamedata_line(c, b.x(0.1), b.y(y), b.x(0.44), b.y(y), 2, kMetal);
    qx_gamedata_line(c, b.x(0.56), b.y(y), b.x(0.9), b.y(y), 2, kMetal);
  }
}

// A train carriage seen from the side: windows, wheels, the rail.
void train(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0.15, 1, 0.8, 10, kDarkwood);
  for (int32_t i = 0; i < 4; ++i) rect(c, b, 0.06 + 0.23 * i, 0.25, 0.23 + 0.23 * i, 0.5, 3, kSky);
  for (double f : {0.18, 0.38, 0.62, 0.82})
    qx_gamedata_disc(c, b.x(f), b.y(0.84), b.h() * 0.09, b.h() * 0.09, pal::ink);
  rect(c, b, 0, 0.93, 1, 0.97, 0, kMetal);
}

// ---- Objects of level 5 ----

// A statue on its pedestal: stone figure, head, pedestal block.
void statue(qx_gamedata_canvas& c, const box& b) {
  constexpr qx_gamedata_rgb kStone{176, 172, 160};
  rect(c, b, 0.1, 0.78, 0.9, 1, 3, kMetal);
  rect(c, b, 0.3, 0.28, 0.7, 0.8, 8, kStone);
  qx_gamedata_disc(c, b.x(0.5), b.y(0.18), b.w() * 0.16, b.w() * 0.16, kStone);
}

// A framed painting: gilt frame, a landscape.
void painting(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 4, pal::gold);
  rect(c, b, 0.08, 0.08, 0.92, 0.92, 2, kSky);
  qx_gamedata_polygon(c, {b.x(0.08), b.y(0.92), b.x(0.4), b.y(0.45), b.x(0.7), b.y(0.92)}, kDarkwood);
  qx_gamedata_disc(c, b.x(0.75), b.y(0.3), b.w() * 0.08, b.w() * 0.08, pal::cream);
}

// A chest: body, lid, iron bands and lock.
void chest(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0.35, 1, 1, 6, kWood);
  rect(c, b, 0, 0.1, 1, 0.4, 12, kDarkwood);
  for (double f : {0.2, 0.8}) rect(c, b, f - 0.04, 0.1, f + 0.04, 1, 0, kMetal);
  rect(c, b, 0.44, 0.38, 0.56, 0.55, 2, pal::gold);
}

// A scarab: an oval shell split down the middle, head and legs.
void scarab(qx_gamedata_canvas& c, const box& b) {
  for (double f : {0.3, 0.5, 0.7}) {
    qx_gamedata_line(c, b.x(0.12), b.y(f), b.x(0.88), b.y(f), 3, pal::ink);
  }
  qx_gamedata_disc(c, b.x(0.5), b.y(0.55), b.w() * 0.3, b.h() * 0.36, pal::gold);
  qx_gamedata_disc(c, b.x(0.5), b.y(0.15), b.w() * 0.13, b.h() * 0.1, pal::gold);
  qx_gamedata_line(c, b.x(0.5), b.y(0.22), b.x(0.5), b.y(0.9), 3, pal::ink);
}

struct object {
  const char* kind;
  void (*draw)(qx_gamedata_canvas&, const box&);
};

// Every object a level's pages and pictures can show, grouped by the level
// that brought it.
const object kObjects[] = {
    // A hotel room and a laboratory.
    {"window", window},
    {"television", television},
    {"door", door},
    {"desk", desk},
    {"table", table},
    {"cabinet", cabinet},
    {"person", person},
    {"keypad", keypad},
    {"device", device},
    // level 4
    {"book", book},
    {"train", train},
    // level 5
    {"statue", statue},
    {"painting", painting},
    {"chest", chest},
    {"scarab", scarab},
};

const object* findobject(const std::string& kind) {
  for (const object& o : kObjects)
    if (kind == o.kind) return &o;
  return nullptr;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

const std::vector<std::string>& qx_gamedata_levelobjects() {
  static const std::vector<std::string> kinds = [] {
    std::vector<std::string> k;
    for (const object& o : kObjects) k.push_back(o.kind);
    return k;
  }();
  return kinds;
}

std::string qx_gamedata_levelobjectcheck(const std::string& kind) {
  return findobject(kind) ? "" : "unknown object " + kind;
}

void qx_gamedata_drawlevelobject(qx_gamedata_canvas& c, const std::string& kind, double x1, double y1, double x2,
                                 double y2) {
  if (const object* o = findobject(kind)) o->draw(c, {x1, y1, x2, y2});
}

void qx_gamedata_drawroom(qx_gamedata_canvas& c) {
  qx_gamedata_gradient(c, kWall, qx_gamedata_mix(kWall, pal::dusk, 40));
  const double floor = c.h * 0.72;
  qx_gamedata_roundrect(c, 0, floor, c.w, c.h, 0, kFloor);
  qx_gamedata_line(c, 0, floor, c.w, floor, 3, kDarkwood);
}

bool qx_gamedata_islevelrole(const std::string& role) { return role == "levelobject"; }

std::string qx_gamedata_levelcheck(const qx_gamedata_art& art) {
  const std::vector<std::string> kinds = words(art.shape);
  if (kinds.empty()) return "levelobject needs shape=\"KIND ...\"";
  for (const std::string& k : kinds)
    if (!findobject(k)) return "unknown object " + k;
  return "";
}

void qx_gamedata_drawlevel(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  if (!art.alpha) qx_gamedata_drawroom(c);
  const double margin = std::min(c.w, c.h) * 0.08;
  for (const std::string& k : words(art.shape))
    qx_gamedata_drawlevelobject(c, k, margin, margin, c.w - margin, c.h - margin);
}

// Pictures drawn by their role (see qx_gamedata_art.h).
#include "qx_gamedata_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "qx_gamedata_glyphs.h"
#include "qx_gamedata_levels.h"
#include "qx_gamedata_minigame.h"
#include "qx_gamedata_objects.h"
#include "qx_gamedata_views.h"
#include "qx_gamedata_map.h"
#include "qx_gamedata_search.h"
#include "qx_gamedata_story.h"
#include "qx_gamedata_treasures.h"
#include "qx_gamedata_where.h"

namespace {

namespace pal = qx_gamedata_palette;

// Readable text wants at least this contrast with what is under it.
constexpr double kReadable = 4.5;
// A button's shadow on its page; a frame's width around its zone; the gap
// between a frame's drawing and the frame.
constexpr int32_t kShadowx = 6, kShadowy = 8, kFrame = 10, kIcongap = 16;

// The side of a framed zone's drawing: as tall as the zone, within limits.
int32_t iconside(const qx_gamedata_spot& s) { return std::clamp((s.y2 - s.y1) * 2 / 3, 16, 80); }

// The drawings.
constexpr const char* kIcons[] = {"back",    "onward",  "cross", "check",   "gear",     "bin",   "globe",
                                  "person1", "person2", "star",  "compass", "question", "arrow", "hand",
                                  "zoom",    "grab",    "talk",  "rank1",   "rank2",    "rank3", "rank4",
                                  "rank5",   "gem",     "key",   "letter",  "book",     "pen",
                                  "note",    "speaker", "scarab", "papyrus", "ankh",  "exit",
                                  "reset"};
// The exits' arrows, clockwise from east (an eighth of a turn apart), with
// the way each moves.
struct direction {
  const char* name;
  int32_t dx, dy;
};
constexpr direction kDirections[] = {{"east", 1, 0},  {"southeast", 1, 1},   {"south", 0, 1},  {"southwest", -1, 1},
                                     {"west", -1, 0}, {"northwest", -1, -1}, {"north", 0, -1}, {"northeast", 1, -1}};

const direction* finddirection(const std::string& name) {
  for (const direction& d : kDirections)
    if (name == d.name) return &d;
  return nullptr;
}

// The roles, with what each needs.
struct rolerule {
  const char* name;
  bool words;   // shows words
  bool icon;    // carries a drawing
  bool either;  // words or a drawing, one of them
};
constexpr rolerule kRoles[] = {
    {"logo", true, true, false},      {"backdrop", false, false, false}, {"box", false, true, false},
    {"button", false, false, true},   {"pointer", false, true, false},   {"rank", false, true, false},
    {"portrait", true, false, false}, {"item", true, true, false},    {"phone", false, false, false},
    // The parts of the inbox and question screens.
    {"sheet", false, false, false},   {"mark", false, false, false},     {"line", false, false, false},
    {"tail", false, false, false},    {"rim", false, false, false},     {"tile", false, false, true},
    // Drawn by the maze module: wall masks and mazes, light windows, clocks.
    {"mask", false, false, false},    {"maze", false, false, false},     {"light", false, false, false},
    {"clock", false, false, false},
    {"worldmap", false, false, false}, {"mapframe", false, false, false}, {"maplabel", false, false, false},
    // Story scenes (a large drawing over the backdrop) and the options
    // screen's sliders.
    {"scene", false, true, false},    {"sliders", false, false, false},
};

const rolerule* findrole(const std::string& name) {
  for (const rolerule& r : kRoles)
    if (name == r.name) return &r;
  return nullptr;
}

std::vector<std::string> lines(const std::string& show) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t bar; (bar = show.find('|', from)) != std::string::npos; from = bar + 1)
    out.push_back(show.substr(from, bar - from));
  if (!show.empty()) out.push_back(show.substr(from));
  return out;
}

// Cream or ink, whichever reads better on the background.
qx_gamedata_rgb readable(qx_gamedata_rgb under) {
  return qx_gamedata_contrast(pal::cream, under) >= qx_gamedata_contrast(pal::ink, under) ? pal::cream : pal::ink;
}

void requirecontrast(qx_gamedata_rgb text, qx_gamedata_rgb under, const std::string& what) {
  if (qx_gamedata_contrast(text, under) < kReadable) {
    std::fprintf(stderr, "qx_gamedata: text on %s does not stand out enough\n", what.c_str());
    std::exit(1);
  }
}

// A drawing in the square of side s at (x, y); u() and v() map units of
// that square (0 to 1) to pixels.
struct square {
  double x, y, s;
  double u(double a) const { return x + a * s; }
  double v(double b) const { return y + b * s; }
};

void star(qx_gamedata_canvas& c, double cx, double cy, double r, qx_gamedata_rgb colour) {
  std::vector<double> xy;
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 5, d = i % 2 ? r * 0.45 : r;
    xy.push_back(cx + d * std::cos(a)), xy.push_back(cy + d * std::sin(a));
  }
  qx_gamedata_polygon(c, xy, colour);
}

void arrowhead(qx_gamedata_canvas& c, const square& q, double angle, qx_gamedata_rgb colour) {
  // An arrow through the square's centre pointing at angle (0 = east).
  const double cx = q.u(0.5), cy = q.v(0.5), r = q.s * 0.42, ca = std::cos(angle), sa = std::sin(angle);
  auto at = [&](double along, double across, std::vector<double>& xy) {
    xy.push_back(cx + along * r * ca - across * r * sa), xy.push_back(cy + along * r * sa + across * r * ca);
  };
  std::vector<double> xy;
  at(1.0, 0, xy), at(0.15, 0.8, xy), at(0.15, 0.32, xy), at(-1.0, 0.32, xy), at(-1.0, -0.32, xy), at(0.15, -0.32, xy),
      at(0.15, -0.8, xy);
  qx_gamedata_polygon(c, xy, colour);
}

// The options screen's drawings: a note (music) and a speaker with its
// sound waves (sound effects).
void musicicon(qx_gamedata_canvas& c, const std::string& name, const square& q, double t, qx_gamedata_rgb colour) {
  if (name == "note") {
    qx_gamedata_disc(c, q.u(0.3), q.v(0.78), q.s * 0.16, q.s * 0.12, colour);
    qx_gamedata_disc(c, q.u(0.72), q.v(0.68), q.s * 0.16, q.s * 0.12, colour);
    qx_gamedata_line(c, q.u(0.44), q.v(0.78), q.u(0.44), q.v(0.16), t, colour);
    qx_gamedata_line(c, q.u(0.86), q.v(0.68), q.u(0.86), q.v(0.06), t, colour);
    qx_gamedata_line(c, q.u(0.44), q.v(0.16), q.u(0.86), q.v(0.06), t * 1.6, colour);
    return;
  }
  qx_gamedata_polygon(c, {q.u(0.1), q.v(0.38), q.u(0.3), q.v(0.38), q.u(0.55), q.v(0.15), q.u(0.55), q.v(0.85),
                          q.u(0.3), q.v(0.62), q.u(0.1), q.v(0.62)},
                      colour);
  for (double r : {0.16, 0.3})
    qx_gamedata_line(c, q.u(0.62 + r), q.v(0.5 - r), q.u(0.62 + r), q.v(0.5 + r), t * 0.7, colour);
}

void icon(qx_gamedata_canvas& c, const std::string& name, const square& q, qx_gamedata_rgb colour,
          qx_gamedata_rgb under) {
  const double t = std::max(2.0, q.s * 0.12);  // stroke thickness
  if (name == "back") {
    arrowhead(c, q, M_PI, colour);
  } else if (name == "onward") {
    arrowhead(c, q, 0, colour);
  } else if (name == "exit") {
    // Leaving: a door standing open, a short arrow going out through it,
    // so that it does not read as the arrow of a previous page.
    const double w = std::max(1.5, t * 0.6);
    qx_gamedata_line(c, q.u(0.5), q.v(0.1), q.u(0.9), q.v(0.1), w, colour);
    qx_gamedata_line(c, q.u(0.9), q.v(0.1), q.u(0.9), q.v(0.9), w, colour);
    qx_gamedata_line(c, q.u(0.5), q.v(0.9), q.u(0.9), q.v(0.9), w, colour);
    qx_gamedata_polygon(c, {q.u(0.5), q.v(0.1), q.u(0.72), q.v(0.2), q.u(0.72), q.v(0.98), q.u(0.5), q.v(0.9)}, colour);
    qx_gamedata_disc(c, q.u(0.66), q.v(0.56), q.s * 0.03, q.s * 0.03, under);
    qx_gamedata_line(c, q.u(0.4), q.v(0.5), q.u(0.12), q.v(0.5), t * 0.8, colour);
    qx_gamedata_polygon(c, {q.u(0.0), q.v(0.5), q.u(0.18), q.v(0.34), q.u(0.18), q.v(0.66)}, colour);
  } else if (name == "reset") {
    // Starting again: a ring open at the top right, its end an arrowhead
    // turning clockwise, so that it does not read as a way back.
    const double cx = q.u(0.5), cy = q.v(0.52), r = q.s * 0.34, w = t * 0.9;
    qx_gamedata_fill(c, cx - r - w, cy - r - w, cx + r + w, cy + r + w, colour, [=](double x, double y) {
      const double d = std::hypot(x - cx, y - cy);
      const double a = std::atan2(y - cy, x - cx);  // 0 east, -pi/2 north
      return std::abs(d - r) <= w / 2 && !(a > -M_PI / 2 && a < -M_PI / 8);
    });
    // The arrowhead at the ring's north end, pointing east (clockwise).
    const double hx = cx, hy = cy - r, h = q.s * 0.16;
    qx_gamedata_polygon(c, {hx + h * 1.1, hy, hx - h * 0.2, hy - h, hx - h * 0.2, hy + h}, colour);
  } else if (name == "cross") {
    qx_gamedata_line(c, q.u(0.2), q.v(0.2), q.u(0.8), q.v(0.8), t * 1.3, colour);
    qx_gamedata_line(c, q.u(0.8), q.v(0.2), q.u(0.2), q.v(0.8), t * 1.3, colour);
  } else if (name == "check") {
    qx_gamedata_line(c, q.u(0.15), q.v(0.55), q.u(0.4), q.v(0.8), t * 1.3, colour);
    qx_gamedata_line(c, q.u(0.4), q.v(0.8), q.u(0.88), q.v(0.22), t * 1.3, colour);
  } else if (name == "gear") {
    const double cx = q.u(0.5), cy = q.v(0.5);
    std::vector<double> xy;
    for (int i = 0; i < 48; ++i) {
      const double a = i * 2 * M_PI / 48, r = (i / 3) % 2 ? q.s * 0.36 : q.s * 0.46;
      xy.push_back(cx + r * std::cos(a)), xy.push_back(cy + r * std::sin(a));
    }
    qx_gamedata_polygon(c, xy, colour);
    qx_gamedata_disc(c, cx, cy, q.s * 0.14, q.s * 0.14, under);
  } else if (name == "bin") {
    qx_gamedata_roundrect(c, q.u(0.15), q.v(0.14), q.u(0.85), q.v(0.24), t * 0.4, colour);
    qx_gamedata_roundrect(c, q.u(0.4), q.v(0.05), q.u(0.6), q.v(0.16), t * 0.3, colour);
    qx_gamedata_polygon(c, {q.u(0.22), q.v(0.3), q.u(0.78), q.v(0.3), q.u(0.72), q.v(0.95), q.u(0.28), q.v(0.95)},
                        colour);
    for (double a : {0.38, 0.5, 0.62}) qx_gamedata_line(c, q.u(a), q.v(0.4), q.u(a), q.v(0.85), t * 0.5, under);
  } else if (name == "globe" || name == "compass") {
    const double cx = q.u(0.5), cy = q.v(0.5), r = q.s * 0.45;
    if (name == "globe") {
      // Outline, a meridian ellipse, the equator and two parallels, the
      // inner lines ending inside the outline.
      const double thin = t * 0.6;
      qx_gamedata_ring(c, cx, cy, r, thin * 1.3, colour);
      qx_gamedata_fill(c, cx - r, cy - r, cx + r, cy + r, colour, [=](double x, double y) {
        const double e = std::hypot((x - cx) / (r * 0.45), (y - cy) / r);
        return e <= 1.0 && e >= 1.0 - thin / (r * 0.45);
      });
      qx_gamedata_fill(c, cx - thin / 2, cy - r, cx + thin / 2, cy + r, colour,
                       [=](double x, double) { return std::abs(x - cx) <= thin / 2; });
      for (double f : {-0.5, 0.0, 0.5}) {
        const double yy = cy + f * r, half = r * std::sqrt(1 - f * f) - thin;
        qx_gamedata_fill(c, cx - half, yy - thin / 2, cx + half, yy + thin / 2, colour,
                         [=](double x, double y) { return std::abs(y - yy) <= thin / 2 && std::abs(x - cx) <= half; });
      }
    } else {
      qx_gamedata_ring(c, cx, cy, r, t, colour);
      qx_gamedata_polygon(c, {cx, cy - r * 0.85, cx + r * 0.2, cy, cx, cy + r * 0.85, cx - r * 0.2, cy}, colour);
      qx_gamedata_polygon(c, {cx - r * 0.85, cy, cx, cy - r * 0.2, cx + r * 0.85, cy, cx, cy + r * 0.2}, colour);
    }
  } else if (name == "person1" || name == "person2") {
    // A head and shoulders on the left, the profile's number on the right.
    const square p{q.x - q.s * 0.35, q.y, q.s};
    qx_gamedata_disc(c, p.u(0.5), p.v(0.3), p.s * 0.2, p.s * 0.2, colour);
    qx_gamedata_fill(c, p.u(0.1), p.v(0.55), p.u(0.9), p.v(0.95), colour, [=](double x, double y) {
      const double dx = (x - p.u(0.5)) / (p.s * 0.4), dy = (y - p.v(0.95)) / (p.s * 0.4);
      return y <= p.v(0.95) && dx * dx + dy * dy <= 1.0;
    });
    qx_gamedata_centredtext(c, name == "person1" ? "1" : "2", static_cast<int32_t>(q.u(1.0)),
                            static_cast<int32_t>(q.v(0.05)), static_cast<int32_t>(q.s * 0.9), static_cast<int32_t>(q.s),
                            colour);
  } else if (name == "star") {
    star(c, q.u(0.5), q.v(0.52), q.s * 0.48, colour);
  } else if (name == "question") {
    qx_gamedata_centredtext(c, "?", static_cast<int32_t>(q.u(0.5)), static_cast<int32_t>(q.v(0.0)),
                            static_cast<int32_t>(q.s), static_cast<int32_t>(q.s), colour);
  } else if (name == "arrow") {
    // The pointer: its tip is the picture's top-left corner.
    qx_gamedata_polygon(c,
                        {q.u(0), q.v(0), q.u(0), q.v(0.8), q.u(0.22), q.v(0.6), q.u(0.38), q.v(0.95), q.u(0.5),
                         q.v(0.9), q.u(0.35), q.v(0.56), q.u(0.62), q.v(0.56)},
                        colour);
  } else if (name == "hand" || name == "grab") {
    qx_gamedata_roundrect(c, q.u(0.2), q.v(0.45), q.u(0.8), q.v(0.95), q.s * 0.15, colour);
    if (name == "hand") {
      qx_gamedata_line(c, q.u(0.35), q.v(0.08), q.u(0.35), q.v(0.55), q.s * 0.16, colour);
    } else {
      for (double a : {0.28, 0.43, 0.58, 0.73})
        qx_gamedata_line(c, q.u(a), q.v(0.2), q.u(a), q.v(0.55), q.s * 0.12, colour);
    }
    qx_gamedata_line(c, q.u(0.82), q.v(0.6), q.u(0.92), q.v(0.45), q.s * 0.12, colour);
  } else if (name == "zoom") {
    qx_gamedata_ring(c, q.u(0.4), q.v(0.4), q.s * 0.32, t * 1.2, colour);
    qx_gamedata_line(c, q.u(0.62), q.v(0.62), q.u(0.92), q.v(0.92), t * 1.6, colour);
  } else if (name == "note" || name == "speaker") {
    musicicon(c, name, q, t, colour);
  } else if (name == "talk") {
    qx_gamedata_disc(c, q.u(0.5), q.v(0.42), q.s * 0.46, q.s * 0.34, colour);
    qx_gamedata_polygon(c, {q.u(0.3), q.v(0.6), q.u(0.5), q.v(0.7), q.u(0.18), q.v(0.95)}, colour);
    for (double a : {0.32, 0.5, 0.68}) qx_gamedata_disc(c, q.u(a), q.v(0.42), q.s * 0.05, q.s * 0.05, under);
  } else if (const direction* d = finddirection(name)) {
    arrowhead(c, q, static_cast<double>(d - kDirections) * M_PI / 4, colour);
  } else if (name.rfind("rank", 0) == 0) {
    // A badge with one to five stars, higher ranks brighter.
    const int32_t count = name[4] - '0';
    const double cx = q.u(0.5), cy = q.v(0.5), r = q.s * 0.46;
    qx_gamedata_disc(c, cx, cy, r, r, qx_gamedata_mix(pal::gold, pal::ink, 40 - count * 6));
    qx_gamedata_ring(c, cx, cy, r, t * 0.6, pal::gold);
    for (int32_t i = 0; i < count; ++i) {
      const double a = -M_PI / 2 + i * 2 * M_PI / count, d = count == 1 ? 0 : r * 0.5;
      star(c, cx + d * std::cos(a), cy + d * std::sin(a), count == 1 ? r * 0.6 : r * 0.3, pal::cream);
    }
  } else if (name == "gem") {
    qx_gamedata_polygon(
        c, {q.u(0.2), q.v(0.35), q.u(0.35), q.v(0.15), q.u(0.65), q.v(0.15), q.u(0.8), q.v(0.35), q.u(0.5), q.v(0.9)},
        colour);
  } else if (name == "key") {
    qx_gamedata_ring(c, q.u(0.3), q.v(0.5), q.s * 0.2, t, colour);
    qx_gamedata_line(c, q.u(0.5), q.v(0.5), q.u(0.92), q.v(0.5), t, colour);
    qx_gamedata_line(c, q.u(0.8), q.v(0.5), q.u(0.8), q.v(0.68), t, colour);
  } else if (name == "letter") {
    qx_gamedata_roundrect(c, q.u(0.08), q.v(0.22), q.u(0.92), q.v(0.78), t * 0.3, colour);
    qx_gamedata_line(c, q.u(0.1), q.v(0.25), q.u(0.5), q.v(0.55), t * 0.6, under);
    qx_gamedata_line(c, q.u(0.9), q.v(0.25), q.u(0.5), q.v(0.55), t * 0.6, under);
  } else if (name == "pen") {
    // A pen writing a stroke.
    qx_gamedata_polygon(c, {q.u(0.62), q.v(0.08), q.u(0.9), q.v(0.36), q.u(0.4), q.v(0.86), q.u(0.12), q.v(0.58)},
                        colour);
    qx_gamedata_polygon(c, {q.u(0.12), q.v(0.58), q.u(0.4), q.v(0.86), q.u(0.04), q.v(0.96)}, colour);
    qx_gamedata_line(c, q.u(0.08), q.v(0.98), q.u(0.5), q.v(0.98), t * 0.5, colour);
  } else if (name == "book") {
    qx_gamedata_roundrect(c, q.u(0.15), q.v(0.1), q.u(0.85), q.v(0.9), t * 0.4, colour);
    qx_gamedata_line(c, q.u(0.3), q.v(0.1), q.u(0.3), q.v(0.9), t * 0.5, under);
  } else if (name == "scarab") {
    // The beetle from above: head, the split shell, three legs a side.
    for (double y : {0.4, 0.58, 0.76}) {
      qx_gamedata_line(c, q.u(0.1), q.v(y - 0.08), q.u(0.9), q.v(y + 0.04), t * 0.5, colour);
      qx_gamedata_line(c, q.u(0.9), q.v(y - 0.08), q.u(0.1), q.v(y + 0.04), t * 0.5, colour);
    }
    qx_gamedata_disc(c, q.u(0.5), q.v(0.6), q.s * 0.28, q.s * 0.33, colour);
    qx_gamedata_disc(c, q.u(0.5), q.v(0.2), q.s * 0.16, q.s * 0.12, colour);
    qx_gamedata_line(c, q.u(0.5), q.v(0.36), q.u(0.5), q.v(0.9), t * 0.4, under);
  } else if (name == "papyrus") {
    // A sheet unrolled between its two rolls, lines of signs on it.
    qx_gamedata_roundrect(c, q.u(0.18), q.v(0.2), q.u(0.82), q.v(0.8), t * 0.2, colour);
    for (double x : {0.14, 0.86}) qx_gamedata_roundrect(c, q.u(x - 0.07), q.v(0.12), q.u(x + 0.07), q.v(0.88), t, colour);
    for (double y : {0.34, 0.5, 0.66}) qx_gamedata_line(c, q.u(0.3), q.v(y), q.u(0.7), q.v(y), t * 0.35, under);
  } else if (name == "ankh") {
    // The loop over a cross.
    qx_gamedata_fill(c, q.u(0.3), q.v(0.04), q.u(0.7), q.v(0.44), colour, [=](double x, double y) {
      const double e = std::hypot((x - q.u(0.5)) / (q.s * 0.19), (y - q.v(0.24)) / (q.s * 0.2));
      return e <= 1.0 && e >= 1.0 - t * 1.1 / (q.s * 0.19);
    });
    qx_gamedata_line(c, q.u(0.18), q.v(0.5), q.u(0.82), q.v(0.5), t * 1.2, colour);
    qx_gamedata_polygon(c, {q.u(0.44), q.v(0.42), q.u(0.56), q.v(0.42), q.u(0.62), q.v(0.96), q.u(0.38), q.v(0.96)},
                        colour);
  }
}

// The calm backdrop of every full picture: a night-blue gradient with the
// faint lines of a globe, and the game's name in a corner when asked.
// The backdrop covers the whole canvas, so it depends on the size alone:
// drawn once a size, then copied (most of the tool's time went here).
void drawbackdropfresh(qx_gamedata_canvas& c);
void backdrop(qx_gamedata_canvas& c) {
  static std::map<std::pair<int32_t, int32_t>, qx_gamedata_canvas> drawn;
  const auto found = drawn.find({c.w, c.h});
  if (found != drawn.end()) {
    c.rgb = found->second.rgb, c.alpha = found->second.alpha;
    return;
  }
  drawbackdropfresh(c);
  drawn.emplace(std::make_pair(c.w, c.h), c);
}

void drawbackdropfresh(qx_gamedata_canvas& c) {
  qx_gamedata_gradient(c, pal::night, pal::dusk);
  const double cx = c.w / 2.0, cy = c.h * 0.55, r = std::min(c.w, c.h) * 0.7;
  const qx_gamedata_rgb line = qx_gamedata_mix(pal::dusk, pal::mist, 35);
  for (int i = -3; i <= 3; ++i) {
    const double yy = cy + r * i / 4.0, half = r * std::sqrt(std::max(0.0, 1 - i * i / 16.0));
    qx_gamedata_line(c, cx - half, yy, cx + half, yy, 1.5, line);
  }
  for (double f : {0.25, 0.6, 0.95}) {
    qx_gamedata_fill(c, cx - r * f, cy - r, cx + r * f, cy + r, line, [=](double x, double y) {
      const double e = std::hypot((x - cx) / (r * f), (y - cy) / r);
      return e <= 1.0 && e >= 1.0 - 1.5 / (r * f);
    });
  }
  qx_gamedata_ring(c, cx, cy, r, 1.5, line);
}

// Lines of words centred on the picture from y: the first large in gold,
// the others smaller in cream.
void words(qx_gamedata_canvas& c, const std::vector<std::string>& text, int32_t y, int32_t first,
           qx_gamedata_rgb under) {
  for (size_t i = 0; i < text.size(); ++i) {
    const qx_gamedata_rgb colour = i == 0 ? pal::gold : pal::cream;
    requirecontrast(colour, under, text[i]);
    const int32_t size = i == 0 ? first : std::max(12, first * 2 / 5);
    qx_gamedata_centredtext(c, text[i], c.w / 2, y, size, c.w * 9 / 10, colour);
    y += size * 5 / 4;
  }
}

// A level's scene or close-up: a room with what the page shows (shape)
// and the objects of its zones.
bool levelground(const qx_gamedata_art& art, const std::vector<qx_gamedata_spot>& spots) {
  return !art.shape.empty() ||
         std::any_of(spots.begin(), spots.end(), [](const qx_gamedata_spot& s) { return !s.object.empty(); });
}

// What a backdrop shows under its zones.
void drawground(qx_gamedata_canvas& c, const qx_gamedata_art& art, const std::vector<qx_gamedata_spot>& spots) {
  if (levelground(art, spots)) {
    if (art.shape.empty()) qx_gamedata_drawroom(c);
    else qx_gamedata_drawlevel(c, art);
    return;
  }
  backdrop(c);
  const std::vector<std::string> text = lines(art.show);
  if (!text.empty()) {
    const int32_t first = std::min(140, c.h / 5);
    words(c, text, c.h / 3, first, pal::dusk);
  } else if (art.mark &&
             std::none_of(spots.begin(), spots.end(), [](const qx_gamedata_spot& s) { return !s.show.empty(); })) {
    // The game's name in a corner, where no object of a scene can be.
    requirecontrast(pal::gold, pal::dusk, "the name");
    qx_gamedata_printtext("Zerlan", c.w - 130, c.h - 44, 30, 130,
                          [&](int32_t x, int32_t y, int32_t cover) { qx_gamedata_blend(c, x, y, pal::gold, cover); });
  }
}

// A backdrop with a transparent surround is a sheet of paper laid over the
// screen (a document slid in and out): its words in ink on a sheet with
// rounded corners and a gold edge, clear around it.
void drawsheet(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  constexpr double kMargin = 12, kRadius = 18;
  qx_gamedata_roundrect(c, kMargin, kMargin, c.w - kMargin, c.h - kMargin, kRadius, pal::gold);
  qx_gamedata_roundrect(c, kMargin + 4, kMargin + 4, c.w - kMargin - 4, c.h - kMargin - 4, kRadius - 4, pal::paper);
  const std::vector<std::string> text = lines(art.show);
  int32_t y = c.h / 3;
  const int32_t first = std::min(120, c.h / 6);
  for (size_t i = 0; i < text.size(); ++i) {
    const qx_gamedata_rgb colour = i == 0 ? pal::ink : qx_gamedata_mix(pal::ink, pal::dusk, 40);
    requirecontrast(colour, pal::paper, text[i]);
    const int32_t size = i == 0 ? first : std::max(12, first * 2 / 5);
    qx_gamedata_centredtext(c, text[i], c.w / 2, y, size, c.w * 8 / 10, colour);
    y += size * 5 / 4;
  }
}

void drawbackdrop(qx_gamedata_canvas& c, const qx_gamedata_art& art, const std::vector<qx_gamedata_spot>& spots) {
  if (art.alpha && !levelground(art, spots)) {
    drawsheet(c, art);
    return;
  }
  if (levelground(art, spots)) {
    // A scene: its place as the page describes it, drawn as every view of
    // it is (qx_gamedata_views.h).
    qx_gamedata_drawview(c, qx_gamedata_pageplace(art.shape, spots, c.w, c.h));
    return;
  }
  drawground(c, art, spots);
  for (const qx_gamedata_spot& s : spots) {
    if (s.button) {
      // The button's shadow, so it sits on the page.
      qx_gamedata_roundrect(c, s.x1 + kShadowx, s.y1 + kShadowy, s.x2 + kShadowx, s.y2 + kShadowy, 6,
                            qx_gamedata_mix(pal::night, pal::ink, 50));
    } else if (s.frame) {
      qx_gamedata_roundrect(c, s.x1 - kFrame, s.y1 - kFrame, s.x2 + kFrame, s.y2 + kFrame, 10, pal::gold);
      qx_gamedata_roundrect(c, s.x1 - 4, s.y1 - 4, s.x2 + 4, s.y2 + 4, 6, pal::paper);
      if (!s.icon.empty()) {
        const double side = iconside(s);
        icon(c, s.icon, {s.x1 - kFrame - kIcongap - side, (s.y1 + s.y2 - side) / 2.0, side}, pal::gold, pal::dusk);
      }
    } else if (!s.show.empty()) {
      // An object of the scene: a card with its name.
      qx_gamedata_roundrect(c, s.x1, s.y1, s.x2, s.y2, 12, pal::panel);
      qx_gamedata_roundrect(c, s.x1 + 3, s.y1 + 3, s.x2 - 3, s.y2 - 3, 10, qx_gamedata_mix(pal::panel, pal::mist, 30));
      const qx_gamedata_rgb ink = readable(qx_gamedata_mix(pal::panel, pal::mist, 30));
      requirecontrast(ink, qx_gamedata_mix(pal::panel, pal::mist, 30), s.show);
      qx_gamedata_centredtext(c, s.show, (s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2 - 14, 28, s.x2 - s.x1 - 12, ink);
    }
  }
}

void drawlogo(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  backdrop(c);
  const double s = c.h * 0.36;
  icon(c, art.icon, {c.w / 2.0 - s / 2, c.h * 0.12, s}, pal::gold, pal::dusk);
  words(c, lines(art.show), static_cast<int32_t>(c.h * 0.56), std::min(150, c.h / 5), pal::dusk);
}

void drawbox(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  // A question box: a panel with room for the question at its top and the
  // buttons along its bottom; the drawing fills the calm middle.
  backdrop(c);
  // The question is 13 glyphs of 68 units wide, centred: the panel holds it.
  const double x1 = c.w * 0.05, y1 = c.h * 0.05, x2 = c.w * 0.95, y2 = c.h * 0.86;
  const qx_gamedata_rgb rim = art.icon == "cross" ? pal::stop : pal::gold;
  qx_gamedata_roundrect(c, x1, y1, x2, y2, 24, rim);
  qx_gamedata_roundrect(c, x1 + 6, y1 + 6, x2 - 6, y2 - 6, 20, pal::panel);
  const double s = c.h * 0.14;
  icon(c, art.icon == "cross" ? "question" : art.icon, {c.w / 2.0 - s / 2, c.h * 0.53, s},
       qx_gamedata_mix(pal::panel, pal::mist, 60), pal::panel);
}

void drawphone(qx_gamedata_canvas& c) {
  // The video phone: a dark handset over the backdrop, its light screen
  // holding the title, the portrait (framed in gold), the speaker's
  // captions and the line, all in dark ink; the buttons sit on the
  // handset's bottom edge, below the screen.
  backdrop(c);
  const double sx = c.w / 1024.0, sy = c.h / 768.0;
  qx_gamedata_roundrect(c, 8 * sx, 4 * sy, 1016 * sx, 764 * sy, 28, pal::gold);
  qx_gamedata_roundrect(c, 14 * sx, 10 * sy, 1010 * sx, 758 * sy, 24, qx_gamedata_mix(pal::ink, pal::panel, 40));
  qx_gamedata_roundrect(c, 36 * sx, 18 * sy, 988 * sx, 652 * sy, 16, pal::mist);
  qx_gamedata_roundrect(c, 40 * sx, 22 * sy, 984 * sx, 648 * sy, 14, pal::paper);
  requirecontrast(pal::ink, pal::paper, "the phone's screen");
  // The heading's band over the column right of the portrait: the game
  // writes the heading from its left third, so the words sit in its middle.
  qx_gamedata_roundrect(c, 300 * sx, 26 * sy, 964 * sx, 80 * sy, 10, qx_gamedata_mix(pal::paper, pal::mist, 25));
  qx_gamedata_roundrect(c, 72 * sx, 77 * sy, 288 * sx, 363 * sy, 8, pal::gold);
  qx_gamedata_roundrect(c, 78 * sx, 83 * sy, 282 * sx, 357 * sy, 6, qx_gamedata_mix(pal::paper, pal::mist, 25));
  // The camera above the screen.
  qx_gamedata_disc(c, 512 * sx, 13 * sy, 4 * sx, 4 * sy, pal::ink);
}

// A story scene: the backdrop with one large drawing in the middle.
void drawscene(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  backdrop(c);
  const double s = std::min(c.w, c.h) * 0.6;
  icon(c, art.icon, {c.w / 2.0 - s / 2, c.h / 2.0 - s / 2, s}, pal::gold, pal::dusk);
}

// The options screen: the music and the sound-effects tracks (design rows
// of the knobs 58 and 238, 120 high; knob positions 360 to 855 plus the
// knob's width), each with its drawing on the left.
void drawsliders(qx_gamedata_canvas& c) {
  backdrop(c);
  const double sx = c.w / 1024.0, sy = c.h / 768.0;
  const char* drawings[2] = {"note", "speaker"};
  for (int32_t i = 0; i < 2; ++i) {
    const double mid = (58 + 180 * i + 60) * sy;
    qx_gamedata_roundrect(c, 350 * sx, mid - 14 * sy, 925 * sx, mid + 14 * sy, 12, pal::gold);
    qx_gamedata_roundrect(c, 354 * sx, mid - 10 * sy, 921 * sx, mid + 10 * sy, 9, pal::panel);
    const double side = 110 * sy;
    icon(c, drawings[i], {200 * sx, mid - side / 2, side}, pal::gold, pal::dusk);
  }
}

// A round button's disc: shape="disc D" gives its diameter, in the middle
// of a clear picture; 0 for none (the button fills its picture).
int32_t buttondisc(const qx_gamedata_art& art) {
  int32_t d = 0;
  return std::sscanf(art.shape.c_str(), "disc %d", &d) == 1 ? d : 0;
}

void drawbutton(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  qx_gamedata_rgb faceof = pal::face;
  if (art.icon == "onward" || art.icon == "check") faceof = pal::go;
  if (art.icon == "cross" || art.icon == "bin") faceof = pal::stop;
  qx_gamedata_rgb content = readable(faceof);
  if (art.variant == 'c') faceof = qx_gamedata_mix(faceof, pal::ink, 30);
  if (art.variant == 'd') faceof = pal::grey, content = pal::ash;
  const qx_gamedata_rgb rim = art.variant == 'b' ? pal::gold : qx_gamedata_mix(faceof, pal::cream, 35);
  const double inset = 3;
  const int32_t disc = buttondisc(art);
  const double rx = disc > 0 ? disc / 2.0 : c.w / 2.0, ry = disc > 0 ? disc / 2.0 : c.h / 2.0;
  if (art.alpha) {
    qx_gamedata_disc(c, c.w / 2.0, c.h / 2.0, rx, ry, rim);
    qx_gamedata_disc(c, c.w / 2.0, c.h / 2.0, rx - inset - 1, ry - inset - 1, faceof);
  } else {
    // Square corners (an opaque picture cannot show the page through
    // them), a light edge above and left and a dark one below and right,
    // swapped when pressed.
    const bool in = art.variant == 'c';
    const qx_gamedata_rgb light = art.variant == 'b' ? pal::gold : qx_gamedata_mix(faceof, pal::cream, 45);
    const qx_gamedata_rgb dark = art.variant == 'b' ? pal::gold : qx_gamedata_mix(faceof, pal::ink, 55);
    qx_gamedata_roundrect(c, 0, 0, c.w, c.h, 0, in ? light : dark);
    qx_gamedata_polygon(
        c, {0, 0, static_cast<double>(c.w), 0, c.w - inset, inset, inset, c.h - inset, 0, static_cast<double>(c.h)},
        in ? dark : light);
    qx_gamedata_roundrect(c, inset, inset, c.w - inset, c.h - inset, 0, faceof);
  }
  if (art.variant != 'd') requirecontrast(content, faceof, "a button");
  const int32_t shift = art.variant == 'c' ? 2 : 0;
  if (!art.show.empty()) {
    qx_gamedata_canvas label = qx_gamedata_newcanvas(c.w, c.h, faceof, false);
    qx_gamedata_centredtext(label, art.show, c.w / 2, c.h * 27 / 100, c.h * 45 / 100, c.w * 85 / 100, content);
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        qx_gamedata_blend(c, x + shift, y + shift, qx_gamedata_pixel(label, x, y),
                          label.alpha[static_cast<size_t>(y) * c.w + x]);
  } else {
    const double s = (disc > 0 ? disc : std::min(c.w, c.h)) * (art.alpha ? 0.5 : 0.72);
    icon(c, art.icon, {c.w / 2.0 - s / 2 + shift, c.h / 2.0 - s / 2 + shift, s}, content, faceof);
  }
}

void drawpointer(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  // Cream with a dark outline; the frames of an animation move a little.
  const double wobble = (art.frame % 3) * std::max(1.0, c.w / 24.0);
  const bool tip = art.icon == "arrow";
  const double s = tip ? c.w * 0.9 : c.w * 0.78 - 2 * std::max(1.0, c.w / 24.0);
  const double x = tip ? 1 : (c.w - s) / 2, y = tip ? 1 : (c.h - s) / 2;
  // Exits move along their way, hands and bubbles bob, the rest keep still.
  double dx = 0, dy = !tip && art.icon != "zoom" ? std::max(1.0, c.w / 24.0) - wobble : 0;
  if (const direction* d = finddirection(art.icon)) dx = d->dx * wobble, dy = d->dy * wobble;
  for (double ox : {-1.5, 1.5})
    for (double oy : {-1.5, 1.5}) icon(c, art.icon, {x + dx + ox, y + dy + oy, s}, pal::ink, pal::ink);
  icon(c, art.icon, {x + dx, y + dy, s}, pal::cream, pal::ink);
}

void drawcard(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  // A rank badge with a transparent surround keeps a margin, so the rank's
  // title written beside it does not touch it.
  if (art.role == "rank" && art.alpha && c.w > 20 && c.h > 20) {
    const int32_t m = std::max(4, std::min(c.w, c.h) / 10);
    qx_gamedata_art inner = art;
    inner.alpha = false, inner.w = c.w - 2 * m, inner.h = c.h - 2 * m;
    qx_gamedata_canvas card = qx_gamedata_newcanvas(inner.w, inner.h, pal::night, true);
    drawcard(card, inner);
    for (int32_t y = 0; y < card.h; ++y)
      for (int32_t x = 0; x < card.w; ++x) {
        const size_t from = static_cast<size_t>(y) * card.w + x, to = static_cast<size_t>(y + m) * c.w + x + m;
        std::copy(&card.rgb[from * 3], &card.rgb[from * 3 + 3], &c.rgb[to * 3]);
        c.alpha[to] = 255;
      }
    return;
  }
  // Rank badges, portraits and items: a card, the drawing, the name below.
  qx_gamedata_gradient(c, pal::panel, pal::night);
  qx_gamedata_roundrect(c, 0, 0, c.w, c.h, 8, pal::gold);
  qx_gamedata_roundrect(c, 3, 3, c.w - 3, c.h - 3, 6, pal::panel);
  const std::vector<std::string> text = lines(art.show);
  const double band = text.empty() ? 0 : c.h * 0.22;
  const double s = std::min(c.w, static_cast<int32_t>(c.h - band)) * 0.8;
  const square q{c.w / 2.0 - s / 2, (c.h - band - s) / 2, s};
  if (art.role == "portrait") {
    // The person of the table shape= names, from the waist up, standing
    // on the name's band.
    qx_gamedata_drawportrait(c, art.shape, 8, 8, c.w - 8, c.h - band);
  } else {
    icon(c, art.icon, q, pal::gold, pal::panel);
  }
  if (!text.empty()) {
    requirecontrast(pal::cream, pal::panel, text[0]);
    qx_gamedata_centredtext(c, text[0], c.w / 2, static_cast<int32_t>(c.h - band), static_cast<int32_t>(band * 0.7),
                            c.w - 10, pal::cream);
  }
}

// The inbox's and question screen's parts: a paper sheet for dark text
// over the backdrop, a small mark (a faint slot with its drawing), an
// answer line (a paper band whose rim tells its state, the drawing at its
// right end the handle that scrolls it), the panel's tail pointing up and a
// highlight rim around a portrait.
qx_gamedata_rgb tonecolour(const std::string& tone) {
  if (tone == "gold") return pal::gold;
  if (tone == "stop") return pal::stop;
  if (tone == "go") return pal::go;
  if (tone == "grey") return pal::grey;
  return pal::cream;
}

void drawscreenpart(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  if (art.role == "sheet") {
    backdrop(c);
    qx_gamedata_roundrect(c, c.w * 0.03, c.h * 0.03, c.w * 0.97, c.h * 0.86, 18, pal::gold);
    qx_gamedata_roundrect(c, c.w * 0.03 + 5, c.h * 0.03 + 5, c.w * 0.97 - 5, c.h * 0.86 - 5, 14, pal::paper);
  } else if (art.role == "mark") {
    const qx_gamedata_rgb slot = qx_gamedata_mix(pal::panel, pal::mist, 40);
    qx_gamedata_roundrect(c, 0, 0, c.w, c.h, std::min(c.w, c.h) / 4.0, slot);
    const double s = std::min(c.w, c.h) * 0.9;
    if (!art.icon.empty()) icon(c, art.icon, {c.w / 2.0 - s / 2, c.h / 2.0 - s / 2, s}, pal::gold, slot);
  } else if (art.role == "line") {
    // An empty answer place (tone none): nothing drawn, so no band stands
    // for an answer that is not there.
    if (art.tone == "none") return;
    // A lit band (the line under the pointer): a wider gold rim round a
    // paper warmed by the gold.
    const bool lit = art.tone == "lit";
    const double handle = c.h * 1.1, rim = lit ? 6 : 4;
    qx_gamedata_roundrect(c, 0, 0, c.w - handle - 4, c.h, c.h / 3.0, tonecolour(lit ? "gold" : art.tone));
    qx_gamedata_roundrect(c, rim, rim, c.w - handle - 4 - rim, c.h - rim, c.h / 3.0 - rim + 1,
                          lit ? qx_gamedata_mix(pal::paper, pal::gold, 30) : pal::paper);
    if (!art.icon.empty()) {
      qx_gamedata_roundrect(c, c.w - handle, 0, c.w, c.h, c.h / 3.0, tonecolour(art.tone));
      const double s = c.h * 0.8;
      icon(c, art.icon, {c.w - handle / 2 - s / 2, c.h / 2.0 - s / 2, s}, pal::ink, tonecolour(art.tone));
    }
  } else if (art.role == "tile") {
    // A square tile rimmed in gold: words printed dark on paper, or a
    // drawing light on the tone's colour (tone=stop: a refusal).
    const double r = std::min(c.w, c.h) / 6.0;
    const qx_gamedata_rgb face = art.show.empty() ? tonecolour(art.tone.empty() ? "go" : art.tone) : pal::paper;
    const qx_gamedata_rgb ink = art.show.empty() ? pal::cream : pal::ink;
    requirecontrast(ink, face, "a tile");
    qx_gamedata_roundrect(c, 0, 0, c.w, c.h, r, pal::gold);
    qx_gamedata_roundrect(c, 4, 4, c.w - 4, c.h - 4, r - 3, face);
    if (!art.show.empty()) {
      qx_gamedata_centredtext(c, art.show, c.w / 2, c.h * 18 / 100, c.h * 58 / 100, c.w * 80 / 100, ink);
    } else {
      const double side = std::min(c.w, c.h) * 0.6;
      icon(c, art.icon, {c.w / 2.0 - side / 2, c.h / 2.0 - side / 2, side}, ink, face);
    }
  } else if (art.role == "tail") {
    qx_gamedata_polygon(c, {c.w * 0.45, 0, c.w * 0.55, 0, c.w * 1.0, c.h * 1.0, 0, c.h * 1.0}, pal::gold);
    qx_gamedata_polygon(c, {c.w * 0.47, 6, c.w * 0.53, 6, c.w - 6.0, c.h * 1.0, 6, c.h * 1.0}, pal::paper);
  } else {
    qx_gamedata_roundrect(c, 0, 0, c.w, c.h, 10, pal::gold);
    for (int32_t y = 6; y < c.h - 6; ++y)
      for (int32_t x = 6; x < c.w - 6; ++x) c.alpha[static_cast<size_t>(y) * c.w + x] = 0;
  }
}

}  // namespace

qx_gamedata_box qx_gamedata_spotbox(const qx_gamedata_spot& s) {
  qx_gamedata_box b{"", s.x1, s.y1, s.x2, s.y2};
  if (s.button) b.x2 += kShadowx, b.y2 += kShadowy;
  if (s.frame) b.x1 -= kFrame, b.y1 -= kFrame, b.x2 += kFrame, b.y2 += kFrame;
  if (s.frame && !s.icon.empty()) b.x1 -= kIcongap + iconside(s);
  return b;
}

std::string qx_gamedata_iconcheck(const std::string& icon) {
  const bool drawing = std::any_of(std::begin(kIcons), std::end(kIcons), [&](const char* n) { return icon == n; });
  return drawing || finddirection(icon) ? "" : "unknown icon " + icon;
}

std::string qx_gamedata_artcheck(const qx_gamedata_art& art) {
  if (!art.surround.empty()) {
    int32_t r = -1, g = -1, b = -1;
    char end = 0;
    if (!art.alpha || std::sscanf(art.surround.c_str(), "%d,%d,%d%c", &r, &g, &b, &end) != 3 ||
        std::min({r, g, b}) < 0 || std::max({r, g, b}) > 255)
      return "surround=R,G,B (0 to 255) colours a picture's transparent surround: alpha pictures only";
  }
  if (qx_gamedata_isminigamerole(art.role)) return qx_gamedata_minigamecheck(art);
  if (qx_gamedata_isobjectrole(art.role)) return qx_gamedata_objectcheck(art);
  if (qx_gamedata_issearchrole(art.role)) return qx_gamedata_searchcheck(art);
  if (qx_gamedata_islevelrole(art.role)) return qx_gamedata_levelcheck(art);
  if (qx_gamedata_isstoryrole(art.role)) return qx_gamedata_storycheck(art);
  if (qx_gamedata_isviewrole(art.role)) {
    qx_gamedata_viewspec desc;
    if (std::string fault = qx_gamedata_readview(art.shape, &desc); !fault.empty()) return fault;
    if (art.alpha) return "a view shows its place whole: no alpha";
    return qx_gamedata_viewfits(desc.zoom, art.w, art.h);
  }
  if (art.role == "portrait" && !art.show.empty() && !qx_gamedata_portraitcheck(art.shape, art.show).empty())
    return qx_gamedata_portraitcheck(art.shape, art.show);
  if (qx_gamedata_istreasurerole(art.role)) return qx_gamedata_treasurecheck(art);
  const rolerule* r = findrole(art.role);
  if (!r) return art.role.empty() ? "no role=" : "unknown role " + art.role;
  if (!art.icon.empty() && !qx_gamedata_iconcheck(art.icon).empty()) return qx_gamedata_iconcheck(art.icon);
  if (r->words && art.show.empty()) return art.role + " needs show=";
  if (r->icon && art.icon.empty()) return art.role + " needs icon=";
  if (r->either && art.icon.empty() == art.show.empty()) return art.role + " needs show= or icon=, one of them";
  if (art.role == "button" && !art.shape.empty()) {
    const int32_t d = buttondisc(art);
    if (!art.alpha || d < 8 || d > std::min(art.w, art.h))
      return "a button's shape is \"disc D\": round, alpha, D from 8 to its smaller side";
  }
  return "";
}

qx_gamedata_canvas qx_gamedata_drawground(const qx_gamedata_art& art, const std::vector<qx_gamedata_spot>& spots) {
  qx_gamedata_canvas c = qx_gamedata_newcanvas(art.w, art.h, pal::night, true);
  drawground(c, art, spots);
  return c;
}

qx_gamedata_canvas qx_gamedata_drawart(const qx_gamedata_art& art, const std::vector<qx_gamedata_spot>& spots) {
  if (qx_gamedata_issearchrole(art.role)) return qx_gamedata_drawsearch(art);
  if (qx_gamedata_istreasurerole(art.role)) return qx_gamedata_drawtreasure(art);
  const bool surround =
      art.role == "pointer" || art.role == "maplabel" || art.alpha || qx_gamedata_minigamesurround(art.role);
  // Under a transparent surround, the colour a drawing that ignores the
  // alpha shows (the ground a figure is zoomed over).
  qx_gamedata_rgb under = pal::night;
  if (!art.surround.empty()) std::sscanf(art.surround.c_str(), "%d,%d,%d", &under.r, &under.g, &under.b);
  qx_gamedata_canvas c = qx_gamedata_newcanvas(art.w, art.h, under, !surround);
  qx_gamedata_wherecanvas(c);
  if (surround) qx_gamedata_wheresurround(c, under);
  if (art.role == "backdrop")
    drawbackdrop(c, art, spots);
  else if (art.role == "logo")
    drawlogo(c, art);
  else if (art.role == "box")
    drawbox(c, art);
  else if (art.role == "button")
    drawbutton(c, art);
  else if (art.role == "phone")
    drawphone(c);
  else if (art.role == "scene")
    drawscene(c, art);
  else if (qx_gamedata_islevelrole(art.role))
    qx_gamedata_drawlevel(c, art);
  else if (qx_gamedata_isstoryrole(art.role))
    qx_gamedata_drawstory(c, art);
  else if (art.role == "sliders")
    drawsliders(c);
  else if (art.role == "pointer")
    drawpointer(c, art);
  else if (art.role == "sheet" || art.role == "mark" || art.role == "line" || art.role == "tail" ||
           art.role == "rim" || art.role == "tile")
    drawscreenpart(c, art);
  else if (qx_gamedata_isminigamerole(art.role))
    qx_gamedata_drawminigame(c, art);
  else if (qx_gamedata_isobjectrole(art.role))
    qx_gamedata_drawobject(c, art);
  else if (art.role == "worldmap")
    qx_gamedata_drawworldmap(c);
  else if (art.role == "mapframe")
    qx_gamedata_drawmapframe(c);
  else if (art.role == "maplabel")
    qx_gamedata_drawmaplabel(c);
  else
    drawcard(c, art);
  return c;
}

void qx_gamedata_drawicon(qx_gamedata_canvas& c, const std::string& name, double x, double y, double side,
                          qx_gamedata_rgb colour, qx_gamedata_rgb under) {
  icon(c, name, {x, y, side}, colour, under);
}

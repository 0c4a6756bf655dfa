#include "qx_gamedata_treasures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gamedata/qx_gamedata_where.h"

namespace {

namespace pal = qx_gamedata_palette;

constexpr const char* kShapes[] = {"scarab", "statuette", "egg", "diamond", "amulet", "coin", "fan", "sun"};

constexpr qx_gamedata_rgb kGold = pal::gold;
constexpr qx_gamedata_rgb kDeepgold{176, 128, 40};
constexpr qx_gamedata_rgb kJade{60, 168, 120};
constexpr qx_gamedata_rgb kRuby{196, 40, 60};
constexpr qx_gamedata_rgb kIce{200, 228, 246};

// The treasure in the square of side s with its top-left corner at (x, y).
void drawshape(qx_gamedata_canvas& c, const std::string& shape, double x, double y, double s) {
  auto u = [&](double a) { return x + a * s; };
  auto v = [&](double b) { return y + b * s; };
  if (shape == "scarab") {
    // A beetle seen from above: six legs, the wing case split down the
    // middle, the head and a jade inlay.
    for (double b : {0.42, 0.55, 0.68})
      for (int side : {-1, 1}) qx_gamedata_line(c, u(0.5), v(b), u(0.5 + side * 0.36), v(b + 0.08), s * 0.035, kDeepgold);
    qx_gamedata_disc(c, u(0.5), v(0.58), s * 0.24, s * 0.3, kGold);
    qx_gamedata_line(c, u(0.5), v(0.36), u(0.5), v(0.86), s * 0.02, kDeepgold);
    qx_gamedata_disc(c, u(0.5), v(0.25), s * 0.12, s * 0.09, kGold);
    qx_gamedata_disc(c, u(0.5), v(0.47), s * 0.07, s * 0.07, kJade);
  } else if (shape == "statuette") {
    // A small standing figure on a base.
    qx_gamedata_roundrect(c, u(0.3), v(0.82), u(0.7), v(0.94), s * 0.02, kDeepgold);
    qx_gamedata_polygon(c, {u(0.38), v(0.82), u(0.62), v(0.82), u(0.57), v(0.4), u(0.43), v(0.4)}, kGold);
    qx_gamedata_disc(c, u(0.5), v(0.3), s * 0.09, s * 0.11, kGold);
    qx_gamedata_line(c, u(0.44), v(0.45), u(0.3), v(0.62), s * 0.04, kGold);
    qx_gamedata_line(c, u(0.56), v(0.45), u(0.7), v(0.62), s * 0.04, kGold);
  } else if (shape == "egg") {
    // A jewelled egg on a small stand, a band of stones round its middle.
    qx_gamedata_polygon(c, {u(0.4), v(0.94), u(0.6), v(0.94), u(0.54), v(0.82), u(0.46), v(0.82)}, kDeepgold);
    qx_gamedata_disc(c, u(0.5), v(0.5), s * 0.28, s * 0.36, kRuby);
    qx_gamedata_fill(c, u(0.2), v(0.45), u(0.8), v(0.53), kGold,
                     [&](double px, double py) { return std::hypot((px - u(0.5)) / (s * 0.28), (py - v(0.5)) / (s * 0.36)) <= 1.0; });
    for (double a : {0.3, 0.4, 0.5, 0.6, 0.7}) qx_gamedata_disc(c, u(a), v(0.49), s * 0.025, s * 0.025, kIce);
  } else if (shape == "diamond") {
    // A cut stone: the table, the crown and the pointed pavilion.
    qx_gamedata_polygon(c, {u(0.2), v(0.38), u(0.35), v(0.22), u(0.65), v(0.22), u(0.8), v(0.38)}, kIce);
    qx_gamedata_polygon(c, {u(0.2), v(0.38), u(0.8), v(0.38), u(0.5), v(0.86)}, qx_gamedata_mix(kIce, pal::mist, 35));
    qx_gamedata_line(c, u(0.35), v(0.22), u(0.5), v(0.86), s * 0.012, pal::cream);
    qx_gamedata_line(c, u(0.65), v(0.22), u(0.5), v(0.86), s * 0.012, pal::cream);
  } else if (shape == "amulet") {
    // A pendant laid down with its cord: a ring of gold round a red stone,
    // the cord falling from its top to either side and lying beside it.
    for (int side : {-1, 1}) {
      qx_gamedata_line(c, u(0.5), v(0.38), u(0.5 + side * 0.3), v(0.6), s * 0.02, kDeepgold);
      qx_gamedata_line(c, u(0.5 + side * 0.3), v(0.6), u(0.5 + side * 0.34), v(0.87), s * 0.02, kDeepgold);
    }
    qx_gamedata_disc(c, u(0.5), v(0.62), s * 0.26, s * 0.26, kGold);
    qx_gamedata_disc(c, u(0.5), v(0.62), s * 0.12, s * 0.12, kRuby);
    qx_gamedata_ring(c, u(0.5), v(0.62), s * 0.2, s * 0.015, kDeepgold);
  } else if (shape == "coin") {
    // An old gold coin with a head in profile.
    qx_gamedata_disc(c, u(0.5), v(0.5), s * 0.38, s * 0.38, kGold);
    qx_gamedata_ring(c, u(0.5), v(0.5), s * 0.32, s * 0.02, kDeepgold);
    qx_gamedata_disc(c, u(0.52), v(0.46), s * 0.12, s * 0.15, kDeepgold);
    qx_gamedata_polygon(c, {u(0.42), v(0.58), u(0.62), v(0.58), u(0.66), v(0.7), u(0.38), v(0.7)}, kDeepgold);
  } else if (shape == "fan") {
    // An opened folding fan: ribs from a pin, a red leaf.
    std::vector<double> leaf{u(0.5), v(0.82)};
    for (int i = 0; i <= 12; ++i) {
      const double a = M_PI * (1.1 + 0.8 * i / 12.0);
      leaf.push_back(u(0.5) + s * 0.44 * std::cos(a)), leaf.push_back(v(0.82) + s * 0.6 * std::sin(a));
    }
    qx_gamedata_polygon(c, leaf, kRuby);
    for (int i = 0; i <= 6; ++i) {
      const double a = M_PI * (1.1 + 0.8 * i / 6.0);
      qx_gamedata_line(c, u(0.5), v(0.82), u(0.5) + s * 0.44 * std::cos(a), v(0.82) + s * 0.6 * std::sin(a), s * 0.015,
                       kGold);
    }
    qx_gamedata_disc(c, u(0.5), v(0.82), s * 0.04, s * 0.04, kGold);
  } else {
    // A sun disc: rays round a face of gold.
    for (int i = 0; i < 16; ++i) {
      const double a = 2 * M_PI * i / 16;
      qx_gamedata_line(c, u(0.5), v(0.5), u(0.5) + s * 0.46 * std::cos(a), v(0.5) + s * 0.46 * std::sin(a), s * 0.05,
                       kDeepgold);
    }
    qx_gamedata_disc(c, u(0.5), v(0.5), s * 0.28, s * 0.28, kGold);
    for (double e : {0.42, 0.58}) qx_gamedata_disc(c, u(e), v(0.46), s * 0.03, s * 0.03, kDeepgold);
    qx_gamedata_line(c, u(0.42), v(0.6), u(0.58), v(0.6), s * 0.025, kDeepgold);
  }
}

// Where the treasure drawn in a square of side s ends at the bottom, as a
// share of s: its lowest drawn row, found by drawing it apart.
double footof(const std::string& shape, double s) {
  const int32_t side = static_cast<int32_t>(std::ceil(s));
  qx_gamedata_canvas apart = qx_gamedata_newcanvas(side, side, pal::night, false);
  drawshape(apart, shape, 0, 0, s);
  for (int32_t y = side - 1; y >= 0; --y)
    for (int32_t x = 0; x < side; ++x)
      if (apart.alpha[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)] != 0)
        return (y + 1) / s;
  return 1;
}

}  // namespace

bool qx_gamedata_istreasurerole(const std::string& role) { return role == "treasure" || role == "treasurephoto"; }

std::string qx_gamedata_treasurecheck(const qx_gamedata_art& art) {
  if (std::find(std::begin(kShapes), std::end(kShapes), art.shape) == std::end(kShapes))
    return art.role + " needs shape= of a treasure (scarab, statuette, egg, diamond, amulet, coin, fan, sun)";
  return "";
}

qx_gamedata_canvas qx_gamedata_drawtreasure(const qx_gamedata_art& art) {
  qx_gamedata_canvas c = qx_gamedata_newcanvas(art.w, art.h, pal::night, true);
  qx_gamedata_wherecanvas(c);
  if (art.role == "treasure") {
    qx_gamedata_gradient(c, pal::panel, pal::night);
    qx_gamedata_roundrect(c, 0, 0, c.w, c.h, 10, pal::gold);
    qx_gamedata_roundrect(c, 4, 4, c.w - 4, c.h - 4, 8, qx_gamedata_mix(pal::panel, pal::mist, 30));
    const double s = std::min(c.w, c.h) * 0.84;
    const qx_gamedata_wherething drawn(c, art.shape, qx_gamedata_footing::fixed);
    drawshape(c, art.shape, c.w / 2.0 - s / 2, c.h / 2.0 - s / 2, s);
  } else {
    // A dark room, a pool of light on a plinth, the treasure standing on
    // the plinth's top.
    qx_gamedata_gradient(c, pal::night, pal::dusk);
    const double cx = c.w / 2.0, s = c.h * 0.5, top = c.h * 0.72;
    qx_gamedata_disc(c, cx, c.h * 0.45, c.h * 0.4, c.h * 0.4, qx_gamedata_mix(pal::dusk, pal::mist, 45));
    {
      // The plinth stands on the bottom of the page, the room's floor.
      const qx_gamedata_wherething plinth(c, "plinth", qx_gamedata_footing::bears);
      qx_gamedata_roundrect(c, cx - c.h * 0.22, c.h * 0.74, cx + c.h * 0.22, c.h, 6, pal::mist);
      qx_gamedata_roundrect(c, cx - c.h * 0.26, top, cx + c.h * 0.26, c.h * 0.77, 4, pal::cream);
    }
    const qx_gamedata_wherething drawn(c, art.shape, qx_gamedata_footing::stands);
    qx_gamedata_standtreasure(c, art.shape, cx, top, s);
  }
  return c;
}

std::vector<std::string> qx_gamedata_treasurekinds() { return {std::begin(kShapes), std::end(kShapes)}; }

void qx_gamedata_drawtreasureshape(qx_gamedata_canvas& c, const std::string& kind, double x, double y, double s) {
  drawshape(c, kind, x, y, s);
}

void qx_gamedata_standtreasure(qx_gamedata_canvas& c, const std::string& kind, double cx, double floor, double s) {
  drawshape(c, kind, cx - s / 2, floor - s * footof(kind, s), s);
}

/*
 * Draws cards that each show one object in a centred square on a gold-rimmed panel. One parser
 * turns the shape text into a name and a number for both the check and the drawing, so the two
 * accept the same words. The name then leads to the numbered keys, the numbered masks or the
 * single objects. Positions and most sizes are shares of the square's side, so objects grow with
 * the card. Two more entries draw the icon or a key into a square the caller gives, without the
 * card.
 */
#include "qx_gamedata_objects.h"

#include <cmath>
#include <sstream>

#include "qx_gamedata_sites1112.h"

namespace pal = qx_gamedata_palette;

namespace {

// A square of the card: u and v place a point by shares of its side.
struct area {
  // x and y are the top left corner and s the side, in canvas pixels. With x = 10 and s = 50,
  // u(0.5) is 35. Lengths take s alone, without the corner.
  double x, y, s;
  double u(double a) const { return x + a * s; }
  double v(double b) const { return y + b * s; }
};

// The names that take no number. Each has its branch in drawnamed; one added here alone would pass
// the check and leave the card empty.
constexpr const char* kObjects[] = {"photo", "map",    "statuette", "medal", "icon", "amulet", "staff", "feather",
                                    "locket", "brush", "ink",       "paper", "print", "sword", "idol"};
// Upper limits for parse and also the row counts of the tables indexed by n - 1. Raising kKeys
// without a new row of teeth gives a key without any.
constexpr int32_t kKeys = 5, kMasks = 10;

// The tones objects are drawn in, besides the palette's gold and cream.
constexpr qx_gamedata_rgb kBronze{176, 122, 64}, kSilver{196, 200, 210}, kWood{132, 86, 50}, kRed{196, 60, 52},
    kGreen{70, 150, 96}, kSky{110, 160, 220}, kViolet{146, 96, 190}, kTeal{60, 160, 170};

// Gives false for an unknown name or a number out of range; name may have been overwritten by
// then.
bool parse(const std::string& shape, std::string* name, int32_t* number) {
  std::istringstream words(shape);
  *number = 0;
  if (!(words >> *name)) return false;
  // A missing number leaves 0, which suits a single object but is below the range of key and mask.
  // So photo passes, while key and photo 2 are refused.
  words >> *number;
  if (*name == "key") return *number >= 1 && *number <= kKeys;
  if (*name == "mask") return *number >= 1 && *number <= kMasks;
  for (const char* o : kObjects)
    if (*name == o) return *number == 0;
  return false;
}

// n must be 1 to kKeys, as it picks a row of teeth. Both callers see to that.
void drawkey(qx_gamedata_canvas& c, const area& q, int32_t n) {
  // The fifth is the Incas' stone key, the same one its door shows set in
  // it.
  if (n == 5) {
    // The helper draws this key whole, so it returns before the common shaft and teeth.
    qx_gamedata_ruins_stonekey(c, q.u(0.1), q.v(0.02), q.u(0.9), q.v(0.98));
    return;
  }
  // Keys 1 and 3 are gold, 2 and 4 silver.
  const qx_gamedata_rgb metal = n % 2 ? pal::gold : kSilver;
  // t is the stroke width and by the axis of the key, which lies flat with its bow at the left and
  // its teeth at the right.
  const double t = q.s * 0.09, by = q.v(0.5);
  // The bow: a ring, a square, a loop on a cross, a trefoil, a diamond.
  if (n == 1) qx_gamedata_ring(c, q.u(0.24), by, q.s * 0.16, t, metal);
  if (n == 2) {
    qx_gamedata_roundrect(c, q.u(0.06), by - q.s * 0.17, q.u(0.4), by + q.s * 0.17, t, metal);
    // The middle is painted in the card's panel colour, which makes the solid square look like a
    // frame.
    qx_gamedata_roundrect(c, q.u(0.06) + t, by - q.s * 0.17 + t, q.u(0.4) - t, by + q.s * 0.17 - t, 2, pal::panel);
  }
  if (n == 3) {
    qx_gamedata_ring(c, q.u(0.24), by - q.s * 0.14, q.s * 0.12, t, metal);
    qx_gamedata_line(c, q.u(0.1), by + q.s * 0.04, q.u(0.38), by + q.s * 0.04, t, metal);
    qx_gamedata_line(c, q.u(0.24), by - q.s * 0.02, q.u(0.24), by + q.s * 0.3, t, metal);
  }
  if (n == 4)
    for (double a = 0; a < 3; ++a) {
      // Angles of 90, 210 and 330 degrees. As y grows downward, one disc hangs below the axis and
      // two sit above it.
      const double ang = M_PI * (0.5 + a * 2 / 3);
      qx_gamedata_disc(c, q.u(0.26) + std::cos(ang) * q.s * 0.1, by + std::sin(ang) * q.s * 0.1, q.s * 0.1, q.s * 0.1,
                       metal);
    }
  if (n == 5)
    qx_gamedata_polygon(c, {q.u(0.06), by, q.u(0.24), by - q.s * 0.2, q.u(0.42), by, q.u(0.24), by + q.s * 0.2},
                        metal);
  // The shaft, and a bit of its own for each key.
  qx_gamedata_line(c, q.u(0.38), by, q.u(0.94), by, t, metal);
  // Tooth lengths as shares of the side, from the tip inward; 0 means no tooth. Key 2 has teeth at
  // 0.92 and 0.82 and none at 0.72.
  const double teeth[kKeys][3] = {{0.2, 0, 0.12}, {0.12, 0.2, 0}, {0.2, 0.12, 0.2}, {0, 0.2, 0.2}, {0.16, 0.16, 0.08}};
  for (int32_t i = 0; i < 3; ++i)
    if (teeth[n - 1][i] > 0)
      qx_gamedata_line(c, q.u(0.92 - i * 0.1), by, q.u(0.92 - i * 0.1), by + q.s * teeth[n - 1][i], t, metal);
}

// Number n alone settles tone, trim, outline, eyes and ornament, each by its own division or
// remainder, so the ten masks differ. n must be 1 to kMasks. Outline comes first, as eyes and
// ornament are painted over it.
void drawmask(qx_gamedata_canvas& c, const area& q, int32_t n) {
  const qx_gamedata_rgb tones[kMasks] = {pal::gold, kRed, pal::cream, kGreen, kSky,
                                         kViolet,   kTeal, kSilver,  kBronze, pal::paper};
  const qx_gamedata_rgb face = tones[n - 1];
  // Masks 3, 6 and 9 have red trim, 1, 4, 7 and 10 ink, and 2, 5 and 8 gold.
  const qx_gamedata_rgb trim = n % 3 == 0 ? kRed : n % 3 == 1 ? pal::ink : pal::gold;
  const double cx = q.u(0.5), cy = q.v(0.55);
  // The outline: a half mask for odd numbers, a full face for even ones.
  if (n % 2) {
    // A flat ellipse with a notch for the nose: below the middle, a strip of 0.06 of the side to
    // either hand of the centre is left out.
    qx_gamedata_fill(c, q.u(0.05), q.v(0.3), q.u(0.95), q.v(0.8), face, [=](double x, double y) {
      const double dx = (x - cx) / (q.s * 0.45), dy = (y - cy) / (q.s * 0.22);
      return dx * dx + dy * dy <= 1.0 && !(std::abs(x - cx) < q.s * 0.06 && y > cy + q.s * 0.08);
    });
  } else {
    qx_gamedata_disc(c, cx, q.v(0.55), q.s * 0.34, q.s * 0.42, face);
  }
  // A half mask has its eyes on its middle line, a full face a tenth of the side above its centre.
  const double ey = n % 2 ? cy : q.v(0.45);
  for (double side : {-1.0, 1.0}) {
    const double ex = cx + side * q.s * 0.18;
    // Round eyes for 1, 2, 5, 6, 9 and 10, diamonds for 3, 4, 7 and 8.
    if (n % 4 == 1 || n % 4 == 2) qx_gamedata_disc(c, ex, ey, q.s * 0.09, q.s * 0.06, pal::night);
    else qx_gamedata_polygon(c, {ex - q.s * 0.1, ey, ex, ey - q.s * 0.06, ex + q.s * 0.1, ey, ex, ey + q.s * 0.06},
                             pal::night);
  }
  // An ornament of its own: feathers, a star, dots, a stripe or a mouth.
  switch ((n - 1) / 2) {
    // Two neighbouring numbers share an ornament, one on a half mask and one on a full face: 1 and
    // 2 come here, 3 and 4 to the next case, 9 and 10 to the default.
    case 0:
      // The tops lie 2.2 times as far out as the feet, which fans the feathers: on a side of 100
      // the outer ones go from 15 to 33 off the centre.
      for (double f : {-0.15, 0.0, 0.15})
        qx_gamedata_line(c, cx + f * q.s, q.v(0.3), cx + f * q.s * 2.2, q.v(0.02), q.s * 0.06, trim);
      break;
    case 1:
      qx_gamedata_polygon(c, {cx, q.v(0.12), cx + q.s * 0.05, q.v(0.22), cx, q.v(0.32), cx - q.s * 0.05, q.v(0.22)},
                          trim);
      break;
    case 2:
      for (double f : {-0.24, -0.08, 0.08, 0.24})
        qx_gamedata_disc(c, cx + f * q.s, q.v(0.7), q.s * 0.035, q.s * 0.035, trim);
      break;
    case 3:
      qx_gamedata_line(c, cx, q.v(0.2), cx, q.v(0.4), q.s * 0.05, trim);
      qx_gamedata_line(c, cx - q.s * 0.3, q.v(0.36), cx + q.s * 0.3, q.v(0.36), q.s * 0.03, trim);
      break;
    default:
      qx_gamedata_line(c, cx - q.s * 0.12, q.v(0.78), cx + q.s * 0.12, q.v(0.78), q.s * 0.05, trim);
      break;
  }
}

// Shapes are painted back to front, so the order of calls within a branch matters. A name without
// a branch draws nothing.
void drawnamed(qx_gamedata_canvas& c, const area& q, const std::string& name) {
  // The base stroke width; the branches scale it for thinner or thicker lines.
  const double t = q.s * 0.06;
  if (name == "photo") {
    // A print with a white border: sky, a mountain and the sun.
    qx_gamedata_roundrect(c, q.u(0.08), q.v(0.16), q.u(0.92), q.v(0.84), 3, pal::paper);
    qx_gamedata_roundrect(c, q.u(0.14), q.v(0.22), q.u(0.86), q.v(0.72), 1, kSky);
    qx_gamedata_polygon(c, {q.u(0.14), q.v(0.72), q.u(0.45), q.v(0.36), q.u(0.7), q.v(0.72)}, kGreen);
    qx_gamedata_disc(c, q.u(0.72), q.v(0.34), q.s * 0.07, q.s * 0.07, pal::gold);
  } else if (name == "map") {
    // The top edge runs left to right and the bottom edge back, both stepping up and down at 0.36
    // and 0.64, so the sheet looks folded.
    qx_gamedata_polygon(c, {q.u(0.06), q.v(0.2), q.u(0.36), q.v(0.12), q.u(0.64), q.v(0.2), q.u(0.94), q.v(0.12),
                            q.u(0.94), q.v(0.8), q.u(0.64), q.v(0.88), q.u(0.36), q.v(0.8), q.u(0.06), q.v(0.88)},
                        pal::paper);
    // Five dots, at 0.16, 0.28, 0.4, 0.52 and 0.64 across, climbing from 0.62 to 0.38 and stopping
    // short of the cross.
    for (double a = 0.16; a < 0.7; a += 0.12) qx_gamedata_disc(c, q.u(a), q.v(0.7 - a * 0.5), t * 0.5, t * 0.5, kRed);
    qx_gamedata_line(c, q.u(0.7), q.v(0.3), q.u(0.84), q.v(0.44), t, kRed);
    qx_gamedata_line(c, q.u(0.84), q.v(0.3), q.u(0.7), q.v(0.44), t, kRed);
  } else if (name == "statuette" || name == "idol") {
    // Both figures share one layout on a wooden base; this flag switches to a larger head and
    // broader shoulders, and to eyes in place of an arm.
    const bool idol = name == "idol";
    const qx_gamedata_rgb stone = idol ? kGreen : kBronze;
    qx_gamedata_roundrect(c, q.u(0.25), q.v(0.84), q.u(0.75), q.v(0.96), 2, kWood);
    qx_gamedata_disc(c, q.u(0.5), q.v(idol ? 0.3 : 0.18), q.s * (idol ? 0.2 : 0.1), q.s * (idol ? 0.18 : 0.1), stone);
    qx_gamedata_polygon(c, {q.u(0.5 - (idol ? 0.26 : 0.1)), q.v(idol ? 0.46 : 0.3), q.u(0.5 + (idol ? 0.26 : 0.1)),
                            q.v(idol ? 0.46 : 0.3), q.u(0.5 + (idol ? 0.2 : 0.16)), q.v(0.84),
                            q.u(0.5 - (idol ? 0.2 : 0.16)), q.v(0.84)},
                        stone);
    if (idol)
      for (double e : {0.42, 0.58}) qx_gamedata_disc(c, q.u(e), q.v(0.3), q.s * 0.03, q.s * 0.03, pal::night);
    else
      qx_gamedata_line(c, q.u(0.38), q.v(0.36), q.u(0.26), q.v(0.56), t, stone);
  } else if (name == "medal" || name == "locket" || name == "amulet") {
    // A chain or ribbon from the top, the pendant below.
    if (name == "medal") {
      // Both ribbon halves narrow to the same foot at 0.44. The medal's top is at 0.42, so the
      // disc drawn later covers their ends.
      qx_gamedata_polygon(c, {q.u(0.3), q.v(0.04), q.u(0.46), q.v(0.04), q.u(0.56), q.v(0.44), q.u(0.44), q.v(0.44)},
                          kRed);
      qx_gamedata_polygon(c, {q.u(0.54), q.v(0.04), q.u(0.7), q.v(0.04), q.u(0.56), q.v(0.44), q.u(0.44), q.v(0.44)},
                          kSky);
      qx_gamedata_disc(c, q.u(0.5), q.v(0.66), q.s * 0.24, q.s * 0.24, pal::gold);
      qx_gamedata_disc(c, q.u(0.5), q.v(0.66), q.s * 0.16, q.s * 0.16, kBronze);
      qx_gamedata_crest(c, q.u(0.5), q.v(0.66), q.s * 0.13, pal::gold);
    } else {
      // The two chain lines meet at 0.4, just under the top of either pendant at 0.38, so the
      // pendant hides the joint.
      qx_gamedata_line(c, q.u(0.22), q.v(0.04), q.u(0.5), q.v(0.4), t * 0.6, kSilver);
      qx_gamedata_line(c, q.u(0.78), q.v(0.04), q.u(0.5), q.v(0.4), t * 0.6, kSilver);
      if (name == "locket") {
        qx_gamedata_disc(c, q.u(0.5), q.v(0.64), q.s * 0.2, q.s * 0.26, pal::gold);
        qx_gamedata_line(c, q.u(0.32), q.v(0.64), q.u(0.68), q.v(0.64), t * 0.5, kBronze);
      } else {
        qx_gamedata_polygon(c, {q.u(0.5), q.v(0.38), q.u(0.72), q.v(0.62), q.u(0.5), q.v(0.96), q.u(0.28), q.v(0.62)},
                            pal::gold);
        qx_gamedata_polygon(c, {q.u(0.5), q.v(0.48), q.u(0.62), q.v(0.63), q.u(0.5), q.v(0.84), q.u(0.38), q.v(0.63)},
                            kTeal);
      }
    }
  } else if (name == "icon") {
    // A painted panel with an arched top: a haloed figure on gold.
    qx_gamedata_roundrect(c, q.u(0.2), q.v(0.08), q.u(0.8), q.v(0.94), q.s * 0.2, kWood);
    // Set in by 0.06 on each side, which leaves the wood showing as a frame.
    qx_gamedata_roundrect(c, q.u(0.26), q.v(0.14), q.u(0.74), q.v(0.88), q.s * 0.16, pal::gold);
    qx_gamedata_ring(c, q.u(0.5), q.v(0.36), q.s * 0.12, t * 0.5, kBronze);
    qx_gamedata_disc(c, q.u(0.5), q.v(0.36), q.s * 0.08, q.s * 0.08, pal::skin);
    qx_gamedata_polygon(c, {q.u(0.38), q.v(0.86), q.u(0.44), q.v(0.5), q.u(0.56), q.v(0.5), q.u(0.62), q.v(0.86)},
                        kRed);
  } else if (name == "staff") {
    qx_gamedata_line(c, q.u(0.2), q.v(0.94), q.u(0.74), q.v(0.2), t * 1.3, kWood);
    qx_gamedata_disc(c, q.u(0.78), q.v(0.15), q.s * 0.1, q.s * 0.1, pal::gold);
  } else if (name == "feather") {
    qx_gamedata_fill(c, q.u(0.1), q.v(0.04), q.u(0.9), q.v(0.96), pal::cream, [=](double x, double y) {
      // A vane along a curved quill, widest in its middle.
      const double a = (y - q.v(0.06)) / (q.s * 0.8);
      if (a < 0 || a > 1) return false;
      // The middle line bends left with the square of a, and the sine closes the vane at both
      // ends. On a side of 100, a = 0.5 gives a middle of 54.5 and a half width of 16.
      const double mid = q.u(0.62) - a * a * q.s * 0.3, half = std::sin(a * M_PI) * q.s * 0.16;
      return std::abs(x - mid) <= half;
    });
    qx_gamedata_line(c, q.u(0.62), q.v(0.04), q.u(0.3), q.v(0.96), t * 0.4, kBronze);
  } else if (name == "brush") {
    qx_gamedata_line(c, q.u(0.86), q.v(0.1), q.u(0.44), q.v(0.56), t * 1.2, kWood);
    qx_gamedata_line(c, q.u(0.46), q.v(0.54), q.u(0.36), q.v(0.64), t * 1.6, kSilver);
    qx_gamedata_polygon(c, {q.u(0.32), q.v(0.58), q.u(0.42), q.v(0.68), q.u(0.12), q.v(0.92)}, pal::ink);
  } else if (name == "ink") {
    // An ink stone: a dark grey slab, the well of ink at its top, the
    // stick of ink resting across its foot.
    qx_gamedata_roundrect(c, q.u(0.26), q.v(0.06), q.u(0.74), q.v(0.94), q.s * 0.08, kSilver);
    qx_gamedata_roundrect(c, q.u(0.3), q.v(0.1), q.u(0.7), q.v(0.9), q.s * 0.06, pal::grey);
    qx_gamedata_disc(c, q.u(0.5), q.v(0.26), q.s * 0.14, q.s * 0.1, pal::ink);
    qx_gamedata_line(c, q.u(0.16), q.v(0.78), q.u(0.84), q.v(0.62), t * 1.4, pal::ink);
  } else if (name == "paper") {
    // The upper right corner is cut off here, and the ash triangle below fills part of the cut as
    // the fold.
    qx_gamedata_polygon(c, {q.u(0.18), q.v(0.06), q.u(0.66), q.v(0.06), q.u(0.82), q.v(0.22), q.u(0.82), q.v(0.94),
                            q.u(0.18), q.v(0.94)},
                        pal::paper);
    qx_gamedata_polygon(c, {q.u(0.66), q.v(0.06), q.u(0.82), q.v(0.22), q.u(0.66), q.v(0.22)}, pal::ash);
  } else if (name == "print") {
    // A framed picture: a wave under a red sun.
    qx_gamedata_roundrect(c, q.u(0.08), q.v(0.14), q.u(0.92), q.v(0.86), 2, kWood);
    qx_gamedata_roundrect(c, q.u(0.14), q.v(0.2), q.u(0.86), q.v(0.8), 1, pal::paper);
    qx_gamedata_disc(c, q.u(0.66), q.v(0.36), q.s * 0.09, q.s * 0.09, kRed);
    qx_gamedata_fill(c, q.u(0.14), q.v(0.4), q.u(0.86), q.v(0.8), kSky, [=](double x, double y) {
      // Subtracting q.x ties the wave to the square, so it looks the same wherever the object is
      // placed. The fill's box cuts it off at the picture's edges.
      return y >= q.v(0.62) + std::sin((x - q.x) / q.s * 14) * q.s * 0.05;
    });
  } else if (name == "sword") {
    // A curved blade, its guard and grip.
    qx_gamedata_fill(c, q.u(0.2), q.v(0.04), q.u(0.9), q.v(0.7), kSilver, [=](double x, double y) {
      // Counted upward from the guard, 0 at 0.68 and 1 at the tip at 0.06, hence the reversed
      // subtraction.
      const double a = (q.v(0.68) - y) / (q.s * 0.62);
      if (a < 0 || a > 1) return false;
      // The square term gives the curve. On a side of 100 the edge moves from 32 at the guard to
      // 84 at the tip, while the blade thins from 6 to 1.8.
      const double edge = q.u(0.32) + a * q.s * 0.4 + a * a * q.s * 0.12;
      return x >= edge - q.s * 0.06 * (1 - a * 0.7) && x <= edge;
    });
    // Painted after the blade so that the guard covers its foot.
    qx_gamedata_line(c, q.u(0.16), q.v(0.7), q.u(0.48), q.v(0.7), t * 1.2, pal::gold);
    qx_gamedata_line(c, q.u(0.3), q.v(0.72), q.u(0.24), q.v(0.96), t * 1.4, kWood);
  }
}

}  // namespace

bool qx_gamedata_isobjectrole(const std::string& role) { return role == "object"; }

std::string qx_gamedata_objectcheck(const qx_gamedata_art& art) {
  std::string name;
  int32_t number = 0;
  // The number is only tested here; drawing parses the shape again for itself.
  if (!parse(art.shape, &name, &number)) return "object needs shape=NAME (key and mask with their number)";
  if (!art.show.empty()) return "an object shows no words";
  return "";
}

void qx_gamedata_drawobject(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  // The card of the item bar, the object filling it.
  qx_gamedata_gradient(c, pal::panel, pal::night);
  // The panel laid 3 pixels inside leaves the gold as a rim.
  qx_gamedata_roundrect(c, 0, 0, c.w, c.h, 8, pal::gold);
  qx_gamedata_roundrect(c, 3, 3, c.w - 3, c.h - 3, 6, pal::panel);
  // The square takes 0.84 of the shorter side and is centred: a 100 x 120 card gives a side of 84
  // at 8,18.
  const double s = std::min(c.w, c.h) * 0.84;
  const area q{(c.w - s) / 2, (c.h - s) / 2, s};
  std::string name;
  int32_t number = 0;
  // A shape that does not read leaves the card without an object and reports nothing;
  // qx_gamedata_objectcheck gives the message.
  if (!parse(art.shape, &name, &number)) return;
  if (name == "key") drawkey(c, q, number);
  else if (name == "mask") drawmask(c, q, number);
  else drawnamed(c, q, name);
}

// x and y are the top left corner of the square. Nothing is painted behind the icon, so the canvas
// shows around it.
void qx_gamedata_drawitemicon(qx_gamedata_canvas& c, double x, double y, double side) {
  drawnamed(c, {x, y, side}, "icon");
}

void qx_gamedata_drawkey(qx_gamedata_canvas& c, double x, double y, double side, int32_t n) {
  // This number has not been through parse, so its range is tested here before it can index the
  // teeth; outside 1 to kKeys nothing is drawn.
  if (n >= 1 && n <= kKeys) drawkey(c, {x, y, side}, n);
}

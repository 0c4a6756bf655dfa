/*
 * Draws the pictures of two search minigames from their manifest descriptions and tests the
 * finished hidden picture for its red mark. qx_gamedata_searchcheck has to pass a description
 * before qx_gamedata_drawsearch gets it, since the drawing helpers do not report a bad shape. The
 * hidden and the sooty picture both come from qx_gamedata_cloisterpainting, so they match except
 * for mark and soot. After drawing, qx_gamedata_restorefaults reads the mark's corner from the
 * same shape again and compares it with the pixels.
 */
#include "qx_gamedata_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "qx_gamedata_people.h"

namespace pal = qx_gamedata_palette;

namespace {

// Shared by the drawing of the mark and by its check, so a change here moves both together.
constexpr int32_t kMarkSide = 9;

bool searchoneof(const std::string& word, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (word == n) return true;
  return false;
}

// The mark's corner from shape="X,Y"; false when it is not two numbers.
bool searchmark(const qx_gamedata_art& art, int32_t* x, int32_t* y) {
  char rest = 0;
  // The %c catches anything after the second number: "12,34" fills two fields and passes, "12,34x"
  // fills three and "12" one, and both fail. Negative numbers pass, and x may already be written
  // when the answer is false.
  return std::sscanf(art.shape.c_str(), "%d,%d%c", x, y, &rest) == 2;
}

// The top of the hedge of each depth and its height, in design units.
void hedgeplace(const std::string& depth, double* top, double* height) {
  *top = depth == "near" ? 700 : depth == "middle" ? 440 : 320;
  *height = depth == "near" ? 68 : depth == "middle" ? 30 : 22;
}

// Only heights scale, from a screen 768 high. At that height the near hedge runs from 700 to 768
// with r = 40.8; the discs are 65 wide and 53 apart, so they overlap without gaps, and their tops
// just touch 700. The loop runs past c.w so that the right edge is covered too.
void drawhedge(qx_gamedata_canvas& c, const std::string& depth) {
  double top = 0, height = 0;
  hedgeplace(depth, &top, &height);
  const double sy = c.h / 768.0;
  const qx_gamedata_rgb leaf = qx_gamedata_mix(pal::go, pal::night, depth == "near" ? 10 : 40);
  const qx_gamedata_rgb light = qx_gamedata_mix(leaf, pal::cream, 20);
  const double y1 = top * sy, y2 = (top + height) * sy, r = (y2 - y1) * 0.6;
  qx_gamedata_roundrect(c, 0, y1 + r * 0.5, c.w, y2, r * 0.4, leaf);
  for (double x = r * 0.5; x < c.w + r; x += r * 1.3) qx_gamedata_disc(c, x, y1 + r * 0.6, r * 0.8, r * 0.6, light);
}

qx_gamedata_canvas drawpainting(const qx_gamedata_art& art) {
  qx_gamedata_canvas c = qx_gamedata_newcanvas(art.w, art.h, pal::night, true);
  qx_gamedata_cloisterpainting(c, 0, 0, c.w, c.h, false);
  return c;
}

qx_gamedata_canvas drawhidden(const qx_gamedata_art& art) {
  qx_gamedata_canvas c = drawpainting(art);
  int32_t mx = 0, my = 0;
  searchmark(art, &mx, &my);
  for (int32_t y = my; y < my + kMarkSide; ++y)
    for (int32_t x = mx; x < mx + kMarkSide; ++x) {
      // The bytes are written directly, so a mark partly off the canvas must be clipped here;
      // qx_gamedata_restorefaults reports such a mark.
      if (x < 0 || y < 0 || x >= c.w || y >= c.h) continue;
      const size_t i = static_cast<size_t>(y) * c.w + x;
      c.rgb[i * 3] = 255, c.rgb[i * 3 + 1] = 0, c.rgb[i * 3 + 2] = 0;
    }
  return c;
}

// Never draws the mark, so no trace of its place shows through the soot.
qx_gamedata_canvas drawsoot(const qx_gamedata_art& art) {
  qx_gamedata_canvas c = qx_gamedata_newcanvas(art.w, art.h, pal::night, true);
  qx_gamedata_cloisterpainting(c, 0, 0, c.w, c.h, true);
  return c;
}

qx_gamedata_canvas drawbrush(const qx_gamedata_art& art) {
  qx_gamedata_canvas c = qx_gamedata_newcanvas(art.w, art.h, pal::cream, false);
  const double cx = c.w / 2.0, cy = c.h / 2.0, r = std::min(c.w, c.h) / 2.0;
  for (int32_t y = 0; y < c.h; ++y)
    for (int32_t x = 0; x < c.w; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
      // Distance is measured from the pixel's centre as a share of the radius. Up to half the
      // radius cover is 1, then it falls evenly to 0 at the rim: at 0.75 it is 0.5, alpha 128. The
      // corners lie beyond 1 and are clamped to 0.
      const double cover = std::clamp((1.0 - d) / 0.5, 0.0, 1.0);
      const size_t i = static_cast<size_t>(y) * c.w + x;
      c.alpha[i] = static_cast<uint8_t>(std::lround(255 * cover));
      c.rgb[i * 3] = c.rgb[i * 3 + 1] = c.rgb[i * 3 + 2] = 255;
    }
  return c;
}

}  // namespace

// The old painting of the cloister as it was painted: a gold frame round a
// cold evening sky over hills, a chapel and three monks laying a map, a
// medal and an icon into a reliquary. Nothing in it is red. Under soot it
// is the same painting darkened all over, thicker in smudges, the frame
// still showing.
void qx_gamedata_cloisterpainting(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2, bool soot) {
  // Sizes and positions are mostly shares of the box, so the scene keeps its layout at another
  // size; the box must have a width and height above zero, as both are divided by. Painting goes
  // from back to front, so moving a step changes what covers what.
  const double w = x2 - x1, h = y2 - y1;
  auto at = [&](double fx, double fy) { return std::pair<double, double>{x1 + w * fx, y1 + h * fy}; };
  constexpr int32_t kBands = 48;
  // Each band reaches 1 further down than its share, and the next one paints over that, so
  // rounding leaves no seam. The mix runs from 0 in the first band to 47 * 100 / 47 = 100 in the
  // last.
  for (int32_t i = 0; i < kBands; ++i)
    qx_gamedata_roundrect(c, x1, y1 + h * i / kBands, x2, y1 + h * (i + 1) / kBands + 1, 0,
                          qx_gamedata_mix(pal::dusk, pal::mist, i * 100 / (kBands - 1)));
  const qx_gamedata_rgb hill = qx_gamedata_mix(pal::go, pal::night, 20), stone = qx_gamedata_mix(pal::cream, pal::ash, 40);
  // An ellipse centred near the bottom of the box, of which the upper part shows as a hill: its
  // top is at 0.95 - 0.35 = 0.6 of the height. The limits on x and y keep it from spilling over
  // the right and bottom edges.
  qx_gamedata_fill(c, x1, y1, x2, y2, hill, [=](double x, double y) {
    return x < x2 && y < y2 && std::hypot((x - x1 - w * 0.25) / (w * 0.45), (y - y1 - h * 0.95) / (h * 0.35)) <= 1.0;
  });
  qx_gamedata_fill(c, x1, y1, x2, y2, qx_gamedata_mix(hill, pal::night, 25), [=](double x, double y) {
    return x < x2 && y < y2 && std::hypot((x - x1 - w * 0.8) / (w * 0.5), (y - y1 - h) / (h * 0.42)) <= 1.0;
  });
  qx_gamedata_roundrect(c, x1 + w * 0.56, y1 + h * 0.34, x1 + w * 0.76, y1 + h * 0.66, 4, stone);
  qx_gamedata_polygon(c, {x1 + w * 0.54, y1 + h * 0.35, x1 + w * 0.66, y1 + h * 0.2, x1 + w * 0.78, y1 + h * 0.35}, pal::ash);
  qx_gamedata_roundrect(c, x1 + w * 0.63, y1 + h * 0.5, x1 + w * 0.69, y1 + h * 0.66, 3, pal::ink);
  const qx_gamedata_rgb robe = qx_gamedata_mix(pal::gold, pal::ink, 55);
  for (int32_t k = 0; k < 3; ++k) {
    const double x = x1 + w * (0.16 + 0.1 * k);
    // A brown habit with its hood up, a cord at the waist.
    qx_gamedata_roundrect(c, x - w * 0.03, y1 + h * 0.52, x + w * 0.03, y1 + h * 0.8, std::min(10.0, w * 0.01), robe);
    qx_gamedata_disc(c, x, y1 + h * 0.485, w * 0.03, w * 0.032, qx_gamedata_mix(robe, pal::ink, 30));
    qx_gamedata_disc(c, x, y1 + h * 0.495, w * 0.018, w * 0.02, pal::skin);
    qx_gamedata_roundrect(c, x - w * 0.03, y1 + h * 0.64, x + w * 0.03, y1 + h * 0.65, 0, pal::cream);
  }
  // The reliquary, and what each monk lays in it: the map, the medal, the
  // icon.
  qx_gamedata_roundrect(c, x1 + w * 0.36, y1 + h * 0.66, x1 + w * 0.48, y1 + h * 0.76, 4, qx_gamedata_mix(pal::gold, pal::ink, 30));
  qx_gamedata_roundrect(c, x1 + w * 0.36, y1 + h * 0.69, x1 + w * 0.48, y1 + h * 0.7, 0, pal::gold);
  // The monks stand at 0.16, 0.26 and 0.36 of the width and their things at 0.2, 0.3 and 0.4, each
  // 0.04 to the right. Change the spacing in both places.
  const auto [mx, my] = at(0.2, 0.6);
  qx_gamedata_roundrect(c, mx - w * 0.018, my - h * 0.02, mx + w * 0.03, my + h * 0.03, 1, pal::paper);
  const auto [dx, dy] = at(0.3, 0.61);
  qx_gamedata_disc(c, dx, dy, w * 0.016, w * 0.016, pal::gold);
  const auto [ix, iy] = at(0.4, 0.62);
  qx_gamedata_roundrect(c, ix - w * 0.016, iy - h * 0.03, ix + w * 0.016, iy + h * 0.03, 1, pal::gold);
  qx_gamedata_roundrect(c, ix - w * 0.009, iy - h * 0.02, ix + w * 0.009, iy + h * 0.02, 1, pal::dusk);
  // Top and left bars start at 0, bottom and right ones at 0.97, each 0.03 thick, so they end on
  // the box's edge. Coming last, the frame covers whatever of the scene reaches the border.
  for (double t : {0.0, 0.97}) {
    qx_gamedata_roundrect(c, x1, y1 + h * t, x2, y1 + h * t + h * 0.03, 0, pal::gold);
    qx_gamedata_roundrect(c, x1 + w * t, y1, x1 + w * t + w * 0.03, y2, 0, pal::gold);
  }
  if (!soot) return;
  const qx_gamedata_rgb grime{40, 36, 32};
  // The loop below indexes the pixel bytes without a check, so the box is first cut to the canvas.
  const int32_t left = std::max(0, static_cast<int32_t>(x1)), top = std::max(0, static_cast<int32_t>(y1));
  const int32_t right = std::min(c.w, static_cast<int32_t>(std::ceil(x2))), bottom = std::min(c.h, static_cast<int32_t>(std::ceil(y2)));
  // The smudges keep their size on the painting's own scale (a screen of
  // 1024 by 768 at full size).
  const double sx = 1024.0 / w, sy = 768.0 / h;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) {
      const double u = (x - x1) * sx, v = (y - y1) * sy;
      // The product of sine and cosine stays within -1 to 1, so smudge stays within 0 to 1 and
      // cover within 72 to 92. Some of the painting thus remains even in the thickest soot.
      const double smudge = 0.5 + 0.5 * std::sin(u * 0.013 + std::sin(v * 0.02) * 2.0) * std::cos(v * 0.011 - u * 0.004);
      const int32_t cover = static_cast<int32_t>(std::lround(72 + 20 * smudge));
      const size_t i = static_cast<size_t>(y) * c.w + x;
      const qx_gamedata_rgb was{c.rgb[i * 3], c.rgb[i * 3 + 1], c.rgb[i * 3 + 2]};
      const qx_gamedata_rgb now = qx_gamedata_mix(was, grime, cover);
      c.rgb[i * 3] = now.r, c.rgb[i * 3 + 1] = now.g, c.rgb[i * 3 + 2] = now.b;
    }
}

bool qx_gamedata_issearchrole(const std::string& role) {
  // Keep this list in step with qx_gamedata_drawsearch: a role added only here would come out as a
  // blank canvas.
  return searchoneof(role, {"hidescenery", "hidefigure", "restorehidden", "restoresoot", "restorebrush"});
}

std::string qx_gamedata_searchcheck(const qx_gamedata_art& art) {
  int32_t x = 0, y = 0;
  // hedgeplace takes any unknown word as the far hedge, so a misspelt depth has to be stopped
  // here.
  if (art.role == "hidescenery" && !searchoneof(art.shape, {"near", "middle", "far"}))
    return "hidescenery needs shape=near|middle|far";
  if (art.role == "hidefigure" && (!qx_gamedata_isperson(art.shape) || !qx_gamedata_personcheck(art.shape).empty()))
    return "hidefigure needs shape= a person of the table";
  if (art.role == "restorehidden" && !searchmark(art, &x, &y)) return "restorehidden needs shape=\"X,Y\"";
  if (art.role == "restorehidden" && art.alpha) return "restorehidden is opaque";
  if (art.role == "restoresoot" && art.alpha) return "restoresoot is opaque";
  if (art.role != "restorehidden" && art.role != "restoresoot" && !art.alpha) return art.role + " needs alpha";
  return "";
}

qx_gamedata_canvas qx_gamedata_drawsearch(const qx_gamedata_art& art) {
  if (art.role == "restorehidden") return drawhidden(art);
  if (art.role == "restoresoot") return drawsoot(art);
  if (art.role == "restorebrush") return drawbrush(art);
  qx_gamedata_canvas c = qx_gamedata_newcanvas(art.w, art.h, pal::night, false);
  if (art.role == "hidescenery") drawhedge(c, art.shape);
  if (art.role == "hidefigure") qx_gamedata_drawperson(c, art.shape, qx_gamedata_framing::figure, 0, 0, c.w, c.h);
  return c;
}

bool qx_gamedata_restorered(qx_gamedata_rgb colour) { return colour.r > 127 && colour.g < 100 && colour.b < 100; }

std::vector<std::string> qx_gamedata_restorefaults(const qx_gamedata_art& art, const qx_gamedata_canvas& hidden) {
  std::vector<std::string> faults;
  int32_t mx = 0, my = 0;
  searchmark(art, &mx, &my);
  // A mark may touch the edge: on a picture 1024 wide, X = 1015 fits (1015 + 9 = 1024) and 1016
  // does not. It needs its own test because the count below sees only pixels on the picture and
  // would miss the part cut off.
  if (mx < 0 || my < 0 || mx + kMarkSide > hidden.w || my + kMarkSide > hidden.h)
    faults.push_back("its mark is not wholly on the picture");
  int32_t stray = 0, missing = 0;
  for (int32_t y = 0; y < hidden.h; ++y)
    for (int32_t x = 0; x < hidden.w; ++x) {
      const bool inmark = x >= mx && y >= my && x < mx + kMarkSide && y < my + kMarkSide;
      const bool red = qx_gamedata_restorered(qx_gamedata_pixel(hidden, x, y));
      // Both counts are needed to notice a shifted mark: drawn one pixel left of where shape says,
      // it gives 9 stray and 9 missing pixels.
      stray += red && !inmark ? 1 : 0;
      missing += !red && inmark ? 1 : 0;
    }
  if (stray) faults.push_back(std::to_string(stray) + " red pixels outside its mark");
  if (missing) faults.push_back(std::to_string(missing) + " pixels of its mark not red");
  return faults;
}

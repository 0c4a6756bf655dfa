/*
 * Checks and draws the pictures of three puzzles: numbered spots with the print and dot that go
 * with them, a stone floor with a path across it, and a map cut into numbered sliding tiles. The
 * role word of the art picks the picture, and the words of its shape give points, signs, a tile
 * kind or a tile number. The check has to pass before the drawing is called, because the drawing
 * indexes and converts those words without testing them again. Nothing is kept between calls; the
 * result is what is painted on the canvas, later shapes covering earlier ones.
 */
#include "qx_gamedata_tilegames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "qx_gamedata_map.h"
#include "qx_gamedata_maze.h"

namespace pal = qx_gamedata_palette;

namespace {

// The floor is 11 * 88 = 968 wide and 8 * 88 = 704 high, which leaves margins of 28 and 32 on a
// canvas of 1024 by 768.
constexpr int32_t kTileGridColumns = 11, kTileGridRows = 8, kTileCell = 88;
constexpr int32_t kTaquinCellw = 288, kTaquinCellh = 160;

std::vector<std::string> tilewords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The points "X,Y" of shape= (0 to 4096 each), each maybe followed by
// ":SIGN"; empty on a fault.
std::vector<qx_gamedata_point> tilepoints(const std::string& shape) {
  std::vector<qx_gamedata_point> points;
  for (std::string w : tilewords(shape)) {
    // A sign is cut off first, so 512,300:3 is read as 512,300. One bad word empties the whole
    // result, which callers take as a fault, rather than leaving a list whose indexes no longer
    // match tilesigns.
    w = w.substr(0, w.find(':'));
    const size_t comma = w.find(',');
    if (comma == std::string::npos) return {};
    char* end = nullptr;
    const long x = std::strtol(w.c_str(), &end, 10);
    // The first number must end exactly at the comma and the second at the end of the word. A
    // number too large for long is clamped by strtol and then fails the range test.
    if (end != w.c_str() + comma) return {};
    const long y = std::strtol(w.c_str() + comma + 1, &end, 10);
    if (*end || x < 0 || y < 0 || x > 4096 || y > 4096) return {};
    points.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
  }
  return points;
}

// The signs after the points of shape= ("X,Y:SIGN"), empty where a point
// has none.
std::vector<std::string> tilesigns(const std::string& shape) {
  std::vector<std::string> signs;
  for (const std::string& w : tilewords(shape)) {
    const size_t colon = w.find(':');
    // One entry is added for each word, even without a colon, so signs[i] belongs to points[i]
    // whenever tilepoints succeeds.
    signs.push_back(colon == std::string::npos ? "" : w.substr(colon + 1));
  }
  return signs;
}

// A stamp's sign in a badge above the point (x, y) it belongs to: on the
// scene over the stamp's own spot, on its print over the ring, so that a
// print laid down puts its badge on the spot's.
constexpr double kSignrise = 60, kSignradius = 24;
void drawsign(qx_gamedata_canvas& c, const std::string& sign, double x, double y) {
  const double cy = y - kSignrise;
  qx_gamedata_disc(c, x, cy, kSignradius, kSignradius, pal::paper);
  qx_gamedata_ring(c, x, cy, kSignradius, 4, pal::gold);
  // The icon's square is 24 * 1.3 = 31.2 wide; its diagonal of about 44 stays within the disc's
  // diameter of 48.
  const double side = kSignradius * 1.3;
  qx_gamedata_drawicon(c, sign, x - side / 2, cy - side / 2, side, pal::ink, pal::paper);
}

void drawestampescene(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  // The sky covers the whole canvas first. The ground's box starts at 0.45 of the height so that
  // the waving edge, 18 pixels either side of the middle, is not cut off: at 768 high the box
  // starts near 346 and the crests reach 366.
  qx_gamedata_gradient(c, pal::night, pal::dusk);
  // A low horizon, so the spots lie on a field.
  qx_gamedata_fill(c, 0, c.h * 0.45, c.w, c.h, qx_gamedata_mix(pal::go, pal::night, 45),
                   [&c](double x, double y) { return y > c.h * 0.5 + 18 * std::sin(x / 90.0); });
  const std::vector<qx_gamedata_point> spots = tilepoints(art.shape);
  const std::vector<std::string> signs = tilesigns(art.shape);
  for (size_t i = 0; i < spots.size(); ++i) {
    const double x = spots[i].x, y = spots[i].y;
    qx_gamedata_disc(c, x, y, 26, 26, pal::panel);
    qx_gamedata_ring(c, x, y, 26, 4, pal::cream);
    qx_gamedata_centredtext(c, std::to_string(i + 1), static_cast<int32_t>(x), static_cast<int32_t>(y - 15), 28, 40,
                            pal::cream);
    if (!signs[i].empty()) drawsign(c, signs[i], x, y);
  }
}

void drawestampeprint(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  const std::vector<qx_gamedata_point> offset = tilepoints(art.shape);
  const qx_gamedata_rgb ink = qx_gamedata_mix(pal::stop, pal::ink, 25);
  for (int32_t y = 0; y < c.h; ++y)
    for (int32_t x = 0; x < c.w; ++x) {
      // The distance to the nearest side decides the strength: the outer six pixels form a strong
      // rim, and the inside gets a weaker tint over what lies beneath.
      const int32_t edge = std::min(std::min(x, c.w - 1 - x), std::min(y, c.h - 1 - y));
      qx_gamedata_blend(c, x, y, ink, edge < 6 ? 200 : 60);
    }
  // Past this test the shape has at least one word, so the first entries of both offset and
  // tilesigns exist.
  if (offset.empty()) return;
  const double x = offset[0].x, y = offset[0].y;
  qx_gamedata_ring(c, x, y, 34, 7, ink);
  qx_gamedata_line(c, x - 22, y, x + 22, y, 4, ink);
  qx_gamedata_line(c, x, y - 22, x, y + 22, 4, ink);
  const std::string sign = tilesigns(art.shape)[0];
  if (!sign.empty()) drawsign(c, sign, x, y);
}

void drawestampedot(qx_gamedata_canvas& c) {
  const double r = std::min(c.w, c.h) / 2.0;
  qx_gamedata_disc(c, c.w / 2.0, c.h / 2.0, r, r, pal::ink);
  // The gold disc is 3 pixels smaller in radius, which leaves the ink beneath showing as a rim.
  qx_gamedata_disc(c, c.w / 2.0, c.h / 2.0, r - 3, r - 3, pal::gold);
}

// The pattern of a tile kind: one to four studs.
void tilepattern(qx_gamedata_canvas& c, double x, double y, double side, int32_t kind, qx_gamedata_rgb colour) {
  // Row kind - 1 holds kind stud centres as fractions of the side; the unused places are zero and
  // not reached. kind must not exceed 4, or the loop would read past the table. On a side of 88,
  // kind 2 puts studs at 26.4 and 61.6 both ways.
  static constexpr double kStuds[4][4][2] = {
      {{0.5, 0.5}},
      {{0.3, 0.3}, {0.7, 0.7}},
      {{0.3, 0.7}, {0.5, 0.3}, {0.7, 0.7}},
      {{0.3, 0.3}, {0.7, 0.3}, {0.3, 0.7}, {0.7, 0.7}},
  };
  for (int32_t k = 0; k < kind; ++k)
    qx_gamedata_disc(c, x + kStuds[kind - 1][k][0] * side, y + kStuds[kind - 1][k][1] * side, side * 0.09,
                     side * 0.09, colour);
}

void drawincatile(qx_gamedata_canvas& c, double x, double y, double side, int32_t kind, bool marked) {
  const qx_gamedata_rgb face = marked ? pal::gold : qx_gamedata_mix(pal::ash, pal::grey, 40);
  // The ink shape is inset by 2 and the face by 5, leaving a dark edge 3 pixels wide. Tiles set
  // side by side stay 4 pixels apart.
  qx_gamedata_roundrect(c, x + 2, y + 2, x + side - 2, y + side - 2, side * 0.08, pal::ink);
  qx_gamedata_roundrect(c, x + 5, y + 5, x + side - 5, y + side - 5, side * 0.06, face);
  tilepattern(c, x, y, side, kind, marked ? pal::ink : qx_gamedata_mix(pal::grey, pal::ink, 40));
}

void drawincamap(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  qx_gamedata_gradient(c, pal::night, pal::dusk);
  const double x0 = (c.w - kTileGridColumns * kTileCell) / 2.0, y0 = (c.h - kTileGridRows * kTileCell) / 2.0;
  qx_gamedata_roundrect(c, x0 - 8, y0 - 8, x0 + kTileGridColumns * kTileCell + 8, y0 + kTileGridRows * kTileCell + 8,
                        10, pal::paper);
  for (int32_t r = 0; r < kTileGridRows; ++r)
    for (int32_t col = 0; col < kTileGridColumns; ++col)
      qx_gamedata_roundrect(c, x0 + col * kTileCell + 3, y0 + r * kTileCell + 3, x0 + (col + 1) * kTileCell - 3,
                            y0 + (r + 1) * kTileCell - 3, 6, qx_gamedata_mix(pal::paper, pal::ash, 50));
  // The path: a broad gold band through the middles of its cells, the
  // start a green disc.
  const std::vector<qx_gamedata_point> path = tilepoints(art.shape);
  // A path point is row, column, so its x gives the height and its y the distance across. With
  // margins of 28 and 32, the point 2,5 lands at 28 + 5.5 * 88 = 512 across and 32 + 2.5 * 88 =
  // 252 down.
  auto middle = [&](const qx_gamedata_point& p, double* x, double* y) {
    *x = x0 + (p.y + 0.5) * kTileCell, *y = y0 + (p.x + 0.5) * kTileCell;
  };
  for (size_t i = 1; i < path.size(); ++i) {
    double ax, ay, bx, by;
    middle(path[i - 1], &ax, &ay);
    middle(path[i], &bx, &by);
    qx_gamedata_line(c, ax, ay, bx, by, kTileCell * 0.5, pal::gold);
  }
  // The start is drawn after the band so that it lies on top. A path of one cell has no band and
  // shows the disc alone.
  if (!path.empty()) {
    double x, y;
    middle(path[0], &x, &y);
    qx_gamedata_disc(c, x, y, kTileCell * 0.3, kTileCell * 0.3, pal::go);
  }
}

// The sliding puzzle's picture: the parchment torn in pieces, a map of the
// world (the story's words say so).
void drawtaquinpicture(qx_gamedata_canvas& c, double scale, double dx, double dy) {
  qx_gamedata_drawparchmentmap(c, scale, dx, dy);
}

void drawtaquintile(qx_gamedata_canvas& c, int32_t n) {
  // Units of the tile: the picture's part at its cell of the grid.
  const double scale = c.w / static_cast<double>(kTaquinCellw);
  // Tiles count from 1, left to right and then down. Tile 5 is column 1, row 1; the grid of 864 by
  // 480 is centred on 1024 by 768, so its corner is at 80 + 288 = 368 and 144 + 160 = 304, both
  // then multiplied by the scale.
  const int32_t column = (n - 1) % 3, row = (n - 1) / 3;
  const double gx = (1024 - 3 * kTaquinCellw) / 2.0, gy = (768 - 3 * kTaquinCellh) / 2.0;
  drawtaquinpicture(c, scale, (gx + column * kTaquinCellw) * scale, (gy + row * kTaquinCellh) * scale);
  qx_gamedata_roundrect(c, 0, 0, c.w, 3, 0, pal::ink);
  qx_gamedata_roundrect(c, 0, c.h - 3, c.w, c.h, 0, pal::ink);
  qx_gamedata_roundrect(c, 0, 0, 3, c.h, 0, pal::ink);
  qx_gamedata_roundrect(c, c.w - 3, 0, c.w, c.h, 0, pal::ink);
  // The number's disc grows with the tile's height but keeps 10 pixels from the top and left
  // edges: at 160 high its radius is 22.4.
  const double r = c.h * 0.14;
  qx_gamedata_disc(c, 10 + r, 10 + r, r, r, pal::ink);
  qx_gamedata_centredtext(c, std::to_string(n), static_cast<int32_t>(10 + r), static_cast<int32_t>(10 + r * 0.3),
                          static_cast<int32_t>(r * 1.3), static_cast<int32_t>(r * 1.4), pal::cream);
}

bool tileoneof(const std::string& word, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (word == n) return true;
  return false;
}

}  // namespace

void qx_gamedata_incatile(qx_gamedata_canvas& c, double x, double y, double side, int32_t kind, bool marked) {
  drawincatile(c, x, y, side, kind, marked);
}

// These names must match the branches of qx_gamedata_drawtilegame, which draws nothing for a role
// it does not know.
bool qx_gamedata_istilegamerole(const std::string& role) {
  return tileoneof(role, {"estampescene", "estampeprint", "estampedot", "incatile", "incamap", "taquinpicture",
                          "taquintile"});
}

bool qx_gamedata_tilegamesurround(const std::string& role) { return tileoneof(role, {"estampeprint", "estampedot"}); }

std::string qx_gamedata_tilegamecheck(const qx_gamedata_art& art) {
  const std::vector<std::string> words = tilewords(art.shape);
  if (tileoneof(art.role, {"estampescene", "incamap"}) && tilepoints(art.shape).empty())
    return art.role + " needs shape=\"X,Y ...\"";
  if (art.role == "incamap") {
    // A path the player can walk: cells of the floor, each sharing a side
    // with the one before, none visited twice.
    const std::vector<qx_gamedata_point> path = tilepoints(art.shape);
    for (size_t i = 0; i < path.size(); ++i) {
      // x is held against the rows and y against the columns, the same order in which drawincamap
      // reads them.
      if (path[i].x >= kTileGridRows || path[i].y >= kTileGridColumns) return "incamap: a cell off the floor";
      // The steps in row and column must add up to 1: 2,5 to 2,6 passes, while the diagonal 2,5 to
      // 3,6 gives 2 and a repeated cell gives 0.
      if (i > 0 && std::abs(path[i].x - path[i - 1].x) + std::abs(path[i].y - path[i - 1].y) != 1)
        return "incamap: consecutive cells share a side";
      for (size_t k = 0; k < i; ++k)
        if (path[k].x == path[i].x && path[k].y == path[i].y) return "incamap: a cell twice on the path";
    }
  }
  if (art.role == "estampeprint" && tilepoints(art.shape).size() != 1)
    return "estampeprint needs shape=\"X,Y\" or \"X,Y:SIGN\"";
  // Signs are looked for whatever the role, so a colon in any shape must be followed by a name the
  // icon check accepts, or by nothing.
  for (const std::string& sign : tilesigns(art.shape))
    if (!sign.empty() && !qx_gamedata_iconcheck(sign).empty()) return art.role + ": " + qx_gamedata_iconcheck(sign);
  if (art.role == "incatile" &&
      (words.size() != 2 || !tileoneof(words[0], {"1", "2", "3", "4"}) || !tileoneof(words[1], {"stone", "marked"})))
    return "incatile needs shape=\"KIND stone|marked\" with KIND 1 to 4";
  // The grid has nine cells and eight tiles, the last cell of the bottom row having none.
  if (art.role == "taquintile" && (words.size() != 1 || !tileoneof(words[0], {"1", "2", "3", "4", "5", "6", "7", "8"})))
    return "taquintile needs shape=\"N\" with N 1 to 8";
  if (qx_gamedata_tilegamesurround(art.role) && !art.alpha) return art.role + " needs alpha";
  return "";
}

void qx_gamedata_drawtilegame(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  const std::vector<std::string> words = tilewords(art.shape);
  if (art.role == "estampescene") drawestampescene(c, art);
  else if (art.role == "estampeprint") drawestampeprint(c, art);
  else if (art.role == "estampedot") drawestampedot(c);
  else if (art.role == "incatile") {
    // Both ends of the gradient are the same colour, giving a flat ground. The tile takes the
    // shorter side, so on an oblong canvas it stays square in the top left corner.
    qx_gamedata_gradient(c, pal::night, pal::night);
    drawincatile(c, 0, 0, std::min(c.w, c.h), std::stoi(words[0]), words[1] == "marked");
  } else if (art.role == "incamap") drawincamap(c, art);
  else if (art.role == "taquinpicture") drawtaquinpicture(c, c.w / 1024.0, 0, 0);
  else if (art.role == "taquintile") drawtaquintile(c, std::stoi(words[0]));
}

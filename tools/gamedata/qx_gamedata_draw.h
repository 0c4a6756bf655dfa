// Drawing of the data-set generator: a plain RGB canvas with an alpha
// plane, the game's one palette, shapes filled by an inside test sampled
// 4 x 4 per pixel (soft edges), and text through the glyph module. A host
// tool only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct qx_gamedata_rgb {
  int32_t r = 0, g = 0, b = 0;
};

// The palette every picture of the game is drawn from.
namespace qx_gamedata_palette {
constexpr qx_gamedata_rgb night{18, 28, 48};     // backdrops, top
constexpr qx_gamedata_rgb dusk{36, 58, 96};      // backdrops, bottom
constexpr qx_gamedata_rgb mist{70, 96, 138};     // calm lines on backdrops
constexpr qx_gamedata_rgb panel{40, 62, 100};    // boxes and cards
constexpr qx_gamedata_rgb face{44, 88, 150};     // button faces
constexpr qx_gamedata_rgb go{30, 104, 60};       // onward, ok
constexpr qx_gamedata_rgb stop{160, 48, 42};     // close, delete
constexpr qx_gamedata_rgb gold{236, 190, 84};    // names, rims, stars
constexpr qx_gamedata_rgb cream{246, 240, 226};  // light text and icons
constexpr qx_gamedata_rgb ink{22, 24, 34};       // dark text and outlines
constexpr qx_gamedata_rgb paper{250, 248, 240};  // signature cards
constexpr qx_gamedata_rgb skin{232, 190, 150};   // faces
constexpr qx_gamedata_rgb grey{92, 96, 108};     // disabled faces
constexpr qx_gamedata_rgb ash{172, 174, 182};    // disabled content
}  // namespace qx_gamedata_palette

struct qx_gamedata_canvas {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> rgb;    // three bytes a pixel, rows top first
  std::vector<uint8_t> alpha;  // 255 opaque, 0 transparent
};

// The box a drawing covers in a canvas: while an extent of the canvas is
// open, every pixel blended into that canvas widens it (how the generator
// records where a picture puts each thing, qx_gamedata_where.h). Extents
// open on other canvases, such as the layers a drawing composes, are left
// alone.
struct qx_gamedata_extent {
  const qx_gamedata_canvas* canvas = nullptr;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // right and bottom excluded; nothing covered while x2 <= x1
};
void qx_gamedata_extentopen(qx_gamedata_extent* extent);
void qx_gamedata_extentclose(qx_gamedata_extent* extent);

// A small fixed sequence of numbers in [0, 1), so that what a drawing
// scatters (stars, rain, flowers, books on a shelf) falls the same way at
// every build.
struct qx_gamedata_scatter {
  uint32_t seed;
  double next() {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  }
};

// Inside test of a shape at a point of the canvas (pixel centres at +0.5).
using qx_gamedata_inside = std::function<bool(double x, double y)>;

qx_gamedata_canvas qx_gamedata_newcanvas(int32_t w, int32_t h, qx_gamedata_rgb colour, bool opaque);
qx_gamedata_rgb qx_gamedata_pixel(const qx_gamedata_canvas& c, int32_t x, int32_t y);
// Blends colour over the pixel by cover 0..255; a transparent pixel takes
// the colour and the cover as its alpha.
void qx_gamedata_blend(qx_gamedata_canvas& c, int32_t x, int32_t y, qx_gamedata_rgb colour, int32_t cover);
qx_gamedata_rgb qx_gamedata_mix(qx_gamedata_rgb a, qx_gamedata_rgb b, int32_t percentb);
// WCAG contrast ratio of two colours (1 to 21).
double qx_gamedata_contrast(qx_gamedata_rgb a, qx_gamedata_rgb b);

// Vertical gradient over the whole canvas.
void qx_gamedata_gradient(qx_gamedata_canvas& c, qx_gamedata_rgb top, qx_gamedata_rgb bottom);
// Fills what the test holds for inside the box x1..x2, y1..y2 (pixels).
void qx_gamedata_fill(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2, qx_gamedata_rgb colour,
                      const qx_gamedata_inside& inside);

// Shapes, in canvas pixels.
void qx_gamedata_roundrect(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2, double radius,
                           qx_gamedata_rgb colour);

// A rectangle whose points are named by fractions of its width and height,
// for objects drawn to fit whatever box they are given.
struct qx_gamedata_area {
  double x1, y1, x2, y2;
  double x(double f) const { return x1 + (x2 - x1) * f; }
  double y(double f) const { return y1 + (y2 - y1) * f; }
  double w() const { return x2 - x1; }
  double h() const { return y2 - y1; }
};
// A sky over the area: a vertical gradient from its top edge to the
// fraction `to` of its height, in bands.
void qx_gamedata_sky(qx_gamedata_canvas& c, const qx_gamedata_area& a, double to, qx_gamedata_rgb top,
                     qx_gamedata_rgb low);
// A rounded rectangle between fractions of the area.
void qx_gamedata_block(qx_gamedata_canvas& c, const qx_gamedata_area& a, double fx1, double fy1, double fx2, double fy2,
                       double radius, qx_gamedata_rgb colour);
void qx_gamedata_disc(qx_gamedata_canvas& c, double cx, double cy, double rx, double ry, qx_gamedata_rgb colour);
void qx_gamedata_ring(qx_gamedata_canvas& c, double cx, double cy, double r, double thickness, qx_gamedata_rgb colour);
// A stroke from (x1, y1) to (x2, y2) with round ends.
void qx_gamedata_line(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2, double thickness,
                      qx_gamedata_rgb colour);
void qx_gamedata_polygon(qx_gamedata_canvas& c, const std::vector<double>& xy, qx_gamedata_rgb colour);
// The agency's crest: a four-pointed star centred on (cx, cy), r from the
// centre to each point.
void qx_gamedata_crest(qx_gamedata_canvas& c, double cx, double cy, double r, qx_gamedata_rgb colour);

// A line of UTF-8 text (Latin-1 letters), centred on cx, its top at y, as
// large as size allows within maxwidth; returns the size used.
int32_t qx_gamedata_centredtext(qx_gamedata_canvas& c, const std::string& text, int32_t cx, int32_t y, int32_t size,
                                int32_t maxwidth, qx_gamedata_rgb colour);

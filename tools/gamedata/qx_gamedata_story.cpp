/*
 * Turns a line of text into a picture: a ground, then things placed by name in rectangles, painted
 * in the order written so that later ones lie over earlier ones. readlayout parses the text for
 * the check, the drawing and the two queries about a layout, so they agree on what is valid.
 * drawthing looks a name up in the kThings table of small drawing functions, then among the
 * people, and hands what is left to the level objects. Drawing a faulty layout paints nothing and
 * reports nothing, so qx_gamedata_storycheck is the call that gives the reason. Portraits and two
 * ready scenes reuse the same small functions.
 */
#include "gamedata/qx_gamedata_story.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "gamedata/qx_gamedata_draw.h"
#include "gamedata/qx_gamedata_levels.h"
#include "gamedata/qx_gamedata_people.h"
#include "gamedata/qx_gamedata_where.h"

namespace pal = qx_gamedata_palette;

namespace {

using area = qx_gamedata_area;
// Edges are fractions of the area and may go past 0 and 1, which some drawings use on purpose: the
// museum's lowest step runs from -0.02 to 1.02. An area is therefore a frame of reference here,
// not a limit that cuts the drawing.
constexpr auto& block = qx_gamedata_block;

// The sky colours come in pairs for the gradients in kGrounds, top then bottom, as kDawntop with
// kDawnlow. The dusk pair is also the evening sky of the snowy street, and kDeep the dark of the
// feather's painting, so a change to these shows in more than one picture.
constexpr qx_gamedata_rgb kDeep{10, 14, 34};
constexpr qx_gamedata_rgb kBuilding{30, 36, 58};
constexpr qx_gamedata_rgb kLit{250, 214, 120};
constexpr qx_gamedata_rgb kDaysky{132, 188, 236};
constexpr qx_gamedata_rgb kHaze{226, 236, 244};
constexpr qx_gamedata_rgb kDawntop{70, 62, 120};
constexpr qx_gamedata_rgb kDawnlow{246, 168, 112};
constexpr qx_gamedata_rgb kDusktop{48, 40, 96};
constexpr qx_gamedata_rgb kDusklow{226, 118, 86};
constexpr qx_gamedata_rgb kRainsky{96, 106, 120};
constexpr qx_gamedata_rgb kWood{120, 78, 44};
constexpr qx_gamedata_rgb kDarkwood{78, 50, 30};
constexpr qx_gamedata_rgb kParchment{222, 196, 146};
constexpr qx_gamedata_rgb kLeather{110, 60, 34};
constexpr qx_gamedata_rgb kMetal{150, 156, 168};
constexpr qx_gamedata_rgb kGlass{120, 170, 210};
constexpr qx_gamedata_rgb kRed{176, 44, 52};
constexpr qx_gamedata_rgb kGreen{60, 120, 70};
constexpr qx_gamedata_rgb kBlue{52, 90, 170};
constexpr qx_gamedata_rgb kKhaki{168, 146, 96};
constexpr qx_gamedata_rgb kStone{206, 186, 150};
constexpr qx_gamedata_rgb kSand{226, 196, 132};
constexpr qx_gamedata_rgb kGrass{170, 170, 84};
constexpr qx_gamedata_rgb kLeaf{70, 128, 60};
constexpr qx_gamedata_rgb kBlossom{246, 184, 204};
constexpr qx_gamedata_rgb kOrange{240, 140, 40};

using scatter = qx_gamedata_scatter;

// The player as the phone's camera sees them: a framed inset.
void selfview(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, 12, pal::gold);
  // The dark panel is slightly smaller than the gold block beneath it, and the strip left over is
  // the frame. The person comes last and ends at 0.975, the panel's lower edge, so the bust is cut
  // off by the frame and does not hang over it.
  block(c, a, 0.03, 0.025, 0.97, 0.975, 10, qx_gamedata_mix(pal::night, pal::dusk, 50));
  qx_gamedata_disc(c, a.x(0.8), a.y(0.18), a.w() * 0.08, a.w() * 0.08, pal::cream);
  qx_gamedata_drawperson(c, "agent:pyjamas", qx_gamedata_framing::bust, a.x(0.08), a.y(0.12), a.x(0.92), a.y(0.975));
}

// Kip, the agency's robot: a round head with a screen face, an antenna,
// holding up the pocket device.
void robot(qx_gamedata_canvas& c, const area& a) {
  // The antenna goes first and reaches down to 0.14, while the head starts at 0.12 and covers its
  // foot. Sizes of round parts come from the width alone, so eyes and button stay round, but the
  // body stretches with the area; qx_gamedata_story_robot picks an area of fixed proportions for
  // that reason.
  qx_gamedata_line(c, a.x(0.5), a.y(0.02), a.x(0.5), a.y(0.14), a.w() * 0.03, kMetal);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.03), a.w() * 0.04, a.w() * 0.04, kRed);
  block(c, a, 0.2, 0.12, 0.8, 0.46, a.w() * 0.12, kMetal);
  block(c, a, 0.27, 0.18, 0.73, 0.4, a.w() * 0.08, pal::ink);
  for (double e : {0.39, 0.61}) qx_gamedata_disc(c, a.x(e), a.y(0.27), a.w() * 0.05, a.w() * 0.05, kGlass);
  qx_gamedata_line(c, a.x(0.42), a.y(0.34), a.x(0.58), a.y(0.34), a.w() * 0.02, kGlass);
  block(c, a, 0.15, 0.5, 0.85, 1, a.w() * 0.1, qx_gamedata_mix(kMetal, pal::ink, 20));
  qx_gamedata_disc(c, a.x(0.5), a.y(0.65), a.w() * 0.08, a.w() * 0.08, pal::gold);
}

// ---- Night in town ----

void moon(qx_gamedata_canvas& c, const area& a) {
  // The radii follow width and height separately, so the moon is round only in a square area.
  qx_gamedata_disc(c, a.x(0.5), a.y(0.5), a.w() * 0.5, a.h() * 0.5, pal::cream);
  qx_gamedata_disc(c, a.x(0.35), a.y(0.4), a.w() * 0.1, a.h() * 0.1, qx_gamedata_mix(pal::cream, pal::mist, 25));
  qx_gamedata_disc(c, a.x(0.62), a.y(0.65), a.w() * 0.07, a.h() * 0.07, qx_gamedata_mix(pal::cream, pal::mist, 25));
}

void stars(qx_gamedata_canvas& c, const area& a) {
  // The generator is local and starts from a fixed number, so the pattern does not hang on what
  // was drawn before. Position and size come from three draws in a row; one more draw inside the
  // loop would shift the stars that follow. The radius is in canvas units and does not grow with
  // the area.
  scatter s{7};
  for (int32_t i = 0; i < 70; ++i) {
    const double x = a.x(s.next()), y = a.y(s.next()), r = 1 + 2 * s.next();
    qx_gamedata_disc(c, x, y, r, r, pal::cream);
  }
}

void sun(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_disc(c, a.x(0.5), a.y(0.5), a.w() * 0.5, a.h() * 0.5, qx_gamedata_mix(pal::gold, pal::cream, 40));
}

void cloud(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb white = qx_gamedata_mix(pal::cream, pal::mist, 10);
  qx_gamedata_disc(c, a.x(0.3), a.y(0.6), a.w() * 0.25, a.h() * 0.35, white);
  qx_gamedata_disc(c, a.x(0.55), a.y(0.4), a.w() * 0.28, a.h() * 0.4, white);
  qx_gamedata_disc(c, a.x(0.75), a.y(0.62), a.w() * 0.22, a.h() * 0.32, white);
  // A wide rounded block closes the gaps under the three discs and gives the cloud its flat base.
  block(c, a, 0.1, 0.6, 0.92, 0.95, a.h() * 0.3, white);
}

// Towers of a city at night, some windows lit.
void skyline(qx_gamedata_canvas& c, const area& a) {
  scatter s{11};
  double x = 0;
  // One tower a turn. With draws between 0 and 1 a tower is 0.06 to 0.13 wide and starts 0.05 to
  // 0.65 down from the top, and x moves on by at least 0.065, so the loop ends. The last tower is
  // cut at the right edge by the min.
  while (x < 1) {
    const double w = 0.06 + 0.07 * s.next(), top = 0.05 + 0.6 * s.next();
    block(c, a, x, top, std::min(1.0, x + w), 1, 0, kBuilding);
    // A number is drawn for each window, lit or not, and about three in ten come out lit. The
    // number of draws depends on the tower's size, so changing the window spacing also changes the
    // towers to its right.
    for (double wy = top + 0.04; wy < 0.95; wy += 0.07)
      for (double wx = x + 0.012; wx + 0.012 < std::min(1.0, x + w); wx += 0.025)
        if (s.next() < 0.3) block(c, a, wx, wy, wx + 0.01, wy + 0.03, 0, kLit);
    x += w + 0.005;
  }
}

// A house of the street, its door and one lit window upstairs.
void house(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb wall{84, 72, 88};
  qx_gamedata_polygon(c, {a.x(0), a.y(0.32), a.x(0.5), a.y(0), a.x(1), a.y(0.32)}, qx_gamedata_mix(kDarkwood, pal::ink, 30));
  block(c, a, 0.06, 0.3, 0.94, 1, 0, wall);
  block(c, a, 0.42, 0.68, 0.58, 1, 2, kDarkwood);
  qx_gamedata_disc(c, a.x(0.55), a.y(0.85), a.w() * 0.012, a.w() * 0.012, pal::gold);
  // The test on x picks the lit one: 0.14 is left of the middle and dark, 0.7 is right of it and
  // lit.
  for (double x : {0.14, 0.7}) block(c, a, x, 0.42, x + 0.16, 0.58, 2, x < 0.5 ? kBuilding : kLit);
  for (double x : {0.14, 0.7}) block(c, a, x, 0.7, x + 0.16, 0.86, 2, kBuilding);
}

void streetlamp(qx_gamedata_canvas& c, const area& a) {
  // The glow is painted first, under the post and lamp. Its radius of 0.9 of the width carries it
  // well outside the area, from -0.4 to 1.4 across, so a lamp at a picture's edge has its glow
  // cut.
  qx_gamedata_disc(c, a.x(0.5), a.y(0.08), a.w() * 0.9, a.h() * 0.1, qx_gamedata_mix(kLit, pal::night, 75));
  block(c, a, 0.44, 0.08, 0.56, 1, 2, pal::ink);
  block(c, a, 0.2, 0.02, 0.8, 0.1, 4, kLit);
  block(c, a, 0.3, 0.95, 0.7, 1, 2, pal::ink);
}

void road(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_whereground(c, a.x1, a.y1, a.x2, a.y2, {}, true);
  block(c, a, 0, 0, 1, 0.18, 0, qx_gamedata_mix(kMetal, pal::ink, 60));
  block(c, a, 0, 0.18, 1, 1, 0, qx_gamedata_mix(pal::ink, pal::dusk, 30));
  // A dash takes 0.08 of each 0.16 step, so dashes and gaps are equally long.
  for (double x = 0.04; x < 1; x += 0.16) block(c, a, x, 0.55, x + 0.08, 0.6, 0, qx_gamedata_mix(kLit, pal::ink, 30));
}

// A window of the room at night: the moon and the town outside.
void nightwindow(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, 4, kDarkwood);
  block(c, a, 0.06, 0.06, 0.94, 0.94, 2, pal::night);
  // Height is given as a fifth of the width, the same as the moon's width, so that the area is
  // square and the moon round whatever the window's shape. The crossbars come after moon and town
  // and divide both into panes.
  moon(c, {a.x(0.6), a.y(0.14), a.x(0.8), a.y(0.14) + a.w() * 0.2});
  skyline(c, {a.x(0.06), a.y(0.55), a.x(0.94), a.y(0.94)});
  block(c, a, 0.47, 0.04, 0.53, 0.96, 0, kDarkwood);
  block(c, a, 0.04, 0.47, 0.96, 0.53, 0, kDarkwood);
}

void bed(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 0.06, 1, 3, kDarkwood);
  block(c, a, 0, 0.45, 1, 0.85, 6, kDarkwood);
  // Each piece lies over the one before: blanket over the frame, pillow over the blanket.
  block(c, a, 0.04, 0.32, 0.98, 0.62, 10, {70, 90, 150});
  block(c, a, 0.08, 0.2, 0.3, 0.4, 12, pal::paper);
  for (double x : {0.02, 0.94}) block(c, a, x, 0.8, x + 0.04, 1, 1, kDarkwood);
}

// The video phone standing on its base, its screen lit: with the
// agency's star while it rings, rings of sound around it; with no rings
// once a call is under way, the caller's face laid on its screen.
void phonebody(qx_gamedata_canvas& c, const area& a, double r, bool crest) {
  // r is the caller's shorter side. Corners, crest and button are sized by it, so they stay in
  // proportion in a wide or a tall area, while the case itself follows the area.
  block(c, a, 0.3, 0.05, 0.7, 0.8, r * 0.05, pal::ink);
  block(c, a, 0.34, 0.1, 0.66, 0.66, r * 0.03, kGlass);
  if (crest) qx_gamedata_crest(c, a.x(0.5), a.y(0.38), r * 0.11, pal::gold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.73), r * 0.03, r * 0.03, kMetal);
  block(c, a, 0.22, 0.8, 0.78, 0.9, 6, pal::ink);
}
void videophone(qx_gamedata_canvas& c, const area& a) {
  const double r = std::min(a.w(), a.h());
  // The rings come before the phone, whose body then covers their middle. In an area of 200 by 200
  // the radii are 102, 88 and 74 round a centre 84 below the top, so the largest reaches 18 above
  // the area.
  for (int32_t i = 3; i >= 1; --i) qx_gamedata_ring(c, a.x(0.5), a.y(0.42), r * (0.3 + 0.07 * i), 5, pal::gold);
  phonebody(c, a, r, true);
}
// Leaves the screen, 0.34 to 0.66 across and 0.1 to 0.66 down, as plain glass. A layout puts the
// face there as a thing of its own, and has to name it after the phone or the glass would cover
// it.
void videocall(qx_gamedata_canvas& c, const area& a) { phonebody(c, a, std::min(a.w(), a.h()), false); }

// ---- The documents ----

// An old map: a coast, a dashed way and the cross at its end.
void oldmap(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, 6, qx_gamedata_mix(kParchment, kLeather, 30));
  block(c, a, 0.03, 0.04, 0.97, 0.96, 4, kParchment);
  qx_gamedata_disc(c, a.x(0.3), a.y(0.45), a.w() * 0.2, a.h() * 0.3, qx_gamedata_mix(kParchment, kGreen, 30));
  qx_gamedata_disc(c, a.x(0.7), a.y(0.6), a.w() * 0.16, a.h() * 0.25, qx_gamedata_mix(kParchment, kGreen, 30));
  // Each dash is a short chord of the curve 0.3 + 0.3 sin(6f), half as long as the step. The first
  // runs from 0.15 across and 0.535 down to 0.19 across and 0.573 down.
  for (double f = 0.15; f < 0.78; f += 0.08)
    qx_gamedata_line(c, a.x(f), a.y(0.3 + 0.3 * std::sin(f * 6)), a.x(f + 0.04), a.y(0.3 + 0.3 * std::sin((f + 0.04) * 6)), 3, kRed);
  // The half-length s is taken from the width for both directions, so the arms cross at right
  // angles in an area of any shape.
  const double x = a.x(0.82), y = a.y(0.6), s = a.w() * 0.04;
  qx_gamedata_line(c, x - s, y - s, x + s, y + s, 5, kRed);
  qx_gamedata_line(c, x - s, y + s, x + s, y - s, 5, kRed);
  // The compass rose.
  qx_gamedata_ring(c, a.x(0.14), a.y(0.8), a.w() * 0.06, 2, kLeather);
  qx_gamedata_line(c, a.x(0.14), a.y(0.8) - a.w() * 0.08, a.x(0.14), a.y(0.8) + a.w() * 0.08, 2, kLeather);
}

// A travel diary: a worn leather notebook with a strap, open on a sketch.
void diary(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0.05, 1, 0.95, 8, kLeather);
  block(c, a, 0.05, 0.1, 0.49, 0.9, 3, kParchment);
  block(c, a, 0.51, 0.1, 0.95, 0.9, 3, kParchment);
  for (int32_t i = 0; i < 6; ++i) {
    const double y = 0.2 + 0.1 * i;
    qx_gamedata_line(c, a.x(0.1), a.y(y), a.x(0.44), a.y(y), 2, qx_gamedata_mix(kLeather, kParchment, 40));
  }
  // A sketched temple on the right page.
  qx_gamedata_polygon(c, {a.x(0.58), a.y(0.45), a.x(0.73), a.y(0.25), a.x(0.88), a.y(0.45)}, kLeather);
  for (double x : {0.6, 0.68, 0.76, 0.84}) block(c, a, x, 0.46, x + 0.03, 0.75, 0, kLeather);
  // Painted last, over the inner edges of both pages, so the gap from 0.49 to 0.51 between them
  // does not show as a stripe of cover.
  block(c, a, 0.47, 0, 0.53, 1, 2, qx_gamedata_mix(kLeather, pal::ink, 40));
}

// A photo of the first treasure: a golden idol on a pedestal, in a white
// border.
void treasurephoto(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, 3, pal::paper);
  // The picture stops at 0.8 while the paper goes on to the foot, which leaves a deeper border
  // below for the caption's lines.
  block(c, a, 0.05, 0.06, 0.95, 0.8, 0, qx_gamedata_mix(pal::night, kLeather, 40));
  block(c, a, 0.38, 0.62, 0.62, 0.8, 0, kStone);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.42), a.w() * 0.18, a.h() * 0.2, qx_gamedata_mix(pal::gold, pal::cream, 20));
  qx_gamedata_disc(c, a.x(0.5), a.y(0.42), a.w() * 0.08, a.h() * 0.09, kRed);
  block(c, a, 0.45, 0.5, 0.55, 0.63, 2, pal::gold);
  for (double f : {0.25, 0.4, 0.55}) qx_gamedata_line(c, a.x(0.15), a.y(0.86 + f * 0.05), a.x(0.5 + f), a.y(0.86 + f * 0.05), 2, kMetal);
}

// A plane ticket: a paper slip with a plane, a tear line and a stub.
void ticket(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0.2, 1, 0.8, 8, pal::paper);
  block(c, a, 0, 0.2, 1, 0.34, 8, kBlue);
  for (double y = 0.38; y < 0.78; y += 0.08) qx_gamedata_disc(c, a.x(0.72), a.y(y), 2, 2, kMetal);
  for (double y : {0.46, 0.56, 0.66}) qx_gamedata_line(c, a.x(0.08), a.y(y), a.x(0.4), a.y(y), 3, kMetal);
  // The plane on the stub.
  const double px = a.x(0.86), py = a.y(0.52), s = a.w() * 0.08;
  // The little plane is built round its own centre with one length s for both directions. The two
  // wings are the same triangle mirrored above and below the body's line.
  qx_gamedata_line(c, px - s, py, px + s, py, s * 0.35, kBlue);
  qx_gamedata_polygon(c, {px - s * 0.2, py, px + s * 0.25, py, px - s * 0.4, py - s * 0.9}, kBlue);
  qx_gamedata_polygon(c, {px - s * 0.2, py, px + s * 0.25, py, px - s * 0.4, py + s * 0.9}, kBlue);
}

// A plane seen from the side, climbing.
void plane(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb body = qx_gamedata_mix(pal::cream, kMetal, 30);
  qx_gamedata_polygon(c, {a.x(0.05), a.y(0.62), a.x(0.85), a.y(0.38), a.x(1), a.y(0.4), a.x(0.92), a.y(0.5),
                          a.x(0.1), a.y(0.74)},
                      body);
  qx_gamedata_polygon(c, {a.x(0.05), a.y(0.64), a.x(0.0), a.y(0.3), a.x(0.12), a.y(0.3), a.x(0.2), a.y(0.6)}, kBlue);
  qx_gamedata_polygon(c, {a.x(0.42), a.y(0.55), a.x(0.62), a.y(0.5), a.x(0.4), a.y(0.95), a.x(0.3), a.y(0.95)},
                      qx_gamedata_mix(body, kMetal, 50));
  for (double f = 0.3; f < 0.82; f += 0.08) qx_gamedata_disc(c, a.x(f), a.y(0.6 - (f - 0.05) * 0.3), 3, 3, kBlue);
}

// A travel bag, open, clothes folded in it.
void suitcase(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0.05, 0.0, 0.95, 0.35, 8, qx_gamedata_mix(kLeather, pal::ink, 20));
  block(c, a, 0, 0.3, 1, 1, 10, kLeather);
  block(c, a, 0.06, 0.36, 0.94, 0.6, 6, qx_gamedata_mix(kLeather, pal::ink, 30));
  // The clothes start at 0.34, just above the dark inside at 0.36, so they seem to swell over the
  // rim.
  block(c, a, 0.1, 0.34, 0.45, 0.52, 6, {70, 110, 160});
  block(c, a, 0.5, 0.34, 0.9, 0.5, 6, pal::paper);
  block(c, a, 0.4, 0.7, 0.6, 0.78, 3, pal::gold);
}

// ---- The agency ----

// The world with the treasures' eight marks, a dashed way between them
// leading to the keyhole of the secret.
void secretmap(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_drawlevelobject(c, "worldmap", a.x1, a.y1, a.x2, a.y2);
  // Fractions of the map's area, listed in the order the way passes them. This list is separate
  // from the points marked on the scroll in qx_gamedata_states.cpp, and a change to one does not
  // reach the other.
  constexpr double kMarks[][2] = {{0.2, 0.38}, {0.3, 0.72}, {0.5, 0.3}, {0.55, 0.62},
                                  {0.7, 0.42}, {0.82, 0.36}, {0.77, 0.6}, {0.4, 0.5}};
  // Eight marks need seven lines. Writing the test as i + 1 < size keeps the second index inside
  // the list. The marks come after the lines and cover their ends.
  for (size_t i = 0; i + 1 < std::size(kMarks); ++i)
    qx_gamedata_line(c, a.x(kMarks[i][0]), a.y(kMarks[i][1]), a.x(kMarks[i + 1][0]), a.y(kMarks[i + 1][1]), 2,
                     qx_gamedata_mix(kLeather, kParchment, 30));
  for (const auto& m : kMarks) qx_gamedata_disc(c, a.x(m[0]), a.y(m[1]), a.w() * 0.016, a.w() * 0.016, pal::gold);
}

// A keyhole glowing gold: the secret the treasures lead to.
void keyhole(qx_gamedata_canvas& c, const area& a) {
  // From the largest disc to the smallest, because a larger one painted later would hide the
  // smaller. The share of night falls from 80 to 20 percent, so the glow is brightest near the
  // middle, and the wooden plate then covers the centre.
  for (int32_t i = 4; i >= 1; --i)
    qx_gamedata_disc(c, a.x(0.5), a.y(0.5), a.w() * 0.12 * i, a.h() * 0.12 * i, qx_gamedata_mix(pal::gold, pal::night, 20 * i));
  block(c, a, 0.15, 0.1, 0.85, 0.9, a.w() * 0.1, kDarkwood);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.38), a.w() * 0.12, a.w() * 0.12, pal::ink);
  qx_gamedata_polygon(c, {a.x(0.44), a.y(0.42), a.x(0.56), a.y(0.42), a.x(0.62), a.y(0.75), a.x(0.38), a.y(0.75)}, pal::ink);
}

// A tent of the expedition's camp under a flag.
void tent(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_polygon(c, {a.x(0), a.y(1), a.x(0.5), a.y(0.15), a.x(1), a.y(1)}, kKhaki);
  qx_gamedata_polygon(c, {a.x(0.38), a.y(1), a.x(0.5), a.y(0.4), a.x(0.62), a.y(1)}, qx_gamedata_mix(kKhaki, pal::ink, 45));
  qx_gamedata_line(c, a.x(0.5), a.y(0.15), a.x(0.5), a.y(0), 3, kDarkwood);
  qx_gamedata_polygon(c, {a.x(0.5), a.y(0), a.x(0.66), a.y(0.05), a.x(0.5), a.y(0.1)}, kRed);
}

// Shelves of files and books.
void shelves(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, 3, kDarkwood);
  scatter s{5};
  for (double y : {0.04, 0.36, 0.68}) {
    double x = 0.05;
    // Fills a shelf with books until 0.93. The right edge is held at 0.95, so a last book started
    // just before the limit is still at least 0.02 wide and none sticks out of the case.
    while (x < 0.93) {
      const double w = 0.04 + 0.05 * s.next();
      const qx_gamedata_rgb colours[] = {kRed, kBlue, kGreen, kParchment, kLeather};
      // The remainder keeps the index between 0 and 4 even if the draw comes out as exactly 1,
      // which would otherwise point past the five colours.
      block(c, a, x, y + 0.04 + 0.06 * s.next(), std::min(0.95, x + w), y + 0.3, 1, colours[static_cast<int>(s.next() * 5) % 5]);
      x += w + 0.01;
    }
  }
}

// The pocket device: a small case with its screen and buttons.
void pocketdevice(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, a.w() * 0.15, pal::ink);
  block(c, a, 0.12, 0.1, 0.88, 0.6, a.w() * 0.06, kGlass);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.35), a.w() * 0.14, a.w() * 0.14, pal::gold);
  for (double x : {0.28, 0.5, 0.72}) qx_gamedata_disc(c, x * a.w() + a.x1, a.y(0.78), a.w() * 0.08, a.w() * 0.08, kMetal);
}

// Letters flying out to the player.
void mail(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, 4, pal::paper);
  qx_gamedata_polygon(c, {a.x(0), a.y(0), a.x(0.5), a.y(0.55), a.x(1), a.y(0)}, qx_gamedata_mix(pal::paper, kMetal, 35));
  qx_gamedata_disc(c, a.x(0.5), a.y(0.55), a.w() * 0.08, a.w() * 0.08, kRed);
}

// ---- Places of the journeys ----

void pyramid(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_polygon(c, {a.x(0), a.y(1), a.x(0.5), a.y(0), a.x(1), a.y(1)}, kSand);
  // The shaded face shares the right slope with the whole triangle, and its ridge meets the base
  // at 0.62, so the lit side takes a little over half of the width.
  qx_gamedata_polygon(c, {a.x(0.5), a.y(0), a.x(1), a.y(1), a.x(0.62), a.y(1)}, qx_gamedata_mix(kSand, kLeather, 35));
}

// A tall iron tower on four legs.
void tower(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb iron{86, 72, 66};
  // One outline for both legs. Its inner point at the middle (0.5, 0.5) cuts out the space between
  // them, so the ground behind shows through; a separate arch painted on top would have to know
  // that ground's colour.
  qx_gamedata_polygon(c, {a.x(0.05), a.y(1), a.x(0.45), a.y(0.05), a.x(0.55), a.y(0.05), a.x(0.95), a.y(1),
                          a.x(0.75), a.y(1), a.x(0.5), a.y(0.5), a.x(0.25), a.y(1)},
                      iron);
  block(c, a, 0.22, 0.62, 0.78, 0.66, 0, iron);
  block(c, a, 0.34, 0.36, 0.66, 0.39, 0, iron);
  qx_gamedata_line(c, a.x(0.5), a.y(0.05), a.x(0.5), a.y(0), 3, iron);
}

// Roofs of a city: grey slopes with chimneys.
void roofs(qx_gamedata_canvas& c, const area& a) {
  scatter s{3};
  const qx_gamedata_rgb slate{96, 108, 130}, wall{232, 220, 196};
  // Six houses on a step of 0.2, from -0.05 to 0.95. The first starts before the area and the last
  // ends beyond it, so the row has no open end at either side.
  for (double x = -0.05; x < 1; x += 0.2) {
    const double top = 0.15 + 0.25 * s.next();
    block(c, a, x, top + 0.2, x + 0.19, 1, 0, wall);
    qx_gamedata_polygon(c, {a.x(x), a.y(top + 0.22), a.x(x + 0.04), a.y(top), a.x(x + 0.15), a.y(top), a.x(x + 0.19), a.y(top + 0.22)}, slate);
    block(c, a, x + 0.12, top - 0.1, x + 0.15, top + 0.02, 0, qx_gamedata_mix(kRed, kLeather, 50));
    for (double wx = x + 0.03; wx < x + 0.17; wx += 0.06) block(c, a, wx, top + 0.32, wx + 0.03, top + 0.44, 1, slate);
  }
}

// A museum's front: columns under a pediment, steps, its door open.
void museum(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb marble{236, 230, 216};
  qx_gamedata_polygon(c, {a.x(0.02), a.y(0.28), a.x(0.5), a.y(0.05), a.x(0.98), a.y(0.28)}, marble);
  block(c, a, 0.04, 0.28, 0.96, 0.34, 0, qx_gamedata_mix(marble, kMetal, 30));
  // Six columns, each half as wide as the step of 0.14 that separates them.
  for (double x = 0.1; x < 0.9; x += 0.14) block(c, a, x, 0.34, x + 0.07, 0.86, 2, marble);
  block(c, a, 0.44, 0.5, 0.56, 0.86, 2, qx_gamedata_mix(pal::ink, kDarkwood, 40));
  block(c, a, 0, 0.86, 1, 0.93, 0, qx_gamedata_mix(marble, kMetal, 20));
  block(c, a, -0.02, 0.93, 1.02, 1, 0, qx_gamedata_mix(marble, kMetal, 40));
}

// Domes on towers, twisted in colours.
void domes(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb colours[] = {kRed, kGreen, kBlue, pal::gold, kRed};
  // Colours, positions and heights belong together by index. One more dome needs an entry in each
  // of the three lists and a higher count in the loop.
  const double xs[] = {0.1, 0.3, 0.5, 0.7, 0.88}, tops[] = {0.35, 0.2, 0.05, 0.25, 0.4};
  block(c, a, 0.02, 0.55, 0.98, 1, 0, qx_gamedata_mix(kRed, kLeather, 40));
  for (int32_t i = 0; i < 5; ++i) {
    // The middle tower is wider and the tallest. Its figures: top 0.05, so the tower starts at
    // 0.2, the dome is centred at 0.18, its point is at 0.02, and the spike ends at -0.03, a
    // little above the area.
    const double w = i == 2 ? 0.13 : 0.1;
    block(c, a, xs[i] - w * 0.6, tops[i] + 0.15, xs[i] + w * 0.6, 1, 0, qx_gamedata_mix(kRed, pal::cream, 50));
    qx_gamedata_disc(c, a.x(xs[i]), a.y(tops[i] + 0.13), a.w() * w * 0.75, a.h() * 0.09, colours[i]);
    qx_gamedata_polygon(c, {a.x(xs[i] - w * 0.3), a.y(tops[i] + 0.07), a.x(xs[i]), a.y(tops[i] - 0.03), a.x(xs[i] + w * 0.3), a.y(tops[i] + 0.07)}, colours[i]);
    qx_gamedata_line(c, a.x(xs[i]), a.y(tops[i] - 0.03), a.x(xs[i]), a.y(tops[i] - 0.08), 3, pal::gold);
  }
}

// A station's arched glass hall over the tracks.
void station(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb brick{150, 88, 66};
  block(c, a, 0, 0.25, 1, 1, 0, brick);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.55), a.w() * 0.36, a.h() * 0.4, kGlass);
  // As wide as the disc above it (0.5 - 0.36 = 0.14), with its top at the disc's centre, so the
  // two make one arch with straight sides.
  block(c, a, 0.14, 0.55, 0.86, 1, 0, kGlass);
  for (double x = 0.2; x < 0.85; x += 0.1) qx_gamedata_line(c, a.x(x), a.y(0.3), a.x(x), a.y(1), 2, kMetal);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.12), a.w() * 0.05, a.w() * 0.05, pal::paper);
  qx_gamedata_line(c, a.x(0.5), a.y(0.12), a.x(0.5), a.y(0.07), 2, pal::ink);
  block(c, a, 0.44, 0.05, 0.56, 0.25, 0, brick);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.14), a.w() * 0.04, a.w() * 0.04, pal::paper);
}

void rain(qx_gamedata_canvas& c, const area& a) {
  scatter s{13};
  for (int32_t i = 0; i < 160; ++i) {
    const double x = a.x(s.next()), y = a.y(s.next() * 0.95);
    // Each streak goes 22 down and 6 to the left in canvas units. Neither that slant nor the
    // number of streaks follows the area, so rain looks denser in a small one.
    qx_gamedata_line(c, x, y, x - 6, y + 22, 1.5, qx_gamedata_mix(kGlass, pal::cream, 40));
  }
}

void snowfall(qx_gamedata_canvas& c, const area& a) {
  scatter s{17};
  for (int32_t i = 0; i < 160; ++i) {
    // Flakes have a radius of 2 to 5 in canvas units and are scattered over the whole area, so
    // snow belongs at the end of a layout if it is to fall in front of the things.
    const double r = 2 + 3 * s.next();
    qx_gamedata_disc(c, a.x(s.next()), a.y(s.next()), r, r, pal::paper);
  }
}

// A stall of the market under a striped awning, fruit and cloth.
void marketstall(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb colours[] = {{220, 60, 120}, kOrange, {60, 160, 140}, pal::gold};
  // Six stripes take turns through four colours, so the fifth and sixth repeat the first and
  // second.
  for (int32_t i = 0; i < 6; ++i) block(c, a, i / 6.0, 0, (i + 1) / 6.0, 0.25, 0, colours[i % 4]);
  for (double x : {0.02, 0.94}) block(c, a, x, 0.25, x + 0.04, 1, 0, kDarkwood);
  block(c, a, 0, 0.62, 1, 0.75, 2, kWood);
  scatter s{19};
  for (int32_t i = 0; i < 14; ++i)
    qx_gamedata_disc(c, a.x(0.08 + 0.84 * s.next()), a.y(0.58), a.w() * 0.035, a.w() * 0.035, colours[i % 4]);
  // The position doubles as the choice of colour: 0.12, 0.42 and 0.7 give 1, 4 and 7, and the
  // remainders 1, 0 and 3 pick orange, pink and gold. Moving a cloth can therefore change its
  // colour.
  for (double x : {0.12, 0.42, 0.7}) block(c, a, x, 0.3, x + 0.18, 0.55, 2, colours[static_cast<int>(x * 10) % 4]);
}

// A tree of oranges, round and dark green.
void orangetree(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0.45, 0.55, 0.55, 1, 2, kDarkwood);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.38), a.w() * 0.46, a.h() * 0.36, kLeaf);
  scatter s{23};
  for (int32_t i = 0; i < 12; ++i) {
    // The square root spreads the oranges evenly over the crown. A draw of 0.25 gives half of the
    // full radius, and that inner circle holds just a quarter of the surface; without the root the
    // fruit would crowd in the middle. 6.283 is a full turn in radians.
    const double t = s.next() * 6.283, r = 0.3 * std::sqrt(s.next());
    qx_gamedata_disc(c, a.x(0.5 + r * std::cos(t)), a.y(0.38 + r * 0.8 * std::sin(t)), a.w() * 0.04, a.w() * 0.04, kOrange);
  }
}

// A cherry tree in bloom.
void cherrytree(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_line(c, a.x(0.5), a.y(1), a.x(0.45), a.y(0.45), a.w() * 0.07, kDarkwood);
  qx_gamedata_line(c, a.x(0.46), a.y(0.55), a.x(0.25), a.y(0.3), a.w() * 0.04, kDarkwood);
  qx_gamedata_line(c, a.x(0.47), a.y(0.5), a.x(0.75), a.y(0.28), a.w() * 0.04, kDarkwood);
  scatter s{29};
  // Blossom is laid over the finished branches, so these show through the gaps. Centres from 0.1
  // to 0.9 with a radius of 0.08 keep it between 0.02 and 0.98 across. The last draw lightens each
  // disc by up to 40 percent.
  for (int32_t i = 0; i < 40; ++i)
    qx_gamedata_disc(c, a.x(0.1 + 0.8 * s.next()), a.y(0.05 + 0.4 * s.next()), a.w() * 0.08, a.h() * 0.06,
                     qx_gamedata_mix(kBlossom, pal::paper, static_cast<int32_t>(40 * s.next())));
}

// An open car of the savannah.
void jeep(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb body{110, 120, 70};
  block(c, a, 0, 0.35, 1, 0.78, 8, body);
  block(c, a, 0.25, 0.1, 0.3, 0.38, 0, pal::ink);
  block(c, a, 0.25, 0.1, 0.7, 0.14, 0, pal::ink);
  block(c, a, 0.82, 0.42, 0.98, 0.55, 3, kLit);
  // Wheels come after the body, centred near its lower edge, so their upper halves cover it; the
  // hub then lies on the tyre.
  for (double x : {0.22, 0.78}) {
    qx_gamedata_disc(c, a.x(x), a.y(0.8), a.w() * 0.11, a.w() * 0.11, pal::ink);
    qx_gamedata_disc(c, a.x(x), a.y(0.8), a.w() * 0.045, a.w() * 0.045, kMetal);
  }
}

// Broken walls of an old stone ruin.
void ruin(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb stone = qx_gamedata_mix(kStone, kLeather, 20);
  qx_gamedata_polygon(c, {a.x(0), a.y(1), a.x(0), a.y(0.3), a.x(0.15), a.y(0.2), a.x(0.25), a.y(0.45), a.x(0.3), a.y(1)}, stone);
  qx_gamedata_polygon(c, {a.x(0.55), a.y(1), a.x(0.6), a.y(0.1), a.x(0.8), a.y(0.0), a.x(0.88), a.y(0.35), a.x(1), a.y(0.4), a.x(1), a.y(1)}, stone);
  qx_gamedata_disc(c, a.x(0.72), a.y(0.62), a.w() * 0.08, a.h() * 0.2, qx_gamedata_mix(pal::ink, kLeather, 40));
  // Runs from 0.64 to 0.8, the width of the disc above it, and starts at the disc's centre, so
  // both together read as one arched doorway.
  block(c, a, 0.64, 0.62, 0.8, 1, 0, qx_gamedata_mix(pal::ink, kLeather, 40));
  for (double x : {0.32, 0.44}) block(c, a, x, 0.88, x + 0.1, 1, 3, stone);
}

// A round arena of arches in tiers.
void arena(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb travertine{214, 188, 150};
  qx_gamedata_polygon(c, {a.x(0), a.y(1), a.x(0), a.y(0.1), a.x(0.7), a.y(0), a.x(1), a.y(0.35), a.x(1), a.y(1)}, travertine);
  for (int32_t row = 0; row < 3; ++row)
    for (double x = 0.04; x < 0.95; x += 0.1) {
      // The three tiers start at 0.18, 0.45 and 0.72 of the height. Each opening is a disc for the
      // head with a block under it, starting at the disc's centre.
      const double y = 0.18 + row * 0.27;
      qx_gamedata_disc(c, a.x(x + 0.035), a.y(y + 0.04), a.w() * 0.032, a.h() * 0.05, qx_gamedata_mix(travertine, pal::ink, 55));
      block(c, a, x, y + 0.04, x + 0.07, y + 0.2, 0, qx_gamedata_mix(travertine, pal::ink, 55));
    }
}

// An iron-bound door at the foot of steps going down into the dark.
void cryptdoor(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb stone = qx_gamedata_mix(kStone, pal::ink, 35);
  block(c, a, 0, 0, 1, 1, 0, stone);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.3), a.w() * 0.3, a.h() * 0.2, kDarkwood);
  block(c, a, 0.2, 0.3, 0.8, 0.85, 0, kDarkwood);
  for (double y : {0.35, 0.55, 0.75}) block(c, a, 0.2, y, 0.8, y + 0.03, 0, pal::ink);
  qx_gamedata_ring(c, a.x(0.65), a.y(0.6), a.w() * 0.04, 3, pal::gold);
  // Each step lies 0.05 lower and reaches 0.05 further out on both sides than the last, from 0.1
  // to 0.9 down to the full width at the foot, so the stairs widen toward the viewer.
  for (int32_t i = 0; i < 3; ++i) block(c, a, 0.1 - i * 0.05, 0.85 + i * 0.05, 0.9 + i * 0.05, 0.9 + i * 0.05, 0, qx_gamedata_mix(stone, pal::cream, 25));
}

// A cliff of rock under a temple.
void cliff(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb rock{112, 100, 96};
  qx_gamedata_polygon(c, {a.x(0), a.y(1), a.x(0.1), a.y(0.1), a.x(0.5), a.y(0), a.x(0.8), a.y(0.15), a.x(1), a.y(1)}, rock);
  qx_gamedata_line(c, a.x(0.3), a.y(0.2), a.x(0.25), a.y(0.7), 3, qx_gamedata_mix(rock, pal::ink, 40));
  qx_gamedata_line(c, a.x(0.65), a.y(0.25), a.x(0.72), a.y(0.8), 3, qx_gamedata_mix(rock, pal::ink, 40));
}

// A path of fitted stones going up and away.
void stonepath(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_whereground(c, a.x1, a.y1, a.x2, a.y2, {}, true);
  const qx_gamedata_rgb stone{170, 160, 140};
  for (int32_t i = 0; i < 8; ++i) {
    // t runs from 0 at the viewer to 0.875 far off. The stone i = 4 has t = 0.5: width 0.3, lower
    // edge at 0.55, centre moved by the sine to about 0.64. Stones are 0.1 high on a step of
    // 0.1125, which leaves a narrow joint between them.
    const double t = i / 8.0, w = 0.5 - 0.4 * t, y = 1 - t * 0.9, cx = 0.5 + 0.15 * std::sin(t * 4);
    block(c, a, cx - w / 2, y - 0.1, cx + w / 2, y, 4, i % 2 ? stone : qx_gamedata_mix(stone, pal::ink, 15));
  }
}

// A building of glass at dusk, the agency's, its top floor lit.
void headquarters(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0.1, 0, 0.9, 1, 4, kBuilding);
  for (double y = 0.06; y < 0.95; y += 0.09)
    for (double x = 0.16; x < 0.84; x += 0.1) block(c, a, x, y, x + 0.06, y + 0.05, 1, y < 0.12 ? kLit : qx_gamedata_mix(kGlass, kBuilding, 50));
  block(c, a, 0.42, 0.86, 0.58, 1, 2, kLit);
}

// ---- New York ----

// A yellow taxi seen from the side.
void taxi(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb yellow{240, 196, 40};
  block(c, a, 0.22, 0.1, 0.72, 0.45, a.h() * 0.15, yellow);
  block(c, a, 0.28, 0.16, 0.46, 0.4, 3, kGlass);
  block(c, a, 0.5, 0.16, 0.66, 0.4, 3, kGlass);
  // The lower body comes after the cab and covers its rounded foot, which reaches down to 0.45, so
  // the two join in a straight line.
  block(c, a, 0, 0.38, 1, 0.78, a.h() * 0.12, yellow);
  block(c, a, 0.4, 0.02, 0.54, 0.1, 2, pal::ink);
  for (double x = 0.05; x < 0.95; x += 0.1) block(c, a, x, 0.52, x + 0.05, 0.58, 0, pal::ink);
  for (double x : {0.2, 0.8}) {
    qx_gamedata_disc(c, a.x(x), a.y(0.8), a.w() * 0.09, a.w() * 0.09, pal::ink);
    qx_gamedata_disc(c, a.x(x), a.y(0.8), a.w() * 0.04, a.w() * 0.04, kMetal);
  }
}

// An old brick building of several floors, its tall windows.
void brickbuilding(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb brick{156, 74, 54};
  block(c, a, 0, 0.04, 1, 1, 0, brick);
  block(c, a, -0.02, 0, 1.02, 0.06, 0, qx_gamedata_mix(brick, pal::ink, 40));
  // Four rows of six windows. The lowest row ends at 0.78, below the top of the door at 0.74, so
  // the door is painted afterwards and lies over the windows beside the middle.
  for (double y = 0.12; y < 0.7; y += 0.18)
    for (double x = 0.07; x < 0.9; x += 0.16) block(c, a, x, y, x + 0.08, y + 0.12, 2, kGlass);
  block(c, a, 0.42, 0.74, 0.58, 1, 3, kDarkwood);
}

// A river running across, its small waves.
void river(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb water{60, 110, 160};
  block(c, a, 0, 0, 1, 1, 0, water);
  scatter s{31};
  // Waves keep to 0.1 to 0.9 of the height, which leaves both banks plain.
  for (int32_t i = 0; i < 30; ++i) {
    const double x = s.next(), y = 0.1 + 0.8 * s.next();
    qx_gamedata_line(c, a.x(x), a.y(y), a.x(x + 0.04), a.y(y), 2, qx_gamedata_mix(water, pal::cream, 45));
  }
}

// A vault's round steel door, its bolts and its wheel, scratched by
// someone who tried to force it.
void vault(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, 6, qx_gamedata_mix(kMetal, pal::ink, 40));
  qx_gamedata_disc(c, a.x(0.5), a.y(0.5), a.w() * 0.44, a.h() * 0.44, kMetal);
  qx_gamedata_ring(c, a.x(0.5), a.y(0.5), a.w() * 0.4, 4, qx_gamedata_mix(kMetal, pal::ink, 40));
  for (int32_t i = 0; i < 8; ++i) {
    // An eighth of a turn in radians, so the eight bolts are spread evenly round the door, between
    // the wheel at 0.14 and the groove at 0.4.
    const double t = i * 0.785;
    qx_gamedata_disc(c, a.x(0.5 + 0.36 * std::cos(t)), a.y(0.5 + 0.36 * std::sin(t)), a.w() * 0.025, a.w() * 0.025, pal::ink);
  }
  qx_gamedata_ring(c, a.x(0.5), a.y(0.5), a.w() * 0.14, 6, pal::ink);
  for (int32_t i = 0; i < 3; ++i) {
    // A sixth of a turn. Each line runs right across the wheel, from one side to the other, so
    // three lines make six spokes.
    const double t = i * 1.047;
    qx_gamedata_line(c, a.x(0.5 - 0.14 * std::cos(t)), a.y(0.5 - 0.14 * std::sin(t)), a.x(0.5 + 0.14 * std::cos(t)),
                     a.y(0.5 + 0.14 * std::sin(t)), 5, pal::ink);
  }
  for (double d : {0.0, 0.05, 0.1}) qx_gamedata_line(c, a.x(0.2 + d), a.y(0.25), a.x(0.32 + d), a.y(0.4), 2, pal::paper);
}

// ---- Frames and grounds under the things ----

// A video picture's gold frame on a dark panel, for a face seen on a call.
void portraitframe(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, 14, pal::gold);
  // The test function accepts each point, so the panel is a plain rectangle with square corners.
  // The gold edge is 6 canvas units wide whatever the size, so the area has to be more than 12
  // both ways for a panel to be left.
  qx_gamedata_fill(c, a.x1 + 6, a.y1 + 6, a.x2 - 6, a.y2 - 6, pal::panel, [](double, double) { return true; });
  block(c, {a.x1 + 6, a.y1 + 6, a.x2 - 6, a.y2 - 6}, 0, 0.55, 1, 1, 10, qx_gamedata_mix(pal::panel, pal::mist, 30));
}

// A painting of the night on a long sheet: a ray of light falls from high
// above, and far down in it a feather glitters (the legend a scroll tells,
// the light a cave's explorer follows).
void featherlight(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, a.w() * 0.04, qx_gamedata_mix(kDeep, pal::night, 50));
  // The ray widens as it falls, its light thinning in bands.
  const int32_t bands = 16;
  // Each band starts where the one above ended, so there are no seams. The half-width grows from
  // 0.05 to 0.35, and the share of the dark sheet in the colour from 15 percent to 61 in the last
  // band, the division being in whole numbers.
  for (int32_t i = 0; i < bands; ++i) {
    const double t0 = static_cast<double>(i) / bands, t1 = static_cast<double>(i + 1) / bands;
    const double h0 = 0.05 + 0.3 * t0, h1 = 0.05 + 0.3 * t1;
    qx_gamedata_polygon(c, {a.x(0.5 - h0), a.y(t0 * 0.9), a.x(0.5 + h0), a.y(t0 * 0.9), a.x(0.5 + h1), a.y(t1 * 0.9),
                            a.x(0.5 - h1), a.y(t1 * 0.9)},
                        qx_gamedata_mix(kLit, qx_gamedata_mix(kDeep, pal::night, 50), 15 + 50 * i / bands));
  }
  // Motes of dust shining in it.
  scatter s{11};
  for (int32_t i = 0; i < 40; ++i) {
    // The spread grows with depth, but more slowly than the ray: at t = 0.85 a mote is at most
    // 0.26 from the middle, where the ray reaches about 0.33, so the dust stays in the light.
    const double t = s.next() * 0.85, x = 0.5 + (s.next() - 0.5) * (0.1 + 0.5 * t);
    qx_gamedata_disc(c, a.x(x), a.y(t), 2 + 2 * s.next(), 2 + 2 * s.next(), pal::cream);
  }
  // The feather at the foot of the ray: a vane along a curved quill, and a
  // glint on it.
  const double fx = a.x(0.5), fy = a.y(0.9), fs = std::min(a.w() * 0.3, a.h() * 0.08);
  qx_gamedata_fill(c, fx - fs, fy - fs, fx + fs, fy + fs, pal::gold, [=](double x, double y) {
    // t is the way down the vane, 0 at its top and 1 at its foot; points beyond are refused. The
    // middle line drifts left with the square of t, which bends it, and the sine makes the vane
    // zero wide at both ends. Halfway down, the middle lies 0.1 fs right of centre and the vane
    // reaches 0.32 fs to each side.
    const double t = (y - (fy - fs * 0.9)) / (fs * 1.8);
    if (t < 0 || t > 1) return false;
    const double mid = fx + fs * 0.25 - t * t * fs * 0.6, half = std::sin(t * M_PI) * fs * 0.32;
    return std::abs(x - mid) <= half;
  });
  // A little longer than the vane at both ends, so the quill shows beyond it. The lower limit of 2
  // keeps it visible when the feather is small.
  qx_gamedata_line(c, fx + fs * 0.25, fy - fs * 0.95, fx - fs * 0.4, fy + fs * 0.95, std::max(2.0, fs * 0.05), kDarkwood);
  qx_gamedata_disc(c, fx + fs * 0.05, fy - fs * 0.3, fs * 0.08, fs * 0.08, pal::cream);
}

// The grounds people stand on.
void groundfill(qx_gamedata_canvas& c, const area& a, qx_gamedata_rgb colour) {
  // Paints the area and passes the same colour on to qx_gamedata_whereground; the road and the
  // stone path pass an empty colour and true instead. The grounds below differ by colour alone and
  // exist as separate functions because kThings needs one of the plain drawing signature for each
  // name.
  block(c, a, 0, 0, 1, 1, 0, colour);
  qx_gamedata_whereground(c, a.x1, a.y1, a.x2, a.y2, colour);
}
void sand(qx_gamedata_canvas& c, const area& a) { groundfill(c, a, kSand); }
void grass(qx_gamedata_canvas& c, const area& a) { groundfill(c, a, kGrass); }
void snowfield(qx_gamedata_canvas& c, const area& a) { groundfill(c, a, pal::paper); }

// A wooden table top seen from above, its boards.
void tabletop(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, 0, kWood);
  for (double y = 0.2; y < 1; y += 0.2) block(c, a, 0, y, 1, y + 0.006, 0, kDarkwood);
}

// ---- The things, by name ----

// How a thing stands (qx_gamedata_where.h).
constexpr qx_gamedata_footing kBears = qx_gamedata_footing::bears, kShelf = qx_gamedata_footing::shelf,
                              kFixed = qx_gamedata_footing::fixed, kPlace = qx_gamedata_footing::place;

// One entry of the table below: the name a layout uses, the function that paints it, and how it
// stands. An entry that gives no footing gets stands, so a thing that floats, hangs or fills a
// ground has to say so.
struct thing {
  const char* name;
  void (*draw)(qx_gamedata_canvas&, const area&);
  qx_gamedata_footing footing = qx_gamedata_footing::stands;
};

// To add a thing, write its function above and enter it here; parsing, checking, drawing and the
// list of names pick it up from this table. The name need not be the function's, as bedside, drawn
// by bed, shows. Names should be unique: the search stops at the first match, and a name here is
// drawn in preference to a person or level object of the same name.
const thing kThings[] = {
    {"selfview", selfview, kFixed},
    {"robot", robot},
    {"moon", moon, kFixed},
    {"stars", stars, kFixed},
    {"sun", sun, kFixed},
    {"cloud", cloud, kFixed},
    {"skyline", skyline, kPlace},
    {"house", house},
    {"streetlamp", streetlamp},
    {"road", road, kPlace},
    {"nightwindow", nightwindow, kFixed},
    {"bedside", bed, kBears},
    {"videophone", videophone},
    {"videocall", videocall, kFixed},
    {"oldmap", oldmap, kFixed},
    {"diary", diary, kFixed},
    {"treasurephoto", treasurephoto, kFixed},
    {"ticket", ticket, kFixed},
    {"plane", plane, kFixed},
    {"suitcase", suitcase, kBears},
    {"secretmap", secretmap, kFixed},
    {"keyhole", keyhole, kFixed},
    {"tent", tent},
    {"shelves", shelves, kShelf},
    {"pocketdevice", pocketdevice, kFixed},
    {"mail", mail, kFixed},
    {"pyramid", pyramid},
    {"tower", tower},
    {"roofs", roofs, kPlace},
    {"museum", museum},
    {"domes", domes, kPlace},
    {"station", station},
    {"rain", rain, kFixed},
    {"snowfall", snowfall, kFixed},
    {"marketstall", marketstall, kBears},
    {"orangetree", orangetree},
    {"cherrytree", cherrytree},
    {"jeep", jeep},
    {"ruin", ruin},
    {"arena", arena},
    {"cryptdoor", cryptdoor, kFixed},
    {"cliff", cliff, kBears},
    {"stonepath", stonepath, kPlace},
    {"headquarters", headquarters},
    {"portraitframe", portraitframe, kFixed},
    {"taxi", taxi},
    {"brickbuilding", brickbuilding},
    {"river", river, kPlace},
    {"vault", vault, kFixed},
    {"sand", sand, kPlace},
    {"grass", grass, kPlace},
    {"snowfield", snowfield, kPlace},
    {"tabletop", tabletop, kPlace},
    {"featherlight", featherlight, kFixed},
};

// Goes through the table in order and compares whole names, upper and lower case apart. The
// pointer leads into the constant table, so it stays good for the whole run; null means the name
// is not in the table, which callers also use to tell a person from a thing.
const thing* findthing(const std::string& name) {
  for (const thing& t : kThings)
    if (name == t.name) return &t;
  return nullptr;
}

// True for the table's things and for people, the two kinds drawn in this file's own way. Level
// objects are left out, and drawthing relies on that to send them on.
bool isnamed(const std::string& name) { return findthing(name) || qx_gamedata_isperson(name); }

void drawthing(qx_gamedata_canvas& c, const std::string& name, const area& a) {
  // Leaves before the record below is made, so a level object goes straight to its own drawing
  // function. A name known nowhere takes this way too; qx_gamedata_storyplaceable is the test for
  // that beforehand.
  if (!isnamed(name)) return qx_gamedata_drawlevelobject(c, name, a.x1, a.y1, a.x2, a.y2);
  // People keep their own record of where they stand (qx_gamedata_whereperson).
  const thing* t = findthing(name);
  // Kept as a named variable so that it lives until the function returns and the drawing happens
  // within its lifetime. A person has no entry in the table, hence the null test and the fixed
  // footing.
  const qx_gamedata_wherething drawn(c, name, t ? t->footing : kFixed);
  if (t) t->draw(c, a);
  else qx_gamedata_drawperson(c, name, qx_gamedata_framing::bust, a.x1, a.y1, a.x2, a.y2);
}

struct ground {
  const char* name;
  qx_gamedata_rgb top, bottom;
};
// The grounds painted as a gradient, by name. none and hall are not here because they need no
// colours, and readlayout accepts them by name.
constexpr ground kGrounds[] = {
    {"night", kDeep, pal::night}, {"dawn", kDawntop, kDawnlow},   {"day", kDaysky, kHaze},
    {"dusk", kDusktop, kDusklow}, {"rain", kRainsky, {150, 156, 164}}, {"room", {40, 44, 70}, {24, 26, 44}},
    {"office", {210, 196, 170}, {170, 150, 124}},
};

// One THING@X1,Y1,X2,Y2 of a layout.
struct placed {
  std::string name;
  area where;
};

// The layout's ground and things; empty ground when it cannot be read.
std::string readlayout(const std::string& shape, std::string* groundname, std::vector<placed>* things) {
  // Words are split at white space, and the first is the ground. Reading it fails for an empty or
  // blank text, which gives the usage message. A ground with nothing after it is a valid layout
  // without things.
  std::istringstream in(shape);
  if (!(in >> *groundname)) return "story needs shape=\"GROUND THING@X1,Y1,X2,Y2 ...\"";
  // hall: the wall and floor a level's scenes stand on.
  bool known = *groundname == "none" || *groundname == "hall";
  for (const ground& g : kGrounds) known = known || *groundname == g.name;
  if (!known) return "unknown ground " + *groundname;
  // Stops at the first fault and returns its message. Things read before it are already in the
  // list by then, so a caller must look at the returned text before using the list.
  for (std::string w; in >> w;) {
    placed p{};
    if (const std::string fault = qx_gamedata_readplaced(w, &p.name, &p.where); !fault.empty()) return fault;
    // Asked before the general test so that a person with a fault gets the message about people,
    // and not just that the thing is unknown.
    if (qx_gamedata_isperson(p.name) && !qx_gamedata_personcheck(p.name).empty())
      return qx_gamedata_personcheck(p.name);
    if (!qx_gamedata_storyplaceable(p.name)) return "unknown thing " + p.name;
    things->push_back(p);
  }
  return "";
}

}  // namespace

bool qx_gamedata_isstoryrole(const std::string& role) { return role == "story"; }

std::string qx_gamedata_storycheck(const qx_gamedata_art& art) {
  std::string groundname;
  std::vector<placed> things;
  const std::string fault = readlayout(art.shape, &groundname, &things);
  if (!fault.empty()) return fault;
  // Refuses both mismatches: a picture with alpha on any painted ground, and ground none in a
  // picture without alpha. none with alpha, or day without, passes.
  if ((groundname == "none") != art.alpha) return "a story picture with alpha has ground none, and only it";
  // Refuses a thing only when it lies wholly outside; one cut by the edge is allowed. In a picture
  // 800 wide, a thing from -50 to 10 passes, and one from 800 to 900 does not, since it would
  // merely touch the edge.
  for (const placed& p : things)
    if (p.where.x2 <= 0 || p.where.y2 <= 0 || p.where.x1 >= art.w || p.where.y1 >= art.h)
      return "the thing " + p.name + " lies outside the picture";
  return "";
}

void qx_gamedata_drawstory(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  std::string groundname;
  std::vector<placed> things;
  // Returns before the first stroke, so a faulty layout leaves the canvas as it was.
  if (!readlayout(art.shape, &groundname, &things).empty()) return;
  // No entry matches none or hall: the first keeps the canvas's own background, the second gets
  // its room on the next line.
  for (const ground& g : kGrounds)
    if (groundname == g.name) qx_gamedata_gradient(c, g.top, g.bottom);
  if (groundname == "hall") qx_gamedata_drawroom(c);
  for (const placed& p : things) drawthing(c, p.name, p.where);
}

std::vector<std::string> qx_gamedata_storythings(const qx_gamedata_art& art) {
  std::string groundname;
  std::vector<placed> things;
  std::vector<std::string> names;
  // Names come in layout order, and a thing placed twice is listed twice. An unreadable layout
  // gives an empty list, the same as a ground without things.
  if (readlayout(art.shape, &groundname, &things).empty())
    for (const placed& p : things) names.push_back(p.name);
  return names;
}

bool qx_gamedata_storyhall(const qx_gamedata_art& art) {
  std::string groundname;
  std::vector<placed> things;
  // The whole layout has to be readable, not just its first word, so a hall with a faulty thing in
  // it answers false.
  return readlayout(art.shape, &groundname, &things).empty() && groundname == "hall";
}

std::vector<std::string> qx_gamedata_storynames() {
  std::vector<std::string> names;
  // Only the table's own things; people and level objects can be placed as well but are not in
  // this list.
  for (const thing& t : kThings) names.push_back(t.name);
  return names;
}

std::string qx_gamedata_readplaced(const std::string& word, std::string* name, qx_gamedata_area* where) {
  // Splits at the first @. If there is none, the whole word becomes the name before the fault is
  // returned, so the name is written either way, but the rectangle only on success.
  const size_t at = word.find('@');
  *name = word.substr(0, at);
  if (at == std::string::npos) return "a thing is placed as THING@X1,Y1,X2,Y2: " + word;
  double v[4];
  char comma[3];
  std::istringstream nums(word.substr(at + 1));
  // Wants four numbers with commas between and nothing after the last. Right must be greater than
  // left and bottom greater than top, so the area has a size and its width and height can be
  // divided by. moon@10,20,50,60 is read; moon@50,20,10,60 is refused because 10 is not beyond 50,
  // and 60x at the end because of the letter.
  if (!(nums >> v[0] >> comma[0] >> v[1] >> comma[1] >> v[2] >> comma[2] >> v[3]) || comma[0] != ',' ||
      comma[1] != ',' || comma[2] != ',' || v[2] <= v[0] || v[3] <= v[1] || !(nums >> std::ws).eof())
    return "a thing's rectangle is X1,Y1,X2,Y2, from top left to bottom right: " + word;
  *where = {v[0], v[1], v[2], v[3]};
  return "";
}

bool qx_gamedata_storyplaceable(const std::string& name) {
  // An empty answer from the level objects' check means the name is known there, so the result is
  // true for each of the three kinds drawthing can paint.
  return isnamed(name) || qx_gamedata_levelobjectcheck(name).empty();
}

void qx_gamedata_drawstoryplaced(qx_gamedata_canvas& c, const std::string& name, double x1, double y1, double x2,
                                 double y2) {
  drawthing(c, name, {x1, y1, x2, y2});
}

std::string qx_gamedata_portraitcheck(const std::string& kind, const std::string& show) {
  // The robot is a thing of the table and not a person, so it is let through before the person
  // tests, and the shown name is not compared.
  if (kind == "robot") return "";
  if (kind.empty()) return "a portrait names its person: shape=";
  // A colon is refused even where the name would do for a placed person, such as agent:pyjamas in
  // selfview.
  if (kind.find(':') != std::string::npos || !qx_gamedata_personcheck(kind).empty())
    return "unknown person " + kind + " for a portrait";
  const std::string name = qx_gamedata_personname(kind);
  // The comparison is exact, so a difference in case or spacing counts as another name.
  if (name != show) return "the portrait of " + kind + " shows \"" + show + "\", not the name \"" + name + "\"";
  return "";
}

void qx_gamedata_drawportrait(qx_gamedata_canvas& c, const std::string& kind, double x1, double y1, double x2,
                              double y2) {
  // Any other kind paints nothing and gives no message, which also keeps the table's remaining
  // things and the level objects out of portraits.
  if (kind == "robot" || qx_gamedata_isperson(kind)) drawthing(c, kind, {x1, y1, x2, y2});
}

void qx_gamedata_story_snowystreet(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  // The evening sky, a row at a time from the deep blue overhead to the
  // last light low down.
  const qx_gamedata_rgb high = kDusktop, low = qx_gamedata_mix(kDusktop, kDusklow, 55);
  // A strip one unit high for each row. Halfway down a sky 400 high, 100 * 200 / 400 = 50 percent
  // of the low colour. With no height the loop does not run, so the division by it is not reached.
  for (double y = y1; y < y2; ++y) {
    const int32_t percent = static_cast<int32_t>(100 * (y - y1) / a.h());
    qx_gamedata_roundrect(c, x1, y, x2, y + 1, 0, qx_gamedata_mix(high, low, percent));
  }
  // Painted before the houses, which end at 0.47 on the left and begin at 0.68 on the right, so
  // they cut off the sides of the domes and leave the middle in view.
  domes(c, {a.x(0.4), a.y(0.2), a.x(0.74), a.y(0.62)});
  block(c, a, 0.36, 0.6, 0.78, 0.92, 0, qx_gamedata_mix(pal::paper, kMetal, 25));
  // Two houses' fronts, one each side, their roofs and sills white.
  const qx_gamedata_rgb snow = pal::paper, ochre{204, 164, 96}, rose{184, 118, 112};
  // Edges as fractions of the picture; eave is where the roof meets the wall, and windows holds
  // the left edge of each window. The outer walls go past the picture at -0.02 and 1.02, so no gap
  // shows at its sides.
  struct front {
    double left, right, eave;
    qx_gamedata_rgb wall;
    std::vector<double> windows;
  };
  const front fronts[] = {{-0.02, 0.47, 0.22, ochre, {0.05, 0.19, 0.33}}, {0.68, 1.02, 0.18, rose, {0.72, 0.86}}};
  for (const front& f : fronts) {
    qx_gamedata_polygon(c, {a.x(f.left - 0.02), a.y(f.eave), a.x(f.left + 0.06), a.y(f.eave - 0.09),
                            a.x(f.right - 0.06), a.y(f.eave - 0.09), a.x(f.right + 0.02), a.y(f.eave)},
                        qx_gamedata_mix(kDarkwood, pal::ink, 30));
    qx_gamedata_polygon(c, {a.x(f.left), a.y(f.eave - 0.085), a.x(f.left + 0.065), a.y(f.eave - 0.1),
                            a.x(f.right - 0.065), a.y(f.eave - 0.1), a.x(f.right), a.y(f.eave - 0.085)},
                        snow);
    block(c, a, f.left, f.eave, f.right, 0.92, 0, f.wall);
    block(c, a, f.left, f.eave, f.right, f.eave + 0.015, 0, qx_gamedata_mix(f.wall, pal::ink, 30));
    for (size_t i = 0; i < f.windows.size(); ++i) {
      const double x = f.windows[i];
      // Even windows are lit and odd ones dark: lit, dark, lit on the left house and lit, dark on
      // the right. The snowy sill starts at the window's lower edge and is 0.008 wider at each
      // side.
      block(c, a, x, f.eave + 0.05, x + 0.09, f.eave + 0.15, 2, i % 2 ? kBuilding : kLit);
      block(c, a, x - 0.008, f.eave + 0.15, x + 0.098, f.eave + 0.165, 2, snow);
    }
  }
  // The pavement under its snow, banked against the houses.
  block(c, a, 0, 0.9, 1, 1, 0, snow);
  // Only the strip from 0.9 down is given as ground, not the whole picture.
  qx_gamedata_whereground(c, a.x1, a.y(0.9), a.x2, a.y2, {}, true);
  block(c, a, 0, 0.9, 1, 0.915, 0, qx_gamedata_mix(snow, kMetal, 30));
  // Comes after the pavement so that its foot, at 0.92, stands on the snow. The snowfall goes last
  // to lie in front of houses and lamp alike.
  streetlamp(c, {a.x(0.69), a.y(0.3), a.x(0.75), a.y(0.92)});
  snowfall(c, a);
}

void qx_gamedata_story_robot(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  // Standing in a scene, the robot keeps its build whatever the zone's.
  const double h = std::min(y2 - y1, (x2 - x1) / 0.65), w = h * 0.65, cx = (x1 + x2) / 2;
  robot(c, {cx - w / 2, y2 - h, cx + w / 2, y2});
}

// Drawings of the amulet, dark-maze and climbing minigames (see
// qx_gamedata_trials.h).
#include "qx_gamedata_trials.h"

#include <algorithm>
#include <cmath>

#include "qx_gamedata_people.h"

namespace pal = qx_gamedata_palette;

namespace {

// What one role accepts and how it is drawn. Both qx_gamedata_trialcheck and qx_gamedata_drawtrial
// read these rows.
struct trialrole {
  const char* name;
  bool surround;
  const char* shapes;  // the shapes it takes, ' ' between; empty for none
  const char* pose = nullptr;  // a person of the table (shape=KEY) in this pose
};
// A role without a pose needs a row here and a branch in qx_gamedata_drawtrial: with the row alone
// it passes the check and draws nothing. The two rows with a pose leave the shapes empty because
// their shape= is tested against the table of persons instead.
constexpr trialrole kTrialRoles[] = {
    {"amuletrelief", false, ""},  {"amuletbrush", true, ""},  {"climbwall", false, ""},
    {"climbhold", true, ""},      {"climber", true, "", "climbing"},      {"climbrock", true, ""},
    {"climbwarning", true, ""},   {"darkwalker", true, "", "lamp"},   {"darkgoal", true, ""},
    {"darkbridge", true, "vertical horizontal"},              {"darkmarker", true, "up down left right"},
    {"darktimer", true, "frame bar"},
};

// Null for a role not in the table, so callers test the result before reading it. The pointer is
// into the constant table and stays valid.
const trialrole* findtrial(const std::string& role) {
  for (const trialrole& r : kTrialRoles)
    if (role == r.name) return &r;
  return nullptr;
}

// Both the list and the shape get a space on either side, so part of a word does not match: " up "
// is found in " up down left right ", " own " is not. An empty list accepts only an empty shape.
bool trialshapeknown(const trialrole& r, const std::string& shape) {
  const std::string list = std::string(" ") + r.shapes + " ";
  if (std::string(r.shapes).empty()) return shape.empty();
  return !shape.empty() && list.find(" " + shape + " ") != std::string::npos;
}

const qx_gamedata_rgb kStone{128, 104, 78};
const qx_gamedata_rgb kRock{96, 90, 86};

// Replaces the canvas it is given by a new one of the same size, so anything drawn before is lost.
void drawrelief(qx_gamedata_canvas& c) {
  // Warm stone; gold rings around points on a 90-pixel lattice.
  c = qx_gamedata_newcanvas(c.w, c.h, qx_gamedata_mix(kStone, pal::ink, 30), true);
  for (int32_t y = 0; y < c.h; ++y)
    for (int32_t x = 0; x < c.w; ++x) {
      // Offsets from the middle of the pixel's own 90 x 90 cell. The distance repeats every 14
      // pixels, gold for the first 8: a disc up to 8, then rings from 14 to 22, 28 to 36 and so
      // on, the outer ones cut where the cell ends.
      const double dx = (x % 90) - 45.0, dy = (y % 90) - 45.0;
      if (std::fmod(std::hypot(dx, dy), 14.0) < 8.0) qx_gamedata_blend(c, x, y, pal::gold, 255);
    }
}

// Writes the pixels directly instead of blending: every pixel becomes white and only the alpha
// varies.
void drawbrush(qx_gamedata_canvas& c) {
  const double cx = c.w / 2.0, cy = c.h / 2.0, r = std::min(c.w, c.h) / 2.0;
  for (int32_t y = 0; y < c.h; ++y)
    for (int32_t x = 0; x < c.w; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
      // Full cover up to half the radius, then a straight fall to 0 at the rim: d = 0.5 gives 1, d
      // = 0.75 gives 0.5 (alpha 128), and the corners beyond d = 1 are clamped to 0.
      const double cover = std::clamp((1.0 - d) / 0.5, 0.0, 1.0);
      const size_t i = static_cast<size_t>(y) * c.w + x;
      c.rgb[i * 3] = c.rgb[i * 3 + 1] = c.rgb[i * 3 + 2] = 255;
      c.alpha[i] = static_cast<uint8_t>(std::lround(255 * cover));
    }
}

void drawwall(qx_gamedata_canvas& c) {
  // Rock getting lighter toward the top, with slanted cracks.
  qx_gamedata_gradient(c, qx_gamedata_mix(kRock, pal::cream, 25), qx_gamedata_mix(kRock, pal::ink, 35));
  const qx_gamedata_rgb crack = qx_gamedata_mix(kRock, pal::ink, 60);
  // The cracks rise to the right, so one that starts below the bottom edge can still reach into
  // the picture; the loop therefore runs on past c.h.
  for (int32_t k = 0; k * 110 < c.h + c.w; ++k) {
    const double y0 = k * 110.0;
    qx_gamedata_line(c, 0, y0, c.w * 0.3, y0 - 40, 3, crack);
    qx_gamedata_line(c, c.w * 0.55, y0 + 30, c.w * 0.9, y0 - 20, 3, crack);
  }
}

void drawhold(qx_gamedata_canvas& c) {
  const qx_gamedata_rgb clay{176, 98, 52};
  qx_gamedata_disc(c, c.w / 2.0, c.h / 2.0, c.w * 0.45, c.h * 0.4, qx_gamedata_mix(clay, pal::ink, 40));
  // The lighter disc is smaller and sits higher, so the dark one shows as a shadow mostly
  // underneath: 13% of the height below it, 3% above.
  qx_gamedata_disc(c, c.w / 2.0, c.h * 0.45, c.w * 0.38, c.h * 0.32, clay);
}

void drawrock(qx_gamedata_canvas& c) {
  const double w = c.w, h = c.h;
  qx_gamedata_polygon(c, {w * 0.2, h * 0.1, w * 0.75, h * 0.05, w * 0.97, h * 0.45, w * 0.8, h * 0.92, w * 0.3,
                          h * 0.97, w * 0.03, h * 0.6},
                      qx_gamedata_mix(kRock, pal::ink, 40));
  qx_gamedata_disc(c, w * 0.42, h * 0.35, w * 0.18, h * 0.14, qx_gamedata_mix(kRock, pal::cream, 20));
}

void drawwarning(qx_gamedata_canvas& c) {
  const double w = c.w, h = c.h;
  qx_gamedata_polygon(c, {w * 0.5, h * 0.04, w * 0.97, h * 0.94, w * 0.03, h * 0.94}, pal::stop);
  // The inner triangle leaves the outer one visible as a border.
  qx_gamedata_polygon(c, {w * 0.5, h * 0.2, w * 0.84, h * 0.86, w * 0.16, h * 0.86}, pal::gold);
  qx_gamedata_line(c, w * 0.5, h * 0.38, w * 0.5, h * 0.64, w * 0.08, pal::ink);
  // Both radii come from the width, which keeps the dot round when the picture is not square.
  qx_gamedata_disc(c, w * 0.5, h * 0.76, w * 0.05, w * 0.05, pal::ink);
}

void drawgoal(qx_gamedata_canvas& c) {
  // Half the shorter side, so the ring stays round and inside a picture that is not square.
  const double r = std::min(c.w, c.h) / 2.0;
  qx_gamedata_ring(c, c.w / 2.0, c.h / 2.0, r * 0.8, r * 0.25, pal::gold);
  qx_gamedata_disc(c, c.w / 2.0, c.h / 2.0, r * 0.3, r * 0.3, pal::cream);
}

// Any shape but "vertical" is drawn as horizontal; qx_gamedata_trialcheck has to reject other
// words first.
void drawbridge(qx_gamedata_canvas& c, const std::string& shape) {
  // Planks lie across the street: a vertical street gets horizontal planks.
  const bool vertical = shape == "vertical";
  const qx_gamedata_rgb wood{140, 96, 54}, gap = qx_gamedata_mix(wood, pal::ink, 55);
  const int32_t n = 6;
  for (int32_t k = 0; k < n; ++k) {
    const double a = k * (vertical ? c.h : c.w) / static_cast<double>(n);
    // Each plank stops 3 units short of the next. With a length of 120 the planks run 0 to 17, 20
    // to 37 and so on, and the strips between them are left unpainted.
    const double b = a + (vertical ? c.h : c.w) / static_cast<double>(n) - 3;
    if (vertical) qx_gamedata_fill(c, 0, a, c.w, b, wood, [](double, double) { return true; });
    else qx_gamedata_fill(c, a, 0, b, c.h, wood, [](double, double) { return true; });
  }
  if (vertical) {
    qx_gamedata_line(c, 2, 0, 2, c.h, 4, gap);
    qx_gamedata_line(c, c.w - 2, 0, c.w - 2, c.h, 4, gap);
  } else {
    qx_gamedata_line(c, 0, 2, c.w, 2, 4, gap);
    qx_gamedata_line(c, 0, c.h - 2, c.w, c.h - 2, 4, gap);
  }
}

void drawmarker(qx_gamedata_canvas& c, const std::string& shape) {
  // An arrow pointing up, turned to its side.
  const double w = c.w, h = c.h;
  // Corner points as x, y pairs in shares of the picture, starting at the tip.
  std::vector<double> up = {0.5, 0.05, 0.95, 0.5, 0.68, 0.5, 0.68, 0.95, 0.32, 0.95, 0.32, 0.5, 0.05, 0.5};
  std::vector<double> xy;
  for (size_t i = 0; i + 1 < up.size(); i += 2) {
    double u = up[i], v = up[i + 1];
    if (shape == "down") v = 1 - v;
    if (shape == "left") std::swap(u, v);
    // The order matters: u takes the old v before v is overwritten, and v is read from the table
    // because u has changed by then. The tip (0.5, 0.05) goes to (0.95, 0.5).
    if (shape == "right") u = 1 - v, v = up[i];
    xy.push_back(u * w);
    xy.push_back(v * h);
  }
  qx_gamedata_polygon(c, xy, pal::gold);
}

void drawtimer(qx_gamedata_canvas& c, const std::string& shape) {
  if (shape == "bar") {
    qx_gamedata_fill(c, 0, 0, c.w, c.h, pal::gold, [](double, double) { return true; });
    qx_gamedata_fill(c, 0, c.h * 0.6, c.w, c.h, qx_gamedata_mix(pal::gold, pal::stop, 40),
                     [](double, double) { return true; });
    return;
  }
  qx_gamedata_roundrect(c, 0, 0, c.w, c.h, c.h * 0.3, pal::cream);
  // The inside of the frame is painted ink, not left open, so a filling has to be drawn over the
  // frame to be seen.
  qx_gamedata_roundrect(c, 4, 4, c.w - 4, c.h - 4, c.h * 0.2, pal::ink);
}

}  // namespace

bool qx_gamedata_istrialrole(const std::string& role) { return findtrial(role) != nullptr; }

bool qx_gamedata_trialsurround(const std::string& role) {
  const trialrole* r = findtrial(role);
  return r && r->surround;
}

// The unknown role is turned away first because the later tests read the row.
std::string qx_gamedata_trialcheck(const qx_gamedata_art& art) {
  const trialrole* r = findtrial(art.role);
  if (!r) return "unknown role " + art.role;
  // A ':' is refused because qx_gamedata_drawtrial appends ":" and the pose to the key itself.
  if (r->pose && (art.shape.empty() || art.shape.find(':') != std::string::npos ||
                  !qx_gamedata_personcheck(art.shape).empty()))
    return art.role + " needs shape= a person of the table";
  if (!r->pose && !trialshapeknown(*r, art.shape))
    return std::string(r->shapes).empty() ? art.role + " takes no shape=" : art.role + " needs shape=" + r->shapes;
  // The manifest's alpha flag must agree with the table in both directions.
  if (r->surround != art.alpha) return art.role + (r->surround ? " needs alpha" : " is opaque");
  return "";
}

// Expects a description that passed qx_gamedata_trialcheck; an unknown role leaves the canvas as
// it was. Roles with a pose are drawn as persons and return before the chain of names.
void qx_gamedata_drawtrial(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  const std::string& role = art.role;
  const trialrole* r = findtrial(role);
  if (r && r->pose) {
    qx_gamedata_drawperson(c, art.shape + ":" + r->pose, qx_gamedata_framing::figure, 0, 0, c.w, c.h);
    return;
  }
  if (role == "amuletrelief") drawrelief(c);
  else if (role == "amuletbrush") drawbrush(c);
  else if (role == "climbwall") drawwall(c);
  else if (role == "climbhold") drawhold(c);
  else if (role == "climbrock") drawrock(c);
  else if (role == "climbwarning") drawwarning(c);
  else if (role == "darkgoal") drawgoal(c);
  else if (role == "darkbridge") drawbridge(c, art.shape);
  else if (role == "darkmarker") drawmarker(c, art.shape);
  else if (role == "darktimer") drawtimer(c, art.shape);
}

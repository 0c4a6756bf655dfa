/*
 * Draws fingerprints, dust, path strokes and signs from a picture's description, and asks the
 * trial, tile game and places helpers about roles of their own. Callers first ask whether a role
 * belongs here, then run the check, then draw. The drawing reads the shape words again but reports
 * nothing, so a wrong description has to be caught by the check.
 */
#include "qx_gamedata_minigame.h"

#include <cmath>
#include <sstream>

#include "qx_gamedata_places.h"
#include "qx_gamedata_tilegames.h"
#include "qx_gamedata_trials.h"

namespace pal = qx_gamedata_palette;

namespace {

// The check accepts these words and drawpath compares with the same four, so a new side has to be
// added in both.
constexpr const char* kSides[] = {"top", "right", "bottom", "left"};

void drawprint(qx_gamedata_canvas& c) {
  // Concentric ridges in an oval, with a slight swirl.
  const double cx = c.w / 2.0, cy = c.h / 2.0, rx = c.w * 0.14, ry = c.h * 0.22;
  const qx_gamedata_rgb ridge = qx_gamedata_mix(pal::ink, pal::mist, 40);
  for (int32_t y = 0; y < c.h; ++y)
    for (int32_t x = 0; x < c.w; ++x) {
      // Scaled by the two radii, so the oval becomes a circle of radius 1 and d runs from 0 to 1.
      const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
      const double d = std::hypot(u, v);
      if (d > 1.0) continue;
      // About nine ridges from middle to rim, bent by up to a quarter ridge with the angle.
      // Straight to the right, d = 0.5 gives 4.5, a ridge; d = 0.51 gives 4.59, a gap.
      const double phase = d * 9.0 + 0.25 * std::sin(std::atan2(v, u) * 2.0);
      if (std::fmod(phase, 1.0) < 0.55) qx_gamedata_blend(c, x, y, ridge, 255);
    }
}

void drawpowder(qx_gamedata_canvas& c) {
  // A fixed pattern of light specks on grey: the same bytes at every run.
  c = qx_gamedata_newcanvas(c.w, c.h, qx_gamedata_mix(pal::ash, pal::cream, 50), true);
  uint32_t seed = 12345;
  for (int32_t y = 0; y < c.h; ++y)
    for (int32_t x = 0; x < c.w; ++x) {
      // Unsigned arithmetic wraps the same way everywhere, which keeps the pattern fixed. The test
      // below uses the upper bits, as the low bits of such a generator repeat quickly.
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 16) % 5 == 0) qx_gamedata_blend(c, x, y, pal::paper, 255);
    }
}

void drawpath(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  std::istringstream words(art.shape);
  std::string side, look;
  words >> side >> look;
  const bool lit = look == "lit";
  const double mx = c.w / 2.0, my = c.h / 2.0;
  // The end starts in the middle and one coordinate moves to the edge: on a 100 x 100 tile, right
  // runs from 50,50 to 100,50.
  double ex = mx, ey = my;
  if (side == "top") ey = 0;
  if (side == "right") ex = c.w;
  if (side == "bottom") ey = c.h;
  if (side == "left") ex = 0;
  qx_gamedata_line(c, mx, my, ex, ey, c.w * (lit ? 0.22 : 0.16), lit ? pal::gold : pal::ash);
}

void drawsign(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  const qx_gamedata_rgb face = art.shape == "end" ? pal::go : art.shape == "on" ? pal::gold : pal::panel;
  const qx_gamedata_rgb ink = art.shape == "on" ? pal::ink : pal::cream;
  const double r = std::min(c.w, c.h) * 0.3;
  // The larger cream disc goes first, so 3 pixels of it remain as a rim around the face.
  qx_gamedata_disc(c, c.w / 2.0, c.h / 2.0, r + 3, r + 3, pal::cream);
  qx_gamedata_disc(c, c.w / 2.0, c.h / 2.0, r, r, face);
  qx_gamedata_centredtext(c, art.show, c.w / 2, static_cast<int32_t>(c.h / 2.0 - r * 0.75),
                          static_cast<int32_t>(r * 1.4), static_cast<int32_t>(r * 1.6), ink);
}

bool oneof(const std::string& word, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (word == n) return true;
  return false;
}

}  // namespace

bool qx_gamedata_isminigamerole(const std::string& role) {
  return oneof(role, {"print", "powder", "path", "sign"}) || qx_gamedata_istrialrole(role) ||
         qx_gamedata_istilegamerole(role) || qx_gamedata_isplacesrole(role);
}

bool qx_gamedata_minigamesurround(const std::string& role) {
  return oneof(role, {"print", "path", "sign"}) || qx_gamedata_trialsurround(role) ||
         qx_gamedata_tilegamesurround(role);
}

// The helpers' roles are answered first. A role of no group also returns empty, so this does not
// replace qx_gamedata_isminigamerole.
std::string qx_gamedata_minigamecheck(const qx_gamedata_art& art) {
  if (qx_gamedata_istrialrole(art.role)) return qx_gamedata_trialcheck(art);
  if (qx_gamedata_istilegamerole(art.role)) return qx_gamedata_tilegamecheck(art);
  if (qx_gamedata_isplacesrole(art.role)) return qx_gamedata_placescheck(art);
  if (art.role == "path") {
    std::istringstream words(art.shape);
    std::string side, look;
    words >> side >> look;
    bool known = false;
    for (const char* s : kSides) known = known || side == s;
    if (!known || !oneof(look, {"lit", "unlit"})) return "path needs shape=\"SIDE lit|unlit\"";
  }
  if (art.role == "sign" && (art.show.empty() || !oneof(art.shape, {"off", "on", "end"})))
    return "sign needs show= and shape=off|on|end";
  if (oneof(art.role, {"print", "powder", "path", "sign"}) && !art.alpha) return art.role + " needs alpha";
  return "";
}

void qx_gamedata_drawminigame(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  if (art.role == "print") drawprint(c);
  else if (art.role == "powder") drawpowder(c);
  else if (art.role == "path") drawpath(c, art);
  else if (art.role == "sign") drawsign(c, art);
  else if (qx_gamedata_istrialrole(art.role)) qx_gamedata_drawtrial(c, art);
  else if (qx_gamedata_istilegamerole(art.role)) qx_gamedata_drawtilegame(c, art);
}

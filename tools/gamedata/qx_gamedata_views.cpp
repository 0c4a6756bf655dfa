/*
 * Turns the words of a view into a picture of a place, or of a zoomed part of it. The words are
 * read into a viewspec, a page's shape and zones become a viewplace, and the spec then changes
 * that place before it is drawn. The viewplace carries all the state between these steps: its
 * boxes stay in screen units, and one mapping from the zoom to the canvas turns them into pixels.
 * Parts are painted in the order of their list, so later ones cover earlier ones. The list of what
 * a view shows uses the same overlap test as the drawing.
 */
#include "gamedata/qx_gamedata_views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "gamedata/qx_gamedata_levels.h"
#include "gamedata/qx_gamedata_shows.h"
#include "gamedata/qx_gamedata_story.h"
#include "gamedata/qx_gamedata_where.h"

namespace {

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// X1,Y1,X2,Y2 as an area; false when it does not read as four numbers
// with the second corner right of and below the first.
bool readarea(const std::string& text, qx_gamedata_area* out) {
  double v[4];
  // Catches anything after the fourth number: "10,20,110,70" makes sscanf return 4,
  // "10,20,110,70x" returns 5 and is refused.
  char tail = 0;
  if (std::sscanf(text.c_str(), "%lf,%lf,%lf,%lf%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) return false;
  *out = {v[0], v[1], v[2], v[3]};
  // The area is already stored when the corners turn out to be in the wrong order, so callers must
  // not use it after false.
  return v[2] > v[0] && v[3] > v[1];
}

// Strict comparisons: boxes that only share an edge do not overlap.
bool overlaps(const qx_gamedata_area& a, const qx_gamedata_area& b) {
  return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

// A level object's shape drawn at another size than its own: the things
// it places at picture units (KIND@X1,Y1,X2,Y2) moved and sized with it, so
// that they keep their places on what they lie on.
std::string scaledshape(const std::string& shape, double sx, double sy) {
  std::string out;
  for (const std::string& w : words(shape)) {
    const size_t at = w.find('@');
    qx_gamedata_area a;
    std::string word = w;
    // A word without a readable area passes through unchanged. With both factors 0.5,
    // "lamp@10,20,30,40" becomes "lamp@5,10,15,20".
    if (at != std::string::npos && readarea(w.substr(at + 1), &a)) {
      char numbers[96];
      std::snprintf(numbers, sizeof numbers, "@%g,%g,%g,%g", a.x1 * sx, a.y1 * sy, a.x2 * sx, a.y2 * sy);
      word = w.substr(0, at) + numbers;
    }
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

}  // namespace

bool qx_gamedata_isviewrole(const std::string& role) { return role == "view"; }

// On a fault the spec may be partly filled and should be dropped. The order of the tests decides
// what a word means: zoom= has to come before the general KIND=OTHER, which would otherwise take
// it as a swap.
std::string qx_gamedata_readview(const std::string& shape, qx_gamedata_viewspec* out) {
  const std::vector<std::string> w = words(shape);
  if (w.empty()) return "a view needs shape=\"PAGE ...\"";
  *out = {};
  out->page = w[0];
  for (size_t i = 1; i < w.size(); ++i) {
    const std::string& word = w[i];
    if (word[0] == '+' && word.size() > 1) {
      out->overlays.push_back(word.substr(1));
    } else if (word[0] == '-' && word.size() > 1) {
      out->without.push_back(word.substr(1));
    } else if (word.rfind("zoom=", 0) == 0) {
      if (!readarea(word.substr(5), &out->zoom)) return "zoom=X1,Y1,X2,Y2 in screen units: " + word;
    } else if (word.find('@') != std::string::npos) {
      std::string name;
      qx_gamedata_area where{0, 0, 0, 0};
      if (const std::string fault = qx_gamedata_readplaced(word, &name, &where); !fault.empty()) return fault;
      if (!qx_gamedata_storyplaceable(name)) return "unknown thing " + name;
      out->added.emplace_back(name, where);
    } else if (const size_t eq = word.find('='); eq != std::string::npos && eq > 0 && eq + 1 < word.size()) {
      // Only the new kind is checked here. Whether the place holds the old one is known later, in
      // qx_gamedata_changeplace.
      const std::string to = word.substr(eq + 1);
      if (!qx_gamedata_levelobjectcheck(to).empty() && !qx_gamedata_storyplaceable(to)) return "unknown thing " + to;
      out->swaps.emplace_back(word.substr(0, eq), to);
    } else {
      return "a view's word is +OVERLAY, -KIND, KIND=OTHER, THING@X1,Y1,X2,Y2 or zoom=X1,Y1,X2,Y2: " + word;
    }
  }
  return "";
}

std::string qx_gamedata_viewfits(const qx_gamedata_area& zoom, int32_t w, int32_t h) {
  const double shape = zoom.w() / zoom.h(), picture = static_cast<double>(w) / h;
  // Allows a difference of 1% of the picture's ratio. For 1024 x 768 (1.333) a zoom of 400 x 300
  // fits, while 400 x 310 (1.290) does not. Both heights must be above zero.
  if (std::fabs(shape - picture) > picture * 0.01)
    return "the zoomed part of the screen is not of the picture's shape (" + std::to_string(w) + " x " +
           std::to_string(h) + ")";
  return "";
}

qx_gamedata_viewplace qx_gamedata_pageplace(const std::string& shape, const std::vector<qx_gamedata_spot>& spots,
                                            int32_t w, int32_t h) {
  qx_gamedata_viewplace place;
  place.extent = place.zoom = {0, 0, static_cast<double>(w), static_cast<double>(h)};
  const std::vector<std::string> kinds = words(shape);
  size_t first = 0;
  // Only the first word can be the ground; without one the ground stays empty, which stands for
  // the room.
  if (!kinds.empty() && qx_gamedata_levelisground(kinds[0])) place.ground = kinds[0], first = 1;
  // As a scene page draws them: things placed at their boxes, or filling
  // the page inside a margin; then the zones' objects.
  const double margin = std::min(w, h) * 0.08;
  for (size_t i = first; i < kinds.size(); ++i) {
    qx_gamedata_viewpart part;
    if (kinds[i].find('@') == std::string::npos) {
      part.kind = kinds[i];
      part.box = {margin, margin, w - margin, h - margin};
    } else if (qx_gamedata_readplaced(kinds[i], &part.kind, &part.box).empty()) {
      part.placed = true;
    } else {
      // A word whose placement cannot be read is skipped without a message.
      continue;
    }
    place.parts.push_back(part);
  }
  // Zone objects come after the shape's things and so are drawn over them. They keep placed false,
  // which sends them to the level object drawing.
  for (const qx_gamedata_spot& s : spots)
    if (!s.object.empty()) {
      qx_gamedata_viewpart part;
      part.kind = s.object;
      part.box = {static_cast<double>(s.x1), static_cast<double>(s.y1), static_cast<double>(s.x2),
                  static_cast<double>(s.y2)};
      place.parts.push_back(part);
    }
  return place;
}

// Swaps come first, then removals, then additions. A removal therefore has to name the kind as
// swapped: after door=opendoor, -door finds nothing and fails. Added things are touched by
// neither. On a fault the place keeps the changes made so far and its old zoom.
std::string qx_gamedata_changeplace(qx_gamedata_viewplace& place, const qx_gamedata_viewspec& desc) {
  for (const auto& [from, to] : desc.swaps) {
    // A swap may change the ground, but a removal looks only at the parts.
    bool found = place.ground == from;
    if (found) place.ground = to;
    for (qx_gamedata_viewpart& p : place.parts)
      if (p.kind == from) p.kind = to, found = true;
    if (!found) return "the place holds no " + from + " to draw as " + to;
  }
  for (const std::string& kind : desc.without) {
    // remove_if keeps the remaining parts in their order, which is their drawing order.
    const auto gone = std::remove_if(place.parts.begin(), place.parts.end(),
                                     [&](const qx_gamedata_viewpart& p) { return p.kind == kind; });
    if (gone == place.parts.end()) return "the place holds no " + kind + " to leave out";
    place.parts.erase(gone, place.parts.end());
  }
  for (const auto& [kind, where] : desc.added) {
    qx_gamedata_viewpart part;
    part.kind = kind;
    part.box = where;
    part.placed = true;
    place.parts.push_back(part);
  }
  place.zoom = desc.zoom;
  return "";
}

// Moves the zoom's corner to 0,0 and scales its size to w x h. With the zoom 256,192,768,576 shown
// at 1024 x 768 the scale is 2, and the box 300,200,400,300 becomes 88,16,288,216. Nothing is
// clipped, so results can lie outside the picture; the zoom must not be empty.
qx_gamedata_area qx_gamedata_viewbox(const qx_gamedata_viewplace& place, const qx_gamedata_area& box, int32_t w,
                                     int32_t h) {
  const qx_gamedata_area& z = place.zoom;
  const double sx = w / z.w(), sy = h / z.h();
  return {(box.x1 - z.x1) * sx, (box.y1 - z.y1) * sy, (box.x2 - z.x1) * sx, (box.y2 - z.y1) * sy};
}

void qx_gamedata_drawviewground(qx_gamedata_canvas& c, const qx_gamedata_viewplace& place) {
  qx_gamedata_wherecanvas(c);
  // The ground is given the box of the whole page, not of the canvas, so a close-up shows the
  // matching part of it at the right scale. In the same example that box is -512,-384,1536,1152.
  qx_gamedata_drawlevelground(c, place.ground, qx_gamedata_viewbox(place, place.extent, c.w, c.h));
}

void qx_gamedata_drawview(qx_gamedata_canvas& c, const qx_gamedata_viewplace& place) {
  qx_gamedata_drawviewground(c, place);
  // One factor for both directions, which relies on the zoom having the picture's shape
  // (qx_gamedata_viewfits).
  const double scale = c.w / place.zoom.w();
  for (const qx_gamedata_viewpart& p : place.parts) {
    if (!overlaps(p.box, place.zoom)) continue;
    const qx_gamedata_area b = qx_gamedata_viewbox(place, p.box, c.w, c.h);
    if (!p.laid) {
      if (p.placed) qx_gamedata_drawstoryplaced(c, p.kind, b.x1, b.y1, b.x2, b.y2);
      else qx_gamedata_drawlevelobject(c, p.kind, b.x1, b.y1, b.x2, b.y2);
      continue;
    }
    // A picture laid over the place: drawn at the size it takes here, then
    // blended in over what is under it, with what it records.
    qx_gamedata_art art = *p.laid;
    // At least one pixel, so a tiny picture does not round to an empty canvas.
    art.w = std::max(1, static_cast<int32_t>(std::lround(b.w())));
    art.h = std::max(1, static_cast<int32_t>(std::lround(b.h())));
    if (qx_gamedata_islevelrole(art.role))
      art.shape = scaledshape(art.shape, art.w / static_cast<double>(p.laid->w), art.h / static_cast<double>(p.laid->h));
    std::vector<qx_gamedata_spot> spots = p.spots;
    for (qx_gamedata_spot& s : spots) {
      s.x1 = static_cast<int32_t>(std::lround(s.x1 * scale)), s.y1 = static_cast<int32_t>(std::lround(s.y1 * scale));
      s.x2 = static_cast<int32_t>(std::lround(s.x2 * scale)), s.y2 = static_cast<int32_t>(std::lround(s.y2 * scale));
    }
    qx_gamedata_canvas laid;
    // Drawing the picture also records lines about what it holds. They are collected here and laid
    // further down with the same left and top as the pixels, so that both agree.
    const std::vector<std::string> lines = qx_gamedata_wherenested([&] { laid = qx_gamedata_drawart(art, spots); });
    const int32_t left = static_cast<int32_t>(std::lround(b.x1)), top = static_cast<int32_t>(std::lround(b.y1));
    for (int32_t y = 0; y < laid.h; ++y)
      for (int32_t x = 0; x < laid.w; ++x) {
        const int32_t cx = left + x, cy = top + y;
        // The picture may stick out of the zoomed part, so pixels beyond the canvas are dropped
        // one by one.
        if (cx < 0 || cy < 0 || cx >= c.w || cy >= c.h) continue;
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(laid.w) + static_cast<size_t>(x);
        if (laid.alpha[i] == 0) continue;
        qx_gamedata_blend(c, cx, cy, {laid.rgb[i * 3], laid.rgb[i * 3 + 1], laid.rgb[i * 3 + 2]}, laid.alpha[i]);
      }
    qx_gamedata_wherelay(c, lines, left, top);
  }
}

// The ground's names come first, then those of the parts in drawing order. Names that occur twice
// are kept.
std::vector<std::string> qx_gamedata_viewshows(const qx_gamedata_viewplace& place) {
  std::vector<std::string> out;
  if (place.ground.empty()) out.push_back("wall");
  else out = qx_gamedata_kindshows(place.ground);
  for (const qx_gamedata_viewpart& p : place.parts) {
    if (!overlaps(p.box, place.zoom)) continue;
    const std::vector<std::string> shown = p.laid ? qx_gamedata_shows(*p.laid, p.spots) : qx_gamedata_kindshows(p.kind);
    out.insert(out.end(), shown.begin(), shown.end());
  }
  return out;
}

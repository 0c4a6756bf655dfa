// Where a picture of the data set puts what it shows (see qx_gamedata_where.h).
#include "gamedata/qx_gamedata_where.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <tuple>

#include "gamedata/qx_gamedata_people.h"
#include "gamedata/qx_gamedata_shows.h"

namespace {

// Collects text lines while a picture is drawn, in one state shared by the whole file. Starting
// clears and arms it, the first canvas named is adopted, and calls that give another canvas add
// nothing. Things push their kinds while they live, so that a face or a person can name the
// innermost drawing around it. Stopping puts the file into each line and clears the state. A
// layer's drawing gets a fresh state for a while, and its lines can then be laid into the picture.
// The cover lines stand apart: they come from a finished canvas's alpha alone.
struct recording {
  bool on = false;
  const qx_gamedata_canvas* canvas = nullptr;
  std::vector<std::string> lines;  // without the file, "WHAT" then the rest
  std::vector<std::string> drawing;  // the kinds of the things being drawn, innermost last
};
recording r;

// Compares addresses, so nothing is recorded before a canvas is adopted, nor into a copy of it.
bool recorded(const qx_gamedata_canvas& c) { return r.on && r.canvas == &c; }

// Each value brings its own leading blank, so the result is appended straight to a word: {1, 2}
// gives " 1 2".
std::string numbers(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values) out += " " + std::to_string(v);
  return out;
}

std::string rgb(qx_gamedata_rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// A box in whole pixels within the canvas; empty when nothing of it is.
bool clamp(const qx_gamedata_canvas& c, double x1, double y1, double x2, double y2, int32_t* box) {
  // Rounds outwards, so a pixel covered in part counts: 3.2 to 7.1 becomes 3 to 8, the right edge
  // excluded.
  box[0] = std::max(0, static_cast<int32_t>(std::floor(x1)));
  box[1] = std::max(0, static_cast<int32_t>(std::floor(y1)));
  box[2] = std::min(c.w, static_cast<int32_t>(std::ceil(x2)));
  box[3] = std::min(c.h, static_cast<int32_t>(std::ceil(y2)));
  return box[2] > box[0] && box[3] > box[1];
}

// The drawing a person is part of: the innermost thing being drawn, unless
// that is the person (or the people drawn together) itself: "-".
std::string within(const std::string& person) {
  if (r.drawing.empty()) return "-";
  const std::string& kind = r.drawing.back();
  // The kind's people: joined by '+', each before its colon.
  for (size_t from = 0; from <= kind.size();) {
    // After the last '+' the end is the kind's length, and from then passes it, which ends the
    // loop. With "a:x+b" being drawn, person b gets "-" and person c the whole kind.
    const size_t plus = std::min(kind.find('+', from), kind.size());
    const std::string member = kind.substr(from, plus - from);
    if (member.substr(0, member.find(':')) == person) return "-";
    from = plus + 1;
  }
  return kind;
}

}  // namespace

void qx_gamedata_wherestart() {
  r = {};
  r.on = true;
}

void qx_gamedata_wherecanvas(const qx_gamedata_canvas& c) {
  if (r.on && !r.canvas) r.canvas = &c;
}

std::vector<std::string> qx_gamedata_wherestop(const std::string& file) {
  std::vector<std::string> out;
  for (const std::string& line : r.lines) {
    // The file goes in after the first word, so a line needs at least one blank: "face P 1 2 3 4
    // -" becomes "face FILE P 1 2 3 4 -".
    const size_t gap = line.find(' ');
    out.push_back(line.substr(0, gap) + " " + file + line.substr(gap));
  }
  r = {};
  return out;
}

qx_gamedata_wherething::qx_gamedata_wherething(const qx_gamedata_canvas& c, const std::string& kind,
                                               qx_gamedata_footing footing)
    : kind_(kind), footing_(footing) {
  // Set before the test, because the destructor reads the canvas through it even when nothing is
  // recorded. The canvas must outlive the thing.
  extent_.canvas = &c;
  if (!recorded(c)) return;
  // Read before this kind is pushed; afterwards the stack would not be empty.
  own_ = r.drawing.empty();
  qx_gamedata_extentopen(&extent_);
  r.drawing.push_back(kind);
}

qx_gamedata_wherething::~qx_gamedata_wherething() {
  // Must get the same answer as in the constructor, or the pop has no matching push: do not start,
  // stop or name the canvas while a thing lives.
  if (!recorded(*extent_.canvas)) return;
  qx_gamedata_extentclose(&extent_);
  r.drawing.pop_back();
  // A drawing that put nothing into the canvas gets no lines. The test follows the pop, so the
  // stack stays balanced.
  if (extent_.x2 <= extent_.x1) return;
  const std::string box = numbers({extent_.x1, extent_.y1, extent_.x2, extent_.y2});
  for (const std::string& thing : qx_gamedata_kindshows(kind_))
    r.lines.push_back("thing " + thing + box + (qx_gamedata_isperson(kind_) ? " person" : ""));
  // Only an outermost thing gets a foot line, while the top line below is written inside another
  // drawing too. A thing that bears gets both.
  if (own_ && (footing_ == qx_gamedata_footing::stands || footing_ == qx_gamedata_footing::bears))
    r.lines.push_back("foot " + kind_ + box);
  if (footing_ == qx_gamedata_footing::bears || footing_ == qx_gamedata_footing::shelf ||
      footing_ == qx_gamedata_footing::place)
    r.lines.push_back("top " + kind_ + box);
}

// The last word comes from the stack of kinds, so call this while the drawing around the person
// still lives.
void qx_gamedata_whereface(const qx_gamedata_canvas& c, const std::string& person, double x1, double y1, double x2,
                           double y2) {
  int32_t b[4];
  if (recorded(c) && clamp(c, x1, y1, x2, y2, b))
    r.lines.push_back("face " + person + numbers({b[0], b[1], b[2], b[3]}) + " " + within(person));
}

void qx_gamedata_wherehand(const qx_gamedata_canvas& c, const std::string& person, double x1, double y1, double x2,
                           double y2) {
  int32_t b[4];
  if (recorded(c) && clamp(c, x1, y1, x2, y2, b)) r.lines.push_back("hand " + person + numbers({b[0], b[1], b[2], b[3]}));
}

// The bottom is rounded but not clamped, so it may lie outside the canvas when the body goes on
// past the edge.
void qx_gamedata_whereperson(const qx_gamedata_canvas& c, const std::string& person, const std::string& framing,
                             const qx_gamedata_extent& drawn, double bottom) {
  if (!recorded(c) || drawn.x2 <= drawn.x1) return;
  r.lines.push_back("person " + person + " " + framing +
                    numbers({drawn.x1, drawn.y1, drawn.x2, drawn.y2, static_cast<int32_t>(std::lround(bottom))}) + " " +
                    within(person));
}

void qx_gamedata_whereground(const qx_gamedata_canvas& c, double x1, double y1, double x2, double y2,
                             qx_gamedata_rgb colour, bool mixed) {
  int32_t b[4];
  if (recorded(c) && clamp(c, x1, y1, x2, y2, b))
    r.lines.push_back("ground" + numbers({b[0], b[1], b[2], b[3]}) + " " +
                      (mixed ? "mixed" : rgb(colour)));
}

void qx_gamedata_wheresurround(const qx_gamedata_canvas& c, qx_gamedata_rgb colour) {
  if (recorded(c)) r.lines.push_back("surround " + rgb(colour));
}

std::vector<std::string> qx_gamedata_wherenested(const std::function<void()>& draw) {
  // The fresh state has no canvas and no kinds: draw must name its own canvas to record anything,
  // and its outermost things count as drawn on their own. When recording is off it stays off, and
  // the result is empty.
  recording saved = r;
  r = {};
  r.on = saved.on;
  draw();
  std::vector<std::string> lines = std::move(r.lines);
  r = std::move(saved);
  return lines;
}

void qx_gamedata_wherelay(const qx_gamedata_canvas& c, const std::vector<std::string>& lines, double dx, double dy) {
  if (!recorded(c)) return;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    // Where the box's four numbers stand, and a feet line after them.
    size_t at = 0;
    // The index of the box's first number: a name comes before it in these lines, a name and a
    // framing in a person line, nothing in a ground line. Names must hold no blanks.
    if (w[0] == "thing" || w[0] == "face" || w[0] == "hand" || w[0] == "foot" || w[0] == "top") at = 2;
    else if (w[0] == "person") at = 3;
    else if (w[0] == "ground") at = 1;
    else continue;
    int32_t b[4];
    // Moved first, then rounded outwards: 0 to 4 moved by 10.5 becomes 10 to 15.
    if (!clamp(c, std::stod(w[at]) + dx, std::stod(w[at + 1]) + dy, std::stod(w[at + 2]) + dx,
               std::stod(w[at + 3]) + dy, b))
      continue;
    for (size_t i = 0; i < 4; ++i) w[at + i] = std::to_string(b[i]);
    // Moves down with the box but is not clamped, as when a person is first recorded.
    if (w[0] == "person") w[at + 4] = std::to_string(static_cast<int32_t>(std::lround(std::stod(w[at + 4]) + dy)));
    std::string out = w[0];
    for (size_t i = 1; i < w.size(); ++i) out += " " + w[i];
    r.lines.push_back(out);
  }
}

std::vector<std::string> qx_gamedata_wherecover(const std::string& file, const qx_gamedata_canvas& c) {
  // The rows in bands of kBand: in each band the runs of columns holding a
  // pixel at least half opaque, gaps narrower than a band joined; a run
  // the band above had too lengthens its box.
  constexpr int32_t kBand = 8;
  auto opaque = [&c](int32_t x, int32_t y) {
    return c.alpha[static_cast<size_t>(y) * static_cast<size_t>(c.w) + static_cast<size_t>(x)] >= 128;
  };
  // The open boxes reach down to the current band's top and may still grow; the others are
  // finished.
  std::vector<std::array<int32_t, 4>> boxes, open;
  for (int32_t top = 0; top < c.h; top += kBand) {
    const int32_t bottom = std::min(c.h, top + kBand);
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = 0; x < c.w; ++x) {
      bool any = false;
      for (int32_t y = top; y < bottom && !any; ++y) any = opaque(x, y);
      if (!any) continue;
      // The run's end is excluded: after a run ending at 10, a pixel at 17 joins it (gap 7) and
      // one at 18 starts a new run.
      if (!runs.empty() && x - runs.back().second < kBand) runs.back().second = x + 1;
      else runs.push_back({x, x + 1});
    }
    std::vector<std::array<int32_t, 4>> next;
    for (const auto& [x1, x2] : runs) {
      // Both edges must match exactly; a run even one column wider starts a new box.
      auto same = std::find_if(open.begin(), open.end(), [&](const auto& b) { return b[0] == x1 && b[2] == x2; });
      if (same != open.end()) {
        next.push_back({x1, (*same)[1], x2, bottom});
        open.erase(same);
      } else {
        next.push_back({x1, top, x2, bottom});
      }
    }
    // What is left in open was not continued by this band, so it is finished.
    boxes.insert(boxes.end(), open.begin(), open.end());
    open = std::move(next);
  }
  boxes.insert(boxes.end(), open.begin(), open.end());
  // Starts inside out, so that the first box sets all four edges; with no box x2 stays 0 and the
  // cover becomes 0 0 0 0.
  int32_t x1 = c.w, y1 = c.h, x2 = 0, y2 = 0;
  for (const auto& b : boxes) {
    x1 = std::min(x1, b[0]), y1 = std::min(y1, b[1]);
    x2 = std::max(x2, b[2]), y2 = std::max(y2, b[3]);
  }
  if (x2 <= x1) x1 = y1 = x2 = y2 = 0;
  std::vector<std::string> lines = {"cover " + file + numbers({x1, y1, x2, y2})};
  // Boxes were gathered in the order they ended; sorting by top, then left, gives the lines a
  // fixed reading order.
  std::sort(boxes.begin(), boxes.end(),
            [](const auto& a, const auto& b) { return std::tie(a[1], a[0]) < std::tie(b[1], b[0]); });
  for (const auto& b : boxes) lines.push_back("opaque " + file + numbers({b[0], b[1], b[2], b[3]}));
  return lines;
}

// qx_gamedata: writes the game's data set from its manifest.
//
//   qx_gamedata MANIFEST FOLDER ARCHIVE
//   qx_gamedata --list MANIFEST
//   qx_gamedata --check MANIFEST
//
// Every file of the manifest (data/gamedata.txt, which describes the lines
// it takes) is written loose under FOLDER, with the engine's own writers:
// pictures as LMND chunks, pages as PAGE chunks, sounds as SOUN chunks,
// locale and credits texts as UTF-16 little-endian with the byte-order
// mark, from the language text files beside the manifest
// (tools/gamedata/qx_gamedata_text.cpp). ARCHIVE then receives all of them
// as one virtual file container. Pictures are drawn by the role the
// manifest gives them (tools/gamedata/qx_gamedata_art.cpp), their words
// printed with the DejaVu fonts through FreeType
// (tools/gamedata/qx_gamedata_glyphs.cpp). Beside the archive, a record
// of where each picture puts the things and people it shows
// (tools/gamedata/qx_gamedata_where.h): the archive's name with .drawn.txt
// in place of its extension (morvatin.drawn.txt), for the checks; the
// game reads neither it nor anything else outside the data set. Nothing depends on the time or
// the machine: the same manifest gives the same bytes. --list checks the
// texts as well and prints what the manifest makes, one "file NAME" or "key
// KEY" a line, then for each key drawn in a place "text KEY FONT CELLS
// ROWS WIDTH" (the most lines its four languages take there, the widest of
// them unwrapped, in pixels), then what each picture shows, "shows FILE THING ..." (the
// things its drawing description puts in it, tools/gamedata/qx_gamedata_shows.h). --check prints every page whose zones, labels and fixed
// places overlap or leave the page, every picture whose words are its
// file name, every file two lines make, every zone of a level's page with
// nothing drawn in it and every way back drawn without its control, every
// text place off the screen or under a picture drawn with it; it fails
// when it prints anything, and ends at the first text that does not fit
// its place when the texts stand beside the manifest.
#include <fnmatch.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata/qx_gamedata_art.h"
#include "gamedata/qx_gamedata_glyphs.h"
#include "gamedata/qx_gamedata_layout.h"
#include "gamedata/qx_gamedata_levels.h"
#include "gamedata/qx_gamedata_maze.h"
#include "gamedata/qx_gamedata_objects.h"
#include "gamedata/qx_gamedata_places.h"
#include "gamedata/qx_gamedata_search.h"
#include "gamedata/qx_gamedata_shows.h"
#include "gamedata/qx_gamedata_story.h"
#include "gamedata/qx_gamedata_text.h"
#include "gamedata/qx_gamedata_views.h"
#include "gamedata/qx_gamedata_where.h"
#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filereplace.h"
#include "qx_filevirtual.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_sound.h"

namespace {

constexpr const char* kLanguages[] = {"fr", "uk", "es", "de"};
constexpr int32_t kFirstCode = 32;
constexpr int32_t kCodeCount = 224;
constexpr int32_t kPageVersion = 1;

struct zone {
  std::string where;  // the manifest's file and line
  std::string name, text1, text2, cursor;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string button;  // the normal picture of the button the game lays over it
  std::string show;    // an object of the scene: its name, drawn on the backdrop
  bool frame = false;  // the game draws into it: framed on the backdrop
  std::string icon;    // a framed zone: the drawing beside it
  std::string object;  // an object of a level's scene, drawn without words
};
struct label {
  std::string name, key;
  int32_t font = 0, x = 0, y = 0, r = 0, g = 0, b = 0, width = 0, align = 0;
};
struct page {
  std::string where;
  std::string file, name, background;
  int32_t w = 1024, h = 768, flag = 0, offx = 0, offy = 0;
  std::vector<zone> zones;
  std::vector<label> labels;
  std::vector<qx_gamedata_box> fixed;  // what the game draws at fixed places
  std::string show;                    // words of its backdrop
  std::string shape;                   // what its backdrop shows, under the zones (qx_gamedata_levels)
  std::string view;                    // or the place of another page it shows close (qx_gamedata_views)
};
struct picture {
  std::string file;
  qx_gamedata_art art;
  const page* on = nullptr;  // a page background: its zones are drawn in
  std::string maze = "";     // roles mask and maze: the maze drawn
  int32_t step = 0;          // role clock: sixths of the time gone
  std::string where = "";    // the line declaring it
};
// A place where the game types texts into a white box: the box's corner
// (with rise, y is where the last line stands and the box grows upwards),
// the font, the wrap width in glyph cells and the lines it has room for;
// the pictures the screen draws with it, by file pattern and corner.
struct drawnwith {
  std::string pattern;
  int32_t x = 0, y = 0;
};
struct textplace {
  std::string where, name;
  int32_t x = 0, y = 0, font = 0, cells = 0, lines = 0;
  bool rise = false;
  std::vector<drawnwith> with;
};
struct font {
  std::string file;
  int32_t cellw = 0, cellh = 0, perrow = 0;
};

// A thing the lines name, with its words in each language (kLanguages'
// order), and the things one line names; the words naming nothing are
// the line check's (words LANGUAGE WORD ...).
struct vocabulary {
  std::string where, name;
  std::string words[4];
  // False for a thing no drawing shows: the lines only speak of it.
  bool drawn = false;
};
struct saying {
  std::string where, key;
  std::vector<std::string> seen, aside, gone;
  // Where things stand as the line says it: held=THING>PERSON,
  // hands=THING>PERSON (in both hands), on=THING>OTHER, under=THING>OTHER;
  // arriving=PERSON, not there yet;
  // full=THING, empty=THING, what it holds.
  std::vector<std::string> placed, arriving, holding;
};

struct manifest {
  std::vector<font> fonts;
  std::vector<picture> pictures;
  std::vector<std::string> sounds;
  std::vector<page> pages;
  std::vector<qx_gamedata_key> keys;
  std::vector<qx_gamedata_maze> mazes;
  std::vector<textplace> places;
  std::vector<vocabulary> things;
  std::vector<vocabulary> states;  // the states the lines give things in words (colours)
  std::vector<saying> sayings;
  // Every file a line makes, with that line: a file made twice is refused.
  std::vector<std::pair<std::string, std::string>> made;
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "qx_gamedata: %s\n", what.c_str());
  std::exit(1);
}

int32_t number(const std::string& text, const std::string& where) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || errno || v < -100000 || v > 100000) fail(where + ": not a number: " + text);
  return static_cast<int32_t>(v);
}

// A relative name of the data set: letters, digits, '_', '.', '-' and '/'
// between components, never "..".
std::string dataname(const std::string& name, const std::string& where) {
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos ||
      name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_./-") != std::string::npos)
    fail(where + ": bad file name: " + name);
  return name;
}

// The words of a line: blank-separated, a double-quoted stretch kept whole
// (show="Click to continue"); the quotes are dropped.
std::vector<std::string> splitwords(const std::string& body, const std::string& where) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : body) {
    if (c == '"') {
      quoted = !quoted, any = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (any) words.push_back(word);
      word.clear(), any = false;
    } else {
      word.push_back(c), any = true;
    }
  }
  if (quoted) fail(where + ": a quote is not closed");
  if (any) words.push_back(word);
  return words;
}

bool flag(const std::vector<std::string>& words, size_t from, const std::string& name) {
  return std::find(words.begin() + static_cast<std::ptrdiff_t>(std::min(from, words.size())), words.end(), name) !=
         words.end();
}

std::string option(const std::vector<std::string>& words, size_t from, const std::string& key) {
  for (size_t i = from; i < words.size(); ++i)
    if (words[i].rfind(key + "=", 0) == 0) return words[i].substr(key.size() + 1);
  return "";
}

void addkey(manifest& m, const std::string& key, const qx_gamedata_fit& fit, const std::string& where) {
  if (key.size() != 8 || key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos)
    fail(where + ": a key is eight lower-case letters and digits: " + key);
  for (qx_gamedata_key& k : m.keys)
    if (k.key == key) {
      if (fit.font >= 0) k.fit = fit;
      return;
    }
  m.keys.push_back({key, fit});
}

// fit=FONT,CELLS,LINES or fit=PLACE: the space the keys' texts are drawn in.
qx_gamedata_fit fitoption(const manifest& m, const std::string& value, const std::string& where) {
  qx_gamedata_fit fit;
  if (value.empty()) return fit;
  if (value.find(',') == std::string::npos) {
    for (const textplace& p : m.places)
      if (p.name == value) return {p.font, p.cells, p.lines};
    fail(where + ": fit names no text place above it: " + value);
  }
  std::vector<std::string> parts;
  std::istringstream split(value);
  for (std::string part; std::getline(split, part, ',');) parts.push_back(part);
  if (parts.size() != 3) fail(where + ": fit=FONT,CELLS,LINES");
  fit.font = number(parts[0], where), fit.cells = number(parts[1], where), fit.lines = number(parts[2], where);
  if (fit.font < 0 || fit.cells < 1 || fit.lines < 1) fail(where + ": fit=FONT,CELLS,LINES");
  return fit;
}

// What a picture line asks to be drawn: its role, drawing and words, its
// size (words 2 and 3) and whether it has a transparent surround.
qx_gamedata_art art(const std::vector<std::string>& w, const std::string& role, const std::string& where) {
  qx_gamedata_art a;
  a.role = role;
  a.icon = option(w, 4, "icon");
  a.show = option(w, 4, "show");
  a.tone = option(w, 4, "tone");
  a.w = number(w[2], where);
  a.h = number(w[3], where);
  if (a.w < 1 || a.h < 1 || a.w > 4096 || a.h > 4096) fail(where + ": a picture is 1 to 4096 units a side");
  a.alpha = flag(w, 4, "alpha");
  a.mark = !flag(w, 4, "nomark");
  a.shape = option(w, 4, "shape");
  a.surround = option(w, 4, "surround");
  return a;
}

// corridor MAZE WIDTH X,Y ... / route MAZE NAME X,Y ...: the maze is made
// by its first corridor.
void readmazeline(manifest& m, const std::vector<std::string>& w, const std::string& where) {
  qx_gamedata_maze* maze = nullptr;
  for (qx_gamedata_maze& z : m.mazes) maze = z.name == w[1] ? &z : maze;
  if (!maze) {
    if (w[0] != "corridor") fail(where + ": a route follows the corridors of its maze");
    m.mazes.push_back({w[1], {}, {}});
    maze = &m.mazes.back();
  }
  qx_gamedata_leg leg;
  if (w[0] == "corridor") {
    leg.width = number(w[2], where);
    if (leg.width < 2 || leg.width > 512) fail(where + ": a corridor is 2 to 512 units wide");
  } else {
    leg.name = w[2];
  }
  const std::string fault = qx_gamedata_points(w, 3, &leg.points);
  if (!fault.empty()) fail(where + ": " + fault);
  for (size_t i = 1; i < leg.points.size(); ++i)
    if (leg.points[i].x != leg.points[i - 1].x && leg.points[i].y != leg.points[i - 1].y)
      fail(where + ": legs run straight across or down");
  (w[0] == "corridor" ? maze->corridors : maze->routes).push_back(leg);
}

// The roles of mazes, lights and clocks, drawn here rather than by the art.
void readmazeart(const manifest& m, const std::vector<std::string>& w, const std::string& where, picture& p) {
  const std::string& role = p.art.role;
  if (role == "mask" || role == "maze") {
    p.maze = option(w, 4, "maze");
    bool known = false;
    for (const qx_gamedata_maze& z : m.mazes) known = known || z.name == p.maze;
    if (!known) fail(where + ": " + role + " needs maze= naming corridors above it");
  } else if (role == "clock") {
    p.step = number(option(w, 4, "step"), where);
    if (p.step < 0 || p.step > 5) fail(where + ": a clock's step= is 0 to 5");
  } else if (role == "light" && !p.art.alpha) {
    fail(where + ": a light is drawn with alpha");
  }
}

const qx_gamedata_maze& findmaze(const manifest& m, const std::string& name) {
  for (const qx_gamedata_maze& z : m.mazes)
    if (z.name == name) return z;
  fail("no maze " + name);
}

// A line's things are things of the manifest, in states some drawing
// shows; its key is a key of the manifest, named by one says line.
void checksayings(const manifest& m) {
  auto known = [&m](const std::string& name) {
    return std::any_of(m.things.begin(), m.things.end(), [&](const vocabulary& v) { return v.name == name; });
  };
  auto drawn = [&m](const std::string& name) {
    return std::any_of(m.things.begin(), m.things.end(), [&](const vocabulary& v) { return v.name == name && v.drawn; });
  };
  std::map<std::string, std::string> first;
  for (const saying& s : m.sayings) {
    if (std::none_of(m.keys.begin(), m.keys.end(), [&](const qx_gamedata_key& k) { return k.key == s.key; }))
      fail(s.where + ": says names no key of the manifest: " + s.key);
    if (!first.emplace(s.key, s.where).second) fail(s.where + ": " + s.key + " said twice, first at " + first[s.key]);
    for (const std::string& t : s.seen) {
      const size_t colon = t.find(':');
      if (!known(t.substr(0, colon))) fail(s.where + ": no thing line names " + t.substr(0, colon));
      if (!drawn(t.substr(0, colon)))
        fail(s.where + ": no drawing shows a " + t.substr(0, colon) + ": a line names it aside or gone");
      if (colon != std::string::npos && !qx_gamedata_isstate(t.substr(colon + 1)))
        fail(s.where + ": no drawing shows anything " + t.substr(colon + 1) + ": " + t);
    }
    for (const std::string& t : s.aside) {
      // An aside may carry the state its words give it.
      const size_t colon = t.find(':');
      if (!known(t.substr(0, colon))) fail(s.where + ": no thing line names " + t.substr(0, colon));
      if (colon != std::string::npos &&
          std::none_of(m.states.begin(), m.states.end(), [&](const vocabulary& v) { return v.name == t.substr(colon + 1); }))
        fail(s.where + ": no state line names " + t.substr(colon + 1) + ": " + t);
    }
    for (const std::string& t : s.gone)
      if (!known(t)) fail(s.where + ": no thing line names " + t);
    for (const std::string& t : s.arriving)
      if (!known(t)) fail(s.where + ": no thing line names " + t);
    // Both things of a placing are things of the manifest some drawing
    // shows: the whereabouts check finds them where the picture draws them.
    for (const std::string& t : s.placed) {
      const size_t eq = t.find('='), gt = t.find('>');
      if (gt == std::string::npos || gt == eq + 1 || gt + 1 == t.size())
        fail(s.where + ": " + t.substr(0, eq) + "=THING>OTHER: " + t);
      for (const std::string& name : {t.substr(eq + 1, gt - eq - 1), t.substr(gt + 1)}) {
        if (!known(name)) fail(s.where + ": no thing line names " + name);
        if (!drawn(name)) fail(s.where + ": no drawing shows a " + name + ": " + t);
      }
    }
    for (const std::string& t : s.holding) {
      const std::string name = t.substr(t.find('=') + 1);
      if (!known(name)) fail(s.where + ": no thing line names " + name);
      if (!drawn(name)) fail(s.where + ": no drawing shows a " + name + ": " + t);
    }
  }
}

// ---- Places and their views ----

const page* findpage(const manifest& m, const std::string& name) {
  for (const page& p : m.pages)
    if (p.name == name) return &p;
  return nullptr;
}

const picture* backgroundof(const manifest& m, const page& p) {
  for (const picture& q : m.pictures)
    if (q.file == "bitmaps/" + p.background) return &q;
  return nullptr;
}

std::vector<qx_gamedata_spot> spots(const manifest& m, const page* p);

// A page of a level's scene: its own place (shape=) or objects in its
// zones.
bool scenepage(const page& p) {
  return !p.shape.empty() || std::any_of(p.zones.begin(), p.zones.end(), [](const zone& z) { return !z.object.empty(); });
}

// The place a view's words show, in a picture of w x h: the page's place,
// the pages laid over it where the game shows them, as the words change
// it. Empty when it resolves, else what is wrong.
std::string resolveview(const manifest& m, const std::string& words, int32_t w, int32_t h, qx_gamedata_viewplace* out) {
  qx_gamedata_viewspec desc;
  if (std::string fault = qx_gamedata_readview(words, &desc); !fault.empty()) return fault;
  const page* p = findpage(m, desc.page);
  if (!p || p->w < 1024 || p->h < 768 || !p->view.empty() || !scenepage(*p))
    return "a view shows the place of a level's full-screen page, and " + desc.page + " is none";
  *out = qx_gamedata_pageplace(p->shape, spots(m, p), p->w, p->h);
  for (const std::string& name : desc.overlays) {
    const page* o = findpage(m, name);
    const picture* q = o ? backgroundof(m, *o) : nullptr;
    if (!q || (o->w >= 1024 && o->h >= 768)) return "no page " + name + " to lay over the place";
    qx_gamedata_viewpart part;
    part.laid = &q->art;
    part.spots = spots(m, q->on);
    // Where the game shows it: centred on the screen, moved by its offset.
    const double x = (1024 - o->w) / 2 + o->offx, y = (768 - o->h) / 2 + o->offy;
    part.box = {x, y, x + o->w, y + o->h};
    out->parts.push_back(part);
  }
  if (std::string fault = qx_gamedata_changeplace(*out, desc); !fault.empty()) return fault;
  return qx_gamedata_viewfits(out->zoom, w, h);
}

// True when the place shows the zone's object under the zone (a close-up
// page's zone over what it shows): a thing of that name whose box in the
// picture covers at least half the zone.
bool heldunder(const qx_gamedata_viewplace& place, const zone& z, int32_t w, int32_t h) {
  const std::vector<std::string> named = qx_gamedata_kindshows(z.object);
  const double area = static_cast<double>(z.x2 - z.x1) * (z.y2 - z.y1);
  for (const qx_gamedata_viewpart& part : place.parts) {
    const qx_gamedata_area b = qx_gamedata_viewbox(place, part.box, w, h);
    const double ix = std::min<double>(b.x2, z.x2) - std::max<double>(b.x1, z.x1);
    const double iy = std::min<double>(b.y2, z.y2) - std::max<double>(b.y1, z.y1);
    if (ix <= 0 || iy <= 0 || ix * iy < area / 2) continue;
    const std::vector<std::string> shown =
        part.laid ? qx_gamedata_shows(*part.laid, part.spots) : qx_gamedata_kindshows(part.kind);
    if (!named.empty() && std::find(shown.begin(), shown.end(), named.front()) != shown.end()) return true;
  }
  return false;
}

// The place a picture shows when it is a view, or the background of a
// close-up page; the zones of a close-up that the place does not show are
// drawn over it (see drawpicture). Empty when it is neither or resolves.
std::string pictureplace(const manifest& m, const picture& p, qx_gamedata_viewplace* out) {
  if (qx_gamedata_isviewrole(p.art.role)) return resolveview(m, p.art.shape, p.art.w, p.art.h, out);
  if (p.on && !p.on->view.empty()) return resolveview(m, p.on->view, p.art.w, p.art.h, out);
  return "";
}

bool isview(const picture& p) { return qx_gamedata_isviewrole(p.art.role) || (p.on && !p.on->view.empty()); }

manifest readmanifest(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  manifest m;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::string where = path + ":" + std::to_string(n);
    const std::vector<std::string> w = splitwords(line.substr(0, line.find('#')), where);
    if (w.empty()) continue;
    const std::string& kind = w[0];
    auto need = [&](size_t count) {
      if (w.size() < count) fail(where + ": " + kind + " needs " + std::to_string(count - 1) + " values");
    };
    if (kind == "font") {
      need(5);
      m.fonts.push_back({dataname(w[1], where), number(w[2], where), number(w[3], where), number(w[4], where)});
      m.made.emplace_back(m.fonts.back().file, where);
    } else if (kind == "picture") {
      need(4);
      picture p{dataname(w[1], where), art(w, option(w, 4, "role"), where)};
      readmazeart(m, w, where, p);
      p.where = where;
      m.pictures.push_back(p);
    } else if (kind == "corridor" || kind == "route") {
      need(5);
      readmazeline(m, w, where);
    } else if (kind == "button") {
      // The variants a (normal), b (hover), c (pressed) and d (disabled),
      // or those the letters= option names; suffix= ends every name.
      need(4);
      const std::string letters = option(w, 4, "letters").empty() ? "abcd" : option(w, 4, "letters");
      for (char c : letters) {
        if (c < 'a' || c > 'd') fail(where + ": button letters are a to d");
        picture p{dataname(w[1] + c + option(w, 4, "suffix") + ".lmd", where), art(w, "button", where)};
        p.art.variant = c;
        p.where = where;
        m.pictures.push_back(p);
      }
    } else if (kind == "cursor") {
      need(5);
      const std::string letters = w[4] == "-" ? "" : w[4];
      picture p{"", art(w, "pointer", where)};
      p.art.alpha = true;
      p.where = where;
      if (letters.empty()) p.file = dataname(w[1] + ".lmd", where), m.pictures.push_back(p);
      for (size_t i = 0; i < letters.size(); ++i) {
        p.file = dataname(w[1] + letters[i] + ".lmd", where);
        p.art.frame = static_cast<int32_t>(i);
        m.pictures.push_back(p);
      }
    } else if (kind == "sound") {
      need(2);
      m.sounds.push_back(dataname(w[1], where));
      m.made.emplace_back(m.sounds.back(), where);
    } else if (kind == "page") {
      need(6);
      page p;
      p.where = where;
      p.file = dataname(w[1], where);
      m.made.emplace_back(p.file, where);
      p.name = w[2];
      p.background = dataname(w[3], where);
      p.w = number(w[4], where);
      p.h = number(w[5], where);
      if (p.w < 1 || p.h < 1 || p.w > 4096 || p.h > 4096) fail(where + ": a page is 1 to 4096 units a side");
      if (!option(w, 6, "flag").empty()) p.flag = number(option(w, 6, "flag"), where);
      p.show = option(w, 6, "show");
      p.shape = option(w, 6, "shape");
      if (!p.shape.empty()) {
        const std::string fault = qx_gamedata_levelcheck({"levelobject", "", "", 'a', 0, p.w, p.h, false, {}, p.shape});
        if (!fault.empty()) fail(where + ": " + fault);
      }
      p.view = option(w, 6, "view");
      if (!p.view.empty()) {
        qx_gamedata_viewspec desc;
        std::string fault = qx_gamedata_readview(p.view, &desc);
        if (fault.empty() && !p.shape.empty()) fault = "a page shows its own place (shape=) or another's (view=)";
        if (fault.empty()) fault = qx_gamedata_viewfits(desc.zoom, p.w, p.h);
        if (!fault.empty()) fail(where + ": " + fault);
      }
      std::string offset = option(w, 6, "offset");
      if (!offset.empty()) {
        size_t comma = offset.find(',');
        if (comma == std::string::npos) fail(where + ": offset=X,Y");
        p.offx = number(offset.substr(0, comma), where);
        p.offy = number(offset.substr(comma + 1), where);
      }
      m.pages.push_back(p);
    } else if (kind == "zone") {
      need(6);
      if (m.pages.empty()) fail(where + ": a zone belongs to a page");
      zone z;
      z.where = where;
      z.name = w[1], z.text1 = option(w, 6, "text1"), z.text2 = option(w, 6, "text2"), z.cursor = option(w, 6, "cursor");
      z.x1 = number(w[2], where);
      z.y1 = number(w[3], where);
      z.x2 = number(w[4], where);
      z.y2 = number(w[5], where);
      if (!option(w, 6, "button").empty()) z.button = dataname(option(w, 6, "button"), where);
      z.show = option(w, 6, "show");
      z.frame = flag(w, 6, "frame");
      z.icon = option(w, 6, "icon");
      if (!z.icon.empty() && !qx_gamedata_iconcheck(z.icon).empty()) fail(where + ": " + qx_gamedata_iconcheck(z.icon));
      z.object = option(w, 6, "object");
      if (!z.object.empty() && !qx_gamedata_levelobjectcheck(z.object).empty())
        fail(where + ": " + qx_gamedata_levelobjectcheck(z.object));
      // A scene's object is there to be clicked: its pointer says how.
      if (!z.object.empty() && z.cursor.empty()) z.cursor = qx_gamedata_levelpointer(z.object);
      m.pages.back().zones.push_back(z);
    } else if (kind == "label") {
      need(11);
      if (m.pages.empty()) fail(where + ": a label belongs to a page");
      label l{w[1], w[2]};
      int32_t* values[] = {&l.font, &l.x, &l.y, &l.r, &l.g, &l.b, &l.width, &l.align};
      for (size_t i = 0; i < 8; ++i) *values[i] = number(w[3 + i], where);
      addkey(m, l.key, {}, where);
      m.pages.back().labels.push_back(l);
    } else if (kind == "fixed") {
      need(6);
      if (m.pages.empty()) fail(where + ": a fixed place belongs to a page");
      m.pages.back().fixed.push_back({w[1], number(w[2], where), number(w[3], where), number(w[4], where),
                                      number(w[5], where)});
    } else if (kind == "place") {
      need(7);
      textplace t{where, w[1], number(w[2], where), number(w[3], where), number(w[4], where), number(w[5], where),
                  number(w[6], where), flag(w, 7, "rise"), {}};
      if (t.font < 0 || static_cast<size_t>(t.font) >= m.fonts.size() || t.cells < 1 || t.lines < 1)
        fail(where + ": place NAME X Y FONT CELLS LINES, FONT one of the fonts above it");
      for (size_t i = 7; i < w.size(); ++i) {
        if (w[i].rfind("with=", 0) != 0) continue;
        const size_t at = w[i].find('@'), comma = w[i].find(',', at == std::string::npos ? 0 : at);
        if (at == std::string::npos || comma == std::string::npos) fail(where + ": with=PATTERN@X,Y");
        t.with.push_back({w[i].substr(5, at - 5), number(w[i].substr(at + 1, comma - at - 1), where),
                          number(w[i].substr(comma + 1), where)});
      }
      m.places.push_back(t);
    } else if (kind == "thing" || kind == "state") {
      // A thing the lines name, or a state their words give things (a
      // colour), which some drawing shows.
      need(2);
      vocabulary v{where, w[1], {}};
      v.drawn = kind == "thing" ? qx_gamedata_isthing(v.name) : qx_gamedata_isstate(v.name);
      if (kind == "state" && !v.drawn) fail(where + ": no drawing shows anything " + v.name);
      for (size_t i = 0; i < std::size(kLanguages); ++i) {
        v.words[i] = option(w, 2, kLanguages[i]);
        if (v.words[i].empty()) fail(where + ": " + kind + " " + v.name + " needs its words " + kLanguages[i] + "=");
      }
      std::vector<vocabulary>& list = kind == "thing" ? m.things : m.states;
      for (const vocabulary& t : list)
        if (t.name == v.name) fail(where + ": " + kind + " " + v.name + " given twice, first at " + t.where);
      list.push_back(v);
    } else if (kind == "words") {
      // Words of a language that name nothing a picture can show.
      need(3);
      if (std::find(std::begin(kLanguages), std::end(kLanguages), w[1]) == std::end(kLanguages))
        fail(where + ": words LANGUAGE WORD ..., LANGUAGE one of fr, uk, es, de");
      for (size_t i = 2; i < w.size(); ++i)
        if (w[i].find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_'-=") != std::string::npos)
          fail(where + ": a word is written in lower-case letters: " + w[i]);
    } else if (kind == "says") {
      need(3);
      saying s{where, w[1], {}, {}, {}, {}, {}, {}};
      for (size_t i = 2; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        const std::string option = eq == std::string::npos ? "" : w[i].substr(0, eq);
        std::vector<std::string>* list = option == "aside" ? &s.aside : option == "gone" ? &s.gone
                                         : option == "arriving"                          ? &s.arriving
                                         : option == "held" || option == "hands" || option == "on" || option == "under"
                                             ? &s.placed
                                         : option == "full" || option == "empty"                   ? &s.holding
                                                                                                   : nullptr;
        if (option.empty()) {
          s.seen.push_back(w[i]);
          continue;
        }
        if (!list)
          fail(where + ": says KEY THING ... with aside=, gone=, held=, hands=, on=, under=, arriving=, full= or empty=: " +
               w[i]);
        const bool named = list == &s.placed || list == &s.holding;
        std::istringstream items(w[i].substr(eq + 1));
        for (std::string t; std::getline(items, t, ',');) list->push_back(named ? option + "=" + t : t);
      }
      m.sayings.push_back(s);
    } else if (kind == "key") {
      need(2);
      const qx_gamedata_fit fit = fitoption(m, option(w, 1, "fit"), where);
      for (size_t i = 1; i < w.size(); ++i)
        if (w[i].find('=') == std::string::npos) addkey(m, w[i], fit, where);
    } else {
      fail(where + ": unknown entry " + kind);
    }
  }
  // Page backgrounds come after the pictures listed by name; the first page
  // naming a background draws its zones into it.
  for (const page& p : m.pages) {
    const std::string file = "bitmaps/" + p.background;
    bool listed = false;
    for (const picture& q : m.pictures) listed = listed || q.file == file;
    if (listed) continue;
    picture background{file, {"backdrop", "", p.show, 'a', 0, p.w, p.h, false, {}, p.shape}, &p};
    m.pictures.push_back(background);
  }
  for (const picture& p : m.pictures) {
    const std::string fault = qx_gamedata_artcheck(p.art);
    if (!fault.empty()) fail(p.file + ": " + fault);
  }
  for (const picture& p : m.pictures) {
    qx_gamedata_viewplace place;
    if (const std::string fault = pictureplace(m, p, &place); !fault.empty()) fail(p.file + ": " + fault);
  }
  checksayings(m);
  return m;
}

// ---- Pictures ----

uint32_t namehash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

std::string shownname(const std::string& file) {
  std::string base = file.substr(file.rfind('/') + 1);
  return base.substr(0, base.rfind('.'));
}

// A zone as the player sees it: a zone under a button takes the size of
// the button's normal picture, as the game fits it.
qx_gamedata_box fitted(const manifest& m, const page& p, const zone& z) {
  qx_gamedata_box b{"zone " + z.name, z.x1, z.y1, z.x2, z.y2};
  if (z.button.empty()) return b;
  const picture* normal = nullptr;
  for (const picture& q : m.pictures) normal = q.file == z.button ? &q : normal;
  if (!normal) fail(p.file + ": zone " + z.name + ": no picture " + z.button);
  b.x2 = z.x1 + normal->art.w, b.y2 = z.y1 + normal->art.h;
  return b;
}

// The zones of a page as its backdrop shows them.
std::vector<qx_gamedata_spot> spots(const manifest& m, const page* p) {
  std::vector<qx_gamedata_spot> out;
  if (!p) return out;
  for (const zone& z : p->zones) {
    const qx_gamedata_box b = fitted(m, *p, z);
    out.push_back({z.show, z.icon, b.x1, b.y1, b.x2, b.y2, !z.button.empty(), z.frame, z.object});
  }
  return out;
}

// 16 bits a pixel, with an ordered 4 x 4 dither so that gradients do not
// band.
uint16_t rgb565(const uint8_t* rgb, size_t x, size_t y) {
  static constexpr int32_t bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const int32_t d = bayer[y % 4][x % 4];
  auto level = [d](int32_t v, int32_t bits) {
    const int32_t step = 1 << (8 - bits);
    return std::min((v + d * step / 16) >> (8 - bits), (1 << bits) - 1);
  };
  return static_cast<uint16_t>(level(rgb[0], 5) << 11 | level(rgb[1], 6) << 5 | level(rgb[2], 5));
}

// The manifest's pictures by file name, for drawings made from others.
qx_gamedata_findart findart(const manifest& m) {
  return [&m](const std::string& file) -> const qx_gamedata_art* {
    for (const picture& q : m.pictures)
      if (q.file == file) return &q.art;
    return nullptr;
  };
}

qx_gamedata_canvas drawpicture(const manifest& m, const picture& p) {
  if (isview(p)) {
    qx_gamedata_viewplace place;
    if (const std::string fault = pictureplace(m, p, &place); !fault.empty()) fail(p.file + ": " + fault);
    qx_gamedata_canvas c = qx_gamedata_newcanvas(p.art.w, p.art.h, qx_gamedata_palette::night, true);
    qx_gamedata_drawview(c, place);
    if (p.on)
      for (const zone& z : p.on->zones)
        if (!z.object.empty() && !heldunder(place, z, p.art.w, p.art.h))
          qx_gamedata_drawlevelobject(c, z.object, z.x1, z.y1, z.x2, z.y2);
    return c;
  }
  if (qx_gamedata_isplacesrole(p.art.role)) return qx_gamedata_drawplaces(p.art, findart(m));
  if (p.art.role == "mask") return qx_gamedata_drawmask(findmaze(m, p.maze), p.art.w, p.art.h);
  if (p.art.role == "maze") return qx_gamedata_drawmaze(findmaze(m, p.maze), p.art.w, p.art.h);
  if (p.art.role == "light") return qx_gamedata_drawlight(p.art.w, p.art.h);
  if (p.art.role == "clock") return qx_gamedata_drawclock(p.art.w, p.art.h, p.step);
  return qx_gamedata_drawart(p.art, spots(m, p.on));
}

// Where this process's pictures put what they show (qx_gamedata_where.h),
// a line each.
std::vector<std::string> drawnlines;

void writepicture(const manifest& m, const picture& p) {
  qx_gamedata_wherestart();
  const qx_gamedata_canvas c = drawpicture(m, p);
  for (const std::string& line : qx_gamedata_wherestop(p.file)) drawnlines.push_back(line);
  if (p.art.alpha)
    for (std::string& line : qx_gamedata_wherecover(p.file, c)) drawnlines.push_back(std::move(line));
  const int32_t bits = p.art.alpha ? 32 : 16;
  qx_tbitmap* b = qx_bitmap_create(shownname(p.file).c_str(), c.w, c.h, bits);
  if (!b) fail("cannot create " + p.file);
  for (size_t i = 0; i < c.alpha.size(); ++i) {
    const uint8_t* rgb = &c.rgb[i * 3];
    if (bits == 32) {
      uint8_t* px = b->picture + i * 4;
      px[0] = c.alpha[i], px[1] = rgb[0], px[2] = rgb[1], px[3] = rgb[2];
    } else {
      const uint16_t word = rgb565(rgb, i % static_cast<size_t>(c.w), i / static_cast<size_t>(c.w));
      b->picture[i * 2] = static_cast<uint8_t>(word), b->picture[i * 2 + 1] = static_cast<uint8_t>(word >> 8);
    }
  }
  qx_bitmap_crunch(b, 3);
  if (qx_bitmap_save(b, p.file.c_str()) != 0) fail("cannot write " + p.file);
  qx_bitmap_free(b);
}

// A glyph sheet: codes 32 to 255, white, the coverage in the alpha.
void writefont(const font& f) {
  const int32_t rows = (kCodeCount + f.perrow - 1) / f.perrow;
  const int32_t w = f.cellw * f.perrow, h = f.cellh * rows;
  qx_tbitmap* b = qx_bitmap_create(shownname(f.file).c_str(), w, h, 32);
  if (!b) fail("cannot create " + f.file);
  for (int32_t i = 0; i < w * h; ++i) {
    uint8_t* px = b->picture + i * 4;
    px[0] = 0, px[1] = 255, px[2] = 255, px[3] = 255;
  }
  for (int32_t g = 0; g < kCodeCount; ++g) {
    const int32_t left = g % f.perrow * f.cellw, top = g / f.perrow * f.cellh;
    qx_gamedata_printglyph(kFirstCode + g, f.cellw, f.cellh, [&](int32_t x, int32_t y, int32_t cover) {
      if (x < 0 || y < 0 || x >= f.cellw || y >= f.cellh) return;
      b->picture[(static_cast<size_t>(top + y) * w + left + x) * 4] = static_cast<uint8_t>(cover);
    });
  }
  qx_bitmap_crunch(b, 3);
  if (qx_bitmap_save(b, f.file.c_str()) != 0) fail("cannot write " + f.file);
  qx_bitmap_free(b);
}

// ---- Sounds ----

// A quarter-second tone with soft edges; the pitch walks a chromatic scale
// of three octaves by the name's hash, so neighbouring files differ.
void writesound(const std::string& file) {
  const int32_t rate = 22050, count = rate / 4;
  qx_tsound* s = qx_sound_create(shownname(file).c_str(), rate, 0, count);
  if (!s) fail("cannot create " + file);
  const double pitch = 220.0 * std::pow(2.0, static_cast<double>(namehash(file) % 36) / 12.0);
  for (int32_t i = 0; i < count; ++i) {
    const double edge = std::min(1.0, std::min(i, count - 1 - i) / 400.0);
    const int32_t v = static_cast<int32_t>(std::lround(9000.0 * edge * std::sin(2.0 * M_PI * pitch * i / rate)));
    qx_sound_setsample(s, i, v, v);
  }
  if (qx_sound_save(s, file.c_str()) != 0) fail("cannot write " + file);
  qx_sound_free(s);
}

// ---- Pages ----

// A 512-byte text field, zero-filled after the text.
void writetext(int32_t h, const std::string& text) {
  if (text.size() > 511) fail("text too long: " + text);
  char field[512] = {};
  std::memcpy(field, text.data(), text.size());
  qx_filechunck_writestring(h, field);
}

void writepage(const page& p) {
  const int32_t written = qx_filereplace_write("qx_gamedata", p.file.c_str(), [&p](int32_t h) {
    qx_filechunck_openwrite(h, "PAGE");
    auto ints = [h](const char* tag, std::initializer_list<int32_t> values) {
      qx_filechunck_openwrite(h, tag);
      for (int32_t v : values) qx_filechunck_writeint(h, v);
      qx_filechunck_close(h);
    };
    auto text = [h](const char* tag, const std::string& value) {
      qx_filechunck_openwrite(h, tag);
      writetext(h, value);
      qx_filechunck_close(h);
    };
    ints("VERS", {kPageVersion});
    text("NAME", p.name);
    ints("FLAG", {p.flag});
    ints("OFFS", {p.offx, p.offy});
    text("BITM", p.background);
    qx_filechunck_openwrite(h, "EVEN");
    qx_filechunck_writeint(h, static_cast<int32_t>(p.zones.size()));
    for (const zone& z : p.zones) {
      writetext(h, z.name);
      writetext(h, z.text1);
      writetext(h, z.text2);
      writetext(h, z.cursor);
      for (int32_t v : {z.x1, z.x2, z.y1, z.y2}) qx_filechunck_writeint(h, v);
    }
    qx_filechunck_close(h);
    qx_filechunck_openwrite(h, "LABE");
    qx_filechunck_writeint(h, static_cast<int32_t>(p.labels.size()));
    for (const label& l : p.labels) {
      writetext(h, l.name);
      writetext(h, l.key);
      for (int32_t v : {l.font, l.x, l.y, l.r, l.g, l.b, l.width, l.align}) qx_filechunck_writeint(h, v);
    }
    qx_filechunck_close(h);
    qx_filechunck_close(h);
    return true;
  });
  if (written != 0) fail("cannot write " + p.file);
}

// ---- Texts ----

std::vector<qx_gamedata_texts> readtexts(const manifest& m, const std::filesystem::path& manifestpath) {
  std::vector<qx_gamedata_fontcell> cells;
  for (const font& f : m.fonts) cells.push_back({f.cellw, f.cellh});
  std::vector<qx_gamedata_texts> all;
  for (const char* language : kLanguages)
    all.push_back(qx_gamedata_readtexts(manifestpath.parent_path().string(), language, m.keys, cells));
  return all;
}

// The boxes of a page as the player sees it: zones with the buttons laid
// over them (and their shadows), framed zones with their frames, labels a
// line of their font, and the fixed places the game draws.
std::vector<qx_gamedata_box> boxes(const manifest& m, const page& p) {
  std::vector<qx_gamedata_box> out;
  const std::vector<qx_gamedata_spot> drawn = spots(m, &p);
  for (size_t i = 0; i < p.zones.size(); ++i) {
    qx_gamedata_box b = qx_gamedata_spotbox(drawn[i]);
    b.name = "zone " + p.zones[i].name;
    out.push_back(b);
  }
  for (const label& l : p.labels) {
    if (l.font < 0 || static_cast<size_t>(l.font) >= m.fonts.size()) fail(p.file + ": label " + l.name + ": no font");
    const font& f = m.fonts[static_cast<size_t>(l.font)];
    const int32_t width = l.width * f.cellw;
    const int32_t left = l.align == 1 ? l.x - width / 2 : l.align == 2 ? l.x - width : l.x;
    out.push_back({"label " + l.name, left, l.y, left + width, l.y + f.cellh});
  }
  for (const qx_gamedata_box& f : p.fixed) out.push_back({"fixed " + f.name, f.x1, f.y1, f.x2, f.y2});
  return out;
}

// Every hidden picture of the picture-restoring puzzle holds one red mark
// and no other red, each mark in a place of its own.
std::vector<std::string> restorefaults(const manifest& m) {
  std::vector<std::string> faults;
  std::vector<std::string> marks;
  for (const picture& p : m.pictures) {
    if (p.art.role != "restorehidden") continue;
    for (const std::string& f : qx_gamedata_restorefaults(p.art, drawpicture(m, p))) faults.push_back(p.file + ": " + f);
    if (std::find(marks.begin(), marks.end(), p.art.shape) != marks.end())
      faults.push_back(p.file + ": its mark is in the place of another picture's");
    marks.push_back(p.art.shape);
  }
  return faults;
}

// A file is made by one line: two lines making it, or a picture line
// drawing a page's background that the page draws with its zones, leave
// one of them unseen.
std::vector<std::string> twicefaults(const manifest& m) {
  std::vector<std::pair<std::string, std::string>> made = m.made;
  for (const picture& p : m.pictures)
    if (!p.where.empty()) made.emplace_back(p.file, p.where);
  // Pages drawing the same zones into one background (a screen in two
  // slots) make one picture.
  auto drawnalike = [&m](const page& a, const page& b) {
    const std::vector<qx_gamedata_spot> x = spots(m, &a), y = spots(m, &b);
    return a.shape == b.shape && a.show == b.show &&
           std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const qx_gamedata_spot& s, const qx_gamedata_spot& t) {
             return s.show == t.show && s.icon == t.icon && s.x1 == t.x1 && s.y1 == t.y1 && s.x2 == t.x2 &&
                    s.y2 == t.y2 && s.button == t.button && s.frame == t.frame && s.object == t.object;
           });
  };
  for (size_t i = 0; i < m.pages.size(); ++i) {
    const page& p = m.pages[i];
    bool alike = false;
    for (size_t j = 0; j < i && !alike; ++j)
      alike = !m.pages[j].zones.empty() && m.pages[j].background == p.background && drawnalike(m.pages[j], p);
    if (!p.zones.empty() && !alike) made.emplace_back("bitmaps/" + p.background, p.where);
  }
  std::vector<std::string> faults;
  std::map<std::string, std::string> first;
  for (const auto& [file, where] : made) {
    const auto [at, fresh] = first.emplace(file, where);
    if (!fresh && at->second != where) faults.push_back(where + ": " + file + " declared twice, first at " + at->second);
  }
  return faults;
}

// True when a page smaller than the screen, an overlay the level shows over
// its scene (the game centres it and moves it by its offset), covers part
// of the zone.
bool overlaid(const manifest& m, const zone& z) {
  for (const page& o : m.pages) {
    if (o.w >= 1024 && o.h >= 768) continue;
    const int32_t x = (1024 - o.w) / 2 + o.offx, y = (768 - o.h) / 2 + o.offy;
    if (x < z.x2 && z.x1 < x + o.w && y < z.y2 && z.y1 < y + o.h) return true;
  }
  return false;
}

// The zones of a level's page are drawn in its picture: a zone whose area
// is the ground under the zones has nothing to show the player; the way
// back (quit1) is drawn as a return control.
std::vector<std::string> zonefaults(const manifest& m) {
  std::vector<std::string> faults;
  for (const page& p : m.pages) {
    const bool level = std::any_of(p.zones.begin(), p.zones.end(), [](const zone& z) { return !z.object.empty(); });
    if (!level) continue;
    const picture* drawn = nullptr;
    for (const picture& q : m.pictures) drawn = q.file == "bitmaps/" + p.background ? &q : drawn;
    if (!drawn || !drawn->on) continue;  // drawn by a picture line: declared twice
    const qx_gamedata_canvas full = drawpicture(m, *drawn);
    qx_gamedata_canvas ground = qx_gamedata_drawground(drawn->art, spots(m, drawn->on));
    if (isview(*drawn)) {
      qx_gamedata_viewplace place;
      pictureplace(m, *drawn, &place);
      ground = qx_gamedata_newcanvas(drawn->art.w, drawn->art.h, qx_gamedata_palette::night, true);
      qx_gamedata_drawviewground(ground, place);
    }
    for (const zone& z : p.zones) {
      if (z.name == "quit1" && z.object != "returnarrow" && z.object != "back" && z.button.empty())
        faults.push_back(z.where + ": " + p.file + ": zone quit1 is the way back and shows no return control");
      if (!z.button.empty()) continue;  // the game lays the button over it
      if (overlaid(m, z)) continue;      // an overlay page (props) draws there
      bool same = true;
      for (int32_t y = std::max(0, z.y1); same && y < std::min(full.h, z.y2); ++y)
        for (int32_t x = std::max(0, z.x1); same && x < std::min(full.w, z.x2); ++x) {
          const size_t i = static_cast<size_t>(y) * static_cast<size_t>(full.w) + static_cast<size_t>(x);
          same = std::equal(&full.rgb[i * 3], &full.rgb[i * 3 + 3], &ground.rgb[i * 3]);
        }
      if (same) faults.push_back(z.where + ": " + p.file + ": zone " + z.name + " has nothing drawn under it");
    }
  }
  return faults;
}

// A picture of a level's objects draws them over each other, each filling
// it: one that those drawn after it cover whole is not shown, whatever its
// description says (qx_gamedata --list would claim it).
std::vector<std::string> hiddenfaults(const manifest& m) {
  std::vector<std::string> faults;
  for (const picture& p : m.pictures) {
    if (!qx_gamedata_islevelrole(p.art.role)) continue;
    std::vector<std::string> kinds;
    std::istringstream in(p.art.shape);
    for (std::string k; in >> k;) kinds.push_back(k);
    if (kinds.size() < 2) continue;
    // Drawn at half size, which keeps every object's parts (but for things
    // placed at the picture's own pixels).
    qx_gamedata_art half = p.art;
    if (p.art.shape.find('@') == std::string::npos) half.w = std::max(1, half.w / 2), half.h = std::max(1, half.h / 2);
    const qx_gamedata_canvas full = qx_gamedata_drawart(half, {});
    for (size_t i = 0; i < kinds.size(); ++i) {
      qx_gamedata_art without = half;
      without.shape.clear();
      for (size_t j = 0; j < kinds.size(); ++j)
        if (j != i) without.shape += (without.shape.empty() ? "" : " ") + kinds[j];
      const qx_gamedata_canvas c = qx_gamedata_drawart(without, {});
      if (c.rgb == full.rgb && c.alpha == full.alpha)
        faults.push_back(p.where + ": " + p.file + ": the " + kinds[i] + " is hidden under the things drawn after it");
    }
  }
  return faults;
}

// Each place is described once, by the level's page whose shape names its
// ground first: any other page or picture that draws that ground draws the
// place again (to disagree with it), where it is to be a view of it.
std::vector<std::string> placefaultsonce(const manifest& m) {
  std::vector<std::string> faults;
  std::map<std::string, const page*> places;
  for (const page& p : m.pages) {
    std::istringstream in(p.shape);
    std::string first;
    if (!(in >> first) || !qx_gamedata_levelisground(first) || p.w < 1024 || p.h < 768) continue;
    if (const auto found = places.find(first); found != places.end())
      faults.push_back(p.where + ": " + p.file + " draws the place of " + found->second->file +
                       " again: a close-up of it is a view (view=)");
    else
      places[first] = &p;
  }
  for (const picture& q : m.pictures) {
    if (q.on || !(qx_gamedata_isstoryrole(q.art.role) || qx_gamedata_islevelrole(q.art.role))) continue;
    std::istringstream in(q.art.shape);
    for (std::string word; in >> word;)
      if (const auto found = places.find(qx_gamedata_levelshapekind(word)); found != places.end())
        faults.push_back(q.where + ": " + q.file + " draws the place of " + found->second->file +
                         " again: a picture of it is a view (role=view)");
  }
  return faults;
}

bool matches(const std::string& pattern, const std::string& file) {
  return fnmatch(pattern.c_str(), file.c_str(), 0) == 0;
}

// The places where the game types texts stay on the screen, clear of the
// portraits and pictures drawn with them.
std::vector<std::string> placefaults(const manifest& m) {
  std::vector<std::string> faults;
  for (const textplace& t : m.places) {
    const font& f = m.fonts[static_cast<size_t>(t.font)];
    const int32_t top = t.rise ? t.y - (t.lines - 1) * f.cellh : t.y;
    // As the game draws the box: the text 30 in from its left edge, 15
    // clear of its right one, 15 from its top and bottom.
    const qx_gamedata_box box{"place " + t.name, t.x, top, t.x + f.cellw * t.cells + 45, top + f.cellh * t.lines + 30};
    for (const std::string& fault : qx_gamedata_layoutfaults(t.where, {box}, 1024, 768)) faults.push_back(fault);
    for (const drawnwith& d : t.with) {
      bool any = false;
      for (const picture& p : m.pictures)
        if (matches(d.pattern, p.file)) {
          any = true;
          const qx_gamedata_box b{p.file, d.x, d.y, d.x + p.art.w, d.y + p.art.h};
          // The pictures drawn with a place take turns: only the box must
          // stay clear of each.
          for (const std::string& fault : qx_gamedata_layoutfaults(t.where, {box, b}, 1024, 768))
            if (fault.find(" overlaps ") != std::string::npos) faults.push_back(fault);
        }
      if (!any) faults.push_back(t.where + ": place " + t.name + ": no picture is " + d.pattern);
    }
  }
  return faults;
}

int32_t check(const manifest& m) {
  std::vector<std::string> faults = twicefaults(m);
  for (const std::string& f : zonefaults(m)) faults.push_back(f);
  for (const std::string& f : placefaults(m)) faults.push_back(f);
  for (const page& p : m.pages)
    for (const std::string& f : qx_gamedata_layoutfaults(p.file, boxes(m, p), p.w, p.h)) faults.push_back(f);
  for (const picture& p : m.pictures)
    if (qx_gamedata_showsfilename(p.file, p.art.show)) faults.push_back(p.file + ": shows its file name");
  for (const page& p : m.pages)
    for (const zone& z : p.zones)
      if (qx_gamedata_showsfilename("bitmaps/" + p.background, z.show))
        faults.push_back(p.file + ": zone " + z.name + " shows a file name");
  // Every route of a maze stays on the walkable pixels of each of its masks.
  for (const qx_gamedata_maze& z : m.mazes) {
    int32_t masks = 0;
    for (const picture& p : m.pictures)
      if (p.art.role == "mask" && p.maze == z.name) {
        ++masks;
        for (const std::string& f : qx_gamedata_routefaults(z, drawpicture(m, p))) faults.push_back(p.file + ": " + f);
      }
    if (!z.routes.empty() && masks == 0) faults.push_back("maze " + z.name + ": its routes have no mask");
  }
  for (const std::string& f : restorefaults(m)) faults.push_back(f);
  for (const std::string& f : hiddenfaults(m)) faults.push_back(f);
  for (const std::string& f : placefaultsonce(m)) faults.push_back(f);
  // The items are told apart by their drawings alone: no two alike.
  std::vector<std::pair<const picture*, qx_gamedata_canvas>> objects;
  for (const picture& p : m.pictures)
    if (qx_gamedata_isobjectrole(p.art.role)) objects.emplace_back(&p, drawpicture(m, p));
  for (size_t i = 0; i < objects.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (objects[i].second.rgb == objects[j].second.rgb)
        faults.push_back(objects[i].first->file + ": drawn the same as " + objects[j].first->file);
  // The minigame backdrops that show the game's places are the pictures it
  // shows them on.
  for (const picture& p : m.pictures)
    for (const std::string& f : qx_gamedata_placesfaults(p.file, p.art, findart(m))) faults.push_back(f);
  for (const std::string& f : faults) std::printf("%s\n", f.c_str());
  if (faults.empty()) std::printf("qx_gamedata: %zu pages laid out apart, %zu pictures drawn by their role\n",
                                  m.pages.size(), m.pictures.size());
  return faults.empty() ? 0 : 1;
}

}  // namespace

void list(const manifest& m, const std::vector<qx_gamedata_texts>& texts) {
  for (const font& f : m.fonts) std::printf("file %s\n", f.file.c_str());
  for (const picture& p : m.pictures) std::printf("file %s\n", p.file.c_str());
  for (const page& p : m.pages) std::printf("file %s\n", p.file.c_str());
  for (const std::string& s : m.sounds) std::printf("file %s\n", s.c_str());
  for (const char* language : kLanguages)
    std::printf("file locales/locales_%s.txt\nfile locales/credits_%s.txt\n", language, language);
  for (const qx_gamedata_key& k : m.keys) std::printf("key %s\n", k.key.c_str());
  // The texts drawn in a place: the font, the cells a line, the most lines
  // and the widest line of the four languages.
  for (const qx_gamedata_key& k : m.keys) {
    if (k.fit.font < 0) continue;
    const font& f = m.fonts[static_cast<size_t>(k.fit.font)];
    int32_t rows = 0, width = 0;
    for (const qx_gamedata_texts& t : texts)
      for (size_t i = 0; i < t.keys.size(); ++i)
        if (t.keys[i] == k.key) {
          rows = std::max(rows, qx_gamedata_countlines(t.texts[i], {f.cellw, f.cellh}, k.fit.cells));
          width = std::max(width, qx_gamedata_linewidth(t.texts[i], {f.cellw, f.cellh}));
        }
    std::printf("text %s %d %d %d %d\n", k.key.c_str(), k.fit.font, k.fit.cells, rows, width);
  }
  // What each picture shows, as its drawing description puts it in.
  for (const picture& p : m.pictures) {
    std::vector<std::string> things;
    if (isview(p)) {
      qx_gamedata_viewplace place;
      pictureplace(m, p, &place);
      things = qx_gamedata_viewshows(place);
      if (p.on)
        for (const zone& z : p.on->zones)
          if (!z.object.empty() && !heldunder(place, z, p.art.w, p.art.h))
            for (const std::string& t : qx_gamedata_kindshows(z.object)) things.push_back(t);
    } else {
      things = qx_gamedata_shows(p.art, spots(m, p.on));
    }
    if (things.empty()) continue;
    std::printf("shows %s", p.file.c_str());
    for (const std::string& t : things) std::printf(" %s", t.c_str());
    std::printf("\n");
  }
}

// The record of where the pictures put what they show: the parts' lines,
// the pictures in the manifest's order.
void writedrawn(const manifest& m, const std::function<std::string(size_t)>& part, const std::string& record) {
  std::map<std::string, std::string> byfile;
  for (size_t k = 0; std::filesystem::exists(part(k)); ++k) {
    std::ifstream in(part(k));
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string what, file;
      words >> what >> file;
      byfile[file] += line + "\n";
    }
    in.close();
    std::filesystem::remove(part(k));
  }
  std::string text;
  for (const picture& p : m.pictures) text += byfile[p.file];
  const int32_t n = static_cast<int32_t>(text.size());
  if (qx_filereplace_write("qx_gamedata", record.c_str(), [&](int32_t h) { return qx_file_write(h, text.data(), n) == n; }) !=
      0)
    fail("cannot write " + record);
}

// The files are drawn by as many processes as the machine lends the tool,
// each every n-th file of the list: a file depends only on the manifest, so
// the data set is the same whatever the number. Each process ends its share
// with finish(its number), this one's 0.
void runjobs(const std::vector<std::function<void()>>& jobs, const std::function<void(size_t)>& finish) {
  cpu_set_t cpus;
  size_t n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? static_cast<size_t>(CPU_COUNT(&cpus)) : 1;
  n = std::max<size_t>(1, std::min(n, jobs.size()));
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (size_t k = 1; k < n; ++k) {
    const pid_t child = fork();
    if (child < 0) break;
    if (child == 0) {
      for (size_t i = k; i < jobs.size(); i += n) jobs[i]();
      finish(k);
      std::fflush(nullptr);
      _exit(0);
    }
    children.push_back(child);
  }
  // This process draws its own share and, when a fork failed, the shares of
  // the children that were not made.
  const size_t made = children.size() + 1;
  for (size_t i = 0; i < jobs.size(); ++i)
    if (i % n == 0 || i % n >= made) jobs[i]();
  finish(0);
  bool failed = false;
  for (pid_t child : children) {
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
  }
  if (failed) fail("a drawing process failed");
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
    const std::filesystem::path manifestpath = std::filesystem::absolute(argv[2]);
    const manifest m = readmanifest(manifestpath);
    qx_gamedata_glyphsopen();
    list(m, readtexts(m, manifestpath));
    qx_gamedata_glyphsclose();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
    // The texts, where they stand beside the manifest, are read as the
    // generator reads them: one that does not fit its place ends the check.
    // The manifest's path as given (relative to "." when bare), so that
    // the faults name the files as the caller does.
    std::filesystem::path manifestpath = argv[2];
    if (manifestpath.parent_path().empty()) manifestpath = std::filesystem::path(".") / manifestpath;
    const manifest m = readmanifest(argv[2]);
    if (std::filesystem::exists(manifestpath.parent_path() / "texts_fr.txt")) {
      qx_gamedata_glyphsopen();
      readtexts(m, manifestpath);
      qx_gamedata_glyphsclose();
    }
    return check(m);
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: qx_gamedata MANIFEST FOLDER ARCHIVE | --list MANIFEST | --check MANIFEST\n");
    return 2;
  }
  const std::filesystem::path manifestpath = std::filesystem::absolute(argv[1]);
  const std::filesystem::path archive = std::filesystem::absolute(argv[3]);
  const manifest m = readmanifest(manifestpath);
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  for (const char* sub : {"bitmaps", "pages", "locales", "sounds"})
    std::filesystem::create_directories(std::filesystem::path(argv[2]) / sub, ec);
  if (chdir(argv[2]) != 0) fail(std::string("cannot enter ") + argv[2]);
  qx_lowmem_init(256u << 20);
  qx_mem_nofreelist();
  qx_gamedata_glyphsopen();
  const std::vector<qx_gamedata_texts> texts = readtexts(m, manifestpath);

  std::vector<std::string> files;
  std::set<std::string> seen;
  auto once = [&](const std::string& file) {
    if (!seen.insert(file).second) fail("listed twice: " + file);
    files.push_back(file);
  };
  std::vector<std::function<void()>> jobs;
  for (const font& f : m.fonts) once(f.file), jobs.push_back([&f] { writefont(f); });
  for (const picture& p : m.pictures) once(p.file), jobs.push_back([&m, &p] { writepicture(m, p); });
  for (const page& p : m.pages) once(p.file), jobs.push_back([&p] { writepage(p); });
  for (const std::string& s : m.sounds) once(s), jobs.push_back([&s] { writesound(s); });
  // Each process keeps its record of where its pictures put what they
  // show in a part of its own; the parts make the record in the manifest's
  // order of pictures.
  auto part = [](size_t k) { return "drawn.part" + std::to_string(k); };
  for (size_t k = 0; std::filesystem::exists(part(k)); ++k) std::filesystem::remove(part(k));
  runjobs(jobs, [&](size_t k) {
    std::string text;
    for (const std::string& line : drawnlines) text += line + "\n";
    const int32_t n = static_cast<int32_t>(text.size());
    if (qx_filereplace_write("qx_gamedata", part(k).c_str(),
                             [&](int32_t h) { return qx_file_write(h, text.data(), n) == n; }) != 0)
      fail("cannot write " + part(k));
  });
  writedrawn(m, part, std::filesystem::path(archive).replace_extension(".drawn.txt").string());
  for (const qx_gamedata_texts& t : texts) qx_gamedata_writetexts(t, m.keys, files);
  qx_gamedata_glyphsclose();

  // The archive names its members as the game asks for them.
  const std::string temporary = archive.string() + ".part";
  qx_filevirtual_createopen(temporary.c_str());
  for (const std::string& file : files)
    if (qx_filevirtual_createaddfile(file.c_str(), file.c_str()) != 0) fail("cannot add " + file);
  qx_filevirtual_createclose();
  std::filesystem::rename(temporary, archive, ec);
  if (ec) fail("cannot write " + archive.string());
  std::printf("qx_gamedata: %zu files\n", files.size());
  return 0;
}

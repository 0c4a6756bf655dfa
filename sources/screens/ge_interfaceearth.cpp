#include "ge_interfaceearth.hpp"

#include <algorithm>
#include <cmath>

#include "ge_button.hpp"
#include "ge_font.h"
#include "ge_frontend.hpp"
#include "ge_mouse.hpp"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"

namespace {

constexpr char kInventory[] = "inventory";
constexpr int32_t kMapwidth = 1080;  // the design units of the map's points
constexpr int32_t kMapheight = 656;
// While the strip stands still the frames may wait for input, as on every
// other screen (the mouse's idle wait, up to about half a second); this
// long before the strip moves on they run at full rate again, so that it
// starts on time.
constexpr int64_t kWakeahead = 600;
// The most one update counts of the clock: a longer time is a clock that
// jumped (a replay handing over to the wall clock), not a wait.
constexpr int64_t kLongestwait = 1000;

// The frame drawn again over the strip and the markers, each piece from the
// place it is drawn to (design units: x, y, width, height).
// The pieces tile the whole screen: a marker at the map window's edge is
// drawn past it, and nothing of it may stay outside the porthole.
constexpr int32_t kFramepieces[5][4] = {
    {182, 52, 656, 656}, {0, 0, 1024, 52}, {0, 52, 182, 656}, {838, 52, 186, 656}, {0, 708, 1024, 60}};

// What to do while no country is chosen, in the map's own words: a line in
// the frame's band under the porthole's rim (its top, design units), light
// on the frame's dark blue, centred between the buttons at the bottom
// corners where they are.
constexpr char kHintkey[] = "mapstar1";
constexpr int32_t kHinty = 720;

// The round porthole the frame picture leaves see-through over the map
// window (design units): the country's plate is kept inside it.
constexpr double kPortholex = 510, kPortholey = 380, kPortholer = 328;
// The plate under (or over) its marker: the gap between them, and the room
// left and right of the name (design units).
constexpr int32_t kPlategap = 8, kPlatepad = 18;

struct portholecircle {
  double cx, cy, rx, ry;
};
// The porthole scaled to the screen as the frame is.
portholecircle porthole() {
  return {ge_zerlan_scalex(1024) * kPortholex / 1024, ge_zerlan_scaley(768) * kPortholey / 768,
          ge_zerlan_scalex(1024) * kPortholer / 1024, ge_zerlan_scaley(768) * kPortholer / 768};
}

bool inporthole(const portholecircle& c, double x, double y) {
  if (c.rx <= 0 || c.ry <= 0) return false;
  const double u = (x - c.cx) / c.rx, v = (y - c.cy) / c.ry;
  return u * u + v * v <= 1;
}

// The centre nearest to the wanted one at which a plate of that half
// width and half height stands whole inside the porthole (scaled to the
// screen as the frame is).
ge_vec2d keepinporthole(ge_vec2d wanted, int32_t halfw, int32_t halfh) {
  const portholecircle c = porthole();
  const double rx = c.rx, ry = c.ry, cx = c.cx, cy = c.cy;
  if (rx <= 0 || ry <= 0) return wanted;
  // In units of the porthole's radius, the plate's far corner within the
  // unit circle: (|u| + hu)^2 + (|v| + hv)^2 <= 1.
  const double hu = halfw / rx, hv = halfh / ry;
  double u = (wanted.x - cx) / rx, v = (wanted.y - cy) / ry;
  const double maxv = std::max(0.0, std::sqrt(std::max(0.0, 1 - hu * hu)) - hv);
  v = std::clamp(v, -maxv, maxv);
  const double rest = 1 - (std::fabs(v) + hv) * (std::fabs(v) + hv);
  const double maxu = std::max(0.0, std::sqrt(std::max(0.0, rest)) - hu);
  u = std::clamp(u, -maxu, maxu);
  return ge_vec2d(static_cast<int32_t>(std::lround(cx + u * rx)), static_cast<int32_t>(std::lround(cy + v * ry)));
}

// A rectangle of the screen: x, y, width, height.
struct earthrect {
  int32_t x, y, w, h;
};

int64_t overlap(const earthrect& a, const earthrect& b) {
  const int64_t w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const int64_t h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// Where the plate of a marker stands (its centre): under the marker, or over
// it when the porthole leaves it more room there, by the gap; then moved in
// as far as it must to stand whole inside the porthole (near the rim it may
// leave its marker a little: the stem drawn from it points at the marker).
// A plate hides no other marker where a place under, over or beside its own
// (still by it, and reaching either way from it) leaves them in sight: the
// place that covers least of the others wins.
ge_vec2d placeplate(ge_vec2d marker, ge_vec2d size, int32_t halfw, int32_t halfh, const earthrect* others,
                    int32_t nothers) {
  const int32_t gap = ge_zerlan_scaley(kPlategap), x = marker.x + size.x / 2, y = marker.y + size.y / 2;
  const int32_t below = marker.y + size.y + gap + halfh, above = marker.y - gap - halfh;
  // Under and over, centred, then reaching right or left from the marker's
  // edge; beside it, right and left.
  const int32_t toright = marker.x + halfw, toleft = marker.x + size.x - halfw;
  constexpr int32_t kPlaces = 8;
  const ge_vec2d wanted[kPlaces] = {ge_vec2d(x, below),       ge_vec2d(x, above),
                                    ge_vec2d(toright, below), ge_vec2d(toleft, below),
                                    ge_vec2d(toright, above), ge_vec2d(toleft, above),
                                    ge_vec2d(marker.x + size.x + gap + halfw, y), ge_vec2d(marker.x - gap - halfw, y)};
  auto moved = [](ge_vec2d a, ge_vec2d b) {
    return int64_t{a.x - b.x} * (a.x - b.x) + int64_t{a.y - b.y} * (a.y - b.y);
  };
  // Under or over by the least moved, as long as no place leaves the
  // others more in sight.
  ge_vec2d at[kPlaces];
  for (int32_t k = 0; k < kPlaces; ++k) at[k] = keepinporthole(wanted[k], halfw, halfh);
  const int32_t first = moved(at[1], wanted[1]) < moved(at[0], wanted[0]) ? 1 : 0;
  int32_t best = first;
  int64_t bestcover = -1;
  for (int32_t k : {first, 1 - first, 2, 3, 4, 5, 6, 7}) {
    const earthrect plate{at[k].x - halfw, at[k].y - halfh, 2 * halfw, 2 * halfh};
    // Only where the porthole leaves the plate by its marker.
    const int32_t gapx = std::max({0, plate.x - (marker.x + size.x), marker.x - (plate.x + plate.w)});
    const int32_t gapy = std::max({0, plate.y - (marker.y + size.y), marker.y - (plate.y + plate.h)});
    if (gapx > plate.h || gapy > plate.h) continue;
    int64_t cover = 0;
    for (int32_t i = 0; i < nothers; ++i) cover += overlap(plate, others[i]);
    if (bestcover < 0 || cover < bestcover) best = k, bestcover = cover;
  }
  return at[best];
}

// The marker of a country's kind: its picture and design size; kind 0 and
// any other value take the generic marker.
struct earthmarker {
  const char* picture;
  int32_t width, height;
};
// A marker is hit where its picture's alpha is above this.
constexpr int32_t kMarkerhit = 0;
constexpr earthmarker kMarkers[4] = {{nullptr, 0, 0},
                                     {"bitmaps/n00_fp_bd01_fe08b.lmd", 106, 48},
                                     {"bitmaps/n00_fp_bd01_fe08c.lmd", 108, 62},
                                     {"bitmaps/n00_fp_bd01_fe08d.lmd", 48, 112}};

// A picture of the screen; a missing one is said once and stays null
// (nothing is drawn for it).
qx_bitmap* loadearth(const char* name) {
  qx_bitmap* picture = ge_frontend_load(name);
  if (!picture) {
    ge_gameengine::print("ge_interfaceearth::init() error: file not found:");
    ge_gameengine::print(name);
  }
  return picture;
}

void drawearth(qx_bitmap* picture, int32_t x, int32_t y, int32_t mode) {
  if (picture) qx_screen_drawbitmap(x, y, picture->getbitmap(), mode, 255, 255, 255, 255);
}

void drawblock(qx_bitmap* picture, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width, int32_t height,
               int32_t mode) {
  if (picture && width > 0 && height > 0)
    qx_screen_drawbitmapblock(x, y, sx, sy, width, height, picture->getbitmap(), mode, 255, 255, 255, 255);
}

// The remainder that keeps the dividend's sign; 0 for a zero divisor (no
// map).
int32_t wrap(int32_t value, int32_t width) { return width > 0 ? value % width : 0; }

// A button of the normal picture (not owned) at a design position, with its
// pressed and hover pictures and click sound, sliding in.
ge_button* actionbutton(qx_bitmap* normal, int32_t x, int32_t y, const char* pressed, const char* hover,
                        qx_bitmap* disabled, const char* sound) {
  ge_button* b = new ge_button(normal, ge_vec2d(x, y), ge_vec2d(), -1, sound);
  b->loadpressedbitmap(pressed);
  b->loadhoverbitmap(hover);
  if (disabled) b->setdisabledbitmap(disabled);
  b->slidein();
  return b;
}

const char16_t* countryname(const ge_levelrecord* record) {
  const int32_t index = ge_subtitle_find(record->key);
  return index >= 0 ? ge_subtitle_gettext(index) : nullptr;
}

}  // namespace

ge_interfaceearth::~ge_interfaceearth() {
  for (qx_bitmap** p : {&map, &frame, &dossiernormal, &dossierdisabled, &treasurenormal, &treasuredisabled,
                        &travelnormal, &traveldisabled, &closenormal, &backnormal, &label})
    ge_frontend_free(p);
  for (ge_button** b : {&dossier, &treasure, &travelbutton, &closebutton, &backbutton}) {
    delete *b;
    *b = nullptr;
  }
  if (markers) {
    for (int32_t i = 0; i < markers->getnbcell(); ++i)
      if (ge_button** m = markers->get(i)) delete *m;
    markers->free();
    markers = nullptr;
  }
  if (countries) countries->free();
  countries = nullptr;
  // After the markers: the generic one's buttons only borrow it.
  ge_frontend_free(&genericmarker);
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) {
    engine->removemodule("earth");
    if (mode == GE_EARTH_TRAVEL) {
      engine->exec_setmoduleflagdisplay(kInventory);
      engine->exec_setmoduleflagenabled(kInventory);
    }
  }
}

void ge_interfaceearth::resetselection() {
  scrolloffset = -200;
  selectedlevel = -1;
  selectedindex = -1;
}

ge_button* ge_interfaceearth::getmarker(int32_t index) const {
  ge_button** m = markers && index >= 0 && index < markers->getnbcell() ? markers->get(index) : nullptr;
  return m ? *m : nullptr;
}

void ge_interfaceearth::init(int32_t screenmode, int32_t x, int32_t y, int32_t scrollspeed, int32_t idledelay) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  mode = screenmode;
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);
  accumulator = 0;
  setname("earth");
  speed = scrollspeed;
  delay = idledelay;
  windowposition = ge_vec2d(ge_zerlan_scalex(x), ge_zerlan_scaley(y));

  const int32_t sw = qx_screen_getsizex(), sh = qx_screen_getsizey();
  map = loadearth("bitmaps/n00_fp_bd01_fe11.lmd");
  frame = loadearth("bitmaps/n00_fp_bd01_fe10.lmd");
  for (qx_bitmap* p : {map, frame})
    if (p) p->changesize(static_cast<int32_t>((int64_t{p->getsizex()} * sw) >> 10), p->getsizey() * sh / 768);
  const int32_t side = map ? std::min(map->getsizex(), map->getsizey()) : 0;
  windowsize = ge_vec2d(side, side);
  direction = 1;
  idletime = delay;

  dossiernormal = loadearth("bitmaps/n00_fp_bd01_fe04a.lmd");
  dossierdisabled = loadearth("bitmaps/n00_fp_bd01_fe04d.lmd");
  treasurenormal = loadearth("bitmaps/n00_fp_fe04a.lmd");
  treasuredisabled = loadearth("bitmaps/n00_fp_fe04d.lmd");
  if (mode == GE_EARTH_TRAVEL) {
    travelnormal = loadearth("bitmaps/n00_fp_bd01_fe03a.lmd");
    traveldisabled = loadearth("bitmaps/n00_fp_bd01_fe03d.lmd");
  } else {
    closenormal = loadearth("bitmaps/n00_fp_fe03a.lmd");
    backnormal = loadearth("bitmaps/n00_fp_ms01_fe04a.lmd");
  }

  dossier = actionbutton(dossiernormal, ge_zerlan_scalex(20), ge_zerlan_scaley(20), "bitmaps/n00_fp_bd01_fe04c.lmd",
                         "bitmaps/n00_fp_bd01_fe04b.lmd", dossierdisabled, "sounds/n00_sf01.snd");
  dossier->disable();
  treasure = actionbutton(treasurenormal, ge_zerlan_scalex(140), ge_zerlan_scaley(20), "bitmaps/n00_fp_fe04c.lmd",
                          "bitmaps/n00_fp_fe04b.lmd", treasuredisabled, "sounds/n00_sf01.snd");
  treasure->disable();
  if (mode == GE_EARTH_TRAVEL) {
    travelbutton = actionbutton(travelnormal, ge_zerlan_scalex(20), ge_zerlan_scaley(110),
                                "bitmaps/n00_fp_bd01_fe03c.lmd", "bitmaps/n00_fp_bd01_fe03b.lmd", traveldisabled,
                                "sounds/n00_sf13.snd");
    travelbutton->disable();
  } else {
    closebutton = actionbutton(closenormal, sw - 132, sh - 100, "bitmaps/n00_fp_fe03c.lmd", "bitmaps/n00_fp_fe03b.lmd",
                               nullptr, "sounds/n00_sf03.snd");
    backbutton = actionbutton(backnormal, ge_zerlan_scalex(20), sh - 100, "bitmaps/n00_fp_ms01_fe04c.lmd",
                              "bitmaps/n00_fp_ms01_fe04b.lmd", nullptr, "sounds/n00_sf04.snd");
  }

  buildmarkers();
  label = loadearth("bitmaps/n00_fp_bd01_fe09.lmd");
  if (label) label->changesize(ge_zerlan_scalex(label->getsizex()), ge_zerlan_scaley(label->getsizey()));
  labelposition = ge_vec2d();
  step = windowsize.x / 65;
  clock = qx_driver_getframeclock();
  mayidle = pointerover = 0;

  engine->setscreen(0);
  engine->viewpicture("bitmaps/n00_fp_bd01_fe13.lmd");
  engine->setscreen(1);
  drawearth(frame, 0, 0, 8);

  if (selectedlevel == -1 || !countries) return;
  for (int32_t i = 0; i < countries->getnbcell(); ++i) {
    ge_levelrecord** r = countries->get(i);
    if (!r || !*r || (*r)->number != selectedlevel) continue;
    selectedindex = i;
    if (travelbutton) (*r)->done == 0 ? travelbutton->enable() : travelbutton->disable();
    showselected(*r);
    return;
  }
}

void ge_interfaceearth::buildmarkers() {
  genericmarker = loadearth("bitmaps/n00_fp_bd01_fe08.lmd");
  if (genericmarker)
    genericmarker->changesize(ge_zerlan_scalex(genericmarker->getsizex()), ge_zerlan_scaley(genericmarker->getsizey()));
  markersize = genericmarker ? ge_vec2d(genericmarker->getsizex(), genericmarker->getsizey()) : ge_vec2d();
  ge_level* levels = ge_level::getinstance();
  const int32_t mapw = map ? map->getsizex() : 0, maph = map ? map->getsizey() : 0;
  if (!levels->iscoordinatesscaled()) {
    ge_levellist* all = levels->getalllevels();
    for (int32_t i = 0; all && i < all->getnbcell(); ++i) {
      ge_levelrecord** r = all->get(i);
      if (!r || !*r) continue;
      ge_levelrecord& c = **r;
      c.x1 = windowposition.x + mapw * c.x1 / kMapwidth - markersize.x / 2;
      c.x2 = windowposition.x + mapw * c.x2 / kMapwidth - markersize.x / 2;
      c.y1 = windowposition.y + maph * c.y1 / kMapheight - markersize.y / 2;
      c.y2 = windowposition.y + maph * c.y2 / kMapheight - markersize.y / 2;
    }
    levels->setcoordinatesscaled(1);
  }
  // A copy of the reachable list: the table rebuilds its own on every ask.
  countries = ge_levellist::create();
  ge_levellist* reachable = levels->getreachablelevels();
  for (int32_t i = 0; countries && reachable && i < reachable->getnbcell(); ++i)
    if (ge_levelrecord** r = reachable->get(i)) countries->append(*r);
  markers = qx_xarraytemplate<ge_button*>::create();
  for (int32_t i = 0; countries && markers && i < countries->getnbcell(); ++i) {
    ge_levelrecord** r = countries->get(i);
    if (!r || !*r) continue;
    const ge_levelrecord& c = **r;
    ge_button* m = nullptr;
    // Hit where drawn: on the marker's opaque pixels, not its picture's
    // clear corners.
    if (c.style >= 1 && c.style <= 3) {
      const earthmarker& k = kMarkers[c.style];
      m = new ge_button(k.picture, c.x2, c.y2, k.width, k.height, kMarkerhit, nullptr);
    } else {
      m = new ge_button(genericmarker, ge_vec2d(c.x2, c.y2), ge_vec2d(), kMarkerhit);
    }
    markers->append(m);
  }
}

// What a marker shows of itself: every kind's picture holds the generic
// marker's round face in its middle.
ge_vec2d ge_interfaceearth::markerface(const ge_button* marker) const {
  const ge_vec2d at = marker->getposition(), size = marker->getsize();
  return ge_vec2d(at.x + (size.x - markersize.x) / 2, at.y + (size.y - markersize.y) / 2);
}

void ge_interfaceearth::placelabel(const ge_levelrecord* record, const ge_button* marker) {
  const ge_vec2d at = markerface(marker), size = markersize;
  markerposition = at;
  markerextent = size;
  // The plate as wide as the name needs (the picture's rounded ends kept),
  // shown while its marker is in sight through the porthole.
  const int32_t lw = label ? label->getsizex() : 0, lh = label ? label->getsizey() : 0;
  const char16_t* name = countryname(record);
  const int32_t needed = (name ? ge_font_gettextwidth(0, name) : 0) + 2 * ge_zerlan_scalex(kPlatepad);
  labelsize = ge_vec2d(std::clamp(needed, std::min(lw, lh * 2), lw), lh);
  labelshown = label && inporthole(porthole(), at.x + size.x / 2.0, at.y + size.y / 2.0) ? 1 : 0;
  // The other markers in sight, which the plate should leave uncovered.
  constexpr int32_t kMostothers = 32;
  earthrect others[kMostothers];
  int32_t nothers = 0;
  const portholecircle c = porthole();
  for (int32_t i = 0; i < getnbmarker() && nothers < kMostothers; ++i) {
    const ge_button* m = getmarker(i);
    if (!m || m == marker) continue;
    const ge_vec2d p = m->getposition(), s = m->getsize();
    if (inporthole(c, p.x + s.x / 2.0, p.y + s.y / 2.0)) others[nothers++] = {p.x, p.y, s.x, s.y};
  }
  labelposition = placeplate(at, size, (labelsize.x + 1) / 2, (labelsize.y + 1) / 2, others, nothers);
}

void ge_interfaceearth::showselected(const ge_levelrecord* record) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(0);
  char photo[64] = "bitmaps/";
  qx_str_append(photo, record->photo);
  qx_str_append(photo, ".lmd");
  engine->viewpicture(photo);
  if (const char16_t* name = countryname(record))
    ge_font_drawtext(1, name, static_cast<float>(ge_zerlan_scalex(512)), static_cast<float>(ge_zerlan_scaley(30)), 255,
                     255, 255, 0, 1);
  engine->setscreen(1);
  dossier->enable();
  record->treasure ? treasure->enable() : treasure->disable();
}

bool ge_interfaceearth::overmap(ge_vec2d p) const {
  return windowposition.x <= p.x && p.x <= windowposition.x + windowsize.x && windowposition.y <= p.y &&
         p.y <= windowposition.y + windowsize.y;
}

int32_t ge_interfaceearth::input(ge_mouse* mouse) {
  if (mouse->getleftstate() != GE_MOUSE_HELD || !overmap(mouse->getposition())) return 1;
  const int32_t moved = mouse->getmove().x;
  scrolloffset += moved;
  if (moved != 0) direction = moved > 0 ? 1 : -1;
  idletime = 0;
  scrolloffset = wrap(scrolloffset, getmapwidth());
  return 0;
}

void ge_interfaceearth::update() {
  ge_mouse* mouse = ge_mouse::peekinstance();
  if (mouse) {
    const int32_t blocked = ge_mouse::isinputblocked();
    if (blocked || (mouse->hasactivity() && input(mouse) == 0)) ge_mouse::blockinput();
  }
  // The pointer over the map holds the strip as a drag does: a country is
  // clicked where it is drawn, and the strip moves on the idle delay after
  // the pointer has left it. The time up to the frame that finds it gone
  // was spent over the map.
  const bool over = mouse && overmap(mouse->getposition());
  if (over) idletime = 0;

  // In 64 bits: a frame may last long (a stopped program) and the speed is
  // the caller's.
  const int32_t mapw = getmapwidth();
  const int64_t t = std::max(0, qx_driver_gettimer());
  // After frames that may have waited for input, the still strip's time is
  // the clock's: the frame time says only the last input read's.
  const uint32_t now = qx_driver_getframeclock();
  const int64_t waited = std::min<int64_t>(static_cast<uint32_t>(now - clock), kLongestwait);
  const int64_t still = over || pointerover ? 0 : mayidle ? std::max(t, waited) : t;
  clock = now;
  pointerover = over ? 1 : 0;
  if (int64_t{idletime} + still >= delay) {
    idletime = delay;
    accumulator += step * (t * speed / 1000);
    if (accumulator > 1000) {
      scrolloffset = static_cast<int32_t>((scrolloffset + accumulator * direction / 1000) % std::max(mapw, 1));
      accumulator %= 1000;
    }
    scrolloffset = wrap(scrolloffset, mapw);
  } else {
    idletime += static_cast<int32_t>(still);
  }

  const int32_t cx = ge_zerlan_scalex(512), cy = ge_zerlan_scaley(384);
  for (int32_t i = 0; countries && i < getnbmarker(); ++i) {
    ge_button* m = getmarker(i);
    ge_levelrecord** r = countries->get(i);
    if (!m || !r || !*r) continue;
    const ge_levelrecord& c = **r;
    int32_t x = wrap(scrolloffset + c.x2, mapw);
    if (x <= 0) x += mapw;
    // Every marker centred on its country's point (where the generic one's
    // centre stands), so that the larger kinds of neighbours stay apart.
    const ge_vec2d size = m->getsize();
    m->setposition(x + (markersize.x - size.x) / 2, c.y2 + (markersize.y - size.y) / 2);
    const int64_t dx = x + markersize.x / 2 - cx, dy = c.y2 + markersize.y / 2 - cy;
    if (dx * dx + dy * dy < int64_t{cy} * cy && mouse) m->input(mouse);
    if (m->getstate() == GE_BUTTON_PRESSED && i != selectedindex) {
      idletime = 0;
      selectedindex = i;
      selectedlevel = c.number;
      showselected(&c);
      if (travelbutton) c.done == 0 ? travelbutton->enable() : travelbutton->disable();
    }
  }
  // The plate once every marker stands where it is drawn this frame.
  ge_levelrecord** chosen = countries && selectedindex >= 0 ? countries->get(selectedindex) : nullptr;
  if (chosen && *chosen && getmarker(selectedindex)) placelabel(*chosen, getmarker(selectedindex));

  // A moving strip (and one about to move) needs every frame; a still one
  // lets the frames wait for input.
  mayidle = int64_t{idletime} < int64_t{delay} - kWakeahead;
  if (!mayidle) qx_mouse_resetpower();

  struct actionrow {
    ge_button* button;
    int32_t action;
  };
  const bool selected = selectedindex != -1;
  const actionrow rows[5] = {{selected ? dossier : nullptr, GE_EARTH_DOSSIER},
                             {selected ? treasure : nullptr, GE_EARTH_TREASURE},
                             {selected ? travelbutton : nullptr, GE_EARTH_DEPART},
                             {closebutton, GE_EARTH_CLOSE},
                             {backbutton, GE_EARTH_BACK}};
  for (const actionrow& row : rows) {
    if (!row.button || !mouse) continue;
    row.button->input(mouse);
    if (row.button->getstate() != GE_BUTTON_CLICKED) continue;
    action = row.action;
    ge_gameengine::getinstance()->exitloop();
    // Nothing of the screen is touched after this.
    deleteinstance();
    return;
  }
}

void ge_interfaceearth::drawlabel(const ge_levelrecord* record) {
  const int32_t w = labelsize.x, h = labelsize.y, x = labelposition.x - w / 2, y = labelposition.y - h / 2;
  // The stem from the plate's edge that faces the marker to the marker's
  // nearest edge, in the plate's gold.
  const int32_t mx = std::clamp(markerposition.x + markerextent.x / 2, x + h / 2, x + w - h / 2);
  const bool under = y >= markerposition.y + markerextent.y / 2;
  const int32_t from = under ? y : y + h - 1;
  const int32_t to = under ? markerposition.y + markerextent.y : markerposition.y;
  const int32_t tx = markerposition.x + markerextent.x / 2;
  for (int32_t d = -1; d <= 1; ++d)
    qx_screen_drawline(static_cast<float>(mx + d), static_cast<float>(from), static_cast<float>(tx + d),
                       static_cast<float>(to), 255, 236, 190, 84, 0, 255, 255, 255, 255);
  // The plate's picture cut to its width: its left part and its right end.
  const int32_t lw = label->getsizex(), left = w / 2;
  drawblock(label, x, y, 0, 0, left, h, 8);
  drawblock(label, x + left, y, lw - (w - left), 0, w - left, h, 8);
  if (const char16_t* name = countryname(record))
    ge_font_drawtext(0, name, static_cast<float>(labelposition.x), static_cast<float>(y + ge_zerlan_scaley(7)), 0, 0,
                     0, 0, 1);
}

int32_t ge_interfaceearth::gethintbox(int32_t* x, int32_t* y, int32_t* w, int32_t* h) const {
  const int32_t index = ge_subtitle_find(kHintkey);
  const char16_t* text = index >= 0 ? ge_subtitle_gettext(index) : nullptr;
  if (selectedindex != -1 || !text) return 0;
  const int32_t width = ge_font_gettextwidth(0, text);
  // The back button's right edge and the close button's left edge, where
  // they stand once slid in.
  const int32_t left = backnormal ? ge_zerlan_scalex(20) + backnormal->getsizex() : 0;
  const int32_t right = closenormal ? qx_screen_getsizex() - 132 : qx_screen_getsizex();
  *x = (left + right) / 2 - width / 2;
  *y = ge_zerlan_scaley(kHinty);
  *w = width;
  *h = ge_font_getheight(0);
  return 1;
}

void ge_interfaceearth::display() {
  ge_gameengine::getinstance()->setscreen(1);
  const int32_t s = scrolloffset, w = getmapwidth(), h = map ? map->getsizey() : 0;
  const ge_vec2d wp = windowposition, ws = windowsize;
  drawblock(map, wp.x + s + w, wp.y, 0, 0, ws.x - s - w, h, 0);
  drawblock(map, wp.x, wp.y, w - s, 0, std::min(ws.x, s), ws.y, 0);
  drawblock(map, wp.x, wp.y, -s, 0, ws.x, ws.y, 0);

  for (int32_t i = 0; i < getnbmarker(); ++i) {
    ge_button* m = getmarker(i);
    if (!m) continue;
    const ge_vec2d p = m->getposition(), size = m->getsize();
    if (p.x + size.x >= wp.x && p.y + size.y >= wp.y && p.x <= wp.x + ws.x && p.y <= wp.y + ws.y) m->display();
  }

  ge_levelrecord** r = countries && selectedindex >= 0 ? countries->get(selectedindex) : nullptr;
  if (r && *r && labelshown) drawlabel(*r);

  for (const auto& piece : kFramepieces) {
    const int32_t x = ge_zerlan_scalex(piece[0]), y = ge_zerlan_scaley(piece[1]);
    drawblock(frame, x, y, x, y, ge_zerlan_scalex(piece[2]), ge_zerlan_scaley(piece[3]), 8);
  }
  int32_t hx = 0, hy = 0, hw = 0, hh = 0;
  if (gethintbox(&hx, &hy, &hw, &hh))
    ge_font_drawtext(0, ge_subtitle_gettext(ge_subtitle_find(kHintkey)), static_cast<float>(hx + hw / 2),
                     static_cast<float>(hy), 246, 240, 226, 0, 1);
  for (ge_button* b : {dossier, treasure, travelbutton, closebutton, backbutton})
    if (b) b->display();
}

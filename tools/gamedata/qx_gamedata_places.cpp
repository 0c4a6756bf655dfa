/*
 * Draws minigame backdrops with the spots where things belong, at coordinates from
 * ge_minigame_places.hpp, and checks that manifest and table agree. kRoles ties a role to its
 * picture, and both the role test and the fault search read it. A drawing starts as an ordinary
 * backdrop from qx_gamedata_drawart; one helper picked by role then paints over it, so the base
 * must come first. The shelf, table and keypad helpers take table coordinates as canvas pixels
 * without scaling, so the size check belongs before drawing.
 */
#include "qx_gamedata_places.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "ge_minigame_places.hpp"

namespace pal = qx_gamedata_palette;

namespace {

struct placesrole {
  const char* role;
  const char* file;  // the picture the game shows it on, or the stem of its language pictures
  bool stem;
};
constexpr placesrole kRoles[] = {
    {"takemoveshelf", GE_TAKEMOVE_SHELF, false},
    {"combinetable", GE_COMBINE_TABLE, false},
    {"labycodeboard", GE_LABYCODE_BOARD, false},
    {"labycodenote", GE_LABYCODE_NOTE, true},
    {"keypadpanel", GE_KEYPAD_PANEL, false},
};

// For a stem, rfind from position 0 can match only at the start of the name, which makes it a
// prefix test: the stem "note_" accepts "note_en.png" but not "my_note_en.png".
bool isfileof(const placesrole& r, const std::string& file) {
  return r.stem ? file.rfind(r.file, 0) == 0 : file == r.file;
}

// The pointer leads into the constant table, so it stays valid and nobody frees it; null means the
// role is not one of these.
const placesrole* findrole(const std::string& role) {
  for (const placesrole& r : kRoles)
    if (role == r.role) return &r;
  return nullptr;
}

// Works on a copy with its words cleared, so the caller's description stays as it was and no text
// lands among the places.
qx_gamedata_canvas plainbackdrop(const qx_gamedata_art& art) {
  qx_gamedata_art base = art;
  base.role = "backdrop";
  base.show.clear();
  return qx_gamedata_drawart(base, {});
}

// Place n (from 1) of kind 2 is where object n belongs; its slot is the
// size of the object's carried picture, centred on the place.
void drawtargets(qx_gamedata_canvas& c, const qx_gamedata_findart& find) {
  constexpr int32_t kObjects = static_cast<int32_t>(std::size(GE_TAKEMOVE_OBJECTS));
  int32_t number = 0;
  for (const ge_takemove_place& p : GE_TAKEMOVE_PLACES) {
    // Counts places of other kinds too, because the place's position in the table is also the
    // object's; counting only kind 2 would pair objects with the wrong places. The bound on the
    // next line keeps the index below inside the object table.
    ++number;
    if (p.kind != 2 || number > kObjects) continue;
    const qx_gamedata_art* held = find(GE_TAKEMOVE_OBJECTS[number - 1].held);
    // An object without a picture gets no slot here; qx_gamedata_placesfaults is what reports it.
    if (!held) continue;
    const double x1 = p.x - held->w / 2, y1 = p.y - held->h / 2, x2 = x1 + held->w, y2 = y1 + held->h;
    const qx_gamedata_rgb slot = qx_gamedata_mix(pal::night, pal::panel, 40);
    const qx_gamedata_rgb faint = qx_gamedata_mix(slot, pal::gold, 45);
    qx_gamedata_roundrect(c, x1, y1, x2, y2, 10, pal::gold);
    qx_gamedata_roundrect(c, x1 + 4, y1 + 4, x2 - 4, y2 - 4, 7, slot);
    // The bottom 22% is kept for the number, and the icon takes 70% of the smaller side of what is
    // left. A 100 x 100 picture gives a band of 22 and an icon of min(100, 78) * 0.7 = 54.6,
    // centred above the band.
    const double band = held->h * 0.22, side = std::min<double>(held->w, held->h - band) * 0.7;
    if (!held->icon.empty())
      qx_gamedata_drawicon(c, held->icon, (x1 + x2 - side) / 2, y1 + (held->h - band - side) / 2, side, faint, slot);
    if (!held->show.empty())
      qx_gamedata_centredtext(c, held->show, p.x, static_cast<int32_t>(y2 - band), static_cast<int32_t>(band * 0.7),
                              held->w - 10, faint);
  }
}

void drawarea(qx_gamedata_canvas& c) {
  const ge_minigame_area& a = GE_COMBINE_AREA;
  const double x1 = a.x - a.width / 2, y1 = a.y - a.height / 2, x2 = x1 + a.width, y2 = y1 + a.height;
  const qx_gamedata_rgb mat = qx_gamedata_mix(pal::dusk, pal::panel, 60);
  qx_gamedata_roundrect(c, x1, y1, x2, y2, 18, pal::gold);
  qx_gamedata_roundrect(c, x1 + 5, y1 + 5, x2 - 5, y2 - 5, 14, mat);
  // The hand in the part of the mat that is on the screen.
  const double side = a.height * 0.5, cx = (x1 + std::min<double>(x2, c.w)) / 2;
  qx_gamedata_drawicon(c, "grab", cx - side / 2, a.y - side / 2, side, qx_gamedata_mix(mat, pal::gold, 55), mat);
}

// The types in their order, badges joined by arrows, centred on the row y:
// below the board's tiles and above its leave button, or under the note's
// words.
void draworder(qx_gamedata_canvas& c, double kY) {
  constexpr int32_t kCount = static_cast<int32_t>(std::size(GE_LABYCODE_ORDER));
  constexpr double kRadius = 26, kGap = 44;
  // Discs plus the gaps between them, one gap fewer than discs. Four entries would give 4 * 52 + 3
  // * 44 = 340, so on a canvas 1024 wide the first centre is 512 - 170 + 26 = 368 and the next 96
  // further on.
  const double width = kCount * 2 * kRadius + (kCount - 1) * kGap;
  double cx = c.w / 2.0 - width / 2 + kRadius;
  for (int32_t i = 0; i < kCount; ++i, cx += 2 * kRadius + kGap) {
    qx_gamedata_disc(c, cx, kY, kRadius + 3, kRadius + 3, pal::cream);
    qx_gamedata_disc(c, cx, kY, kRadius, kRadius, pal::panel);
    qx_gamedata_centredtext(c, std::to_string(GE_LABYCODE_ORDER[i]), static_cast<int32_t>(cx),
                            static_cast<int32_t>(kY - kRadius * 0.75), static_cast<int32_t>(kRadius * 1.4),
                            static_cast<int32_t>(kRadius * 1.6), pal::cream);
    if (i + 1 < kCount)
      qx_gamedata_drawicon(c, "onward", cx + kRadius + kGap * 0.15, kY - kGap * 0.35, kGap * 0.7, pal::gold, pal::dusk);
  }
}

// The places of the entered symbols: empty slots, faint, rimmed in gold.
void drawrow(qx_gamedata_canvas& c) {
  const ge_keypad_row& r = GE_KEYPAD_ROW;
  const qx_gamedata_rgb slot = qx_gamedata_mix(pal::night, pal::panel, 40);
  for (int32_t i = 0; i < r.count; ++i) {
    const double x1 = r.x + i * r.step, y1 = r.y, x2 = x1 + r.side, y2 = y1 + r.side;
    // The gold reaches 3 outside the slot's square and the fill starts 1 inside it, leaving a rim
    // 4 wide. Rims of neighbours stay apart only while step is more than side + 6.
    qx_gamedata_roundrect(c, x1 - 3, y1 - 3, x2 + 3, y2 + 3, 12, qx_gamedata_mix(slot, pal::gold, 55));
    qx_gamedata_roundrect(c, x1 + 1, y1 + 1, x2 - 1, y2 - 1, 9, slot);
  }
}

}  // namespace

bool qx_gamedata_isplacesrole(const std::string& role) { return findrole(role) != nullptr; }

// An empty answer means the picture can be drawn. Roles other than the note get the full-screen
// rule, so ask qx_gamedata_isplacesrole first.
std::string qx_gamedata_placescheck(const qx_gamedata_art& art) {
  if (art.role == "labycodenote") {
    if (art.w != 640 || art.h != 480 || art.show.empty()) return art.role + " is a picture of 640 x 480 with its words";
    return "";
  }
  if (art.w != 1024 || art.h != 768) return art.role + " is a full screen of 1024 x 768";
  return "";
}

qx_gamedata_canvas qx_gamedata_drawplaces(const qx_gamedata_art& art, const qx_gamedata_findart& find) {
  if (art.role == "labycodenote") {
    // The note's words in the upper part, as a backdrop shows them, the
    // order of the marks under them.
    qx_gamedata_art words = art;
    words.role = "backdrop";
    qx_gamedata_canvas c = qx_gamedata_drawart(words, {});
    draworder(c, c.h * 0.8);
    return c;
  }
  qx_gamedata_canvas c = plainbackdrop(art);
  if (art.role == "takemoveshelf") drawtargets(c, find);
  else if (art.role == "combinetable") drawarea(c);
  else if (art.role == "labycodeboard") draworder(c, 605);
  else if (art.role == "keypadpanel") drawrow(c);
  return c;
}

std::vector<std::string> qx_gamedata_placesfaults(const std::string& file, const qx_gamedata_art& art,
                                                  const qx_gamedata_findart& find) {
  std::vector<std::string> faults;
  // Checked both ways: a role on the wrong file here, then a game file under the wrong role below.
  // A board role put on the keypad's file therefore gives two faults.
  if (const placesrole* r = findrole(art.role); r && !isfileof(*r, file))
    faults.push_back(file + ": " + art.role + " is the picture " + r->file + (r->stem ? "..." : ""));
  for (const placesrole& r : kRoles)
    if (isfileof(r, file) && art.role != r.role)
      faults.push_back(file + ": drawn without its places (role=" + r.role + ")");
  if (art.role == "takemoveshelf")
    for (const ge_takemove_object& o : GE_TAKEMOVE_OBJECTS)
      if (!find(o.held)) faults.push_back(file + ": the object picture " + std::string(o.held) + " is missing");
  return faults;
}

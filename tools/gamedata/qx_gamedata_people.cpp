#include "gamedata/qx_gamedata_people.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "gamedata/qx_gamedata_where.h"

namespace pal = qx_gamedata_palette;

namespace {

// ---- Colours of skin, hair and cloth ----

constexpr qx_gamedata_rgb kFair{240, 204, 172};
constexpr qx_gamedata_rgb kLight = pal::skin;
constexpr qx_gamedata_rgb kTan{214, 166, 124};
constexpr qx_gamedata_rgb kBrown{178, 124, 86};
constexpr qx_gamedata_rgb kDark{120, 78, 54};

constexpr qx_gamedata_rgb kBlackhair{34, 28, 30};
constexpr qx_gamedata_rgb kBrownhair{92, 58, 34};
constexpr qx_gamedata_rgb kFairhair{214, 170, 92};
constexpr qx_gamedata_rgb kAuburn{150, 70, 40};
constexpr qx_gamedata_rgb kGreyhair{150, 150, 156};
constexpr qx_gamedata_rgb kWhitehair{226, 226, 230};

constexpr qx_gamedata_rgb kKhaki{168, 146, 96};
constexpr qx_gamedata_rgb kLeather{110, 60, 34};
constexpr qx_gamedata_rgb kRed{176, 44, 52};
constexpr qx_gamedata_rgb kGreen{60, 120, 70};
constexpr qx_gamedata_rgb kNavy{40, 50, 90};
constexpr qx_gamedata_rgb kCharcoal{50, 50, 60};
constexpr qx_gamedata_rgb kWhite{236, 232, 222};
constexpr qx_gamedata_rgb kBlack{28, 28, 36};
constexpr qx_gamedata_rgb kFur{92, 66, 46};
constexpr qx_gamedata_rgb kWood{120, 78, 44};
constexpr qx_gamedata_rgb kShoes{40, 32, 30};
constexpr qx_gamedata_rgb kGlove{92, 58, 36};
constexpr qx_gamedata_rgb kSteel{206, 210, 218};

// ---- The table ----

enum class hairstyle { shorthair, longhair, bun, bald, braid, topknot, curly, covered };
enum class headwear {
  none, broadhat, furhat, turban, headscarf, tricorn, knithat, beanie, peakcap, flatcap, kufi, tikka, crown
};
enum class build { slim, regular, broad, child };
// What covers the body: a jacket or top to the hips over trousers (or a
// skirt), a coat to the knees, a robe to the ankles, a gown to the floor,
// a sari with its drape, a kimono crossed at the neck.
enum class garment { top, coat, robe, gown, sari, kimono };
enum class neckline { round, lapels, collar, crossed, vneck };
enum class accent { none, tie, bowtie, scarf, sash, drape, obi, belt };
enum class carried { none, sword, bag, camera };

struct person {
  const char* key;
  const char* name = "";  // what a portrait shows; empty: no portrait
  qx_gamedata_rgb skin = kLight;
  hairstyle style = hairstyle::shorthair;
  qx_gamedata_rgb hair = kBrownhair;
  headwear hat = headwear::none;
  qx_gamedata_rgb hatcolour = kKhaki;
  bool glasses = false, moustache = false, beard = false, earrings = false;
  bool masked = false;
  qx_gamedata_rgb mask = pal::gold;
  build body = build::regular;
  garment wear = garment::top;
  qx_gamedata_rgb clothes{52, 90, 170};
  qx_gamedata_rgb under = pal::paper;  // the shirt at the neck, a sari's drape, a kimono's inner collar
  qx_gamedata_rgb legs = kCharcoal;    // trousers, or the skirt
  bool skirt = false;
  neckline neck = neckline::round;
  accent extra = accent::none;
  qx_gamedata_rgb accentcolour = kRed;
  bool buttons = false, necklace = false, beads = false, locket = false;
  carried carry = carried::none;
  qx_gamedata_rgb shoes = kShoes;
  qx_gamedata_rgb nightwear{70, 110, 160};  // striped pyjamas, when woken at night
};

// Everyone the game shows, as its words tell them.
const person kPeople[] = {
    // ---- The agency and the player ----
    // Its director: long black hair, a red suit jacket and skirt, a gold
    // chain and earrings.
    {.key = "orla", .name = "Orla Finch", .style = hairstyle::longhair, .hair = kBlackhair, .earrings = true,
     .body = build::slim, .clothes = kRed, .under = pal::cream, .skirt = true, .neck = neckline::lapels,
     .necklace = true},
    // The expedition leader: a bearded man under a broad hat, in khaki.
    {.key = "max", .name = "Max Ardent", .skin = kTan, .hat = headwear::broadhat, .beard = true, .body = build::broad,
     .clothes = kKhaki, .under = pal::cream, .legs = {96, 72, 50}, .neck = neckline::lapels, .shoes = {70, 46, 30}},
    // The professor: old, white hair at the sides, glasses, a white
    // moustache, a red bow tie on a brown jacket.
    {.key = "otto", .name = "Otto Wendel", .style = hairstyle::bald, .hair = kWhitehair, .glasses = true,
     .moustache = true, .clothes = kLeather, .legs = {90, 90, 100}, .neck = neckline::lapels,
     .extra = accent::bowtie},
    // The archivist, in her laboratory as on her calls: young, fair hair in
    // a bun, glasses, a green cardigan over a cream top.
    {.key = "lina", .name = "Lina Soro", .style = hairstyle::bun, .hair = kFairhair, .glasses = true,
     .earrings = true, .body = build::slim, .clothes = kGreen, .under = pal::cream, .legs = kNavy,
     .neck = neckline::vneck},
    // The player: short brown hair, a teal travelling jacket over a white
    // shirt; striped pyjamas when the agency's call wakes them.
    {.key = "agent", .name = "Agent", .clothes = {60, 120, 110}, .legs = {190, 170, 130}, .neck = neckline::collar,
     .shoes = {90, 60, 40}},
    // The art thief: dressed in black, a flat cap, a bag in hand.
    {.key = "thief", .hair = kBlackhair, .hat = headwear::flatcap, .hatcolour = {44, 44, 52}, .body = build::slim,
     .clothes = kBlack, .legs = {36, 36, 44}, .carry = carried::bag},

    // ---- Egypt ----
    // The agency's agent by the temples: a terracotta headscarf, a light
    // field shirt.
    {.key = "nour", .name = "Nour Safi", .skin = kBrown, .style = hairstyle::covered, .hair = kBlackhair,
     .hat = headwear::headscarf, .hatcolour = {186, 98, 64}, .body = build::slim, .clothes = {206, 190, 150},
     .legs = {110, 106, 78}, .neck = neckline::collar},
    // The vendor at his stall: a white cap, a moustache, a long pale blue
    // robe.
    {.key = "tarek", .name = "Tarek", .skin = kBrown, .hair = kBlackhair, .hat = headwear::kufi,
     .hatcolour = kWhite, .moustache = true, .wear = garment::robe, .clothes = {150, 182, 212},
     .shoes = {120, 90, 60}},
    // His grandfather, as the old photos show him in front of the temple:
    // a white turban and moustache, a dark robe.
    {.key = "grandfather", .skin = kBrown, .style = hairstyle::covered, .hair = kWhitehair, .hat = headwear::turban,
     .hatcolour = kWhite, .moustache = true, .body = build::slim, .wear = garment::robe, .clothes = {70, 80, 100}},

    // Another man of the old photos, under a palm: bareheaded, a pale robe.
    {.key = "stranger", .skin = kBrown, .hair = kBlackhair, .moustache = true, .body = build::slim,
     .wear = garment::robe, .clothes = {220, 210, 180}},

    // ---- France ----
    // The museum's curator: grey hair and moustache, a navy suit, a dark
    // red tie.
    {.key = "henri", .name = "Henri Lavalle", .skin = kFair, .hair = kGreyhair, .moustache = true,
     .clothes = kNavy, .legs = kNavy, .neck = neckline::lapels, .extra = accent::tie, .accentcolour = {120, 30, 50}},
    // The guard of the hall: a peaked cap, a blue uniform with brass
    // buttons.
    {.key = "guard", .skin = kTan, .hair = kBlackhair, .hat = headwear::peakcap, .hatcolour = {30, 40, 70},
     .body = build::broad, .clothes = {44, 64, 112}, .legs = {30, 40, 70}, .neck = neckline::collar,
     .extra = accent::tie, .accentcolour = kBlack, .buttons = true},

    // ---- Russia ----
    // The contact waiting in the snowy street: long auburn hair under a
    // white woollen hat, a red winter coat, a white scarf.
    {.key = "nadia", .name = "Nadia Volkova", .skin = kFair, .style = hairstyle::longhair, .hair = kAuburn,
     .hat = headwear::beanie, .hatcolour = kWhite, .earrings = true, .body = build::slim, .wear = garment::coat,
     .clothes = {168, 40, 52}, .legs = {50, 40, 40}, .extra = accent::scarf, .accentcolour = kWhite, .buttons = true},
    // The guide of the snowy city: a fur hat with its flaps down, a red
    // scarf, a dark green winter coat, a moustache.
    {.key = "youri", .name = "Youri Malkov", .hat = headwear::furhat, .hatcolour = kFur, .moustache = true,
     .body = build::broad, .wear = garment::coat, .clothes = {46, 74, 62}, .legs = {44, 44, 54},
     .extra = accent::scarf, .accentcolour = kRed, .buttons = true},

    // ---- India ----
    // The guard at the palace gate: a saffron turban, a black moustache, a
    // long white coat with gold buttons and a gold sash.
    {.key = "ravi", .name = "Ravi", .skin = kBrown, .style = hairstyle::covered, .hair = kBlackhair,
     .hat = headwear::turban, .hatcolour = {232, 140, 40}, .moustache = true, .body = build::broad,
     .wear = garment::coat, .clothes = kWhite, .legs = kWhite, .extra = accent::sash, .accentcolour = pal::gold,
     .buttons = true, .shoes = {120, 70, 40}},
    // The princess: a girl, her black hair in a braid, a gold ornament on
    // the brow, a magenta sari with a gold drape.
    {.key = "anjali", .name = "Anjali", .skin = kBrown, .style = hairstyle::braid, .hair = kBlackhair,
     .hat = headwear::tikka, .earrings = true, .body = build::child, .wear = garment::sari, .clothes = {196, 40, 96},
     .under = {236, 170, 60}, .extra = accent::drape, .necklace = true},
    // The scroll's tale: the queen given the jewel (a crown, a deep red
    // sari), the three enemies at the palace (dark turbans, beards,
    // swords), the servant who hid the jewel (white turban and robe).
    {.key = "queen", .skin = kBrown, .style = hairstyle::longhair, .hair = kBlackhair, .hat = headwear::crown,
     .hatcolour = pal::gold, .earrings = true, .body = build::slim, .wear = garment::sari, .clothes = {150, 30, 50},
     .under = pal::gold, .extra = accent::drape, .necklace = true},
    {.key = "enemy1", .skin = kTan, .style = hairstyle::covered, .hair = kBlackhair, .hat = headwear::turban,
     .hatcolour = {60, 50, 60}, .beard = true, .body = build::broad, .wear = garment::coat, .clothes = {96, 60, 50},
     .legs = {50, 44, 40}, .extra = accent::belt, .accentcolour = {40, 30, 30}, .carry = carried::sword},
    {.key = "enemy2", .skin = kBrown, .style = hairstyle::covered, .hair = kBlackhair, .hat = headwear::turban,
     .hatcolour = {40, 40, 56}, .beard = true, .body = build::broad, .wear = garment::coat, .clothes = {60, 70, 84},
     .legs = {50, 44, 40}, .extra = accent::belt, .accentcolour = {40, 30, 30}, .carry = carried::sword},
    {.key = "enemy3", .skin = kTan, .style = hairstyle::covered, .hair = kBlackhair, .hat = headwear::turban,
     .hatcolour = {70, 40, 40}, .moustache = true, .body = build::broad, .wear = garment::coat,
     .clothes = {70, 84, 60}, .legs = {50, 44, 40}, .extra = accent::belt, .accentcolour = {40, 30, 30},
     .carry = carried::sword},
    {.key = "servant", .skin = kBrown, .style = hairstyle::covered, .hair = kBlackhair, .hat = headwear::turban,
     .hatcolour = kWhite, .body = build::slim, .wear = garment::robe, .clothes = kWhite},

    // ---- Spain ----
    // A night out in the south: a dancer in a red flamenco dress, her
    // black hair in a bun; a man in a black waistcoat over a white shirt.
    {.key = "flamenco", .skin = kTan, .style = hairstyle::bun, .hair = kBlackhair, .earrings = true,
     .body = build::slim, .wear = garment::gown, .clothes = {190, 30, 40}, .necklace = true},
    {.key = "stroller", .skin = kTan, .hair = kBlackhair, .clothes = kBlack, .under = pal::paper, .legs = kBlack,
     .neck = neckline::lapels},

    // ---- Tanzania ----
    // The village elder: old, white hair at the sides and a white beard, a
    // collar of beads, an orange cloth over a red one; he smiles.
    {.key = "elder", .name = "Ravi Tamon", .skin = kDark, .style = hairstyle::bald, .hair = kWhitehair,
     .beard = true, .body = build::slim, .wear = garment::robe, .clothes = {214, 110, 40}, .extra = accent::sash,
     .accentcolour = {170, 40, 40}, .beads = true, .shoes = {110, 70, 40}},

    // ---- Italy ----
    // The doorman of the ball: a black tricorn with gold, a powdered wig, a
    // dark red livery with gold buttons.
    {.key = "aldo", .name = "Aldo Ferri", .skin = kFair, .hair = kWhitehair, .hat = headwear::tricorn,
     .hatcolour = kBlack, .body = build::broad, .wear = garment::coat, .clothes = {122, 30, 44}, .legs = kWhite,
     .neck = neckline::collar, .buttons = true},
    // The masked couple of the square: she in a violet gown and a gold
    // mask, he in a black tailcoat and a white one.
    {.key = "livia", .name = "Livia Conti", .skin = kFair, .style = hairstyle::bun, .hair = {70, 40, 30},
     .earrings = true, .masked = true, .mask = pal::gold, .body = build::slim, .wear = garment::gown,
     .clothes = {110, 60, 150}, .necklace = true},
    {.key = "marco", .hair = kBlackhair, .masked = true, .mask = pal::paper, .clothes = kBlack, .legs = kBlack,
     .neck = neckline::lapels, .extra = accent::bowtie, .accentcolour = kBlack},
    // The hostess of the ball: auburn hair in a bun, a gold gown, a chain.
    {.key = "serena", .name = "Serena Valli", .skin = kFair, .style = hairstyle::bun, .hair = kAuburn,
     .earrings = true, .body = build::slim, .wear = garment::gown, .clothes = {196, 150, 52}, .necklace = true},
    // A guest, masked in black.
    {.key = "guest", .hair = kBrownhair, .masked = true, .mask = kBlack, .clothes = {40, 50, 96}, .legs = kBlack,
     .neck = neckline::lapels, .extra = accent::tie, .accentcolour = pal::gold},
    // The four dancers, each in a gown and mask of her own, so that one can
    // be followed from figure to figure; the fourth, the agency's contact,
    // wears the golden locket.
    {.key = "dancer1", .skin = kFair, .style = hairstyle::bun, .hair = kBlackhair, .masked = true,
     .mask = pal::cream, .body = build::slim, .wear = garment::gown, .clothes = {128, 28, 54}},
    {.key = "dancer2", .skin = kLight, .style = hairstyle::longhair, .hair = kFairhair, .masked = true,
     .mask = pal::gold, .body = build::slim, .wear = garment::gown, .clothes = {40, 130, 110}},
    {.key = "dancer3", .skin = kTan, .style = hairstyle::bun, .hair = kAuburn, .masked = true, .mask = pal::cream,
     .body = build::slim, .wear = garment::gown, .clothes = {160, 110, 50}},
    {.key = "dancer4", .skin = kLight, .style = hairstyle::longhair, .hair = kBrownhair, .masked = true,
     .mask = pal::gold, .body = build::slim, .wear = garment::gown, .clothes = {52, 70, 150}, .locket = true},
    // The ball's musicians, in black on their dais: a violinist, a cellist
    // and a flautist.
    {.key = "musician1", .skin = kFair, .style = hairstyle::bun, .hair = kAuburn, .body = build::slim,
     .clothes = kBlack, .legs = kBlack, .neck = neckline::collar},
    {.key = "musician2", .skin = kTan, .hair = kGreyhair, .beard = true, .clothes = kBlack, .legs = kBlack,
     .neck = neckline::lapels, .extra = accent::bowtie, .accentcolour = kWhite},
    {.key = "musician3", .skin = kLight, .hair = kBlackhair, .clothes = kBlack, .legs = kBlack,
     .neck = neckline::lapels, .extra = accent::bowtie, .accentcolour = kWhite},
    // The guests turning in the dance, three masked pairs.
    {.key = "waltzer1", .hair = kBlackhair, .masked = true, .mask = pal::paper, .clothes = kBlack, .legs = kBlack,
     .neck = neckline::lapels, .extra = accent::bowtie, .accentcolour = kBlack},
    {.key = "waltzer2", .skin = kTan, .hair = kBrownhair, .masked = true, .mask = pal::paper, .clothes = kBlack,
     .legs = kBlack, .neck = neckline::lapels, .extra = accent::bowtie, .accentcolour = kBlack},
    {.key = "waltzer3", .skin = kFair, .hair = kFairhair, .masked = true, .mask = pal::paper, .clothes = kBlack,
     .legs = kBlack, .neck = neckline::lapels, .extra = accent::bowtie, .accentcolour = kBlack},
    {.key = "partner1", .skin = kFair, .style = hairstyle::bun, .hair = kBlackhair, .masked = true,
     .mask = pal::gold, .body = build::slim, .wear = garment::gown, .clothes = {220, 120, 150}},
    {.key = "partner2", .skin = kLight, .style = hairstyle::bun, .hair = kAuburn, .masked = true, .mask = pal::gold,
     .body = build::slim, .wear = garment::gown, .clothes = {236, 226, 200}},
    {.key = "partner3", .skin = kTan, .style = hairstyle::bun, .hair = kBrownhair, .masked = true,
     .mask = pal::gold, .body = build::slim, .wear = garment::gown, .clothes = {200, 160, 60}},

    // ---- Japan ----
    // The samurai of the dojo: black hair tied up, an indigo kimono over a
    // white collar, a dark sash, the sword at his side.
    {.key = "kenji", .name = "Kenji Arata", .skin = kTan, .style = hairstyle::topknot, .hair = kBlackhair,
     .body = build::broad, .wear = garment::kimono, .clothes = kNavy, .under = pal::paper, .neck = neckline::crossed,
     .extra = accent::obi, .accentcolour = {30, 30, 36}, .carry = carried::sword, .shoes = {110, 80, 50}},

    // ---- Peru ----
    // The keeper of the amulet: old, smiling, a knitted cap with ear flaps,
    // a red poncho; and a villager by the huts, in a brown one.
    {.key = "keeper", .skin = kBrown, .style = hairstyle::shorthair, .hair = kGreyhair, .hat = headwear::knithat,
     .hatcolour = {180, 50, 60}, .body = build::slim, .wear = garment::coat, .clothes = {176, 46, 50},
     .legs = {60, 50, 44}, .extra = accent::sash, .accentcolour = {236, 190, 84}},
    {.key = "villager", .skin = kBrown, .hair = kGreyhair, .hat = headwear::broadhat, .hatcolour = {70, 56, 46},
     .moustache = true, .body = build::slim, .wear = garment::coat, .clothes = {130, 86, 54}, .legs = {60, 50, 44},
     .extra = accent::sash, .accentcolour = {60, 120, 140}},

    // ---- The finale ----
    // The visitors of the exhibition and the reporters with their cameras.
    {.key = "visitor1", .skin = kTan, .hair = kBlackhair, .clothes = {70, 80, 110}, .legs = kCharcoal,
     .neck = neckline::lapels, .extra = accent::tie, .accentcolour = kRed},
    {.key = "visitor2", .skin = kFair, .style = hairstyle::longhair, .hair = kFairhair, .earrings = true,
     .body = build::slim, .clothes = {130, 60, 110}, .legs = {60, 50, 70}, .skirt = true},
    {.key = "visitor3", .skin = kDark, .style = hairstyle::curly, .hair = kBlackhair, .clothes = {200, 160, 60},
     .legs = {60, 70, 90}, .neck = neckline::collar},
    {.key = "visitor4", .skin = kBrown, .style = hairstyle::bun, .hair = kBlackhair, .earrings = true,
     .body = build::slim, .clothes = {60, 130, 150}, .legs = kCharcoal, .necklace = true},
    {.key = "visitor5", .skin = kLight, .hair = kGreyhair, .glasses = true, .clothes = {110, 90, 60},
     .legs = {70, 60, 50}, .neck = neckline::collar},
    {.key = "visitor6", .skin = kDark, .style = hairstyle::longhair, .hair = kBlackhair, .body = build::slim,
     .clothes = {200, 90, 70}, .legs = kCharcoal, .skirt = true},
    {.key = "reporter1", .skin = kLight, .hair = kAuburn, .clothes = {90, 90, 96}, .legs = kCharcoal,
     .neck = neckline::collar, .carry = carried::camera},
    {.key = "reporter2", .skin = kTan, .style = hairstyle::longhair, .hair = kBrownhair, .body = build::slim,
     .clothes = {150, 60, 40}, .legs = kCharcoal, .neck = neckline::collar, .carry = carried::camera},
};

}  // namespace

std::vector<std::string> qx_gamedata_people() {
  std::vector<std::string> keys;
  for (const person& p : kPeople) keys.push_back(p.key);
  return keys;
}

namespace {

const person* findperson(const std::string& key) {
  for (const person& p : kPeople)
    if (key == p.key) return &p;
  return nullptr;
}

// ---- Framings and poses ----

enum class framing { bust, closeup, whole };
enum class stance {
  standing, seated, running, climbing, lamp, waveleft, waveright, armsup, staff, pointright, feather, sword, locket,
  gloves, holding
};

struct how {
  framing frame;
  stance pose = stance::standing;
  bool pyjamas = false;
};

struct word {
  const char* text;
  how is;
};
const word kWords[] = {
    {"bust", {framing::bust}},
    {"closeup", {framing::closeup}},
    {"figure", {framing::whole}},
    {"pyjamas", {framing::bust, stance::standing, true}},
    {"seated", {framing::whole, stance::seated}},
    {"running", {framing::whole, stance::running}},
    {"climbing", {framing::whole, stance::climbing}},
    {"lamp", {framing::whole, stance::lamp}},
    {"waveleft", {framing::whole, stance::waveleft}},
    {"waveright", {framing::whole, stance::waveright}},
    {"armsup", {framing::whole, stance::armsup}},
    {"staff", {framing::whole, stance::staff}},
    {"pointright", {framing::whole, stance::pointright}},
    {"feather", {framing::whole, stance::feather}},
    {"sword", {framing::whole, stance::sword}},
    {"locket", {framing::whole, stance::locket}},
    {"gloves", {framing::whole, stance::gloves}},
    {"holding", {framing::whole, stance::holding}},
};

// One person of a kind split at the colon: the key, and the word after it.
void splitkind(const std::string& kind, std::string* key, std::string* after) {
  const size_t colon = kind.find(':');
  *key = kind.substr(0, colon);
  *after = colon == std::string::npos ? "" : kind.substr(colon + 1);
}

const word* findword(const std::string& text) {
  for (const word& w : kWords)
    if (text == w.text) return &w;
  return nullptr;
}

// ---- The body ----
//
// A person is laid out in head units (a head is one unit from its crown to
// its chin), x to the right of the middle, y down from the crown: eyes at
// 0.52, chin at 1.04, shoulders at 1.35, the waist at 3, the hips at 3.45,
// the feet at 6.4 (a child's body below the neck is shorter). The hair and
// what is worn on the head rise to -0.6.
constexpr double kNeck = 1.35;
constexpr double kTop = -0.6, kFeet = 6.42, kWaist = 3.1;

struct point {
  double x, y;
};

struct widths {
  double shoulder, waist, hip, arm, leg;
};
widths widthsof(build b) {
  switch (b) {
    case build::slim: return {0.86, 0.62, 0.76, 0.28, 0.34};
    case build::broad: return {1.08, 0.86, 0.92, 0.34, 0.4};
    case build::child: return {0.74, 0.58, 0.64, 0.26, 0.3};
    case build::regular: break;
  }
  return {0.95, 0.72, 0.82, 0.3, 0.36};
}

// The joints of a pose, in head units: for each side (0 the viewer's
// left, 1 the right) the elbow and the hand, the knee and the foot.
struct limbs {
  point shoulder[2], elbow[2], hand[2], hip[2], knee[2], foot[2];
};

limbs limbsof(stance pose, const widths& w) {
  limbs l{};
  for (int32_t i = 0; i < 2; ++i) {
    const double s = i ? 1 : -1;
    l.shoulder[i] = {s * (w.shoulder - 0.16), 1.62};
    l.elbow[i] = {l.shoulder[i].x + s * 0.18, 2.57};
    l.hand[i] = {l.shoulder[i].x + s * 0.14, 3.42};
    l.hip[i] = {s * 0.3 * w.hip / 0.82, 3.42};
    l.knee[i] = {s * 0.3 * w.hip / 0.82, 4.8};
    l.foot[i] = {s * 0.32 * w.hip / 0.82, 6.2};
  }
  auto raise = [&l](int32_t i, double ex, double ey, double hx, double hy) {
    const double s = i ? 1 : -1;
    l.elbow[i] = {l.shoulder[i].x + s * ex, l.shoulder[i].y + ey};
    l.hand[i] = {l.shoulder[i].x + s * hx, l.shoulder[i].y + hy};
  };
  switch (pose) {
    case stance::standing: break;
    case stance::seated:
      // The knees apart and forward, the shins down to the ground, the
      // hands resting on the knees.
      for (int32_t i = 0; i < 2; ++i) {
        const double s = i ? 1 : -1;
        l.knee[i] = {s * 0.55, 3.9};
        l.foot[i] = {s * 0.6, 5.05};
        l.hand[i] = {s * 0.55, 3.72};
        l.elbow[i] = {l.shoulder[i].x + s * 0.25, 2.75};
      }
      break;
    case stance::running:
      raise(0, 0.5, 0.7, 0.8, 0.1);
      raise(1, 0.45, 0.8, 0.75, 1.55);
      l.knee[0] = {-0.8, 4.35}, l.foot[0] = {-1.2, 5.5};
      l.knee[1] = {0.45, 4.8}, l.foot[1] = {0.55, 6.2};
      break;
    case stance::climbing:
      raise(0, 0.45, -0.55, 0.6, -1.4);
      raise(1, 0.4, -0.35, 0.5, -1.15);
      l.knee[0] = {-0.7, 4.25}, l.foot[0] = {-0.75, 5.3};
      break;
    case stance::lamp: raise(1, 0.35, 0.75, 0.55, 0.15); break;
    case stance::waveleft: raise(0, 0.42, -0.5, 0.52, -1.35); break;
    case stance::waveright: raise(1, 0.42, -0.5, 0.52, -1.35); break;
    case stance::armsup:
      raise(0, 0.42, -0.5, 0.52, -1.35);
      raise(1, 0.42, -0.5, 0.52, -1.35);
      break;
    case stance::staff: raise(1, 0.3, 0.85, 0.42, 1.3); break;
    // An arm stretched out to the side, a little below the shoulder.
    case stance::pointright: raise(1, 0.56, 0.3, 1.14, 0.6); break;
    // A hand raised beside the head, what it holds up to the light.
    case stance::feather: raise(1, 0.5, 0.2, 0.55, -0.75); break;
    // A sword carried upright before the chest, both hands on its hilt.
    case stance::sword:
      raise(0, 0.15, 0.85, -0.62, 1.0);
      raise(1, 0.15, 0.85, -0.62, 1.0);
      break;
    // An arm held out, a hanging locket offered from the hand.
    case stance::locket: raise(1, 0.55, 0.55, 1.05, 0.75); break;
    // Both hands lifted before the chest, gloved for the climb.
    case stance::gloves:
      raise(0, 0.2, 0.85, -0.5, 0.6);
      raise(1, 0.2, 0.85, -0.5, 0.6);
      break;
    // Both hands before the waist, close together: what they hold stands
    // between them.
    case stance::holding:
      raise(0, 0.22, 0.8, -0.41, 1.05);
      raise(1, 0.22, 0.8, -0.41, 1.05);
      break;
  }
  return l;
}

// Where a person is drawn: the pixel of the crown's middle and the pixels
// of a head unit; a child's body below the neck is shortened.
struct place {
  double ox, oy, s, stature = 1;
  double x(double u) const { return ox + u * s; }
  double y(double v) const { return oy + s * (v <= kNeck ? v : kNeck + (v - kNeck) * stature); }
  double d(double u) const { return u * s; }
};

qx_gamedata_rgb shade(qx_gamedata_rgb c, int32_t percent) { return qx_gamedata_mix(c, pal::ink, percent); }
qx_gamedata_rgb light(qx_gamedata_rgb c, int32_t percent) { return qx_gamedata_mix(c, pal::cream, percent); }

// Shapes in head units.
void box(qx_gamedata_canvas& c, const place& p, double x1, double y1, double x2, double y2, double r,
         qx_gamedata_rgb colour) {
  qx_gamedata_roundrect(c, p.x(x1), p.y(y1), p.x(x2), p.y(y2), p.d(r), colour);
}
void oval(qx_gamedata_canvas& c, const place& p, double cx, double cy, double rx, double ry, qx_gamedata_rgb colour) {
  qx_gamedata_disc(c, p.x(cx), p.y(cy), p.d(rx), p.d(ry), colour);
}
void stroke(qx_gamedata_canvas& c, const place& p, point a, point b, double thickness, qx_gamedata_rgb colour) {
  qx_gamedata_line(c, p.x(a.x), p.y(a.y), p.x(b.x), p.y(b.y), std::max(1.0, p.d(thickness)), colour);
}
void shape(qx_gamedata_canvas& c, const place& p, std::vector<point> points, qx_gamedata_rgb colour) {
  std::vector<double> xy;
  for (const point& q : points) xy.push_back(p.x(q.x)), xy.push_back(p.y(q.y));
  qx_gamedata_polygon(c, xy, colour);
}
// The part of an oval the test keeps (the test in head units).
void ovalpart(qx_gamedata_canvas& c, const place& p, double cx, double cy, double rx, double ry,
              qx_gamedata_rgb colour, const std::function<bool(double, double)>& keep) {
  qx_gamedata_fill(c, p.x(cx - rx), p.y(cy - ry), p.x(cx + rx), p.y(cy + ry), colour, [&](double x, double y) {
    const double u = (x - p.ox) / p.s, v = (y - p.oy) / p.s;
    const double dx = (u - cx) / rx, dy = (v - cy) / ry;
    return dx * dx + dy * dy <= 1.0 && keep(u, v);
  });
}
// A band along the lower half of an oval (a chain, a smile, a collar of
// beads).
void arc(qx_gamedata_canvas& c, const place& p, double cx, double cy, double rx, double ry, double thickness,
         double from, qx_gamedata_rgb colour) {
  ovalpart(c, p, cx, cy, rx, ry, colour, [=](double u, double v) {
    const double dx = (u - cx) / (rx - thickness), dy = (v - cy) / (ry - thickness);
    return v > from && dx * dx + dy * dy > 1.0;
  });
}

// ---- The parts of a person, in the order they are drawn ----

// Hair that falls behind the shoulders, the hair behind a head.
void hairbehind(qx_gamedata_canvas& c, const place& p, const person& who) {
  switch (who.style) {
    case hairstyle::longhair:
      box(c, p, -0.52, 0.3, 0.52, 2.1, 0.3, who.hair);
      oval(c, p, 0, 0.5, 0.47, 0.58, who.hair);
      break;
    case hairstyle::curly: oval(c, p, 0, 0.44, 0.58, 0.56, who.hair); break;
    case hairstyle::bun:
    case hairstyle::braid:
    case hairstyle::topknot:
    case hairstyle::shorthair:
      ovalpart(c, p, 0, 0.5, 0.43, 0.56, who.hair, [](double, double v) { return v < 0.5; });
      break;
    case hairstyle::bald:
    case hairstyle::covered: break;
  }
}

// The legs to the feet, under the garment: trousers, or bare legs under a
// skirt; the shoes.
void legs(qx_gamedata_canvas& c, const place& p, const person& who, const limbs& l, const widths& w,
          qx_gamedata_rgb trousers, bool stripes) {
  const qx_gamedata_rgb colour = who.skirt ? shade(who.skin, 8) : trousers;
  for (int32_t i = 0; i < 2; ++i) {
    const double s = i ? 1 : -1;
    stroke(c, p, l.hip[i], l.knee[i], w.leg, colour);
    stroke(c, p, l.knee[i], l.foot[i], w.leg * 0.9, colour);
    if (stripes) stroke(c, p, {l.knee[i].x, l.knee[i].y - 0.6}, l.foot[i], w.leg * 0.2, light(trousers, 45));
    // The shoe, its toe turned a little outwards.
    const point f = l.foot[i];
    box(c, p, f.x - 0.2 + std::min(0.0, s * 0.06), f.y - 0.06, f.x + 0.2 + std::max(0.0, s * 0.06), f.y + 0.2, 0.08,
        who.shoes);
  }
  if (who.skirt)
    shape(c, p, {{-w.waist, 3.0}, {w.waist, 3.0}, {w.hip + 0.18, 4.55}, {-w.hip - 0.18, 4.55}}, trousers);
}

// How far the garment reaches and how wide its hem is.
void hemof(const person& who, const widths& w, stance pose, double* hem, double* width) {
  switch (who.wear) {
    case garment::top: *hem = 3.55, *width = w.hip; break;
    case garment::coat: *hem = 4.95, *width = w.shoulder * 0.98; break;
    case garment::robe: *hem = 6.12, *width = w.shoulder * 0.95; break;
    case garment::kimono: *hem = 6.12, *width = w.shoulder; break;
    case garment::gown: *hem = 6.38, *width = w.shoulder * 1.45; break;
    case garment::sari: *hem = 6.38, *width = w.shoulder * 1.05; break;
  }
  // Sitting, a garment longer than a jacket ends over the knees.
  if (pose == stance::seated && *hem > 3.6) *hem = 4.1, *width = std::max(*width, w.shoulder + 0.1);
  // Running, a gown is caught up off the floor: it ends at the knees, and
  // the stride shows under it.
  if (pose == stance::running && who.wear == garment::gown) *hem = 4.5;
}

void clothing(qx_gamedata_canvas& c, const place& p, const person& who, const widths& w, stance pose,
              qx_gamedata_rgb cloth, bool stripes) {
  double hem = 0, width = 0;
  hemof(who, w, pose, &hem, &width);
  const double ws = w.shoulder;
  std::vector<point> body = {{-ws + 0.28, 1.26}, {ws - 0.28, 1.26}, {ws, 1.54}, {ws - 0.04, 2.15}, {w.waist, 3.0}};
  if (who.wear == garment::top) body.push_back({w.hip, 3.2});
  body.push_back({width, hem});
  body.push_back({-width, hem});
  if (who.wear == garment::top) body.push_back({-w.hip, 3.2});
  body.insert(body.end(), {{-w.waist, 3.0}, {-ws + 0.04, 2.15}, {-ws, 1.54}});
  shape(c, p, body, cloth);
  for (double s : {-1.0, 1.0}) oval(c, p, s * (ws - 0.28), 1.54, 0.28, 0.28, cloth);
  if (stripes)
    for (double x : {-0.62, -0.3, 0.3, 0.62})
      stroke(c, p, {x * ws, 1.55}, {x * ws, hem - 0.05}, 0.07, light(cloth, 45));
  // A long garment's hem, a shade darker.
  if (hem > 4) shape(c, p, {{-width, hem - 0.12}, {width, hem - 0.12}, {width, hem}, {-width, hem}}, shade(cloth, 18));
}

void neck(qx_gamedata_canvas& c, const place& p, const person& who) {
  box(c, p, -0.16, 0.86, 0.16, 1.42, 0.06, shade(who.skin, 14));
}

// What shows at the neck of the garment, and what is worn over it.
void atneck(qx_gamedata_canvas& c, const place& p, const person& who, const widths& w, qx_gamedata_rgb cloth) {
  const qx_gamedata_rgb skin = shade(who.skin, 14);
  switch (who.neck) {
    case neckline::round: ovalpart(c, p, 0, 1.3, 0.19, 0.1, skin, [](double, double v) { return v > 1.3; }); break;
    case neckline::lapels:
      shape(c, p, {{-0.3, 1.3}, {0.3, 1.3}, {0, 2.35}}, who.under);
      for (double s : {-1.0, 1.0}) shape(c, p, {{s * 0.4, 1.3}, {s * 0.04, 2.38}, {s * 0.5, 1.95}}, shade(cloth, 25));
      break;
    case neckline::collar:
      ovalpart(c, p, 0, 1.26, 0.17, 0.12, skin, [](double, double v) { return v > 1.26; });
      for (double s : {-1.0, 1.0})
        shape(c, p, {{s * 0.03, 1.36}, {s * 0.2, 1.24}, {s * 0.3, 1.3}, {s * 0.22, 1.58}}, who.under);
      break;
    case neckline::crossed:
      shape(c, p, {{-0.2, 1.3}, {0.2, 1.3}, {0, 1.8}}, skin);
      stroke(c, p, {0.3, 1.3}, {-0.05, 2.1}, 0.16, who.under);
      stroke(c, p, {-0.3, 1.3}, {0.25, 2.6}, 0.16, who.under);
      break;
    case neckline::vneck:
      shape(c, p, {{-0.26, 1.3}, {0.26, 1.3}, {0, 2.05}}, who.under);
      ovalpart(c, p, 0, 1.3, 0.17, 0.12, skin, [](double, double v) { return v > 1.3; });
      break;
  }
  // What is worn over it.
  const qx_gamedata_rgb a = who.accentcolour;
  switch (who.extra) {
    case accent::none: break;
    case accent::tie:
      shape(c, p, {{-0.07, 1.36}, {0.07, 1.36}, {0.05, 1.5}, {-0.05, 1.5}}, shade(a, 15));
      shape(c, p, {{-0.05, 1.49}, {0.05, 1.49}, {0.1, 2.4}, {0, 2.55}, {-0.1, 2.4}}, a);
      break;
    case accent::bowtie:
      for (double s : {-1.0, 1.0}) shape(c, p, {{0, 1.44}, {s * 0.17, 1.35}, {s * 0.17, 1.55}}, a);
      oval(c, p, 0, 1.44, 0.05, 0.05, shade(a, 20));
      break;
    case accent::scarf:
      box(c, p, -0.4, 1.2, 0.4, 1.48, 0.12, a);
      box(c, p, 0.1, 1.38, 0.34, 2.55, 0.06, shade(a, 12));
      for (double x = 0.14; x < 0.32; x += 0.06) stroke(c, p, {x, 2.55}, {x, 2.68}, 0.025, shade(a, 12));
      break;
    case accent::sash: stroke(c, p, {-w.shoulder + 0.3, 1.42}, {w.waist + 0.02, 3.1}, 0.28, a); break;
    case accent::drape:
      // The sari's end over the left shoulder, its gold border.
      box(c, p, w.shoulder - 0.42, 1.32, w.shoulder + 0.06, 2.5, 0.1, who.under);
      stroke(c, p, {w.shoulder - 0.2, 1.4}, {-w.waist - 0.02, 3.35}, 0.5, who.under);
      for (double o : {-0.23, 0.23})
        stroke(c, p, {w.shoulder - 0.2 + o * 0.7, 1.4 + o * 0.7}, {-w.waist - 0.02 + o * 0.7, 3.35 + o * 0.7}, 0.05,
               pal::gold);
      break;
    case accent::obi:
      box(c, p, -w.waist - 0.06, 2.72, w.waist + 0.06, 3.2, 0.04, a);
      stroke(c, p, {-w.waist, 2.96}, {w.waist, 2.96}, 0.04, light(a, 30));
      break;
    case accent::belt:
      box(c, p, -w.waist - 0.04, 2.9, w.waist + 0.04, 3.06, 0.03, a);
      box(c, p, -0.08, 2.88, 0.08, 3.08, 0.02, pal::gold);
      break;
  }
  if (who.buttons)
    for (double y = 1.75; y < (who.wear == garment::coat ? 4.8 : 3.3); y += 0.45)
      oval(c, p, who.wear == garment::coat ? 0.08 : 0, y, 0.05, 0.05, pal::gold);
  if (who.necklace) arc(c, p, 0, 1.3, 0.29, 0.38, 0.04, 1.33, pal::gold);
  if (who.beads) {
    const qx_gamedata_rgb rings[] = {{200, 40, 40}, {40, 110, 190}, pal::gold, pal::paper};
    for (int32_t i = 3; i >= 0; --i) arc(c, p, 0, 1.2, 0.36 + 0.08 * i, 0.32 + 0.08 * i, 0.08, 1.3, rings[i]);
  }
  if (who.locket) {
    stroke(c, p, {-0.2, 1.32}, {0, 1.86}, 0.03, pal::gold);
    stroke(c, p, {0.2, 1.32}, {0, 1.86}, 0.03, pal::gold);
    oval(c, p, 0, 1.93, 0.1, 0.11, pal::gold);
    oval(c, p, 0, 1.93, 0.05, 0.055, shade(pal::gold, 25));
  }
}

// The arms from the shoulders: sleeves and hands.
void arms(qx_gamedata_canvas& c, const place& p, const person& who, const limbs& l, const widths& w,
          qx_gamedata_rgb sleeve, bool gloved) {
  const double thick = who.wear == garment::kimono ? w.arm * 1.5 : w.arm;
  for (int32_t i = 0; i < 2; ++i) {
    stroke(c, p, l.shoulder[i], l.elbow[i], thick, sleeve);
    stroke(c, p, l.elbow[i], l.hand[i], thick * 0.92, sleeve);
    // The hand a little past the wrist.
    const double dx = l.hand[i].x - l.elbow[i].x, dy = l.hand[i].y - l.elbow[i].y, n = std::hypot(dx, dy);
    const double hx = l.hand[i].x + dx / n * 0.1, hy = l.hand[i].y + dy / n * 0.1;
    if (!gloved) {
      oval(c, p, hx, hy, 0.13, 0.14, who.skin);
      continue;
    }
    // A leather glove, a little larger than the hand, its cuff and the
    // seams of its fingers.
    oval(c, p, hx, hy, 0.16, 0.17, kGlove);
    stroke(c, p, {l.hand[i].x - 0.15, l.hand[i].y}, {l.hand[i].x + 0.15, l.hand[i].y}, 0.08, shade(kGlove, 30));
    for (double f : {-0.06, 0.0, 0.06}) stroke(c, p, {hx + f, hy + 0.02}, {hx + f, hy + 0.13}, 0.015, shade(kGlove, 40));
  }
}

// A long carved staff held upright; a lamp held up; what a person always
// carries.
void staffheld(qx_gamedata_canvas& c, const place& p, const limbs& l) {
  const double x = l.hand[1].x + 0.1;
  stroke(c, p, {x, -0.5}, {x, 6.3}, 0.14, kWood);
  for (double y = 0.0; y < 1.0; y += 0.25) stroke(c, p, {x - 0.07, y}, {x + 0.07, y + 0.08}, 0.04, shade(kWood, 35));
  oval(c, p, x, -0.55, 0.12, 0.12, shade(kWood, 20));
}

// A sword of the old masters carried upright before the chest: the
// black-wrapped hilt in both hands, the guard, the steel's slight curve up
// past the shoulder.
void swordheld(qx_gamedata_canvas& c, const place& p, const limbs& l) {
  const point h{(l.hand[0].x + l.hand[1].x) / 2, (l.hand[0].y + l.hand[1].y) / 2};
  stroke(c, p, {h.x - 0.12, h.y + 0.5}, {h.x + 0.05, h.y - 0.2}, 0.13, pal::ink);
  oval(c, p, h.x + 0.06, h.y - 0.24, 0.16, 0.07, pal::gold);
  const point tip{h.x + 1.75, h.y - 2.45};
  stroke(c, p, {h.x + 0.08, h.y - 0.3}, {h.x + 0.85, h.y - 1.45}, 0.1, kSteel);
  stroke(c, p, {h.x + 0.85, h.y - 1.45}, tip, 0.09, kSteel);
  stroke(c, p, {h.x + 0.1, h.y - 0.32}, {h.x + 0.87, h.y - 1.45}, 0.03, pal::cream);
}

// A long white feather held up by its quill, glinting.
void featherheld(qx_gamedata_canvas& c, const place& p, const limbs& l) {
  const point h = l.hand[1];
  const point top{h.x + 0.3, h.y - 1.25};
  const qx_gamedata_rgb vane{248, 244, 232};
  for (int32_t i = 0; i <= 12; ++i) {
    const double t = i / 12.0, w = 0.17 * std::sin(t * 3.14159);
    const point on{h.x + (top.x - h.x) * t, h.y + (top.y - h.y) * t};
    oval(c, p, on.x, on.y, w + 0.02, 0.09, vane);
  }
  stroke(c, p, {h.x - 0.02, h.y + 0.12}, top, 0.035, shade(vane, 35));
  for (const point& glint : {point{top.x + 0.2, top.y + 0.15}, point{h.x - 0.22, h.y - 0.55}}) {
    stroke(c, p, {glint.x - 0.12, glint.y}, {glint.x + 0.12, glint.y}, 0.03, pal::gold);
    stroke(c, p, {glint.x, glint.y - 0.12}, {glint.x, glint.y + 0.12}, 0.03, pal::gold);
  }
}

// The golden locket held out, hanging by its chain from the fingers.
void locketheld(qx_gamedata_canvas& c, const place& p, const limbs& l) {
  const point h = l.hand[1];
  stroke(c, p, {h.x + 0.05, h.y + 0.05}, {h.x + 0.12, h.y + 0.5}, 0.035, pal::gold);
  oval(c, p, h.x + 0.12, h.y + 0.72, 0.2, 0.24, shade(pal::gold, 15));
  oval(c, p, h.x + 0.12, h.y + 0.72, 0.16, 0.2, pal::gold);
  oval(c, p, h.x + 0.12, h.y + 0.72, 0.07, 0.09, shade(pal::gold, 25));
}

void lampheld(qx_gamedata_canvas& c, const place& p, const limbs& l) {
  const point h = l.hand[1];
  oval(c, p, h.x + 0.1, h.y - 0.35, 0.6, 0.6, qx_gamedata_mix(pal::gold, pal::night, 55));
  oval(c, p, h.x + 0.1, h.y - 0.35, 0.38, 0.38, qx_gamedata_mix(pal::gold, pal::cream, 30));
  box(c, p, h.x - 0.06, h.y - 0.55, h.x + 0.26, h.y - 0.1, 0.05, pal::ink);
  box(c, p, h.x - 0.02, h.y - 0.5, h.x + 0.22, h.y - 0.15, 0.04, pal::cream);
}

void carrieditem(qx_gamedata_canvas& c, const place& p, const person& who, const limbs& l) {
  switch (who.carry) {
    case carried::none: break;
    case carried::sword:
      stroke(c, p, {-0.95, 3.6}, {0.05, 2.95}, 0.1, pal::ink);
      oval(c, p, 0.05, 2.95, 0.08, 0.08, pal::gold);
      stroke(c, p, {0.08, 2.93}, {0.45, 2.72}, 0.1, {200, 190, 170});
      break;
    case carried::bag: {
      const point h = l.hand[1];
      stroke(c, p, {h.x - 0.15, h.y + 0.1}, {h.x + 0.15, h.y + 0.1}, 0.05, shade(kLeather, 30));
      box(c, p, h.x - 0.3, h.y + 0.12, h.x + 0.3, h.y + 0.66, 0.08, {70, 50, 40});
      break;
    }
    case carried::camera:
      stroke(c, p, {-0.28, 1.32}, {-0.34, 2.0}, 0.04, pal::ink);
      stroke(c, p, {0.28, 1.32}, {0.34, 2.0}, 0.04, pal::ink);
      box(c, p, -0.4, 1.92, 0.4, 2.46, 0.06, pal::ink);
      box(c, p, 0.16, 1.82, 0.34, 1.94, 0.02, pal::ink);
      oval(c, p, 0, 2.2, 0.16, 0.16, {90, 100, 120});
      oval(c, p, 0, 2.2, 0.08, 0.08, {150, 170, 200});
      break;
  }
}

// The head: the ears and the face with its eyes, brows, nose and smiling
// mouth; then the beard, the mask, the glasses; from behind, only hair.
void head(qx_gamedata_canvas& c, const place& p, const person& who, bool back) {
  const qx_gamedata_rgb ear = shade(who.skin, 8);
  if (who.hat != headwear::headscarf)
    for (double s : {-1.0, 1.0}) oval(c, p, s * 0.39, 0.6, 0.075, 0.12, ear);
  if (who.hat == headwear::headscarf) {
    // The scarf round the face and over the shoulders.
    oval(c, p, 0, 0.56, 0.56, 0.7, who.hatcolour);
    box(c, p, -0.62, 0.85, 0.62, 1.75, 0.3, who.hatcolour);
  }
  if (back) {
    oval(c, p, 0, 0.52, 0.4, 0.52, who.style == hairstyle::bald ? who.skin : who.hair);
    return;
  }
  oval(c, p, 0, 0.52, 0.4, 0.52, who.skin);
  if (who.body == build::child)
    for (double s : {-1.0, 1.0}) oval(c, p, s * 0.24, 0.72, 0.08, 0.05, qx_gamedata_mix(who.skin, pal::stop, 25));
  // The mouth: a smile.
  const qx_gamedata_rgb lips = qx_gamedata_mix(shade(who.skin, 40), pal::stop, 35);
  if (who.beard) {
    ovalpart(c, p, 0, 0.62, 0.42, 0.56, who.hair, [](double, double v) { return v > 0.64; });
    oval(c, p, 0, 0.8, 0.17, 0.08, who.skin);
  }
  arc(c, p, 0, 0.7, 0.15, 0.11, 0.045, 0.72, lips);
  if (who.moustache || who.beard) box(c, p, -0.18, 0.63, 0.18, 0.71, 0.04, who.hair);
  // The nose: the shadow under its tip.
  oval(c, p, 0.01, 0.655, 0.05, 0.028, shade(who.skin, 18));
  // The eyes and brows, a mask over the eyes.
  if (who.masked) {
    ovalpart(c, p, 0, 0.5, 0.47, 0.16, who.mask, [](double, double) { return true; });
    stroke(c, p, {0.36, 0.44}, {0.56, -0.08}, 0.07, pal::stop);
  }
  const bool white = who.hair.r > 190 && who.hair.g > 190 && who.hair.b > 190;
  const qx_gamedata_rgb brow = white ? kGreyhair : shade(who.hair, 20);
  for (double s : {-1.0, 1.0}) {
    if (who.glasses) oval(c, p, s * 0.15, 0.52, 0.11, 0.11, qx_gamedata_mix(who.skin, pal::cream, 45));
    oval(c, p, s * 0.15, 0.52, 0.05, 0.06, pal::ink);
    if (!who.masked) stroke(c, p, {s * 0.08, 0.385}, {s * 0.24, 0.4}, 0.04, brow);
  }
  if (who.glasses) {
    for (double s : {-1.0, 1.0})
      qx_gamedata_ring(c, p.x(s * 0.15), p.y(0.52), p.d(0.125), std::max(1.2, p.d(0.025)), pal::ink);
    stroke(c, p, {-0.04, 0.5}, {0.04, 0.5}, 0.03, pal::ink);
  }
}

// The hair over the head and round the face.
void hairfront(qx_gamedata_canvas& c, const place& p, const person& who) {
  const qx_gamedata_rgb h = who.hair;
  switch (who.style) {
    case hairstyle::shorthair:
      ovalpart(c, p, 0, 0.5, 0.43, 0.55, h, [](double u, double v) { return v < 0.26 + 0.3 * u * u; });
      break;
    case hairstyle::longhair:
      ovalpart(c, p, 0, 0.5, 0.45, 0.56, h, [](double u, double v) { return v < 0.28 + 0.3 * u * u; });
      for (double s : {-1.0, 1.0})
        box(c, p, std::min(s * 0.33, s * 0.5), 0.18, std::max(s * 0.33, s * 0.5), 1.15, 0.08, h);
      break;
    case hairstyle::bun:
      ovalpart(c, p, 0, 0.5, 0.43, 0.55, h, [](double u, double v) { return v < 0.24 + 0.3 * u * u; });
      oval(c, p, 0, -0.02, 0.21, 0.17, h);
      break;
    case hairstyle::bald:
      for (double s : {-1.0, 1.0}) oval(c, p, s * 0.385, 0.44, 0.075, 0.17, h);
      break;
    case hairstyle::braid:
      ovalpart(c, p, 0, 0.5, 0.43, 0.55, h, [](double u, double v) { return v < 0.26 + 0.3 * u * u; });
      for (int32_t i = 0; i < 12; ++i)
        oval(c, p, 0.32 + 0.012 * i, 0.95 + 0.18 * i, 0.1, 0.1, i % 2 ? light(h, 12) : h);
      oval(c, p, 0.46, 3.12, 0.07, 0.09, pal::gold);
      break;
    case hairstyle::topknot:
      ovalpart(c, p, 0, 0.5, 0.43, 0.55, h, [](double u, double v) { return v < 0.24 + 0.3 * u * u; });
      oval(c, p, 0, -0.06, 0.13, 0.12, h);
      stroke(c, p, {-0.08, 0.04}, {0.08, 0.04}, 0.05, pal::paper);
      break;
    case hairstyle::curly: ovalpart(c, p, 0, 0.4, 0.52, 0.44, h, [](double, double v) { return v < 0.32; }); break;
    case hairstyle::covered: break;
  }
}

// What is worn on the head.
void headgear(qx_gamedata_canvas& c, const place& p, const person& who) {
  const qx_gamedata_rgb k = who.hatcolour;
  switch (who.hat) {
    case headwear::none: break;
    case headwear::broadhat:
      oval(c, p, 0, 0.2, 0.88, 0.13, shade(k, 12));
      box(c, p, -0.42, -0.42, 0.42, 0.22, 0.16, k);
      box(c, p, -0.42, 0.05, 0.42, 0.19, 0.02, kLeather);
      break;
    case headwear::furhat:
      for (double s : {-1.0, 1.0}) box(c, p, s * 0.38 - 0.12, 0.18, s * 0.38 + 0.12, 0.78, 0.1, k);
      ovalpart(c, p, 0, 0.26, 0.48, 0.5, k, [](double, double v) { return v < 0.3; });
      box(c, p, -0.48, 0.1, 0.48, 0.34, 0.08, light(k, 25));
      break;
    case headwear::turban:
      ovalpart(c, p, 0, 0.24, 0.5, 0.45, k, [](double, double v) { return v < 0.34; });
      stroke(c, p, {-0.42, 0.22}, {0.3, -0.12}, 0.06, shade(k, 18));
      stroke(c, p, {-0.3, 0.32}, {0.44, 0.04}, 0.06, shade(k, 18));
      oval(c, p, 0, 0.12, 0.07, 0.07, pal::gold);
      break;
    case headwear::headscarf:
      ovalpart(c, p, 0, 0.52, 0.4, 0.52, k, [](double u, double v) { return v < 0.3 || std::abs(u) > 0.33; });
      break;
    case headwear::tricorn:
      shape(c, p, {{-0.74, 0.2}, {-0.5, -0.06}, {0, -0.4}, {0.5, -0.06}, {0.74, 0.2}, {0, 0.1}}, k);
      stroke(c, p, {-0.74, 0.2}, {0, 0.1}, 0.05, pal::gold);
      stroke(c, p, {0, 0.1}, {0.74, 0.2}, 0.05, pal::gold);
      break;
    case headwear::knithat:
      for (double s : {-1.0, 1.0}) {
        shape(c, p, {{s * 0.28, 0.22}, {s * 0.47, 0.22}, {s * 0.44, 0.86}, {s * 0.36, 0.92}}, k);
        stroke(c, p, {s * 0.4, 0.9}, {s * 0.4, 1.25}, 0.04, k);
      }
      ovalpart(c, p, 0, 0.32, 0.47, 0.52, k, [](double, double v) { return v < 0.32; });
      for (double y : {0.06, 0.2}) stroke(c, p, {-0.44, y}, {0.44, y}, 0.06, pal::gold);
      oval(c, p, 0, -0.2, 0.1, 0.1, pal::gold);
      break;
    case headwear::beanie:
      ovalpart(c, p, 0, 0.3, 0.46, 0.5, k, [](double, double v) { return v < 0.3; });
      box(c, p, -0.47, 0.14, 0.47, 0.32, 0.08, shade(k, 10));
      oval(c, p, 0, -0.22, 0.11, 0.11, k);
      break;
    case headwear::peakcap:
      box(c, p, -0.46, -0.12, 0.46, 0.22, 0.1, k);
      oval(c, p, 0, -0.12, 0.5, 0.1, k);
      box(c, p, -0.46, 0.1, 0.46, 0.22, 0.02, pal::ink);
      shape(c, p, {{-0.42, 0.21}, {0.42, 0.21}, {0.32, 0.36}, {-0.32, 0.36}}, pal::ink);
      oval(c, p, 0, 0.02, 0.06, 0.06, pal::gold);
      break;
    case headwear::flatcap:
      ovalpart(c, p, 0, 0.2, 0.48, 0.32, k, [](double, double v) { return v < 0.26; });
      box(c, p, -0.4, 0.14, 0.52, 0.28, 0.06, shade(k, 15));
      break;
    case headwear::kufi: ovalpart(c, p, 0, 0.3, 0.41, 0.36, k, [](double, double v) { return v < 0.22; }); break;
    case headwear::tikka:
      stroke(c, p, {0, -0.02}, {0, 0.26}, 0.025, pal::gold);
      oval(c, p, 0, 0.3, 0.045, 0.05, pal::gold);
      oval(c, p, 0, 0.42, 0.025, 0.025, pal::stop);
      break;
    case headwear::crown:
      shape(c, p, {{-0.36, 0.2}, {-0.36, -0.1}, {-0.2, 0.05}, {0, -0.22}, {0.2, 0.05}, {0.36, -0.1}, {0.36, 0.2}}, k);
      oval(c, p, 0, 0.08, 0.05, 0.05, pal::stop);
      break;
  }
  if (who.earrings && who.hat != headwear::headscarf)
    for (double s : {-1.0, 1.0}) oval(c, p, s * 0.4, 0.79, 0.045, 0.045, pal::gold);
}

// The whole person laid out at p.
void body(qx_gamedata_canvas& c, const place& p, const person& who, const how& is) {
  const widths w = widthsof(who.body);
  const limbs l = limbsof(is.pose, w);
  const bool back = is.pose == stance::climbing;
  const qx_gamedata_rgb cloth = is.pyjamas ? who.nightwear : who.clothes;
  const qx_gamedata_rgb trousers = is.pyjamas ? who.nightwear : who.legs;
  person worn = who;
  if (is.pyjamas) worn.wear = garment::top, worn.skirt = false, worn.neck = neckline::collar, worn.extra = accent::none;
  if (!back) hairbehind(c, p, worn);
  if (is.pose == stance::seated) {
    // A low stool under the sitter, wider than the lap.
    for (double x : {-1.1, 0.95}) box(c, p, x, 3.75, x + 0.15, 5.05, 0.03, shade(kWood, 30));
    box(c, p, -1.25, 3.6, 1.25, 3.85, 0.06, kWood);
  }
  // Under a long garment the legs show only in a stride, in its cloth, or
  // bare below its hem when sitting or running with a gown caught up.
  const bool longwear = worn.wear == garment::robe || worn.wear == garment::gown || worn.wear == garment::sari ||
                        worn.wear == garment::kimono;
  const bool caughtup = is.pose == stance::running && worn.wear == garment::gown;
  const qx_gamedata_rgb under = is.pose == stance::seated || caughtup ? shade(who.skin, 8) : shade(cloth, 15);
  legs(c, p, worn, l, w, longwear ? under : trousers, is.pyjamas);
  neck(c, p, worn);
  clothing(c, p, worn, w, is.pose, cloth, is.pyjamas);
  // A locket held out is no longer worn.
  if (is.pose == stance::locket) worn.locket = false;
  if (!back) atneck(c, p, worn, w, cloth);
  if (is.pose == stance::staff) staffheld(c, p, l);
  if (is.pose == stance::sword) swordheld(c, p, l);
  arms(c, p, worn, l, w, shade(cloth, 10), is.pose == stance::gloves);
  if (is.pose == stance::pointright) {
    // The forefinger past the hand, on along the arm to what is shown.
    const point e = l.elbow[1], h = l.hand[1];
    const double dx = h.x - e.x, dy = h.y - e.y, n = std::hypot(dx, dy);
    stroke(c, p, {h.x + dx / n * 0.15, h.y + dy / n * 0.15}, {h.x + dx / n * 0.42, h.y + dy / n * 0.42}, 0.07,
           who.skin);
  }
  if (!back) carrieditem(c, p, worn, l);
  if (is.pose == stance::lamp) lampheld(c, p, l);
  if (is.pose == stance::feather) featherheld(c, p, l);
  if (is.pose == stance::locket) locketheld(c, p, l);
  if (back && who.hat == headwear::none) {
    oval(c, p, 0, 0.52, 0.43, 0.56, who.hair);
    return;
  }
  head(c, p, worn, back);
  if (!back) hairfront(c, p, worn);
  headgear(c, p, worn);
}

// Draws into a layer the size of the clip rectangle, then lays the layer
// over the canvas: nothing outside the rectangle is touched.
void clipped(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2,
             const std::function<void(qx_gamedata_canvas&, double, double)>& draw) {
  const int32_t left = std::max(0, static_cast<int32_t>(std::floor(x1)));
  const int32_t top = std::max(0, static_cast<int32_t>(std::floor(y1)));
  const int32_t right = std::min(c.w, static_cast<int32_t>(std::ceil(x2)));
  const int32_t bottom = std::min(c.h, static_cast<int32_t>(std::ceil(y2)));
  if (right <= left || bottom <= top) return;
  qx_gamedata_canvas layer = qx_gamedata_newcanvas(right - left, bottom - top, {}, false);
  draw(layer, -left, -top);
  for (int32_t y = 0; y < layer.h; ++y)
    for (int32_t x = 0; x < layer.w; ++x) {
      const size_t i = static_cast<size_t>(y) * layer.w + x;
      if (layer.alpha[i])
        qx_gamedata_blend(c, x + left, y + top, {layer.rgb[i * 3], layer.rgb[i * 3 + 1], layer.rgb[i * 3 + 2]},
                          layer.alpha[i]);
    }
}

void drawone(qx_gamedata_canvas& c, const person& who, const how& is, const qx_gamedata_area& a) {
  const double stature = who.body == build::child ? 0.8 : 1.0;
  // The height in head units each framing shows, and where its bottom
  // edge falls on the body.
  double shown = kFeet - kTop, bottom = kNeck + (kFeet - kNeck) * stature;
  if (is.frame == framing::bust) shown = kWaist - kTop, bottom = kNeck + (kWaist - kNeck) * stature;
  if (is.frame == framing::closeup) shown = 2.4 - kTop, bottom = 2.4;
  // The width a person takes: the shoulders and the arms hanging beside.
  const double s = std::min(a.h() / shown, a.w() / 2.6);
  const place p{a.x(0.5), a.y2 - bottom * s, s, stature};
  // The face, ears to ears and crown to chin, as much as the framing shows
  // (from behind, the head where the face would be: what a picture laid
  // over the person must leave in view all the same); the framing's end of
  // the body: the feet of a whole person, the edge of a bust or a close-up.
  const bool bust = is.frame == framing::bust;
  qx_gamedata_whereface(c, who.key, bust ? std::max(a.x1, p.x(-0.47)) : p.x(-0.47), p.y(0),
                        bust ? std::min(a.x2, p.x(0.47)) : p.x(0.47), bust ? std::min(p.y(1.04), a.y2) : p.y(1.04));
  // A whole person by the pose, as the people's words name them.
  static const char* const kFramings[] = {"bust", "closeup", "whole"};
  static const char* const kPoses[] = {"standing",   "seated",  "running", "climbing", "lamp",
                                       "waveleft",   "waveright", "armsup", "staff",    "pointright",
                                       "feather",    "sword",   "locket",  "gloves",
                                       "holding"};
  static_assert(std::size(kPoses) == static_cast<size_t>(stance::holding) + 1, "a name for every pose");
  qx_gamedata_extent drawn{&c};
  qx_gamedata_extentopen(&drawn);
  // A bust ends at its rectangle; a close-up runs off the picture's edge;
  // a whole person may raise an arm or step out of it.
  if (is.frame == framing::bust) {
    clipped(c, a.x1, a.y1, a.x2, a.y2, [&](qx_gamedata_canvas& layer, double dx, double dy) {
      body(layer, {p.ox + dx, p.oy + dy, p.s, p.stature}, who, is);
    });
  } else {
    // Whatever a pose reaches: a raised hand, a staff, a stride.
    clipped(c, p.x(-2.6), p.y(-1.6), p.x(2.6), p.y(kFeet + 0.3),
            [&](qx_gamedata_canvas& layer, double dx, double dy) {
              body(layer, {p.ox + dx, p.oy + dy, p.s, p.stature}, who, is);
            });
  }
  qx_gamedata_extentclose(&drawn);
  qx_gamedata_whereperson(c, who.key,
                          is.frame == framing::whole ? kPoses[static_cast<int32_t>(is.pose)]
                                                     : kFramings[static_cast<int32_t>(is.frame)],
                          drawn, a.y2);
  // The hands, where what the person holds lies: those a bust shows; a
  // close-up shows none.
  if (is.frame == framing::closeup || is.pose == stance::climbing) return;
  for (const point& h : limbsof(is.pose, widthsof(who.body)).hand)
    if (is.frame != framing::bust || p.y(h.y) < a.y2)
      qx_gamedata_wherehand(c, who.key, p.x(h.x - 0.45), p.y(h.y - 0.45), p.x(h.x + 0.45), p.y(h.y + 0.45));
}

}  // namespace

namespace {

// A kind's people: one, or several joined by '+'.
std::vector<std::string> members(const std::string& kind) {
  std::vector<std::string> out;
  for (size_t from = 0;;) {
    const size_t plus = kind.find('+', from);
    out.push_back(kind.substr(from, plus == std::string::npos ? std::string::npos : plus - from));
    if (plus == std::string::npos) return out;
    from = plus + 1;
  }
}

}  // namespace

std::string qx_gamedata_personcheck(const std::string& kind) {
  for (const std::string& one : members(kind)) {
    std::string key, after;
    splitkind(one, &key, &after);
    if (!findperson(key)) return "unknown person " + key;
    if (!after.empty() && !findword(after)) return "a person is framed or posed as " + after + "? " + kind;
  }
  return "";
}

bool qx_gamedata_isperson(const std::string& kind) {
  for (const std::string& one : members(kind)) {
    std::string key, after;
    splitkind(one, &key, &after);
    if (!findperson(key)) return false;
  }
  return true;
}

std::vector<std::string> qx_gamedata_personthings(const std::string& kind) {
  std::vector<std::string> out;
  if (!qx_gamedata_personcheck(kind).empty()) return out;
  for (const std::string& one : members(kind)) {
    std::string key, after;
    splitkind(one, &key, &after);
    const person& who = *findperson(key);
    const stance pose = after.empty() ? stance::standing : findword(after)->is.pose;
    if (who.masked) out.push_back("mask");
    if (who.locket || pose == stance::locket) out.push_back("locket:golden");
    if (who.carry == carried::sword || pose == stance::sword) out.push_back("sword");
    if (pose == stance::lamp) out.push_back("lamp");
    if (pose == stance::feather) out.push_back("feather");
    if (pose == stance::gloves) out.push_back("gloves");
  }
  return out;
}

std::string qx_gamedata_personname(const std::string& key) {
  const person* p = findperson(key);
  return p ? p->name : "";
}

void qx_gamedata_drawperson(qx_gamedata_canvas& c, const std::string& kind, qx_gamedata_framing fallback, double x1,
                            double y1, double x2, double y2) {
  if (!qx_gamedata_personcheck(kind).empty()) return;
  const qx_gamedata_area a{x1, y1, x2, y2};
  const std::vector<std::string> all = members(kind);
  // Side by side, each in an equal share of the rectangle, a little over
  // the neighbours' (a couple stands close, dancers hold hands).
  const double n = static_cast<double>(all.size()), over = all.size() > 1 ? 0.1 : 0;
  for (size_t i = 0; i < all.size(); ++i) {
    std::string key, after;
    splitkind(all[i], &key, &after);
    how is{fallback == qx_gamedata_framing::bust ? framing::bust : framing::whole};
    if (const word* w = findword(after)) is = w->is;
    drawone(c, *findperson(key), is,
            {a.x(std::max(0.0, i / n - over)), y1, a.x(std::min(1.0, (i + 1) / n + over)), y2});
  }
}

std::vector<std::string> qx_gamedata_personwords() {
  std::vector<std::string> out;
  for (const word& w : kWords) out.push_back(w.text);
  return out;
}

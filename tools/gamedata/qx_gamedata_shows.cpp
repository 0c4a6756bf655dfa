#include "gamedata/qx_gamedata_shows.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "gamedata/qx_gamedata_levels.h"
#include "gamedata/qx_gamedata_people.h"
#include "gamedata/qx_gamedata_story.h"
#include "gamedata/qx_gamedata_treasures.h"

namespace {

// The drawings that show something under another name than their own, or
// in a state: the thing (or things) each shows, as the lines name them.
// Any other drawing shows the thing of its own name.
struct shown {
  const char* kind;
  const char* things;
};
const shown kShown[] = {
    // Ways in, shut or open: the words call a gate or a grille a door.
    {"door", "door:shut"},
    {"cryptdoor", "door:shut"},
    {"opendoor", "door:open"},
    {"gate", "door:shut"},
    {"opengate", "door:open"},
    {"grille", "door:open"},
    {"shutgrille", "door:shut"},
    {"gatedarch", "arch door:shut"},
    {"openarch", "arch door:open"},
    {"carveddoor", "door:shut map medal carvings"},
    {"temple", "temple statue door"},
    // What holds a find, shut or open on it: a chest is any strongbox (a
    // vault, a reliquary); the marked chest is seen close, its lid raised.
    {"chest", "chest:shut lid"},
    {"openchest", "chest:open"},
    {"markedchest", "chest:open lid carvings paper"},
    {"drawer", "drawer:shut"},
    {"opendrawer", "drawer:open key seal"},
    {"plinthdrawer", "drawer:open medal"},
    {"desk", "desk drawer paper"},
    {"vault", "chest:shut"},
    {"openvault", "chest:open files"},
    // The stone key, set in its door.
    {"stonekey", "key"},
    // Pictures on a wall: the crypt's, under its soot and cleaned (the
    // monks laying the relics in the reliquary); the ball of long ago, its
    // pairs masked.
    {"sootpainting", "painting:sooty soot"},
    {"cloisterpainting", "painting:restored chest monks"},
    {"ballpainting", "painting mask"},
    // Maps: the treasures' old map, the map of the eight marks, the world
    // on its parchment, the torn parchment made whole.
    {"oldmap", "map"},
    {"secretmap", "map"},
    {"worldmap", "map"},
    {"wholescroll", "scroll:whole map"},
    {"markedscroll", "scroll:whole map"},
    // A scroll unrolled, read down its length.
    {"longscroll", "scroll"},
    // A ray of light with a feather glittering in it, painted.
    {"featherlight", "light feather"},
    // Photos of the temple site.
    {"photogreattemple", "photo"},
    {"photoboat", "photo"},
    {"photopalm", "photo"},
    {"treasurephoto", "photo treasure"},
    // The pocket device, lying, ringing, carried; the video phone at home,
    // ringing or with a call under way.
    {"pocketdevice", "device"},
    {"videophone", "device"},
    {"videocall", "device"},
    {"ringing", "device"},
    // Things drawn together, or holding others.
    {"boxontable", "table puzzlebox:shut lid carvings"},
    {"openboxontable", "table puzzlebox:open"},
    {"puzzlebox", "puzzlebox:shut lid carvings"},
    {"shopwindow", "shopwindow dolls"},
    {"bookcase", "bookcase book shelves"},
    {"shelves", "shelves book files"},
    {"stall", "stall statuette souvenirs"},
    {"tiles", "tiles map medal"},
    // The swords of the hall and the shrine on their stands, a stand the
    // sword was taken from; the orange and cherry trees;
    // the Incas' fitted stones, in a wall or laid as a path (a floor, stone
    // by stone); the basilica under its domes.
    {"katana", "sword stand"},
    {"swordstand", "stand"},
    {"orangetree", "trees"},
    {"cherrytree", "trees"},
    {"incawall", "wall stones"},
    {"stonepath", "stones floor stone"},
    {"basilica", "basilica domes"},
    // A cloister, its monastery seen from outside, the crypt under it: its
    // walls, the panel slid aside on the keypad, the
    // small chest behind it; the reliquary with the relics set in it.
    {"cloister", "cloister monastery"},
    {"crypt", "crypt wall"},
    {"openpanel", "panel keypad"},
    {"crestrecess", "panel keypad chest:shut"},
    {"crestchest", "chest:open scroll"},
    {"relicchest", "chest:shut relics map medal"},
    {"relics", "relics map medal"},
    // A village on the savannah and its huts; the cave seen from inside,
    // the ray of light in it, its corridors; the staff's carvings.
    {"savannah", "village"},
    {"huts", "village hut"},
    {"caveinside", "cave"},
    {"lightray", "light"},
    {"corridors", "corridor"},
    {"carvedstaff", "carvings"},
    // The carnival town: its square, a canal by its quay between the
    // houses, a gondola, the stalls of sweets and ribbons and of masks, the
    // ballroom's buffet and musicians, steps down to the water, the dancer's golden
    // locket, alone, open on its note or empty.
    {"canal", "canal quay town"},
    {"gondola", "gondola boat"},
    {"sweetstall", "stall ribbons"},
    {"maskstall", "stall mask"},
    {"buffet", "table"},
    {"steps", "stairs"},
    {"locketnote", "locket:golden note"},
    {"locketempty", "locket:golden"},
    // The dojo: its garden, its hall seen from the garden and from inside,
    // its sliding door, the tatami mats, the chest open on its marked lid
    // and its carving; the mountain's shrine, and inside it; the print of
    // the carving.
    {"jgarden", "garden"},
    {"dojo", "dojo chamber door:shut"},
    {"dojodoor", "door:shut"},
    {"dojohall", "chamber"},
    {"rug", "tatami"},
    {"shrineinside", "shrine"},
    {"print", "paper mountain shrine dojo seal"},
    // The Inca ruins and the huts by them; the keeper, an old man; their
    // sealed door in its doorway of fitted stones, shut and open (the floor
    // of stones beyond it); the hall behind it, seen through it and from
    // inside, its torches, the golden sun at its end; a pile of fallen
    // stones; the note of the safe stones, a plan of that floor.
    {"incaruins", "ruins hut"},
    {"keeper", "keeper elder"},
    {"darkhall", "door:open chamber"},
    {"incadoor", "door:shut wall stones"},
    {"incadooropen", "door:open wall stones floor"},
    {"incahall", "chamber"},
    {"torch", "lamp"},
    {"sundisc", "sun:golden treasure"},
    {"rubble", "stones"},
    {"incanote", "note stones floor"},
    // Headquarters: its hall, the eight treasures set out and shown each in
    // its showcase, a camera's flashes.
    {"hqhall", "chamber"},
    // A fountain's basin holds its water.
    {"fountain", "fountain water"},
    {"treasures", "treasure"},
    {"showcases", "showcase:full treasure"},
    {"flash", "flashes"},
    // The collector's composers in stone.
    {"composerpipe", "statue composer pipe"},
    {"composerfork", "statue composer fork"},
    {"composerharp", "statue composer harp:golden"},
    {"composerbow", "statue composer violin"},
    // The places of the first levels, and what fills them as the lines
    // name it.
    {"hotelroom", "hotel chamber wall"},
    {"citywindow", "window town street skyscrapers"},
    {"newstv", "television museum"},
    {"laboratory", "laboratory wall"},
    {"darklaboratory", "laboratory wall"},
    {"fileshelves", "shelves files notebox note"},
    {"workbench", "table tools cables lamp:broken"},
    {"noteshelf", "shelves notebox note"},
    {"notes", "note"},
    {"brickbuilding", "building"},
    {"lakeshore", "lake water shore sky sun"},
    {"daylake", "lake water shore sky sun"},
    {"cliffface", "cliff"},
    {"greattemplefront", "temple door"},
    {"colossi", "statue"},
    {"colossileft", "statue"},
    {"greattemple", "temple statue door"},
    {"smalltemple", "temple statue door"},
    {"shorewater", "lake water"},
    {"papyrus", "reeds papyrus"},
    {"crossing", "lake water shore sky sun cliff door:shut"},
    {"stonechamber", "chamber wall ceiling"},
    {"rubble", "rubble stones"},
    {"glyphs", "hieroglyphs stone"},
    // The carved stone of the savannah, its niche in it; the robot, his
    // antenna on his head.
    {"niche", "niche stone"},
    {"robot", "robot antenna"},
    {"chamberglyphs", "hieroglyphs scarab papyrus ankh"},
    {"photo", "photo grandfather temple"},
    {"museumoffice", "office museum wall"},
    {"museumhall", "museum chamber wall"},
    {"filescreen", "television files thief"},
    {"thieffile", "files paper photo thief"},
    {"hollowbase", "statuette plinth carvings"},
    {"oldkey", "key"},
    {"statuette", "statuette plinth"},
    {"showcase", "showcase glass plinth"},
    {"snowystreet", "street snow domes town"},
    {"squarewindow", "window square station snow"},
    {"snowsquare", "square snow"},
    {"librarybuilding", "library building"},
    {"librarywall", "library shelves book wall"},
    {"gears", "mechanism"},
    {"snowfall", "snow"},
    {"snowfield", "snow"},
    {"manorhall", "building chamber wall"},
    {"wallpassage", "corridor door:open"},
    {"collectorstudy", "office wall window"},
    {"musicchest", "chest:open musicbox"},
    {"manor", "building"},
    // The things of gold, golden as the lines call them: the scarabs, the
    // treasures' amulet, coin, fan and sun disc, the sun in the sky, the
    // dancer's locket.
    {"scarab", "scarab:golden"},
    {"amulet", "amulet:golden"},
    {"coin", "coin:golden"},
    {"fan", "fan:golden"},
    {"sun", "sun:golden"},
    {"locket", "locket:golden"},
    {"numberedscarab", "scarab:golden carvings"},
    {"keypad", "keypad panel"},
    {"palacegarden", "garden"},
    {"nightgarden", "garden"},
    {"kingstatue", "statue king"},
    {"princessroom", "chamber wall"},
    {"diamond", "diamond jewel treasure"},
    // The egg of the tsars, ringed with gold set with diamonds.
    {"egg", "egg ring diamond"},
    {"ravi", "ravi guard"},
    {"stars", "star sky"},
    {"marketstall", "market stall"},
    {"bed", "bed cushions"},
    // The ball's dancers, alone and in pairs.
    {"dancer1", "dancer"},
    {"dancer2", "dancer"},
    {"dancer3", "dancer"},
    {"dancer4", "dancer"},
    {"waltzers1", "dancer"},
    {"waltzers2", "dancer"},
    {"waltzers3", "dancer"},
    {"waltzer1", "dancer"},
    {"waltzer2", "dancer"},
    {"waltzer3", "dancer"},
    {"partner1", "dancer"},
    {"partner2", "dancer"},
    {"partner3", "dancer"},
};

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// What one drawing shows: people drawn together ("livia+marco") each, a
// person in a pose ("dancer4:figure") as the person.
void addshown(std::vector<std::string>& out, const std::string& kind) {
  if (const size_t plus = kind.find('+'); plus != std::string::npos) {
    addshown(out, kind.substr(0, plus));
    addshown(out, kind.substr(plus + 1));
    return;
  }
  const std::string person = kind.substr(0, kind.find(':'));
  for (const shown& s : kShown)
    if (kind == s.kind || (person != kind && person == s.kind)) {
      // A person shown as a kind (one of the dancers) keeps the pose after
      // its colon as the kind's state: the dancer running off.
      const std::vector<std::string> things = words(s.things);
      if (person != kind && things.size() == 1 && qx_gamedata_isperson(person)) {
        out.push_back(things.front() + kind.substr(person.size()));
        for (const std::string& t : qx_gamedata_personthings(kind)) out.push_back(t);
        return;
      }
      for (const std::string& t : things) out.push_back(t);
      if (qx_gamedata_isperson(kind))
        for (const std::string& t : qx_gamedata_personthings(kind)) out.push_back(t);
      return;
    }
  // One of several people of a kind (the visitors, the reporters, the
  // queen's enemies) is shown as the kind, in the pose after its colon;
  // with a person, what they wear or hold.
  if (qx_gamedata_isperson(person) && !person.empty() && std::isdigit(static_cast<unsigned char>(person.back())))
    out.push_back(person.substr(0, person.find_last_not_of("0123456789") + 1) + kind.substr(person.size()));
  else
    out.push_back(kind);
  if (qx_gamedata_isperson(kind))
    for (const std::string& t : qx_gamedata_personthings(kind)) out.push_back(t);
}

// The wall of the room a level's scenes stand in.
constexpr const char* kWall = "wall";

// Every drawing's things, "THING" or "THING:STATE" each.
const std::vector<std::string>& allshown() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out{kWall};
    for (const std::string& k : qx_gamedata_levelobjects()) addshown(out, k);
    for (const std::string& k : qx_gamedata_storynames()) addshown(out, k);
    for (const shown& s : kShown) addshown(out, s.kind);
    for (const std::string& k : qx_gamedata_people()) {
      addshown(out, k);
      for (const std::string& w : qx_gamedata_personwords()) addshown(out, k + ":" + w);
    }
    for (const std::string& k : qx_gamedata_treasurekinds()) addshown(out, k);
    return out;
  }();
  return all;
}

}  // namespace

std::vector<std::string> qx_gamedata_shows(const qx_gamedata_art& art, const std::vector<qx_gamedata_spot>& spots) {
  std::vector<std::string> out;
  if (qx_gamedata_islevelrole(art.role) || art.role == "backdrop") {
    // A level object's picture, or a scene page's background: the room's
    // wall behind, what the page's shape puts under its zones, then the
    // zones' objects.
    const bool scene = qx_gamedata_islevelrole(art.role) || !art.shape.empty() ||
                       std::any_of(spots.begin(), spots.end(), [](const qx_gamedata_spot& s) { return !s.object.empty(); });
    if (scene && qx_gamedata_levelroomdrawn(art)) out.push_back(kWall);
    for (const std::string& k : words(art.shape)) addshown(out, qx_gamedata_levelshapekind(k));
    for (const qx_gamedata_spot& s : spots)
      if (!s.object.empty()) addshown(out, s.object);
  } else if (qx_gamedata_isstoryrole(art.role)) {
    if (qx_gamedata_storyhall(art)) out.push_back(kWall);
    for (const std::string& k : qx_gamedata_storythings(art)) addshown(out, k);
  } else if (art.role == "treasurephoto") {
    // A treasure's photo: the treasure alone.
    addshown(out, art.shape);
  }
  return out;
}

std::vector<std::string> qx_gamedata_kindshows(const std::string& kind) {
  std::vector<std::string> out;
  addshown(out, kind);
  return out;
}

bool qx_gamedata_isthing(const std::string& name) {
  return std::any_of(allshown().begin(), allshown().end(),
                     [&](const std::string& s) { return s.substr(0, s.find(':')) == name; });
}

bool qx_gamedata_isstate(const std::string& name) {
  return std::any_of(allshown().begin(), allshown().end(), [&](const std::string& s) {
    return s.find(':') != std::string::npos && s.substr(s.find(':') + 1) == name;
  });
}

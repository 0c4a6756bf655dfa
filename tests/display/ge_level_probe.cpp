// The level probe: a level played on the engine and the game's framework as
// the program runs them (1024 x 768, the game archive, fonts, pointers and
// English texts), from the first profile slot as the flow leaves it before
// the level, in the window "Zerlan" or headless from an input recording.
// Level 1 starts from a new game's profile; another level from the story
// byte and the held items given, saved to disk first as the flow saves them.
// Prints "story N" with the profile's story byte when the level ends; a
// closed window ends the program at once.
//
// While the level runs it says what a walk in a window waits for, a line as
// it comes:
//   "shown NAME"       a module newly listed by the engine (a page by its
//                      file name, a screen, a minigame);
//   "gone NAME"        a module no longer listed;
//   "zones PAGE Z .."  the zones of a listed page that take clicks, each
//                      time they change;
//   "playing PAGE"     the page taking clicks on its zones: listed, running
//                      at the current modal level, the pointer shown and
//                      the working screen displayed, for 12 frames in a row;
//   "board C0 .. C8"   the sliding puzzle's cells (8 the empty one), each
//                      time it is ready to take a press;
//   "phone I N X Y X Y" the call's line I of N, the centres of its next and
//                      close buttons, each time the line changes;
//   "credits X Y"      the centre of the credits' back button once shown;
//   "stamps X Y .."    the centres of the stamps game's seven pieces (three
//                      stamps, three markers, the reset button), then of
//                      the three stamps' own spots, each time the game is
//                      ready to take a press;
//   "bar closed X Y"   the item bar come to rest closed: its open tab's
//                      centre;
//   "bar open I X Y .." the item bar come to rest open: each held item and
//                      its slot's centre;
//   "hint"             a screen that waits for a click drew its band (a
//                      caption, a picture, an intro card), after the
//                      "shown" and "gone" lines of what changed since the
//                      last frame.
// With "saved", the probe only reads the profile record back from disk and
// prints the first slot: "saved story S score N level12 D".
//
//   ge_level_probe ARCHIVE [LEVEL STORY [ITEM ...]]
//   ge_level_probe ARCHIVE saved
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "ge_button.hpp"
#include "ge_cellular.hpp"
#include "ge_clickhint.hpp"
#include "ge_credits.hpp"
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_inventory.hpp"
#include "ge_level.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigame_estampes.hpp"
#include "ge_minigame_taquin.hpp"
#include "ge_page.hpp"
#include "ge_probe_game.h"
#include "ge_zerlan.hpp"

namespace {

void centre(const ge_button* b, int32_t* x, int32_t* y) {
  *x = b ? b->getposition().x + b->getsize().x / 2 : -1;
  *y = b ? b->getposition().y + b->getsize().y / 2 : -1;
}

template <class... A>
void say(const char* format, A... args) {
  std::printf(format, args...);
  std::printf("\n");
  std::fflush(stdout);
}

class ge_level_watch : public ge_gameenginemodule {
 public:
  ge_level_watch() { setname("levelwatch"); }
  void update() override {
    ge_gameengine* engine = ge_gameengine::getinstance();
    list();
    for (int32_t m = 0; m < engine->getnbmodule(); ++m)
      if (ge_page* page = dynamic_cast<ge_page*>(engine->getmodule(m))) watchpage(engine, page);
    for (auto it = settle.begin(); it != settle.end();) it = listed.count(it->first) ? ++it : settle.erase(it);
    for (auto it = zoneson.begin(); it != zoneson.end();) it = listed.count(it->first) ? ++it : zoneson.erase(it);
    watchpuzzle();
    watchphone();
    watchcredits();
    watchstamps(engine);
    watchbar();
  }

  // The modules come and gone since the last look: also before a click's
  // band is told, which a frame of its own may not precede.
  void list() {
    ge_gameengine* engine = ge_gameengine::getinstance();
    std::set<std::string> now;
    for (int32_t m = 0; m < engine->getnbmodule(); ++m) {
      ge_gameenginemodule* module = engine->getmodule(m);
      if (!module || module == this) continue;
      now.insert(module->getname());
      if (!listed.count(module->getname())) say("shown %s", module->getname());
    }
    for (const std::string& name : listed)
      if (!now.count(name)) say("gone %s", name.c_str());
    listed = now;
  }

 private:
  static constexpr int32_t kSettle = 12;

  void watchpage(ge_gameengine* engine, ge_page* page) {
    ge_cursor* cursor = ge_cursor::getinstance();
    const bool now = page->getsuspendcount() == 0 && cursor->isshown() && engine->getdisplayscreen() == 1;
    int32_t& frames = settle[page->getname()];
    frames = now ? frames + 1 : 0;
    if (frames == kSettle) say("playing %s", page->getname());
    std::string on;
    for (int32_t i = 0; i < page->getnbevent(); ++i)
      if (page->iseventenabled(i)) on += std::string(" ") + page->getevent(i)->name;
    auto [known, added] = zoneson.emplace(page->getname(), on);
    if (added || known->second != on) say("zones %s%s", page->getname(), on.c_str());
    known->second = on;
  }
  void watchpuzzle() {
    const ge_minigame_taquin* t = ge_minigame_taquin::peekinstance();
    const bool ready = t && t->isready();
    if (ready && !puzzleready) {
      std::string cells = "board";
      for (int32_t i = 0; i < 9; ++i) cells += " " + std::to_string(t->getcell(i));
      say("%s", cells.c_str());
    }
    puzzleready = ready;
  }
  void watchphone() {
    const ge_cellular* phone = ge_cellular::peekinstance();
    const int32_t line = phone ? phone->getcurrent() : -1;
    if (phone && line != phoneline) {
      int32_t nx, ny, cx, cy;
      centre(phone->getnextbutton(), &nx, &ny);
      centre(phone->getclosebutton(), &cx, &cy);
      say("phone %d %d %d %d %d %d", line, phone->getcount(), nx, ny, cx, cy);
    }
    phoneline = line;
  }
  void watchcredits() {
    const ge_credits* credits = ge_credits::peekinstance();
    if (credits && !creditssaid) {
      int32_t x, y;
      centre(credits->getbutton(), &x, &y);
      say("credits %d %d", x, y);
    }
    creditssaid = credits != nullptr;
  }

  void watchstamps(ge_gameengine* engine) {
    const ge_minigame_estampes* s = ge_minigame_estampes::peekinstance();
    const bool ready = s && engine->findmodule("ge_minigame_estampes") && s->isidle();
    if (ready && !stampsready) {
      std::string places = "stamps";
      for (int32_t i = 0; i < GE_ESTAMPES_PIECES; ++i) {
        const ge_estampes_piece& p = s->getpiece(i);
        places += " " + std::to_string(p.x + p.width / 2) + " " + std::to_string(p.y + p.height / 2);
      }
      for (int32_t answer : ge_minigame_estampes_answers)
        places += " " + std::to_string(s->getspot(answer).x) + " " + std::to_string(s->getspot(answer).y);
      say("%s", places.c_str());
    }
    stampsready = ready;
  }
  void watchbar() {
    const ge_inventory* bar = ge_inventory::peekinstance();
    // 1 at rest closed, 2 at rest open, 0 sliding or no bar.
    const int32_t rest = !bar ? 0 : bar->getoffset() == 0 ? 2 : bar->getoffset() <= -bar->getbarheight() ? 1 : 0;
    if (rest == 1 && barrest != 1) {
      int32_t x, y;
      centre(bar->getopentab(), &x, &y);
      say("bar closed %d %d", x, y);
    } else if (rest == 2 && barrest != 2) {
      std::string held = "bar open";
      for (int32_t i = 0; i < bar->getslotcount(); ++i) {
        if (bar->getslotitem(i) < 0) continue;
        int32_t x1, y1, x2, y2;
        bar->getslotrect(i, &x1, &y1, &x2, &y2);
        held += " " + std::to_string(bar->getslotitem(i)) + " " + std::to_string((x1 + x2) / 2) + " " +
                std::to_string((y1 + y2) / 2);
      }
      say("%s", held.c_str());
    }
    barrest = rest;
  }

  std::set<std::string> listed;
  std::map<std::string, int32_t> settle;
  std::map<std::string, std::string> zoneson;
  bool puzzleready = false;
  int32_t phoneline = -1;
  bool creditssaid = false;
  bool stampsready = false;
  int32_t barrest = 0;
};

ge_level_watch* watching = nullptr;

// A click's band: the modules brought up to date first (a wait for a click
// runs no frame of the manager).
void sayhint(const ge_clickhintlayout&) {
  if (watching) watching->list();
  say("hint");
}

int32_t playlevel(int32_t level, int32_t story, int argc, char** argv) {
  ge_zerlan* game = ge_zerlan::getinstance();
  game->setcurrentprofile(0);
  game->getcurrentprofile()->used = 1;
  game->setstory(static_cast<uint8_t>(story));
  ge_level::getinstance()->buildtable();
  ge_game_quitallowed = 1;
  ge_game::prepareitembar();
  if (level != 1) {
    // The slot as the flow saves it before the level: the items in the bar.
    ge_inventory* bar = ge_inventory::peekinstance();
    for (int i = 0; i < argc; ++i) bar->additem(std::atoi(argv[i]));
    bar->savetoprofile();
    game->saveprofiles();
  }
  ge_level_watch watch;
  // Watching at every modal level.
  ge_gameengine::getinstance()->addmodule(&watch);
  watch.setgroup(0x7FFFFFFF);
  watching = &watch;
  ge_clickhint_setobserver(sayhint);
  ge_game_runlevel(level);
  ge_clickhint_setobserver(nullptr);
  watching = nullptr;
  ge_gameengine::getinstance()->removemodule(&watch);
  const int32_t result = game->getcurrentprofile()->story;
  std::printf("story %d\n", result);
  std::fflush(stdout);
  ge_game::deleteitembar();
  return result;
}

int32_t readsaved() {
  ge_zerlan* game = ge_zerlan::getinstance();
  game->setcurrentprofile(0);
  game->loadprofiles();
  ge_level* levels = ge_level::getinstance();
  levels->buildtable();
  levels->loadprogress();
  const ge_profileslot* slot = game->getcurrentprofile();
  std::printf("saved story %d score %d level12 %d\n", slot->story, slot->score, levels->isdone(12));
  std::fflush(stdout);
  return slot->used ? 0 : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool saved = argc == 3 && std::strcmp(argv[2], "saved") == 0;
  const int32_t level = argc >= 4 ? std::atoi(argv[2]) : 1;
  const int32_t story = argc >= 4 ? std::atoi(argv[3]) : 0;
  if (argc < 2 || (argc == 3 && !saved) || level < 1 || level > GE_LEVEL_NBRECORD || story < 0 || story > 255) {
    std::fprintf(stderr, "usage: ge_level_probe ARCHIVE [LEVEL STORY [ITEM ...]] | ARCHIVE saved\n");
    return 2;
  }
  const ge_probe_game probe = ge_probe_game_start(argv[1]);
  int32_t result = -1;
  if (probe.installed) result = saved ? readsaved() : playlevel(level, story, argc - 4, argv + 4);
  ge_probe_game_stop(probe);
  return result >= 0 ? 0 : 1;
}

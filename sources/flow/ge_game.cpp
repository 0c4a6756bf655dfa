// ge_game: the game flow's main loop and its small services (see
// ge_game.hpp). The menus, the story, the travel and the launchers live in
// the source files of their flows.
#include "ge_game.hpp"

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_gameengine.hpp"
#include "ge_interface_score.hpp"
#include "ge_interfacedata.hpp"
#include "ge_inventory.hpp"
#include "ge_itemlist.hpp"
#include "ge_level.hpp"
#include "ge_message.hpp"
#include "ge_messagebox.hpp"
#include "ge_page.hpp"
#include "ge_gamedoubles.hpp"
#include "ge_question.hpp"
#include "ge_subtitle.h"
#include "ge_tresor.hpp"
#include "ge_zerlan.hpp"
#include "ge_zerlan05allemagne.hpp"
#include "qx_filememory.h"
#include "qx_joystick.h"
#include "qx_keyboard.h"
#include "qx_lowmem.h"
#include "qx_sound.h"
#include "qx_str.h"

int32_t ge_game_quitallowed = 0;
int32_t ge_game_storypart = 0;
int32_t ge_game_callscene = 0;
int32_t ge_game_callscene2done = 0;
int32_t ge_game_callscene3done = 0;
int32_t ge_game_callscene4done = 0;
int32_t ge_game_callscene5done = 0;
int32_t ge_game_callcloseonly = 0;
int32_t& ge_game_callmessage = ge_game_callcloseonly;

namespace {

constexpr int32_t kEscape = 27;
constexpr int32_t kQuitButton = 9;  // joystick 0's button that asks to quit, as Escape does

// The travelling story byte of a departure for levels 2..12; 0 for any
// other level.
int32_t departurestory(int32_t level) {
  // The index is level - 2: level 2 gives 3, level 5 gives 9 and level 6 gives 12, so the steps
  // are not even and the table cannot become a formula.
  static constexpr uint8_t kStory[11] = {3, 5, 7, 9, 12, 14, 16, 18, 20, 22, 24};
  return level >= 2 && level <= 12 ? kStory[level - 2] : 0;
}

// Peeks, so that asking for the slot never creates the game object; callers must handle null.
ge_profileslot* currentslot() {
  ge_zerlan* game = ge_zerlan::peekinstance();
  return game ? game->getcurrentprofile() : nullptr;
}

}  // namespace

ge_game::ge_game() : engine(ge_gameengine::getinstance()) {
  if (engine) engine->setframecallback(framehook);
}

// The stored pointer is compared with the live instance before use, because the manager may
// already have been destroyed or replaced.
ge_game::~ge_game() {
  // The manager may outlive the flow: it must not call back into it.
  if (engine && ge_gameengine::peekinstance() == engine) engine->setframecallback(nullptr);
}

// ---- Resources, logos, locales ----

void ge_game::loadresources() {
  engine->loadfont("bitmaps/font0.lmd", 32, 224, 48, 48, 21, 1);
  engine->loadfont("bitmaps/font1.lmd", 32, 224, 68, 68, 15, 1);
  ge_cursor_global::getinstance()->init();
  ge_level::getinstance()->buildtable();
}

void ge_game::showlogos() {
  engine->setscreen(0);
  engine->viewpicture("bitmaps/n00_fm00_fe03.lmd");
  engine->setdisplayscreen(0);
  engine->present();
  engine->wait(2000, 1);
  engine->setdisplayscreen(1);
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n00_fm00_fe02.lmd");
  engine->present();
  engine->wait(2000, 1);
}

void ge_game::loadlocales() {
  // loadlocale adds to the table, so the old language's texts have to go first.
  ge_subtitle_freeall();
  loadlocale(engine->getlanguage());
}

void ge_game::loadlocale(const char* code) {
  // The code "fr" gives "locales/locales_fr.txt".
  char name[512];
  qx_str_copy(name, "locales/locales_");
  qx_str_append(name, code);
  qx_str_append(name, ".txt");
  // Read whole into a memory file of the same name, which the loader finds
  // first; a missing file leaves the table empty.
  if (qx_filememory_install(name) != 0) return;
  ge_subtitle_load(name);
  qx_filememory_uninstall(name);
}

// ---- The main loop ----

void ge_game::mainloop() {
  loadresources();
  showlogos();
  ge_zerlan* game = ge_zerlan::getinstance();
  // A profile file set aside at start-up is told before anything is asked.
  game->tellsetaside();
  // A language byte without a code yields null, and the player is then asked. Either way the
  // engine's language is settled before loadlocales builds a file name from it.
  if (const char* code = languagecode(game->getlanguage())) engine->setlanguage(code);
  else chooselanguage();
  loadlocales();
  // A quit requested before the loop skips the first menu and game. Cleanup still runs, and the
  // next pass clears the request in menupass before showing the main menu.
  bool quitting = engine->isquit();
  for (;;) {
    if (!quitting) {
      menupass();
      // This is the only way out of the loop; a quit during a game merely leads back here through
      // cleanup.
      if (mainmenu() != 0) {
        ge_game::deleteitembar();
        return;
      }
      if (!engine->isquit()) playgame();
    }
    quitting = false;
    cleanup();
  }
}

void ge_game::menupass() {
  qx_lowmem_printstatus();
  // The request that ended the last game is still set at this point and would otherwise end the
  // next one at once.
  engine->resetquit();
  ge_cursor::getinstance()->show();
  ge_game_quitallowed = 0;
  ge_game_storypart = 0;
  // One set aside when the game ended (its reload) is told back at the menus.
  ge_zerlan::getinstance()->tellsetaside();
}

void ge_game::playgame() {
  ge_game_quitallowed = 1;
  prepareitembar();
  // Holds the level a saved game was travelling to. It is used for the first turn of the loop
  // below and then zeroed, so later turns go through the world map.
  int32_t pending = resumegame();
  ge_zerlan* game = ge_zerlan::getinstance();
  ge_level* levels = ge_level::getinstance();

  // Story 0 marks a new game, which plays the opening and level 1 before any map. A quit on the
  // way returns before setdone and savegame, so level 1 does not count as done.
  if (game->getstory() == 0) {
    ge_game_storypart = 1;
    openingsequence();
    if (engine->isquit()) return;
    playlevel(1);
    afterlevel();
    if (engine->isquit()) return;
    levels->setdone(1);
    savegame(0);
  } else {
    if (ge_inventory* bar = ge_inventory::peekinstance()) bar->setipocketiconidle();
  }

  qx_sound_reset();
  qx_sound_init();
  qx_lowmem_printstatus();
  ge_tresor::getinstance()->updatefromlevels();
  while (!engine->isquit()) {
    int32_t level = 0;
    if (pending >= 2 && pending <= 12) {
      level = pending;
      pending = 0;
    } else {
      int32_t story = game->getstory();
      // The prologue needs levels 2, 3 and 4 all done as well as story 4, 6 or 8. With only 2 and
      // 3 done, story 6 goes straight to the map. The story part flag is raised around it so that
      // the quit box shows its other text, and lowered before the map opens.
      if (levels->isdone(2) && levels->isdone(3) && levels->isdone(4) && (story == 4 || story == 6 || story == 8)) {
        ge_game_storypart = 1;
        ge_zerlan05allemagne_prologue();
        if (engine->isquit()) return;
        savegame(0);
        ge_game_storypart = 0;
      }
      level = showworldmap(0);
    }
    if (engine->isquit()) return;
    if (level >= 2 && level <= 12) playlevel(level);
    // Runs ahead of the quit test so that sounds, pictures and flags of an abandoned level are
    // cleared too.
    afterlevel();
    if (engine->isquit()) return;
    levels->setdone(level);
    if (level == 12) {
      // The game is over: its end is kept (story byte and points), without
      // the score screen, and the flow goes back to the main menu.
      savegame(1);
      // Cleanup then reads back the record that savegame(1) has just written, and menupass clears
      // this request before the menu opens.
      engine->quit();
      return;
    }
    savegame(0);
    qx_sound_reset();
    qx_sound_init();
    qx_lowmem_printstatus();
  }
}

void ge_game::afterlevel() {
  engine->freepictures();
  ge_audio* audio = ge_audio::getinstance();
  audio->clearplaylist();
  audio->stopall();
  ge_message::deleteinstance();
  ge_question::clearhistory();
  ge_game_callscene = 0;
  ge_game_storypart = 0;
}

void ge_game::cleanup() {
  // The game's singletons are deleted so that the next game, perhaps with another slot, makes new
  // ones instead of inheriting their contents.
  deleteitembar();
  ge_question::deleteinstance();
  ge_interfacedata::deleteinstance();
  // Every change since the last save is dropped.
  ge_zerlan::getinstance()->loadprofiles();
}

// ---- The frame hook ----

void ge_game::framehook(ge_gameengine* engine) {
  ge_audio* audio = ge_audio::getinstance();
  // As a static callback the hook has no object of its own, so it peeks for one; without it the
  // previous button state counts as 0.
  ge_game* game = ge_game::peekinstance();
  int32_t key = qx_keyboard_inkey();
  int32_t button = qx_joystick_getbutton(0, kQuitButton);
  int32_t previous = game ? game->previousbutton : 0;
  // While a box is open the quit test is skipped, so a second box cannot be opened from here, and
  // the key is handed back.
  if (ge_messagebox_isopen()) {
    // The box reads the key itself.
    qx_keyboard_outkey(key);
  } else if (ge_game_quitallowed == 1 && (key == kEscape || (button == 0 && (previous == 1 || previous == 2)))) {
    // Muting takes effect through applyvolumes, so each change of the mute state is followed by
    // one, before and after the question.
    if (audio) {
      audio->mute();
      audio->applyvolumes();
    }
    int32_t answer = ge_messagebox_ask(ge_game_storypart == 1 ? "1nleujez" : "963147p4", GE_MESSAGEBOX_QUIT, 1);
    if (audio) {
      audio->unmute();
      audio->applyvolumes();
    }
    // Only answer 3 quits; any other lets the game go on.
    if (answer == 3 && engine) engine->quit();
  } else if (audio) {
    // The volume is read from the current slot again in each such frame, so a changed setting is
    // heard without further calls.
    audio->setsoundvolume(getsoundvolume());
    audio->updateplaylist();
  }
  if (ge_cursor* cursor = ge_cursor::getinstance()) cursor->update();
  // Stored on every path, even with a box open, so that the next frame compares with the latest
  // state.
  if (game) game->previousbutton = button;
}

// ---- Small services ----

void ge_game::prepareitembar() {
  // An existing bar is kept as it is, with its items.
  if (ge_inventory::peekinstance()) return;
  ge_inventory* bar = ge_inventory::getinstance();
  if (!bar) return;
  bar->init("inventory", "bitmaps/n00_fg_fe02.lmd", "bitmaps/n00_fg_fe04.lmd", "bitmaps/n00_fg_fe03.lmd", 26, 28, 96,
            96, 87, 87, 24, GE_INVENTORY_SLOTS);
  bar->setgroup(0x7FFFFFFF);
  bar->setpriority(2);
  // Sorting comes last because the bar's place among the modules depends on the priority just set.
  ge_gameengine::getinstance()->sortmodules();
}

void ge_game::deleteitembar() {
  // The bar first: its sprites show the list's records.
  ge_inventory::deleteinstance();
  ge_itemlist::deleteinstance();
}

int32_t ge_game::getsoundvolume() {
  ge_profileslot* s = currentslot();
  return s ? s->soundvolume : 0;
}

int32_t ge_game::getmusicvolume() {
  ge_profileslot* s = currentslot();
  return s ? s->musicvolume : 0;
}

int32_t ge_game::zoneclicked(const ge_page* page, const char* zone) {
  return page && page->iseventclicked(page->findevent(zone)) ? 1 : 0;
}

const char* ge_game::languagecode(int32_t language) {
  switch (language) {
    case GE_LANGUAGE_FR: return "fr";
    case GE_LANGUAGE_UK: return "uk";
    case GE_LANGUAGE_ES: return "es";
    case GE_LANGUAGE_DE: return "de";
    default: return nullptr;
  }
}

namespace {

// No bar counts as state 0: hotspots then still answer clicks, while item drops never match.
int32_t dropstate() {
  const ge_inventory* bar = ge_inventory::peekinstance();
  return bar ? bar->getdropstate() : 0;
}

}  // namespace

int32_t ge_game::hotspotclicked(ge_page* page, const char* zone) {
  // A click that belongs to a dragged or released item must not also trigger the hotspot under it.
  if (dropstate() != 0) return 0;
  return zoneclicked(page, zone);
}

int32_t ge_game::itemdroppedonzone(ge_page* page, const char* zone, int32_t item) {
  if (dropstate() != 1 || !zoneclicked(page, zone)) return 0;
  // The bar needs no null test here, since state 1 can only have come from an existing one.
  return ge_inventory::peekinstance()->getdroppeditem() == item ? 1 : 0;
}

// Runs a nested frame loop on its own module level. The named zone is tested before the quit zones
// and so wins if both report a click. If the page cannot be loaded, no zone ever matches and the
// loop lasts until a quit or exit request.
int32_t ge_game::showchoicepage(const char* zone, const char* name) {
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->setdefault();
  char file[512];
  qx_str_copy(file, "pages/");
  qx_str_append(file, name);
  qx_str_append(file, ".pge");

  engine->setscreen(1);
  engine->pushlevel();
  ge_page* page = engine->loadpage(file);
  ge_page* previouspage = cursor->getpage();
  cursor->setpage(page);
  // Clears any exit request left over from before, which could end this loop at once; the reset
  // after the loop keeps this page's own request from ending the caller's loop.
  engine->resetexit();
  int32_t result = 0;
  do {
    if (zoneclicked(page, zone)) {
      result = 1;
      engine->exitloop();
    } else if (zoneclicked(page, "quit1") || zoneclicked(page, "quit2") || zoneclicked(page, "quit3") ||
               zoneclicked(page, "quit4")) {
      result = 0;
      engine->exitloop();
    }
  } while (!engine->frame() && !engine->isquit());
  engine->resetexit();
  // The cursor gets its former page back before this one is unloaded, so it is not left pointing
  // at an unloaded page.
  cursor->setpage(previouspage);
  engine->unloadpage(file);
  engine->poplevel();
  // A quit request overrides a choice already made.
  return engine->isquit() ? 0 : result;
}

void ge_game::savegame(int32_t noscore) {
  // Level flags and held items must be in the profile before saveprofiles writes it, or the file
  // would lack this level's progress.
  ge_level::getinstance()->saveprogress();
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->savetoprofile();
  ge_zerlan* game = ge_zerlan::getinstance();
  game->saveprofiles();
  if (noscore == 0) {
    // The score screen comes before rememberscore, which replaces the level-start score.
    ge_interface_score_show();
    game->rememberscore();
  }
}

void ge_game::departfor(int32_t level) {
  int32_t story = departurestory(level);
  if (story == 0) return;
  // The story byte is set first so that the save includes it; departing for level 7, for example,
  // stores 14.
  ge_zerlan::getinstance()->setstory(static_cast<uint8_t>(story));
  savegame(1);
}

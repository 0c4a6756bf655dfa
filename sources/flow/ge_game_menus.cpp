// ge_game: the language, profile and main-menu flows and the inbox launcher
// (see ge_game.hpp).
//
// Each flow is a loop of frames over a page with one front-end screen
// (ge_menu.hpp, ge_profil.hpp): before every frame it asks the page which
// zone was clicked, then writes the answer into the profile record and the
// engine's language. Once quit is requested every loop ends at once and the
// flows unwind.
#include <string>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_menu.hpp"
#include "ge_message.hpp"
#include "ge_messagebox.hpp"
#include "ge_morvatinwrapper.hpp"
#include "ge_page.hpp"
#include "ge_profil.hpp"
#include "ge_zerlan.hpp"

namespace {

// Questions of the flows (locale keys) and the answer that confirms them.
constexpr const char* kLeaveQuestion = "o7je6x8w";
constexpr const char* kDeleteQuestion = "3hb6l6a7";
constexpr int32_t kConfirmed = 1;

}  // namespace

// Maps the wrapper's language number to the game's own code: 4 gives GE_LANGUAGE_DE, and a number
// without a case, say 5, falls back to GE_LANGUAGE_UK, so callers get a usable language whatever
// the host reports.
uint8_t ge_game::hostlanguage() {
  switch (ge_morvatinwrapper_getsystemlanguage()) {
    case 3:
      return GE_LANGUAGE_FR;
    case 4:
      return GE_LANGUAGE_DE;
    case 6:
      return GE_LANGUAGE_ES;
    default:
      return GE_LANGUAGE_UK;
  }
}

namespace {

// Slot 0 takes the first page and any other value the second, -1 included, so a caller must sort
// out "no slot" beforehand.
const char* slotpage(int32_t slot, const char* first, const char* second) { return slot == 0 ? first : second; }

}  // namespace

// ---- Language ----

void ge_game::chooselanguage() {
  // The choice is kept in two places that must agree: the engine holds the text code that
  // showtitlescreen() builds a page name from, the game the number that chooseprofile() compares
  // with a slot's. If the loop ends without a click, neither changes, yet the level is still
  // popped and the profiles are saved.
  ge_zerlan* game = ge_zerlan::getinstance();
  engine->pushlevel();
  engine->setscreen(0);
  engine->runpage("pages/logozerlan.pge");
  engine->setscreen(1);
  engine->addmodule(ge_choselanguage::getinstance());
  const ge_page* page = engine->loadpage("pages/langue.pge");
  engine->resetexit();
  do {
    if (zoneclicked(page, "francais")) {
      engine->setlanguage("fr");
      game->setlanguage(GE_LANGUAGE_FR);
      engine->exitloop();
    }
    if (zoneclicked(page, "anglais")) {
      engine->setlanguage("uk");
      game->setlanguage(GE_LANGUAGE_UK);
      engine->exitloop();
    }
  } while (!engine->frame() && !engine->isquit());
  engine->unloadpage("pages/langue.pge");
  engine->removemodule("ge_choselanguage");
  ge_choselanguage::deleteinstance();
  engine->poplevel();
  game->saveprofiles();
}

// ---- Profiles ----

int32_t ge_game::chooseprofile() {
  // Each round builds the page and its screen, waits for a click, tears both down and only then
  // acts on it, so questions and other screens run without this page loaded; continue starts a
  // fresh round. Returns slot 0 or 1, or -1 to leave.
  ge_zerlan* game = ge_zerlan::getinstance();
  ge_profiles* profiles = game->getprofiles();
  int32_t chosen = 0;
  for (;;) {
    // A quit requested meanwhile leaves as the player would.
    if (engine->isquit()) return -1;
    engine->setscreen(0);
    engine->runpage("pages/chooseprofilepicture.pge");
    engine->setscreen(1);
    ge_loadprofil* screen = ge_loadprofil::getinstance();
    engine->addmodule(screen);
    const ge_page* page = engine->loadpage("pages/chooseprofile.pge");
    engine->resetexit();
    int32_t slot = -1;
    do {
      if (zoneclicked(page, "firstprofil")) {
        slot = 0;
        engine->exitloop();
        chosen = 1;
      } else if (zoneclicked(page, "secondprofil")) {
        slot = 1;
        engine->exitloop();
        chosen = 1;
      } else if (zoneclicked(page, "language")) {
        engine->exitloop();
        chosen = 0;
      }
    } while (!engine->frame() && !engine->isquit());
    // Copied out, like the quit request below, because the screen object is deleted before either
    // is acted on.
    const int32_t deletemode = screen->deletemode;
    engine->unloadpage("pages/chooseprofile.pge");
    engine->removemodule("loadprofil");
    const int32_t quitrequested = screen->isquitrequested();
    ge_loadprofil::deleteinstance();
    if (quitrequested == 1) {
      if (ge_messagebox_ask(kLeaveQuestion, GE_MESSAGEBOX_YESNO, 1) == kConfirmed) return -1;
      continue;
    }
    if (chosen == 0) {
      // Set even if the player leaves the language page without a click; the next used slot chosen
      // then takes over the game's language.
      languagechanged = 1;
      chooselanguage();
      loadlocales();
      continue;
    }
    if (slot == -1) {
      ge_audio::getinstance()->applyvolumes();
      return -1;
    }
    ge_profileslot* chosenslot = &profiles->slot[slot];
    // Delete mode turns a slot click into an erase request, so an empty slot just brings the page
    // back.
    if (deletemode == 1) {
      if (!chosenslot->used) continue;
      showchosenprofile(slot);
      if (ge_messagebox_ask(kDeleteQuestion, GE_MESSAGEBOX_YESNO, 0) == kConfirmed) game->eraseprofile(slot);
      if (!profiles->slot[0].used && !profiles->slot[1].used) {
        // No profile left: the language is asked again, the host's shown
        // meanwhile.
        const uint8_t host = hostlanguage();
        if (game->getlanguage() != host) {
          engine->setlanguage(languagecode(host));
          game->setlanguage(GE_LANGUAGE_NONE);
          loadlocales();
        }
        game->setlanguage(GE_LANGUAGE_NONE);
        chooselanguage();
        loadlocales();
        game->saveprofiles();
      }
      continue;
    }
    if (chosenslot->used) {
      // Two languages may disagree here. After a visit to the language page the game's wins and is
      // stored in the slot; otherwise the slot's wins. With a French slot and an English game, the
      // first case turns the slot English, the second turns the game French.
      if (languagechanged) {
        languagechanged = 0;
        chosenslot->language = game->getlanguage();
        game->saveprofiles();
        loadlocales();
      } else if (chosenslot->language != game->getlanguage()) {
        game->setlanguage(chosenslot->language);
        // When languagecode() gives null, the engine keeps its present language.
        if (const char* code = languagecode(chosenslot->language)) engine->setlanguage(code);
        game->saveprofiles();
        loadlocales();
      }
      showtitlescreen();
      game->setcurrentprofile(slot);
      return slot;
    }
    if (newprofile(slot) == 0) continue;
    // newprofile() has already made the slot current, so that is not done here.
    game->saveprofiles();
    showtitlescreen();
    ge_audio::getinstance()->applyvolumes();
    return slot;
  }
}

void ge_game::showchosenprofile(int32_t slot) {
  ge_profilchosed* screen = ge_profilchosed::getinstance();
  screen->init(slot);
  engine->addmodule(screen);
  const char* name = slotpage(slot, "pages/mainmenupicture.pge", "pages/mainmenupicture2.pge");
  engine->loadpage(name);
  engine->setscreen(0);
  engine->run();
  engine->unloadpage(name);
  // The screen deletes itself after its one frame; not when quit came first.
  ge_profilchosed::deleteinstance();
}

// The page depends on the engine's language: "fr" gives pages/mainmenupicture_fr.pge. The language
// must be set before the call, and the name is kept in a local string so that the page unloaded is
// the one loaded.
void ge_game::showtitlescreen() {
  const std::string name = std::string("pages/mainmenupicture_") + engine->getlanguage() + ".pge";
  engine->loadpage(name.c_str());
  ge_titlescreen* screen = ge_titlescreen::getinstance();
  screen->init();
  engine->addmodule(screen);
  engine->setscreen(1);
  engine->run();
  engine->unloadpage(name.c_str());
  ge_titlescreen::deleteinstance();
}

// Returns 1 when a profile was created and 0 when the player went back or the loop ended
// otherwise.
int32_t ge_game::newprofile(int32_t slot) {
  int32_t result = 0;
  engine->pushlevel();
  engine->setscreen(0);
  engine->runpage("pages/newprofilepicture.pge");
  engine->setscreen(1);
  const char* name = slotpage(slot, "pages/newprofile.pge", "pages/newprofile2.pge");
  const ge_page* page = engine->loadpage(name);
  ge_newprofil* screen = ge_newprofil::getinstance();
  screen->setprofileslot(slot);
  engine->addmodule(screen);
  engine->resetexit();
  // In a do-while, continue jumps to the condition, so frame() still runs when the screen is gone
  // and the loop can end.
  do {
    // "ok" and "back" delete the screen; the loop then ends with this frame.
    if ((screen = ge_newprofil::peekinstance()) == nullptr) continue;
    bool handled = true;
    if (zoneclicked(page, "namedraw")) {
      screen->clickdrawing();
    } else if (zoneclicked(page, "erase")) {
      screen->toggleerase();
    } else if (zoneclicked(page, "ok") && screen->blank == 0) {
      // handled stays true here, so the "back" test is skipped and the deleted screen is not
      // touched again in this pass.
      screen->createprofile();
      engine->exitloop();
      result = 1;
    } else {
      handled = false;
    }
    // An "ok" on a blank drawing falls through to "back".
    if (!handled && zoneclicked(page, "back")) {
      screen->release();
      engine->exitloop();
      result = 0;
    }
  } while (!engine->frame() && !engine->isquit());
  // Covers a loop ended by neither button, when the screen still exists.
  ge_newprofil::deleteinstance();
  engine->unloadpage(name);
  engine->poplevel();
  showchosenprofile(slot);
  if (result == 1) ge_zerlan::getinstance()->setcurrentprofile(slot);
  return result;
}

// ---- The main menu ----

int32_t ge_game::mainmenu() {
  // Returns 0 to start the game and 1 to leave. The menu is rebuilt for each round, as its object
  // is deleted after the loop.
  int32_t slot = chooseprofile();
  if (slot == -1) return 1;
  for (;;) {
    ge_mainmenu* menu = ge_mainmenu::getinstance();
    menu->setprofileslot(slot);
    engine->addmodule(menu);
    engine->setscreen(1);
    const char* name = slotpage(slot, "pages/mainmenu.pge", "pages/mainmenu2.pge");
    const ge_page* page = engine->loadpage(name);
    engine->resetexit();
    // kStart also stands when the loop ends with no click and no quit request from the menu.
    enum { kStart, kReturn, kOption, kQuit } choice = kStart;
    do {
      if (zoneclicked(page, "startgame")) {
        choice = kStart;
        engine->exitloop();
      } else if (zoneclicked(page, "return")) {
        choice = kReturn;
        engine->exitloop();
      } else if (zoneclicked(page, "option")) {
        choice = kOption;
        engine->exitloop();
      }
    } while (!engine->frame() && !engine->isquit());
    // showoptions() calls run() without clearing the exit request itself, so the one raised by the
    // click is dropped here.
    engine->resetexit();
    if (menu->isquitrequested() == 1) choice = kQuit;
    ge_mainmenu::deleteinstance();
    engine->unloadpage(name);
    switch (choice) {
      case kOption:
        showoptions();
        continue;
      case kReturn:
        slot = chooseprofile();
        if (slot == -1) return 1;
        continue;
      case kQuit:
        if (ge_messagebox_ask(kLeaveQuestion, GE_MESSAGEBOX_YESNO, 1) != kConfirmed) continue;
        return 1;
      case kStart:
        return 0;
    }
  }
}

// ---- The e-mail inbox ----

// Runs at the modal level of its caller (the pocket device pushed one); the
// inbox keeps its mails, only its screen is released.
int32_t ge_game::showmessages() {
  ge_cursor* cursor = ge_cursor::getinstance();
  // The caller may already hold the lock, so its old value is put back at the end rather than
  // cleared.
  const int32_t locked = cursor->getlock();
  cursor->setlock(1);
  ge_message* inbox = ge_message::getinstance();
  engine->addmodule(inbox);
  inbox->init();
  engine->run();
  engine->removemodule("ge_message");
  inbox->release();
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->setipocketiconidle();
  cursor->setlock(locked);
  return ge_message::result;
}

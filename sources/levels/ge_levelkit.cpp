/*
 * Turns the levels' plain records and file names into calls on the engine, flow, sound, cursor and
 * phone singletons. No state is kept here; what matters is the state changed there: the selected
 * drawing screen, the modal level, the cursor's page and lock, and the leave flag. Load pairs with
 * unload and setup with teardown, given the same files or scene, because the closing call undoes
 * what the opening one loaded or raised. Calls that run frames block until those frames end.
 */
#include "ge_levelkit.hpp"

#include "ge_audio.hpp"
#include "ge_cellular.hpp"
#include "ge_clickhint.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_message.hpp"
#include "ge_page.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_sound.h"
#include "qx_str.h"

namespace {

constexpr const char* kTyping = "sounds/n00_sf07.snd";
constexpr const char* kRing = "sounds/n01_sf01.snd";

ge_game* flow() { return ge_game::getinstance(); }

}  // namespace

ge_gameengine* ge_levelkit_engine() { return ge_gameengine::getinstance(); }
int32_t ge_levelkit_quit() { return ge_levelkit_engine()->isquit(); }
int32_t ge_levelkit_frame() { return ge_levelkit_engine()->frame(); }
void ge_levelkit_resetexit() { ge_levelkit_engine()->resetexit(); }

// ---- Dialogue lines ----

void ge_levelkit_say(const ge_levelkit_line& line) {
  flow()->playdialogue(line.page, line.key, line.portrait, line.background);
}

void ge_levelkit_chain(const ge_levelkit_line& first, const ge_levelkit_line& second) {
  ge_levelkit_exchange(first, 0, 2);
  ge_levelkit_exchange(second, 1, 2);
}

void ge_levelkit_exchange(const ge_levelkit_line& line, int32_t index, int32_t count) {
  ge_game* game = flow();
  // A lone line leaves the dialogue mode untouched. With count 4, index 0 slides in, 1 and 2 are
  // drawn in place and 3 slides out. The mode has to be set before the line is said.
  if (count > 1) {
    game->setdialoguemode(index == 0           ? GE_DIALOGUE_SLIDEIN
                          : index == count - 1 ? GE_DIALOGUE_SLIDEOUT
                                               : GE_DIALOGUE_INPLACE);
  }
  ge_levelkit_say(line);
}

// ---- Mails ----

void ge_levelkit_addmail(const ge_levelkit_mail& mail) {
  if (ge_message* inbox = ge_message::getinstance())
    inbox->addemail(mail.picture, mail.keys[0], mail.keys[1], mail.keys[2], mail.keys[3], mail.keys[4]);
}

// ---- Phone calls ----

void ge_levelkit_call(int32_t mode, const ge_levelkit_callline* lines, int32_t count) {
  ge_gameengine* engine = ge_levelkit_engine();
  engine->pushlevel();
  ge_cursor* cursor = ge_cursor::getinstance();
  // The earlier lock is saved rather than assumed open, so a caller that had already locked the
  // cursor gets it back locked.
  const int32_t locked = cursor->getlock();
  cursor->setlock(1);
  // Without a phone the call is skipped, but the modal level and the lock are still restored
  // below.
  if (ge_cellular* phone = ge_cellular::getinstance()) {
    engine->addmodule(phone);
    phone->init(mode);
    for (int32_t i = 0; i < count; ++i)
      phone->addline(lines[i].key, lines[i].portrait, lines[i].captions[0], lines[i].captions[1],
                     lines[i].captions[2], lines[i].badge);
    engine->run();
    // The module leaves the engine before its object is deleted, and both happen before the modal
    // level is lowered.
    engine->removemodule("ge_cellular");
    ge_cellular::deleteinstance();
  }
  engine->poplevel();
  cursor->setlock(locked);
}

void ge_levelkit_ring(int32_t ms) {
  qx_sound_play2d(kRing, ge_game::getsoundvolume(), 256, 0, 0);
  qx_sound_uncache(kRing);
  ge_levelkit_engine()->wait(ms, 0);
}

// ---- Sounds ----

int32_t ge_levelkit_music(const char* file) { return ge_audio::getinstance()->play(file, 2, 4, 255, 256, 0); }
int32_t ge_levelkit_loopsound(const char* file) { return ge_audio::getinstance()->play(file, 1, 4, 255, 256, 0); }
// The channel is dropped here, so a one-shot cannot be stopped later through ge_levelkit_stop.
void ge_levelkit_sound(const char* file) { ge_audio::getinstance()->play(file, 1, 0, 255, 256, 0); }

void ge_levelkit_ambience(const char* const* names, int32_t count, int32_t shortest, int32_t longest) {
  ge_audio::getinstance()->setplaylist(names, count, shortest, longest);
}

void ge_levelkit_stop(int32_t channel) { ge_audio::getinstance()->stop(channel); }

// ---- Cut scenes ----

void ge_levelkit_cutscene(const ge_levelkit_step* steps, int32_t count) {
  ge_gameengine* engine = ge_levelkit_engine();
  ge_effect* effect = ge_effect::getinstance();
  // Quit is tested before each step, so a quit during a wait or a slide skips all the steps after
  // it.
  for (int32_t i = 0; i < count && !engine->isquit(); ++i) {
    const ge_levelkit_step& s = steps[i];
    switch (s.what) {
      case ge_levelkit_step::kView:
        engine->setscreen(s.a);
        engine->viewpicture(s.file);
        break;
      case ge_levelkit_step::kFlat:
        // The screen is selected even when there is no effect object to draw with, and it stays
        // selected for later steps.
        engine->setscreen(s.a);
        if (effect) effect->drawflatsprite(s.file, s.b, s.c);
        break;
      case ge_levelkit_step::kPresent:
        engine->present();
        break;
      case ge_levelkit_step::kDisplay:
        engine->setdisplayscreen(s.a);
        break;
      case ge_levelkit_step::kCaption:
        if (effect) effect->progressivetext(s.file, s.a, s.b, s.c, kTyping, ge_game::getsoundvolume(), 1);
        break;
      case ge_levelkit_step::kWait:
        // Only the pair 0 and 1, as ge_levelkit_click builds it, takes the hinted click wait; a
        // timed wait that a click may end, such as 500 and 1, goes to the engine.
        if (s.a == 0 && s.b == 1)
          ge_clickhint_wait();
        else
          engine->wait(s.a, s.b);
        break;
      case ge_levelkit_step::kSlide:
        if (effect) effect->slide(s.file, s.a, s.b, s.c, s.d, s.e, s.sound, ge_game::getsoundvolume(), s.f);
        break;
    }
  }
}

// ---- Zones ----

int32_t ge_levelkit_holds(ge_page* page, const char* zone, int32_t item) {
  if (!page) return 0;
  // Any negative item means a click test, so item ids start at 0.
  return item < 0 ? flow()->hotspotclicked(page, zone) : flow()->itemdroppedonzone(page, zone, item);
}

void ge_levelkit_disable(ge_page* page, std::initializer_list<const char*> zones) {
  if (!page) return;
  for (const char* z : zones) page->disablenamedevent(z);
}

void ge_levelkit_enable(ge_page* page, std::initializer_list<const char*> zones) {
  if (!page) return;
  for (const char* z : zones) page->enablenamedevent(z);
}

// ---- Scenes ----

ge_page* ge_levelkit_load(std::initializer_list<const char*> files) {
  ge_gameengine* engine = ge_levelkit_engine();
  engine->setscreen(1);
  ge_page* first = nullptr;
  for (const char* f : files) {
    ge_page* p = engine->loadpage(f);
    // Keeps the first page that is not null, so if the first file gave none, a later file's page
    // is returned.
    if (!first) first = p;
  }
  engine->displaymodules();
  return first;
}

void ge_levelkit_unload(std::initializer_list<const char*> files) {
  ge_gameengine* engine = ge_levelkit_engine();
  // The flag that ended this scene's loop is cleared here so that it does not carry over into
  // whatever runs next.
  engine->resetexit();
  for (const char* f : files) engine->unloadpage(f);
  ge_cursor::getinstance()->setpage(nullptr);
  ge_cursor_global::getinstance()->reset();
}

void ge_levelkit_render(const char* name) {
  ge_gameengine* engine = ge_levelkit_engine();
  char file[512];
  qx_str_copy(file, "pages/");
  qx_str_append(file, name);
  qx_str_append(file, ".pge");
  // The page runs into screen 0. Afterwards screen 1 is selected whatever was selected before, and
  // ge_levelkit_setup relies on that when it loads its scene page.
  engine->setscreen(0);
  engine->runpage(file);
  engine->setscreen(1);
}

void ge_levelkit_redraw() { ge_levelkit_engine()->displaymodules(); }

void ge_levelkit_closebar() {
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->closenow();
}

ge_page* ge_levelkit_setup(const ge_levelkit_scene& scene) {
  ge_gameengine* engine = ge_levelkit_engine();
  // Raised first, so that the dialogue page and the scene's pages all belong to the new level,
  // which ge_levelkit_teardown lowers last.
  engine->pushlevel();
  ge_levelkit_closebar();
  ge_levelkit_render(scene.dialogue);
  ge_page* page = engine->loadpage(scene.page);
  // Null entries are skipped one by one, so unused places in the array are harmless.
  for (const char* p : scene.props)
    if (p) engine->loadpage(p);
  ge_cursor::getinstance()->setpage(page);
  return page;
}

void ge_levelkit_teardown(const ge_levelkit_scene& scene) {
  ge_gameengine* engine = ge_levelkit_engine();
  ge_cursor_global::getinstance()->reset();
  // The cursor lets go of the page before it is unloaded.
  ge_cursor::getinstance()->setpage(nullptr);
  engine->unloadpage(scene.page);
  for (const char* p : scene.props)
    if (p) engine->unloadpage(p);
  engine->poplevel();
}

void ge_levelkit_shortwait() {
  ge_gameengine* engine = ge_levelkit_engine();
  int32_t elapsed = 0;
  // The test comes after the frame, so at least one frame runs. At 16 ms a frame, 43 frames make
  // 688 and the loop goes on; the 44th makes 704 and ends it.
  do {
    qx_mouse_resetpower();
    const int32_t left = engine->frame();
    elapsed += qx_driver_gettimer();
    if (left && !engine->isquit()) break;
  } while (elapsed <= 699 && !engine->isquit());
}

// ---- Cursors ----

void ge_levelkit_exitnamed(ge_page* page, const char* name, int32_t direction, const char* zone) {
  // Registered first, because the zone's cursor is then looked up by this same name. The
  // registration happens even when the page is null.
  ge_cursor_global::getinstance()->addexitcursor(name, direction);
  ge_levelkit_zonecursor(page, zone, name);
}

void ge_levelkit_exit(ge_page* page, const char* zone, int32_t direction) {
  ge_levelkit_exitnamed(page, zone, direction, zone);
}

void ge_levelkit_zonecursor(ge_page* page, const char* zone, const char* shape) {
  if (!page) return;
  page->seteventcursor(page->findevent(zone), ge_cursor::getinstance()->findshape(shape));
}

// ---- Scoring and the story ----

int32_t ge_levelkit_attemptpoints(int32_t failed, int32_t last300) {
  // With last300 at 2, no failure gives 500, one or two give 300 and three give 100.
  if (failed <= 0) return 500;
  return failed <= last300 ? 300 : 100;
}

// A counter that went from 3 to 5 gives 2; one now lower than at the start gives 0 instead of a
// negative count.
int32_t ge_levelkit_failedsince(int32_t now, int32_t atstart) { return now > atstart ? now - atstart : 0; }

void ge_levelkit_score(int32_t points) { ge_zerlan::getinstance()->addscore(points); }

void ge_levelkit_setstory(uint8_t story) { ge_zerlan::getinstance()->setstory(story); }

int32_t ge_levelkit_waitclick() { return ge_clickhint_wait(); }

/*
 * Plays the last level from start to finish inside the constructor: an opening story, a clickable
 * scene, a save, a closing story, then the ending and the credits. The stories are lists of
 * ge_levelkit_step handed to one cut-scene runner, while the scene is a table that ties zone names
 * of a page to handler methods. The scanner's handler ends the scene by requesting an exit, which
 * is cleared before the next phase. The engine's quit flag is tested between phases, so a quit in
 * the scene skips the save and what follows. Music channels are kept in members because one phase
 * may start a music that a later one stops.
 */
#include "ge_zerlan12usa.hpp"

#include <initializer_list>

#include "ge_audio.hpp"
#include "ge_clickhint.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_level.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigame_taquin.hpp"
#include "ge_mouse.hpp"
#include "ge_page.hpp"
#include "ge_zerlan.hpp"
#include "qx_sound.h"

namespace {

constexpr const char* kSlidesound = "sounds/n00_sf05.snd";
constexpr const char* kGrow = "sounds/n00_sf08a.snd";
constexpr const char* kBar = "inventory";

constexpr ge_levelkit_scene kScene = {"usa12dialogue", "pages/usa12.pge", {}};

constexpr const char* kAmbience[] = {"sounds/n00_sal02b.snd", "sounds/n01_sal01.snd", "sounds/n01_sal02.snd",
                                     "sounds/n01_sal03.snd", "sounds/n01_sal04.snd"};

// Said at headquarters, over its computers and bench (n12_de01c), and
// over the scanner with the scroll's pieces beside it; Kip and Lina speak
// over headquarters, where they stand, Lina beside the scanner she speaks
// of.
constexpr ge_levelkit_line kComputer = {"usa12dialogue", "7z4q0614", "n00_pe03_dg_xp02", "n12_de01c"};
constexpr ge_levelkit_line kScanner = {"usa12dialogue", "3x7l6n5j", "n00_pe02_dg_xp29", "n12_bg006c"};
constexpr ge_levelkit_line kChief = {"usa12dialogue", "4xv10324", "n00_pe05_dg_xp01", "n12_de01c"};
constexpr ge_levelkit_line kMatt = {"usa12dialogue", "2d5k98t0", "n00_pe04_dg_xp04", "n12_de01c"};
constexpr ge_levelkit_line kUpdate = {"usa12dialogue", "1j2r8z3i", "n00_pe03_dg_xp08", "n12_de01c"};

// The story's pictures are laid flat from the top-left corner.
constexpr ge_levelkit_step flat(int32_t screen, const char* file) { return ge_levelkit_flat(screen, file, 0, 0); }
// Binds the usual slide sound. The picture goes from x0, y0 to x1, y1 in ms milliseconds: -1024, 0
// to 0, 0 brings a full-width picture in from the left. Slides with another sound call
// ge_levelkit_slide directly, as ending() does.
constexpr ge_levelkit_step slide(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ms,
                                 int32_t option = 0) {
  return ge_levelkit_slide(file, x0, y0, x1, y1, ms, kSlidesound, option);
}
constexpr ge_levelkit_step present = ge_levelkit_present();
constexpr ge_levelkit_step click = ge_levelkit_click();
constexpr ge_levelkit_step caption(const char* key) { return ge_levelkit_lowcaption(key); }

// The array behind the list lives only until the call to cut() is over, so the steps must be
// played before it returns and no pointer to them may be kept.
void cut(std::initializer_list<ge_levelkit_step> steps) {
  ge_levelkit_cutscene(steps.begin(), static_cast<int32_t>(steps.size()));
}

// One page of a story: its picture on screen 0 shown, its picture on
// screen 1 shown, the caption, a click.
void storypage(const char* back, const char* front, const char* key) {
  // A null back leaves screen 0 as it was: the second page over n12_bg004b changes only the
  // caption and keeps n12_bg004a from the page before.
  if (back) cut({flat(0, back), present});
  cut({flat(1, front), present, caption(key), click});
}

using level = ge_zerlan12usa;
constexpr auto kClick = GE_LEVELKIT_CLICK;

}  // namespace

// Everything runs before the constructor returns, so the handlers work on an object still being
// built. The pointers are fetched first because the phases below use them without fetching them
// again.
ge_zerlan12usa::ge_zerlan12usa() {
  engine = ge_gameengine::getinstance();
  game = ge_game::getinstance();
  effect = ge_effect::getinstance();
  ge_game_callscene = 7;
  cursor = ge_cursor::getinstance();

  ge_profileslot* slot = ge_zerlan::getinstance()->getcurrentprofile();
  // With no current profile the level is played in full, like an unfinished game.
  if (!slot || slot->story != 25) {
    opening();
    if (!engine->isquit()) {
      setup();
      loop();
      teardown();
      // teardown() has run even after a quit, so the page is given back either way. This second
      // test keeps a quit during the scene from being saved as a win.
      if (!engine->isquit()) {
        won();
        closing();
      }
    }
  }
  if (!engine->isquit()) {
    ending();
    game->showcredits();
  }
}

// The game is won: the finished game is saved at once (the last level
// done, the story byte of the finished game, no score screen), so that a
// window closed during the closing story, the ending or the credits keeps it.
void ge_zerlan12usa::won() {
  // Both marks are set before savegame() so that the save contains them. 25 is the value the
  // constructor compares, so the two must change together.
  ge_level::getinstance()->setdone(12);
  ge_levelkit_setstory(25);
  game->savegame(1);
}

// Display and enabled are separate flags, and both have to be cleared; showbar() sets the same two
// again at the end of the story.
void ge_zerlan12usa::hidebar() {
  engine->exec_resetmoduleflagdisplay(kBar);
  engine->exec_resetmoduleflagenabled(kBar);
}

void ge_zerlan12usa::showbar() {
  engine->exec_setmoduleflagdisplay(kBar);
  engine->exec_setmoduleflagenabled(kBar);
}

// ---- The opening ----

void ge_zerlan12usa::opening() {
  // These two channels play on through the scene and are stopped only at the end of closing().
  music1 = ge_levelkit_music("sounds/n00_sab02.snd");
  music4 = ge_levelkit_music("sounds/n01_sab01.snd");
  ge_levelkit_ambience(kAmbience, 10000, 15000);
  cursor->hide();
  ge_levelkit_closebar();
  hidebar();
  cut({
      ge_levelkit_display(1),
      ge_levelkit_view(0, "bitmaps/n00_vgs010a.lmd"),
      present,
      ge_levelkit_view(1, "bitmaps/n00_vgs012b.lmd"),
      ge_levelkit_caption("b4f0w5g2", 20, 20, 15),
      present,
      click,
  });
  // A transition is a direct call on ge_effect, not a step, so the story is cut in two around it.
  // It starts from the picture the first cut left on screen 1.
  if (effect) effect->strandin("bitmaps/n00_vgs012b.lmd", "bitmaps/n12_bg001b.lmd");
  engine->setscreen(0);
  engine->setscreen(1);
  cut({slide("bitmaps/n12_vgs001.lmd", -1024, 0, 0, 0, 500, 6), caption("u899ozdj"), click});
  cut({flat(0, "bitmaps/n12_bg002a.lmd")});
  storypage(nullptr, "bitmaps/n12_bg002b.lmd", "h0u099a5");
  storypage("bitmaps/n12_bg003a.lmd", "bitmaps/n12_bg003b.lmd", "8gv33ld7");
  storypage("bitmaps/n12_bg004a.lmd", "bitmaps/n12_bg004b.lmd", "u3dolq91");
  storypage(nullptr, "bitmaps/n12_bg004b.lmd", "33j50dw8");
  storypage("bitmaps/n12_bg005a.lmd", "bitmaps/n12_bg005b.lmd", "63mmyu88");
  // Screen 0 comes first, for three pictures sliding in one after the other: x from 0 to 74, y
  // from 0 to 49, then x from 1024 to 493. Screen 1 then takes three captions; n12_bg006b is laid
  // again before the second one to cover the first.
  cut({
      ge_levelkit_display(0),
      flat(0, "bitmaps/n12_bg006a.lmd"),
      present,
      slide("bitmaps/n12_vgs003.lmd", 0, 132, 74, 132, 500),
      slide("bitmaps/n12_vgs004.lmd", 494, 0, 494, 49, 500),
      slide("bitmaps/n12_vgs005.lmd", 1024, 467, 493, 467, 500),
      ge_levelkit_wait(200, 1),
      ge_levelkit_display(1),
      flat(1, "bitmaps/n12_bg006b.lmd"),
      present,
      caption("9o7qg374"),
      click,
      flat(1, "bitmaps/n12_bg006b.lmd"),
      present,
      caption("m1t17pq0"),
      click,
      flat(1, "bitmaps/n12_bg007b.lmd"),
      caption("ulwjj2t4"),
      click,
  });
  cursor->show();
  showbar();
}

// ---- The scene ----

void ge_zerlan12usa::setup() {
  // The zone table reads page through a member pointer, so it must be set before loop() starts.
  page = ge_levelkit_setup(kScene);
  ge_levelkit_redraw();
}

void ge_zerlan12usa::loop() {
  // The table is a compile-time constant and cannot hold the page itself; it names the member, and
  // ge_levelkit_chained gets this to find the page and the handler. Both computer zones share one
  // handler.
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::page, "ordi", kClick, nullptr, &level::oncomputer},
      {&level::page, "ordib", kClick, nullptr, &level::oncomputer},
      {&level::page, "scanner", kClick, nullptr, &level::onscanner},
      {&level::page, "chef", kClick, nullptr, &level::onchief},
      {&level::page, "matt", kClick, nullptr, &level::onmatt},
      {&level::page, "updateipocket", kClick, nullptr, &level::onupdate},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
  // Clears the exit requested by onscanner(), so that it does not carry over into the closing
  // story. A quit is a separate flag, which the constructor still tests afterwards.
  engine->resetexit();
}

void ge_zerlan12usa::teardown() {
  ge_levelkit_teardown(kScene);
  // The page belongs to the scene just torn down, so the pointer is dropped with it.
  page = nullptr;
}

// The computer's line: "ordi" goes with the zone named "ordi2"; the second
// screen "ordib" keeps its line.
void ge_zerlan12usa::oncomputer() {
  ge_levelkit_say(kComputer);
  ge_levelkit_disable(page, {"ordi", "ordi2"});
}

// The only handler that ends the scene, and it asks for no other line to have been heard. Its zone
// needs no disabling, since the loop is left right after the puzzle.
void ge_zerlan12usa::onscanner() {
  ge_levelkit_say(kScanner);
  ge_minigame_n12_mg01_taquin_play();
  ge_levelkit_score(300);
  engine->exitloop();
}

// The zone is disabled after its line, so the line is heard once; onmatt() and onupdate() work the
// same way.
void ge_zerlan12usa::onchief() {
  ge_levelkit_say(kChief);
  ge_levelkit_disable(page, {"chef"});
}

void ge_zerlan12usa::onmatt() {
  ge_levelkit_say(kMatt);
  ge_levelkit_disable(page, {"matt"});
}

void ge_zerlan12usa::onupdate() {
  ge_levelkit_say(kUpdate);
  ge_levelkit_disable(page, {"updateipocket"});
}

// ---- The closing story ----

void ge_zerlan12usa::closing() {
  cursor->hide();
  ge_levelkit_closebar();
  hidebar();
  cut({
      ge_levelkit_display(1),
      flat(0, "bitmaps/n12_bg005a.lmd"),
      present,
      flat(1, "bitmaps/n12_bg008b.lmd"),
      present,
      caption("61ey3013"),
      click,
      flat(0, "bitmaps/n12_bg009a.lmd"),
      flat(1, "bitmaps/n12_bg009b.lmd"),
      present,
      caption("wn4701nd"),
      ge_levelkit_display(0),
      flat(0, "bitmaps/n12_bg009a.lmd"),
      present,
  });
  // The sound is played between two cuts by a direct call, so it needs its own quit test.
  if (!engine->isquit()) {
    qx_sound_play2d("sounds/n01_sf01.snd", ge_game::getsoundvolume(), 256, 0, 0);
    qx_sound_uncache("sounds/n01_sf01.snd");
  }
  cut({
      ge_levelkit_wait(300, 0),
      slide("bitmaps/n12_vgs006.lmd", 192, 768, 192, 128, 500),
      click,
      ge_levelkit_display(1),
  });
  // playphonescene() takes no argument: the scene number goes through this global, which held 7
  // since the constructor and must be changed before the call.
  ge_game_callscene = 12;
  game->playphonescene();
  cut({
      flat(0, "bitmaps/n12_bg001a.lmd"),
      present,
      ge_levelkit_view(1, "bitmaps/n12_bg001b.lmd"),
      slide("bitmaps/n12_vgs001.lmd", -1024, 0, 0, 0, 500, 6),
      present,
      caption("r015352i"),
      click,
  });
  storypage("bitmaps/n12_bg002a.lmd", "bitmaps/n12_bg011b.lmd", "o7327a4x");
  storypage("bitmaps/n12_bg012a.lmd", "bitmaps/n12_bg012b.lmd", "59h4hyw9");
  cut({flat(0, "bitmaps/n12_bg009a.lmd"), present, flat(1, "bitmaps/n12_bg013b.lmd"), click, present,
       caption("2xb8bsa0"), click});
  storypage("bitmaps/n12_bg005a.lmd", "bitmaps/n12_bg014b.lmd", "ox4x31l9");
  cursor->show();
  // ending() stores a new channel in music1, so the one from opening() has to be stopped before
  // its number is overwritten.
  ge_levelkit_stop(music1);
  ge_levelkit_stop(music4);
  ge_audio::getinstance()->clearplaylist();
  showbar();
}

// ---- The ending ----

void ge_zerlan12usa::ending() {
  // Unlike music1 to music3, this channel is not stopped at the end of the method, so it is left
  // running when the credits are called.
  endingmusic = ge_levelkit_music("sounds/n13_sab00.snd");
  music1 = ge_levelkit_music("sounds/n13_sab01.snd");
  cursor->hide();
  ge_levelkit_closebar();
  engine->setdisplayscreen(1);
  const int32_t volume = ge_game::getsoundvolume();
  cut({
      flat(1, "bitmaps/n13_bg001b.lmd"),
      ge_levelkit_wait(1000, 1),
      ge_levelkit_caption("9h5d5b5q", 20, 20, 15),
      present,
      click,
      flat(1, "bitmaps/n13_bg001a.lmd"),
      present,
      ge_levelkit_wait(1000, 1),
      slide("bitmaps/n13_vgs001.lmd", 1024, 84, 112, 84, 500),
      present,
      ge_levelkit_wait(1000, 0),
      flat(1, "bitmaps/n13_bg001b.lmd"),
      present,
      ge_levelkit_wait(1000, 0),
      flat(1, "bitmaps/n13_bg001b.lmd"),
  });
  // The zoom goes from 697, 517 to 0, 0, and the next cut lays the same picture flat at the corner
  // before adding the caption.
  if (effect && !engine->isquit())
    effect->zoomin("bitmaps/n13_bg002b.lmd", 697, 517, 0, 0, 50, 50, 500, kGrow, volume, 0);
  cut({flat(1, "bitmaps/n13_bg002b.lmd"), present, caption("p7a4b3q2"), click});
  // The old channel is stopped first because the next line reuses its member.
  ge_levelkit_stop(music1);
  music1 = ge_levelkit_music("sounds/n13_sab02.snd");
  music2 = ge_levelkit_music("sounds/n13_sab03.snd");
  music3 = ge_levelkit_music("sounds/n13_sab04.snd");
  cut({
      slide("bitmaps/n13_bg003b.lmd", 1024, 0, 0, 0, 500),
      ge_levelkit_wait(2000, 0),
      slide("bitmaps/n13_bg004b.lmd", 1024, 0, 0, 0, 500),
      ge_levelkit_wait(2000, 1),
      flat(1, "bitmaps/n13_bg005b.lmd"),
      ge_levelkit_wait(400, 1),
  });
  if (effect && !engine->isquit())
    effect->zoomin("bitmaps/n13_vgs005a.lmd", 240, 160, 0, 0, 50, 50, 300, kGrow, volume, 0);
  // The same picture slides in from y -400 to 100, waits, then leaves from 100 to 768. The
  // background is laid again in between, so that no still copy remains where it stood.
  cut({
      ge_levelkit_wait(1000, 1),
      flat(1, "bitmaps/n13_vgs005a.lmd"),
      ge_levelkit_slide("bitmaps/n13_vgs006.lmd", 80, -400, 80, 100, 300, "", 0),
      ge_levelkit_wait(1000, 1),
      flat(1, "bitmaps/n13_vgs005a.lmd"),
      ge_levelkit_slide("bitmaps/n13_vgs006.lmd", 80, 100, 80, 768, 300, "", 0),
      ge_levelkit_wait(1000, 1),
      flat(1, "bitmaps/n13_bg004b.lmd"),
      ge_levelkit_wait(1000, 1),
      flat(1, "bitmaps/n13_bg006b.lmd"),
      caption("j0qd37w2"),
      present,
      click,
      ge_levelkit_display(0),
      flat(0, "bitmaps/n13_bg004b.lmd"),
      slide("bitmaps/n13_vgs004.lmd", -800, 112, 40, 112, 250, 6),
      caption("s38h245s"),
      click,
      ge_levelkit_display(1),
      flat(1, "bitmaps/n13_bg006b.lmd"),
      caption("w75y67xi"),
      present,
      click,
  });
  // A list of steps runs once through, so the part that repeats until a click is a method of its
  // own between two cuts.
  alternate();
  cut({ge_levelkit_display(1), flat(1, "bitmaps/n13_bg008b.lmd"), present, caption("y6d6y9gx"), click});
  storypage("bitmaps/n13_bg009a.lmd", "bitmaps/n13_bg009b.lmd", "0t4q3k9i");
  storypage("bitmaps/n13_bg010a.lmd", "bitmaps/n13_bg010b.lmd", "l0uoyt4i");
  storypage("bitmaps/n13_bg011a.lmd", "bitmaps/n13_bg011b.lmd", "34a0f2s2");
  storypage("bitmaps/n13_bg012a.lmd", "bitmaps/n13_bg012b.lmd", "zi4bzg8z");
  cut({
      flat(1, "bitmaps/n13_bg013b.lmd"),
      present,
      click,
      ge_levelkit_display(0),
      flat(0, "bitmaps/n13_bg0013a.lmd"),
      present,
      ge_levelkit_wait(700, 1),
      ge_levelkit_display(1),
      flat(1, "bitmaps/n13_bg0013a2.lmd"),
      click,
  });
  ge_levelkit_stop(music1);
  ge_levelkit_stop(music2);
  ge_levelkit_stop(music3);
  cursor->show();
}

// Two pictures in turn, each shown a little shorter than the one before
// (700 ms down to 300), the click hint on each, until the player clicks.
void ge_zerlan12usa::alternate() {
  static constexpr const char* kPictures[] = {"bitmaps/n13_bg004b.lmd", "bitmaps/n13_bg006b.lmd"};
  engine->resetexit();
  // The delay is lowered before each wait, so the waits are 700, 600, 500, 400, 300 and then 300
  // each time. Starting at 700 would make the first one 600.
  int32_t delay = 800;
  int32_t shown = 0;
  int32_t clicked = 0;
  do {
    ge_mouse* mouse = ge_mouse::peekinstance();
    // A click only requests the exit here; the loop itself ends on a nonzero return from wait() or
    // on a quit.
    if (mouse && mouse->getclick()) engine->exitloop();
    engine->setscreen(1);
    if (effect) effect->drawflatsprite(kPictures[shown++ % 2], 0, 0);
    ge_clickhint_draw();
    if (delay > 300) delay -= 100;
    clicked = engine->wait(delay, 1);
  } while (!clicked && !engine->isquit());
  // Clears the request made by the click, so that it does not reach the next cut.
  engine->resetexit();
}

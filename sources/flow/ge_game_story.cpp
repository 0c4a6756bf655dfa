// ge_game: the story sequences, scripts of framework effects.
#include <cstdint>

#include "ge_audio.hpp"
#include "ge_clickhint.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gamedoubles.hpp"
#include "ge_gameengine.hpp"
#include "ge_morvatinwrapper.hpp"
#include "ge_zerlan.hpp"
#include "qx_sound.h"

namespace {

constexpr char kInventory[] = "inventory";
constexpr char kTyping[] = "sounds/n00_sf07.snd";
constexpr char kSlide[] = "sounds/n00_sf05.snd";
constexpr char kZoom[] = "sounds/n00_sf08a.snd";
// streets() passes the count 3 by hand, so a sound added or removed here needs that number changed
// too.
constexpr const char* kStreets[] = {"sounds/n01_sal06.snd", "sounds/n01_sal07.snd", "sounds/n01_sal08.snd"};
constexpr const char* kNight[] = {"sounds/n00_sal02b.snd"};

// The steps of the opening sequence, in the terms its script is written in.
struct storyscript {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  ge_audio* audio = ge_audio::getinstance();
  // Stays -1 until the first one starts. openingsequence() sets it before its first newmusic(),
  // which stops whatever handle stands here.
  int32_t music = -1;  // the latest music started

  // A negative argument leaves that screen as it is: screens(-1, 1) moves only the drawing to
  // screen 1, and screens(1, -1) changes only the displayed one.
  void screens(int32_t display, int32_t draw) {
    if (display >= 0) engine->setdisplayscreen(display);
    if (draw >= 0) engine->setscreen(draw);
  }
  void view(const char* file) { engine->viewpicture(file); }
  void flat(const char* file, int32_t x = 0, int32_t y = 0) { effect->drawflatsprite(file, x, y); }
  void alpha(const char* file, int32_t x = 0, int32_t y = 0) { effect->drawalphasprite(file, x, y); }
  void present() { engine->present(); }
  void click() { ge_clickhint_wait(); }
  void wait(int32_t ms, int32_t skippable) { engine->wait(ms, skippable); }
  // Types the text without waiting for a click, for steps that have something to do between the
  // two; caption() joins both.
  void type(const char* key) {
    effect->progressivetext(key, 10, 500, 20, kTyping, ge_game::getsoundvolume(), 1);
  }
  void caption(const char* key) {
    type(key);
    click();
  }
  void strand(const char* a, const char* b) { effect->strandin(a, b); }
  void strandalone(const char* a) { effect->strandinclosing(a); }
  // Runs from x0, y0 to x1, y1 in ms milliseconds. Starting at -1024, 0 and ending at 0, 0 in 500,
  // a picture comes in from the left over half a second.
  void slide(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ms, int32_t option) {
    effect->slide(file, x0, y0, x1, y1, ms, kSlide, ge_game::getsoundvolume(), option);
  }
  // The size comes before the end point here but after it in zoomin(). zoom(file, 472, 309, 0, 0,
  // 386, 312, 250) therefore passes 472, 309, 386, 312, 0, 0, 250; mind the order when adding a
  // zoom.
  void zoom(const char* file, int32_t x, int32_t y, int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t ms) {
    effect->zoomin(file, x, y, x1, y1, w, h, ms, kZoom, ge_game::getsoundvolume(), 0);
  }
  int32_t play(const char* file) { return audio->play(file, 2, 4, 255, 256, 0); }
  // Replaces only the track held in music; a sound started through play() and kept elsewhere, such
  // as the opening's loop, goes on.
  void newmusic(const char* file) {
    audio->stop(music);
    music = play(file);
  }
  void streets(int32_t from, int32_t to) { audio->setplaylist(kStreets, 3, from, to); }
};

}  // namespace

// The background goes to screen 0 once; each picture and its text then go to screen 1 and wait for
// a click.
void ge_game::showcaptionsequence(const char* background, const char* picture1, const char* key1,
                                  const char* picture2, const char* key2, const char* picture3, const char* key3,
                                  const char* picture4, const char* key4) {
  ge_effect* effect = ge_effect::getinstance();
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(0);
  effect->drawflatsprite(background, 0, 0);
  engine->present();
  engine->setscreen(1);
  const char* pairs[4][2] = {{picture1, key1}, {picture2, key2}, {picture3, key3}, {picture4, key4}};
  for (int32_t i = 0; i < 4; ++i) {
    const char* picture = pairs[i][0];
    // An empty later pair is skipped with its text, not taken as the end: with pictures 1 and 3
    // given, both are shown. The first pair is played even when its picture is missing, with "" in
    // place of null.
    if (i > 0 && (!picture || !picture[0])) continue;
    effect->drawflatsprite(picture ? picture : "", 0, 0);
    engine->present();
    effect->progressivetext(pairs[i][1] ? pairs[i][1] : "", 20, 20, 15, kTyping, getsoundvolume(), 1);
    ge_clickhint_wait();
  }
}

void ge_game::showlanguagecaption(const char* french, const char* english, const char* german,
                                  const char* spanish) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  // The text goes to screen 0, so the caller's drawing screen is saved and put back.
  const int32_t screen = engine->getscreen();
  engine->setscreen(0);
  const char* text = english;
  switch (ge_zerlan::getinstance()->getprofiles()->language) {
    // These numbers do not follow the parameter order: 3 is Spanish and 4 German. Any other value
    // falls to the host's language, where 3 means French, as in hostlanguage().
    case 1: text = french; break;
    case 2: text = english; break;
    case 4: text = german; break;
    case 3: text = spanish; break;
    default: text = ge_morvatinwrapper_getsystemlanguage() == 3 ? french : english; break;
  }
  ge_effect::getinstance()->drawstring(text ? text : "", 512, 614, 15, 1, 1, 255);
  engine->setscreen(screen);
  engine->present();
}

void ge_game::openingsequence() {
  // Leaves before this method has touched the cursor, the inventory or any sound, so there is
  // nothing to undo.
  if (ge_gamedoubles_opening()) return;
  storyscript s;
  s.engine->exec_resetmoduleflagdisplay(kInventory);
  s.engine->exec_resetmoduleflagenabled(kInventory);
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->hide();
  s.music = s.play("sounds/n00_sab01a.snd");
  // Kept apart from s.music so that newmusic() leaves it running; it is stopped by its own handle
  // at the departure.
  const int32_t loop = s.play("sounds/n00_sab00.snd");

  s.screens(0, 0);
  s.view("bitmaps/n00_bg001a.lmd");
  // Called directly because this text uses 10, 10, 10 where type() fixes 10, 500, 20.
  s.effect->progressivetext("v3i8k8l4", 10, 10, 10, kTyping, getsoundvolume(), 1);
  s.present();
  s.click();
  s.strand("bitmaps/n00_bg001a.lmd", "bitmaps/n00_vgs002b.lmd");
  s.screens(1, 1);
  s.view("bitmaps/n00_vgs002b.lmd");
  s.present();
  s.click();
  s.screens(1, -1);
  s.strand("bitmaps/n00_vgs002b.lmd", "bitmaps/n00_vgs005b.lmd");
  s.click();

  s.newmusic("sounds/n00_sab01b.snd");
  s.streets(3000, 4500);
  s.screens(1, 1);
  s.strand("bitmaps/n00_vgs005b.lmd", "bitmaps/n00_vgs008b.lmd");
  s.click();
  s.screens(1, 1);
  s.zoom("bitmaps/n00_vgs012b.lmd", 472, 309, 0, 0, 386, 312, 250);
  s.click();

  s.audio->clearplaylist();
  s.newmusic("sounds/n00_sab02.snd");
  s.audio->setplaylist(kNight, 1, 30000, 40000);
  s.screens(1, 1);
  s.strand("bitmaps/n00_vgs012b.lmd", "bitmaps/n00_bg013b.lmd");

  // The call: a ring, then the agency's messages.
  s.audio->stop(s.music);
  // No new music starts until the departure, so the call plays over the loop and the night
  // playlist.
  s.screens(1, 1);
  s.audio->play("sounds/n00_sf2.snd", 2, 0, 255, 256, 0);
  s.wait(700, 0);
  // It rings before anyone is on its screen: the director's face comes
  // with her answer.
  s.slide("bitmaps/n00_vgs014a.lmd", -1024, 0, 0, 0, 500, 6);
  s.wait(1000, 0);
  s.caption("4j6zh1r2");
  s.screens(1, 0);
  s.view("bitmaps/n00_vgs010a.lmd");
  s.screens(-1, 1);
  s.view("bitmaps/n00_bg015b.lmd");
  s.present();
  s.slide("bitmaps/n00_vgs015b.lmd", 1024, 64, 544, 64, 250, 6);
  s.caption("j0u61ggv");
  s.screens(1, 1);
  s.flat("bitmaps/n00_bg013b.lmd");
  s.alpha("bitmaps/n00_vgs014b.lmd");
  s.present();
  s.caption("u8f93h1u");

  s.screens(0, 0);
  // Each end point is the resting place used again below, when the picture is redrawn and slid
  // out; change one and the others must follow.
  s.slide("bitmaps/n00_vgs016a.lmd", 1504, -480, 500, 25, 250, 0);
  s.slide("bitmaps/n00_vgs018a.lmd", -448, 80, 20, 80, 250, 0);
  s.slide("bitmaps/n00_vgs019a.lmd", 1568, 1120, 475, 400, 250, 0);
  // The director's words naming the map, the diary and the treasure's
  // photo are typed over them, once.
  s.caption("4y0fe38h");
  s.screens(0, 0);
  // The pictures leave in the reverse of their arrival. Before each slide the background and the
  // pictures that stay are redrawn, without the one about to move, so that it is not seen twice.
  s.view("bitmaps/n00_vgs010a.lmd");
  s.alpha("bitmaps/n00_vgs018a.lmd", 20, 80);
  s.alpha("bitmaps/n00_vgs016a.lmd", 500, 25);
  s.slide("bitmaps/n00_vgs019a.lmd", 475, 400, 1568, 1120, 150, 0);
  s.view("bitmaps/n00_vgs010a.lmd");
  s.alpha("bitmaps/n00_vgs016a.lmd", 500, 25);
  s.slide("bitmaps/n00_vgs018a.lmd", 20, 80, -448, 80, 150, 0);
  s.view("bitmaps/n00_vgs010a.lmd");
  s.slide("bitmaps/n00_vgs016a.lmd", 500, 25, 1504, -480, 150, 0);
  s.wait(1000, 1);

  s.screens(1, 1);
  s.flat("bitmaps/n00_bg013b.lmd");
  s.alpha("bitmaps/n00_vgs014b.lmd");
  s.present();
  s.caption("0w58k1vx");
  s.flat("bitmaps/n00_bg016a.lmd");
  s.present();
  s.screens(1, 1);
  s.slide("bitmaps/n00_vgs017a.lmd", -352, 50, 50, 50, 250, 0);
  s.caption("sd91v93c");
  s.screens(1, 1);
  s.alpha("bitmaps/n00_bg013b.lmd");
  s.alpha("bitmaps/n00_vgs013b.lmd");
  s.present();
  s.caption("g7i0h3v0");
  s.screens(-1, 1);
  s.alpha("bitmaps/n00_bg015b.lmd");
  s.alpha("bitmaps/n00_vgs015b.lmd", 544, 64);
  s.present();
  s.caption("sf4i2e5n");
  s.screens(-1, 1);
  s.alpha("bitmaps/n00_bg013b.lmd");
  s.alpha("bitmaps/n00_vgs013b.lmd");
  s.present();
  s.caption("8g9d9s9t");
  s.screens(-1, 1);
  s.alpha("bitmaps/n00_bg013b.lmd");
  s.alpha("bitmaps/n00_vgs013b.lmd");
  s.present();
  // Typed without caption() because the drawing screen changes to 0 before the click is awaited.
  s.type("b4q86q17");
  s.screens(-1, 0);
  s.click();
  s.screens(-1, 1);
  s.alpha("bitmaps/n00_bg013b.lmd");
  s.alpha("bitmaps/n00_vgs013b.lmd");
  s.present();
  s.caption("3b0a8h7s");
  s.screens(1, 1);
  s.alpha("bitmaps/n00_bg020b.lmd");
  s.present();
  s.caption("4f3z86r1");
  // Both screens are filled before the one present(), so the background and the picture change
  // together.
  s.screens(-1, 0);
  s.alpha("bitmaps/n00_bg021a.lmd");
  s.screens(-1, 1);
  s.alpha("bitmaps/n00_bg023b.lmd");
  s.present();
  s.caption("vz0y707p");
  s.screens(-1, 1);
  s.alpha("bitmaps/n00_bg023b.lmd");
  s.present();
  s.caption("01fr8j8j");
  s.screens(-1, 0);
  s.alpha("bitmaps/n00_bg013a.lmd");
  s.screens(-1, 1);
  s.alpha("bitmaps/n00_bg013b.lmd");
  s.alpha("bitmaps/n00_vgs013b.lmd");
  s.present();
  s.caption("61t175kn");
  s.screens(-1, 0);
  s.alpha("bitmaps/n00_bg021a.lmd");
  s.screens(-1, 1);
  s.alpha("bitmaps/n00_bg023b.lmd");
  s.present();
  s.wait(1500, 1);
  s.screens(-1, 0);
  s.alpha("bitmaps/n00_vgs010a.lmd");
  s.screens(-1, 1);
  s.alpha("bitmaps/n00_bg022b.lmd");
  s.present();
  s.caption("3d2kq274");
  s.screens(1, 0);
  s.alpha("bitmaps/n00_bg013a.lmd");
  s.screens(-1, 1);
  s.alpha("bitmaps/n00_bg013b.lmd");
  s.alpha("bitmaps/n00_vgs014b.lmd");
  s.present();
  s.caption("2u4l08o3");
  s.screens(1, 0);
  s.alpha("bitmaps/n00_bg021a.lmd");
  s.screens(-1, 1);
  s.alpha("bitmaps/n00_bg023b.lmd");
  s.present();
  s.zoom("bitmaps/n00_vgs031b.lmd", 452, 101, 96, 100, 426, 147, 300);
  s.wait(2000, 1);
  s.caption("1r2i0mg4");
  s.screens(1, 0);
  s.flat("bitmaps/n00_vgs010a.lmd");
  s.screens(-1, 1);
  s.flat("bitmaps/n00_bg013b.lmd");
  s.alpha("bitmaps/n00_vgs013b.lmd");
  s.present();
  s.type("l5iou6ip");
  // Set between the text and its click, hence type() above. Multiplying first matters with
  // whole-number volumes: 200 gives 150 and 255 gives 191, while 3 / 4 on its own would be 0.
  qx_sound_update2d(loop, getmusicvolume() * 3 / 4, 256, 0);
  s.click();

  // The departure.
  s.audio->clearplaylist();
  s.newmusic("sounds/n00_sab01b.snd");
  s.streets(500, 1000);
  qx_sound_update2d(loop, getmusicvolume() / 2, 256, 0);
  s.screens(1, 1);
  s.strandalone("bitmaps/n00_vgs012b.lmd");
  s.click();
  s.audio->clearplaylist();
  s.newmusic("sounds/n00_sab03.snd");
  // The loop ends here, so its handle must not be used further down.
  s.audio->stop(loop);
  s.screens(1, 1);
  s.strandalone("bitmaps/n00_vgs030b.lmd");
  s.click();
  s.audio->clearplaylist();
  s.newmusic("sounds/n00_sab01b.snd");
  s.streets(500, 1000);
  s.screens(1, 1);
  s.flat("bitmaps/n00_vgs034b.lmd");
  s.present();
  s.click();
  s.strand("bitmaps/n00_vgs034b.lmd", "bitmaps/n01_de01d.lmd");

  s.audio->stop(s.music);
  s.audio->clearplaylist();
  cursor->show();
  cursor->setlock(0);
  // Undoes the two resets at the start; a return added between them would leave the inventory
  // hidden and disabled.
  s.engine->exec_setmoduleflagdisplay(kInventory);
  s.engine->exec_setmoduleflagenabled(kInventory);
}

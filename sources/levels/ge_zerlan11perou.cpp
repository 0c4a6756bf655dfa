/*
 * Runs a one-scene level from its constructor, where each step of a chain unlocks the next. Seeing
 * the locked door makes the keeper talk, his amulet game gives the key, the key in the door leads
 * to the note, and the note read lets the door open on a maze. The flags doortalked, amuletdone,
 * keyplaced, doorinspected and noteread record the progress, and handlers switch each other's
 * zones on and off to match. The level ends in opendoor, after the maze and a closing call.
 */
#include "ge_zerlan11perou.hpp"

#include <initializer_list>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigame_amulette.hpp"
#include "ge_minigame_lab_inca.hpp"
#include "ge_page.hpp"

namespace {

constexpr const char* kScene = "pages/perou01.pge";
// The pages drawn over the scene follow the door: this one from setup, kKeypage added by onkey,
// and both replaced by kOpenpage in opendoor.
constexpr const char* kDoorpage = "pages/perou01porte.pge";
constexpr const char* kKeypage = "pages/perou01cle.pge";
// The door drawn open once it has opened.
constexpr const char* kOpenpage = "pages/perou01ouverte.pge";
constexpr const char* kSlidesound = "sounds/n00_sf05.snd";
constexpr const char* kNote = "bitmaps/n11_de01_vg001.lmd";
// Serves both as the inventory item and as the trigger in the zone table that tells the key used
// on the door from a click on it.
constexpr int32_t kKey = 28;

constexpr const char* kAmbience[] = {"sounds/n11_sal01.snd", "sounds/n11_sal02.snd", "sounds/n11_sal03.snd"};

// The lines stand over the ruins as they are: the door shut without its
// key (n11_de01g), the stone key set in it (n11_de01d); a line said in
// either has both, taken by whether the key is placed. The keeper's lines
// and the locked door's are said only before the key is his to give, so
// over the door without it.
constexpr ge_levelkit_line kArrival = {"perou01dialogue", "0yja8ad5", "n00_pe03_dg_xp25", "n11_de01g"};
// One text in two versions, indexed by keyplaced, which must therefore stay 0 or 1. kVillager and
// kNotefar work the same way.
constexpr ge_levelkit_line kRuins[] = {{"perou01dialogue", "66u7k62v", "n00_pe02_dg_xp14", "n11_de01g"},
                                    {"perou01dialogue", "66u7k62v", "n00_pe02_dg_xp14", "n11_de01d"}};
constexpr ge_levelkit_line kVillager[] = {{"perou01dialogue", "667zilu9", "n00_pe02_dg_xp16", "n11_de01g"},
                                       {"perou01dialogue", "667zilu9", "n00_pe02_dg_xp16", "n11_de01d"}};
constexpr ge_levelkit_line kKeeperasks = {"perou01dialogue", "jq202up8", "n00_pe02_dg_xp12", "n11_de01g"};
constexpr ge_levelkit_line kKeepergives = {"perou01dialogue", "2t53402a", "n00_pe02_dg_xp17", "n11_de01g"};
// Said as the key is set in the door: over it there.
constexpr ge_levelkit_line kKeyplaced = {"perou01dialogue", "hcv5k25b", "n00_pe03_dg_xp21", "n11_de01d"};
// Two lines said in turn at the first click on the door, not two versions of one line.
constexpr ge_levelkit_line kDoorlocked[] = {{"perou01dialogue", "19q9kf96", "n00_pe03_dg_xp11", "n11_de01g"},
                                         {"perou01dialogue", "6iyh5440", "n00_pe02_dg_xp18", "n11_de01g"}};
constexpr ge_levelkit_line kDoorwithkey[] = {{"perou01dialogue", "s2f7u9xa", "n00_pe03_dg_xp20", "n11_de01d"}, {"perou01dialogue", "4w5l6yoh", "n00_pe03_dg_xp20", "n11_de01d"}};
// Said once the door has opened: over the ruins with it open (n11_de01e).
constexpr ge_levelkit_line kBeforemaze = {"perou01dialogue", "a6sm4b92", "n00_pe02_dg_xp12", "n11_de01e"};
constexpr ge_levelkit_line kNotefar[] = {{"perou01dialogue", "168o6vjv", "n00_pe03_dg_xp16", "n11_de01g"},
                                         {"perou01dialogue", "168o6vjv", "n00_pe03_dg_xp16", "n11_de01d"}};
// Said over the ruins with the note read held up in view, the safe stones
// drawn on it.
constexpr ge_levelkit_line kNoteread[] = {{"perou01dialogue", "ak0bsg4m", "n00_pe02_dg_xp15", "n11_de01f"}, {"perou01dialogue", "274f74b1", "n00_pe03_dg_xp26", "n11_de01f"}};

constexpr ge_levelkit_mail kMails[] = {
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"702d6y4f", "hn7m9530", "8u8l93bj", "h89928k1", "k9g3ni3f"}},
    {"bitmaps/n00_pe04_vc_xp01.lmd", {"r4k70jcc", "0a72lpdq", "gsv19202", "066nicpz", "kc5zi7s9"}},
};

constexpr ge_levelkit_callline kOpeningcall[] = {
    {"578e671g", "bitmaps/n00_pe04_vc_xp04.lmd", {"0a72lpdq", "gsv19202", "066nicpz"}, 0},
    {"1ob8z60t", "bitmaps/n00_pe04_vc_xp04.lmd", {"0a72lpdq", "gsv19202", "066nicpz"}, 0},
};

// Played after the maze whether it was won or lost.
constexpr ge_levelkit_callline kClosingcall[] = {
    {"ijoot36q", "bitmaps/n00_pe02_vc_xp01.lmd", {"e897y53a", "b0an3kys", "94p01a5p"}, 2},
    {"359244v6", "bitmaps/n00_pe04_vc_xp03.lmd", {"0a72lpdq", "gsv19202", "066nicpz"}, 0},
    {"il41l911", "bitmaps/n00_pe04_vc_xp03.lmd", {"0a72lpdq", "gsv19202", "066nicpz"}, 0},
    {"q4l4v549", "bitmaps/n00_pe03_vc_xp04.lmd", {"616m451c", "doz7a280", "83tkoqj0"}, 5},
    {"od8va32t", "bitmaps/n00_pe05_vc_xp01.lmd", {"hn7m9530", "8u8l93bj", "h89928k1"}, 8},
    {"myel9y5h", "bitmaps/n00_pe05_vc_xp01.lmd", {"hn7m9530", "8u8l93bj", "h89928k1"}, 8},
};

// A story picture on screen 1 with its caption, held until a click.
void captioned(const char* picture, const char* key) {
  // The caption is drawn before the present step, so picture and text appear together.
  const ge_levelkit_step steps[] = {ge_levelkit_view(1, picture), ge_levelkit_lowcaption(key), ge_levelkit_present(),
                                    ge_levelkit_click()};
  ge_levelkit_cutscene(steps);
}

// A story picture on screen 1, held until a click.
void picture(const char* file) {
  const ge_levelkit_step steps[] = {ge_levelkit_view(1, file), ge_levelkit_present(), ge_levelkit_click()};
  ge_levelkit_cutscene(steps);
}

// The tiled floor sliding in over the open door, held, and out again.
constexpr ge_levelkit_step kFloorsteps[] = {
    ge_levelkit_view(1, "bitmaps/n11_bg002b.lmd"),
    ge_levelkit_slide("bitmaps/n11_vgs002.lmd", -1024, 128, 176, 128, 500, kSlidesound, 0),
    ge_levelkit_present(),
    ge_levelkit_wait(2000, 1),
    ge_levelkit_view(1, "bitmaps/n11_bg002b.lmd"),
    ge_levelkit_slide("bitmaps/n11_vgs002.lmd", 176, 128, 1024, 128, 500, kSlidesound, 0),
};

using level = ge_zerlan11perou;
constexpr auto kClick = GE_LEVELKIT_CLICK;

}  // namespace

// Returns when the level is over. The flags are cleared before setup, since the zone handlers read
// them to decide which step comes next.
ge_zerlan11perou::ge_zerlan11perou() {
  musicchannel = doortalked = amuletdone = keyplaced = doorinspected = noteread = 0;
  game = ge_game::getinstance();
  engine = ge_gameengine::getinstance();
  engine->resetexit();
  ge_game_callscene = 8;

  setup();
  intro();
  loop();
  teardown();
  ge_levelkit_setstory(23);
}

ge_zerlan11perou::~ge_zerlan11perou() {
  ge_gameengine* e = ge_gameengine::getinstance();
  e->unloadpage(kKeypage);
  e->unloadpage(kDoorpage);
  e->unloadpage(kOpenpage);
  e->unloadpage(kScene);
  // The maze game is a singleton that stays alive after opendoor has played it, so it is deleted
  // together with the level.
  ge_minigame_lab_inca::deleteinstance();
}

void ge_zerlan11perou::setup() {
  engine->pushlevel();
  ge_levelkit_closebar();
  ge_levelkit_render("perou01dialogue");
  page = engine->loadpage(kScene);
  engine->loadpage(kDoorpage);
  ge_cursor::getinstance()->setpage(page);
  for (const ge_levelkit_mail& mail : kMails) ge_levelkit_addmail(mail);
  musicchannel = ge_levelkit_music("sounds/n11_sab01.snd");
  ge_levelkit_ambience(kAmbience, 10000, 15000);
  ge_levelkit_redraw();
}

void ge_zerlan11perou::intro() {
  ge_cursor* cursor = ge_cursor::getinstance();
  // The lock covers the opening call, the typed title and the click that ends it, so no zone can
  // be used before the arrival line.
  cursor->setlock(1);
  ge_levelkit_call(1, kOpeningcall);
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n11_de01c.lmd");
  engine->present();
  if (ge_effect* effect = ge_effect::getinstance())
    effect->progressivetext("xf1zbs5d", 20, 20, 15, "sounds/n00_sf07.snd", ge_game::getsoundvolume(), 1);
  ge_levelkit_waitclick();
  cursor->setlock(0);
  ge_levelkit_say(kArrival);
}

void ge_zerlan11perou::loop() {
  // The door's zone n11_de01_zc03 has two rows: a click goes to ondoor, item 28 goes to onkey. The
  // loop is left through opendoor.
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::page, "n11_de01_zc01", kClick, nullptr, &level::onnote},
      {&level::page, "n11_de01_zc03", kClick, nullptr, &level::ondoor},
      {&level::page, "n11_de01_zc04a", kClick, nullptr, &level::onruins},
      {&level::page, "n11_de01_zc04b", kClick, nullptr, &level::onruins},
      {&level::page, "n11_de01_zc05", kClick, nullptr, &level::onkeeper},
      {&level::page, "n11_de01_zc06", kClick, nullptr, &level::onvillager},
      {&level::page, "n11_de01_zc03", kKey, nullptr, &level::onkey},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
  engine->resetexit();
}

void ge_zerlan11perou::teardown() {
  // Names all three overlay pages, because how many of them were loaded depends on how far the
  // player got.
  ge_levelkit_teardown({"perou01dialogue", kScene, {kKeypage, kDoorpage, kOpenpage}});
  page = nullptr;
}

// ---- The zones ----

void ge_zerlan11perou::onruins() {
  ge_levelkit_say(kRuins[keyplaced]);
  ge_levelkit_disable(page, {"n11_de01_zc04a", "n11_de01_zc04b"});
}

void ge_zerlan11perou::onvillager() {
  ge_levelkit_say(kVillager[keyplaced]);
  // Until the door has been seen, the keeper would say this same line, so he goes off too; ondoor
  // switches him on again. Once doortalked is set he has his own part to play and stays on.
  if (!doortalked) ge_levelkit_disable(page, {"n11_de01_zc05"});
  ge_levelkit_disable(page, {"n11_de01_zc06"});
}

// The keeper plays the amulet once the door was seen; before, he only
// says what the villager says.
void ge_zerlan11perou::onkeeper() {
  if (!doortalked) {
    ge_levelkit_say(kVillager[keyplaced]);
    ge_levelkit_disable(page, {"n11_de01_zc06"});
  } else {
    ge_levelkit_say(kKeeperasks);
    const int32_t uncovered = ge_minigame_n08_mg01_amulette_play(1);
    ge_levelkit_redraw();
    // Left unfinished: the keeper asks again at the next click.
    if (!uncovered) return;
    ge_levelkit_say(kKeepergives);
    amuletdone = 1;
    ge_levelkit_score(300);
    if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(kKey);
    // The door went off when it was found locked; it must be on again to accept the key.
    ge_levelkit_enable(page, {"n11_de01_zc03"});
    ge_levelkit_zonecursor(page, "n11_de01_zc03", "default");
  }
  ge_levelkit_disable(page, {"n11_de01_zc05"});
}

// Puts the key in the door. The item leaves the inventory, keyplaced moves the shared lines to
// their second version, and the door's cursor shows again that a click does something.
void ge_zerlan11perou::onkey() {
  ge_levelkit_say(kKeyplaced);
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->removeitem(kKey);
  ge_levelkit_closebar();
  keyplaced = 1;
  ge_levelkit_zonecursor(page, "n11_de01_zc03", "interaction");
  engine->loadpage(kKeypage);
}

// What a click does depends on the progress so far: locked at first, nothing while the key is
// still in the inventory, a look that points to the note once the key is set, and the opening once
// the note is read. The first and third cases switch the door off, and each hands over to the zone
// that leads on, the keeper and then the note.
void ge_zerlan11perou::ondoor() {
  if (!amuletdone) {
    ge_levelkit_say(kDoorlocked[0]);
    ge_levelkit_say(kDoorlocked[1]);
    doortalked = 1;
    ge_levelkit_disable(page, {"n11_de01_zc03"});
    ge_levelkit_enable(page, {"n11_de01_zc05"});
  } else if (!keyplaced) {
    // The key is not in the door yet.
  } else if (!noteread) {
    doorinspected = 1;
    ge_levelkit_chain(kDoorwithkey[0], kDoorwithkey[1]);
    ge_levelkit_disable(page, {"n11_de01_zc03"});
    // An earlier look from afar may have switched the note off, so it is switched on here,
    // together with doorinspected, which makes onnote show it close.
    ge_levelkit_enable(page, {"n11_de01_zc01"});
    ge_levelkit_zonecursor(page, "n11_de01_zc01", "zoom");
  } else {
    opendoor();
  }
}

void ge_zerlan11perou::onnote() {
  // Before the door has asked for it, the note gets a single remark and goes off. The close
  // reading further down leaves the zone on, so it can be repeated.
  if (!doorinspected) {
    ge_levelkit_say(kNotefar[keyplaced ? 1 : 0]);
    ge_levelkit_disable(page, {"n11_de01_zc01"});
    return;
  }
  ge_levelkit_say(kNoteread[0]);
  ge_levelkit_say(kNoteread[1]);
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  if (effect) {
    effect->zoomin(kNote, 920, 580, 110, 100, 50, 50, 250, "sounds/n00_sf08a.snd", volume, 0);
    effect->showzoompage(page, "pages/perou01background.pge", "pages/perou01notezoom.pge", nullptr, 0);
  }
  ge_levelkit_redraw();
  // Takes the same two positions as the zoom in, in reverse, so the note goes back to 920, 580.
  // The scene is redrawn first, so that it lies under the shrinking picture.
  if (effect) effect->zoomout(kNote, 110, 100, 920, 580, 50, 50, 250, "sounds/n00_sf08b.snd", volume, 0);
  noteread = 1;
  // The door was switched off by the look that led here; the next click on it finds noteread set
  // and calls opendoor.
  ge_levelkit_enable(page, {"n11_de01_zc03"});
}

// The door opens: the maze tried up to four times, scored by the failed
// runs (a win at the fourth run and four losses both give 100).
void ge_zerlan11perou::opendoor() {
  engine->unloadpage(kKeypage);
  engine->unloadpage(kDoorpage);
  engine->loadpage(kOpenpage);
  ge_levelkit_redraw();
  ge_levelkit_waitclick();
  beforemaze();
  ge_levelkit_redraw();
  ge_levelkit_say(kBeforemaze);
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->setlock(1);
  int32_t failed = 0;
  // failed counts the lost runs before the current one. A win at the second run leaves 1; three
  // losses bring it to 3, and a fourth finds 3 and ends the loop without counting further. So the
  // score is worked out from 0 to 3, and mazelost plays once at most.
  while (!engine->isquit()) {
    if (ge_minigame_n11_mg02_lab_inca_play() == GE_MINIGAME_WON) {
      mazewon();
      ge_levelkit_redraw();
      break;
    }
    if (failed == 3) {
      mazelost();
      ge_levelkit_redraw();
      break;
    }
    ++failed;
  }
  cursor->setlock(0);
  ge_levelkit_score(ge_levelkit_attemptpoints(failed, 2));
  closingcall();
  engine->exitloop();
}

// ---- Cut scenes ----

void ge_zerlan11perou::beforemaze() {
  ge_cursor::getinstance()->hide();
  ge_levelkit_closebar();
  picture("bitmaps/n11_bg001b.lmd");
  captioned("bitmaps/n11_bg002b.lmd", "fh8fn8ld");
  // The floor slides over n11_bg002b, the picture just shown with its caption, so the background
  // does not change as the slide begins.
  ge_levelkit_cutscene(kFloorsteps);
  captioned("bitmaps/n11_bg003b.lmd", "yfyfs1x7");
  closingrender();
}

void ge_zerlan11perou::mazewon() {
  ge_cursor::getinstance()->hide();
  ge_levelkit_closebar();
  captioned("bitmaps/n11_bg004b.lmd", "i39a6rpf");
  captioned("bitmaps/n11_bg005b.lmd", "ee50571r");
  captioned("bitmaps/n11_bg006b.lmd", "o4en5fcb");
  captioned("bitmaps/n11_bg012b.lmd", "58mzs6qy");
  closingrender();
}

void ge_zerlan11perou::mazelost() {
  ge_cursor::getinstance()->hide();
  ge_levelkit_closebar();
  if (ge_audio* audio = ge_audio::getinstance()) audio->play("sounds/n11_sf1.snd", 1, 0, 255, 256, 0);
  picture("bitmaps/n11_bg008b.lmd");
  captioned("bitmaps/n11_bg009b.lmd", "99a26yg9");
  captioned("bitmaps/n11_bg010b.lmd", "t3c5hv46");
  captioned("bitmaps/n11_bg012b.lmd", "2akz263a");
  closingrender();
}

// The scene drawn back into screen 0 under the next line.
void ge_zerlan11perou::closingrender() {
  engine->setscreen(0);
  // The dialogue page runs in a level of its own, popped at once. Screen 1 is then selected again,
  // as it is screen 0 that was drawn to.
  engine->pushlevel();
  engine->runpage("pages/perou01dialogue.pge");
  engine->poplevel();
  engine->setscreen(1);
  ge_cursor::getinstance()->show();
}

void ge_zerlan11perou::closingcall() {
  // The music stops here, before the call, and not in teardown.
  ge_levelkit_stop(musicchannel);
  ge_levelkit_call(1, kClosingcall);
}

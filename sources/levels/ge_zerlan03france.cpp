/*
 * Plays a two-room chapter from start to end inside the constructor of ge_zerlan03france. The
 * first room runs a click loop over a zone table, and its door handler runs the hall as a second
 * loop nested in that one, with the room unloaded meanwhile. Progress lives in the flags set by
 * the constructor. Because pages are reloaded on each change of place, the setup methods rebuild
 * the active zones from those flags. The required order is question, fingerprint game, hall and
 * curator, statuette taken, statuette handed over in the first room, then a second hall visit that
 * plays the ending.
 */
#include "ge_zerlan03france.hpp"

#include <initializer_list>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"
#include "ge_page.hpp"
#include "ge_question.hpp"

namespace {

// The destructor unloads the room by this path, so it must stay equal to the page path written in
// kRoom1scene.
constexpr const char* kRoom1 = "pages/france01.pge";
// hallsetup loads this path, while hallteardown goes through kHallscene; both must name the same
// page.
constexpr const char* kHall = "pages/france02.pge";
constexpr const char* kCurator = "pages/france02conservateur.pge";
constexpr const char* kStatuette = "pages/france02statuette.pge";
constexpr const char* kMusic = "sounds/n00_sab02.snd";
constexpr const char* kGrow = "sounds/n00_sf08a.snd";
constexpr const char* kShrink = "sounds/n00_sf08b.snd";
constexpr const char* kSlide = "sounds/n00_sf05.snd";

// n03_sal09 fills four of the five entries, so an even pick among them would favour it four to one
// over n03_sal03.
constexpr const char* kAmbience[] = {"sounds/n03_sal03.snd", "sounds/n03_sal09.snd", "sounds/n03_sal09.snd",
                                     "sounds/n03_sal09.snd", "sounds/n03_sal09.snd"};

constexpr ge_levelkit_scene kRoom1scene = {"france01dialogue", "pages/france01.pge", {}};

// Serves hallteardown. hallsetup does not use it, because whether the curator and statuette pages
// are loaded depends on the flags.
constexpr ge_levelkit_scene kHallscene = {"france02dialogue", "pages/france02.pge", {kCurator, kStatuette}};

// ---- Lines ----

constexpr ge_levelkit_line kOpening[] = {{"france01dialogue", "0ci9k1w6", "n03_pe10_dg_xp01", "n03_de01c"},
                                         {"france01dialogue", "246dkd3q", "n00_pe03_dg_xp06", "n03_de01d"}};
// In the first room's lines the last field follows the portrait: n03_pe10 goes with n03_de01c,
// n00_pe02 and n00_pe03 go with n03_de01d. Keep the pairs together when adding a line.
constexpr ge_levelkit_line kBookcase = {"france01dialogue", "u4s2z538", "n00_pe02_dg_xp23", "n03_de01d"};
constexpr ge_levelkit_line kPainting = {"france01dialogue", "29e2w654", "n03_pe10_dg_xp01", "n03_de01c"};
constexpr ge_levelkit_line kShelf = {"france01dialogue", "bfxhr4b8", "n03_pe10_dg_xp01", "n03_de01c"};
constexpr ge_levelkit_line kWindow = {"france01dialogue", "e4b0w4sc", "n00_pe03_dg_xp30", "n03_de01d"};
constexpr ge_levelkit_line kDoorclosed = {"france01dialogue", "06m48fa0", "n00_pe02_dg_xp23", "n03_de01d"};

constexpr ge_levelkit_line kQuestionasked = {"france01dialogue", "6j57q9w9", "n03_pe10_dg_xp01", "n03_de01c"};
// Both lines follow answer 0, which does not open the spot, so the question comes back after them.
constexpr ge_levelkit_line kFirstanswer[] = {{"france01dialogue", "6442kw8a", "n03_pe10_dg_xp01", "n03_de01c"},
                                             {"france01dialogue", "vs5gawa5", "n03_pe10_dg_xp01", "n03_de01c"}};
constexpr ge_levelkit_line kSecondanswer[] = {{"france01dialogue", "dn7oi31n", "n03_pe10_dg_xp01", "n03_de01c"},
                                              {"france01dialogue", "1r8ytgze", "n00_pe02_dg_xp21", "n03_de01d"}};
constexpr ge_levelkit_line kSpotchain[] = {{"france01dialogue", "ey8235yw", "n00_pe03_dg_xp29", "n03_de01d"},
                                           {"france01dialogue", "56r3wu7j", "n00_pe03_dg_xp29", "n03_de01d"}};
constexpr ge_levelkit_line kSpotopened = {"france01dialogue", "48j88ff9", "n00_pe02_dg_xp22", "n03_de01d"};

constexpr ge_levelkit_line kBeforeprints[] = {{"france01dialogue", "l856ie2h", "n00_pe03_dg_xp08", "n03_de01d"},
                                              {"france01dialogue", "54372473", "n03_pe10_dg_xp01", "n03_de01c"}};
constexpr ge_levelkit_line kPrintsanswers[] = {{"france01dialogue", "b43vnpmb", "n00_pe03_dg_xp05", "n03_de01d"},
                                               {"france01dialogue", "o775172i", "n00_pe03_dg_xp07", "n03_de01d"}};

// The guard's line over the hall as it is: the curator gone and the
// statuette taken (n03_de02d), the curator gone and the statuette still in
// its showcase (n03_de02f), or the curator still waiting (n03_de02e).
constexpr ge_levelkit_line kGuard[] = {{"france02dialogue", "8r764979", "n00_pe02_dg_xp30", "n03_de02d"},
                                       {"france02dialogue", "8r764979", "n00_pe02_dg_xp30", "n03_de02f"},
                                       {"france02dialogue", "8r764979", "n00_pe02_dg_xp30", "n03_de02e"}};
// The curator speaks over the hall with him in it, by the entrance
// (n03_de02e).
constexpr ge_levelkit_line kCuratorwelcome[] = {{"france02dialogue", "q7e61flt", "n03_pe10_dg_xp01", "n03_de02e"},
                                                {"france02dialogue", "y44pl0h6", "n03_pe10_dg_xp01", "n03_de02e"}};
// Said for result 2 of the curator's question, and kCuratorthird for result 3; after either, the
// question is asked again.
constexpr ge_levelkit_line kCuratorsecond = {"france02dialogue", "4xs03x5b", "n03_pe10_dg_xp01", "n03_de02e"};
constexpr ge_levelkit_line kCuratorthird = {"france02dialogue", "71y525zn", "n03_pe10_dg_xp01", "n03_de02e"};
// All three play after the taking, hence the picture n03_de02d with the statuette gone.
constexpr ge_levelkit_line kStatuettetaken[] = {{"france02dialogue", "42oz1u58", "n00_pe03_dg_xp34", "n03_de02d"},
                                                {"france02dialogue", "2cn71549", "n00_pe02_dg_xp31", "n03_de02d"},
                                                {"france02dialogue", "2u4is2jr", "n00_pe03_dg_xp05", "n03_de02d"}};
// The greeting: first and later, while the curator waits and after.
constexpr ge_levelkit_line kGreetingwaiting[] = {{"france02dialogue", "29ml3m23", "n03_pe10_dg_xp01", "n03_de02e"},
                                                 {"france02dialogue", "z95930we", "n03_pe10_dg_xp01", "n03_de02e"}};
// Once the curator is gone: over the statuette in its showcase, or taken.
constexpr ge_levelkit_line kGreetingafter[] = {{"france02dialogue", "y1q2t84f", "n00_pe02_dg_xp29", "n03_de02f"},
                                               {"france02dialogue", "z8n27cd3", "n00_pe03_dg_xp35", "n03_de02f"}};
// Same texts and portraits as kGreetingafter; the background alone differs, so a change of text
// belongs in both tables.
constexpr ge_levelkit_line kGreetingtaken[] = {{"france02dialogue", "y1q2t84f", "n00_pe02_dg_xp29", "n03_de02d"},
                                               {"france02dialogue", "z8n27cd3", "n00_pe03_dg_xp35", "n03_de02d"}};

// ---- Mails ----

constexpr ge_levelkit_mail kMails[] = {
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"2tta22h8", "hn7m9530", "8u8l93bj", "h89928k1", "ua5ee42k"}},
    {"bitmaps/n00_pe04_vc_xp01.lmd", {"i2yrd9u4", "0a72lpdq", "gsv19202", "066nicpz", "h4k6im25"}},
    {"bitmaps/n00_pe04_vc_xp01.lmd", {"9yj9x61k", "0a72lpdq", "gsv19202", "066nicpz", "o3u65k8k"}},
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"5s4d4e08", "hn7m9530", "8u8l93bj", "h89928k1", "41x0v9w2"}},
    {"bitmaps/n00_pe04_vc_xp01.lmd", {"b16n110q", "0a72lpdq", "gsv19202", "066nicpz", "3f33yj6i"}},
};

// ---- The closing call ----

constexpr ge_levelkit_callline kCall[] = {
    {"ha6831h3", "bitmaps/n00_pe03_vc_xp01.lmd", {"616m451c", "doz7a280", "83tkoqj0"}, 6},
    {"101f6d63", "bitmaps/n00_pe04_vc_xp01.lmd", {"0a72lpdq", "gsv19202", "066nicpz"}, 0},
    {"vcjp7wh8", "bitmaps/n00_pe03_vc_xp02.lmd", {"616m451c", "doz7a280", "83tkoqj0"}, 6},
    {"3y5g51u9", "bitmaps/n00_pe03_vc_xp02.lmd", {"616m451c", "doz7a280", "83tkoqj0"}, 6},
    {"7k7z1jc6", "bitmaps/n00_pe04_vc_xp03.lmd", {"0a72lpdq", "gsv19202", "066nicpz"}, 0},
};

// ---- Story pictures ----

constexpr const char* kBg001a = "bitmaps/n03_bg001a.lmd";
constexpr const char* kBg002b = "bitmaps/n03_bg002b.lmd";
constexpr const char* kBg003b = "bitmaps/n03_bg003b.lmd";
constexpr const char* kBg005b = "bitmaps/n03_bg005b.lmd";
constexpr const char* kBg008b = "bitmaps/n03_bg008b.lmd";
// The curator turning the statuette in his hands; then holding out his
// key, the statuette set down on his desk.
constexpr const char* kBg011b = "bitmaps/n03_bg011b.lmd";
constexpr const char* kBg011c = "bitmaps/n03_bg011c.lmd";
constexpr const char* kBg013b = "bitmaps/n03_bg013b.lmd";
constexpr const char* kBg015a = "bitmaps/n03_bg015a.lmd";
// The hall with its statuette, the visitors gone.
constexpr const char* kHallclosed = "bitmaps/n03_de02f.lmd";
// This picture and the next are moved over the others. After a slide, afterprints draws each again
// at the slide's end point, so those coordinates must agree.
constexpr const char* kVgs004a = "bitmaps/n03_vgs004a.lmd";
constexpr const char* kVgs007a = "bitmaps/n03_vgs007a.lmd";

// A caption on the bottom line, a little higher.
constexpr ge_levelkit_step highcaption(const char* key) { return ge_levelkit_caption(key, 10, 400, 20); }
// Moves a picture from (x0, y0) to (x1, y1) in ms milliseconds, with the slide sound filled in for
// the callers.
constexpr ge_levelkit_step slide(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ms) {
  return ge_levelkit_slide(file, x0, y0, x1, y1, ms, kSlide, 0);
}

// The array behind the list lives until the end of the calling statement. The steps are therefore
// valid during the call and must not be kept for later.
void cut(std::initializer_list<ge_levelkit_step> steps) {
  ge_levelkit_cutscene(steps.begin(), static_cast<int32_t>(steps.size()));
}

using level = ge_zerlan03france;
// In the zone tables this value marks a plain click; the same field holds 5 where the inventory
// item 5 is expected instead.
constexpr auto kClick = GE_LEVELKIT_CLICK;

}  // namespace

// Returns when the level is over, since both rooms are played from here. The flags must be set
// before room1setup, which reads them to choose zones and mail.
ge_zerlan03france::ge_zerlan03france() {
  game = ge_game::getinstance();
  engine = ge_gameengine::getinstance();
  // An exit request still standing from earlier play could end the first loop at once.
  engine->resetexit();
  statuetteshown = curatorwaiting = 1;
  spotopen = printstaken = statuettegiven = statuettetaken = curatorgreeted = levelfinished = 0;
  startmusic();

  room1setup();
  room1loop();
  room1teardown();
  // A player who quits does not get the story advanced.
  if (!engine->isquit()) ge_levelkit_setstory(6);
}

// Unloads by path, without relying on the room1 and hall pointers, which the teardown methods have
// set to null.
ge_zerlan03france::~ge_zerlan03france() {
  ge_gameengine* e = ge_gameengine::getinstance();
  e->unloadpage(kRoom1);
  e->unloadpage(kCurator);
  e->unloadpage(kStatuette);
  ge_levelkit_stop(music);
}

// Runs at the start and again after the fingerprint game. It overwrites the music handle, so a
// playing track has to be stopped first, as onspot does; otherwise its handle is lost.
void ge_zerlan03france::startmusic() {
  music = ge_levelkit_music(kMusic);
  ge_levelkit_ambience(kAmbience, 12000, 18000);
}

// ---- The first room ----

void ge_zerlan03france::room1setup() {
  // Runs at the start and after each hall visit. The page comes fresh from its file, so zones
  // switched off by earlier clicks are back and must be set again from the flags.
  room1 = ge_levelkit_setup(kRoom1scene);
  // The spot stays off until oncharacter gets the answer that opens it; after a hall visit its
  // game has already been played.
  ge_levelkit_disable(room1, {"n03_de01_zc08"});
  if (!statuettetaken) {
    // This holds at the first setup alone, because the door leads to the hall only once the
    // fingerprints are taken.
    if (!printstaken) ge_levelkit_addmail(kMails[0]);
  } else {
    // With the statuette in hand, the character's two zones are what remains to act on. The door
    // stays off until onhandover turns it on again.
    ge_levelkit_disable(
        room1, {"n03_de01_zc01", "n03_de01_zc02", "n03_de01_zc03", "n03_de01_zc04", "n03_de01_zc05", "n03_de01_zc07"});
    ge_levelkit_exitnamed(room1, "porte_de01", 4, "n03_de01_zc07");
    ge_levelkit_zonecursor(room1, "n03_de01_zc09", "default");
    ge_levelkit_zonecursor(room1, "n03_de01_zc09b", "default");
  }
  ge_levelkit_redraw();
}

void ge_zerlan03france::room1teardown() {
  ge_levelkit_teardown(kRoom1scene);
  // The zone table reaches the page through this member, so a null here marks the room as unloaded
  // until room1setup stores the new page.
  room1 = nullptr;
}

// Shows the title, waits for a click, speaks the two opening lines and then runs the room until
// ondoor asks for the exit or the player quits.
void ge_zerlan03france::room1loop() {
  ge_cursor* cursor = ge_cursor::getinstance();
  // The cursor is locked for the title and released after the click that dismisses it.
  cursor->setlock(1);
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n03_de01c.lmd");
  engine->present();
  // Without the effect object the title text is skipped, but the click is still awaited.
  if (ge_effect* effect = ge_effect::getinstance())
    effect->progressivetext("8j0sa88d", 10, 10, 10, "sounds/n00_sf07.snd", ge_game::getsoundvolume(), 1);
  ge_levelkit_waitclick();
  cursor->setlock(0);
  ge_levelkit_say(kOpening[0]);
  ge_levelkit_say(kOpening[1]);

  // The rows store a pointer to the member room1, not the page itself, so the table stays right
  // when visithall replaces the page in the middle of the loop. The rows for item 5 stand before
  // the click rows of the same zones.
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::room1, "n03_de01_zc09", 5, nullptr, &level::onhandover},
      {&level::room1, "n03_de01_zc09b", 5, nullptr, &level::onhandover},
      {&level::room1, "n03_de01_zc09", kClick, nullptr, &level::oncharacter},
      {&level::room1, "n03_de01_zc09b", kClick, nullptr, &level::oncharacter},
      {&level::room1, "n03_de01_zc01", kClick, nullptr, &level::onbookcase},
      {&level::room1, "n03_de01_zc07", kClick, nullptr, &level::ondoor},
      {&level::room1, "n03_de01_zc02", kClick, nullptr, &level::onpainting},
      {&level::room1, "n03_de01_zc04", kClick, nullptr, &level::onshelf4},
      {&level::room1, "n03_de01_zc05", kClick, nullptr, &level::onwindow},
      {&level::room1, "n03_de01_zc08", kClick, nullptr, &level::onspot},
      {&level::room1, "n03_de01_zc03", kClick, nullptr, &level::onshelf3},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
  // Clears the request made by ondoor, so that it does not reach a later loop.
  engine->resetexit();
}

// Reached with item 5 on the character. It takes the item away and reopens the door, which gives
// access to the second hall visit and the ending.
void ge_zerlan03france::onhandover() {
  // Lets the scene play once, and not before the statuette has been taken.
  if (!statuettetaken || statuettegiven) return;
  athandover();
  statuettegiven = 1;
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->removeitem(5);
  ge_levelkit_enable(room1, {"n03_de01_zc07"});
  ge_levelkit_disable(room1, {"n03_de01_zc09", "n03_de01_zc09b"});
  ge_levelkit_closebar();
}

void ge_zerlan03france::onbookcase() {
  if (!statuettetaken) ge_levelkit_say(kBookcase);
  // Turned off after one click, so the line is not repeated; the same pattern serves the painting,
  // shelf and window.
  ge_levelkit_disable(room1, {"n03_de01_zc01"});
}

void ge_zerlan03france::onpainting() {
  if (!statuettetaken) ge_levelkit_say(kPainting);
  ge_levelkit_disable(room1, {"n03_de01_zc02"});
}

// Two zones of the same shelf: the line once each, the clicked zone off.
void ge_zerlan03france::onshelf3() { shelf("n03_de01_zc03"); }
void ge_zerlan03france::onshelf4() { shelf("n03_de01_zc04"); }

void ge_zerlan03france::shelf(const char* zone) {
  if (!statuettetaken) ge_levelkit_say(kShelf);
  ge_levelkit_disable(room1, {zone});
}

void ge_zerlan03france::onwindow() {
  if (!statuettetaken) ge_levelkit_say(kWindow);
  ge_levelkit_disable(room1, {"n03_de01_zc05"});
}

// The character's question: the second answer opens the spot.
void ge_zerlan03france::oncharacter() {
  // Returning before the last statement matters: a plain click would otherwise switch off the two
  // zones that must still receive the statuette.
  if (statuettetaken) return;
  ge_levelkit_say(kQuestionasked);
  ge_question::newquestion();
  // Answer 0 plays its lines and asks again, answer 1 sets spotopen and ends the loop, and other
  // results simply ask again. Quitting also ends it, with the spot still closed.
  while (!engine->isquit() && !spotopen) {
    const int32_t answer = game->askquestion("n03_de01b", "n00_fg_fe17a", "7efghau9", "moi5vpv4", "");
    if (answer == 0) {
      ge_levelkit_say(kFirstanswer[0]);
      ge_levelkit_redraw();
      ge_levelkit_say(kFirstanswer[1]);
    } else if (answer == 1) {
      engine->setscreen(1);
      ge_levelkit_redraw();
      ge_levelkit_say(kSecondanswer[0]);
      ge_levelkit_say(kSecondanswer[1]);
      ge_levelkit_chain(kSpotchain[0], kSpotchain[1]);
      ge_levelkit_redraw();
      ge_levelkit_say(kSpotopened);
      spotopen = 1;
      ge_levelkit_enable(room1, {"n03_de01_zc08"});
      ge_levelkit_zonecursor(room1, "n03_de01_zc08", "zoom");
      ge_levelkit_addmail(kMails[1]);
    }
  }
  // The question is done. The zones return when room1setup reloads the page after the hall, this
  // time for the handover.
  ge_levelkit_disable(room1, {"n03_de01_zc09", "n03_de01_zc09b"});
}

// The spot: the fingerprint game, 300 points whatever its result, the
// story, and the door opened.
void ge_zerlan03france::onspot() {
  if (spotopen && !printstaken) {
    ge_levelkit_say(kBeforeprints[0]);
    ge_levelkit_redraw();
    ge_levelkit_say(kBeforeprints[1]);
    ge_question::newquestion();
    const int32_t answer = game->askquestion("n03_de01b", "n00_fg_fe18a", "7hqcecm6", "w8m1s74g", "");
    // The answer changes the reply only; the fingerprint game follows in either case.
    if (answer == 0)
      ge_levelkit_say(kPrintsanswers[0]);
    else if (answer == 1)
      ge_levelkit_say(kPrintsanswers[1]);

    // The playlist and music are silenced before the game, and startmusic then stores a new handle
    // for the destructor to stop.
    ge_audio::getinstance()->clearplaylist();
    ge_levelkit_stop(music);
    game->playempreintes();
    startmusic();
    ge_levelkit_score(300);
    afterprints();
    printstaken = 1;
    // An earlier click may have disabled the door in ondoor while it was closed, so it has to be
    // enabled here.
    ge_levelkit_enable(room1, {"n03_de01_zc07"});
    ge_levelkit_exitnamed(room1, "porte", 4, "n03_de01_zc07");
  }
  ge_levelkit_disable(room1, {"n03_de01_zc08"});
}

// Has three outcomes: before the prints a line is spoken and the zone goes off; after them comes
// the first hall visit between its mails; once the statuette is handed over comes the second
// visit. With the statuette taken but not yet given, nothing happens.
void ge_zerlan03france::ondoor() {
  if (!statuettetaken && !printstaken) {
    ge_levelkit_say(kDoorclosed);
    ge_levelkit_disable(room1, {"n03_de01_zc07"});
  } else if (!statuettetaken) {
    ge_levelkit_addmail(kMails[2]);
    ge_levelkit_addmail(kMails[3]);
    visithall();
    ge_levelkit_addmail(kMails[4]);
    ge_levelkit_redraw();
  } else if (statuettegiven) {
    visithall();
    // hallloop has cleared the exit request that ended the hall, so a new one is needed to end the
    // first room's loop as well.
    if (levelfinished) engine->exitloop();
  }
}

// The hall, played from the door: the room unloaded meanwhile and set up
// again from its page file afterwards.
void ge_zerlan03france::visithall() {
  // Runs inside a handler of the first room's loop. Every path must end with room1setup, because
  // that loop goes on with the room1 pointer afterwards.
  room1teardown();
  hallsetup();
  hallloop();
  hallteardown();
  room1setup();
}

// ---- The hall ----

void ge_zerlan03france::hallsetup() {
  // Builds the hall from the flags. On the first visit the curator and statuette pages are both
  // loaded; on the second neither is, and the visitors' zones are off, leaving the statuette's
  // place to start the ending.
  engine->pushlevel();
  ge_levelkit_closebar();
  ge_levelkit_render("france02dialogue");
  hall = engine->loadpage(kHall);
  if (curatorwaiting)
    engine->loadpage(kCurator);
  else
    ge_levelkit_disable(hall, {"n03_de02_zc07", "n03_de02_zc04", "n03_de02_zc02", "n03_de02_zc02b", "n03_de02_zc02c",
                               "n03_de02_zc05", "n03_de02_zc01"});
  if (statuetteshown) engine->loadpage(kStatuette);
  ge_cursor::getinstance()->setpage(hall);
  ge_levelkit_redraw();
  // The exit starts off on each visit. onstatuette enables it when the statuette is taken, so the
  // second visit ends through the closing story.
  ge_levelkit_disable(hall, {"n03_de02_zc03"});
  ge_levelkit_exitnamed(hall, "porte_de02", 0, "n03_de02_zc03");
}

void ge_zerlan03france::hallloop() {
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::hall, "n03_de02_zc03", kClick, nullptr, &level::onhallexit},
      {&level::hall, "n03_de02_zc07", kClick, nullptr, &level::oncurator},
      {&level::hall, "n03_de02_zc05", kClick, nullptr, &level::onguard},
      {&level::hall, "n03_de02_zc08", kClick, nullptr, &level::onstatuette},
      {&level::hall, "n03_de02_zc01", kClick, nullptr, &level::ongreet1},
      {&level::hall, "n03_de02_zc02", kClick, nullptr, &level::ongreet2},
      {&level::hall, "n03_de02_zc02b", kClick, nullptr, &level::ongreet2b},
      {&level::hall, "n03_de02_zc02c", kClick, nullptr, &level::ongreet2c},
      {&level::hall, "n03_de02_zc04", kClick, nullptr, &level::ongreet4},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
  // Without this the exit from the hall would also end the first room's loop, which is still
  // running around this one.
  engine->resetexit();
}

void ge_zerlan03france::hallteardown() {
  ge_levelkit_teardown(kHallscene);
  hall = nullptr;
}

void ge_zerlan03france::onhallexit() {
  if (statuettetaken) engine->exitloop();
}

void ge_zerlan03france::onguard() {
  // With the curator gone and the statuette in place the index is 1; after the taking, in the same
  // visit, it is 0. While the curator waits it is 2, whatever the statuette's state.
  ge_levelkit_say(kGuard[curatorwaiting ? 2 : statuettetaken ? 0 : 1]);
  ge_levelkit_disable(hall, {"n03_de02_zc05"});
}

// The curator's question: the first answer welcomes the player and opens
// the hall, the second closes the question without effect.
void ge_zerlan03france::oncurator() {
  if (!curatorwaiting) return;
  ge_question::newquestion();
  // Results 0 and 1 close the question. After 1 the curator still waits and his zone stays on, so
  // he can be asked again.
  bool closed = false;
  while (!engine->isquit() && !closed) {
    switch (game->askquestion2("n03_de02b2", "n00_fg_fe17a", "7v8g0i64", "l77kp774", "", "n00_fg_fe18a", "1ax7zh58",
                               "87f84554", "")) {
      case 0:
        ge_levelkit_say(kCuratorwelcome[0]);
        // The question offers a single reply, so its result is not used.
        game->askquestion("n03_de02b2", "n00_fg_fe17a", "k0t8n5o5", "", "");
        ge_levelkit_say(kCuratorwelcome[1]);
        closed = true;
        // Clearing curatorgreeted too makes the next greeting start from the first line of the new
        // set, even if visitors were greeted while the curator waited.
        curatorwaiting = curatorgreeted = 0;
        engine->unloadpage(kCurator);
        ge_levelkit_disable(hall, {"n03_de02_zc07"});
        // Also brings back the zones that earlier greetings or the guard's line had switched off.
        ge_levelkit_enable(hall, {"n03_de02_zc04", "n03_de02_zc02", "n03_de02_zc02b", "n03_de02_zc02c", "n03_de02_zc05",
                                  "n03_de02_zc01"});
        break;
      case 1:
        closed = true;
        break;
      case 2:
        ge_levelkit_say(kCuratorsecond);
        break;
      case 3:
        ge_levelkit_say(kCuratorthird);
        break;
      default:
        break;
    }
  }
}

// One zone with three uses, chosen by the flags: take the statuette once the curator is gone, play
// the ending once it has been handed over, or give a greeting while the curator still waits.
void ge_zerlan03france::onstatuette() {
  if (!curatorwaiting && !statuettetaken) {
    ge_effect* effect = ge_effect::getinstance();
    const int32_t volume = ge_game::getsoundvolume();
    ge_levelkit_redraw();
    effect->slidealpha("bitmaps/n03_de02_pp02a.lmd", 512, 384, 500, kGrow, volume);
    // Result 1 takes the statuette. Any other result shrinks the close-up back and leaves the
    // flags alone, so the player can click again.
    if (game->showchoicepage("clic", "france02vgnstatuettea") == 1) {
      ge_levelkit_redraw();
      effect->slidealphashrink("bitmaps/n03_de02_pp02b.lmd", 512, 384, 500, kShrink, volume);
      engine->unloadpage(kStatuette);
      statuettetaken = 1;
      // Keeps the second hallsetup from loading the statuette page again.
      statuetteshown = 0;
      // The way out opens here, so the player cannot leave the hall without the statuette.
      ge_levelkit_enable(hall, {"n03_de02_zc03"});
      ge_levelkit_disable(hall, {"n03_de02_zc08"});
      if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(5);
      ge_levelkit_say(kStatuettetaken[0]);
      ge_levelkit_say(kStatuettetaken[1]);
      ge_levelkit_redraw();
      ge_levelkit_say(kStatuettetaken[2]);
    } else {
      ge_levelkit_redraw();
      effect->slidealphashrink("bitmaps/n03_de02_pp02a.lmd", 512, 384, 500, kShrink, volume);
    }
  } else if (statuettegiven && statuettetaken) {
    ending();
    ge_levelkit_closebar();
    ge_levelkit_call(1, kCall);
    // Read by ondoor after the hall is torn down; it tells a finished level from a mere return to
    // the first room.
    levelfinished = 1;
    engine->exitloop();
  } else if (curatorwaiting && !statuettetaken) {
    greeting();
  }
}

// The zones of the hall's visitors and displays: the greeting, then the
// clicked zone off.
void ge_zerlan03france::ongreet1() { greetingzone("n03_de02_zc01"); }
void ge_zerlan03france::ongreet2() { greetingzone("n03_de02_zc02"); }
void ge_zerlan03france::ongreet2b() { greetingzone("n03_de02_zc02b"); }
void ge_zerlan03france::ongreet2c() { greetingzone("n03_de02_zc02c"); }
void ge_zerlan03france::ongreet4() { greetingzone("n03_de02_zc04"); }

// The greeting flag is shared by all five zones. Clicked in turn while the curator waits, the
// first plays 29ml3m23 and the other four z95930we.
void ge_zerlan03france::greetingzone(const char* zone) {
  greeting();
  ge_levelkit_disable(hall, {zone});
}

// Picks the set by the hall's state and the line by curatorgreeted. The flag is not reset when the
// statuette is taken, so a player who was greeted just before hears the second line of
// kGreetingtaken.
void ge_zerlan03france::greeting() {
  const ge_levelkit_line* lines = curatorwaiting ? kGreetingwaiting : statuettetaken ? kGreetingtaken : kGreetingafter;
  ge_levelkit_say(lines[curatorgreeted ? 1 : 0]);
  curatorgreeted = 1;
}

// ---- The story sequences ----

// After the fingerprint game.
void ge_zerlan03france::afterprints() {
  // Tells the story in three runs of steps, split where something other than a step is needed: a
  // change of screen, then the shrinking picture.
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  cursor->hide();
  ge_levelkit_closebar();
  ge_audio::getinstance()->play("sounds/n11_sal02.snd", 2, 0, 255, 256, 0);
  cut({
      ge_levelkit_view(0, kBg001a),
      ge_levelkit_view(1, kBg002b),
      ge_levelkit_present(),
      ge_levelkit_lowcaption("52il8w0j"),
      ge_levelkit_click(),
      ge_levelkit_view(0, kBg001a),
      ge_levelkit_display(1),
      ge_levelkit_view(1, kBg003b),
      ge_levelkit_lowcaption("g65lg6vz"),
      ge_levelkit_click(),
      ge_levelkit_view(1, kBg005b),
      highcaption("n1qcp3x1"),
      ge_levelkit_click(),
      ge_levelkit_display(0),
  });
  engine->setscreen(0);
  cut({
      slide(kVgs004a, 0, 1024, 0, 0, 250),
      ge_levelkit_wait(2000, 1),
      ge_levelkit_display(1),
      ge_levelkit_view(1, kBg005b),
      highcaption("2j4a2ws7"),
      ge_levelkit_click(),
      ge_levelkit_display(0),
      ge_levelkit_flat(0, kVgs004a, 0, 0),
      ge_levelkit_wait(1000, 1),
      ge_levelkit_view(0, "bitmaps/n03_bg006a.lmd"),
  });
  // This is a direct call and not a step of a cut scene, so it checks for a missing effect object
  // and for quitting by itself.
  if (effect && !engine->isquit())
    effect->slidealphashrink(kVgs004a, 512, 384, 250, kShrink, ge_game::getsoundvolume());
  cut({
      ge_levelkit_wait(2000, 1),
      ge_levelkit_display(1),
      ge_levelkit_view(0, kBg001a),
      ge_levelkit_view(1, kBg008b),
      ge_levelkit_lowcaption("43r56664"),
      ge_levelkit_click(),
      ge_levelkit_display(0),
      ge_levelkit_view(0, kBg001a),
      slide(kVgs007a, 68, -600, 68, 160, 250),
      ge_levelkit_wait(2000, 1),
      ge_levelkit_display(1),
      ge_levelkit_view(1, kBg002b),
      ge_levelkit_lowcaption("7zvke798"),
      ge_levelkit_click(),
      ge_levelkit_view(0, kBg001a),
      ge_levelkit_display(0),
      ge_levelkit_flat(0, kVgs007a, 68, 160),
      slide("bitmaps/n03_vgs008a.lmd", 270, 768, 270, 21, 500),
      ge_levelkit_present(),
      ge_levelkit_wait(2000, 1),
      ge_levelkit_display(1),
      ge_levelkit_view(1, kBg003b),
      ge_levelkit_lowcaption("88re0t3q"),
      ge_levelkit_click(),
      ge_levelkit_view(1, kHallclosed),
      ge_levelkit_lowcaption("i1123h2u"),
      ge_levelkit_click(),
      ge_levelkit_display(1),
      ge_levelkit_view(1, kBg008b),
      ge_levelkit_lowcaption("l39k6o97"),
      ge_levelkit_view(0, kBg001a),
      slide(kVgs007a, 68, 160, 68, -600, 250),
      ge_levelkit_click(),
  });
  engine->setscreen(0);
  // The page runs on a level of its own, and the push and pop must stay paired. Screen 1 is
  // selected again before the cursor returns to the room.
  engine->pushlevel();
  engine->runpage("pages/france01dialogue.pge");
  engine->poplevel();
  engine->setscreen(1);
  cursor->show();
}

// The statuette handed over.
void ge_zerlan03france::athandover() {
  // The caller changes the flags and the inventory after this returns; the scene itself touches
  // only the cursor, the bar and the pictures.
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->hide();
  ge_levelkit_closebar();
  cut({
      ge_levelkit_view(1, kBg011b),
      ge_levelkit_present(),
      ge_levelkit_lowcaption("i2g12z00"),
      ge_levelkit_click(),
      ge_levelkit_view(1, kBg013b),
      ge_levelkit_present(),
      highcaption("s1uoa03h"),
      ge_levelkit_click(),
      ge_levelkit_view(1, kBg013b),
      ge_levelkit_present(),
      highcaption("4raeme6f"),
      ge_levelkit_click(),
      ge_levelkit_view(1, kBg011c),
      ge_levelkit_present(),
      ge_levelkit_lowcaption("dg001464"),
      ge_levelkit_click(),
  });
  // Puts the room's dialogue page back in place of the story pictures before play resumes.
  ge_levelkit_render("france01dialogue");
  cursor->show();
}

// The end of the chapter, item 6 given on the way.
void ge_zerlan03france::ending() {
  // Played from onstatuette on the second visit, before the closing call. The cursor stays hidden
  // until the last page has run.
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->hide();
  ge_levelkit_closebar();
  cut({
      ge_levelkit_view(0, kBg015a),
      ge_levelkit_view(1, "bitmaps/n03_bg016b.lmd"),
      ge_levelkit_lowcaption("3d14ut0d"),
      ge_levelkit_present(),
      ge_levelkit_click(),
      ge_levelkit_view(1, kBg015a),
      slide("bitmaps/n03_vgs017a.lmd", -896, 200, 64, 200, 300),
      ge_levelkit_click(),
      // The plinth's drawer out on the medal, then the medal held up.
      ge_levelkit_view(1, "bitmaps/n03_bg009b.lmd"),
      ge_levelkit_lowcaption("9c0w4057"),
      ge_levelkit_present(),
      ge_levelkit_click(),
      ge_levelkit_view(1, "bitmaps/n03_bg009b.lmd"),
      ge_levelkit_lowcaption("h8x9we92"),
      ge_levelkit_present(),
      ge_levelkit_click(),
      ge_levelkit_view(1, kBg015a),
      slide("bitmaps/n03_vgs018a.lmd", 240, -608, 240, 80, 300),
      ge_levelkit_click(),
      ge_levelkit_lowcaption("050r9r8v"),
  });
  // The steps are split here so that item 6 arrives while its caption is showing; the click that
  // dismisses the caption opens the next run.
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(6);
  cut({
      ge_levelkit_click(),
      ge_levelkit_view(1, "bitmaps/n03_bg020b.lmd"),
      ge_levelkit_lowcaption("3r464jb3"),
      ge_levelkit_click(),
  });
  ge_levelkit_sound("sounds/n01_sf01.snd");
  // The closing page runs on screen 0 within its own level, then screen 1 is restored for the call
  // that follows.
  engine->setscreen(0);
  engine->pushlevel();
  engine->runpage("pages/france02dialogue.pge");
  engine->poplevel();
  engine->setscreen(1);
  cursor->show();
}

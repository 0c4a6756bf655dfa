/*
 * Plays a two-room level from start to finish inside one constructor, plus a free prologue
 * function made of two phone calls around an object-combining game. In the hall the box unlocks
 * four statues, and once all four have been looked at it leads to the door game, whose win ends
 * the hall's loop. In the study each code found brings out the next of four objects, and clicking
 * the last, the chest, plays the ending. Click handlers pass progress to one another through
 * member flags and counters, which the zone tables also read. The rooms share one music channel
 * field, so the hall is torn down before the study is set up.
 */
#include "ge_zerlan05allemagne.hpp"

#include "ge_cellular.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigame_n05_mg03.hpp"
#include "ge_minigamecombinerobjets.hpp"
#include "ge_page.hpp"
#include "qx_bitmap.hpp"
#include "qx_dsp.h"
#include "qx_screen.h"

namespace {

// ---- The prologue's calls ----

constexpr ge_levelkit_callline agency(const char* key, const char* portrait) {
  // The portrait is a parameter because this speaker's picture changes between lines; the three
  // captions and badge 0 stay fixed.
  return {key, portrait, {"0a72lpdq", "gsv19202", "066nicpz"}, 0};
}
// Portrait, captions and badge 8 are all fixed here, so a line needs just its text key.
constexpr ge_levelkit_callline robot(const char* key) {
  return {key, "bitmaps/n00_pe05_vc_xp01.lmd", {"hn7m9530", "8u8l93bj", "h89928k1"}, 8};
}

constexpr ge_levelkit_callline kProloguefirst[] = {
    agency("um180n9h", "bitmaps/n00_pe04_vc_xp05.lmd"),
    {"b820853x", "bitmaps/n00_pe02_vc_xp09.lmd", {"e897y53a", "b0an3kys", "94p01a5p"}, 3},
};
constexpr ge_levelkit_callline kProloguesecond[] = {
    robot("p0zjh46v"),
    agency("rkv062pu", "bitmaps/n00_pe04_vc_xp03.lmd"),
    agency("938cc0a3", "bitmaps/n00_pe04_vc_xp03.lmd"),
    robot("597s50d7"),
};

// The phone filled with the lines, added as a module and run until it is
// hung up; the phone is left to the caller.
ge_cellular* prologuecall(ge_gameengine* engine, const ge_levelkit_callline* lines, int32_t count) {
  ge_cellular* phone = ge_cellular::getinstance();
  // With no phone nothing is added or run. Both callers ignore the result, so the call is then
  // simply skipped and the prologue goes on.
  if (!phone) return nullptr;
  phone->init(1);
  engine->addmodule(phone);
  // Nothing checks count against the array. The callers pass 2 and 4, the lengths of
  // kProloguefirst and kProloguesecond, so a line added to either array needs its number changed
  // too.
  for (int32_t i = 0; i < count; ++i)
    phone->addline(lines[i].key, lines[i].portrait, lines[i].captions[0], lines[i].captions[1],
                   lines[i].captions[2], lines[i].badge);
  engine->run();
  return phone;
}

}  // namespace

// ---- The level ----

struct ge_zerlan05allemagne::statue {
  // A pointer to the member flag this statue sets, which lets one examine() serve all four
  // statues.
  int32_t ge_zerlan05allemagne::*seen;
  const char* vignettea;
  int32_t ax, ay;
  const char* vignetteb;
  // The x positions of the second vignette: where it enters from, where it rests, and where it
  // leaves to. The first statue's 1024, 540, -448 crosses from right to left; the third's -448,
  // 36, 1024 crosses from left to right. In both cases it rests on the side opposite the first
  // vignette.
  int32_t bstart, brest, bend;
  const char* zoom;
  ge_levelkit_line line;
};

// What show() needs for one object of the study. Unlike a statue it carries no positions, since
// show() puts every vignette at 512, 384, and no flag, since looking at these objects unlocks
// nothing.
struct ge_zerlan05allemagne::closeup {
  const char* vignette;
  const char* zoom;
  ge_levelkit_line line;
};

namespace {

constexpr const char* kHall = "pages/allemagne01.pge";
constexpr const char* kStudy = "pages/allemagne02.pge";
constexpr const char* kInventory = "inventory";
constexpr const char* kGrow = "sounds/n00_sf08a.snd";
constexpr const char* kShrink = "sounds/n00_sf08b.snd";
constexpr const char* kSlide = "sounds/n00_sf05.snd";
constexpr const char* kMusic = "sounds/n05_sab01.snd";

// Setup and teardown of the hall both take this same record, so they stay in step.
constexpr ge_levelkit_scene kHallscene = {"allemagne01dialogue", kHall, {}};
constexpr ge_levelkit_scene kStudyscene = {"allemagne02dialogue", kStudy, {}};

constexpr const char* kBox = "n05_de01_zc04";
constexpr const char* kStatue1 = "n05_de01_zc05";
// The second statue is covered by two zones. Both must appear wherever the statues are enabled,
// disabled or listed in the zone table.
constexpr const char* kStatue2a = "n05_de01_zc06a";
constexpr const char* kStatue2b = "n05_de01_zc06b";
constexpr const char* kStatue3 = "n05_de01_zc07";
constexpr const char* kStatue4 = "n05_de01_zc08";
constexpr const char* kCodes = "n05_de02_zc04";
constexpr const char* kDolls = "n05_de02_zc05";
constexpr const char* kPainting = "n05_de02_zc06";
constexpr const char* kScarab = "n05_de02_zc07";
constexpr const char* kChest = "n05_de02_zc08";

// The hidden objects' pages over the study: closed, then revealed.
constexpr const char* kPaintinga = "pages/allemagne02_pp_tableau_a.pge";
constexpr const char* kPaintingb = "pages/allemagne02_pp_tableau_b.pge";
constexpr const char* kChesta = "pages/allemagne02_pp_coffre_a.pge";
constexpr const char* kChestb = "pages/allemagne02_pp_coffre_b.pge";
constexpr const char* kDollsa = "pages/allemagne02_pp_poupees_a.pge";
constexpr const char* kDollsb = "pages/allemagne02_pp_poupees_b.pge";
constexpr const char* kScaraba = "pages/allemagne02_pp_scarabee_a.pge";
constexpr const char* kScarabb = "pages/allemagne02_pp_scarabee_b.pge";

// The three helpers here differ in the dialogue page and in the last field, the picture the line
// is said over. Choosing the wrong helper would show the room in a state that doesn't match the
// play.
constexpr ge_levelkit_line hall(const char* key, const char* portrait) {
  return {"allemagne01dialogue", key, portrait, "n05_de01c"};
}
// Said over the study before the first code: every object still closed.
constexpr ge_levelkit_line study(const char* key, const char* portrait) {
  return {"allemagne02dialogue", key, portrait, "n05_de02i"};
}
// Said over the study once the chest is open.
constexpr ge_levelkit_line opened(const char* key, const char* portrait) {
  return {"allemagne02dialogue", key, portrait, "n05_de02d"};
}

constexpr ge_levelkit_line kHallarrival = hall("h809t13y", "n00_pe02_dg_xp31");
constexpr ge_levelkit_line kBoxfirst = hall("9ftuk80a", "n00_pe02_dg_xp23");
constexpr ge_levelkit_line kBoxdoor = hall("j1k20jd7", "n00_pe03_dg_xp34");
// Said over the hall with the box open and the passage behind it.
constexpr ge_levelkit_line kDooropen = {"allemagne01dialogue", "vna59396", "n00_pe03_dg_xp05", "n05_de01d"};
constexpr ge_levelkit_line kBoxlooked = hall("ezrlvp2c", "n00_pe03_dg_xp30");
constexpr ge_levelkit_line kStatueslocked = hall("pra48r47", "n00_pe03_dg_xp09");

constexpr ge_levelkit_line kStudyarrival[] = {study("x16ixl1g", "n00_pe02_dg_xp28"),
                                              study("e50xa3rl", "n00_pe03_dg_xp02")};
// Said over the code panel close: whichever objects are out by then.
constexpr ge_levelkit_line kNonewcode = {"allemagne02dialogue", "798t1617", "n00_pe02_dg_xp29", "n05_de02h"};
constexpr ge_levelkit_line kNocodeyet = study("cbr9rmx5", "n00_pe02_dg_xp23");
constexpr ge_levelkit_line kChestlines[] = {
    opened("yknjn291", "n00_pe03_dg_xp09"), opened("0x01mx1a", "n00_pe02_dg_xp29"),
    opened("9og6e7x8", "n00_pe03_dg_xp08"), opened("ib502zc3", "n00_pe02_dg_xp30"),
};
// Kept apart from kChestlines because onchest() slides in a vignette and waits between those lines
// and this one.
constexpr ge_levelkit_line kChestend = opened("86d87jl6", "n00_pe02_dg_xp30");
constexpr ge_levelkit_line kChestchain[] = {opened("6v6xfvw5", "n00_pe03_dg_xp32"),
                                            opened("j7h04ymg", "n00_pe03_dg_xp32")};

// The three middle keys of each mail are the same caption keys that the phone lines use for that
// speaker.
constexpr ge_levelkit_mail kHallmails[] = {
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"oj9a1g94", "hn7m9530", "8u8l93bj", "h89928k1", "o3tw9c3e"}},
    {"bitmaps/n00_pe04_vc_xp01.lmd", {"e1r8q0o6", "0a72lpdq", "gsv19202", "066nicpz", "4l0qo2o1"}},
};
// Not part of kHallmails, because onbox() sends it only after the door game has been played
// without a win.
constexpr ge_levelkit_mail kHintmail = {"bitmaps/n00_pe04_vc_xp01.lmd",
                                        {"x8a2e183", "0a72lpdq", "gsv19202", "066nicpz", "g814yp1q"}};
constexpr ge_levelkit_mail kStudymails[] = {
    {"bitmaps/n00_fp_vc01_fe03.lmd", {"e50x9g8b", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "8k9j5x3n"}},
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"7f5q6f7c", "hn7m9530", "8u8l93bj", "h89928k1", "0i12t1rf"}},
    {"bitmaps/n00_pe04_vc_xp01.lmd", {"e44x1k5p", "0a72lpdq", "gsv19202", "066nicpz", "m2b2qa1z"}},
};

constexpr ge_levelkit_callline kClosingcall[] = {
    {"6dhd792g", "bitmaps/n00_pe05_vc_xp01.lmd", {"hn7m9530", "8u8l93bj", "h89928k1"}, 8},
    {"hxm4jc87", "bitmaps/n00_pe05_vc_xp01.lmd", {"hn7m9530", "8u8l93bj", "h89928k1"}, 8},
};

using L = ge_zerlan05allemagne;

// Each close-up's line stands over the study seen close on the object.
constexpr ge_levelkit_line closer(const char* key, const char* portrait, const char* background) {
  return {"allemagne02dialogue", key, portrait, background};
}
constexpr L::closeup kDollsview = {"bitmaps/n05_de02_vg003.lmd", "pages/allemagne02poupeezoom.pge",
                                   closer("p76re6ug", "n00_pe02_dg_xp02", "n05_de02e")};
constexpr L::closeup kPaintingview = {"bitmaps/n05_de02_vg005.lmd", "pages/allemagne02tableauzoom.pge",
                                      closer("1rz2ey6r", "n00_pe02_dg_xp28", "n05_de02f")};
constexpr L::closeup kScarabview = {"bitmaps/n05_de02_vg004.lmd", "pages/allemagne02scarabeezoom.pge",
                                    closer("wsy3d1si", "n00_pe02_dg_xp28", "n05_de02g")};

constexpr ge_levelkit_step kPaintingsteps[] = {
    ge_levelkit_view(0, "bitmaps/n05_bg001a.lmd"), ge_levelkit_view(1, "bitmaps/n05_bg002b.lmd"),
    ge_levelkit_present(), ge_levelkit_click(),
};
// The strip slides in from x -1024 to 0, and after a click the second view changes from bg002b to
// bg005b before the strip goes on to 1024. The last view and present show bg005b again once the
// slide is over.
constexpr ge_levelkit_step kPaintingslide[] = {
    ge_levelkit_view(1, "bitmaps/n05_bg002b.lmd"),
    ge_levelkit_slide("bitmaps/n05_vgs003a.lmd", -1024, 158, 0, 158, 500, kSlide, 0),
    ge_levelkit_present(),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n05_bg005b.lmd"),
    ge_levelkit_slide("bitmaps/n05_vgs003a.lmd", 0, 158, 1024, 158, 500, kSlide, 0),
    ge_levelkit_present(),
    ge_levelkit_view(1, "bitmaps/n05_bg005b.lmd"),
    ge_levelkit_present(),
    ge_levelkit_click(),
};

constexpr const char* kHallambience[] = {"sounds/n05_sal01.snd", "sounds/n05_sal02.snd", "sounds/n05_sal03.snd",
                                         "sounds/n05_sal04.snd", "sounds/n05_sal07.snd"};
constexpr const char* kStudyambience[] = {"sounds/n05_sal05.snd", "sounds/n05_sal06.snd", "sounds/n05_sal08.snd",
                                          "sounds/n05_sal09.snd"};

}  // namespace

ge_zerlan05allemagne::ge_zerlan05allemagne() {
  game = ge_game::getinstance();
  engine = ge_gameengine::getinstance();
  engine->resetexit();
  ge_minigame_n05_mg03_resetparts();

  hallsetup();
  hallintro();
  hallloop();
  hallteardown();
  // Quitting in the hall leaves before the study loads anything and before the story value is
  // moved to 11. The hall is already torn down at this point, so nothing of it stays behind.
  if (engine->isquit()) return;

  studysetup();
  studyloop();
  studyteardown();
  ge_levelkit_setstory(11);
}

// ---- The hall ----

void ge_zerlan05allemagne::hallsetup() {
  mainpage1 = ge_levelkit_setup(kHallscene);
  engine->displaymodules();
  for (const ge_levelkit_mail& mail : kHallmails) ge_levelkit_addmail(mail);
  // The channel is kept so that the teardown can stop it. The study stores its own channel in the
  // same field, which is why the hall has to stop this one first.
  musicchannel = ge_levelkit_music(kMusic);
  ge_levelkit_ambience(kHallambience, 10000, 15000);
}

void ge_zerlan05allemagne::hallintro() {
  ge_cursor* cursor = ge_cursor::getinstance();
  // The lock covers the cut scene alone; it is released before the arrival line is said.
  cursor->setlock(1);
  static constexpr ge_levelkit_step kIntro[] = {
      ge_levelkit_view(1, "bitmaps/n05_de01c.lmd"), ge_levelkit_present(),
      ge_levelkit_caption("rt2o7g81", 20, 20, 15), ge_levelkit_click(),
  };
  ge_levelkit_cutscene(kIntro);
  cursor->setlock(0);
  ge_levelkit_say(kHallarrival);
}

void ge_zerlan05allemagne::hallloop() {
  static constexpr ge_levelkit_zone<L> kZones[] = {
      {&L::mainpage1, kBox, GE_LEVELKIT_CLICK, nullptr, &L::onbox},
      {&L::mainpage1, kStatue1, GE_LEVELKIT_CLICK, nullptr, &L::onstatue1},
      {&L::mainpage1, kStatue2a, GE_LEVELKIT_CLICK, nullptr, &L::onstatue2},
      {&L::mainpage1, kStatue2b, GE_LEVELKIT_CLICK, nullptr, &L::onstatue2},
      {&L::mainpage1, kStatue3, GE_LEVELKIT_CLICK, nullptr, &L::onstatue3},
      {&L::mainpage1, kStatue4, GE_LEVELKIT_CLICK, nullptr, &L::onstatue4},
  };
  // The table is static, so the lambda can use it while capturing just this.
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
}

void ge_zerlan05allemagne::hallteardown() {
  ge_levelkit_teardown(kHallscene);
  // Cleared so that no pointer to the hall's page outlives its teardown; the zone table reads this
  // member.
  mainpage1 = nullptr;
  ge_levelkit_stop(musicchannel);
}

void ge_zerlan05allemagne::onbox() {
  ge_cursor* cursor = ge_cursor::getinstance();
  // The box has three stages. The first click unlocks the statues, clicks after that show the box
  // close up, and once all four seen flags are set a click starts the door game. With three
  // statues seen the box still gives the close-up.
  if (!statuesunlocked) {
    statuesunlocked = 1;
    // A statue clicked before the box disables all five zones in examine(), so they are enabled
    // again here; otherwise the statues could stay dead and the door game out of reach.
    ge_levelkit_enable(mainpage1, {kStatue1, kStatue2a, kStatue2b, kStatue3, kStatue4});
    ge_levelkit_zonecursor(mainpage1, kBox, "zoom");
    ge_levelkit_say(kBoxfirst);
  } else if (jsbseen && lvbseen && rwseen && jbseen) {
    ge_levelkit_say(kBoxdoor);
    const int32_t won = game->playporte();
    engine->displaymodules();
    // Only a result of 1 opens the way. After any other result no progress flag changes, so the
    // next click on the box starts the door game again.
    if (won == 1) {
      ge_levelkit_say(kDooropen);
      engine->exitloop();
      ge_levelkit_score(500);
    } else if (!hintmailsent) {
      hintmailsent = 1;
      ge_levelkit_addmail(kHintmail);
    }
  } else {
    ge_effect* effect = ge_effect::getinstance();
    const int32_t volume = ge_game::getsoundvolume();
    cursor->setlock(1);
    effect->slidealpha("bitmaps/n05_de01_vg001.lmd", 512, 384, 500, kGrow, volume);
    effect->showzoompage(mainpage1, "pages/allemagne01background.pge", "pages/allemagne01cassetetezoom.pge", nullptr,
                         0);
    engine->displaymodules();
    effect->slidealphashrink("bitmaps/n05_de01_vg001.lmd", 512, 384, 500, kShrink, volume);
    ge_levelkit_say(kBoxlooked);
    cursor->setlock(0);
  }
}

// The four statues, in the order of their zones.
const ge_zerlan05allemagne::statue* ge_zerlan05allemagne::statues() {
  // The entries are picked by fixed index in onstatue1() to onstatue4(), so their order can't
  // change without changing those handlers as well.
  static constexpr statue kStatues[] = {
      {&L::jsbseen, "bitmaps/n05_de01_vg003.lmd", 256, 384, "bitmaps/n05_de01_vg006.lmd", 1024, 540, -448,
       "pages/allemagne01statutzoomjsb.pge", hall("1527ww9n", "n00_pe03_dg_xp01")},
      {&L::lvbseen, "bitmaps/n05_de01_vg002.lmd", 256, 384, "bitmaps/n05_de01_vg007.lmd", 1024, 540, -448,
       "pages/allemagne01statutzoomlvb.pge", hall("4ov25kym", "n00_pe03_dg_xp06")},
      {&L::rwseen, "bitmaps/n05_de01_vg004.lmd", 768, 384, "bitmaps/n05_de01_vg008.lmd", -448, 36, 1024,
       "pages/allemagne01statutzoomrw.pge", hall("a05xj2l3", "n00_pe02_dg_xp25")},
      {&L::jbseen, "bitmaps/n05_de01_vg005.lmd", 768, 384, "bitmaps/n05_de01_vg009.lmd", -448, 36, 1024,
       "pages/allemagne01statutzoomjb.pge", hall("44hr3a8e", "n00_pe02_dg_xp25")},
  };
  return kStatues;
}

void ge_zerlan05allemagne::onstatue1() { examine(statues()[0]); }
void ge_zerlan05allemagne::onstatue2() { examine(statues()[1]); }
void ge_zerlan05allemagne::onstatue3() { examine(statues()[2]); }
void ge_zerlan05allemagne::onstatue4() { examine(statues()[3]); }

void ge_zerlan05allemagne::examine(const statue& s) {
  // Before the box has been clicked, the first click on any statue says one line and switches off
  // all the statue zones, so the line isn't repeated until onbox() enables them again. No seen
  // flag is set on this path.
  if (statuesunlocked != 1) {
    ge_levelkit_disable(mainpage1, {kStatue1, kStatue2a, kStatue2b, kStatue3, kStatue4});
    ge_levelkit_say(kStatueslocked);
    return;
  }
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  // Held until the statue's line has been said, so the whole run of effects plays with the cursor
  // locked.
  cursor->setlock(1);
  effect->slidealpha(s.vignettea, s.ax, s.ay, 250, kGrow, volume);

  // The screen as it is now, put back under the vignette after the close-up.
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  qx_bitmap* background = qx_bitmap::create("background", w, h, 16);
  const void* pixels = qx_screen_getbuffer();
  // Two bytes per pixel, to match the 16-bit bitmap created above. A screen of 1024 by 768 gives
  // 1,572,864 bytes. The product is worked out in 64 bits so that it can't overflow before it is
  // compared with the bitmap's size.
  const int64_t bytes = int64_t{w} * h * 2;
  // The copy is made only when both buffers exist and the pixels fit, so it can't write past the
  // end of the bitmap.
  if (background && pixels && background->getpicture() && bytes <= background->getsize())
    qx_dsp_move(pixels, background->getpicture(), static_cast<int32_t>(bytes));

  effect->slide(s.vignetteb, s.bstart, 256, s.brest, 256, 250, kSlide, volume, 0);
  effect->showzoompage(mainpage1, "", s.zoom, nullptr, 0);
  // Drawn before the second vignette slides out, so that it leaves over the picture from before
  // the close-up rather than over the zoom page.
  if (background) qx_screen_drawbitmap(0, 0, background->getbitmap(), 0, 255, 255, 255, 255);
  effect->slide(s.vignetteb, s.brest, 256, s.bend, 256, 250, kSlide, volume, 0);
  engine->displaymodules();
  effect->slidealphashrink(s.vignettea, s.ax, s.ay, 250, kShrink, volume);
  ge_levelkit_say(s.line);
  // A flag rather than a count, so looking at the same statue twice doesn't stand in for one not
  // yet seen.
  this->*s.seen = 1;
  cursor->setlock(0);
  // The bitmap belongs to this call alone and is released here, after its last use above.
  if (background) background->free();
}

// ---- The study ----

void ge_zerlan05allemagne::studysetup() {
  mainpage2 = ge_levelkit_setup(kStudyscene);
  // The four objects start with their closed pages; oncodes() later swaps each for its revealed
  // page.
  for (const char* page : {kPaintinga, kChesta, kScaraba, kDollsa}) engine->loadpage(page);
  // These zones stay off until the matching code is found. The code panel is the one zone left
  // open at the start.
  ge_levelkit_disable(mainpage2, {kDolls, kPainting, kScarab, kChest});
  engine->displaymodules();
  for (const ge_levelkit_mail& mail : kStudymails) ge_levelkit_addmail(mail);
  musicchannel = ge_levelkit_music(kMusic);
  ge_levelkit_ambience(kStudyambience, 10000, 15000);
}

void ge_zerlan05allemagne::studyloop() {
  ge_levelkit_say(kStudyarrival[0]);
  ge_levelkit_say(kStudyarrival[1]);
  // Each object is held back twice: its zone is disabled in the page, and its row here tests the
  // revealed flag. oncodes() sets both, and a new object needs both as well. The panel's row has
  // no test because oncodes() does its own.
  static constexpr ge_levelkit_zone<L> kZones[] = {
      {&L::mainpage2, kCodes, GE_LEVELKIT_CLICK, nullptr, &L::oncodes},
      {&L::mainpage2, kDolls, GE_LEVELKIT_CLICK, [](const L& l) { return l.dollsrevealed != 0; }, &L::ondolls},
      {&L::mainpage2, kPainting, GE_LEVELKIT_CLICK, [](const L& l) { return l.paintingrevealed != 0; },
       &L::onpainting},
      {&L::mainpage2, kScarab, GE_LEVELKIT_CLICK, [](const L& l) { return l.scarabrevealed != 0; }, &L::onscarab},
      {&L::mainpage2, kChest, GE_LEVELKIT_CLICK, [](const L& l) { return l.chestrevealed != 0; }, &L::onchest},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
}

void ge_zerlan05allemagne::studyteardown() {
  ge_cursor_global::getinstance()->reset();
  // The cursor lets go of its page before the pages are unloaded below.
  ge_cursor::getinstance()->setpage(nullptr);
  // Both states of every object are listed because which one is loaded depends on the codes found.
  // After two codes, for example, the painting and the dolls have their b pages, while the scarab
  // and the chest still have their a pages.
  for (const char* page : {kPaintinga, kPaintingb, kChesta, kChestb, kDollsa, kDollsb, kScaraba, kScarabb, kStudy})
    engine->unloadpage(page);
  mainpage2 = nullptr;
  engine->poplevel();
  ge_levelkit_stop(musicchannel);
}

void ge_zerlan05allemagne::oncodes() {
  // The chest is the fourth and last object, so once it is out the panel does nothing more. This
  // also keeps the score below from being given twice.
  if (chestrevealed) return;
  const int32_t result = ge_minigame_n05_mg03_play();
  engine->displaymodules();
  if (result == 0) {
    // The line depends on whether an earlier code has already been found. Each result of 0 adds
    // one failure, which lowers nothing yet but goes into the score at the end; a result other
    // than 0 or 1 changes neither counter.
    ge_levelkit_say(codesfound ? kNonewcode : kNocodeyet);
    ++codefailures;
  } else if (result == 1) {
    // The count after the increment picks the object, so the order is painting, dolls, scarab,
    // chest, whichever code the player found. Each case swaps the closed page for the revealed
    // one, sets the flag and enables the zone.
    switch (++codesfound) {
      case 1:
        // The cut scene plays while the closed page is still loaded; the page is swapped only
        // afterwards.
        painting();
        engine->displaymodules();
        engine->unloadpage(kPaintinga);
        engine->loadpage(kPaintingb);
        paintingrevealed = 1;
        ge_levelkit_enable(mainpage2, {kPainting});
        break;
      case 2:
        engine->unloadpage(kDollsa);
        engine->loadpage(kDollsb);
        dollsrevealed = 1;
        ge_levelkit_enable(mainpage2, {kDolls});
        break;
      case 3:
        engine->unloadpage(kScaraba);
        engine->loadpage(kScarabb);
        scarabrevealed = 1;
        ge_levelkit_enable(mainpage2, {kScarab});
        break;
      case 4:
        engine->unloadpage(kChesta);
        engine->loadpage(kChestb);
        chestrevealed = 1;
        ge_levelkit_enable(mainpage2, {kChest});
        break;
      default:
        break;
    }
  }
  // Reached once, on the fourth code. The failures from all visits to the panel are scored
  // together: four codes found with three failures between them pass 3 to the points function.
  if (codesfound > 3) {
    ge_levelkit_score(ge_levelkit_attemptpoints(codefailures, 2));
    ge_levelkit_disable(mainpage2, {kCodes});
  }
}

// The painting slides aside on the first code.
void ge_zerlan05allemagne::painting() {
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->hide();
  ge_levelkit_closebar();
  ge_levelkit_sound("sounds/n05_sf04.snd");
  ge_levelkit_cutscene(kPaintingsteps);
  ge_levelkit_sound("sounds/n05_sf05.snd");
  ge_levelkit_cutscene(kPaintingslide);
  engine->setscreen(0);
  // The dialogue page runs at a modal level of its own, popped again before the screen setting and
  // the cursor are put back.
  engine->pushlevel();
  engine->runpage("pages/allemagne02dialogue.pge");
  engine->poplevel();
  engine->setscreen(1);
  cursor->show();
}

void ge_zerlan05allemagne::ondolls() { show(kDollsview); }
void ge_zerlan05allemagne::onpainting() { show(kPaintingview); }
void ge_zerlan05allemagne::onscarab() { show(kScarabview); }

void ge_zerlan05allemagne::show(const closeup& c) {
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  // Locked through the zoom and the spoken line, and set to 0 at the end whatever it was before.
  cursor->setlock(1);
  effect->slidealpha(c.vignette, 512, 384, 500, kGrow, volume);
  // The objects over the study as they are now.
  const char* const objects[] = {
      paintingrevealed ? kPaintingb : kPaintinga,
      chestrevealed ? kChestb : kChesta,
      dollsrevealed ? kDollsb : kDollsa,
      scarabrevealed ? kScarabb : kScaraba,
  };
  // The object pages are passed along with the study's background so that the close-up matches the
  // current state of the room. The 4 is the length of objects and has to follow it.
  effect->showzoompage(mainpage2, "pages/allemagne02background.pge", c.zoom, objects, 4);
  engine->displaymodules();
  effect->slidealphashrink(c.vignette, 512, 384, 500, kShrink, volume);
  ge_levelkit_say(c.line);
  cursor->setlock(0);
}

void ge_zerlan05allemagne::onchest() {
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  // The item bar is neither shown nor active during the chest scene. Both flags are set again
  // before the closing call, and a new early return in between would leave the bar switched off.
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);
  cursor->setlock(1);
  effect->slidealpha("bitmaps/n05_de02_vg001.lmd", 512, 231, 500, kGrow, volume);
  ge_levelkit_waitclick();
  for (const ge_levelkit_line& line : kChestlines) ge_levelkit_say(line);
  effect->slide("bitmaps/n05_de02_vg002.lmd", 224, 768, 224, 448, 500, kSlide, volume, 0);
  engine->wait(2000, 1);
  ge_levelkit_say(kChestend);
  ge_levelkit_chain(kChestchain[0], kChestchain[1]);
  engine->exec_setmoduleflagdisplay(kInventory);
  engine->exec_setmoduleflagenabled(kInventory);
  engine->displaymodules();
  closingcall();
  // Asked for after closingcall(), because that method ends its phone run with resetexit(); the
  // request to leave the study's loop has to come later than that.
  engine->exitloop();
  cursor->setlock(0);
}

// The closing call, at the scene's own modal level.
void ge_zerlan05allemagne::closingcall() {
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_levelkit_closebar();
  // The previous lock is saved and put back rather than cleared. onchest() has already locked the
  // cursor, so it stays locked when this returns and onchest() releases it.
  const int32_t locked = cursor->getlock();
  cursor->setlock(1);
  ge_levelkit_ring(300);
  if (ge_cellular* phone = ge_cellular::getinstance()) {
    engine->addmodule(phone);
    phone->init(1);
    for (const ge_levelkit_callline& l : kClosingcall)
      phone->addline(l.key, l.portrait, l.captions[0], l.captions[1], l.captions[2], l.badge);
    // The exit state is reset on both sides of the run: before it, so that the phone starts with
    // none pending, and after it, so that hanging up doesn't carry over into the caller's loop.
    engine->resetexit();
    engine->run();
    engine->resetexit();
    engine->removemodule("ge_cellular");
    ge_cellular::deleteinstance();
  }
  cursor->setlock(locked);
}

// ---- The prologue ----

void ge_zerlan05allemagne_prologue() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_cursor* cursor = ge_cursor::getinstance();
  // Only the wrong combinations of this play count.
  const int32_t errorsatstart = ge_minigamecombinerobjets_errors;
  // The caller's lock is remembered and given back after each call, so the combining game between
  // them runs with the lock the caller had set.
  const int32_t locked = cursor->getlock();
  cursor->setlock(1);

  // The first call, at the current modal level; deleting the phone takes
  // its module away and gives the item bar back.
  ge_levelkit_ring(300);
  prologuecall(engine, kProloguefirst, 2);
  ge_cellular::deleteinstance();
  cursor->setlock(locked);

  ge_game::getinstance()->playcombinerobjets();
  // The error counter is not reset here, so the value saved at the start is taken as the base.
  // With 3 at the start and 5 after the game, 2 errors belong to this play.
  const int32_t errors = ge_levelkit_failedsince(ge_minigamecombinerobjets_errors, errorsatstart);
  ge_levelkit_score(ge_levelkit_attemptpoints(errors, 2));
  // The three items are taken out only after the combining game has finished and been scored. If
  // there is no item bar, there is nothing to remove and the step is skipped.
  if (ge_inventory* bar = ge_inventory::peekinstance())
    for (int32_t item : {4, 6, 8}) bar->removeitem(item);

  cursor->setlock(1);
  engine->pushlevel();
  ge_levelkit_ring(300);
  prologuecall(engine, kProloguesecond, 4);
  // Taken out while the level it was added at is still on top, before poplevel(). The phone object
  // itself is deleted later, once the story value has been set.
  engine->removemodule("ge_cellular");
  engine->poplevel();
  ge_levelkit_setstory(10);
  ge_cellular::deleteinstance();
  cursor->setlock(locked);
}

/*
 * Plays a level of two places, a garden and a room, entirely from inside the constructor. Clicks
 * drive it: each place has a loop that matches the clicked zone to a handler, and the gate's
 * handler runs the whole room inside itself, so the room's loop is nested in the garden's.
 * Progress lives in three flags: gateopen; princesswaiting, raised in the room and lowered after
 * the hide and seek; and hideandseekwon, which turns the second visit into the ending. Set-up
 * reads these flags again at each change of place to choose pages and zones. Set-ups and
 * tear-downs must stay paired, because both places keep their music in one channel member.
 */
#include "ge_zerlan06inde.hpp"

#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigamecachecache.hpp"
#include "ge_page.hpp"
#include "ge_question.hpp"
#include "qx_sound.h"

namespace {

constexpr const char* kGarden = "pages/inde01.pge";
constexpr const char* kGardenprincess = "pages/inde01princesse.pge";
// The gate drawn open, once the guard has opened it.
constexpr const char* kGardengate = "pages/inde01porte.pge";
constexpr const char* kRoom = "pages/inde02.pge";
constexpr const char* kRoomprincess = "pages/inde02princesse.pge";
constexpr const char* kGrow = "sounds/n00_sf08a.snd";
constexpr const char* kShrink = "sounds/n00_sf08b.snd";
constexpr const char* kSlide = "sounds/n00_sf05.snd";

// Names no princess page: she is in the garden for only part of the level, so setup1() loads hers
// itself when princesswaiting is set.
constexpr ge_levelkit_scene kGardenscene = {"inde01dialogue", kGarden, {}};
// Serves the tear-down alone, and names the princess's page so that the one setup1() may have
// loaded by hand is covered too.
constexpr ge_levelkit_scene kGardenend = {"inde01dialogue", kGarden, {kGardenprincess}};
// The princess's page belongs to the scene on both visits; princesswon() unloads it early when she
// runs out.
constexpr ge_levelkit_scene kRoomscene = {"inde02dialogue", kRoom, {kRoomprincess}};

constexpr const char* kGardenmusic = "sounds/n06_sab01.snd";
constexpr const char* kRoommusic = "sounds/n06_sab02.snd";
constexpr const char* kGardenambience[] = {"sounds/n06_sal01.snd", "sounds/n06_sal02.snd"};
constexpr const char* kRoomambience[] = {"sounds/n06_sal03.snd", "sounds/n06_sal04.snd", "sounds/n06_sal08.snd",
                                         "sounds/n06_sal09.snd"};

// ---- The garden's lines ----

// The garden's lines stand over the garden with its gate as it is: shut
// (n06_de01d) until the guard opens it, open (n06_de01e) from then on; a
// pair gives a line over each.
constexpr ge_levelkit_line kArrival = {"inde01dialogue", "au91b6va", "n00_pe02_dg_xp41", "n06_de01d"};
// Entry 0 is for the shut gate, entry 1 for the open one. They differ only in the picture, so a
// changed text must be changed in both.
constexpr ge_levelkit_line kTajmahal[] = {{"inde01dialogue", "q6hcojt5", "n00_pe03_dg_xp47", "n06_de01d"},
                                          {"inde01dialogue", "q6hcojt5", "n00_pe03_dg_xp47", "n06_de01e"}};
constexpr ge_levelkit_line kTajmahalagain[] = {{"inde01dialogue", "5z3el686", "n00_pe03_dg_xp21", "n06_de01d"},
                                               {"inde01dialogue", "5z3el686", "n00_pe03_dg_xp21", "n06_de01e"}};
// The first index is the gate (0 shut, 1 open), the second the order of speaking. With the gate
// open, the third line said is kStatue[1][2], the same text as kStatue[0][2] but over n06_de01e.
// Keep the two rows in step.
constexpr ge_levelkit_line kStatue[2][4] = {
    {{"inde01dialogue", "4sh3af34", "n00_pe03_dg_xp14", "n06_de01d"},
     {"inde01dialogue", "fx00t15o", "n00_pe03_dg_xp14", "n06_de01d"},
     {"inde01dialogue", "w5387020", "n00_pe02_dg_xp19", "n06_de01d"},
     {"inde01dialogue", "l5hi0905", "n00_pe03_dg_xp48", "n06_de01d"}},
    {{"inde01dialogue", "4sh3af34", "n00_pe03_dg_xp14", "n06_de01e"},
     {"inde01dialogue", "fx00t15o", "n00_pe03_dg_xp14", "n06_de01e"},
     {"inde01dialogue", "w5387020", "n00_pe02_dg_xp19", "n06_de01e"},
     {"inde01dialogue", "l5hi0905", "n00_pe03_dg_xp48", "n06_de01e"}},
};
// Needs no twin for the open gate, since ongate() says it only while gateopen is 0.
constexpr ge_levelkit_line kGateclosed = {"inde01dialogue", "jd51nvu4", "n00_pe02_dg_xp42", "n06_de01d"};
// Said on the way in to the first visit only; the later pass through the gate goes straight to the
// room.
constexpr ge_levelkit_line kGatefirst[] = {
    {"inde01dialogue", "nun4ts94", "n00_pe02_dg_xp43", "n06_de01e"},
    {"inde01dialogue", "3qa9376f", "n00_pe03_dg_xp48", "n06_de01e"},
    {"inde01dialogue", "qoikig5a", "n00_pe02_dg_xp44", "n06_de01e"},
};
// Said while the princess waits, the gate long open (n06_de01g).
constexpr ge_levelkit_line kGuardbusy = {"inde01dialogue", "bi548sr0", "n06_pe10_dg_xp02", "n06_de01g"};
// Follows answers 0 and 2 of the guard's question, which is then put again.
constexpr ge_levelkit_line kGuardrefuses[] = {
    {"inde01dialogue", "ti168vc3", "n06_pe10_dg_xp01", "n06_de01c"},
    {"inde01dialogue", "6e6x7r5y", "n06_pe10_dg_xp01", "n06_de01c"},
};
constexpr ge_levelkit_line kGuardagrees[] = {
    {"inde01dialogue", "q75pa4k0", "n06_pe10_dg_xp02", "n06_de01c"},
    {"inde01dialogue", "y45568k5", "n06_pe10_dg_xp02", "n06_de01c"},
};
// The last line before the change: onguard() sets gateopen and loads the open gate's page right
// after it.
constexpr ge_levelkit_line kGuardopens = {"inde01dialogue", "767rfr7k", "n06_pe10_dg_xp02", "n06_de01c"};
// The princess waits in the garden once the gate has been opened: her
// lines stand over the open garden with her in it (n06_de01f).
constexpr ge_levelkit_line kHideandseek = {"inde01dialogue", "406r25yz", "n06_pe11_dg_xp07", "n06_de01f"};
// Said after each lost round, before the next one starts; quitting skips it.
constexpr ge_levelkit_line kHidelost = {"inde01dialogue", "960jo44i", "n06_pe11_dg_xp06", "n06_de01f"};
constexpr ge_levelkit_line kHidewon = {"inde01dialogue", "v1475d2b", "n06_pe11_dg_xp07", "n06_de01f"};

// ---- The room's lines ----

constexpr ge_levelkit_line kBack = {"inde02dialogue", "sg5b3388", "n06_pe11_dg_xp08", "n06_de02c"};
constexpr ge_levelkit_line kPrincessmeets = {"inde02dialogue", "5n7e5tvh", "n06_pe11_dg_xp01", "n06_de02c"};
// The room's lines over the room as it is: the princess in it (n06_de02d),
// or gone out to the garden (n06_de02f).
constexpr ge_levelkit_line kRoom1[] = {{"inde02dialogue", "t51077k8", "n00_pe03_dg_xp26", "n06_de02d"},
                                       {"inde02dialogue", "t51077k8", "n00_pe03_dg_xp26", "n06_de02f"}};
constexpr ge_levelkit_line kRoom3 = {"inde02dialogue", "15t44g3x", "n00_pe02_dg_xp45", "n06_de02d"};
// A different text from kRoom3, not the same one over another picture. princesswon() enables the
// zone again so that this line can be heard even if the first one already was.
constexpr ge_levelkit_line kRoom3waiting = {"inde02dialogue", "187r58cx", "n00_pe03_dg_xp22", "n06_de02f"};
// The bed's lines over the room with the princess in it (n06_de02g), or
// once she waits in the garden (n06_de02e).
constexpr ge_levelkit_line kRoom4first[] = {{"inde02dialogue", "9003836v", "n00_pe03_dg_xp27", "n06_de02g"},
                                            {"inde02dialogue", "9003836v", "n00_pe03_dg_xp27", "n06_de02e"}};
constexpr ge_levelkit_line kRoom4again[] = {{"inde02dialogue", "9hn58s0c", "n00_pe02_dg_xp10", "n06_de02g"},
                                            {"inde02dialogue", "9hn58s0c", "n00_pe02_dg_xp10", "n06_de02e"}};
constexpr ge_levelkit_line kWardrobe[] = {{"inde02dialogue", "tg7u24p0", "n00_pe02_dg_xp41", "n06_de02d"},
                                          {"inde02dialogue", "tg7u24p0", "n00_pe02_dg_xp41", "n06_de02f"}};
constexpr ge_levelkit_line kPrincessdone = {"inde02dialogue", "3i40d056", "n06_pe11_dg_xp09", "n06_de02c"};
// Answer 1 of the princess's question plays this, a reply and kPrincessreplies, then the question
// comes back; answer 2 plays kPrincesslistens and wins her over.
constexpr ge_levelkit_line kPrincessasked = {"inde02dialogue", "27rqs4y5", "n06_pe11_dg_xp01", "n06_de02c"};
constexpr ge_levelkit_line kPrincessreplies = {"inde02dialogue", "323pd4h7", "n06_pe11_dg_xp03", "n06_de02c"};
constexpr ge_levelkit_line kPrincesslistens = {"inde02dialogue", "feaozt00", "n06_pe11_dg_xp03", "n06_de02c"};

// The princess won over: her lines, each followed by a single answer of
// one of the two speakers (null: none).
struct exchange {
  ge_levelkit_line line;
  const char* portrait;
  // Tested before anything is asked, so the portrait of an entry with a null answer is not used.
  const char* answer;
};
// The two speakers of the room's questions: Max first, then the agent.
constexpr const char* kMax = "n00_fg_fe18b";
constexpr const char* kAgent = "n00_fg_fe17b";
// Played in order by princesswon(). Each answer is put as a question whose result is ignored, as
// nothing branches on it; the last entry asks nothing and leads straight to her running out.
constexpr exchange kSuccess[] = {
    {{"inde02dialogue", "00704wm1", "n06_pe11_dg_xp02", "n06_de02c"}, kMax, "0b3hnnf0"},
    {{"inde02dialogue", "eeln625o", "n06_pe11_dg_xp05", "n06_de02c"}, kAgent, "79gvc5c0"},
    {{"inde02dialogue", "q3106088", "n06_pe11_dg_xp05", "n06_de02c"}, kAgent, "z1jid1wm"},
    {{"inde02dialogue", "2my1c277", "n06_pe11_dg_xp03", "n06_de02c"}, kMax, "t64qkl67"},
    {{"inde02dialogue", "74b9e8w0", "n06_pe11_dg_xp06", "n06_de02c"}, nullptr, nullptr},
};

// Both mails are added together when the princess leaves the room, which happens once in a level.
constexpr ge_levelkit_mail kMails[] = {
    {"bitmaps/n00_fp_vc01_fe03.lmd", {"m2y0y9j3", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "5i8m4y8t"}},
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"97q3iz4z", "hn7m9530", "8u8l93bj", "h89928k1", "v9p1he5w"}},
};

// ---- The end ----

constexpr ge_levelkit_step kClosingstory[] = {
    ge_levelkit_view(0, "bitmaps/n06_bg002a.lmd"), ge_levelkit_view(1, "bitmaps/n06_bg002b.lmd"),
    ge_levelkit_lowcaption("j7e2h0v4"), ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n06_bg003a.lmd"), ge_levelkit_view(1, "bitmaps/n06_bg003b.lmd"),
    ge_levelkit_lowcaption("h8m4vt60"), ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n06_bg004a.lmd"), ge_levelkit_view(1, "bitmaps/n06_bg004b.lmd"),
    ge_levelkit_lowcaption("4682ds65"), ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n06_bg001b.lmd"), ge_levelkit_display(0), ge_levelkit_view(0, "bitmaps/n06_bg001a.lmd"),
    ge_levelkit_slide("bitmaps/n06_vgs002.lmd", 0, 0, 0, -1936, 500, kSlide, 6),
};
// Puts screen 1 back on display first, because kClosingstory ends with screen 0 displayed.
constexpr ge_levelkit_step kClosingnight[] = {
    ge_levelkit_display(1), ge_levelkit_view(1, "bitmaps/n06_bg007b.lmd"),
    ge_levelkit_lowcaption("u8v0fp65"), ge_levelkit_click(),
};
// Starts with a caption and no picture of its own, because closing() has just zoomed n06_bg007a
// in.
constexpr ge_levelkit_step kClosingend[] = {
    ge_levelkit_lowcaption("54on407j"), ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n06_bg007a.lmd"), ge_levelkit_lowcaption("629y95c5"), ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n06_bg009a.lmd"), ge_levelkit_view(1, "bitmaps/n06_bg009b.lmd"),
    ge_levelkit_lowcaption("346i6r56"), ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n06_bg008a.lmd"), ge_levelkit_view(1, "bitmaps/n06_bg008b.lmd"),
    ge_levelkit_lowcaption("4dld9l95"), ge_levelkit_click(),
};
constexpr ge_levelkit_callline kClosingcall[] = {
    {"7x1355k7", "bitmaps/n00_pe05_vc_xp01.lmd", {"hn7m9530", "8u8l93bj", "h89928k1"}, 8},
    {"0hwdjx65", "bitmaps/n00_pe05_vc_xp01.lmd", {"hn7m9530", "8u8l93bj", "h89928k1"}, 8},
    {"3hewy7xm", "bitmaps/n00_pe02_vc_xp01.lmd", {"e897y53a", "b0an3kys", "94p01a5p"}, 2},
};
constexpr ge_levelkit_line kAftercall = {"inde02dialogue", "1myxk532", "n00_pe03_dg_xp49", "n06_de02d"};
constexpr ge_levelkit_line kFarewell[] = {
    {"inde02dialogue", "u3g22f0h", "n06_pe11_dg_xp09", "n06_de02c"},
    {"inde02dialogue", "3rka3003", "n06_pe11_dg_xp09", "n06_de02c"},
};
constexpr ge_levelkit_line kLast = {"inde02dialogue", "4fnc4wof", "n00_pe02_dg_xp19", "n06_de02d"};

// Scene music played directly, looping, its name released from the cache.
int32_t scenemusic(const char* file) {
  // The caller must keep the returned channel: the track loops, and this number is what
  // ge_levelkit_stop() is given to end it.
  const int32_t channel = qx_sound_play2d(file, ge_game::getmusicvolume(), 256, 0, 4);
  qx_sound_uncache(file);
  return channel;
}

}  // namespace

ge_zerlan06inde::ge_zerlan06inde() {
  game = ge_game::getinstance();
  engine = ge_gameengine::getinstance();
  // The minigame's counter is not reset here, so its value is noted before any play and compared
  // in onhideandseek(). If it stands at 4 now and at 6 after the game, this play made 2 misses.
  missesstart = ge_minigamecachecache_misses;
  setup1();
  intro1();
  loop1();
  teardown1();
  ge_levelkit_setstory(13);
}

// ---- The garden ----

void ge_zerlan06inde::setup1() {
  // Runs at the start and again after each visit to the room, so the open gate and the waiting
  // princess are put back from the flags.
  mainpage = ge_levelkit_setup(kGardenscene);
  if (gateopen) engine->loadpage(kGardengate);
  // The princess's zone is live only while she waits. During that time the Taj Mahal, statue and
  // gate zones are off, so that the hide and seek is the way forward.
  if (!princesswaiting) {
    ge_levelkit_disable(mainpage, {"n06_de01_zc05"});
  } else {
    engine->loadpage(kGardenprincess);
    ge_levelkit_disable(mainpage, {"n06_de01_zc01", "n06_de01_zc02", "n06_de01_zc03"});
  }
  // Redrawn after the optional pages are loaded, so that the open gate and the princess are in the
  // picture.
  ge_levelkit_redraw();
  musicchannel = scenemusic(kGardenmusic);
  ge_levelkit_ambience(kGardenambience, 10000, 15000);
}

// Called by the constructor only; visit() comes back through setup1(), so the title and the
// arrival line are not repeated. The cursor stays locked until the click that ends the title.
void ge_zerlan06inde::intro1() {
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->setlock(1);
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n06_de01d.lmd");
  engine->present();
  ge_effect::getinstance()->progressivetext("i302s32s", 20, 20, 15, "sounds/n00_sf07.snd", ge_game::getsoundvolume(),
                                            1);
  ge_levelkit_waitclick();
  cursor->setlock(0);
  ge_levelkit_say(kArrival);
}

// The table points at the mainpage member rather than holding its value, because ongate() can tear
// the garden down and rebuild it while this loop is still running.
void ge_zerlan06inde::loop1() {
  static constexpr ge_levelkit_zone<ge_zerlan06inde> kZones[] = {
      {&ge_zerlan06inde::mainpage, "n06_de01_zc01", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan06inde::ontajmahal},
      {&ge_zerlan06inde::mainpage, "n06_de01_zc02", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan06inde::onstatue},
      {&ge_zerlan06inde::mainpage, "n06_de01_zc03", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan06inde::ongate},
      {&ge_zerlan06inde::mainpage, "n06_de01_zc04", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan06inde::onguard},
      {&ge_zerlan06inde::mainpage, "n06_de01_zc05", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan06inde::onhideandseek},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
}

// The gate's page is in neither garden scene, so it is unloaded by hand. mainpage must not be used
// again until setup1() has set it.
void ge_zerlan06inde::teardown1() {
  engine->unloadpage(kGardengate);
  ge_levelkit_teardown(kGardenend);
  mainpage = nullptr;
  ge_levelkit_stop(musicchannel);
}

// Two clicks use the zone up: the first plays the zoom and sets tajmahalseen, the second says
// another line and switches the zone off.
void ge_zerlan06inde::ontajmahal() {
  if (tajmahalseen) {
    ge_levelkit_say(kTajmahalagain[gateopen ? 1 : 0]);
    ge_levelkit_disable(mainpage, {"n06_de01_zc01"});
    return;
  }
  ge_effect* effect = ge_effect::getinstance();
  effect->slidealpha("bitmaps/n06_de01_vg001.lmd", 512, 384, 250, kGrow, ge_game::getsoundvolume());
  effect->showzoompage(mainpage, "pages/inde01background.pge", "pages/inde01tajmahalzoom.pge", nullptr, 0);
  ge_levelkit_redraw();
  // Mirrors the growing effect above, with the same picture, place and duration, so the two must
  // be changed together.
  effect->slidealphashrink("bitmaps/n06_de01_vg001.lmd", 512, 384, 250, kShrink, ge_game::getsoundvolume());
  ge_levelkit_say(kTajmahal[gateopen ? 1 : 0]);
  tajmahalseen = 1;
  ge_levelkit_zonecursor(mainpage, "n06_de01_zc01", "interaction");
}

// One click says all four lines, so no flag has to remember progress; the zone simply goes off.
void ge_zerlan06inde::onstatue() {
  const ge_levelkit_line* lines = kStatue[gateopen ? 1 : 0];
  ge_levelkit_chain(lines[0], lines[1]);
  ge_levelkit_say(lines[2]);
  ge_levelkit_say(lines[3]);
  ge_levelkit_disable(mainpage, {"n06_de01_zc02"});
}

// The order of the tests matters. A shut gate gives a line and switches the zone off until
// onguard() enables it again; a princess waiting in the garden blocks the way; before the hide and
// seek is won this is the first visit, and after it the last one, which ends the level.
void ge_zerlan06inde::ongate() {
  if (!gateopen) {
    ge_levelkit_say(kGateclosed);
    ge_levelkit_disable(mainpage, {"n06_de01_zc03"});
    return;
  }
  if (princesswaiting) return;
  if (!hideandseekwon) {
    for (const ge_levelkit_line& l : kGatefirst) ge_levelkit_say(l);
    // This replaces mainpage, so the disable below acts on the rebuilt garden and not on the page
    // that was clicked.
    visit();
    ge_levelkit_disable(mainpage, {"n06_de01_zc03"});
    return;
  }
  visit();
  // onwardrobe() has left the room's loop; this leaves the garden's, which still runs around this
  // handler, and lets the constructor finish.
  engine->exitloop();
}

// Runs the whole room within one garden click. Each tear-down must come before the next set-up:
// teardown1() has to stop the garden's music before setup2() stores the room's channel in the same
// musicchannel, and teardown2() likewise before setup1().
void ge_zerlan06inde::visit() {
  teardown1();
  setup2();
  intro2();
  loop2();
  teardown2();
  setup1();
}

void ge_zerlan06inde::onguard() {
  if (princesswaiting == 1) {
    ge_levelkit_say(kGuardbusy);
    ge_levelkit_disable(mainpage, {"n06_de01_zc04"});
    return;
  }
  ge_question::newquestion();
  // Only answer 1 opens the gate and ends the loop. After 0 or 2 the guard refuses and is asked
  // again; another value just goes round to the quit test.
  while (!engine->isquit() && !gateopen) {
    const int32_t answer =
        game->askquestion2("n06_de01b", "n00_fg_fe18b", "6i7x2i74", "", "", "n00_fg_fe17b", "b9n30889", "6on7ihvz", "");
    if (answer == 0 || answer == 2) {
      ge_levelkit_chain(kGuardrefuses[0], kGuardrefuses[1]);
    } else if (answer == 1) {
      ge_levelkit_chain(kGuardagrees[0], kGuardagrees[1]);
      game->askquestion("n06_de01b", "n00_fg_fe17b", "h6m0hl74", "", "");
      ge_levelkit_say(kGuardopens);
      gateopen = 1;
      engine->loadpage(kGardengate);
      ge_levelkit_redraw();
      // An earlier click on the shut gate may have switched this zone off, so it is enabled now
      // that the gate leads somewhere.
      ge_levelkit_enable(mainpage, {"n06_de01_zc03"});
      ge_levelkit_exitnamed(mainpage, "porte_de01", 5, "n06_de01_zc03");
    }
  }
  ge_levelkit_disable(mainpage, {"n06_de01_zc04"});
}

void ge_zerlan06inde::onhideandseek() {
  // With no princess waiting there is nothing to play, so the zones are put as they are after the
  // game: hers and the guard's off, the gate's on.
  if (princesswaiting != 1) {
    ge_levelkit_disable(mainpage, {"n06_de01_zc05", "n06_de01_zc04"});
    ge_levelkit_enable(mainpage, {"n06_de01_zc03"});
    return;
  }
  ge_levelkit_say(kHideandseek);
  // Counts lost rounds, which are not the same as misses: a round can be won in spite of some
  // misses.
  int32_t lost = 0;
  while (!engine->isquit() && !hideandseekwon) {
    if (ge_minigame_cachecache_play()) {
      ge_levelkit_say(kHidewon);
      hideandseekwon = 1;
    } else if (!engine->isquit()) {
      ge_levelkit_say(kHidelost);
      ++lost;
    }
  }
  // Misses of this play of the level only.
  const int32_t misses = ge_levelkit_failedsince(ge_minigamecachecache_misses, missesstart);
  // No miss at all gives 500. With 2 misses but the first round won, the first test fails and lost
  // is 0, which gives 300. With misses and at least one lost round the score is 100.
  ge_levelkit_score(misses == 0 ? 500 : lost == 0 ? 300 : 100);
  ge_levelkit_exitnamed(mainpage, "porte_de01", 5, "n06_de01_zc03");
  engine->unloadpage(kGardenprincess);
  // Must be cleared for the gate to work again, since ongate() returns early while it is set.
  princesswaiting = 0;
  ge_levelkit_disable(mainpage, {"n06_de01_zc05", "n06_de01_zc04"});
  ge_levelkit_enable(mainpage, {"n06_de01_zc03"});
}

// ---- The princess's room ----

void ge_zerlan06inde::setup2() {
  mainpage2 = ge_levelkit_setup(kRoomscene);
  // The way out stays off until princesswon() enables it. On the last visit it is not enabled at
  // all, because the wardrobe ends that one.
  ge_levelkit_disable(mainpage2, {"n06_de02_zc05"});
  // On the last visit only the wardrobe and the princess still answer, and the wardrobe is the one
  // that moves the story on.
  if (hideandseekwon) ge_levelkit_disable(mainpage2, {"n06_de02_zc01", "n06_de02_zc03", "n06_de02_zc04"});
  ge_levelkit_redraw();
  ge_levelkit_exitnamed(mainpage2, "porte_de02", 1, "n06_de02_zc05");
  musicchannel = scenemusic(kRoommusic);
  ge_levelkit_ambience(kRoomambience, 10000, 15000);
}

// The close-up of the princess belongs to the first visit; on the return a single line takes its
// place. The cursor is locked for the length of the close-up.
void ge_zerlan06inde::intro2() {
  if (hideandseekwon) {
    ge_levelkit_say(kBack);
    return;
  }
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  cursor->setlock(1);
  effect->slidealpha("bitmaps/n06_de02_vg002.lmd", 650, 450, 250, kGrow, ge_game::getsoundvolume());
  const char* extra[] = {princesswaiting ? "" : kRoomprincess};
  effect->showzoompage(mainpage2, "pages/inde02background.pge", "pages/inde02princessezoom.pge", extra, 1);
  ge_levelkit_redraw();
  effect->slidealphashrink("bitmaps/n06_de02_vg002.lmd", 650, 450, 250, kShrink, ge_game::getsoundvolume());
  ge_levelkit_say(kPrincessmeets);
  cursor->setlock(0);
}

void ge_zerlan06inde::loop2() {
  struct row {
    const char* zone;
    void (ge_zerlan06inde::*handler)();
    bool closes;  // the loop disables the zone after its handler
  };
  // The first three zones are spent in one click. zc04 has two lines and switches itself off after
  // the second, while the exit and the princess must survive a click that leads nowhere.
  static constexpr row kRows[] = {
      {"n06_de02_zc01", &ge_zerlan06inde::onroom1, true},   {"n06_de02_zc02", &ge_zerlan06inde::onwardrobe, true},
      {"n06_de02_zc03", &ge_zerlan06inde::onroom3, true},   {"n06_de02_zc04", &ge_zerlan06inde::onroom4, false},
      {"n06_de02_zc05", &ge_zerlan06inde::onexit, false},   {"n06_de02_zc06", &ge_zerlan06inde::onprincess, false},
  };
  ge_levelkit_loop([this] {
    // Stops at the first match, so that the same click is not tested against later rows after a
    // handler has changed the zones, as princesswon() does with zc03 and zc05.
    for (const row& r : kRows)
      if (ge_levelkit_holds(mainpage2, r.zone, GE_LEVELKIT_CLICK)) {
        (this->*r.handler)();
        // mainpage2 still holds the page here even when the handler has called exitloop(), because
        // teardown2() runs only after the loop has returned.
        if (r.closes) ge_levelkit_disable(mainpage2, {r.zone});
        break;
      }
  });
}

void ge_zerlan06inde::teardown2() {
  ge_levelkit_teardown(kRoomscene);
  mainpage2 = nullptr;
  ge_levelkit_stop(musicchannel);
}

void ge_zerlan06inde::onroom1() { ge_levelkit_say(kRoom1[princesswaiting ? 1 : 0]); }

void ge_zerlan06inde::onroom3() { ge_levelkit_say(princesswaiting ? kRoom3waiting : kRoom3); }

// zone4clicked is a member and is not cleared when the princess leaves, so a first click before
// that makes the next one the last, whichever picture is then used.
void ge_zerlan06inde::onroom4() {
  if (!zone4clicked) {
    ge_levelkit_say(kRoom4first[princesswaiting ? 1 : 0]);
    zone4clicked = 1;
    return;
  }
  ge_levelkit_say(kRoom4again[princesswaiting ? 1 : 0]);
  ge_levelkit_disable(mainpage2, {"n06_de02_zc04"});
}

// Repeats the condition that setup2() and princesswon() apply to the zone, so the first visit
// cannot end this way with the princess still in the room.
void ge_zerlan06inde::onexit() {
  if (princesswaiting) engine->exitloop();
}

void ge_zerlan06inde::onwardrobe() {
  // On the last visit the wardrobe is the ending: the closing plays in full, then the room's loop
  // is left, and ongate() leaves the garden's in turn.
  if (hideandseekwon) {
    closing();
    engine->exitloop();
    return;
  }
  ge_effect* effect = ge_effect::getinstance();
  effect->slidealpha("bitmaps/n06_de02_vg001.lmd", 512, 384, 250, kGrow, ge_game::getsoundvolume());
  // The zoom is given its own list of pages, so the princess has to be named again here while she
  // is in the room.
  const char* extra[] = {princesswaiting ? "" : kRoomprincess};
  effect->showzoompage(mainpage2, "pages/inde02background.pge", "pages/inde02armoirezoom.pge", extra, 1);
  ge_levelkit_redraw();
  effect->slidealphashrink("bitmaps/n06_de02_vg001.lmd", 512, 384, 250, kShrink, ge_game::getsoundvolume());
  ge_levelkit_say(kWardrobe[princesswaiting ? 1 : 0]);
}

void ge_zerlan06inde::onprincess() {
  if (hideandseekwon) {
    ge_levelkit_say(kPrincessdone);
    ge_levelkit_disable(mainpage2, {"n06_de02_zc06"});
    return;
  }
  if (princesswaiting) return;
  ge_question::newquestion();
  // Answer 0 wins her over at once and 2 after one more exchange. Answer 1 plays an exchange and
  // puts the question again. Answer 3 walks away and leaves the zone on, so she can be spoken to
  // later.
  while (!engine->isquit()) {
    const int32_t answer = game->askquestion2("n06_de02b2", kMax, "14r379i8", "4yq0y4lh", "", kAgent, "9x1p2155",
                                              "w9abn30f", "");
    if (answer == 1) {
      ge_levelkit_say(kPrincessasked);
      game->askquestion("n06_de02b2", kMax, "glk59a79", "", "");
      ge_levelkit_say(kPrincessreplies);
    } else if (answer == 2) {
      ge_levelkit_say(kPrincesslistens);
      game->askquestion("n06_de02b2", kMax, "ai7f6vdx", "", "");
      princesswon();
      return;
    } else if (answer == 0) {
      princesswon();
      return;
    } else if (answer == 3) {
      return;
    }
  }
}

void ge_zerlan06inde::princesswon() {
  for (const exchange& e : kSuccess) {
    ge_levelkit_say(e.line);
    if (e.answer) game->askquestion("n06_de02b2", e.portrait, e.answer, "", "");
  }
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  cursor->setlock(1);
  // Her page has to go before the redraw below, or the room would come back with her still
  // standing in it.
  engine->unloadpage(kRoomprincess);
  engine->setscreen(1);
  // She runs out of a room she is no longer standing in.
  engine->viewpicture("bitmaps/n06_de02e.lmd");
  effect->slide("bitmaps/n06_vgs003.lmd", 1024, 280, 300, 280, 250, kSlide, ge_game::getsoundvolume(), 0);
  ge_levelkit_waitclick();
  ge_levelkit_redraw();
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n06_bg02b.lmd");
  // Starts from 300, 280, the point where the slide above ended, so that her picture does not jump
  // between the two effects.
  effect->zoomout("bitmaps/n06_vgs003.lmd", 300, 280, 168, 424, 50, 50, 250, kShrink, ge_game::getsoundvolume(), 0);
  cursor->setlock(0);
  // From here the room's lines use their second entries, onexit() lets the player out, and
  // setup1() will place her in the garden.
  princesswaiting = 1;
  for (const ge_levelkit_mail& m : kMails) ge_levelkit_addmail(m);
  ge_levelkit_disable(mainpage2, {"n06_de02_zc06"});
  // zc03 is enabled along with the exit because it now has a new line, kRoom3waiting.
  ge_levelkit_enable(mainpage2, {"n06_de02_zc05", "n06_de02_zc03"});
}

// The cursor stays hidden through the pictures and comes back before the call. The story is cut
// into three scripts because a sound and a zoom are played between them from here.
void ge_zerlan06inde::closing() {
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  cursor->hide();
  ge_levelkit_closebar();
  engine->present();
  // Set here because kClosingstory does not choose a display screen until near its end, when it
  // switches to screen 0.
  engine->setdisplayscreen(1);
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n06_bg001b.lmd");
  // Brings the tall picture from -1936 to -100; kClosingstory later ends by sliding the same
  // picture from 0 back to -1936.
  effect->slide("bitmaps/n06_vgs002.lmd", 0, -1936, 0, -100, 500, kSlide, ge_game::getsoundvolume(), 6);
  effect->progressivetext("y9kt9itv", 10, 500, 20, "sounds/n00_sf07.snd", ge_game::getsoundvolume(), 1);
  ge_levelkit_waitclick();
  ge_levelkit_cutscene(kClosingstory);
  qx_sound_play2d("sounds/n08_sf01.snd", ge_game::getsoundvolume(), 256, 0, 0);
  qx_sound_uncache("sounds/n08_sf01.snd");
  ge_levelkit_cutscene(kClosingnight);
  effect->zoomin("bitmaps/n06_bg007a.lmd", 800, 100, 0, 0, 50, 50, 250, kGrow, ge_game::getsoundvolume(), 0);
  ge_levelkit_cutscene(kClosingend);
  engine->setscreen(0);
  engine->pushlevel();
  engine->runpage("pages/inde02dialogue.pge");
  engine->poplevel();
  engine->setscreen(1);
  cursor->show();

  // The closing call and lines.
  ge_levelkit_closebar();
  ge_levelkit_ring(300);
  ge_levelkit_call(1, kClosingcall);
  // Puts the room back in the picture after the call, before the last lines are spoken over it.
  ge_levelkit_redraw();
  ge_levelkit_say(kAftercall);
  ge_levelkit_chain(kFarewell[0], kFarewell[1]);
  ge_levelkit_say(kLast);
}

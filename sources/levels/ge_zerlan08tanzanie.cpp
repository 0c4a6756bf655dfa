/*
 * Plays a one-page village level entirely from the constructor, which sets the page up, shows an
 * introduction and stays in a zone loop until a phone call is marked done. Progress is a chain
 * kept in flags: the elder's conversation opens the amulet, the amulet yields item 9, giving item
 * 9 opens the maze, and the maze's outcome decides how item 10 is obtained. Handlers pass control
 * along by enabling and disabling zones on the shared page, while the flags choose the line or
 * branch when a zone is used again. Both ways to item 10 set ge_game_callscene to 3, and the loop
 * then waits for phonecalldone.
 */
#include "ge_zerlan08tanzanie.hpp"

#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigame_amulette.hpp"
#include "ge_page.hpp"
#include "ge_question.hpp"

// Another name for the global, not a copy: the constructor clears the global through it, and
// loop() sees a 1 as soon as the global holds it.
int32_t& ge_zerlan08tanzanie::phonecalldone = ge_game_callscene3done;

namespace {

// The dialogue name here is repeated in line() and in each ge_levelkit_render call below, so a
// rename has to reach them all.
constexpr ge_levelkit_scene kVillage = {"tanzanie01dialogue", "pages/tanzanie01.pge", {}};

// Six different sounds fill twelve slots: sal07 and sal08 take four each, the other four sounds
// one each. The repeats give those two a larger share of the table, so removing them as duplicates
// would change the mix.
constexpr const char* kAmbience[] = {
    "sounds/n08_sal02.snd", "sounds/n08_sal03.snd", "sounds/n08_sal04.snd", "sounds/n08_sal05.snd",
    "sounds/n08_sal07.snd", "sounds/n08_sal07.snd", "sounds/n08_sal07.snd", "sounds/n08_sal07.snd",
    "sounds/n08_sal08.snd", "sounds/n08_sal08.snd", "sounds/n08_sal08.snd", "sounds/n08_sal08.snd"};
constexpr const char* kSlidesound = "sounds/n00_sf05.snd";
constexpr const char* kQuestionbg = "n08_de01b";
constexpr const char* kAsker = "n00_fg_fe17b";
constexpr const char* kOther = "n00_fg_fe18b";
// Offered in all three questions of conversation(), but its answer number changes with the
// question: 3 in the first, 1 in the two that follow.
constexpr const char* kGoodbye = "t1761i9o";

// Ties a line to this level's dialogue, so that the tables below give only the key, portrait and
// background.
constexpr ge_levelkit_line line(const char* key, const char* portrait, const char* background) {
  return {"tanzanie01dialogue", key, portrait, background};
}

constexpr ge_levelkit_line kArrival = line("52vp3cbm", "n00_pe02_dg_xp41", "n08_de01d");
// The hut: before the conversation, before item 11 was given, after.
constexpr ge_levelkit_line kHut[] = {line("541b524j", "n08_pe10_dg_xp01", "n08_de01d"),
                                     line("390jjs6h", "n00_pe03_dg_xp21", "n08_de01d"),
                                     line("j50a7wzf", "n00_pe03_dg_xp21", "n08_de01d")};
// Said back to back in one click on the track, not one per visit.
constexpr ge_levelkit_line kTrack[] = {line("94nv2qh5", "n00_pe03_dg_xp15", "n08_de01d"),
                                       line("h3cdd4bb", "n00_pe02_dg_xp18", "n08_de01d")};
constexpr ge_levelkit_line kFire = line("1ihmgb97", "n00_pe02_dg_xp11", "n08_de01d");
constexpr ge_levelkit_line kAmuletshut = line("5t39012r", "n00_pe03_dg_xp16", "n08_de01d");
constexpr ge_levelkit_line kMazeshut = line("4h1wwk97", "n00_pe03_dg_xp14", "n08_de01d");
constexpr ge_levelkit_line kGift9 = line("bv83jzkf", "n08_pe10_dg_xp05", "n08_de01d");
constexpr ge_levelkit_line kAfterwon = line("4400s75b", "n08_pe10_dg_xp06", "n08_de01d");
constexpr ge_levelkit_line kAfterlost = line("1r294rwr", "n08_pe10_dg_xp07", "n08_de01d");
// The conversation's replies.
constexpr ge_levelkit_line kReplyfirst = line("1tr4ydcd", "n08_pe10_dg_xp02", "n08_de01d");
constexpr ge_levelkit_line kReplysecond = line("w901k8q3", "n08_pe10_dg_xp03", "n08_de01d");
constexpr ge_levelkit_line kReplythird = line("194oz96l", "n08_pe10_dg_xp03", "n08_de01d");
constexpr ge_levelkit_line kReplyother = line("i7gn5hp8", "n08_pe10_dg_xp04", "n08_de01d");
// Said as the elder rises and points at the carved stone (n08_de01e).
constexpr ge_levelkit_line kWonover = line("0qo3y5g6", "n00_pe02_dg_xp17", "n08_de01e");

// All four are delivered by setup(), in this order, before the introduction starts. The two mails
// below are kept apart because they depend on what the player does.
constexpr ge_levelkit_mail kMails[] = {
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"9gfg5v8o", "hn7m9530", "8u8l93bj", "h89928k1", "t9d9uzem"}},
    {"bitmaps/n00_pe04_vc_xp01.lmd", {"po6a1u02", "0a72lpdq", "gsv19202", "066nicpz", "l6y7cg9a"}},
    {"bitmaps/n02_pe11_vc_xp01.lmd", {"n2g0cp0i", "0o200f7i", "n5e271j7", "5cryf6e7", "k5kn74w4"}},
    {"bitmaps/n00_fp_vc01_fe03.lmd", {"50n8jb59", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "p5v4tb2h"}},
};
// Sent when the player says goodbye at the first question, and at most once, as mailsent guards
// it.
constexpr ge_levelkit_mail kFarewellmail = {"bitmaps/n00_pe05_vc_xp01.lmd",
                                            {"jj5u6zj7", "hn7m9530", "8u8l93bj", "h89928k1", "o8z98p3w"}};
constexpr ge_levelkit_mail kGiftmail = {"bitmaps/n00_fp_vc01_fe03.lmd",
                                        {"3f4c4i12", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "i8y36m62"}};

// ---- Cut scenes ----

constexpr ge_levelkit_step caption(const char* key) { return ge_levelkit_lowcaption(key); }
// Moves a picture from (x0, y0) to (x1, y1) with the duration and sound fixed. A pass across the
// screen takes two calls, the second starting where the first stopped: kJourney goes from x -800
// to 112, pauses, then from 112 to 1024. The view between them puts the background back before the
// picture moves on.
constexpr ge_levelkit_step slide(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t option) {
  return ge_levelkit_slide(file, x0, y0, x1, y1, 500, kSlidesound, option);
}
// Fixes the option at 0 as well. kStaffafterlost uses a pair of these to bring one picture up from
// y 768 to 144 and take it back down from 144 to 768.
constexpr ge_levelkit_step silentslide(const char* file, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return ge_levelkit_slide(file, x0, y0, x1, y1, 500, "", 0);
}

// The journey with item 9, up to the picture the herd's sprite is drawn
// over.
constexpr ge_levelkit_step kJourney[] = {
    ge_levelkit_view(1, "bitmaps/n08_bg001b.lmd"),
    slide("bitmaps/n08_vgs001.lmd", -800, 192, 112, 192, 0),
    ge_levelkit_wait(700, 0),
    ge_levelkit_view(1, "bitmaps/n08_bg001b.lmd"),
    slide("bitmaps/n08_vgs001.lmd", 112, 192, 1024, 192, 0),
    ge_levelkit_view(1, "bitmaps/n08_bg002b.lmd"),
    slide("bitmaps/n08_vgs002.lmd", -1024, 0, 0, 0, 6),
    caption("v221dw7h"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n08_bg003b.lmd"),
    caption("1ap3nm03"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n08_bg003b.lmd"),
    caption("vd97c56g"),
    ge_levelkit_click(),
    ge_levelkit_display(0),
    ge_levelkit_view(0, "bitmaps/n08_bg003a.lmd"),
    slide("bitmaps/n08_vgs003.lmd", 1024, 96, 224, 96, 0),
    ge_levelkit_wait(1000, 1),
    ge_levelkit_view(0, "bitmaps/n08_bg004a.lmd"),
    silentslide("bitmaps/n08_vgs003.lmd", 224, 96, -576, 96),
    ge_levelkit_present(),
    ge_levelkit_click(),
    ge_levelkit_display(1),
    ge_levelkit_view(1, "bitmaps/n08_bg004b.lmd"),
    caption("88p45920"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n08_bg002b.lmd"),
};
// Opens with a caption and no view of its own, because it continues over the picture kJourney
// ended on and the sprite ongive9() draws there. Putting a view first would cover that sprite.
constexpr ge_levelkit_step kJourneyend[] = {
    caption("tg7fljqi"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n08_bg005b.lmd"),
    caption("0jki915w"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n08_bg004b.lmd"),
    caption("037csqx6"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n08_bg006b.lmd"),
    caption("eq3z9fye"),
    ge_levelkit_click(),
};

// The tall picture enters from y 768 to -20, rests, then goes on from -20 to -1980. Both slides
// must keep -20 in common, or the picture would jump after the pause.
constexpr ge_levelkit_step kMazewon[] = {
    ge_levelkit_view(1, "bitmaps/n08_bg007b.lmd"),
    caption("c44296on"),
    ge_levelkit_click(),
    ge_levelkit_display(0),
    ge_levelkit_view(0, "bitmaps/n08_bg010a.lmd"),
    slide("bitmaps/n06_vgs002.lmd", 0, 768, 0, -20, 6),
    ge_levelkit_present(),
    ge_levelkit_wait(700, 0),
    ge_levelkit_view(0, "bitmaps/n08_bg010a.lmd"),
    slide("bitmaps/n06_vgs002.lmd", 0, -20, 0, -1980, 6),
    ge_levelkit_display(1),
    ge_levelkit_view(1, "bitmaps/n08_bg008b.lmd"),
    caption("dcamqu31"),
    ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n08_bg010a.lmd"),
    ge_levelkit_view(1, "bitmaps/n08_bg009b.lmd"),
    caption("z432916o"),
    ge_levelkit_click(),
};

// Kept separate from kMazelostrest so that onmaze() can start a sound between the two, after this
// click and before the next picture moves.
constexpr ge_levelkit_step kMazelostfirst[] = {
    ge_levelkit_view(1, "bitmaps/n08_bg010b.lmd"),
    caption("8wdn026t"),
    ge_levelkit_click(),
};
constexpr ge_levelkit_step kMazelostrest[] = {
    ge_levelkit_display(0),
    ge_levelkit_view(0, "bitmaps/n08_bg010a.lmd"),
    slide("bitmaps/n08_vgs011.lmd", 0, 768, 0, -20, 6),
    ge_levelkit_present(),
    ge_levelkit_wait(1000, 1),
    ge_levelkit_view(0, "bitmaps/n08_bg010a.lmd"),
    slide("bitmaps/n08_vgs011.lmd", 0, -20, 0, -1980, 6),
    ge_levelkit_display(1),
    ge_levelkit_view(1, "bitmaps/n08_bg011b.lmd"),
    caption("6loy31dz"),
    ge_levelkit_present(),
    ge_levelkit_click(),
};

// The staff given after a lost maze. The elder rises before his words are
// typed, so that the caption's box stands over him.
constexpr ge_levelkit_step kStaffafterlost[] = {
    ge_levelkit_view(1, "bitmaps/n08_bg012b.lmd"),
    caption("3lmqj7p0"),
    ge_levelkit_click(),
    ge_levelkit_display(0),
    ge_levelkit_view(0, "bitmaps/n08_bg015b.lmd"),
    ge_levelkit_caption("61wt9nlk", 10, 500, 20),
    ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n08_bg004a.lmd"),
    ge_levelkit_display(1),
    ge_levelkit_view(1, "bitmaps/n08_bg016b.lmd"),
    caption("237152i3"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n08_bg014b.lmd"),
    silentslide("bitmaps/n08_vgs014.lmd", 290, 768, 290, 144),
    caption("xq0n2vx8"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n08_bg014b.lmd"),
    silentslide("bitmaps/n08_vgs014.lmd", 290, 144, 290, 768),
    caption("3vjz7892"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n08_bg017b.lmd"),
    caption("i42h56uk"),
    ge_levelkit_click(),
};

// The staff given for item 11, the feather: the elder holds it up first
// (n08_bg012c), lays it by the fire and brings his staff out to it.
constexpr ge_levelkit_step kStaffforfeather[] = {
    ge_levelkit_view(1, "bitmaps/n08_bg012c.lmd"),
    caption("7dm0kw7x"),
    ge_levelkit_click(),
    ge_levelkit_display(0),
    ge_levelkit_view(0, "bitmaps/n08_bg013b.lmd"),
    caption("h4ggph37"),
    ge_levelkit_click(),
    ge_levelkit_display(1),
    ge_levelkit_view(0, "bitmaps/n08_bg006a.lmd"),
    // The hut as the feather was left: by the fire, where it was laid.
    ge_levelkit_view(1, "bitmaps/n08_bg013b.lmd"),
    silentslide("bitmaps/n08_vgs014.lmd", 290, 768, 290, 90),
    caption("ityxb26l"),
    ge_levelkit_click(),
};

// A cut scene begun: the cursor hidden, the item bar closed at once.
void begincut() {
  // Each handler that calls this must reach endcut() afterwards, since that is where the cursor is
  // shown again.
  ge_cursor::getinstance()->hide();
  ge_levelkit_closebar();
}

using level = ge_zerlan08tanzanie;
constexpr auto kClick = GE_LEVELKIT_CLICK;

}  // namespace

// Returns only when the level is over, as the loop runs inside it. The flags are cleared before
// setup() because the zone handlers choose their branches from them.
ge_zerlan08tanzanie::ge_zerlan08tanzanie() {
  ge_game_callscene = 8;
  game = ge_game::getinstance();
  engine = ge_gameengine::getinstance();
  engine->resetexit();
  // Must be cleared before loop(): a 1 left from earlier would end the level on the first pass.
  phonecalldone = 0;
  musicchannel = conversationdone = amuletdone = item9given = mazeresult = mazeplayed = mailsent = item11given = 0;

  setup();
  intro();
  loop();
  ge_levelkit_teardown(kVillage);
  // The handlers reach their zones through this pointer, so it is dropped with the page it
  // belonged to.
  currentpage = nullptr;
  ge_levelkit_stop(musicchannel);
  ge_levelkit_setstory(17);
}

// The page has to come first, since the handlers enable and disable zones on the pointer stored
// here. The music channel is kept so that the constructor can stop it at the end.
void ge_zerlan08tanzanie::setup() {
  currentpage = ge_levelkit_setup(kVillage);
  for (const ge_levelkit_mail& mail : kMails) ge_levelkit_addmail(mail);
  musicchannel = ge_levelkit_music("sounds/n08_sab01.snd");
  ge_levelkit_ambience(kAmbience, 10500, 11500);
  ge_levelkit_redraw();
}

// Shows the opening text over the same picture that kArrival uses as its background, so the spoken
// line follows without a change of scene. The cursor lock covers the text and the wait for a
// click, and is released before the line is said.
void ge_zerlan08tanzanie::intro() {
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->setlock(1);
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n08_de01d.lmd");
  engine->present();
  if (ge_effect* effect = ge_effect::getinstance())
    effect->progressivetext("w72ee1a2", 20, 20, 15, "sounds/n00_sf07.snd", ge_game::getsoundvolume(), 1);
  ge_levelkit_waitclick();
  cursor->setlock(0);
  ge_levelkit_say(kArrival);
}

void ge_zerlan08tanzanie::loop() {
  // The third column is either a click or the number of the item used on the zone: 9 and 11 match
  // the items added by onamulet() and onmaze(). The elder's two zones therefore appear three
  // times, once for each action, and a new action on him needs a row for both 05a and 05b. Being
  // static, the table can be used in the lambda without a capture.
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::currentpage, "n08_de01_zc01", kClick, nullptr, &level::onhut},
      {&level::currentpage, "n08_de01_zc03", kClick, nullptr, &level::ontrack},
      {&level::currentpage, "n08_de01_zc04a", kClick, nullptr, &level::onfire},
      {&level::currentpage, "n08_de01_zc04b", kClick, nullptr, &level::onfire},
      {&level::currentpage, "n08_de01_zc05a", kClick, nullptr, &level::oncharacter},
      {&level::currentpage, "n08_de01_zc05b", kClick, nullptr, &level::oncharacter},
      {&level::currentpage, "n08_de01_zc06", kClick, nullptr, &level::onamulet},
      {&level::currentpage, "n08_de01_zc07", kClick, nullptr, &level::onmaze},
      {&level::currentpage, "n08_de01_zc05a", 9, nullptr, &level::ongive9},
      {&level::currentpage, "n08_de01_zc05b", 9, nullptr, &level::ongive9},
      {&level::currentpage, "n08_de01_zc05a", 11, nullptr, &level::ongive11},
      {&level::currentpage, "n08_de01_zc05b", 11, nullptr, &level::ongive11},
  };
  ge_levelkit_loop([this] {
    ge_levelkit_chained(this, kZones);
    // Tested after the zones on each pass, so a handler that has just run is finished before the
    // loop is asked to end.
    if (phonecalldone == 1) engine->exitloop();
  });
}

void ge_zerlan08tanzanie::onhut() {
  // With the conversation done and item 11 not given, the index is 1; after a lost maze it stays
  // 1, since item 11 is never won. The zone is then disabled and only a won conversation enables
  // it again, so the last line is heard only if the hut was not clicked between that conversation
  // and the gift.
  ge_levelkit_say(kHut[!conversationdone ? 0 : !item11given ? 1 : 2]);
  ge_levelkit_disable(currentpage, {"n08_de01_zc01"});
}

void ge_zerlan08tanzanie::ontrack() {
  ge_levelkit_say(kTrack[0]);
  ge_levelkit_say(kTrack[1]);
  ge_levelkit_disable(currentpage, {"n08_de01_zc03"});
}

void ge_zerlan08tanzanie::onfire() {
  ge_levelkit_say(kFire);
  ge_levelkit_disable(currentpage, {"n08_de01_zc04a", "n08_de01_zc04b"});
}

// Clicking the elder talks to him until he is won over, then does nothing until the maze has been
// played. mazeplayed has to be tested along with mazeresult, because mazeresult is also 0 before
// any maze and would otherwise pass for a loss. After a win he only speaks, as item 10 then comes
// from ongive11().
void ge_zerlan08tanzanie::oncharacter() {
  if (!conversationdone) {
    conversation();
  } else if (mazeplayed && mazeresult == 1) {
    ge_levelkit_say(kAfterwon);
  } else if (mazeplayed && mazeresult == 0) {
    ge_levelkit_say(kAfterlost);
    begincut();
    ge_levelkit_cutscene(kStaffafterlost);
    endcut();
    ge_levelkit_redraw();
    if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(10);
    ge_game_callscene = 3;
    // Closes the elder for good, so the staff cannot be collected a second time.
    ge_levelkit_disable(currentpage, {"n08_de01_zc05a", "n08_de01_zc05b"});
  }
}

// The elder's questions: passed only by the second answer of the first,
// then the first of each of the two that follow; the other speaker's
// goodbye ends the talk (the first time with the helper's mail).
void ge_zerlan08tanzanie::conversation() {
  // Answers 0 and 2 of the first question get a reply and the question is asked again. Answer 1
  // leads to the second question, and there any result other than 0 or 1 also returns to the
  // first. After the third question the talk ends whatever the answer, but only 0 sets
  // conversationdone; otherwise the player has to click the elder again and start over.
  ge_question::newquestion();
  bool finished = false;
  while (!engine->isquit() && !finished) {
    switch (game->askquestion2(kQuestionbg, kAsker, "2mgt38lm", "w01pd9ed", "", kOther, "gz0b3023", kGoodbye, "")) {
      case 0:
        ge_levelkit_say(kReplyfirst);
        break;
      case 1: {
        ge_levelkit_say(kReplysecond);
        const int32_t second = game->askquestion2(kQuestionbg, kAsker, "w8safx3i", "", "", kOther, kGoodbye, "", "");
        if (second == 0) {
          ge_levelkit_say(kReplythird);
          if (game->askquestion2(kQuestionbg, kAsker, "in0jk523", "", "", kOther, kGoodbye, "", "") == 0) {
            ge_levelkit_say(kWonover);
            conversationdone = 1;
            // The elder is closed until onamulet() opens him again. The hut and the amulet are
            // enabled here because an early click on either has already disabled it.
            ge_levelkit_disable(currentpage, {"n08_de01_zc05a", "n08_de01_zc05b"});
            ge_levelkit_enable(currentpage, {"n08_de01_zc06", "n08_de01_zc01"});
            ge_levelkit_zonecursor(currentpage, "n08_de01_zc06", "zoom");
          }
          finished = true;
        } else if (second == 1) {
          finished = true;
        }
        break;
      }
      case 2:
        ge_levelkit_say(kReplyother);
        break;
      case 3:
        if (!mailsent) {
          mailsent = 1;
          ge_levelkit_addmail(kFarewellmail);
        }
        finished = true;
        break;
      default:
        break;
    }
  }
}

// Clicked too early, the amulet closes itself, and conversation() opens it again. Once solved it
// closes for good, so item 9 and the 300 points are given once.
void ge_zerlan08tanzanie::onamulet() {
  if (!conversationdone) {
    ge_levelkit_say(kAmuletshut);
    ge_levelkit_disable(currentpage, {"n08_de01_zc06"});
    return;
  }
  if (!ge_minigame_n08_mg01_amulette_play(0)) {
    // Left unfinished: the amulet waits for another go.
    ge_levelkit_render("tanzanie01dialogue");
    ge_levelkit_redraw();
    return;
  }
  ge_levelkit_zonecursor(currentpage, "n08_de01_zc05a", "default");
  ge_levelkit_zonecursor(currentpage, "n08_de01_zc05b", "default");
  ge_levelkit_render("tanzanie01dialogue");
  ge_levelkit_redraw();
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(9);
  amuletdone = 1;
  ge_levelkit_disable(currentpage, {"n08_de01_zc06"});
  // Undoes the disabling done at the end of the conversation: without it item 9 would have nowhere
  // to be used.
  ge_levelkit_enable(currentpage, {"n08_de01_zc05a", "n08_de01_zc05b"});
  ge_levelkit_score(300);
}

// Item 9 leaves the bar before the cut scenes. The maze zone is enabled at the end because an
// early click on it, answered by kMazeshut, disables it.
void ge_zerlan08tanzanie::ongive9() {
  ge_levelkit_addmail(kGiftmail);
  ge_inventory* bar = ge_inventory::peekinstance();
  if (bar) bar->removeitem(9);
  ge_levelkit_closebar();
  item9given = 1;
  ge_levelkit_say(kGift9);
  begincut();
  ge_levelkit_cutscene(kJourney);
  // Puts the sprite at (0, 0), where its slide in kJourney came to rest, over the background that
  // kJourney showed last.
  if (ge_effect* effect = ge_effect::getinstance(); effect && !engine->isquit())
    effect->drawalphasprite("bitmaps/n08_vgs002.lmd", 0, 0);
  ge_levelkit_cutscene(kJourneyend);
  endcut();
  ge_levelkit_redraw();
  ge_levelkit_enable(currentpage, {"n08_de01_zc07"});
}

// The maze, played once: won, item 11 and 500 points; lost, 100 points;
// left by its way back, it waits for another go.
void ge_zerlan08tanzanie::onmaze() {
  // Covers a click before item 9 was given as well as one after the maze is settled; in the first
  // case ongive9() brings the zone back.
  if (!amuletdone || !item9given || mazeplayed) {
    ge_levelkit_say(kMazeshut);
    ge_levelkit_disable(currentpage, {"n08_de01_zc07"});
    return;
  }
  ge_levelkit_disable(currentpage, {"n08_de01_zc07"});
  mazeresult = game->playlabyrinthe();
  // 2 means the player turned back. The result returns to 0 and mazeplayed stays 0, so
  // oncharacter() does not take it for a loss, and the zone is opened again for another try.
  if (mazeresult == 2) {
    mazeresult = 0;
    ge_levelkit_render("tanzanie01dialogue");
    ge_levelkit_redraw();
    ge_levelkit_enable(currentpage, {"n08_de01_zc07"});
    return;
  }
  ge_levelkit_redraw();
  mazeplayed = 1;
  begincut();
  if (mazeresult == 1) {
    // Only a win gives item 11, so the two routes to item 10 exclude each other: ongive11() after
    // a win, a click on the elder after a loss.
    if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(11);
    ge_levelkit_score(500);
    ge_levelkit_cutscene(kMazewon);
  } else {
    ge_levelkit_score(100);
    ge_levelkit_cutscene(kMazelostfirst);
    if (!engine->isquit()) ge_levelkit_sound("sounds/n08_sf01.snd");
    ge_levelkit_cutscene(kMazelostrest);
  }
  endcut();
  ge_levelkit_redraw();
  ge_levelkit_disable(currentpage, {"n08_de01_zc07"});
}

// The winner's route to the staff: item 11 is taken before the scene and item 10 added after it,
// so the bar does not hold both. The elder is then closed and the call scene set to 3, as after a
// lost maze.
void ge_zerlan08tanzanie::ongive11() {
  ge_inventory* bar = ge_inventory::peekinstance();
  if (bar) bar->removeitem(11);
  begincut();
  ge_levelkit_cutscene(kStaffforfeather);
  endcut();
  item11given = 1;
  ge_levelkit_redraw();
  if (bar) bar->additem(10);
  ge_levelkit_closebar();
  ge_levelkit_disable(currentpage, {"n08_de01_zc05a", "n08_de01_zc05b"});
  ge_game_callscene = 3;
}

// Counterpart of begincut(). The dialogue is rendered again before the cursor returns, and the
// callers follow with a redraw of the village.
void ge_zerlan08tanzanie::endcut() {
  ge_levelkit_render("tanzanie01dialogue");
  ge_cursor::getinstance()->show();
}

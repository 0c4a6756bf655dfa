/*
 * Plays one level from start to finish inside the constructor: a hotel room, a run of story
 * pictures, then a laboratory. Each room loads its page, loops over a table of clickable zones and
 * unloads the page once a handler has called exitloop(). The handlers steer one another through
 * integer members: devicetaken decides which hotel entries and pictures apply, while codelearned,
 * furniture and pendingreply do the same in the laboratory. Taking the device opens the hotel
 * door, and a won keypad game ends the laboratory.
 */
#include "ge_zerlan01usa.hpp"

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigame_n01_mg01.hpp"
#include "ge_page.hpp"
#include "ge_question.hpp"
#include "qx_sound.h"

namespace {

constexpr const char* kHotel = "pages/hoteladam.pge";
constexpr const char* kHotelprops = "pages/hoteladamprops.pge";
constexpr const char* kLab = "pages/labotarn.pge";
constexpr const char* kInventory = "inventory";
constexpr const char* kGrow = "sounds/n00_sf08a.snd";
constexpr const char* kSlide = "sounds/n00_sf05.snd";
constexpr const char* kLabmusic = "sounds/n01_sab01.snd";

// ---- Lines ----

// The hotel's lines stand over the room as it is: the device on the table
// (n01_de01d) until it is taken, the table bare (n01_de01c) afterwards.
constexpr ge_levelkit_line kArrival = {"hoteladamdialog", "z5m7n3ol", "n00_pe02_dg_xp01", "n01_de01d"};
// Text and voice are the same in both entries; only the picture differs. Entry 0 is for
// devicetaken at 0 and entry 1 for afterwards, so the order matters: swapped, the device would
// vanish early and come back once taken. kTelevision and kDesk keep the same order.
constexpr ge_levelkit_line kWindow[] = {{"hoteladamdialog", "4u3yar4m", "n00_pe02_dg_xp02", "n01_de01d"},
                                        {"hoteladamdialog", "4u3yar4m", "n00_pe02_dg_xp02", "n01_de01c"}};
constexpr ge_levelkit_line kTelevision[] = {{"hoteladamdialog", "3de554h2", "n00_pe02_dg_xp03", "n01_de01d"},
                                            {"hoteladamdialog", "3de554h2", "n00_pe02_dg_xp03", "n01_de01c"}};
constexpr ge_levelkit_line kLockeddoor = {"hoteladamdialog", "5ry92ous", "n00_pe02_dg_xp05", "n01_de01d"};
constexpr ge_levelkit_line kDesk[] = {{"hoteladamdialog", "4t1fr3w7", "n00_pe02_dg_xp04", "n01_de01d"},
                                      {"hoteladamdialog", "4t1fr3w7", "n00_pe02_dg_xp04", "n01_de01c"}};
constexpr ge_levelkit_line kAftercall = {"hoteladamdialog", "0x7w41b2", "n00_pe02_dg_xp29", "n01_de01c"};

constexpr ge_levelkit_line kLabarrival = {"labotarndialog", "2k851v4e", "n00_pe03_dg_xp01", "n01_bg004b"};
// The furniture's three lines, in turn.
constexpr ge_levelkit_line kFurniture[] = {
    {"labotarndialog", "qb5oz77x", "n00_pe03_dg_xp02", "n01_bg004b"},
    {"labotarndialog", "dj1zb7p5", "n00_pe03_dg_xp03", "n01_bg004b"},
    {"labotarndialog", "6d9w1k5t", "n00_pe03_dg_xp04", "n01_bg004b"},
};
constexpr ge_levelkit_line kReplyasked = {"labotarndialog", "w4g34725", "n00_pe03_dg_xp30", "n01_bg004b"};
constexpr ge_levelkit_line kReply = {"labotarndialog", "e7wvs6v3", "n00_pe04_dg_xp06", "n01_de02c"};
constexpr ge_levelkit_line kNothingmore = {"labotarndialog", "mt8j8n6e", "n00_pe04_dg_xp03", "n01_de02c"};
constexpr ge_levelkit_line kExplained = {"labotarndialog", "0w6es0m0", "n00_pe04_dg_xp05", "n01_de02c"};
constexpr ge_levelkit_line kCode = {"labotarndialog", "w1w5j69m", "n00_pe04_dg_xp04", "n01_de02c"};
constexpr ge_levelkit_line kThanks = {"labotarndialog", "5d4d0v22", "n00_pe03_dg_xp05", "n01_bg004b"};
constexpr ge_levelkit_line kKeypadfirst = {"labotarndialog", "xh9o1l1u", "n00_pe04_dg_xp02", "n01_bg004b"};
// Said over the vault the code opened, then with the map found in it.
constexpr ge_levelkit_line kSolved[] = {
    {"labotarndialog", "1c0896c7", "n00_pe03_dg_xp06", "n01_bg009b"},
    {"labotarndialog", "65fkix8p", "n00_pe03_dg_xp06", "n01_bg009c"},
};

// The questions' background and speaker frame.
constexpr const char* kQuestionback = "n01_de02b";
constexpr const char* kQuestionframe = "n00_fg_fe17a";

// ---- Mails and the first call ----

constexpr ge_levelkit_mail kHotelmail = {"bitmaps/n00_pe03_vc_xp02.lmd",
                                         {"v41815ow", "616m451c", "doz7a280", "83tkoqj0", "0i6w4f16"}};
constexpr ge_levelkit_mail kLabmail = {"bitmaps/n00_fp_vc01_fe03.lmd",
                                       {"7e3j72m9", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "5jfdo5yx"}};
constexpr ge_levelkit_mail kHintmail = {"bitmaps/n00_fp_vc01_fe03.lmd",
                                        {"9e20x0o2", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "45f82z3z"}};
constexpr ge_levelkit_callline kFirstcall[] = {
    {"77t0z5x9", "bitmaps/n00_pe03_vc_xp01.lmd", {"616m451c", "doz7a280", "83tkoqj0"}, 6},
};

// The device's screen flashing as it rings, after it has grown to full
// size.
constexpr const char* kRinging = "bitmaps/n00_fp_fe09.lmd";
constexpr const char* kRinginglit = "bitmaps/n00_fp_fe09b.lmd";
// Three lit and three unlit frames, each held for a wait of 50, so 300 in all. The run starts lit
// because firstcall() has just zoomed in the unlit picture.
constexpr ge_levelkit_step kFlashes[] = {
    ge_levelkit_view(1, kRinginglit), ge_levelkit_present(), ge_levelkit_wait(50, 0),
    ge_levelkit_view(1, kRinging),    ge_levelkit_present(), ge_levelkit_wait(50, 0),
    ge_levelkit_view(1, kRinginglit), ge_levelkit_present(), ge_levelkit_wait(50, 0),
    ge_levelkit_view(1, kRinging),    ge_levelkit_present(), ge_levelkit_wait(50, 0),
    ge_levelkit_view(1, kRinginglit), ge_levelkit_present(), ge_levelkit_wait(50, 0),
    ge_levelkit_view(1, kRinging),    ge_levelkit_present(), ge_levelkit_wait(50, 0),
};

// ---- The story pictures ----

constexpr const char* kLetter = "bitmaps/n00_vgs010a.lmd";

// Separate from kStorylab because story() changes the music between the two.
constexpr ge_levelkit_step kStoryopening[] = {
    ge_levelkit_flat(0, kLetter, 0, 0), ge_levelkit_present(),
    ge_levelkit_view(1, "bitmaps/n00_vgs012b.lmd"), ge_levelkit_present(), ge_levelkit_click(),
};

// n01_bg006a takes the letter's place part way through, so the letter has to be laid again before
// n01_bg007b. The slide runs left along y 64 from x 1024 to x 544, a travel of 480.
constexpr ge_levelkit_step kStorylab[] = {
    ge_levelkit_view(1, "bitmaps/n01_bg003b.lmd"), ge_levelkit_present(),
    ge_levelkit_caption("eb2zn8nr", 20, 20, 15), ge_levelkit_wait(700, 1),
    ge_levelkit_lowcaption("435j0t0y"), ge_levelkit_click(),

    ge_levelkit_view(1, "bitmaps/n01_bg004b.lmd"), ge_levelkit_present(),
    ge_levelkit_slide("bitmaps/n01_vgs004b.lmd", 1024, 64, 544, 64, 250, kSlide, 6),
    ge_levelkit_lowcaption("3k08mlp8"), ge_levelkit_click(),

    ge_levelkit_view(1, "bitmaps/n01_bg005b.lmd"), ge_levelkit_present(),
    ge_levelkit_lowcaption("14o6v6h9"), ge_levelkit_click(),

    ge_levelkit_view(1, "bitmaps/n01_bg006b.lmd"), ge_levelkit_lowcaption("sdt72sy1"), ge_levelkit_present(),
    ge_levelkit_click(),

    ge_levelkit_view(0, "bitmaps/n01_bg006a.lmd"), ge_levelkit_view(1, "bitmaps/n01_bg006c.lmd"),
    ge_levelkit_present(), ge_levelkit_lowcaption("e3b9e95k"), ge_levelkit_click(),

    ge_levelkit_flat(0, kLetter, 0, 0), ge_levelkit_view(1, "bitmaps/n01_bg007b.lmd"), ge_levelkit_present(),
    ge_levelkit_lowcaption("ah6jjy30"), ge_levelkit_click(),

    ge_levelkit_view(1, "bitmaps/n01_bg007b.lmd"), ge_levelkit_present(),
    ge_levelkit_lowcaption("zg7n02ip"), ge_levelkit_click(),

    ge_levelkit_view(1, "bitmaps/n01_bg008b.lmd"), ge_levelkit_present(),
    ge_levelkit_lowcaption("8755q9oa"), ge_levelkit_click(),
};

constexpr const char* kHotelambience[] = {"sounds/n00_sal02b.snd"};
constexpr const char* kStreetambience[] = {"sounds/n01_sal06.snd", "sounds/n01_sal07.snd", "sounds/n01_sal08.snd"};
constexpr const char* kLabambience[] = {"sounds/n00_sal02b.snd", "sounds/n01_sal01.snd", "sounds/n01_sal02.snd",
                                        "sounds/n01_sal03.snd", "sounds/n01_sal04.snd"};

}  // namespace

// Each isquit() test keeps the next scene from starting after a quit, so setstory(2) is reached
// only when all three scenes were played. engine and game must be set before hotel(), as the scene
// methods use them without a check.
ge_zerlan01usa::ge_zerlan01usa() {
  ge_game_callscene = 7;
  // Read before any keypad try. With 2 failures counted here and 5 at the win, 3 belong to this
  // play.
  keypadstart = ge_minigame_n01_mg01_failures;
  levelmusic = ge_levelkit_music("sounds/n00_sab_00_nyint.snd");
  engine = ge_gameengine::getinstance();
  game = ge_game::getinstance();
  ge_levelkit_closebar();
  hotel();
  if (engine->isquit()) return;
  story();
  if (engine->isquit()) return;
  ge_levelkit_closebar();
  laboratory();
  if (engine->isquit()) return;
  ge_levelkit_setstory(2);
}

// Also runs after a quit in the middle, when the handle of a scene not reached is still 0. The two
// room pages are not released here, because hotel() and laboratory() unload their own after their
// loops.
ge_zerlan01usa::~ge_zerlan01usa() {
  ge_levelkit_stop(storymusic);
  ge_levelkit_stop(labmusic);
  ge_levelkit_stop(roomsound);
  ge_levelkit_stop(levelmusic);
  ge_gameengine::getinstance()->unloadpage(kHotelprops);
}

// ---- The hotel room ----

void ge_zerlan01usa::hotel() {
  devicetaken = 0;
  ge_levelkit_ambience(kHotelambience, 15000, 30000);
  roomsound = ge_levelkit_loopsound("sounds/n01_sf01.snd");
  ge_levelkit_say(kArrival);
  hotelpage = ge_levelkit_load({kHotel, kHotelprops});
  ge_cursor::getinstance()->setpage(hotelpage);
  engine->resetexit();

  // The window is tested on its own, before the rest.
  static constexpr ge_levelkit_zone<ge_zerlan01usa> kWindowzones[] = {
      {&ge_zerlan01usa::hotelpage, "fenetre", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan01usa::onwindow},
      {&ge_zerlan01usa::hotelpage, "fenetreb", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan01usa::onwindow},
  };
  // The table is constant while pages are loaded at run time, so an entry names the member holding
  // the page; hotelpage must be set before the loop. The two "porte" entries have opposite
  // conditions, and neither handler changes devicetaken, so one click on the door cannot run both.
  static constexpr ge_levelkit_zone<ge_zerlan01usa> kZones[] = {
      {&ge_zerlan01usa::hotelpage, "television", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan01usa::ontelevision},
      {&ge_zerlan01usa::hotelpage, "porte", GE_LEVELKIT_CLICK,
       [](const ge_zerlan01usa& l) { return l.devicetaken != 0; }, &ge_zerlan01usa::ondoor},
      {&ge_zerlan01usa::hotelpage, "porte", GE_LEVELKIT_CLICK,
       [](const ge_zerlan01usa& l) { return l.devicetaken == 0; }, &ge_zerlan01usa::onlockeddoor},
      {&ge_zerlan01usa::hotelpage, "bureau", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan01usa::ondesk},
      {&ge_zerlan01usa::hotelpage, "bureaub", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan01usa::ondesk},
      {&ge_zerlan01usa::hotelpage, "bureauc", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan01usa::ondesk},
      {&ge_zerlan01usa::hotelpage, "table", GE_LEVELKIT_CLICK,
       [](const ge_zerlan01usa& l) { return l.devicetaken == 0; }, &ge_zerlan01usa::ontable},
  };
  ge_levelkit_loop([this] {
    ge_levelkit_chained(this, kWindowzones);
    ge_levelkit_chained(this, kZones);
  });

  ge_levelkit_unload({kHotel});
  hotelpage = nullptr;
  ge_cursor::getinstance()->setdefault();
}

void ge_zerlan01usa::onwindow() {
  ge_levelkit_disable(hotelpage, {"fenetre", "fenetreb"});
  ge_levelkit_say(kWindow[devicetaken ? 1 : 0]);
}

void ge_zerlan01usa::ontelevision() {
  ge_levelkit_disable(hotelpage, {"television"});
  ge_levelkit_say(kTelevision[devicetaken ? 1 : 0]);
}

void ge_zerlan01usa::ondoor() { engine->exitloop(); }

// Switches the door off after one refusal. ontable() has to enable "porte" again, or a player who
// tried the door early could not leave the room.
void ge_zerlan01usa::onlockeddoor() {
  ge_levelkit_say(kLockeddoor);
  ge_levelkit_disable(hotelpage, {"porte"});
}

void ge_zerlan01usa::ondesk() {
  ge_levelkit_disable(hotelpage, {"bureau", "bureaub", "bureauc"});
  ge_levelkit_say(kDesk[devicetaken ? 1 : 0]);
}

// The table close-up, where the device waits.
void ge_zerlan01usa::ontable() {
  ge_effect* effect = ge_effect::getinstance();
  ge_cursor* cursor = ge_cursor::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  engine->exec_setmoduleflagdisplay(kInventory);
  engine->exec_setmoduleflagenabled(kInventory);
  effect->slidealpha("bitmaps/n01_vg001a.lmd", 512, 384, 250, kGrow, volume);
  // Only the value 1 takes the device. After any other result the close-up shrinks back and the
  // "table" zone stays on, so the player can return to it.
  const int32_t taken = game->showchoicepage("ipocket", "hoteladamvignettetableipocket");
  cursor->setlock(1);
  if (taken == 1) {
    ge_levelkit_disable(hotelpage, {"table"});
    engine->unloadpage(kHotelprops);
    engine->displaymodules();
    effect->slidealphashrink("bitmaps/n01_vg001b.lmd", 512, 384, 200, kGrow, volume);
    // The device rises into view, pauses and leaves upwards.
    effect->slide("bitmaps/n01_de01_vg002.lmd", 224, 768, 224, 100, 350, kSlide, volume, 0);
    engine->wait(800, 1);
    engine->displaymodules();
    // Starts at y 100, where the rise from 768 ended, so the two slides join into one path; y -700
    // carries the picture out over the top.
    effect->slide("bitmaps/n01_de01_vg002.lmd", 224, 100, 224, -700, 250, kSlide, volume, 0);

    ge_levelkit_stop(roomsound);
    // Without a bar its steps are skipped and the call still plays. With one, the calling icon set
    // here goes back to idle after firstcall().
    ge_inventory* bar = ge_inventory::peekinstance();
    if (bar) {
      bar->setipocketiconcall();
      bar->open();
    }
    ge_levelkit_sound("sounds/n00_sf09.snd");
    ge_levelkit_shortwait();
    ge_levelkit_closebar();
    firstcall();
    if (bar) bar->setipocketiconidle();
    // Set after the call but before kAftercall. From here on a click on the door leads out, and
    // the window, television and desk lines use their second picture.
    devicetaken = 1;
    ge_levelkit_exit(hotelpage, "porte", 5);
    ge_levelkit_enable(hotelpage, {"porte"});
    ge_levelkit_addmail(kHotelmail);
    ge_levelkit_say(kAftercall);
  } else {
    engine->displaymodules();
    effect->slidealphashrink("bitmaps/n01_vg001a.lmd", 512, 384, 200, kGrow, volume);
  }
  engine->exec_setmoduleflagdisplay(kInventory);
  engine->exec_setmoduleflagenabled(kInventory);
  cursor->setpage(hotelpage);
  cursor->setlock(0);
}

void ge_zerlan01usa::firstcall() {
  ge_effect::getinstance()->zoomin(kRinging, 919, 57, 0, 0, 49, 37, 200, kGrow, ge_game::getsoundvolume(), 0);
  engine->wait(150, 0);
  ge_levelkit_cutscene(kFlashes);
  ge_levelkit_call(1, kFirstcall);
  ge_levelkit_render("hoteladamdialog");
}

// ---- The story pictures ----

void ge_zerlan01usa::story() {
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->hide();
  engine->setdisplayscreen(1);
  ge_levelkit_closebar();
  storymusic = ge_levelkit_music("sounds/n00_sab01b.snd");
  ge_levelkit_ambience(kStreetambience, 3000, 4000);
  ge_levelkit_cutscene(kStoryopening);

  // levelmusic has played on under the opening and ends here. storymusic must be stopped before it
  // is assigned again, or the old handle would be lost and the destructor could not stop that
  // sound.
  ge_levelkit_stop(levelmusic);
  ge_levelkit_stop(storymusic);
  storymusic = ge_levelkit_music("sounds/n00_sab02.snd");
  labmusic = qx_sound_play2d(kLabmusic, ge_game::getmusicvolume(), 256, 0, 4);
  qx_sound_uncache(kLabmusic);
  ge_levelkit_ambience(kLabambience, 10000, 15000);
  ge_levelkit_cutscene(kStorylab);
  cursor->show();
}

// ---- The laboratory ----

void ge_zerlan01usa::laboratory() {
  codelearned = 0;
  furniture = 0;
  firstkeypadclick = 0;
  pendingreply = 0;
  hintmailsent = 0;
  labpage = ge_levelkit_load({kLab});
  ge_levelkit_say(kLabarrival);
  ge_cursor::getinstance()->setpage(labpage);
  ge_levelkit_addmail(kLabmail);
  engine->resetexit();

  static constexpr ge_levelkit_zone<ge_zerlan01usa> kZones[] = {
      {&ge_zerlan01usa::labpage, "meuble1", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan01usa::onfurniture},
      {&ge_zerlan01usa::labpage, "meuble2", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan01usa::onfurniture},
      {&ge_zerlan01usa::labpage, "meuble3", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan01usa::onfurniture},
      {&ge_zerlan01usa::labpage, "matt", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan01usa::oncharacter},
      {&ge_zerlan01usa::labpage, "updatepocket", GE_LEVELKIT_CLICK, nullptr, &ge_zerlan01usa::onkeypad},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });

  ge_levelkit_unload({kLab});
  labpage = nullptr;
}

// The three pieces share one counter, so the lines come in order whichever is clicked. The third
// is said only while the code is unknown: with codelearned set, the second line already switches
// the zones off. If two lines were heard before the conversation, conversation() does the
// switching itself.
void ge_zerlan01usa::onfurniture() {
  ++furniture;
  if (furniture > 3) return;
  ge_levelkit_say(kFurniture[furniture - 1]);
  if (furniture == 3 || (furniture == 2 && codelearned))
    ge_levelkit_disable(labpage, {"meuble1", "meuble2", "meuble3"});
}

// pendingreply is set only by answer 1 to the last question of conversation() and cleared here, so
// the postponed reply is given once. The click after that gets the closing line and switches the
// zone off.
void ge_zerlan01usa::oncharacter() {
  if (!codelearned) {
    conversation();
  } else if (pendingreply) {
    ge_levelkit_say(kReplyasked);
    ge_levelkit_say(kReply);
    pendingreply = 0;
  } else {
    ge_levelkit_say(kNothingmore);
    ge_levelkit_disable(labpage, {"matt"});
  }
}

// Reached from the character or from the first click on the keypad. codelearned is set at the
// start, whatever the answers, so the conversation is not held twice. The first question only
// decides whether kExplained is heard; kCode follows in either case.
void ge_zerlan01usa::conversation() {
  codelearned = 1;
  ge_levelkit_enable(labpage, {"updatepocket"});
  ge_levelkit_zonecursor(labpage, "updatepocket", "take");
  ge_question::newquestion();
  if (game->askquestion(kQuestionback, kQuestionframe, "y4u3l1z1", "ajr1l51a", "") == 1) {
    ge_levelkit_say(kExplained);
    game->askquestion(kQuestionback, kQuestionframe, "fn3ky6ij", "", "");
  }
  ge_levelkit_say(kCode);
  engine->displaymodules();
  const int32_t answer = game->askquestion(kQuestionback, kQuestionframe, "e4vj3fi8", "9c895hi0", "");
  if (answer == 0) {
    ge_levelkit_say(kReply);
    ge_levelkit_say(kThanks);
  } else if (answer == 1) {
    pendingreply = 1;
  }
  if (furniture == 2) ge_levelkit_disable(labpage, {"meuble1", "meuble2", "meuble3"});
}

// Before the code is known a click leads to the conversation, not to the game. The third furniture
// line is said on the way if it was not heard yet, but the counter stays as it is. With one piece
// clicked before, line three comes here, line two at the next piece, and the zones then go off at
// 2.
void ge_zerlan01usa::onkeypad() {
  if (!codelearned) {
    if (firstkeypadclick) return;
    firstkeypadclick = 1;
    ge_levelkit_say(kKeypadfirst);
    if (furniture <= 2) ge_levelkit_say(kFurniture[2]);
    conversation();
    return;
  }
  const int32_t result = ge_minigame_n01_mg01_play();
  // An exit request left from the game would end the laboratory's loop as well, so it is cleared
  // first. The dialogue page then runs on screen 0 in a level of its own, and screen 1 is selected
  // again before the redraw.
  engine->resetexit();
  engine->setscreen(0);
  engine->pushlevel();
  engine->runpage("pages/labotarndialog.pge");
  engine->poplevel();
  engine->setscreen(1);
  engine->displaymodules();
  if (result == 1) {
    ge_levelkit_chain(kSolved[0], kSolved[1]);
    // The counter must be read before it is cleared below, or the score would miss the failures.
    const int32_t failed = ge_levelkit_failedsince(ge_minigame_n01_mg01_failures, keypadstart);
    ge_levelkit_score(ge_levelkit_attemptpoints(failed, 2));
    ge_minigame_n01_mg01_failures = 0;
    engine->exitloop();
  } else {
    ++ge_minigame_n01_mg01_failures;
    // Each loss is counted, but the mail goes out after the first one only. The keypad zone stays
    // on for another try.
    if (!hintmailsent) {
      hintmailsent = 1;
      ge_levelkit_addmail(kHintmail);
    }
  }
}

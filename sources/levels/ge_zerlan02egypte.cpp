/*
 * Plays one level inside the constructor: a lake site, a maze repeated until it is won, a chamber
 * with three keys and a chest, a last game and a closing story. Both sites load a page and loop
 * over a zone table, and their handlers switch zones on and off so that the steps come in order.
 * At the lake the agent leads to the vendor, the vendor asks for a photo, and handing it over
 * opens the way on. In the chamber the closed chest releases the keys, and the third key releases
 * the chest.
 */
#include "ge_zerlan02egypte.hpp"

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_minigameprendredeplacer.hpp"
#include "ge_page.hpp"
#include "ge_question.hpp"

namespace {

constexpr const char* kLake = "pages/egypte01.pge";
constexpr const char* kLakeprops = "pages/egypte01props.pge";
constexpr const char* kPhotopage = "pages/egypte01photo.pge";
constexpr const char* kChamber = "pages/egypte02.pge";
constexpr const char* kChamberdialogue = "pages/egypte02dialogue.pge";
constexpr const char* kInventory = "inventory";
constexpr const char* kGrow = "sounds/n00_sf08a.snd";
constexpr const char* kShrink = "sounds/n00_sf08b.snd";
constexpr const char* kSlide = "sounds/n00_sf05.snd";

// ---- Lines ----

constexpr ge_levelkit_line kArrival = {"egypte01dialogue", "63j8gd4s", "n00_pe03_dg_xp10", "n02_de01e"};
constexpr ge_levelkit_line kDatepalm = {"egypte01dialogue", "u82b8i71", "n00_pe02_dg_xp07", "n02_de01e"};
constexpr ge_levelkit_line kTemples = {"egypte01dialogue", "tk31rw5i", "n00_pe02_dg_xp08", "n02_de01e"};
constexpr ge_levelkit_line kNefertari[] = {{"egypte01dialogue", "060d2n3v", "n00_pe03_dg_xp11", "n02_de01e"},
                                           {"egypte01dialogue", "q4k15vgx", "n00_pe03_dg_xp11", "n02_de01e"}};
constexpr ge_levelkit_line kLakeclosed = {"egypte01dialogue", "i038q0e3", "n00_pe03_dg_xp10", "n02_de01e"};
constexpr ge_levelkit_line kPlants = {"egypte01dialogue", "h0uoi7c9", "n00_pe03_dg_xp12", "n02_de01e"};
constexpr ge_levelkit_line kPhotozone = {"egypte01dialogue", "r8c0x4d0", "n00_pe02_dg_xp09", "n02_de01e"};
constexpr ge_levelkit_line kStall = {"egypte01dialogue", "9r0h2m5t", "n00_pe02_dg_xp07", "n02_de01e"};
// Said over the stall's photos seen close, the vendor beside them.
constexpr ge_levelkit_line kWrongphoto = {"egypte01dialogue", "aq5y4i2k", "n00_pe02_dg_xp13", "n02_vg003"};
constexpr ge_levelkit_line kPhotofound = {"egypte01dialogue", "g07d5z32", "n00_pe03_dg_xp21", "n02_vg003"};
// Said once the photo is taken: the board without it.
constexpr ge_levelkit_line kPhotovendor = {"egypte01dialogue", "t6yxq6b6", "n02_pe10_dg_xp08", "n02_vg003b"};
constexpr ge_levelkit_line kPhotoafter = {"egypte01dialogue", "995vg9g3", "n00_pe03_dg_xp22", "n02_vg003b"};
constexpr ge_levelkit_line kHandedover = {"egypte01dialogue", "q3c4j9ri", "n00_pe03_dg_xp24", "n02_de01e"};

constexpr ge_levelkit_line kAgentgreeting = {"egypte01dialogue", "7nd1p8an", "n02_pe11_dg_xp01", "n02_de01c"};
constexpr ge_levelkit_line kAgentafter = {"egypte01dialogue", "m2d7jzjx", "n02_pe11_dg_xp02", "n02_de01c"};
constexpr ge_levelkit_line kAgentlast = {"egypte01dialogue", "2f8g1zo7", "n02_pe11_dg_xp03", "n02_de01c"};
// The agent's answers about the site (first answer) and about the vendor
// (second answer): line, question, line, ... each question single-answer.
constexpr ge_levelkit_line kAgentsite[] = {{"egypte01dialogue", "s0p2k74n", "n02_pe11_dg_xp02", "n02_de01c"},
                                           {"egypte01dialogue", "4z2ao8r8", "n02_pe11_dg_xp02", "n02_de01c"},
                                           {"egypte01dialogue", "py49z9z0", "n02_pe11_dg_xp02", "n02_de01c"},
                                           {"egypte01dialogue", "2xn5i1f9", "n02_pe11_dg_xp02", "n02_de01c"}};
// A question follows each of the first three lines of kAgentsite, and its fourth line closes the
// answer. kAgentvendor has a question after each of its three lines. agentconversation() counts to
// 3 in both cases, so these array lengths are tied to its loops.
constexpr const char* kAgentsitequestions[] = {"n24o96x6", "o4n5ngq0", "yl0f6t1l"};
constexpr ge_levelkit_line kAgentvendor[] = {{"egypte01dialogue", "d4mq6bsc", "n02_pe11_dg_xp03", "n02_de01c"},
                                             {"egypte01dialogue", "nq9o7nc1", "n02_pe11_dg_xp03", "n02_de01c"},
                                             {"egypte01dialogue", "v3o2w2u5", "n02_pe11_dg_xp04", "n02_de01c"}};
constexpr const char* kAgentvendorquestions[] = {"v0q0q0g9", "uhlz1u02", "w0j2l34a"};

constexpr ge_levelkit_line kVendorfirst = {"egypte01dialogue", "y3de237j", "n02_pe10_dg_xp01", "n02_de01d"};
constexpr ge_levelkit_line kVendorsecond = {"egypte01dialogue", "vsd0gz9h", "n02_pe10_dg_xp02", "n02_de01d"};
constexpr ge_levelkit_line kVendorgreeting = {"egypte01dialogue", "5vv9i7uw", "n02_pe10_dg_xp03", "n02_de01d"};
constexpr ge_levelkit_line kVendorreminder = {"egypte01dialogue", "610uw9xe", "n02_pe10_dg_xp07", "n02_de01d"};
constexpr ge_levelkit_line kVendorprice = {"egypte01dialogue", "g8kd3q3q", "n02_pe10_dg_xp04", "n02_de01d"};
constexpr ge_levelkit_line kVendorgoods = {"egypte01dialogue", "v1a0h0l8", "n02_pe10_dg_xp05", "n02_de01d"};
constexpr ge_levelkit_line kVendorphoto[] = {{"egypte01dialogue", "cn6x7gpa", "n02_pe10_dg_xp06", "n02_de01d"},
                                             {"egypte01dialogue", "7k8g58m3", "n02_pe10_dg_xp07", "n02_de01d"}};

constexpr ge_levelkit_line kChamberarrival = {"egypte02dialogue", "50gib84o", "n00_pe03_dg_xp56", "n02_de02c"};
constexpr ge_levelkit_line kChestlocked = {"egypte02dialogue", "ow3n4z7g", "n00_pe02_dg_xp54", "n02_de02c"};
constexpr ge_levelkit_line kSecurity = {"egypte02dialogue", "k8n92wj9", "n00_pe02_dg_xp54", "n02_de02c"};
constexpr ge_levelkit_line kStatue = {"egypte02dialogue", "vx13t6y1", "n00_pe03_dg_xp56", "n02_de02c"};
constexpr ge_levelkit_line kDebris = {"egypte02dialogue", "kkxv6b7e", "n00_pe03_dg_xp56", "n02_de02c"};
constexpr ge_levelkit_line kHieroglyphs[] = {{"egypte02dialogue", "7fh8rq39", "n00_pe03_dg_xp56", "n02_de02c"},
                                             {"egypte02dialogue", "rj81w4r9", "n00_pe03_dg_xp56", "n02_de02c"}};
constexpr ge_levelkit_line kKey1 = {"egypte02dialogue", "9y44y8q7", "n00_pe03_dg_xp56", "n02_de02c"};
constexpr ge_levelkit_line kFirstotherkey = {"egypte02dialogue", "o1z3zv1t", "n00_pe02_dg_xp54", "n02_de02c"};
constexpr ge_levelkit_line kBeforegame = {"egypte02dialogue", "4fg6x14f", "n00_pe02_dg_xp54", "n02_de02c"};
// Said over the chest the three gifts opened, the map lifted out of it.
constexpr ge_levelkit_line kAftergame = {"egypte02dialogue", "3c9a5a45", "n00_pe03_dg_xp56", "n02_de02d"};

// The questions: their background "n02_de01b", the first speaker's frame
// "n00_fg_fe17b" and the second's "n00_fg_fe18b".

// ---- Mails ----

constexpr ge_levelkit_mail kLakemails[] = {
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"bf3g3g20", "hn7m9530", "8u8l93bj", "h89928k1", "z5v3ou50"}},
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"f02rk8f5", "hn7m9530", "8u8l93bj", "h89928k1", "mv7ajz7l"}},
    {"bitmaps/n00_fp_vc01_fe03.lmd", {"2l9yb2x7", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "95ad5w2l"}},
};
constexpr ge_levelkit_mail kChambermail = {"bitmaps/n00_fp_vc01_fe03.lmd",
                                           {"z5o7b8uh", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "d4w24r1i"}};

// ---- The three keys of the chamber ----

struct keyspot {
  const char* zone;
  // Shown while the key is still in place: as the view grows, and as it shrinks when the player
  // leaves the key.
  const char* picture;
  int32_t x, y;            // where it grows
  int32_t closex, closey;  // where it shrinks back
  // Replaces picture for the shrinking view once the key has been taken.
  const char* found;
};
// Indexed by key number 0 to 2, like keyfound; the inventory item is that number plus one. The
// closing position can differ from the opening one by a pixel, as for cle1 with y 55 and then 56.
constexpr keyspot kKeys[3] = {
    {"cle1", "bitmaps/n02_vg011a.lmd", 542, 55, 542, 56, "bitmaps/n02_vg011b.lmd"},
    {"cle2", "bitmaps/n02_vg009a.lmd", 284, 349, 284, 349, "bitmaps/n02_vg009b.lmd"},
    {"cle3", "bitmaps/n02_vg010a.lmd", 52, 398, 53, 398, "bitmaps/n02_vg010b.lmd"},
};

// ---- Cut scenes ----

constexpr ge_levelkit_step kMazelost[] = {
    ge_levelkit_view(0, "bitmaps/n02_bg015a.lmd"),
    ge_levelkit_view(1, "bitmaps/n02_bg012b.lmd"),
    ge_levelkit_present(),
    ge_levelkit_lowcaption("e880yl5o"),
    ge_levelkit_click(),
};
// Separate from kMazelost because the constructor switches to the lake music between the two.
constexpr ge_levelkit_step kBacktothesite[] = {
    ge_levelkit_view(0, "bitmaps/n02_bg007a.lmd"),
    ge_levelkit_view(1, "bitmaps/n02_bg007a.lmd"),
    ge_levelkit_present(),
    ge_levelkit_click(),
};

// Laid again for each picture of kHandover. In the first four the photo has to come after it, as
// the background would cover a photo laid first. From the fifth on the background comes alone,
// which takes the photo away.
constexpr const char* kHandoverback = "bitmaps/n02_bg003a.lmd";
constexpr const char* kPhotopicture = "bitmaps/n02_vg004.lmd";
// The photo handed over: the first four pictures with the photo over the
// left one.
constexpr ge_levelkit_step kHandover[] = {
    ge_levelkit_view(0, kHandoverback),
    ge_levelkit_flat(0, kPhotopicture, 36, 52),
    ge_levelkit_view(1, "bitmaps/n02_bg002b.lmd"),
    ge_levelkit_present(),
    ge_levelkit_lowcaption("bc3l619y"),
    ge_levelkit_click(),
    ge_levelkit_view(0, kHandoverback),
    ge_levelkit_flat(0, kPhotopicture, 36, 52),
    ge_levelkit_view(1, "bitmaps/n02_bg006b.lmd"),
    ge_levelkit_present(),
    ge_levelkit_lowcaption("tfteo12i"),
    ge_levelkit_click(),
    ge_levelkit_view(0, kHandoverback),
    ge_levelkit_flat(0, kPhotopicture, 36, 52),
    ge_levelkit_view(1, "bitmaps/n02_bg004b.lmd"),
    ge_levelkit_present(),
    ge_levelkit_lowcaption("hu3s7tj6"),
    ge_levelkit_click(),
    ge_levelkit_view(0, kHandoverback),
    ge_levelkit_flat(0, kPhotopicture, 36, 52),
    ge_levelkit_view(1, "bitmaps/n02_bg004b.lmd"),
    ge_levelkit_present(),
    ge_levelkit_lowcaption("s965e013"),
    ge_levelkit_click(),
    ge_levelkit_view(0, kHandoverback),
    ge_levelkit_view(1, "bitmaps/n02_bg005b.lmd"),
    ge_levelkit_present(),
    ge_levelkit_lowcaption("h8s1u0t4"),
    ge_levelkit_click(),
    ge_levelkit_view(0, kHandoverback),
    ge_levelkit_view(1, "bitmaps/n02_bg005b.lmd"),
    ge_levelkit_present(),
    ge_levelkit_lowcaption("v010035s"),
    ge_levelkit_click(),
    ge_levelkit_view(0, kHandoverback),
    ge_levelkit_view(1, "bitmaps/n02_bg006c.lmd"),
    ge_levelkit_present(),
    ge_levelkit_lowcaption("yzw8rs4z"),
    ge_levelkit_click(),
};

constexpr ge_levelkit_step kEndingstory[] = {
    ge_levelkit_view(0, "bitmaps/n02_bg011a.lmd"),
    ge_levelkit_view(1, "bitmaps/n02_bg010b.lmd"),
    ge_levelkit_lowcaption("b0r2f9p9"),
    ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n02_bg009b.lmd"),
    ge_levelkit_view(1, "bitmaps/n02_bg012b.lmd"),
    ge_levelkit_lowcaption("v5v0c0u8"),
    ge_levelkit_click(),
};
// Apart from kEndingstory because the music changes and a sound starts between them. It ends on a
// timed wait of 2000 instead of a click step.
constexpr ge_levelkit_step kEndingpicture[] = {
    ge_levelkit_view(0, "bitmaps/n02_bg013a.lmd"),
    ge_levelkit_view(1, "bitmaps/n02_bg014b.lmd"),
    ge_levelkit_present(),
    ge_levelkit_wait(2000, 1),
};

// ---- Sounds ----

constexpr const char* kLakeambience[] = {"sounds/n02_sal01.snd", "sounds/n02_sal02.snd", "sounds/n02_sal08.snd",
                                         "sounds/n02_sal08.snd", "sounds/n02_sal08.snd", "sounds/n02_sal08.snd"};
constexpr const char* kChamberambience[] = {"sounds/n02_sal03.snd", "sounds/n02_sal04.snd", "sounds/n02_sal08.snd"};

// The key's choice page: 1 when the key was found, 0 when left.
int32_t choosekey(int32_t key) {
  ge_game* game = ge_game::getinstance();
  switch (key) {
    case 0:
      return game->showchoicepage("clic", "egypte02cle1a");
    case 1:
      return game->showchoicepage("clic", "egypte02cle2a");
    // Stands for key 2, the last index the key handlers pass.
    default:
      return game->showchoicepage("clic", "egypte02cle3a");
  }
}

using level = ge_zerlan02egypte;
constexpr auto kClick = GE_LEVELKIT_CLICK;

}  // namespace

// cursor, engine and game must be set before lakesetup(), since the scene methods use them without
// a check. A quit returns between stages, so setstory(4) is reached only by a level played to its
// end.
ge_zerlan02egypte::ge_zerlan02egypte() {
  cursor = ge_cursor::getinstance();
  engine = ge_gameengine::getinstance();
  game = ge_game::getinstance();
  // Starts at 1 where the other members start at 0: it numbers the line the vendor says next, 1 or
  // 2, while agentstate is still 0.
  vendorline = 1;
  vendorgreeted = agentgreeted = agentstate = 0;
  photorequested = phototaken = handedovervendor = handedoverlake = reminder = 0;
  keyfound[0] = keyfound[1] = keyfound[2] = 0;
  hieroglyphs = firstkeyline = 0;

  ge_levelkit_closebar();
  lakesetup();
  if (engine->isquit()) return;
  lakesite();
  if (engine->isquit()) return;

  // The maze, retried until won.
  int32_t failed = 0;
  // After a loss the lake picture is shown with the lake music, and that stops the chamber music,
  // so chambermusic() has to start it again before the next try. The quit test ends each round
  // because the loop condition would otherwise start another maze.
  while (!ge_minigame_labyrinthe_play()) {
    cursor->hide();
    ge_levelkit_cutscene(kMazelost);
    lakemusic();
    ge_levelkit_cutscene(kBacktothesite);
    ++failed;
    cursor->show();
    chambermusic();
    if (engine->isquit()) return;
  }
  if (engine->isquit()) return;
  // failed counts the losses of this play only: a win on the third try passes 2.
  ge_levelkit_score(ge_levelkit_attemptpoints(failed, 2));

  ge_levelkit_closebar();
  chamber();
  if (engine->isquit()) return;

  ge_levelkit_say(kBeforegame);
  // No result is read from this game; unless the player quit, the score that follows is a fixed
  // 500.
  ge_minigame_prendredeplacer_play();
  if (engine->isquit()) return;
  ge_levelkit_score(500);
  // Items 1 to 3 are the keys, added by keycloseup() as key + 1. They leave the bar before
  // kAftergame is said, and item 4 comes in after it.
  if (ge_inventory* bar = ge_inventory::peekinstance())
    for (int32_t id : {1, 2, 3}) bar->removeitem(id);
  ge_levelkit_say(kAftergame);
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(4);

  // The closing story.
  cursor->hide();
  ge_levelkit_closebar();
  ge_levelkit_cutscene(kEndingstory);
  lakemusic();
  ge_levelkit_sound("sounds/n01_sf01.snd");
  ge_levelkit_cutscene(kEndingpicture);
  cursor->show();

  // playphonescene() takes no argument, so the scene number goes through this global and has to be
  // set before the call. lakesequence() does the same with 9.
  ge_game_callscene = 6;
  game->playphonescene();
  ge_levelkit_setstory(4);
}

// onhandover() needs the photo, and the photo's close-up unloads kLakeprops, but a quit can come
// between loading the props page and finding the photo. The page is therefore unloaded here as
// well.
ge_zerlan02egypte::~ge_zerlan02egypte() {
  ge_gameengine::getinstance()->unloadpage(kLakeprops);
  ge_levelkit_stop(music1);
  ge_levelkit_stop(music2);
  ge_levelkit_stop(music3);
}

// ---- Music ----

void ge_zerlan02egypte::lakemusic() {
  ge_audio* audio = ge_audio::getinstance();
  audio->clearplaylist();
  // All three handles are stopped, as chambermusic() may have filled each of them although the
  // lake needs only music1. This must come before the new start, which overwrites music1 and would
  // lose the old handle.
  ge_levelkit_stop(music1);
  ge_levelkit_stop(music2);
  ge_levelkit_stop(music3);
  music1 = ge_levelkit_music("sounds/n02_sab01.snd");
  ge_levelkit_ambience(kLakeambience, 10500, 11500);
}

// Starts three tracks in place of the single lake track, each with its own handle so that it can
// be stopped later. It is called at the end of lakesequence(), ahead of the maze, and again after
// each lost try.
void ge_zerlan02egypte::chambermusic() {
  ge_audio* audio = ge_audio::getinstance();
  audio->clearplaylist();
  ge_levelkit_stop(music1);
  ge_levelkit_stop(music2);
  ge_levelkit_stop(music3);
  music1 = ge_levelkit_music("sounds/n02_sab02.snd");
  music2 = ge_levelkit_music("sounds/n02_sab03.snd");
  music3 = ge_levelkit_music("sounds/n02_sab04.snd");
  ge_levelkit_ambience(kChamberambience, 10000, 15000);
}

// ---- The lake site ----

void ge_zerlan02egypte::lakesetup() {
  // The mails, the dialogue page and the lake page are prepared here, before lakesite() says its
  // first line and changes zones on lakepage.
  for (const ge_levelkit_mail& mail : kLakemails) ge_levelkit_addmail(mail);
  ge_levelkit_render("egypte01dialogue");
  lakepage = engine->loadpage(kLake);
  engine->displaymodules();
  cursor->setpage(lakepage);
  lakemusic();
}

// Opens on a still picture with a text while the cursor is locked, and waits for a click before
// kArrival. The zone loop then runs until onlakeopen() calls exitloop() or the player quits.
void ge_zerlan02egypte::lakesite() {
  cursor->setlock(1);
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n02_de01e.lmd");
  engine->present();
  if (ge_effect* effect = ge_effect::getinstance())
    effect->progressivetext("8cc4f2rg", 20, 20, 15, "sounds/n00_sf07.snd", ge_game::getsoundvolume(), 1);
  ge_levelkit_waitclick();
  cursor->setlock(0);
  ge_levelkit_say(kArrival);

  // No photo has been asked for yet; vendorconversation() switches this zone on when it is.
  ge_levelkit_disable(lakepage, {"props"});
  engine->resetexit();

  // The two "lac" entries have opposite conditions on handedoverlake, so the same zone either
  // refuses or leads on. "vendeur" also stands twice: with kClick for talking, and with 0 for the
  // handover, which applies only from the moment the photo is taken until it is given away.
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::lakepage, "dattier", kClick, nullptr, &level::ondatepalm},
      {&level::lakepage, "templeramsesa", kClick, nullptr, &level::ontemples},
      {&level::lakepage, "templeramsesb", kClick, nullptr, &level::ontemples},
      {&level::lakepage, "templenefertari", kClick, nullptr, &level::onnefertari},
      {&level::lakepage, "vendeur", kClick, nullptr, &level::onvendor},
      {&level::lakepage, "agent", kClick, nullptr, &level::onagent},
      {&level::lakepage, "lac", kClick, [](const level& l) { return l.handedoverlake == 0; }, &level::onlakeclosed},
      {&level::lakepage, "lac", kClick, [](const level& l) { return l.handedoverlake != 0; }, &level::onlakeopen},
      {&level::lakepage, "vegetaux", kClick, nullptr, &level::onplants},
      {&level::lakepage, "photo", kClick, nullptr, &level::onphotozone},
      {&level::lakepage, "etal", kClick, nullptr, &level::onstall},
      {&level::lakepage, "props", kClick, [](const level& l) { return l.photorequested && !l.phototaken; },
       &level::onprops},
      {&level::lakepage, "vendeur", 0, [](const level& l) { return l.phototaken && !l.handedovervendor; },
       &level::onhandover},
  };
  ge_levelkit_loop([this] { ge_levelkit_eachown(this, kZones); });

  engine->resetexit();
  // The cursor lets go of the page before it is unloaded, and lakepage is cleared so that it does
  // not point at a page that is gone.
  cursor->setpage(nullptr);
  ge_cursor_global::getinstance()->reset();
  engine->unloadpage(kLake);
  lakepage = nullptr;
}

void ge_zerlan02egypte::ondatepalm() {
  ge_levelkit_say(kDatepalm);
  ge_levelkit_disable(lakepage, {"dattier"});
}

// One line serves both temple zones, so both go off after it.
void ge_zerlan02egypte::ontemples() {
  ge_levelkit_say(kTemples);
  ge_levelkit_disable(lakepage, {"templeramsesa", "templeramsesb"});
}

void ge_zerlan02egypte::onnefertari() {
  ge_levelkit_chain(kNefertari[0], kNefertari[1]);
  ge_levelkit_disable(lakepage, {"templenefertari"});
}

// Switches the lake off after one refusal. onhandover() must enable it again, or a player who
// clicked here early could not go on to the maze.
void ge_zerlan02egypte::onlakeclosed() {
  ge_levelkit_say(kLakeclosed);
  ge_levelkit_disable(lakepage, {"lac"});
}

// The sequence plays while the lake page is still loaded; exitloop() then lets lakesite() finish
// and unload it.
void ge_zerlan02egypte::onlakeopen() {
  lakesequence();
  engine->displaymodules();
  engine->exitloop();
}

void ge_zerlan02egypte::onplants() {
  ge_levelkit_say(kPlants);
  ge_levelkit_disable(lakepage, {"vegetaux"});
}

void ge_zerlan02egypte::onphotozone() {
  ge_levelkit_say(kPhotozone);
  ge_levelkit_disable(lakepage, {"photo"});
}

void ge_zerlan02egypte::onstall() {
  ge_levelkit_say(kStall);
  ge_levelkit_disable(lakepage, {"etal"});
}

void ge_zerlan02egypte::onprops() { photocloseup(); }

// agentstate goes from 0 to 1 to 2. It stays 0 until the answer about the vendor is chosen, so the
// player can come back and ask again, and agentgreeted keeps the greeting from being repeated.
// States 1 and 2 give one line each, and the last one switches the agent off.
void ge_zerlan02egypte::onagent() {
  if (agentstate == 0) {
    if (!agentgreeted) {
      agentgreeted = 1;
      ge_levelkit_say(kAgentgreeting);
    }
    ge_question::newquestion();
    // The talk itself happens in the condition, so the body is empty: a result of 1 asks the
    // question again. The isquit() test keeps the talk from starting over after a quit.
    while (agentconversation() == 1 && !engine->isquit()) {
    }
  } else if (agentstate == 1) {
    agentstate = 2;
    ge_levelkit_say(kAgentafter);
  } else {
    ge_levelkit_say(kAgentlast);
    ge_levelkit_disable(lakepage, {"agent"});
  }
}

// Returns 1 to be asked again and 0 to end the talk. Answer 0 alternates three lines and three
// questions, adds the fourth line and asks again. Answer 1 goes through three such pairs, moves
// agentstate on and enables the vendor, whom onvendor() may have switched off. Any other result
// ends the talk with agentstate unchanged.
int32_t ge_zerlan02egypte::agentconversation() {
  const int32_t answer = game->askquestion("n02_de01b", "n00_fg_fe17b", "717okr0o", "9f60b15q", "r4y6i2s4");
  if (answer == 0) {
    for (int32_t i = 0; i < 3; ++i) {
      ge_levelkit_say(kAgentsite[i]);
      game->askquestion("n02_de01b", "n00_fg_fe17b", kAgentsitequestions[i], "", "");
    }
    ge_levelkit_say(kAgentsite[3]);
    return 1;
  }
  if (answer == 1) {
    for (int32_t i = 0; i < 3; ++i) {
      ge_levelkit_say(kAgentvendor[i]);
      game->askquestion("n02_de01b", "n00_fg_fe17b", kAgentvendorquestions[i], "", "");
    }
    agentstate = 1;
    ge_levelkit_enable(lakepage, {"vendeur"});
  }
  return 0;
}

// The tests run from the latest stage back to the earliest because older flags stay set.
// agentstate is still not 0 once the photo was requested, so without the returns above it a later
// click would open the vendor's questions again.
void ge_zerlan02egypte::onvendor() {
  if (handedovervendor) return;
  if (photorequested) {
    if (reminder) return;
    // The reminder is said once. The cursor over the vendor then goes back to the default, but the
    // zone stays on because the handover entry uses it too.
    reminder = 1;
    ge_levelkit_say(kVendorreminder);
    ge_levelkit_zonecursor(lakepage, "vendeur", "default");
    return;
  }
  if (agentstate == 0) {
    // With the agent's answer still to come, the vendor has only two lines. After the second his
    // zone goes off, and agentconversation() switches it on again.
    if (vendorline == 1) {
      ge_levelkit_say(kVendorfirst);
      vendorline = 2;
    } else if (vendorline == 2) {
      ge_levelkit_say(kVendorsecond);
      ge_levelkit_disable(lakepage, {"vendeur"});
    }
    return;
  }
  if (!vendorgreeted) {
    vendorgreeted = 1;
    ge_levelkit_say(kVendorgreeting);
  }
  ge_question::newquestion();
  while (vendorconversation() == 1 && !engine->isquit()) {
  }
}

// Answers 0 and 2 give a line and return 1, so onvendor() asks again. Answer 3 goes on to the
// photo request below the switch. Other results, 1 among them, end the talk without a request, and
// the vendor can be asked again later.
int32_t ge_zerlan02egypte::vendorconversation() {
  switch (game->askquestion2("n02_de01b", "n00_fg_fe17b", "p1x9r1p6", "s3yo53o8", "", "n00_fg_fe18b", "4s88to0a",
                             "ck980t6w", "")) {
    case 0:
      ge_levelkit_say(kVendorprice);
      return 1;
    case 2:
      ge_levelkit_say(kVendorgoods);
      return 1;
    case 3:
      break;
    default:
      return 0;
  }
  // The vendor asks for a photo and shows the one he means.
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  engine->displaymodules();
  ge_levelkit_say(kVendorphoto[0]);
  ge_levelkit_say(kVendorphoto[1]);
  engine->displaymodules();
  ge_levelkit_sound("sounds/n02_sf08.snd");
  cursor->setlock(1);
  // The picture comes in from x -1024 to 0 and after a click goes on from 0 to 1024, so it crosses
  // in one direction at y 193. The cursor stays locked until it has gone.
  effect->slide("bitmaps/n02_vg002.lmd", -1024, 193, 0, 193, 500, kSlide, volume, 6);
  ge_levelkit_waitclick();
  engine->displaymodules();
  effect->slide("bitmaps/n02_vg002.lmd", 0, 193, 1024, 193, 500, kSlide, volume, 6);
  cursor->setlock(0);
  // The flag, the zones and the props page must be set before the close-up, which reverses part of
  // this at its end: it enables "vendeur", disables "props" and unloads kLakeprops. Set
  // afterwards, they would leave the vendor off and the handover out of reach.
  photorequested = 1;
  ge_levelkit_enable(lakepage, {"props"});
  ge_levelkit_disable(lakepage, {"vendeur"});
  engine->loadpage(kLakeprops);
  photocloseup();
  return 0;
}

// The close-up of the stall's photos: only the right one leaves it.
void ge_zerlan02egypte::photocloseup() {
  // Runs a level and a loop of its own inside the lake's loop. The inventory's display and enabled
  // flags are reset for that time and set again at the end, and the cursor gets lakepage back.
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  engine->setscreen(1);
  engine->pushlevel();
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);
  effect->zoomin("bitmaps/n02_vg003.lmd", 225, 600, 0, 0, 55, 25, 300, kGrow, volume, 0);
  ge_page* photos = engine->loadpage(kPhotopage);
  cursor->setpage(photos);
  engine->resetexit();

  ge_levelkit_loop([&] {
    // The wrong photos share one line. The first mistake switches all three off, which leaves
    // "bonnephoto" as the one still to click.
    for (const char* wrong : {"mauvaisephotoa", "mauvaisephotob", "mauvaisephotoc"})
      if (ge_levelkit_holds(photos, wrong, kClick)) {
        ge_levelkit_say(kWrongphoto);
        ge_levelkit_disable(photos, {"mauvaisephotoa", "mauvaisephotob", "mauvaisephotoc"});
      }
    if (ge_levelkit_holds(photos, "bonnephoto", kClick)) {
      cursor->setdefault();
      effect->slidealpha(kPhotopicture, 512, 384, 500, kGrow, volume);
      cursor->setlock(1);
      ge_levelkit_waitclick();
      cursor->setlock(0);
      ge_levelkit_say(kPhotofound);
      // Taken: the photo leaves the board as it goes into the bar.
      if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(0);
      engine->unloadpage(kLakeprops);
      ge_levelkit_say(kPhotovendor);
      ge_levelkit_say(kPhotoafter);
      cursor->setdefault();
      // vendorconversation() switched this zone off before the close-up. It has to be on again
      // now, since the handover uses it.
      ge_levelkit_enable(lakepage, {"vendeur"});
      engine->exitloop();
    }
  });

  // The exit that ended this loop is cleared, or the lake's loop around it would end too. The
  // photo page is unloaded before poplevel(), the reverse of the order in which it was opened.
  engine->resetexit();
  engine->unloadpage(kPhotopage);
  engine->poplevel();
  engine->exec_setmoduleflagdisplay(kInventory);
  engine->exec_setmoduleflagenabled(kInventory);
  cursor->setpage(lakepage);
  ge_levelkit_disable(lakepage, {"props"});
  // Makes the handover entry of the lake's table apply and ends the condition of its "props"
  // entry.
  phototaken = 1;
}

void ge_zerlan02egypte::onhandover() {
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->removeitem(0);
  cursor->hide();
  ge_levelkit_closebar();
  ge_levelkit_cutscene(kHandover);
  cursor->show();
  engine->displaymodules();
  // handedovervendor closes both vendor entries, one by its zone condition and the other by the
  // first test in onvendor(). handedoverlake changes the "lac" zone from the refusal to the way
  // on.
  handedovervendor = handedoverlake = 1;
  ge_levelkit_say(kHandedover);
  ge_levelkit_disable(lakepage, {"vendeur"});
  ge_levelkit_enable(lakepage, {"lac"});
  ge_levelkit_exitnamed(lakepage, "de01_lac", 7, "lac");
}

void ge_zerlan02egypte::lakesequence() {
  ge_levelkit_closebar();
  ge_game_callscene = 9;
  game->playphonescene();
  engine->setdisplayscreen(1);
  engine->setscreen(1);
  cursor->hide();
  engine->viewpicture("bitmaps/n02_bg007a.lmd");
  engine->present();
  ge_levelkit_waitclick();
  chambermusic();
  cursor->show();
}

// ---- The chamber ----

void ge_zerlan02egypte::chamber() {
  ge_game_callscene = 7;
  // Matched by poplevel() at the end of the method, after the pages of this scene are unloaded.
  engine->pushlevel();
  ge_levelkit_render("egypte02dialogue");
  chamberpage = engine->loadpage(kChamber);
  engine->displaymodules();

  cursor->setlock(1);
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n02_de02c.lmd");
  engine->present();
  if (ge_effect* effect = ge_effect::getinstance())
    effect->progressivetext("i14i8n07", 20, 20, 15, "sounds/n00_sf07.snd", ge_game::getsoundvolume(), 1);
  ge_levelkit_waitclick();
  cursor->setlock(0);
  ge_levelkit_say(kChamberarrival);

  cursor->setpage(chamberpage);
  ge_levelkit_addmail(kChambermail);
  // The keys cannot be taken until the chest has been tried, as onchestclosed() is what enables
  // them. That same click switches the chest off, keycloseup() brings it back with the third key,
  // and the next click on it ends the scene.
  ge_levelkit_disable(chamberpage, {"cle1", "cle2", "cle3"});
  engine->resetexit();

  // The two "coffre" entries test the same three flags, one of them negated, so a click finds
  // exactly one that applies.
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::chamberpage, "cle1", kClick, nullptr, &level::onkey1},
      {&level::chamberpage, "cle2", kClick, nullptr, &level::onkey2},
      {&level::chamberpage, "cle3", kClick, nullptr, &level::onkey3},
      {&level::chamberpage, "coffre", kClick,
       [](const level& l) { return l.keyfound[0] && l.keyfound[1] && l.keyfound[2]; }, &level::onchestopen},
      {&level::chamberpage, "coffre", kClick,
       [](const level& l) { return !(l.keyfound[0] && l.keyfound[1] && l.keyfound[2]); }, &level::onchestclosed},
      {&level::chamberpage, "securitea", kClick, nullptr, &level::onsecurity},
      {&level::chamberpage, "securiteb", kClick, nullptr, &level::onsecurity},
      {&level::chamberpage, "statue", kClick, nullptr, &level::onstatue},
      {&level::chamberpage, "debris", kClick, nullptr, &level::ondebris},
      {&level::chamberpage, "hieroglyphea", kClick, nullptr, &level::onhieroglyph},
      {&level::chamberpage, "hieroglypheb", kClick, nullptr, &level::onhieroglyph},
      {&level::chamberpage, "hieroglyphec", kClick, nullptr, &level::onhieroglyph},
      {&level::chamberpage, "hieroglyphed", kClick, nullptr, &level::onhieroglyph},
      {&level::chamberpage, "hieroglyphee", kClick, nullptr, &level::onhieroglyph},
  };
  ge_levelkit_loop([this] { ge_levelkit_eachown(this, kZones); });

  engine->resetexit();
  engine->unloadpage(kChamberdialogue);
  engine->unloadpage(kChamber);
  chamberpage = nullptr;
  engine->poplevel();
  cursor->setpage(nullptr);
  ge_cursor_global::getinstance()->reset();
}

// The handlers in the zone table take no argument, so each key has a method of its own that passes
// its index.
void ge_zerlan02egypte::onkey1() { keycloseup(0); }
void ge_zerlan02egypte::onkey2() { keycloseup(1); }
void ge_zerlan02egypte::onkey3() { keycloseup(2); }

// Grows the key's picture and lets choosekey() decide. Unless the result is 1, the same picture
// shrinks back and no state changes, so the zone can be clicked again. A found key goes off the
// page and into the bar, if there is one, and the view shrinks with the found picture.
void ge_zerlan02egypte::keycloseup(int32_t key) {
  const keyspot& k = kKeys[key];
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  effect->slidealphacorner(k.picture, k.x, k.y, 250, kGrow, volume);
  if (choosekey(key) != 1) {
    engine->displaymodules();
    effect->slidealphashrinkcorner(k.picture, k.closex, k.closey, 250, kShrink, volume);
    return;
  }
  ge_levelkit_disable(chamberpage, {k.zone});
  keyfound[key] = 1;
  engine->displaymodules();
  effect->slidealphashrinkcorner(k.found, k.closex, k.closey, 250, kShrink, volume);
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(key + 1);
  // cle1 has its own line; the other two share one, said for whichever of them is found first.
  // Found in the order cle3, cle1, cle2, the keys give kFirstotherkey, then kKey1, then no line.
  if (key == 0) {
    ge_levelkit_say(kKey1);
  } else if (!firstkeyline) {
    firstkeyline = 1;
    ge_levelkit_say(kFirstotherkey);
  }
  // All three flags are tested after each find, so the keys can be found in any order and the last
  // one brings the chest back.
  if (keyfound[0] && keyfound[1] && keyfound[2]) ge_levelkit_enable(chamberpage, {"coffre"});
}

void ge_zerlan02egypte::onchestopen() { engine->exitloop(); }

// The chest's lock seen close: three keyholes.
void ge_zerlan02egypte::onchestclosed() {
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  cursor->setlock(1);
  effect->slidealphacorner("bitmaps/n02_vg008.lmd", 484, 183, 500, kGrow, volume);
  effect->showzoompage(chamberpage, "pages/egypte02background.pge", "pages/egypte02portezoom.pge", nullptr, 0);
  engine->displaymodules();
  effect->slidealphashrinkcorner("bitmaps/n02_vg008.lmd", 484, 183, 500, kShrink, volume);
  ge_levelkit_say(kChestlocked);
  cursor->setlock(0);
  // The chest goes off as the keys come on, so its closed lock is seen once and the search for the
  // keys has to follow.
  ge_levelkit_disable(chamberpage, {"coffre"});
  ge_levelkit_enable(chamberpage, {"cle1", "cle2", "cle3"});
}

void ge_zerlan02egypte::onsecurity() {
  ge_levelkit_disable(chamberpage, {"securitea", "securiteb"});
  ge_levelkit_say(kSecurity);
}

void ge_zerlan02egypte::onstatue() {
  ge_levelkit_say(kStatue);
  ge_levelkit_disable(chamberpage, {"statue"});
}

void ge_zerlan02egypte::ondebris() {
  ge_levelkit_disable(chamberpage, {"debris"});
  ge_levelkit_say(kDebris);
}

// The five zones share one counter: the first click on any of them gives the first line, the
// second gives the other and switches all five off. Two clicks on the same zone count like clicks
// on two different ones.
void ge_zerlan02egypte::onhieroglyph() {
  ++hieroglyphs;
  if (hieroglyphs == 1) {
    ge_levelkit_say(kHieroglyphs[0]);
  } else if (hieroglyphs == 2) {
    ge_levelkit_say(kHieroglyphs[1]);
    ge_levelkit_disable(chamberpage, {"hieroglyphea", "hieroglypheb", "hieroglyphec", "hieroglyphed", "hieroglyphee"});
  }
}

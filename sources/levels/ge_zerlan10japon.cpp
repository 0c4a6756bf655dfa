/*
 * Runs a whole level from its constructor, as a chain of visits that each set a page up, loop over
 * a table of zones and tear the page down again. Zone handlers say lines, switch zones on or off
 * and call exitloop when a visit has done its work. Pages are loaded afresh on each visit, so what
 * must outlive one (ponddone, backgrounddone, the items in the inventory) is kept outside them and
 * applied again by the next setup. In the hall, cheststate steers nearly everything: 0 shut, 1
 * open and waiting for three objects, 2 prints done.
 */
#include "ge_zerlan10japon.hpp"

#include <initializer_list>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigame_escalade.hpp"
#include "ge_minigame_estampes.hpp"
#include "ge_page.hpp"
#include "ge_question.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"

namespace {

constexpr const char* kGarden = "pages/japon01.pge";
constexpr const char* kHall = "pages/japon02.pge";
// Indexed by object number less one: takeobject unloads entry which - 1 and onprops3 unloads entry
// 2, so the order must follow the zones props1, props2 and props3.
constexpr const char* kProps[3] = {"pages/japon02props1.pge", "pages/japon02props2.pge", "pages/japon02props3.pge"};
constexpr const char* kProps3zoom = "pages/japon02zoomprops3.pge";
// The chest drawn open over the hall once it has opened.
constexpr const char* kChestopen = "pages/japon02coffreouvert.pge";
constexpr const char* kInventory = "inventory";
constexpr const char* kGrow = "sounds/n00_sf08a.snd";
constexpr const char* kShrink = "sounds/n00_sf08b.snd";
constexpr const char* kSlide = "sounds/n00_sf05.snd";
constexpr const char* kGardenmusic = "sounds/n10_sab01.snd";
constexpr const char* kGardenambience[] = {"sounds/n10_sal01.snd", "sounds/n10_sal02.snd"};
constexpr const char* kHallambience[] = {"sounds/n10_sal03.snd", "sounds/n10_sal04.snd"};

// The scene records serve the teardowns: the dialogue page, the main page, then the pages loaded
// over it. A page missing from the list has to be unloaded by hand.
constexpr ge_levelkit_scene kGardenscene = {"japon01dialogue", kGarden, {}};
constexpr ge_levelkit_scene kHallscene = {"japon02dialogue", kHall, {kProps[0], kProps[1], kProps[2]}};

// ---- Lines ----

constexpr const char* kD1 = "japon01dialogue";
constexpr const char* kD2 = "japon02dialogue";

constexpr ge_levelkit_line kArrival = {kD1, "tkh3p0yp", "n00_pe02_dg_xp02", "n10_de01d"};
// Both lines are said in turn at one click, unlike kRug and kArmour below, where an index picks
// one of two versions.
constexpr ge_levelkit_line kPond[2] = {{kD1, "y4b25k79", "n10_pe10_dg_xp01", "n10_de01c"},
                                       {kD1, "3v57p70p", "n00_pe02_dg_xp05", "n10_de01d"}};
constexpr ge_levelkit_line kBackground = {kD1, "0zl03m98", "n00_pe02_dg_xp02", "n10_de01d"};
constexpr ge_levelkit_line kBridge = {kD1, "46r1wv13", "n00_pe03_dg_xp02", "n10_de01d"};
// Said at the hall's door while the samurai's question has not been passed.
constexpr ge_levelkit_line kHallclosed = {kD1, "tznnmv57", "n10_pe10_dg_xp02", "n10_de01c"};
constexpr ge_levelkit_line kSamuraiagain = {kD1, "i11do0ok", "n10_pe10_dg_xp03", "n10_de01c"};
// The samurai's replies follow the value askquestion2 gives in samuraitry: this one for 0, the
// kSamuraicontact pair for 2, and kSamuraisecond for 1, which leads on to the second question.
constexpr ge_levelkit_line kSamuraifirst = {kD1, "929qf40v", "n10_pe10_dg_xp04", "n10_de01c"};
constexpr ge_levelkit_line kSamuraicontact[2] = {{kD1, "t6243itr", "n10_pe10_dg_xp05", "n10_de01c"},
                                                 {kD1, "h23msr2k", "n00_pe02_dg_xp26", "n10_de01d"}};
constexpr ge_levelkit_line kSamuraisecond = {kD1, "013y308y", "n10_pe10_dg_xp04", "n10_de01c"};
constexpr ge_levelkit_line kSamuraipassed = {kD1, "385w3aa1", "n10_pe10_dg_xp01", "n10_de01c"};
// Said when the samurai is clicked on the second visit without item 26 being used on him;
// kSamuraithanks answers the item itself.
constexpr ge_levelkit_line kSamuraiasks = {kD1, "b38gipda", "n10_pe10_dg_xp05", "n10_de01c"};
constexpr ge_levelkit_line kSamuraithanks = {kD1, "j91esarw", "n10_pe10_dg_xp06", "n10_de01c"};
constexpr ge_levelkit_line kCallhint = {kD1, "vp3l3h69", "n00_pe03_dg_xp03", "n10_de01d"};

// The hall's lines: over the whole hall with its chest shut and the
// brush, the ink and the paper on the wall (n10_de02i) until the chest
// opens at the first look; then, while those are taken one by one, over
// the part of the hall each line speaks of, clear of them: the chest open
// (n10_de02d), the tatami and the armour (n10_de02g). A line the player
// can ask for either way has both. The swords are seen close either way
// (n10_de02f), both below the line's box, which covers the upper one in
// the whole hall.
constexpr ge_levelkit_line kHallarrival = {kD2, "37527kzx", "n00_pe02_dg_xp06", "n10_de02i"};
constexpr ge_levelkit_line kWeapons = {kD2, "syac0cly", "n00_pe03_dg_xp05", "n10_de02f"};
// Both entries share their text and differ in the picture behind it. The index is 0 while
// cheststate is 0 and 1 for states 1 and 2.
constexpr ge_levelkit_line kRug[2] = {{kD2, "q4xb26x9", "n00_pe03_dg_xp35", "n10_de02i"},
                                      {kD2, "q4xb26x9", "n00_pe03_dg_xp35", "n10_de02g"}};
constexpr ge_levelkit_line kArmour[2] = {{kD2, "22rekgi2", "n00_pe02_dg_xp04", "n10_de02i"},
                                         {kD2, "22rekgi2", "n00_pe02_dg_xp04", "n10_de02g"}};
constexpr ge_levelkit_line kPropsclosed = {kD2, "pm21x8m1", "n00_pe03_dg_xp34", "n10_de02i"};
// Chosen by how many of props1 and props2 were taken before, not by which object it is.
constexpr ge_levelkit_line kFirstobject = {kD2, "59s0agn9", "n00_pe02_dg_xp25", "n10_de02d"};
constexpr ge_levelkit_line kSecondobject = {kD2, "d81v4ey3", "n00_pe03_dg_xp32", "n10_de02d"};
constexpr ge_levelkit_line kProps3done = {kD2, "ntu76e9b", "n00_pe03_dg_xp08", "n10_de02d"};
// Said over the paper seen close: two loose sheets and the roll, the hint
// that names them as the close-up opens, and the choice.
constexpr ge_levelkit_line kProps3hint = {kD2, "3g845t5h", "n00_pe03_dg_xp32", "n10_de02_paperzoom"};
constexpr ge_levelkit_line kProps3wrong = {kD2, "2hhpxz68", "n00_pe03_dg_xp08", "n10_de02_paperzoom"};
constexpr ge_levelkit_line kProps3right = {kD2, "rw446bnc", "n00_pe03_dg_xp34", "n10_de02_paperzoom"};
constexpr ge_levelkit_line kChestdone = {kD2, "25jkk9ho", "n00_pe02_dg_xp23", "n10_de02d"};
// Said over the chest seen close, its lid's marks and its carving
// (n10_de02e); the print's two lines over the print (n10_bg001c).
constexpr ge_levelkit_line kChestprints = {kD2, "0ws5140h", "n00_pe03_dg_xp05", "n10_de02e"};
// Said one after the other by onchest once afterprints has ended, with the inventory bar still
// hidden.
constexpr ge_levelkit_line kAfterprints[4] = {{kD2, "qb88uk37", "n00_pe03_dg_xp09", "n10_bg001c"},
                                              {kD2, "703r0v7o", "n00_pe02_dg_xp31", "n10_bg001c"},
                                              {kD2, "7m8459h6", "n00_pe03_dg_xp04", "n10_de02d"},
                                              {kD2, "g18z0poj", "n00_pe02_dg_xp27", "n10_de02d"}};
// Said at the first look after the two kChestopened lines, and alone at later looks while an
// object is still wanted.
constexpr ge_levelkit_line kChestmissing = {kD2, "85uf2k28", "n00_pe02_dg_xp03", "n10_de02e"};
constexpr ge_levelkit_line kChestopened[2] = {{kD2, "897ozzs9", "n00_pe02_dg_xp04", "n10_de02e"},
                                              {kD2, "4z296kea", "n00_pe03_dg_xp07", "n10_de02e"}};

// ---- Mails ----

constexpr ge_levelkit_mail kGardenmails[2] = {
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"8x0a7w6n", "hn7m9530", "8u8l93bj", "h89928k1", "o21k75ao"}},
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"57q6lt00", "hn7m9530", "8u8l93bj", "h89928k1", "205z1f0p"}},
};
// Sent when all three objects are in hand, just before the prints puzzle, while the garden's two
// mails are added at the first setup.
constexpr ge_levelkit_mail kChestmail = {"bitmaps/n00_pe04_vc_xp01.lmd",
                                         {"h1q5rk12", "0a72lpdq", "gsv19202", "066nicpz", "11g8l28f"}};

// ---- Stories ----

void cut(std::initializer_list<ge_levelkit_step> steps) {
  // The array behind an initializer list lives until the end of the calling expression, so steps
  // can be written in place as long as they are used during this call.
  ge_levelkit_cutscene(steps.begin(), static_cast<int32_t>(steps.size()));
}

// Picture a on screen 0 and b on screen 1, each presented.
void pair(const char* a, const char* b) {
  // Screen 0 is drawn and presented before screen 1, so the two pictures appear one after the
  // other and not together.
  cut({ge_levelkit_flat(0, a, 0, 0), ge_levelkit_present(), ge_levelkit_flat(1, b, 0, 0), ge_levelkit_present()});
}

// A caption typed low on the picture, then a click.
void caption(const char* key) { cut({ge_levelkit_lowcaption(key), ge_levelkit_click()}); }

// Turns off both the drawing and the enabled flag of the inventory module. Each call needs a later
// showbar, or the player goes on without a bar; afterprints leaves that call to onchest.
void hidebar() {
  ge_gameengine* engine = ge_levelkit_engine();
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);
}

void showbar() {
  ge_gameengine* engine = ge_levelkit_engine();
  engine->exec_setmoduleflagdisplay(kInventory);
  engine->exec_setmoduleflagenabled(kInventory);
}

// Slides the bar shut without touching the module flags that hidebar clears. With no inventory
// instance there is nothing to close.
void slidebarclosed() {
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->close();
}

using level = ge_zerlan10japon;
// The trigger value for a plain click in the zone tables; an item number in the same column, such
// as 26, stands for that item used on the zone.
constexpr auto kClick = GE_LEVELKIT_CLICK;

}  // namespace

// Calls the stages in their fixed order and returns only when the level is over or the player has
// quit. Each teardown comes before the quit test that follows it, so quitting in the middle of a
// visit still releases its page and stops its music. The flags of the samurai and of the hall are
// not reset here but in firstsetup and hallsetup.
ge_zerlan10japon::ge_zerlan10japon() {
  ponddone = backgrounddone = item26asked = samuraiclicked = 0;
  ge_game_callscene = 8;
  engine = ge_gameengine::getinstance();
  game = ge_game::getinstance();
  effect = ge_effect::getinstance();
  cursor = ge_cursor::getinstance();
  // This is a reference to a flag owned by the game, not a field of the level. Left at 1 from an
  // earlier play, it would end lastvisit on its first pass.
  phonecalldone = 0;
  engine->resetexit();

  firstsetup();
  firstintro();
  firstloop();
  gardenteardown();
  if (engine->isquit()) return;

  hallsetup();
  hallloop();
  hallteardown();
  if (engine->isquit()) return;

  secondsetup();
  secondloop();
  gardenteardown();
  ge_audio::getinstance()->clearplaylist();
  if (engine->isquit()) return;

  beforeclimbing();
  if (engine->isquit()) return;

  const int32_t result = ge_minigame_n10_mg02_escalade_play();
  // Tested before the result is read, so that quitting the climbing game is not scored as a loss.
  if (engine->isquit()) return;
  if (result == 1) {
    ge_levelkit_score(500);
    won();
  } else {
    ge_levelkit_score(100);
    lost();
  }
  // Given after a win and after a loss alike, so the outcome changes the score and the story but
  // not what the player carries on.
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(27);

  lastvisit();
  ge_levelkit_setstory(21);
}

// ---- The garden ----

// The garden page in a modal level of its own, its dialogue page rendered
// first; the zones already used stay off.
void ge_zerlan10japon::gardenload() {
  engine->pushlevel();
  ge_levelkit_render("japon01dialogue");
  japon01page = engine->loadpage(kGarden);
}

// Does the work of gardenload itself, with the bar closed between the push and the render, and
// adds what belongs to the first visit alone: the mails and the reset of the samurai's two flags.
void ge_zerlan10japon::firstsetup() {
  engine->pushlevel();
  slidebarclosed();
  ge_levelkit_render("japon01dialogue");
  japon01page = engine->loadpage(kGarden);
  ge_levelkit_redraw();
  cursor->setpage(japon01page);
  for (const ge_levelkit_mail& mail : kGardenmails) ge_levelkit_addmail(mail);
  samuraipassed = samuraiasked = 0;
  musicchannel = ge_levelkit_music(kGardenmusic);
  ge_levelkit_ambience(kGardenambience, 10000, 15000);
}

void ge_zerlan10japon::firstintro() {
  // The cursor stays locked from the title picture until the click that ends it, and is freed
  // before the arrival line is said.
  cursor->setlock(1);
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n10_de01d.lmd");
  engine->present();
  effect->progressivetext("49w5y1i8", 20, 20, 15, "sounds/n00_sf07.snd", ge_game::getsoundvolume(), 1);
  ge_levelkit_waitclick();
  cursor->setlock(0);
  ge_levelkit_say(kArrival);
}

void ge_zerlan10japon::firstloop() {
  // Zones that cover one thing in several pieces share a handler. The loop ends through onhall,
  // which asks for the exit once samuraipassed is set.
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::japon01page, "bassin", kClick, nullptr, &level::onpond},
      {&level::japon01page, "bassin2", kClick, nullptr, &level::onpond},
      {&level::japon01page, "background", kClick, nullptr, &level::onbackground},
      {&level::japon01page, "pont", kClick, nullptr, &level::onbridge},
      {&level::japon01page, "salle", kClick, nullptr, &level::onhall},
      {&level::japon01page, "samourai", kClick, nullptr, &level::onsamurai},
      {&level::japon01page, "samourai2", kClick, nullptr, &level::onsamurai},
      {&level::japon01page, "samourai3", kClick, nullptr, &level::onsamurai},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
}

void ge_zerlan10japon::gardenteardown() {
  ge_levelkit_teardown(kGardenscene);
  japon01page = nullptr;
  // The channel number comes from the setup of the same visit, so each setup that starts music
  // must store it in musicchannel for this call.
  ge_levelkit_stop(musicchannel);
}

void ge_zerlan10japon::onpond() {
  // Both pieces of the pond go off together, since a click on either one says both lines.
  ge_levelkit_disable(japon01page, {"bassin", "bassin2"});
  ge_levelkit_say(kPond[0]);
  ge_levelkit_say(kPond[1]);
  // Remembered because the garden page is loaded again later: secondsetup and lastvisit read this
  // flag to keep the pond off. The bridge has no such flag and is switched off on every return.
  ponddone = 1;
}

void ge_zerlan10japon::onbackground() {
  ge_levelkit_disable(japon01page, {"background"});
  ge_levelkit_say(kBackground);
  backgrounddone = 1;
}

void ge_zerlan10japon::onbridge() {
  ge_levelkit_disable(japon01page, {"pont"});
  ge_levelkit_say(kBridge);
}

void ge_zerlan10japon::onhall() {
  // Before the question is passed the door answers once and goes off; onsamurai switches it on
  // again on success, and the next click on it leaves the garden.
  if (samuraipassed) {
    engine->exitloop();
    return;
  }
  ge_levelkit_say(kHallclosed);
  ge_levelkit_disable(japon01page, {"salle"});
}

// The samurai's question, asked again at once until it is passed.
void ge_zerlan10japon::onsamurai() {
  if (samuraiasked) {
    ge_levelkit_disable(japon01page, {"samourai"});
    ge_levelkit_say(kSamuraiagain);
    return;
  }
  // Set before the question starts, so a later click on the samurai gives the short reply and does
  // not run the series again.
  samuraiasked = 1;
  ge_question::newquestion();
  // The body is empty because samuraitry does all the work. It also returns false when no answer
  // fits, so the quit test is what lets the player out of an endless series.
  while (!engine->isquit() && !samuraitry()) {
  }
  if (engine->isquit()) return;
  // The hall's zone may have been switched off by an earlier click in onhall; without this the
  // level could not go on.
  ge_levelkit_enable(japon01page, {"salle"});
  samuraipassed = 1;
  ge_levelkit_exitnamed(japon01page, "porte", 4, "salle");
}

// One try: the agent's second answer, then his answer to the samurai's
// reply, passes.
bool ge_zerlan10japon::samuraitry() {
  switch (game->askquestion2("n10_de01b", "n00_fg_fe17a", "30i22581", "9wxgoav9", "", "n00_fg_fe18a", "wpr9ab0w", "",
                             "")) {
    case 0:
      ge_levelkit_say(kSamuraifirst);
      return false;
    case 2:
      ge_levelkit_say(kSamuraicontact[0]);
      ge_levelkit_say(kSamuraicontact[1]);
      return false;
    case 1:
      ge_levelkit_say(kSamuraisecond);
      if (game->askquestion2("n10_de01b", "n00_fg_fe17a", "7x65ciy1", "", "", "n00_fg_fe18a", "87z0iyi0", "", "") ==
          0) {
        ge_levelkit_say(kSamuraipassed);
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Brings the reloaded page to where the first visit left it. The hall's door is off for good, as
// this visit ends at the samurai.
void ge_zerlan10japon::secondsetup() {
  gardenload();
  ge_levelkit_redraw();
  cursor->setpage(japon01page);
  if (ponddone) ge_levelkit_disable(japon01page, {"bassin", "bassin2"});
  ge_levelkit_disable(japon01page, {"pont"});
  if (backgrounddone) ge_levelkit_disable(japon01page, {"background"});
  ge_levelkit_disable(japon01page, {"salle"});
  musicchannel = ge_levelkit_music(kGardenmusic);
  ge_levelkit_ambience(kGardenambience, 10000, 15000);
}

void ge_zerlan10japon::secondloop() {
  // The samurai's three zones appear twice, once for a click and once for item 26, so the handler
  // called tells secondturn what the player did.
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::japon01page, "bassin", kClick, nullptr, &level::onpond},
      {&level::japon01page, "bassin2", kClick, nullptr, &level::onpond},
      {&level::japon01page, "background", kClick, nullptr, &level::onbackground},
      {&level::japon01page, "pont", kClick, nullptr, &level::onbridge},
      {&level::japon01page, "samourai", kClick, nullptr, &level::onsamuraiclicked},
      {&level::japon01page, "samourai2", kClick, nullptr, &level::onsamuraiclicked},
      {&level::japon01page, "samourai3", kClick, nullptr, &level::onsamuraiclicked},
      {&level::japon01page, "samourai", 26, nullptr, &level::onsamuraigiven},
      {&level::japon01page, "samourai2", 26, nullptr, &level::onsamuraigiven},
      {&level::japon01page, "samourai3", 26, nullptr, &level::onsamuraigiven},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
}

void ge_zerlan10japon::onsamuraiclicked() {
  samuraiclicked = 1;
  secondturn();
}

void ge_zerlan10japon::onsamuraigiven() {
  samuraiclicked = 0;
  secondturn();
}

// Shared by both samurai handlers, with samuraiclicked as its argument. A click makes him ask for
// the item once; giving it ends the visit, whether or not he has asked.
void ge_zerlan10japon::secondturn() {
  if (samuraiclicked == 1) {
    if (item26asked) return;
    ge_levelkit_say(kSamuraiasks);
    item26asked = 1;
    // After asking, his zones lose their special cursor but stay on, because item 26 must still be
    // accepted there.
    for (const char* zone : {"samourai", "samourai2", "samourai3"})
      ge_levelkit_zonecursor(japon01page, zone, "default");
    return;
  }
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->removeitem(26);
  ge_question::newquestion();
  // The answer is not used: whatever is chosen, the samurai gives thanks and the loop ends.
  game->askquestion2("n10_de01e", "n00_fg_fe17a", "ka6638e0", "", "", "n00_fg_fe18a", "66t7mul0", "", "");
  ge_levelkit_say(kSamuraithanks);
  engine->exitloop();
}

// The garden once more, until the player has taken the call.
void ge_zerlan10japon::lastvisit() {
  gardenload();
  cursor->setpage(japon01page);
  if (ponddone) ge_levelkit_disable(japon01page, {"bassin", "bassin2"});
  ge_levelkit_disable(japon01page, {"pont"});
  if (backgrounddone) ge_levelkit_disable(japon01page, {"background"});
  ge_levelkit_disable(japon01page, {"salle"});
  // With the samurai and the hall switched off, the phone is what moves the level on.
  ge_levelkit_disable(japon01page, {"samourai", "samourai2", "samourai3"});
  ge_levelkit_redraw();

  // Selects conversation 5 for the phone in place of the value 8 set when the level began;
  // phonecalldone turns to 1 once it has been played.
  ge_game_callscene = 5;
  int32_t elapsed = 0;
  int32_t hinted = 0;
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::japon01page, "bassin", kClick, nullptr, &level::onpond},
      {&level::japon01page, "bassin2", kClick, nullptr, &level::onpond},
      {&level::japon01page, "background", kClick, nullptr, &level::onbackground},
      {&level::japon01page, "pont", kClick, nullptr, &level::onbridge},
  };
  ge_levelkit_loop([&] {
    if (phonecalldone == 1) engine->exitloop();
    // The hint comes once, when the summed frame times pass 5000. At 40 a frame, the sum reaches
    // 5000 after 125 frames, which is not yet more than the limit, and 5040 after 126, so the next
    // pass says it.
    if (elapsed > 5000 && !hinted) {
      ge_levelkit_say(kCallhint);
      hinted = 1;
    }
    ge_levelkit_chained(this, kZones);
    qx_mouse_resetpower();
    elapsed += qx_driver_gettimer();
  });
  engine->resetexit();
  // Calls the kit's teardown directly, not gardenteardown, because this visit started no music and
  // musicchannel still names the channel stopped after the second one.
  ge_levelkit_teardown(kGardenscene);
  japon01page = nullptr;
}

// ---- The hall ----

void ge_zerlan10japon::hallsetup() {
  engine->pushlevel();
  slidebarclosed();
  ge_levelkit_render("japon02dialogue");
  japon02page = engine->loadpage(kHall);
  cursor->setpage(japon02page);
  for (const char* props : kProps) engine->loadpage(props);
  // The whole state of the hall starts here, before any handler can read it.
  cheststate = propstaken = props1taken = props2taken = props3taken = props3hint = 0;
  // The third object waits for the chest to be opened, and the way out waits for the prints.
  ge_levelkit_disable(japon02page, {"props3", "porte"});
  ge_levelkit_zonecursor(japon02page, "coffre", "zoom");
  ge_levelkit_say(kHallarrival);
  musicchannel = ge_levelkit_music("sounds/n10_sab02.snd");
  ge_levelkit_ambience(kHallambience, 10000, 15000);
  ge_levelkit_redraw();
}

void ge_zerlan10japon::hallloop() {
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::japon02page, "coffre", kClick, nullptr, &level::onchest},
      {&level::japon02page, "arme", kClick, nullptr, &level::onweapons},
      {&level::japon02page, "arme2", kClick, nullptr, &level::onweapons},
      {&level::japon02page, "tapis", kClick, nullptr, &level::onrug},
      {&level::japon02page, "armure", kClick, nullptr, &level::onarmour},
      {&level::japon02page, "props1", kClick, nullptr, &level::onprops1},
      {&level::japon02page, "props2", kClick, nullptr, &level::onprops2},
      {&level::japon02page, "props3", kClick, nullptr, &level::onprops3},
      {&level::japon02page, "porte", kClick, nullptr, &level::exitloop},
  };
  ge_levelkit_loop([this] {
    // Holds on every pass between the last object taken and the prints, and keeps the chest ready
    // for the click that starts them. It stops once onchest sets cheststate to 2.
    if (props1taken && props2taken && props3taken && cheststate == 1) {
      ge_levelkit_enable(japon02page, {"coffre"});
      ge_levelkit_zonecursor(japon02page, "coffre", "zoom");
    }
    ge_levelkit_chained(this, kZones);
  });
}

// The zone tables hold pointers to members of the level, so the door needs a member of its own to
// pass the request to the engine.
void ge_zerlan10japon::exitloop() { engine->exitloop(); }

void ge_zerlan10japon::hallteardown() {
  // Unloaded by hand because kHallscene does not list it: the page is loaded by the first look at
  // the chest, not by hallsetup.
  engine->unloadpage(kChestopen);
  ge_levelkit_teardown(kHallscene);
  japon02page = nullptr;
  ge_levelkit_stop(musicchannel);
}

void ge_zerlan10japon::onweapons() {
  ge_levelkit_disable(japon02page, {"arme", "arme2"});
  ge_levelkit_say(kWeapons);
}

void ge_zerlan10japon::onrug() {
  ge_levelkit_disable(japon02page, {"tapis"});
  ge_levelkit_say(kRug[cheststate ? 1 : 0]);
}

void ge_zerlan10japon::onarmour() {
  ge_levelkit_disable(japon02page, {"armure"});
  ge_levelkit_say(kArmour[cheststate ? 1 : 0]);
}

// With the chest shut, the line is said and both objects go off together; takeobject then returns
// at once, as it needs cheststate 1. The first look at the chest switches them on again. onprops2
// works the same way.
void ge_zerlan10japon::onprops1() {
  if (cheststate == 0) {
    ge_levelkit_say(kPropsclosed);
    ge_levelkit_disable(japon02page, {"props1", "props2"});
  }
  takeobject(1);
}

void ge_zerlan10japon::onprops2() {
  if (cheststate == 0) {
    ge_levelkit_say(kPropsclosed);
    ge_levelkit_disable(japon02page, {"props1", "props2"});
  }
  takeobject(2);
}

// Takes object 1 or 2; no other number is valid, since which - 1 indexes kProps. Taking 2 first
// says kFirstobject, unloads kProps[1] and adds item 24; taking 1 afterwards says kSecondobject,
// unloads kProps[0] and adds item 23. The third object does not count in propstaken.
void ge_zerlan10japon::takeobject(int32_t which) {
  int32_t& taken = which == 1 ? props1taken : props2taken;
  if (cheststate != 1 || taken) return;
  if (propstaken == 0) {
    propstaken = 1;
    ge_levelkit_say(kFirstobject);
  } else if (propstaken == 1) {
    propstaken = 2;
    ge_levelkit_say(kSecondobject);
  }
  ge_levelkit_disable(japon02page, {which == 1 ? "props1" : "props2"});
  taken = 1;
  engine->unloadpage(kProps[which - 1]);
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(which == 1 ? 23 : 24);
}

// The third object, chosen in a close-up of its own.
void ge_zerlan10japon::onprops3() {
  if (cheststate != 1) return;
  if (props3taken) {
    ge_levelkit_say(kProps3done);
    ge_levelkit_disable(japon02page, {"props3"});
    return;
  }
  const int32_t volume = ge_game::getsoundvolume();
  effect->slidealpha("bitmaps/n10_de02_vg001.lmd", 408, 72, 300, kGrow, volume);
  engine->setscreen(1);
  engine->pushlevel();
  ge_page* zoom = engine->loadpage(kProps3zoom);
  ge_page* back = cursor->getpage();
  cursor->setpage(zoom);
  // The hint names the roll and the sheets: said once they are in view.
  if (!props3hint) {
    props3hint = 1;
    ge_levelkit_say(kProps3hint);
  }
  ge_levelkit_loop([&] {
    // Either wrong sheet switches both off after one line. It costs no points, and the right one
    // can still be chosen.
    if (ge_levelkit_holds(zoom, "mauvaise", kClick) || ge_levelkit_holds(zoom, "mauvaiseb", kClick)) {
      ge_levelkit_say(kProps3wrong);
      ge_levelkit_disable(zoom, {"mauvaise", "mauvaiseb"});
      return;
    }
    if (ge_levelkit_holds(zoom, "bonne", kClick)) {
      ge_levelkit_say(kProps3right);
      props3taken = 1;
      engine->unloadpage(kProps[2]);
      if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(25);
      // The zone stays on after the object is taken, for one more click that says kProps3done and
      // then switches it off.
      ge_levelkit_zonecursor(japon02page, "props3", "interaction");
      engine->exitloop();
      return;
    }
    for (const char* quit : {"quit1", "quit2", "quit3", "quit4"})
      if (ge_levelkit_holds(zoom, quit, kClick)) {
        engine->exitloop();
        return;
      }
  });
  // Undoes the close-up before control goes back to the hall's loop: the exit request is cleared,
  // and the cursor gets its former page back before the zoom page is unloaded.
  engine->resetexit();
  cursor->setpage(back);
  engine->unloadpage(kProps3zoom);
  engine->poplevel();
  ge_levelkit_redraw();
  effect->slidealphashrink("bitmaps/n10_de02_vg001b.lmd", 408, 72, 300, kShrink, volume);
}

// Used by three of the four branches of onchest, before the lines whose picture shows the chest
// seen close.
void ge_zerlan10japon::chestcloseup() {
  effect->zoomin("bitmaps/n10_de02_vg002.lmd", 250, 390, 100, 100, 50, 50, 250, kGrow, ge_game::getsoundvolume(),
                 0);
  effect->showzoompage(japon02page, "pages/japon02background.gpe", "pages/japon02coffrezoom.pge", nullptr, 0);
}

// The order of the tests matters. The three taken flags stay set after the puzzle, so state 2 must
// be tested first or the prints would be played again; and cheststate is still 1 when the third
// object is taken, so the flags must be tested before state 1. A usual course is state 0 at the
// first look, state 1 with an object missing, then the prints, then state 2.
void ge_zerlan10japon::onchest() {
  if (cheststate == 2) {
    ge_levelkit_say(kChestdone);
    ge_levelkit_disable(japon02page, {"coffre"});
  } else if (props1taken && props2taken && props3taken) {
    ge_levelkit_zonecursor(japon02page, "coffre", "interaction");
    ge_levelkit_disable(japon02page, {"coffre"});
    ge_levelkit_addmail(kChestmail);
    chestcloseup();
    ge_levelkit_say(kChestprints);
    ge_minigame_n10_mg01_estampes_play();
    cheststate = 2;
    if (ge_inventory* bar = ge_inventory::peekinstance()) {
      // The three objects are traded for the print, item 26, which the samurai's zones accept on
      // the second visit to the garden.
      for (int32_t item : {23, 24, 25}) bar->removeitem(item);
      bar->additem(26);
    }
    ge_levelkit_score(500);
    afterprints();
    for (const ge_levelkit_line& line : kAfterprints) ge_levelkit_say(line);
    // Ends the hiding begun in afterprints, after the four lines have been said.
    showbar();
    // From here the hall can be left: the door's row in the zone table ends the loop.
    ge_levelkit_enable(japon02page, {"porte"});
    ge_levelkit_exitnamed(japon02page, "porte", 5, "porte");
    // The chest, its print taken, has only its last line to say.
    ge_levelkit_enable(japon02page, {"coffre"});
  } else if (cheststate == 1) {
    chestcloseup();
    ge_levelkit_say(kChestmissing);
  } else {
    // The chest opens at the first look, and stays open over the hall.
    cheststate = 1;
    engine->loadpage(kChestopen);
    // Also brings back props1 and props2 if a click on them with the chest shut had switched them
    // off.
    ge_levelkit_enable(japon02page, {"props1", "props2", "props3"});
    ge_levelkit_zonecursor(japon02page, "props1", "take");
    ge_levelkit_zonecursor(japon02page, "props2", "take");
    ge_levelkit_zonecursor(japon02page, "props3", "zoom");
    chestcloseup();
    ge_levelkit_say(kChestopened[0]);
    ge_levelkit_say(kChestopened[1]);
    ge_levelkit_say(kChestmissing);
  }
}

// ---- The stories ----

void ge_zerlan10japon::afterprints() {
  cursor->hide();
  engine->setdisplayscreen(1);
  slidebarclosed();
  hidebar();
  pair("bitmaps/n10_bg001a.lmd", "bitmaps/n10_bg001b.lmd");
  cut({ge_levelkit_wait(2000, 1)});
  engine->setscreen(1);
  // The growing print is drawn inside a level of its own, over a fresh copy of the sheet, and the
  // level is popped after the click.
  engine->pushlevel();
  effect->drawflatsprite("bitmaps/n10_bg001b.lmd", 0, 0);
  // The print's picture grows from the middle of the sheet, whole on the screen.
  effect->slidealpha("bitmaps/n10_vgs001.lmd", 512, 384, 300, kGrow, ge_game::getsoundvolume());
  cut({ge_levelkit_click()});
  engine->poplevel();
  cursor->show();
}

// Four captioned pairs of pictures, with one uncaptioned picture held for 2000 after the first.
// The cursor and the bar are hidden throughout and both come back at the end, ready for the
// climbing game.
void ge_zerlan10japon::beforeclimbing() {
  hidebar();
  cursor->hide();
  engine->setdisplayscreen(1);
  slidebarclosed();
  pair("bitmaps/n10_bg003a.lmd", "bitmaps/n10_bg003b.lmd");
  caption("wn9qdnqf");
  ge_levelkit_sound("sounds/n10_sf01.snd");
  cut({ge_levelkit_view(1, "bitmaps/n10_bg004b.lmd"), ge_levelkit_present(), ge_levelkit_wait(2000, 1)});
  pair("bitmaps/n10_bg005a.lmd", "bitmaps/n10_bg005b.lmd");
  caption("r6k19480");
  pair("bitmaps/n10_bg006a.lmd", "bitmaps/n10_bg006b.lmd");
  caption("3b34e1rg");
  pair("bitmaps/n10_bg007a.lmd", "bitmaps/n10_bg007b.lmd");
  caption("0o4yh4l3");
  cursor->show();
  showbar();
}

void ge_zerlan10japon::won() {
  hidebar();
  cursor->hide();
  engine->setdisplayscreen(1);
  pair("bitmaps/n10_bg008a.lmd", "bitmaps/n10_bg008b.lmd");
  caption("16sau7of");
  // The tall picture slides on screen 0, from y 1936 to 0, so that screen is shown for it; the
  // display step further down goes back to screen 1.
  engine->setdisplayscreen(0);
  engine->setscreen(0);
  cut({ge_levelkit_flat(0, "bitmaps/n10_bg009a.lmd", 0, 0),
       ge_levelkit_slide("bitmaps/n10_vgs010.lmd", 0, 1936, 0, 0, 500, kSlide, 6), ge_levelkit_wait(200, 1)});
  // This effect is called directly and not as a step of a cut scene, so it tests for quitting
  // itself.
  if (!engine->isquit())
    effect->slidealpha("bitmaps/n10_bg009b.lmd", 512, 384, 250, kGrow, ge_game::getsoundvolume());
  cut({ge_levelkit_present()});
  caption("b6vfek0p");
  cut({ge_levelkit_display(1), ge_levelkit_flat(1, "bitmaps/n10_bg010b.lmd", 0, 0), ge_levelkit_present()});
  caption("96e4j62d");
  cursor->show();
  showbar();
}

void ge_zerlan10japon::lost() {
  hidebar();
  cursor->hide();
  slidebarclosed();
  engine->setdisplayscreen(1);
  engine->setscreen(1);
  // The second slide starts at 160, 60, exactly where the first ends, so the movement goes on
  // without a jump: y runs from 768 to 60, then on to -1728. The background is drawn again before
  // each slide.
  cut({
      ge_levelkit_flat(1, "bitmaps/n10_bg009a.lmd", 0, 0),
      ge_levelkit_slide("bitmaps/n10_vgs011.lmd", 180, 768, 160, 60, 500, kSlide, 6),
      ge_levelkit_flat(1, "bitmaps/n10_bg009a.lmd", 0, 0),
      ge_levelkit_slide("bitmaps/n10_vgs011.lmd", 160, 60, 180, -1728, 500, kSlide, 6),
      ge_levelkit_flat(1, "bitmaps/n10_bg011b.lmd", 0, 0),
      ge_levelkit_present(),
  });
  caption("gvw1m045");
  pair("bitmaps/n10_bg012a.lmd", "bitmaps/n10_bg012b.lmd");
  caption("c1fh1gyi");
  pair("bitmaps/n10_bg003a.lmd", "bitmaps/n10_bg013b.lmd");
  caption("4844qlvz");
  cursor->show();
  showbar();
}

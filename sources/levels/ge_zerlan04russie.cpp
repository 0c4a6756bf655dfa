/*
 * Plays a level in two scenes: a street that opens up once a phone call has been taken, then a
 * reading room whose door leads to a library. The constructor runs everything in order, and both
 * scenes have a setup, a loop and a teardown. Zone tables send clicks to handlers, which say
 * lines, switch zones on or off and set the flags that decide what a later click does. In the
 * reading room those flags form a chain: first question, button tried, second question, drawer
 * emptied, item 7 handed over, labyrinth won. The library is a loop of its own, run inside the
 * door's click handler, so its exit requests must be cleared before the room goes on.
 */
#include "ge_zerlan04russie.hpp"

#include <string>

#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigame_places.hpp"
#include "ge_minigamelabycode.hpp"
#include "ge_page.hpp"
#include "ge_question.hpp"
#include "qx_sound.h"

namespace {

// Loaded pages are unloaded by these same file names, so load and unload calls must share the
// constant.
constexpr const char* kStreet = "pages/russie01.pge";
constexpr const char* kPartner = "pages/russie01ilona.pge";
constexpr const char* kOpendoor = "pages/russie01porte.pge";
constexpr const char* kRoom = "pages/russie02.pge";
constexpr const char* kBacklibrary = "pages/russie02backbibli.pge";
constexpr const char* kLibrary = "pages/russie02bibliotheque.pge";
constexpr const char* kLibraryopen = "pages/russie02bibliothequeb.pge";
constexpr const char* kInventory = "inventory";
constexpr const char* kSlide = "sounds/n00_sf05.snd";
// Accompanies the pictures that grow onto the screen, on entering the library and in the closing;
// kShrink is heard when the player leaves the library through a quit zone.
constexpr const char* kGrow = "sounds/n00_sf08a.snd";
constexpr const char* kShrink = "sounds/n00_sf08b.snd";
constexpr const char* kRing = "sounds/n01_sf01.snd";

constexpr ge_levelkit_scene kStreetscene = {"russie01dialogue", kStreet, {}};
constexpr ge_levelkit_scene kRoomscene = {"russie02dialogue", kRoom, {}};

// Zones of the street and of the reading room.
constexpr const char* kDoorway = "n04_de01_zc02";
constexpr const char* kContact = "n04_de01_zc03";
constexpr const char* kPartnera = "n04_de01_zc04a";
constexpr const char* kPartnerb = "n04_de01_zc04b";
constexpr const char* kShelf = "n04_de02_zc01";
constexpr const char* kWindow = "n04_de02_zc02";
// Has a remark of its own, which the library door borrows while the first question is unanswered.
constexpr const char* kZone3 = "n04_de02_zc03";
constexpr const char* kLibrarydoor = "n04_de02_zc04";
constexpr const char* kScholar = "n04_de02_zc06";

// ---- Lines ----

constexpr ge_levelkit_line streetline(const char* key, const char* portrait, const char* background) {
  return {"russie01dialogue", key, portrait, background};
}
constexpr ge_levelkit_line roomline(const char* key, const char* portrait, const char* background) {
  return {"russie02dialogue", key, portrait, background};
}
// The hero and the scholar in the reading room.
constexpr ge_levelkit_line hero(const char* key, const char* portrait) {
  return roomline(key, portrait, "n04_de02c");
}
// Differs from hero only in the background, so the picture behind the text changes with the
// speaker.
constexpr ge_levelkit_line scholar(const char* key, const char* portrait) {
  return roomline(key, portrait, "n04_de02d");
}
// The hero in the library, over its shelves as they are: the drawer shut
// (n04_de03d), or pulled open on the scholar's key (n04_de03e).
constexpr ge_levelkit_line shelves(const char* key, const char* portrait) {
  return roomline(key, portrait, "n04_de03d");
}
constexpr ge_levelkit_line openshelves(const char* key, const char* portrait) {
  return roomline(key, portrait, "n04_de03e");
}

constexpr ge_levelkit_line kDoorfirst = streetline("r4916462", "n00_pe03_dg_xp36", "n04_de01e");
constexpr ge_levelkit_line kDoorsecond = streetline("j803oz67", "n00_pe03_dg_xp37", "n04_de01e");
constexpr ge_levelkit_line kContactfirst = streetline("k7l353h4", "n04_pe10_dg_xp01", "n04_de01d");
constexpr ge_levelkit_line kContactsecond = streetline("of763e25", "n04_pe10_dg_xp01", "n04_de01d");
// Once the call has been taken: over the contact by the open door
// (n04_de01f), over the street with the guide and the door open
// (n04_de01g).
constexpr ge_levelkit_line kContactafter = streetline("4519614o", "n04_pe10_dg_xp01", "n04_de01f");
constexpr ge_levelkit_line kPartnerlines[] = {
    streetline("90o2g9ez", "n04_pe11_dg_xp01", "n04_de01c"),
    streetline("7994p9pw", "n00_pe03_dg_xp43", "n04_de01g"),
};
constexpr ge_levelkit_line kAftercall[] = {
    streetline("t69oo45j", "n00_pe03_dg_xp38", "n04_de01e"),
    streetline("yr68001p", "n00_pe02_dg_xp32", "n04_de01e"),
};

constexpr ge_levelkit_line kShelfline = hero("tgfxirjd", "n00_pe03_dg_xp40");
constexpr ge_levelkit_line kWindowline = hero("bt95qcue", "n00_pe02_dg_xp32");
constexpr ge_levelkit_line kZone3line = hero("4498yrf0", "n00_pe02_dg_xp33");
// The first question's answers.
constexpr ge_levelkit_line kAnswered1 = scholar("dh389uo5", "n04_pe11_dg_xp02");
constexpr ge_levelkit_line kAnswered1b = scholar("k0ik6q02", "n04_pe11_dg_xp02");
constexpr ge_levelkit_line kLibraryopens = hero("cf37212f", "n00_pe02_dg_xp35");
constexpr ge_levelkit_line kWronganswer1 = scholar("37n840ui", "n04_pe11_dg_xp03");
constexpr ge_levelkit_line kOtherspeaker1 = scholar("ackr7i7d", "n04_pe11_dg_xp04");
// The second question's answers.
constexpr ge_levelkit_line kWronganswer2 = scholar("4mu2i4e9", "n04_pe11_dg_xp05");
// The two halves of one reply, handed to ge_levelkit_chain together.
constexpr ge_levelkit_line kNotyet[] = {scholar("361x66sj", "n04_pe11_dg_xp06"),
                                        scholar("gpjz8h08", "n04_pe11_dg_xp06")};
constexpr ge_levelkit_line kDrawerhint[] = {scholar("3bg3m9u4", "n04_pe11_dg_xp07"),
                                            scholar("4w956e1y", "n04_pe11_dg_xp07")};
constexpr ge_levelkit_line kAnswered2[] = {hero("7p61q75c", "n00_pe02_dg_xp38"), hero("22pq38n0", "n00_pe03_dg_xp41")};
constexpr ge_levelkit_line kLibraryagain = hero("z7pe8l1w", "n00_pe02_dg_xp39");
// The library.
// Said in the library, over its shelves.
constexpr ge_levelkit_line kButtonfirst = shelves("9d2m64y5", "n00_pe02_dg_xp36");
// The row is drawershown: 0 for the shut drawer, 1 for the open one. Both rows carry the same text
// keys and portraits and differ only in the shelves behind them.
constexpr ge_levelkit_line kBooklines[2][2] = {
    {shelves("35oykw9g", "n00_pe02_dg_xp39"), shelves("2yqklt1n", "n00_pe03_dg_xp42")},
    {openshelves("35oykw9g", "n00_pe02_dg_xp39"), openshelves("2yqklt1n", "n00_pe03_dg_xp42")}};
constexpr ge_levelkit_line kDrawerlines[] = {openshelves("1a40174l", "n00_pe02_dg_xp39"),
                                             openshelves("p8llcr02", "n00_pe03_dg_xp43"),
                                             openshelves("i8jkb330", "n00_pe02_dg_xp40")};
// Said, like kMazelostmail is sent, after the first lost labyrinth; later losses pass without
// comment.
constexpr ge_levelkit_line kMazelost = shelves("xlnu8a85", "n00_pe02_dg_xp32");
// The hand-over of the key.
constexpr ge_levelkit_line kHandover[] = {hero("6ht07irr", "n00_pe02_dg_xp36"), scholar("4e0p4i46", "n04_pe11_dg_xp08")};
constexpr ge_levelkit_line kHandoverafter[] = {hero("5o9x46oa", "n00_pe02_dg_xp36"),
                                               hero("0hk2x9h1", "n00_pe03_dg_xp44")};
// Said over the reading room with the treasure found standing on the desk.
constexpr ge_levelkit_line kEnd = roomline("4yg5o0fq", "n00_pe02_dg_xp39", "n04_de02h");

// ---- Mails ----

constexpr ge_levelkit_mail kStreetmails[] = {
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"l3jn8y54", "hn7m9530", "8u8l93bj", "h89928k1", "00473h26"}},
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"i6e66t9o", "hn7m9530", "8u8l93bj", "h89928k1", "st33a9s1"}},
    {"bitmaps/n00_pe04_vc_xp01.lmd", {"3m0o6o5q", "0a72lpdq", "gsv19202", "066nicpz", "i29n9u1p"}},
};
constexpr ge_levelkit_mail kRoommail = {"bitmaps/n00_pe04_vc_xp01.lmd",
                                        {"lo5ut6x8", "0a72lpdq", "gsv19202", "066nicpz", "81j7m7j6"}};
constexpr ge_levelkit_mail kAnsweredmail = {"bitmaps/n00_fp_vc01_fe03.lmd",
                                            {"ecq99kkl", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "0q73ezm8"}};
constexpr ge_levelkit_mail kMazelostmail = {"bitmaps/n00_fp_vc01_fe03.lmd",
                                            {"rz8ljwi5", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "9ow2h6r1"}};

// ---- The closing calls ----

constexpr ge_levelkit_callline kFirstcall[] = {
    {"nw9a8k37", "bitmaps/n00_pe01_vc_xp01.lmd", {"z1856j44", "w85i9pp5", "8dypz0j0"}, 10},
};
constexpr ge_levelkit_callline herocall(const char* key, const char* portrait) {
  return {key, portrait, {"e897y53a", "b0an3kys", "94p01a5p"}, 4};
}
// Uses the same three keys as the middle of kRoommail, so a change to one of these texts shows in
// the mail too.
constexpr ge_levelkit_callline agencycall(const char* key, const char* portrait) {
  return {key, portrait, {"0a72lpdq", "gsv19202", "066nicpz"}, 0};
}
// Read row by row, left to right: hero, agency, hero, hero, agency, hero. The two neighbouring
// hero lines are one turn split over two texts.
constexpr ge_levelkit_callline kSecondcall[] = {
    herocall("7d991lmm", "bitmaps/n00_pe02_vc_xp06.lmd"),   agencycall("0bai9nux", "bitmaps/n00_pe04_vc_xp04.lmd"),
    herocall("d3kztzma", "bitmaps/n00_pe02_vc_xp07.lmd"),   herocall("z8l26c9i", "bitmaps/n00_pe02_vc_xp07.lmd"),
    agencycall("m9ym0092", "bitmaps/n00_pe04_vc_xp05.lmd"), herocall("y3gd99en", "bitmaps/n00_pe02_vc_xp08.lmd"),
};

// ---- Story sequences ----

constexpr ge_levelkit_step kStorystart[] = {
    ge_levelkit_view(0, "bitmaps/n04_bg000a.lmd"), ge_levelkit_view(1, "bitmaps/n04_bg000b.lmd"),
    ge_levelkit_present(), ge_levelkit_wait(3000, 1),
    ge_levelkit_view(0, "bitmaps/n04_bg001a.lmd"), ge_levelkit_view(1, "bitmaps/n04_bg002b.lmd"),
    ge_levelkit_present(),
};
// Ends on the two views that kStorystart ended on. That repaints both screens, which is why
// storyaftercall draws its sprite again before kStorytrain.
constexpr ge_levelkit_step kStorymiddle[] = {
    ge_levelkit_lowcaption("9gzzaj0v"), ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n04_bg004a.lmd"), ge_levelkit_view(1, "bitmaps/n04_bg004b.lmd"),
    ge_levelkit_lowcaption("hoe310xv"), ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n04_bg005a.lmd"), ge_levelkit_view(1, "bitmaps/n04_bg005b.lmd"),
    ge_levelkit_lowcaption("m4vk57kd"), ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n04_bg005a.lmd"), ge_levelkit_view(1, "bitmaps/n04_bg006b.lmd"),
    ge_levelkit_lowcaption("44408f99"), ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n04_bg005a.lmd"), ge_levelkit_view(1, "bitmaps/n04_bg005b.lmd"),
    ge_levelkit_lowcaption("8psz61se"), ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n04_bg001a.lmd"), ge_levelkit_view(1, "bitmaps/n04_bg002b.lmd"),
};
// Leaves n04_bg007a on screen 0, the picture from which storyaftercall's strand effect then
// starts.
constexpr ge_levelkit_step kStorytrain[] = {
    ge_levelkit_lowcaption("5g2302rc"), ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n04_bg008b.lmd"), ge_levelkit_lowcaption("3j70damp"), ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n04_bg007a.lmd"), ge_levelkit_display(0), ge_levelkit_present(),
};

// The library's hidden mechanism, seen while the labyrinth is still
// locked (no click shortens it).
constexpr const char* kMechanism = "bitmaps/n04_vgs010a.lmd";
constexpr const char* kPanel = "bitmaps/n04_vgs012a.lmd";
// The mechanism crosses in two equal halves: from -862 to 81 and from 81 to 1024 are both 943
// pixels in 500, so it leaves at the speed it came in. The background is drawn again before the
// second half to wipe the resting picture.
constexpr ge_levelkit_step kMechanismin[] = {
    ge_levelkit_view(0, "bitmaps/n04_bg009a.lmd"),
    ge_levelkit_slide(kMechanism, -862, 129, 81, 129, 500, kSlide, 0),
    ge_levelkit_present(),
    ge_levelkit_wait(500, 0),
    ge_levelkit_view(0, "bitmaps/n04_bg009a.lmd"),
    ge_levelkit_slide(kMechanism, 81, 129, 1024, 129, 500, kSlide, 0),
    ge_levelkit_present(),
};
constexpr ge_levelkit_step kMechanismwall[] = {
    ge_levelkit_display(1), ge_levelkit_view(1, "bitmaps/n04_bg010b.lmd"), ge_levelkit_present(),
    ge_levelkit_wait(700, 0),
};
// Lifts the panel 640 pixels, from 768 to 128; kMechanismback lowers it over the same path in the
// same time. Change the two together, or the panel will jump.
constexpr ge_levelkit_step kMechanismpanel[] = {
    ge_levelkit_present(), ge_levelkit_wait(500, 0),
    ge_levelkit_view(0, "bitmaps/n04_bg009a.lmd"), ge_levelkit_view(1, "bitmaps/n04_bg011b.lmd"),
    ge_levelkit_present(),
    ge_levelkit_slide(kPanel, 208, 768, 208, 128, 250, kSlide, 0),
};
constexpr ge_levelkit_step kMechanismback[] = {
    ge_levelkit_wait(800, 0),
    ge_levelkit_view(1, "bitmaps/n04_bg011b.lmd"),
    ge_levelkit_slide(kPanel, 208, 128, 208, 768, 250, kSlide, 0),
    ge_levelkit_present(),
};

// Played between the two closing calls; both picture pairs stay until a click.
constexpr ge_levelkit_step kClosingpictures[] = {
    ge_levelkit_view(0, "bitmaps/n04_bg013a.lmd"), ge_levelkit_view(1, "bitmaps/n04_bg013b.lmd"),
    ge_levelkit_present(), ge_levelkit_lowcaption("k2m3n16h"), ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n04_bg014a.lmd"), ge_levelkit_view(1, "bitmaps/n04_bg014b.lmd"),
    ge_levelkit_present(), ge_levelkit_lowcaption("839916hg"), ge_levelkit_click(),
};

constexpr const char* kStreetambience[] = {"sounds/n04_sal01.snd"};
constexpr const char* kRoomambience[] = {"sounds/n04_sal02.snd"};

// The library page's zone of that name clicked in this frame (a release
// of an item over it counts too).
bool libraryclicked(ge_page* page, const char* zone) {
  // The null test comes first, so findevent is never called without a page.
  return page && page->iseventclicked(page->findevent(zone));
}

// Clears both the display and the enabled flag, and showbar sets both again. A path that hides the
// bar must reach showbar, as libraryvisit and closing do.
void hidebar(ge_gameengine* engine) {
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);
}
void showbar(ge_gameengine* engine) {
  engine->exec_setmoduleflagdisplay(kInventory);
  engine->exec_setmoduleflagenabled(kInventory);
}

// Runs the dialogue page of the scene into screen 0 in a modal level of
// its own, then selects screen 1.
void renderdialogue(ge_gameengine* engine, const char* file) {
  // The extra level keeps the dialogue page apart from the scene's own pages. Callers use this
  // after full-screen pictures to bring the scene's dialogue background back, and can count on
  // screen 1 being selected afterwards.
  engine->setscreen(0);
  engine->pushlevel();
  engine->runpage(file);
  engine->poplevel();
  engine->setscreen(1);
}

}  // namespace

// Building the object plays the level, so this returns only when the level is over or the player
// quits.
ge_zerlan04russie::ge_zerlan04russie() {
  game = ge_game::getinstance();
  engine = ge_gameengine::getinstance();
  engine->resetexit();
  // callstate is shared by the whole class, not held per object, so a value left from an earlier
  // run has to be cleared here.
  callstate = 0;
  // The labyrinth's error counter is not reset. Its value at the start is kept, and onbutton
  // scores just the errors made since.
  errorsatstart = ge_minigamelabycode_errors;

  streetsetup();
  streetloop();
  streetteardown();
  // A quit in the street must not start the reading room. The street has already been torn down at
  // this point.
  if (engine->isquit()) return;

  roomsetup();
  roomloop();
  roomteardown();
  ge_levelkit_setstory(8);
}

// ---- The street ----

void ge_zerlan04russie::streetsetup() {
  streetpage = ge_levelkit_setup(kStreetscene);
  engine->displaymodules();
  // The partner's two zones stay off until aftercall has loaded her page and switches them on.
  ge_levelkit_disable(streetpage, {kPartnera, kPartnerb});
  for (const ge_levelkit_mail& mail : kStreetmails) ge_levelkit_addmail(mail);
  music = ge_levelkit_music("sounds/n04_sab01.snd");
  ge_levelkit_ambience(kStreetambience, 10000, 15000);
}

void ge_zerlan04russie::streetloop() {
  // The inventory bar may not exist, so it is fetched with peekinstance and tested, here and
  // wherever items are added or removed.
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->setipocketiconmail();
  engine->setscreen(1);
  ge_effect::getinstance()->progressivetext("4z0k20f9", 10, 500, 20, "sounds/n00_sf07.snd",
                                             ge_game::getsoundvolume(), 1);
  ge_levelkit_waitclick();

  using L = ge_zerlan04russie;
  // The conditions split each zone by state, so that one handler fits at a time. With callstate 0
  // the doorway gives a first and then a second remark; with any other value it leaves the street.
  // The contact has rows for 0 (met or not), 1 and 2; a new state would need a row of its own.
  static constexpr ge_levelkit_zone<L> kZones[] = {
      {&L::streetpage, kDoorway, GE_LEVELKIT_CLICK, [](const L&) { return L::callstate != 0; }, &L::ondoorway},
      {&L::streetpage, kDoorway, GE_LEVELKIT_CLICK, [](const L& l) { return L::callstate == 0 && !l.doorline; },
       &L::ondoorfirst},
      {&L::streetpage, kDoorway, GE_LEVELKIT_CLICK, [](const L& l) { return L::callstate == 0 && l.doorline; },
       &L::ondoorsecond},
      {&L::streetpage, kContact, GE_LEVELKIT_CLICK, [](const L& l) { return L::callstate == 0 && !l.contactmet; },
       &L::oncontactfirst},
      {&L::streetpage, kContact, GE_LEVELKIT_CLICK, [](const L& l) { return L::callstate == 0 && l.contactmet; },
       &L::oncontactsecond},
      {&L::streetpage, kContact, GE_LEVELKIT_CLICK, [](const L&) { return L::callstate == 2; }, &L::oncontactafter},
      {&L::streetpage, kContact, GE_LEVELKIT_CLICK, [](const L&) { return L::callstate == 1; }, &L::onnothing},
      {&L::streetpage, kPartnera, GE_LEVELKIT_CLICK, [](const L& l) { return l.callanswered != 0; }, &L::onpartner},
      {&L::streetpage, kPartnerb, GE_LEVELKIT_CLICK, [](const L& l) { return l.callanswered != 0; }, &L::onpartner},
  };
  // The story after the call is started from the loop rather than from a click. aftercall moves
  // callstate from 1 to 2, so the next pass does not start it again.
  ge_levelkit_loop([this] {
    ge_levelkit_chained(this, kZones);
    if (callstate == 1) aftercall();
  });
}

void ge_zerlan04russie::streetteardown() {
  ge_cursor_global::getinstance()->reset();
  // The cursor lets go of the page before the page is unloaded, so it is not left pointing at one
  // that is gone.
  ge_cursor::getinstance()->setpage(nullptr);
  engine->unloadpage(kPartner);
  engine->unloadpage(kOpendoor);
  engine->unloadpage(kStreet);
  streetpage = nullptr;
  engine->poplevel();
  ge_levelkit_stop(music);
}

// Ends streetloop; the constructor then tears the street down and goes on to the reading room.
void ge_zerlan04russie::ondoorway() { engine->exitloop(); }

void ge_zerlan04russie::ondoorfirst() {
  ge_levelkit_say(kDoorfirst);
  doorline = 1;
}

// The second remark is the last one before the call: the zone goes dead here, and aftercall brings
// it back as the way out.
void ge_zerlan04russie::ondoorsecond() {
  ge_levelkit_say(kDoorsecond);
  ge_levelkit_disable(streetpage, {kDoorway});
}

void ge_zerlan04russie::oncontactfirst() {
  ge_levelkit_say(kContactfirst);
  ge_game_callscene = 2;
  // Sends the next click to oncontactsecond.
  contactmet = 1;
}

void ge_zerlan04russie::oncontactsecond() {
  ge_levelkit_say(kContactsecond);
  ge_levelkit_disable(streetpage, {kContact});
}

void ge_zerlan04russie::oncontactafter() {
  ge_levelkit_say(kContactafter);
  ge_levelkit_disable(streetpage, {kContact});
}

// While the call is taken and what follows it has not run yet, the contact
// has nothing to say.
void ge_zerlan04russie::onnothing() {}

// Both zones share this handler and are switched off together, so her two lines are heard once,
// whichever zone is clicked.
void ge_zerlan04russie::onpartner() {
  ge_levelkit_say(kPartnerlines[0]);
  ge_levelkit_say(kPartnerlines[1]);
  ge_levelkit_disable(streetpage, {kPartnera, kPartnerb});
}

// Turns the street into its later state. The order counts: the partner's page is loaded before the
// story plays, the open door after it, and the zones come on last, when what they belong to is in
// place.
void ge_zerlan04russie::aftercall() {
  ge_levelkit_say(kAftercall[0]);
  ge_levelkit_say(kAftercall[1]);
  callanswered = 1;
  engine->loadpage(kPartner);
  storyaftercall();
  engine->displaymodules();
  callstate = 2;
  engine->loadpage(kOpendoor);
  // The doorway and the contact may have been switched off by their second remarks. Without this
  // the player could not leave the street.
  ge_levelkit_enable(streetpage, {kPartnera, kPartnerb, kDoorway, kContact});
  ge_levelkit_exitnamed(streetpage, "porte_de01", 5, kDoorway);
  ge_cursor::getinstance()->setlock(0);
}

// Plays the story in pieces, because the slide, the sprite and the strand effect between them are
// engine calls and not table steps. A quit is tested after each cut scene so that the next piece
// does not start.
void ge_zerlan04russie::storyaftercall() {
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  cursor->hide();
  ge_levelkit_closebar();
  ge_levelkit_cutscene(kStorystart);
  if (engine->isquit()) return;
  effect->slidemode("bitmaps/n04_vgs003b.lmd", -640, 192, 0, 192, 250, kSlide, volume, 6);
  ge_levelkit_cutscene(kStorymiddle);
  if (engine->isquit()) return;
  // Put back at (0, 192), where the slide ended, because kStorymiddle has painted over both
  // screens since.
  effect->drawalphasprite("bitmaps/n04_vgs003b.lmd", 0, 192);
  ge_levelkit_cutscene(kStorytrain);
  if (engine->isquit()) return;
  ge_levelkit_sound("sounds/n04_sf01.snd");
  engine->setscreen(0);
  engine->viewpicture("bitmaps/n04_bg008a.lmd");
  effect->strandin("bitmaps/n04_bg007a.lmd", "bitmaps/n04_bg008a.lmd");
  engine->setdisplayscreen(0);
  engine->present();
  engine->wait(2000, 1);
  engine->setdisplayscreen(1);
  // The story's pictures have covered screen 0, so the street's dialogue page is drawn there
  // again.
  renderdialogue(engine, "pages/russie01dialogue.pge");
  cursor->show();
}

// ---- The reading room ----

void ge_zerlan04russie::roomsetup() {
  roompage = ge_levelkit_setup(kRoomscene);
  engine->displaymodules();
  ge_levelkit_addmail(kRoommail);
  ge_levelkit_ambience(kRoomambience, 10000, 25000);
}

void ge_zerlan04russie::roomloop() {
  using L = ge_zerlan04russie;
  // The click rows have no condition: the handlers decide what can be clicked by enabling and
  // disabling zones. The last row reacts to item 7 used on the scholar, the number ondrawer adds
  // to the inventory, and so must change along with it.
  static constexpr ge_levelkit_zone<L> kZones[] = {
      {&L::roompage, kShelf, GE_LEVELKIT_CLICK, nullptr, &L::onshelf},
      {&L::roompage, kWindow, GE_LEVELKIT_CLICK, nullptr, &L::onwindow},
      {&L::roompage, kZone3, GE_LEVELKIT_CLICK, nullptr, &L::onzone3},
      {&L::roompage, kLibrarydoor, GE_LEVELKIT_CLICK, nullptr, &L::onlibrarydoor},
      {&L::roompage, kScholar, GE_LEVELKIT_CLICK, nullptr, &L::onscholar},
      {&L::roompage, kScholar, 7, [](const L& l) { return l.draweropened != 0; }, &L::onhandover},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
}

void ge_zerlan04russie::roomteardown() {
  // Item 7 serves in this room only and is taken back; item 8, given in closing, stays with the
  // player.
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->removeitem(7);
  ge_cursor_global::getinstance()->reset();
  ge_cursor::getinstance()->setpage(nullptr);
  engine->unloadpage(kRoom);
  roompage = nullptr;
  engine->poplevel();
}

void ge_zerlan04russie::onshelf() {
  ge_levelkit_say(kShelfline);
  ge_levelkit_disable(roompage, {kShelf});
}

void ge_zerlan04russie::onwindow() {
  ge_levelkit_say(kWindowline);
  ge_levelkit_disable(roompage, {kWindow});
}

void ge_zerlan04russie::onzone3() {
  zone3line();
  ge_levelkit_disable(roompage, {kZone3});
}

// Also called from onlibrarydoor. Before the first question is answered it switches zone 3 off, so
// the same remark is not offered there after the door has given it.
void ge_zerlan04russie::zone3line() {
  ge_levelkit_say(kZone3line);
  if (!question1done) ge_levelkit_disable(roompage, {kZone3});
}

// Before the first question is answered the door gives a remark and goes dead until firstquestion
// enables it. Afterwards it opens the library, and what happened there decides what follows: the
// scholar becomes available again, or the closing starts.
void ge_zerlan04russie::onlibrarydoor() {
  if (!question1done) {
    zone3line();
    ge_levelkit_disable(roompage, {kLibrarydoor});
    return;
  }
  libraryvisit();
  if (!mazeunlocked) {
    // The scholar comes back in two cases: the button was tried and the second question is still
    // open, or the drawer has given up its item. After an opened drawer with nothing taken, he
    // stays off.
    if ((!question2done && buttontried) || draweropened) ge_levelkit_enable(roompage, {kScholar});
    // From here on a plain click on him asks nothing; he is there to receive item 7, so the zone's
    // cursor is set to the default one.
    if (draweropened) ge_levelkit_zonecursor(roompage, kScholar, "default");
    return;
  }
  // A lost labyrinth simply leaves the player in the room with the door still active, free to try
  // again.
  if (mazewon) closing();
}

// buttontried chooses the question: 0 asks the first, 1 the second. Once question2done is set,
// neither is asked.
void ge_zerlan04russie::onscholar() {
  ge_question::newquestion();
  if (!buttontried) firstquestion();
  else if (!question2done) secondquestion();
}

// Answer 0 is the right one and leads to a follow-up. Answers 1 and 3 get a reply and the question
// is asked again; answer 2 leaves without progress, and the scholar can be clicked again.
void ge_zerlan04russie::firstquestion() {
  for (bool open = true; open && !engine->isquit();) {
    switch (game->askquestion2("n04_de02b", "n00_fg_fe17c", "2l27ep54", "90247l5r", "i37nrlc3", "n00_fg_fe18c",
                               "fx94z248", "", "")) {
      case 0:
        ge_levelkit_say(kAnswered1);
        // The result is not used: the follow-up goes on to the same reply whatever is returned.
        game->askquestion("n04_de02b", "n00_fg_fe17c", "o89b5tuk", "", "");
        ge_levelkit_say(kAnswered1b);
        engine->displaymodules();
        open = false;
        question1done = 1;
        ge_levelkit_enable(roompage, {kLibrarydoor});
        // He has nothing more to ask until the library's button has been tried; onlibrarydoor then
        // enables him.
        ge_levelkit_disable(roompage, {kScholar});
        ge_levelkit_say(kLibraryopens);
        break;
      case 1:
        ge_levelkit_say(kWronganswer1);
        break;
      case 2:
        open = false;
        break;
      case 3:
        ge_levelkit_say(kOtherspeaker1);
        break;
      default:
        break;
    }
  }
}

// Here answer 2 is the right one, and it is the only answer that ends the loop. The others give a
// reply and ask again, so apart from a quit there is no way to put the question off.
void ge_zerlan04russie::secondquestion() {
  for (bool open = true; open && !engine->isquit();) {
    switch (game->askquestion2("n04_de02b", "n00_fg_fe18c", "3d77fj17", "", "", "n00_fg_fe17c", "2r47k557",
                               "wm7is20q", "")) {
      case 0:
        ge_levelkit_say(kWronganswer2);
        break;
      case 1:
        ge_levelkit_chain(kNotyet[0], kNotyet[1]);
        break;
      case 2:
        // One exchange from the guide's hint to the way back to the
        // library: the room shows again only when the door takes a click.
        ge_levelkit_exchange(kDrawerhint[0], 0, 5);
        // The last two arguments are the line's place and the length of the exchange: two hint
        // lines, two of the hero's and one closing line make places 0 to 4 of 5. Adding a line
        // means changing the 5 in all the calls.
        ge_levelkit_exchange(kDrawerhint[1], 1, 5);
        engine->setscreen(1);
        engine->displaymodules();
        ge_levelkit_exchange(kAnswered2[0], 2, 5);
        ge_levelkit_exchange(kAnswered2[1], 3, 5);
        open = false;
        question2done = 1;
        ge_levelkit_enable(roompage, {kLibrarydoor});
        ge_levelkit_disable(roompage, {kScholar});
        ge_levelkit_exchange(kLibraryagain, 4, 5);
        ge_levelkit_addmail(kAnsweredmail);
        break;
      default:
        break;
    }
  }
}

// The first time, the scholar's lines frame the documents and the labyrinth is unlocked. Using the
// item on him again just shows the documents once more, which lets the player look up the signs.
void ge_zerlan04russie::onhandover() {
  ge_levelkit_closebar();
  if (!mazeunlocked) {
    ge_levelkit_say(kHandover[0]);
    ge_levelkit_say(kHandover[1]);
    engine->displaymodules();
    languagepictures();
    ge_levelkit_say(kHandoverafter[0]);
    ge_levelkit_say(kHandoverafter[1]);
    // This flag changes what the library's button does: from now on it starts the labyrinth
    // instead of the locked mechanism.
    mazeunlocked = 1;
    ge_levelkit_enable(roompage, {kLibrarydoor});
  } else {
    languagepictures();
  }
}

// The key's two documents, each in the player's language: the deed, and
// the scholar's note with the order of the signs.
void ge_zerlan04russie::languagepictures() {
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  cursor->setlock(1);
  // The language is placed between the name and the extension: with "fr", the first file would be
  // bitmaps/n04_de02_vg002a_fr.lmd. The strings are kept in locals so that the c_str pointers stay
  // valid for the later calls.
  const std::string language = engine->getlanguage();
  const std::string first = "bitmaps/n04_de02_vg002a_" + language + ".lmd";
  const std::string second = GE_LABYCODE_NOTE + language + ".lmd";
  engine->setscreen(1);
  // Pictures enter from 1024 to 112 and leave from 112 to -800, both 912 pixels in 250, so they
  // come and go at one speed. An 800 by 600 picture with its corner at (112, 84) has its centre at
  // (512, 384), the point given to showsprite.
  effect->slide("bitmaps/n04_de02_vg001a.lmd", 1024, 84, 112, 84, 250, kSlide, volume, 0);
  ge_levelkit_waitclick();
  effect->showsprite(first.c_str(), 512, 384, 2000);
  ge_levelkit_waitclick();
  engine->displaymodules();
  effect->slide(first.c_str(), 112, 84, -800, 84, 250, kSlide, volume, 0);
  effect->slide("bitmaps/n04_de02_vg001b.lmd", 1024, 84, 112, 84, 250, kSlide, volume, 0);
  ge_levelkit_waitclick();
  effect->showsprite(second.c_str(), 512, 384, 2000);
  ge_levelkit_waitclick();
  engine->displaymodules();
  effect->slide(second.c_str(), 112, 84, -800, 84, 250, kSlide, volume, 0);
  cursor->setlock(0);
}

// ---- The library ----

void ge_zerlan04russie::libraryvisit() {
  // Runs the library on a level of its own with the bar hidden, then restores the room. The visit
  // ends through a quit zone, the button, the drawer or a quit; only the first of these sets
  // libraryquit and plays the shrinking picture.
  libraryquit = 0;
  hidebar(engine);
  engine->pushlevel();
  ge_levelkit_render("russie02dialogue");
  ge_effect::getinstance()->slidealpha("bitmaps/n04_vg001a.lmd", 512, 384, 250, kGrow, ge_game::getsoundvolume());
  engine->loadpage(kBacklibrary);
  librarypage = engine->loadpage(kLibrary);
  // The drawer and the book work in one stretch of the level: after the second question and before
  // the drawer is emptied. Earlier or later visits leave just the button and the quit zones.
  if (!(buttontried && question2done && !draweropened && !mazeunlocked))
    ge_levelkit_disable(librarypage, {"tiroir", "livre"});
  ge_cursor::getinstance()->setpage(librarypage);

  // An exit request still pending would end the loop at its first frame.
  engine->resetexit();
  do {
    if (libraryclicked(librarypage, "bouton")) {
      onbutton();
    } else if (libraryclicked(librarypage, "tiroir")) {
      ondrawer();
    } else if (libraryclicked(librarypage, "livre")) {
      onbook();
      ge_levelkit_disable(librarypage, {"livre"});
    } else {
      for (const char* quit : {"quit1", "quit2", "quit3", "quit4"})
        if (libraryclicked(librarypage, quit)) {
          libraryquit = 1;
          engine->exitloop();
          break;
        }
    }
  } while (!engine->frame() && !engine->isquit());
  // Clears the request that ended this loop. The room's loop is still running around this handler
  // and would otherwise end too.
  engine->resetexit();

  ge_cursor_global::getinstance()->reset();
  // librarypage is about to be unloaded, so the cursor goes back to the room's page first.
  ge_cursor::getinstance()->setpage(roompage);
  engine->unloadpage(kLibrary);
  engine->unloadpage(kLibraryopen);
  engine->unloadpage(kBacklibrary);
  librarypage = nullptr;
  // The next visit starts with the drawer shut again, even if it was pulled open this time but not
  // emptied.
  drawershown = 0;
  engine->poplevel();
  engine->displaymodules();
  if (libraryquit) {
    engine->setscreen(1);
    ge_effect::getinstance()->slidealphashrink("bitmaps/n04_vg001a.lmd", 512, 384, 250, kShrink,
                                               ge_game::getsoundvolume());
  }
  showbar(engine);
}

void ge_zerlan04russie::onbook() {
  if (!question2done || mazeunlocked) return;
  ge_levelkit_say(kBooklines[drawershown][0]);
  ge_levelkit_say(kBooklines[drawershown][1]);
  bookread = 1;
}

// The first click swaps in the page with the open drawer and runs a loop inside libraryvisit's.
// There, a second click on the drawer takes item 7. This page's quit zones are not looked at, so
// the way out is the drawer or the button.
void ge_zerlan04russie::ondrawer() {
  if (!question2done || mazeunlocked) return;
  engine->unloadpage(kLibrary);
  librarypage = engine->loadpage(kLibraryopen);
  drawershown = 1;
  ge_cursor::getinstance()->setpage(librarypage);
  // The new page is loaded afresh, so a book already read with the drawer shut has to be switched
  // off again here.
  if (bookread) ge_levelkit_disable(librarypage, {"livre"});
  do {
    if (libraryclicked(librarypage, "bouton")) {
      onbutton();
    } else if (libraryclicked(librarypage, "livre")) {
      onbook();
      ge_levelkit_disable(librarypage, {"livre"});
    } else if (libraryclicked(librarypage, "tiroir")) {
      for (const ge_levelkit_line& line : kDrawerlines) ge_levelkit_say(line);
      draweropened = 1;
      if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(7);
      engine->exitloop();
    }
  } while (!engine->frame() && !engine->isquit());
  // Asks for the exit once more after the inner loop, so that libraryvisit's loop ends as well and
  // the player is back in the room.
  engine->exitloop();
}

// While the labyrinth is locked, a press shows the mechanism each time, with the hero's remark the
// first time only. Once unlocked, it plays the labyrinth. Either way the press ends the visit, and
// onlibrarydoor acts on the flags set here.
void ge_zerlan04russie::onbutton() {
  if (!mazeunlocked) {
    buttonlocked();
    if (!buttontried) {
      ge_levelkit_say(kButtonfirst);
      buttontried = 1;
    }
  } else {
    const int32_t won = game->playlabycode();
    // The game has used the screens, so the dialogue background is drawn again before a line can
    // be said over it.
    ge_levelkit_render("russie02dialogue");
    if (!won && !mazelostonce) {
      mazelostonce = 1;
      ge_levelkit_say(kMazelost);
      ge_levelkit_addmail(kMazelostmail);
    }
    if (won) {
      mazewon = 1;
      // Failed tries add up over the visits: with the counter at 4 when the level began and at 6
      // now, 2 errors belong to this level.
      const int32_t errors = ge_levelkit_failedsince(ge_minigamelabycode_errors, errorsatstart);
      ge_levelkit_score(ge_levelkit_attemptpoints(errors, 3));
    }
  }
  engine->exitloop();
}

// The hidden mechanism behind the library's button: a wall that opens on
// the labyrinth's panel, which slides up and down again.
void ge_zerlan04russie::buttonlocked() {
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  cursor->hide();
  ge_levelkit_closebar();
  engine->setscreen(0);
  engine->viewpicture("bitmaps/n04_bg009a.lmd");
  ge_levelkit_sound("sounds/n04_sf01.snd");
  engine->setdisplayscreen(0);
  ge_levelkit_cutscene(kMechanismin);
  ge_levelkit_sound("sounds/n04_sf03.snd");
  ge_levelkit_cutscene(kMechanismwall);
  if (!engine->isquit()) effect->strandinkeyed("bitmaps/n04_bg010b.lmd", "bitmaps/n04_bg011b.lmd");
  ge_levelkit_cutscene(kMechanismpanel);
  ge_levelkit_sound("sounds/n04_sf04.snd");
  ge_levelkit_cutscene(kMechanismback);
  ge_levelkit_sound("sounds/n04_sf03.snd");
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n04_bg011b.lmd");
  if (!engine->isquit()) effect->strandinkeyedclosing("bitmaps/n04_bg010b.lmd");
  engine->present();
  engine->setscreen(0);
  engine->viewpicture("bitmaps/n04_bg009b.lmd");
  engine->present();
  engine->wait(250, 0);
  // Screen 0 still shows the mechanism, so the room's dialogue page is drawn over it before the
  // cursor returns.
  renderdialogue(engine, "pages/russie02dialogue.pge");
  cursor->show();
}

// Called after libraryvisit has unwound, so the room's page is current again. The treasure picture
// gets a level of its own, and the cursor stays locked until the hero's last line is over.
void ge_zerlan04russie::closing() {
  ge_cursor* cursor = ge_cursor::getinstance();
  engine->displaymodules();
  hidebar(engine);
  cursor->setlock(1);
  engine->pushlevel();
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n04_bg015b.lmd");
  ge_effect::getinstance()->slidealpha("bitmaps/n04_vgs013.lmd", 512, 384, 500, kGrow, ge_game::getsoundvolume());
  engine->poplevel();
  ge_levelkit_waitclick();
  ge_levelkit_say(kEnd);
  cursor->setlock(0);
  showbar(engine);
  closingcalls();
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(8);
  // Must stay after closingcalls, which clears exit requests several times. This one ends roomloop
  // and with it the scene.
  engine->exitloop();
}

void ge_zerlan04russie::closingcalls() {
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_levelkit_closebar();
  // The earlier lock state is kept and put back at the end, so the function can be called with the
  // cursor locked or not.
  const int32_t locked = cursor->getlock();
  cursor->setlock(1);
  qx_sound_play2d(kRing, ge_game::getsoundvolume(), 256, 0, 0);
  qx_sound_uncache(kRing);
  // Exit requests are cleared around both calls, so that one left from a call cannot cut short the
  // pictures, the next call or the loop outside.
  engine->resetexit();
  ge_levelkit_call(1, kFirstcall);
  engine->resetexit();
  cursor->hide();
  ge_levelkit_cutscene(kClosingpictures);
  cursor->show();
  engine->resetexit();
  ge_levelkit_call(1, kSecondcall);
  engine->resetexit();
  cursor->setlock(locked);
}

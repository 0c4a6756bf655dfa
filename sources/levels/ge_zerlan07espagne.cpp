#include "ge_zerlan07espagne.hpp"

#include <initializer_list>

#include "ge_cellular.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigame_n01_mg01.hpp"
#include "ge_page.hpp"
#include "ge_question.hpp"

namespace {

constexpr ge_levelkit_scene kCloister = {"espagne01dialogue", "pages/espagne01.pge", {}};
constexpr ge_levelkit_scene kCrypt = {"espagne02dialogue", "pages/espagne02.pge", {}};
// The arch's grille drawn open, once Lina has opened it.
constexpr const char* kGrillepage = "pages/espagne01_pp_grille.pge";
// The keypad over the wall's slab, once its panel has opened, and over the
// small chest behind it once its code is entered; the picture on the wall
// clean, once restored; the relics set in the reliquary, once laid in it.
constexpr const char* kKeypadpage = "pages/espagne02_pp_clavier.pge";
constexpr const char* kCrestpage = "pages/espagne02_pp_coffret.pge";
constexpr const char* kPicturepage = "pages/espagne02_pp_tableau.pge";
constexpr const char* kReliquarypage = "pages/espagne02_pp_reliquaire.pge";

constexpr const char* kCloisterambience[] = {"sounds/n07_sal01.snd", "sounds/n07_sal02.snd", "sounds/n07_sal03.snd",
                                             "sounds/n07_sal04.snd", "sounds/n07_sal09.snd"};
constexpr const char* kCryptambience[] = {"sounds/n07_sal05.snd", "sounds/n07_sal06.snd"};
constexpr const char* kSlidesound = "sounds/n00_sf05.snd";

// ---- Lines ----

constexpr ge_levelkit_line cloister(const char* key, const char* portrait, const char* background) {
  return {"espagne01dialogue", key, portrait, background};
}
constexpr ge_levelkit_line crypt(const char* key, const char* portrait, const char* background) {
  return {"espagne02dialogue", key, portrait, background};
}

constexpr ge_levelkit_line kWelcome[] = {cloister("ry192750", "n00_pe04_dg_xp03", "n07_de01c"),
                                         cloister("650zoz91", "n00_pe04_dg_xp03", "n07_de01c")};
// Said over the cloister with the arch's grille as it is: shut (n07_de01e)
// until Lina opens it, then open (n07_de01d).
constexpr ge_levelkit_line kCloseup[] = {cloister("4zl1grmb", "n00_pe02_dg_xp42", "n07_de01e"),
                                         cloister("4zl1grmb", "n00_pe02_dg_xp42", "n07_de01d")};
constexpr ge_levelkit_line kCloseupagain[] = {cloister("avyg291z", "n00_pe02_dg_xp08", "n07_de01e"),
                                              cloister("avyg291z", "n00_pe02_dg_xp08", "n07_de01d")};
constexpr ge_levelkit_line kMonk[] = {cloister("c034m7uu", "n00_pe03_dg_xp26", "n07_de01e"),
                                      cloister("c034m7uu", "n00_pe03_dg_xp26", "n07_de01d")};
constexpr ge_levelkit_line kMonkagain[] = {cloister("4rs9jq4a", "n00_pe03_dg_xp14", "n07_de01e"),
                                           cloister("4rs9jq4a", "n00_pe03_dg_xp14", "n07_de01d")};
constexpr ge_levelkit_line kDooropen = cloister("3l122856", "n00_pe02_dg_xp19", "n07_de01d");
// The arch shut by its grille while Lina keeps the key.
constexpr ge_levelkit_line kDoorshut = cloister("bi1cluwu", "n00_pe02_dg_xp41", "n07_de01e");
// The question's three answers, in its order.
constexpr ge_levelkit_line kAnswered[] = {cloister("cxtpolxt", "n00_pe04_dg_xp01", "n07_de01c"),
                                          cloister("33awh8m4", "n00_pe04_dg_xp01", "n07_de01c"),
                                          cloister("un0j8ht2", "n00_pe04_dg_xp03", "n07_de01c")};

// Said over the crypt as the player first sees it: the keypad's panel
// still shut in the wall, the picture under its soot (n07_de02b, and
// n07_de02e with Lina beside the altar for her own lines); once the
// picture is restored, over the crypt with the painting clean, the keypad
// in the wall and Lina beside the altar (n07_de02d), but for the line said
// as the relics fit, before the panel opens (n07_de02g).
constexpr ge_levelkit_line kCryptentry = crypt("tepe0935", "n00_pe03_dg_xp26", "n07_de02b");
constexpr ge_levelkit_line kGuide = crypt("5v739zu4", "n00_pe04_dg_xp08", "n07_de02d");
constexpr ge_levelkit_line kGuideagain = crypt("c9gbl90p", "n00_pe04_dg_xp03", "n07_de02d");
// The altar and the niche, before and after the picture is restored.
constexpr ge_levelkit_line kAltar[] = {crypt("8a635i21", "n00_pe04_dg_xp02", "n07_de02e"),
                                       crypt("8a635i21", "n00_pe04_dg_xp02", "n07_de02d")};
constexpr ge_levelkit_line kNiche[] = {crypt("8039pf00", "n00_pe04_dg_xp01", "n07_de02e"),
                                       crypt("8039pf00", "n00_pe04_dg_xp01", "n07_de02d")};
constexpr ge_levelkit_line kBeforepicture = crypt("3697k8mm", "n00_pe04_dg_xp01", "n07_de02e");
constexpr ge_levelkit_line kAfterpicture[] = {crypt("954s99y9", "n00_pe04_dg_xp07", "n07_de02g"),
                                              crypt("0mt7k3cx", "n00_pe02_dg_xp10", "n07_de02d")};
constexpr ge_levelkit_line kPictureagain = crypt("z2573cbx", "n00_pe04_dg_xp04", "n07_de02d");
constexpr ge_levelkit_line kKeypadshut = crypt("nb2zmcqc", "n00_pe04_dg_xp03", "n07_de02e");
constexpr ge_levelkit_line kKeypadhint = crypt("nr3w95g8", "n00_pe04_dg_xp05", "n07_de02d");
// The code entered: the small chest with the crest behind the keypad
// (n07_de02f).
constexpr ge_levelkit_line kKeypadsolved[] = {crypt("sk9jlh45", "n00_pe04_dg_xp06", "n07_de02f"),
                                              crypt("r89pd9t7", "n00_pe03_dg_xp27", "n07_de02f")};

constexpr ge_levelkit_mail kMail = {"bitmaps/n00_pe05_vc_xp01.lmd",
                                    {"0v1w6y1k", "hn7m9530", "8u8l93bj", "h89928k1", "vh7o100q"}};

// ---- The closing call ----

constexpr const char* kKip = "bitmaps/n00_pe05_vc_xp01.lmd";
constexpr const char* kMax = "bitmaps/n00_pe02_vc_xp01.lmd";
constexpr ge_levelkit_callline kCall[] = {
    {"33xv02x1", kKip, {"hn7m9530", "8u8l93bj", "h89928k1"}, 8},
    {"rak4873o", kKip, {"hn7m9530", "8u8l93bj", "h89928k1"}, 8},
    {"62lvc0qo", kMax, {"e897y53a", "b0an3kys", "94p01a5p"}, 2},
    {"35skbg0v", kKip, {"hn7m9530", "8u8l93bj", "h89928k1"}, 8},
    {"89n7n5i7", kMax, {"e897y53a", "b0an3kys", "94p01a5p"}, 2},
    {"owk06468", "bitmaps/n00_pe03_vc_xp03.lmd", {"616m451c", "doz7a280", "83tkoqj0"}, 5},
};

// ---- Cut scenes ----

constexpr ge_levelkit_step caption(const char* key) { return ge_levelkit_lowcaption(key); }

constexpr ge_levelkit_step kDowntothecrypt[] = {
    ge_levelkit_view(0, "bitmaps/n07_bg001a.lmd"),
    ge_levelkit_view(1, "bitmaps/n07_bg001b.lmd"),
    caption("55qsri4r"),
    ge_levelkit_click(),
};
constexpr ge_levelkit_step kStairs[] = {
    ge_levelkit_view(0, "bitmaps/n07_bg002a.lmd"),
    ge_levelkit_view(1, "bitmaps/n07_bg002b.lmd"),
    caption("fd2mu6s8"),
    ge_levelkit_click(),
    ge_levelkit_display(0),
    ge_levelkit_view(0, "bitmaps/n07_bg014a.lmd"),
    ge_levelkit_slide("bitmaps/n07_vgs001.lmd", 0, -1536, 0, 0, 500, "", 0),
    caption("n2v1l3g0"),
    ge_levelkit_click(),
    ge_levelkit_display(1),
    ge_levelkit_view(1, "bitmaps/n07_vgs001.lmd"),
    caption("w5hvukm3"),
    ge_levelkit_click(),
};

constexpr ge_levelkit_step kRelics[] = {
    ge_levelkit_view(1, "bitmaps/n07_bg005b.lmd"),
    caption("5z9qdka4"),
    ge_levelkit_click(),
    ge_levelkit_view(0, "bitmaps/n07_bg006a.lmd"),
    ge_levelkit_view(1, "bitmaps/n07_bg006b.lmd"),
    caption("e4o212bm"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n07_bg007b.lmd"),
    caption("403nq8xs"),
    ge_levelkit_click(),
    ge_levelkit_display(0),
    ge_levelkit_view(0, "bitmaps/n07_bg007a.lmd"),
    ge_levelkit_slide("bitmaps/n07_vgs006.lmd", 52, -384, 52, 350, 500, kSlidesound, 0),
    ge_levelkit_slide("bitmaps/n07_vgs009.lmd", 600, -384, 460, 20, 500, kSlidesound, 0),
    ge_levelkit_slide("bitmaps/n07_vgs010.lmd", -352, 50, 40, 20, 500, kSlidesound, 0),
    ge_levelkit_slide("bitmaps/n07_vgs011.lmd", 1024, 300, 500, 350, 500, kSlidesound, 0),
    ge_levelkit_present(),
    ge_levelkit_click(),
    ge_levelkit_display(1),
    ge_levelkit_view(1, "bitmaps/n07_bg008b.lmd"),
    caption("646221e1"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n07_bg009b.lmd"),
    caption("7cl219lr"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n07_bg010b.lmd"),
    caption("x4w2a20o"),
    ge_levelkit_click(),
};

constexpr ge_levelkit_step kFarewell[] = {
    ge_levelkit_view(1, "bitmaps/n07_bg011b.lmd"),
    caption("jggp442k"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/n07_bg013b.lmd"),
    caption("845nin2m"),
    ge_levelkit_click(),
};

using level = ge_zerlan07espagne;
constexpr auto kClick = GE_LEVELKIT_CLICK;

}  // namespace

ge_zerlan07espagne::ge_zerlan07espagne() {
  ge_game_callscene = 7;
  game = ge_game::getinstance();
  engine = ge_gameengine::getinstance();
  engine->resetexit();
  musicchannel = zone4talked = closeupseen = questionpassed = zone1talked = picturerestored = keypadhinted = 0;
  keypadfailuresatstart = ge_minigame_n01_mg01_failures;

  cloistersetup();
  cloisterintro();
  cloisterloop();
  engine->unloadpage(kGrillepage);
  ge_levelkit_teardown(kCloister);
  currentpage = nullptr;
  if (engine->isquit()) return;

  cryptsetup();
  ge_levelkit_say(kCryptentry);
  cryptloop();
  engine->unloadpage(kKeypadpage);
  engine->unloadpage(kCrestpage);
  engine->unloadpage(kReliquarypage);
  engine->unloadpage(kPicturepage);
  ge_levelkit_teardown(kCrypt);
  mainpage2 = nullptr;
  ge_levelkit_stop(musicchannel);
  ge_levelkit_setstory(15);
}

// ---- The cloister ----

void ge_zerlan07espagne::cloistersetup() {
  currentpage = ge_levelkit_setup(kCloister);
  ge_levelkit_redraw();
  ge_levelkit_addmail(kMail);
  musicchannel = ge_levelkit_music("sounds/n07_sab01.snd");
  ge_levelkit_ambience(kCloisterambience, 10000, 15000);
}

void ge_zerlan07espagne::cloisterintro() {
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->setlock(1);
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n07_de01c.lmd");
  engine->present();
  if (ge_effect* effect = ge_effect::getinstance())
    effect->progressivetext("f0s74g1f", 20, 20, 15, "sounds/n00_sf07.snd", ge_game::getsoundvolume(), 1);
  ge_levelkit_waitclick();
  cursor->setlock(0);
  ge_levelkit_chain(kWelcome[0], kWelcome[1]);
}

void ge_zerlan07espagne::cloisterloop() {
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::currentpage, "n07_de01_zc01", kClick, nullptr, &level::onquestion},
      {&level::currentpage, "n07_de01_zc02", kClick, nullptr, &level::oncloseup},
      {&level::currentpage, "n07_de01_zc03", kClick, nullptr, &level::oncloseup},
      {&level::currentpage, "n07_de01_zc04", kClick, nullptr, &level::onmonk},
      {&level::currentpage, "n07_de01_zc05", kClick, nullptr, &level::ondoor},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
}

// The two-speaker question, asked until its second answer is chosen; then
// the door becomes the way on.
void ge_zerlan07espagne::onquestion() {
  ge_question::newquestion();
  while (!engine->isquit() && !questionpassed) {
    const int32_t answer =
        game->askquestion2("n07_de01b", "n00_fg_fe17b", "8luh50w5", "bj8ui4tt", "", "n00_fg_fe18b", "35naf502", "", "");
    if (answer < 0 || answer > 2) continue;
    ge_levelkit_say(kAnswered[answer]);
    if (answer == 1) questionpassed = 1;
  }
  ge_levelkit_enable(currentpage, {"n07_de01_zc05"});
  ge_levelkit_disable(currentpage, {"n07_de01_zc01"});
  ge_levelkit_exitnamed(currentpage, "porte_de01", 2, "n07_de01_zc05");
  // Lina has opened the grille: the arch shows it open from now on.
  if (questionpassed) {
    engine->loadpage(kGrillepage);
    ge_levelkit_redraw();
  }
}

// The carved capital seen close once, then one more remark.
void ge_zerlan07espagne::oncloseup() {
  if (closeupseen) {
    ge_levelkit_say(kCloseupagain[questionpassed ? 1 : 0]);
    ge_levelkit_disable(currentpage, {"n07_de01_zc02", "n07_de01_zc03"});
    return;
  }
  ge_cursor* cursor = ge_cursor::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  cursor->setlock(1);
  effect->slidealpha("bitmaps/n07_de01_vg001.lmd", 512, 384, 250, "sounds/n00_sf08a.snd", volume);
  ge_levelkit_waitclick();
  ge_levelkit_redraw();
  effect->slidealphashrink("bitmaps/n07_de01_vg001.lmd", 512, 384, 250, "sounds/n00_sf08b.snd", volume);
  ge_levelkit_say(kCloseup[questionpassed ? 1 : 0]);
  closeupseen = 1;
  ge_levelkit_zonecursor(currentpage, "n07_de01_zc02", "interaction");
  ge_levelkit_zonecursor(currentpage, "n07_de01_zc03", "interaction");
  cursor->setlock(0);
}

void ge_zerlan07espagne::onmonk() {
  if (!zone4talked) {
    ge_levelkit_say(kMonk[questionpassed ? 1 : 0]);
    zone4talked = 1;
  } else {
    ge_levelkit_say(kMonkagain[questionpassed ? 1 : 0]);
    ge_levelkit_disable(currentpage, {"n07_de01_zc04"});
  }
}

void ge_zerlan07espagne::ondoor() {
  if (!questionpassed) {
    ge_levelkit_say(kDoorshut);
    ge_levelkit_disable(currentpage, {"n07_de01_zc05"});
    return;
  }
  ge_levelkit_say(kDooropen);
  downtothecrypt();
  engine->exitloop();
}

void ge_zerlan07espagne::downtothecrypt() {
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->hide();
  ge_levelkit_closebar();
  ge_levelkit_cutscene(kDowntothecrypt);
  ge_levelkit_stop(musicchannel);
  ge_levelkit_cutscene(kStairs);
  if (ge_effect* effect = ge_effect::getinstance(); effect && !engine->isquit()) {
    engine->setscreen(1);
    effect->strandin("bitmaps/n07_vgs001.lmd", "bitmaps/n07_de02b.lmd");
    engine->setscreen(0);
    effect->strandin("bitmaps/n07_bg014a.lmd", "bitmaps/n07_de02a.lmd");
  }
  ge_levelkit_render("espagne01dialogue");
  cursor->show();
}

// ---- The crypt ----

void ge_zerlan07espagne::cryptsetup() {
  mainpage2 = ge_levelkit_setup(kCrypt);
  ge_levelkit_disable(mainpage2, {"n07_de02_zc01"});
  ge_levelkit_redraw();
  musicchannel = ge_levelkit_music("sounds/n07_sab02.snd");
  ge_levelkit_ambience(kCryptambience, 10000, 15000);
}

void ge_zerlan07espagne::cryptloop() {
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::mainpage2, "n07_de02_zc01", kClick, nullptr, &level::onguide},
      {&level::mainpage2, "n07_de02_zc02", kClick, nullptr, &level::onpicture},
      {&level::mainpage2, "n07_de02_zc03", kClick, nullptr, &level::onkeypad},
      {&level::mainpage2, "n07_de02_zc04", kClick, nullptr, &level::onaltar},
      {&level::mainpage2, "n07_de02_zc05", kClick, nullptr, &level::onniche},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
}

void ge_zerlan07espagne::onguide() {
  if (!picturerestored) return;
  if (!zone1talked) {
    ge_levelkit_say(kGuide);
    zone1talked = 1;
  } else {
    ge_levelkit_say(kGuideagain);
    ge_levelkit_disable(mainpage2, {"n07_de02_zc01"});
  }
}

// The faded picture: restored once (300 points), the three relics then
// laid where it shows, the keypad opened; left unfinished, it can be
// tried again.
void ge_zerlan07espagne::onpicture() {
  if (picturerestored) {
    ge_levelkit_say(kPictureagain);
    ge_levelkit_disable(mainpage2, {"n07_de02_zc02"});
    return;
  }
  ge_levelkit_say(kBeforepicture);
  const int32_t restored = game->playn07mg01();
  ge_levelkit_redraw();
  // Left unfinished: the painting waits for another go.
  if (!restored) return;
  picturerestored = 1;
  ge_levelkit_score(300);
  if (ge_inventory* bar = ge_inventory::peekinstance())
    for (int32_t relic : {4, 6, 8}) bar->removeitem(relic);
  afterthepicture();
  // The picture stays clean on the wall, the relics in the reliquary,
  // from now on: the crypt is drawn again with them, never with the soot
  // its story has just cleaned.
  engine->loadpage(kPicturepage);
  engine->loadpage(kReliquarypage);
  ge_levelkit_redraw();
  ge_levelkit_say(kAfterpicture[0]);
  ge_levelkit_say(kAfterpicture[1]);
  // The panel is open: the keypad shows in the wall from now on.
  engine->loadpage(kKeypadpage);
  ge_levelkit_redraw();
  ge_levelkit_enable(mainpage2, {"n07_de02_zc03"});
  ge_levelkit_zonecursor(mainpage2, "n07_de02_zc03", "take");
  ge_levelkit_enable(mainpage2, {"n07_de02_zc01"});
}

void ge_zerlan07espagne::afterthepicture() {
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->hide();
  ge_levelkit_closebar();
  ge_levelkit_cutscene(kRelics);
  cursor->show();
}

// The keypad: tried again and again; scored by the tries that failed in
// this play of the level, wrong codes and keypads left unsolved alike.
void ge_zerlan07espagne::onkeypad() {
  if (!picturerestored) {
    ge_levelkit_say(kKeypadshut);
    ge_levelkit_disable(mainpage2, {"n07_de02_zc03"});
    return;
  }
  const int32_t solved = ge_minigame_n01_mg01_play();
  ge_levelkit_redraw();
  if (!solved) {
    ++ge_minigame_n01_mg01_failures;
    if (!keypadhinted) {
      keypadhinted = 1;
      ge_levelkit_say(kKeypadhint);
    }
    return;
  }
  const int32_t failed = ge_levelkit_failedsince(ge_minigame_n01_mg01_failures, keypadfailuresatstart);
  ge_levelkit_score(ge_levelkit_attemptpoints(failed, 2));
  ge_minigame_n01_mg01_failures = 0;
  // The keypad opens on the small chest behind it.
  engine->unloadpage(kKeypadpage);
  engine->loadpage(kCrestpage);
  ge_levelkit_redraw();
  ge_levelkit_say(kKeypadsolved[0]);
  ge_levelkit_say(kKeypadsolved[1]);
  closing();
  engine->exitloop();
}

void ge_zerlan07espagne::onaltar() {
  ge_levelkit_say(kAltar[picturerestored ? 1 : 0]);
  ge_levelkit_disable(mainpage2, {"n07_de02_zc04"});
}

void ge_zerlan07espagne::onniche() {
  ge_levelkit_say(kNiche[picturerestored ? 1 : 0]);
  ge_levelkit_disable(mainpage2, {"n07_de02_zc05"});
}

// The phone rings at once; the call is run at the crypt's modal level.
void ge_zerlan07espagne::closing() {
  ge_levelkit_closebar();
  ge_cursor* cursor = ge_cursor::getinstance();
  const int32_t locked = cursor->getlock();
  cursor->setlock(1);
  ge_levelkit_ring(300);
  if (ge_cellular* phone = ge_cellular::getinstance()) {
    engine->addmodule(phone);
    phone->init(1);
    for (const ge_levelkit_callline& l : kCall)
      phone->addline(l.key, l.portrait, l.captions[0], l.captions[1], l.captions[2], l.badge);
    engine->run();
    engine->removemodule("ge_cellular");
    ge_cellular::deleteinstance();
  }
  cursor->setlock(locked);
  cursor->hide();
  ge_levelkit_cutscene(kFarewell);
  ge_levelkit_render("espagne02dialogue");
  cursor->show();
}

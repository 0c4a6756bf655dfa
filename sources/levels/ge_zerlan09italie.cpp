#include "ge_zerlan09italie.hpp"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigame_n09_mg01.hpp"
#include "ge_page.hpp"
#include "ge_question.hpp"

namespace {

constexpr const char* kSquare = "pages/italie01.pge";
constexpr const char* kSquareback = "pages/italie01background.pge";
constexpr const char* kMaskspage = "pages/italie01masques.pge";
constexpr const char* kMaskpictures[10] = {
    "pages/italie01masque1.pge", "pages/italie01masque2.pge", "pages/italie01masque3.pge",
    "pages/italie01masque4.pge", "pages/italie01masque5.pge", "pages/italie01masque6.pge",
    "pages/italie01masque7.pge", "pages/italie01masque8.pge", "pages/italie01masque9.pge",
    "pages/italie01masque10.pge"};
// The item each mask gives; masks 2 and 4 are the right ones.
constexpr int32_t kMaskitems[10] = {14, 12, 15, 13, 16, 17, 18, 19, 20, 21};
constexpr const char* kBall = "pages/italie02.pge";
// The dancers resting by the wall until the dance begins.
constexpr const char* kResting = "pages/italie02repos.pge";
constexpr const char* kDancerpages[4] = {"pages/italie02danseurs1.pge", "pages/italie02danseurs2.pge",
                                         "pages/italie02danseurs3.pge", "pages/italie02danseurs4.pge"};
constexpr const char* kWrongdancer[3] = {"bitmaps/n09_de02_vg001.lmd", "bitmaps/n09_de02_vg002.lmd",
                                         "bitmaps/n09_de02_vg003.lmd"};
constexpr const char* kBallzones[3] = {"n09_de02_zc01", "n09_de02_zc02", "n09_de02_zc03"};

constexpr const char* kGrow = "sounds/n00_sf08a.snd";
constexpr const char* kShrink = "sounds/n00_sf08b.snd";
constexpr const char* kSlide = "sounds/n00_sf05.snd";
constexpr const char* kTyping = "sounds/n00_sf07.snd";

constexpr const char* kSquareambience[] = {"sounds/n09_sal01.snd", "sounds/n09_sal02.snd"};
constexpr const char* kBallambience[] = {"sounds/n09_sal03.snd", "sounds/n09_sal04.snd"};

constexpr ge_levelkit_scene kSquarescene = {"italie01dialogue", kSquare, {}};
constexpr ge_levelkit_scene kBallscene = {"italie02dialogue", kBall, {}};

// ---- Lines ----

constexpr const char* kD1 = "italie01dialogue";
constexpr const char* kD2 = "italie02dialogue";

constexpr ge_levelkit_line kArrival = {kD1, "o40195t9", "n00_pe03_dg_xp30", "n09_de01d"};
constexpr ge_levelkit_line kBasilica = {kD1, "b375q24r", "n00_pe03_dg_xp35", "n09_de01d"};
constexpr ge_levelkit_line kZone2 = {kD1, "8889i4yc", "n00_pe02_dg_xp29", "n09_de01f"};
constexpr ge_levelkit_line kZone3 = {kD1, "71e4i1dr", "n00_pe02_dg_xp48", "n09_de01g"};
constexpr ge_levelkit_line kHostgo = {kD1, "136975qe", "n09_pe10_dg_xp01", "n09_de01e"};
constexpr ge_levelkit_line kHostmasks = {kD1, "887067o5", "n09_pe10_dg_xp02", "n09_de01e"};
constexpr ge_levelkit_line kHostcouple = {kD1, "r48w7crh", "n09_pe10_dg_xp02", "n09_de01e"};
// Said over the couple the player has come up to.
constexpr ge_levelkit_line kCoupleapproach = {kD1, "uhm0zxx5", "n00_pe03_dg_xp34", "n09_de01h"};
constexpr ge_levelkit_line kCouplewelcome = {kD1, "l306bz2n", "n09_pe11_dg_xp01", "n09_de01c"};
// The couple's replies to a right answer, the last before the closing one.
constexpr ge_levelkit_line kCoupleright[3] = {{kD1, "2uk1j65k", "n09_pe11_dg_xp01", "n09_de01c"},
                                             {kD1, "2c4e22v0", "n09_pe11_dg_xp01", "n09_de01c"},
                                             {kD1, "108t21tk", "n09_pe11_dg_xp03", "n09_de01c"}};
// The series' questions: the right answer (first speaker), the wrong one.
constexpr const char* kCouplequestions[3][2] = {{"t1u1odk8", "t5ek67p3"}, {"xi75c05m", "8ufh7gyh"},
                                                {"au4fkaz9", "9ya518vk"}};
constexpr ge_levelkit_line kCouplewrong = {kD1, "499wc6xk", "n09_pe11_dg_xp02", "n09_de01c"};
// Said over the mask seller's stand seen close.
constexpr ge_levelkit_line kMasksbefore = {kD1, "y1348q8w", "n00_pe02_dg_xp27", "n09_de01i"};
constexpr ge_levelkit_line kMasksnow = {kD1, "3h148oy2", "n00_pe03_dg_xp33", "n09_de01i"};

// The ballroom's lines stand over the room as it is: its dancers resting
// by the wall before the dance, then the formation shown (1 to 4).
constexpr ge_levelkit_line kBallzone1[5] = {{kD2, "cdj3zm8e", "n00_pe03_dg_xp35", "n09_de02e"},
                                            {kD2, "cdj3zm8e", "n00_pe03_dg_xp35", "n09_de02f"},
                                            {kD2, "cdj3zm8e", "n00_pe03_dg_xp35", "n09_de02g"},
                                            {kD2, "cdj3zm8e", "n00_pe03_dg_xp35", "n09_de02h"},
                                            {kD2, "cdj3zm8e", "n00_pe03_dg_xp35", "n09_de02i"}};
// The painting seen closer, below the line's box.
constexpr ge_levelkit_line kBallzone2 = {kD2, "4c6rpq18", "n00_pe02_dg_xp02", "n09_de02k"};
// The buffet seen closer, below the line's box.
constexpr ge_levelkit_line kBallzone4 = {kD2, "5ag287f2", "n00_pe03_dg_xp09", "n09_de02j"};
constexpr ge_levelkit_line kGuestdone = {kD2, "9prw5vyt", "n09_pe11_dg_xp05", "n09_de02d"};
constexpr ge_levelkit_line kGuestfirst = {kD2, "xkvpq044", "n09_pe11_dg_xp01", "n09_de02d"};
constexpr ge_levelkit_line kHostessfirst = {kD2, "ofg0m0ec", "n09_pe12_dg_xp01", "n09_de02d"};
constexpr ge_levelkit_line kGuestwrong = {kD2, "abixt8su", "n09_pe11_dg_xp05", "n09_de02d"};
constexpr ge_levelkit_line kHostessnext = {kD2, "g410yn9t", "n09_pe12_dg_xp01", "n09_de02d"};
constexpr ge_levelkit_line kHostessopens = {kD2, "2qm077zu", "n09_pe12_dg_xp01", "n09_de02d"};
constexpr ge_levelkit_line kDancersclosed[2] = {{kD2, "c4y8c93v", "n00_pe02_dg_xp22", "n09_de02e"},
                                                {kD2, "5q1l3om3", "n00_pe03_dg_xp02", "n09_de02e"}};
// Over the formation the wrong dancer was picked in (1 to 4).
constexpr ge_levelkit_line kWrongdancerline[4] = {{kD2, "9wsg44hp", "n00_pe03_dg_xp03", "n09_de02f"},
                                                  {kD2, "9wsg44hp", "n00_pe03_dg_xp03", "n09_de02g"},
                                                  {kD2, "9wsg44hp", "n00_pe03_dg_xp03", "n09_de02h"},
                                                  {kD2, "9wsg44hp", "n00_pe03_dg_xp03", "n09_de02i"}};

// ---- Mails ----

constexpr ge_levelkit_mail kSquaremails[3] = {
    {"bitmaps/n00_pe05_vc_xp01.lmd", {"48o3ng3f", "hn7m9530", "8u8l93bj", "h89928k1", "0p6g6ukt"}},
    {"bitmaps/n00_pe04_vc_xp01.lmd", {"f5mu3c2l", "0a72lpdq", "gsv19202", "066nicpz", "zbw8r7j5"}},
    {"bitmaps/n04_pe11_vc_xp01.lmd", {"dw8e0w38", "38v66w6n", "k2a16c7t", "w8f2m45i", "h8v14g3h"}},
};
constexpr ge_levelkit_mail kHintmail = {"bitmaps/n00_fp_vc01_fe03.lmd",
                                        {"yxw7c7pn", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "4o1m14g3"}};
constexpr ge_levelkit_mail kBallmail = {"bitmaps/n00_fp_vc01_fe03.lmd",
                                        {"6s88k37m", "o40hz53e", "ip8qyjb6", "kp9w9p8b", "w4jv1p8k"}};

// ---- Story pictures ----

constexpr const char* kBg001b = "bitmaps/n09_bg001b.lmd";
constexpr const char* kBg002b = "bitmaps/n09_bg002b.lmd";
constexpr const char* kBg005b = "bitmaps/n09_bg005b.lmd";
// Out by the canal: the dancer holding out her locket, then the locket
// open on its note; or the locket dropped on the steps, then open and
// empty.
constexpr const char* kBg006b = "bitmaps/n09_bg006b.lmd";
constexpr const char* kBg006c = "bitmaps/n09_bg006c.lmd";
constexpr const char* kBg007b = "bitmaps/n09_bg007b.lmd";
constexpr const char* kBg007c = "bitmaps/n09_bg007c.lmd";
constexpr const char* kVgs002 = "bitmaps/n09_vgs002.lmd";

constexpr ge_levelkit_step picture(const char* file) { return ge_levelkit_view(1, file); }

void cut(std::initializer_list<ge_levelkit_step> steps) {
  ge_levelkit_cutscene(steps.begin(), static_cast<int32_t>(steps.size()));
}

// A picture with its caption typed under it, then a click.
void told(const char* file, const char* key) {
  cut({picture(file), ge_levelkit_present(), ge_levelkit_lowcaption(key), ge_levelkit_click()});
}

// The scene's dialogue page drawn again into screen 0 after a story.
void backtoscene(const char* dialogue) { ge_levelkit_render(dialogue); }

// The locket's zoom: in from a small box on the picture under it, out
// back into it.
void zoomportrait(const char* file, const char* under) {
  ge_gameengine* engine = ge_levelkit_engine();
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  if (!engine->isquit()) effect->zoomin(file, 440, 295, 110, 100, 50, 50, 250, kGrow, volume, 0);
  cut({ge_levelkit_click(), picture(under), ge_levelkit_present()});
  if (!engine->isquit()) effect->zoomout(file, 110, 100, 440, 295, 50, 50, 250, kShrink, volume, 0);
}

// A close-up growing out of the square and shrinking back into it.
void closeup(ge_page* restore, const char* picture, const char* zoompage) {
  ge_gameengine* engine = ge_levelkit_engine();
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  effect->slidealpha(picture, 512, 384, 250, kGrow, volume);
  effect->showzoompage(restore, kSquareback, zoompage, nullptr, 0);
  engine->displaymodules();
  effect->slidealphashrink(picture, 512, 384, 250, kShrink, volume);
}

// The numbered zones: mask n of the masks' page (1..10), dancer n of a
// formation (1..4).
std::string maskzone(int32_t n) {
  char name[16];
  std::snprintf(name, sizeof name, "masque%02d", n);
  return name;
}
std::string dancerzone(int32_t n) {
  char name[16];
  std::snprintf(name, sizeof name, "danseur%d", n);
  return name;
}

using level = ge_zerlan09italie;
constexpr auto kClick = GE_LEVELKIT_CLICK;

}  // namespace

ge_zerlan09italie::ge_zerlan09italie() {
  ge_game_callscene = 8;
  phonecalldone = 0;
  game = ge_game::getinstance();
  engine = ge_gameengine::getinstance();
  engine->resetexit();
  musicchannel = couplesolved = maskschosen = coupledone = coupleintro = wrongmasks = hintmailsent = 0;
  dancerstate = dancersopen = zone3intro = puzzleresult = zone1used = zone2used = zone3used = 0;

  squaresetup();
  squareintro();
  squareloop();
  squareteardown();
  if (engine->isquit()) return;

  ballsetup();
  ballloop();
  ballteardown();
  ge_levelkit_setstory(19);
}

// ---- The square ----

void ge_zerlan09italie::squaresetup() {
  italie01page = ge_levelkit_setup(kSquarescene);
  for (const ge_levelkit_mail& mail : kSquaremails) ge_levelkit_addmail(mail);
  musicchannel = ge_levelkit_music("sounds/n09_sab01.snd");
  ge_levelkit_ambience(kSquareambience, 10000, 15000);
  ge_levelkit_redraw();
}

void ge_zerlan09italie::squareintro() {
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->setlock(1);
  engine->setscreen(1);
  engine->viewpicture("bitmaps/n09_de01d.lmd");
  engine->present();
  ge_effect::getinstance()->progressivetext("nf97e1q0", 20, 20, 15, kTyping, ge_game::getsoundvolume(), 1);
  ge_levelkit_waitclick();
  cursor->setlock(0);
  ge_levelkit_say(kArrival);
}

void ge_zerlan09italie::squareloop() {
  static constexpr ge_levelkit_zone<level> kZones[] = {
      {&level::italie01page, "n09_de01_zc01", kClick, nullptr, &level::onbasilica},
      {&level::italie01page, "n09_de01_zc02", kClick, nullptr, &level::onzone2},
      {&level::italie01page, "n09_de01_zc03", kClick, nullptr, &level::onzone3},
      {&level::italie01page, "n09_de01_zc04", kClick, nullptr, &level::oncouple},
      {&level::italie01page, "n09_de01_zc05", kClick, nullptr, &level::onmasks},
      {&level::italie01page, "n09_de01_zc06", kClick, nullptr, &level::onhost},
  };
  ge_levelkit_loop([this] { ge_levelkit_chained(this, kZones); });
}

void ge_zerlan09italie::squareteardown() {
  ge_levelkit_teardown(kSquarescene);
  italie01page = nullptr;
  ge_levelkit_stop(musicchannel);
}

void ge_zerlan09italie::onbasilica() {
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->setlock(1);
  closeup(italie01page, "bitmaps/n09_de01_vg001.lmd", "pages/italie01basiliquezoom.pge");
  ge_levelkit_say(kBasilica);
  cursor->setlock(0);
}

void ge_zerlan09italie::onzone2() {
  ge_levelkit_say(kZone2);
  ge_levelkit_disable(italie01page, {"n09_de01_zc02"});
}

void ge_zerlan09italie::onzone3() {
  ge_levelkit_say(kZone3);
  ge_levelkit_disable(italie01page, {"n09_de01_zc03"});
}

// The couple: their welcome once, then the series of three questions
// until it is passed, then only their close-up.
void ge_zerlan09italie::oncouple() {
  int32_t notpassed = 1;
  if (!coupleintro) {
    ge_levelkit_say(kCoupleapproach);
    ge_question::newquestion();
    game->askquestion2("n09_de01b", "n00_fg_fe17a", "977r7lo3", "mfa2no08", "", "n00_fg_fe18a", "c61l2ecu", "", "");
    ge_levelkit_say(kCouplewelcome);
    coupleintro = 1;
  }
  if (couplesolved) {
    ge_cursor* cursor = ge_cursor::getinstance();
    cursor->setlock(1);
    closeup(italie01page, "bitmaps/n09_de01_vg003.lmd", "pages/italie01couplezoom.pge");
    cursor->setlock(0);
    return;
  }
  int32_t step = 0;
  for (; step < 3; ++step) {
    if (game->askquestion2("n09_de01b", "n00_fg_fe17a", kCouplequestions[step][0], "", "", "n00_fg_fe18a",
                           kCouplequestions[step][1], "", "") != 0)
      break;
    ge_levelkit_say(kCoupleright[step]);
  }
  if (step == 3) {
    game->askquestion("n09_de01b", "n00_fg_fe17a", "zaim00h1", "", "");
    notpassed = 0;
    coupledone = couplesolved = 1;
    ge_levelkit_zonecursor(italie01page, "n09_de01_zc04", "zoom");
    ge_levelkit_enable(italie01page, {"n09_de01_zc05"});
    ge_levelkit_zonecursor(italie01page, "n09_de01_zc05", "zoom");
  }
  if (notpassed && !couplesolved) ge_levelkit_say(kCouplewrong);
}

void ge_zerlan09italie::zoomonmasks() {
  ge_effect::getinstance()->zoomin("bitmaps/n09_de01_vg002b.lmd", 120, 475, 32, 64, 50, 50, 250, kGrow,
                                   ge_game::getsoundvolume(), 0);
}

void ge_zerlan09italie::onmasks() {
  if (!coupledone) {
    ge_cursor* cursor = ge_cursor::getinstance();
    cursor->setlock(1);
    zoomonmasks();
    ge_effect::getinstance()->showzoompage(italie01page, kSquareback, "pages/italie01masqueszoom.pge", nullptr, 0);
    ge_levelkit_say(kMasksbefore);
    ge_levelkit_zonecursor(italie01page, "n09_de01_zc05", "zoom");
    cursor->setlock(0);
    return;
  }
  ge_levelkit_say(kMasksnow);
  zoomonmasks();
  maskchoice();
  maskschosen = 1;
  if (wrongmasks != 0 && !hintmailsent) {
    ge_levelkit_addmail(kHintmail);
    hintmailsent = 1;
  }
}

// Two masks out of ten, in a loop of their own; every choice starts with
// none of them in the bar.
void ge_zerlan09italie::maskchoice() {
  wrongmasks = 0;
  int32_t taken = 0;
  if (ge_inventory* bar = ge_inventory::peekinstance())
    for (int32_t item : {14, 15, 16, 17, 18, 19, 20, 21, 12, 13}) bar->removeitem(item);

  engine->pushlevel();
  engine->loadpage(kSquareback);
  ge_page* masks = engine->loadpage(kMaskspage);
  for (const char* file : kMaskpictures) engine->loadpage(file);
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->setpage(masks);
  ge_levelkit_loop([&] {
    for (int32_t n = 0; n < 10; ++n)
      if (ge_levelkit_holds(masks, maskzone(n + 1).c_str(), kClick)) {
        engine->unloadpage(kMaskpictures[n]);
        if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(kMaskitems[n]);
        ++taken;
        if (n != 1 && n != 3) ++wrongmasks;
        ge_levelkit_disable(masks, {maskzone(n + 1).c_str()});
        if (taken > 1) engine->exitloop();
        return;
      }
    if (ge_levelkit_holds(masks, "quit1", kClick)) {
      ++wrongmasks;
      engine->exitloop();
    }
  });
  engine->resetexit();
  cursor->setpage(italie01page);
  for (int32_t n = 9; n >= 0; --n) engine->unloadpage(kMaskpictures[n]);
  engine->unloadpage(kMaskspage);
  engine->unloadpage(kSquareback);
  engine->poplevel();
}

void ge_zerlan09italie::onhost() {
  if (coupledone && maskschosen && wrongmasks == 0) {
    ge_levelkit_say(kHostgo);
    engine->exitloop();
  } else {
    ge_levelkit_say(coupledone ? kHostmasks : kHostcouple);
  }
}

// ---- The ball ----

void ge_zerlan09italie::ballsetup() {
  // The dancers rest by the wall (a page of their own over the ballroom,
  // taken away when the dance begins and their row on the floor comes).
  italie02page = ge_levelkit_setup(kBallscene);
  engine->loadpage(kResting);
  ge_levelkit_redraw();
  ge_cursor::getinstance()->setpage(italie02page);
  ge_levelkit_addmail(kBallmail);
  musicchannel = ge_levelkit_music("sounds/n09_sab02.snd");
  ge_levelkit_ambience(kBallambience, 10000, 15000);
}

void ge_zerlan09italie::ballloop() {
  ge_levelkit_loop([this] {
    [this] {
      // The guest's neighbours, on the ball's page and on the shown formation.
      for (int32_t which = 0; which < 2; ++which)
        for (int32_t p = -1; p < 4; ++p) {
          ge_page* page = p < 0 ? italie02page : dancerpage[p];
          if (ge_levelkit_holds(page, kBallzones[which], kClick)) return ballzone(which, page);
        }
      if (ge_levelkit_holds(italie02page, kBallzones[2], kClick)) return zone3conversation(nullptr);
      for (ge_page* page : dancerpage)
        if (ge_levelkit_holds(page, kBallzones[2], kClick)) return zone3conversation(page);
      if (ge_levelkit_holds(italie02page, "n09_de02_zc04", kClick)) {
        ge_levelkit_say(kBallzone4);
        ge_levelkit_disable(italie02page, {"n09_de02_zc04"});
        return;
      }
      if (ge_levelkit_holds(italie02page, "n09_de02_zc05", kClick)) return ondancers(0);
      for (ge_page* page : dancerpage)
        for (int32_t d = 0; d < 4; ++d)
          if (ge_levelkit_holds(page, dancerzone(d + 1).c_str(), kClick)) return ondancers(d + 1);
    }();
    if (phonecalldone == 1) engine->exitloop();
  });
}

void ge_zerlan09italie::ballteardown() {
  ge_cursor::getinstance()->setpage(nullptr);
  if (ge_inventory* bar = ge_inventory::peekinstance()) {
    bar->removeitem(12);
    bar->removeitem(13);
  }
  for (int32_t i = 0; i < 4; ++i) {
    engine->unloadpage(kDancerpages[i]);
    dancerpage[i] = nullptr;
  }
  engine->unloadpage(kResting);
  ge_levelkit_teardown(kBallscene);
  italie02page = nullptr;
  ge_levelkit_stop(musicchannel);
}

// The ball's page has a masked guest and the old painting in these spots;
// in the dance's row both are masked guests, who answer alike.
void ge_zerlan09italie::ballzone(int32_t which, ge_page* page) {
  const bool painting = which == 1 && page == italie02page;
  // Formation n (1 to 4) is shown while dancerstate is n + 1.
  ge_levelkit_say(painting ? kBallzone2 : kBallzone1[dancersopen ? dancerstate - 1 : 0]);
  ge_levelkit_disable(page, {kBallzones[which]});
  (which == 0 ? zone1used : zone2used) = 1;
}

void ge_zerlan09italie::applyused(ge_page* page) {
  const int32_t used[3] = {zone1used, zone2used, zone3used};
  for (int32_t i = 0; i < 3; ++i) {
    if (used[i])
      ge_levelkit_disable(page, {kBallzones[i]});
    else
      ge_levelkit_enable(page, {kBallzones[i]});
  }
}

// The guest of the third zone: once the dancers are open a last line;
// before, the hostess's two questions whose right answers open them.
void ge_zerlan09italie::zone3conversation(ge_page* dancer) {
  [this] {
    if (dancersopen) {
      ge_levelkit_say(kGuestdone);
      ge_levelkit_disable(italie02page, {kBallzones[2]});
      zone3used = 1;
      return;
    }
    if (!zone3intro) {
      ge_levelkit_say(kGuestfirst);
      ge_question::newquestion();
      game->askquestion("n09_de02b2", "n00_fg_fe17a", "quql6g9t", "", "");
      ge_levelkit_say(kHostessfirst);
      ge_levelkit_disable(italie02page, {"n09_de02_zc04"});
      zone3intro = 1;
    }
    if (game->askquestion("n09_de02b2", "n00_fg_fe17a", "gt41p5u0", "sy677yh5", "") != 0) {
      ge_levelkit_say(kGuestwrong);
      return;
    }
    ge_levelkit_say(kHostessnext);
    if (game->askquestion("n09_de02b2", "n00_fg_fe17a", "wx4939q2", "y647948h", "") != 0) {
      ge_levelkit_say(kGuestwrong);
      return;
    }
    opendancers();
  }();
  if (dancer) {
    ge_levelkit_disable(dancer, {kBallzones[2]});
    zone3used = 1;
  }
}

void ge_zerlan09italie::opendancers() {
  ge_levelkit_say(kHostessopens);
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->hide();
  ge_levelkit_closebar();
  told(kBg001b, "72692mdp");
  told(kBg001b, "xnauk38z");
  backtoscene(kD2);
  cursor->show();
  ge_levelkit_redraw();
  dancersopen = 1;
  ge_levelkit_disable(italie02page, {"n09_de02_zc05"});
  dancerstate = 2;
  ge_levelkit_disable(italie02page, {kBallzones[0], kBallzones[1], kBallzones[2]});
  engine->unloadpage(kResting);
  dancerpage[0] = engine->loadpage(kDancerpages[0]);
  applyused(dancerpage[0]);
  cursor->setpage(dancerpage[0]);
  ge_levelkit_redraw();
}

// clicked: 0 the closed dancers of the ball's page, 1..4 a dancer of the
// shown formation.
void ge_zerlan09italie::ondancers(int32_t clicked) {
  if (!dancersopen) {
    if (dancerstate == 0) {
      ge_levelkit_say(kDancersclosed[0]);
      ge_levelkit_say(kDancersclosed[1]);
      ge_levelkit_disable(italie02page, {"n09_de02_zc05"});
      dancerstate = 2;
    }
    return;
  }
  if (clicked < 1 || dancerstate < 2 || dancerstate > 5) return;
  if (clicked == 4) {
    const int32_t shown = dancerstate;
    dancerstate = 6;
    ending();
    // The cellar left by its way back: the dancers wait for another go.
    if (puzzleresult == 2) dancerstate = shown;
    return;
  }
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  const char* picture = kWrongdancer[clicked - 1];
  effect->slidealpha(picture, 512, 384, 250, kGrow, volume);
  ge_levelkit_waitclick();
  engine->displaymodules();
  effect->slidealphashrink(picture, 512, 384, 250, kShrink, volume);
  const int32_t shown = dancerstate - 2;
  ge_levelkit_say(kWrongdancerline[shown]);
  const int32_t next = (shown + 1) % 4;
  engine->unloadpage(kDancerpages[shown]);
  dancerpage[shown] = nullptr;
  dancerpage[next] = engine->loadpage(kDancerpages[next]);
  ge_cursor::getinstance()->setpage(dancerpage[next]);
  applyused(dancerpage[next]);
  dancerstate = next + 2;
}

// The right dancer: the story, the dark maze, the story of its end, the
// locket and the call; the maze left by its way back ends nothing (the
// scene goes on, the right dancer starts it again).
void ge_zerlan09italie::ending() {
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->hide();
  ge_levelkit_closebar();
  cut({
      picture(kBg002b),
      ge_levelkit_present(),
      ge_levelkit_wait(2000, 1),
      picture(kBg002b),
      ge_levelkit_flat(1, "bitmaps/n09_vg004.lmd", 160, 96),
      ge_levelkit_slide(kVgs002, 160, 1024, 160, 96, 250, kSlide, 0),
      ge_levelkit_lowcaption("54gtbch2"),
      ge_levelkit_click(),
      picture(kBg002b),
      ge_levelkit_slide(kVgs002, 160, 96, 1024, 96, 250, kSlide, 0),
  });
  told("bitmaps/n09_bg003b.lmd", "b8kv8v38");
  backtoscene(kD2);
  cursor->show();
  ge_levelkit_redraw();
  puzzleresult = ge_minigame_n09_mg01_play();
  ge_levelkit_redraw();
  if (puzzleresult == 2) return;

  cursor->hide();
  ge_levelkit_closebar();
  if (puzzleresult == 1) {
    ge_levelkit_sound("sounds/n03_sal03.snd");
    told("bitmaps/n09_bg004b.lmd", "099fh6b0");
    told(kBg005b, "23au8lxp");
    cut({picture(kBg006b), ge_levelkit_present(), ge_levelkit_lowcaption("2cy5j22z"), ge_levelkit_wait(1000, 1)});
    zoomportrait("bitmaps/n09_vgs003.lmd", kBg006b);
    told(kBg007b, "736bds6e");
  } else {
    // Lost: the dancer seen already running off (n09_bg005c).
    told("bitmaps/n09_bg005c.lmd", "rtj1ma7c");
    cut({picture(kBg006c), ge_levelkit_present(), ge_levelkit_lowcaption("x53r3d6b"), ge_levelkit_wait(1000, 1)});
    zoomportrait("bitmaps/n09_vgs004.lmd", kBg006c);
    told(kBg007c, "6375n5t8");
  }
  backtoscene(kD2);
  cursor->show();
  ge_levelkit_redraw();
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->additem(22);
  ge_game_callscene = 4;
  game->playphonescene();
}

// ge_game: the dialogue lines, the phone scenes and the wait for a click
// (see ge_game.hpp).
//
// A dialogue line shows a character's portrait over a background picture,
// types the line out and waits for a click; the dialogue mode says whether
// the portrait slides in before and out after. A phone scene fills the video
// phone with the conversation of the pending scene number from one table and
// runs it; the scenes some levels wait for leave their taken flag set.
#include <iterator>

#include "ge_cellular.hpp"
#include "ge_clickhint.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_frontend.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_mouse.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"

// Plays one dialogue line or one phone conversation on a pushed engine level, with the cursor
// locked and the inventory module off, then puts the cursor lock back and pops the level.
// playphonescene reads the pending ge_game_callscene, passes that scene's rows to the phone, runs
// it and returns the phone's static result. playdialogue draws on screen 0 and calls waitforclick
// between the typed text and the slide out. This counter picks the next stock reply when no scene
// is pending, so it must outlive each call.
int32_t ge_game_callidlecount = 0;

namespace {

constexpr char kInventory[] = "inventory";
constexpr char kSlide[] = "sounds/n00_sf05.snd";
constexpr char kTyping[] = "sounds/n00_sf07.snd";
constexpr int32_t kSlidems = 300;
constexpr int32_t kSlideoption = 6;

// ---- The phone scenes: one table ----

// The speakers' caption keys.
struct speaker {
  const char* caption[3];
};
constexpr speaker kS1{{"e897y53a", "b0an3kys", "94p01a5p"}};
constexpr speaker kS2{{"0a72lpdq", "gsv19202", "066nicpz"}};
constexpr speaker kS3{{"616m451c", "doz7a280", "h89928k1"}};
constexpr speaker kS4{{"hn7m9530", "8u8l93bj", "h89928k1"}};
constexpr speaker kS5{{"38v66w6n", "k2a16c7t", "w8f2m45i"}};
constexpr speaker kS6{{"z1856j44", "w85i9pp5", "8dypz0j0"}};
constexpr speaker kS7{{"bj62p4c8", "8y8g3l0e", "sc36u1v2"}};

struct phoneline {
  // addscene selects rows by this number; in kReplies it is not read, so those rows simply carry
  // 0.
  int32_t scene;
  const char* text;
  const char* portrait;  // "" for none
  const speaker* who;
  int32_t badge;
};

// Row order is speaking order: addscene walks the table from the top and adds each match, so a new
// line belongs at its place among its scene's rows.
constexpr phoneline kLines[] = {
    {2, "h14126ev", "bitmaps/n00_pe02_vc_xp04.lmd", &kS1, 4},
    {2, "02a51vif", "bitmaps/n04_pe11_vc_xp01.lmd", &kS5, 9},
    {2, "ty4qjc8t", "bitmaps/n00_pe02_vc_xp04.lmd", &kS1, 4},
    {2, "8c42p40p", "bitmaps/n04_pe11_vc_xp02.lmd", &kS5, 9},
    {2, "377i32jc", "bitmaps/n00_pe02_vc_xp05.lmd", &kS1, 4},
    {3, "2e4h0ed8", "bitmaps/n00_pe02_vc_xp11.lmd", &kS1, 2},
    {3, "r2lnrqm8", "bitmaps/n00_pe04_vc_xp05.lmd", &kS2, 0},
    {3, "z6541g46", "bitmaps/n00_pe03_vc_xp03.lmd", &kS3, 5},
    {3, "mc59p6i9", "bitmaps/n00_pe04_vc_xp04.lmd", &kS2, 0},
    {3, "4u4t5t97", "bitmaps/n00_pe02_vc_xp10.lmd", &kS1, 2},
    {3, "31nx5o6t", "bitmaps/n00_pe04_vc_xp01.lmd", &kS2, 0},
    {3, "k3u71722", "bitmaps/n00_pe03_vc_xp04.lmd", &kS3, 5},
    {3, "02z39477", "bitmaps/n00_pe05_vc_xp01.lmd", &kS4, 8},
    {3, "da07d9i9", "bitmaps/n00_pe05_vc_xp01.lmd", &kS4, 8},
    {3, "6984370m", "bitmaps/n00_pe02_vc_xp12.lmd", &kS1, 2},
    {4, "w6do5y58", "bitmaps/n00_pe02_vc_xp15.lmd", &kS1, 3},
    {4, "tv4h75lv", "bitmaps/n00_pe04_vc_xp05.lmd", &kS2, 0},
    {4, "65ps72e4", "bitmaps/n00_pe03_vc_xp05.lmd", &kS3, 6},
    {4, "1s95841o", "bitmaps/n00_pe04_vc_xp04.lmd", &kS2, 0},
    {4, "g6w5f62a", "bitmaps/n00_pe02_vc_xp13.lmd", &kS1, 3},
    {4, "m4k0uh95", "bitmaps/n00_pe04_vc_xp01.lmd", &kS2, 0},
    {4, "hk7855oj", "bitmaps/n00_pe02_vc_xp14.lmd", &kS1, 3},
    {4, "72g0b578", "bitmaps/n00_pe05_vc_xp01.lmd", &kS4, 8},
    {4, "4325w0a5", "bitmaps/n00_pe05_vc_xp01.lmd", &kS4, 8},
    {5, "aw826vnt", "bitmaps/n00_pe02_vc_xp16.lmd", &kS1, 3},
    {5, "xfr2jep4", "bitmaps/n00_pe04_vc_xp01.lmd", &kS2, 0},
    {5, "zdlh975g", "bitmaps/n00_pe03_vc_xp05.lmd", &kS3, 6},
    {5, "35792afp", "bitmaps/n00_pe04_vc_xp04.lmd", &kS2, 0},
    {5, "j6os1213", "bitmaps/n00_pe02_vc_xp17.lmd", &kS1, 3},
    {5, "02b8ei60", "bitmaps/n00_pe04_vc_xp04.lmd", &kS2, 0},
    {5, "103938xx", "bitmaps/n00_pe05_vc_xp01.lmd", &kS4, 8},
    {6, "l1oagxd2", "bitmaps/n00_pe02_vc_xp01.lmd", &kS1, 2},
    {6, "5ii8zh2o", "bitmaps/n00_pe04_vc_xp01.lmd", &kS2, 0},
    {6, "sg2k1a1a", "bitmaps/n00_pe02_vc_xp02.lmd", &kS1, 2},
    {6, "427wz8u0", "bitmaps/n00_pe04_vc_xp01.lmd", &kS2, 0},
    {6, "1l5e1g16", "bitmaps/n00_pe02_vc_xp03.lmd", &kS1, 2},
    {6, "zfg0a3n9", "bitmaps/n00_pe02_vc_xp03.lmd", &kS1, 2},
    {6, "mvr2lh38", "bitmaps/n00_pe04_vc_xp02.lmd", &kS2, 0},
    {7, "eu2wv7e8", "", &kS7, 11},
    {8, "i8qs5q94", "bitmaps/n00_pe04_vc_xp01.lmd", &kS2, 0},
    {9, "319zx6e2", "bitmaps/n00_pe04_vc_xp04.lmd", &kS2, 0},
    {10, "k6r7x8f0", "bitmaps/n00_pe05_vc_xp01.lmd", &kS4, 8},
    {11, "4j668r9d", "bitmaps/n00_pe05_vc_xp01.lmd", &kS4, 8},
    {12, "5g359wa8", "bitmaps/n00_pe01_vc_xp01.lmd", &kS6, 10},
    {12, "c2i56zt5", "bitmaps/n00_pe03_vc_xp05.lmd", &kS3, 6},
    {12, "0qa97j47", "bitmaps/n00_pe01_vc_xp01.lmd", &kS6, 10},
    {12, "d487ktqx", "bitmaps/n00_pe01_vc_xp01.lmd", &kS6, 10},
    {13, "46c47s5u", "bitmaps/n00_pe05_vc_xp01.lmd", &kS4, 8},
    {14, "z8bg1z9h", "bitmaps/n00_pe05_vc_xp01.lmd", &kS4, 8},
};

// The stock replies of a call with no scene pending, by the idle counter.
constexpr phoneline kReplies[] = {
    {0, "ry4lt927", "bitmaps/n00_pe04_vc_xp01.lmd", &kS2, 0},
    {0, "dos9z9o2", "bitmaps/n00_pe04_vc_xp01.lmd", &kS2, 0},
    {0, "te9dfe03", "bitmaps/n00_pe05_vc_xp01.lmd", &kS4, 8},
};

// The scenes some level waits for.
int32_t* takenflag(int32_t scene) {
  // Gives the flag's address so that the caller can write through it, and null for other scene
  // numbers.
  switch (scene) {
    case 2:
      return &ge_game_callscene2done;
    case 3:
      return &ge_game_callscene3done;
    case 4:
      return &ge_game_callscene4done;
    case 5:
      return &ge_game_callscene5done;
    default:
      return nullptr;
  }
}

// A picture at the drawing screen's top-left corner, all factors full.
void drawat(qx_bitmap* picture, int32_t mode) {
  // A picture that is null or holds no bitmap is skipped, so a dialogue goes on without it.
  if (picture && picture->getbitmap()) qx_screen_drawbitmap(0, 0, picture->getbitmap(), mode, 255, 255, 255, 255);
}

// The speaker pointer is followed without a test, so each row must name one; only the portrait may
// be left empty.
void addphoneline(ge_cellular* phone, const phoneline& l) {
  phone->addline(l.text, l.portrait, l.who->caption[0], l.who->caption[1], l.who->caption[2], l.badge);
}

// Adds the scene's lines to the phone; the number of lines added.
int32_t addscene(ge_cellular* phone, int32_t scene) {
  // A scene number with no rows gives 0, which makes playphonescene choose mode 0, as for a call
  // with no scene pending.
  int32_t added = 0;
  for (const phoneline& l : kLines)
    if (l.scene == scene) {
      addphoneline(phone, l);
      ++added;
    }
  return added;
}

}  // namespace

// For these scenes playphonescene raises ge_game_callcloseonly before the phone's init and lowers
// it once the phone is deleted.
bool ge_game_iscloseonlyscene(int32_t scene) { return scene == 10 || scene == 11 || scene == 13 || scene == 14; }

// ---- Phone scene ----

int32_t ge_game::playphonescene() {
  engine->pushlevel();
  ge_cursor* cursor = ge_cursor::getinstance();
  // The shown state and the lock are read before they are changed, so the end can restore what the
  // caller had: a cursor hidden on entry is hidden again.
  const int32_t wasshown = cursor->isshown();
  cursor->show();
  const int32_t locked = cursor->getlock();
  cursor->setlock(1);
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);

  // A copy is kept because ge_game_callscene may be cleared below while later tests still need the
  // number being played.
  const int32_t scene = ge_game_callscene;
  int32_t mode = 1;
  ge_cellular* phone = ge_cellular::getinstance();
  if (phone) {
    if (ge_game_iscloseonlyscene(scene)) ge_game_callcloseonly = 1;
    if (scene == 0) {
      constexpr int32_t kCount = static_cast<int32_t>(std::size(kReplies));
      // A counter outside the table falls back to reply 0. With three replies it runs 0, 1, 2 and
      // then (2 + 1) % 3 = 0; a stray 5 plays reply 0 and leaves 1.
      const int32_t reply = ge_game_callidlecount >= 0 && ge_game_callidlecount < kCount ? ge_game_callidlecount : 0;
      addphoneline(phone, kReplies[reply]);
      ge_game_callidlecount = (reply + 1) % kCount;
      mode = 0;
    } else if (addscene(phone, scene) == 0 || scene == 7 || scene == 8) {
      // addscene stands first in the test above so that scenes 7 and 8 still get their lines;
      // placed last, short-circuiting would skip it and leave their phone empty.
      mode = 0;
    }
    // Scene 2 is marked taken and cleared before the phone runs, so code reached during the run
    // already sees it done; scenes 3 to 5 are marked after the run.
    if (scene == 2) {
      ge_game_callscene2done = 1;
      ge_game_callscene = 0;
    }
    // Scene 8 has no taken flag and only stops being pending. This function does not clear scenes
    // 6, 7 and 9 to 14.
    if (scene == 8) ge_game_callscene = 0;
    phone->init(mode);
    engine->addmodule(phone);
    engine->run();
    ge_cellular::deleteinstance();
  }
  ge_game_callcloseonly = 0;
  // takenflag has a case for each number in this range, so the pointer followed here is not null;
  // widening the range needs new cases there first.
  if (scene >= 3 && scene <= 5) {
    *takenflag(scene) = 1;
    ge_game_callscene = 0;
  }
  if (mode == 0) {
    // The phone's end showed the item bar; a free call leaves it hidden.
    engine->exec_resetmoduleflagdisplay(kInventory);
    engine->exec_resetmoduleflagenabled(kInventory);
  } else {
    // Mode is still 1 after a scene with lines of its own, 7 and 8 excepted, and then the item bar
    // comes back.
    engine->exec_setmoduleflagdisplay(kInventory);
    engine->exec_setmoduleflagenabled(kInventory);
  }
  cursor->setlock(locked);
  if (!wasshown) cursor->hide();
  engine->poplevel();
  // The result is a static member, so it can be read after the phone object is deleted.
  return ge_cellular::result;
}

// ---- Dialogue line ----

void ge_game::playdialogue(const char* page, const char* key, const char* portrait, const char* background) {
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->closenow();
  ge_effect* effect = ge_effect::getinstance();
  engine->pushlevel();
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);
  ge_cursor* cursor = ge_cursor::getinstance();
  const int32_t locked = cursor->getlock();
  cursor->setlock(1);
  cursor->setdefault();

  char pagefile[512], portraitfile[512], backgroundfile[512];
  // A null name counts as empty, so a path is still built, such as "bitmaps/.lmd". No length is
  // passed to the copies: head, name, tail and terminator must fit in 512 characters.
  auto build = [](char* out, const char* head, const char* name, const char* tail) {
    qx_str_copy(out, head);
    qx_str_append(out, name ? name : "");
    qx_str_append(out, tail);
  };
  build(pagefile, "pages/", page, ".pge");
  build(portraitfile, "bitmaps/", portrait, ".lmd");
  build(backgroundfile, "bitmaps/", background, ".lmd");

  // Drawing and display both switch to screen 0 for the whole line and go back to screen 1
  // together at the end.
  engine->setscreen(0);
  engine->setdisplayscreen(0);
  qx_bitmap* face = ge_frontend_loadscaled(portraitfile);
  qx_bitmap* scene = ge_frontend_loadscaled(backgroundfile);
  drawat(scene, 0);
  const int32_t volume = getsoundvolume();
  // The slide runs from x 1024 to x 0, ending where drawat puts the portrait. Without an effect
  // object the portrait is drawn in place whatever the mode.
  if (effect && (dialoguemode == GE_DIALOGUE_SLIDEIN || dialoguemode == GE_DIALOGUE_BOTH)) {
    effect->slide(portraitfile, 1024, 0, 0, 0, kSlidems, kSlide, volume, kSlideoption);
  } else {
    drawat(face, 8);
  }
  if (effect)
    effect->textmonologue(key, 25, 200, 12, portraitfile, 0, 0, kTyping, volume);
  waitforclick(0);
  // A click that cuts the portrait's way out short was made on the scene it
  // uncovers: the scene takes it once the line is over.
  int32_t handx = -1, handy = -1;
  if (dialoguemode == GE_DIALOGUE_SLIDEOUT || dialoguemode == GE_DIALOGUE_BOTH) {
    // The background is drawn again to cover the portrait and the text before the portrait slides
    // from x 0 to 1024.
    drawat(scene, 0);
    if (effect) {
      effect->slide(portraitfile, 0, 0, 1024, 0, kSlidems, kSlide, volume, kSlideoption);
      // Without an ending click handx is set back to -1, the mark that there is nothing to pass
      // on.
      if (!effect->getendingclick(&handx, &handy)) handx = -1;
    }
    // The page runs on a level of its own, and only in the two modes that slide out.
    engine->pushlevel();
    engine->runpage(pagefile);
    engine->poplevel();
  }
  ge_frontend_free(&face);
  ge_frontend_free(&scene);
  engine->setdisplayscreen(1);
  engine->setscreen(1);
  // A mode holds for one line: a caller wanting another one must set it before each call.
  dialoguemode = GE_DIALOGUE_BOTH;
  cursor->setlock(locked);
  engine->exec_setmoduleflagdisplay(kInventory);
  engine->exec_setmoduleflagenabled(kInventory);
  engine->poplevel();
  // Passed on after the pop, so the click meets the caller's level and not the dialogue's.
  if (handx >= 0) engine->handclick(handx, handy);
}

// ---- Wait for a click ----

void ge_game::waitforclick(int32_t ms) {
  if (engine->isquit()) return;
  if (ms == 0) {
    // Until the player clicks: the screen says so.
    ge_clickhint_wait();
    qx_driver_readinput();
    return;
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  // The time test follows the frame, so even a negative ms presents one frame unless the engine is
  // quitting. If the timer gives 40 a pass, a wait of 100 ends on the third, at 120.
  int32_t elapsed = 0;
  for (;;) {
    if (engine->isquit()) return;
    if (mouse) mouse->update();
    engine->present();
    elapsed += qx_driver_gettimer();
    qx_mouse_resetpower();
    if ((mouse && mouse->getclick()) || engine->isquit() || elapsed >= ms) break;
  }
  qx_driver_readinput();
}

// The flow's phone scenes and dialogue lines on the generated data set,
// played by clicks through the real input path: every scene's lines, call
// mode, close-only flag, taken flags and the scene number after the call;
// the stock replies in turn; the item bar after each kind of call; and the
// three dialogue modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_subtitle.h"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "qx_mouse.h"
#include "qx_sys.h"
#include "qx_screen.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_pages.h"

namespace {

// What one call showed and left.
struct callseen {
  std::vector<std::string> keys;  // the text key of every line shown, in order
  int32_t mode = -1;
  int32_t closeonly = -1;         // the flag while the call ran
  int32_t sceneduring = -1;       // the scene number while the call ran
  int32_t portraits = 0;          // lines with a portrait
  int32_t result = -2;
};

class ge_game_calls_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    flow = ge_game::getinstance();
    bar.setname("inventory");
    engine()->addmodule(&bar);
    bar.setgroup(0x7FFFFFFF);
    callsreset();
  }
  void TearDown() override {
    ge_cellular::deleteinstance();
    ge_effect::deleteinstance();
    ge_game::deleteinstance();
    engine()->removemodule(&bar);
    callsreset();
    ge_test_frontfixture::TearDown();
  }
  static void callsreset() {
    ge_game_callscene = 0;
    ge_game_callcloseonly = 0;
    ge_game_callidlecount = 0;
    for (int32_t* f : {&ge_game_callscene2done, &ge_game_callscene3done, &ge_game_callscene4done,
                       &ge_game_callscene5done})
      *f = 0;
  }
  static std::string callkey(int32_t index) {
    ge_tsubtitle* entry = ge_subtitle_getentry(index);
    return entry ? entry->key : "(none)";
  }
  // Plays the pending scene: a player reads each line as it is shown and
  // clicks the next-line button, the close button on the last line, or the
  // back button when the phone has no line.
  callseen callplay() {
    callseen seen;
    ge_test_player player;
    auto waited = std::make_shared<int32_t>(0);
    for (int32_t i = 0; i < 16; ++i)
      player.add(
          "line", [waited] { return ge_cellular::peekinstance() && ++*waited > 3; },
          [&seen, &player, waited] {
            *waited = 0;
            ge_cellular* phone = ge_cellular::peekinstance();
            seen.mode = phone->getmode();
            seen.closeonly = ge_game_callcloseonly;
            seen.sceneduring = ge_game_callscene;
            if (phone->getcount() == 0) {
              player.clickbutton(phone->getbackbutton());
              return;
            }
            const ge_cellular::line& l = phone->getline(phone->getcurrent());
            seen.keys.push_back(callkey(l.text));
            seen.portraits += l.portrait != nullptr;
            player.clickbutton(phone->getcurrent() + 1 < phone->getcount() ? phone->getnextbutton()
                                                                             : phone->getclosebutton());
          });
    seen.result = flow->playphonescene();
    EXPECT_FALSE(player.stalled());
    EXPECT_EQ(ge_cellular::peekinstance(), nullptr);
    return seen;
  }
  ge_game* flow = nullptr;
  ge_gameenginemodule bar;
};

// The scenes as the flow's table gives them.
struct callscenerow {
  int32_t scene;
  std::vector<std::string> keys;
  int32_t mode, closeonly, sceneduring, sceneafter, takenflag, barshown, portraits;
};

const std::vector<callscenerow>& callscenes() {
  static const std::vector<callscenerow> rows = {
      {0, {"ry4lt927"}, 0, 0, 0, 0, 0, 0, 1},
      {1, {}, 0, 0, 1, 1, 0, 0, 0},
      {2, {"h14126ev", "02a51vif", "ty4qjc8t", "8c42p40p", "377i32jc"}, 1, 0, 0, 0, 2, 1, 5},
      {3,
       {"2e4h0ed8", "r2lnrqm8", "z6541g46", "mc59p6i9", "4u4t5t97", "31nx5o6t", "k3u71722", "02z39477", "da07d9i9",
        "6984370m"},
       1, 0, 3, 0, 3, 1, 10},
      {4,
       {"w6do5y58", "tv4h75lv", "65ps72e4", "1s95841o", "g6w5f62a", "m4k0uh95", "hk7855oj", "72g0b578", "4325w0a5"},
       1, 0, 4, 0, 4, 1, 9},
      {5, {"aw826vnt", "xfr2jep4", "zdlh975g", "35792afp", "j6os1213", "02b8ei60", "103938xx"}, 1, 0, 5, 0, 5, 1, 7},
      {6, {"l1oagxd2", "5ii8zh2o", "sg2k1a1a", "427wz8u0", "1l5e1g16", "zfg0a3n9", "mvr2lh38"}, 1, 0, 6, 6, 0, 1, 7},
      {7, {"eu2wv7e8"}, 0, 0, 7, 7, 0, 0, 0},
      {8, {"i8qs5q94"}, 0, 0, 0, 0, 0, 0, 1},
      {9, {"319zx6e2"}, 1, 0, 9, 9, 0, 1, 1},
      {10, {"k6r7x8f0"}, 1, 1, 10, 10, 0, 1, 1},
      {11, {"4j668r9d"}, 1, 1, 11, 11, 0, 1, 1},
      {12, {"5g359wa8", "c2i56zt5", "0qa97j47", "d487ktqx"}, 1, 0, 12, 12, 0, 1, 4},
      {13, {"46c47s5u"}, 1, 1, 13, 13, 0, 1, 1},
      {14, {"z8bg1z9h"}, 1, 1, 14, 14, 0, 1, 1},
      {15, {}, 0, 0, 15, 15, 0, 0, 0},
  };
  return rows;
}

TEST_F(ge_game_calls_f, every_scene_plays_its_lines_in_its_mode_and_leaves_its_flags) {
  for (const callscenerow& row : callscenes()) {
    SCOPED_TRACE("scene " + std::to_string(row.scene));
    callsreset();
    bar.setflags(GE_MODULE_ENABLED | GE_MODULE_DISPLAYED);
    ge_game_callscene = row.scene;
    const callseen seen = callplay();
    EXPECT_EQ(seen.keys, row.keys);
    EXPECT_EQ(seen.mode, row.mode);
    EXPECT_EQ(seen.closeonly, row.closeonly);
    EXPECT_EQ(seen.sceneduring, row.sceneduring);
    EXPECT_EQ(seen.portraits, row.portraits);
    EXPECT_EQ(ge_game_callscene, row.sceneafter);
    EXPECT_EQ(ge_game_callcloseonly, 0);
    int32_t* flags[] = {&ge_game_callscene2done, &ge_game_callscene3done, &ge_game_callscene4done,
                        &ge_game_callscene5done};
    for (int32_t s = 2; s <= 5; ++s) EXPECT_EQ(*flags[s - 2], s == row.takenflag ? 1 : 0) << s;
    // Closed: 1; a close-only message leaves -1; a phone without lines is
    // left with the back button: 0.
    EXPECT_EQ(seen.result, row.keys.empty() ? 0 : row.closeonly ? -1 : 1);
    EXPECT_EQ(bar.getflags(), row.barshown ? GE_MODULE_ENABLED | GE_MODULE_DISPLAYED : 0);
    EXPECT_EQ(engine()->getlevel(), 0);
  }
}

TEST_F(ge_game_calls_f, calls_with_no_scene_pending_give_the_three_replies_in_turn) {
  std::vector<std::string> replies;
  for (int32_t call = 0; call < 4; ++call) {
    callseen seen = callplay();
    ASSERT_EQ(seen.keys.size(), 1u);
    replies.push_back(seen.keys[0]);
  }
  EXPECT_EQ(replies, (std::vector<std::string>{"ry4lt927", "dos9z9o2", "te9dfe03", "ry4lt927"}));
  // A counter out of its range starts the turn again.
  ge_game_callidlecount = 7;
  EXPECT_EQ(callplay().keys, std::vector<std::string>{"ry4lt927"});
  EXPECT_EQ(ge_game_callidlecount, 1);
}

TEST_F(ge_game_calls_f, the_cursor_is_shown_during_a_call_and_as_it_was_after) {
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->hide();
  cursor->setlock(0);
  ge_game_callscene = 9;
  int32_t shownduring = -1;
  ge_test_player player;
  player.add("look", ge_test_player::listed("ge_cellular", 3), [&] {
    shownduring = cursor->isshown();
    player.clickbutton(ge_cellular::peekinstance()->getclosebutton());
  });
  EXPECT_EQ(flow->playphonescene(), 1);
  EXPECT_EQ(shownduring, 1);
  EXPECT_EQ(cursor->isshown(), 0);
  EXPECT_EQ(cursor->getlock(), 0);
}

// ---- Dialogue lines ----

constexpr const char* kDialoguepage = "ge_game_calls_dialogue";
constexpr const char* kDialogueportrait = "n00_pe02_vc_xp04";
constexpr const char* kDialoguebackground = "n00_bg013a";

class ge_game_dialogue_f : public ge_game_calls_f {
 protected:
  void SetUp() override {
    ge_game_calls_f::SetUp();
    // A page that leaves after its first frame.
    std::filesystem::create_directories("pages");
    std::vector<uint8_t> payload = qx_test_pagechunk("NAME", qx_test_pagetext(kDialoguepage));
    const std::vector<uint8_t> flag = qx_test_pagechunk("FLAG", qx_test_pageint(1));
    payload.insert(payload.end(), flag.begin(), flag.end());
    qx_test_writefile(std::string("pages/") + kDialoguepage + ".pge", qx_test_pagechunk("PAGE", payload));
  }
  void TearDown() override {
    std::filesystem::remove(std::string("pages/") + kDialoguepage + ".pge");
    ge_game_calls_f::TearDown();
  }
};

TEST_F(ge_game_dialogue_f, the_dialogue_mode_frames_the_portrait_and_runs_the_page_after_the_last_line) {
  struct row {
    int32_t mode;
    bool pageruns;
    bool portraitleft;  // the portrait still shown after the line
  };
  const uint16_t portrait = picturepixel("bitmaps/n00_pe02_vc_xp04.lmd", 100, 60);
  const uint16_t background = picturepixel("bitmaps/n00_bg013a.lmd", 100, 60);
  ASSERT_NE(portrait, background);
  const std::string pagefile = std::string("pages/") + kDialoguepage + ".pge";
  for (row r : {row{4, true, false}, row{3, false, true}, row{2, true, false}, row{0, false, true}}) {
    SCOPED_TRACE("mode " + std::to_string(r.mode));
    flow->setdialoguemode(r.mode);
    ge_test_player player(true);
    uint16_t atclick = 0, last = 0;
    // One click once the line has long been typed out: it ends the line.
    player.add("click", ge_test_player::after(400), [&] {
      atclick = shown(100, 60);
      player.click(500, 700);
    });
    // Then the last frame presented before the page runs (its frame leaves
    // before presenting).
    player.add("watch", [&] { return last = shown(100, 60), false; }, [] {});
    const std::vector<std::string> printed = qx_test_printed(
        [&] { flow->playdialogue(kDialoguepage, "h14126ev", kDialogueportrait, kDialoguebackground); });
    EXPECT_FALSE(engine()->isquit());
    EXPECT_EQ(atclick, portrait);
    EXPECT_EQ(last, r.portraitleft ? portrait : background);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), pagefile), r.pageruns ? 1 : 0);
    EXPECT_EQ(flow->getdialoguemode(), GE_DIALOGUE_BOTH);
    EXPECT_EQ(engine()->getlevel(), 0);
    EXPECT_EQ(engine()->getdisplayscreen(), 1);
    EXPECT_EQ(bar.getflags(), GE_MODULE_ENABLED | GE_MODULE_DISPLAYED);
  }
}

// A module of the scene under the lines: where the left button was first
// seen pressed in a frame of the manager.
class ge_game_calls_scene : public ge_gameenginemodule {
 public:
  ge_game_calls_scene() { setname("ge_game_calls_scene"); }
  void update() override {
    if (qx_mouse_getleftbutton() == 1 && pressx < 0) pressx = qx_mouse_getposx(), pressy = qx_mouse_getposy();
  }
  int32_t pressx = -1, pressy = -1;
};

TEST_F(ge_game_dialogue_f, a_click_while_the_portrait_leaves_goes_to_the_scene_unless_another_screen_comes_first) {
  struct row {
    const char* what;
    int32_t mode;
    bool clickout;                 // a click while the portrait slides out
    void (*between)(ge_gameengine* engine);  // after the line, before the scene's frame
    bool taken;
  } rows[] = {
      {"a click as the portrait leaves", GE_DIALOGUE_BOTH, true, nullptr, true},
      {"the last line of an exchange", GE_DIALOGUE_SLIDEOUT, true, nullptr, true},
      {"no click meanwhile", GE_DIALOGUE_BOTH, false, nullptr, false},
      {"another line first", GE_DIALOGUE_BOTH, true,
       [](ge_gameengine* e) {
         e->pushlevel();
         e->poplevel();
       },
       false},
      {"an effect first", GE_DIALOGUE_BOTH, true, [](ge_gameengine* e) { e->present(); }, false},
  };
  ge_game_calls_scene scene;
  engine()->addmodule(&scene);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scene.pressx = scene.pressy = -1;
    flow->setdialoguemode(r.mode);
    ge_test_player player(true);
    player.add("line", ge_test_player::after(400), [&] { player.click(500, 700); });
    // The third frame after: the portrait is on its way out (300 ms).
    if (r.clickout) player.add("scene", ge_test_player::after(2), [&] { player.click(300, 420); });
    flow->playdialogue(kDialoguepage, "h14126ev", kDialogueportrait, kDialoguebackground);
    EXPECT_EQ(player.left(), 0u);
    if (r.between) r.between(engine());
    engine()->frame();
    engine()->frame();
    EXPECT_EQ(scene.pressx, r.taken ? 300 : -1);
    EXPECT_EQ(scene.pressy, r.taken ? 420 : -1);
  }
  engine()->removemodule(&scene);
}

TEST_F(ge_game_dialogue_f, waiting_for_a_click_ends_at_the_click_or_at_the_time) {
  // 2000 ms of frames of 30 ms without a click: 67 frames; a click ends
  // the wait at once.
  qx_sys_forcetimer(30.0f);
  const int32_t before = presented();
  flow->waitforclick(2000);
  qx_sys_forcetimer(0.0f);
  EXPECT_EQ(presented() - before, 67);
  ge_test_player player;
  player.add("click", ge_test_player::after(5), [&] { player.click(10, 10); });
  const int32_t start = presented();
  flow->waitforclick(0);
  EXPECT_LE(presented() - start, 10);
}

}  // namespace

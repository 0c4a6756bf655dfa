// The module base and the module manager: list order, modal levels, the
// frame's passes, leave and quit, waits, the two drawing screens, pictures
// and the by-name commands, on the headless driver through the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ge_gameengine.hpp"
#include "ge_morvatinwrapper.hpp"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_lowdriver_headless.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_test_game.h"
#include "qx_test_video.h"
#include "qx_videostream.h"
#include "qx_winbox.h"

namespace {

// Every call of every recording module, in order: "<tag>.<operation>".
std::vector<std::string> calls;

// A module that records its calls and runs an optional action in them.
class recorder : public ge_gameenginemodule {
 public:
  explicit recorder(const char* tag, int32_t priority = 0) : tag(tag) {
    setname(tag);
    setpriority(priority);
  }
  void update() override { note("update", onupdate); }
  void display() override { note("display", ondisplay); }
  void postpresent() override { note("postpresent", nullptr); }
  void suspend() override { note("suspend", nullptr); }
  void resume() override { note("resume", nullptr); }

  std::string tag;
  void (*onupdate)(recorder*) = nullptr;
  void (*ondisplay)(recorder*) = nullptr;

 private:
  void note(const char* what, void (*action)(recorder*)) {
    calls.push_back(tag + "." + what);
    if (action) action(this);
  }
};

std::vector<std::string> only(const char* operation) {
  std::vector<std::string> out;
  for (const std::string& c : calls)
    if (c.substr(c.find('.') + 1) == operation) out.push_back(c.substr(0, c.find('.')));
  return out;
}

class ge_gameengine_f : public qx_test_game {
 protected:
  void SetUp() override {
    qx_test_game::SetUp();
    calls.clear();
  }
  void TearDown() override {
    for (recorder* r : owned) delete r;
    owned.clear();
    qx_test_game::TearDown();
  }
  recorder* add(const char* tag, int32_t priority = 0) {
    auto* r = new recorder(tag, priority);
    owned.push_back(r);
    engine()->addmodule(r);
    return r;
  }
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < engine()->getnbmodule(); ++i) out.push_back(engine()->getmodule(i)->getname());
    return out;
  }
  std::vector<recorder*> owned;
};

using names = std::vector<std::string>;

}  // namespace

TEST_F(ge_gameengine_f, module_defaults_and_flags) {
  recorder r("m");
  ge_gameenginemodule plain;
  EXPECT_STREQ(plain.getname(), "");
  EXPECT_EQ(plain.getflags(), 3);
  EXPECT_EQ(plain.getpriority(), 0);
  EXPECT_EQ(plain.getgroup(), 0);
  EXPECT_EQ(plain.getsuspendcount(), 0);
  EXPECT_EQ(plain.input(nullptr), 1);
  plain.resetflagenabled();
  EXPECT_EQ(plain.getflags(), 2);
  EXPECT_EQ(plain.getflagenabled(), 0);
  plain.resetflagdisplay();
  EXPECT_EQ(plain.getflagdisplay(), 0);
  plain.setflagdisplay();
  EXPECT_EQ(plain.getflags(), 2);
  plain.setflags(0xFF);
  EXPECT_EQ(plain.getflagenabled(), 1);
  std::string longname(600, 'x');
  plain.setname(longname.c_str());
  EXPECT_EQ(std::string(plain.getname()), longname.substr(0, 511));
}

// Priorities 5, 1, 5 added in that order: equals keep their order.
TEST_F(ge_gameengine_f, priority_order_of_the_list_and_the_passes) {
  add("first5", 5);
  add("one", 1);
  add("second5", 5);
  EXPECT_EQ(listed(), (names{"one", "first5", "second5"}));
  runframes(1);
  EXPECT_EQ(only("update"), (names{"second5", "first5", "one"}));
  EXPECT_EQ(only("display"), (names{"one", "first5", "second5"}));
  EXPECT_EQ(only("postpresent"), (names{"second5", "first5", "one"}));
  // setpriority does not sort; the next addmodule does.
  engine()->setmodulepriority("one", 9);
  EXPECT_EQ(listed(), (names{"one", "first5", "second5"}));
  add("zero", 0);
  EXPECT_EQ(listed(), (names{"zero", "first5", "second5", "one"}));
  struct {
    int32_t a, b, expected;
  } compare[] = {{2, 1, 1}, {1, 2, 0}, {3, 3, 0}, {-1, -2, 1}};
  for (auto& c : compare) {
    recorder a("a", c.a), b("b", c.b);
    EXPECT_EQ(ge_gameengine::comparepriority(&a, &b), c.expected) << c.a << " " << c.b;
  }
}

TEST_F(ge_gameengine_f, lookups_by_name_and_pointer) {
  recorder* a = add("Page", 1);
  recorder* b = add("page", 1);
  recorder* c = add("other", 0);
  EXPECT_EQ(engine()->findmodule("PAGE"), b) << "the namesake nearer the end";
  EXPECT_EQ(engine()->findmodule("none"), nullptr);
  EXPECT_EQ(engine()->findmoduleindex(c), 0);
  EXPECT_EQ(engine()->findmoduleindex(nullptr), -1);
  EXPECT_EQ(engine()->getmodule(3), nullptr);
  EXPECT_EQ(engine()->getmodule(-1), nullptr);
  c->resetflagdisplay();
  EXPECT_EQ(engine()->getmoduleflagdisplay("other"), 0);
  EXPECT_EQ(engine()->getmoduleflagenabled("other"), 1);
  EXPECT_EQ(engine()->getmoduleflagenabled("none"), 0);
  engine()->removemodule("pAgE");
  EXPECT_EQ(engine()->findmoduleindex(b), -1);
  EXPECT_EQ(engine()->findmoduleindex(a), 1);
  engine()->removemodule("none");
  engine()->removemodule(a);
  engine()->removemodule(a);
  EXPECT_EQ(listed(), (names{"other"}));
  engine()->addmodule(nullptr);
  EXPECT_EQ(engine()->getnbmodule(), 1);
}

TEST_F(ge_gameengine_f, by_name_commands_and_their_messages) {
  qx_winbox_consolinstall();
  recorder* m = add("target");
  engine()->exec_resetmoduleflagdisplay("TARGET");
  engine()->exec_resetmoduleflagenabled("target");
  EXPECT_EQ(m->getflags(), 0);
  engine()->exec_setmoduleflagdisplay("target");
  engine()->exec_setmoduleflagenabled("target");
  engine()->exec_setmodulegroup("target", 7);
  engine()->setmodulepriority("target", 4);
  EXPECT_EQ(m->getflags(), 3);
  EXPECT_EQ(m->getgroup(), 7);
  EXPECT_EQ(m->getpriority(), 4);
  const char* messages[] = {
      "ge_gameengine::exec_setmoduleflagdisplay() error: module not found:",
      "ge_gameengine::exec_resetmoduleflagdisplay() error: module not found:",
      "ge_gameengine::exec_setmoduleflagenabled() error: module not found:",
      "ge_gameengine::exec_resetmoduleflagenabled() error: module not found:",
      "ge_gameengine::setmodulepriority() error: module not found:",
      "ge_gameengine::exec_setmodulegroup() error: module not found:",
  };
  for (int32_t k = 0; k < 6; ++k) {
    switch (k) {
      case 0: engine()->exec_setmoduleflagdisplay("ghost"); break;
      case 1: engine()->exec_resetmoduleflagdisplay("ghost"); break;
      case 2: engine()->exec_setmoduleflagenabled("ghost"); break;
      case 3: engine()->exec_resetmoduleflagenabled("ghost"); break;
      case 4: engine()->setmodulepriority("ghost", 1); break;
      case 5: engine()->exec_setmodulegroup("ghost", 1); break;
    }
    char text[80];
    int32_t colour = 0;
    // The message fills 70-byte ring lines: the name is the newest line.
    qx_winbox_getconsolline(QX_WINBOX_CONSOLNBLINE - 1, text, &colour);
    EXPECT_STREQ(text, "ghost") << k;
    std::string message;
    for (int32_t line = QX_WINBOX_CONSOLNBLINE - 2; line >= 0 && message.size() < std::strlen(messages[k]); --line) {
      qx_winbox_getconsolline(line, text, &colour);
      message = text + message;
    }
    EXPECT_EQ(message, messages[k]);
  }
  EXPECT_EQ(m->getflags(), 3);
  qx_winbox_consoluninstall();
}

TEST_F(ge_gameengine_f, modal_levels_groups_and_suspend_counters) {
  recorder* base = add("base");
  engine()->pushlevel();
  EXPECT_EQ(base->getsuspendcount(), 1);
  EXPECT_EQ(engine()->islevelchanged(), 1);
  recorder* modal = add("modal");
  EXPECT_EQ(modal->getgroup(), 1);
  calls.clear();
  runframes(1);
  EXPECT_EQ(engine()->islevelchanged(), 0) << "cleared at the end of the frame";
  EXPECT_EQ(only("update"), (names{"modal"}));
  EXPECT_EQ(only("display"), (names{"modal"}));
  EXPECT_EQ(only("postpresent"), (names{"modal"}));
  // Two pushes and one pop: the counter goes 2 then 1, no resume yet.
  engine()->pushlevel();
  EXPECT_EQ(base->getsuspendcount(), 2);
  EXPECT_EQ(modal->getsuspendcount(), 1);
  calls.clear();
  engine()->poplevel();
  EXPECT_EQ(base->getsuspendcount(), 1);
  EXPECT_EQ(only("resume"), (names{"modal"}));
  engine()->poplevel();
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_EQ(base->getsuspendcount(), 0);
  // A module added at level 1 keeps taking part at level 0.
  calls.clear();
  runframes(1);
  EXPECT_EQ(only("update"), (names{"modal", "base"}));
  // A pop at level 0 stays at 0, resumes every module and marks the change.
  calls.clear();
  engine()->poplevel();
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_EQ(engine()->islevelchanged(), 1);
  EXPECT_EQ(only("resume"), (names{"modal", "base"}));
  EXPECT_EQ(base->getsuspendcount(), 0);
  EXPECT_EQ(only("suspend"), names{});
}

TEST_F(ge_gameengine_f, leave_bit_draws_reads_input_and_does_not_present) {
  recorder* m = add("leaver");
  m->onupdate = [](recorder*) { ge_gameengine::getinstance()->exitloop(); };
  int32_t before = presented();
  qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
  EXPECT_EQ(engine()->frame(), 1);
  EXPECT_EQ(presented(), before);
  EXPECT_EQ(qx_mouse_getleftbutton(), 1) << "the input was read";
  EXPECT_EQ(calls, (names{"leaver.update", "leaver.display", "leaver.postpresent"}));
  // run clears the bit on entry and on exit and stops after that frame.
  calls.clear();
  engine()->run();
  EXPECT_EQ(engine()->isexit(), 0);
  EXPECT_EQ(only("update").size(), 1u);
  m->onupdate = nullptr;
  engine()->exitloop();
  EXPECT_EQ(engine()->isexit(), 1);
  engine()->resetexit();
  EXPECT_EQ(engine()->isexit(), 0);
}

TEST_F(ge_gameengine_f, quit_makes_every_operation_return_at_once) {
  add("m");
  engine()->quit();
  EXPECT_EQ(engine()->isquit(), 1);
  EXPECT_EQ(engine()->isexit(), 1);
  int32_t before = presented();
  int64_t clock = qx_lowdriver_headless_getclock();
  engine()->present();
  engine()->displaymodules();
  engine()->postpresentmodules();
  EXPECT_EQ(engine()->wait(0, 0), 1);
  EXPECT_EQ(engine()->wait(1000, 1), 1);
  engine()->viewpicture("missing.tga");
  EXPECT_EQ(presented(), before);
  EXPECT_EQ(qx_lowdriver_headless_getclock(), clock) << "nothing waited for a frame";
  EXPECT_TRUE(calls.empty());
  // frame still runs its update pass and nothing else.
  EXPECT_EQ(engine()->frame(), 1);
  EXPECT_EQ(calls, (names{"m.update"}));
  calls.clear();
  engine()->run();
  EXPECT_EQ(calls, (names{"m.update"})) << "run returns after one frame";
  EXPECT_EQ(presented(), before);
  engine()->resetquit();
  EXPECT_EQ(engine()->isquit(), 0);
  runframes(1);
  EXPECT_EQ(presented(), before + 1);
}

TEST_F(ge_gameengine_f, modules_removing_themselves_during_the_passes) {
  recorder* low = add("low", 1);
  recorder* quitter = add("quitter", 2);
  add("high", 3);
  quitter->onupdate = [](recorder* self) { ge_gameengine::getinstance()->removemodule(self); };
  runframes(1);
  EXPECT_EQ(only("update"), (names{"high", "quitter", "low"}));
  EXPECT_EQ(only("display"), (names{"low", "high"}));
  EXPECT_EQ(listed(), (names{"low", "high"}));
  // Removing itself in display: the list is read again at every step, so
  // the module that moved into its place is skipped for this frame.
  engine()->addmodule(quitter);
  quitter->onupdate = nullptr;
  quitter->ondisplay = [](recorder* self) { ge_gameengine::getinstance()->removemodule(self); };
  calls.clear();
  runframes(1);
  EXPECT_EQ(only("display"), (names{"low", "quitter"}));
  EXPECT_EQ(only("postpresent"), (names{"high", "low"}));
  // A module removing every other module in its update.
  low->onupdate = [](recorder*) {
    ge_gameengine* e = ge_gameengine::getinstance();
    while (e->getnbmodule() > 0) e->removemodule(e->getmodule(0));
  };
  engine()->addmodule(quitter);
  quitter->ondisplay = nullptr;
  calls.clear();
  runframes(1);
  EXPECT_EQ(only("update"), (names{"high", "quitter", "low"}));
  EXPECT_EQ(engine()->getnbmodule(), 0);
  EXPECT_TRUE(only("display").empty());
}

// The left button a module takes in its update comes back after the frame.
TEST_F(ge_gameengine_f, a_taken_click_lasts_one_frame) {
  recorder* m = add("taker");
  m->onupdate = [](recorder*) { qx_mouse_setleftbutton(0); };
  m->ondisplay = [](recorder*) { EXPECT_EQ(qx_mouse_getleftbutton(), 0); };
  int32_t seen = -1;
  static int32_t* out = nullptr;
  out = &seen;
  engine()->setframecallback([](ge_gameengine*) { *out = qx_mouse_getleftbutton(); });
  press(100, 100);
  ASSERT_EQ(qx_mouse_getleftbutton(), 1);
  runframes(1);
  // The present's poll saw the button still down and reported it held.
  EXPECT_EQ(seen, 2);
}

TEST_F(ge_gameengine_f, pending_click_and_held_click) {
  recorder* m = add("m");
  static int32_t left = -1, x = -1;
  m->onupdate = [](recorder*) {
    left = qx_mouse_getleftbutton();
    x = qx_mouse_getposx();
  };
  engine()->setclick(300, 200);
  runframes(1);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(qx_mouse_getposy(), 200);
  runframes(1);
  EXPECT_EQ(left, 0) << "the pending click was applied once";
  // Held click: the modules see no press and screen 0 is shown until the
  // button, pressed in a frame, is found up again.
  engine()->holdbutton();
  press(10, 10);
  runframes(1);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(engine()->getdisplayscreen(), 0);
  runframes(2);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(engine()->getdisplayscreen(), 0);
  release(10, 10);
  runframes(1);
  EXPECT_EQ(engine()->getdisplayscreen(), 1);
  press(10, 10);
  runframes(1);
  EXPECT_EQ(left, 1) << "no longer held";
}

TEST_F(ge_gameengine_f, wait_variants) {
  static int32_t presents = 0, quitafter = 0;
  static std::vector<std::pair<int32_t, int32_t>> script;  // (present number, event kind)
  presents = 0;
  script.clear();
  engine()->setframecallback([](ge_gameengine* e) {
    ++presents;
    for (auto& [at, kind] : script)
      if (at == presents) qx_lowdriver_headless_push(kind, QX_INPUT_LEFT);
    if (quitafter && presents >= quitafter) e->quit();
  });
  struct {
    const char* name;
    int32_t ms, skippable;
    std::vector<std::pair<int32_t, int32_t>> events;
    int32_t quitafter, result, minpresents, maxpresents;
  } cases[] = {
      {"no limit ends on quit", 0, 0, {{2, QX_INPUT_BUTTONDOWN}, {4, QX_INPUT_BUTTONUP}}, 30, 1, 30, 30},
      {"no limit skipped by a click", 0, 1, {{5, QX_INPUT_BUTTONDOWN}, {8, QX_INPUT_BUTTONUP}}, 0, 1, 9, 9},
      {"no limit, unskippable, quit", 0, 2, {{1, QX_INPUT_BUTTONDOWN}, {2, QX_INPUT_BUTTONUP}}, 12, 1, 12, 12},
      {"timed", 1000, 0, {}, 0, 0, 1000 / 16, 1000 / 7 + 1},
      {"timed, skippable, no click", 300, 1, {}, 0, 0, 300 / 16, 300 / 7 + 1},
  };
  for (auto& c : cases) {
    presents = 0;
    script = c.events;
    quitafter = c.quitafter;
    engine()->resetquit();
    int64_t clock = qx_lowdriver_headless_getclock();
    EXPECT_EQ(engine()->wait(c.ms, c.skippable), c.result) << c.name;
    EXPECT_GE(presents, c.minpresents) << c.name;
    EXPECT_LE(presents, c.maxpresents) << c.name;
    if (c.ms) {
      EXPECT_GE(qx_lowdriver_headless_getclock() - clock, c.ms) << c.name;
    }
    qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, QX_INPUT_LEFT);
    poll();
  }
  // A button held when the wait starts and released during it skips.
  quitafter = 0;
  press(5, 5);
  ASSERT_EQ(qx_mouse_getleftbutton(), 1);
  poll();
  ASSERT_EQ(qx_mouse_getleftbutton(), 2);
  presents = 0;
  script = {{3, QX_INPUT_BUTTONUP}};
  EXPECT_EQ(engine()->wait(5000, 1), 1);
  EXPECT_EQ(presents, 4);
}

// A press belongs to the screen where it began: held across a raise or a
// drop of the modal level (a minigame ending under a drag, a dialogue
// opening), the modules see the button up until it is let go, and its
// release is no click; the next press is the new screen's.
TEST_F(ge_gameengine_f, a_press_held_into_another_screen_is_not_its_own) {
  recorder* m = add("m");
  m->setgroup(0x7FFFFFFF);
  static std::vector<int32_t> seen;
  m->onupdate = [](recorder*) { seen.push_back(qx_mouse_getleftbutton()); };
  struct {
    const char* name;
    void (*begin)(ge_gameengine*);
  } cases[] = {
      {"raise", [](ge_gameengine* e) { e->pushlevel(); }},
      {"drop", [](ge_gameengine* e) { e->poplevel(); }},
      {"a loop's own start", [](ge_gameengine* e) { e->beginscreen(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    press(100, 100);
    runframes(2);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2})) << "the press of the screen it began on";
    const uint32_t serial = engine()->getscreenserial();
    c.begin(engine());
    EXPECT_EQ(engine()->getscreenserial(), serial + 1);
    seen.clear();
    runframes(3);
    release(100, 100);
    runframes(2);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 0, 0, 0, 0})) << "held, then let go: never seen";
    seen.clear();
    press(100, 100);
    runframes(1);
    release(100, 100);
    runframes(1);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 0})) << "the next press is the new screen's";
  }
  // A screen begun with the button up takes the next press at once.
  seen.clear();
  engine()->beginscreen();
  press(100, 100);
  runframes(1);
  EXPECT_EQ(seen, (std::vector<int32_t>{1}));
  release(100, 100);
  runframes(1);
}

// A wait for a click is a screen of its own: a press held when it starts
// and let go during it does not end it; a press begun on it does.
TEST_F(ge_gameengine_f, a_wait_for_a_click_takes_only_a_press_begun_on_it) {
  static int32_t presents = 0;
  static std::vector<std::pair<int32_t, int32_t>> script;
  presents = 0;
  script = {{3, QX_INPUT_BUTTONUP}, {6, QX_INPUT_BUTTONDOWN}, {9, QX_INPUT_BUTTONUP}};
  engine()->setframecallback([](ge_gameengine*) {
    ++presents;
    for (auto& [at, kind] : script)
      if (at == presents) qx_lowdriver_headless_push(kind, QX_INPUT_LEFT);
  });
  press(5, 5);
  ASSERT_EQ(qx_mouse_getleftbutton(), 1);
  poll();
  ASSERT_EQ(qx_mouse_getleftbutton(), 2);
  EXPECT_EQ(engine()->wait(0, 1), 1);
  EXPECT_EQ(presents, 10) << "ended by the second press's release, not the first's";
  engine()->setframecallback(nullptr);
}

TEST_F(ge_gameengine_f, present_shows_the_displayed_screen_and_the_callback_follows) {
  auto buffer = [] { return static_cast<uint16_t*>(qx_screen_getbuffer()); };
  const size_t words = 1024 * 768;
  // Screen 0 all 0x1111, screen 1 all 0x2222.
  std::fill(buffer(), buffer() + words, 0x1111);
  engine()->setscreen(1);
  EXPECT_EQ(engine()->getscreen(), 1);
  EXPECT_EQ(ge_morvatinwrapper_getscreen(), 1);
  std::fill(buffer(), buffer() + words, 0x2222);
  engine()->setscreen(1);  // already drawing there: nothing
  engine()->setscreen(0);
  EXPECT_EQ(buffer()[0], 0x1111);
  std::vector<uint16_t> ones(words, 0x1111), twos(words, 0x2222);
  static int32_t drawing = -1;
  engine()->setframecallback([](ge_gameengine*) { drawing = ge_morvatinwrapper_getscreen(); });
  engine()->present();  // displayed screen 1 at construction
  EXPECT_EQ(framecrc(), crc565(twos.data(), 1024, 768));
  EXPECT_EQ(drawing, 1) << "the callback runs while the shown screen is installed";
  EXPECT_EQ(engine()->getscreen(), 0) << "drawing goes back to the other screen";
  engine()->setdisplayscreen(0);
  engine()->present();
  EXPECT_EQ(framecrc(), crc565(ones.data(), 1024, 768));
  // clearscreen of the screen not drawn into zeroes the second buffer.
  engine()->clearscreen(1);
  engine()->setscreen(1);
  EXPECT_EQ(buffer()[words - 1], 0);
  EXPECT_EQ(buffer()[0], 0);
  engine()->clearscreen(1);
  engine()->setscreen(0);
  EXPECT_EQ(buffer()[0], 0x1111);
  engine()->clearscreens();
  EXPECT_EQ(buffer()[words / 2], 0);
  engine()->setscreen(1);
  EXPECT_EQ(buffer()[words / 2], 0);
}

// A mode change while the manager lives: drawing goes back to screen 0 and
// the second buffer is made anew, zeroed, at the new size.
TEST_F(ge_gameengine_f, mode_change_keeps_both_screens_at_the_screen_size) {
  engine()->setscreen(1);
  std::fill_n(static_cast<uint16_t*>(qx_screen_getbuffer()), 1024 * 768, 0x7777);
  qx_screen_setmode(640, 480, 16, -1, "");
  EXPECT_EQ(engine()->getscreen(), 0);
  EXPECT_EQ(qx_screen_getsize(), 640 * 480 * 2);
  EXPECT_GE(qx_mem_getblocksize(qx_screen_getbuffer()), 640u * 480 * 2);
  engine()->setscreen(1);
  void* second = qx_screen_getbuffer();
  EXPECT_GE(qx_mem_getblocksize(second), 640u * 480 * 2);
  EXPECT_LT(qx_mem_getblocksize(second), 1024u * 768 * 2);
  auto* words = static_cast<uint16_t*>(second);
  EXPECT_EQ(std::count(words, words + 640 * 480, 0), 640 * 480);
  std::fill_n(words, 640 * 480, 0x3333);
  engine()->present();
  std::vector<uint16_t> threes(640 * 480, 0x3333);
  EXPECT_EQ(framecrc(), crc565(threes.data(), 640, 480));
  // After the manager is gone a mode change touches nothing of it.
  ge_gameengine::deleteinstance();
  EXPECT_EQ(ge_morvatinwrapper_getscreen(), 0);
  qx_screen_setmode(800, 600, 16, -1, "");
  EXPECT_EQ(qx_screen_getsize(), 800 * 600 * 2);
}

TEST_F(ge_gameengine_f, pictures_are_owned_and_found_by_name) {
  qx_bitmap* a = qx_bitmap::create("Sky", 4, 4, 16);
  qx_bitmap* b = qx_bitmap::create("sea", 4, 4, 16);
  EXPECT_EQ(engine()->addpicture(a), 0);
  EXPECT_EQ(engine()->addpicture(b), 1);
  EXPECT_EQ(engine()->getnbpicture(), 2);
  EXPECT_EQ(engine()->findpicture("SKY"), 0);
  EXPECT_EQ(engine()->findpicture("SEA"), 1);
  EXPECT_EQ(engine()->findpicture("land"), -1);
  EXPECT_EQ(engine()->getpicture(1), b);
  EXPECT_EQ(engine()->getpicture(2), nullptr);
  engine()->freepictures();
  EXPECT_EQ(engine()->getnbpicture(), 0);
  // Pictures left in the list go with the manager (the fixture's leak check).
  engine()->addpicture(qx_bitmap::create("kept", 8, 8, 16));
}

TEST_F(ge_gameengine_f, viewpicture_scales_from_the_design_screen) {
  qx_winbox_consolinstall();
  qx_tbitmap* picture = qx_bitmap_create("p", 800, 600, 16);
  ASSERT_NE(picture, nullptr);
  auto* pixels = reinterpret_cast<uint16_t*>(picture->picture);
  std::fill_n(pixels, 800 * 600, 0xFFFF);
  ASSERT_EQ(qx_bitmap_save(picture, "view.tga"), 0);
  qx_bitmap_free(picture);
  struct {
    int32_t sizex, sizey, width, height;
  } cases[] = {{1024, 768, 800, 600}, {640, 480, 500, 375}};
  for (auto& c : cases) {
    qx_screen_setmode(c.sizex, c.sizey, 16, -1, "");
    engine()->clearscreen(engine()->getscreen());
    engine()->viewpicture("view.tga");
    auto* b = static_cast<uint16_t*>(qx_screen_getbuffer());
    int32_t lit = static_cast<int32_t>(std::count(b, b + c.sizex * c.sizey, 0xFFFF));
    EXPECT_EQ(lit, c.width * c.height) << c.sizex;
    EXPECT_EQ(b[(c.height - 1) * c.sizex + c.width - 1], 0xFFFF) << c.sizex;
  }
  engine()->viewpicture("absent.tga");
  char text[80];
  int32_t colour = 0;
  qx_winbox_getconsolline(QX_WINBOX_CONSOLNBLINE - 1, text, &colour);
  EXPECT_STREQ(text, "absent.tga");
  qx_winbox_consoluninstall();
  std::remove("view.tga");
}

TEST_F(ge_gameengine_f, other_state) {
  EXPECT_STREQ(engine()->getlanguage(), "");
  engine()->setlanguage("fr");
  EXPECT_STREQ(engine()->getlanguage(), "fr");
  engine()->setuservalue(-9);
  EXPECT_EQ(engine()->getuservalue(), -9);
  engine()->setcursorhidden(1);
  EXPECT_EQ(engine()->getcursorhidden(), 1);
  EXPECT_EQ(engine()->getdisplayscreen(), 1);
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_EQ(qx_driver_gettimer(), 16) << "the frame timer runs";
}

// Debug mode is on in every harness test: the driver's stop fails on any
// block left. Here the whole life of a manager and its modules is checked
// against the heap's own count as well.
TEST_F(ge_gameengine_f, a_run_leaves_no_block) {
  ge_gameengine::deleteinstance();
  int32_t before = qx_lowmem_getnumblock();
  for (int32_t round = 0; round < 2; ++round) {
    ge_gameengine* e = ge_gameengine::getinstance();
    auto* a = new recorder("a", 1);
    auto* b = new recorder("b", 2);
    e->addmodule(a);
    e->addmodule(b);
    e->addpicture(qx_bitmap::create("pic", 16, 16, 16));
    e->setscreen(1);
    runframes(5);
    e->removemodule("a");
    delete a;
    delete b;
    ge_gameengine::deleteinstance();
    EXPECT_EQ(ge_gameengine::peekinstance(), nullptr);
    EXPECT_EQ(qx_lowmem_getnumblock(), before) << round;
  }
}

// A video plays over a cleared back buffer (a 1024-wide video stands
// unscaled in the middle, so the bands above and below it are the clear),
// and the frame timer and sound run again afterwards.
TEST_F(ge_gameengine_f, playvideo_clears_plays_and_restarts) {
  qx_screen_setmode(1024, 768, 16, -1, "");
  qx_tvideostream* s = qx_test_newvideo(1024, 576, 25, 5);
  ASSERT_EQ(qx_videostream_open(s, "wide.vid", 0), 1);
  qx_test_drawframe(qx_videostream_getbitmap(s), 0);
  qx_videostream_write(s);
  qx_videostream_close(s);
  qx_videostream_free(s);
  auto* b = static_cast<uint16_t*>(qx_screen_getbuffer());
  std::fill_n(b, 1024 * 768, 0xFFFF);
  engine()->playvideo("wide.vid");
  EXPECT_EQ(std::count(b, b + 1024 * 96, 0), 1024 * 96) << "the band above the video was cleared";
  EXPECT_NE(std::count(b + 1024 * 96, b + 1024 * 672, 0xFFFF), 1024 * 576) << "the video was drawn";
  EXPECT_EQ(qx_driver_issoundenabled(), 1);
  const int32_t before = qx_driver_gettimer();
  qx_lowdriver_headless_advance(100);
  qx_driver_readinput();
  EXPECT_NE(qx_driver_gettimer(), before) << "the frame timer runs again";
  engine()->playvideo("absent.vid");
  EXPECT_EQ(qx_driver_issoundenabled(), 1);
  std::remove("wide.vid");
}

// The game flow's services on the generated data set: the quit box from
// the frame hook (Escape, joystick button 9), the message box's answers and
// the state it gives back, the choice page, the hotspot and item-drop
// tests, saving and departing, and the locale texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_game.hpp"
#include "ge_inventory.hpp"
#include "ge_level.hpp"
#include "ge_messagebox.hpp"
#include "ge_mouse.hpp"
#include "ge_page.hpp"
#include "ge_gamedoubles.hpp"
#include "ge_subtitle.h"
#include "ge_test_player.h"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_screen.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_pages.h"
#include "qx_test_sound.h"
#include "qx_test_texts.h"
#include "qx_winbox.h"

namespace {

// The first list is taken by value, so appending to it leaves the caller's bytes as they were.
// writepage uses it to put the NAME chunk in front of the zones inside one PAGE chunk.
std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The page file "pages/<name>.pge" in the working folder, with these zones.
void writepage(const std::string& name, const std::vector<qx_test_zone>& zones) {
  std::filesystem::create_directories("pages");
  qx_test_writefile("pages/" + name + ".pge",
                    qx_test_pagechunk("PAGE", join(qx_test_pagechunk("NAME", qx_test_pagetext(name)),
                                                   qx_test_pagezones(zones))));
}

// Engine, mouse, profiles and flow object are set up afresh around the test body, and a scripted
// player answers whatever opens while frames run. The fixture owns the player; the other pointers
// refer to shared instances that TearDown deletes through their own classes.
class ge_game_f : public qx_test_pages {
 protected:
  void SetUp() override {
    // Set ahead of the base SetUp and of the game objects, so whatever reads the variable while
    // they start up already finds the test's own folder.
    setenv("XDG_DATA_HOME", folder.folder.c_str(), 1);
    qx_test_pages::SetUp();
    qx_winbox_consolinstall();
    mouse = ge_mouse::getinstance();
    engine()->addmodule(mouse);
    mouse->setgroup(0x7FFFFFFF);
    game = ge_zerlan::getinstance();
    // Profiles are wiped before slot 0 is made current, so the tests start without earlier
    // progress. The save tests rely on this choice of slot when they read slot[0] back from disk.
    ge_profiles_reset(game->getprofiles());
    game->setcurrentprofile(0);
    flow = ge_game::getinstance();
    engine()->setlanguage("fr");
  }
  void TearDown() override {
    delete player;
    // The hooks are locals of the test bodies and are already gone when TearDown runs. The pointer
    // has to be cleared before the game objects below are deleted, or a call through it would
    // reach a dead object.
    ge_gamedoubles_set(nullptr);
    // These two are globals and outlive the fixture. Left set, they would let Escape open the quit
    // box in a following test that expects to be in the menus.
    ge_game_quitallowed = 0;
    ge_game_storypart = 0;
    ge_game::deleteitembar();
    ge_game::deleteinstance();
    ge_audio::deleteinstance();
    ge_cursor_global::deleteinstance();
    ge_cursor::deleteinstance();
    ge_level::deleteinstance();
    ge_zerlan::deleteinstance();
    ge_mouse::deleteinstance();
    qx_winbox_consoluninstall();
    qx_test_pages::TearDown();
    unsetenv("XDG_DATA_HOME");
  }
  // Replaces the previous player, deleting it first so that two scripts do not exist side by side.
  // A pointer from an earlier call is dead afterwards, so table tests fetch a new one for each row
  // and do not delete it themselves.
  ge_test_player* newplayer() {
    delete player;
    player = new ge_test_player();
    return player;
  }
  // The box's buttons once both have arrived.
  static bool boxready() {
    // The player polls this as a step condition, also before a box exists, hence the null test. A
    // notice is judged by its first button alone; the form is compared before the second button is
    // asked for.
    ge_messagebox* b = ge_messagebox::peekinstance();
    if (!b) return false;
    return ge_test_player::settled(b->getfirstbutton()) &&
           (b->getform() == GE_MESSAGEBOX_NOTICE || ge_test_player::settled(b->getsecondbutton()));
  }
  static uint32_t screencrc(int32_t screen) {
    // The buffer call works on the selected screen, so the one to measure is selected for the
    // moment and the old selection put back. Without that, measuring would itself change the state
    // the message box test checks.
    int32_t drawing = engine()->getscreen();
    engine()->setscreen(screen);
    uint32_t crc = crc565(static_cast<uint16_t*>(qx_screen_getbuffer()), qx_screen_getsizex(), qx_screen_getsizey());
    engine()->setscreen(drawing);
    return crc;
  }
  // Leaves the filled screen selected for drawing, unlike screencrc. The pattern is seed + 7 * i
  // cut to 16 bits: seed 3 gives 3, 10, 17 and seed 11 gives 11, 18, 25, so two screens filled
  // with these seeds differ at each pixel.
  static void fillscreen(int32_t screen, uint16_t seed) {
    engine()->setscreen(screen);
    auto* p = static_cast<uint16_t*>(qx_screen_getbuffer());
    for (int32_t i = 0; i < qx_screen_getsizex() * qx_screen_getsizey(); ++i) p[i] = static_cast<uint16_t>(seed + i * 7);
  }
  qx_test_folder folder;
  ge_mouse* mouse = nullptr;
  ge_zerlan* game = nullptr;
  ge_game* flow = nullptr;
  ge_test_player* player = nullptr;
};

}  // namespace

TEST_F(ge_game_f, escape_opens_the_quit_box_only_during_a_game) {
  enum answer { right, left, escape };
  struct row {
    const char* name;
    int32_t allowed, storypart;
    answer how;
    int32_t opens, quits;
  } rows[] = {
      {"in the menus nothing opens", 0, 0, right, 0, 0},
      {"right: back to the menu", 1, 0, right, 1, 1},
      {"left: the game goes on", 1, 0, left, 1, 0},
      {"Escape again: the game goes on", 1, 1, escape, 1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ge_game_quitallowed = r.allowed;
    ge_game_storypart = r.storypart;
    ge_test_player* p = newplayer();
    // The box runs its own frames inside the frame that opened it, so the answer has to be
    // scripted before the key is pressed. The test body gets control back after the box has
    // closed.
    p->add("box ready", boxready, [&] {
      ge_messagebox* box = ge_messagebox::peekinstance();
      if (r.how == right) p->clickbutton(box->getfirstbutton());
      else if (r.how == left) p->clickbutton(box->getsecondbutton());
      else p->key(ge_test_escapescan, 27);
    });
    runframes(1);
    presskey(ge_test_escapescan, 27);
    runframes(3);
    // The single step can finish only if a box appeared, so the number of finished steps tells
    // whether it opened: 0 in the menus, 1 in the other rows.
    EXPECT_EQ(static_cast<int32_t>(p->done().size()), r.opens);
    EXPECT_EQ(engine()->isquit(), r.quits);
    EXPECT_EQ(ge_messagebox::peekinstance(), nullptr);
    EXPECT_EQ(ge_messagebox_isopen(), 0);
    // The second row really requests a quit. Without clearing both flags, the third row would
    // start with it pending and its expected 0 would fail.
    engine()->resetquit();
    engine()->resetexit();
  }
}

TEST_F(ge_game_f, the_quit_box_mutes_the_sound_while_it_runs_and_gives_it_back) {
  qx_lowdriver_headless_capturestart();
  qx_tsound* s = qx_test_makesound(22050, 0, qx_test_sine(22050, 441.0, 22050, 8000.0));
  ASSERT_EQ(qx_sound_savewav(s, "tone.wav"), 0);
  qx_sound_free(s);
  game->getcurrentprofile()->musicvolume = 128;
  int32_t music = ge_audio::getinstance()->play("tone.wav", GE_AUDIO_MUSIC, GE_AUDIO_LOOP, 255, 256, 0);
  // Level music started outside the manager comes back too.
  int32_t outside = qx_sound_play2d("tone.wav", 200, 256, 0, GE_AUDIO_LOOP);
  ASSERT_GE(music, 0);
  ASSERT_GE(outside, 0);
  int32_t before = qx_test_sounddevice::channel(music).attenuation;
  // Filled from inside the box, the one moment at which the muted levels can be seen. If the box
  // did not open, the list stays empty and the comparison below fails too.
  std::vector<int32_t> during;
  ge_game_quitallowed = 1;
  ge_test_player* p = newplayer();
  p->add("box ready", boxready, [&] {
    during = {qx_test_sounddevice::channel(music).attenuation, qx_test_sounddevice::channel(outside).attenuation};
    p->clickbutton(ge_messagebox::peekinstance()->getsecondbutton());
  });
  presskey(ge_test_escapescan, 27);
  runframes(2);
  ASSERT_EQ(p->done().size(), 1u);
  EXPECT_EQ(during, (std::vector<int32_t>{-10000, -10000}));
  EXPECT_EQ(qx_test_sounddevice::channel(music).attenuation, before);
  // The outside sound was started with its own level of 200, yet it is held to the attenuation of
  // the managed music and not to a reading of its own from before the box.
  EXPECT_EQ(qx_test_sounddevice::channel(outside).attenuation, before) << "the music level";
  EXPECT_EQ(engine()->isquit(), 0);
  qx_lowdriver_headless_capturestop();
}

TEST_F(ge_game_f, joystick_button_9_asks_when_let_go_not_while_held) {
  ge_game_quitallowed = 1;
  ge_test_player* p = newplayer();
  int32_t heldframes = 0;
  p->add("press start", [] { return true; }, [&] { p->pad(QX_PAD_START, 1); });
  // The counter goes up with each check, so the condition first holds on the seventh one. The
  // button has then been down for several frames, long enough to show that holding it opens
  // nothing.
  p->add("hold it", [&] { return ++heldframes > 6; }, [&] {
    EXPECT_EQ(ge_messagebox::peekinstance(), nullptr) << "held: no box";
    p->pad(QX_PAD_START, 0);
  });
  // In the box (form 2): pressed and let go again, which answers 2.
  p->add("box ready, press start", boxready, [&] { p->pad(QX_PAD_START, 1); });
  int32_t wait = 0;
  p->add("let go in the box", [&] { return ++wait > 3; }, [&] { p->pad(QX_PAD_START, 0); });
  runframes(20);
  EXPECT_EQ(p->done().size(), 4u);
  EXPECT_EQ(ge_messagebox::peekinstance(), nullptr);
  EXPECT_EQ(engine()->isquit(), 0);
}

// Each form has its own answer numbers: 1 and 0 for yes/no, 3 and 2 for quit, 1 for a notice and 4
// for a text that closes by itself. Escape in the quit box gives the same 2 as its left button.
TEST_F(ge_game_f, the_message_box_answers_by_form) {
  enum how { first, second, escape, none };
  struct row {
    const char* name;
    int32_t form;
    how act;
    int32_t answer;
  } rows[] = {
      {"notice: its button", GE_MESSAGEBOX_NOTICE, first, 1},
      {"yes/no: the right button", GE_MESSAGEBOX_YESNO, first, 1},
      {"yes/no: the left button", GE_MESSAGEBOX_YESNO, second, 0},
      {"quit: the right button", GE_MESSAGEBOX_QUIT, first, 3},
      {"quit: the left button", GE_MESSAGEBOX_QUIT, second, 2},
      {"quit: Escape", GE_MESSAGEBOX_QUIT, escape, 2},
      {"text only: one frame after the text", GE_MESSAGEBOX_TEXT, none, 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ge_test_player* p = newplayer();
    // The text form ends without input, so no step is scripted for it.
    if (r.act != none) {
      p->add("answer", boxready, [&] {
        ge_messagebox* box = ge_messagebox::peekinstance();
        if (r.act == first) p->clickbutton(box->getfirstbutton());
        else if (r.act == second) p->clickbutton(box->getsecondbutton());
        else p->key(ge_test_escapescan, 27);
      });
    }
    // The call returns only when the box is over, so the player's step must already be in place
    // here.
    EXPECT_EQ(ge_messagebox_ask("963147p4", r.form, 1), r.answer);
    EXPECT_EQ(ge_messagebox::peekinstance(), nullptr);
  }
}

TEST_F(ge_game_f, escape_pending_when_the_quit_box_opens_is_dropped) {
  ge_test_player* p = newplayer();
  int32_t frames = 0;
  // The second half of the condition is evaluated only once the box is ready, so the click comes
  // at the sixth ready check. That leaves an Escape still waiting several frames in which it could
  // answer.
  p->add("a while later, the right button", [&] { return boxready() && ++frames > 5; },
         [&] { p->clickbutton(ge_messagebox::peekinstance()->getfirstbutton()); });
  presskey(ge_test_escapescan, 27);
  // The stale Escape would have answered 2, as in the table of forms; 3 can come only from the
  // right button.
  EXPECT_EQ(ge_messagebox_ask("1nleujez", GE_MESSAGEBOX_QUIT, 1), 3);
}

TEST_F(ge_game_f, the_message_box_gives_back_what_it_found) {
  // The item bar, enabled but hidden; a pending leave; the cursor hidden
  // and unlocked; screen 0 drawn and shown.
  auto* bar = new ge_gameenginemodule();
  bar->setname("inventory");
  // Enabled but hidden is a mixed state on purpose: a box that simply switched both flags on again
  // at its end would be caught by the checks below.
  bar->resetflagdisplay();
  engine()->addmodule(bar);
  ge_cursor* cursor = ge_cursor::getinstance();
  cursor->hide();
  cursor->setlock(0);
  // Screen 0 is filled last because fillscreen leaves its screen selected, and the test expects 0
  // to be the drawing screen again after the box.
  fillscreen(1, 3);
  fillscreen(0, 11);
  engine()->setdisplayscreen(0);
  uint32_t crc0 = screencrc(0), crc1 = screencrc(1);
  engine()->exitloop();
  int32_t level = engine()->getlevel();

  // Both start with values the checks reject: nested must become -1 and the displayed screen 1. A
  // step that did not run therefore cannot pass unnoticed.
  int32_t nested = 0;
  struct seen {
    int32_t displayed, barenabled, bardisplayed, shown, locked;
  } inside{};
  ge_test_player* p = newplayer();
  p->add("answer no", boxready, [&] {
    // The second question is refused at once with -1. The readings follow it, so they also show
    // that the refusal left the first box's state in place, and the click after them still reaches
    // that box.
    nested = ge_messagebox_ask("963147p4", GE_MESSAGEBOX_NOTICE, 0);
    inside = {engine()->getdisplayscreen(), bar->getflagenabled(), bar->getflagdisplay(), cursor->isshown(),
              cursor->getlock()};
    p->clickbutton(ge_messagebox::peekinstance()->getsecondbutton());
  });
  EXPECT_EQ(ge_messagebox_ask("963147p4", GE_MESSAGEBOX_YESNO, 1), 0);
  EXPECT_EQ(nested, -1) << "a question asked while one runs";
  EXPECT_EQ(inside.displayed, 1);
  EXPECT_EQ(inside.barenabled, 0);
  EXPECT_EQ(inside.bardisplayed, 0);
  EXPECT_EQ(inside.shown, 1);
  EXPECT_EQ(inside.locked, 1);

  EXPECT_EQ(engine()->getscreen(), 0);
  EXPECT_EQ(engine()->getdisplayscreen(), 0);
  EXPECT_EQ(bar->getflagenabled(), 1);
  EXPECT_EQ(bar->getflagdisplay(), 0);
  EXPECT_EQ(cursor->isshown(), 0);
  EXPECT_EQ(cursor->getlock(), 0);
  EXPECT_EQ(engine()->isexit(), 1) << "the leave pending before is pending again";
  EXPECT_EQ(engine()->isquit(), 0);
  EXPECT_EQ(engine()->getlevel(), level);
  EXPECT_EQ(screencrc(0), crc0);
  EXPECT_EQ(screencrc(1), crc1);
  engine()->resetexit();
  // The engine was given a plain pointer to the bar, so it is taken out of the engine before the
  // object is deleted.
  engine()->removemodule(bar);
  delete bar;
}

TEST_F(ge_game_f, a_quit_during_the_box_ends_it_and_stays_requested) {
  ge_test_player* p = newplayer();
  p->add("quit", boxready, [] { ge_gameengine::getinstance()->quit(); });
  // A quit gives -1, the same number as a refused question; isquit tells the two apart.
  EXPECT_EQ(ge_messagebox_ask("963147p4", GE_MESSAGEBOX_YESNO, 0), -1);
  EXPECT_EQ(engine()->isquit(), 1);
  engine()->resetquit();
  engine()->resetexit();
}

TEST_F(ge_game_f, the_choice_page_answers_its_zone_or_a_quit_zone) {
  const std::vector<qx_test_zone> zones = {
      {"pick", "", "", "", 100, 300, 100, 200},
      {"quit3", "", "", "", 500, 700, 400, 500},
  };
  writepage("choice", zones);
  struct row {
    const char* zone;
    int32_t result;
  } rows[] = {{"pick", 1}, {"quit3", 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.zone);
    ge_test_player* p = newplayer();
    // The page is not loaded until showchoicepage runs, so the step waits for it to be found. The
    // click on the zone then ends the call, with 1 for the named zone and 0 for the quit zone.
    p->add("click", [] { return ge_test_player::findpage("pages/choice.pge") != nullptr; },
           [&] { p->clickzone("pages/choice.pge", r.zone); });
    EXPECT_EQ(flow->showchoicepage("pick", "choice"), r.result);
    EXPECT_EQ(engine()->findmodule("pages/choice.pge"), nullptr);
    EXPECT_EQ(engine()->getlevel(), 0);
  }
}

TEST_F(ge_game_f, hotspot_and_drop_tests_read_the_item_bar) {
  writepage("scene", {{"door", "", "", "", 100, 300, 300, 500}});
  ge_page* page = engine()->loadpage("pages/scene.pge");
  ge_game::prepareitembar();
  ge_inventory* bar = ge_inventory::peekinstance();
  ASSERT_NE(bar, nullptr);
  // Items take slots in the order they are added: 6 goes to slot 0 and 5 to slot 1, the slot
  // dragged from below. Item 6 stays behind to show that the drop test tells the items apart.
  bar->additem(6);
  bar->additem(5);
  bar->open();
  runframes(6);
  ASSERT_EQ(bar->getoffset(), 0);
  const int32_t door = page->findevent("door");

  // What the level reads after each frame, until the item is back.
  struct seen {
    int32_t clicked, hotspot, dropped5, dropped6, state;
  };
  // Runs one frame and then reads all five values together, so a row of the result describes the
  // same moment. The page's own click flag serves as the reference for the other readings.
  auto watch = [&](int32_t frames) {
    std::vector<seen> out;
    for (int32_t i = 0; i < frames; ++i) {
      runframes(1);
      out.push_back({page->iseventclicked(door), flow->hotspotclicked(page, "door"),
                     flow->itemdroppedonzone(page, "door", 5), flow->itemdroppedonzone(page, "door", 6),
                     bar->getdropstate()});
    }
    return out;
  };

  // A plain click on the door: a hotspot, no item.
  press(200, 400);
  // A frame passes between press and release so that the button is seen down before it is let go.
  runframes(1);
  release(200, 400);
  std::vector<seen> plain = watch(4);
  int32_t clicks = 0;
  for (const seen& f : plain) {
    EXPECT_EQ(f.hotspot, f.clicked);
    EXPECT_EQ(f.dropped5 + f.dropped6 + f.state, 0);
    clicks += f.clicked;
  }
  EXPECT_EQ(clicks, 1);

  // Item 5 (slot 1) dragged from the open bar and let go over the door.
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bar->getslotrect(1, &x1, &y1, &x2, &y2);
  press((x1 + x2) / 2, (y1 + y2) / 2);
  runframes(1);
  for (int32_t step = 1; step <= 4; ++step) {
    // Moves a quarter of the way per step. From a slot centre at x = 600 the pointer would pass
    // 500, 400 and 300 and end at 200; the last step lands exactly on (200, 400), inside the door,
    // whatever the rounding before it.
    moveto((x1 + x2) / 2 + (200 - (x1 + x2) / 2) * step / 4, (y1 + y2) / 2 + (400 - (y1 + y2) / 2) * step / 4);
    runframes(1);
    EXPECT_EQ(flow->hotspotclicked(page, "door"), 0);
  }
  release(200, 400);
  std::vector<seen> drop = watch(5);
  clicks = 0;
  for (size_t i = 0; i < drop.size(); ++i) {
    SCOPED_TRACE(i);
    const seen& f = drop[i];
    EXPECT_EQ(f.hotspot, 0);
    EXPECT_EQ(f.dropped6, 0);
    // Letting go over the door still counts as a click on the page. The carried item decides how
    // it is read: as a drop of item 5, and not as a hotspot click.
    EXPECT_EQ(f.dropped5, f.clicked);
    clicks += f.clicked;
  }
  // The drop state stays at 1 for three readings, but the drop is reported just once, in the frame
  // of the click. A level acting on it would not do so twice.
  EXPECT_EQ(clicks, 1);
  // The drop state lasts the three updates after the release.
  ASSERT_EQ(drop.size(), 5u);
  EXPECT_EQ(drop[0].state, 1);
  EXPECT_EQ(drop[1].state, 1);
  EXPECT_EQ(drop[2].state, 1);
  EXPECT_EQ(drop[3].state, 0);
  EXPECT_EQ(bar->getslotitem(1), 5);
  engine()->unloadpage("pages/scene.pge");
  ge_game::deleteitembar();
}

TEST_F(ge_game_f, departures_write_the_travelling_story_byte_and_save) {
  // The story byte expected for each departure, for example 3 for level 2 and 24 for level 12.
  // Levels 1 and 13 have 0, which here means that the byte stays untouched and no file is written.
  struct row {
    int32_t level, story;
  } rows[] = {{1, 0}, {2, 3}, {3, 5}, {4, 7}, {5, 9}, {6, 12}, {7, 14}, {8, 16}, {9, 18}, {10, 20}, {11, 22}, {12, 24},
              {13, 0}};
  ge_gamedoubles hooks;
  hooks.scorescreen = [] { FAIL() << "no score screen for a departure"; };
  ge_gamedoubles_set(&hooks);
  for (const row& r : rows) {
    SCOPED_TRACE(r.level);
    game->setstory(0);
    // The file of the row before is removed, so its existence afterwards proves that this
    // departure wrote it.
    std::filesystem::remove(std::string(qx_driver_getsavefolder()) + "/morvatin_zerlan.sav");
    flow->departfor(r.level);
    EXPECT_EQ(game->getstory(), r.story);
    EXPECT_EQ(std::filesystem::exists(std::string(qx_driver_getsavefolder()) + "/morvatin_zerlan.sav"), r.story != 0);
    if (r.story) {
      // A second object reads the file back, so the comparison is with what reached the disk and
      // not with the live profile in memory.
      ge_zerlan saved;
      ge_profiles_reset(saved.getprofiles());
      saved.loadprofiles();
      EXPECT_EQ(saved.getprofiles()->slot[0].story, r.story);
    }
  }
}

TEST_F(ge_game_f, a_save_packs_the_done_levels_and_shows_the_score) {
  // Static, so the hook can count without capturing anything. It keeps its value between runs of
  // the test, hence the reset to 0 before the first save.
  static int32_t shown = 0;
  ge_gamedoubles hooks;
  hooks.scorescreen = [] { ++shown; };
  ge_gamedoubles_set(&hooks);
  ge_level* levels = ge_level::getinstance();
  levels->buildtable();
  levels->setdone(1);
  levels->setdone(3);
  game->setscore(0, 420);
  shown = 0;
  // With 1 the save skips the score screen and leaves the level's starting score at 0. The call
  // with 0 shows the screen once and moves the starting score up to the present 420.
  flow->savegame(1);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(game->getlevelstartscore(), 0);
  flow->savegame(0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(game->getlevelstartscore(), 420);
  ge_zerlan saved;
  ge_profiles_reset(saved.getprofiles());
  saved.loadprofiles();
  EXPECT_EQ(saved.getprofiles()->slot[0].levelbits, game->getprofiles()->slot[0].levelbits);
  // Guards the comparison above, which would also hold if no done level had been packed and both
  // sides were 0.
  EXPECT_NE(saved.getprofiles()->slot[0].levelbits, 0);
  EXPECT_EQ(saved.getprofiles()->slot[0].score, 420);
}

TEST_F(ge_game_f, locale_texts_follow_the_engine_language) {
  struct row {
    const char* language;
    bool found;
  } rows[] = {{"uk", true}, {"fr", true}, {"xx", false}};
  // The order matters: \"uk\" comes first because SetUp already chose \"fr\", and \"xx\" follows a
  // language that has the text. Not finding it there shows that the earlier texts were dropped and
  // not kept as a fallback.
  for (const row& r : rows) {
    SCOPED_TRACE(r.language);
    engine()->setlanguage(r.language);
    flow->loadlocales();
    int32_t i = ge_subtitle_find("963147p4");
    EXPECT_EQ(i >= 0, r.found);
    if (r.found) {
      EXPECT_EQ(std::u16string(ge_subtitle_gettext(i)), qx_test_readgametexts(r.language).texts["963147p4"]);
    }
  }
}

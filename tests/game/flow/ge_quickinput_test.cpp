// Quick input in the game, played from input recordings: clicks pressed
// and released within one input read (as `xdotool click` and a touchpad's
// tap send them) and keys pressed and let go within one, at every place of
// the frame a read can fall (the dossier screen presents twice a frame).
// Each counts once: a button of a screen, a zone of a page, the buttons of
// the quit box, and Escape, which opens that box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_game.hpp"
#include "ge_interfacedata.hpp"
#include "ge_messagebox.hpp"
#include "ge_page.hpp"
#include "ge_test_frontfixture.h"
#include "ge_test_player.h"
#include "qx_driver.h"
#include "qx_test_files.h"
#include "qx_winbox.h"

namespace {

// A stand-in for the item bar, which the dossier hides while it runs.
class quickitembar : public ge_gameenginemodule {
 public:
  quickitembar() { setname("inventory"); }
};

// Input reads since the replay started, and what they saw; past the limit
// the game is asked to quit, so that a loop waiting for a lost click ends.
struct quickwatch {
  int32_t polls = 0, limit = 0;
  int32_t boxes = 0;  // quit boxes seen opening
  bool box = false;
  static void observe(void* self) {
    auto* w = static_cast<quickwatch*>(self);
    const bool open = ge_messagebox_isopen() != 0;
    if (open && !w->box) ++w->boxes;
    w->box = open;
    if (++w->polls > w->limit) ge_gameengine::getinstance()->quit();
  }
};

// The lines of a recording: quick clicks at (x, y), one every apart
// reads from the read first, the pointer put there before each.
std::string quickclicks(int32_t x, int32_t y, int32_t count, int32_t first, int32_t apart) {
  std::string lines;
  for (int32_t i = 0; i < count; ++i) {
    const std::string at = std::to_string(first + i * apart);
    lines += at + " position " + std::to_string(x) + " " + std::to_string(y) + "\n";
    lines += at + " buttondown 0\n" + at + " buttonup 0\n";
  }
  return lines;
}

// Escape pressed and let go within the read at.
std::string quickescape(int32_t at) {
  const std::string f = std::to_string(at);
  return f + " keydown 1\n" + f + " char 27\n" + f + " keyup 1\n";
}

class ge_quickinput_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    qx_winbox_consolinstall();
    engine()->addmodule(&bar);
    flow = ge_game::getinstance();
  }
  void TearDown() override {
    qx_driver_replayinput(nullptr);
    qx_lowdriver_headless_setpollobserver(nullptr, nullptr);
    ge_game_quitallowed = 0;
    ge_interfacedata::deleteinstance();
    ge_game::deleteinstance();
    engine()->removemodule("inventory");
    engine()->resetexit();
    engine()->resetquit();
    engine()->setdisplayscreen(1);
    qx_winbox_consoluninstall();
    ge_test_frontfixture::TearDown();
  }
  // Replays the recording from the next input read, watched (limit reads).
  void replay(const std::string& lines, int32_t limit) {
    const std::string path = folder.folder + "quick.txt";
    qx_test_writefile(path, std::vector<uint8_t>(lines.begin(), lines.end()));
    watch = quickwatch{};
    watch.limit = limit;
    qx_lowdriver_headless_setpollobserver(&quickwatch::observe, &watch);
    ASSERT_EQ(qx_driver_replayinput(path.c_str()), 0);
  }
  // Frames of the module manager until the watch's reads reach polls.
  void runto(int32_t polls) {
    while (watch.polls < polls && !engine()->isquit()) runframes(1);
  }
  quickitembar bar;
  ge_game* flow = nullptr;
  quickwatch watch;
};

}  // namespace

TEST_F(ge_quickinput_f, quick_clicks_on_a_screens_button_turn_every_page) {
  ge_interfacedata* d = ge_interfacedata::getinstance();
  d->init("3le277t0", 1, 1, 0);
  for (int32_t p = 0; p < 13; ++p) {
    d->addpage("bitmaps/n02_ph01a.lmd");
    d->addtext("nol1u2v3");
  }
  engine()->addmodule(d);
  runframes(3);
  const ge_button* next = d->getnextbutton();
  const int32_t x = next->getposition().x + next->getsize().x / 2, y = next->getposition().y + next->getsize().y / 2;
  // Five reads apart: one click falls on the frame's own present, the next
  // on the one the screen's drawing makes, and so on.
  replay(quickclicks(x, y, 12, 4, 5), 400);
  runto(80);
  EXPECT_EQ(d->getcurrentpage(), 12) << "one page a click, none lost";
}

TEST_F(ge_quickinput_f, quick_clicks_on_a_pages_zone_count_once_each) {
  ge_page* page = engine()->loadpage("pages/langue.pge");
  ASSERT_NE(page, nullptr);
  const int32_t zone = page->findevent("francais");
  ASSERT_GE(zone, 0);
  const int32_t x = page->getoffsetx() + (page->geteventx1(zone) + page->geteventx2(zone)) / 2;
  const int32_t y = page->getoffsety() + (page->geteventy1(zone) + page->geteventy2(zone)) / 2;
  replay(quickclicks(x, y, 6, 3, 3), 400);
  int32_t clicked = 0;
  while (watch.polls < 30) {
    runframes(1);
    clicked += page->iseventclicked(zone);
  }
  EXPECT_EQ(clicked, 6);
  engine()->unloadpage("pages/langue.pge");
}

// Escape within one read opens the quit box; a quick click on its
// "go on" button closes it; Escape again opens it, and Escape within one
// read in the box answers it the same way; the game never quits.
TEST_F(ge_quickinput_f, a_quick_escape_asks_and_quick_answers_close_the_box) {
  ge_game_quitallowed = 1;
  runframes(2);
  // The box's buttons slide in for about 400 ms: the answers come later.
  const int32_t stay = ge_test_declinex, stayy = ge_test_boxy;
  replay(quickescape(4) + quickclicks(stay, stayy, 1, 120, 1) + quickescape(200) + quickescape(320), 600);
  runto(420);
  EXPECT_EQ(watch.boxes, 2);
  EXPECT_EQ(ge_messagebox_isopen(), 0);
  EXPECT_EQ(engine()->isquit(), 0) << "answered within the reads given";
}

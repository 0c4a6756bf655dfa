// The pocket device hub and the pocket-device flow on the generated data
// set: each button's choice, the hit rule of the narrow buttons, the mail
// picture chosen by the item bar's look, the first frame, and the flow's
// loop started from the item bar's button, which leaves the screen under
// the device, the item bar and the cursor as it found them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_button.hpp"
#include "ge_cellular.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_interfaceearth.hpp"
#include "ge_inventory.hpp"
#include "ge_ipocket.hpp"
#include "ge_level.hpp"
#include "ge_gamedoubles.hpp"
#include "ge_test_frontfixture.h"
#include "ge_test_gamefixture.h"
#include "ge_test_player.h"
#include "qx_screen.h"
#include "qx_test_kes.h"
#include "qx_winbox.h"

namespace {

class ge_ipocket_f : public ge_test_frontfixture {
 protected:
  void SetUp() override {
    ge_test_frontfixture::SetUp();
    qx_winbox_consolinstall();
    ge_zerlan::getinstance()->setcurrentprofile(0);
  }
  void TearDown() override {
    delete player;
    ge_ipocket::deleteinstance();
    ge_interfaceearth::deleteinstance();
    ge_level::deleteinstance();
    ge_gamedoubles_set(nullptr);
    ge_game::deleteitembar();
    ge_effect::deleteinstance();
    ge_game::deleteinstance();
    engine()->resetexit();
    qx_winbox_consoluninstall();
    ge_test_frontfixture::TearDown();
  }
  // A new hub, built and shown for a frame.
  static ge_ipocket* newhub() {
    ge_ipocket* hub = ge_ipocket::getinstance();
    hub->init();
    runframes(1);
    return hub;
  }
  // A click at (x, y) on a fresh hub: the choice it made, -1 when the hub
  // is still there (it is then deleted).
  static int32_t hubclick(int32_t x, int32_t y) {
    ge_ipocket::choice = -1;
    newhub();
    press(x, y);
    runframes(1);
    release(x, y);
    const int32_t left = runframes(1);
    engine()->resetexit();
    if (ge_ipocket::peekinstance()) {
      EXPECT_EQ(left, 0);
      ge_ipocket::deleteinstance();
      return -1;
    }
    EXPECT_EQ(left, 1);
    return ge_ipocket::choice;
  }
  // The button's rectangle and normal picture, read from a hub.
  struct hubbutton {
    ge_vec2d position, size;
    int32_t fullwidth = 0;
    int32_t transparentx = -1, transparenty = -1;  // a see-through point in the hit rectangle
  };
  static hubbutton readbutton(int32_t index) {
    hubbutton out;
    ge_ipocket* hub = ge_ipocket::getinstance();
    hub->init();
    const ge_button* b = hub->getbutton(index);
    out.position = b->getposition();
    out.size = b->getsize();
    qx_bitmap* picture = b->getnormalbitmap();
    out.fullwidth = picture ? picture->getsizex() : 0;
    if (picture) {
      picture->crunch(0);
      for (int32_t y = 0; y < out.size.y && out.transparentx < 0; ++y)
        for (int32_t x = 0; x < out.size.x && out.transparentx < 0; ++x) {
          int32_t a = 0, r = 0, g = 0, bl = 0;
          picture->getpixel(x, y, &a, &r, &g, &bl);
          if (a == 0) out.transparentx = out.position.x + x, out.transparenty = out.position.y + y;
        }
    }
    ge_ipocket::deleteinstance();
    return out;
  }
  // Screen 0 painted as the scene under the device; its pixels.
  static std::vector<uint16_t> paintunder() {
    engine()->setscreen(0);
    auto* pixels = static_cast<uint16_t*>(qx_screen_getbuffer());
    const int32_t count = qx_screen_getsizex() * qx_screen_getsizey();
    for (int32_t i = 0; i < count; ++i) pixels[i] = static_cast<uint16_t>(i * 31 + 7);
    std::vector<uint16_t> scene(pixels, pixels + count);
    engine()->setscreen(1);
    return scene;
  }
  // What the device leaves when it closes: no hub, the modal level, the
  // item bar shown and enabled, the cursor unlocked, screen 1 selected and
  // screen 0 as it was.
  static void expectputback(const std::vector<uint16_t>& scene, int32_t level) {
    EXPECT_EQ(ge_ipocket::peekinstance(), nullptr);
    EXPECT_EQ(engine()->findmodule("ge_ipocket"), nullptr);
    EXPECT_EQ(engine()->getlevel(), level);
    EXPECT_EQ(engine()->getmoduleflagdisplay("inventory"), 1);
    EXPECT_EQ(engine()->getmoduleflagenabled("inventory"), 1);
    EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
    EXPECT_EQ(engine()->getscreen(), 1);
    engine()->setscreen(0);
    const auto* pixels = static_cast<const uint16_t*>(qx_screen_getbuffer());
    EXPECT_TRUE(std::vector<uint16_t>(pixels, pixels + scene.size()) == scene);
    engine()->setscreen(1);
  }
  ge_test_player* player = nullptr;
};

TEST_F(ge_ipocket_f, each_button_sets_its_choice_and_ends_the_hub_in_the_same_frame) {
  struct row {
    int32_t button, choice;
  } rows[] = {{0, GE_IPOCKET_TREASURES}, {1, GE_IPOCKET_CLOSE}, {2, GE_IPOCKET_PHONE},
              {3, GE_IPOCKET_WORLDMAP},  {4, GE_IPOCKET_MESSAGES}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.button);
    const hubbutton b = readbutton(r.button);
    EXPECT_EQ(hubclick(b.position.x + b.size.x / 2, b.position.y + b.size.y / 2), r.choice);
    EXPECT_EQ(engine()->findmodule("ge_ipocket"), nullptr);
  }
}

TEST_F(ge_ipocket_f, narrow_buttons_react_on_their_left_eight_tenths_where_not_transparent) {
  struct row {
    int32_t button, choice;
    bool narrow;
  } rows[] = {{0, GE_IPOCKET_TREASURES, false}, {1, GE_IPOCKET_CLOSE, false}, {2, GE_IPOCKET_PHONE, true},
              {3, GE_IPOCKET_WORLDMAP, true},   {4, GE_IPOCKET_MESSAGES, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.button);
    const hubbutton b = readbutton(r.button);
    const int32_t middley = b.position.y + b.size.y / 2;
    EXPECT_EQ(b.size.x, r.narrow ? b.fullwidth * 8 / 10 : b.fullwidth);
    // The last column of the hit rectangle reacts; the one after it, still
    // on the picture of a narrow button, does not.
    EXPECT_EQ(hubclick(b.position.x + b.size.x, middley), r.choice);
    if (r.narrow) {
      EXPECT_EQ(hubclick(b.position.x + b.size.x + 1, middley), -1);
      EXPECT_EQ(hubclick(b.position.x + b.fullwidth - 2, middley), -1);
      ASSERT_GE(b.transparentx, 0);
      EXPECT_EQ(hubclick(b.transparentx, b.transparenty), -1);
    } else {
      // Corners react, whatever the picture shows there.
      EXPECT_EQ(hubclick(b.position.x, b.position.y), r.choice);
    }
  }
}

TEST_F(ge_ipocket_f, the_mail_button_shows_new_mail_when_the_item_bar_says_so) {
  ge_game::prepareitembar();
  ge_inventory* bar = ge_inventory::peekinstance();
  const ge_vec2d probe(240, 100);
  const uint16_t plain = picturepixel("bitmaps/n00_fp_fe07a.lmd", probe.x, probe.y);
  const uint16_t mail = picturepixel("bitmaps/n00_fp_fe07d.lmd", probe.x, probe.y);
  ASSERT_NE(plain, mail);
  struct row {
    void (ge_inventory::*set)();
    uint16_t expected;
  } rows[] = {{&ge_inventory::setipocketiconmail, mail}, {&ge_inventory::setipocketiconidle, plain},
              {&ge_inventory::setipocketiconcall, plain}};
  for (const row& r : rows) {
    (bar->*r.set)();
    newhub();
    EXPECT_EQ(shown(272 + probe.x, 445 + probe.y), r.expected);
    ge_ipocket::deleteinstance();
  }
}

TEST_F(ge_ipocket_f, the_first_frame_shows_the_frame_decoration_and_buttons_at_their_places) {
  newhub();
  EXPECT_TRUE(saveframe(framepath("hub")));
  EXPECT_EQ(shown(5, 5), picturepixel("bitmaps/n00_fp_ms01_fe02.lmd", 5, 5));
  EXPECT_EQ(shown(272 + 110, 30 + 190), picturepixel("bitmaps/n00_fp_fe08.lmd", 110, 190));
  EXPECT_EQ(shown(20 + 55, 600 + 40), picturepixel("bitmaps/n00_fp_fe04a.lmd", 55, 40));
  EXPECT_EQ(shown(896 + 55, 600 + 40), picturepixel("bitmaps/n00_fp_fe03a.lmd", 55, 40));
  // The game's name on the backdrop stays clear of the close button.
  EXPECT_EQ(shown(950, 730), picturepixel("bitmaps/n00_fp_ms01_fe02.lmd", 950, 730));
  EXPECT_EQ(shown(100 + 80, 30 + 190), picturepixel("bitmaps/n00_fp_fe05a.lmd", 80, 190));
  EXPECT_EQ(shown(513 + 80, 30 + 190), picturepixel("bitmaps/n00_fp_fe06a.lmd", 80, 190));
  // The backdrop went to the screen not shown.
  engine()->setscreen(0);
  const uint16_t* hidden = static_cast<uint16_t*>(qx_screen_getbuffer());
  EXPECT_EQ(hidden[700 * qx_screen_getsizex() + 600], picturepixel("bitmaps/n00_fg_fe40a.lmd", 600, 700));
  engine()->setscreen(1);
}

int32_t ipocketworldmaps = 0;

TEST_F(ge_ipocket_f, the_device_from_the_item_bar_runs_until_closed_and_puts_everything_back) {
  ge_game::getinstance();  // the flow exists, as in a game
  ge_game::prepareitembar();
  ge_inventory* bar = ge_inventory::peekinstance();
  bar->setipocketiconidle();
  bar->open();
  runframes(6);

  // The scene under the device: screen 0 as it is when the device opens.
  const std::vector<uint16_t> scene = paintunder();
  const int32_t level = engine()->getlevel();
  ge_cursor::getinstance()->setlock(1);

  player = new ge_test_player(true);
  auto hubbuttoncentre = [](int32_t index) {
    const ge_button* b = ge_ipocket::peekinstance()->getbutton(index);
    return ge_vec2d(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
  };
  player->add("world map", ge_test_player::listed("ge_ipocket", 2), [&] {
    const ge_vec2d p = hubbuttoncentre(3);
    player->click(p.x, p.y);
  });
  // The world map, in consult mode, goes back to the device.
  player->add("back from the map", ge_test_player::listed("earth", 30), [&] {
    const ge_interfaceearth* earth = ge_interfaceearth::peekinstance();
    ++ipocketworldmaps;
    EXPECT_EQ(earth->getmode(), GE_EARTH_CONSULT);
    const ge_button* b = earth->getbackbutton();
    player->click(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
  });
  player->add("close", ge_test_player::listed("ge_ipocket", 2), [&] {
    const ge_vec2d p = hubbuttoncentre(1);
    player->click(p.x, p.y);
  });
  const ge_button* device = bar->getipocketbutton();
  const ge_vec2d at(device->getposition().x + device->getsize().x / 2, device->getposition().y + device->getsize().y / 2);
  press(at.x, at.y);
  runframes(1);
  release(at.x, at.y);
  runframes(1);

  EXPECT_EQ(player->done(), (std::vector<std::string>{"world map", "back from the map", "close"}));
  EXPECT_EQ(ipocketworldmaps, 1);
  EXPECT_EQ(ge_interfaceearth::getaction(), GE_EARTH_BACK);
  EXPECT_EQ(ge_ipocket::choice, GE_IPOCKET_CLOSE);
  expectputback(scene, level);
}

// The phone chosen on the device opened from the item bar: a call that is
// closed (result 1) ends the device at once; a free call left by its back
// button (result 0) shows the hub again.
TEST_F(ge_ipocket_f, a_call_from_the_item_bar_reaches_the_phone_and_its_result_decides_the_hub) {
  struct row {
    int32_t scene;  // the pending call
    int32_t mode;   // the phone's call mode
    int32_t result;
    std::vector<std::string> done;
  } rows[] = {
      {9, 1, 1, {"phone", "close the call"}},
      {0, 0, 0, {"phone", "back from the call", "close the device"}},
  };
  ge_game::getinstance();
  ge_game::prepareitembar();
  ge_inventory* bar = ge_inventory::peekinstance();
  bar->setipocketiconidle();
  for (const row& r : rows) {
    SCOPED_TRACE(r.scene);
    bar->open();
    runframes(6);
    const std::vector<uint16_t> scene = paintunder();
    const int32_t level = engine()->getlevel();
    ge_game_callscene = r.scene;
    ge_cellular::result = -1;
    int32_t seenmode = -1, seenlines = -1;
    delete player;
    player = new ge_test_player(true);
    auto centre = [](const ge_button* b) {
      return ge_vec2d(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
    };
    player->add("phone", ge_test_player::listed("ge_ipocket", 2), [&] {
      const ge_vec2d p = centre(ge_ipocket::peekinstance()->getbutton(2));
      player->click(p.x, p.y);
    });
    player->add(r.mode == 1 ? "close the call" : "back from the call", ge_test_player::listed("ge_cellular", 4), [&] {
      const ge_cellular* phone = ge_cellular::peekinstance();
      seenmode = phone->getmode();
      seenlines = phone->getcount();
      const ge_vec2d p = centre(r.mode == 1 ? phone->getclosebutton() : phone->getbackbutton());
      player->click(p.x, p.y);
    });
    if (r.result == 0)
      player->add("close the device", ge_test_player::listed("ge_ipocket", 2), [&] {
        const ge_vec2d p = centre(ge_ipocket::peekinstance()->getbutton(1));
        player->click(p.x, p.y);
      });
    const ge_vec2d at = centre(bar->getipocketbutton());
    press(at.x, at.y);
    runframes(1);
    release(at.x, at.y);
    runframes(1);

    EXPECT_EQ(player->done(), r.done);
    EXPECT_FALSE(player->stalled());
    EXPECT_EQ(seenmode, r.mode);
    EXPECT_EQ(seenlines, 1);
    EXPECT_EQ(ge_cellular::result, r.result);
    EXPECT_EQ(ge_cellular::peekinstance(), nullptr);
    EXPECT_EQ(ge_ipocket::choice, r.result == 1 ? GE_IPOCKET_PHONE : GE_IPOCKET_CLOSE);
    expectputback(scene, level);
  }
  ge_game_callscene = 0;
  ge_game_callidlecount = 0;
}

TEST_F(ge_ipocket_f, a_quit_while_the_hub_runs_closes_the_device_without_a_choice) {
  ge_game* flow = ge_game::getinstance();
  ge_game::prepareitembar();
  const std::vector<uint16_t> scene = paintunder();
  const int32_t level = engine()->getlevel();
  ge_ipocket::choice = GE_IPOCKET_MESSAGES;
  player = new ge_test_player(true);
  player->add("quit", ge_test_player::listed("ge_ipocket", 2), [] { engine()->quit(); });
  const std::vector<std::string> lines = qx_test_console([&] { flow->openipocket(); });
  EXPECT_EQ(player->done(), std::vector<std::string>{"quit"});
  // The last showing's choice is not acted on: the inbox (not built yet)
  // would say so.
  EXPECT_EQ(ge_ipocket::choice, GE_IPOCKET_MESSAGES);
  for (const std::string& l : lines) EXPECT_EQ(l.find("not built yet"), std::string::npos) << l;
  expectputback(scene, level);
  engine()->resetquit();
}

// The hub with no data set mounted: every picture missing.
class ge_ipocket_bare_f : public ge_test_gamefixture {
 protected:
  void TearDown() override {
    ge_ipocket::deleteinstance();
    ge_game::deleteitembar();
    ge_cursor::deleteinstance();
    ge_zerlan::deleteinstance();
    ge_test_gamefixture::TearDown();
  }
};

TEST_F(ge_ipocket_bare_f, without_its_pictures_the_hub_shows_and_goes) {
  ge_game::prepareitembar();
  ge_inventory::peekinstance()->setipocketiconmail();
  ge_ipocket* hub = ge_ipocket::getinstance();
  hub->init();
  press(500, 400);
  runframes(2);
  release(500, 400);
  EXPECT_EQ(runframes(3), 0);
  EXPECT_NE(engine()->findmodule("ge_ipocket"), nullptr);
  ge_ipocket::deleteinstance();
  EXPECT_EQ(engine()->findmodule("ge_ipocket"), nullptr);
}

}  // namespace

// Buttons driven by the mouse module through scripted input: hit tests,
// press, hold, leave, re-enter and release sequences, the click sound, the
// display table, the slide-in, and pictures loaded, suspended and resumed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ge_audio.hpp"
#include "ge_button.hpp"
#include "ge_zerlan.hpp"
#include "ge_test_gamefixture.h"
#include "qx_bitmap.h"
#include "qx_lowdriver_sounddevice.h"
#include "qx_screen.h"
#include "qx_sound.h"

namespace {

// A 32-bit picture of one colour and alpha, wrapped.
qx_bitmap* solid(int32_t sizex, int32_t sizey, uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  // The wrapper belongs to the caller, which frees it with free() or hands it to keep().
  qx_bitmap* picture = qx_bitmap::create("solid", sizex, sizey, 32);
  // Four bytes a pixel, alpha first, then red, green and blue. Tests that write to picture
  // directly rely on this order: byte 4 * i is the alpha of pixel i, and byte 0 that of the
  // top-left one.
  uint8_t* p = picture->getbitmap()->picture;
  for (int32_t i = 0; i < sizex * sizey; ++i) {
    p[4 * i] = a;
    p[4 * i + 1] = r;
    p[4 * i + 2] = g;
    p[4 * i + 3] = b;
  }
  return picture;
}

// Keeps the top 5, 6 and 5 bits, as the 16-bit screen stores them, so that expected colours
// compare exactly: 255, 255, 0 gives 31 << 11 | 63 << 5 = 0xFFE0.
uint16_t rgb565(int32_t r, int32_t g, int32_t b) { return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }

// Reads the screen buffer as rows of 1024 16-bit pixels. The coordinates are not checked, so they
// must lie on the screen.
uint16_t pixelat(int32_t x, int32_t y) { return static_cast<uint16_t*>(qx_screen_getbuffer())[y * 1024 + x]; }

// Counts the channels playing among the first 16. With several playing, attenuation receives the
// value of the last one; with none it is left as it was, so the caller sets it first.
int32_t playingchannels(int32_t* attenuation = nullptr) {
  int32_t n = 0;
  for (int32_t c = 0; c < 16; ++c) {
    qx_tsounddevicechannel info{};
    if (qx_sounddevice_getchannel(c, &info) == 0 && info.playing) {
      ++n;
      if (attenuation) *attenuation = info.attenuation;
    }
  }
  return n;
}

// Owns what a test makes: the button, the pictures passed through keep() and the files named in
// files. A test that ends early on a failed ASSERT is still cleaned up by TearDown.
class ge_button_f : public ge_test_gamefixture {
 protected:
  void SetUp() override {
    ge_test_gamefixture::SetUp();
    qx_screen_clear();
  }
  void TearDown() override {
    // The button goes before the pictures because it may still point at them. The base class comes
    // last, once the test's own objects are released. A test that never set button deletes a null
    // pointer, which does nothing.
    ge_zerlan::deleteinstance();
    delete button;
    for (qx_bitmap* b : pictures) b->free();
    pictures.clear();
    for (const std::string& f : files) std::remove(f.c_str());
    ge_test_gamefixture::TearDown();
  }
  // Returns its argument so that a picture can be made, registered and handed to a button in one
  // expression. A picture registered here must not be freed by the test as well.
  qx_bitmap* keep(qx_bitmap* b) {
    pictures.push_back(b);
    return b;
  }
  // A frame, then the button's input as its owner calls it.
  int32_t frameinput() {
    runframes(1);
    return button->input(mouse);
  }
  // Writes a one-colour square picture to disk and lists it for removal in TearDown. The check is
  // an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
  std::string savepicture(const char* name, uint8_t a, uint8_t r, uint8_t g, uint8_t b, int32_t size = 16) {
    qx_bitmap* p = solid(size, size, a, r, g, b);
    EXPECT_EQ(p->save(name), 0) << name;
    p->free();
    files.push_back(name);
    return name;
  }
  // Deleted in TearDown, so a test that replaces it deletes the old one first and assigns the new
  // one at once.
  ge_button* button = nullptr;
  std::vector<qx_bitmap*> pictures;
  std::vector<std::string> files;
};

}  // namespace

TEST_F(ge_button_f, construction_and_switches) {
  ge_button plain;
  EXPECT_EQ(plain.getstate(), 0);
  EXPECT_EQ(plain.getalpha(), -1);
  EXPECT_EQ(plain.getsize().x, 0);
  EXPECT_EQ(plain.getnormalbitmap(), nullptr);
  EXPECT_EQ(plain.getflags(), 3);
  // The threshold is held between -1 and 255: 300 comes back as 255 and -5 as -1.
  struct {
    int32_t given, stored;
  } clamps[] = {{300, 255}, {-5, -1}, {-1, -1}, {0, 0}, {128, 128}};
  for (auto& c : clamps) {
    plain.setalpha(c.given);
    EXPECT_EQ(plain.getalpha(), c.stored) << c.given;
  }
  // A size of 0, 0 takes the picture's; a given size resizes the picture.
  qx_bitmap* a = keep(solid(40, 20, 255, 1, 2, 3));
  button = new ge_button(a, ge_vec2d(5, 6), ge_vec2d(0, 0), -1);
  EXPECT_EQ(button->getsize().x, 40);
  EXPECT_EQ(button->getsize().y, 20);
  // The picture outlives its button: it was handed in, so the fixture still owns it and the next
  // button can use it.
  delete button;
  button = new ge_button(a, ge_vec2d(5, 6), ge_vec2d(30, 10), 7, "click.wav");
  // The handed-in picture itself is resized, not a copy, so the change shows through the test's
  // own pointer.
  EXPECT_EQ(a->getsizex(), 30);
  EXPECT_EQ(a->getsizey(), 10);
  EXPECT_EQ(button->getposition().x, 5);
  EXPECT_EQ(button->getalpha(), 7);
  button->setsize(50, 60);
  EXPECT_EQ(a->getsizex(), 30) << "setsize leaves the pictures";
  button->setdown();
  EXPECT_EQ(button->isdown(), 1);
  button->resetdown();
  EXPECT_EQ(button->isdown(), 0);
}

// The rectangle includes its right and bottom edges.
TEST_F(ge_button_f, hit_rectangle_and_alpha_test) {
  qx_bitmap* picture = keep(solid(10, 10, 255, 200, 0, 0));
  // Alpha 0 in the picture's top-left pixel.
  picture->getbitmap()->picture[0] = 0;
  button = new ge_button(picture, ge_vec2d(100, 100), ge_vec2d(0, 0), -1);
  // A pixel hits when its alpha is greater than the threshold: 255 passes 254 but not 255, and the
  // transparent corner fails at 0 yet passes at -1, where only the rectangle counts. The picture
  // covers 100 to 109, so 110 is the included edge and 111 the first miss.
  struct {
    int32_t x, y, threshold, hover;
  } cases[] = {
      {100, 100, -1, 1}, {110, 110, -1, 1}, {111, 110, -1, 0}, {110, 111, -1, 0}, {99, 105, -1, 0},
      {100, 100, 0, 0},  {101, 100, 0, 1},  {105, 105, 254, 1}, {105, 105, 255, 0},
      {110, 110, 0, 1},  // the edge reads the clamped last pixel
  };
  for (auto& c : cases) {
    button->setalpha(c.threshold);
    moveto(c.x, c.y);
    frameinput();
    EXPECT_EQ(button->ishover(), c.hover) << c.x << "," << c.y << " threshold " << c.threshold;
  }
  // Without a normal picture nothing hits; hidden and disabled buttons
  // neither.
  ge_button empty;
  // Given a size so that an empty rectangle cannot be the reason for the miss.
  empty.setsize(20, 20);
  moveto(5, 5);
  runframes(1);
  // input() returns 1 when the button leaves the mouse alone and 0 while it is pressed or being
  // released on.
  EXPECT_EQ(empty.input(mouse), 1);
  EXPECT_EQ(empty.ishover(), 0);
  button->setalpha(-1);
  moveto(105, 105);
  // The first pass disables the button, the second hides it; the pointer is over an opaque pixel
  // in both.
  for (int32_t hidden = 0; hidden < 2; ++hidden) {
    if (hidden) button->hide(); else button->disable();
    press(105, 105);
    EXPECT_EQ(frameinput(), 1);
    EXPECT_EQ(button->ishover(), 0);
    EXPECT_EQ(button->getstate(), 0);
    // Let go before the button is shown and enabled again: a button entered with the mouse held
    // goes down, which would spoil the next pass.
    release(105, 105);
    frameinput();
    button->show();
    button->enable();
  }
}

TEST_F(ge_button_f, press_hold_leave_reenter_and_release) {
  // playingchannels() sees only sounds still playing, so the tone has to outlast the longest
  // sequence, six frames.
  std::vector<int16_t> tone(22050, 1000);
  qx_tsound* s = qx_sound_create("click", 22050, 0, 22050);
  // The size is in bytes: 22050 samples of 16 bits are 44100 bytes.
  std::memcpy(s->buffer, tone.data(), tone.size() * 2);
  ASSERT_EQ(qx_sound_savewav(s, "click.wav"), 0);
  qx_sound_free(s);
  files.push_back("click.wav");
  button = new ge_button(keep(solid(50, 50, 255, 9, 9, 9)), ge_vec2d(200, 200), ge_vec2d(0, 0), -1, "click.wav");
  // The click is a sound effect: heard at the player's sound-effects volume
  // (100 of 255: -2000 log10(255 / 100) hundredths of a decibel).
  ge_zerlan* profile = ge_zerlan::getinstance();
  ge_profiles_reset(profile->getprofiles());
  profile->getcurrentprofile()->soundvolume = 100;
  enum act { none, pressin, pressout, movein, moveout, releasein, releaseout };
  // One action, then what the frame after it must give. State 0 is up, 1 held down on the button,
  // and 2 the single frame of the release on it, which is the click. isdown() is 1 in state 1
  // only.
  struct step {
    act a;
    int32_t state, result, down;
  };
  struct {
    const char* name;
    std::vector<step> steps;
    int32_t sounds;
  } cases[] = {
      {"press, hold three frames, release on it",
       {{pressin, 1, 0, 1}, {none, 1, 0, 1}, {none, 1, 0, 1}, {none, 1, 0, 1}, {releasein, 2, 0, 0}, {none, 0, 1, 0}},
       1},
      {"press on it, leave, release outside",
       {{pressin, 1, 0, 1}, {moveout, 0, 1, 0}, {none, 0, 1, 0}, {releaseout, 0, 1, 0}},
       1},
      {"press outside, enter holding, release on it",
       {{pressout, 0, 1, 0}, {movein, 1, 0, 1}, {releasein, 2, 0, 0}},
       0},
      {"leave and come back holding still clicks",
       {{pressin, 1, 0, 1}, {moveout, 0, 1, 0}, {movein, 1, 0, 1}, {releasein, 2, 0, 0}},
       1},
  };
  for (auto& c : cases) {
    // Restarted for each case so that a click still playing from the previous one is not counted.
    qx_sound_reset();
    qx_sound_init();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const step& st = c.steps[i];
      switch (st.a) {
        case none: break;
        case pressin: press(210, 210); break;
        case pressout: press(400, 400); break;
        case movein: moveto(220, 220); break;
        case moveout: moveto(300, 300); break;
        case releasein: release(220, 220); break;
        case releaseout: release(300, 300); break;
      }
      EXPECT_EQ(frameinput(), st.result) << c.name << ", step " << i;
      EXPECT_EQ(button->getstate(), st.state) << c.name << ", step " << i;
      EXPECT_EQ(button->isdown(), st.down) << c.name << ", step " << i;
      // Checked on the first step alone, to tie the sound to the press itself. The case that
      // presses outside expects none here, and none at the end either, although it enters the
      // button and clicks.
      if (i == 0) {
        int32_t attenuation = 0;
        EXPECT_EQ(playingchannels(&attenuation), c.sounds) << c.name << ": the sound plays in the press frame";
        if (c.sounds) {
          // 255 / 100 is 2.55, whose log10 is 0.4065; times 2000 that is 813.
          EXPECT_EQ(attenuation, -813) << c.name;
        }
      }
    }
    EXPECT_EQ(playingchannels(), c.sounds) << c.name << ": once";
    // These frames move the pointer away but do not call the button's input(), so its state
    // carries over: the third case ends in state 2 and the fourth presses from there.
    moveto(0, 0);
    runframes(2);
  }
}

TEST_F(ge_button_f, display_table) {
  // One colour for each picture, so that a pixel names the picture drawn last over it.
  const uint16_t normal = rgb565(255, 0, 0), pressed = rgb565(0, 255, 0), hovered = rgb565(0, 0, 255),
                 disabled = rgb565(255, 255, 0), nothing = 0;
  struct {
    const char* name;
    bool p, h, d;
    int32_t down, hover, enabled;
    // Two pixels tell what lies under the normal picture: with disabled drawn first and normal
    // over it, the left shows disabled and the right normal.
    uint16_t left, right;  // the pixel in the left half (normal transparent there) and in the right half
  } cases[] = {
      {"down with a pressed picture", true, true, true, 1, 1, 1, pressed, pressed},
      {"down without a pressed picture, hovered", false, true, true, 1, 1, 1, hovered, hovered},
      {"hovered", true, true, true, 0, 1, 1, hovered, hovered},
      {"hover picture, not hovered, enabled", true, true, true, 0, 0, 1, nothing, normal},
      {"hover picture, disabled", true, true, true, 0, 0, 0, disabled, disabled},
      {"hover picture, disabled, no disabled picture", true, true, false, 0, 0, 0, nothing, nothing},
      {"no hover picture, enabled", true, false, true, 0, 0, 1, nothing, normal},
      {"no hover picture, disabled but hovered", true, false, true, 0, 1, 0, nothing, normal},
      {"no hover picture, disabled: disabled under normal", true, false, true, 0, 0, 0, disabled, normal},
      {"no hover picture, disabled, no disabled picture", true, false, false, 0, 0, 0, nothing, normal},
  };
  for (auto& c : cases) {
    qx_bitmap* n = solid(20, 10, 255, 255, 0, 0);
    // The normal picture is transparent in its left half.
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) n->getbitmap()->picture[4 * (y * 20 + x)] = 0;
    // This picture is not passed to keep(), so it is freed at the end of the pass, after the
    // button that points at it.
    auto* b = new ge_button(n, ge_vec2d(300, 300), ge_vec2d(0, 0), -1);
    if (c.p) b->setpressedbitmap(keep(solid(20, 10, 255, 0, 255, 0)));
    if (c.h) b->sethoverbitmap(keep(solid(20, 10, 255, 0, 0, 255)));
    if (c.d) b->setdisabledbitmap(keep(solid(20, 10, 255, 255, 255, 0)));
    // hover comes from input: the pointer over the opaque right half.
    moveto(c.hover ? 315 : 0, c.hover ? 305 : 0);
    runframes(1);
    // Input runs while the button is still up and enabled. A disabled button does not take hover,
    // so the row that is disabled but hovered can only be reached by disabling afterwards.
    b->input(mouse);
    if (c.down) b->setdown();
    if (!c.enabled) b->disable();
    // Cleared after the frame and just before drawing, so that a pixel of 0 means the button drew
    // nothing there.
    qx_screen_clear();
    b->display();
    EXPECT_EQ(pixelat(302, 305), c.left) << c.name;
    EXPECT_EQ(pixelat(315, 305), c.right) << c.name;
    delete b;
    n->free();
  }
}

TEST_F(ge_button_f, slide_in_from_the_nearest_corner) {
  // Width 980 at x 20: the centre lies left of the middle, so the button
  // starts at -980 and covers 1,000 pixels: 2,500 pixels per second, 40 per
  // 16 ms frame.
  button = new ge_button(keep(solid(980, 10, 255, 1, 1, 1)), ge_vec2d(20, 100), ge_vec2d(0, 0), -1);
  // The centre is 20 + 490 = 510, left of 512, and 105, above 384, so the start is the top-left
  // corner, one button width and height off the screen.
  button->slidein();
  EXPECT_EQ(button->getposition().x, -980);
  EXPECT_EQ(button->getposition().y, -10);
  int32_t frames = 0;
  std::vector<int32_t> xs;
  // The limit of 100 frames ends the loop if the slide never finishes.
  while (button->issliding() && frames < 100) {
    runframes(1);
    button->display();
    xs.push_back(button->getposition().x);
    ++frames;
  }
  ASSERT_GE(xs.size(), 2u);
  EXPECT_EQ(xs[0], -940);
  EXPECT_EQ(xs[1], -900);
  EXPECT_EQ(button->getposition().x, 20);
  EXPECT_EQ(button->getposition().y, 100);
  // At 40 pixels a frame, 24 frames bring x from -980 to -20 and the 25th to 20. All but the first
  // 24 entries must therefore be 20, with no overshoot.
  EXPECT_EQ(std::count(xs.begin(), xs.end(), 20), static_cast<long>(xs.size() - 24)) << "stops exactly on the target";
  // From the bottom-right quarter the button comes from the bottom right.
  button->setposition(900, 700);
  // The centre is now at 1390, 705, right of 512 and below 384, so the start is 1024, 768, just
  // past the screen's last pixel.
  button->slidein();
  EXPECT_EQ(button->getposition().x, 1024);
  EXPECT_EQ(button->getposition().y, 768);
  for (int32_t i = 0; i < 100 && button->issliding(); ++i) {
    runframes(1);
    button->display();
  }
  EXPECT_EQ(button->getposition().x, 900);
  EXPECT_EQ(button->getposition().y, 700);
}

TEST_F(ge_button_f, pictures_from_files_suspend_and_resume) {
  // Four different colours, so that a picture reloaded into the wrong slot is noticed.
  std::string n = savepicture("btna.tga", 255, 255, 0, 0), p = savepicture("btnb.tga", 255, 0, 255, 0),
              h = savepicture("btnc.tga", 255, 0, 0, 255), d = savepicture("btnd.tga", 255, 255, 255, 0);
  button = new ge_button(n.c_str(), 40, 50, 32, 32, -1, "");
  ASSERT_NE(button->getnormalbitmap(), nullptr);
  EXPECT_EQ(button->getnormalbitmap()->getsizex(), 32) << "resized to the button";
  button->loadpressedbitmap(p.c_str());
  button->loadhoverbitmap(h.c_str());
  button->loaddisabledbitmap(d.c_str());
  // The slot held a picture until now: a failed load drops the old one too instead of keeping it.
  button->loadhoverbitmap("missing.tga");
  EXPECT_EQ(button->gethoverbitmap(), nullptr) << "a file that cannot be read leaves the slot empty";
  button->loadhoverbitmap(h.c_str());
  // A handed-in picture survives suspend.
  qx_bitmap* handed = keep(solid(8, 8, 255, 1, 2, 3));
  // Packs the top-left pixel as 0xRRGGBB; its alpha is read but left out.
  auto colour = [](qx_bitmap* b) {
    int32_t a = 0, r = 0, g = 0, bl = 0;
    b->getpixel(0, 0, &a, &r, &g, &bl);
    return r << 16 | g << 8 | bl;
  };
  // Drops the loaded pictures but not their file names, from which resume() loads them again
  // without arguments.
  button->suspend();
  EXPECT_EQ(button->getnormalbitmap(), nullptr);
  EXPECT_EQ(button->getpressedbitmap(), nullptr);
  EXPECT_EQ(button->gethoverbitmap(), nullptr);
  EXPECT_EQ(button->getdisabledbitmap(), nullptr);
  button->resume();
  ASSERT_NE(button->getnormalbitmap(), nullptr);
  ASSERT_NE(button->getdisabledbitmap(), nullptr);
  EXPECT_EQ(colour(button->getnormalbitmap()), 0xFF0000);
  EXPECT_EQ(colour(button->getpressedbitmap()), 0x00FF00);
  EXPECT_EQ(colour(button->gethoverbitmap()), 0x0000FF);
  EXPECT_EQ(colour(button->getdisabledbitmap()), 0xFFFF00);
  // The constructor had stretched the 16-pixel file to 32; resume() does not repeat that.
  EXPECT_EQ(button->getnormalbitmap()->getsizex(), 16) << "reloaded pictures keep their files' size";
  // Takes the place of the loaded picture. It stays the test's own: were suspend() to free it,
  // TearDown would free it a second time.
  button->setpressedbitmap(handed);
  button->suspend();
  EXPECT_EQ(button->getpressedbitmap(), handed);
  button->resume();
  // The button frees what it loaded when it goes (the fixture's leak check).
}

TEST_F(ge_button_f, drawat_draws_normal_away_and_pressed_in_place) {
  const uint16_t red = rgb565(255, 0, 0), green = rgb565(0, 255, 0);
  button = new ge_button(keep(solid(10, 10, 255, 255, 0, 0)), ge_vec2d(100, 100), ge_vec2d(0, 0), -1);
  // The two forms of drawat differ in one case, down without a pressed picture: the point form
  // falls back to the normal picture at the point, the other draws nothing.
  struct {
    const char* name;
    bool pressed, down, point;
    uint16_t at, home;  // the pixel at (500, 500) and at the button's own place
  } cases[] = {
      {"up: the normal picture at the point", true, false, false, red, 0},
      {"down: the pressed picture at home only", true, true, false, 0, green},
      {"point form, up", true, false, true, red, 0},
      {"point form, down", true, true, true, 0, green},
      {"point form, down without a pressed picture", false, true, true, red, 0},
      {"down without a pressed picture draws nothing", false, true, false, 0, 0},
  };
  for (auto& c : cases) {
    // A null pointer empties the slot. Pictures from earlier cases stay alive until TearDown, so
    // replacing one leaves no dangling pointer.
    button->setpressedbitmap(c.pressed ? keep(solid(10, 10, 255, 0, 255, 0)) : nullptr);
    if (c.down) button->setdown();
    else button->resetdown();
    qx_screen_clear();
    if (c.point) button->drawat(ge_vec2d(500, 500));
    else button->drawat(500, 500);
    // Both samples lie 5 pixels inside a 10-pixel picture, and both are checked, so drawing in the
    // wrong place or in two places fails.
    EXPECT_EQ(pixelat(505, 505), c.at) << c.name;
    EXPECT_EQ(pixelat(105, 105), c.home) << c.name;
  }
}

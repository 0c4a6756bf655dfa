// The profile choice and the chosen-profile summary on the generated data
// set, frame by frame: signatures and rank pictures of used and empty
// slots, the delete mode and its button, a held profile button sinking its
// signature, the quit button, deletion, and the one-frame summary left in
// the drawing screen.
#include <gtest/gtest.h>

#include <cstring>

#include "ge_button.hpp"
#include "ge_test_profilfixture.h"

namespace {

// Zones "picturefirstprofil" and "picturesecondprofil": 192 x 96 pixels, 4
// screen pixels a signature pixel; the summary's zone "picture" the same.
constexpr int32_t kFirstX = 400, kFirstY = 210, kSecondX = 400, kSecondY = 430;
constexpr int32_t kSummaryX = 416, kSummaryY = 200;
constexpr const char* kRanks[] = {"bitmaps/n00_fm03_fe06a.lmd", "bitmaps/n00_fm03_fe06b.lmd",
                                  "bitmaps/n00_fm03_fe06c.lmd", "bitmaps/n00_fm03_fe06d.lmd",
                                  "bitmaps/n00_fm03_fe06e.lmd"};

// A signature with ink where (x + 2 * y) % 7 < 3, packed as the record
// keeps it.
bool patternink(int32_t x, int32_t y) { return (x + 2 * y) % 7 < 3; }
void fillpattern(uint8_t* signature) {
  std::memset(signature, 0, GE_PROFILE_SIGNATURESIZE);
  for (int32_t i = 0; i < 48 * 24; ++i)
    if (patternink(i % 48, i / 48)) signature[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
}

// Both screens draw signatures and rank pictures.
class ge_profilscreen_f : public ge_test_profilfixture {
 protected:
  // A slot in use with the score and the pattern signature.
  void useslot(int32_t slot, int32_t score) {
    ge_profileslot& s = game->getprofiles()->slot[slot];
    s.used = 1;
    s.score = static_cast<uint16_t>(score);
    fillpattern(s.signature);
  }
  // The rank picture shown at (x, y): 0 to 4, -1 for none.
  static int32_t rankshown(int32_t x, int32_t y) {
    for (int32_t rank = 0; rank < 5; ++rank)
      if (shows(x, y, kRanks[rank])) return rank;
    return -1;
  }
  // The signature shown 4 times enlarged at (x, y): ink by the pattern, or
  // all white.
  static void expectsignature(int32_t x0, int32_t y0, bool pattern) {
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        const uint16_t expected = pattern && patternink(x, y) ? 0x0000 : 0xFFFF;
        ASSERT_EQ(pixelat(x0 + 4 * x + 1, y0 + 4 * y + 2), expected) << x << "," << y;
      }
  }
};

class ge_loadprofil_f : public ge_profilscreen_f {
 protected:
  // The flow's start: screen made and added, then its page loaded.
  ge_loadprofil* open() {
    ge_loadprofil* screen = ge_loadprofil::getinstance();
    engine()->addmodule(screen);
    choosepage = loadpage("pages/chooseprofile.pge");
    engine()->resetexit();
    return screen;
  }
  // The flow's reading of the zones after a frame: the slot chosen, 2 for
  // the language, -1 for none.
  int32_t poll() {
    if (clicked(choosepage, "firstprofil")) return 0;
    if (clicked(choosepage, "secondprofil")) return 1;
    if (clicked(choosepage, "language")) return 2;
    return -1;
  }
  int32_t clickat(int32_t x, int32_t y) {
    click(x, y);
    runframes(1);
    return poll();
  }
  ge_page* choosepage = nullptr;
};

}  // namespace

TEST(ge_profilhelper, rank_bands) {
  struct {
    int32_t score, rank;
  } cases[] = {{0, 0},    {999, 0},  {1000, 1}, {2499, 1}, {2500, 2},     {4499, 2},
               {4500, 3}, {6999, 3}, {7000, 4}, {65535, 4}, {-5, 0}};
  for (auto& c : cases) EXPECT_EQ(ge_profilhelper::getrank(c.score), c.rank) << c.score;
}

TEST_F(ge_loadprofil_f, both_slots_empty_white_signatures_no_rank_delete_disabled) {
  ge_loadprofil* screen = open();
  EXPECT_STREQ(screen->getname(), "loadprofil");
  EXPECT_EQ(screen->getpriority(), 5);
  settle();
  // The profile zones fit their buttons; language and delete keep theirs.
  struct {
    const char* zone;
    int32_t x1, y1, x2, y2;
  } zones[] = {{"firstprofil", 140, 200, 360, 300},
               {"secondprofil", 140, 420, 360, 520},
               {"language", 140, 640, 360, 710},
               {"delete", 660, 640, 880, 710}};
  for (auto& z : zones) {
    int32_t i = choosepage->findevent(z.zone);
    EXPECT_EQ(choosepage->geteventx2(i), z.x2) << z.zone;
    EXPECT_EQ(choosepage->geteventy2(i), z.y2) << z.zone;
  }
  EXPECT_EQ(screen->getquitbutton()->getposition().x, 922);
  EXPECT_EQ(screen->getquitbutton()->getposition().y, 33);
  expectsignature(kFirstX, kFirstY, false);
  expectsignature(kSecondX, kSecondY, false);
  EXPECT_EQ(rankshown(612, kFirstY - 30), -1);
  EXPECT_EQ(rankshown(612, kSecondY - 30), -1);
  EXPECT_TRUE(shows(660, 640, "bitmaps/n00_fm03_fe05d.lmd"));
  EXPECT_TRUE(shows(140, 200, "bitmaps/n00_fm03_fe03a.lmd"));
  // A disabled delete button takes no click: the mode stays off.
  EXPECT_EQ(clickat(700, 660), -1);
  EXPECT_EQ(screen->deletemode, 0);
}

TEST_F(ge_loadprofil_f, only_the_used_second_slot_shows_its_rank) {
  useslot(1, 2500);
  open();
  settle();
  expectsignature(kFirstX, kFirstY, false);
  expectsignature(kSecondX, kSecondY, true);
  EXPECT_EQ(rankshown(612, kFirstY - 30), -1);
  EXPECT_EQ(rankshown(612, kSecondY - 30), 2);
  EXPECT_TRUE(shows(660, 640, "bitmaps/n00_fm03_fe05a.lmd"));
  expectframe(0xD951D68E, "second");
  EXPECT_EQ(clickat(200, 450), 1);
}

TEST_F(ge_loadprofil_f, delete_button_arms_and_disarms_and_a_profile_click_keeps_it) {
  game->getprofiles()->slot[0].used = 1;
  ge_loadprofil* screen = open();
  settle();
  for (int32_t mode : {1, 0, 1}) {
    EXPECT_EQ(clickat(700, 660), -1);
    EXPECT_EQ(screen->deletemode, mode);
    EXPECT_EQ(screen->getdeletebutton()->isdown(), mode);
    // The button shows its pressed picture exactly while armed.
    EXPECT_EQ(shows(660, 640, "bitmaps/n00_fm03_fe05c.lmd"), mode == 1);
  }
  EXPECT_EQ(clickat(200, 230), 0);
  EXPECT_EQ(screen->deletemode, 1);
  EXPECT_EQ(screen->getdeletebutton()->isdown(), 1);
  // A press held and moved over the button toggles once, in its first frame.
  press(700, 660);
  runframes(1);
  for (int32_t x = 710; x <= 730; x += 10) {
    moveto(x, 665);
    runframes(1);
  }
  release(730, 665);
  runframes(1);
  EXPECT_EQ(screen->deletemode, 0);
}

// Each profile button answers the pointer as the page's other buttons do:
// its hover look under it, its own look again once it has left.
TEST_F(ge_loadprofil_f, a_profile_button_shows_its_hover_look_under_the_pointer) {
  useslot(0, 1000);
  open();
  settle();
  struct {
    int32_t x, y;
    const char* normal;
    const char* hover;
  } slots[] = {{140, 200, "bitmaps/n00_fm03_fe03a.lmd", "bitmaps/n00_fm03_fe03b.lmd"},
               {140, 420, "bitmaps/n00_fm03_fe04a.lmd", "bitmaps/n00_fm03_fe04b.lmd"}};
  for (const auto& slot : slots) {
    SCOPED_TRACE(slot.y);
    EXPECT_TRUE(shows(slot.x, slot.y, slot.normal));
    moveto(slot.x + 60, slot.y + 40);
    runframes(2);
    EXPECT_TRUE(shows(slot.x, slot.y, slot.hover));
    EXPECT_FALSE(shows(slot.x, slot.y, slot.normal));
    moveto(30, 380);
    runframes(2);
    EXPECT_TRUE(shows(slot.x, slot.y, slot.normal));
  }
}

// Held down, a profile button sinks its signature 10 units left and 20
// down, and its rank 20 down; released, both come back.
TEST_F(ge_loadprofil_f, a_held_profile_button_moves_its_signature) {
  useslot(0, 7000);
  ge_loadprofil* screen = open();
  settle();
  press(200, 230);
  runframes(3);
  EXPECT_EQ(screen->getdrawposition(0).x, kFirstX - 10);
  EXPECT_EQ(screen->getdrawposition(0).y, kFirstY + 20);
  EXPECT_EQ(screen->getdrawposition(1).y, kSecondY);
  expectsignature(kFirstX - 10, kFirstY + 20, true);
  EXPECT_EQ(rankshown(612, kFirstY - 10), 4);
  EXPECT_TRUE(shows(140, 200, "bitmaps/n00_fm03_fe03c.lmd"));
  release(200, 230);
  runframes(1);
  EXPECT_EQ(poll(), 0);
  runframes(1);
  EXPECT_EQ(screen->getdrawposition(0).x, kFirstX);
  EXPECT_EQ(screen->getdrawposition(0).y, kFirstY);
  expectsignature(kFirstX, kFirstY, true);
  EXPECT_EQ(rankshown(612, kFirstY - 30), 4);
  // The second button: the same, on its own signature.
  press(200, 450);
  runframes(2);
  EXPECT_EQ(screen->getdrawposition(1).x, kSecondX - 10);
  EXPECT_EQ(screen->getdrawposition(1).y, kSecondY + 20);
  EXPECT_EQ(screen->getdrawposition(0).y, kFirstY);
  release(200, 450);
  runframes(2);
  EXPECT_EQ(screen->getdrawposition(1).y, kSecondY);
}

TEST_F(ge_loadprofil_f, quit_button_requests_quit_and_ends_the_loop) {
  ge_loadprofil* screen = open();
  settle();
  EXPECT_EQ(screen->isquitrequested(), 0);
  press(957, 68);
  EXPECT_EQ(runframes(1), 0);
  release(957, 68);
  EXPECT_EQ(runframes(1), 1);
  EXPECT_EQ(screen->isquitrequested(), 1);
  EXPECT_EQ(screen->deletemode, 0);
}

TEST_F(ge_loadprofil_f, slots_in_use) {
  struct {
    uint8_t used0, used1;
    int32_t any, first, second, other;
  } cases[] = {{0, 0, 0, 0, 0, 0}, {1, 0, 1, 1, 0, 0}, {0, 1, 1, 0, 1, 0}, {1, 2, 1, 1, 1, 0}};
  for (auto& c : cases) {
    game->getprofiles()->slot[0].used = c.used0;
    game->getprofiles()->slot[1].used = c.used1;
    EXPECT_EQ(ge_loadprofil::isprofileused(-1), c.any);
    EXPECT_EQ(ge_loadprofil::isprofileused(0), c.first);
    EXPECT_EQ(ge_loadprofil::isprofileused(1), c.second);
    EXPECT_EQ(ge_loadprofil::isprofileused(2), c.other);
  }
}

TEST_F(ge_loadprofil_f, deleteprofile_erases_saves_and_whitens) {
  useslot(0, 1234);
  useslot(1, 1234);
  game->getprofiles()->slot[1].language = GE_LANGUAGE_DE;
  ge_loadprofil* screen = open();
  settle();
  expectsignature(kSecondX, kSecondY, true);
  screen->deleteprofile(1);
  runframes(1);
  expectsignature(kFirstX, kFirstY, true);
  expectsignature(kSecondX, kSecondY, false);
  EXPECT_EQ(rankshown(612, kSecondY - 30), -1);
  EXPECT_EQ(rankshown(612, kFirstY - 30), 1);
  // Erased as the record erases a slot, and saved at once.
  const std::vector<uint8_t> saved = savedrecord();
  ASSERT_EQ(saved.size(), static_cast<size_t>(GE_PROFILE_SIZE));
  EXPECT_EQ(saved[GE_PROFILE_SLOTSIZE + 4], 0);
  EXPECT_EQ(saved[GE_PROFILE_SLOTSIZE + 160], GE_LANGUAGE_DE);
  EXPECT_EQ(saved[4], 1);
}

// Deleting the screen removes its module; its page, still loaded, is
// neither updated nor drawn any more.
TEST_F(ge_loadprofil_f, deletion_removes_the_module_and_stills_the_page) {
  open();
  settle();
  ge_loadprofil::deleteinstance();
  EXPECT_EQ(engine()->findmodule("loadprofil"), nullptr);
  EXPECT_EQ(choosepage->getflags(), 0);
  runframes(1);
}

// ---- Chosen profile ----

namespace {

class ge_profilchosed_f : public ge_profilscreen_f {
 protected:
  // The flow's way: made, given the slot, added, the page loaded, drawing
  // screen 0.
  void open(int32_t slot, const char* page) {
    ge_profilchosed* screen = ge_profilchosed::getinstance();
    screen->init(slot);
    engine()->addmodule(screen);
    if (page) loadpage(page);
    engine()->setscreen(0);
    qx_screen_clear();
    engine()->resetexit();
  }
};

}  // namespace

TEST_F(ge_profilchosed_f, composes_one_frame_then_leaves_without_presenting) {
  struct {
    int32_t slot;
    const char* page;
    int32_t score, rank;
  } cases[] = {{1, "pages/mainmenupicture2.pge", 2500, 2}, {0, "pages/mainmenupicture.pge", 999, 0}};
  for (auto& c : cases) {
    useslot(c.slot, c.score);
    open(c.slot, c.page);
    EXPECT_EQ(ge_profilchosed::peekinstance()->getprofileslot(), c.slot);
    const int32_t before = presented();
    EXPECT_EQ(engine()->frame(), 1) << c.slot;
    EXPECT_EQ(presented(), before);
    EXPECT_EQ(ge_profilchosed::peekinstance(), nullptr);
    EXPECT_EQ(engine()->findmodule("ge_profilchosed"), nullptr);
    // The composition stays in drawing screen 0: signature in the zone,
    // rank centred at 384.
    EXPECT_EQ(engine()->getscreen(), 0);
    expectsignature(kSummaryX, kSummaryY, true);
    EXPECT_EQ(rankshown(512 - 60, 384), c.rank) << c.slot;
    engine()->unloadpage(c.page);
    pages.clear();
    engine()->setscreen(1);
  }
}

// A slot that names no page composes only the rank and still ends the loop.
TEST_F(ge_profilchosed_f, a_slot_without_page_still_ends_the_loop) {
  open(2, nullptr);
  EXPECT_EQ(engine()->frame(), 1);
  EXPECT_EQ(ge_profilchosed::peekinstance(), nullptr);
  EXPECT_EQ(pixelat(kSummaryX + 1, kSummaryY + 2), 0x0000);
  EXPECT_EQ(rankshown(512 - 60, 384), 0);
  engine()->setscreen(1);
}

// The profiler: counters, timers, texts and their publication.
#include <gtest/gtest.h>

#include <string>

#include "qx_lowdriver_headless.h"
#include "qx_profile.h"
#include "qx_sys.h"
#include "qx_test_kes.h"
#include "qx_test_screen.h"

// Tests the profiler's table of counters, timers and texts through its C functions, and reads its
// error reports back from the console. Values gathered during a frame reach the getters only when
// a clear publishes them, so the tests count clears: the install makes the first and the sixteenth
// publishes. The fixture installs the console before the profiler, takes both down in reverse,
// then resets the debug mode that one test turns on.
class qx_profile : public qx_test_screen {
 protected:
  void SetUp() override {
    qx_test_screen::SetUp();
    qx_winbox_consolinstall();
    qx_profile_install();
  }
  void TearDown() override {
    qx_profile_uninstall();
    qx_winbox_consoluninstall();
    qx_sys_setdebugmode(0);
    qx_test_screen::TearDown();
  }
};

TEST_F(qx_profile, the_builtin_elements) {
  EXPECT_EQ(qx_profile_getnbelement(), 20);
  EXPECT_STREQ(qx_profile_getelementname(0), "Fasttimer");
  EXPECT_STREQ(qx_profile_getelementname(19), "Camang");
  EXPECT_EQ(qx_profile_getelementtype(14), QX_PROFILE_TIMER);
  EXPECT_EQ(qx_profile_getelementtype(18), QX_PROFILE_TEXT);
  EXPECT_EQ(qx_profile_getnamedelement("nb TRIANGLE"), 4);
  EXPECT_EQ(qx_profile_getnamedelement("nothing"), 0) << "the index of Fasttimer";
  // Twenty elements take indices 0 to 19, so 20 has no name until the insert below fills it.
  EXPECT_EQ(qx_profile_getelementname(20), nullptr);
  qx_profile_insertelement(std::string(80, 'x').c_str(), QX_PROFILE_COUNTER);
  EXPECT_EQ(std::string(qx_profile_getelementname(20)).size(), 63u);
}

// Values show every 16th frame, not averaged; counters ignore negative adds.
TEST_F(qx_profile, publication_every_16_frames) {
  auto frameof = [](int32_t count) {
    qx_profile_addelementcount(4, count);
    qx_profile_addelementcount(4, -5);
    qx_profile_setelementstring(18, "1 2 3");
    qx_profile_clear();
  };
  // Install cleared once: clears 2..15 keep the first publication.
  for (int32_t frame = 2; frame < 16; ++frame) {
    frameof(frame);
    EXPECT_EQ(qx_profile_getelementvalue(4), 0) << frame;
  }
  // This is the 16th clear. The result is 100 and not 219, which adding the earlier frames' 2 to
  // 15 (119 in all) would give, so a frame's count does not carry over to the next.
  frameof(100);
  EXPECT_EQ(qx_profile_getelementvalue(4), 100);
  char text[512];
  qx_profile_generatedisplaystring(18, text);
  EXPECT_STREQ(text, "Campos: 1 2 3");
  qx_profile_generatedisplaystring(4, text);
  EXPECT_STREQ(text, "Nb triangle: 100");
  // The buffer still holds the triangle line, so an empty string shows that an index outside the
  // table overwrites it.
  qx_profile_generatedisplaystring(99, text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(qx_profile_getelementvalue(1), 30) << "the frame time";
  EXPECT_EQ(qx_profile_getelementvalue(2), 33) << "1000 / 30";
}

// A timing nested in another is not counted in it.
TEST_F(qx_profile, nested_timers_and_debug_messages) {
  // Fourteen clears after the install's one bring the count to 15, so the single clear after the
  // two timings publishes them.
  for (int f = 2; f < 16; ++f) qx_profile_clear();
  EXPECT_EQ(qx_profile_getelementvalue(5), 0) << "published at the 16th clear";
  qx_profile_beginelementtime(5);
  qx_profile_beginelementtime(6);
  // The fast timer follows the headless back end's virtual clock.
  qx_lowdriver_headless_advance(5);
  qx_profile_endelementtime(6);
  qx_profile_endelementtime(5);
  qx_profile_clear();
  int32_t inner = qx_profile_getelementvalue(6), enclosing = qx_profile_getelementvalue(5);
  EXPECT_GT(inner, 0);
  // Integer division makes this strict: even an enclosing time of 0 passes only if the inner one
  // is at least 4.
  EXPECT_LT(enclosing, inner / 4) << "the enclosing timing excludes the nested one";
  // Debug messages.
  qx_sys_setdebugmode(1);
  std::vector<std::string> lines = qx_test_console([] {
    qx_profile_beginelementtime(7);
    qx_profile_beginelementtime(7);
    // One end is enough for element 7: the refused second begin opens no further level, and the
    // clear below does not report 7 as open.
    qx_profile_endelementtime(7);
    qx_profile_endelementtime(8);
    qx_profile_beginelementtime(11);
    qx_profile_clear();
    qx_profile_endelementtime(11);
  });
  // The ring holds 70 characters a line: the first message takes two.
  ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0] + lines[1], "qx_profile_beginelementtime() error (time profiling allready started) in element: 7");
  EXPECT_EQ(lines[2], "qx_profile_endelementtime() error, element not started: 8");
  EXPECT_EQ(lines[3], "qx_profile_clear() error (time profiling not ended) in element: 11");
}

TEST_F(qx_profile, a_timer_line_without_a_total) {
  char text[512];
  // Nothing has been timed or published yet, so time and total are both zero and the percentage
  // must still print as 0.
  qx_profile_generatedisplaystring(7, text);
  EXPECT_STREQ(text, "Render: 0 (0%)");
}

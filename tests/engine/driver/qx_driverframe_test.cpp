// The display, input and frame-timer operations of the front over the
// headless back end: conversion tables and present,
// the frame timer, the window procedure's rules, minimise and restore, a
// lost surface, recordings and replays, and frames written as PNG files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_kescompile.h"
#include "qx_test_python.h"
#include "qx_test_screen.h"

class qx_driverframe : public qx_test_screen {};

namespace {

// Presents a back buffer holding every RGB565 value once (1024 x 64 pixels
// of a 1024 x 768 mode) and returns the surface.
const qx_tlowdriversurface* presentallvalues() {
  uint16_t* b = static_cast<uint16_t*>(qx_screen_getbuffer());
  for (uint32_t v = 0; v < 65536; ++v) b[v] = static_cast<uint16_t>(v);
  qx_screen_flush();
  return qx_lowdriver_headless_getsurface();
}

uint32_t surfacevalue(const qx_tlowdriversurface* s, uint32_t index) {
  const uint8_t* p = s->pixels + static_cast<size_t>(index / 1024) * s->pitch;
  uint32_t x = index % 1024;
  switch (s->bitpixel) {
    case 32: return p[4 * x] | p[4 * x + 1] << 8 | p[4 * x + 2] << 16 | static_cast<uint32_t>(p[4 * x + 3]) << 24;
    case 24: return p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16;
    default: return p[2 * x] | p[2 * x + 1] << 8;
  }
}

}  // namespace

// The conversion tables the mode set builds, spot values at each depth,
// and every one of the 65,536 values through the present at each depth.
TEST_F(qx_driverframe, conversion_tables_at_every_depth) {
  struct {
    int32_t depth;
    uint32_t in, out;
  } cases[] = {{15, 0xFFFF, 0x7FFF}, {15, 0xF800, 0x7C00}, {32, 0xF800, 0xF80000}, {32, 0x001F, 0x0000F8},
               {32, 0x07E0, 0x00FC00}, {24, 0xFFFF, 0xF8FCF8}, {16, 0x1234, 0x1234}};
  for (auto c : cases) {
    SCOPED_TRACE(c.depth);
    qx_lowdriver_headless_setsurfacedepth(c.depth);
    setmode(1024, 768, 16);
    EXPECT_EQ(qx_screen_getbitpixel(), c.depth) << "the surface's depth goes back to the screen";
    const qx_tlowdriversurface* s = presentallvalues();
    ASSERT_EQ(s->bitpixel, c.depth);
    const uint32_t* table = qx_lowdriver_headless_gettable();
    EXPECT_EQ(table == nullptr, c.depth == 16);
    EXPECT_EQ(surfacevalue(s, c.in), c.out);
    if (table) {
      EXPECT_EQ(table[c.in], c.out);
    }
    uint32_t mismatches = 0;
    for (uint32_t v = 0; v < 65536; ++v) mismatches += surfacevalue(s, v) != (table ? table[v] : v);
    EXPECT_EQ(mismatches, 0u);
  }
}

TEST_F(qx_driverframe, mode_set_gives_a_zeroed_back_buffer_and_sets_the_mouse_box) {
  EXPECT_EQ(qx_screen_getnbmode(), qx_lowdriver_headless_getnbmode()) << "listed at start, through the link";
  EXPECT_STREQ(qx_screen_getmodedrivername(0), "ddraw5");
  setmode(1000, 700, 16);
  EXPECT_EQ(qx_screen_getsizex(), 1024);
  EXPECT_EQ(qx_screen_getbitpixel(), 16);
  ASSERT_NE(buffer(), nullptr);
  EXPECT_TRUE(qx_is32(buffer()));
  buffer()[5] = 0xFFFF;
  qx_screen_setdefaultmode();
  EXPECT_EQ(qx_screen_getsizex(), 640);
  EXPECT_EQ(qx_screen_getsizey(), 480);
  EXPECT_EQ(qx_screen_getbitpixel(), 16);
  EXPECT_EQ(qx_screen_getcurrentmode(), 0);
  EXPECT_EQ(buffer()[5], 0) << "a new buffer, black";
  EXPECT_EQ(qx_mouse_getclippingxmax(), 639);
  EXPECT_EQ(qx_mouse_getclippingymax(), 479);
  EXPECT_EQ(qx_screen_getbuffer1(), nullptr);
}

// The frame timer over the virtual clock.
TEST_F(qx_driverframe, frame_timer_rules) {
  frame();
  int64_t t0 = qx_lowdriver_headless_getclock();
  qx_lowdriver_headless_advance(2);
  frame();
  EXPECT_EQ(qx_lowdriver_headless_getclock(), t0 + 7) << "no frame under 7 ms: slept in 1 ms steps";
  for (int i = 0; i < 3; ++i) {
    qx_lowdriver_headless_advance(50);
    frame();
    EXPECT_EQ(qx_driver_gettimer(), 30) << "30 until settimer";
    EXPECT_EQ(qx_driver_getftimer(), 30.0f);
  }
  qx_driver_settimer();
  EXPECT_EQ(qx_driver_gettimer(), 14);
  // Readings carry a + 1 over the start reading.
  qx_lowdriver_headless_advance(19);
  frame();
  EXPECT_EQ(qx_driver_gettimer(), 20);
  const uint32_t beforestall = qx_driver_getframeclock();
  qx_lowdriver_headless_advance(100);
  frame();
  EXPECT_EQ(qx_driver_gettimer(), 26) << "a stall: 20 + 20/4 + 1";
  EXPECT_EQ(qx_driver_getframeclock() - beforestall, 100u) << "the frame clock counts the stall whole";
  qx_lowdriver_headless_advance(100);
  frame();
  EXPECT_EQ(qx_driver_gettimer(), 100) << "4 x 26 is above 100";
  qx_lowdriver_headless_advance(60);
  frame();
  EXPECT_EQ(qx_driver_gettimer(), 60);
  EXPECT_EQ(qx_driver_getftimer(), 60.0f);
  qx_driver_resettimer();
  qx_lowdriver_headless_advance(10);
  frame();
  EXPECT_EQ(qx_driver_gettimer(), 30);
  EXPECT_EQ(qx_driver_getframetime(), 30);
}

// The fast timer moves with the virtual clock and nothing else, so a value
// seeded from it is the same in every run that moves the clock alike.
TEST_F(qx_driverframe, fast_timer_follows_the_virtual_clock) {
  const uint32_t t0 = static_cast<uint32_t>(qx_driver_readfasttimer());
  EXPECT_EQ(static_cast<uint32_t>(qx_driver_readfasttimer()), t0) << "no tick without the clock moving";
  qx_lowdriver_headless_advance(7);
  EXPECT_EQ(static_cast<uint32_t>(qx_driver_readfasttimer()) - t0, 7u * QX_HEADLESS_FASTRATE);
  EXPECT_EQ(static_cast<uint32_t>(qx_driver_readfasttimer()),
            static_cast<uint32_t>(static_cast<uint64_t>(qx_lowdriver_headless_getclock()) * QX_HEADLESS_FASTRATE));
}

// The window procedure: keys, characters and close wait for a back buffer.
TEST_F(qx_driverframe, events_before_the_first_mode_set_are_default_processing) {
  push(QX_INPUT_KEYDOWN, 0x53, 1);
  push(QX_INPUT_CLOSE);
  push(QX_INPUT_MOTION, 3, 4);
  frame();
  ASSERT_EQ(qx_driver_getnbevent(), 1) << "the close did not end the process";
  EXPECT_EQ(qx_driver_getevent(0)->kind, QX_INPUT_MOTION);
  EXPECT_EQ(qx_driver_inkey(), 0);
  setmode(640, 480, 16);
  push(QX_INPUT_KEYDOWN, 0x53, 1);
  frame();
  EXPECT_EQ(qx_driver_inkey(), 4) << "Delete";
  EXPECT_EQ(qx_driver_inkey(), 0);
  struct { int32_t scan, extended, code; } keys[] = {
      {0x52, 1, 1}, {0x47, 1, 2}, {0x4F, 1, 3}, {0x48, 1, 17}, {0x50, 1, 18}, {0x4B, 1, 19}, {0x4D, 1, 20},
      {0x49, 1, 22}, {0x51, 1, 23}, {0x3B, 0, 128}, {0x44, 0, 137}, {0x57, 0, 138}, {0x58, 0, 139}, {0x52, 0, 0},
      {0x1E, 0, 0}};
  for (auto k : keys) {
    push(QX_INPUT_KEYDOWN, k.scan, k.extended);
    frame();
    EXPECT_EQ(qx_driver_inkey(), k.code) << k.scan;
  }
  // A character comes as its code point and is typed as its byte of the
  // engine's character set (Latin-1); one the set lacks is not typed at all,
  // nor a control of 128 to 159, whose codes are the function keys'.
  struct { int32_t point, code; } typed[] = {
      {'a', 'a'}, {0xE9, 0xE9}, {0xDF, 0xDF}, {0xA1, 0xA1}, {0xFF, 0xFF}, {0x20AC, 0}, {0x153, 0}, {0x85, 0},
      {0x80, 0}, {0x4E2D, 0}};
  for (auto t : typed) {
    push(QX_INPUT_CHAR, t.point);
    frame();
    EXPECT_EQ(qx_driver_inkey(), t.code) << t.point;
    EXPECT_EQ(qx_driver_inkey(), 0) << t.point;
  }
}

TEST_F(qx_driverframe, close_after_the_first_mode_set_ends_the_process) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setmode(640, 480, 16);
  EXPECT_EXIT(
      {
        push(QX_INPUT_CLOSE);
        frame();
      },
      testing::ExitedWithCode(0), "");
}

// While closes are kept, a close is only noted, for the program to decide;
// keeping them no more drops one noted, and the next close ends the
// process as ever.
TEST_F(qx_driverframe, a_kept_close_is_noted_not_obeyed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setmode(640, 480, 16);
  qx_driver_keepclose(1);
  push(QX_INPUT_CLOSE);
  frame();
  EXPECT_EQ(qx_driver_isclosepending(), 1) << "noted, the process still here";
  qx_driver_dropclose();
  EXPECT_EQ(qx_driver_isclosepending(), 0);
  push(QX_INPUT_CLOSE);
  frame();
  qx_driver_keepclose(0);
  EXPECT_EQ(qx_driver_isclosepending(), 0) << "dropped with the keeping";
  EXPECT_EXIT(
      {
        push(QX_INPUT_CLOSE);
        frame();
      },
      testing::ExitedWithCode(0), "");
}

// A close kept for the program while it is in the background is answered
// at once: the program comes to the front (its display set again), to ask
// about unsaved work or to end, without waiting for the focus.
TEST_F(qx_driverframe, a_kept_close_in_the_background_brings_the_program_back) {
  setmode(800, 600, 16);
  const int32_t modes = qx_screen_getnbmode();
  qx_driver_keepclose(1);
  push(QX_INPUT_DEACTIVATE);
  frame();
  ASSERT_EQ(qx_driver_isactive(), 0);
  ASSERT_EQ(qx_lowdriver_headless_getsurface()->shown, 0);
  push(QX_INPUT_CLOSE);
  frame();
  EXPECT_EQ(qx_driver_isclosepending(), 1);
  EXPECT_EQ(qx_driver_isactive(), 1);
  EXPECT_EQ(qx_screen_getnbmode(), modes) << "the display back";
  EXPECT_EQ(qx_lowdriver_headless_getsurface()->shown, 1);
  const int32_t presented = qx_lowdriver_headless_getsurface()->presented;
  qx_screen_flush();
  EXPECT_EQ(qx_lowdriver_headless_getsurface()->presented, presented + 1) << "what it asks is drawn";
  qx_driver_keepclose(0);
}

// Going to the background gives the display up and empties the mode list;
// coming back lists the modes again and sets the mode again, its buffer
// holding the picture the old one held (a program that draws only what
// changes shows what it showed).
TEST_F(qx_driverframe, minimise_and_restore) {
  setmode(800, 600, 16);
  buffer()[0] = 0xFFFF;
  int32_t modes = qx_screen_getnbmode();
  push(QX_INPUT_DEACTIVATE);
  frame();
  EXPECT_EQ(qx_driver_isactive(), 0);
  EXPECT_EQ(qx_screen_getnbmode(), 0);
  EXPECT_EQ(qx_screen_getsizex(), 800) << "the current mode stays";
  ASSERT_NE(buffer(), nullptr) << "drawing goes on into the buffer";
  EXPECT_EQ(qx_lowdriver_headless_getsurface()->shown, 0);
  int32_t presented = qx_lowdriver_headless_getsurface()->presented;
  qx_screen_flush();
  EXPECT_EQ(qx_lowdriver_headless_getsurface()->presented, presented) << "an inactive present draws nothing";
  push(QX_INPUT_ACTIVATE);
  frame();
  EXPECT_EQ(qx_driver_isactive(), 1);
  EXPECT_EQ(qx_screen_getnbmode(), modes);
  EXPECT_EQ(qx_lowdriver_headless_getsurface()->shown, 1);
  EXPECT_EQ(qx_screen_getsizex(), 800);
  EXPECT_EQ(buffer()[0], 0xFFFF) << "the picture kept";
  EXPECT_EQ(buffer()[1], 0);
}

// A mode set while the program waits in the background: the back buffer
// follows the mode at once (a clear fills the new size whole), the display
// stays given up until the program comes back, and then shows the new mode
// with what was drawn meanwhile.
TEST_F(qx_driverframe, a_mode_set_in_the_background_gives_a_buffer_of_its_size) {
  setmode(640, 480, 16);
  push(QX_INPUT_DEACTIVATE);
  frame();
  ASSERT_EQ(qx_screen_getnbmode(), 0);
  qx_screen_insertmode(1024, 768, 16, 0, nullptr, nullptr, "ddraw5");
  setmode(1024, 768, 16);
  ASSERT_EQ(qx_screen_getsizex(), 1024);
  ASSERT_NE(buffer(), nullptr);
  EXPECT_GE(qx_mem_getblocksize(buffer()), 1024u * 768u * 2u);
  EXPECT_EQ(qx_lowdriver_headless_getsurface()->shown, 0) << "the display stays given up";
  qx_screen_clear();
  buffer()[1024 * 768 - 1] = 0xF81F;
  qx_lowmem_checkall(nullptr, 0);  // a write past the buffer is the heap's fatal report
  push(QX_INPUT_ACTIVATE);
  frame();
  const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
  EXPECT_EQ(s->shown, 1);
  EXPECT_EQ(s->sizex, 1024);
  EXPECT_EQ(s->sizey, 768);
  ASSERT_NE(buffer(), nullptr);
  EXPECT_EQ(buffer()[1024 * 768 - 1], 0xF81F) << "what was drawn in the background is kept";
}

// A mode the screen cannot have a back buffer for (past the largest size
// the driver gives one) is said, and the mode before comes back with its
// buffer, in the foreground and in the background alike.
TEST_F(qx_driverframe, a_mode_without_a_buffer_leaves_the_mode_before) {
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "in the background" : "in the foreground");
    setmode(800, 600, 16);
    if (background) {
      push(QX_INPUT_DEACTIVATE);
      frame();
    }
    qx_screen_insertmode(20000, 20000, 16, 0, nullptr, nullptr, "ddraw5");
    setmode(20000, 20000, 16);
    EXPECT_EQ(qx_screen_getsizex(), 800);
    EXPECT_EQ(qx_screen_getsizey(), 600);
    ASSERT_NE(buffer(), nullptr);
    EXPECT_GE(qx_mem_getblocksize(buffer()), 800u * 600u * 2u);
    qx_screen_clear();
    qx_lowmem_checkall(nullptr, 0);
    if (background) {
      push(QX_INPUT_ACTIVATE);
      frame();
      EXPECT_EQ(qx_lowdriver_headless_getsurface()->sizex, 800);
    }
  }
}

// The surface each present writes the frame into is handed to scripts as
// the screen's buffer1 and buffer2: none from a mode set to its first
// present, the surface's pixels in its own depth after it (read here by a
// compiled script, as scripts read them), none while the display is given
// up in the background.
TEST_F(qx_driverframe, the_surface_written_is_handed_out_as_buffer1_and_buffer2) {
  struct {
    int32_t depth;
    const char* peek;  // the script's read of one surface pixel
    int32_t bytes;     // per pixel
    int32_t want;      // RGB565 0xF81F (magenta) on the surface
  } cases[] = {{16, "peekuint16", 2, 0xF81F}, {15, "peekuint16", 2, 0x7C1F}, {32, "peekuint32", 4, 0xF800F8}};
  qx_test_kesfresh fresh;
  for (auto c : cases) {
    SCOPED_TRACE(c.depth);
    qx_lowdriver_headless_setsurfacedepth(c.depth);
    setmode(640, 480, 16);
    EXPECT_EQ(qx_screen_getbuffer1(), nullptr) << "no surface written yet";
    buffer()[3 + 2 * 640] = 0xF81F;
    qx_screen_flush();
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    ASSERT_NE(qx_screen_getbuffer1(), nullptr);
    EXPECT_EQ(qx_screen_getbuffer1(), s->pixels);
    EXPECT_EQ(qx_screen_getbuffer2(), s->pixels);
    const std::string source = std::string(
                                   "declareexternfunction void,qx_screen_getbuffer1\n"
                                   "declareexternfunction void,qx_screen_getbuffer2\n"
                                   "dim one,void\n"
                                   "dim two,void\n"
                                   "one=qx_screen_getbuffer1()\n"
                                   "two=qx_screen_getbuffer2()\n"
                                   "if one,<>,two\n"
                                   "end -1\n"
                                   "endif\n") +
                               c.peek + " one," + std::to_string(2 * s->pitch + 3 * c.bytes) + "\nend $d0\n";
    std::vector<std::string> said;
    qx_tkesclass* k = qx_test_kescompile(source, &said);
    ASSERT_NE(k, nullptr) << testing::PrintToString(said);
    qx_screen_ginstall(k);
    EXPECT_EQ(qx_test_kesrun(k), c.want);
    qx_kes_free(k);
  }
  push(QX_INPUT_DEACTIVATE);
  frame();
  EXPECT_EQ(qx_screen_getbuffer1(), nullptr) << "given up with the display";
  EXPECT_EQ(qx_screen_getbuffer2(), nullptr);
  push(QX_INPUT_ACTIVATE);
  frame();
  EXPECT_EQ(qx_screen_getbuffer1(), nullptr) << "the mode set again: none until the next present";
  qx_screen_flush();
  EXPECT_NE(qx_screen_getbuffer1(), nullptr);
}

namespace {
int32_t Readinputs = 0;
int32_t countreadinput() {
  ++Readinputs;
  return 0;
}
}  // namespace

// A lost surface skips the frame without reading input and makes the
// program inactive; the next readinput minimises.
TEST_F(qx_driverframe, lost_surface) {
  setmode(640, 480, 16);
  qx_plugin_install();
  qx_tcallback* cb = qx_plugin_callbackinsert("qx_driver_readinputcb", reinterpret_cast<void (*)()>(countreadinput));
  Readinputs = 0;
  qx_lowdriver_headless_losesurface();
  qx_screen_flush();
  EXPECT_EQ(Readinputs, 0);
  EXPECT_EQ(qx_driver_isactive(), 0);
  qx_screen_flush();
  EXPECT_EQ(Readinputs, 1) << "inactive: the present only reads input";
  qx_plugin_callbackdelete(cb);
  frame();
  EXPECT_EQ(qx_screen_getnbmode(), 0) << "given up in the background";
  push(QX_INPUT_ACTIVATE);
  frame();
  EXPECT_NE(qx_screen_getnbmode(), 0);
  qx_plugin_callbackfree();
}

TEST_F(qx_driverframe, input_scripts_format_and_parse) {
  struct {
    const char* line;
    int32_t result, frame, kind, a, b, c;
  } cases[] = {
      {"3 keydown 30 1 0", 1, 3, QX_INPUT_KEYDOWN, 30, 1, 0},
      {"  0 motion -5 7", 1, 0, QX_INPUT_MOTION, -5, 7, 0},
      {"12 padaxis 2 4 255\r\n", 1, 12, QX_INPUT_PADAXIS, 2, 4, 255},
      {"5 position 1023 0", 1, 5, QX_INPUT_POSITION, 1023, 0, 0},
      {"# comment", 0, 0, 0, 0, 0, 0},
      {"", 0, 0, 0, 0, 0, 0},
      {"1 jump 3", -1, 0, 0, 0, 0, 0},
      {"-1 close", -1, 0, 0, 0, 0, 0},
      {"1 close 1 2 3 4", -1, 0, 0, 0, 0, 0},
      {"x close", -1, 0, 0, 0, 0, 0},
  };
  for (auto c : cases) {
    int32_t frame = 0;
    qx_tinputevent e{};
    EXPECT_EQ(qx_driver_parseevent(c.line, &frame, &e), c.result) << c.line;
    if (c.result != 1) continue;
    EXPECT_EQ(frame, c.frame);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.a, c.a);
    EXPECT_EQ(e.b, c.b);
    EXPECT_EQ(e.c, c.c);
    char text[64];
    qx_driver_formatevent(frame, &e, text);
    int32_t again = 0;
    qx_tinputevent back{};
    ASSERT_EQ(qx_driver_parseevent(text, &again, &back), 1) << text;
    EXPECT_EQ(again, frame);
    EXPECT_EQ(back.kind, e.kind);
    EXPECT_EQ(back.a, e.a);
  }
}

// A recording replays to the same frames: the same key table, mouse and
// typed characters, while the system's own events are dropped.
TEST_F(qx_driverframe, record_then_replay) {
  qx_test_folder folder;
  setmode(640, 480, 16);
  qx_mouse_setposx(100);
  qx_mouse_setposy(100);
  ASSERT_EQ(qx_driver_recordinput("input.txt"), 0);
  std::vector<std::vector<int32_t>> seen, replayed;
  auto sample = [](std::vector<std::vector<int32_t>>& out) {
    out.push_back({qx_mouse_getposx(), qx_mouse_getposy(), qx_mouse_getleftbutton(), qx_keyboard_gettablevalue(0x1E),
                   qx_driver_inkey()});
  };
  push(QX_INPUT_MOTION, 10, -4);
  push(QX_INPUT_KEYDOWN, 0x1E);
  frame();
  sample(seen);
  frame();
  sample(seen);
  push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
  push(QX_INPUT_CHAR, 'q');
  frame();
  sample(seen);
  push(QX_INPUT_BUTTONUP, QX_INPUT_LEFT);
  push(QX_INPUT_KEYUP, 0x1E);
  frame();
  sample(seen);
  ASSERT_EQ(qx_driver_recordinput(nullptr), 0);
  std::vector<uint8_t> text = qx_test_readfile("input.txt");
  EXPECT_NE(std::string(text.begin(), text.end()).find("2 buttondown 0 0 0\n"), std::string::npos);
  qx_test_fuzzseed("inputscript", "recording", text);

  qx_mouse_setposx(100);
  qx_mouse_setposy(100);
  ASSERT_EQ(qx_driver_replayinput("input.txt"), 0);
  EXPECT_EQ(qx_driver_isreplaying(), 1);
  push(QX_INPUT_MOTION, 300, 300);  // the system's: dropped while the script runs
  for (int i = 0; i < 4; ++i) {
    frame();
    sample(replayed);
  }
  EXPECT_EQ(replayed, seen);
  EXPECT_EQ(qx_driver_isreplaying(), 0);
  qx_test_writefile("bad.txt", qx_test_bytes("0 keydown 1\nnonsense\n"));
  qx_test_fuzzseed("inputscript", "bad", qx_test_bytes("0 keydown 1\nnonsense\n"));
  EXPECT_EQ(qx_driver_replayinput("bad.txt"), -1);
  EXPECT_EQ(qx_driver_replayinput("missing.txt"), -1);
}

// QX_HEADLESS_DUMP: each presented frame as a PNG, read back by Python's PIL.
TEST_F(qx_driverframe, frames_dumped_as_png) {
  qx_test_folder folder;
  qx_driver_stop(host, 0);
  setenv("QX_HEADLESS_DUMP", folder.folder.c_str(), 1);
  host = qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  unsetenv("QX_HEADLESS_DUMP");
  qx_lowdriver_headless_setsurfacedepth(32);
  setmode(640, 480, 32);
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) buffer()[x + 640 * y] = static_cast<uint16_t>(x < 320 ? 0xF800 : 0x07FF);
  qx_screen_flush();
  const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
  char name[64];
  std::snprintf(name, sizeof name, "frame-%06d.png", static_cast<int>(s->presented));
  bool ok = false;
  std::string out = qx_test_python(
      "import sys\nfrom PIL import Image\nim = Image.open(sys.stdin.read().strip()).convert('RGB')\n"
      "print(im.size[0], im.size[1], im.getpixel((0, 0)), im.getpixel((639, 479)))\n",
      folder.folder + name, &ok);
  ASSERT_TRUE(ok) << out;
  EXPECT_EQ(out, "640 480 (248, 0, 0) (0, 252, 248)\n");
  // Each frame written whole beside its place and put there: nothing else.
  for (const std::string& file : qx_test_listfolder(folder.folder))
    EXPECT_TRUE(file.size() == 16 && file.starts_with("frame-") && file.ends_with(".png")) << file;
}

// QX_HEADLESS_DUMPFRAMES: only the frames listed are written; a list that is
// not all frame numbers writes none.
TEST_F(qx_driverframe, dumped_frames_chosen_by_number) {
  struct row {
    const char* list;
    std::vector<int32_t> written;  // of the frames 1 to 5 after the mode is set
  } rows[] = {{"4,2,1000", {2, 4}}, {"5", {5}}, {"3,x", {}}, {"0", {}}, {"3,,4", {}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    qx_test_folder folder;
    qx_driver_stop(host, 0);
    setenv("QX_HEADLESS_DUMP", folder.folder.c_str(), 1);
    setenv("QX_HEADLESS_DUMPFRAMES", r.list, 1);
    host = qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsetenv("QX_HEADLESS_DUMP");
    unsetenv("QX_HEADLESS_DUMPFRAMES");
    setmode(640, 480, 16);
    const int32_t first = qx_lowdriver_headless_getsurface()->presented;
    for (int32_t i = 0; i < 5; ++i) qx_screen_flush();
    std::vector<int32_t> written;
    for (int32_t n = first + 1; n <= first + 5; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "/frame-%06d.png", static_cast<int>(n));
      struct stat st{};
      if (stat((folder.folder + name).c_str(), &st) == 0) written.push_back(n - first);
    }
    EXPECT_EQ(written, r.written);
  }
}

// The sound editor headless, on the null sound device, under scripted
// input: the sound it takes over is freed when it closes (the heap check at
// the end of each test catches a leak), the waveform's bars in their
// columns, Escape ending a loop, and the file commands with their filters,
// pack level question and ".bak" copies. Selectors and questions are
// answered by plug-in hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qx_driver.h"
#include "qx_lowdriver_headless.h"
#include "qx_lowdriver_sounddevice.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"

namespace {

struct soundhooks {
  static inline int32_t levels = 0;              // pack level questions
  static inline int32_t requests = 0;
  static int32_t level() {
    ++levels;
    EXPECT_EQ(qx_test_selectrows().front(), "Crunch level 0 (no compression)");
    qx_winbox_freeselect();
    return 0;
  }
  static inline std::vector<std::string> questions;
  static int32_t request() {
    ++requests;
    questions.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    return 0;
  }
  // The script editor's hook: the playlist's title, and two lines written
  // into the document (parameter 1 names it, or the caller's slot of it).
  static inline std::vector<std::string> edited;
  static int32_t texteditor() {
    edited.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    auto* document = static_cast<qx_ttexteditor*>(qx_plugin_callbackgetvoidparameter(1));
    if (!qx_winbox_texteditorislive(document)) document = *static_cast<qx_ttexteditor**>(qx_plugin_callbackgetvoidparameter(1));
    qx_winbox_texteditorinsertline(document, "one.wav", 0, -1, 0);
    qx_winbox_texteditorinsertline(document, "missing.wav", 0, -1, 1);
    return 0;
  }
};

qx_tsound* soundsine(int32_t samples, int32_t stereo) {
  qx_tsound* s = qx_sound_create("Sine", 22050, stereo, samples);
  for (int32_t i = 0; i < samples; ++i) {
    auto v = static_cast<int32_t>(30000.0 * std::sin(i * 0.05));
    qx_sound_setsample(s, i, v, stereo ? -v : v);
  }
  return s;
}

}  // namespace

class qx_sound_editor_window : public qx_test_dialog {
 protected:
  std::vector<std::unique_ptr<qx_test_hook>> hooks;
  void SetUp() override {
    qx_test_dialog::SetUp();
    qx_sound_install();
    qx_test_filehook::paths.clear(), qx_test_filehook::asked.clear();
    soundhooks::levels = soundhooks::requests = 0;
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_fileselectcb", qx_test_filehook::answer));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_listselectcb", soundhooks::level));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_requestcb", soundhooks::request));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_texteditorcb", soundhooks::texteditor));
    soundhooks::questions.clear(), soundhooks::edited.clear();
  }
  void TearDown() override {
    hooks.clear();
    qx_sound_uninstall();
    qx_test_dialog::TearDown();
  }
  // The window: 267 x 163 units with its menu strip.
  static place editor() { return window(2 * 267 + 2, 2 * 163 + 20); }
  void button(int32_t ux) { click(editor().gx(ux, 6), editor().gy(160, 6)); }
  // Item (from 1) of a title (from 0) of the window's menu strip.
  void menu(int32_t title, int32_t item) {
    const place p = editor();
    const int32_t cw = qx_winbox_getfontsizex(2), ch = qx_winbox_getfontsizey(2);
    const int32_t th = skiny(QX_WB_SKIN_WINBUTTON), x = p.cx + 5 + title * (7 * cw + 3);
    click(x + 3, p.y + th + 4);
    click(x + 20, p.y + th + ch + 4 + 10 + (item - 1) * ch + 2);
  }
  qx_tsound* run(qx_tsound* s) {
    close(editor());
    play();
    qx_tsound* result = qx_sound_editor(s);
    stop();
    return result;
  }
  static uint16_t shown(int32_t x, int32_t y) {
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    return static_cast<uint16_t>(s->pixels[y * s->pitch + 2 * x] | s->pixels[y * s->pitch + 2 * x + 1] << 8);
  }
};

TEST_F(qx_sound_editor_window, takes_the_sound_over_and_returns_null) {
  EXPECT_EQ(run(nullptr), nullptr);
  EXPECT_EQ(soundhooks::requests, 1) << "the close box asks";
  EXPECT_EQ(run(soundsine(1000, 1)), nullptr);
}

TEST_F(qx_sound_editor_window, waveform_bars_fill_columns_0_to_510) {
  for (int32_t stereo : {0, 1}) {
    SCOPED_TRACE(stereo);
    const place p = editor();
    // Columns of the window's content holding a green bar, and the first.
    int32_t columns = 0, firstcolumn = -1;
    moveto(5, 5);
    idle(3);
    whenpolled([&] {
      for (int32_t x = p.cx; x < p.cx + 2 * 267; ++x)
        for (int32_t y = p.cy + 20; y < p.cy + 20 + 132; ++y)
          if (shown(x, y) == 0x0400) {
            if (firstcolumn < 0) firstcolumn = x - p.cx;
            ++columns;
            break;
          }
    });
    EXPECT_EQ(run(soundsine(100000, stereo)), nullptr);
    // Column 0's bar holds sample 0 alone (no height); columns 1 to 510
    // each show the samples since the bar before.
    EXPECT_EQ(columns, 510);
    EXPECT_EQ(firstcolumn, 8 + 2 + 1) << "column 1 of the graph area, 2 pixels inside its box";
  }
}

TEST_F(qx_sound_editor_window, escape_ends_a_loop) {
  button(117);
  idle(3);
  key(1, 27);
  EXPECT_EQ(run(soundsine(5000, 0)), nullptr);
  EXPECT_EQ(remaining(), 0) << "the loop ended on Escape and the close box was reached";
}

// The info line of a stereo sound named Sound of 22050 Hz and 1000 samples,
// read off the "Info" gadget (at 2, 148 units, its text 3 pixels inside):
// the samples count frames, so a stereo one takes 4 bytes.
TEST_F(qx_sound_editor_window, info_line_of_a_stereo_sound) {
  const place p = editor();
  pixels frame;
  moveto(5, 5);
  idle(1);
  whenpolled([&] { frame = grab(); });
  EXPECT_EQ(run(qx_sound_create("Sound", 22050, 1, 1000)), nullptr);
  ASSERT_FALSE(frame.empty());
  const int32_t x0 = p.cx + 2 * 2 + 3, y0 = p.cy + 2 * 148 + 3, width = 60 * 8 - 6;
  EXPECT_EQ(textdiffers(frame, x0, y0, width, 1, "Sound: 22050 Hz stereo 1000 samples 4000 bytes "), 0);
  EXPECT_GT(textdiffers(frame, x0, y0, width, 1, "Sound: 22050 Hz stereo 1000 samples 2000 bytes "), 0)
      << "the reading tells one digit apart";
}

// Escape during Loop stops the sound and closes the device, which empties
// the sound cache: a sound cached while the loop plays, its file deleted
// then (so that only a cached copy can still play), is gone afterwards.
TEST_F(qx_sound_editor_window, escape_during_a_loop_stops_it_and_empties_the_cache) {
  qx_test_folder folder;
  qx_tsound* file = soundsine(100, 0);
  ASSERT_EQ(qx_sound_saveall(file, "cached.snd"), 0);
  qx_sound_free(file);
  auto plays = [] {
    const int32_t channel = qx_sound_play2d("cached.snd", 255, 256, 0, 2);
    qx_sound_stop(channel);
    return channel >= 0;
  };
  bool looping = false, cachedduring = false, openafter = true, cachedafter = true;
  button(117);
  idle(3);
  whenpolled([&] {
    for (int32_t c = 0; c < 16; ++c) {
      qx_tsounddevicechannel info{};
      if (qx_sounddevice_getchannel(c, &info) == 0 && info.playing && (info.flags & 4)) looping = true;
    }
    qx_sound_cache("cached.snd");
    std::filesystem::remove("cached.snd");
    cachedduring = plays();
  });
  key(1, 27);
  idle(2);
  whenpolled([&] {
    openafter = qx_driver_issoundenabled() != 0;
    // The device alone, not the sound layer's start, which empties the
    // cache itself.
    qx_driver_soundinit();
    cachedafter = plays();
    qx_driver_soundreset();
  });
  EXPECT_EQ(run(soundsine(5000, 0)), nullptr);
  EXPECT_TRUE(looping) << "the loop was playing";
  EXPECT_TRUE(cachedduring) << "the cached copy played without its file";
  EXPECT_FALSE(openafter) << "the device is closed after the loop";
  EXPECT_FALSE(cachedafter) << "the cache is empty after the loop";
}

TEST_F(qx_sound_editor_window, save_asks_the_pack_level_for_snd_only_and_keeps_a_bak) {
  qx_test_folder folder;
  qx_test_filehook::paths = {"Out.SND"};
  button(71);  // Save with no current file: as Save as
  button(71);  // Save over the file: a ".bak" copy first
  EXPECT_EQ(run(soundsine(2000, 0)), nullptr);
  EXPECT_EQ(qx_test_filehook::asked, (std::vector<std::string>{"Save sound", "snd,wav"}));
  EXPECT_EQ(soundhooks::levels, 2) << "an snd file in any case asks";
  EXPECT_GT(qx_file_getsize("Out.SND"), 0);
  EXPECT_GT(qx_file_getsize("Out.SND.bak"), 0);
  qx_test_filehook::paths = {"out.wav"};
  qx_tsound* s = soundsine(100, 0);
  qx_sound_editorsaveas(s);
  EXPECT_EQ(soundhooks::levels, 2) << "a wav file does not";
  EXPECT_GT(qx_file_getsize("out.wav"), 0);
  qx_test_filehook::paths = {"out.wav"};
  qx_tsound* loaded = qx_sound_editorload();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(qx_sound_getnbsample(loaded), 100);
  EXPECT_EQ(qx_test_filehook::asked[4], "Load sound");
  EXPECT_EQ(qx_test_filehook::asked[5], "snd,wav");
  qx_sound_free(loaded);
  qx_sound_free(s);
}

TEST_F(qx_sound_editor_window, playlist_edited_in_the_script_editor_and_run) {
  qx_test_folder folder;
  qx_tsound* one = soundsine(200, 0);
  ASSERT_EQ(qx_sound_savewav(one, "one.wav"), 0);
  qx_sound_free(one);
  menu(2, 2);  // Run without a playlist: nothing, no question
  menu(2, 1);
  menu(2, 2);
  idle(20);
  EXPECT_EQ(run(nullptr), nullptr);
  EXPECT_EQ(soundhooks::edited, (std::vector<std::string>{"Playslist editor"}));
  // The listed file that is not there ends the run, shown with why.
  EXPECT_EQ(soundhooks::questions,
            (std::vector<std::string>{"Warning, this will delete the current sound, do you want to run playlist?",
                                      "The file could not be read:\n" + folder.folder +
                                          "missing.wav\nNo such file or directory.",
                                      "Do you want to quit sound editor?"}));
}

// A Load of a file that is not read is shown in a box with the file and
// why, and keeps the sound and the current file (none: Save asks where);
// a Load that reads replaces the sound and names the file Save writes.
TEST_F(qx_sound_editor_window, a_load_that_fails_is_shown_and_keeps_the_sound) {
  qx_test_folder folder;
  qx_test_writefile("junk.wav", qx_test_bytes("no sound in here"));
  qx_tsound* one = soundsine(200, 0);
  ASSERT_EQ(qx_sound_savewav(one, "one.wav"), 0);
  qx_sound_free(one);
  qx_test_filehook::paths = {"junk.wav", "kept.wav", "one.wav"};
  button(48);  // Load: refused
  button(71);  // Save: no current file, so it asks
  button(48);  // Load: read
  button(71);  // Save over one.wav, a ".bak" copy first
  EXPECT_EQ(run(soundsine(2000, 0)), nullptr);
  EXPECT_EQ(qx_test_filehook::asked, (std::vector<std::string>{"Load sound", "snd,wav", "Save sound", "snd,wav",
                                                               "Load sound", "snd,wav"}));
  EXPECT_EQ(soundhooks::questions,
            (std::vector<std::string>{"The file could not be read:\n" + folder.folder +
                                          "junk.wav\nDamaged or not a sound file.",
                                      "Do you want to quit sound editor?"}));
  for (const auto& [file, samples] : {std::pair<const char*, int32_t>{"kept.wav", 2000}, {"one.wav", 200}}) {
    qx_tsound* saved = qx_sound_loadall(file);
    ASSERT_NE(saved, nullptr) << file;
    EXPECT_EQ(qx_sound_getnbsample(saved), samples) << file;
    qx_sound_free(saved);
  }
  EXPECT_GT(qx_file_getsize("one.wav.bak"), 0);
}

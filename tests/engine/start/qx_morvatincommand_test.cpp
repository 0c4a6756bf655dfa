// Opening a file by its extension over an installed engine: the table's
// results for every row built (pictures shown until a mouse button, video
// streams, sounds, scripts), the extensions it does not handle, the file's
// directory made current, and the name taken from the line's first field.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qx_driver.h"
#include "qx_morvatin.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"

namespace fs = std::filesystem;

namespace {

// An uncompressed 24-bit TGA of w x h pixels, all of one colour, top row
// first.
std::vector<uint8_t> tga(int32_t w, int32_t h, uint8_t red, uint8_t green, uint8_t blue) {
  std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                            static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), 24, 0x20};
  for (int32_t i = 0; i < w * h; ++i) b.insert(b.end(), {blue, green, red});
  return b;
}

// A mono 16-bit WAV of n samples at 11025 Hz.
std::vector<uint8_t> wav(int32_t n) {
  auto le = [](std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  le(b, 36 + 2 * n, 4);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
  le(b, 16, 4);
  le(b, 1, 2);
  le(b, 1, 2);
  le(b, 11025, 4);
  le(b, 22050, 4);
  le(b, 2, 2);
  le(b, 16, 2);
  for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
  le(b, 2 * n, 4);
  for (int32_t i = 0; i < n; ++i) le(b, static_cast<uint32_t>(i * 37), 2);
  return b;
}

int32_t commandconsolemode() { return 1; }

// A sound opens the sound editor: the click every command waits with lands
// on its close box, and its question is answered Ok.
void commandsoundeditorclose() {
  const int32_t th = qx_bitmap_getsizey(qx_winbox_getskin(QX_WB_SKIN_WINBUTTON));
  const int32_t border = qx_bitmap_getsizex(qx_winbox_getskin(QX_WB_SKIN_BORDERLEFT));
  const int32_t w = 2 * 267 + 2, h = 2 * 163 + 20;
  const int32_t x = (qx_screen_getsizex() - w) >> 1, y = (qx_screen_getsizey() - h - th) >> 1;
  qx_mouse_setposx(x + w + 2 * border - 2);
  qx_mouse_setposy(y + 2);
}
int32_t commandrequestok() { return 0; }

// The console window, standing in for the toolkit's: counts its openings.
int32_t consolwindows = 0;
int32_t consolwindow() {
  ++consolwindows;
  return 0;
}

class qx_morvatincommand : public qx_test_engine {
 protected:
  // Runs the command with a mouse button waiting in the input, for a
  // picture that stays until one is pressed; its result and lines.
  static int32_t command(const std::string& line, std::vector<std::string>* lines = nullptr) {
    frame();  // no button held from before
    push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
    push(QX_INPUT_BUTTONUP, QX_INPUT_LEFT);
    int32_t result = -5;
    std::vector<std::string> printed = qx_test_printed([&] { result = qx_morvatin_command(line.c_str()); });
    if (lines) *lines = printed;
    while (qx_lowdriver_headless_getnbpending() > 0) frame();
    frame();
    return result;
  }
  static uint16_t at(int32_t x, int32_t y) {
    return static_cast<uint16_t*>(qx_screen_getbuffer())[static_cast<size_t>(y) * qx_screen_getsizex() + x];
  }
};

}  // namespace

// Every row built, one unbuilt and the unhandled cases, with the result the
// table gives each.
TEST_F(qx_morvatincommand, results_follow_the_table) {
  fs::create_directory("files");
  qx_test_writefile("files/PIC.TGA", tga(4, 2, 255, 0, 0));
  qx_test_writefile("files/broken.tga", qx_test_bytes("not a picture at all"));
  qx_test_writefile("files/tone.wav", wav(100));
  qx_test_writefile("files/broken.snd", qx_test_bytes("not a sound"));
  qx_test_writefile("files/clip.vid", qx_test_bytes("not a video stream"));
  qx_test_writefile("files/plain.bmp", qx_test_bytes("BM"));
  qx_test_writefile("files/noextension", qx_test_bytes("x"));
  qx_test_writefile("files/scene.scn", qx_test_bytes("SCN"));
  qx_test_writefile("files/empty.kes", {});
  struct row {
    const char* line;
    int32_t result;
  } rows[] = {
      {"", 0},
      {"files/missing.tga", 0},
      {"files/empty.kes", 0},
      {"files/PIC.TGA", 1},
      {"files/broken.tga", 0},
      {"files/tone.wav", 1},
      {"files/broken.snd", 0},
      {"files/clip.vid", 1},
      {"files/plain.bmp", 0},
      {"files/noextension", 0},
      {"files/scene.scn", 0},
  };
  qx_test_hook ok("qx_winbox_requestcb", commandrequestok);
  for (const row& r : rows) {
    fs::current_path(folder.folder);
    if (std::string(r.line).find(".wav") != std::string::npos) commandsoundeditorclose();
    EXPECT_EQ(command(r.line), r.result) << r.line;
  }
}

// The picture, cropped or padded with zero to the screen, drawn at the top
// left; the file's directory becomes current and the name is printed.
TEST_F(qx_morvatincommand, picture_is_shown_from_its_own_directory) {
  fs::create_directory("pics");
  qx_test_writefile("pics/red.tga", tga(4, 2, 255, 0, 0));
  qx_screen_clear();
  std::vector<std::string> lines;
  EXPECT_EQ(command("pics/red.tga,pics/other.tga", &lines), 1);
  EXPECT_EQ(lines.front(), "pics/red.tga");
  EXPECT_EQ(fs::current_path().string() + "/", folder.folder + "pics/");
  EXPECT_EQ(at(0, 0), 0xF800);
  EXPECT_EQ(at(3, 1), 0xF800);
  EXPECT_EQ(at(4, 0), 0) << "padded with zero";
  EXPECT_EQ(at(0, 2), 0);
}

// Scripts run from main; errors still give 1 and say so. The first field
// of the line is the only file opened.
TEST_F(qx_morvatincommand, scripts_run_from_main) {
  fs::create_directory("scripts");
  qx_test_writefile("scripts/first.kes",
                    qx_test_bytes("qx_winbox_printconsol(\"not main\")\nlabel main\n"
                                  "qx_winbox_printconsol(\"main runs\")\nreturn 0\n"));
  qx_test_writefile("scripts/second.kes", qx_test_bytes("label main\nqx_winbox_printconsol(\"second\")\n"));
  qx_test_writefile("scripts/broken.KES", qx_test_bytes("label main\nnot kes at all(\n"));
  consolwindows = 0;
  qx_tcallback* window = qx_plugin_callbackinsert("qx_winbox_consolcb", reinterpret_cast<void (*)()>(consolwindow));
  std::vector<std::string> lines;
  EXPECT_EQ(command("scripts/first.kes,scripts/second.kes", &lines), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"scripts/first.kes", "Executing...", "main runs", "Operations done."}));
  // Outside a text console the script's directory became current.
  EXPECT_EQ(fs::current_path().string() + "/", folder.folder + "scripts/");

  fs::current_path(folder.folder);
  EXPECT_EQ(command("scripts/broken.KES", &lines), 1);
  EXPECT_EQ(lines.front(), "scripts/broken.KES");
  EXPECT_EQ(lines.back(), "Errors found!");
  for (const std::string& l : lines) EXPECT_NE(l, "Executing...");
  EXPECT_EQ(consolwindows, 1) << "the console window shows the errors";

  // In a text console the name is taken as written and the directory stays.
  fs::current_path(folder.folder);
  qx_tcallback* hook = qx_plugin_callbackinsert("qx_driver_isconsolemodecb", reinterpret_cast<void (*)()>(commandconsolemode));
  EXPECT_EQ(command("\"scripts/second.kes\"", &lines), 1);
  qx_plugin_callbackdelete(hook);
  EXPECT_EQ(lines, (std::vector<std::string>{"scripts/second.kes", "Executing...", "second", "Operations done."}));
  EXPECT_EQ(fs::current_path().string() + "/", folder.folder);
  qx_plugin_callbackdelete(window);
}

// A name with blanks: as the program's entry hands it over (each blank a
// comma), quoted, or with its folder's blanks too, it opens the file of
// that name; a line whose first field names a file opens that one.
TEST_F(qx_morvatincommand, names_with_blanks_open_whole) {
  fs::create_directories("my scripts");
  qx_test_writefile("my scripts/level one.kes", qx_test_bytes("label main\nqx_winbox_printconsol(\"one\")\n"));
  qx_test_writefile("my scripts/level.kes", qx_test_bytes("label main\nqx_winbox_printconsol(\"level\")\n"));
  struct linecase {
    const char* line;
    const char* name;  // printed, then run
    const char* said;  // what its main prints
  } cases[] = {
      {"my,scripts/level,one.kes", "my scripts/level one.kes", "one"},
      {"my,scripts/level,one.kes,more,words", "my scripts/level one.kes", "one"},
      {"\"my scripts/level one.kes\"", "my scripts/level one.kes", "one"},
      {"\"my scripts/level one.kes\",more", "my scripts/level one.kes", "one"},
      {"my,scripts/level.kes,one.kes", "my scripts/level.kes", "level"},
  };
  for (const linecase& c : cases) {
    SCOPED_TRACE(c.line);
    fs::current_path(folder.folder);
    std::vector<std::string> lines;
    EXPECT_EQ(command(c.line, &lines), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{c.name, "Executing...", c.said, "Operations done."}));
  }
  fs::current_path(folder.folder);
  std::vector<std::string> lines;
  EXPECT_EQ(command("my,scripts/level,two.kes", &lines), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"my"}) << "no file: its first field said";
}

// A file name with more than one dot is opened as itself from its folder.
TEST_F(qx_morvatincommand, names_with_several_dots_open_the_same_file) {
  fs::create_directory("v1.2");
  qx_test_writefile("v1.2/tool.test.kes", qx_test_bytes("label main\nqx_winbox_printconsol(\"dotted\")\n"));
  qx_test_writefile("v1.2/tool.kes", qx_test_bytes("label main\nqx_winbox_printconsol(\"wrong file\")\n"));
  std::vector<std::string> lines;
  EXPECT_EQ(command("v1.2/tool.test.kes", &lines), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"v1.2/tool.test.kes", "Executing...", "dotted", "Operations done."}));
}

/*
 * Drives the game's frames on the headless driver with a virtual clock and scripted input, then
 * checks what was presented. Input helpers queue events on the driver and poll at once; each poll
 * first moves the clock on by the shared frame time, as each run frame does. The surface is then
 * read back directly, either as a checksum of its raw pixel bytes or converted to RGB and packed
 * into a PNG. The picture is written only when a checksum differs from the expected one.
 */
#include "qx_test_game.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "ge_gameengine.hpp"
#include "ge_morvatinwrapper.hpp"
#include "qx_driver.h"
#include "qx_keyboard.h"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_test_files.h"

namespace {

// Shared by all tests of the process, so SetUp puts it back to 16 after a test that changed it.
int32_t frametime = 16;

// The pointer as the queued motion leaves it: motion is relative, so each
// move is the difference to where the previous one ends.
void queuemotion(int32_t x, int32_t y) {
  // With the pointer at 100 and a target of 130, dx is 30 and 60 is queued, which the poll halves
  // to 30.
  int32_t dx = x - qx_mouse_getposx(), dy = y - qx_mouse_getposy();
  // The poll halves the relative motion (as the system's mouse counts).
  if (dx || dy) qx_lowdriver_headless_push(QX_INPUT_MOTION, 2 * dx, 2 * dy);
}

// Rows of the surface as 8-bit RGB.
std::vector<uint8_t> rgbrows(const qx_tlowdriversurface* s) {
  std::vector<uint8_t> rgb(static_cast<size_t>(s->sizex) * s->sizey * 3);
  for (int32_t y = 0; y < s->sizey; ++y) {
    // Rows lie pitch bytes apart, which can be more than the pixels take, while the output is
    // packed tight.
    const uint8_t* row = s->pixels + static_cast<size_t>(y) * s->pitch;
    for (int32_t x = 0; x < s->sizex; ++x) {
      uint8_t* out = &rgb[(static_cast<size_t>(y) * s->sizex + x) * 3];
      if (s->bitpixel == 15 || s->bitpixel == 16) {
        uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
        // A 15-bit pixel has only 5 bits of green; the shift makes it 6 so that both formats share
        // the widening below.
        uint32_t r = s->bitpixel == 16 ? v >> 11 : v >> 10 & 31, g = s->bitpixel == 16 ? v >> 5 & 63 : (v >> 5 & 31) << 1,
                 b = v & 31;
        // The top bits are repeated in the low ones so that the range is filled: red 31 gives 248
        // | 7 = 255, and 0 stays 0.
        out[0] = static_cast<uint8_t>(r << 3 | r >> 2);
        out[1] = static_cast<uint8_t>(g << 2 | g >> 4);
        out[2] = static_cast<uint8_t>(b << 3 | b >> 2);
      } else {
        int32_t step = s->bitpixel == 24 ? 3 : 4;
        // The 24 and 32-bit formats hold blue first, PNG wants red first.
        out[0] = row[step * x + 2];
        out[1] = row[step * x + 1];
        out[2] = row[step * x];
      }
    }
  }
  return rgb;
}

// The length counts the data alone, but the CRC covers the type as well. Both are stored high byte
// first, so 1024 becomes 00 00 04 00.
void pngchunk(std::string& png, const char* type, const std::string& data) {
  auto be32 = [&png](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>(v >> shift & 255));
  };
  be32(static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

void qx_test_game::SetUp() {
  qx_test_screen::SetUp();
  // Every test draws the same random numbers, whichever tests ran before
  // it in the process.
  qx_sys_initrandom(kRandomSeed);
  qx_sys_setdebugmode(1);
  qx_keyboard_install();
  qx_screen_setmode(1024, 768, 16, -1, "");
  ge_morvatinwrapper_setscreen(0);
  frametime = 16;
  // The manager starts the frame timer; two polls make the frame time the
  // harness's (the first one's span includes the timer's start).
  ge_gameengine::getinstance();
  poll();
  poll();
}

// The screen fixture's stop fails the test on any block left (debug mode).
void qx_test_game::TearDown() {
  // The manager has to go before the base fixture stops the driver, or its blocks would count as
  // left over.
  ge_gameengine::deleteinstance();
  ge_morvatinwrapper_setscreen(0);
  // Set again in case the test switched it off, since the check for leftover blocks depends on it.
  qx_sys_setdebugmode(1);
  qx_test_screen::TearDown();
}

// ---- Time ----

void qx_test_game::setframetime(int32_t ms) { frametime = ms; }

int32_t qx_test_game::getframetime() { return frametime; }

void qx_test_game::advance(int32_t ms) { qx_lowdriver_headless_advance(ms); }

int32_t qx_test_game::runframes(int32_t n) {
  int32_t left = 0;
  for (int32_t i = 0; i < n; ++i) {
    // The clock moves before the frame, so the poll made by its present sees the new time.
    advance(frametime);
    left += engine()->frame();
  }
  return left;
}

// ---- Input ----

void qx_test_game::poll() {
  advance(frametime);
  qx_driver_readinput();
}

void qx_test_game::moveto(int32_t x, int32_t y) {
  queuemotion(x, y);
  poll();
}

void qx_test_game::press(int32_t x, int32_t y, int32_t button) {
  // Motion is queued ahead of the button, so the button changes at the target and not at the old
  // position.
  queuemotion(x, y);
  qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, button);
  poll();
}

void qx_test_game::release(int32_t x, int32_t y, int32_t button) {
  queuemotion(x, y);
  qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, button);
  poll();
}

void qx_test_game::drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t steps) {
  press(x0, y0);
  for (int32_t i = 1; i <= steps; ++i) {
    runframes(1);
    // Multiplying before dividing makes the last step land exactly: from 0 to 10 in 3 steps gives
    // 3, 6, 10. No frame follows the last move, so the caller's next frame is the first to see it.
    moveto(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
  }
}

void qx_test_game::presskey(int32_t scancode, int32_t character) {
  qx_lowdriver_headless_push(QX_INPUT_KEYDOWN, scancode);
  if (character) qx_lowdriver_headless_push(QX_INPUT_CHAR, character);
  poll();
  // Queued after the poll, so the key stays down until the next poll, whichever helper or frame
  // runs it.
  qx_lowdriver_headless_push(QX_INPUT_KEYUP, scancode);
}

// ---- Presented frames ----

int32_t qx_test_game::presented() { return qx_lowdriver_headless_getsurface()->presented; }

uint32_t qx_test_game::framecrc() {
  const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
  // Without a picture the result is 0, which is not a checksum of any pixels.
  if (!s->pixels || s->sizex <= 0) return 0;
  int32_t bytes = s->bitpixel == 24 ? 3 : s->bitpixel == 32 ? 4 : 2;
  uLong crc = crc32(0, nullptr, 0);
  // Fed row by row to leave out the padding between rows, whose bytes are not part of the picture.
  for (int32_t y = 0; y < s->sizey; ++y)
    crc = crc32(crc, s->pixels + static_cast<size_t>(y) * s->pitch, static_cast<uInt>(s->sizex * bytes));
  return static_cast<uint32_t>(crc);
}

uint32_t qx_test_game::crc565(const uint16_t* pixels, int32_t sizex, int32_t sizey) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(sizex) * sizey * 2);
  for (int32_t i = 0; i < sizex * sizey; ++i) {
    // Low byte first, as in the surface: 0xF800 goes in as 00 F8, so the result can be compared
    // with framecrc in a 16-bit mode.
    bytes.push_back(static_cast<uint8_t>(pixels[i] & 255));
    bytes.push_back(static_cast<uint8_t>(pixels[i] >> 8));
  }
  return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

bool qx_test_game::saveframe(const std::string& path) {
  const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
  if (!s->pixels || s->sizex <= 0 || s->sizey <= 0) return false;
  std::vector<uint8_t> rgb = rgbrows(s);
  std::string raw;
  for (int32_t y = 0; y < s->sizey; ++y) {
    raw.push_back(0);  // filter 0
    raw.append(reinterpret_cast<const char*>(&rgb[static_cast<size_t>(y) * s->sizex * 3]),
               static_cast<size_t>(s->sizex) * 3);
  }
  // zsize goes into compress as the room available and comes back as the bytes used; the resize
  // then cuts the unused tail.
  uLongf zsize = compressBound(static_cast<uLong>(raw.size()));
  std::string z(zsize, '\0');
  if (compress(reinterpret_cast<Bytef*>(z.data()), &zsize, reinterpret_cast<const Bytef*>(raw.data()),
               static_cast<uLong>(raw.size())) != Z_OK)
    return false;
  z.resize(zsize);
  std::string header;
  for (uint32_t v : {static_cast<uint32_t>(s->sizex), static_cast<uint32_t>(s->sizey)})
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>(v >> shift & 255));
  // The explicit length is needed because the literal holds zero bytes, where a plain conversion
  // would stop.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  pngchunk(png, "IHDR", header);
  pngchunk(png, "IDAT", z);
  pngchunk(png, "IEND", "");
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // The file is closed even after a short write, and the close counts too, as buffered bytes may
  // only fail to reach the disk then.
  return std::fclose(f) == 0 && ok;
}

// Test Board.Opens with tag start gives frames/Board.Opens-start.png. Slashes of parameterised
// tests are replaced so that they make no subfolders.
std::string qx_test_game::framepath(const std::string& tag) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "frame";
  for (char& c : name)
    if (c == '/') c = '_';
  return qx_test_binarypath("frames/" + name + "-" + tag + ".png");
}

// The failure is not fatal, so a test goes on and can report several differing frames in one run.
void qx_test_game::expectframe(uint32_t expected, const std::string& tag) {
  uint32_t crc = framecrc();
  if (crc == expected) return;
  std::string path = framepath(tag);
  bool saved = saveframe(path);
  ADD_FAILURE() << "frame " << tag << ": CRC " << std::hex << crc << ", expected " << expected << std::dec
                << (saved ? "; written to " + path : "; could not be written");
}

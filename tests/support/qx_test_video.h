// Helpers of the video suites: frame pictures and sounds made from a seed,
// the last console lines, and QXVD files built by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_crunch.h"
#include "qx_sound.h"
#include "qx_test_bitmap.h"
#include "qx_videostream.h"
#include "qx_winbox.h"

// While it lives: the console ring, installed in the engine heap of the
// test (so declared after the heap) and freed again at its end.
struct qx_test_consolering {
  qx_test_consolering() { qx_winbox_consolinstall(); }
  ~qx_test_consolering() { qx_winbox_consoluninstall(); }
};

// The newest count console lines, oldest first.
inline std::vector<std::string> qx_test_consolelines(int32_t count) {
  std::vector<std::string> lines;
  for (int32_t i = qx_winbox_getconsolnbline() - count; i < qx_winbox_getconsolnbline(); ++i) {
    char text[80] = {};
    int32_t colour = 0;
    qx_winbox_getconsolline(i, text, &colour);
    lines.push_back(text);
  }
  return lines;
}

// A new stream to write: w x h pictures at fps frames per second, coded
// with mode.
inline qx_tvideostream* qx_test_newvideo(int32_t w, int32_t h, int32_t fps, int32_t mode) {
  qx_tvideostream* s = qx_videostream_new();
  qx_videostream_setsizex(s, w);
  qx_videostream_setsizey(s, h);
  qx_videostream_setframepersecond(s, fps);
  qx_videostream_setvideocrunch(s, mode);
  return s;
}

// A moving picture: frame k of a 16-bit scene whose pattern slides by k
// pixels, so that block coders find both copies and new blocks.
inline void qx_test_drawframe(qx_tbitmap* b, int32_t k) {
  std::mt19937 rng(static_cast<uint32_t>(k) * 7919u + 1u);
  for (int32_t y = 0; y < b->sizey; ++y)
    for (int32_t x = 0; x < b->sizex; ++x) {
      int32_t u = x + 2 * k, r = (u / 4 + y / 8) & 31, g = (y / 2 + u) & 63, bl = ((u ^ y) / 3) & 31;
      if ((x / 16 + y / 16 + k) % 5 == 0) g = static_cast<int32_t>(rng() & 63);  // a noisy patch
      qx_wr16(b->picture + (static_cast<size_t>(y) * b->sizex + x) * 2, static_cast<uint32_t>(r << 11 | g << 5 | bl));
    }
}

// Fills a sound with a tone of frame k.
inline void qx_test_drawsound(qx_tsound* s, int32_t k) {
  for (int32_t i = 0; i < qx_sound_getnbsample(s); ++i) {
    int32_t v = static_cast<int32_t>(9000 * std::sin((i + k * 37) * 0.05));
    qx_sound_setsample(s, i, v, -v / 2);
  }
}

inline std::vector<uint8_t> qx_test_picturebytes(qx_tbitmap* b) {
  return b ? std::vector<uint8_t>(b->picture, b->picture + b->size) : std::vector<uint8_t>{};
}

inline std::vector<uint8_t> qx_test_soundbytes(qx_tsound* s) {
  auto* p = static_cast<uint8_t*>(qx_sound_getbuffer(s));
  return p ? std::vector<uint8_t>(p, p + qx_sound_getsize(s)) : std::vector<uint8_t>{};
}

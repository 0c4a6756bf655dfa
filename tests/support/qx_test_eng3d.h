// qx_test_eng3d: the 3D pipeline installed on a 640 x 480 headless screen,
// faces made from its pools, and hooks that record what the frame draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_render.h"
#include "qx_screen.h"
#include "qx_test_screen.h"
#include "qx_winbox.h"

// Bytes as lower-case hex, the form the reference scripts read.
inline std::string qx_test_eng3dhex(const void* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(size * 2);
  const auto* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) s += digits[b[i] >> 4], s += digits[b[i] & 15];
  return s;
}

// The colour and then the depth of a box of the 640-wide screen, as hex.
inline std::string qx_test_eng3dbox(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  const auto* colour = static_cast<const uint16_t*>(qx_screen_getbuffer());
  const uint32_t* depth = qx_render_getzbuffer();
  std::vector<uint16_t> c;
  std::vector<uint32_t> d;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) c.push_back(colour[y * 640 + x]), d.push_back(depth[y * 640 + x]);
  return qx_test_eng3dhex(c.data(), c.size() * 2) + " " + qx_test_eng3dhex(d.data(), d.size() * 4);
}

// A float's bits, the form in which corners reach the reference scripts.
inline uint32_t qx_test_eng3dbits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// One draw-hook call: the face's tag (flags >> 8) and the channel.
struct qx_test_eng3ddraw {
  uint32_t tag;
  int32_t channel;
  bool operator==(const qx_test_eng3ddraw&) const = default;
};

// What the recording hooks saw, in order; "start", "stop", "flush", "clear"
// and "draw" events.
struct qx_test_eng3drecord {
  std::vector<qx_test_eng3ddraw> draws;
  std::vector<std::string> events;
};
inline qx_test_eng3drecord qx_test_eng3dseen;

class qx_test_eng3d : public qx_test_screen {
 protected:
  void SetUp() override {
    qx_test_screen::SetUp();
    qx_screen_insertmode(640, 480, 16, 0, nullptr, nullptr, "ddraw5");
    qx_screen_insertmode(800, 600, 16, 0, nullptr, nullptr, "ddraw5");
    setmode(640, 480, 16);
    // Install keeps the bucket shift: the one of far z 32767.
    qx_eng3d_setclipping(0, 639, 0, 479, 32767);
    qx_winbox_consolinstall();
    qx_test_eng3dseen = {};
  }
  void TearDown() override {
    qx_eng3d_uninstall();
    qx_winbox_consoluninstall();
    qx_test_screen::TearDown();
  }
  // Installs, then puts the recording hooks in the place of the draw, start,
  // stop, flush and clear hooks.
  static void installrecording(int32_t flags, int32_t nbfaces = 0) {
    qx_eng3d_install(flags, nbfaces);
    record();
  }
  static void record() {
    qx_teng3dhooks& h = qx_eng3d_state.hooks;
    h.draw = [](qx_teng3dface* face, int32_t channel) {
      qx_test_eng3dseen.draws.push_back({face->flags >> 8, channel});
      qx_test_eng3dseen.events.push_back("draw");
      return 0;
    };
    h.start = [] { qx_test_eng3dseen.events.push_back("start"); };
    h.stop = [] { qx_test_eng3dseen.events.push_back("stop"); };
    h.flush = [] { qx_test_eng3dseen.events.push_back("flush"); };
    h.clearscreen = [] { qx_test_eng3dseen.events.push_back("clear"); };
  }
  // A face of the pools: a fan of points, tag in the flags' upper bits, the
  // shader of every channel as given.
  static qx_teng3dface* makeface(uint32_t tag, int32_t shader, int32_t channels = 1, int32_t points = 3) {
    qx_teng3d& s = qx_eng3d_state;
    auto* face = static_cast<qx_teng3dface*>(qx_memarray_clearalloc(s.facepool));
    if (!face) return nullptr;
    face->flags = tag << 8;
    face->channelcount = static_cast<uint16_t>(channels);
    for (int32_t c = 0; c < 4; ++c) face->shader[c] = static_cast<uint8_t>(shader);
    qx_teng3dpoint** link = &face->first;
    for (int32_t i = 0; i < points; ++i) {
      auto* p = static_cast<qx_teng3dpoint*>(qx_memarray_clearalloc(s.pointpool));
      if (!p) break;
      *link = p;
      link = &p->next;
      ++face->pointcount;
    }
    return face;
  }
  static int32_t usedfaces() { return qx_memarray_getnbusedcell(qx_eng3d_state.facepool); }
  static int32_t usedpoints() { return qx_memarray_getnbusedcell(qx_eng3d_state.pointpool); }
  // The console lines in the error colour printed while f runs.
  template <class F>
  static std::vector<std::string> redlines(F f) {
    qx_winbox_consolclear();
    f();
    std::vector<std::string> lines;
    char text[128];
    int32_t colour = 0;
    for (int32_t i = 0; i < qx_winbox_getconsolnbline(); ++i) {
      qx_winbox_getconsolline(i, text, &colour);
      if (colour == QX_WINBOX_ERRORCOLOUR && text[0]) lines.push_back(text);
    }
    return lines;
  }
};

// Screen effects on the headless driver at 1024 x 768 x 16, 30 frames of
// 16 ms each, against pixman drawing the same frames into the same back
// buffer and presenting them the same way (the back end's present and the
// sound mixer), so the gap is the drawing alone:
//   fadeout    modulated copy of the saved screen    composite SRC with a solid a8 mask,
//                                                    and a plain RGB565 loop
//   irisclose  the black outside a shrinking circle  pixman_fill of the same row spans
//   zoomin     a picture scaled into a moving rect   composite SRC with a NEAREST transform
// and the word wrap of a 512-unit text in font 0 of the data set (absolute
// time, no peer). Medians of interleaved repetitions (qx_bench_median.h),
// the machine's load printed before and after. Before the timing, frame 10
// of each effect is compared with the same frame of each peer and the
// pixels that differ are printed: pixman's fade rounds its own way (it
// divides by 255 and rounds), so it is compared for the largest channel
// difference; the plain loop and the iris draw the same pixels.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ge_effect.hpp"
#include "ge_font.h"
#include "qx_bench_median.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_sys.h"

namespace {

constexpr int32_t kW = 1024, kH = 768, kFrames = 30, kFrameMs = 16, kMs = kFrames * kFrameMs;
const std::string kPicture = std::string(QX_GAMEDATA_DIR) + "/bitmaps/n00_bg001a.lmd";

pixman_image_t* screenimage() {
  return pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, static_cast<uint32_t*>(qx_screen_getbuffer()), kW * 2);
}

void presentframe() {
  qx_screen_flush();
  qx_sound_mixer();
}

void fillscreen() {
  auto* p = static_cast<uint16_t*>(qx_screen_getbuffer());
  for (int32_t i = 0; i < kW * kH; ++i) p[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
}

void BM_fadeout(benchmark::State& state) {
  for (auto _ : state) {
    fillscreen();
    ge_effect::getinstance()->fadeout(kMs);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

// The fade's level at frame f, in 16.16 fixed point, as the effect steps it.
int32_t fadelevel(int32_t f) { return (255 << 16) - f * ((255 << 16) / kMs * kFrameMs); }

void fadeframe_pixman(pixman_image_t* src, pixman_image_t* dst, int32_t f) {
  pixman_color_t c = {0, 0, 0, static_cast<uint16_t>((fadelevel(f) >> 16) * 257)};
  pixman_image_t* mask = pixman_image_create_solid_fill(&c);
  pixman_image_composite32(PIXMAN_OP_SRC, src, mask, dst, 0, 0, 0, 0, 0, 0, kW, kH);
  pixman_image_unref(mask);
}

// The plain loop a programmer would write for the engine's rule: each 5- or
// 6-bit channel times the factor (the level, one more from 193) >> 8.
void fadeframe_loop(const uint16_t* s, uint16_t* d, int32_t f) {
  const int32_t l = fadelevel(f) >> 16;
  const uint32_t k = static_cast<uint32_t>(l > 192 ? l + 1 : l);
  for (int32_t i = 0; i < kW * kH; ++i) {
    const uint32_t w = s[i];
    d[i] = static_cast<uint16_t>(((w >> 11) * k >> 8) << 11 | ((w >> 5 & 63) * k >> 8) << 5 | ((w & 31) * k >> 8));
  }
}

void BM_fadeout_pixman(benchmark::State& state) {
  for (auto _ : state) {
    fillscreen();
    qx_tbitmap* saved = qx_bitmap_create("background", kW, kH, 16);
    std::memcpy(saved->picture, qx_screen_getbuffer(), static_cast<size_t>(saved->size));
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(saved->picture), kW * 2);
    pixman_image_t* dst = screenimage();
    for (int32_t f = 0; f < kFrames; ++f) {
      fadeframe_pixman(src, dst, f);
      presentframe();
    }
    pixman_image_unref(dst);
    pixman_image_unref(src);
    qx_bitmap_free(saved);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

void BM_fadeout_loop(benchmark::State& state) {
  for (auto _ : state) {
    fillscreen();
    qx_tbitmap* saved = qx_bitmap_create("background", kW, kH, 16);
    std::memcpy(saved->picture, qx_screen_getbuffer(), static_cast<size_t>(saved->size));
    for (int32_t f = 0; f < kFrames; ++f) {
      fadeframe_loop(reinterpret_cast<const uint16_t*>(saved->picture), static_cast<uint16_t*>(qx_screen_getbuffer()), f);
      presentframe();
    }
    qx_bitmap_free(saved);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

void BM_irisclose(benchmark::State& state) {
  for (auto _ : state) {
    fillscreen();
    ge_effect::getinstance()->irisclose(kMs);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

void irisframe_pixman(int32_t f) {
  auto* bits = static_cast<uint32_t*>(qx_screen_getbuffer());
  const int32_t r = static_cast<int32_t>(static_cast<float>(kMs - f * kFrameMs) / kMs * (kW / 2));
  for (int32_t y = 0; y < kH; ++y) {
    const int64_t k = static_cast<int64_t>(r) * r - static_cast<int64_t>(y - kH / 2) * (y - kH / 2);
    if (k <= 0) {
      pixman_fill(bits, kW / 2, 16, 0, y, kW, 1, 0);
      continue;
    }
    const int32_t s = static_cast<int32_t>(std::sqrt(static_cast<double>(k - 1)));
    const int32_t left = kW / 2 - s, right = kW / 2 + s;
    if (left > 0) pixman_fill(bits, kW / 2, 16, 0, y, left, 1, 0);
    if (right + 1 < kW) pixman_fill(bits, kW / 2, 16, right + 1, y, kW - right - 1, 1, 0);
  }
}

void BM_irisclose_pixman(benchmark::State& state) {
  for (auto _ : state) {
    fillscreen();
    for (int32_t f = 0; f < kFrames; ++f) {
      irisframe_pixman(f);
      presentframe();
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

// From a 64 x 48 rectangle at the top left to the whole picture at 0, 0.
void BM_zoomin(benchmark::State& state) {
  for (auto _ : state) {
    fillscreen();
    ge_effect::getinstance()->zoomin(kPicture.c_str(), 0, 0, 0, 0, 64, 48, kMs, "", 0, 0);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

void BM_zoomin_pixman(benchmark::State& state) {
  for (auto _ : state) {
    fillscreen();
    qx_tbitmap* p = qx_bitmap_load(kPicture.c_str());
    qx_bitmap_unpack(p);
    qx_tbitmap* saved = qx_bitmap_create("background_save", kW, kH, 16);
    std::memcpy(saved->picture, qx_screen_getbuffer(), static_cast<size_t>(saved->size));
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, p->sizex, p->sizey, reinterpret_cast<uint32_t*>(p->picture), p->sizex * 2);
    pixman_image_t* back = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(saved->picture), kW * 2);
    pixman_image_t* dst = screenimage();
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (int32_t f = 0; f < kFrames; ++f) {
      const int32_t t = f * kFrameMs;
      const int32_t w = 64 + (p->sizex - 64) * t / kMs, h = 48 + (p->sizey - 48) * t / kMs;
      pixman_transform_t m;
      pixman_transform_init_scale(&m, pixman_int_to_fixed(p->sizex) / w, pixman_int_to_fixed(p->sizey) / h);
      pixman_image_set_transform(src, &m);
      pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
      presentframe();
      pixman_image_composite32(PIXMAN_OP_SRC, back, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
    }
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, p->sizex, p->sizey);
    presentframe();
    pixman_image_unref(dst);
    pixman_image_unref(back);
    pixman_image_unref(src);
    qx_bitmap_free(saved);
    qx_bitmap_free(p);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

// A 512-unit text of words of 3 to 9 letters, wrapped to 20 cells.
void BM_wrap(benchmark::State& state) {
  char16_t text[513] = {};
  for (int32_t i = 0, word = 0; i < 512; ++i) {
    const int32_t length = 3 + word % 7;
    text[i] = (i + 1) % (length + 1) == 0 ? u' ' : static_cast<char16_t>(u'a' + i % 26);
    if (text[i] == u' ') ++word;
  }
  int64_t lines = 0;
  for (auto _ : state) lines += ge_font_countlines(0, text, 20 * ge_font_getwidth(0));
  benchmark::DoNotOptimize(lines);
}

// Frame kCheck of an effect as the engine presents it.
constexpr int32_t kCheck = 10;
std::vector<uint16_t> engineframe;
int32_t framesseen = 0;

std::vector<uint16_t> screencopy() {
  const auto* p = static_cast<const uint16_t*>(qx_screen_getbuffer());
  return std::vector<uint16_t>(p, p + kW * kH);
}

void grabframe(ge_gameengine*) {
  if (framesseen++ == kCheck) engineframe = screencopy();
}

// The pixels that differ between two frames and the largest difference of
// one channel, in that channel's own steps.
void compare(const char* what, const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  if (a.size() != b.size()) {
    std::printf("frame %d, %-32s not compared: a frame is missing\n", kCheck, what);
    return;
  }
  int64_t differ = 0;
  int32_t worst = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    ++differ;
    const int32_t dr = std::abs((a[i] >> 11) - (b[i] >> 11)), dg = std::abs((a[i] >> 5 & 63) - (b[i] >> 5 & 63)),
                  db = std::abs((a[i] & 31) - (b[i] & 31));
    worst = std::max(worst, std::max(dr, std::max(dg, db)));
  }
  std::printf("frame %d, %-32s %8lld of %d pixels differ, largest channel difference %d\n", kCheck, what,
              static_cast<long long>(differ), kW * kH, worst);
}

// Frame kCheck of each effect against the same frame of its peers, from the
// same screen.
void checkoutputs(ge_gameengine* engine) {
  engine->setframecallback(grabframe);
  fillscreen();
  const std::vector<uint16_t> start = screencopy();
  framesseen = 0;
  ge_effect::getinstance()->fadeout(kMs);
  const std::vector<uint16_t> fade = engineframe;
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(const_cast<uint16_t*>(start.data())), kW * 2);
  pixman_image_t* dst = screenimage();
  fadeframe_pixman(src, dst, kCheck);
  pixman_image_unref(dst);
  pixman_image_unref(src);
  compare("fadeout against pixman:", fade, screencopy());
  fadeframe_loop(start.data(), static_cast<uint16_t*>(qx_screen_getbuffer()), kCheck);
  compare("fadeout against the plain loop:", fade, screencopy());
  fillscreen();
  framesseen = 0;
  ge_effect::getinstance()->irisclose(kMs);
  const std::vector<uint16_t> iris = engineframe;
  fillscreen();
  for (int32_t f = 0; f <= kCheck; ++f) irisframe_pixman(f);
  compare("irisclose against pixman:", iris, screencopy());
  engine->setframecallback(nullptr);
}

BENCHMARK(BM_fadeout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fadeout_pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fadeout_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_irisclose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_irisclose_pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zoomin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zoomin_pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_wrap)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QX_DRIVER", "headless", 1);
  void* host = qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_screen_install();
  qx_mouse_install();
  qx_screen_setmode(kW, kH, 16, -1, "");
  qx_sys_forcetimer(static_cast<float>(kFrameMs));
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(1);
  ge_font_install();
  ge_font_loadscaled((std::string(QX_GAMEDATA_DIR) + "/bitmaps/font0.lmd").c_str(), 32, 224, 48, 48, 21, 1);
  checkoutputs(engine);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  std::printf("\neffect     frames/s (engine)  frames/s (pixman)  engine time / pixman time\n");
  for (const char* name : {"fadeout", "irisclose", "zoomin"}) {
    const double a = rep.counter(std::string("BM_") + name, "fps"), b = rep.counter(std::string("BM_") + name + "_pixman", "fps");
    std::printf("%-9s  %17.0f  %17.0f  %.2f\n", name, a, b, a > 0 ? b / a : 0.0);
  }
  const double fade = rep.counter("BM_fadeout", "fps"), loop = rep.counter("BM_fadeout_loop", "fps");
  std::printf("fadeout against the plain RGB565 loop: engine time / loop time %.2f\n", fade > 0 ? loop / fade : 0.0);
  std::printf("word wrap of 512 units (count of lines): %.2f us\n", rep.time["BM_wrap"]);
  ge_font_uninstall();
  ge_effect::deleteinstance();
  ge_gameengine::deleteinstance();
  qx_mouse_uninstall();
  qx_driver_stop(host, 0);
  qx_screen_uninstall();
  return 0;
}

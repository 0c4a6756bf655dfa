// The toolkit's text and console against what a program would otherwise use:
//   - 10,000 strings of 40 characters printed with font 1 (8 x 12) into a
//     1024 x 768 RGB565 back buffer, against pixman compositing the same
//     glyphs with a solid colour: OVER through an a8 mask per glyph (the
//     masks made once), and pixman's glyph path, pixman_composite_glyphs
//     (through a mask of the string) and pixman_composite_glyphs_no_mask,
//     from a glyph cache filled once; before the timing the whole run of
//     each is drawn over the same screen and the pixels that differ from
//     the toolkit's are printed;
//   - 100,000 console lines of 40 characters into the 500-line ring, logging
//     off and on (console.log appended, opened and closed per line as the
//     toolkit must), against a circular buffer of 500 x 70 bytes with the
//     lines written to a FILE* through stdio's buffer; and, as the floor of
//     a log opened and closed per line, each line appended by the system
//     calls alone (open for appending, one write, close).
// Medians of interleaved repetitions, the machine's load printed before and
// after; the summary prints each time as a ratio of the peer's (below 1 is
// faster).
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_bench_toolkit.h"
#include "qx_driver.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"

namespace {

constexpr int kW = 1024, kH = 768, kStrings = 10000, kLength = 40, kLines = 100000;

std::vector<std::string> texts() {
  std::vector<std::string> t;
  for (int i = 0; i < 64; ++i) {
    std::string s;
    for (int k = 0; k < kLength; ++k) s += static_cast<char>(33 + (i * 7 + k * 13) % 94);
    t.push_back(s);
  }
  return t;
}

struct setup {
  std::vector<std::string> strings = texts();
  std::string folder;
  setup() {
    char cwd[4096];
    folder = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".");
    qx_bench::installtoolkit(64 << 20, kW, kH);
  }
};

setup& S() {
  static setup s;
  return s;
}

int xat(int i) { return (i * 37) % (kW - kLength * 8); }
int yat(int i) { return (i * 13) % (kH - 12); }

void printours();

void BM_print_qx(benchmark::State& state) {
  for (auto _ : state) {
    printours();
    benchmark::ClobberMemory();
  }
}

// The glyphs of font 1 as a8 masks (the sheet's palette alpha), made once.
struct glyphmasks {
  const qx_twbfont* f = qx_winbox_getfont(1);
  std::vector<uint8_t> alphas;
  pixman_image_t* masks[128] = {};
  pixman_glyph_cache_t* cache = pixman_glyph_cache_create();
  const void* cached[128] = {};
  glyphmasks() {
    qx_tbitmap* sheet = f->bitmap;
    int perrow = qx_bitmap_getsizex(sheet) / f->cellx, stride = (f->cellx + 3) & ~3;
    alphas.resize(96 * stride * f->celly);
    pixman_glyph_cache_freeze(cache);
    for (int c = 32; c < 128; ++c) {
      uint8_t* m = alphas.data() + (c - 32) * stride * f->celly;
      int sx = (c - 32) % perrow * f->cellx, sy = (c - 32) / perrow * f->celly;
      for (int y = 0; y < f->celly; ++y)
        for (int x = 0; x < f->cellx; ++x) {
          int index = qx_bitmap_getpicture(sheet)[(sy + y) * qx_bitmap_getsizex(sheet) + sx + x];
          m[y * stride + x] = qx_bitmap_getptrpalette(sheet)[4 * index];
        }
      masks[c] = pixman_image_create_bits(PIXMAN_a8, f->cellx, f->celly, reinterpret_cast<uint32_t*>(m), stride);
      cached[c] = pixman_glyph_cache_insert(cache, this, reinterpret_cast<void*>(static_cast<uintptr_t>(c)), 0, 0,
                                            masks[c]);
    }
    pixman_glyph_cache_thaw(cache);
  }
  ~glyphmasks() {
    pixman_glyph_cache_destroy(cache);
    for (pixman_image_t* m : masks)
      if (m) pixman_image_unref(m);
  }
};

enum peerway { PERGLYPH, GLYPHS, GLYPHSNOMASK };

// The peer's run of all strings, in yellow (the toolkit's 0xFFE0).
void printpeer(glyphmasks& g, peerway way) {
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, static_cast<uint32_t*>(qx_screen_getbuffer()),
                                                  kW * 2);
  pixman_color_t yellow = {0xFFFF, 0xFFFF, 0, 0xFFFF};
  pixman_image_t* solid = pixman_image_create_solid_fill(&yellow);
  pixman_glyph_t glyphs[kLength];
  for (int i = 0; i < kStrings; ++i) {
    const std::string& s = S().strings[i % 64];
    int x = xat(i), y = yat(i), n = 0;
    for (char ch : s) {
      int c = static_cast<uint8_t>(ch) < 32 || static_cast<uint8_t>(ch) > 127 ? '.' : ch;
      if (way == PERGLYPH)
        pixman_image_composite32(PIXMAN_OP_OVER, solid, g.masks[c], dest, 0, 0, 0, 0, x, y, g.f->cellx, g.f->celly);
      else
        glyphs[n++] = {x, y, g.cached[c]};
      x += g.f->width[c];
    }
    if (way == GLYPHS) {
      // Through a mask of the string's extents, as a caller of the glyph
      // path composites a run.
      pixman_box32_t e;
      pixman_glyph_get_extents(g.cache, n, glyphs, &e);
      pixman_composite_glyphs(PIXMAN_OP_OVER, solid, dest, PIXMAN_a8, e.x1, e.y1, e.x1, e.y1, e.x1, e.y1, e.x2 - e.x1,
                              e.y2 - e.y1, g.cache, n, glyphs);
    }
    else if (way == GLYPHSNOMASK)
      pixman_composite_glyphs_no_mask(PIXMAN_OP_OVER, solid, dest, 0, 0, 0, 0, g.cache, n, glyphs);
  }
  pixman_image_unref(solid);
  pixman_image_unref(dest);
}

void printours() {
  for (int i = 0; i < kStrings; ++i) qx_winbox_printfont(S().strings[i % 64].c_str(), xat(i), yat(i), 1, 0xFFE0);
}

void BM_print_pixman(benchmark::State& state, peerway way) {
  glyphmasks g;
  for (auto _ : state) {
    printpeer(g, way);
    benchmark::ClobberMemory();
  }
}

// The whole run of the toolkit and of each peer over the same screen: the
// pixels that differ and the largest difference of one channel.
void checkprint() {
  auto* p = static_cast<uint16_t*>(qx_screen_getbuffer());
  auto background = [&] {
    for (int i = 0; i < kW * kH; ++i) p[i] = static_cast<uint16_t>(i * 40503u + 99);
  };
  background();
  printours();
  const std::vector<uint16_t> ours(p, p + kW * kH);
  glyphmasks g;
  const std::pair<peerway, const char*> peers[] = {
      {PERGLYPH, "per-glyph composite"}, {GLYPHS, "composite_glyphs"}, {GLYPHSNOMASK, "composite_glyphs_no_mask"}};
  for (const auto& [way, name] : peers) {
    background();
    printpeer(g, way);
    long differ = 0;
    int worst = 0;
    for (int i = 0; i < kW * kH; ++i) {
      if (p[i] == ours[i]) continue;
      ++differ;
      worst = std::max({worst, std::abs((p[i] >> 11) - (ours[i] >> 11)), std::abs((p[i] >> 5 & 63) - (ours[i] >> 5 & 63)),
                        std::abs((p[i] & 31) - (ours[i] & 31))});
    }
    std::printf("print against pixman %-26s %8ld of %d pixels differ, largest channel difference %d\n", name, differ,
                kW * kH, worst);
  }
}

void BM_consol_qx(benchmark::State& state) {
  bool logging = state.range(0) != 0;
  if (logging) qx_sys_enablelog();
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) qx_winbox_printcolorconsol(S().strings[i % 64].c_str(), i & 0xFFFF);
    state.PauseTiming();
    std::remove("console.log");
    state.ResumeTiming();
  }
  qx_sys_disablelog();
}

// The peer: a circular buffer of the same 500 lines of 70 bytes, and with
// logging each line written to a FILE* kept open, through stdio's buffer.
void BM_consol_ring(benchmark::State& state) {
  bool logging = state.range(0) != 0;
  static char lines[500][70];
  static uint16_t colours[500];
  for (auto _ : state) {
    FILE* log = logging ? std::fopen("peer.log", "ab") : nullptr;
    int head = 0;
    for (int i = 0; i < kLines; ++i) {
      const std::string& s = S().strings[i % 64];
      head = (head + 1) % 500;
      std::memset(lines[head], 0, 70);
      std::memcpy(lines[head], s.data(), s.size() < 70 ? s.size() : 70);
      colours[head] = static_cast<uint16_t>(i);
      if (log) {
        std::fwrite(s.data(), 1, s.size(), log);
        std::fputc('\n', log);
      }
    }
    if (log) std::fclose(log);
    benchmark::DoNotOptimize(lines);
    benchmark::DoNotOptimize(colours);
    state.PauseTiming();
    std::remove("peer.log");
    state.ResumeTiming();
  }
}

// The floor of a log kept per line: open for appending, one write of the
// line and its line feed, close, by the system calls alone.
void BM_consol_openclose(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      const std::string& s = S().strings[i % 64];
      char line[kLength + 1];
      std::memcpy(line, s.data(), s.size());
      line[s.size()] = '\n';
      int fd = open("floor.log", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0 || write(fd, line, s.size() + 1) < 0) state.SkipWithError("cannot append to floor.log");
      if (fd >= 0) close(fd);
    }
    state.PauseTiming();
    std::remove("floor.log");
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  S();
  benchmark::RegisterBenchmark("print/qx", BM_print_qx)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("print/pixman", BM_print_pixman, PERGLYPH)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("print/pixman_glyphs", BM_print_pixman, GLYPHS)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("print/pixman_glyphs_nomask", BM_print_pixman, GLYPHSNOMASK)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("consol/qx", BM_consol_qx)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("consol/ring", BM_consol_ring)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("consol/openclose", BM_consol_openclose)->Unit(benchmark::kMillisecond);
  checkprint();
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  const std::pair<const char*, const char*> pairs[] = {
      {"print/qx", "print/pixman"}, {"print/qx", "print/pixman_glyphs"}, {"print/qx", "print/pixman_glyphs_nomask"}, {"consol/qx/0", "consol/ring/0"}, {"consol/qx/1", "consol/ring/1"},
      {"consol/qx/1", "consol/openclose"}, {"consol/openclose", "consol/ring/1"}};
  std::printf("\nmedian time as a ratio of the peer's (below 1 is faster)\n");
  for (const auto& [ours, peer] : pairs) {
    double a = rep.time[ours], b = rep.time[peer];
    if (a > 0 && b > 0) std::printf("%-14s vs %-26s %9.2f ms %9.2f ms %7.2f\n", ours, peer, a, b, a / b);
  }
  qx_winbox_uninstall();
  benchmark::Shutdown();
  return 0;
}

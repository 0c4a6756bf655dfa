// The toolkit's text and console against what a program would otherwise use:
//   - 10,000 strings of 40 characters printed with font 1 (8 x 12) into a
//     1024 x 768 RGB565 back buffer, against pixman compositing the same
//     glyphs (OVER, a solid colour through an a8 mask per glyph, the masks
//     made once and cached);
//   - 100,000 console lines of 40 characters into the 500-line ring, logging
//     off and on (console.log appended, opened and closed per line as the
//     toolkit must), against a circular buffer of 500 x 70 bytes with the
//     lines written to a FILE* through stdio's buffer.
// Medians of repetitions; the summary prints each time as a ratio of the
// peer's (below 1 is faster).
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx_bench_median.h"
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
    setenv("QX_DRIVER", "headless", 1);
    char cwd[4096];
    folder = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".");
    qx_driver_start(-1, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (chdir(folder.c_str()) != 0) std::perror("chdir");
    qx_sys_install();
    qx_sys_setdebugmode(0);
    qx_screen_install();
    qx_mouse_install();
    qx_screen_setmode(kW, kH, 16, -1, "");
    qx_filevirtual_install();
    qx_bitmap_install();
    qx_filememory_directinstall("morvatin_filebuffer.dat", qx_fileimage_getbuffer(), qx_fileimage_getsize());
    qx_tfilevirtual* image = qx_filevirtual_insert("morvatin_filebuffer.dat", 0);
    if (qx_winbox_install() != 0) std::fprintf(stderr, "the toolkit did not install\n");
    qx_filevirtual_delete(image);
    qx_filememory_uninstall("morvatin_filebuffer.dat");
  }
};

setup& S() {
  static setup s;
  return s;
}

int xat(int i) { return (i * 37) % (kW - kLength * 8); }
int yat(int i) { return (i * 13) % (kH - 12); }

void BM_print_qx(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kStrings; ++i)
      qx_winbox_printfont(S().strings[i % 64].c_str(), xat(i), yat(i), 1, 0xFFE0);
    benchmark::ClobberMemory();
  }
}

// The peer: one a8 mask per glyph from the same sheet (its palette alpha),
// composited OVER the RGB565 buffer with a solid source.
void BM_print_pixman(benchmark::State& state) {
  const qx_twbfont* f = qx_winbox_getfont(1);
  qx_tbitmap* sheet = f->bitmap;
  int perrow = qx_bitmap_getsizex(sheet) / f->cellx, stride = (f->cellx + 3) & ~3;
  std::vector<uint8_t> alphas(96 * stride * f->celly);
  pixman_image_t* masks[128] = {};
  for (int c = 32; c < 128; ++c) {
    uint8_t* m = alphas.data() + (c - 32) * stride * f->celly;
    int sx = (c - 32) % perrow * f->cellx, sy = (c - 32) / perrow * f->celly;
    for (int y = 0; y < f->celly; ++y)
      for (int x = 0; x < f->cellx; ++x) {
        int index = qx_bitmap_getpicture(sheet)[(sy + y) * qx_bitmap_getsizex(sheet) + sx + x];
        m[y * stride + x] = qx_bitmap_getptrpalette(sheet)[4 * index];
      }
    masks[c] = pixman_image_create_bits(PIXMAN_a8, f->cellx, f->celly, reinterpret_cast<uint32_t*>(m), stride);
  }
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, static_cast<uint32_t*>(qx_screen_getbuffer()),
                                                  kW * 2);
  pixman_color_t yellow = {0xFFFF, 0xFFFF, 0, 0xFFFF};
  pixman_image_t* solid = pixman_image_create_solid_fill(&yellow);
  for (auto _ : state) {
    for (int i = 0; i < kStrings; ++i) {
      const std::string& s = S().strings[i % 64];
      int x = xat(i), y = yat(i);
      for (char ch : s) {
        int c = static_cast<uint8_t>(ch) < 32 || static_cast<uint8_t>(ch) > 127 ? '.' : ch;
        pixman_image_composite32(PIXMAN_OP_OVER, solid, masks[c], dest, 0, 0, 0, 0, x, y, f->cellx, f->celly);
        x += f->width[c];
      }
    }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(solid);
  pixman_image_unref(dest);
  for (pixman_image_t* m : masks)
    if (m) pixman_image_unref(m);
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

}  // namespace

int main(int argc, char** argv) {
  S();
  benchmark::RegisterBenchmark("print/qx", BM_print_qx)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("print/pixman", BM_print_pixman)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("consol/qx", BM_consol_qx)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("consol/ring", BM_consol_ring)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
  qx_bench::medians rep;
  qx_bench::run(argc, argv, rep);
  const std::pair<const char*, const char*> pairs[] = {
      {"print/qx", "print/pixman"}, {"consol/qx/0", "consol/ring/0"}, {"consol/qx/1", "consol/ring/1"}};
  std::printf("\nmedian time as a ratio of the peer's (below 1 is faster)\n");
  for (const auto& [ours, peer] : pairs) {
    double a = rep.time[ours], b = rep.time[peer];
    if (a > 0 && b > 0) std::printf("%-14s vs %-16s %9.2f ms %9.2f ms %7.2f\n", ours, peer, a, b, a / b);
  }
  qx_winbox_uninstall();
  benchmark::Shutdown();
  return 0;
}

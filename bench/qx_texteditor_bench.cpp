// The script editor's Find and its redraw:
//   - Find (case of A to Z ignored) over 100,000 lines of text whose only
//     occurrence stands in the last line, against glibc's strcasestr run
//     over the same lines until one holds it; both must find that line;
//   - one redraw of the editor's window over a 10,000-line document with 20
//     inline pictures in reach of the view, against the budget of one frame
//     at 60 Hz (16 ms).
// Medians of interleaved repetitions, the machine's load printed before and
// after; Find prints as a ratio of the peer's (below 1 is faster, the goal
// at most 1.5).
#include <benchmark/benchmark.h>
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_bench_toolkit.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_winboxeditor.h"
#include "qx_winboxgui.h"

namespace {

constexpr int kFindLines = 100000, kDrawLines = 10000, kPictures = 20;
constexpr char kNeedle[] = "Marker of the Last line";

// A line of words, 40 to 100 characters, some capitals.
std::string textline(uint32_t& seed) {
  static const char* const words[] = {"the",   "level", "player", "door", "key",  "map",    "travel", "item",
                                      "score", "page",  "zone",   "Mark", "line", "script", "engine", "Last"};
  std::string s;
  seed = seed * 1103515245u + 12345u;
  size_t want = 40 + (seed >> 16) % 61;
  while (s.size() < want) {
    seed = seed * 1103515245u + 12345u;
    s += words[(seed >> 16) % 16];
    s += ' ';
  }
  return s.substr(0, want);
}

qx_ttexteditor* document(int lines, std::vector<std::string>* texts) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  uint32_t seed = 7;
  for (int i = 0; i < lines; ++i) {
    std::string t = i == lines - 1 ? "  return " + std::string(kNeedle) + " here" : textline(seed);
    qx_winbox_texteditorinsertline(d, t.c_str(), -1, -1, i);
    if (texts) texts->push_back(t);
  }
  return d;
}

struct setup {
  std::vector<std::string> findtexts;
  qx_ttexteditor* find = nullptr;
  qx_ttexteditor* draw = nullptr;
  setup() {
    qx_bench::installtoolkit(256 << 20, 1024, 768);
    find = document(kFindLines, &findtexts);
    draw = document(kDrawLines, nullptr);
    // Pictures of 96 x 64 pixels on lines around the view at line 5000,
    // some above it reaching in, kept packed as documents keep them.
    for (int i = 0; i < kPictures; ++i) {
      qx_tbitmap* b = qx_bitmap_create(("picture" + std::to_string(i)).c_str(), 96, 64, 16);
      qx_bitmap_drawbox(b, 0, 0, 96, 64, 255, 40 * i % 256, 128, 200, 0, 255, 255, 255, 255);
      qx_bitmap_crunch(b, 3);
      int32_t index = qx_winbox_texteditorinsertbitmap(draw, b);
      char* text = nullptr;
      int32_t line = 4990 + 3 * i;
      qx_winbox_texteditorgetline(draw, &text, nullptr, nullptr, line);
      qx_winbox_texteditorsetline(draw, text, -1, index, line);
    }
  }
};

setup& S() {
  static setup s;
  return s;
}

// The line the editor's Find reaches from the top.
int32_t findqx() {
  qx_twinboxeditor e;
  qx_winbox_editorinit(&e, S().find, 60, 20, 0);
  qx_winbox_editorcursor() = {};
  std::strcpy(e.find, kNeedle);
  qx_winbox_editorsearch(&e, false);
  qx_winbox_editorfree(&e);
  return qx_winbox_editorcursor().line;
}

int32_t findpeer() {
  const std::vector<std::string>& t = S().findtexts;
  for (size_t i = 0; i < t.size(); ++i)
    if (strcasestr(t[i].c_str(), "marker OF THE last LINE")) return static_cast<int32_t>(i);
  return -1;
}

void BM_find_qx(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(findqx());
}

void BM_find_strcasestr(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(findpeer());
}

void BM_redraw_qx(benchmark::State& state) {
  qx_twinboxeditor e;
  qx_winbox_editorinit(&e, S().draw, 120, 56, 0);
  qx_winbox_editorcursor() = {3, 5000, 0, 4960};
  if (!qx_winbox_editoropen(&e, "Bench", -1, -1, false)) state.SkipWithError("no window");
  for (auto _ : state) {
    qx_winbox_editordraw(&e);
    benchmark::ClobberMemory();
  }
  qx_winbox_editorclose(&e);
  qx_winbox_editorfree(&e);
}

}  // namespace

int main(int argc, char** argv) {
  S();
  if (findqx() != kFindLines - 1 || findpeer() != kFindLines - 1) {
    std::fprintf(stderr, "Find and strcasestr disagree: lines %d and %d\n", findqx(), findpeer());
    return 1;
  }
  benchmark::RegisterBenchmark("find/qx", BM_find_qx)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("find/strcasestr", BM_find_strcasestr)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("redraw/qx", BM_redraw_qx)->Unit(benchmark::kMillisecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  double a = rep.time["find/qx"], b = rep.time["find/strcasestr"];
  std::printf("\nmedian time as a ratio of the peer's (below 1 is faster)\n");
  if (a > 0 && b > 0) std::printf("%-10s vs %-16s %9.3f ms %9.3f ms %7.2f (goal 1.50)\n", "find/qx", "find/strcasestr", a, b, a / b);
  std::printf("one redraw of %d lines with %d pictures: %.3f ms (budget 16 ms)\n", kDrawLines, kPictures,
              rep.time["redraw/qx"]);
  qx_winbox_texteditorfree(S().find);
  qx_winbox_texteditorfree(S().draw);
  qx_winbox_uninstall();
  benchmark::Shutdown();
  return 0;
}

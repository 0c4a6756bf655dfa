// The toolkit's word wrap (qx_winbox_wraptext, font 1 into the request
// box's 554 pixels) on one paragraph of 10,000 to 640,000 characters of
// words and blanks, in nanoseconds a character: against the same text cut
// into paragraphs of about 70 characters (what a wrap that costs what its
// lines hold must match, whatever the paragraph's length), and against the
// wrap it replaced (which measured the whole rest of the paragraph for each
// line) up to 160,000 characters. Before the timing, every size's lines are
// checked the same as the former wrap's. Medians of interleaved
// repetitions, the machine's load printed before and after.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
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
#include "qx_test_wrapformer.h"
#include "qx_winboxgui.h"
#include "qx_winboxwrap.h"

namespace {

constexpr int32_t kWidth = 2 * 280 - 6;  // the request box's lines
constexpr int64_t kSizes[] = {10000, 40000, 160000, 640000};
constexpr int64_t kFormerUpTo = 160000;

void install() {
  qx_bench::installtoolkit(64 << 20, 640, 480);
}

// Words of 1 to 12 letters, one blank between them; with short set, a line
// feed in place of the first blank past each 70 characters.
std::string words(int64_t size, bool short_) {
  std::mt19937 rng(640);
  std::uniform_int_distribution<int32_t> length(1, 12), letter('a', 'z');
  std::string text;
  int64_t since = 0;
  while (static_cast<int64_t>(text.size()) < size) {
    for (int32_t n = length(rng); n > 0; --n) text += static_cast<char>(letter(rng));
    const bool feed = short_ && static_cast<int64_t>(text.size()) - since >= 70;
    text += feed ? '\n' : ' ';
    if (feed) since = static_cast<int64_t>(text.size());
  }
  text.resize(static_cast<size_t>(size));
  return text;
}

const std::string& text(int64_t size, bool short_) {
  static std::map<std::pair<int64_t, bool>, std::string> made;
  auto& t = made[{size, short_}];
  if (t.empty()) t = words(size, short_);
  return t;
}

void run(benchmark::State& state, bool short_, bool former) {
  const std::string& t = text(state.range(0), short_);
  for (auto _ : state) {
    auto lines = former ? qx_test_wrapformer(t.c_str(), 1, kWidth) : qx_winbox_wraptext(t.c_str(), 1, kWidth);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["ns_per_char"] =
      benchmark::Counter(static_cast<double>(state.range(0)) * 1e-9,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_paragraph(benchmark::State& state) { run(state, false, false); }
void BM_shortparagraphs(benchmark::State& state) { run(state, true, false); }
void BM_former(benchmark::State& state) { run(state, false, true); }

}  // namespace

int main(int argc, char** argv) {
  install();
  bool same = true;
  for (int64_t size : kSizes)
    for (bool short_ : {false, true})
      if (qx_winbox_wraptext(text(size, short_).c_str(), 1, kWidth) !=
          qx_test_wrapformer(text(size, short_).c_str(), 1, kWidth)) {
        std::printf("%lld characters%s: lines other than the former wrap's\n", static_cast<long long>(size),
                    short_ ? " in short paragraphs" : "");
        same = false;
      }
  std::printf("lines the same as the former wrap's at every size: %s\n", same ? "yes" : "NO");
  for (int64_t size : kSizes) {
    benchmark::RegisterBenchmark("wrap/paragraph", BM_paragraph)->Arg(size)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("wrap/70_char_paragraphs", BM_shortparagraphs)
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
    if (size <= kFormerUpTo)
      benchmark::RegisterBenchmark("wrap/former", BM_former)->Arg(size)->Unit(benchmark::kMillisecond);
  }
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  std::printf("\nnanoseconds a character, medians: one paragraph, 70-character paragraphs, the former wrap\n");
  for (int64_t size : kSizes) {
    const std::string n = "/" + std::to_string(size);
    const double ours = rep.counter("wrap/paragraph" + n, "ns_per_char");
    const double peer = rep.counter("wrap/70_char_paragraphs" + n, "ns_per_char");
    const double former = rep.counter("wrap/former" + n, "ns_per_char");
    std::printf("%7lld chars %9.1f %9.1f (ratio %5.2f)", static_cast<long long>(size), ours, peer,
                peer > 0 ? ours / peer : 0.0);
    if (former > 0) std::printf(" %9.1f", former);
    std::printf("\n");
  }
  const double first = rep.counter("wrap/paragraph/" + std::to_string(kSizes[0]), "ns_per_char");
  const double last = rep.counter("wrap/paragraph/" + std::to_string(kSizes[3]), "ns_per_char");
  if (first > 0) std::printf("one paragraph, 640,000 against 10,000 characters: %.2f\n", last / first);
  qx_winbox_uninstall();
  benchmark::Shutdown();
  return same ? 0 : 1;
}

// GIF writing and reading against giflib, on 640 x 480 8-bit pictures of
// two kinds: noise (every index random, the code table fills and clears
// over and over) and flat areas (long runs, long strings). Both sides work
// from memory to memory: the engine through memory files, giflib through its
// input and output functions over a byte buffer. Each reports time per
// picture and the file's bytes; a summary prints the engine's figures as
// ratios of giflib's (medians of repetitions).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_lowmem.h"

namespace {

typedef std::vector<uint8_t> bytes;
constexpr int32_t kWidth = 640, kHeight = 480;

// Indices of the kind, and the palette both sides write.
bytes indices(int32_t kind) {
  bytes p(static_cast<size_t>(kWidth) * kHeight);
  // The seed is fixed, so each call with the same kind returns the same bytes. Both encoders
  // therefore compress one picture, and the decode checks can compare against it.
  std::mt19937 rng(7);
  // In the flat kind each 80 x 60 block has one index, and its first column is one higher, which
  // breaks the run. At x = 160, y = 60 that gives 2 * 16 + 1 * 2 + 1 = 35; the highest index is 7
  // * 16 + 7 * 2 + 1 = 127.
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      p[static_cast<size_t>(y) * kWidth + x] =
          kind == 0 ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>((x / 80) * 16 + (y / 60) * 2 + (x % 80 == 0));
  return p;
}

qx_tbitmap* picture(int32_t kind) {
  qx_tbitmap* b = qx_bitmap_create("bench", kWidth, kHeight, 8);
  bytes p = indices(kind);
  std::memcpy(b->picture, p.data(), p.size());
  // The last three values follow the same formulas as colourmap, so both files carry the same
  // colours.
  for (int32_t i = 0; i < 256; ++i) qx_bitmap_setpalette(b, i, 255, i, 255 - i, (i * 7) & 255);
  return b;
}

// The engine's file of the picture, written to memory.
bytes engineencode(qx_tbitmap* b) {
  // The name is installed empty before the save and uninstalled at the end, so the next call can
  // start again under the same name.
  qx_filememory_directinstall("bench.gif", nullptr, 0);
  qx_bitmap_savegif(b, "bench.gif");
  bytes out(static_cast<size_t>(qx_file_getsize("bench.gif")));
  int32_t h = -1;
  qx_file_open("bench.gif", &h, QX_FILE_READ);
  qx_file_read(h, out.data(), static_cast<int32_t>(out.size()));
  qx_file_close(h);
  qx_filememory_uninstall("bench.gif");
  return out;
}

void BM_engine_encode(benchmark::State& state, int32_t kind) {
  qx_tbitmap* b = picture(kind);
  size_t n = 0;
  // The time covers installing the memory file and reading it back into a vector as well as the
  // compression.
  for (auto _ : state) n = engineencode(b).size();
  state.counters["bytes"] = static_cast<double>(n);
  qx_bitmap_free(b);
}

void BM_engine_decode(benchmark::State& state, int32_t kind) {
  qx_tbitmap* b = picture(kind);
  bytes file = engineencode(b);
  qx_filememory_directinstall("in.gif", file.data(), static_cast<int32_t>(file.size()));
  for (auto _ : state) {
    qx_tbitmap* c = qx_bitmap_loadgif("in.gif");
    // The comparison is inside the timed loop, as it is in the giflib decode, so both times
    // include it.
    if (!c || std::memcmp(c->picture, b->picture, static_cast<size_t>(b->size)) != 0) state.SkipWithError("bad decode");
    qx_bitmap_free(c);
  }
  qx_filememory_uninstall("in.gif");
  qx_bitmap_free(b);
}

// giflib over a byte buffer.
struct sink {
  bytes data;
  size_t at = 0;
};
// giflib hands back the sink given to EGifOpen as UserData. Returning n reports the whole chunk as
// written; a smaller count would be taken as a write error.
int writeout(GifFileType* g, const GifByteType* p, int n) {
  auto* s = static_cast<sink*>(g->UserData);
  s->data.insert(s->data.end(), p, p + n);
  return n;
}
int readin(GifFileType* g, GifByteType* p, int n) {
  auto* s = static_cast<sink*>(g->UserData);
  // The count is cut to what remains: with 100 bytes and at = 90, a request for 256 copies 10 and
  // the next one returns 0.
  size_t k = std::min(static_cast<size_t>(n), s->data.size() - s->at);
  std::memcpy(p, s->data.data() + s->at, k);
  s->at += k;
  return static_cast<int>(k);
}

// The calls must keep this order: version, screen, image, rows from the top, close. Closing writes
// the trailer, so the data is complete only after it. The map stays the caller's and serves
// repeated calls.
bytes gifencode(const bytes& p, ColorMapObject* map) {
  sink s;
  int error = 0;
  GifFileType* g = EGifOpen(&s, writeout, &error);
  EGifSetGifVersion(g, false);
  EGifPutScreenDesc(g, kWidth, kHeight, 8, 0, map);
  EGifPutImageDesc(g, 0, 0, kWidth, kHeight, false, nullptr);
  for (int32_t y = 0; y < kHeight; ++y)
    EGifPutLine(g, const_cast<GifPixelType*>(p.data()) + static_cast<size_t>(y) * kWidth, kWidth);
  EGifCloseFile(g, &error);
  return s.data;
}

ColorMapObject* colourmap() {
  GifColorType colours[256];
  for (int32_t i = 0; i < 256; ++i)
    colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), static_cast<GifByteType>((i * 7) & 255)};
  // giflib copies the array, so the local one may go out of scope; the caller releases the result
  // with GifFreeMapObject.
  return GifMakeMapObject(256, colours);
}

void BM_giflib_encode(benchmark::State& state, int32_t kind) {
  bytes p = indices(kind);
  ColorMapObject* map = colourmap();
  size_t n = 0;
  for (auto _ : state) n = gifencode(p, map).size();
  state.counters["bytes"] = static_cast<double>(n);
  GifFreeMapObject(map);
}

void BM_giflib_decode(benchmark::State& state, int32_t kind) {
  bytes p = indices(kind);
  ColorMapObject* map = colourmap();
  sink s;
  // Each decoder reads the file of its own encoder, so the decode ratio also reflects any
  // difference between the two streams.
  s.data = gifencode(p, map);
  GifFreeMapObject(map);
  for (auto _ : state) {
    // The sink is shared by the iterations; without this rewind the second open would find no
    // bytes left.
    s.at = 0;
    int error = 0;
    GifFileType* g = DGifOpen(&s, readin, &error);
    if (!g || DGifSlurp(g) != GIF_OK || std::memcmp(g->SavedImages[0].RasterBits, p.data(), p.size()) != 0)
      state.SkipWithError("bad decode");
    DGifCloseFile(g, &error);
  }
}

}  // namespace

int main(int argc, char** argv) {
  qx_lowmem_init(256 << 20);
  for (int32_t kind : {0, 1}) {
    // The summary rebuilds these names to look up its medians, so the suffixes must match there.
    const std::string k = kind == 0 ? "/noise" : "/flat";
    benchmark::RegisterBenchmark(("engine/encode" + k).c_str(), BM_engine_encode, kind);
    benchmark::RegisterBenchmark(("giflib/encode" + k).c_str(), BM_giflib_encode, kind);
    benchmark::RegisterBenchmark(("engine/decode" + k).c_str(), BM_engine_decode, kind);
    benchmark::RegisterBenchmark(("giflib/decode" + k).c_str(), BM_giflib_decode, kind);
  }
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  // A ratio of 0.00 means there is no giflib figure to divide by; 300 against 200 gives 1.50.
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf("\nengine / giflib (time: above 1 is slower; bytes: above 1 is larger)\n");
  for (const char* k : {"/noise", "/flat"}) {
    const std::string e = std::string("engine/encode") + k, g = std::string("giflib/encode") + k;
    std::printf("%s: encode time %.2f, decode time %.2f, bytes %.2f\n", k + 1, ratio(rep.time[e], rep.time[g]),
                ratio(rep.time[std::string("engine/decode") + k], rep.time[std::string("giflib/decode") + k]),
                ratio(rep.counter(e, "bytes"), rep.counter(g, "bytes")));
  }
  benchmark::Shutdown();
  return 0;
}

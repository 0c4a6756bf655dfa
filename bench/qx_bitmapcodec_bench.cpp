// The picture codecs against the libraries a user would pick instead, on the
// same photo-like 640 x 480 picture:
//   pack mode 7 (DCT, then method 5) against libjpeg-turbo at quality 50
//     (TurboJPEG, 4:2:0 as its users take it, and 4:4:4, which keeps the
//     colour resolution the DCT codec keeps);
//   the qxtc encoder and decoder (type 0, the DXT1 layout) against libsquish
//     (its default cluster fit and its one-pass range fit, which is what the
//     qxtc encoder does).
// Peers' settings: TurboJPEG with flags 0 (the accurate integer DCT, smooth
// upsampling, no fast paths that lose precision), quality 50; libsquish as
// Debian builds it, one thread. The engine is built RelWithDebInfo.
// The DCT codec has paths for three instruction sets, chosen at run time by
// what the processor has: sixteen lanes (AVX-512), eight (AVX2) and none;
// every path this processor has is timed on its own row, and the pixels each
// path decodes (and the stream each encodes) are checked against the
// plain path's before any figure is printed.
// Each reports the median time per picture of its interleaved repetitions;
// the coders report bytes and the PSNR of their decoded picture against the
// original, the decoders the PSNR of what they decoded, and a summary prints
// the machine's load and the engine's figures as ratios of the peer's.
#include <benchmark/benchmark.h>
#include <squish.h>
#include <turbojpeg.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../tests/support/qx_test_photo.h"
#include "qx_bench_median.h"
#include "qx_bitmap.h"
#include "qx_bitmapinternal.h"
#include "qx_lowmem.h"
#include "qx_mem.h"

namespace {

typedef std::vector<uint8_t> bytes;
constexpr int32_t kWidth = 640, kHeight = 480;

// The picture as bytes red, green, blue (and as red, green, blue, alpha).
const bytes& rgb() {
  static bytes p = [] {
    qx_tbitmap* b = qx_test_photo(kWidth, kHeight, 24, 1);
    bytes out(b->picture, b->picture + b->size);
    qx_bitmap_free(b);
    return out;
  }();
  return p;
}
bytes rgba() {
  bytes out;
  for (size_t i = 0; i < rgb().size(); i += 3) out.insert(out.end(), {rgb()[i], rgb()[i + 1], rgb()[i + 2], 255});
  return out;
}

double psnr(const bytes& a, const bytes& b, int32_t stride) {
  double error = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (stride == 4 && i % 4 == 3) continue;
    error += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    ++n;
  }
  return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (error / static_cast<double>(n)));
}

qx_tbitmap* picture() {
  qx_tbitmap* b = qx_bitmap_create("bench", kWidth, kHeight, 24);
  std::memcpy(b->picture, rgb().data(), rgb().size());
  return b;
}

const char* const kPathNames[] = {"none", "8lanes", "16lanes"};

// The picture packed in mode 7 through the DCT path given.
qx_tbitmap* packedon(int32_t path) {
  qx_bitmap_dctsetpath(path);
  qx_tbitmap* b = picture();
  qx_bitmap_crunch(b, 7);
  return b;
}

// The picture packed and unpacked through the DCT path given.
bytes unpackedon(int32_t path) {
  qx_tbitmap* b = packedon(path);
  qx_bitmap_crunch(b, 0);
  bytes out(b->picture, b->picture + b->size);
  qx_bitmap_free(b);
  return out;
}

void BM_mode7_pack(benchmark::State& state, int32_t path) {
  qx_bitmap_dctsetpath(path);
  qx_tbitmap* packed = nullptr;
  for (auto _ : state) {
    qx_bitmap_free(packed);
    packed = picture();
    qx_bitmap_crunch(packed, 7);
  }
  state.counters["bytes"] = packed->size;
  qx_bitmap_crunch(packed, 0);
  state.counters["psnr"] = psnr(rgb(), bytes(packed->picture, packed->picture + packed->size), 3);
  qx_bitmap_free(packed);
}

void BM_mode7_unpack(benchmark::State& state, int32_t path) {
  qx_tbitmap* packed = packedon(0);
  qx_bitmap_dctsetpath(path);
  for (auto _ : state) {
    qx_tbitmap* b = qx_bitmap_copy(packed);
    qx_bitmap_crunch(b, 0);
    benchmark::DoNotOptimize(b->picture);
    qx_bitmap_free(b);
  }
  qx_bitmap_crunch(packed, 0);
  state.counters["psnr"] = psnr(rgb(), bytes(packed->picture, packed->picture + packed->size), 3);
  qx_bitmap_free(packed);
}

void BM_jpeg_compress(benchmark::State& state, int subsampling) {
  tjhandle h = tjInitCompress();
  bytes out(tjBufSize(kWidth, kHeight, subsampling));
  unsigned long size = 0;
  for (auto _ : state) {
    unsigned char* buffer = out.data();
    size = out.size();
    tjCompress2(h, rgb().data(), kWidth, 0, kHeight, TJPF_RGB, &buffer, &size, subsampling, 50, TJFLAG_NOREALLOC);
  }
  tjDestroy(h);
  tjhandle d = tjInitDecompress();
  bytes back(rgb().size());
  tjDecompress2(d, out.data(), size, back.data(), kWidth, 0, kHeight, TJPF_RGB, 0);
  tjDestroy(d);
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["psnr"] = psnr(rgb(), back, 3);
}

void BM_jpeg_decompress(benchmark::State& state, int subsampling) {
  tjhandle h = tjInitCompress();
  bytes out(tjBufSize(kWidth, kHeight, subsampling));
  unsigned char* buffer = out.data();
  unsigned long size = out.size();
  tjCompress2(h, rgb().data(), kWidth, 0, kHeight, TJPF_RGB, &buffer, &size, subsampling, 50, TJFLAG_NOREALLOC);
  tjDestroy(h);
  tjhandle d = tjInitDecompress();
  bytes back(rgb().size());
  for (auto _ : state) tjDecompress2(d, out.data(), size, back.data(), kWidth, 0, kHeight, TJPF_RGB, 0);
  tjDestroy(d);
  state.counters["psnr"] = psnr(rgb(), back, 3);
}

void BM_qxtc_encode(benchmark::State& state) {
  qx_tbitmap* b = picture();
  bytes stream(static_cast<size_t>(qx_bitmap_getqxtcsize(b, 0)));
  for (auto _ : state) qx_bitmap_converttoqxtc(b, stream.data(), 0);
  qx_tbitmap* c = picture();
  qx_bitmap_convertfromqxtc(c, stream.data(), 0);
  state.counters["psnr"] = psnr(rgb(), bytes(c->picture, c->picture + c->size), 3);
  qx_bitmap_free(b);
  qx_bitmap_free(c);
}

void BM_qxtc_decode(benchmark::State& state) {
  qx_tbitmap* b = picture();
  bytes stream(static_cast<size_t>(qx_bitmap_getqxtcsize(b, 0)));
  qx_bitmap_converttoqxtc(b, stream.data(), 0);
  for (auto _ : state) qx_bitmap_convertfromqxtc(b, stream.data(), 0);
  qx_bitmap_free(b);
}

void BM_squish_compress(benchmark::State& state, int fit) {
  const bytes in = rgba();
  bytes blocks(static_cast<size_t>(squish::GetStorageRequirements(kWidth, kHeight, squish::kDxt1)));
  for (auto _ : state) squish::CompressImage(in.data(), kWidth, kHeight, blocks.data(), squish::kDxt1 | fit);
  bytes back(in.size());
  squish::DecompressImage(back.data(), kWidth, kHeight, blocks.data(), squish::kDxt1);
  state.counters["psnr"] = psnr(in, back, 4);
}

void BM_squish_decompress(benchmark::State& state) {
  const bytes in = rgba();
  bytes blocks(static_cast<size_t>(squish::GetStorageRequirements(kWidth, kHeight, squish::kDxt1))), back(in.size());
  squish::CompressImage(in.data(), kWidth, kHeight, blocks.data(), squish::kDxt1 | squish::kColourRangeFit);
  for (auto _ : state) squish::DecompressImage(back.data(), kWidth, kHeight, blocks.data(), squish::kDxt1);
}

}  // namespace

int main(int argc, char** argv) {
  // libsquish spreads an image over OpenMP threads; the comparison is of one
  // thread against one thread, and the runtime reads its setting when it
  // loads, so the program starts again with it set.
  if (!std::getenv("OMP_NUM_THREADS") || std::strcmp(std::getenv("OMP_NUM_THREADS"), "1") != 0) {
    setenv("OMP_NUM_THREADS", "1", 1);
    execv("/proc/self/exe", argv);
  }
  qx_lowmem_init(256 << 20);
  // Every DCT path must give the plain path's stream and pixels.
  const int32_t widest = qx_bitmap_dctwidest();
  bool same = true;
  {
    qx_tbitmap* plain = packedon(0);
    const bytes plainpixels = unpackedon(0);
    for (int32_t path = 1; path <= widest; ++path) {
      qx_tbitmap* b = packedon(path);
      same &= b->size == plain->size && std::memcmp(b->picture, plain->picture, plain->size) == 0;
      same &= unpackedon(path) == plainpixels;
      qx_bitmap_free(b);
    }
    qx_bitmap_free(plain);
  }
  std::printf("DCT paths this processor has: %s%s%s; their streams and pixels are %s\n", kPathNames[0],
              widest >= 1 ? ", 8 lanes (AVX2)" : "", widest >= 2 ? ", 16 lanes (AVX-512)" : "",
              same ? "the same as the plain path's" : "NOT the same as the plain path's");
  if (!same) return 1;
  // The encoder's widest path is eight lanes.
  for (int32_t path = 0; path <= std::min(widest, 1); ++path)
    benchmark::RegisterBenchmark((std::string("mode7/pack/") + kPathNames[path]).c_str(), BM_mode7_pack, path)
        ->Unit(benchmark::kMillisecond);
  for (int32_t path = 0; path <= widest; ++path)
    benchmark::RegisterBenchmark((std::string("mode7/unpack/") + kPathNames[path]).c_str(), BM_mode7_unpack, path)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("jpeg420/compress", BM_jpeg_compress, TJSAMP_420)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("jpeg420/decompress", BM_jpeg_decompress, TJSAMP_420)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("jpeg444/compress", BM_jpeg_compress, TJSAMP_444)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("jpeg444/decompress", BM_jpeg_decompress, TJSAMP_444)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("qxtc/encode", BM_qxtc_encode)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("qxtc/decode", BM_qxtc_decode)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("squishcluster/compress", BM_squish_compress, squish::kColourClusterFit)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("squishrange/compress", BM_squish_compress, squish::kColourRangeFit)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("squish/decompress", BM_squish_decompress)->Unit(benchmark::kMillisecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");

  std::map<std::string, double> size;
  for (const char* name : {"mode7/pack/none", "jpeg420/compress", "jpeg444/compress"})
    size[name] = rep.counter(name, "bytes");
  auto ratio = [&](std::map<std::string, double>& t, const std::string& a, const std::string& b) {
    return t.count(a) && t.count(b) && t[b] > 0 ? t[a] / t[b] : 0.0;
  };
  std::printf("\nengine / peer (time: above 1 is slower; bytes: above 1 is larger)\n");
  for (const char* jpeg : {"jpeg420", "jpeg444"}) {
    const std::string c = std::string(jpeg) + "/compress", d = std::string(jpeg) + "/decompress";
    std::printf("mode 7 vs %s: bytes %.2f; PSNR %.2f dB vs %.2f dB\n", jpeg, ratio(size, "mode7/pack/none", c),
                rep.counter("mode7/pack/none", "psnr"), rep.counter(c, "psnr"));
    for (int32_t path = 0; path <= widest; ++path) {
      const std::string name = kPathNames[path];
      char pack[32] = "as 8lanes";  // the encoder has no wider path
      if (path <= 1) std::snprintf(pack, sizeof pack, "%.2f", ratio(rep.time, "mode7/pack/" + name, c));
      std::printf("  DCT path %-8s pack time %s, unpack time %.2f\n", kPathNames[path], pack,
                  ratio(rep.time, "mode7/unpack/" + name, d));
    }
  }
  std::printf("qxtc vs libsquish: encode time %.2f (cluster fit), %.2f (range fit), decode time %.2f\n",
              ratio(rep.time, "qxtc/encode", "squishcluster/compress"),
              ratio(rep.time, "qxtc/encode", "squishrange/compress"), ratio(rep.time, "qxtc/decode", "squish/decompress"));
  benchmark::Shutdown();
  return 0;
}

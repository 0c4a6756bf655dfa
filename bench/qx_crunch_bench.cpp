// The compressor against zlib (levels 1 and 6) on the same generated corpus:
// text, RGB565 pictures, compiled-class-like records and noise. Each
// benchmark reports its throughput and its packed size over the input size;
// a summary at the end prints the compressor's figures as ratios of zlib's,
// from the medians of interleaved repetitions. Noise is unpacked against a
// Huffman-only zlib stream (Z_HUFFMAN_ONLY): zlib level 6 stores noise as
// raw blocks, which it copies, while methods 2, 4 and 5 decode Huffman codes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../tests/support/qx_test_corpus.h"
#include "qx_bench_median.h"
#include "qx_crunch.h"

namespace {

using qx_test::bytes;

const char* const kKinds[] = {"text", "picture", "binary", "noise"};
constexpr size_t kSize = 1 << 20;

const bytes& corpus(int kind) {
  static std::vector<bytes> all = {qx_test::corpus_text(kSize, 1), qx_test::corpus_picture(kSize, 2),
                                   qx_test::corpus_binary(kSize, 3), qx_test::corpus_noise(kSize, 4)};
  return all[static_cast<size_t>(kind)];
}

// method 0..5 for the compressor; -1 and -6 for zlib levels 1 and 6; kHuffman
// for zlib level 6 with Huffman coding only.
constexpr int kHuffman = -100;

bytes packwith(const bytes& in, int method) {
  if (method == kHuffman) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15, 8, Z_HUFFMAN_ONLY);
    bytes out(deflateBound(&z, in.size()));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  }
  if (method < 0) {
    uLongf n = compressBound(in.size());
    bytes out(n);
    compress2(out.data(), &n, in.data(), in.size(), -method);
    out.resize(n);
    return out;
  }
  bytes out(static_cast<size_t>(qx_crunch_getsize(static_cast<int32_t>(in.size()))));
  int32_t size = static_cast<int32_t>(in.size());
  qx_crunch_pack(in.data(), nullptr, out.data(), 0, &size, method);
  out.resize(static_cast<size_t>(size));
  return out;
}

bool unpackwith(const bytes& packed, bytes& out, int method) {
  if (method < 0) {
    uLongf n = out.size();
    return uncompress(out.data(), &n, packed.data(), packed.size()) == Z_OK && n == out.size();
  }
  const uint8_t* s = packed.data();
  uint8_t* d = out.data();
  int32_t n = static_cast<int32_t>(out.size());
  return qx_crunch_unpack(&s, static_cast<int32_t>(packed.size()), &d, n, n, method) == 0;
}

void BM_pack(benchmark::State& state, int kind, int method) {
  const bytes& in = corpus(kind);
  size_t packed = 0;
  for (auto _ : state) {
    bytes p = packwith(in, method);
    packed = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(in.size());
}

void BM_unpack(benchmark::State& state, int kind, int method) {
  const bytes& in = corpus(kind);
  bytes p = packwith(in, method), out(in.size());
  for (auto _ : state) {
    if (!unpackwith(p, out, method)) state.SkipWithError("unpack failed");
    benchmark::DoNotOptimize(out.data());
  }
  if (out != in) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

std::string name(const char* op, int kind, int method) {
  std::string m = method == kHuffman ? "zlibhuff"
                  : method < 0       ? "zlib" + std::to_string(-method)
                                     : "crunch" + std::to_string(method);
  return std::string(op) + "/" + kKinds[kind] + "/" + m;
}

}  // namespace

int main(int argc, char** argv) {
  const int methods[] = {1, 2, 3, 4, 5, -1, -6};
  for (int kind = 0; kind < 4; ++kind) {
    for (int m : methods) {
      benchmark::RegisterBenchmark(name("pack", kind, m).c_str(), BM_pack, kind, m)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(name("unpack", kind, m).c_str(), BM_unpack, kind, m)->Unit(benchmark::kMillisecond);
    }
    if (std::string(kKinds[kind]) == "noise") {
      benchmark::RegisterBenchmark(name("pack", kind, kHuffman).c_str(), BM_pack, kind, kHuffman)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(name("unpack", kind, kHuffman).c_str(), BM_unpack, kind, kHuffman)
          ->Unit(benchmark::kMillisecond);
    }
  }
  qx_bench::medians rep;
  qx_bench::run(argc, argv, rep);

  std::printf("\nratios to zlib level 6, medians (speed: above 1 is faster; size: below 1 is smaller)\n");
  std::printf("%-8s %-8s %10s %10s %10s %12s\n", "corpus", "method", "pack", "unpack", "size", "pack/zlib1");
  for (int kind = 0; kind < 4; ++kind)
    for (int m : {1, 2, 3, 4, 5}) {
      auto speed = [&](const std::string& k) { return rep.counter(k, "bytes_per_second"); };
      double p = speed(name("pack", kind, m)), z6 = speed(name("pack", kind, -6));
      double z1 = speed(name("pack", kind, -1));
      // Noise: unpacking is compared with zlib's Huffman-only stream.
      bool noise = std::string(kKinds[kind]) == "noise";
      double u = speed(name("unpack", kind, m)), zu = speed(name("unpack", kind, noise ? kHuffman : -6));
      double s = rep.counter(name("pack", kind, m), "ratio"), zs = rep.counter(name("pack", kind, -6), "ratio");
      if (z6 <= 0 || zu <= 0 || zs <= 0 || z1 <= 0) continue;
      std::printf("%-8s crunch%-2d %10.2f %10.2f %10.2f %12.2f%s\n", kKinds[kind], m, p / z6, u / zu, s / zs, p / z1,
                  noise ? "   (unpack against Huffman-only zlib)" : "");
    }
  // Deflate takes a stored block wherever coding would not make it smaller,
  // whatever the strategy; then "Huffman-only" unpacking is a copy too.
  double huff = rep.counter(name("pack", 3, kHuffman), "ratio");
  if (huff >= 1.0)
    std::printf("note: zlib stored the noise even with Z_HUFFMAN_ONLY (size %.4f of the input): its unpacking "
                "is a copy, while methods 2, 4 and 5 decode a code per byte\n", huff);
  benchmark::Shutdown();
  return 0;
}

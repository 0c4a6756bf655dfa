// The compressor against zlib (levels 1 and 6) on the same generated corpus:
// text, RGB565 pictures, compiled-class-like records and noise. Each
// benchmark reports its throughput and its packed size over the input size;
// a summary at the end prints the compressor's figures as ratios of zlib's,
// from the medians of interleaved repetitions.
//
// Noise: deflate stores incompressible data as raw blocks whatever strategy
// it is given (Z_HUFFMAN_ONLY included), so zlib's own unpacking of it is a
// copy, while methods 2, 4 and 5 decode a Huffman code per byte. Unpacking
// noise with those three is therefore measured against a deflate stream this
// program writes itself: one fixed-Huffman block in which every byte is a
// literal code, in zlib's own format and decoded by zlib's own inflate
// (uncompress), checked to give the noise back. Methods 1 and 3 store noise
// as literal runs, a copy too, and are measured against zlib's own stored
// blocks, like for like.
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
// for the literal-only fixed-Huffman deflate stream written below.
constexpr int kHuffman = -100;

// The k bits of a code in the opposite order.
uint32_t reversed(uint32_t code, int k) {
  uint32_t r = 0;
  for (int i = 0; i < k; ++i) r |= ((code >> i) & 1u) << (k - 1 - i);
  return r;
}

// A zlib stream of one final fixed-Huffman block holding every byte as a
// literal: codes of 8 bits for 0-143 and 9 bits for 144-255, sent most
// significant bit first into deflate's least-significant-first bit order.
bytes fixedhuffman(const bytes& in) {
  bytes out = {0x78, 0x01};  // 32 KB window, no dictionary, check bits
  uint64_t acc = 0;
  int n = 0;
  auto put = [&](uint32_t v, int k) {  // v already in stream order
    acc |= static_cast<uint64_t>(v) << n;
    for (n += k; n >= 8; n -= 8, acc >>= 8) out.push_back(static_cast<uint8_t>(acc));
  };
  uint32_t code[256];
  int length[256];
  for (uint32_t b = 0; b < 256; ++b) {
    length[b] = b < 144 ? 8 : 9;
    code[b] = reversed(b < 144 ? 0x30 + b : 0x190 + (b - 144), length[b]);
  }
  put(1, 1);  // final block
  put(1, 2);  // fixed Huffman codes
  for (uint8_t b : in) put(code[b], length[b]);
  put(reversed(0, 7), 7);  // end of block
  if (n > 0) put(0, 8 - n);
  uint32_t a = static_cast<uint32_t>(adler32(adler32(0, nullptr, 0), in.data(), static_cast<uInt>(in.size())));
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(a >> s));
  return out;
}

bytes packwith(const bytes& in, int method) {
  if (method == kHuffman) return fixedhuffman(in);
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
      benchmark::RegisterBenchmark(name("unpack", kind, kHuffman).c_str(), BM_unpack, kind, kHuffman)
          ->Unit(benchmark::kMillisecond);
    }
  }
  qx_bench::printload("before");
  qx_bench::medians rep;
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");

  std::printf("\nratios to zlib level 6, medians (speed: above 1 is faster; size: below 1 is smaller)\n");
  std::printf("%-8s %-8s %10s %10s %10s %12s\n", "corpus", "method", "pack", "unpack", "size", "pack/zlib1");
  for (int kind = 0; kind < 4; ++kind)
    for (int m : {1, 2, 3, 4, 5}) {
      auto speed = [&](const std::string& k) { return rep.counter(k, "bytes_per_second"); };
      double p = speed(name("pack", kind, m)), z6 = speed(name("pack", kind, -6));
      double z1 = speed(name("pack", kind, -1));
      // Noise: the Huffman methods' unpacking is compared with zlib's
      // Huffman-only stream, the copying ones with zlib's stored blocks.
      bool noise = std::string(kKinds[kind]) == "noise";
      bool huffman = noise && m != 1 && m != 3;
      double u = speed(name("unpack", kind, m)), zu = speed(name("unpack", kind, huffman ? kHuffman : -6));
      double s = rep.counter(name("pack", kind, m), "ratio"), zs = rep.counter(name("pack", kind, -6), "ratio");
      if (z6 <= 0 || zu <= 0 || zs <= 0 || z1 <= 0) continue;
      std::printf("%-8s crunch%-2d %10.2f %10.2f %10.2f %12.2f%s\n", kKinds[kind], m, p / z6, u / zu, s / zs, p / z1,
                  huffman ? "   (unpack against zlib's literal-only Huffman stream)"
                  : noise ? "   (unpack against zlib's stored blocks)"
                          : "");
    }
  const bytes& noise = corpus(3);
  std::printf("noise unpacking paths: zlib inflates one fixed-Huffman block of %zu literal codes (%.4f of the input; "
              "zlib -6 itself stores it, %.4f); methods 2 and 4 decode one Huffman code per byte (method 2 after "
              "run-length coding), method 5 one code per token byte (%.4f of the input)\n",
              noise.size(), static_cast<double>(fixedhuffman(noise).size()) / static_cast<double>(noise.size()),
              rep.counter(name("pack", 3, -6), "ratio"), rep.counter(name("pack", 3, 5), "ratio"));
  benchmark::Shutdown();
  return 0;
}

// Unpacking a packed sound against libsndfile's IMA ADPCM decode, on the
// same 60 seconds of 44.1 kHz stereo: each pack level's unpack (method 5
// stream, then the level's decoder, into a new sample array) against
// libsndfile opening an IMA ADPCM WAV from memory and reading every frame as
// 16-bit samples. Medians of interleaved repetitions; the summary prints
// each level's time as a ratio of libsndfile's (below 1 is faster), its
// stored size as a ratio of the IMA ADPCM file's and the signal-to-noise
// ratio of what both decode against the original samples, then the
// like-for-like row: the smallest level whose SNR reaches IMA ADPCM's.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_sound.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 60 * kRate;

// Music-like test signal: a few tones with slow vibrato and tremolo, a
// plucked bass line and some noise, different in the two channels.
const std::vector<int16_t>& signal() {
  static std::vector<int16_t> v = [] {
    std::vector<int16_t> out(static_cast<size_t>(kFrames) * 2);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 300.0);
    for (int i = 0; i < kFrames; ++i) {
      double t = static_cast<double>(i) / kRate;
      double bass = 6000 * std::sin(2 * M_PI * 55 * (1 + (i / kRate) % 4) * t) * std::exp(-3 * std::fmod(t, 0.5));
      double lead = 5000 * std::sin(2 * M_PI * 440 * t + 3 * std::sin(2 * M_PI * 5 * t)) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.5 * t));
      double pad = 3000 * std::sin(2 * M_PI * 660 * t) + 2000 * std::sin(2 * M_PI * 990 * t);
      out[2 * static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(bass + lead + pad * 0.5 + noise(rng)));
      out[2 * static_cast<size_t>(i) + 1] = static_cast<int16_t>(std::lround(bass + pad + lead * 0.5 + noise(rng)));
    }
    return out;
  }();
  return v;
}

// ---- libsndfile over a memory buffer ----

struct memfile {
  std::vector<uint8_t> data;
  sf_count_t pos = 0;
};
sf_count_t vlen(void* u) { return static_cast<sf_count_t>(static_cast<memfile*>(u)->data.size()); }
sf_count_t vseek(sf_count_t off, int whence, void* u) {
  auto* m = static_cast<memfile*>(u);
  sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : static_cast<sf_count_t>(m->data.size());
  m->pos = base + off;
  return m->pos;
}
sf_count_t vread(void* p, sf_count_t n, void* u) {
  auto* m = static_cast<memfile*>(u);
  sf_count_t left = static_cast<sf_count_t>(m->data.size()) - m->pos;
  if (n > left) n = left < 0 ? 0 : left;
  std::memcpy(p, m->data.data() + m->pos, static_cast<size_t>(n));
  m->pos += n;
  return n;
}
sf_count_t vwrite(const void* p, sf_count_t n, void* u) {
  auto* m = static_cast<memfile*>(u);
  if (m->pos + n > static_cast<sf_count_t>(m->data.size())) m->data.resize(static_cast<size_t>(m->pos + n));
  std::memcpy(m->data.data() + m->pos, p, static_cast<size_t>(n));
  m->pos += n;
  return n;
}
sf_count_t vtell(void* u) { return static_cast<memfile*>(u)->pos; }
SF_VIRTUAL_IO kIo = {vlen, vseek, vread, vwrite, vtell};

const memfile& imafile() {
  static memfile m = [] {
    memfile f;
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM;
    SNDFILE* out = sf_open_virtual(&kIo, SFM_WRITE, &info, &f);
    if (!out) std::fprintf(stderr, "libsndfile: %s\n", sf_strerror(nullptr));
    sf_writef_short(out, signal().data(), kFrames);
    sf_close(out);
    f.pos = 0;
    return f;
  }();
  return m;
}

// ---- The engine ----

qx_tsound* packed(int level) {
  static std::map<int, qx_tsound*> sounds;
  qx_tsound*& s = sounds[level];
  if (!s) {
    s = qx_sound_create("bench", kRate, 1, kFrames);
    std::memcpy(s->buffer, signal().data(), static_cast<size_t>(s->size));
    qx_sound_crunch(s, level);
  }
  return s;
}

void BM_unpack(benchmark::State& state, int level) {
  qx_tsound* source = packed(level);
  for (auto _ : state) {
    state.PauseTiming();
    qx_tsound* s = qx_sound_copy(source);
    state.ResumeTiming();
    qx_sound_crunch(s, 0);
    benchmark::DoNotOptimize(s->buffer);
    state.PauseTiming();
    qx_sound_free(s);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrames * 4);
  state.counters["stored"] = static_cast<double>(source->crunchsize);
}

void BM_sndfile(benchmark::State& state) {
  memfile m = imafile();
  for (auto _ : state) {
    // A new zeroed buffer for every sound, as the engine makes its sample
    // array for every unpack.
    std::vector<int16_t> out(static_cast<size_t>(kFrames) * 2);
    m.pos = 0;
    SF_INFO info = {};
    SNDFILE* in = sf_open_virtual(&kIo, SFM_READ, &info, &m);
    sf_count_t n = in ? sf_readf_short(in, out.data(), kFrames) : 0;
    if (in) sf_close(in);
    if (n != kFrames) state.SkipWithError("libsndfile read short");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrames * 4);
  state.counters["stored"] = static_cast<double>(m.data.size());
}

// Signal-to-noise ratio of decoded samples against the original, in dB;
// infinity when they are equal.
double snr(const int16_t* decoded) {
  const std::vector<int16_t>& ref = signal();
  double power = 0, error = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    const double d = static_cast<double>(ref[i]) - decoded[i];
    power += static_cast<double>(ref[i]) * ref[i];
    error += d * d;
  }
  return error == 0 ? INFINITY : 10 * std::log10(power / error);
}

double snrlevel(int level) {
  qx_tsound* s = qx_sound_copy(packed(level));
  qx_sound_crunch(s, 0);
  const double r = snr(static_cast<const int16_t*>(static_cast<void*>(s->buffer)));
  qx_sound_free(s);
  return r;
}

double snrima() {
  memfile m = imafile();
  std::vector<int16_t> out(static_cast<size_t>(kFrames) * 2);
  SF_INFO info = {};
  SNDFILE* in = sf_open_virtual(&kIo, SFM_READ, &info, &m);
  if (!in) return 0;
  sf_readf_short(in, out.data(), kFrames);
  sf_close(in);
  return snr(out.data());
}

std::string name(int level) { return "unpack/level" + std::to_string(level); }

}  // namespace

int main(int argc, char** argv) {
  for (int level = 1; level <= 5; ++level)
    benchmark::RegisterBenchmark(name(level).c_str(), BM_unpack, level)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("libsndfile/ima_adpcm", BM_sndfile)->Unit(benchmark::kMillisecond);
  qx_bench::printload("before");
  qx_bench::medians rep;
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");

  const std::string ima = "libsndfile/ima_adpcm";
  const double peer = rep.time[ima], peersize = rep.counter(ima, "stored"), peersnr = snrima();
  std::printf("\n60 s of 44.1 kHz stereo, median unpack time as a ratio of libsndfile's IMA ADPCM decode\n");
  std::printf("(below 1 is faster), stored bytes as a ratio of the IMA ADPCM file's (4 bits a sample, WAV\n");
  std::printf("blocks of libsndfile's default size) and the SNR of the decoded samples against the original\n");
  std::printf("%-10s %10s %10s %10s %12s %10s\n", "level", "ms", "time", "size", "bytes", "SNR dB");
  std::printf("%-10s %10.2f %10s %10s %12.0f %10.1f\n", "libsndfile", peer, "1.00", "1.00", peersize, peersnr);
  int match = 0;
  for (int level = 1; level <= 5; ++level) {
    const double t = rep.time[name(level)], size = rep.counter(name(level), "stored"), q = snrlevel(level);
    if (peer <= 0 || t <= 0 || peersize <= 0) continue;
    std::printf("%-10d %10.2f %10.2f %10.2f %12.0f %10.1f\n", level, t, t / peer, size / peersize, size, q);
    // The level that matches: the smallest stored size at no lower quality.
    if (q >= peersnr && (!match || size < rep.counter(name(match), "stored"))) match = level;
  }
  if (match && peer > 0)
    std::printf("like for like: level %d (SNR at least IMA ADPCM's, smallest of those): time %.2f, size %.2f\n", match,
                rep.time[name(match)] / peer, rep.counter(name(match), "stored") / peersize);
  else
    std::printf("like for like: no level reaches IMA ADPCM's SNR\n");
  benchmark::Shutdown();
  return 0;
}

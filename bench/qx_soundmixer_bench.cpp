// Mixing 16 voices into 4,096 output frames at 44.1 kHz, against SDL's
// SDL_MixAudioFormat called 16 times into one signed 16-bit stereo buffer
// (what a program on SDL would do with 16 ready-made streams):
//   qx_soundmixer_update   16 voices, mono and stereo, at mixed rates
//                          (8.8 stepping, no interpolation), scaled gains,
//                          into 32-bit sums;
//   qx_sounddevice_render  the sound device's 16 channels at mixed rates
//                          (linear interpolation), decibel gains and pan,
//                          into signed 16-bit stereo;
//   SDL_MixAudioFormat x16 16 buffers of 4,096 stereo frames already at the
//                          output rate (SDL resamples nothing here), volume
//                          100 of 128, into a cleared buffer.
// Medians of interleaved repetitions; the summary prints each engine mix's
// time as a ratio of SDL's (below 1 is faster).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_lowdriver_sounddevice.h"
#include "qx_sound.h"
#include "qx_soundmixer.h"

namespace {

constexpr int kFrames = 4096;
constexpr int kVoices = 16;
constexpr int kRate = 44100;
// The voices' own rates: a mix of the usual ones, the output's among them.
constexpr int kRates[kVoices] = {11025, 22050, 44100, 48000, 32000, 22050, 44100, 8000,
                                 16000, 24000, 44100, 11025, 22050, 48000, 32000, 44100};

// Half a second of a voice's own samples: a tone different for every voice.
std::vector<int16_t> samples(int voice, int stereo) {
  int frames = kRates[voice] / 2;
  std::vector<int16_t> v(static_cast<size_t>(frames) * (1 + stereo));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c <= stereo; ++c)
      v[static_cast<size_t>(i * (1 + stereo) + c)] =
          static_cast<int16_t>(8000 * std::sin(2 * M_PI * (200 + 37 * voice + 5 * c) * i / kRates[voice]));
  return v;
}

void BM_soundmixer(benchmark::State& state) {
  // The sample memory holds the 16 voices exactly: its 16 block descriptors
  // leave none for a free remainder.
  int32_t memory = 0;
  for (int n = 0; n < kVoices; ++n) memory += static_cast<int32_t>(samples(n, n % 2).size() * 2 + 3) / 4 * 4;
  if (!qx_soundmixer_init(2, kFrames * 8, kRate, memory)) {
    state.SkipWithError("mixer init");
    return;
  }
  for (int n = 0; n < kVoices; ++n) {
    std::vector<int16_t> s = samples(n, n % 2);
    void* p = qx_soundmixer_allocvoice(n, n % 2, static_cast<int32_t>(s.size() * 2));
    if (!p) {
      qx_soundmixer_reset();
      state.SkipWithError("voice memory");
      return;
    }
    std::memcpy(p, s.data(), s.size() * 2);
    qx_soundmixer_playvoice(n, 0, kRates[n], 100 + 9 * n, (n % 5 - 2) * 60, 4);
  }
  for (auto _ : state) {
    qx_soundmixer_update();
    benchmark::ClobberMemory();
  }
  qx_soundmixer_reset();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

void BM_sounddevice(benchmark::State& state) {
  qx_driver_getbackendname();  // the front lends its services to the back ends
  qx_sound_install();
  if (qx_sounddevice_soundinit() != 0) {
    state.SkipWithError("device open");
    return;
  }
  for (int n = 0; n < kVoices; ++n) {
    std::vector<int16_t> v = samples(n, n % 2);
    qx_tsound* s = qx_sound_create("bench", kRates[n], n % 2, static_cast<int32_t>(v.size()) >> (n % 2));
    std::memcpy(s->buffer, v.data(), v.size() * 2);
    qx_sounddevice_soundplay(s, 100 + 9 * n, 256, (n % 5 - 2) * 60, 4);
    qx_sound_free(s);
  }
  std::vector<int16_t> out(kFrames * 2);
  for (auto _ : state) {
    qx_sounddevice_render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  qx_sounddevice_soundreset();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

void BM_sdlmix(benchmark::State& state) {
  // SDL's mix takes streams already at the output format and rate.
  std::vector<std::vector<int16_t>> streams;
  for (int n = 0; n < kVoices; ++n) {
    std::vector<int16_t> s(kFrames * 2);
    for (int i = 0; i < kFrames * 2; ++i)
      s[static_cast<size_t>(i)] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * (200 + 37 * n) * (i / 2) / kRate));
    streams.push_back(std::move(s));
  }
  std::vector<int16_t> out(kFrames * 2);
  for (auto _ : state) {
    std::memset(out.data(), 0, out.size() * 2);
    for (const std::vector<int16_t>& s : streams)
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(s.data()),
                         AUDIO_S16SYS, kFrames * 4, 100);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, void (*)(benchmark::State&)> benches[] = {
      {"qx_soundmixer_update", BM_soundmixer},
      {"qx_sounddevice_render", BM_sounddevice},
      {"SDL_MixAudioFormat_x16", BM_sdlmix},
  };
  for (const auto& [name, fn] : benches)
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");

  double peer = rep.time["SDL_MixAudioFormat_x16"];
  std::printf("\n16 voices into 4096 frames at 44.1 kHz, median time as a ratio of SDL_MixAudioFormat x16\n");
  std::printf("(below 1 is faster; goal at most 1.0)\n");
  std::printf("%-24s %10s %8s\n", "mix", "us", "ratio");
  for (const char* name : {"SDL_MixAudioFormat_x16", "qx_soundmixer_update", "qx_sounddevice_render"}) {
    double t = rep.time[name];
    if (peer > 0 && t > 0) std::printf("%-24s %10.2f %8.2f\n", name, t, t / peer);
  }
  benchmark::Shutdown();
  return 0;
}

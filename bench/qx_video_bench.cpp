// Video decoding against the libraries a user would pick instead, on the
// same frames: a photo-like picture panning by two pixels a frame, at 640 x
// 480 and 1024 x 768, 16 frames.
//   QXVD mode 7 (DCT pictures, every frame by itself) and mode 9 (8 x 8
//     blocks against the previous frame, packed with method 5), read frame
//     by frame through the stream reader from a file;
//   libjpeg-turbo (TurboJPEG) decoding the same frames into RGB, 4:2:0 as
//     its users take it, at two qualities: 75, its usual setting, and the
//     quality whose PSNR comes closest to mode 7's (matched: the comparison
//     of decoders is made there, since a coarser picture decodes faster);
//   zlib's uncompress of each raw RGB565 frame (compressed at level 6): a
//     floor, since any decoder of a frame must at least produce its bytes.
// Every coder is given the same frames: the 16-bit frames the video stream
// takes, TurboJPEG and the PSNR reference reading them as 8-bit channels.
// The player rows time what playing costs per frame on top of the decoding:
// one due step of the video player (read the frame, copy it row by row into
// the screen's back buffer) on a headless screen of the frame's size.
// Peers' settings: TurboJPEG flags 0 (the accurate integer DCT, smooth
// upsampling), 4:2:0; zlib level 6. The engine is built RelWithDebInfo; the
// QXVD files use quantisation 4.
// Each reports frames per second (medians of interleaved repetitions) with
// the bytes per frame and the PSNR of the decoded frames. The outputs are
// checked: zlib gives back the frames exactly, the matched TurboJPEG frames
// lie within 0.5 dB of mode 7's PSNR, and mode 7's pictures and TurboJPEG's
// agree with each other as two pictures of that quality do. A summary prints
// the machine's load and the engine's frame rates as ratios of the peers'.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/support/qx_test_photo.h"
#include "qx_bench_median.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_screen.h"
#include "qx_videostream.h"
#include "qx_winbox.h"

namespace {

typedef std::vector<uint8_t> bytes;
constexpr int32_t kFrames = 16;

struct size2 {
  int32_t w, h;
};
constexpr size2 kSizes[] = {{640, 480}, {1024, 768}};

// The panning scene: a photo twice as wide as the frame, cut at 2k pixels.
struct scene {
  int32_t w, h;
  qx_tbitmap* photo24;  // 2w x h, 24-bit
  qx_tbitmap* photo16;  // the same at 16 bits
  scene(int32_t w_, int32_t h_) : w(w_), h(h_) {
    photo24 = qx_test_photo(2 * w, h, 24, 7);
    photo16 = qx_bitmap_copy(photo24);
    qx_bitmap_convert(photo16, 16);
  }
  void frame16(int32_t k, uint8_t* out) const {
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(out + static_cast<size_t>(y) * w * 2, photo16->picture + (static_cast<size_t>(y) * 2 * w + 2 * k) * 2,
                  static_cast<size_t>(w) * 2);
  }
  bytes frame24(int32_t k) const {
    bytes out(static_cast<size_t>(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(out.data() + static_cast<size_t>(y) * w * 3,
                  photo24->picture + (static_cast<size_t>(y) * 2 * w + 2 * k) * 3, static_cast<size_t>(w) * 3);
    return out;
  }
};

const scene& sceneof(int32_t w, int32_t h) {
  static std::vector<scene*> scenes;
  for (scene* s : scenes)
    if (s->w == w && s->h == h) return *s;
  scenes.push_back(new scene(w, h));
  return *scenes.back();
}

std::string folder() {
  static std::string f = [] {
    char t[] = "/tmp/qx_video_benchXXXXXX";
    return std::string(mkdtemp(t)) + "/";
  }();
  return f;
}

// Writes the QXVD file of the scene in the mode once; its name.
std::string videofile(int32_t mode, int32_t w, int32_t h) {
  std::string name = folder() + "pan" + std::to_string(mode) + "_" + std::to_string(w) + ".vid";
  if (access(name.c_str(), R_OK) == 0) return name;
  const scene& sc = sceneof(w, h);
  qx_tvideostream* s = qx_videostream_new();
  qx_videostream_setsizex(s, w);
  qx_videostream_setsizey(s, h);
  qx_videostream_setframepersecond(s, 25);
  qx_videostream_setvideocrunch(s, mode);
  qx_videostream_setquantization(s, 4);
  qx_videostream_open(s, name.c_str(), 0);
  for (int32_t k = 0; k < kFrames; ++k) {
    sc.frame16(k, qx_videostream_getbitmap(s)->picture);
    qx_videostream_write(s);
  }
  qx_videostream_close(s);
  qx_videostream_free(s);
  return name;
}

// PSNR of n pixels against the reference, both as bytes of 8-bit channels.
double psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double error = 0;
  for (size_t i = 0; i < n; ++i) error += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
  return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (error / static_cast<double>(n)));
}

// RGB565 words as red, green and blue bytes (bits shifted up).
bytes channels565(const uint8_t* words, size_t pixels) {
  bytes out(3 * pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const int w = words[2 * i] | words[2 * i + 1] << 8;
    out[3 * i] = static_cast<uint8_t>((w >> 11) << 3);
    out[3 * i + 1] = static_cast<uint8_t>((w >> 5 & 63) << 2);
    out[3 * i + 2] = static_cast<uint8_t>((w & 31) << 3);
  }
  return out;
}

// The mean PSNR of every frame of the QXVD file.
double qxvdpsnr(const std::string& name, size2 size) {
  const scene& sc = sceneof(size.w, size.h);
  qx_tvideostream* s = qx_videostream_new();
  double sum = 0;
  bytes source(static_cast<size_t>(size.w) * size.h * 2);
  if (qx_videostream_open(s, name.c_str(), 1)) {
    for (int32_t k = 0; k < kFrames; ++k) {
      qx_videostream_read(s);
      sc.frame16(k, source.data());
      const size_t n = static_cast<size_t>(size.w) * size.h;
      sum += psnr(channels565(qx_videostream_getbitmap(s)->picture, n).data(), channels565(source.data(), n).data(), 3 * n);
    }
    qx_videostream_close(s);
  }
  qx_videostream_free(s);
  return sum / kFrames;
}

// Bytes per frame and the mean PSNR of every frame of the QXVD file.
void qxvdquality(benchmark::State& state, const std::string& name, size2 size) {
  struct stat st {};
  stat(name.c_str(), &st);
  state.counters["bytes"] = static_cast<double>(st.st_size) / kFrames;
  state.counters["psnr"] = qxvdpsnr(name, size);
}

void BM_qxvd(benchmark::State& state, int32_t mode, size2 size) {
  std::string name = videofile(mode, size.w, size.h);
  qx_tvideostream* s = qx_videostream_new();
  if (!qx_videostream_open(s, name.c_str(), 1)) {
    state.SkipWithError("the video does not open");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qx_videostream_read(s));
  state.SetItemsProcessed(state.iterations());
  qx_videostream_close(s);
  qx_videostream_free(s);
  qxvdquality(state, name, size);
}

void BM_player(benchmark::State& state, int32_t mode, size2 size) {
  std::string name = videofile(mode, size.w, size.h);
  qx_screen_setmode(size.w, size.h, 16, -1, "");
  qx_tvideostream* s = qx_videostream_new();
  qx_tvideoplayer* p = nullptr;
  if (qx_screen_getsizex() != size.w || !qx_videostream_open(s, name.c_str(), 1) ||
      !(p = qx_videostream_newplayer(s, 2))) {
    state.SkipWithError("no screen of the frame's size, or the video does not open");
    qx_videostream_free(s);
    return;
  }
  // Every step is due: what is timed is the work of a frame, not the wait.
  p->period = 1;
  int64_t shown = 0;
  for (auto _ : state) shown += qx_videostream_streamplayer(p);
  if (shown != state.iterations()) state.SkipWithError("a step without a frame");
  state.SetItemsProcessed(state.iterations());
  qx_videostream_freeplayer(p);
  qx_videostream_close(s);
  qx_videostream_free(s);
}

// The frame k as TurboJPEG is given it: the 16-bit frame as 8-bit channels.
bytes frame24of16(const scene& sc, int32_t k) {
  bytes words(static_cast<size_t>(sc.w) * sc.h * 2);
  sc.frame16(k, words.data());
  return channels565(words.data(), static_cast<size_t>(sc.w) * sc.h);
}

// The frames compressed by TurboJPEG at the quality, 4:2:0.
std::vector<bytes> jpegframes(size2 size, int32_t quality) {
  const scene& sc = sceneof(size.w, size.h);
  tjhandle c = tjInitCompress();
  std::vector<bytes> frames;
  for (int32_t k = 0; k < kFrames; ++k) {
    bytes rgb = frame24of16(sc, k);
    unsigned char* out = nullptr;
    unsigned long length = 0;
    tjCompress2(c, rgb.data(), size.w, 0, size.h, TJPF_RGB, &out, &length, TJSAMP_420, quality, 0);
    frames.emplace_back(out, out + length);
    tjFree(out);
  }
  tjDestroy(c);
  return frames;
}

// Frame k of the QXVD file decoded, as 8-bit channels; empty if it fails.
bytes qxvdframe(const std::string& name, size2 size, int32_t k) {
  qx_tvideostream* s = qx_videostream_new();
  bytes out;
  if (qx_videostream_open(s, name.c_str(), 1)) {
    for (int32_t f = 0; f <= k; ++f) qx_videostream_read(s);
    out = channels565(qx_videostream_getbitmap(s)->picture, static_cast<size_t>(size.w) * size.h);
    qx_videostream_close(s);
  }
  qx_videostream_free(s);
  return out;
}

double jpegpsnr(size2 size, const std::vector<bytes>& frames) {
  const scene& sc = sceneof(size.w, size.h);
  tjhandle d = tjInitDecompress();
  bytes back(static_cast<size_t>(size.w) * size.h * 3);
  double sum = 0;
  for (int32_t f = 0; f < kFrames; ++f) {
    tjDecompress2(d, frames[f].data(), frames[f].size(), back.data(), size.w, 0, size.h, TJPF_RGB, 0);
    sum += psnr(back.data(), frame24of16(sc, f).data(), back.size());
  }
  tjDestroy(d);
  return sum / kFrames;
}

// The TurboJPEG quality whose mean PSNR on the scene comes closest to the
// target (the PSNR grows with the quality).
int32_t matchedquality(size2 size, double target) {
  int32_t low = 1, high = 100;
  while (high - low > 1) {
    const int32_t mid = (low + high) / 2;
    (jpegpsnr(size, jpegframes(size, mid)) < target ? low : high) = mid;
  }
  const double below = jpegpsnr(size, jpegframes(size, low)), above = jpegpsnr(size, jpegframes(size, high));
  return target - below < above - target ? low : high;
}

void BM_jpeg(benchmark::State& state, size2 size, int32_t quality) {
  const std::vector<bytes> frames = jpegframes(size, quality);
  tjhandle d = tjInitDecompress();
  bytes back(static_cast<size_t>(size.w) * size.h * 3);
  size_t k = 0;
  for (auto _ : state) {
    const bytes& f = frames[k++ % frames.size()];
    tjDecompress2(d, f.data(), f.size(), back.data(), size.w, 0, size.h, TJPF_RGB, 0);
  }
  state.SetItemsProcessed(state.iterations());
  tjDestroy(d);
  double bytesum = 0;
  for (const bytes& f : frames) bytesum += static_cast<double>(f.size());
  state.counters["bytes"] = bytesum / kFrames;
  state.counters["psnr"] = jpegpsnr(size, frames);
  state.counters["quality"] = quality;
}

void BM_zlib(benchmark::State& state, size2 size) {
  const scene& sc = sceneof(size.w, size.h);
  const uLong n = static_cast<uLong>(size.w) * size.h * 2;
  std::vector<bytes> frames;
  bytes raw(n);
  for (int32_t k = 0; k < kFrames; ++k) {
    sc.frame16(k, raw.data());
    uLongf length = compressBound(n);
    bytes out(length);
    compress2(out.data(), &length, raw.data(), n, 6);
    out.resize(length);
    frames.push_back(out);
  }
  size_t k = 0;
  bool whole = true;
  for (auto _ : state) {
    const bytes& f = frames[k++ % frames.size()];
    uLongf length = n;
    whole &= uncompress(raw.data(), &length, f.data(), f.size()) == Z_OK && length == n;
  }
  state.SetItemsProcessed(state.iterations());
  bytes expected(n);
  sc.frame16(static_cast<int32_t>((k + frames.size() - 1) % frames.size()), expected.data());
  if (!whole || (k > 0 && raw != expected)) state.SkipWithError("zlib did not give back the frame");
}

std::string key(const char* what, size2 s) { return std::string(what) + "/" + std::to_string(s.w) + "x" + std::to_string(s.h); }

}  // namespace

int main(int argc, char** argv) {
  setenv("QX_DRIVER", "headless", 1);
  qx_screen_install();
  void* host = qx_driver_start(-1, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_winbox_consolinstall();  // the writer's console lines stay in the ring
  // The quality TurboJPEG matches mode 7 at, and whether the two decoders'
  // pictures agree: two independent errors of one size add up to about 3 dB
  // less between them than against the source; 6 dB less means one of them
  // is not a picture of the frame.
  bool agree = true;
  std::vector<int32_t> matched;
  for (size2 s : kSizes) {
    const double target = qxvdpsnr(videofile(7, s.w, s.h), s);
    const int32_t q = matchedquality(s, target);
    matched.push_back(q);
    const std::vector<bytes> frames = jpegframes(s, q);
    const double got = jpegpsnr(s, frames);
    bytes back(static_cast<size_t>(s.w) * s.h * 3);
    tjhandle d = tjInitDecompress();
    tjDecompress2(d, frames[0].data(), frames[0].size(), back.data(), s.w, 0, s.h, TJPF_RGB, 0);
    tjDestroy(d);
    const bytes ours = qxvdframe(videofile(7, s.w, s.h), s, 0);
    const double between = ours.size() == back.size() ? psnr(ours.data(), back.data(), back.size()) : 0;
    std::printf("%dx%d: mode 7 PSNR %.2f dB; TurboJPEG quality %d gives %.2f dB%s; the two decoded first frames "
                "differ by PSNR %.2f dB%s\n",
                s.w, s.h, target, q, got, std::fabs(got - target) <= 0.5 ? "" : " (NOT within 0.5 dB)", between,
                between >= std::min(target, got) - 6 ? "" : " (the outputs DISAGREE)");
    agree &= std::fabs(got - target) <= 0.5 && between >= std::min(target, got) - 6;
  }
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    const size2 s = kSizes[i];
    benchmark::RegisterBenchmark(key("mode7", s).c_str(), BM_qxvd, 7, s)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(key("mode9", s).c_str(), BM_qxvd, 9, s)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(key("player7", s).c_str(), BM_player, 7, s)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(key("player9", s).c_str(), BM_player, 9, s)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(key("jpegmatched", s).c_str(), BM_jpeg, s, matched[i])->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(key("jpeg75", s).c_str(), BM_jpeg, s, 75)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(key("zlib", s).c_str(), BM_zlib, s)->Unit(benchmark::kMillisecond);
  }
  qx_bench::medians reporter;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, reporter);
  qx_bench::printload("after");
  std::printf("\nframes per second, engine / peer (above 1 is faster); jpeg is TurboJPEG at mode 7's PSNR\n");
  for (size2 s : kSizes) {
    auto fps = [&](const char* what) {
      double ms = reporter.time[key(what, s)];
      return ms > 0 ? 1000.0 / ms : 0.0;
    };
    std::printf("%dx%d: mode 7 %.0f fps, mode 9 %.0f fps, jpeg %.0f fps, zlib %.0f fps; mode 7 / jpeg %.2f, "
                "mode 9 / jpeg %.2f, mode 7 / zlib %.2f, mode 9 / zlib %.2f\n",
                s.w, s.h, fps("mode7"), fps("mode9"), fps("jpegmatched"), fps("zlib"), fps("mode7") / fps("jpegmatched"),
                fps("mode9") / fps("jpegmatched"), fps("mode7") / fps("zlib"), fps("mode9") / fps("zlib"));
    std::printf("%dx%d with the player's copy: mode 7 %.0f fps, mode 9 %.0f fps; mode 7 / jpeg %.2f, mode 9 / jpeg %.2f\n",
                s.w, s.h, fps("player7"), fps("player9"), fps("player7") / fps("jpegmatched"),
                fps("player9") / fps("jpegmatched"));
    std::printf("%dx%d at TurboJPEG's quality 75: jpeg %.0f fps; mode 7 / jpeg %.2f\n", s.w, s.h, fps("jpeg75"),
                fps("mode7") / fps("jpeg75"));
    for (const char* what : {"mode7", "mode9", "jpegmatched", "jpeg75"})
      std::printf("%dx%d %s: %.0f bytes per frame, PSNR %.2f dB\n", s.w, s.h, what,
                  reporter.counter(key(what, s), "bytes"), reporter.counter(key(what, s), "psnr"));
    const double ours = reporter.counter(key("mode7", s), "bytes"), theirs = reporter.counter(key("jpegmatched", s), "bytes");
    if (theirs > 0) std::printf("%dx%d mode 7 / jpeg bytes at matched PSNR: %.2f\n", s.w, s.h, ours / theirs);
  }
  std::string rm = "rm -rf " + folder();
  const bool removed = std::system(rm.c_str()) == 0;
  qx_winbox_consoluninstall();
  qx_screen_freemode();
  qx_driver_stop(host, 0);
  if (!agree) std::printf("the outputs were not matched or do not agree: see the lines above the figures\n");
  return removed && agree ? 0 : 1;
}

// Bitmap drawing against pixman and SDL2's surface blits, on the same
// pictures at the game's 1024 x 768 x 16 bits:
//   - a full-screen 16-bit copy (mode 0) against pixman's SRC composite and a
//     row memcpy (the floor);
//   - a 32-bit picture with per-pixel alpha blended into RGB565 (mode 8)
//     against pixman's OVER and SDL's blended blit (each given the source in
//     its own native ARGB layout);
//   - an 8-bit picture through its palette into RGB565 (mode 0) against SDL's
//     INDEX8 blit;
//   - a full-screen box, opaque (mode 0) against pixman_fill and
//     SDL_FillRect, and translucent (mode 8, alpha 128) against pixman's OVER
//     of a solid colour;
//   - 640 x 480 zoomed to 1024 x 768 (mode 0) against SDL's scaled blit;
//   - 2,000 glyphs of 8 x 12 from an 8-bit font sheet, keyed by the palette
//     alpha (mode 6), through qx_bitmap_drawtext, against one SDL blit per
//     glyph from a colour-keyed INDEX8 sheet.
// Medians of repetitions; the summary prints each time as a ratio of the
// peer's (below 1 is faster).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qx_bitmap.h"

namespace {

constexpr int kW = 1024, kH = 768;

// A picture of the depth with smooth areas and noise; at 32 bits a spread
// of alphas (opaque, clear and between), at 8 bits a palette whose entry 0
// is clear (the glyph background).
qx_tbitmap* picture(int w, int h, int bitpixel, uint32_t seed) {
  qx_tbitmap* b = qx_bitmap_create("bench", w, h, bitpixel);
  std::mt19937 rng(seed);
  const int n = bitpixel / 8;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b->picture + (static_cast<size_t>(y) * w + x) * n;
      for (int k = 0; k < n; ++k) p[k] = static_cast<uint8_t>(x * (k + 1) + y * (3 - k) + rng() % 8);
      if (bitpixel == 32) p[0] = (x / 64 + y / 64) % 3 == 0 ? 255 : (x / 64 + y / 64) % 3 == 1 ? 0 : static_cast<uint8_t>(x + y);
    }
  for (int i = 0; i < 256; ++i) qx_bitmap_setpalette(b, i, i == 0 ? 0 : 255, i, 255 - i, (i * 7) & 255);
  return b;
}

struct scene {
  qx_tbitmap* screen = picture(kW, kH, 16, 1);
  qx_tbitmap* copy16 = picture(kW, kH, 16, 2);
  qx_tbitmap* argb = picture(kW, kH, 32, 3);
  qx_tbitmap* indexed = picture(kW, kH, 8, 4);
  qx_tbitmap* small = picture(640, 480, 16, 5);
  qx_tbitmap* sheet;  // 16 x 6 cells of 8 x 12: codes 32 to 127
  qx_twbfont font{};
  qx_twbfont* fonts = &font;
  int32_t count = 1;
  std::vector<std::string> text;  // 20 lines of 100 characters
  scene() {
    sheet = qx_bitmap_create("font", 128, 72, 8);
    std::mt19937 rng(6);
    for (int i = 0; i < sheet->size; ++i) sheet->picture[i] = rng() % 3 == 0 ? static_cast<uint8_t>(1 + rng() % 255) : 0;
    for (int i = 0; i < 256; ++i) qx_bitmap_setpalette(sheet, i, i == 0 ? 0 : 255, i, i, i);
    font = {sheet, 8, 12, 0, {}};
    for (auto& w : font.width) w = 8;
    qx_bitmap_setfonttable(&fonts, &count);
    for (int l = 0; l < 20; ++l) {
      std::string s;
      for (int c = 0; c < 100; ++c) s += static_cast<char>(33 + rng() % 94);
      text.push_back(s);
    }
  }
};
scene& S() {
  static scene s;
  return s;
}

// ---- pixman and SDL views of the same pixels ----

pixman_image_t* pixmanview(qx_tbitmap* b, pixman_format_code_t f) {
  return pixman_image_create_bits(f, b->sizex, b->sizey, reinterpret_cast<uint32_t*>(b->picture),
                                  b->sizex * b->bitpixel / 8);
}
SDL_Surface* sdlview(qx_tbitmap* b, uint32_t format) {
  return SDL_CreateRGBSurfaceWithFormatFrom(b->picture, b->sizex, b->sizey, b->bitpixel, b->sizex * b->bitpixel / 8,
                                            format);
}

// The 32-bit picture in the layout each peer takes natively: a8r8g8b8
// words, premultiplied for pixman, straight for SDL.
std::vector<uint32_t> nativeargb(bool premultiply) {
  const qx_tbitmap* b = S().argb;
  std::vector<uint32_t> v(static_cast<size_t>(kW) * kH);
  for (size_t i = 0; i < v.size(); ++i) {
    const uint8_t* p = b->picture + 4 * i;
    uint32_t a = p[0], r = p[1], g = p[2], bl = p[3];
    if (premultiply) r = r * a / 255, g = g * a / 255, bl = bl * a / 255;
    v[i] = a << 24 | r << 16 | g << 8 | bl;
  }
  return v;
}

// ---- benchmarks ----

void BM_copy16_qx(benchmark::State& st) {
  for (auto _ : st) qx_bitmap_drawbitmap(S().screen, 0, 0, S().copy16, 0, 255, 255, 255, 255);
}
void BM_copy16_pixman(benchmark::State& st) {
  pixman_image_t* d = pixmanview(S().screen, PIXMAN_r5g6b5);
  pixman_image_t* s = pixmanview(S().copy16, PIXMAN_r5g6b5);
  for (auto _ : st) pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
  pixman_image_unref(s);
  pixman_image_unref(d);
}
void BM_copy16_memcpy(benchmark::State& st) {
  for (auto _ : st)
    for (int y = 0; y < kH; ++y)
      std::memcpy(S().screen->picture + y * kW * 2, S().copy16->picture + y * kW * 2, kW * 2);
  benchmark::DoNotOptimize(S().screen->picture[0]);
}

void BM_alpha_qx(benchmark::State& st) {
  for (auto _ : st) qx_bitmap_drawbitmap(S().screen, 0, 0, S().argb, 8, 255, 255, 255, 255);
}
void BM_alpha_pixman(benchmark::State& st) {
  std::vector<uint32_t> src = nativeargb(true);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.data(), kW * 4);
  pixman_image_t* d = pixmanview(S().screen, PIXMAN_r5g6b5);
  for (auto _ : st) pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
  pixman_image_unref(s);
  pixman_image_unref(d);
}
void BM_alpha_sdl(benchmark::State& st) {
  std::vector<uint32_t> src = nativeargb(false);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(src.data(), kW, kH, 32, kW * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
  SDL_Surface* d = sdlview(S().screen, SDL_PIXELFORMAT_RGB565);
  for (auto _ : st) SDL_BlitSurface(s, nullptr, d, nullptr);
  SDL_FreeSurface(s);
  SDL_FreeSurface(d);
}

void BM_index8_qx(benchmark::State& st) {
  for (auto _ : st) qx_bitmap_drawbitmap(S().screen, 0, 0, S().indexed, 0, 255, 255, 255, 255);
}
void BM_index8_sdl(benchmark::State& st) {
  SDL_Surface* s = sdlview(S().indexed, SDL_PIXELFORMAT_INDEX8);
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = S().indexed->palette + 4 * i;
    colours[i] = {e[1], e[2], e[3], 255};
  }
  SDL_SetPaletteColors(s->format->palette, colours, 0, 256);
  SDL_Surface* d = sdlview(S().screen, SDL_PIXELFORMAT_RGB565);
  for (auto _ : st) SDL_BlitSurface(s, nullptr, d, nullptr);
  SDL_FreeSurface(s);
  SDL_FreeSurface(d);
}

void BM_fill_qx(benchmark::State& st) {
  for (auto _ : st) qx_bitmap_drawbox(S().screen, 0, 0, kW, kH, 255, 40, 120, 200, 0, 255, 255, 255, 255);
}
void BM_fill_pixman(benchmark::State& st) {
  for (auto _ : st)
    pixman_fill(reinterpret_cast<uint32_t*>(S().screen->picture), kW / 2, 16, 0, 0, kW, kH, 0x3BD9);
}
void BM_fill_sdl(benchmark::State& st) {
  SDL_Surface* d = sdlview(S().screen, SDL_PIXELFORMAT_RGB565);
  for (auto _ : st) SDL_FillRect(d, nullptr, 0x3BD9);
  SDL_FreeSurface(d);
}
void BM_translucent_qx(benchmark::State& st) {
  for (auto _ : st) qx_bitmap_drawbox(S().screen, 0, 0, kW, kH, 128, 40, 120, 200, 8, 255, 255, 255, 255);
}
void BM_translucent_pixman(benchmark::State& st) {
  pixman_color_t c = {static_cast<uint16_t>(40 * 128 * 257 / 255), static_cast<uint16_t>(120 * 128 * 257 / 255),
                      static_cast<uint16_t>(200 * 128 * 257 / 255), 128 * 257};
  pixman_image_t* s = pixman_image_create_solid_fill(&c);
  pixman_image_t* d = pixmanview(S().screen, PIXMAN_r5g6b5);
  for (auto _ : st) pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
  pixman_image_unref(s);
  pixman_image_unref(d);
}

void BM_zoom_qx(benchmark::State& st) {
  for (auto _ : st) qx_bitmap_drawbitmapzoom(S().screen, 0, 0, kW, kH, 0, 0, 640, 480, S().small, 0, 255, 255, 255, 255);
}
void BM_zoom_sdl(benchmark::State& st) {
  SDL_Surface* s = sdlview(S().small, SDL_PIXELFORMAT_RGB565);
  SDL_Surface* d = sdlview(S().screen, SDL_PIXELFORMAT_RGB565);
  SDL_Rect to = {0, 0, kW, kH};
  for (auto _ : st) SDL_BlitScaled(s, nullptr, d, &to);
  SDL_FreeSurface(s);
  SDL_FreeSurface(d);
}

void BM_text_qx(benchmark::State& st) {
  for (auto _ : st)
    for (int l = 0; l < 20; ++l) qx_bitmap_drawtext(S().screen, 8, 20 + 14 * l, S().text[l].c_str(), 0, 6, 255, 255, 255, 255);
}
void BM_text_sdl(benchmark::State& st) {
  SDL_Surface* s = sdlview(S().sheet, SDL_PIXELFORMAT_INDEX8);
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255};
  SDL_SetPaletteColors(s->format->palette, colours, 0, 256);
  SDL_SetColorKey(s, SDL_TRUE, 0);
  SDL_Surface* d = sdlview(S().screen, SDL_PIXELFORMAT_RGB565);
  for (auto _ : st)
    for (int l = 0; l < 20; ++l) {
      int x = 8;
      for (char ch : S().text[l]) {
        int c = ch - 32;
        SDL_Rect from = {c % 16 * 8, c / 16 * 12, 8, 12}, to = {x, 20 + 14 * l, 8, 12};
        SDL_BlitSurface(s, &from, d, &to);
        x += 8;
      }
    }
  SDL_FreeSurface(s);
  SDL_FreeSurface(d);
}

class collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> time;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        time[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, void (*)(benchmark::State&)> all[] = {
      {"copy16/qx", BM_copy16_qx},         {"copy16/pixman", BM_copy16_pixman}, {"copy16/memcpy", BM_copy16_memcpy},
      {"alpha/qx", BM_alpha_qx},           {"alpha/pixman", BM_alpha_pixman},   {"alpha/sdl", BM_alpha_sdl},
      {"index8/qx", BM_index8_qx},         {"index8/sdl", BM_index8_sdl},       {"fill/qx", BM_fill_qx},
      {"fill/pixman", BM_fill_pixman},     {"fill/sdl", BM_fill_sdl},           {"translucent/qx", BM_translucent_qx},
      {"translucent/pixman", BM_translucent_pixman}, {"zoom/qx", BM_zoom_qx},   {"zoom/sdl", BM_zoom_sdl},
      {"text/qx", BM_text_qx},             {"text/sdl", BM_text_sdl}};
  for (const auto& [name, fn] : all)
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
  benchmark::Initialize(&argc, argv);
  S();
  collector rep;
  benchmark::RunSpecifiedBenchmarks(&rep);

  const std::pair<const char*, const char*> pairs[] = {
      {"copy16/qx", "copy16/pixman"}, {"copy16/qx", "copy16/memcpy"},       {"alpha/qx", "alpha/pixman"},
      {"alpha/qx", "alpha/sdl"},      {"index8/qx", "index8/sdl"},          {"fill/qx", "fill/pixman"},
      {"fill/qx", "fill/sdl"},        {"translucent/qx", "translucent/pixman"}, {"zoom/qx", "zoom/sdl"},
      {"text/qx", "text/sdl"}};
  std::printf("\nmedian time as a ratio of the peer's (below 1 is faster)\n");
  for (const auto& [ours, peer] : pairs) {
    double a = rep.time[ours], b = rep.time[peer];
    if (a > 0 && b > 0) std::printf("%-16s vs %-20s %8.1f us %8.1f us %6.2f\n", ours, peer, a, b, a / b);
  }
  benchmark::Shutdown();
  return 0;
}

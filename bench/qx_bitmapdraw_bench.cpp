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
//   - twelve 256 x 256 sprites, 32-bit with alpha (mode 8) against pixman's
//     OVER and SDL's blended blit, and 8-bit keyed by the palette alpha
//     (mode 6) against SDL's colour-keyed INDEX8 blit;
//   - 2,000 glyphs of 8 x 12 from an 8-bit font sheet, keyed by the palette
//     alpha (mode 6), through qx_bitmap_drawtext, against one SDL blit per
//     glyph from a colour-keyed INDEX8 sheet.
// The peers run as Debian builds them (pixman picks its SIMD paths at run
// time; SDL its own blitters), one thread each, in the same process as the
// engine (RelWithDebInfo). Every case draws into the same screen, and the
// repetitions of all cases run interleaved in random order (9 each); the
// summary prints the machine's load, each median time as a ratio of the
// peer's (below 1 is faster), and how the two outputs compare: the same
// pixels, or the PSNR of the engine's against the peer's where their
// blending rounds differently.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qx_bench_median.h"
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
  qx_tbitmap* sprite32 = picture(256, 256, 32, 7);
  qx_tbitmap* sprite8 = picture(256, 256, 8, 8);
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

// A 32-bit picture in the layout each peer takes natively: a8r8g8b8
// words, premultiplied for pixman, straight for SDL.
std::vector<uint32_t> nativeargb(const qx_tbitmap* b, bool premultiply) {
  std::vector<uint32_t> v(static_cast<size_t>(b->sizex) * b->sizey);
  for (size_t i = 0; i < v.size(); ++i) {
    const uint8_t* p = b->picture + 4 * i;
    uint32_t a = p[0], r = p[1], g = p[2], bl = p[3];
    if (premultiply) r = r * a / 255, g = g * a / 255, bl = bl * a / 255;
    v[i] = a << 24 | r << 16 | g << 8 | bl;
  }
  return v;
}

// ---- cases ----
//
// Each case is made once: it sets up its views and gives the drawing of one
// iteration. What it made stays until the program ends.

typedef std::function<void()> drawing;

// Where the sprites go: twelve, overlapping, some cut by the screen's edge.
constexpr int kSpriteAt[12][2] = {{0, 0},     {200, 40},  {400, 80},  {600, 120}, {800, 160}, {900, 500},
                                  {-60, 400}, {100, 600}, {300, 520}, {500, 300}, {700, 560}, {350, 250}};

pixman_image_t* pixmanscreen() { return pixmanview(S().screen, PIXMAN_r5g6b5); }
SDL_Surface* sdlscreen() { return sdlview(S().screen, SDL_PIXELFORMAT_RGB565); }

// An 8-bit picture as an SDL INDEX8 surface with its palette's colours,
// keyed on index 0 when asked.
SDL_Surface* sdlindexed(qx_tbitmap* b, bool keyed) {
  SDL_Surface* s = sdlview(b, SDL_PIXELFORMAT_INDEX8);
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = b->palette + 4 * i;
    colours[i] = {e[1], e[2], e[3], 255};
  }
  SDL_SetPaletteColors(s->format->palette, colours, 0, 256);
  if (keyed) SDL_SetColorKey(s, SDL_TRUE, 0);
  return s;
}

// A 32-bit picture as the peer's source: pixman premultiplied, SDL blended.
pixman_image_t* pixmanargb(const qx_tbitmap* b) {
  auto* words = new std::vector<uint32_t>(nativeargb(b, true));
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, b->sizex, b->sizey, words->data(), b->sizex * 4);
}
SDL_Surface* sdlargb(const qx_tbitmap* b) {
  auto* words = new std::vector<uint32_t>(nativeargb(b, false));
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(words->data(), b->sizex, b->sizey, 32, b->sizex * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
  return s;
}

std::map<std::string, drawing> cases() {
  std::map<std::string, drawing> c;
  scene& s = S();
  c["copy16/qx"] = [&s] { qx_bitmap_drawbitmap(s.screen, 0, 0, s.copy16, 0, 255, 255, 255, 255); };
  c["copy16/pixman"] = [d = pixmanscreen(), src = pixmanview(s.copy16, PIXMAN_r5g6b5)] {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
  };
  c["copy16/memcpy"] = [&s] {
    for (int y = 0; y < kH; ++y) std::memcpy(s.screen->picture + y * kW * 2, s.copy16->picture + y * kW * 2, kW * 2);
    benchmark::DoNotOptimize(s.screen->picture[0]);
  };
  c["alpha/qx"] = [&s] { qx_bitmap_drawbitmap(s.screen, 0, 0, s.argb, 8, 255, 255, 255, 255); };
  c["alpha/pixman"] = [d = pixmanscreen(), src = pixmanargb(s.argb)] {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
  };
  c["alpha/sdl"] = [d = sdlscreen(), src = sdlargb(s.argb)] { SDL_BlitSurface(src, nullptr, d, nullptr); };
  c["index8/qx"] = [&s] { qx_bitmap_drawbitmap(s.screen, 0, 0, s.indexed, 0, 255, 255, 255, 255); };
  c["index8/sdl"] = [d = sdlscreen(), src = sdlindexed(s.indexed, false)] { SDL_BlitSurface(src, nullptr, d, nullptr); };
  c["fill/qx"] = [&s] { qx_bitmap_drawbox(s.screen, 0, 0, kW, kH, 255, 40, 120, 200, 0, 255, 255, 255, 255); };
  c["fill/pixman"] = [&s] { pixman_fill(reinterpret_cast<uint32_t*>(s.screen->picture), kW / 2, 16, 0, 0, kW, kH, 0x2BD9); };
  c["fill/sdl"] = [d = sdlscreen()] { SDL_FillRect(d, nullptr, 0x2BD9); };
  c["translucent/qx"] = [&s] { qx_bitmap_drawbox(s.screen, 0, 0, kW, kH, 128, 40, 120, 200, 8, 255, 255, 255, 255); };
  {
    pixman_color_t colour = {static_cast<uint16_t>(40 * 128 * 257 / 255), static_cast<uint16_t>(120 * 128 * 257 / 255),
                             static_cast<uint16_t>(200 * 128 * 257 / 255), 128 * 257};
    c["translucent/pixman"] = [d = pixmanscreen(), src = pixman_image_create_solid_fill(&colour)] {
      pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
    };
  }
  c["zoom/qx"] = [&s] { qx_bitmap_drawbitmapzoom(s.screen, 0, 0, kW, kH, 0, 0, 640, 480, s.small, 0, 255, 255, 255, 255); };
  c["zoom/sdl"] = [d = sdlscreen(), src = sdlview(s.small, SDL_PIXELFORMAT_RGB565)] {
    SDL_Rect to = {0, 0, kW, kH};
    SDL_BlitScaled(src, nullptr, d, &to);
  };
  c["sprite32/qx"] = [&s] {
    for (const auto& at : kSpriteAt) qx_bitmap_drawbitmap(s.screen, at[0], at[1], s.sprite32, 8, 255, 255, 255, 255);
  };
  c["sprite32/pixman"] = [d = pixmanscreen(), src = pixmanargb(s.sprite32)] {
    for (const auto& at : kSpriteAt)
      pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, d, 0, 0, 0, 0, at[0], at[1], 256, 256);
  };
  c["sprite32/sdl"] = [d = sdlscreen(), src = sdlargb(s.sprite32)] {
    for (const auto& at : kSpriteAt) {
      SDL_Rect to = {at[0], at[1], 256, 256};
      SDL_BlitSurface(src, nullptr, d, &to);
    }
  };
  c["sprite8/qx"] = [&s] {
    for (const auto& at : kSpriteAt) qx_bitmap_drawbitmap(s.screen, at[0], at[1], s.sprite8, 6, 255, 255, 255, 255);
  };
  c["sprite8/sdl"] = [d = sdlscreen(), src = sdlindexed(s.sprite8, true)] {
    for (const auto& at : kSpriteAt) {
      SDL_Rect to = {at[0], at[1], 256, 256};
      SDL_BlitSurface(src, nullptr, d, &to);
    }
  };
  c["text/qx"] = [&s] {
    for (int l = 0; l < 20; ++l) qx_bitmap_drawtext(s.screen, 8, 20 + 14 * l, s.text[l].c_str(), 0, 6, 255, 255, 255, 255);
  };
  c["text/sdl"] = [&s, d = sdlscreen(), src = sdlindexed(s.sheet, true)] {
    for (int l = 0; l < 20; ++l) {
      int x = 8;
      for (char ch : s.text[l]) {
        int k = ch - 32;
        SDL_Rect from = {k % 16 * 8, k / 16 * 12, 8, 12}, to = {x, 20 + 14 * l, 8, 12};
        SDL_BlitSurface(src, &from, d, &to);
        x += 8;
      }
    }
  };
  return c;
}

void BM_case(benchmark::State& st, const drawing* d) {
  for (auto _ : st) (*d)();
}

// The engine's output against the peer's, each drawn once on the same
// screen: "same pixels", else the PSNR of the RGB565 channels (scaled to
// 8 bits) and the share of pixels that differ.
std::string compare(const drawing& ours, const drawing& peer) {
  std::vector<uint8_t> start(S().screen->picture, S().screen->picture + S().screen->size);
  auto run = [&](const drawing& d) {
    std::memcpy(S().screen->picture, start.data(), start.size());
    d();
    return std::vector<uint8_t>(S().screen->picture, S().screen->picture + S().screen->size);
  };
  const std::vector<uint8_t> a = run(ours), b = run(peer);
  std::memcpy(S().screen->picture, start.data(), start.size());
  double error = 0;
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); i += 2) {
    const int wa = a[i] | a[i + 1] << 8, wb = b[i] | b[i + 1] << 8;
    differ += wa != wb;
    const int ca[3] = {(wa >> 11) << 3, (wa >> 5 & 63) << 2, (wa & 31) << 3};
    const int cb[3] = {(wb >> 11) << 3, (wb >> 5 & 63) << 2, (wb & 31) << 3};
    for (int k = 0; k < 3; ++k) error += (ca[k] - cb[k]) * (ca[k] - cb[k]);
  }
  if (differ == 0) return "same pixels";
  char text[96];
  std::snprintf(text, sizeof text, "PSNR %.1f dB, %.2f%% of pixels differ",
                10 * std::log10(255.0 * 255.0 / (error / (3.0 * a.size() / 2))), 100.0 * differ / (a.size() / 2));
  return text;
}

void printload(const char* when) {
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("machine load %s (1, 5, 15 minutes): %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, drawing> all = cases();
  for (const auto& [name, d] : all) benchmark::RegisterBenchmark(name.c_str(), BM_case, &d)->Unit(benchmark::kMicrosecond);
  printload("before");
  qx_bench::medians rep;
  char nine[] = "--benchmark_repetitions=9";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, nine);
  qx_bench::run(static_cast<int>(args.size()), args.data(), rep);
  printload("after");

  const std::pair<const char*, const char*> pairs[] = {
      {"copy16/qx", "copy16/pixman"},     {"copy16/qx", "copy16/memcpy"},       {"alpha/qx", "alpha/pixman"},
      {"alpha/qx", "alpha/sdl"},          {"index8/qx", "index8/sdl"},          {"fill/qx", "fill/pixman"},
      {"fill/qx", "fill/sdl"},            {"translucent/qx", "translucent/pixman"}, {"zoom/qx", "zoom/sdl"},
      {"sprite32/qx", "sprite32/pixman"}, {"sprite32/qx", "sprite32/sdl"},      {"sprite8/qx", "sprite8/sdl"},
      {"text/qx", "text/sdl"}};
  std::printf("\nmedian time as a ratio of the peer's (below 1 is faster); the outputs compared\n");
  for (const auto& [ours, peer] : pairs) {
    double a = rep.time[ours], b = rep.time[peer];
    if (a > 0 && b > 0)
      std::printf("%-14s vs %-18s %8.1f us %8.1f us %6.2f  %s\n", ours, peer, a, b, a / b,
                  compare(all.at(ours), all.at(peer)).c_str());
  }
  benchmark::Shutdown();
  return 0;
}

// The level editor's texture work:
//   - the texture editor's thumbnail of a 512 x 512 x 24 texture (copy,
//     unpack, 16 bits, resampled to 128 x 128) against pixman scaling the
//     same pixels nearest-neighbour into an r5g6b5 image of 128 x 128 (the
//     destination made and freed each time, as the editor's copy is);
//   - the packing of one 1024 x 768 x 16 rendered frame with method 1, as
//     the scene rendering saves each image, against zlib at level 1 on the
//     same bytes.
// Interleaved repetitions, medians; the outputs are compared first and the
// sizes printed.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qx_baseed.h"
#include "qx_baseedwork.h"
#include "qx_bench_median.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_morvatin.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_sys.h"

namespace {

constexpr int32_t kSide = 512, kThumb = 128, kW = 1024, kH = 768;

qx_tbitmap* texture = nullptr;
std::vector<uint8_t> frame;  // the rendered frame's 16-bit pixels

// A texture with detail everywhere: bands, a checker and noise.
qx_tbitmap* maketexture() {
  qx_tbitmap* b = qx_bitmap_create("bench", kSide, kSide, 24);
  uint8_t* p = qx_bitmap_getpicture(b);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      uint8_t* q = p + 3 * (y * kSide + x);
      const uint32_t n = static_cast<uint32_t>(x * 7919 + y * 104729) * 2654435761u;
      q[0] = static_cast<uint8_t>(x / 2 + (n >> 28));
      q[1] = static_cast<uint8_t>(((x / 32 + y / 32) & 1) ? 200 : 40);
      q[2] = static_cast<uint8_t>(y / 2);
    }
  return b;
}

// One frame of a lit scene of boxes drawn by the pipeline, as the scene
// rendering packs it.
std::vector<uint8_t> renderframe() {
  qx_tscn3d* scene = qx_scn3d_new();
  for (int32_t i = 0; i < 24; ++i)
    qx_scn3d_createbox(scene, "box", 300.0f * static_cast<float>(i % 6 - 3), 200.0f * static_cast<float>(i / 6 - 2),
                       1500.0f + 150.0f * static_cast<float>(i % 5), 100, 80, 60, 0, 7, 255, 40 + 8 * i, 200 - 6 * i,
                       90 + 5 * (i % 7));
  qx_scn3d_install(scene);
  qx_scn3d_setcamera(scene, 0, 0, 0, 0, 0, 0);
  qx_eng3d_clearscreen();
  qx_eng3d_begin3d();
  qx_scn3d_display(scene);
  qx_eng3d_end3d();
  const uint8_t* screen = static_cast<const uint8_t*>(qx_screen_getbuffer());
  std::vector<uint8_t> out(screen, screen + static_cast<size_t>(kW) * kH * 2);
  qx_scn3d_uninstall(scene);
  qx_scn3d_free(scene);
  return out;
}

// pixman's thumbnail: the texture's bytes (red, green, blue in memory:
// b8g8r8 in pixman's words) scaled by 4 into r5g6b5.
std::vector<uint16_t> pixmanthumb() {
  static pixman_image_t* src = [] {
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_b8g8r8, kSide, kSide,
                                                 reinterpret_cast<uint32_t*>(qx_bitmap_getpicture(texture)), kSide * 3);
    // Each destination pixel takes the texel at 4 times its corner, as the
    // editor's resampling does (pixman samples at pixel centres).
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(4.0), pixman_double_to_fixed(4.0));
    t.matrix[0][2] = pixman_double_to_fixed(-1.5);
    t.matrix[1][2] = pixman_double_to_fixed(-1.5);
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
    return s;
  }();
  std::vector<uint16_t> out(static_cast<size_t>(kThumb) * kThumb);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_r5g6b5, kThumb, kThumb, reinterpret_cast<uint32_t*>(out.data()), kThumb * 2);
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, d, 0, 0, 0, 0, 0, 0, kThumb, kThumb);
  pixman_image_unref(d);
  return out;
}

void BM_thumbnail_editor(benchmark::State& state) {
  for (auto _ : state) {
    qx_tbitmap* t = qx_baseed_texturethumbnail(texture);
    benchmark::DoNotOptimize(qx_bitmap_getpicture(t));
    qx_bitmap_free(t);
  }
}
void BM_thumbnail_pixman(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pixmanthumb());
}

// The editor's packing: the frame copied into the unpacked image, packed
// with method 1.
size_t packeditor(qx_tbitmap* image) {
  qx_bitmap_crunch(image, 0);
  std::memcpy(qx_bitmap_getpicture(image), frame.data(), frame.size());
  qx_bitmap_crunch(image, 1);
  return static_cast<size_t>(qx_bitmap_getsize(image));
}
size_t packzlib(std::vector<uint8_t>& out) {
  uLongf n = static_cast<uLongf>(out.size());
  compress2(out.data(), &n, frame.data(), static_cast<uLong>(frame.size()), 1);
  return n;
}

void BM_frame_editor(benchmark::State& state) {
  qx_tbitmap* image = qx_bitmap_create("frame", kW, kH, 16);
  size_t size = 0;
  for (auto _ : state) size = packeditor(image);
  state.counters["bytes"] = static_cast<double>(size);
  qx_bitmap_free(image);
}
void BM_frame_zlib(benchmark::State& state) {
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(frame.size())));
  size_t size = 0;
  for (auto _ : state) size = packzlib(out);
  state.counters["bytes"] = static_cast<double>(size);
}

// Both thumbnails hold the same pixels but for a few the two resamplers
// pick from a neighbouring texel; both packs give back the frame.
bool outputsagree() {
  qx_tbitmap* t = qx_baseed_texturethumbnail(texture);
  const uint16_t* mine = reinterpret_cast<const uint16_t*>(qx_bitmap_getpicture(t));
  const std::vector<uint16_t> peer = pixmanthumb();
  int32_t same = 0;
  for (size_t i = 0; i < peer.size(); ++i) same += mine[i] == peer[i];
  std::printf("thumbnail: %d of %zu pixels equal to pixman's\n", same, peer.size());
  qx_bitmap_free(t);
  qx_tbitmap* image = qx_bitmap_create("frame", kW, kH, 16);
  const size_t packed = packeditor(image);
  qx_bitmap_crunch(image, 0);
  const bool back = std::memcmp(qx_bitmap_getpicture(image), frame.data(), frame.size()) == 0;
  qx_bitmap_free(image);
  std::vector<uint8_t> z(compressBound(static_cast<uLong>(frame.size())));
  const size_t zsize = packzlib(z);
  std::printf("frame of %zu bytes: method 1 %zu bytes (%s), zlib level 1 %zu bytes\n", frame.size(), packed,
              back ? "unpacks to the frame" : "DOES NOT UNPACK TO THE FRAME", zsize);
  return back && same > static_cast<int32_t>(peer.size()) * 9 / 10;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QX_DRIVER", "headless", 1);
  qx_driver_start(-1, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_screen_install();
  qx_screen_setmode(kW, kH, 16, -1, "");
  qx_tfield* options = qx_field_new();
  qx_field_insertkey(options, "render_facebuffer", "40000", "");
  qx_sys_setfield(options);
  qx_morvatin_installeng3d(0);
  texture = maketexture();
  frame = renderframe();
  if (!outputsagree()) {
    std::printf("the outputs differ\n");
    return 1;
  }
  struct entry {
    const char* name;
    void (*fn)(benchmark::State&);
  };
  const entry entries[] = {{"editor/thumbnail", BM_thumbnail_editor},
                           {"pixman/thumbnail", BM_thumbnail_pixman},
                           {"editor/frame_method1", BM_frame_editor},
                           {"zlib/frame_level1", BM_frame_zlib}};
  for (const entry& e : entries) benchmark::RegisterBenchmark(e.name, e.fn)->Unit(benchmark::kMicrosecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  auto ratio = [&](const char* mine, const char* peer) {
    const double a = rep.time[mine], b = rep.time[peer];
    std::printf("%-22s %10.1f us, %-20s %10.1f us: %.2f (goal: at most 1.5)\n", mine, a, peer, b, b > 0 ? a / b : 0.0);
  };
  std::printf("\nmedian time per %s as a ratio of the peer's\n", "thumbnail or frame");
  ratio("editor/thumbnail", "pixman/thumbnail");
  ratio("editor/frame_method1", "zlib/frame_level1");
  std::printf("packed sizes: method 1 %.0f bytes, zlib level 1 %.0f bytes\n", rep.counter("editor/frame_method1", "bytes"),
              rep.counter("zlib/frame_level1", "bytes"));
  qx_bitmap_free(texture);
  qx_eng3d_uninstall();
  qx_sys_setfield(nullptr);
  qx_field_free(options);
  return 0;
}

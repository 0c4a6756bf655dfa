// The level editor's view: the ground grid and axes of one 1024 x 768 frame
// in the single-pane view mode (2 x 65,536 + 256 segments) against cairo
// drawing the same projected segments, one colour each, into an RGB565
// surface with antialiasing off, clipped to the pane as the editor clips
// (the projection is done once, outside the timing). Then the four-pane
// frame of a populated level, against its goal of 16 ms on one core.
//
// Before timing, the two pictures are compared colour by colour. The editor
// steps its lines one pixel along their longer axis; cairo fills the pixels
// a one-pixel-wide stroke covers, which on a slanted line is now and then
// two side by side, so the counts of a colour differ by up to a fifth on
// slanted lines without any line missing. The check is therefore that
// nearly every pixel of each colour in either picture has one of that
// colour within a pixel in the other.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_morvatin.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_sys.h"

namespace {

constexpr int32_t kW = 1024, kH = 768;

struct segment {
  float x1, y1, x2, y2;
  double r, g, b;
};

qx_tfield* options = nullptr;
qx_tbase* level = nullptr;

void option(const char* name, const char* value) { qx_field_setnamedkeyvalue(options, name, value); }

// The editor camera of the single pane: above the plane, looking down and ahead.
void camera() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->camerapos[0] = 300.0f, s->camerapos[1] = -1500.0f, s->camerapos[2] = 3000.0f;
  s->cameraang[0] = -700, s->cameraang[1] = 300, s->cameraang[2] = 0;
}

// The grid's segments as the view draws them, projected with its camera
// into the pane; those with an end behind the camera are left out.
std::vector<segment> projected() {
  const qx_tbaseedstate* s = qx_baseed_getstate();
  qx_eng3d_setclipping(s->viewleft, kW, s->viewtop, kH, 32767);
  qx_scn3d_cameramatrix(s->cameraang[0], s->cameraang[1], s->cameraang[2], s->cameramatrix);
  std::vector<segment> out;
  auto add = [&](float x1, float y1, float z1, float x2, float y2, float z2, int r, int g, int b) {
    float a[3] = {x1, y1, z1}, c[3] = {x2, y2, z2};
    qx_eng3d_convert3dtoscreen2d(s->camerapos[0], s->camerapos[1], s->camerapos[2], s->cameramatrix, &a[0], &a[1], &a[2]);
    qx_eng3d_convert3dtoscreen2d(s->camerapos[0], s->camerapos[1], s->camerapos[2], s->cameramatrix, &c[0], &c[1], &c[2]);
    if (a[2] < 1.0f || c[2] < 1.0f) return;
    out.push_back({a[0] + s->viewleft, a[1] + s->viewtop, c[0] + s->viewleft, c[1] + s->viewtop, r / 255.0, g / 255.0,
                   b / 255.0});
  };
  for (int32_t i = -128; i < 128; ++i) {
    const float v = 256.0f * i;
    add(0, v, 0, 0, v + 256, 0, i % 5 == 0 ? 128 : 64, 64, 64);
  }
  for (int32_t i = -128; i < 128; ++i)
    for (int32_t j = -128; j < 128; ++j) {
      const float x = 256.0f * i, z = 256.0f * j;
      add(x, 0, z, x + 256, 0, z, 64, j % 5 == 0 ? 128 : 64, 64);
      add(x, 0, z, x, 0, z + 256, i % 5 == 0 ? 128 : 64, 64, 64);
    }
  for (int32_t axis = 0; axis < 3; ++axis) add(0, 0, 0, axis == 0 ? 256 : 0, axis == 1 ? 256 : 0, axis == 2 ? 256 : 0, 0, 64, 255);
  return out;
}

void BM_editor_grid(benchmark::State& state) {
  option("morvatin_viewmode", "1");
  camera();
  for (auto _ : state) {
    qx_baseed_display(nullptr);
    benchmark::ClobberMemory();
  }
}

// A cairo surface of the screen's size, lines one pixel wide without
// antialiasing, drawing clipped to the editor's pane.
struct cairopane {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kW, kH);
  cairo_t* cr = cairo_create(surface);
  cairopane() {
    const qx_tbaseedstate* s = qx_baseed_getstate();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, s->viewleft, s->viewtop, kW - s->viewleft, kH - s->viewtop);
    cairo_clip(cr);
  }
  ~cairopane() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void draw(const std::vector<segment>& segments) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    for (const segment& g : segments) {
      cairo_set_source_rgb(cr, g.r, g.g, g.b);
      cairo_move_to(cr, g.x1, g.y1);
      cairo_line_to(cr, g.x2, g.y2);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
  }
  uint16_t at(int32_t x, int32_t y) const {
    return reinterpret_cast<const uint16_t*>(cairo_image_surface_get_data(surface) +
                                             y * cairo_image_surface_get_stride(surface))[x];
  }
};

void BM_cairo_grid(benchmark::State& state) {
  camera();
  static const std::vector<segment> segments = projected();
  cairopane pane;
  for (auto _ : state) {
    pane.draw(segments);
    benchmark::ClobberMemory();
  }
  state.counters["segments"] = static_cast<double>(segments.size());
}

// The four panes of a level with actors, lights, paths and event boxes, every
// overlay on.
void BM_editor_fourpanes(benchmark::State& state) {
  option("morvatin_viewmode", "0");
  camera();
  qx_baseed_updatecamera(level);
  for (auto _ : state) {
    qx_baseed_display(level);
    benchmark::ClobberMemory();
  }
}

void populate(qx_tbase* l) {
  qx_base_insertmodel(l, "crate");
  for (int32_t i = 0; i < 40; ++i) qx_base_insertactor(l, "actor", 0, 100.0f * (i % 8), 0, 100.0f * (i / 8), 0, 0, 0);
  for (int32_t i = 0; i < 8; ++i) qx_base_insertlight(l, "light");
  for (int32_t i = 0; i < 8; ++i) {
    qx_teventbox* box = qx_eventbox_new();
    qx_eventbox_setfirstpos(box, 200.0f * i, -50, 400);
    qx_eventbox_setpos(box, 200.0f * i, -50, 400);
    qx_eventbox_setcollisionid(box, i & 1);
    qx_base_inserteventbox(l, box);
  }
}

// The editor's grid pixels and cairo's, in the pane: for each grid colour,
// the pixels of either picture that have a pixel of that colour within one
// pixel in the other, as a share of that picture's pixels of the colour.
bool outputsagree() {
  camera();
  option("morvatin_viewmode", "1");
  qx_baseed_display(nullptr);
  const uint16_t* engine = static_cast<const uint16_t*>(qx_screen_getbuffer());
  cairopane pane;
  pane.draw(projected());
  const qx_tbaseedstate* s = qx_baseed_getstate();
  auto near = [&](auto picture, int32_t x, int32_t y, uint16_t colour) {
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t nx = x + dx, ny = y + dy;
        if (nx >= s->viewleft && nx < kW && ny >= s->viewtop && ny < kH && picture(nx, ny) == colour) return true;
      }
    return false;
  };
  auto editor = [&](int32_t x, int32_t y) { return engine[y * kW + x]; };
  auto cairo = [&](int32_t x, int32_t y) { return pane.at(x, y); };
  bool same = true;
  for (uint16_t colour : {uint16_t{0x4208}, uint16_t{0x8208}, uint16_t{0x4408}}) {
    long a = 0, b = 0, amatched = 0, bmatched = 0;
    for (int32_t y = s->viewtop; y < kH; ++y)
      for (int32_t x = s->viewleft; x < kW; ++x) {
        if (editor(x, y) == colour) ++a, amatched += near(cairo, x, y, colour);
        if (cairo(x, y) == colour) ++b, bmatched += near(editor, x, y, colour);
      }
    const double ashare = a ? 100.0 * amatched / a : 0, bshare = b ? 100.0 * bmatched / b : 0;
    std::printf("colour %04x: %ld pixels drawn by the editor (%.1f %% with cairo's within a pixel), %ld by cairo "
                "(%.1f %% with the editor's)\n", colour, a, ashare, b, bshare);
    same &= a > 0 && b > 0 && ashare >= 99.0 && bshare >= 99.0;
  }
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QX_DRIVER", "headless", 1);
  qx_driver_start(-1, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_screen_install();
  qx_screen_setmode(kW, kH, 16, -1, "");
  options = qx_field_new();
  for (const char* key : {"baseeditor_displaygrid", "baseeditor_displaypath", "baseeditor_displaypathfind",
                          "baseeditor_displayeventbox", "baseeditor_displaylight", "baseeditor_displaycollision",
                          "baseeditor_edgedface"})
    qx_field_insertkey(options, key, "1", "");
  qx_field_insertkey(options, "baseeditor_animateactor", "0", "");
  qx_field_insertkey(options, "morvatin_viewmode", "1", "");
  qx_field_insertkey(options, "render_farclipping", "32767", "");
  qx_field_insertkey(options, "render_facebuffer", "40000", "");
  qx_sys_setfield(options);
  qx_baseed_install();
  qx_morvatin_installeng3d(0);
  level = qx_baseed_newbase(nullptr);
  populate(level);
  if (!outputsagree()) {
    std::printf("the editor's grid differs from cairo's\n");
    return 1;
  }
  qx_baseed_installdisplay(level);
  struct entry {
    const char* name;
    void (*fn)(benchmark::State&);
  };
  const entry entries[] = {{"editor/grid", BM_editor_grid}, {"cairo/grid", BM_cairo_grid},
                           {"editor/fourpanes_level", BM_editor_fourpanes}};
  for (const entry& e : entries) benchmark::RegisterBenchmark(e.name, e.fn)->Unit(benchmark::kMillisecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  const double peer = rep.time["cairo/grid"], grid = rep.time["editor/grid"], panes = rep.time["editor/fourpanes_level"];
  std::printf("\nthe view's grid and axes, 1024 x 768, median time as a ratio of cairo's (goal: at most 1.0)\n");
  if (peer > 0) std::printf("%-24s %10.2f ms %8.2f\n", "editor/grid", grid, grid / peer);
  std::printf("%-24s %10.2f ms\n", "cairo/grid", peer);
  std::printf("four panes of a populated level: %.2f ms (goal: under 16 ms)\n", panes);
  qx_baseed_uninstalldisplay(level);
  qx_baseed_closebase(level);
  qx_eng3d_uninstall();
  qx_baseed_uninstall();
  return 0;
}

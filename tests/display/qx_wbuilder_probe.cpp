// The world builder probe, for qx_wbuilder_window.py: the editor window
// opened at 1024 x 768 on a fixture level with an empty world and a 10 x 10
// grid (floors and ceilings shown, the level editor's camera inside it).
// Frames take 20 ms whatever the clock says. When the window is closed the
// probe prints the selected cell and every block that is no longer as the
// fixture made it ("block x y floor ceiling flags").
//
// "qx_wbuilder_probe place" (headless) prints the screen places the walk
// clicks ("gadget <name> x y": the gadgets' centres, the block view's
// corner and the close box) once the window is up, and ends there.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_probe_toolkit.h"
#include "qx_wbuilder.h"
#include "qx_wbuilderwindow.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr int32_t kSide = 10;
constexpr int32_t kFixtureflags = QX_WBUILDERBLOCK_SHOWFLOOR | QX_WBUILDERBLOCK_SHOWCEIL;

// At the first poll with the window up: where the walk clicks.
void place(void*) {
  qx_twbwindow* w = qx_wbuilder_getwindow()->window;
  if (!w) return;
  for (const char* name : {"Floor", "Update view"})
    std::printf("gadget %s %d %d\n", name,
                qx_winbox_windowgetrealposxressource(w, name) + qx_winbox_windowgetsizexressource(w, name) / 2,
                qx_winbox_windowgetrealposyressource(w, name) + qx_winbox_windowgetsizeyressource(w, name) / 2);
  std::printf("gadget Blockeditor %d %d\n", qx_winbox_windowgetrealposxressource(w, "Blockeditor"),
              qx_winbox_windowgetrealposyressource(w, "Blockeditor"));
  std::printf("gadget Close %d %d\n", qx_winbox_windowgetposx(w) + qx_winbox_windowgetframesizex(w) - 2,
              qx_winbox_windowgetposy(w) + 2);
  std::fflush(stdout);
  std::_Exit(0);
}

void fixturegrid() {
  qx_twbuilder* s = qx_wbuilder_getstate();
  s->flags = QX_WBUILDER_EDITION | 0x10;  // floor mode
  s->nbblockx = s->nbblocky = kSide;
  s->blocksize = 256;
  s->block = static_cast<qx_twbuilderblock*>(
      qx_mem_clearalloc(sizeof(qx_twbuilderblock) * kSide * kSide, "qx_wbuilder_probe", __LINE__));
  s->instance = qx_xarray_newarray(sizeof(qx_twbuilderinstance), "qx_wbuilder_probe", __LINE__);
  for (int32_t i = 0; i < kSide * kSide; ++i) {
    qx_twbuilderblock& b = s->block[i];
    b.flags = kFixtureflags;
    b.ceilheight = 16;
    for (qx_twbuildersurface* f : {&b.ceil, &b.ceilwall, &b.floor, &b.floorwall}) {
      f->nbchannel = 1;
      for (uint32_t& c : f->color) c = 0xFFFFFFFFu;
    }
    for (int32_t& m : b.modelindex) m = -1;
  }
}

void printgrid() {
  const qx_twbuilder* s = qx_wbuilder_getstate();
  std::printf("cursor %d %d\n", s->cursorx, s->cursory);
  for (int32_t y = 0; y < s->nbblocky; ++y)
    for (int32_t x = 0; x < s->nbblockx; ++x) {
      const qx_twbuilderblock* b = qx_wbuilder_getblock(x, y);
      if (b->floorheight != 0 || b->ceilheight != 16 || b->flags != kFixtureflags)
        std::printf("block %d %d %d %d %d\n", x, y, b->floorheight, b->ceilheight, b->flags);
    }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  qx_probe_start();
  qx_sys_forcetimer(20.0f);
  qx_mouse_resetclipping();
  qx_kes_install();
  const int32_t installed = qx_probe_toolkit();
  qx_tfield* settings = qx_probe_renderoptions();
  qx_sys_setfield(settings);
  qx_baseed_install();
  qx_wbuilder_install();
  qx_tbase* level = qx_base_new();
  level->world = qx_world3d_createemptyworld3d();
  qx_world3d_setuserptr(level->world, level);
  fixturegrid();
  qx_tbaseedstate* e = qx_baseed_getstate();
  e->camerapos[0] = 1152, e->camerapos[1] = -256, e->camerapos[2] = 2000;
  e->cameraang[0] = e->cameraang[1] = e->cameraang[2] = 0;
  if (mode == "place") qx_lowdriver_headless_setpollobserver(place, nullptr);

  qx_wbuilder_launch(level);
  printgrid();

  qx_wbuilder_free();
  qx_wbuilder_uninstall();
  qx_base_free(level);
  qx_baseed_uninstall();
  qx_sys_setfield(nullptr);
  qx_field_free(settings);
  qx_probe_stop();
  return installed == 0 ? 0 : 1;
}

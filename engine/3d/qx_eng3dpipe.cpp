// qx_eng3d: installing the pipeline. The clip box and projection of the
// whole screen, the depth buckets and the face and point pools, and where
// faces go: the software rasteriser's fillers and hooks, or the driver's 3D
// plug-in.
#include <algorithm>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_hold.h"
#include "qx_kesarg.h"
#include "qx_mem.h"
#include "qx_profile.h"
#include "qx_render.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_eng3d);

// Per shader number: 2 sorted into the buckets, 0 drawn at once (the opaque
// member of each family).
constexpr int32_t ksortflags[40] = {2, 2, 0, 2, 2, 2, 2, 0, 2, 2, 2, 2, 0, 2, 2, 2, 2, 0, 2, 0,
                                    2, 2, 2, 2, 0, 2, 0, 2, 2, 2, 2, 0, 2, 2, 2, 2, 0, 0, 0, 0};

// The kind under which fillers, int32_t (qx_teng3dface*, int32_t), sit in
// the script machine's function table.
constexpr int32_t kfillerkind = 0x3E;

// The table scripts read: the fillers as function ids.
void writescripttable() {
  qx_teng3d& s = qx_eng3d_state;
  if (!s.scriptshadertable) return;
  auto* ids = static_cast<qx_addr32*>(qx_from32(s.scriptshadertable));
  for (int32_t i = 0; i < QX_ENG3D_SHADERCOUNT; ++i)
    ids[i] = qx_kes_getfunctionid(reinterpret_cast<qx_tkesbinding>(s.shadertable[i]), kfillerkind);
}

void fillsoftware(uint32_t flags) {
  qx_render_fillshadertable(flags, qx_eng3d_state.shadertable);
  writescripttable();
}

void softwarehooks(qx_teng3dhooks* h) {
  h->start = qx_render_starthook;
  h->draw = qx_render_drawface;
  h->stop = qx_render_stophook;
  h->shader = qx_render_setshader;
  h->begin = qx_render_begin3d;
  h->vertex = qx_render_vertex3d;
  h->end = qx_render_end3d;
  h->flush = qx_render_flush;
  h->clearscreen = qx_render_clearscreen;
}

// The driver answers each operation through the plug-in's callback when it
// supplies one, else through the back end's empty form.
void pluginhooks(qx_teng3dhooks* h) {
  h->start = [] { qx_driver_render3dstart(); };
  h->draw = [](qx_teng3dface* face, int32_t channel) { return qx_driver_render3ddraw(face, channel); };
  h->stop = [] { qx_driver_render3dstop(); };
  h->shader = [](qx_tmaterial3d* material, int32_t alpha, int32_t shader, int32_t twosided) {
    qx_driver_render3dshader(material, alpha, shader, twosided);
  };
  h->begin = [](int32_t count) { qx_driver_render3dbegin(count); };
  h->vertex = [](float x, float y, float z, float r, float g, float b, float u, float v) {
    qx_driver_render3dvertex(x, y, z, r, g, b, u, v);
  };
  h->end = [] { qx_driver_render3dend(); };
  h->flush = [] { qx_driver_render3dflush(); };
  h->clearscreen = [] { qx_driver_render3dclearscreen(); };
}

void* clearblock(uint64_t bytes) { return qx_mem_clearalloc(static_cast<uint32_t>(bytes), kSource, __LINE__); }
void freeblock(void* block) {
  if (block) qx_mem_dealloc(block, kSource, __LINE__);
}

}  // namespace

int32_t qx_eng3d_getsortflag(int32_t shader) {
  return shader >= 0 && shader < 40 ? ksortflags[shader] : 0;
}

void qx_eng3d_install(int32_t flagword, int32_t nbfaces) {
  qx_teng3d& s = qx_eng3d_state;
  if (s.installed) qx_eng3d_uninstall();
  uint32_t flags = static_cast<uint32_t>(flagword);
  s.backbuffer = static_cast<uint16_t*>(qx_screen_getbuffer());
  s.installed = 1;
  qx_profile_setoverlay(qx_eng3d_print);
  flags |= 0x1;
  const int32_t width = qx_screen_getsizex(), height = qx_screen_getsizey();
  s.screenx = width, s.screeny = height, s.screenlost = 0;
  s.clipxmin = 0, s.fclipxmin = 0.0f;
  s.clipxmax = width - 1, s.fclipxmax1 = static_cast<float>(width);
  s.clipymin = 0, s.fclipymin = 0.0f;
  s.clipymax = height - 1, s.fclipymax1 = static_cast<float>(height);
  s.farz = 32767, s.ffarz = 32767.0f;
  s.linebytes = width * 2, s.linepixels = width;
  s.centrex = static_cast<float>(width >> 1), s.centrey = static_cast<float>(height >> 1);
  s.fov = 2048;
  s.factor = 2.0f * qx_eng3d_getftan(1024) / static_cast<float>(s.clipymax + 1 - s.clipymin);
  const int32_t hardware = qx_driver_get3dhardware();
  if (!hardware) flags &= ~0x40u;
  // Only a plug-in projects points itself: kept without one, the bit would
  // send camera-space points to the software fillers.
  if (!(flags & 0x40)) flags &= ~0x80u;
  s.buckets = static_cast<qx_teng3dface**>(clearblock(sizeof(qx_teng3dface*) * QX_ENG3D_NBBUCKET));
  s.bucketmin = 0x3FFFFFFF, s.bucketmax = -0x40000000;
  s.framedepth = 0, s.queued = 0;
  qx_hold_closeframe();
  s.passlist[0] = s.passlist[1] = s.passlist[2] = nullptr;
  s.flags = flags;
  qx_render_allocbuffers();
  flags &= ~0x300u;
  if (!(flags & 0x40)) {
    s.scanlinerows = std::max(s.clipxmax - s.clipxmin, s.clipymax - s.clipymin) + 1;
    const uint64_t bytes = static_cast<uint64_t>(s.scanlinerows) * QX_ENG3D_SCANLINESTRIDE * sizeof(float);
    s.scanlines = static_cast<float*>(clearblock(bytes));
  }
  if (flags & 0x6) flags |= 0x8;
  s.scriptshadertable = qx_to32(clearblock(sizeof(qx_addr32) * QX_ENG3D_SHADERCOUNT));
  if (flags & 0x40) {
    if (hardware & 0x2) flags |= 0x80;
    else if (hardware & 0x4) flags |= 0x100;
    if ((hardware & 0x10) && qx_field_getnamedkeyint(qx_sys_getfield(), "render_hardwarestaticgeom", -1) != 0)
      flags |= 0x200;
    s.flags = flags;
    fillsoftware(0x2);
    pluginhooks(&s.hooks);
  } else {
    s.flags = flags;
    fillsoftware(flags);
    softwarehooks(&s.hooks);
  }
  nbfaces = std::clamp(nbfaces, QX_ENG3D_MINFACES, QX_ENG3D_MAXFACES);
  s.pointpool = qx_memarray_new(sizeof(qx_teng3dpoint), 3 * nbfaces);
  s.facepool = qx_memarray_new(sizeof(qx_teng3dface), nbfaces);
  s.pointoverflow = s.faceoverflow = 0;
  if (hardware && (flags & 0x40)) qx_driver_render3dinstall();
}

void qx_eng3d_uninstall() {
  qx_teng3d& s = qx_eng3d_state;
  if (!s.installed) return;
  if ((s.flags & 0x40) && qx_driver_get3dhardware()) qx_driver_render3duninstall();
  freeblock(s.buckets);
  s.buckets = nullptr;
  qx_render_freebuffers();
  freeblock(s.scanlines);
  s.scanlines = nullptr, s.scanlinerows = 0;
  freeblock(qx_from32(s.scriptshadertable));
  s.scriptshadertable = 0;
  qx_memarray_free(s.pointpool);
  qx_memarray_free(s.facepool);
  s.pointpool = s.facepool = nullptr;
  s.pointoverflow = s.faceoverflow = 0;
  // Nothing of the frame outlives the pools it points into.
  s.passlist[0] = s.passlist[1] = s.passlist[2] = nullptr;
  s.framedepth = 0, s.queued = 0;
  qx_hold_closeframe();
  s.bucketmin = 0x3FFFFFFF, s.bucketmax = -0x40000000;
  s.backbuffer = nullptr;
  s.installed = 0;
  s.flags = 0;
}

void qx_eng3d_switchtowireframe() {
  const qx_teng3d& s = qx_eng3d_state;
  if (s.installed && !(s.flags & 0x42)) fillsoftware(0x2);
}

void qx_eng3d_switchtozbuffer() {
  const qx_teng3d& s = qx_eng3d_state;
  if (s.installed && !(s.flags & 0x42)) fillsoftware(s.flags);
}

int32_t qx_eng3d_getflag() { return static_cast<int32_t>(qx_eng3d_state.flags); }

qx_trenderfiller* qx_eng3d_getrenderfunction() { return qx_eng3d_state.shadertable; }

int32_t qx_eng3d_isdrawable() {
  qx_teng3d& s = qx_eng3d_state;
  if (!s.installed || s.screenlost) return 0;
  if (qx_screen_getbuffer() != s.backbuffer || qx_screen_getsizex() != s.screenx ||
      qx_screen_getsizey() != s.screeny) {
    // The back buffer, the depth buffer and the scanline table were taken
    // and sized at install; a new mode freed or outgrew them.
    s.screenlost = 1;
    qx_winbox_printcolorconsol("Error detected, eng3d screen mode changed, 3D frame not drawn!", QX_WINBOX_ERRORCOLOUR);
    return 0;
  }
  return s.backbuffer != nullptr;
}

// qx_particle: the emission parameters, the launch, the frame's step and
// the script bindings.
#include "qx_particle.h"

#include "qx_baserecord.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_modelrecord.h"
#include "qx_skin.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// Given with __LINE__ to the container's insert and delete calls, so both carry the place they
// were called from.
constexpr char kSource[] = QX_SOURCE(qx_particle);
constexpr int32_t kmessagecolour = 0x8000;

// The block a launch copies from. Colour and scale steps are kept, not the
// end values: they are spread over the life count set before them.
struct emission {
  int32_t flags;
  int32_t lifecount;
  float maxspeed;
  // Kept as a bare address from the setter to the launch, which checks it against the level's
  // models before any particle gets it.
  qx_tmodel* model;
  int32_t material, render;
  float u, v, uvsize, size;
  float x, y, z;
  int32_t sector;
  float ax, ay, az;
  float ex, ey, ez;              // emitter half extents
  float dx, dy, dz;              // direction, normalised
  float rotx, roty, rotz;
  int32_t globalcolor[3];
  // Each fade is a factor that runs from 0 to 1 with its growth per millisecond; a factor of 1
  // with step 0 means no fade.
  float fadea, fadeastep;
  float fadeb, fadebstep;
  float color[4];
  float colorstep[4];
  float scale, scalestep;
  float launchspeed, gravity, ground;
};

// Steps per millisecond over the life count; 0 for an endless particle,
// whose colour and scale then stay at their start values.
float step(float start, float end, int32_t lifecount) {
  // From 255 to 0 over 2000 ms gives -0.1275 per millisecond, so a 16 ms frame takes off 2.04.
  return lifecount != 0 ? (end - start) / static_cast<float>(lifecount) : 0.0f;
}

// The defaults: camera-facing squares with random directions and angles,
// living 2000 ms, their alpha fading from 255 to 0.
emission defaults() {
  // The braces zero whatever is not set below: no model, position and direction 0, no rotation, no
  // launch speed, ground at 0.
  emission e{};
  // The camera flags replace the random x and y angles at the first display, so only the random z
  // angle lasts.
  e.flags = QX_PARTICLE_RANDOMANG | QX_PARTICLE_RANDOMDIR | QX_PARTICLE_CAMERAX | QX_PARTICLE_CAMERAY;
  // Must stay ahead of the colour loop, which divides by it.
  e.lifecount = 2000;
  e.maxspeed = 0.01f;
  e.render = 25;
  e.uvsize = 255.0f;
  e.size = 100.0f;
  e.sector = -1;
  e.ex = e.ey = e.ez = 50.0f;
  e.globalcolor[0] = e.globalcolor[1] = e.globalcolor[2] = 255;
  e.fadea = e.fadeb = 1.0f;
  const float start[4] = {255.0f, 255.0f, 255.0f, 255.0f}, end[4] = {0.0f, 255.0f, 255.0f, 255.0f};
  for (int k = 0; k < 4; ++k) {
    e.color[k] = start[k];
    e.colorstep[k] = step(start[k], end[k], e.lifecount);
  }
  // Full scale: with size 100 the square's edge is 100 units.
  e.scale = 255.0f;
  e.gravity = 0.0001f;
  return e;
}

struct state {
  // The initialiser fills the block when the state is first built, so a launch works before any
  // setter has been called.
  emission param = defaults();
  qx_tmatrix* matrix = nullptr;  // the squares' rotation, made by install
};

state& module() {
  static state s;
  return s;
}

// A random offset of -0x10000..0xFFFF in 65536ths, for one axis of the
// emitter box.
float spread(float half) {
  // The mask keeps 17 bits, 0..0x1FFFF, and the subtraction centres them on 0. A half extent of 50
  // gives offsets from -50 to just under 50.
  const int32_t r = static_cast<int32_t>(qx_sys_getrandom() & 0x1FFFF) - 0x10000;
  return static_cast<float>(r) * half / 65536.0f;
}

// -256..255, the random part of a direction or a jitter.
float signed9() { return static_cast<float>(static_cast<int32_t>(qx_sys_getrandom() & 0x1FF) - 256); }

// A model of the level's own array (the level's index lookup answers 0 for
// any other model).
bool ownmodel(const qx_tbase* base, const qx_tmodel* model) {
  // Compares addresses only and never reads through model, so a pointer to a model already freed
  // can be tested too.
  for (int32_t i = 0; i < base->modelcount; ++i)
    if (&base->models[i] == model) return true;
  return false;
}

float clamp255(float v) { return v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v; }

// One angle's step: the camera's angle when it follows the camera, else
// turned by its speed and kept to 0..8191. A sum of exactly 2^21 is kept as
// it is (the engine always did so).
float turn(float angle, int32_t t, float speed, bool follow, int32_t camera) {
  // The camera's angle is passed on as it is, without the mask, and the particle's own angle and
  // speed play no part.
  if (follow) return static_cast<float>(camera);
  const float sum = angle + static_cast<float>(t) * speed;
  // 2^21 is 256 whole turns of 8192, so the kept value stands for the same direction as the 0 the
  // mask would give.
  if (sum == 2097152.0f) return sum;
  // The mask wraps both ways: 8198 becomes 6 and -3 becomes 8189. The result is a whole number, so
  // no fraction of a unit is carried to the next frame.
  return static_cast<float>(qx_ftoi(sum) & 8191);
}

// A fade-in: grows by its step until it reaches 1.0, then stays there.
void fade(float& value, float& rate, float ft) {
  if (value < 1.0f) {
    value += ft * rate;
  } else {
    // Reached on the first call that finds the value at 1.0 or more, so it also takes off what the
    // last step added beyond 1.0. A particle without a fade comes here from its first frame.
    value = 1.0f;
    rate = 0.0f;
  }
}

// Draws the particle as a square facing its angles.
void drawsquare(const qx_tbase* base, qx_tmatrix* camera, qx_tparticle& p) {
  qx_tmatrix local{};
  // The shared matrix exists only between install and uninstall; outside that time the one on the
  // stack does the work.
  qx_tmatrix* m = module().matrix ? module().matrix : &local;
  // Half the edge: 510 is 2 times 255, so size 100 at scale 255 gives 50, and at scale 51 gives
  // 10.
  const float s = p.size * p.scale / 510.0f;
  qx_eng3d_angletomatrixzxy(m, qx_ftoi(p.ax), qx_ftoi(p.ay), qx_ftoi(p.az));
  // The corners run round the square from (-s, -s), and us and vs below follow the same order;
  // change one and the others must follow, or the texture is twisted.
  const float cx[4] = {-s, s, s, -s};
  const float cy[4] = {-s, -s, s, s};
  const float w = p.uvsize;
  const float us[4] = {p.u, p.u + w, p.u + w, p.u};
  const float vs[4] = {p.v, p.v, p.v + w, p.v + w};
  // The face is collected by the engine across calls, so the order is fixed: reset, four corners,
  // then the draw.
  qx_eng3d_resetrenderface();
  for (int k = 0; k < 4; ++k) {
    float ox = 0.0f, oy = 0.0f, oz = 0.0f;
    // The corner is turned about the square's centre first; the particle's position is added only
    // at the insert.
    qx_eng3d_transform3d(m, cx[k], cy[k], 0.0f, &ox, &oy, &oz);
    const float u[4] = {us[k], 0.0f, 0.0f, 0.0f};
    const float v[4] = {vs[k], 0.0f, 0.0f, 0.0f};
    // Only c1..c3 go to the corners, dimmed by fade B. c0 is the alpha and is handed over once for
    // the whole face below.
    qx_eng3d_insertrenderface3d(p.x + ox, p.y + oy, p.z + oz, p.color[1] * p.fadeb, p.color[2] * p.fadeb,
                                p.color[3] * p.fadeb, u, v);
  }
  const int32_t alpha = qx_ftoi(p.fadea * p.color[0]);
  qx_eng3d_renderface3d(1, base->camerax, base->cameray, base->cameraz, camera, &p.material, &alpha,
                        &p.globalcolor[0], &p.globalcolor[1], &p.globalcolor[2], &p.render, 0);
}

// Draws a model particle as its model's skin, when its sector was drawn.
void drawmodel(qx_tbase* base, qx_tparticle& p) {
  qx_tmodel* model = p.model;
  // A particle whose model fails this test is not drawn, but display still moves and ages it.
  if (!model || model->customskin || !model->skin) return;
  // Only model particles are tested by sector; drawsquare never looks at it.
  if (!qx_world3d_issectorrendered(base->world, p.sector)) return;
  // Only position and angles come from the particle: its size, scale, colours and fades have no
  // effect on a model.
  qx_skin_process(model->skin, base->world, 0, p.x, p.y, p.z, qx_ftoi(p.ax), qx_ftoi(p.ay), qx_ftoi(p.az),
                  nullptr, 0, nullptr, 0, 0, 1.0f, 2);
}

// Writes three values to the outputs given (a getter's by-reference
// results).
template <class T>
void put3(T* a, T* b, T* c, T x, T y, T z) {
  if (a) *a = x;
  if (b) *b = y;
  if (c) *c = z;
}

}  // namespace

// ---- Emission parameters ----

void qx_particle_setdefaultparam() { module().param = defaults(); }

// Steps already worked out by setcolor and setscale are not redone here. With an alpha set from
// 255 to 0 over 2000 ms, a later change to 4000 ms leaves the particle at alpha 0 for its second
// half.
void qx_particle_setflag(int32_t flags, int32_t lifecount, float maxspeed) {
  emission& e = module().param;
  e.flags = flags;
  e.lifecount = lifecount < 0 ? 0 : lifecount;
  e.maxspeed = maxspeed;
}

void qx_particle_setinstance(qx_tmodel* model, int32_t material, int32_t render, float u, float v, float uvsize,
                             float size) {
  emission& e = module().param;
  e.model = model;
  e.material = material;
  e.render = render;
  e.u = u;
  e.v = v;
  e.uvsize = uvsize;
  e.size = size;
}

// The centre of the emitter box; launch adds a random offset on each axis.
void qx_particle_setpos(float x, float y, float z, int32_t sector) {
  emission& e = module().param;
  e.x = x;
  e.y = y;
  e.z = z;
  e.sector = sector;
}

// Used by a launch only without QX_PARTICLE_RANDOMANG.
void qx_particle_setang(float ax, float ay, float az) {
  emission& e = module().param;
  e.ax = ax;
  e.ay = ay;
  e.az = az;
}

// An extent of 0 starts every particle exactly at the set position on that axis.
void qx_particle_setemitersize(float x, float y, float z) {
  emission& e = module().param;
  e.ex = x;
  e.ey = y;
  e.ez = z;
}

// Works on its own copies of the arguments. The length given is lost: speed comes from maxspeed
// alone.
void qx_particle_setvector(float x, float y, float z) {
  qx_eng3d_normalizevector(&x, &y, &z);
  emission& e = module().param;
  e.dx = x;
  e.dy = y;
  e.dz = z;
}

// Used by a launch only without QX_PARTICLE_RANDOMROT.
void qx_particle_setrotation(float x, float y, float z) {
  emission& e = module().param;
  e.rotx = x;
  e.roty = y;
  e.rotz = z;
}

void qx_particle_setglobalcolor(int32_t red, int32_t green, int32_t blue) {
  emission& e = module().param;
  e.globalcolor[0] = red;
  e.globalcolor[1] = green;
  e.globalcolor[2] = blue;
}

// A time of 500 starts the factor at 0 with a step of 0.002, so it is full after 500 ms.
void qx_particle_setstartcolor(int32_t a, int32_t b) {
  emission& e = module().param;
  e.fadea = a != 0 ? 0.0f : 1.0f;
  e.fadeastep = a != 0 ? 1.0f / static_cast<float>(a) : 0.0f;
  e.fadeb = b != 0 ? 0.0f : 1.0f;
  e.fadebstep = b != 0 ? 1.0f / static_cast<float>(b) : 0.0f;
}

void qx_particle_setcolor(float s0, float s1, float s2, float s3, float e0, float e1, float e2, float e3) {
  emission& e = module().param;
  const float start[4] = {s0, s1, s2, s3};
  const float end[4] = {e0, e1, e2, e3};
  for (int k = 0; k < 4; ++k) {
    e.color[k] = start[k];
    e.colorstep[k] = step(start[k], end[k], e.lifecount);
  }
}

// The step uses the life count in force at this call. Nothing is clamped here; display keeps the
// running value within 0..255.
void qx_particle_setscale(float start, float end) {
  emission& e = module().param;
  e.scale = start;
  e.scalestep = step(start, end, e.lifecount);
}

// With QX_PARTICLE_GRAVITY, each particle draws a launch speed between 0 and the one given and a
// gravity between one and two times the one given.
void qx_particle_setgravity(float launchspeed, float gravity, float ground) {
  emission& e = module().param;
  e.launchspeed = launchspeed;
  e.gravity = gravity;
  e.ground = ground;
}

// ---- Module ----

void qx_particle_install() {
  // A second install keeps the matrix already made, so none is lost.
  if (!module().matrix) module().matrix = qx_eng3d_newmatrix();
}

void qx_particle_uninstall() {
  qx_eng3d_freematrix(module().matrix);
  // Sends drawsquare back to its own local matrix and lets a later install make a new one.
  module().matrix = nullptr;
}

// ---- Particles of a level ----

int32_t qx_particle_launch(qx_tbase* base, int32_t count) {
  // Every path returns 0, so the result does not tell a refused or partial launch from a full one.
  if (!base || !base->particles || count <= 0) return 0;
  // More particles than the memory of the engine could ever hold are
  // refused at once; a launch that memory cannot finish stops at the
  // particle that found none (one console line) with the others launched.
  const uint64_t cells = static_cast<uint64_t>(qx_xarray_getnbcell(base->particles)) + static_cast<uint64_t>(count);
  // Both counts were widened to 64 bits before the sum, so a huge count cannot wrap round and pass
  // this test.
  if (cells * sizeof(qx_tparticle) > qx_32space()) {
    qx_winbox_printcolorconsol("qx_particle_launch() error: more particles than memory can hold!", kmessagecolour);
    return 0;
  }
  // Lives until the function returns, so it covers every insert of the loop.
  qx_tmemsoftscope soft;
  const emission& e = module().param;
  // A model particle needs a model of this level: anything else (a model
  // of another level, a stale address) is drawn as a square.
  qx_tmodel* model = e.model && ownmodel(base, e.model) ? e.model : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    auto* p = static_cast<qx_tparticle*>(qx_xarray_insertcellend(base->particles, kSource, __LINE__));
    if (!p) return 0;
    p->flags = e.flags;
    p->lifecount = e.lifecount;
    p->sector = e.sector;
    p->model = model;
    p->material = e.material;
    p->render = e.render;
    p->u = e.u;
    p->v = e.v;
    p->uvsize = e.uvsize;
    p->size = e.size;
    p->x = e.x + spread(e.ex);
    p->y = e.y + spread(e.ey);
    p->z = e.z + spread(e.ez);
    if (e.flags & QX_PARTICLE_RANDOMDIR) {
      // The random part runs from about -1 to 1 and the half keeps the sum near unit size: a
      // direction of 1 gives about 0 to 1, a direction of 0 about -0.5 to 0.5.
      p->vx = (signed9() / 255.0f + e.dx) * 0.5f;
      p->vy = (signed9() / 255.0f + e.dy) * 0.5f;
      p->vz = (signed9() / 255.0f + e.dz) * 0.5f;
      // The height then comes from the launch speed and gravity alone. A set direction, in the
      // other branch, keeps its vy, which display adds as a steady drift.
      if (e.flags & QX_PARTICLE_GRAVITY) p->vy = 0.0f;
    } else {
      p->vx = e.dx;
      p->vy = e.dy;
      p->vz = e.dz;
    }
    p->vx *= e.maxspeed;
    p->vy *= e.maxspeed;
    p->vz *= e.maxspeed;
    if (e.flags & QX_PARTICLE_GRAVITY) {
      // Taken after the emitter offset, so each particle's flight starts from its own height.
      p->starty = p->y;
      p->gravitytime = 0;
      // One random factor serves both values, so a faster launch also gets a stronger gravity. A
      // factor of 0.5 with speed 0.2 and gravity 0.0001 gives 0.1 and 0.00015.
      const float f = static_cast<float>(qx_sys_getrandom() & 0xFFFF) / 65535.0f;
      p->launchspeed = f * e.launchspeed;
      p->gravity = (f + 1.0f) * e.gravity;
    }
    if (e.flags & QX_PARTICLE_RANDOMANG) {
      p->ax = static_cast<float>(qx_sys_getrandom() & 0x1FFF);
      p->ay = static_cast<float>(qx_sys_getrandom() & 0x1FFF);
      p->az = static_cast<float>(qx_sys_getrandom() & 0x1FFF);
    } else {
      p->ax = e.ax;
      p->ay = e.ay;
      p->az = e.az;
    }
    if (e.flags & QX_PARTICLE_RANDOMROT) {
      // Whole speeds from -4 to 3 units per millisecond, 0 included; at 3 a full turn takes about
      // 2.7 seconds.
      p->rotx = static_cast<float>(static_cast<int32_t>(qx_sys_getrandom() & 7) - 4);
      p->roty = static_cast<float>(static_cast<int32_t>(qx_sys_getrandom() & 7) - 4);
      p->rotz = static_cast<float>(static_cast<int32_t>(qx_sys_getrandom() & 7) - 4);
    } else {
      p->rotx = e.rotx;
      p->roty = e.roty;
      p->rotz = e.rotz;
    }
    p->fadea = e.fadea;
    p->fadeastep = e.fadeastep;
    p->fadeb = e.fadeb;
    p->fadebstep = e.fadebstep;
    for (int k = 0; k < 3; ++k) p->globalcolor[k] = e.globalcolor[k];
    for (int k = 0; k < 4; ++k) {
      p->color[k] = e.color[k];
      p->colorstep[k] = e.colorstep[k];
    }
    p->scale = e.flags & QX_PARTICLE_RANDOMSCALE
                   ? static_cast<float>(qx_sys_getrandom() & 0xFF) * e.scale / 255.0f
                   : e.scale;
    // Still the step of the full start scale. From 200 to 0 over 2000 ms it is -0.1, so a particle
    // that drew a scale near 100 shrinks to nothing after about 1000 ms.
    p->scalestep = e.scalestep;
    p->age = 0;
    p->ground = e.ground;
    p->maxspeed = e.maxspeed;
  }
  return 0;
}

// The pointer must not be used after this call, since the cell may be gone.
void qx_particle_delete(qx_tbase* base, qx_tparticle* particle) {
  if (!base || !particle) return;
  qx_xarray_deletecurrentcell(base->particles, particle, kSource, __LINE__);
}

void qx_particle_display(qx_tbase* base) {
  if (!base || !base->particles) return;
  // Read once, so all particles of the frame move and age by the same time.
  const int32_t t = qx_driver_gettimer();
  const float ft = static_cast<float>(t);
  qx_tmatrix* camera = qx_world3d_getmatrix(base->world);
  void* cell = qx_xarray_getptrcell(base->particles);
  while (cell) {
    // The next cell is fetched first: this one may be freed.
    void* next = qx_xarray_getnextcell(base->particles, cell);
    qx_tparticle& p = *static_cast<qx_tparticle*>(cell);
    cell = next;
    p.x += ft * p.vx;
    p.z += ft * p.vz;
    // The ballistic height is worked out afresh from starty and does not build on the old y. The
    // drift uses the age before this frame is added, so it is 0 on the first frame.
    if (p.flags & QX_PARTICLE_GRAVITY)
      p.y = qx_eng3d_getgravity(p.starty, p.launchspeed, &p.gravitytime, p.gravity, t) +
            static_cast<float>(p.age) * p.vy;
    else
      p.y += ft * p.vy;
    if (p.flags & QX_PARTICLE_JITTER) {
      // signed9 reaches 256, so the shake on an axis is at most about a tenth of the way covered
      // at maxspeed: 0.016 for a 16 ms frame at 0.01.
      const float j = ft * p.maxspeed / 2550.0f;
      p.x += signed9() * j;
      p.y += signed9() * j;
      p.z += signed9() * j;
    }
    p.ax = turn(p.ax, t, p.rotx, p.flags & QX_PARTICLE_CAMERAX, base->cameraax);
    p.ay = turn(p.ay, t, p.roty, p.flags & QX_PARTICLE_CAMERAY, base->cameraay);
    p.az = turn(p.az, t, p.rotz, p.flags & QX_PARTICLE_CAMERAZ, base->cameraaz);
    for (int k = 0; k < 4; ++k) p.color[k] = clamp255(p.color[k] + ft * p.colorstep[k]);
    fade(p.fadeb, p.fadebstep, ft);
    fade(p.fadea, p.fadeastep, ft);
    p.scale = clamp255(p.scale + ft * p.scalestep);
    // +y points down: below the ground is a y greater than its height.
    if ((p.flags & QX_PARTICLE_BOUNCE) && p.y > p.ground) {
      // starty must move with y, since the next ballistic height is counted from it; clearing the
      // time below starts a new flight.
      p.y = p.starty = p.ground;
      p.gravitytime = 0;
      // Each bounce keeps five sixths of the speed, 0.12 becoming 0.1, and the sign is dropped
      // first.
      p.launchspeed = (p.launchspeed < 0.0f ? -p.launchspeed : p.launchspeed) / 1.2f;
      p.vx /= 1.2f;
      p.vz /= 1.2f;
    }
    p.age += t;
    // The test is strict: with a life of 2000 and frames of 16 ms, the particle is still drawn at
    // age 2000 and freed on the next frame.
    if (p.lifecount != 0 && p.age > p.lifecount) {
      qx_particle_delete(base, &p);
      // Skips the drawing, because p refers to the cell just deleted.
      continue;
    }
    if (p.model) drawmodel(base, p);
    else drawsquare(base, camera, p);
  }
}

qx_txarray* qx_particle_getxarray(qx_tbase* base) { return base ? base->particles : nullptr; }

qx_tparticle* qx_particle_find(const void* address) {
  qx_tbase* base = qx_base_getcurrent();
  if (!base || !qx_xarray_ispoolcell(base->particles, address)) return nullptr;
  return static_cast<qx_tparticle*>(const_cast<void*>(address));
}

// ---- One particle ----

int32_t qx_particle_getflag(qx_tparticle* p) { return p ? p->flags : 0; }
qx_tmodel* qx_particle_getmodel(qx_tparticle* p) { return p ? p->model : nullptr; }
int32_t qx_particle_getmaterial(qx_tparticle* p) { return p ? p->material : 0; }
int32_t qx_particle_getrender(qx_tparticle* p) { return p ? p->render : 0; }

void qx_particle_getcoordmap(qx_tparticle* p, float* u, float* v, float* uvsize) {
  if (p) put3(u, v, uvsize, p->u, p->v, p->uvsize);
}

void qx_particle_getpos(qx_tparticle* p, float* x, float* y, float* z) {
  if (p) put3(x, y, z, p->x, p->y, p->z);
}

void qx_particle_getang(qx_tparticle* p, float* ax, float* ay, float* az) {
  if (p) put3(ax, ay, az, p->ax, p->ay, p->az);
}

void qx_particle_getglobalcolor(qx_tparticle* p, int32_t* red, int32_t* green, int32_t* blue) {
  if (p) put3(red, green, blue, p->globalcolor[0], p->globalcolor[1], p->globalcolor[2]);
}

// The parameter step hides the function of that name in here.
void qx_particle_getscale(qx_tparticle* p, float* scale, float* unused, float* step) {
  if (p) put3(scale, unused, step, p->scale, 0.0f, p->scalestep);
}

void qx_particle_getvector(qx_tparticle* p, float* x, float* y, float* z) {
  if (p) put3(x, y, z, p->vx, p->vy, p->vz);
}

void qx_particle_getrotation(qx_tparticle* p, float* x, float* y, float* z, float* a, float* b, float* c) {
  if (!p) return;
  put3(x, y, z, p->rotx, p->roty, p->rotz);
  put3(a, b, c, 0.0f, 0.0f, 0.0f);
}

void qx_particle_getcolor(qx_tparticle* p, float* c0, float* c1, float* c2, float* c3, float* s0, float* s1,
                          float* s2, float* s3) {
  if (!p) return;
  float* out[8] = {c0, c1, c2, c3, s0, s1, s2, s3};
  // c0 is returned without fade A, while drawsquare multiplies the two for the alpha it draws.
  const float value[8] = {p->color[0],
                          p->fadeb * p->color[1],
                          p->fadeb * p->color[2],
                          p->fadeb * p->color[3],
                          p->fadea * p->colorstep[0],
                          p->colorstep[1],
                          p->colorstep[2],
                          p->colorstep[3]};
  for (int k = 0; k < 8; ++k)
    if (out[k]) *out[k] = value[k];
}

float qx_particle_getground(qx_tparticle* p) { return p ? p->ground : 0.0f; }
int32_t qx_particle_getlifecount(qx_tparticle* p) { return p ? p->lifecount : 0; }
float qx_particle_getmaxspeed(qx_tparticle* p) { return p ? p->maxspeed : 0.0f; }
float qx_particle_getstarty(qx_tparticle* p) { return p ? p->starty : 0.0f; }

// Written out one by one because put3 takes a single type and the time is an integer. The launch
// speed is the particle's own, already reduced by its bounces.
void qx_particle_getgravity(qx_tparticle* p, float* launchspeed, float* gravity, int32_t* time) {
  if (!p) return;
  if (launchspeed) *launchspeed = p->launchspeed;
  if (gravity) *gravity = p->gravity;
  if (time) *time = p->gravitytime;
}

int32_t qx_particle_getcount(qx_tparticle* p) { return p ? p->age : 0; }
int32_t qx_particle_getuserpointer(qx_tparticle* p) { return p ? p->userpointer : 0; }

// For a particle with QX_PARTICLE_GRAVITY the y set here lasts only until the next display, which
// works it out again from starty.
void qx_particle_changepos(qx_tparticle* p, float x, float y, float z) {
  if (!p) return;
  p->x = x;
  p->y = y;
  p->z = z;
}

// The next display replaces an angle that follows the camera and wraps the others: 9000 with no
// rotation becomes 808.
void qx_particle_changeang(qx_tparticle* p, float ax, float ay, float az) {
  if (!p) return;
  p->ax = ax;
  p->ay = ay;
  p->az = az;
}

// Stored unclamped; the next display adds the scale step and clamps it before drawing.
void qx_particle_changescale(qx_tparticle* p, float scale) {
  if (p) p->scale = scale;
}

void qx_particle_setuserpointer(qx_tparticle* p, int32_t value) {
  if (p) p->userpointer = value;
}

// ---- Script operations ----

int32_t qx_particle_ginstall(qx_tkesclass* c) {
  // The functions bound come from the list in the header, so that list is the place to add one.
  QX_KES_BIND(c, QX_PARTICLE_GFUNCS);
  return 0;
}

// qx_groundgenerator: the terrain generation.
//
// Heights grow toward negative y. A height pixel is 256 units wide, a tile of
// 16 x 16 pixels one textured object. The tile materials come first (ground,
// then ceiling, each only when its picture exists), the detail textures
// after them, so that every face points at a slot of its own kind.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_groundgenerator.h"
#include "qx_importer3d.h"
#include "qx_obj3d.h"
#include "qx_obj3drec.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr int32_t kgouraudmap = 19;       // tile channel
constexpr int32_t kgouraudmaptrans = 20;  // detail channel

using sphere = qx_tgroundsphere;

// The pass-2 grids' cells over the largest reach.
constexpr float kmargin = 1.1f;
using instance = qx_tgroundinstance;

// Candidates by cell of a cubic grid whose cells are at least the largest
// reach: every pair within reach lies in neighbouring cells. A cell size
// that is not a usable number puts everything in one cell.
struct grid {
  // Edge length of a cell, with the callers' margin already included. It must not be below the
  // largest distance the caller accepts, or pairs that belong together would fall outside the 27
  // cells searched.
  float cell;
  std::unordered_map<uint64_t, std::vector<int32_t>> cells;

  explicit grid(float reach) : cell(reach) {}

  int64_t coordinate(float v) const {
    // With a zero, tiny, huge or NaN cell size every coordinate becomes 0, so the search degrades
    // to comparing all pairs instead of dividing by a useless number.
    if (!(cell >= 1.0f && cell < 1e30f) || !std::isfinite(v)) return 0;
    const double c = std::floor(static_cast<double>(v) / cell);
    // The quotient is clamped while it is still a double, because converting a value outside the
    // range of int64_t is undefined.
    return c < -1e9 ? -1000000000 : c > 1e9 ? 1000000000 : static_cast<int64_t>(c);
  }
  static uint64_t key(int64_t x, int64_t y, int64_t z) {
    // Each coordinate keeps its low 21 bits, so -1 becomes 0x1FFFFF and cells 2097152 apart share
    // a key. Such a collision merely adds far candidates, which the callers' distance tests
    // reject; no near one is lost.
    return (static_cast<uint64_t>(x) & 0x1FFFFF) << 42 | (static_cast<uint64_t>(y) & 0x1FFFFF) << 21 |
           (static_cast<uint64_t>(z) & 0x1FFFFF);
  }
  void insert(float x, float y, float z, int32_t index) {
    cells[key(coordinate(x), coordinate(y), coordinate(z))].push_back(index);
  }
  // The indices above after in the 27 cells around the point, ascending.
  void later(float x, float y, float z, int32_t after, std::vector<int32_t>* out) const {
    // The caller's vector is emptied and refilled, so one buffer serves a whole pass without a new
    // allocation for each point.
    out->clear();
    const int64_t cx = coordinate(x), cy = coordinate(y), cz = coordinate(z);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const auto it = cells.find(key(cx + dx, cy + dy, cz + dz));
          if (it == cells.end()) continue;
          for (int32_t j : it->second)
            if (j > after) out->push_back(j);
        }
    // The cells deliver their indices in hash grid order. Sorting restores list order, on which
    // the thinning results depend: an earlier candidate can end the walk or remove a later one.
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
  }
};

// Stable removal in place: kept never runs ahead of i, so no entry is overwritten before it is
// read. With gone = {0, 1, 0} entry 2 moves to slot 1 and the result is 2; the caller has to cut
// off the stale tail.
template <class T>
int32_t compact(T* list, int32_t count, const std::vector<uint8_t>& gone) {
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i)
    if (!gone[i]) list[kept++] = list[i];
  return kept;
}

// The sum r + g + b of a pixel, coordinates clamped into the picture.
int32_t brightness(qx_tbitmap* b, int32_t x, int32_t y) {
  int32_t a = 0, r = 0, g = 0, bl = 0;
  qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
  return r + g + bl;
}

// Working state of one generation run. The pointers are borrowed from generatescn3d, which owns
// the scene and the window. The passes depend on their order: materials before the faces that
// index them, geometry before the occluder and instance passes that test against it.
struct terrain {
  qx_tgroundgenerator* s;
  qx_tscn3d* scene;
  qx_twbwindow* window;
  // Size in tiles: w across, h down, n = w * h. Progress values are divided by n or h, so the
  // caller starts the geometry, light, occluder and instance passes only when n is above 0.
  int32_t w, h, n;
  int32_t groundbase, ceilingbase, detailbase;  // material slots of the three kinds

  void progress(const char* text, int64_t value) {
    if (window) qx_winbox_progress(window, text, 2, static_cast<int32_t>(value));
  }

  // Ground and ceiling heights at a pixel corner; where the ground rises
  // above the ceiling both meet halfway (toward zero).
  void heights(int32_t x, int32_t y, int32_t* ground, int32_t* ceiling) const {
    *ground = -4 * brightness(s->height, x, y);
    *ceiling = 0;
    // Without a ceiling picture the ceiling stays 0 and must not be compared with the ground,
    // since that 0 is no real height.
    if (!s->heightceiling) return;
    *ceiling = 4 * brightness(s->heightceiling, x, y) - 4000;
    // Smaller y is higher, so ground < ceiling means the two have crossed. Ground brightness 700
    // gives -2800 and ceiling brightness 400 gives -2400; both become -2600, and the surfaces meet
    // without passing through each other.
    if (*ground < *ceiling) *ground = *ceiling = (*ceiling + *ground) / 2;
  }

  // Where the ground reaches the ceiling at the corner.
  bool closed(int32_t x, int32_t y) const {
    // The same comparison as in heights, but equality counts as closed too. It needs a ceiling
    // picture, so callers check for one first.
    return 4 * brightness(s->height, x, y) >= 4000 - 4 * brightness(s->heightceiling, x, y);
  }

  // Cuts the picture into w x h squares of 512 pixels and adds one material for each, row by row.
  // That order is what lets face find a tile's material as base + ty * w + tx. A picture 32 times
  // the height picture's size fits exactly, as 16 height pixels make 512.
  void tiles(qx_tbitmap* picture, const char* text, int32_t rowbase) {
    for (int32_t ty = 0; ty < h; ++ty)
      for (int32_t tx = 0; tx < w; ++tx) {
        progress(text, static_cast<int64_t>(ty * w + tx) * 256 / n);
        // Passing h as rowbase makes the ceiling names continue after the ground's. With w = h =
        // 4, ceiling tile (1, 2) gets number (2 + 4) * 4 + 1 = 25.
        const std::string name = "Groundgenerator_" + std::to_string((ty + rowbase) * w + tx);
        qx_towned<qx_tbitmap, qx_bitmap_free> tile(qx_bitmap_create(name.c_str(), 512, 512, 24));
        qx_bitmap_drawbitmapblock(tile.get(), 0, 0, tx * 512, ty * 512, 512, 512, picture, 0, 255, 255, 255, 255);
        // The scene takes the tile over here; until then the owner frees it if a step above
        // unwinds.
        qx_scn3d_insertmaterial3d(scene, tile.release());
      }
  }

  // One triangle of cell (x, y) of the tile: corners as offsets (0 or 1).
  void face(int32_t o, int32_t tx, int32_t ty, int32_t x, int32_t y, const int32_t (*corner)[2], bool ceiling,
            int32_t channels) {
    // The corners collect in the engine's current render face, which insertobj3dface then adds to
    // the object. Without the reset, corners of the previous triangle would still be in it.
    qx_eng3d_resetrenderface();
    const int32_t k = x - tx * 16, m = y - ty * 16;
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t cx = corner[c][0], cy = corner[c][1];
      int32_t ground = 0, roof = 0;
      heights(x + cx, y + cy, &ground, &roof);
      // Channel 0 spreads the tile texture over 16 cells: k = 7 with cx = 1 gives 255 * 8 / 16 =
      // 127 in integer division, and k = 15 with cx = 1 gives 255. Channel 1 runs from 0 to 511 in
      // each cell, so a detail texture repeats per cell.
      const float u[4] = {static_cast<float>((255 * k + 255 * cx) / 16), cx ? 511.0f : 0.0f, 0, 0};
      const float v[4] = {static_cast<float>((255 * m + 255 * cy) / 16), cy ? 511.0f : 0.0f, 0, 0};
      qx_eng3d_insertrenderface3d(static_cast<float>((x + cx) * 256), static_cast<float>(ceiling ? roof : ground),
                                  static_cast<float>((y + cy) * 256), 0, 0, 0, u, v);
    }
    const int32_t tile = ty * w + tx;
    const int32_t material[4] = {
        ceiling ? (s->groundceiling ? ceilingbase + tile : (ty + h) * w + tx) : tile,
        channels > 1 ? detailbase + qx_sys_getsegmentrandom(0, s->nbtexture - 1) : 0, 0, 0};
    const int32_t alpha[4] = {255, 128, 0, 0}, full[4] = {255, 255, 0, 0};
    const int32_t shader[4] = {kgouraudmap, kgouraudmaptrans, 0, 0};
    qx_scn3d_insertobj3dface(scene, o, channels, material, alpha, full, full, full, shader, 1);
  }

  void geometry() {
    // The detail channel exists only with at least one detail texture; otherwise face would draw a
    // random index from the range 0 to -1.
    const int32_t channels = s->nbtexture > 0 ? 2 : 1;
    // Both triangles share the diagonal from (0, 0) to (1, 1).
    static const int32_t floora[3][2] = {{0, 0}, {1, 0}, {1, 1}}, floorb[3][2] = {{0, 0}, {1, 1}, {0, 1}};
    // The same triangles with their corners in reverse order, so the ceiling faces the opposite
    // way. Since the corners match, one closed test on the floor's corners decides for both
    // surfaces.
    static const int32_t roofa[3][2] = {{1, 1}, {1, 0}, {0, 0}}, roofb[3][2] = {{0, 1}, {1, 1}, {0, 0}};
    for (int32_t ty = 0; ty < h; ++ty) {
      progress("Generating geometry...", static_cast<int64_t>(ty) * 256 / h);
      for (int32_t tx = 0; tx < w; ++tx) {
        // The count before the insertion is the index of the new object, as objects are appended.
        const int32_t o = qx_scn3d_getnbobj3d(scene);
        qx_scn3d_insertobj3d(scene, ("Groundgenerator_" + std::to_string(ty * w + tx)).c_str(), 0, 0, 0);
        qx_tobj3d* object = qx_scn3d_getindexedobj3d(scene, o);
        object->flags |= QX_OBJ3D_SMOOTHLIGHT;
        qx_obj3d_setcollisionid(object, 1);
        for (int32_t m = 0; m < 16; ++m)
          for (int32_t k = 0; k < 16; ++k) {
            // A cell also reads the corners at x + 1 and y + 1. In the last row or column of the
            // picture these lie one pixel outside, where brightness clamps them, so the outermost
            // cells repeat the edge height.
            const int32_t x = tx * 16 + k, y = ty * 16 + m;
            for (int32_t t = 0; t < 2; ++t) {
              const int32_t (*corner)[2] = t ? floorb : floora;
              // A triangle is dropped, floor and ceiling alike, only when all three corners are
              // closed. One with a single open corner stays and narrows to the meeting height,
              // which seals the edge of the opening.
              if (s->heightceiling && closed(x + corner[0][0], y + corner[0][1]) &&
                  closed(x + corner[1][0], y + corner[1][1]) && closed(x + corner[2][0], y + corner[2][1]))
                continue;
              face(o, tx, ty, x, y, corner, false, channels);
              if (s->heightceiling) face(o, tx, ty, x, y, t ? roofb : roofa, true, channels);
            }
          }
      }
    }
  }

  // The sphere is appended to the scene, so the last object is the one to hide.
  void hiddensphere(const std::string& name, float x, float y, float z, float r) {
    qx_scn3d_createsphere(scene, name.c_str(), x, y, z, r, 4, 0, 2, 0, 255, 255, 255);
    qx_obj3d_hide(qx_scn3d_getindexedobj3d(scene, qx_scn3d_getnbobj3d(scene) - 1));
  }

  void lights() {
    qx_winbox_printconsol("Generating lights...");
    int32_t count = 0;
    // Both loops include the far edge, so lights stand on tile corners, not tile centres: (w + 1)
    // * (h + 1) places, 4096 units apart, which is 16 pixels of 256 units. A 2 x 2 terrain gets 9
    // spheres, or 36 with a ceiling, where each place holds four.
    for (int32_t ty = 0; ty <= h; ++ty)
      for (int32_t tx = 0; tx <= w; ++tx) {
        progress("Generating lights...", static_cast<int64_t>(ty * w + tx) * 256 / n);
        if (!s->heightceiling) {
          hiddensphere("light_groundgenerator_" + std::to_string(count++), tx * 4096.0f, -6120.0f, ty * 4096.0f,
                       6120.0f);
          continue;
        }
        for (int32_t sz = 0; sz < 2; ++sz)
          for (int32_t sx = 0; sx < 2; ++sx)
            hiddensphere("light_groundgenerator_" + std::to_string(count++), tx * 4096.0f + sx * 2048.0f, -2000.0f,
                         ty * 4096.0f + sz * 2048.0f, 3000.0f);
      }
  }

  // Free: the sphere test finds nothing to push the sphere out of. Its
  // first contact answers; the face that touched last, likely to touch the
  // next probe of the same place too, is tried first.
  qx_tscn3dtouch touch{-1, -1, 0, {}};
  bool free(float x, float y, float z, float r) { return !qx_scn3d_touchsphere3dsrc(scene, 0, x, y, z, r, &touch); }

  static void insertrandom(std::vector<sphere>* list, const sphere& c) {
    // The upper bound is the list's size, which means insertion at the end. Mixing the order
    // matters later: of two equally large occluders the thinning removes the later one, so the
    // scan order does not decide which survive.
    const int32_t at = qx_sys_getsegmentrandom(0, static_cast<int32_t>(list->size()));
    list->insert(list->begin() + at, c);
  }

  // The first free sphere of the largest radius, then the first free small
  // one climbing from the surface; added at random places of the list.
  void probe(std::vector<sphere>* list, float x, float y0, float z, float ysmall, float direction) {
    // At most 257 tests, from the largest radius down, and the first fit wins. This search and the
    // one below are independent, so a place can add two spheres, one or none.
    for (int32_t r = 3060; r >= 500; r -= 10)
      if (free(x, y0, z, static_cast<float>(r))) {
        insertrandom(list, {x, y0, z, static_cast<float>(r)});
        break;
      }
    for (int32_t k = 0; k <= 3990; k += 10) {
      const float y = ysmall + direction * k;
      if (free(x, y, z, 500.0f)) {
        insertrandom(list, {x, y, z, 500.0f});
        break;
      }
    }
  }

  void occluders() {
    qx_winbox_printconsol("Generating occluders...");
    std::vector<sphere> list;
    const int32_t rows = s->height->sizey, columns = s->height->sizex;
    for (int32_t r = 0; r < rows; ++r) {
      progress("Generating occluders pass 1/3...", static_cast<int64_t>(r) * 256 / (16 * h));
      for (int32_t q = 0; q < columns; ++q) {
        const float x = q * 256.0f, z = r * 256.0f;
        int32_t ground = 0, roof = 0;
        heights(q, r, &ground, &roof);
        // Positive y points down, so the small sphere starts inside the ground. With brightness
        // 600 the surface is at -2400, the centre at -1899 and the sphere's top at -2399, one unit
        // below the surface; further tries go deeper by 10.
        probe(&list, x, 0.0f, z, static_cast<float>(ground + 501), 1.0f);
        if (!s->heightceiling) continue;
        // Above the ceiling the meeting point rounds down.
        const int32_t g = -4 * brightness(s->height, q, r);
        int32_t c = 4 * brightness(s->heightceiling, q, r) - 4000;
        if (g < c) c = static_cast<int32_t>(std::floor((c + g) / 2.0));
        probe(&list, x, -4000.0f, z, static_cast<float>(c + 501 - 4000), -1.0f);
      }
    }
    progress("Generating occluders pass 2/3...", 0);
    // The thinning compacts the list and returns the number kept; the resize drops the leftovers
    // behind it.
    list.resize(qx_groundgenerator_thinoccluders(list.data(), static_cast<int32_t>(list.size())));
    progress("Generating occluders pass 3/3...", 0);
    // The spheres enter the scene after all probing is done, so no probe is blocked by an occluder
    // found earlier.
    for (size_t i = 0; i < list.size(); ++i)
      hiddensphere("occluder_" + std::to_string(i), list[i].x, list[i].y, list[i].z, list[i].r);
  }

  // The random range of a side of t tiles in 1/4096 units: t x 2^24, kept
  // within 32 bits for the wide pictures a file may hold (128 tiles and up).
  static int32_t span(int32_t tiles) {
    const int64_t units = static_cast<int64_t>(tiles) << 24;
    return units > INT32_MAX ? INT32_MAX : static_cast<int32_t>(units);
  }

  void instances() {
    qx_winbox_printconsol("Generating instances...");
    std::vector<instance> list;
    for (int32_t m = 0; m < s->nbmodel; ++m) {
      progress("Generating instance pass 1/3...", static_cast<int64_t>(m) * 256 / s->nbmodel);
      const qx_tgroundmodel& model = s->models[m];
      for (int32_t a = 0; a < model.nbinstance; ++a) {
        // Drawing whole numbers and dividing by 4096 gives positions finer than one unit. One tile
        // is 4096 units wide, hence the 2^24 steps per tile in span.
        const float x = static_cast<float>(qx_sys_getsegmentrandom(0, span(w))) / 4096.0f;
        const float z = static_cast<float>(qx_sys_getsegmentrandom(0, span(h))) / 4096.0f;
        // A thin cylinder is dropped from y = -5000 to y = 5000, which spans the whole range of
        // ground heights. ex, ey and ez go in as the far end and come back as the contact point; a
        // miss uses up the attempt.
        float ex = x, ey = 5000.0f, ez = z, nx = 0, ny = 0, nz = 0;
        int32_t object = -1, f = -1;
        if (!qx_scn3d_testcol3dcylindersrc(scene, 0, x, -5000.0f, z, 1.0f, &ex, &ey, &ez, &object, &f, &nx, &ny, &nz))
          continue;
        instance i{m, ex, ey, ez, 0, 0, 0};
        // Without this flag the instance stays upright and gets just the random heading below.
        // With it, two tilts are derived from the normal of the face that was hit.
        if (model.flag & QX_GROUNDMODEL_PERPENDICULAR) {
          i.ax = qx_eng3d_getargument(nz, ny) + 2048;
          i.az = qx_eng3d_getargument(ny, nx) + 4096;
        }
        i.ay = static_cast<int32_t>(qx_sys_getrandom() & 8191);
        list.push_back(i);
      }
    }
    progress("Generating instance pass 2/3...", 0);
    // The thinning takes radii by model number, so they are copied out of the model records.
    // Without models the list is empty too, and the thinning returns 0 before it touches the
    // array.
    std::vector<float> radius(s->nbmodel);
    for (int32_t m = 0; m < s->nbmodel; ++m) radius[m] = s->models[m].radius;
    list.resize(qx_groundgenerator_thininstances(list.data(), static_cast<int32_t>(list.size()), radius.data()));
    progress("Generating instance pass 3/3...", 0);
    // Placement waits until every attempt has been tested, so instances are dropped on the terrain
    // and not on models placed before them.
    for (const instance& i : list) place(i);
  }

  void place(const instance& i) {
    qx_tscn3d* model = s->models[i.model].scene;
    // A model without a scene still takes part in the thinning with its radius, but adds nothing
    // here.
    if (!model) return;
    // Names, points and colours are changed below, so each instance works on its own copy and the
    // model in the state stays untouched.
    qx_towned<qx_tscn3d, qx_scn3d_free> owned(qx_scn3d_copy(model));
    qx_tscn3d* copy = owned.get();
    if (!copy) return;
    qx_tmatrix m;
    qx_eng3d_angletomatrixyzx(&m, i.ax, i.ay, i.az);
    const auto turn = [&m](float* p) {
      // All three inputs are read first, because the results overwrite the same array.
      const float x = p[0], y = p[1], z = p[2];
      p[0] = m.m[0] * x + m.m[1] * y + m.m[2] * z;
      p[1] = m.m[3] * x + m.m[4] * y + m.m[5] * z;
      p[2] = m.m[6] * x + m.m[7] * y + m.m[8] * z;
    };
    // The object count grows with each merge that adds objects, which keeps the names of different
    // instances apart.
    const std::string suffix = "_groundgenerator_" + std::to_string(qx_scn3d_getnbobj3d(scene));
    for (int32_t k = 0; k < qx_scn3d_getnbobj3d(copy); ++k) {
      qx_tobj3d* o = qx_scn3d_getindexedobj3d(copy, k);
      qx_obj3d_setname(o, (std::string(o->name) + suffix).c_str());
      // The object's position turns about the model's origin and is then moved to the contact
      // point. Its points are relative to that position, so they are turned but not moved.
      float p[3] = {o->x, o->y, o->z};
      turn(p);
      qx_obj3d_setpos(o, p[0] + i.x, p[1] + i.y, p[2] + i.z);
      for (int32_t q = 0; q < o->pointcount; ++q) turn(&o->points[3 * q]);
      for (int32_t f = 0; f < o->facecount; ++f)
        for (int32_t c = 0; c < qx_obj3d_getnbpointface(o, f); ++c) {
          int32_t a = 0, r = 0, g = 0, b = 0;
          // The colour is read for its alpha alone, which is written back while red, green and
          // blue become 0.
          qx_obj3d_getpointfacecolor(o, f, c, &a, &r, &g, &b);
          qx_obj3d_setpointfacecolor(o, f, c, a, 0, 0, 0);
        }
    }
    qx_scn3d_mergescn3d(scene, copy);
  }
};

}  // namespace

int32_t qx_groundgenerator_thinoccluders(qx_tgroundsphere* list, int32_t count) {
  if (!list || count <= 0) return 0;
  // The fast square root never answers below the true root: cells of the
  // reach with a tenth to spare hold every pair it can accept.
  float largest = 0.0f;
  for (int32_t i = 0; i < count; ++i) largest = std::max(largest, list[i].r);
  // Two spheres of the largest radius R are accepted below 2 * (R + R) / 3 = 4R / 3, the longest
  // reach possible. R = 3060 gives 4080, and cells of about 4488 with the margin.
  grid g(kmargin * (4.0f * largest / 3.0f));
  for (int32_t i = 0; i < count; ++i) g.insert(list[i].x, list[i].y, list[i].z, i);
  std::vector<uint8_t> gone(count);
  std::vector<int32_t> near;
  for (int32_t i = 0; i < count; ++i) {
    // A sphere already removed must not remove others, or places it no longer covers would lose
    // their occluder.
    if (gone[i]) continue;
    const sphere& a = list[i];
    g.later(a.x, a.y, a.z, i, &near);
    for (int32_t j : near) {
      if (gone[j]) continue;
      const sphere& b = list[j];
      const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      // The negated comparison also keeps both spheres when the distance is not a number. Radii
      // 3060 and 500 collide below 2 * 3560 / 3, about 2373 units.
      if (!(qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz) < 2.0f * (a.r + b.r) / 3.0f)) continue;
      if (a.r < b.r) {
        // Sphere i ends its walk here, but the smaller ones it removed before stay removed.
        gone[i] = 1;
        break;
      }
      gone[j] = 1;
    }
  }
  return compact(list, count, gone);
}

int32_t qx_groundgenerator_thininstances(qx_tgroundinstance* list, int32_t count, const float* radius) {
  if (!list || !radius || count <= 0) return 0;
  float largest = 0.0f;
  for (int32_t i = 0; i < count; ++i) largest = std::max(largest, radius[list[i].model]);
  grid g(kmargin * (2.0f * largest));
  for (int32_t i = 0; i < count; ++i) g.insert(list[i].x, list[i].y, list[i].z, i);
  std::vector<uint8_t> gone(count);
  std::vector<int32_t> near;
  for (int32_t i = 0; i < count; ++i) {
    const instance& a = list[i];
    g.later(a.x, a.y, a.z, i, &near);
    for (int32_t j : near) {
      if (gone[j]) continue;
      const instance& b = list[j];
      const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      // Strictly nearer: radii 300 and 200 drop the earlier instance at distance 450 and keep both
      // at 500. Two models of radius 0 can share a spot.
      if (qx_driver_sqrt(dx * dx + dy * dy + dz * dz) < radius[a.model] + radius[b.model]) {
        // The earlier instance goes even if the later one is removed in its turn. In a chain where
        // A is near B and B near C, both A and B go, however far A is from C; the last instance of
        // the list stays.
        gone[i] = 1;
        break;
      }
    }
  }
  return compact(list, count, gone);
}

qx_tscn3d* qx_groundgenerator_generatescn3d() {
  qx_tgroundgenerator* s = qx_groundgenerator_getstate();
  if (!s->height) {
    qx_groundgenerator_free();
    return nullptr;
  }
  qx_winbox_printconsol("Ground generator starting...");
  // The scene and the progress window go when a shortage ends the run.
  qx_towned<qx_tscn3d, qx_scn3d_free> scene(qx_scn3d_new());
  if (!scene) return nullptr;
  qx_towned<qx_twbwindow, qx_winbox_uninstallprogress> window(qx_winbox_installprogress(-1, -1));
  // The division drops a remainder, and a side below 16 pixels gives no tiles at all. A 1024 x 512
  // picture gives w = 64, h = 32 and n = 2048.
  terrain t{s, scene.get(), window.get(), s->height->sizex / 16, s->height->sizey / 16, 0, 0, 0, 0};
  t.n = t.w * t.h;
  qx_scn3d_setname(t.scene, "Groundgenerator");
  qx_winbox_printconsol("Generating textures...");
  // Slots used by each kind of tile, 0 for a missing picture. With n = 2048 and both pictures,
  // ceiling tiles start at slot 2048 and detail textures at 4096; the insertions below must keep
  // this order.
  const int32_t g = s->ground ? t.n : 0, c = s->groundceiling ? t.n : 0;
  t.groundbase = 0;
  t.ceilingbase = g;
  t.detailbase = g + c;
  if (s->ground) t.tiles(s->ground, "Generating ground textures...", 0);
  if (s->groundceiling) t.tiles(s->groundceiling, "Generating ceiling textures...", t.h);
  for (int32_t i = 0; i < s->nbtexture; ++i) {
    t.progress("Generating detail textures...", static_cast<int64_t>(i) * 256 / s->nbtexture);
    // The scene gets a copy, as the state keeps its own textures for the next run.
    qx_scn3d_insertmaterial3d(t.scene, qx_bitmap_copy(s->textures[i]));
  }
  qx_winbox_printconsol("Generating ground...");
  if (t.n > 0) t.geometry();
  if (s->lights && t.n > 0) t.lights();
  qx_scn3d_check(t.scene);
  // The octree is built once geometry and lights are in, ahead of the occluder and instance passes
  // that query the scene.
  qx_scn3d_insertoctree(t.scene);
  if (s->occluders && t.n > 0) t.occluders();
  // Face flags are cleared before the instances are merged, so the faces of scattered models keep
  // theirs.
  for (int32_t o = 0; o < qx_scn3d_getnbobj3d(t.scene); ++o) {
    qx_tobj3d* object = qx_scn3d_getindexedobj3d(t.scene, o);
    for (int32_t f = 0; f < qx_obj3d_getnbface(object); ++f) qx_obj3d_setfaceflag(object, f, 0);
  }
  if (t.n > 0) t.instances();
  window.reset();
  qx_towned<qx_timporter3d, qx_importer3d_free> d(qx_importer3d_new());
  if (!d) return nullptr;
  qx_importer3d_scenesetname(d.get(), "Groundgenerator", "");
  qx_importer3d_scenemergescene(d.get(), scene.get());
  // The importer may have kept the merged scene itself. Ownership is given up only in that case;
  // otherwise the scene is freed on return, and neither way is it freed twice.
  if (qx_importer3d_holdsscene(scene.get())) scene.release();  // the importer's now
  qx_towned<qx_tscn3d, qx_scn3d_free> result(qx_importer3d_convert(d.get()));
  // The importer goes before the result is checked and handed to the caller, who owns it from then
  // on.
  d.reset();
  qx_scn3d_check(result.get());
  return result.release();
}

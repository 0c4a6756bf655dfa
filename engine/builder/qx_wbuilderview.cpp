// qx_wbuilder: the grid shown inside the level editor's 3D view.
//
// Block (x, y) has the corners K (x - 1/2, y - 1/2), L (x + 1/2, y - 1/2),
// M (x + 1/2, y + 1/2) and N (x - 1/2, y + 1/2) in blocks. A prim value
// 1..4 leaves out K, N, L or M; the other, triangular half takes the height
// of the neighbour across that corner: (x, y - 1), (x - 1, y), (x + 1, y),
// (x, y + 1). Faces are rebuilt every frame; nothing is kept between frames.
#include <algorithm>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_material3d.h"
#include "qx_model.h"
#include "qx_scn3d.h"
#include "qx_wbuilder.h"
#include "qx_wbuildershape.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr int32_t kflattrans = 3;
// This comes to (16 << 11) | (32 << 5) = 33792; the blue bits stay zero.
constexpr int32_t kgizmocolour = (128 >> 3) << 11 | (128 >> 2) << 5;  // RGB565 of (128, 128, 0)

qx_twbuilder& state = *qx_wbuilder_getstate();
qx_tmatrix view;  // filled from the level's camera at each drawing

// These values also index the uv tables in floor and ceiling, so renumbering the corners means
// reordering those tables as well.
enum corner { K, L, M, N };
// A prim's left-out corner, and the corner opposite it.
constexpr int32_t kleftout[5] = {-1, K, N, L, M};
// Leaving out the opposite corner gives the second triangle of the square. For prim 1 the block's
// own half is L, M, N and the other half is K, L, N, so both share the diagonal L-N.
constexpr int32_t kopposite[5] = {-1, M, L, N, K};
// The neighbour whose height a prim's other half takes.
constexpr int32_t kprimdx[5] = {0, 0, -1, 1, 0};
constexpr int32_t kprimdy[5] = {0, -1, 0, 0, 1};

// The four neighbours in drawing order: (x, y - 1), (x, y + 1), (x - 1, y),
// (x + 1, y); per edge the prim whose other half takes that neighbour's
// height (a diagonal wall) and the prim that leaves out the edge's other
// corner (no wall).
struct edge {
  int32_t dx, dy, diagonal, skip;
  int32_t straight[4][2];  // corner, 0 bottom / 1 top
  // This quad stands on the block's diagonal instead of its edge. Toward (x, y - 1), prim 1 leaves
  // out K, so the wall runs between N and L, where the two floor or ceiling halves meet at
  // different heights.
  int32_t slanted[4][2];
};
constexpr edge kedges[4] = {
    {0, -1, 1, 3, {{K, 0}, {L, 0}, {L, 1}, {K, 1}}, {{N, 0}, {L, 0}, {L, 1}, {N, 1}}},
    {0, 1, 4, 2, {{N, 1}, {M, 1}, {M, 0}, {N, 0}}, {{N, 1}, {L, 1}, {L, 0}, {N, 0}}},
    {-1, 0, 2, 1, {{K, 1}, {N, 1}, {N, 0}, {K, 0}}, {{K, 1}, {M, 1}, {M, 0}, {K, 0}}},
    {1, 0, 3, 4, {{M, 1}, {L, 1}, {L, 0}, {M, 0}}, {{M, 1}, {K, 1}, {K, 0}, {M, 0}}},
};
// u of the four corners of every wall.
constexpr float kwallu[4] = {0, 255, 255, 0};
constexpr float kwallufacing[4] = {255, 0, 0, 255};

// Stages faces and sends each one to a single destination: the out callback when it is set,
// otherwise render with the camera position and matrix. It holds no grid data, so a temporary one
// per call is enough.
struct drawer {
  float cx, cy, cz;
  qx_tmatrix* matrix;
  qx_twbuilderrender render;
  const qx_twbuildershape* out;  // where block faces go; null: render

  // Heights count eighths of a block and y grows downward, hence the subtraction. With blocksize
  // 64 and posy 0, height 8 lies at y = -64.
  float level(int32_t h) const { return state.posy - h * state.blocksize * 0.125f; }
  // Neighbouring blocks compute the same value for a shared edge. With blocksize 64 and posx 0,
  // corner L of block 2 and corner K of block 3 are both at 160.
  float cornerx(int32_t x, int32_t c) const {
    return state.posx + state.blocksize * (x + (c == L || c == M ? 0.5f : -0.5f));
  }
  float cornerz(int32_t y, int32_t c) const {
    return state.posz + state.blocksize * (y + (c == M || c == N ? 0.5f : -0.5f));
  }

  // Adds one corner to the face being staged. The buffer must have been reset before the first
  // corner, and surface or flat must follow the last.
  void stage(float x, float y, float z, float u, float v) const {
    const float us[4] = {u, u, u, u}, vs[4] = {v, v, v, v};
    const float shade = out ? out->shade : 255.0f;
    qx_eng3d_insertrenderface3d(x, y, z, shade, shade, shade, us, vs);
  }

  // Ends a staged face. Colours are unpacked with alpha in the top byte, then red, green and blue:
  // 0x80FF4000 gives 128, 255, 64, 0.
  void surface(const qx_twbuildersurface& s, int32_t twosided) const {
    // The return is required: the shape functions build a drawer whose render is null.
    if (out) {
      out->emit(out->user, s, twosided ? 1 : 0);
      return;
    }
    int32_t a[4], r[4], g[4], b[4];
    for (int32_t k = 0; k < 4; ++k) {
      a[k] = static_cast<int32_t>(s.color[k] >> 24);
      r[k] = static_cast<int32_t>(s.color[k] >> 16 & 255);
      g[k] = static_cast<int32_t>(s.color[k] >> 8 & 255);
      b[k] = static_cast<int32_t>(s.color[k] & 255);
    }
    render(s.nbchannel, cx, cy, cz, matrix, s.material, a, r, g, b, s.shader, twosided ? 1 : 0);
  }

  // Ends a staged face with one plain colour, material 0 and a single channel. It goes straight to
  // render and ignores out, so only a drawer with a render function may reach it; portal and
  // sectorbox are called from grid alone.
  void flat(int32_t alpha, int32_t red, int32_t green, int32_t blue) const {
    const int32_t zero[4] = {0, 0, 0, 0}, shader[4] = {kflattrans, 0, 0, 0};
    const int32_t a[4] = {alpha}, r[4] = {red}, g[4] = {green}, b[4] = {blue};
    render(1, cx, cy, cz, matrix, zero, a, r, g, b, shader, 0);
  }

  // A floor or ceiling face: the corners in the order given, without the
  // left-out one, at height h.
  void face(int32_t x, int32_t y, const int32_t* order, const float (*uv)[2], int32_t leftout, int32_t h,
            const qx_twbuildersurface& s, int32_t twosided) const {
    qx_eng3d_resetrenderface();
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t c = order[i];
      // Skipping one corner turns the quad into a triangle. A leftout of -1 matches no corner and
      // keeps all four.
      if (c == leftout) continue;
      // The uv is looked up by corner rather than by position in the order, so the two halves of a
      // prim block use matching pieces of the texture.
      stage(cornerx(x, c), level(h), cornerz(y, c), uv[c][0], uv[c][1]);
    }
    surface(s, twosided);
  }

  // The walls of a block toward its neighbours: bottom and top heights per
  // neighbour given by the caller, v from base at the top.
  template <class Levels>
  void walls(int32_t x, int32_t y, int32_t prim, int32_t base, const qx_twbuildersurface& s, int32_t twosided,
             Levels levels) const {
    // A prim outside 1..4 matches neither diagonal nor skip, so such a block gets ordinary
    // straight walls.
    for (const edge& e : kedges) {
      const qx_twbuilderblock* n = qx_wbuilder_getblock(x + e.dx, y + e.dy);
      // No wall is made toward the outside of the grid.
      if (!n) continue;
      int32_t bottom = 0, top = 0;
      levels(*n, &bottom, &top);
      // v in eighths, so that any block size (0 too) gives the same span.
      const int32_t span = 32 * (top - bottom);
      const int32_t (*corners)[2] = nullptr;
      const float* u = kwallu;
      if (prim == e.diagonal) {
        // Only equal heights drop a diagonal wall. A negative span is kept, because either half
        // may be the higher one: bottom 8 and top 4 give -128, and the swapped heights turn the
        // quad's winding to face the other way.
        if (span == 0) continue;
        corners = e.slanted;
      } else if (prim == e.skip || top <= bottom) {
        // Either the prim has removed one end of this edge, or there is no opening to close here.
        // For two neighbours with a step between them, only one side finds top above bottom, so a
        // straight wall is not drawn twice.
        continue;
      } else {
        corners = e.straight;
      }
      // Lists that begin with a top corner run the other way round, so u is mirrored for them. In
      // both tables the first and last entries are equal, as those two corners lie on the same
      // vertical edge.
      if (corners[0][1] == 1) u = kwallufacing;
      qx_eng3d_resetrenderface();
      for (int32_t i = 0; i < 4; ++i) {
        const int32_t c = corners[i][0], istop = corners[i][1];
        stage(cornerx(x, c), level(istop ? top : bottom), cornerz(y, c), u[i],
              static_cast<float>(istop ? base : base + span));
      }
      surface(s, twosided);
    }
  }

  // The neighbour giving a prim's other half its height; null outside the
  // grid, where that half is not drawn.
  static const qx_twbuilderblock* primneighbour(int32_t x, int32_t y, int32_t prim) {
    // The prim must be 1..4 here, as it indexes the offset tables directly; floor and ceiling
    // check it first.
    return qx_wbuilder_getblock(x + kprimdx[prim], y + kprimdy[prim]);
  }

  void floor(int32_t x, int32_t y, const qx_twbuilderblock& b) const {
    if (!(b.flags & 0x2)) return;
    static constexpr int32_t order[4] = {K, L, M, N};
    static constexpr float uv[4][2] = {{255, 0}, {0, 0}, {0, 255}, {255, 255}};
    const int32_t two = b.flags & 0x20, p = b.floorprim;
    const bool prim = p >= 1 && p <= 4;
    if ((b.flags & 0x1) && b.ceilheight != 0) face(x, y, order, uv, prim ? kleftout[p] : -1, b.floorheight, b.floor, two);
    // The neighbour's half does not depend on the condition above. A prim block with ceilheight 0
    // still draws this triangle, at the neighbour's floor height.
    if (prim)
      if (const qx_twbuilderblock* n = primneighbour(x, y, p)) face(x, y, order, uv, kopposite[p], n->floorheight, b.floor, two);
  }

  // A wall rises from the neighbour's floor to this floor, but no higher than the neighbour's
  // ceiling. With this floor at 12 and a neighbour of floor 0 and ceilheight 8, it spans 0 to 8; v
  // starts at 32 * (12 % 8) = 128 and ends at 384.
  void floorwalls(int32_t x, int32_t y, const qx_twbuilderblock& b) const {
    walls(x, y, b.floorprim, 32 * (b.floorheight % 8), b.floorwall, b.flags & 0x20,
          [&b](const qx_twbuilderblock& n, int32_t* bottom, int32_t* top) {
            *bottom = n.floorheight;
            *top = std::min(b.floorheight, n.floorheight + n.ceilheight);
          });
  }

  void ceiling(int32_t x, int32_t y, const qx_twbuilderblock& b) const {
    // The reverse of the floor's order, so that the face is wound to look down into the block.
    static constexpr int32_t order[4] = {N, M, L, K};
    static constexpr float uv[4][2] = {{255, 255}, {0, 255}, {0, 0}, {255, 0}};
    const int32_t two = b.flags & 0x10, p = b.ceilprim;
    const bool prim = p >= 1 && p <= 4;
    // ceilheight is measured from the block's floor, so the ceiling lies at the sum of both
    // heights.
    if (b.ceilheight != 0) face(x, y, order, uv, prim ? kleftout[p] : -1, b.floorheight + b.ceilheight, b.ceil, two);
    if (prim)
      if (const qx_twbuilderblock* n = primneighbour(x, y, p))
        face(x, y, order, uv, kopposite[p], n->floorheight + n->ceilheight, b.ceil, two);
    if (!(b.flags & 0x1000)) return;
    // These walls close the gap up to a higher neighbouring ceiling, starting no lower than the
    // neighbour's floor. A ceiling at 8 beside a neighbour of floor 2 and ceilheight 12 gives a
    // wall from 8 to 14, with v from 0 to 192.
    walls(x, y, p, 32 * ((b.floorheight + b.ceilheight) % 8), b.ceilwall, two,
          [&b](const qx_twbuilderblock& n, int32_t* bottom, int32_t* top) {
            *top = n.floorheight + n.ceilheight;
            *bottom = std::max(b.floorheight + b.ceilheight, n.floorheight);
          });
  }

  // Draws the portal as an upright rectangle on one edge of the block, from its floor to its
  // ceiling. The caller passes only portals 1..4: 1 and 2 lie on the low and high y edge, 3 and 4
  // on the low and high x edge.
  void portal(int32_t x, int32_t y, const qx_twbuilderblock& b) const {
    const int32_t q = b.portal;
    const float bs = state.blocksize, half = bs * 0.5f;
    const float f = level(b.floorheight), c = level(b.floorheight + b.ceilheight);
    float ax, az, ex, ez;
    if (q == 1 || q == 2) {
      az = ez = state.posz + bs * y + (q == 1 ? -half : half);
      ax = state.posx + bs * x - half;
      // portalsize counts the blocks beyond the first. With blocksize 64, posx 0, x 1 and
      // portalsize 2, the rectangle runs from 32 to 224, three blocks wide.
      ex = state.posx + bs * (x + b.portalsize) + half;
    } else {
      ax = ex = state.posx + bs * x + (q == 3 ? -half : half);
      az = state.posz + bs * y - half;
      ez = state.posz + bs * (y + b.portalsize) + half;
    }
    const float corners[4][3] = {{ax, f, az}, {ex, f, ez}, {ex, c, ez}, {ax, c, az}};
    // flat draws one-sided faces, so the rectangle is staged once in each winding to be seen from
    // both sides.
    for (int32_t winding = 0; winding < 2; ++winding) {
      qx_eng3d_resetrenderface();
      for (int32_t i = 0; i < 4; ++i) {
        const float* p = corners[winding ? 3 - i : i];
        stage(p[0], p[1], p[2], 0, 0);
      }
      flat(128, 128, 255, 128);
    }
  }

  // Draws the bounding box of a sector's built blocks, found by scanning the whole grid. A number
  // no built block carries draws nothing.
  void sectorbox(int32_t sector) const {
    bool any = false;
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0, yb = 0, yt = 0;
    const float half = state.blocksize * 0.5f;
    for (int32_t y = 0; y < state.nbblocky; ++y)
      for (int32_t x = 0; x < state.nbblockx; ++x) {
        const qx_twbuilderblock& b = *qx_wbuilder_getblock(x, y);
        if (!built(b) || b.sector != sector) continue;
        const float bx = state.posx + state.blocksize * x, bz = state.posz + state.blocksize * y;
        const float floor = level(b.floorheight), roof = level(b.floorheight + b.ceilheight);
        // The first block sets the box outright; starting from the zeros would stretch it to the
        // origin.
        if (!any) {
          x0 = bx - half, x1 = bx + half, z0 = bz - half, z1 = bz + half, yb = floor, yt = roof;
          any = true;
          continue;
        }
        x0 = std::min(x0, bx - half), x1 = std::max(x1, bx + half);
        z0 = std::min(z0, bz - half), z1 = std::max(z1, bz + half);
        // As y grows downward, the largest y is the lowest floor and the smallest is the highest
        // roof.
        yb = std::max(yb, floor), yt = std::min(yt, roof);
      }
    if (!any) return;
    const float faces[6][4][3] = {
        {{x0, yb, z0}, {x0, yb, z1}, {x1, yb, z1}, {x1, yb, z0}}, {{x0, yt, z0}, {x1, yt, z0}, {x1, yt, z1}, {x0, yt, z1}},
        {{x0, yb, z0}, {x0, yt, z0}, {x0, yt, z1}, {x0, yb, z1}}, {{x1, yb, z0}, {x1, yb, z1}, {x1, yt, z1}, {x1, yt, z0}},
        {{x0, yb, z0}, {x1, yb, z0}, {x1, yt, z0}, {x0, yt, z0}}, {{x0, yb, z1}, {x0, yt, z1}, {x1, yt, z1}, {x1, yb, z1}}};
    for (const auto& f : faces) {
      qx_eng3d_resetrenderface();
      for (const auto& p : f) stage(p[0], p[1], p[2], 0, 0);
      flat(128, 128, 128, 255);
    }
  }

  // A block counts as built once its floor is shown or either height is set; the untouched cells
  // of the grid fail this test.
  static bool built(const qx_twbuilderblock& b) {
    return (b.flags & 0x2) || b.floorheight != 0 || b.ceilheight != 0;
  }

  void grid() const {
    const bool sectors = state.flags & QX_WBUILDER_SHOWSECTOR;
    // Stays -1 while sectors are hidden, so the box loop below does not run.
    int32_t highest = -1;
    for (int32_t y = 0; y < state.nbblocky; ++y)
      for (int32_t x = 0; x < state.nbblockx; ++x) {
        const qx_twbuilderblock& b = *qx_wbuilder_getblock(x, y);
        const bool isbuilt = built(b);
        if (isbuilt) floor(x, y, b);
        if (isbuilt && (b.flags & 0x1000)) floorwalls(x, y, b);
        if (b.flags & 0x1) ceiling(x, y, b);
        if (sectors && b.portal >= 1 && b.portal <= 4) portal(x, y, b);
        if (sectors && isbuilt) highest = std::max(highest, b.sector);
      }
    // The boxes come after every block. Each number up to the highest costs one scan of the grid:
    // a highest sector of 9 means ten scans.
    for (int32_t s = 0; s <= highest; ++s) sectorbox(s);
  }
};

bool shown() { return (state.flags & QX_WBUILDER_EDITION) && state.block && state.nbblockx > 0 && state.nbblocky > 0; }

// Must run before each use of view, which otherwise still holds the camera angles of an earlier
// drawing.
void fillview(qx_tbase* level) {
  qx_scn3d_cameramatrix(level->cameraax, level->cameraay, level->cameraaz, &view);
}

}  // namespace

// Does not look at the edition flag; qx_wbuilder_display tests it before calling.
void qx_wbuilder_drawgrid(float cx, float cy, float cz, qx_tmatrix* matrix, qx_twbuilderrender render) {
  if (!state.block || !render) return;
  drawer{cx, cy, cz, matrix, render, nullptr}.grid();
}

void qx_wbuilder_floorshape(const qx_twbuildershape* out, int32_t x, int32_t y) {
  const qx_twbuilderblock* b = qx_wbuilder_getblock(x, y);
  if (!b || !out) return;
  // Camera, matrix and render stay empty because each face leaves through out. The floor test is
  // made inside floor, while the wall bit is tested here.
  const drawer d{0, 0, 0, nullptr, nullptr, out};
  d.floor(x, y, *b);
  if (b->flags & 0x1000) d.floorwalls(x, y, *b);
}

void qx_wbuilder_ceilingshape(const qx_twbuildershape* out, int32_t x, int32_t y) {
  const qx_twbuilderblock* b = qx_wbuilder_getblock(x, y);
  // Unlike floorwalls, the ceiling walls need no test here, since ceiling checks the wall bit
  // itself.
  if (b && out) drawer{0, 0, 0, nullptr, nullptr, out}.ceiling(x, y, *b);
}

void qx_wbuilder_display(qx_tbase* level) {
  if (!level || !shown()) return;
  fillview(level);
  qx_wbuilder_drawgrid(level->camerax, level->cameray, level->cameraz, &view, qx_eng3d_renderface3d);
}

// Fills the view matrix itself, so it does not depend on the 3D pass having run first.
void qx_wbuilder_display2d(qx_tbase* level) {
  if (!level || !shown()) return;
  fillview(level);
  const float cx = level->camerax, cy = level->cameray, cz = level->cameraz;
  for (int32_t i = 0; i < state.nblight; ++i) {
    const qx_tlight& l = state.light[i];
    qx_eng3d_drawpoint3d(cx, cy, cz, &view, l.x, l.y, l.z, kgizmocolour);
    qx_eng3d_drawsphere3d(cx, cy, cz, &view, l.x, l.y, l.z, l.radius, kgizmocolour);
    qx_eng3d_printfont3d(cx, cy, cz, &view, l.x, l.y, l.z, l.name, kgizmocolour);
  }
}

// Puts the grid's bitmaps, models and placed actors into the level for editing. Models must go in
// before the actors, whose model numbers are offsets from firstmodel. qx_wbuilder_uninstalldisplay
// takes the models out again.
void qx_wbuilder_installdisplay(qx_tbase* level) {
  if (!level || !(state.flags & QX_WBUILDER_EDITION)) return;
  qx_wbuilder_check();
  qx_baseed_seteditmode(1);
  // Widened before multiplying, so that the product of the two sizes cannot overflow 32 bits.
  const int64_t blocks = state.block ? static_cast<int64_t>(state.nbblockx) * state.nbblocky : 0;
  // Material numbers from an earlier install are cleared first; a texture without a bitmap then
  // stays at 0.
  for (int64_t i = 0; i < blocks; ++i)
    for (qx_twbuildersurface* s : {&state.block[i].ceil, &state.block[i].ceilwall, &state.block[i].floor,
                                   &state.block[i].floorwall})
      for (int32_t& m : s->material) m = 0;
  qx_tworld3d* world = qx_base_getworld3d(level);
  for (int32_t i = 0; i < state.nbbitmap; ++i) {
    if (!state.bitmap[i]) continue;
    qx_tmaterial3d* material = qx_material3d_new();
    // The material gets a copy, and the builder keeps its own bitmap.
    qx_material3d_setbitmap(material, qx_bitmap_copy(state.bitmap[i]));
    const int32_t index = world ? qx_world3d_insertmaterial3d(world, material) : 0;
    // Without a world nothing takes over the material, so it is freed and the surfaces keep index
    // 0.
    if (!world) qx_material3d_free(material);
    for (int64_t b = 0; b < blocks; ++b)
      for (qx_twbuildersurface* s : {&state.block[b].ceil, &state.block[b].ceilwall, &state.block[b].floor,
                                     &state.block[b].floorwall})
        for (int32_t k = 0; k < 4; ++k)
          if (s->texture[k] == i) s->material[k] = index;
  }
  for (int32_t i = 0; i < state.nbmodel; ++i) {
    qx_tscn3d* scene = state.model[i];
    // An empty slot still inserts a model, so that model i of the grid stays at firstmodel + i.
    qx_base_insertmodel(level, scene ? qx_scn3d_getname(scene) : "");
    // If the level already had 5 models, firstmodel becomes 5, and a block's model index 2 then
    // means level model 7.
    if (i == 0) state.firstmodel = qx_base_getnbmodel(level) - 1;
    qx_tmodel* model = qx_base_getindexedmodel(level, qx_base_getnbmodel(level) - 1);
    if (!model || !scene) continue;
    qx_model_insertskin(level, model, qx_scn3d_copy(scene));
    float x = 0, y = 0, z = 0, r = 0;
    qx_scn3d_calculatesphere(scene, &x, &y, &z, &r);
    // Decides whether the model stands off its origin or is centred on it. With r = 50, a sphere
    // centre at y = -40 exceeds 25 and gives an unmirrored cylinder of 100 and 50; at y = 10 it is
    // mirrored, with 50 and 50.
    if (std::abs(y) > r * 0.5f) {
      qx_model_unsetflagmirrorcolcylinder(model);
      qx_model_setcolcylinder(model, 2 * r, r);
    } else {
      qx_model_setflagmirrorcolcylinder(model);
      qx_model_setcolcylinder(model, r, r);
    }
  }
  const float bs = state.blocksize;
  for (int32_t y = 0; y < state.nbblocky && state.block; ++y)
    for (int32_t x = 0; x < state.nbblockx; ++x) {
      const qx_twbuilderblock& b = *qx_wbuilder_getblock(x, y);
      for (int32_t k = 0; k < 4; ++k) {
        // -1 marks an empty model slot.
        if (b.modelindex[k] == -1) continue;
        // Block models are placed relative to the block's centre and floor: with blocksize 64, a
        // floorheight of 8 lifts the model by 64. The instances below carry level positions and
        // are used as they are.
        qx_base_insertactor(level, "wbuilder", b.modelindex[k] + state.firstmodel,
                            state.posx + b.modelposx[k] + bs * x,
                            state.posy + b.modelposy[k] - b.floorheight * bs * 0.125f,
                            state.posz + b.modelposz[k] + bs * y, b.modelangx[k], b.modelangy[k], b.modelangz[k]);
      }
    }
  const int32_t n = state.instance ? qx_xarray_getnbcell(state.instance) : 0;
  for (int32_t i = 0; i < n; ++i) {
    auto* in = static_cast<qx_twbuilderinstance*>(qx_xarray_getcell(state.instance, i, 0));
    qx_base_insertactor(level, in->name, in->model + state.firstmodel, in->posx, in->posy, in->posz, in->angx,
                        in->angy, in->angz);
    // The actor just inserted is the last one, so its index links the instance to it.
    in->actor = qx_base_getnbactor(level) - 1;
  }
}

void qx_wbuilder_uninstalldisplay(qx_tbase* level) {
  if (!level || !(state.flags & QX_WBUILDER_EDITION)) return;
  // The same index is deleted each time, as the next model moves down into its place. This needs
  // nbmodel and firstmodel to be as the install left them.
  for (int32_t i = 0; i < state.nbmodel; ++i) qx_base_deletemodel(level, state.firstmodel);
  qx_baseed_seteditmode(0);
}

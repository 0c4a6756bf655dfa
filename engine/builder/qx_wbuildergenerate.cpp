// qx_wbuilder: generation of the level's world from the grid, and its
// inverse for the sectors.
//
// Generation builds one new scene (a hidden box per sector, the block
// faces, portals, copies of the placed models and instances, hidden light
// spheres), hands it to the importers' conversion, merges the result into
// the level's flattened world and builds the world again. Every object it
// makes is linked directly under a sector box, so ungeneration removes it
// all by deleting the boxes' children.
#include <cmath>
#include <string>

#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_importer3d.h"
#include "qx_obj3d.h"
#include "qx_obj3drec.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_wbuilder.h"
#include "qx_wbuildershape.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr int32_t kflat = 2;
constexpr int32_t kflattrans = 3;
// Start values for a sector's extents, beyond the coordinates a grid is expected to reach. The
// first matching block replaces them; a sector number without an active block keeps them and gets
// a box that spans -655360 to 655360.
constexpr float kstart = 655360.0f;

// Bound once at program start; the functions below all read the grid, bitmaps, models and lights
// through this one reference.
qx_twbuilder& state = *qx_wbuilder_getstate();

// Decides whether a block counts towards its sector's box, the number of sectors and the floor
// pass. Ceilings and portals are chosen by their own fields, without this test.
bool active(const qx_twbuilderblock& b) { return (b.flags & 0x2) || b.floorheight != 0 || b.ceilheight != 0; }

// Progress of one phase, redrawn only when the integer value changes.
struct progress {
  qx_twbwindow* window;
  void show(const char* text, int32_t value) const {
    if (window) qx_winbox_progress(window, text, 2, value);
  }
  void step(const char* text, int64_t i, int64_t n) const {
    // Compares the 0 to 256 value of step i with that of step i - 1. With n = 1000, step 3 gives 0
    // and draws nothing, while step 4 gives 1 and redraws. An n of 0 is kept away from the
    // division.
    if (n > 0 && i * 256 / n != (i - 1) * 256 / n) show(text, static_cast<int32_t>(i * 256 / n));
  }
};

std::string sectorname(int32_t s) { return "sector_wbuilder_" + std::to_string(s); }

// Adds one corner to the engine's current render face, with the same u and v in all four texture
// channels. Corners gather there between qx_eng3d_resetrenderface and the insert call that turns
// them into a face.
void stage(float x, float y, float z, float shade, float u, float v) {
  const float us[4] = {u, u, u, u}, vs[4] = {v, v, v, v};
  qx_eng3d_insertrenderface3d(x, y, z, shade, shade, shade, us, vs);
}

// Working state of one generation run. It is built with a braced list, so the order of scene,
// matrix and sectors matters. It frees nothing itself: qx_wbuilder_generatescene frees the matrix
// and hands the scene to its caller.
struct generator {
  qx_tscn3d* scene;
  qx_tmatrix* matrix;
  // Highest sector number among the active blocks plus one, so the loops over sectors run from 0
  // to sectors - 1.
  int32_t sectors;
  const qx_twbuilderblock* current = nullptr;
  // Has to be set before a shape function runs, because emit learns from it where a face belongs.
  int32_t object = -1;  // the geometry object being filled

  // Block heights count eighths of a block, and y gets smaller going up. With posy 0 and blocksize
  // 256, height 4 lies at y = -128.
  float level(int32_t h) const { return state.posy - h * state.blocksize / 8; }
  int32_t count() const { return qx_scn3d_getnbobj3d(scene); }

  // The index of the named sector box, -1 when none.
  int32_t box(int32_t sector) const {
    // The name is the only tie between a sector number and its box, so sectorbox and this lookup
    // must build it the same way.
    qx_tobj3d* o = qx_scn3d_getnamedobj3d(scene, sectorname(sector).c_str());
    return o ? qx_scn3d_getobj3dindex(scene, o) : -1;
  }

  // New objects go to the end of the scene, so the count before the insert is the new object's
  // index. A negative parent leaves the object a root, as the sector boxes must be for
  // ungeneration to find them.
  int32_t insert(const std::string& name, int32_t parent) {
    const int32_t n = count();
    qx_scn3d_insertobj3d(scene, name.c_str(), 0, 0, 0);
    if (parent >= 0) qx_scn3d_linkobj3d(scene, n, parent);
    return n;
  }

  // Turns the staged corners into a one-channel face of object o with a single colour. The short
  // initialisers set the unused channels to 0.
  void flatface(int32_t o, int32_t a, int32_t r, int32_t g, int32_t b) {
    const int32_t zero[4] = {0, 0, 0, 0}, shader[4] = {kflattrans, 0, 0, 0};
    const int32_t ca[4] = {a}, cr[4] = {r}, cg[4] = {g}, cb[4] = {b};
    qx_scn3d_insertobj3dface(scene, o, 1, zero, ca, cr, cg, cb, shader, 0);
  }

  // Makes the box that encloses all active blocks of sector s. It scans the whole grid for each
  // sector, since blocks of one sector need not be neighbours.
  void sectorbox(int32_t s) {
    float x0 = kstart, z0 = kstart, x1 = -kstart, z1 = -kstart, yf = kstart, yc = -kstart;
    bool first = true;
    const float b = state.blocksize;
    for (int32_t y = 0; y < state.nbblocky; ++y)
      for (int32_t x = 0; x < state.nbblockx; ++x) {
        const qx_twbuilderblock& k = *qx_wbuilder_getblock(x, y);
        if (!active(k) || k.sector != s) continue;
        // Grid positions are block centres, hence the half block on each side. With posx 0 and
        // blocksize 256, blocks 1 and 2 have centres 256 and 512 and give x from 128 to 640.
        const float cx = state.posx + x * b, cz = state.posz + y * b;
        const float floor = level(k.floorheight), roof = level(k.floorheight + k.ceilheight);
        if (first) {
          x0 = cx - b / 2, x1 = cx + b / 2, z0 = cz - b / 2, z1 = cz + b / 2, yf = floor, yc = roof;
          first = false;
          continue;
        }
        x0 = std::fmin(x0, cx - b / 2), x1 = std::fmax(x1, cx + b / 2);
        z0 = std::fmin(z0, cz - b / 2), z1 = std::fmax(z1, cz + b / 2);
        // As y falls going up, the highest ceiling is the minimum and the lowest floor the
        // maximum.
        yc = std::fmin(yc, roof), yf = std::fmax(yf, floor);
      }
    const int32_t o = insert(sectorname(s), -1);
    qx_obj3d_hide(qx_scn3d_getindexedobj3d(scene, o));
    // Floor, ceiling, then the x0, x1, z0 and z1 sides. The corner order makes the cross product
    // of the first two edges point out of the box on all six; keep that when changing a row.
    const float faces[6][4][3] = {
        {{x0, yf, z0}, {x0, yf, z1}, {x1, yf, z1}, {x1, yf, z0}}, {{x0, yc, z0}, {x1, yc, z0}, {x1, yc, z1}, {x0, yc, z1}},
        {{x0, yf, z0}, {x0, yc, z0}, {x0, yc, z1}, {x0, yf, z1}}, {{x1, yf, z0}, {x1, yf, z1}, {x1, yc, z1}, {x1, yc, z0}},
        {{x0, yf, z0}, {x1, yf, z0}, {x1, yc, z0}, {x0, yc, z0}}, {{x0, yf, z1}, {x0, yc, z1}, {x1, yc, z1}, {x1, yf, z1}}};
    for (const auto& f : faces) {
      qx_eng3d_resetrenderface();
      for (const auto& p : f) stage(p[0], p[1], p[2], 255, 0, 0);
      flatface(o, 128, 128, 128, 255);
    }
    qx_tobj3d* object = qx_scn3d_getindexedobj3d(scene, o);
    // The nearest-sector search in instance measures from the object's x, y, z, so the pivot has
    // to sit in the middle of the box.
    qx_obj3d_centerpivot(object);
    // The instances' inside test reads the sphere.
    qx_obj3d_calculatesphere(object);
  }

  // Callback for the floor and ceiling shape functions, which call it for a surface whose corners
  // are already staged. It is static so that it fits a plain function pointer; the generator comes
  // back through user.
  static void emit(void* user, const qx_twbuildersurface& s, int32_t twosided) {
    auto* g = static_cast<generator*>(user);
    int32_t a[4], r[4], gr[4], b[4];
    for (int32_t k = 0; k < 4; ++k) {
      // Colours are packed as alpha, red, green, blue from the top byte down: 0x40FF8010 splits
      // into 64, 255, 128 and 16.
      a[k] = static_cast<int32_t>(s.color[k] >> 24);
      r[k] = static_cast<int32_t>(s.color[k] >> 16 & 255);
      gr[k] = static_cast<int32_t>(s.color[k] >> 8 & 255);
      b[k] = static_cast<int32_t>(s.color[k] & 255);
    }
    qx_scn3d_insertobj3dface(g->scene, g->object, s.nbchannel, s.material, a, r, gr, b, s.shader, twosided);
  }

  // A floor or ceiling object of block (x, y); deleted again when it got no face.
  void geometry(int32_t x, int32_t y, bool ceiling) {
    const qx_twbuilderblock& k = *qx_wbuilder_getblock(x, y);
    // The number in the name is the index the object is about to get. An object without faces is
    // deleted while it is still the last one, so its number can be used again without a clash.
    object = insert("wbuilder_" + std::to_string(count()), box(k.sector));
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, object);
    qx_obj3d_setcollisionid(o, k.collisionid);
    if (k.flags & 0x8) qx_obj3d_hide(o);
    if (k.flags & 0x80) qx_obj3d_setenvlight(o);
    if (k.flags & 0x200) qx_obj3d_setenvmap(o);
    if (k.flags & 0x800) qx_obj3d_setrefmap(o);
    if (k.flags & 0x4000) qx_obj3d_setmirrormap(o);
    const qx_twbuildershape out{0.0f, emit, this};
    if (ceiling) qx_wbuilder_ceilingshape(&out, x, y);
    else qx_wbuilder_floorshape(&out, x, y);
    // Fetched again by index rather than trusting the old pointer after emit has added faces to
    // the scene.
    o = qx_scn3d_getindexedobj3d(scene, object);
    if (qx_obj3d_getnbface(o) == 0) qx_scn3d_deleteobj3d(scene, object);
    else qx_obj3d_centerpivot(o);
  }

  // Makes two portal faces in the same opening, A for this block's sector and B for the one across
  // it. The portal value names the side: 1 is low z, 2 high z, 3 low x, 4 high x. Other values
  // would index outside korder, so the caller checks the range.
  void portals(int32_t x, int32_t y) {
    const qx_twbuilderblock& k = *qx_wbuilder_getblock(x, y);
    const int32_t q = k.portal;
    const float b = state.blocksize;
    const float f = level(k.floorheight), c = level(k.floorheight + k.ceilheight);
    // Along the opened side: a at its start, e at its far end.
    const bool alongx = q == 1 || q == 2;
    // The fixed coordinate of the opening, half a block from the centre. With posz 0, blocksize
    // 256 and y = 2, portal 1 lies at z = 384 and portal 2 at z = 640.
    const float line = alongx ? state.posz + y * b + (q == 1 ? -b / 2 : b / 2)
                              : state.posx + x * b + (q == 3 ? -b / 2 : b / 2);
    const float a = alongx ? state.posx + x * b - b / 2 : state.posz + y * b - b / 2;
    // portalsize counts the blocks beyond the first, so 0 is one block wide. With posx 0,
    // blocksize 256, x = 1 and portalsize 2, the opening runs from 128 to 896, three blocks.
    const float e = alongx ? state.posx + (x + k.portalsize) * b + b / 2 : state.posz + (y + k.portalsize) * b + b / 2;
    // Corners as (along, 0 floor / 1 ceiling), for A then B.
    static const int32_t korder[4][2][4][2] = {
        {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {{{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}}};
    static const int32_t kneighbourdx[5] = {0, 0, 0, -1, 1}, kneighbourdy[5] = {0, -1, 1, 0, 0};
    // Within each row B lists A's corners in reverse, so the two faces look in opposite
    // directions.
    for (int32_t which = 0; which < 2; ++which) {
      const int32_t o = insert("portal_wbuilder_" + std::to_string(count()), box(k.sector));
      if (which == 1) {
        // B moves to the neighbour's box when that block exists, has another sector and that
        // sector has a box; otherwise it stays with this block's sector. Only the neighbour of the
        // first block decides, even for a wide portal.
        const qx_twbuilderblock* n = qx_wbuilder_getblock(x + kneighbourdx[q], y + kneighbourdy[q]);
        if (n && n->sector != k.sector) {
          const int32_t other = box(n->sector);
          if (other >= 0) qx_scn3d_linkobj3d(scene, o, other);
        }
      }
      qx_eng3d_resetrenderface();
      for (int32_t i = 0; i < 4; ++i) {
        const int32_t* corner = korder[q - 1][which][i];
        const float along = corner[0] ? e : a, height = corner[1] ? c : f;
        const float px = alongx ? along : line, pz = alongx ? line : along;
        // The third corner of portal 2 carries its own colour and v.
        const bool third = q == 2 && i == 2;
        // For example, floorheight 13 gives 13 % 8 * 32 = 160.
        const float zero[4] = {0, 0, 0, 0}, v = third ? static_cast<float>(k.floorheight % 8 * 32) : 0.0f;
        const float vs[4] = {v, v, v, v};
        qx_eng3d_insertrenderface3d(px, height, pz, 255, 255, third ? 0.0f : 255.0f, zero, vs);
      }
      flatface(o, 0, 128, 255, 128);
      qx_obj3d_centerpivot(qx_scn3d_getindexedobj3d(scene, o));
    }
  }

  // A moved and turned copy of model index merged into the scene; the first
  // new object's index (the copy's objects follow it).
  int32_t place(int32_t model, int32_t ax, int32_t ay, int32_t az, float ox, float oy, float oz) {
    // An unusable model index gives -1, which linkfrom ignores, so callers need no check of their
    // own.
    if (model < 0 || model >= state.nbmodel || !state.model[model]) return -1;
    qx_tscn3d* copy = qx_scn3d_copy(state.model[model]);
    if (!copy) return -1;
    qx_eng3d_angletomatrixyzx(matrix, ax, ay, az);
    // Taken before the merge, this is both the index of the copy's first object in the scene and
    // the name suffix. A model object "door" placed at counts 40 and 52 becomes door_wbuilder_40
    // and door_wbuilder_52.
    const int32_t n = count();
    for (int32_t i = 0; i < qx_scn3d_getnbobj3d(copy); ++i) {
      qx_tobj3d* o = qx_scn3d_getindexedobj3d(copy, i);
      char name[512];
      qx_str_copy(name, o->name);
      qx_str_append(name, ("_wbuilder_" + std::to_string(n)).c_str());
      qx_obj3d_setname(o, name);
      float x = 0, y = 0, z = 0;
      // The object's position is turned and then moved, while its points below are only turned.
      // They are relative to the position, and adding the offset there as well would apply it
      // twice.
      qx_eng3d_transform3d(matrix, o->x, o->y, o->z, &x, &y, &z);
      o->x = x + ox, o->y = y + oy, o->z = z + oz;
      for (int32_t p = 0; p < o->pointcount; ++p) {
        float* v = &o->points[3 * p];
        qx_eng3d_transform3d(matrix, v[0], v[1], v[2], &x, &y, &z);
        v[0] = x, v[1] = y, v[2] = z;
      }
      for (int32_t f = 0; f < o->facecount; ++f) {
        const qx_tobj3dface& face = o->faces[f];
        for (int32_t c = 0; c < face.cornercount; ++c) {
          qx_tobj3dcorner& corner = o->corners[face.first + c];
          // Both colour sets of the copy's corners are set to black; the stored model keeps its
          // own.
          corner.sr = corner.sg = corner.sb = 0;
          corner.r = corner.g = corner.b = 0;
        }
      }
    }
    qx_scn3d_mergescn3d(scene, copy);
    qx_scn3d_free(copy);
    return n;
  }

  // Links every object from first to the end of the scene, so it must run right after place,
  // before anything else is inserted. All parts end up directly under the box, whatever their
  // links within the model.
  void linkfrom(int32_t first, int32_t parent, const char* said) {
    if (first < 0 || parent < 0) return;
    for (int32_t i = first; i < count(); ++i) {
      qx_scn3d_linkobj3d(scene, i, parent);
      if (said) qx_winbox_printconsol((std::string("  -> linked to sector: ") + said).c_str());
    }
  }

  // Places the instance, then picks its sector: the first box that contains its position, or else
  // the box with the nearest centre.
  void instance(const qx_twbuilderinstance& in) {
    qx_winbox_printconsol(in.name);
    const int32_t first = place(in.model, in.angx, in.angy, in.angz, in.posx, in.posy, in.posz);
    int32_t chosen = -1;
    // Stops at the first hit, so the lowest sector number wins where boxes overlap.
    for (int32_t s = 0; s < sectors && chosen < 0; ++s) {
      const int32_t b = box(s);
      if (b >= 0 && qx_obj3d_testcol3dinsidesrc(qx_scn3d_getindexedobj3d(scene, b), in.posx, in.posy, in.posz,
                                                in.posx, in.posy, in.posz, -1))
        chosen = b;
    }
    if (chosen < 0) {
      qx_winbox_printconsol(
          (std::string("Warning, no sectors found for an instance, choosing nearest sector: ") + in.name).c_str());
      float best = 0;
      for (int32_t s = 0; s < sectors; ++s) {
        const int32_t b = box(s);
        if (b < 0) continue;
        const qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, b);
        const float dx = o->x - in.posx, dy = o->y - in.posy, dz = o->z - in.posz;
        // Squared distances are enough for a comparison: offsets 300, 0, 400 give 250000. On a tie
        // the lower sector number stays.
        const float d = dx * dx + dy * dy + dz * dz;
        if (chosen < 0 || d < best) chosen = b, best = d;
      }
    }
    if (chosen >= 0) linkfrom(first, chosen, qx_scn3d_getindexedobj3d(scene, chosen)->name);
  }
};

}  // namespace

// Builds the scene in a fixed order: materials, since faces copy their indices; sector boxes,
// since later objects are linked to them; then blocks, models, instances and lights. Returns null
// for an empty grid; otherwise the caller receives the scene.
qx_tscn3d* qx_wbuilder_generatescene(qx_twbwindow* window) {
  if (!state.block || state.nbblockx <= 0 || state.nbblocky <= 0) return nullptr;
  const progress bar{window};
  generator g{qx_scn3d_new(), qx_eng3d_newmatrix(), 1};

  for (int32_t i = 0; i < state.nbbitmap; ++i) {
    bar.step("Generating world bitmap...", i, state.nbbitmap);
    // Empty slots add no material, so bitmap and material numbers can differ. The loop below
    // therefore stores the looked-up material index in each surface using bitmap i, and emit reads
    // it later.
    if (!state.bitmap[i]) continue;
    qx_scn3d_insertmaterial3d(g.scene, qx_bitmap_copy(state.bitmap[i]));
    const int32_t m = qx_scn3d_getmaterial3dindex(g.scene, qx_scn3d_getnamedmaterial3d(g.scene, state.bitmap[i]->name));
    const int64_t blocks = static_cast<int64_t>(state.nbblockx) * state.nbblocky;
    for (int64_t b = 0; b < blocks; ++b)
      for (qx_twbuildersurface* s : {&state.block[b].ceil, &state.block[b].ceilwall, &state.block[b].floor,
                                     &state.block[b].floorwall})
        for (int32_t k = 0; k < 4; ++k)
          if (s->texture[k] == i) s->material[k] = m;
  }

  qx_winbox_printconsol("Generating world sector...");
  // Starting at 0 means there is at least one sector box, even on a grid with no active block.
  int32_t highest = 0;
  for (int32_t y = 0; y < state.nbblocky; ++y)
    for (int32_t x = 0; x < state.nbblockx; ++x) {
      const qx_twbuilderblock& b = *qx_wbuilder_getblock(x, y);
      if (active(b) && b.sector > highest) highest = b.sector;
    }
  g.sectors = highest + 1;
  for (int32_t s = 0; s < g.sectors; ++s) {
    bar.step("Generating world sector...", s, g.sectors);
    g.sectorbox(s);
  }

  const int64_t blocks = static_cast<int64_t>(state.nbblockx) * state.nbblocky;
  qx_winbox_printconsol("Generating world grid...");
  for (int32_t y = 0; y < state.nbblocky; ++y)
    for (int32_t x = 0; x < state.nbblockx; ++x) {
      bar.step("Generating world grid...", static_cast<int64_t>(y) * state.nbblockx + x, blocks);
      // The three tests are independent: a block may yield a floor object, a ceiling object and a
      // portal pair, or just some of them.
      const qx_twbuilderblock& b = *qx_wbuilder_getblock(x, y);
      if (active(b)) g.geometry(x, y, false);
      if (b.flags & 0x1) g.geometry(x, y, true);
      if (b.portal >= 1 && b.portal <= 4) g.portals(x, y);
    }

  qx_winbox_printconsol("Generating world model...");
  const float bs = state.blocksize;
  for (int32_t y = 0; y < state.nbblocky; ++y)
    for (int32_t x = 0; x < state.nbblockx; ++x) {
      bar.step("Generating world model...", static_cast<int64_t>(y) * state.nbblockx + x, blocks);
      const qx_twbuilderblock& b = *qx_wbuilder_getblock(x, y);
      for (int32_t k = 0; k < 4; ++k) {
        // A slot holding -1 has no model.
        if (b.modelindex[k] == -1) continue;
        // Model offsets count from the block's centre and floor. With blocksize 256, floorheight 4
        // and modelposy 0, the model stands at posy - 128.
        const int32_t first =
            g.place(b.modelindex[k], b.modelangx[k], b.modelangy[k], b.modelangz[k],
                    state.posx + x * bs + b.modelposx[k], state.posy + b.modelposy[k] - b.floorheight * bs / 8,
                    state.posz + y * bs + b.modelposz[k]);
        g.linkfrom(first, g.box(b.sector), nullptr);
      }
    }

  qx_winbox_printconsol("Generating world instance...");
  const int32_t instances = state.instance ? qx_xarray_getnbcell(state.instance) : 0;
  for (int32_t i = 0; i < instances; ++i) {
    bar.step("Generating world instance...", i, instances);
    g.instance(*static_cast<qx_twbuilderinstance*>(qx_xarray_getcell(state.instance, i, 0)));
  }
  bar.show("Generating world...", 256);
  // The caller's progress window is closed here, so the caller must not draw to it after this
  // function has built a scene.
  if (bar.window) qx_winbox_uninstallprogress(bar.window);

  qx_winbox_printconsol("Generating world light...");
  for (int32_t i = 0; i < state.nblight; ++i) {
    const qx_tlight& l = state.light[i];
    qx_winbox_printconsol((std::string("Adding light: ") + l.name).c_str());
    qx_winbox_showconsol(-1, -1);
    // The name is kept because it is how the new sphere is found again to be hidden.
    const std::string name = "light_wbuilder_" + std::to_string(g.count());
    qx_scn3d_createsphere(g.scene, name.c_str(), l.firstx, l.firsty, l.firstz, l.radius, 4, 0, kflat, 0, l.red,
                          l.green, l.blue);
    qx_obj3d_hide(qx_scn3d_getnamedobj3d(g.scene, name.c_str()));
  }
  qx_eng3d_freematrix(g.matrix);
  return g.scene;
}

// Flattens the level's world, adds the generated objects and rebuilds it. It removes nothing
// itself, so objects from an earlier run remain unless qx_wbuilder_ungenerate was called first.
void qx_wbuilder_generate(qx_tbase* level) {
  if (!level || !state.block || state.nbblockx <= 0 || state.nbblocky <= 0) return;
  qx_wbuilder_check();
  qx_twbwindow* window = qx_winbox_installprogress(-1, -1);
  if (window) qx_winbox_progress(window, "Generating world...", 2, 0);
  qx_tscn3d* old = qx_world3d_converttoscn3d(qx_base_getworld3d(level));
  if (!old) old = qx_scn3d_new();
  qx_tscn3d* scene = qx_wbuilder_generatescene(window);
  qx_timporter3d* d = qx_importer3d_new();
  qx_importer3d_scenesetname(d, "Worldbuilder", "");
  qx_importer3d_scenemergescene(d, scene);
  qx_tscn3d* converted = qx_importer3d_convert(d);
  qx_importer3d_free(d);
  // When the conversion yields nothing, the level is rebuilt from its old objects alone.
  if (converted) {
    qx_scn3d_mergescn3d(old, converted);
    qx_scn3d_free(converted);
  }
  qx_scn3d_check(old);
  char name[512];
  qx_str_copy(name, qx_scn3d_getname(old));
  qx_base_insertworld3d(level, qx_world3d_build(name, old));
}

void qx_wbuilder_ungenerate(qx_tbase* level) {
  if (!level || !state.block || state.nbblockx <= 0 || state.nbblocky <= 0) return;
  qx_winbox_printconsol("");
  qx_winbox_printconsol("Converting world to scn3d...");
  qx_tscn3d* scene = qx_world3d_converttoscn3d(qx_base_getworld3d(level));
  if (!scene) scene = qx_scn3d_new();
  const progress bar{qx_winbox_installprogress(-1, -1)};
  qx_winbox_printconsol("Ungenerating world...");
  bar.show("Ungenerating world...", 0);
  const int32_t n0 = qx_scn3d_getnbobj3d(scene);
  int32_t shown = 0;
  // position moves on only past roots that stay. After a sector box is deleted, the next root
  // takes its place in the list, and advancing would skip it.
  for (int32_t position = 0; position < qx_scn3d_getnbparentobj3d(scene);) {
    const int32_t root = qx_scn3d_getindexedparentobj3d(scene, position);
    char name[512];
    qx_str_copy(name, qx_scn3d_getindexedobj3d(scene, root)->name);
    qx_winbox_printconsol(name);
    char prefix[512];
    qx_str_copy(prefix, name);
    // "sector_wbuilder_" has 16 characters, so the cut leaves just the prefix:
    // "sector_wbuilder_12" matches for any number. A shorter name keeps its earlier terminator and
    // fails the comparison.
    prefix[16] = 0;
    if (qx_str_cmpcase(prefix, "sector_wbuilder_") != 0) {
      ++position;
      continue;
    }
    // Deleting renumbers the objects; the box keeps its place in the root
    // list, and a deleted child's children move up under it.
    for (int32_t box = root; qx_scn3d_getobj3dnbchild(scene, box) > 0;
         box = qx_scn3d_getindexedparentobj3d(scene, position)) {
      // Taking child 0 until none is left clears the whole subtree, as grandchildren become
      // children along the way.
      qx_scn3d_deleteobj3d(scene, qx_scn3d_getobj3dchild(scene, box, 0));
      // The share of the original objects now gone: with 200 at the start and 150 left, 50 * 256 /
      // 200 = 64.
      const int32_t value = n0 > 0 ? (n0 - qx_scn3d_getnbobj3d(scene)) * 256 / n0 : 0;
      if (value != shown) bar.show("Ungenerating world...", shown = value);
    }
    // The box goes last, since its children are reached through it. Its index is read again
    // because the deletions may have changed it.
    qx_scn3d_deleteobj3d(scene, qx_scn3d_getindexedparentobj3d(scene, position));
  }
  bar.show("Ungenerating world...", 256);
  if (bar.window) qx_winbox_uninstallprogress(bar.window);
  qx_scn3d_check(scene);
  char name[512];
  // The name is copied out first, so the build call gets a string that does not live inside the
  // scene it works on.
  qx_str_copy(name, qx_scn3d_getname(scene));
  qx_base_insertworld3d(level, qx_world3d_build(name, scene));
}

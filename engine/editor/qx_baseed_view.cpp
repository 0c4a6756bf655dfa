// qx_baseed_view: the editor's 3D view: its install and uninstall around the
// edited level (or world, or scene), and one frame of up to four panes with
// the ground grid, the graduated axes and the editing overlays.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "qx_actorrecord.h"
#include "qx_automat.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedbuilder.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_light.h"
#include "qx_model.h"
#include "qx_obj3d.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// Packs 8-bit channels into 16 bits: 5 of red, 6 of green, 5 of blue. For example rgb(255, 128, 0)
// gives 0xF800 | 0x0400 | 0 = 0xFC00. Channels must stay within 0 to 255; blue is shifted without
// a mask, so a larger value would run into the green bits.
constexpr int32_t rgb(int32_t r, int32_t g, int32_t b) { return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3); }

constexpr int32_t kGrey = rgb(64, 64, 64);
constexpr int32_t kRedBrown = rgb(128, 64, 64);
constexpr int32_t kGreen = rgb(64, 128, 64);
constexpr int32_t kNumbers = rgb(128, 128, 128);
constexpr int32_t kAxis = rgb(0, 64, 255);
constexpr int32_t kWhite = rgb(255, 255, 255);

// Looks the key up again at each call, so a changed setting shows in the next drawing. Most
// callers use the result as a switch, but render_farclipping is read through it as a plain number.
int32_t option(const char* name) { return qx_field_getnamedkeyint(qx_sys_getfield(), name, 0); }

// The camera of one pane.
struct pane {
  float pos[3];
  // Angles count 8192 to a full turn: collisions goes once round its cylinder in eight steps of
  // 1024. So 2048 is a quarter turn.
  int32_t ang[3];
  // Edges in screen pixels. Places given to the 2D print and line calls are instead relative to
  // the left and top edge.
  int32_t left, top, right, bottom;
};

// Writes the one camera matrix that the editor state holds. line3d, print3d, screenbox, sphere and
// the other helpers read it from there, so this has to run for a pane before them, or they would
// draw with the angles of the pane before. The matrix holds angles alone; the position is passed
// separately at each call.
void setmatrix(const pane& p) {
  qx_scn3d_cameramatrix(p.ang[0], p.ang[1], p.ang[2], qx_baseed_getstate()->cameramatrix);
}

void line3d(const pane& p, float x1, float y1, float z1, float x2, float y2, float z2, int32_t colour) {
  qx_eng3d_drawline3d(p.pos[0], p.pos[1], p.pos[2], qx_baseed_getstate()->cameramatrix, x1, y1, z1, x2, y2, z2,
                      colour);
}

void print3d(const pane& p, float x, float y, float z, const char* text, int32_t colour) {
  qx_eng3d_printfont3d(p.pos[0], p.pos[1], p.pos[2], qx_baseed_getstate()->cameramatrix, x, y, z, text, colour);
}

// A text's box on the screen at a point of the pane, as the 2D print lays
// it out (half its characters' count times 8 to the left, 6 above), with
// the place it is printed at; false behind the camera.
struct placedlabel {
  int32_t left, top, right, bottom;
  // The comparisons are strict, so boxes that merely touch do not meet. label3d depends on this:
  // it sets a name's top exactly on the bottom of the one above.
  bool meets(const placedlabel& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};
// Needs setmatrix for the same pane first. When it returns false, the box and the place are left
// as they were, so callers must skip the text.
bool screenbox(const pane& p, float x, float y, float z, const char* text, placedlabel* box, float* sx, float* sy) {
  qx_tmatrix* m = qx_baseed_getstate()->cameramatrix;
  if (!m || !text || !text[0]) return false;
  const qx_teng3d& e = qx_eng3d_state;
  float vx = 0, vy = 0, vz = 0;
  qx_eng3d_transform3d(m, x - p.pos[0], y - p.pos[1], z - p.pos[2], &vx, &vy, &vz);
  // Also drops points less than one unit in front, which keeps the division below away from zero
  // and from negative depths.
  if (vz < 1.0f) return false;
  // The perspective scale: at twice the depth a point lies half as far from the centre. The clip
  // box's corner is then taken off, which turns screen pixels into places within the pane.
  const float k = 1.0f / (vz * e.factor);
  *sx = e.centrex + vx * k - e.fclipxmin;
  *sy = e.centrey + vy * k - e.fclipymin;
  const int32_t length = static_cast<int32_t>(std::strlen(text)), height = std::max(qx_winbox_getfontsizey(2), 1);
  // With "X axis", six characters, and a place of 200, the box starts at 200 - 24 = 176. The right
  // edge uses the font's real width, and width and height are at least 1, so a box is never empty.
  box->left = static_cast<int32_t>(std::lround(*sx)) - 4 * length;
  box->right = box->left + std::max(qx_winbox_getfonttextsize(2, text), 1);
  box->top = static_cast<int32_t>(std::lround(*sy)) - 6;
  box->bottom = box->top + height;
  return true;
}

// The names of the objects shown in the pane being drawn, as placed on the
// screen: a name that would cover one placed before it goes under it, so
// that objects at one place show each name whole.
std::vector<placedlabel> labels;

// An object's name at its place, below the names already placed there.
void label3d(const pane& p, float x, float y, float z, const char* text, int32_t colour) {
  placedlabel box{};
  float sx = 0, sy = 0;
  if (!screenbox(p, x, y, z, text, &box, &sx, &sy)) return;
  const int32_t height = box.bottom - box.top;
  // Each move restarts the scan, because the new place may run into a name already passed. Take a
  // name of height 10 at sy 100 whose box 94 to 104 is taken: sy becomes 110 and the box 104 to
  // 114, which just touches the first. A move goes strictly downwards past one placed name, so the
  // loop ends. The horizontal place stays.
  for (bool moved = true; moved;) {
    moved = false;
    for (const placedlabel& o : labels)
      if (box.meets(o)) {
        sy = static_cast<float>(o.bottom + 6);
        box.top = static_cast<int32_t>(std::lround(sy)) - 6;
        box.bottom = box.top + height;
        moved = true;
        break;
      }
  }
  labels.push_back(box);
  qx_eng3d_printfont2d(sx, sy, text, colour);
}

// The ground grid: the y ruler and the plane y = 0, cells of 256 (of 512
// with the four panes, every other line).
void grid(const pane& p, int32_t step) {
  setmatrix(p);
  // One piece spans one step, so neighbouring pieces join into unbroken lines from -32768 to
  // 32768.
  const float len = 256.0f * static_cast<float>(step);
  for (int32_t i = -128; i < 128; i += step) {
    float v = 256.0f * static_cast<float>(i);
    // Every fifth index is coloured. With step 1 that is a coloured mark each 1280 units; with
    // step 2 just even indexes occur, so the marks fall on multiples of 10, 2560 units apart.
    line3d(p, 0, v, 0, 0, v + len, 0, i % 5 == 0 ? kRedBrown : kGrey);
  }
  // Step 1 draws 256 * 256 * 2 = 131072 pieces for the plane, step 2 draws 32768. Four panes at
  // step 2 therefore cost about what a single pane costs at step 1.
  for (int32_t i = -128; i < 128; i += step)
    for (int32_t j = -128; j < 128; j += step) {
      float x = 256.0f * static_cast<float>(i), z = 256.0f * static_cast<float>(j);
      // The colour follows the index that stays fixed along the line, j here and i below, so a
      // line keeps one colour over its whole length.
      line3d(p, x, 0, z, x + len, 0, z, j % 5 == 0 ? kGreen : kGrey);
      line3d(p, x, 0, z, x, 0, z + len, i % 5 == 0 ? kRedBrown : kGrey);
    }
}

// The coordinates printed along the three axes, then the axes themselves
// with their names. Far along an axis seen in perspective the numbers
// crowd together: a number that would run into a name or a number printed
// before it is left out, so that each one shown reads whole.
void axes(const pane& p) {
  setmatrix(p);
  const char* names[3] = {"X axis", "Y axis", "Z axis"};
  std::vector<placedlabel> placed;
  placedlabel box{};
  float sx = 0, sy = 0;
  // The names' boxes are reserved before any number is placed, though the names are printed last.
  // A number near 256 thus gives way to the name.
  for (int32_t axis = 0; axis < 3; ++axis) {
    float e[3] = {0, 0, 0};
    e[axis] = 256.0f;
    if (screenbox(p, e[0], e[1], e[2], names[axis], &box, &sx, &sy)) placed.push_back(box);
  }
  char text[512];
  for (int32_t axis = 0; axis < 3; ++axis) {
    float c = p.pos[axis];
    // The point nearest the camera on the stretch from -32768 to 32768 of this axis. The distance
    // to it, not to the origin, decides how fine the numbers are.
    float along = c < -32768.0f ? -32768.0f : c > 32768.0f ? 32768.0f : c;
    float d2 = 0;
    for (int32_t k = 0; k < 3; ++k) {
      float d = k == axis ? c - along : p.pos[k];
      d2 += d * d;
    }
    // With the camera at (500, 300, 400), the x axis is sqrt(300 * 300 + 400 * 400) = 500 away, so
    // it gets a number each 32 units. Beyond 1024 the spacing is 256. Each axis decides for
    // itself, so one frame may mix both.
    bool far = std::sqrt(d2) > 1024.0f;
    int32_t unit = far ? 256 : 32, count = far ? 128 : 4096;
    float reach = far ? 4096.0f : 1024.0f;
    for (int32_t i = -count; i < count; ++i) {
      float v = static_cast<float>(unit * i);
      // Limits the numbers to a stretch around the camera: at most 65 candidates when near (2048 /
      // 32 + 1) and 33 when far (8192 / 256 + 1), before any projecting is done.
      if (std::fabs(v - c) > reach) continue;
      float pt[3] = {0, 0, 0};
      pt[axis] = v;
      qx_str_inttodec(text, unit * i);
      if (!screenbox(p, pt[0], pt[1], pt[2], text, &box, &sx, &sy)) continue;
      bool crowded = false;
      // Earlier numbers win, so the order of the loops sets the priority: x before y before z, low
      // values before high. The three axes' zeros share the origin, so at most one 0 is shown.
      for (const placedlabel& o : placed) crowded = crowded || box.meets(o);
      if (crowded) continue;
      placed.push_back(box);
      qx_eng3d_printfont2d(sx, sy, text, kNumbers);
    }
  }
  for (int32_t axis = 0; axis < 3; ++axis) {
    float e[3] = {0, 0, 0};
    e[axis] = 256.0f;
    line3d(p, 0, 0, 0, e[0], e[1], e[2], kAxis);
    print3d(p, e[0], e[1], e[2], names[axis], kWhite);
  }
}

void sphere(const pane& p, float x, float y, float z, float radius, int32_t r, int32_t g, int32_t b) {
  qx_eng3d_drawsphere(p.pos[0], p.pos[1], p.pos[2], qx_baseed_getstate()->cameramatrix, x, y, z, radius, 6, 0, 3,
                      64, r, g, b);
}

// An event box of type 0: six translucent quads, its corners turned by the
// box's angles about its position.
void eventboxquads(const pane& p, const qx_teventbox* e, int32_t r, int32_t g, int32_t b) {
  float c[8][3];
  for (int32_t k = 0; k < 8; ++k) {
    // The bits of k choose the signs: 1 for x, 2 for y, 4 for z, so corner 5 is +x, -y, +z. The
    // sizes are half extents: a sizex of 50 spans 100 units.
    float x = (k & 1) ? e->sizex : -e->sizex, y = (k & 2) ? e->sizey : -e->sizey, z = (k & 4) ? e->sizez : -e->sizez;
    // The corner is turned while still relative to the box's centre and moved afterwards. In the
    // other order the box would swing around the world's origin.
    qx_eng3d_rotatepoint3d(x, y, z, e->ax, e->ay, e->az, &c[k][0], &c[k][1], &c[k][2]);
    c[k][0] += e->x, c[k][1] += e->y, c[k][2] += e->z;
  }
  // The four corners of a face share one sign bit, and neighbours in the list differ in a single
  // bit, which keeps the quad's outline from crossing itself. The first face, for instance, is the
  // -z side.
  static const int32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  const int32_t material = 0, alpha = 64, shader = 3;
  for (const auto& f : faces) {
    // Starts a new corner list for each quad, so corners do not pile up from one face to the next.
    qx_eng3d_resetrenderface();
    for (int32_t k : f) qx_eng3d_insertrenderface3d(c[k][0], c[k][1], c[k][2], 0, 0, 0, nullptr, nullptr);
    qx_eng3d_renderface3d(1, p.pos[0], p.pos[1], p.pos[2], qx_baseed_getstate()->cameramatrix, &material, &alpha, &r,
                          &g, &b, &shader, 1);
  }
}

int32_t boxcolour(const qx_teventbox* e, int32_t channel) {
  static const int32_t green[3] = {0, 255, 0}, orange[3] = {255, 64, 0};
  return (e->collisionid == 0 ? green : orange)[channel];
}

qx_teventbox* eventbox(qx_tbase* level, int32_t i) { return qx_base_getindexedeventbox(level, i); }

// The 3D overlays inside the level's display.
void overlays3d(qx_tbase* level, const pane& p) {
  setmatrix(p);
  if (option("baseeditor_displaypath"))
    for (int32_t i = 0; i < level->pathcount; ++i)
      if (const qx_tpath* path = level->paths[i])
        for (int32_t k = 0; k < path->keycount; ++k)
          sphere(p, path->keys[k].px, path->keys[k].py, path->keys[k].pz, 10.0f, 0, 255, 255);
  if (option("baseeditor_displaypathfind"))
    for (int32_t i = 0; i < level->pathfindcount; ++i)
      if (const qx_tpathfind* g = level->pathfinds[i])
        for (int32_t k = 0; k < g->nbnode; ++k)
          sphere(p, g->node[k].x, g->node[k].y, g->node[k].z, g->node[k].radius, 0, 255, 192);
  if (option("baseeditor_displayeventbox"))
    for (int32_t i = 0; i < qx_base_getnbeventbox(level); ++i) {
      const qx_teventbox* e = eventbox(level, i);
      if (!e) continue;
      // A box of any other type gets no volume here; overlays2d still gives it a point and its
      // name.
      if (e->type == 0) eventboxquads(p, e, boxcolour(e, 0), boxcolour(e, 1), boxcolour(e, 2));
      else if (e->type == 1) sphere(p, e->x, e->y, e->z, e->radius, boxcolour(e, 0), boxcolour(e, 1), boxcolour(e, 2));
    }
  if (option("baseeditor_displaylight")) {
    for (int32_t i = 0; i < qx_base_getnblight(level); ++i)
      if (const qx_tlight* l = qx_base_getindexedlight(level, i)) sphere(p, l->x, l->y, l->z, l->radius, 255, 255, 0);
    // Shadow entries have a fixed mark of radius 10, while lights above are drawn at their own
    // radius. Both hang on the light option.
    for (int32_t i = 0; i < level->shadowcount; ++i)
      sphere(p, level->shadows[i].x, level->shadows[i].y, level->shadows[i].z, 10.0f, 0, 255, 255);
  }
}

// The level drawn with the pane's camera: world pass, world builder, level.
void drawlevel(qx_tbase* level, const pane& p) {
  // Writes the pane's camera into the level itself, which qx_baseed_display undoes at the end of
  // the frame. The level's display is nested inside the world's, with the builder's hooks around
  // it. Runs twice for a pane when edged faces are on.
  qx_tworld3d* world = qx_base_getworld3d(level);
  qx_base_setcamerapos(level, p.pos[0], p.pos[1], p.pos[2]);
  qx_base_setcameraang(level, p.ang[0], p.ang[1], p.ang[2]);
  qx_world3d_startdisplay(world, 0);
  qx_baseed_callbuilder(&qx_tbaseedbuilder::display, level);
  qx_base_startdisplay(level);
  overlays3d(level, p);
  qx_base_enddisplay(level);
  qx_baseed_callbuilder(&qx_tbaseedbuilder::display2d, level);
  qx_world3d_enddisplay(world, 1);
}

// The actors' collision shapes and names.
void collisions(qx_tbase* level, const pane& p) {
  qx_tmatrix* m = qx_baseed_getstate()->cameramatrix;
  const int32_t orange = rgb(255, 128, 0), red = rgb(255, 0, 0);
  char text[512];
  for (int32_t i = 0; i < qx_base_getnbactor(level); ++i) {
    qx_tactor* a = qx_base_getindexedactor(level, i);
    qx_tmodel* model = a ? qx_base_getindexedmodel(level, a->modelindex) : nullptr;
    if (!model) continue;
    float x = a->firstx, y = a->firsty, z = a->firstz, h = 0, r = 0;
    qx_model_getcolcylinder(model, &h, &r);
    if (a->automat) {
      float s = a->automat->colsphere, pv = a->automat->colposition;
      // Falls back to the cylinder's radius when the automat has no sphere radius of its own.
      qx_eng3d_drawsphere3d(p.pos[0], p.pos[1], p.pos[2], m, x, y + pv, z, s > 0 ? s : r, orange);
      // The second sphere touches the cylinder's y - h end. It is drawn when its centre lies
      // beyond the first sphere's reach: with h 100, s 30 and pv 0, 70 > 30 holds and it sits at y
      // - 70; with h 50, 20 > 30 fails and one sphere is enough.
      if (s > 0 && h - s > s - pv) qx_eng3d_drawsphere3d(p.pos[0], p.pos[1], p.pos[2], m, x, y - h + s, z, s, orange);
    }
    // A mirrored cylinder runs from y - h to y + h, the plain one from y - h to y.
    float bottom = qx_model_getflagmirrorcolcylinder(model) ? h : 0.0f;
    // An eight-sided outline: two rings and the uprights. The last side ends at 8 * 1024, a full
    // turn, and so closes on the first.
    for (int32_t k = 0; k < 8; ++k) {
      float x0 = x + r * qx_eng3d_getfcos(k * 1024), z0 = z + r * qx_eng3d_getfsin(k * 1024);
      float x1 = x + r * qx_eng3d_getfcos((k + 1) * 1024), z1 = z + r * qx_eng3d_getfsin((k + 1) * 1024);
      line3d(p, x0, y - h, z0, x1, y - h, z1, red);
      line3d(p, x0, y + bottom, z0, x1, y + bottom, z1, red);
      line3d(p, x0, y - h, z0, x0, y + bottom, z0, red);
    }
    qx_str_copy(text, a->name);
    qx_str_append(text, "(");
    qx_str_append(text, model->name);
    qx_str_append(text, ")");
    label3d(p, x, y, z, text, kWhite);
  }
}

void paths2d(qx_tbase* level, const pane& p) {
  const int32_t cyan = rgb(0, 255, 255);
  char text[512];
  for (int32_t i = 0; i < level->pathcount; ++i) {
    const qx_tpath* path = level->paths[i];
    if (!path) continue;
    for (int32_t k = 0; k < path->keycount; ++k) {
      const qx_tquatern& q = path->keys[k];
      // Joins a key to the one before it, so a path of n keys has n - 1 lines and stays open.
      if (k > 0) {
        const qx_tquatern& o = path->keys[k - 1];
        line3d(p, o.px, o.py, o.pz, q.px, q.py, q.pz, cyan);
      }
      qx_str_inttodec(text, k);
      // The path's name is printed once, at the middle key: with 5 keys, key 2 reads "2 - " and
      // the name. A path of a single key carries it on key 0.
      if (k == path->keycount / 2) {
        qx_str_append(text, " - ");
        qx_str_append(text, path->name);
      }
      label3d(p, q.px, q.py, q.pz, text, kWhite);
    }
  }
}

void pathfinds2d(qx_tbase* level, const pane& p) {
  qx_tmatrix* work = qx_baseed_getstate()->workmatrix;
  const int32_t colour = rgb(0, 255, 128);
  static const int32_t turns[4][3] = {{0, 2048, 0}, {0, -2048, 0}, {2048, 0, 0}, {-2048, 0, 0}};
  // Runs backwards, so the names of the last graph are placed first and those of earlier graphs
  // move under them.
  for (int32_t i = level->pathfindcount - 1; i >= 0; --i) {
    const qx_tpathfind* g = level->pathfinds[i];
    if (!g) continue;
    for (int32_t n = 0; n < g->nbnode; ++n) {
      const qx_tpathfindnode& a = g->node[n];
      for (int32_t k = 0; k < a.nblink; ++k) {
        int32_t t = a.link[k].target;
        // A link may point outside the node list; it is skipped before the target is used as an
        // index.
        if (t < 0 || t >= g->nbnode) continue;
        const qx_tpathfindnode& b = g->node[t];
        float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Two nodes at the same place leave the direction at zero instead of dividing by zero.
        if (len > 0) dx /= len, dy /= len, dz /= len;
        dx *= a.link[k].radius, dy *= a.link[k].radius, dz *= a.link[k].radius;
        // Draws four lines from around node a, at the link's radius, that meet at node b, so the
        // narrow end shows the link's direction. For a link along z the quarter turns about y
        // start at either side in x and those about x at either side in y. For a link along x the
        // turns about x change nothing, and those two lines start further along the link.
        for (const auto& turn : turns) {
          // The work matrix is shared, so it starts from identity for each turn; otherwise the
          // turns would add up.
          qx_eng3d_matrixsetidentity(work);
          qx_eng3d_rotateymatrix(work, work, turn[1]);
          qx_eng3d_rotatezmatrix(work, work, turn[2]);
          qx_eng3d_rotatexmatrix(work, work, turn[0]);
          float rx = qx_eng3d_matrixgetcell(work, 0) * dx + qx_eng3d_matrixgetcell(work, 1) * dy +
                     qx_eng3d_matrixgetcell(work, 2) * dz;
          float ry = qx_eng3d_matrixgetcell(work, 3) * dx + qx_eng3d_matrixgetcell(work, 4) * dy +
                     qx_eng3d_matrixgetcell(work, 5) * dz;
          float rz = qx_eng3d_matrixgetcell(work, 6) * dx + qx_eng3d_matrixgetcell(work, 7) * dy +
                     qx_eng3d_matrixgetcell(work, 8) * dz;
          line3d(p, a.x + rx, a.y + ry, a.z + rz, b.x, b.y, b.z, colour);
        }
      }
    }
    for (int32_t n = 0; n < g->nbnode; ++n)
      label3d(p, g->node[n].x, g->node[n].y, g->node[n].z, g->node[n].name, kWhite);
  }
}

void point3d(const pane& p, float x, float y, float z, int32_t colour) {
  qx_eng3d_drawpoint3d(p.pos[0], p.pos[1], p.pos[2], qx_baseed_getstate()->cameramatrix, x, y, z, colour);
}

// The cursor mark: at the pane's centre, or where the 3D cursor projects.
void cursormark(const pane& p) {
  const qx_tbaseedstate* s = qx_baseed_getstate();
  // Half the pane's size, not a screen position, because the 2D calls count from the pane's
  // corner.
  float x = static_cast<float>(p.right - p.left) * 0.5f, y = static_cast<float>(p.bottom - p.top) * 0.5f;
  if (s->cursormode == 1) {
    float z = s->cursorpos[2];
    x = s->cursorpos[0], y = s->cursorpos[1];
    // Replaces x, y and z in place: the screen position, and the depth that the next line tests.
    qx_eng3d_convert3dtoscreen2d(p.pos[0], p.pos[1], p.pos[2], s->cameramatrix, &x, &y, &z);
    if (z < 1.0f) return;  // behind the camera
  }
  const int32_t green = rgb(0, 255, 0), red = rgb(255, 0, 0);
  qx_eng3d_drawsphere2d(x, y, 9.0f, green);
  qx_eng3d_drawsphere2d(x, y, 11.0f, green);
  qx_eng3d_drawsphere2d(x, y, 10.0f, kWhite);
  qx_eng3d_drawpoint2d(x, y, kWhite);
  qx_eng3d_drawline2d(x - 13, y, x - 7, y, red);
  qx_eng3d_drawline2d(x + 7, y, x + 13, y, red);
  qx_eng3d_drawline2d(x, y - 13, x, y - 7, red);
  qx_eng3d_drawline2d(x, y + 7, x, y + 13, red);
}

void overlays2d(qx_tbase* level, const pane& p) {
  setmatrix(p);
  if (option("baseeditor_animateactor")) {
    int32_t t = qx_driver_gettimer();
    for (int32_t i = 0; i < qx_base_getnbactor(level); ++i) qx_base_getindexedactor(level, i)->animcount += t;
  } else {
    // With animation off the count is held at 0, so switching it on starts the actors from the
    // beginning.
    for (int32_t i = 0; i < qx_base_getnbactor(level); ++i) qx_base_getindexedactor(level, i)->animcount = 0;
  }
  // The order of these calls decides which names keep their place: label3d moves later ones down,
  // so actors come first, then paths, pathfinds, event boxes, lights and shadows.
  if (option("baseeditor_displaycollision")) collisions(level, p);
  if (option("baseeditor_displaypath")) paths2d(level, p);
  if (option("baseeditor_displaypathfind")) pathfinds2d(level, p);
  if (option("baseeditor_displayeventbox"))
    for (int32_t i = 0; i < qx_base_getnbeventbox(level); ++i)
      if (const qx_teventbox* e = eventbox(level, i)) {
        point3d(p, e->x, e->y, e->z, rgb(boxcolour(e, 0), boxcolour(e, 1), boxcolour(e, 2)));
        label3d(p, e->x, e->y, e->z, e->name, kWhite);
      }
  if (option("baseeditor_displaylight")) {
    for (int32_t i = 0; i < qx_base_getnblight(level); ++i)
      if (const qx_tlight* l = qx_base_getindexedlight(level, i)) {
        point3d(p, l->x, l->y, l->z, rgb(255, 255, 0));
        label3d(p, l->x, l->y, l->z, l->name, kWhite);
      }
    char text[512];
    for (int32_t i = 0; i < level->shadowcount; ++i) {
      const qx_tshadow& sh = level->shadows[i];
      point3d(p, sh.x, sh.y, sh.z, rgb(0, 255, 255));
      qx_str_copy(text, sh.sectorname);
      qx_str_append(text, ":");
      qx_str_append(text, sh.objectname);
      label3d(p, sh.x, sh.y, sh.z, text, kWhite);
    }
  }
  cursormark(p);
}

// The faces of an object that face the camera (their projected corners turn
// the non-positive way), outlined from the projection the scene's frame left.
// That projection is in screen pixels; the 2D lines take places relative to
// the pane's clip box.
void outline(qx_tobj3d* o, int32_t colour) {
  if (!o || !qx_obj3d_isdisplay(o)) return;
  const float left = qx_eng3d_state.fclipxmin, top = qx_eng3d_state.fclipymin;
  for (int32_t f = 0; f < qx_obj3d_getnbface(o); ++f) {
    int32_t n = qx_obj3d_getnbpointface(o, f);
    // Fewer than three points have no turning direction to test.
    if (n < 3) continue;
    float x[3], y[3], z;
    for (int32_t k = 0; k < 3; ++k)
      qx_obj3d_getpointdst2d(o, qx_obj3d_getpointfaceindex(o, f, k), &x[k], &y[k], &z);
    // Twice the signed area of the first three points. (0,0), (10,0), (0,10) gives 100 and is
    // skipped; the same points in the opposite order give -100 and are drawn. A face seen edge-on
    // gives 0 and is drawn too.
    if ((x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]) > 0) continue;
    for (int32_t k = 0; k < n; ++k) {
      float ax, ay, bx, by;
      qx_obj3d_getpointdst2d(o, qx_obj3d_getpointfaceindex(o, f, k), &ax, &ay, &z);
      // The remainder leads the last point back to the first and closes the outline.
      qx_obj3d_getpointdst2d(o, qx_obj3d_getpointfaceindex(o, f, (k + 1) % n), &bx, &by, &z);
      qx_eng3d_drawline2d(ax - left, ay - top, bx - left, by - top, colour);
    }
  }
}

// The scene mode's selection: the current object kept within the scene's
// objects, the selected objects outlined, then the current one.
void selection(qx_tscn3d* scene) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  int32_t n = qx_scn3d_getnbobj3d(scene);
  // The order of the two limits matters for an empty scene: n = 0 first gives -1, then 0. The
  // index is then still not a valid object, which is why the last line tests n.
  if (s->currentobj3d >= n) s->currentobj3d = n - 1;
  if (s->currentobj3d < 0) s->currentobj3d = 0;
  for (int32_t i = 0; s->selection && i < qx_xarray_getnbcell(s->selection); ++i) {
    // Column 0 holds the object's index. The list can hold indexes that the scene no longer has,
    // so they are checked against n.
    int32_t index = qx_xarray_getcellint(s->selection, i, 0);
    if (index >= 0 && index < n) outline(qx_scn3d_getindexedobj3d(scene, index), rgb(127, 0, 64));
  }
  // Comes after the others, so the current object keeps its brighter colour when it is selected as
  // well.
  if (n > 0) outline(qx_scn3d_getindexedobj3d(scene, s->currentobj3d), rgb(255, 0, 128));
}

void drawpane(qx_tbase* level, const pane& p, int32_t mode) {
  const qx_tbaseedstate* s = qx_baseed_getstate();
  // Label boxes are relative to the pane, so those of the pane before would push names away for no
  // reason.
  labels.clear();
  // A level without a world draws none of the three contents, since the world and scene branches
  // require that there is no level. Grid and axes still appear.
  bool haslevel = level && qx_base_getworld3d(level);
  if (option("baseeditor_displaygrid")) grid(p, mode == 0 ? 2 : 1);
  if (haslevel) {
    drawlevel(level, p);
    if (!(qx_eng3d_getflag() & 0x2) && option("baseeditor_edgedface")) {
      // The second pass lays the same level over the shaded one as lines, then puts the z-buffer
      // mode back for what follows.
      qx_eng3d_switchtowireframe();
      drawlevel(level, p);
      qx_eng3d_switchtozbuffer();
    }
  } else if (!level && s->world3d) {
    qx_world3d_setcamera(s->world3d, p.pos[0], p.pos[1], p.pos[2], p.ang[0], p.ang[1], p.ang[2]);
    qx_world3d_startdisplay(s->world3d, 0);
    qx_world3d_enddisplay(s->world3d, 1);
  } else if (!level && s->scn3d) {
    qx_scn3d_setcamera(s->scn3d, p.pos[0], p.pos[1], p.pos[2], p.ang[0], p.ang[1], p.ang[2]);
    qx_eng3d_begin3d();
    qx_scn3d_display(s->scn3d);
    qx_eng3d_end3d();
    // Has to follow the scene's display at once, since outline reads the projected points that
    // this frame left in the objects.
    selection(s->scn3d);
  }
  if (option("baseeditor_displaygrid")) axes(p);
  if (haslevel) overlays2d(level, p);
}

void background(const pane& p, int32_t w, int32_t h, int32_t grey) {
  qx_screen_drawbox(p.left, p.top, w, h, 255, grey, grey, grey, 0, 255, 255, 255, 255);
}

}  // namespace

void qx_baseed_installdisplay(qx_tbase* level) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->editmode = QX_BASEED_EDITING;
  if (level) {
    if (s->helpermodel) {
      qx_base_insertmodel(level, "helpermodel");
      // The helper is taken to be the last model, so its index is read right after inserting. The
      // level gets a copy of the helper scene, and the editor's own stays for the next install.
      s->helpermodelindex = qx_base_getnbmodel(level) - 1;
      qx_model_insertskin(level, qx_base_getindexedmodel(level, s->helpermodelindex), qx_scn3d_copy(s->helpermodel));
      qx_base_insertactor(level, "helpermodel", s->helpermodelindex, 0, 0, 0, 0, 0, 0);
    }
    qx_baseed_callbuilder(&qx_tbaseedbuilder::installdisplay, level);
    qx_base_install(level);
    // The state's camera is put into the level after its install. With the save in
    // qx_baseed_uninstalldisplay this keeps the view from one session to the next.
    qx_base_setcamerapos(level, s->camerapos[0], s->camerapos[1], s->camerapos[2]);
    qx_base_setcameraang(level, s->cameraang[0], s->cameraang[1], s->cameraang[2]);
    for (int32_t i = 0; i < qx_base_getnbactor(level); ++i) qx_base_getindexedactor(level, i)->flags |= QX_ACTOR_DISPLAYED;
  } else if (s->world3d) {
    qx_world3d_install(s->world3d);
    qx_world3d_installmaterial3d(s->world3d);
  } else if (s->scn3d) {
    qx_scn3d_install(s->scn3d);
  }
}

void qx_baseed_uninstalldisplay(qx_tbase* level) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (level) {
    // Read before the level is uninstalled. What follows undoes the install in reverse: level,
    // builder, then the helper model.
    qx_base_getcamerapos(level, &s->camerapos[0], &s->camerapos[1], &s->camerapos[2]);
    qx_base_getcameraang(level, &s->cameraang[0], &s->cameraang[1], &s->cameraang[2]);
    qx_base_uninstall(level);
    qx_baseed_callbuilder(&qx_tbaseedbuilder::uninstalldisplay, level);
    // The helper's actor goes with its model.
    if (s->helpermodel) qx_base_deletemodel(level, s->helpermodelindex);
  } else if (s->world3d) {
    qx_world3d_uninstallmaterial3d(s->world3d);
    qx_world3d_uninstall(s->world3d);
  } else if (s->scn3d) {
    qx_scn3d_uninstall(s->scn3d);
  }
  s->editmode = QX_BASEED_NOVIEW;
}

void qx_baseed_display(qx_tbase* level) {
  const qx_tbaseedstate* s = qx_baseed_getstate();
  // The user's camera for the whole frame, read once before any pane is drawn, because drawlevel
  // overwrites the level's own camera with each pane's.
  float pos[3];
  int32_t ang[3];
  if (level) {
    qx_base_getcamerapos(level, &pos[0], &pos[1], &pos[2]);
    qx_base_getcameraang(level, &ang[0], &ang[1], &ang[2]);
  } else {
    for (int32_t i = 0; i < 3; ++i) pos[i] = s->camerapos[i], ang[i] = s->cameraang[i];
  }
  const int32_t sw = qx_screen_getsizex(), sh = qx_screen_getsizey();
  const int32_t far = option("render_farclipping");
  const int32_t vl = s->viewleft, vt = s->viewtop;
  const int32_t w = sw - vl, h = sh - vt, cx = vl + w / 2, cy = vt + h / 2;
  int32_t mode = qx_field_getindexedkeyint(qx_sys_getfield(), s->viewmodekey, 0);
  // Only the three layouts exist; any other value shows the four panes.
  if (mode < 0 || mode > 2) mode = 0;
  if (mode == 0) {
    // Frame and dividers are 3 pixels thick. The middle bar covers cx - 1 to cx + 1, and the panes
    // beside it end at cx - 4 and begin at cx + 2.
    const int32_t bars[6][4] = {{vl, vt, w, 3},     {vl, cy - 1, w, 3}, {vl, sh - 3, w, 3},
                                {vl, vt, 3, h},     {cx - 1, vt, 3, h}, {sw - 3, vt, 3, h}};
    for (const auto& b : bars) qx_screen_drawbox(b[0], b[1], b[2], b[3], 255, 192, 192, 192, 0, 255, 255, 255, 255);
    const int32_t fov = qx_eng3d_getfov();
    for (int32_t i = 0; i < 4; ++i) {
      pane p{{pos[0], pos[1], pos[2]}, {ang[0], ang[1], ang[2]}, 0, 0, 0, 0};
      switch (i) {
        case 0: p.left = vl + 3, p.top = vt + 3, p.right = cx - 4, p.bottom = cy - 4; break;
        case 1:
          p.left = cx + 2, p.top = vt + 3, p.right = sw - 5, p.bottom = cy - 4;
          // Set back 4096 along y and turned a quarter, so this pane looks along the y axis
          // however the user's camera is turned. It still follows the camera's place.
          p.pos[1] = pos[1] - 4096.0f, p.ang[0] = -2048, p.ang[1] = 0, p.ang[2] = 0;
          break;
        case 2:
          p.left = vl + 3, p.top = cy + 2, p.right = cx - 4, p.bottom = sh - 5;
          // The same along z: set back 4096, with all angles at zero.
          p.pos[2] = pos[2] + 4096.0f, p.ang[0] = p.ang[1] = p.ang[2] = 0;
          break;
        default: p.left = cx + 2, p.top = cy + 2, p.right = sw - 5, p.bottom = sh - 5; break;
      }
      // Comes before the drawing, since screenbox and outline take the pane's corner from the clip
      // box set here.
      qx_eng3d_setclipping(p.left, p.right, p.top, p.bottom, far);
      background(p, w / 2 - 4, h / 2 - 4, i == 3 ? 0 : 92);
      // The two axis views use a narrower field of view, which together with the 4096 set back
      // flattens their perspective. The value found before the loop is put back after it.
      qx_eng3d_setfov(i == 1 || i == 2 ? 512 : 2048);
      // Pane 0 shows the user's camera as wireframe and pane 3 the same camera shaded. Pane 3
      // comes last, so the loop leaves the z-buffer mode on.
      if (i < 3) qx_eng3d_switchtowireframe();
      else qx_eng3d_switchtozbuffer();
      drawpane(level, p, mode);
    }
    qx_eng3d_setfov(fov);
  } else {
    // Mode 1 leaves the strips left of viewleft and above viewtop free; mode 2 covers the whole
    // screen.
    pane p{{pos[0], pos[1], pos[2]}, {ang[0], ang[1], ang[2]}, mode == 1 ? vl : 0, mode == 1 ? vt : 0, sw, sh};
    qx_eng3d_setclipping(p.left, p.right, p.top, p.bottom, far);
    background(p, p.right - p.left, p.bottom - p.top, 0);
    drawpane(level, p, mode);
  }
  if (level) {
    // Later readers, such as qx_baseed_uninstalldisplay, take the camera from the level, so it
    // must leave the frame holding the user's view and not a pane's.
    qx_base_setcamerapos(level, pos[0], pos[1], pos[2]);
    qx_base_setcameraang(level, ang[0], ang[1], ang[2]);
  }
}

// qx_baseed_path: the path commands of the level editor: insert, import
// from a scene's camera track, delete, copy, tessellate, keys, and the
// "Path property" and "Path key property" dialogs.
#include <cstdio>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedobject.h"
#include "qx_kesread.h"
#include "qx_keyboard.h"
#include "qx_path.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// Edits paths by index: each command settles which path is meant, fetches it and stops if there is
// none. New paths are entered into the level first and then opened in the property dialog. Both
// dialogs copy path data into local variables bound to the window and write back whatever input
// was touched. For interactive moves they pass the shared placement mode a small reference holding
// level, index and key, and its callbacks fetch the path anew on each call. Dialogs also fetch
// their path again after that mode, before using it further.
qx_tpath* fetchpath(qx_tbase* level, int32_t index) { return qx_base_getindexedpath(level, index); }

// Only -1 opens the list; another index passes through unchecked. The result can be out of range,
// so callers test the fetched path for null.
int32_t choosepath(qx_tbase* level, int32_t index, const char* title) {
  if (index == -1) index = qx_baseed_choose(title, qx_base_getnbpath(level), qx_baseed_pathname, level);
  return index;
}

// The keys listed as "Key 0", "Key 1", ... in key order (plus "Key last").
int32_t choosekey(qx_tpath* path, const char* title, bool last) {
  for (int32_t k = 0, n = qx_path_getnbkey(path); k < n; ++k) {
    char text[32];
    std::snprintf(text, sizeof text, "Key %d", k);
    qx_winbox_addselect(0, text, 0);
  }
  // This row's number equals the key count: with 3 keys it is 3, the position just past the end,
  // which the insert command accepts.
  if (last) qx_winbox_addselect(0, "Key last", 0);
  return qx_winbox_select(title, nullptr, nullptr, -1, -1, 0);
}

// Enters the path into the level under a name the level does not hold
// (entering it under a held name would free that path), then names it
// "New path" with speed 256.
void enter(qx_tbase* level, qx_tpath* path) {
  char name[64];
  // Ends after at most one try more than there are paths, since each failed try means a name that
  // is held.
  for (uint32_t k = 0;; ++k) {
    std::snprintf(name, sizeof name, "New path %u (entering)", k);
    if (!qx_base_getnamedpath(level, name)) break;
  }
  qx_path_setname(path, name);
  qx_base_insertpath(level, path);
  // Renaming waits until the path is in the level, where the clash at entry can no longer occur.
  // Several paths may thus be called "New path".
  qx_path_setname(path, "New path");
  qx_path_setanimationspeed(path, 256);
}

// Gives the position that stands for the whole path and drops the angles. The path needs at least
// one key, which the delete command preserves.
void key0(qx_tpath* path, float* p) {
  int32_t a[3];
  qx_path_getkey(path, 0, &p[0], &p[1], &p[2], &a[0], &a[1], &a[2]);
}

// The whole path as the placement mode sees it: key 0's position, moved
// with every key.
struct pathref {
  // Level and index are kept instead of a path pointer, so the callbacks do not hold on to a path
  // between calls.
  qx_tbase* level;
  // The key is used only by the key callbacks; the whole-path ones work from key 0.
  int32_t index, key;
};
void* fetchref(qx_tbase* level, int32_t index) {
  static pathref ref;
  if (!qx_base_getindexedpath(level, index)) return nullptr;
  // The single static reference is refilled but keeps its key. The key dialog stores the key
  // before the placement mode starts, and the mode's own fetches must not reset it. Only one
  // placement can be active at a time.
  ref = {level, index, ref.key};
  return &ref;
}
void getpathpos(void* r, float* v) {
  key0(fetchpath(static_cast<pathref*>(r)->level, static_cast<pathref*>(r)->index), v);
}
void setpathpos(void* r, const float* v) {
  qx_tpath* path = fetchpath(static_cast<pathref*>(r)->level, static_cast<pathref*>(r)->index);
  float p[3];
  key0(path, p);
  // Shifts every key by the same difference, keeping the path's shape: with key 0 at x = 10 and a
  // target of 15, each key moves by 5.
  qx_path_move(path, v[0] - p[0], v[1] - p[1], v[2] - p[2]);
}
// One key: its position as whole numbers, or its angles.
void getkeypos(void* r, float* v) {
  auto* k = static_cast<pathref*>(r);
  int32_t a[3];
  qx_path_getkey(fetchpath(k->level, k->index), k->key, &v[0], &v[1], &v[2], &a[0], &a[1], &a[2]);
  // Truncates toward zero, so 12.7 becomes 12 and -3.5 becomes -3. As the setter writes all three
  // coordinates, the first drag also makes the undragged ones whole.
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(static_cast<int32_t>(v[i]));
}
void setkeypos(void* r, const float* v) {
  auto* k = static_cast<pathref*>(r);
  qx_tpath* path = fetchpath(k->level, k->index);
  float p[3];
  int32_t a[3];
  // Position and angles are set in one call, so the key is read first to hand its angles back
  // unchanged.
  qx_path_getkey(path, k->key, &p[0], &p[1], &p[2], &a[0], &a[1], &a[2]);
  qx_path_setkey(path, k->key, v[0], v[1], v[2], a[0], a[1], a[2]);
}
void getkeyang(void* r, float* v) {
  auto* k = static_cast<pathref*>(r);
  float p[3];
  int32_t a[3];
  qx_path_getkey(fetchpath(k->level, k->index), k->key, &p[0], &p[1], &p[2], &a[0], &a[1], &a[2]);
  // The placement callbacks work on floats, so the angles are converted here and turned back into
  // integers by the setter.
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(a[i]);
}
void setkeyang(void* r, const float* v) {
  auto* k = static_cast<pathref*>(r);
  qx_tpath* path = fetchpath(k->level, k->index);
  float p[3];
  int32_t a[3];
  // Mirrors setkeypos: here the position is read to be preserved, fraction included, while the
  // angles are replaced.
  qx_path_getkey(path, k->key, &p[0], &p[1], &p[2], &a[0], &a[1], &a[2]);
  qx_path_setkey(path, k->key, p[0], p[1], p[2], static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
                 static_cast<int32_t>(v[2]));
}

}  // namespace

// Has the signature qx_baseed_choose expects, so it can supply the rows of the path list.
const char* qx_baseed_pathname(qx_tbase* level, int32_t index) {
  return qx_path_getname(qx_base_getindexedpath(level, index));
}

void qx_baseed_pathinsert(qx_tbase* level) {
  if (!level) return;
  qx_tpath* path = qx_path_new();
  enter(level, path);
  // A new path starts with one key, placed at the cursor or where the camera looks. The property
  // dialog needs key 0 to exist for its moves.
  qx_path_insertkey(path, 0);
  float p[3];
  qx_baseed_placementpoint(level, p);
  const int32_t* a = qx_baseed_getstate()->cameraang;
  // The key takes the camera's first two angles; the third is set to 0, so a tilted camera does
  // not tilt the key.
  qx_path_setkey(path, 0, p[0], p[1], p[2], a[0], a[1], 0);
  // The path just entered is taken to be the last one in the level.
  qx_baseed_pathproperty(level, qx_base_getnbpath(level) - 1);
}

void qx_baseed_pathimport(qx_tbase* level) {
  if (!level) return;
  char file[512] = "";
  qx_winbox_fileselect("Select scene", "scn", file, -1, -1);
  if (!file[0]) return;
  qx_tscn3d* scene = QX_KES_READSAID(qx_scn3d_load, file);
  if (!scene) return;
  // A scene without a camera track has nothing to import. The check comes before a path is
  // created, so only the scene needs freeing.
  if (qx_scn3d_getnbcameraanim(scene) == 0) {
    qx_scn3d_free(scene);
    return;
  }
  qx_tpath* path = qx_path_new();
  qx_path_importscn3d(path, scene);
  enter(level, path);
  qx_baseed_pathproperty(level, qx_base_getnbpath(level) - 1);
  // The scene stays loaded until the property dialog has closed, then is released here; the early
  // return above releases it itself.
  qx_scn3d_free(scene);
}

void qx_baseed_pathdelete(qx_tbase* level, int32_t index) {
  if (!level) return;
  index = choosepath(level, index, "Select path to delete");
  // The fetch serves as the range check, so a cancelled choice deletes nothing.
  if (fetchpath(level, index)) qx_base_deletepath(level, index);
}

void qx_baseed_pathcopy(qx_tbase* level, int32_t index) {
  if (!level) return;
  index = choosepath(level, index, "Select path to copy");
  if (fetchpath(level, index)) qx_base_copypath(level, index);
}

void qx_baseed_pathtessellate(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tpath* path = fetchpath(level, choosepath(level, index, "Select path"));
  if (!path) return;
  // The dialog edits an integer, starting at 50 and offered within 1 to 65536; the path call takes
  // it as a float.
  int32_t distance = 50;
  qx_winbox_modify("Distance max", &distance, 1, 65536, -1, -1);
  qx_path_tessellate(path, static_cast<float>(distance));
}

void qx_baseed_pathinsertkey(qx_tbase* level, int32_t index) {
  if (!level) return;
  index = choosepath(level, index, "Select path");
  qx_tpath* path = fetchpath(level, index);
  if (!path) return;
  int32_t b = choosekey(path, "Select path key to insert", true);
  // Equality is allowed, unlike in the delete and edit commands, because inserting at the key
  // count appends.
  if (b < 0 || b > qx_path_getnbkey(path)) return;
  // The key must be inserted before it is set: setting first would overwrite the key already at
  // that position.
  qx_path_insertkey(path, b);
  float p[3];
  qx_baseed_placementpoint(level, p);
  const int32_t* a = qx_baseed_getstate()->cameraang;
  qx_path_setkey(path, b, p[0], p[1], p[2], a[0], a[1], 0);
  // The index has been settled above, so the dialog does not ask for the path a second time.
  qx_baseed_pathkeyproperty(level, index, b);
}

void qx_baseed_pathdeletekey(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tpath* path = fetchpath(level, choosepath(level, index, "Select path"));
  // The last key is never deleted.
  while (path && qx_path_getnbkey(path) >= 2) {
    // The list is rebuilt on each round because a deletion renumbers the keys after it. The loop
    // ends on a choice outside the list or when one key is left.
    int32_t k = choosekey(path, "Select path key to delete", false);
    if (k < 0 || k >= qx_path_getnbkey(path)) return;
    qx_path_deletekey(path, k);
  }
}

void qx_baseed_pathproperty(qx_tbase* level, int32_t index) {
  if (!level) return;
  index = choosepath(level, index, "Select path");
  qx_tpath* path = fetchpath(level, index);
  if (!path) return;
  qx_twbwindow* w = qx_baseed_dialogopen("Path property", 202, 49);
  if (!w) return;
  // The window works on this copy, on speed and on mask by address, so they must live until the
  // window is killed. The path changes only when an input is tested as touched.
  char name[512];
  int32_t speed = qx_path_getanimationspeed(path), mask = 7;
  qx_str_copy(name, qx_path_getname(path));
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 40, name, 0);
  // The values 1, 2 and 4 are the axis bits that the placement mode expects in its mask.
  qx_winbox_windowcreatecheckboxressource(w, "Move x", "Move x", 2, 27, 1, 0, &mask, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Move y", "Move y", 61, 27, 2, 0, &mask, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Move z", "Move z", 114, 27, 4, 0, &mask, 0);
  qx_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 37, 0, 0, 0);
  qx_winbox_windowcreateintinputressource(w, "Animation speed", "Animation speed", 2, 14, 5, 0, 65535, &speed, 0);
  qx_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 24, 37, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 173, 37, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 75, 37, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 122, 37, 0, 0, 0);
  // Moves the whole path so that key 0 lands on the target. It captures path by reference and
  // therefore uses the pointer fetched again after a placement.
  auto moveto = [&](const float* target) {
    float p[3];
    key0(path, p);
    qx_path_move(path, target[0] - p[0], target[1] - p[1], target[2] - p[2]);
    qx_baseed_dialogredraw(w);
  };
  while (path && qx_baseed_dialogwait(w)) {
    qx_keyboard_inkey();
    if (qx_winbox_windowtestressource(w, "Name")) qx_path_setname(path, name);
    if (qx_winbox_windowtestressource(w, "Animation speed")) qx_path_setanimationspeed(path, speed);
    if (qx_winbox_windowtestressource(w, "Move")) {
      qx_baseedplacement p{nullptr, fetchref, index, getpathpos, setpathpos};
      qx_baseed_placementmode(level, &p, mask);
      // The pointer from before the placement mode is not reused; if the path is gone, the check
      // below leaves the loop before any other button touches it.
      path = fetchpath(level, index);
      qx_baseed_dialogredraw(w);
    }
    if (!path) break;
    if (qx_winbox_windowtestressource(w, "Goto camera")) moveto(qx_baseed_getstate()->camerapos);
    if (qx_winbox_windowtestressource(w, "Find floor")) {
      // Works on the whole path against the level's world, unlike the key dialog, which drops a
      // single point.
      qx_path_recaletofloor(path, qx_base_getworld3d(level), 0, 0);
      qx_baseed_dialogredraw(w);
    }
    if (qx_winbox_windowtestressource(w, "Cursor cast")) {
      float p[3];
      // When the cast hits nothing, the path stays where it is.
      if (qx_baseed_cursorcast(level, p)) moveto(p);
    }
    if (qx_winbox_windowtestressource(w, "Locate")) {
      float p[3];
      // Goes the other way round: the camera moves to key 0 and the path is left alone.
      key0(path, p);
      qx_baseed_locate(level, p);
      qx_baseed_dialogredraw(w);
    }
  }
  qx_winbox_windowkill(w);
}

void qx_baseed_pathkeyproperty(qx_tbase* level, int32_t index, int32_t key) {
  if (!level) return;
  index = choosepath(level, index, "Select path");
  qx_tpath* path = fetchpath(level, index);
  if (!path) return;
  if (key == -1) key = choosekey(path, "Select path key to edit", false);
  // Covers a cancelled key choice as well as a bad argument, before a window exists that would
  // have to be closed.
  if (key < 0 || key >= qx_path_getnbkey(path)) return;
  qx_twbwindow* w = qx_baseed_dialogopen("Path key property", 235, 67);
  if (!w) return;
  char text[512];
  int32_t p[3] = {}, a[3] = {}, mask = 7;
  qx_winbox_windowcreatecharinputressource(w, "Index", "Index", 2, 2, 48, text, 0);
  qx_baseed_dialogposinputs(w, 2, 19, p);
  qx_baseed_dialoganginputs(w, 108, 19, a);
  qx_baseed_dialogmoveboxes(w, 195, 19, &mask);
  qx_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 55, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 56, 55, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 205, 55, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Rotate", "Rotate", nullptr, 25, 55, 0, 0, 0);
  qx_winbox_windowcreatelineressource(w, "Line", "", 2, 14, 233, 0);
  qx_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 107, 55, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 154, 55, 0, 0, 0);
  // Loads the dialog's variables from the key. Positions are shown as whole numbers, so their
  // fractions are cut off in p but remain in the path until something is written.
  auto refresh = [&] {
    float f[3];
    qx_path_getkey(path, key, &f[0], &f[1], &f[2], &a[0], &a[1], &a[2]);
    for (int i = 0; i < 3; ++i) p[i] = static_cast<int32_t>(f[i]);
    std::snprintf(text, sizeof text, "%d", key);
  };
  // Takes the angles from the dialog's variables, so the position buttons keep the angles on show.
  auto write = [&](float x, float y, float z) {
    qx_path_setkey(path, key, x, y, z, a[0], a[1], a[2]);
    qx_baseed_dialogredraw(w);
  };
  // Fills text, p and a before the first display; text has no content until then.
  refresh();
  while (qx_baseed_dialogwait(w)) {
    qx_keyboard_inkey();
    // The single | runs both tests; || would skip the angle inputs once a position input was
    // touched. Any edit writes the whole key, so changing an angle also turns x = 12.7 into 12.
    if (qx_baseed_dialogtestaxes(w, false) | qx_baseed_dialogtestaxes(w, true))
      write(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    for (int rotate = 0; rotate < 2; ++rotate)
      if (qx_winbox_windowtestressource(w, rotate ? "Rotate" : "Move")) {
        qx_baseedplacement m{nullptr, fetchref, index, rotate ? getkeyang : getkeypos, rotate ? setkeyang : setkeypos};
        // Stores the key in the shared reference before the mode starts, since its callbacks get
        // only that reference and would otherwise work on the key left from an earlier use.
        static_cast<pathref*>(fetchref(level, index))->key = key;
        qx_baseed_placementmode(level, &m, mask);
        path = fetchpath(level, index);
        qx_baseed_dialogredraw(w);
      }
    // Path and key are both checked again after a placement, before the buttons below use them.
    if (!path || key >= qx_path_getnbkey(path)) break;
    if (qx_winbox_windowtestressource(w, "Goto camera")) {
      qx_tbaseedstate* s = qx_baseed_getstate();
      qx_baseed_aquirecamera(level);
      // Copies all three camera angles, including the third, which a newly inserted key sets to 0.
      qx_path_setkey(path, key, s->camerapos[0], s->camerapos[1], s->camerapos[2], s->cameraang[0], s->cameraang[1],
                     s->cameraang[2]);
      qx_baseed_dialogredraw(w);
    }
    if (qx_winbox_windowtestressource(w, "Find floor")) {
      const float from[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
      float hit[3];
      // The floor search keeps x and z, so the key is written with the dialog's whole-number
      // values there and the contact's height; on a miss nothing is written.
      if (qx_baseed_findfloor(level, from, hit)) write(hit[0], hit[1], hit[2]);
    }
    if (qx_winbox_windowtestressource(w, "Cursor cast")) {
      float hit[3];
      if (qx_baseed_cursorcast(level, hit)) write(hit[0], hit[1], hit[2]);
    }
    if (qx_winbox_windowtestressource(w, "Locate")) {
      const float at[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
      qx_baseed_locate(level, at);
      qx_baseed_dialogredraw(w);
    }
    // Reads the key back after each pass, so the inputs show what the path holds whichever button
    // changed it.
    refresh();
  }
  // Reached both when the window is closed and when the path or key has gone.
  qx_winbox_windowkill(w);
}

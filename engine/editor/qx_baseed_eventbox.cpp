// qx_baseed_eventbox: the event box commands of the level editor: insert,
// copy, delete and the "Eventbox property" dialog.
#include <initializer_list>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedobject.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_keyboard.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// An index of -1 means "ask the user"; other values pass through unchecked. The range is not
// tested here, so callers look the box up and stop when the lookup gives null.
int32_t choosebox(qx_tbase* level, int32_t index) {
  if (index == -1)
    index = qx_baseed_choose("Select eventbox", qx_base_getnbeventbox(level), qx_baseed_eventboxname, level);
  return index;
}

// Looks the box up by level and index with the untyped signature that qx_baseedplacement takes.
// The get and set pairs below share one shape, three floats behind a void pointer, so one
// placement mode can drive position, size, radius or angles.
void* fetchbox(qx_tbase* level, int32_t index) { return qx_base_getindexedeventbox(level, index); }
qx_teventbox* box(void* b) { return static_cast<qx_teventbox*>(b); }
void getpos(void* b, float* v) { qx_eventbox_getfirstpos(box(b), &v[0], &v[1], &v[2]); }
void setpos(void* b, const float* v) { qx_eventbox_setfirstpos(box(b), v[0], v[1], v[2]); }
void getsize(void* b, float* v) { qx_eventbox_getsize(box(b), &v[0], &v[1], &v[2]); }
void setsize(void* b, const float* v) { qx_eventbox_setsize(box(b), v[0], v[1], v[2]); }
// A radius is one number, so the other two floats are zeroed rather than left undefined; setradius
// reads back only v[0].
void getradius(void* b, float* v) { v[0] = qx_eventbox_getradius(box(b)), v[1] = v[2] = 0; }
void setradius(void* b, const float* v) { qx_eventbox_setradius(box(b), v[0]); }
void getang(void* b, float* v) {
  int32_t a[3];
  qx_eventbox_getang(box(b), &a[0], &a[1], &a[2]);
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(a[i]);
}
// Angles are whole numbers in the box, so the cast drops the fraction toward zero: 12.9 is stored
// as 12 and -12.9 as -12.
void setang(void* b, const float* v) {
  qx_eventbox_setang(box(b), static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]));
}

// The new last box placed in front of the camera, then its dialog.
void placelast(qx_tbase* level) {
  // Relies on the insert having appended the box: with 5 boxes after it, the new one is index 4.
  int32_t last = qx_base_getnbeventbox(level) - 1;
  qx_teventbox* b = qx_base_getindexedeventbox(level, last);
  const float* c = qx_baseed_getstate()->camerapos;
  qx_eventbox_setfirstpos(b, c[0], c[1], c[2]);
  float p[3];
  qx_baseed_placementpoint(level, p);
  qx_eventbox_setfirstpos(b, p[0], p[1], p[2]);
  qx_baseed_eventboxproperty(level, last);
}

}  // namespace

const char* qx_baseed_eventboxname(qx_tbase* level, int32_t index) {
  return qx_eventbox_getname(qx_base_getindexedeventbox(level, index));
}

void qx_baseed_eventboxinsert(qx_tbase* level) {
  if (!level) return;
  qx_base_inserteventbox(level, qx_eventbox_new());
  placelast(level);
}

void qx_baseed_eventboxcopy(qx_tbase* level, int32_t index) {
  if (!level) return;
  // A cancelled choice or a bad index ends as a null source, and nothing is inserted.
  qx_teventbox* source = qx_base_getindexedeventbox(level, choosebox(level, index));
  if (!source) return;
  qx_base_inserteventbox(level, qx_eventbox_copy(source));
  placelast(level);
}

void qx_baseed_eventboxdelete(qx_tbase* level, int32_t index) {
  if (!level) return;
  index = choosebox(level, index);
  // The lookup serves as the range test, so a cancelled choice deletes nothing.
  if (qx_base_getindexedeventbox(level, index)) qx_base_deleteeventbox(level, index);
}

void qx_baseed_eventboxproperty(qx_tbase* level, int32_t index) {
  if (!level) return;
  index = choosebox(level, index);
  qx_teventbox* b = qx_base_getindexedeventbox(level, index);
  if (!b) return;
  qx_baseed_aquirecamera(level);
  qx_twbwindow* w = qx_baseed_dialogopen("Eventbox property", 305, 67);
  if (!w) return;
  char name[512] = "";
  // These locals are the storage the widgets are bound to by address, so they must outlive the
  // window. The mask of 7 (1 + 2 + 4) starts with its three low bits set.
  int32_t p[3] = {}, s[3] = {}, a[3] = {}, type = 0, mask = 7;
  static const char* const sizes[3] = {"Sizex", "Sizey", "Sizez"};
  static const char* const angles[3] = {"Angx", "Angy", "Angz"};
  // The name given to each widget is also the key the loop below tests it by, so the two strings
  // must stay identical.
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, name, 0);
  qx_winbox_windowcreatebuttonressource(w, "Edit field", "Edit field", nullptr, 259, 42, 0, 0, 0);
  qx_baseed_dialogposinputs(w, 2, 19, p);
  for (int i = 0; i < 3; ++i)
    qx_winbox_windowcreateintinputressource(w, sizes[i], sizes[i], 79, 19 + 12 * i, 5, 0, 32767, &s[i], 0);
  qx_baseed_dialogmoveboxes(w, 197, 19, &mask);
  qx_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 55, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 79, 55, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 228, 55, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Size", "Size", nullptr, 25, 55, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Copy field", "Copy field", nullptr, 259, 55, 0, 0, 0);
  qx_winbox_windowcreatelineressource(w, "Line", "", 2, 14, 304, 0);
  qx_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 130, 55, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 177, 55, 0, 0, 0);
  // Event box angles take -8192 to 8192.
  qx_winbox_windowcreateintinputressource(w, "Angx", "Angx", 130, 19, 5, -8192, 8192, &a[0], 0);
  // Cube and Sphere share the variable type, with the values 0 and 1; the Size command below
  // relies on 1 meaning sphere.
  qx_winbox_windowcreatecheckboxressource(w, "Cube", "Cube", 259, 19, 0, 0, &type, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Sphere", "Sphere", 259, 29, 0, 1, &type, 0);
  qx_winbox_windowcreatebuttonressource(w, "Rotate", "Rotate", nullptr, 48, 55, 0, 0, 0);
  qx_winbox_windowcreateintinputressource(w, "Angy", "Angy", 130, 31, 5, -8192, 8192, &a[1], 0);
  qx_winbox_windowcreateintinputressource(w, "Angz", "Angz", 130, 43, 5, -8192, 8192, &a[2], 0);
  qx_winbox_windowcreatebuttonressource(w, "Id", "Id", nullptr, 244, 42, 0, 0, 0);
  // Run after each command. The box is fetched again by index instead of trusting the old pointer,
  // so b may be null afterwards, which ends the loop.
  auto changed = [&] {
    qx_baseed_dialogredraw(w);
    b = qx_base_getindexedeventbox(level, index);
  };
  auto place = [&](const float* at) {
    qx_eventbox_setfirstpos(b, at[0], at[1], at[2]);
    changed();
  };
  // Hands the box to the interactive placement with the accessors for the property being changed;
  // single is true for the radius, where only the first float counts.
  auto mode = [&](void (*get)(void*, float*), void (*set)(void*, const float*), bool single) {
    qx_baseedplacement m{b, fetchbox, index, get, set, single};
    qx_baseed_placementmode(level, &m, mask);
    changed();
  };
  // Each pass reloads the widget variables from the box, waits for input, then writes the used
  // widget back. The box holds the truth: a value not written back is overwritten on the next
  // pass.
  while (b) {
    float f[3];
    qx_str_copy(name, qx_eventbox_getname(b));
    qx_eventbox_getfirstpos(b, &f[0], &f[1], &f[2]);
    // The dialog shows whole numbers. A box at 10.7, 20.2, 5.9 shows 10, 20, 5, and typing 12 for
    // x then stores 12, 20, 5, since all three axes are written together.
    for (int i = 0; i < 3; ++i) p[i] = static_cast<int32_t>(f[i]);
    qx_eventbox_getsize(b, &f[0], &f[1], &f[2]);
    for (int i = 0; i < 3; ++i) s[i] = static_cast<int32_t>(f[i]);
    qx_eventbox_getang(b, &a[0], &a[1], &a[2]);
    type = qx_eventbox_gettype(b);
    if (!qx_baseed_dialogwait(w)) break;
    qx_keyboard_inkey();
    // The comma keeps both calls under the if.
    if (qx_winbox_windowtestressource(w, "Name")) qx_eventbox_setname(b, name), changed();
    // One bit per axis: a result of 4 means the third input was used, and i = 2 matches it.
    int32_t used = qx_baseed_dialogtestaxes(w, false);
    for (int i = 0; i < 3; ++i)
      if (used & (1 << i)) {
        const float at[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
        place(at);
      }
    for (const char* g : sizes)
      if (qx_winbox_windowtestressource(w, g))
        qx_eventbox_setsize(b, static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])), changed();
    for (const char* g : angles)
      if (qx_winbox_windowtestressource(w, g)) qx_eventbox_setang(b, a[0], a[1], a[2]), changed();
    for (const char* g : {"Cube", "Sphere"})
      if (qx_winbox_windowtestressource(w, g)) qx_eventbox_settype(b, type), changed();
    if (qx_winbox_windowtestressource(w, "Id")) {
      int32_t id = qx_eventbox_getcollisionid(b);
      qx_winbox_idmodify("Collision id", &id, -1, -1);
      qx_eventbox_setcollisionid(b, id);
      changed();
    }
    if (qx_winbox_windowtestressource(w, "Move")) mode(getpos, setpos, false);
    // The placement before may have left b null, hence the test here and on Rotate, and the break
    // before the commands that use b directly.
    if (b && qx_winbox_windowtestressource(w, "Size")) {
      if (qx_eventbox_gettype(b) == 1)
        mode(getradius, setradius, true);
      else
        mode(getsize, setsize, false);
    }
    if (b && qx_winbox_windowtestressource(w, "Rotate")) mode(getang, setang, false);
    if (!b) break;
    if (qx_winbox_windowtestressource(w, "Goto camera")) {
      // c points into the shared editor state, so this updates the stored camera position as well
      // as moving the box there.
      float* c = qx_baseed_getstate()->camerapos;
      qx_base_getcamerapos(level, &c[0], &c[1], &c[2]);
      place(c);
    }
    if (qx_winbox_windowtestressource(w, "Find floor")) {
      float from[3], hit[3];
      qx_eventbox_getfirstpos(b, &from[0], &from[1], &from[2]);
      // Without a hit the box stays where it is, and only the redraw and lookup are done.
      if (qx_baseed_findfloor(level, from, hit))
        place(hit);
      else
        changed();
    }
    if (qx_winbox_windowtestressource(w, "Cursor cast")) {
      float hit[3];
      if (qx_baseed_cursorcast(level, hit))
        place(hit);
      else
        changed();
    }
    if (qx_winbox_windowtestressource(w, "Locate")) {
      qx_eventbox_getfirstpos(b, &f[0], &f[1], &f[2]);
      qx_baseed_locate(level, f);
      changed();
    }
    if (qx_winbox_windowtestressource(w, "Copy field")) {
      int32_t k = qx_baseed_choose("Select eventbox", qx_base_getnbeventbox(level), qx_baseed_eventboxname, level);
      qx_teventbox* from = qx_base_getindexedeventbox(level, k);
      // Fetched again because the selection dialog ran in between. Choosing the box itself, or
      // cancelling, copies nothing.
      b = qx_base_getindexedeventbox(level, index);
      if (from && from != b) {
        // Copy first, then free the old field, then attach the copy, so each box keeps a field of
        // its own.
        qx_tfield* copy = qx_field_copy(qx_eventbox_getfield(from));
        qx_field_free(qx_eventbox_getfield(b));
        qx_eventbox_setfield(b, copy);
      }
      changed();
    }
    if (qx_winbox_windowtestressource(w, "Edit field")) {
      qx_tfield* field = qx_eventbox_getfield(b);
      // A box without a field gets a fresh one to edit. The returned pointer is what gets stored,
      // since the editor may hand back another field or none.
      if (!field) field = qx_field_new();
      qx_eventbox_setfield(b, qx_baseed_keepfield(qx_baseed_fieldeditor(field, "Eventbox field")));
      changed();
    }
  }
  // Both ways out of the loop, a closed dialog and a vanished box, arrive here.
  qx_winbox_windowkill(w);
}

// qx_baseed: the editor state, the module's install and uninstall, the
// accessors of the edited level, world and scene, and the script
// registrations.
#include "qx_baseed.h"

#include <cstring>

#include "qx_base.h"
#include "qx_baseedbuilder.h"
#include "qx_baseedproject.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_grapheditor.h"
#include "qx_hold.h"
#include "qx_kesbind.h"
#include "qx_kestools.h"
#include "qx_scn3dlive.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_winboxhelptree.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_baseed);

qx_tbaseedstate state;

// The level, world and scene the editor edits, and its helper model (which
// it frees with its project), are held by it: a script's
// free of one of them, or its insert into another holder, is refused
// naming the editor. A record freed under the editor all the same (by a
// native caller, with what held it, or by an editor command given it) is
// no longer held, and the editor forgets it before it next looks at its
// state.
qx_tholder holds(const void* record) {
  const bool held = record && ((record == state.base && qx_base_find(record)) ||
                               (record == state.world3d && qx_world3d_find(record)) ||
                               ((record == state.scn3d || record == state.helpermodel) &&
                                qx_scn3dlive_findscene(record)));
  return {held ? "level editor" : nullptr, held ? &state : nullptr};
}

void forgetgone() {
  if (state.base && !qx_base_find(state.base)) state.base = nullptr;
  if (state.world3d && !qx_world3d_find(state.world3d)) state.world3d = nullptr;
  if (state.helpermodel && !qx_scn3dlive_findscene(state.helpermodel)) state.helpermodel = nullptr;
  if (state.scn3d && !qx_scn3dlive_findscene(state.scn3d)) {
    state.scn3d = nullptr;
    state.currentobj3d = 0;
    if (state.selection) qx_xarray_deleteall(state.selection, kSource, __LINE__);
  }
}

// What the builder registered.
constinit qx_tbaseedbuilder builder{};

// The help tree lists the project's scripts, sheets and graphs and the
// edited level.
constexpr qx_thelptreeproject kHelpTreeProject{
    qx_baseed_getnbbasic, qx_baseed_getindexedbasic, qx_baseed_getnbfield, qx_baseed_getindexedfield,
    qx_baseed_getnbgrapheditor, [](int32_t i) { return qx_baseed_getstate()->grapheditor[i]; },
    qx_baseed_getptrbase};

// A pointer the setters accept: null, or a live record of the kind.
template <class T, class F>
bool acceptable(T* p, F find, const char* refusal) {
  if (!p || find(p) == p) return true;
  qx_winbox_printconsol(refusal);
  return false;
}

}  // namespace

qx_tbaseedstate* qx_baseed_getstate() {
  forgetgone();
  return &state;
}

// ---- Module ----

int32_t qx_baseed_install() {
  std::memset(&state, 0, sizeof state);
  state.viewtop = 19;
  state.viewleft = 184;
  state.cameramatrix = qx_eng3d_newmatrix();
  state.workmatrix = qx_eng3d_newmatrix();
  state.selection = qx_xarray_newarray(4, kSource, __LINE__);
  state.movespeed = 16.0f;
  state.camerapos[1] = -1000.0f;
  state.camerapos[2] = 2000.0f;
  qx_tfield* settings = qx_sys_getfield();
  state.viewmodekey = settings ? qx_field_getkeyindex(settings, "morvatin_viewmode") : -1;
  qx_baseed_openfileselectfolders(true);
  return 0;
}

int32_t qx_baseed_uninstall() {
  qx_baseed_openfileselectfolders(false);
  if (state.selection) qx_xarray_free(state.selection, kSource, __LINE__);
  if (state.cameramatrix) qx_eng3d_freematrix(state.cameramatrix);
  if (state.workmatrix) qx_eng3d_freematrix(state.workmatrix);
  // The script password is wiped in a way no optimisation may drop.
  explicit_bzero(state.password, sizeof state.password);
  std::memset(&state, 0, sizeof state);
  return 0;
}

// ---- Editor state ----

void qx_baseed_register() {
  qx_hold_addquery(holds);
  // The level install asks the edit mode (its view's fast rendering leaves
  // the level's scripts out).
  qx_base_seteditmodehook(qx_baseed_geteditmode);
  qx_winbox_sethelptreeproject(&kHelpTreeProject);
}

int32_t qx_baseed_seteditmode(int32_t mode) { return state.editmode = mode; }
int32_t qx_baseed_geteditmode() { return state.editmode; }

void qx_baseed_setbuilder(const qx_tbaseedbuilder& b) { builder = b; }

const qx_tbaseedbuilder& qx_baseed_getbuilder() { return builder; }

qx_tscn3d* qx_baseed_getptrscn3d() { return qx_baseed_getstate()->scn3d; }
void qx_baseed_setptrscn3d(qx_tscn3d* scene) {
  if (!acceptable(scene, qx_scn3dlive_findscene, "qx_baseed_setptrscn3d() error: not a scene")) return;
  state.scn3d = scene;
  state.currentobj3d = 0;
  if (state.selection) qx_xarray_deleteall(state.selection, kSource, __LINE__);
}

qx_tworld3d* qx_baseed_getptrworld3d() { return qx_baseed_getstate()->world3d; }
void qx_baseed_setptrworld3d(qx_tworld3d* world) {
  if (acceptable(world, qx_world3d_find, "qx_baseed_setptrworld3d() error: not a world")) state.world3d = world;
}

qx_tbase* qx_baseed_getptrbase() { return qx_baseed_getstate()->base; }
void qx_baseed_setptrbase(qx_tbase* level) {
  if (!acceptable(level, qx_base_find, "qx_baseed_setptrbase() error: not a level")) return;
  // Another level is not the one a project's key lists.
  if (level != state.base) state.listedfilename[0] = 0;
  state.base = level;
}

bool qx_baseed_mayfree(const void* record, const char* operation) {
  const qx_tholder other = qx_hold_findbeside(record, &state);
  if (!other.kind) return true;
  qx_kestools_reportheld(QX_SOURCEFILE, __LINE__, operation, other.kind, other.holder);
  return false;
}

qx_tscn3d* qx_baseed_gethelpermodel() { return qx_baseed_getstate()->helpermodel; }
void qx_baseed_sethelpermodel(qx_tscn3d* scene) { state.helpermodel = scene; }

int32_t qx_baseed_getnbfield() { return state.nbfield; }
qx_tfield* qx_baseed_getindexedfield(int32_t index) {
  if (index < 0 || index >= state.nbfield || !state.field) return nullptr;
  return state.field[index];
}

// ---- Script forms ----

void qx_baseed_scriptseteditmode(int32_t mode) { qx_baseed_seteditmode(mode); }

// ---- Script operations ----

int32_t qx_baseed_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_BASEED_GFUNCS);
  return 0;
}

// qx_model: models, the shared description of one kind of actor in a level:
// a skin with its clips, named groups of clips picked from at random, a
// vertical collision cylinder, a dynamic light type, two collision flags and
// a property sheet.
//
// Models live inline in the level database's model array; actors name them
// by index. This module reads and writes the MDEL chunk (the reader appends
// to the level and replaces a same-named model with its actors) and edits
// skins, clips and groups for the editor. The record and the group questions
// the actors ask sit below the actors, in qx_modelrecord (the world floor).
//
// Sources:
//   qx_model.cpp      record, skin and clip editing, groups, MDEL chunks and
//                     files, the script operations
//
// Calls: qx_base (the model array), qx_skin, qx_scn3d, qx_field, qx_array,
// qx_filechunck, qx_file, qx_plugin (the custom-skin clip count), qx_sys
// (random, settings) and qx_winbox (messages, the console window).
#pragma once

#include <cstdint>

#include "qx_kestraits.h"
#include "qx_modelrecord.h"
#include "qx_types.h"

struct qx_tbase;
struct qx_tfield;
struct qx_tscn3d;
struct qx_tskin;

// ---- Files ----

// Reads the first MDEL chunk found from offset and appends its model to the
// level, replacing a model of the same name (case ignored) and that model's
// actors; null, the level unchanged, when the chunk is missing or refused.
qx_tmodel* qx_model_loadchunck(qx_tbase* base, int32_t handle, int32_t limit, int32_t offset);
// The model of a file, appended as by loadchunck; null for a missing or empty file.
qx_tmodel* qx_model_load(qx_tbase* base, const char* name);
// Writes one MDEL chunk; its size (0 for a null model).
int32_t qx_model_savechunck(qx_tmodel* model, int32_t handle);
// Replaces the file with the model's chunk; 0, or -1 when nothing was written
// (the console told which file and why when the file could not be).
int32_t qx_model_save(qx_tmodel* model, const char* name);

// ---- Fields (a null model: setters nothing, getters 0 or null) ----

char* qx_model_getname(qx_tmodel* model);
// Copies at most 511 characters.
void qx_model_setname(qx_tmodel* model, const char* name);
qx_tfield* qx_model_getfield(qx_tmodel* model);
void qx_model_setfield(qx_tmodel* model, qx_tfield* field);
int32_t qx_model_getcustomskin(qx_tmodel* model);
void qx_model_setcustomskin(qx_tmodel* model, int32_t value);
int32_t qx_model_getdynamiclighttype(qx_tmodel* model);
void qx_model_setdynamiclighttype(qx_tmodel* model, int32_t type);
qx_tskin* qx_model_getskin(qx_tmodel* model);
void qx_model_setflagmirrorcolcylinder(qx_tmodel* model);
void qx_model_unsetflagmirrorcolcylinder(qx_tmodel* model);
int32_t qx_model_getflagmirrorcolcylinder(qx_tmodel* model);
void qx_model_setflagdynamiccollision(qx_tmodel* model);
void qx_model_unsetflagdynamiccollision(qx_tmodel* model);
int32_t qx_model_getflagdynamiccollision(qx_tmodel* model);
// Height first, then radius (the chunk stores them the other way round).
void qx_model_getcolcylinder(qx_tmodel* model, float* height, float* radius);
void qx_model_setcolcylinder(qx_tmodel* model, float height, float radius);

// The number of clips: the skin's, or the custom-skin hook's answer for a
// model with a custom skin when a plug-in registered it.
int32_t qx_model_getnbanim(qx_tmodel* model);

// ---- Skin and clip editing (a level that is not running) ----

// Replaces the skin by one built from the scene, which is consumed (freed
// for a null level or model).
void qx_model_insertskin(qx_tbase* base, qx_tmodel* model, qx_tscn3d* scene);
// Frees the skin in the level's world and every group.
void qx_model_deleteskin(qx_tbase* base, qx_tmodel* model);
// Appends the scene as a clip when the skin has a level-0 scene; the scene
// is freed in every case.
void qx_model_insertanim(qx_tmodel* model, qx_tscn3d* scene, const char* name);
// Replaces the clip's keys by the scene's; the scene is freed (a null scene
// does nothing).
void qx_model_replaceanim(qx_tmodel* model, qx_tscn3d* scene, int32_t clip, const char* name);
// Deletes the clip and renumbers the groups' members.
void qx_model_deleteanim(qx_tmodel* model, int32_t clip);
void qx_model_insertweld(qx_tmodel* model);
void qx_model_deleteweld(qx_tmodel* model);

// ---- Groups ----

// Adds the clip to the named group (made at the end when absent); 1 when
// the group holds the clip afterwards, 0 for no name or a clip out of range.
int32_t qx_model_insertgroupanim(qx_tmodel* model, const char* name, int32_t clip);
// Removes the clip from the first group of that name holding it; a group
// left empty goes too.
void qx_model_deletegroupanim(qx_tmodel* model, const char* name, int32_t clip);
// Removes members at or past the clip count and the groups left empty.
void qx_model_checkgroupanim(qx_tmodel* model);
void qx_model_freegroupanim(qx_tmodel* model);
// Replaces the groups by those of the open GANI chunk, names of namesize
// bytes (512; 256 in old level files): the groups stored whole, a count or
// member count past the chunk cut to what it holds.
void qx_model_readgroupanim(qx_tmodel* model, int32_t handle, int32_t namesize);
void* qx_model_getparentclass(qx_tmodel* model);
void qx_model_setparentclass(qx_tmodel* model, void* owner, qx_tdestroycallback destroy);

// Frees what the model owns (groups, skin in the level's world, field) and
// releases its owner link; the cell itself stays (it belongs to the level's
// array). world may be null.
struct qx_tworld3d;
void qx_model_release(qx_tmodel* model, qx_tworld3d* world);

// ---- Script operations ----

int32_t qx_model_ginstall(qx_tkesclass* c);

// Registered by qx_model_ginstall in this order.
#define QX_MODEL_GFUNCS(X)                                                                                        \
  X(qx_model_ginstall) X(qx_model_getparentclass) X(qx_model_setparentclass) X(qx_model_load)                     \
  X(qx_model_loadchunck) X(qx_model_save) X(qx_model_savechunck) X(qx_model_getfield)                             \
  X(qx_model_getcustomskin) X(qx_model_getname) X(qx_model_getskin) X(qx_model_setfield)                          \
  X(qx_model_setcustomskin) X(qx_model_insertskin) X(qx_model_deleteskin) X(qx_model_insertanim)                  \
  X(qx_model_replaceanim) X(qx_model_deleteanim) X(qx_model_insertweld) X(qx_model_deleteweld)                    \
  X(qx_model_checkgroupanim) X(qx_model_freegroupanim) X(qx_model_getnbgroupanim)                                 \
  X(qx_model_getdynamiclighttype) X(qx_model_getflagmirrorcolcylinder) X(qx_model_getflagdynamiccollision)        \
  X(qx_model_setdynamiclighttype) X(qx_model_setflagmirrorcolcylinder) X(qx_model_unsetflagmirrorcolcylinder)     \
  X(qx_model_setflagdynamiccollision) X(qx_model_unsetflagdynamiccollision) X(qx_model_setname)                   \
  X(qx_model_getcolcylinder) X(qx_model_setcolcylinder) X(qx_model_insertgroupanim)                               \
  X(qx_model_deletegroupanim) X(qx_model_getindexedgroupanim) X(qx_model_getgroupanimname)                        \
  X(qx_model_getnamedgroupanim) X(qx_model_getgroupanimindex) X(qx_model_getgroupanimnbanim)                      \
  X(qx_model_getrandomgroupanim) X(qx_model_getgroupanimindexanim)

// The custom-skin value is handed to scripts as a pointer-sized value.
template <> inline constexpr int32_t qx_kes_bindresult<qx_model_getcustomskin> = QX_KES_VOID;
// The level and the model are both required.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_model_insertskin> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_model_deleteskin> = 0x3;
// A save refused for a null model answers its failure.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_model_save> = -1;

// The skin insert takes its scene, the clip inserts free theirs: none held
// by another record (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_model_insertskin> = 0x4;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_model_insertanim> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_model_replaceanim> = 0x2;

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_model_load> = {
    .name = 1, .content = "damaged or not a model file"};

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_model_setparentclass, 1, qx_kes_kept())

// A model's clip groups, which it holds and frees.
QX_KES_HOLDS(qx_model_getindexedgroupanim, -1, 0, "qx_model")

// qx_projectile: short-lived actors made while a level runs, typically by a
// weapon's "weapon_fire" label. A projectile is an ordinary actor record
// taken from the installed level's projectile container, driven by three
// labels of a script class (install, uninstall, manage) and freed by the
// level's manage step once the script marks it deleted. Every actor
// operation works on a projectile.
//
// A projectile's copy of its class's globals is a cell of the level's
// projectile variable pool when the class's snapshot fits the cell, else a
// block of its own: any class may be given, and a larger one would overrun
// the cell. qx_projectile_freeclonedvar gives back either.
//
// Calls: qx_baserecord (the installed level, its containers and models), qx_xarray,
// qx_kes (labels, the class's globals), qx_skin and qx_plugin (the start of
// the first clip), qx_mem, qx_kestools (reports).
#pragma once

#include <cstdint>

#include "qx_kestraits.h"

struct qx_tactor;
struct qx_tbase;

// A new projectile of the installed level with the model at that index, the
// class and its three labels (instruction indexes; -1: none), at the
// position and angles; its install label is run. Null, and no cell taken,
// when no level is installed or the index names no model of it.
qx_tactor* qx_projectile_create(int32_t model, qx_tkesclass* c, int32_t install, int32_t uninstall, int32_t manage,
                                float x, float y, float z, int32_t ax, int32_t ay, int32_t az);
// Runs the projectile's uninstall label and marks it deleted; the level
// frees it in its manage step, so it may still be read until then. Nothing
// for an actor that is not a projectile of the installed level.
void qx_projectile_delete(qx_tactor* projectile);
// Gives the projectile's copy of its class's globals back (to the level's
// pool, or frees its own block) and clears it; for the level's free of the
// projectile.
void qx_projectile_freeclonedvar(qx_tbase* base, qx_tactor* projectile);

// ---- Script operations ----

int32_t qx_projectile_ginstall(qx_tkesclass* c);

// Registered by qx_projectile_ginstall in this order (3).
#define QX_PROJECTILE_GFUNCS(X) X(qx_projectile_ginstall) X(qx_projectile_create) X(qx_projectile_delete)


// qx_world3dwork: what the world's sources share and nothing else calls:
// the sector octree, the renumbering of portal objects after a scene moved
// its objects, the box object of an empty sector.
#pragma once

#include <cstdint>
#include <vector>

#include "qx_world3d.h"

// The approximate square root of culling and node spheres.
float qx_world3d_sqrt(float v);
// The octree resolver of a sector: object id -> the object of the scene.
void* qx_world3d_objectpointer(int32_t id, void* scene);
// Refreshes the sector octree's object pointers from their ids.
void qx_world3d_pointoctree(qx_tworld3dsector* s);
// The sector takes the tree's lists into its inline octree (emptied
// before) and the tree's record is freed; null: nothing.
void qx_world3d_adoptoctree(qx_tworld3dsector* s, qx_toctree* tree);
// Makes the sector octree again over the scene's static objects.
void qx_world3d_buildsectoroctree(qx_tworld3dsector* s);
// Renumbers the sector's portal objects old -> moved[old] (count cells;
// -1 for an object that went, which the repair then removes with the way
// back). An index outside the map stays as it is, for the repair to see.
void qx_world3d_remapportals(qx_tworld3d* w, int32_t sector, const int32_t* moved, int32_t count);
// The scene's object addresses, in order: objects keep their address when
// a scene sorts them, so a snapshot tells where each went.
std::vector<qx_tobj3d*> qx_world3d_objects(const qx_tscn3d* scene);
// Renumbers the sector's portal objects after its scene reordered the
// objects of the snapshot.
void qx_world3d_followobjects(qx_tworld3d* w, int32_t sector, const std::vector<qx_tobj3d*>& before);
// Checks the sector scene with the portals following its objects, merges a
// slot the check made into the world, remakes a sector octree it had.
void qx_world3d_checksector(qx_tworld3d* world, int32_t sector);
// Appends a hidden box object "name" of half size r at (x, y, z), welded and
// mapped, faces of shader 2, material 0, colour 0; the new object (the last
// one), null when it could not be added.
qx_tobj3d* qx_world3d_boxobject(qx_tscn3d* scene, const char* name, float x, float y, float z, float r);

// qx_scn3dlive: the scenes the engine made and still holds, and through them
// their objects. Scene and object records hold native pointers (object
// arrays, points, faces) that the pipeline and the shadows follow, so a
// record a script hands over is accepted only when it is one of these: never
// because its address lies in the script arena, where a script may have
// written anything. The scene module adds a scene when it has made or loaded
// it, and removes it before it frees it; until then nothing is live and the
// operations that take a scene or an object from a script do nothing.
#pragma once

#include <cstdint>

struct qx_tscn3d;
struct qx_tobj3d;

// At install, from the engine's module list: the query that names a scene
// as the holder of its slots' bitmaps.
void qx_scn3dlive_register();
// Makes a scene live (once; adding it again changes nothing). 0 when the set
// cannot grow (the scene then stays unknown to scripts), else 1.
int32_t qx_scn3dlive_add(qx_tscn3d* scene);
// Forgets a scene, and so its objects; an unknown scene is ignored.
void qx_scn3dlive_remove(qx_tscn3d* scene);
// Scenes live now.
int32_t qx_scn3dlive_count();
// Empties every live scene's slot that shows this bitmap: the record that
// holds it (a world's material list, whose bitmaps a merged scene shares)
// is freeing it.
void qx_scn3dlive_dropbitmap(const void* bitmap);
// The live scene at that address, or null. The address is compared, never
// read through.
qx_tscn3d* qx_scn3dlive_findscene(const void* address);
// The object at that address when it is one of a live scene's object
// pointers, or null.
qx_tobj3d* qx_scn3dlive_findobject(const void* address);

// qx_baseedbuilder: what the level editor asks of the builder, the floor
// above it: the world builder's grid in the editor's view and with the
// project's level, its model and texture imports, and the exchange formats
// (AXA, OBJ, RTG) of the scene file commands. The builder registers its
// operations at install (qx_wbuilder_register, from the engine's module
// list); a slot nobody set does nothing and gives 0 or null.
#pragma once

#include <cstdint>

struct qx_tbase;
struct qx_tscn3d;

struct qx_tbaseedbuilder {
  // The world builder with the project (qx_wbuilder_free, _load, _save).
  void (*free)();
  void (*load)(const char* name);
  int32_t (*save)(const char* name);
  // Its grid in the editor's view.
  void (*installdisplay)(qx_tbase* level);
  void (*uninstalldisplay)(qx_tbase* level);
  void (*display)(qx_tbase* level);
  void (*display2d)(qx_tbase* level);
  // A project import's builder model and textures.
  void (*importmodel)(const char* directory);
  void (*importtexture)(const char* directory);
  // The converters.
  qx_tscn3d* (*importaxa)(const char* file);
  int32_t (*exportaxa)(qx_tscn3d* scene, const char* file);
  qx_tscn3d* (*importobj)(const char* file);
  int32_t (*exportobj)(qx_tscn3d* scene, const char* file);
  qx_tscn3d* (*importrtg)(const char* file);
};
void qx_baseed_setbuilder(const qx_tbaseedbuilder& builder);
const qx_tbaseedbuilder& qx_baseed_getbuilder();

// Calls a slot of the registered builder with the arguments given; a slot
// not set gives its result type's zero (nothing for void).
template <class R, class... P, class... A>
R qx_baseed_callbuilder(R (*qx_tbaseedbuilder::*slot)(P...), A... args) {
  R (*f)(P...) = qx_baseed_getbuilder().*slot;
  if (!f) return R();
  return f(args...);
}

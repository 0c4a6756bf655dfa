// qx_baseed: the names of the 36 render types, long and short, as the
// material and shader dialogs list them and the importers resolve a
// channel's shader name.
#include "qx_baseed.h"
#include "qx_str.h"

namespace {
// Each X pairs a long name with its short one, and the position in the list is the render type:
// "map" and "m" are both 12. Inserting a pair in the middle renumbers all types after it.
#define QX_BASEED_RENDERNAMES(X)                                                                                  \
  X("null", "nl") X("wire", "wr") X("flat", "f") X("flattrans", "ft") X("flatadd", "fa") X("flatsub", "fs")       \
  X("flatmul", "fu") X("gour", "g") X("gourtrans", "gt") X("gouradd", "ga") X("goursub", "gs") X("gourmul", "gu") \
  X("map", "m") X("maptrans", "mt") X("mapadd", "ma") X("mapsub", "ms") X("mapmul", "mu") X("mapbinary", "mb")    \
  X("mapalpha", "mh") X("gourmap", "gm") X("gourmaptrans", "gmt") X("gourmapadd", "gma") X("gourmapsub", "gms")   \
  X("gourmapmul", "gmu") X("gourmapbinary", "gmb") X("gourmapalpha", "gmh") X("envbumpmap", "ebpm")               \
  X("envbumptrans", "ebpt") X("envbumpadd", "ebpa") X("envbumpsub", "ebps") X("envbumpmul", "ebpu")               \
  X("parallaxmap", "prxm") X("parallaxtrans", "prxt") X("parallaxadd", "prxa") X("parallaxsub", "prxs")           \
  X("parallaxmul", "prxu")
#define QX_BASEED_LONG(l, s) l,
#define QX_BASEED_SHORT(l, s) s,
// Both tables expand from the same list, so one index fits both and they cannot differ in length
// or order.
constexpr const char* krenderlong[] = {QX_BASEED_RENDERNAMES(QX_BASEED_LONG)};
constexpr const char* krendershort[] = {QX_BASEED_RENDERNAMES(QX_BASEED_SHORT)};
#undef QX_BASEED_LONG
#undef QX_BASEED_SHORT
// Counted from the long table, but it bounds the short one too.
constexpr int32_t krendercount = static_cast<int32_t>(sizeof krenderlong / sizeof krenderlong[0]);

// A type outside 0 to 35 writes an empty string rather than leaving the old text. The longest
// names, such as "gourmapbinary", have 13 characters, so the destination needs room for at least
// 14.
void rendername(const char* const* table, int32_t type, char* destination) {
  if (!destination) return;
  qx_str_copy(destination, type >= 0 && type < krendercount ? table[type] : "");
}

// A linear search that gives -1 for null or an unknown name. Passing that -1 to rendername yields
// an empty string.
int32_t renderindex(const char* const* table, const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < krendercount; i++)
    if (qx_str_cmpcase(table[i], name) == 0) return i;
  return -1;
}
}  // namespace

void qx_baseed_getindexedrendername(int32_t type, char* destination) { rendername(krenderlong, type, destination); }
void qx_baseed_getindexedrendershortname(int32_t type, char* destination) {
  rendername(krendershort, type, destination);
}
// Searches the long names only: "gourmaptrans" gives 20, while its short form "gmt" gives -1 here
// and 20 from the short lookup.
int32_t qx_baseed_getrendernameindex(const char* name) { return renderindex(krenderlong, name); }
int32_t qx_baseed_getrendershortnameindex(const char* name) { return renderindex(krendershort, name); }


// Entries, grouped by the module that will own them. Each says what the real
// module will do and what the entry does meanwhile.
#include "qx_pending.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_morvatin.h"
#include "qx_plugin.h"
#include "qx_render.h"
#include "qx_str.h"
#include "qx_sound.h"
#include "qx_winbox.h"

// ---- The development tools' windows not built yet answer through a hook
// registered for them (a plug-in, a test) and otherwise close as cancelled.
namespace {
// Looks a hook up in two steps: by slot number first, then by callback name if the slot is empty.
// A negative slot skips the first step and a null name skips the second, so each caller chooses
// its route. Null means neither step found one, and callers must test for it before setting
// parameters.
qx_tcallback* toolhook(int32_t slot, const char* name) {
  if (slot >= 0)
    if (qx_tcallback* h = qx_plugin_gethook(slot)) return h;
  return name ? qx_plugin_callbackgetnamedfunction(name) : nullptr;
}
}  // namespace

// Without a hook it returns -1 at once and leaves user and text unwritten. With one, the
// parameters are set by position, 0 to 5, before the run, and the hook's integer goes back to the
// caller unchanged.
int32_t qx_winbox_treeselect(void* tree, const char* title, int32_t* user, char* text, int32_t x, int32_t y) {
  qx_tcallback* h = toolhook(QX_HOOK_qx_winbox_treeselect, nullptr);
  if (!h) return -1;
  qx_plugin_callbacksetvoidparameter(0, tree);
  qx_plugin_callbacksetvoidparameter(1, const_cast<char*>(title));
  qx_plugin_callbacksetvoidparameter(2, user);
  qx_plugin_callbacksetvoidparameter(3, text);
  qx_plugin_callbacksetintparameter(4, x);
  qx_plugin_callbacksetintparameter(5, y);
  return qx_plugin_callbackrunintfunction(h);
}

// Has no slot of its own: -1 sends the lookup straight to the callback name.
void* qx_winbox_texteditorcreatetreeselect(qx_ttexteditor* document) {
  qx_tcallback* h = toolhook(-1, "qx_winbox_texteditorcreatetreeselectcb");
  if (!h) return nullptr;
  qx_plugin_callbacksetvoidparameter(0, document);
  return qx_plugin_callbackrunvoidfunction(h);
}

// Passes the address of the caller's document pointer, so a hook can replace the document itself.
// Without a hook *document stays as it was, and the hook's integer result is dropped.
void qx_winbox_texteditor(const char* title, qx_ttexteditor** document, int32_t x, int32_t y, int32_t w, int32_t h,
                          int32_t flags) {
  qx_tcallback* hook = toolhook(QX_HOOK_qx_winbox_texteditor, nullptr);
  if (!hook) return;
  qx_plugin_callbacksetvoidparameter(0, const_cast<char*>(title));
  qx_plugin_callbacksetvoidparameter(1, document);
  qx_plugin_callbacksetintparameter(2, x);
  qx_plugin_callbacksetintparameter(3, y);
  qx_plugin_callbacksetintparameter(4, w);
  qx_plugin_callbacksetintparameter(5, h);
  qx_plugin_callbacksetintparameter(6, flags);
  qx_plugin_callbackrunintfunction(hook);
}

// ---- qx_baseed render type names: the real tables, which move to the level
// editor with it.
namespace {
// A pair's position is its render type number: "flat" is third, so type 2, and "gourtrans" is type
// 8. Inserting or reordering pairs renumbers the types after them.
#define QX_PENDING_RENDERNAMES(X)                                                                                  \
  X("null", "nl") X("wire", "wr") X("flat", "f") X("flattrans", "ft") X("flatadd", "fa") X("flatsub", "fs")       \
  X("flatmul", "fu") X("gour", "g") X("gourtrans", "gt") X("gouradd", "ga") X("goursub", "gs") X("gourmul", "gu") \
  X("map", "m") X("maptrans", "mt") X("mapadd", "ma") X("mapsub", "ms") X("mapmul", "mu") X("mapbinary", "mb")    \
  X("mapalpha", "mh") X("gourmap", "gm") X("gourmaptrans", "gmt") X("gourmapadd", "gma") X("gourmapsub", "gms")   \
  X("gourmapmul", "gmu") X("gourmapbinary", "gmb") X("gourmapalpha", "gmh") X("envbumpmap", "ebpm")               \
  X("envbumptrans", "ebpt") X("envbumpadd", "ebpa") X("envbumpsub", "ebps") X("envbumpmul", "ebpu")               \
  X("parallaxmap", "prxm") X("parallaxtrans", "prxt") X("parallaxadd", "prxa") X("parallaxsub", "prxs")           \
  X("parallaxmul", "prxu")
// The comma belongs to the macro because the pairs are separated only by spaces; an initializer
// list accepts the last one.
#define QX_PENDING_LONG(l, s) l,
#define QX_PENDING_SHORT(l, s) s,
constexpr const char* krenderlong[] = {QX_PENDING_RENDERNAMES(QX_PENDING_LONG)};
constexpr const char* krendershort[] = {QX_PENDING_RENDERNAMES(QX_PENDING_SHORT)};
#undef QX_PENDING_LONG
#undef QX_PENDING_SHORT
// Counted from the long table but bounds both, which have equal length because they expand from
// the same list.
constexpr int32_t krendercount = static_cast<int32_t>(sizeof krenderlong / sizeof krenderlong[0]);

// No size is passed: the longest long name, such as "gourmapbinary", needs 14 bytes with its
// terminator.
void rendername(const char* const* table, int32_t type, char* destination) {
  if (!destination) return;
  qx_str_copy(destination, type >= 0 && type < krendercount ? table[type] : "");
}

// Index 0 is a valid match ("null" or "nl"), so callers must test for a negative result, not for
// zero.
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
int32_t qx_baseed_getrendernameindex(const char* name) { return renderindex(krenderlong, name); }
int32_t qx_baseed_getrendershortnameindex(const char* name) { return renderindex(krendershort, name); }

// ---- The editor's main window: the view's frame, without the window itself.
void qx_morvatin_display(int32_t view) {
  if (view != 1) return;
  qx_tbase* level = qx_baseed_getptrbase();
  // Teardown mirrors setup: the display is uninstalled first, then sound is reset, and the 3D
  // engine, installed first, goes last.
  qx_morvatin_installeng3d(0);
  qx_sound_init();
  qx_baseed_installdisplay(level);
  qx_baseed_display(level);
  qx_baseed_uninstalldisplay(level);
  qx_sound_reset();
  qx_eng3d_uninstall();
}


// qx_plugin: the engine's extension point.
//
// One process-wide registry of named callbacks, a block of 16 parameter
// words through which an operation hands its arguments to a callback and
// reads its out-values back, 185 hook slots with fixed names that the
// overridable operations read before doing their own work, and the list of
// loaded plug-in libraries (.so files exporting qx_externplugin_install,
// qx_externplugin_uninstall and qx_externplugin_ginstall).
//
// Calls: the driver (library loading), the allocation interface, the script
// machine's plug-in argument mode and registration of every engine operation.
// Nothing here prints, and nothing here takes a lock. Every driver operation
// reads its hook slot on the thread that runs it (the worker pool's threads
// take the driver lock through theirs) while the program's thread may
// register or remove hooks: the slots are atomic. An entry removed while
// another thread runs it would be freed under it, and running a hook uses
// the one parameter block: hooks of the operations other threads run are
// changed only while none runs them (the driver's stop ends the engine's
// threads before it uninstalls the registry).
#pragma once

#include <cstdint>

#include "qx_driver_ops.h"

struct qx_tkesclass;

// A registry entry. Its address is fixed for its whole life: hook slots and
// callers keep pointers to it.
struct qx_tcallback {
  char* name;            // heap copy of the registered name; null after removename
  void (*function)();    // called without arguments; returns int, float or pointer by run kind
};

typedef int32_t (*qx_tcallbackint)();
typedef float (*qx_tcallbackfloat)();
typedef void* (*qx_tcallbackvoid)();

// The table handed to a plug-in library. Words are native width. Entries 1 to
// 8 are the script machine's argument accessors; while a callback runs they
// read and write the parameter words, so a callback reads its argument n as a
// script binding does. Pointer arguments are native pointers: read them with
// callbackgetvoidparameter, which keeps all 64 bits.
struct qx_tpluginhosttable {
  void* library;  // the plug-in's own library handle (null in the driver start's table)
  int32_t (*getargumentstringonly)(int32_t n, char* out);
  int32_t (*getargumentstring)(int32_t n, char* out);
  int32_t (*getargumentint)(int32_t n, int32_t* out);
  int32_t (*getargumentfloat)(int32_t n, float* out);
  int32_t (*getargumentvoid)(int32_t n, uint32_t* out);
  int32_t (*setargumentint)(int32_t n, int32_t value);
  int32_t (*setargumentfloat)(int32_t n, float value);
  int32_t (*setargumentvoid)(int32_t n, uint32_t value);
  int32_t (*callbackgetintparameter)(int32_t index);
  void (*callbacksetintparameter)(int32_t index, int32_t value);
  float (*callbackgetfloatparameter)(int32_t index);
  void (*callbacksetfloatparameter)(int32_t index, float value);
  void* (*callbackgetvoidparameter)(int32_t index);
  void (*callbacksetvoidparameter)(int32_t index, void* value);
  qx_tcallback* (*callbackinsert)(const char* name, void (*function)());
  void (*callbackdelete)(qx_tcallback* entry);
  void (*callbackfree)();
  qx_tcallback* (*callbackgetindexedfunction)(int32_t index, char* name, void (**function)());
  qx_tcallback* (*callbackgetlastfunction)(qx_tcallback* entry, char* name, void (**function)());
  qx_tcallback* (*callbackgetnextfunction)(qx_tcallback* entry, char* name, void (**function)());
  qx_tcallback* (*callbackgetnamedfunction)(const char* name);
  int32_t (*callbackrunintfunction)(qx_tcallback* entry);
  float (*callbackrunfloatfunction)(qx_tcallback* entry);
  void* (*callbackrunvoidfunction)(qx_tcallback* entry);
};
constexpr int32_t QX_PLUGIN_HOSTENTRIES = 25;
static_assert(sizeof(qx_tpluginhosttable) == QX_PLUGIN_HOSTENTRIES * sizeof(void*), "the host table has 25 entries");

// Exports of a plug-in library, looked up by these names.
typedef void (*qx_texternplugininstall)(qx_tpluginhosttable* host);
typedef void (*qx_texternpluginginstall)(qx_tkesclass* c);
typedef void* (*qx_texternpluginuninstall)();  // gives the host table back

// The fixed hook names, in the order registration compares them. The driver's
// names come from its operation list ("qx_driver_<operation>cb").
#define QX_PLUGIN_OTHERHOOKS(X)                                                                         \
  X(qx_winbox_system) X(qx_winbox_request) X(qx_winbox_installprogress) X(qx_winbox_progress)            \
  X(qx_winbox_uninstallprogress) X(qx_winbox_isconsol) X(qx_winbox_showconsol) X(qx_winbox_consol)       \
  X(qx_winbox_addselect) X(qx_winbox_select) X(qx_winbox_createtreeselect) X(qx_winbox_addtreeselect)    \
  X(qx_winbox_treeselect) X(qx_winbox_closetreeselect) X(qx_winbox_listselect) X(qx_winbox_field)        \
  X(qx_winbox_fileselect) X(qx_winbox_selectcolor) X(qx_winbox_modify) X(qx_winbox_floatmodify)          \
  X(qx_winbox_stringmodify) X(qx_winbox_idmodify) X(qx_winbox_passwordmodify) X(qx_winbox_texteditor)   \
  X(qx_kestools_debugger)                                                                               \
  X(qx_base_preinstall) X(qx_base_postuninstall) X(qx_base_install) X(qx_base_uninstall)                 \
  X(qx_base_manage) X(qx_base_display2d) X(qx_base_display3dbegin) X(qx_base_display3dend)               \
  X(qx_base_displaymodel)                                                                               \
  X(qx_world3d_testcol3dcylinder) X(qx_world3d_testcol3dsphere)                                          \
  X(qx_skin_initanim) X(qx_skin_updateanim) X(qx_skin_getnbanim) X(qx_skin_getanimname)                  \
  X(qx_skin_setanimname)

// Hook slot indexes: QX_HOOK_<operation> for the others, and
// QX_HOOK_DRIVER + the driver operation's position for the driver.
enum {
#define QX_PLUGIN_HOOKENUM(n) QX_HOOK_##n,
  QX_PLUGIN_OTHERHOOKS(QX_PLUGIN_HOOKENUM)
#undef QX_PLUGIN_HOOKENUM
  QX_HOOK_DRIVER,
#define QX_PLUGIN_DRIVERCOUNT(ret, name, params, args, form, ...) +1
  QX_HOOK_COUNT = QX_HOOK_DRIVER QX_DRIVER_OPS(QX_PLUGIN_DRIVERCOUNT)
#undef QX_PLUGIN_DRIVERCOUNT
};

// ---- Module ----

// Forgets every reference (registry, library list, slots, parameters) without freeing.
void qx_plugin_install();
// Uninstalls every plug-in library in install order, then frees the registry.
void qx_plugin_uninstall();
// Lets every plug-in bind its operations to the class (null: as named callbacks).
int32_t qx_plugin_ginstall(qx_tkesclass* c);

// ---- Registry ----

// Registers or replaces the function under the name; null for a null function.
qx_tcallback* qx_plugin_callbackinsert(const char* name, void (*function)());
// Removes the entry and clears every hook slot that points at it.
void qx_plugin_callbackdelete(qx_tcallback* entry);
// Drops the entry's name; the entry keeps its function and its slots.
void qx_plugin_callbackremovename(qx_tcallback* entry);
// Frees every entry and forgets everything as install does.
void qx_plugin_callbackfree();
int32_t qx_plugin_callbackgetnbfunction();
// Entry at the position, its name copied into name (512 bytes) and its function.
qx_tcallback* qx_plugin_callbackgetindexedfunction(int32_t index, char* name, void (**function)());
// Entry before the given one, with the same outputs.
qx_tcallback* qx_plugin_callbackgetlastfunction(qx_tcallback* entry, char* name, void (**function)());
// Entry after the given one, with the same outputs.
qx_tcallback* qx_plugin_callbackgetnextfunction(qx_tcallback* entry, char* name, void (**function)());
// First entry whose name matches (same first character, then equal ignoring case).
qx_tcallback* qx_plugin_callbackgetnamedfunction(const char* name);
const char* qx_plugin_callbackgetname(qx_tcallback* entry);
// Position from 0, or -1.
int32_t qx_plugin_callbackgetindex(qx_tcallback* entry);
// Runs the callback in plug-in argument mode; 0, 0.0 or null without entry.
int32_t qx_plugin_callbackrunintfunction(qx_tcallback* entry);
float qx_plugin_callbackrunfloatfunction(qx_tcallback* entry);
void* qx_plugin_callbackrunvoidfunction(qx_tcallback* entry);

// ---- Format handlers ----
// Modules that load and save files by extension let a plug-in add formats
// through an entry under a fixed name. Asked which extension it serves, a
// handler finds parameter 0 null and a 512-byte text in parameter 1 (a load
// handler, run as a pointer function) or in parameter 2 (a save handler, run
// as an int function; parameter 1 null), and writes the extension there.

// The first entry under the name (without case) that answers the extension
// (without case), in registry order; null when none does.
qx_tcallback* qx_plugin_callbackfindextension(const char* name, const char* extension, int32_t save);
// The first entry under the name that holds the function; null for none or a
// null function.
qx_tcallback* qx_plugin_callbackfindfunction(const char* name, void (*function)());

// ---- Parameter block (16 words, 0 to 15; outside that getters give 0) ----

int32_t qx_plugin_callbackgetintparameter(int32_t index);
void qx_plugin_callbacksetintparameter(int32_t index, int32_t value);
float qx_plugin_callbackgetfloatparameter(int32_t index);
void qx_plugin_callbacksetfloatparameter(int32_t index, float value);
void* qx_plugin_callbackgetvoidparameter(int32_t index);
void qx_plugin_callbacksetvoidparameter(int32_t index, void* value);

// ---- Hook slots ----

// The entry registered under hook slot index (QX_HOOK_...), or null.
qx_tcallback* qx_plugin_gethook(int32_t index);
// The fixed name of a hook slot ("qx_driver_gettimercb"), or null outside.
const char* qx_plugin_gethookname(int32_t index);

// ---- Plug-in libraries ----

// Loads the library, registers the engine's operations, hands it its host
// table and returns the library handle; null when a file or export is missing.
void* qx_plugin_installlibrary(const char* filename);
// Uninstalls one library (its uninstall export, then closing it).
void qx_plugin_uninstalllibrary(void* library);

// Fills a host table's entries 1 to 24 (entry 0 is left to the caller).
void qx_plugin_fillhosttable(qx_tpluginhosttable* table);

// ---- Script operations ----

#include "qx_kestraits.h"

// Registered by qx_plugin_ginstall in this order, before the plug-ins bind
// their own. Entries and the void parameter and run are void functions, the
// float ones float functions, the rest int functions.
#define QX_PLUGIN_GFUNCS(X)                                                                                         \
  X(qx_plugin_ginstall) X(qx_plugin_install) X(qx_plugin_uninstall) X(qx_plugin_callbackgetintparameter)            \
  X(qx_plugin_callbacksetintparameter) X(qx_plugin_callbackgetfloatparameter) X(qx_plugin_callbacksetfloatparameter) \
  X(qx_plugin_callbackgetvoidparameter) X(qx_plugin_callbacksetvoidparameter) X(qx_plugin_callbackinsert)           \
  X(qx_plugin_callbackdelete) X(qx_plugin_callbackremovename) X(qx_plugin_callbackfree)                             \
  X(qx_plugin_callbackgetnbfunction) X(qx_plugin_callbackgetindexedfunction) X(qx_plugin_callbackgetlastfunction)   \
  X(qx_plugin_callbackgetnextfunction) X(qx_plugin_callbackgetnamedfunction) X(qx_plugin_callbackgetname)           \
  X(qx_plugin_callbackgetindex) X(qx_plugin_callbackrunintfunction) X(qx_plugin_callbackrunfloatfunction)           \
  X(qx_plugin_callbackrunvoidfunction) X(qx_plugin_installlibrary) X(qx_plugin_uninstalllibrary)
// Only the entries the module names report an absent first argument.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_plugin_callbackgetname> = 0;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_plugin_callbackgetindex> = 0;

// The registered entry at that address, or null for anything else (a
// deleted one): the only entries a script may name.
qx_tcallback* qx_plugin_findcallback(const void* address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tcallback*, Name, false> : liverecord<qx_tcallback, qx_plugin_findcallback, "qx_plugin"> {};
}  // namespace qx_kesglue

// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a callback's name copied as a whole text; a library
// unloaded is one the registry installed; a void parameter is a value kept.
bool qx_plugin_islibrary(const void* library);
#define QX_PLUGIN_TOUCHES(X)                                                                                      \
  X(qx_plugin_callbacksetvoidparameter, 1, qx_kes_kept())                                                         \
  X(qx_plugin_callbackgetindexedfunction, 1, qx_kes_name().writes().orNull())                                     \
  X(qx_plugin_callbackgetlastfunction, 1, qx_kes_name().writes().orNull())                                        \
  X(qx_plugin_callbackgetnextfunction, 1, qx_kes_name().writes().orNull())                                        \
  X(qx_plugin_uninstalllibrary, 0, qx_kes_record("qx_plugin", qx_plugin_islibrary))
QX_PLUGIN_TOUCHES(QX_KES_TOUCH)
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_plugin_callbackdelete, 0x1)
QX_KES_FREES(qx_plugin_uninstalllibrary, 0x1)

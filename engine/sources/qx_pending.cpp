// Entries, grouped by the module that will own them. Each says what the real
// module will do and what the entry does meanwhile.
#include "qx_pending.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_driver.h"
#include "qx_field.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_winbox.h"

// ---- qx_winbox console views.
// Full-screen console view: returns at once (no click to wait for).
void qx_winbox_directconsol() {}

// ---- qx_field (property sheets): no sheet can exist before the module, so
// the settings keys read as missing.
void qx_field_setnamedkeyvalue(qx_tfield*, const char*, const char*) {}
int32_t qx_field_getnamedkeyint(const qx_tfield*, const char*, int32_t) { return 0; }

// ---- qx_winbox console window: there is no window to run yet.
void qx_winbox_consol(int32_t, int32_t) {}

// ---- qx_kestools: registering every engine operation for plug-ins runs the
// ginstall of every module with no class; of those only the plug-in
// registry's exists, which lets the plug-ins already loaded bind theirs.
void qx_kestools_registerplugincallback() { qx_plugin_ginstall(nullptr); }

// ---- qx_kestools debugger: no debugger window yet. A plug-in that
// registered "qx_kestools_debuggercb" answers with the class and index in
// parameters 0 and 1; without one the script runs on (-2).
int32_t qx_kestools_debugger(qx_tkesclass* c, int32_t index) {
  qx_tcallback* hook = qx_plugin_callbackgetnamedfunction("qx_kestools_debuggercb");
  if (!hook) return -2;
  qx_plugin_callbacksetvoidparameter(0, c);
  qx_plugin_callbacksetintparameter(1, index);
  return qx_plugin_callbackrunintfunction(hook);
}

// ---- qx_filevirtual: no container is mounted until the module exists.
#include "qx_filevirtual.h"

qx_tfilevirtual* qx_filevirtual_findfile(const char*, int32_t* index) {
  if (index) *index = 0;
  return nullptr;
}
int32_t qx_filevirtual_gethandle(qx_tfilevirtual*) { return 0; }
int32_t qx_filevirtual_getfileoffset(qx_tfilevirtual*, int32_t) { return 0; }
int32_t qx_filevirtual_getfilesize(qx_tfilevirtual*, int32_t) { return 0; }

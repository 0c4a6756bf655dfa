// Header class of the plug-in registry: static forwarders to qx_plugin.
#pragma once

#include "qx_plugin.h"

// Lets callers register functions by name, look them up as entries, and run them, with values
// passed through indexed parameter slots. An entry pointer links the steps: inserting or looking
// up gives one, and the running and deleting calls take it. The class itself stores nothing.
class qx_plugin {
 public:
  static void install() { qx_plugin_install(); }
  static void uninstall() { qx_plugin_uninstall(); }
  // Takes the bare class pointer, so a caller holding a qx_kes passes its gethandle().
  static int32_t ginstall(qx_tkesclass* c) { return qx_plugin_ginstall(c); }
  // The arguments do not tell what the function returns, so whoever runs the entry must know which
  // of the three run methods fits.
  static qx_tcallback* callbackinsert(const char* name, void (*function)()) {
    return qx_plugin_callbackinsert(name, function);
  }
  static void callbackdelete(qx_tcallback* entry) { qx_plugin_callbackdelete(entry); }
  static void callbackremovename(qx_tcallback* entry) { qx_plugin_callbackremovename(entry); }
  static void callbackfree() { qx_plugin_callbackfree(); }
  static int32_t callbackgetnbfunction() { return qx_plugin_callbackgetnbfunction(); }
  // Besides the returned entry, the name and the function come back through the two pointers.
  static qx_tcallback* callbackgetindexedfunction(int32_t index, char* name, void (**function)()) {
    return qx_plugin_callbackgetindexedfunction(index, name, function);
  }
  static qx_tcallback* callbackgetlastfunction(qx_tcallback* entry, char* name, void (**function)()) {
    return qx_plugin_callbackgetlastfunction(entry, name, function);
  }
  static qx_tcallback* callbackgetnextfunction(qx_tcallback* entry, char* name, void (**function)()) {
    return qx_plugin_callbackgetnextfunction(entry, name, function);
  }
  static qx_tcallback* callbackgetnamedfunction(const char* name) { return qx_plugin_callbackgetnamedfunction(name); }
  static const char* callbackgetname(qx_tcallback* entry) { return qx_plugin_callbackgetname(entry); }
  static int32_t callbackgetindex(qx_tcallback* entry) { return qx_plugin_callbackgetindex(entry); }
  // Only the entry is passed; parameters have to be set in their slots beforehand.
  static int32_t callbackrunintfunction(qx_tcallback* entry) { return qx_plugin_callbackrunintfunction(entry); }
  static float callbackrunfloatfunction(qx_tcallback* entry) { return qx_plugin_callbackrunfloatfunction(entry); }
  static void* callbackrunvoidfunction(qx_tcallback* entry) { return qx_plugin_callbackrunvoidfunction(entry); }
  static int32_t callbackgetintparameter(int32_t i) { return qx_plugin_callbackgetintparameter(i); }
  // A slot is chosen by index alone, not by entry, so calls share the slots and a later value for
  // the same index replaces the earlier one.
  static void callbacksetintparameter(int32_t i, int32_t v) { qx_plugin_callbacksetintparameter(i, v); }
  static float callbackgetfloatparameter(int32_t i) { return qx_plugin_callbackgetfloatparameter(i); }
  static void callbacksetfloatparameter(int32_t i, float v) { qx_plugin_callbacksetfloatparameter(i, v); }
  static void* callbackgetvoidparameter(int32_t i) { return qx_plugin_callbackgetvoidparameter(i); }
  static void callbacksetvoidparameter(int32_t i, void* v) { qx_plugin_callbacksetvoidparameter(i, v); }
  // The returned pointer is not kept by this class; hold on to it, as uninstalllibrary needs it.
  static void* installlibrary(const char* filename) { return qx_plugin_installlibrary(filename); }
  static void uninstalllibrary(void* library) { qx_plugin_uninstalllibrary(library); }
};

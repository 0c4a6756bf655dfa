// qx_plugin: the plug-in callback registry and the parameter block through
// which callbacks take their arguments (native-width words).
#pragma once

#include <cstdint>

struct qx_tcallback {
  char* name;            // heap copy of the registered name
  void (*function)();    // called without arguments; returns int, float or pointer by run kind
};

qx_tcallback* qx_plugin_callbackinsert(const char* name, void (*function)());
void qx_plugin_callbackfree();
qx_tcallback* qx_plugin_callbackgetnamedfunction(const char* name);
int32_t qx_plugin_callbackrunintfunction(qx_tcallback* entry);
int32_t qx_plugin_callbackgetintparameter(int32_t index);
void qx_plugin_callbacksetintparameter(int32_t index, int32_t value);
float qx_plugin_callbackgetfloatparameter(int32_t index);
void qx_plugin_callbacksetfloatparameter(int32_t index, float value);
void* qx_plugin_callbackgetvoidparameter(int32_t index);
void qx_plugin_callbacksetvoidparameter(int32_t index, void* value);

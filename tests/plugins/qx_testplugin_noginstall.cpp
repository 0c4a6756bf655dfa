// A library that lacks qx_externplugin_ginstall: the registry refuses it.
#include <cstdint>

extern "C" {
void qx_externplugin_install(void*) {}
void* qx_externplugin_uninstall() { return nullptr; }
}

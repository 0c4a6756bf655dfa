// Header class of the engine's main module: no data, one method per
// operation forwarding its arguments unchanged. The operations that take or
// give a script class use the qx_kes face; a class handed out comes with
// the face the class owns (created on first use, deleted with the class),
// as every face of this house does, so the caller never deletes it. The
// editor's operations join as their modules are built.
#pragma once

#include <cstdint>

#include "qx_kes.hpp"
#include "qx_morvatin.h"

class qx_morvatin {
 public:
  qx_morvatin() {}
  ~qx_morvatin() {}

  static int32_t ginstall(qx_kes* k) { return qx_morvatin_ginstall(k ? k->gethandle() : nullptr); }
  static int32_t install(uint32_t splash) { return qx_morvatin_install(splash); }
  static void uninstall() { qx_morvatin_uninstall(); }
  static char* getname() { return qx_morvatin_getname(); }
  static int32_t getversion() { return qx_morvatin_getversion(); }
  static char* getstartupdirectory() { return qx_morvatin_getstartupdirectory(); }
  static void* getfilebufferpointer() { return qx_morvatin_getfilebufferpointer(); }
  static int32_t getfilebuffersize() { return qx_morvatin_getfilebuffersize(); }
  static void display(int32_t redraw) { qx_morvatin_display(redraw); }
  static int32_t main() { return qx_morvatin_main(); }
  static void updateoption() { qx_morvatin_updateoption(); }
  static void option() { qx_morvatin_option(); }
  static void pluginload() { qx_morvatin_pluginload(); }
  static void pluginclose() { qx_morvatin_pluginclose(); }
  static int32_t pluginlaunch(const char* function, int32_t* i, float* f, qx_addr32* a) {
    return qx_morvatin_pluginlaunch(function, i, f, a);
  }
  static void insertplugin(qx_kes* k) { qx_morvatin_insertplugin(k ? k->gethandle() : nullptr); }
  static void deleteplugin(int32_t index) { qx_morvatin_deleteplugin(index); }
  static int32_t getnbplugin() { return qx_morvatin_getnbplugin(); }
  static qx_kes* getindexedplugin(int32_t index) { return qx_kes::getparentclass(qx_morvatin_getindexedplugin(index)); }
  static qx_kes* getnamedplugin(const char* name) { return qx_kes::getparentclass(qx_morvatin_getnamedplugin(name)); }
  static void installeng3d(int32_t flags) { qx_morvatin_installeng3d(flags); }
  static qx_kes* loadkes() { return qx_kes::getparentclass(qx_morvatin_loadkes()); }
  static void runkes(const char* label, int32_t* i, float* f, qx_addr32* a) { qx_morvatin_runkes(label, i, f, a); }
  static void extractfilevirtual() { qx_morvatin_extractfilevirtual(); }
  static void attachfilevirtual() { qx_morvatin_attachfilevirtual(); }
  static void packfile() { qx_morvatin_packfile(); }
  static void unpackfile() { qx_morvatin_unpackfile(); }
  static void browsehelp() { qx_morvatin_browsehelp(); }
};

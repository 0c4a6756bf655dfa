// qx_morvatinentry: the engine's own dialogs that windows of every floor
// offer, as entries the floors above register: the options editor, the
// plug-in menu, the help browser and the editor mode's display (the start
// floor), the image editor (the tools floor). The 3D pipeline, the toolkit,
// the tools, the builder and the level editor call them here instead of
// including the floors that own them.
//
// The owners register at install, from the engine's module list
// (qx_morvatin_register), so that a window of the toolkit alone offers them
// as one of the whole engine does. An entry nobody registered does nothing
// and gives 0 or null.
#pragma once

#include <cstdint>

#include "qx_types.h"

struct qx_tbitmap;

// Null slots of a registration leave the entry as it was.
struct qx_tmorvatinentries {
  void (*option)();       // the options editor over the settings field
  void (*pluginload)();   // asks for a script file and adds it as a plug-in
  void (*pluginclose)();  // lets the user close plug-ins one after another
  // Picks a plug-in and runs the label; the result registers are written
  // back through the pointers given. 1 when a function ran.
  int32_t (*pluginlaunch)(const char* function, int32_t* intvalue, float* floatvalue, qx_addr32* voidvalue);
  int32_t (*getnbplugin)();
  void (*deleteplugin)(int32_t index);
  void (*browsehelp)();              // the help browser on the engine's help file
  void (*display)(int32_t redraw);   // the editor mode's tree and 3D view
  qx_tbitmap* (*imageedit)(qx_tbitmap* bitmap);  // the image editor on a picture
  qx_tbitmap* (*imageload)();        // a picture loaded through the image editor
};
void qx_morvatinentry_register(const qx_tmorvatinentries& entries);

void qx_morvatinentry_option();
void qx_morvatinentry_pluginload();
void qx_morvatinentry_pluginclose();
int32_t qx_morvatinentry_pluginlaunch(const char* function, int32_t* intvalue, float* floatvalue,
                                      qx_addr32* voidvalue);
int32_t qx_morvatinentry_getnbplugin();
void qx_morvatinentry_deleteplugin(int32_t index);
void qx_morvatinentry_browsehelp();
void qx_morvatinentry_display(int32_t redraw);
// The editor's result: the picture given when nobody registered.
qx_tbitmap* qx_morvatinentry_imageedit(qx_tbitmap* bitmap);
qx_tbitmap* qx_morvatinentry_imageload();

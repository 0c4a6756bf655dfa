// qx_wbeditorstate: the window editor's one state record, kept while the
// editor runs, and what its sources share. Only the editor's own sources
// (and its tests) include it.
#pragma once

#include <cstdint>
#include <string>

#include "qx_winboxgui.h"

struct qx_twbeditorstate {
  qx_twbeditorwindow design;  // what the user edits and saves
  char filename[512];         // the current file; empty until one is loaded or saved
  qx_twbwindow* preview;      // rebuilt from the design before every action
  qx_twinboxmenu* bar;        // "File" and "Plugin"
  qx_twinboxmenu* popup;      // "Resource"
  // What the preview's gadgets are bound to: nothing of it is saved.
  char text[512];             // emptied at every rebuild
  int32_t value;
  int32_t colour[4];
  int32_t scrollmin, scrollmax, scrollvalue, scrolltarget;
};
extern qx_twbeditorstate qx_winbox_wbeditorstate;

// The text between double quotes, each quote in it doubled: how both the
// resource statements and the Kes section write a text, as the field
// splitter reads "" inside a quoted field back as one quote.
std::string qx_winbox_wbeditorquote(const char* text);

// qx_winboxhelptree: the help tree of the script editors (the tree itself is
// made by qx_winbox_texteditorcreatetreeselect, qx_winboxgui.h).
//
// What the tree lists of the project and of the level being edited belongs
// to the level editor, a floor above: the editor registers it at install
// (qx_baseed_register).
#pragma once

#include <cstdint>

struct qx_tbase;
struct qx_tfield;
struct qx_tgrapheditor;
struct qx_ttexteditor;

// The level editor's project and edited level, as the help tree reads them.
struct qx_thelptreeproject {
  int32_t (*nbbasic)();                              // the project's scripts
  qx_ttexteditor* (*indexedbasic)(int32_t i);
  int32_t (*nbfield)();                              // the project's property sheets
  qx_tfield* (*indexedfield)(int32_t i);
  int32_t (*nbgrapheditor)();                        // the project's node graphs
  qx_tgrapheditor* (*indexedgrapheditor)(int32_t i);
  qx_tbase* (*level)();                              // the level being edited, or null
};

// Null (nobody registered): the project's headings stay empty and no level
// is listed.
void qx_winbox_sethelptreeproject(const qx_thelptreeproject* project);

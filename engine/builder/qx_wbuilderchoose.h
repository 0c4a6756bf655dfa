// qx_wbuilderchoose: the two steps every world-builder editing command and
// property window begins with: the edition-mode check and the choice of one
// entry of a list through the toolkit's select dialog.
#pragma once

#include <cstdint>

#include "qx_wbuilder.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

// True in edition mode; else the request box says so.
inline bool qx_wbuilder_editionmode() {
  if (qx_wbuilder_getstate()->flags & QX_WBUILDER_EDITION)
    return true;
  qx_winbox_request("World builder must be in edition mode!", -1, -1);
  return false;
}

// The select dialog, centred, over a fresh list of count names (name(i)):
// the chosen position or -1.
template <class Name>
int32_t qx_wbuilder_choose(const char *title, int32_t count, Name name) {
  qx_winbox_freeselect();
  for (int32_t i = 0; i < count; ++i)
    qx_winbox_addselect(i, name(i), 0);
  int32_t value = 0;
  char buffer[512] = {};
  const int32_t chosen = qx_winbox_select(title, &value, buffer, -1, -1, 0);
  qx_winbox_freeselect();
  return chosen >= 0 && chosen < count ? chosen : -1;
}

// qx_test_limnar: the image editor's window under scripted input.
#pragma once

#include "qx_limnarstate.h"
#include "qx_winboxgui.h"

// The screen place of the middle of a gadget of the image editor's window
// that is open now (0, 0 when none is).
inline void qx_test_limnargadget(const char* name, int32_t* x, int32_t* y) {
  qx_twbwindow* w = qx_limnar_state.window;
  *x = w ? qx_winbox_windowgetrealposxressource(w, name) + qx_winbox_windowgetsizexressource(w, name) / 2 : 0;
  *y = w ? qx_winbox_windowgetrealposyressource(w, name) + qx_winbox_windowgetsizeyressource(w, name) / 2 : 0;
}

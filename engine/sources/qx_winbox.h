// qx_winbox: the GUI toolkit's windows, gadgets and the console ring.
// For now only the console ring's printing side exists.
#pragma once

#include <cstdint>

// Prints a console line in colour 0; appended to console.log when logging is on.
void qx_winbox_printconsol(const char* text);
// Prints a console line in an RGB565 colour; logged like printconsol.
void qx_winbox_printcolorconsol(const char* text, int32_t colour);
// Prints a console line in a colour; never logged.
void qx_winbox_printdirectconsol(const char* text, int32_t colour);
// Shows the console ring full screen until a mouse button is pressed.
void qx_winbox_directconsol();

// qx_profile: frame measurements: a list of named counters,
// timers in processor cycles and texts. Engine code adds to counters and
// brackets work with begin and end; once per frame qx_profile_clear closes
// the frame, and every 16th frame publishes the values shown; the display
// operations print one line per element.
//
// Time comes from the driver's fast timer and frame times read directly,
// not through the plug-in dispatch (qx_driver_readfasttimer).
//
// Calls: qx_xarray (the list), qx_str (texts), qx_driver (timers), qx_sys
// (debug mode), qx_winbox (console, font print), qx_kes (instruction count),
// qx_lowmem (bytes in use), qx_eng3d (3D overlay).
#pragma once

#include <cstdint>

enum : int32_t {
  QX_PROFILE_COUNTER = 0,
  QX_PROFILE_TIMER = 1,
  QX_PROFILE_TEXT = 2,
  QX_PROFILE_NAMESIZE = 64,  // at most 63 characters
};

// One element of the list.
struct qx_tprofileelement {
  int32_t type;                        // QX_PROFILE_COUNTER, _TIMER or _TEXT
  char name[QX_PROFILE_NAMESIZE];
  uint32_t flags;                      // bit 0: a timing is running
  int32_t value;                       // counters: this frame's count; timers: this frame's cycles
  uint32_t start;                      // fast timer when the running timing began
  int32_t shownvalue;                  // published at the last sampled frame
  char text[QX_PROFILE_NAMESIZE];      // text elements: set during this frame
  char showntext[QX_PROFILE_NAMESIZE]; // published at the last sampled frame
};

// Creates the list with its 20 elements ("Fasttimer" to "Camang"), then
// clears once; uninstall frees it.
void qx_profile_install();
void qx_profile_uninstall();
// Closes the frame: totals, and every 16th frame the published values.
void qx_profile_clear();
int32_t qx_profile_getnbelement();
// Appends an element (the name cut to 63 characters).
void qx_profile_insertelement(const char* name, int32_t type);
// Operations on a missing index do nothing and read 0 or null.
char* qx_profile_getelementname(int32_t index);
// The first element whose name matches ignoring case; 0 when none does.
int32_t qx_profile_getnamedelement(const char* name);
int32_t qx_profile_getelementtype(int32_t index);
// The published value.
int32_t qx_profile_getelementvalue(int32_t index);
// A timing; a timing nested in another is not counted in the outer one.
void qx_profile_beginelementtime(int32_t index);
void qx_profile_endelementtime(int32_t index);
// Adds an amount of 0 or more.
void qx_profile_addelementcount(int32_t index, int32_t amount);
void qx_profile_setelementcount(int32_t index, int32_t value);
void qx_profile_setelementstring(int32_t index, const char* text);
// The element's display line ("Name: value", timers with their share of
// the frame) into text (512 bytes).
void qx_profile_generatedisplaystring(int32_t index, char* text);
// Prints every line with the GUI font, or on the 3D debug overlay.
void qx_profile_display();
void qx_profile_displayeng3d();
// The 3D debug overlay's print, which the 3D pipeline (a floor above) sets
// when it installs; until then qx_profile_displayeng3d prints nothing.
void qx_profile_setoverlay(void (*print)(const char* text, int32_t colour));

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_profile_ginstall(qx_tkesclass* c);

// Registered by qx_profile_ginstall in this order; getelementname as a void
// function, all others as int functions.
#define QX_PROFILE_GFUNCS(X)                                                                                     \
  X(qx_profile_ginstall) X(qx_profile_install) X(qx_profile_uninstall) X(qx_profile_clear)                       \
  X(qx_profile_getnbelement) X(qx_profile_insertelement) X(qx_profile_getelementname)                            \
  X(qx_profile_getnamedelement) X(qx_profile_getelementtype) X(qx_profile_getelementvalue)                       \
  X(qx_profile_beginelementtime) X(qx_profile_endelementtime) X(qx_profile_addelementcount)                      \
  X(qx_profile_setelementcount) X(qx_profile_setelementstring) X(qx_profile_generatedisplaystring)               \
  X(qx_profile_display) X(qx_profile_displayeng3d)

// The display line is written as a whole text (qx_kestraits.h).
QX_KES_TOUCH(qx_profile_generatedisplaystring, 1, qx_kes_name().writes())

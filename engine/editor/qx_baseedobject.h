// qx_baseedobject: what the object editing sources of the level editor share
// and nobody else uses: the property dialog skeleton (window, standard
// gadgets, redraw) and the interactive placement mode.
#pragma once

#include <cstdint>

struct qx_tbase;
struct qx_twbwindow;

// A dialog window of w x h units titled so, centred; null when the toolkit
// is not installed.
qx_twbwindow* qx_baseed_dialogopen(const char* title, int32_t w, int32_t h);
// Draws the window and waits for one of its events; 0 when it was closed.
int32_t qx_baseed_dialogwait(qx_twbwindow* window);
// The editor screen redrawn behind the window and captured again under it.
void qx_baseed_dialogredraw(qx_twbwindow* window);

// The standard gadgets at the places a dialog gives: the three position
// inputs bound to pos, the three angle inputs bound to ang, the three move
// boxes bound to the move mask.
void qx_baseed_dialogposinputs(qx_twbwindow* window, int32_t x, int32_t y, int32_t* pos);
void qx_baseed_dialoganginputs(qx_twbwindow* window, int32_t x, int32_t y, int32_t* ang);
void qx_baseed_dialogmoveboxes(qx_twbwindow* window, int32_t x, int32_t y, int32_t* mask);
// Which of "Posx", "Posy", "Posz" (or "Angx".. with angles) were used, as
// bits 1, 2, 4 in that test order.
int32_t qx_baseed_dialogtestaxes(qx_twbwindow* window, bool angles);

// The value the placement mode drags: one axis of a position or an angle.
struct qx_baseedplacement {
  void* object;
  // The object fetched again by the dialog's index (its array may move).
  void* (*fetch)(qx_tbase* level, int32_t index);
  int32_t index;
  // Reads and writes the three values (positions as floats, angles as ints
  // held in floats).
  void (*get)(void* object, float* value);
  void (*set)(void* object, const float* value);
  // Set: every frame of the middle button drags value 0, whatever the axis
  // state (a sphere's one radius).
  bool single = false;
};
// The interactive placement mode over the level until Escape; mask allows
// the x, y and z axes (bits 1, 2, 4). Returns the object fetched again.
void* qx_baseed_placementmode(qx_tbase* level, qx_baseedplacement* p, int32_t mask);
// The first allowed axis after the given one in the cycle x, y, z, x (from
// -1 the search starts at x); -1 when no axis is allowed.
int32_t qx_baseed_nextaxis(int32_t mask, int32_t axis);

// The render type list "Select shader" in type order (short names or long
// ones): the type chosen, -1 when the list was closed.
int32_t qx_baseed_chooserender(bool shortnames);

struct qx_tscn3d;
// The scene's material slots added to the select list by the names of their
// bitmaps, each with its slot index as the value.
void qx_baseed_listmaterial3d(qx_tscn3d* scene);

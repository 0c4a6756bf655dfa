// qx_baseedwork: what the level editor's sources share and nobody else
// uses: the camera steps of its interactive loops.
#pragma once

#include <cstdint>

// One frame of angular inertia: a unit toward zero, then an eighth off
// (rounding toward minus infinity), then 0 within one unit.
int32_t qx_baseed_damp(int32_t velocity);
// "+" doubles the speed and adds one, "-" halves it; other keys nothing.
void qx_baseed_speedkey(int32_t key, float* speed);
// The interactive loops' line across the top of the screen (over the menu
// bar, which they do not use): what the mouse and keys do, and that Escape
// ends the loop. Drawn into the back buffer before the frame is presented.
// At the bottom of the screen instead for a test run, whose top the level's
// own lines and the 3D debug overlay use.
void qx_baseed_drawhint(const char* text, bool bottom = false);
// Adds (x, y, z), given in camera space, to the position.
void qx_baseed_translate(float* position, const int32_t* angles, float x, float y, float z);
struct qx_tbaseedstate;
// One frame of the fly-throughs' camera for the key taken and the frame
// time (t ms, ft as a float): the middle button slides, else the mouse
// turns the velocities and the left and right buttons fly; the wheel flies;
// "+" and "-"; the velocities damped. The angles are the caller's to turn.
void qx_baseed_flystep(qx_tbaseedstate* state, int32_t key, int32_t t, float ft, int32_t* pitch, int32_t* yaw);

struct qx_tscn3d;
// One pass of the scene tools' flight with time factor f: the next typed
// key taken (and returned), the mouse into the velocities, the buttons
// flying along the view, "+" and "-", the damping, the turn, and the
// scene's camera set to the editor's.
int32_t qx_baseed_scn3dsteer(qx_tscn3d* scene, int32_t* pitchvelocity, int32_t* yawvelocity, int32_t f);
// The camera track of a recording of n frames (time in 8 ms units, then
// the positions and the angles per axis), one key per 8 ms up to the last
// frame's time: positions on the spline through the frames, angles
// interpolated between neighbouring frames (the stored angles are brought
// into interpolation range in place).
void qx_baseed_scn3dtrack(qx_tscn3d* scene, int32_t n, const int32_t* time, const float* const* pos,
                          int32_t* const* ang);
// The numbered image name of the rendering: the chosen path without its
// last eight characters, the number in four digits, ".lmd" (600 bytes).
void qx_baseed_scn3drendername(char* out, const char* path, int32_t number);

struct qx_tbitmap;
// The texture editor's thumbnail of a texture: a copy unpacked, at 16 bits
// per pixel, resampled to 128 x 128 (the caller frees it); null when the
// copy cannot be made.
qx_tbitmap* qx_baseed_texturethumbnail(qx_tbitmap* bitmap);
// The three lines under a thumbnail, each cut to 17 characters: the name;
// width*height*bits*pack mode*argb or *rgb; the thumbnail's colours*the
// data size + 1536.
void qx_baseed_texturelines(qx_tbitmap* bitmap, qx_tbitmap* thumbnail, char lines[3][512]);

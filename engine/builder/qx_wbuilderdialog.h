// qx_wbuilderdialog: the steps of the instance and light windows' fly mode,
// kept apart so the tests can check them one by one.
#pragma once

#include <cstdint>

struct qx_tbase;

// The axis a finished drag moves on to: after x (0) the first ticked of y,
// z, x; after y (1) of z, x; after z or none (-1) of x, y, z. mask bits 1, 2,
// 4 tick x, y, z; -1 when none is ticked.
int32_t qx_wbuilderdialog_nextaxis(int32_t axis, int32_t mask);
// A mouse movement plus the joystick's axis shifted right by 4 (-1 counts 0).
int32_t qx_wbuilderdialog_stick(int32_t mouse, int32_t joystick);
// One frame's decay of a turn accumulator.
int32_t qx_wbuilderdialog_decay(int32_t a);
// "+" makes the speed 2s + 1, "-" halves it.
float qx_wbuilderdialog_speedkey(int32_t key, float speed);
// One frame of the level editor's view with the grid shown (pipeline,
// sound, the grid's display and the level installed for it, then taken down
// again); the frame stays on the screen.
void qx_wbuilderdialog_preview(qx_tbase* level);

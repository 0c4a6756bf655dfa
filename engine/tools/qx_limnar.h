// qx_limnar: the image editor's video operations. Only the viewer is here:
// it is how the game shows every one of its videos, and how the engine
// opens a video file by its extension.
//
// Calls: qx_videostream (stream and player), qx_sound (start and stop),
// qx_driver (frame timer), qx_str (paths).
#pragma once

#include <cstdint>

// Plays a video file with its sound until its last frame or until the
// player skips it (Escape, Space, Enter, joystick button 0 or 1, a mouse
// button), then returns. The two middle integers are not used. flags are
// the player's: 2 (frames drawn) is always added, 4 scales smaller frames
// to the whole screen. An empty sound file name plays, for a stream without
// a track of its own, the file's folder and name without extension followed
// by ".snd" (movies/intro.vid plays movies/intro.snd). Sound and the frame
// timer are started for the video and are both stopped when it returns,
// also when the file cannot be opened (then nothing plays).
void qx_limnar_viewvideo(const char* file, const char* soundfile, int32_t x, int32_t y, int32_t flags);

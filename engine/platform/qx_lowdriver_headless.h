// qx_lowdriver_headless: the test interface of the headless back end.
//
// The headless back end has no devices; tests drive what a machine's devices
// would do through the functions below, so that every run is the same.
//
// The virtual clock: a count of milliseconds that only advances when a test
// moves it. It never reads the system's time and nothing sleeps on it. What
// follows the clock follows it here and nowhere else: today the sound
// device's play cursors (each advance mixes the output frames of that span,
// so channel ends, looping, positions and the stream's halves move with it).
//
// The capture: while it runs, every frame the clock mixes is kept, so a test
// can read or save what a listener would have heard (16-bit stereo at the
// device's rate, QX_SOUNDDEVICE_RATE).
#pragma once

#include <cstdint>

// ---- The virtual clock ----

// Moves the clock forward by ms milliseconds (nothing for 0 or less) and
// mixes the sound of that span while the headless sound device is open.
void qx_lowdriver_headless_advance(int32_t ms);
// Milliseconds the clock has advanced since the process started.
int64_t qx_lowdriver_headless_getclock();

// ---- The capture of the mix ----

// Starts (or restarts) keeping the mix; what was kept before is dropped.
void qx_lowdriver_headless_capturestart();
// Stops keeping the mix and drops it.
void qx_lowdriver_headless_capturestop();
// The frames kept so far: left, right, left, ...; *frames their count.
const int16_t* qx_lowdriver_headless_capturedata(int32_t* frames);
// Writes the frames kept so far as a 16-bit stereo PCM WAV file: 0, or -1
// when the file could not be written.
int32_t qx_lowdriver_headless_capturesave(const char* path);

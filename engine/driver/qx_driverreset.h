// qx_driverreset: the driver's frame state put back as a process begins with
// it, for a host that runs one piece of work after another in one process
// (the tests), each of which is to start from the state of a fresh process.
#pragma once

// No recording or replay, the input queue and the typed characters empty,
// the keyboard flag clear, the frame timer stopped at 30 ms a frame, the
// foreground. The display's state and the screen floor's link stay. Driver
// start does the same before it opens the display.
void qx_driver_resetframe();

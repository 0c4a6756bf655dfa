// qx_driverframe: the built-in work of the display, input and frame-timer
// operations, between qx_driver.cpp (which runs a registered hook first and
// otherwise calls these) and qx_driverframe.cpp. Private to engine/driver.
#pragma once

#include <cstdint>

#include "qx_lowdriver.h"

// The back end in use (chosen at first use or at start).
const qx_tlowdriver* qx_driver_getbackend();

// Start (after the back end's start): the frame state zeroed, the display
// opened and its modes listed, recording or replay from the environment.
// Stop (before the back end's stop): the display released and the back
// buffer freed.
void qx_driverframe_start();
void qx_driverframe_stop();

int32_t qx_driverframe_screensetmode(int32_t mode);
int32_t qx_driverframe_screensetdefaultmode();
int32_t qx_driverframe_readinput();
int32_t qx_driverframe_screenflush(int32_t flip);
int32_t qx_driverframe_inkey();
int32_t qx_driverframe_getnbtyped();
int32_t qx_driverframe_installkeyboard();
int32_t qx_driverframe_uninstallkeyboard();
// The display's connection lost (the back end's service): the input
// recording put in place as a close does, then the end of the process with
// QX_LOWDRIVER_FATALSTATUS.
[[noreturn]] void qx_driverframe_displaylost();
int32_t qx_driverframe_gettimer();
float qx_driverframe_getftimer();
int32_t qx_driverframe_settimer();
int32_t qx_driverframe_resettimer();

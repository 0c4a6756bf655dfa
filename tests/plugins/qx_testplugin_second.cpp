// The same plug-in under another name and timer value, for ordering tests.
#define QX_TESTPLUGIN_NAME "second"
#define QX_TESTPLUGIN_TIMER 4343
#include "qx_testplugin.cpp"

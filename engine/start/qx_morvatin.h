// qx_morvatin: the engine's main module, which installs and uninstalls the
// engine and carries its version number. For now the version alone.
#pragma once

#include <cstdint>

// The engine version, 5977: every chunk writer stores it in its VERS chunk,
// and the script class reader accepts no newer class version.
int32_t qx_morvatin_getversion();

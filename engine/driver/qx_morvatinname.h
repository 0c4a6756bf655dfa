// qx_morvatinname: the engine's name, version and start-up directory, the
// data every floor may read (window titles, generator lines of written
// files, version chunks, paths beside the start-up directory). The engine's
// install (qx_morvatin_install, on the start floor) sets them first.
#pragma once

#include <cstdint>

// "Morvatin Qx v1.8.00.2008.07.15 (alpha)" once installed.
char* qx_morvatin_getname();
// The engine version, 5977: every chunk writer stores it in its VERS chunk,
// and the script class reader accepts no newer class version.
int32_t qx_morvatin_getversion();
// The current directory at install (a 512-byte text, ending in "/").
char* qx_morvatin_getstartupdirectory();

// Sets the name and keeps the directory given (511 characters at most): the
// engine's install calls it with the current directory before any module
// installs. The texts live in the script arena (scripts read them through
// the getters): the first call moves them into the driver's system memory,
// where they stay for the whole run.
void qx_morvatin_setnames(const char* startupdirectory);

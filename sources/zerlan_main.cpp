// Program entry. The engine's install and the game flow are not built yet:
// the entry starts the driver as the game does (4 MB heap, the command line
// with every blank turned into a comma), installs system services as the
// engine install begins, reports the engine version and stops the driver.
#include <cstdio>
#include <cstring>

#include "qx_driver.h"
#include "qx_morvatin.h"
#include "qx_sys.h"
#include "qx_winbox.h"

int main(int argc, char** argv) {
  // The command line as one 512-byte text; quotes are not special.
  char commandline[512] = {0};
  size_t used = 0;
  for (int i = 1; i < argc && used < sizeof commandline - 1; ++i) {
    if (i > 1) commandline[used++] = ' ';
    size_t n = std::strlen(argv[i]);
    if (n > sizeof commandline - 1 - used) n = sizeof commandline - 1 - used;
    std::memcpy(commandline + used, argv[i], n);
    used += n;
  }
  for (size_t i = 0; i < used; ++i)
    if (commandline[i] == ' ') commandline[i] = ',';

  qx_twindowparams wp = {nullptr, nullptr, commandline, 1};
  void* host = qx_driver_start(0, commandline, 4 * 1024 * 1024, nullptr, nullptr, nullptr, nullptr, &wp);
  qx_driver_setexternplugin(host);
  // The first step of the engine install: system services (debug mode 1).
  qx_sys_install();
  char line[96];
  std::snprintf(line, sizeof line, "zerlan: engine version %d; the game itself is not built yet",
                static_cast<int>(qx_morvatin_getversion()));
  qx_winbox_printconsol(line);
  return qx_driver_stop(qx_driver_getexternplugin(), 0) < 0 ? 1 : 0;
}

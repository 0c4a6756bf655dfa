// Program entry. The game flow is not built yet: until it is, the program
// brings the engine layers that exist up and down and reports what it ran.
#include <cstdio>

#include "qx_driver.h"

int main(int, char**) {
  void* probe = qx_driver_memalloc(16);
  std::printf("zerlan: engine memory at 0x%08x; the game itself is not built yet\n", qx_to32(probe));
  qx_driver_memdealloc(probe);
  return 0;
}

// qx_morvatinname: the engine's name, version and start-up directory.
#include "qx_morvatinname.h"

#include <cstring>

#include "qx_driver.h"
#include "qx_str.h"
#include "qx_types.h"

namespace {

constexpr char kName[] = "Morvatin Qx v1.8.00.2008.07.15 (alpha)";

// A static record stands in until the first install.
struct texts {
  char name[512];
  char startupdirectory[512];
};
texts boot;
texts* T = &boot;

}  // namespace

void qx_morvatin_setnames(const char* startupdirectory) {
  if (T == &boot)
    if (void* m = qx_driver_memalloc(sizeof(texts))) T = static_cast<texts*>(m);
  std::memset(T, 0, sizeof *T);
  qx_str_copy(T->name, kName);
  if (startupdirectory) std::strncat(T->startupdirectory, startupdirectory, sizeof T->startupdirectory - 1);
}

char* qx_morvatin_getname() { return T->name; }

int32_t qx_morvatin_getversion() { return QX_ENGINE_VERSION; }

char* qx_morvatin_getstartupdirectory() { return T->startupdirectory; }

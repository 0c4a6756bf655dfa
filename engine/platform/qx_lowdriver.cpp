// The list of back ends, the choice among them, and the services the front
// lends them.
#include "qx_lowdriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_arena.h"

namespace {

// ---- Stand-in services, until the front installs its own ----

void standinprint(const char* text) { std::fprintf(stderr, "%s\n", text ? text : ""); }
void standindirect() {}
int32_t standindebugmode() { return 0; }
void* standinalloc(uint32_t size, const char*, int32_t) {
  void* p = qx_arena_alloc(size ? size : 1);
  if (p) std::memset(p, 0, size);
  return p;
}
void standindealloc(void* block, const char*, int32_t) { qx_arena_free(block); }
uint32_t standincrc(const void* buffer, int32_t length) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint32_t crc = 0;
  for (int32_t i = 0; p && i < length; ++i) {
    crc ^= p[i];
    for (int32_t k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}
int32_t standinsoundread(qx_tsound*, qx_tsounddata*) { return -1; }

void standinpost(const qx_tinputevent*) {}
int32_t standinflush() { return 0; }

const qx_tlowdriverservices standin = {
    QX_LOWDRIVER_SERVICESVERSION, sizeof(qx_tlowdriverservices), nullptr, standinprint, standindirect,
    standindebugmode, standinalloc, standindealloc, standincrc, standinpost, standinflush, standinsoundread,
};

const qx_tlowdriverservices* services = &standin;

int32_t always() { return 1; }

// A person's back end first: chosen when QX_DRIVER is unset and a display
// is there. The console comes after headless, which always answers, so it
// is only ever chosen by its name.
const qx_tlowdriverentry list[] = {
#ifdef QX_HAVE_SDL
    {"sdl", qx_lowdriver_sdlprobe, qx_lowdriver_sdl},
#endif
    {"headless", always, qx_lowdriver_headless},
    {"console", always, qx_lowdriver_console},
};

}  // namespace

void qx_lowdriver_setservices(const qx_tlowdriverservices* s) {
  if (s && (s->version != QX_LOWDRIVER_SERVICESVERSION || s->size != sizeof(qx_tlowdriverservices))) {
    services->printconsol("qx_lowdriver_setservices() error: service table of another version refused");
    return;
  }
  services = s ? s : &standin;
}

const qx_tlowdriverservices* qx_lowdriver_services() { return services; }

const qx_tlowdriverentry* qx_lowdriver_getlist(int32_t* count) {
  *count = static_cast<int32_t>(sizeof list / sizeof list[0]);
  return list;
}

const qx_tlowdriver* qx_lowdriver_select() {
  const char* want = std::getenv("QX_DRIVER");
  for (const qx_tlowdriverentry& e : list) {
    if (want && want[0] ? std::strcmp(want, e.name) == 0 && e.probe() : e.probe()) return e.table();
  }
  services->printconsol("qx_lowdriver_select() error: unknown or unavailable back end, headless used:");
  services->printconsol(want ? want : "");
  return qx_lowdriver_headless();
}

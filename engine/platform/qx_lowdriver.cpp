// The list of back ends, the choice among them, and the services the front
// lends them.
#include "qx_lowdriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <strings.h>

#include "qx_arena.h"
#include "qx_charset.h"

namespace {

// ---- Stand-in services, until the front installs its own ----

void standinprint(const char* text) { qx_lowdriver_sayline(1, text); }
void standindirect() {}
int32_t standindebugmode() { return 0; }
// A size of 0 still asks the arena for one byte, while the memset then clears nothing. A null from
// the arena is handed on as it is.
void* standinalloc(uint32_t size, const char*, int32_t) {
  void* p = qx_arena_alloc(size ? size : 1);
  if (p) std::memset(p, 0, size);
  return p;
}
void standindealloc(void* block, const char*, int32_t) { qx_arena_free(block); }
uint32_t standincrcfrom(uint32_t crc, const void* buffer, int32_t length) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  for (int32_t i = 0; p && i < length; ++i) {
    crc ^= p[i];
    // The mask 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the
    // polynomial goes in without a branch. From crc 0, the byte 0x80 is shifted down to 1 in seven
    // rounds, and the eighth gives 0xEDB88320.
    for (int32_t k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}
uint32_t standincrc(const void* buffer, int32_t length) { return standincrcfrom(0, buffer, length); }
uint32_t standincrccopy(uint32_t crc, const void* source, void* destination, int32_t length) {
  // This must come before the cast: a length of -1 would become a huge size_t in memcpy.
  if (length <= 0) return crc;
  std::memcpy(destination, source, static_cast<size_t>(length));
  return standincrcfrom(crc, source, length);
}
int32_t standinsoundread(qx_tsound*, qx_tsounddata*) { return -1; }

void standinpost(const qx_tinputevent*) {}
int32_t standinflush() { return 0; }
void standinlost() { std::exit(QX_LOWDRIVER_FATALSTATUS); }
int32_t standinexitstatus() { return 0; }

// The values are matched to fields by position, so they must follow the order of the struct. The
// null is front, and the last pair serves recordalloc and recordfree with the plain block
// functions.
const qx_tlowdriverservices standin = {
    QX_LOWDRIVER_SERVICESVERSION, sizeof(qx_tlowdriverservices), nullptr, standinprint, standindirect,
    standindebugmode, standinalloc, standindealloc, standincrc, standinpost, standinflush, standinsoundread,
    standincrccopy, standinlost, standinexitstatus, standinalloc, standindealloc,
};

constinit const qx_tlowdriverservices* services = &standin;

// A person's back end first: chosen when QX_DRIVER is unset and a display
// is named. The console is only ever chosen by its name.
const qx_tlowdriverentry list[] = {
#ifdef QX_HAVE_SDL
    {"sdl", QX_LOWDRIVER_WITHDISPLAY, qx_lowdriver_sdl},
#endif
    {"headless", QX_LOWDRIVER_ALWAYS, qx_lowdriver_headless},
    {"console", QX_LOWDRIVER_BYNAME, qx_lowdriver_console},
};

}  // namespace

void qx_lowdriver_setservices(const qx_tlowdriverservices* s) {
  // A refused table leaves the current services installed, and the message goes out through them.
  // An accepted one is kept by pointer, so it must outlive its use.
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

const qx_tlowdriverentry* qx_lowdriver_choose(const qx_tlowdriverwish* wish, char* why, int32_t size) {
  const char* want = wish && wish->driver && wish->driver[0] ? wish->driver : nullptr;
  const int32_t display = wish ? wish->display : 0;
  if (why && size > 0) why[0] = 0;
  for (const qx_tlowdriverentry& e : list) {
    const bool fallback = e.when == QX_LOWDRIVER_ALWAYS || (e.when == QX_LOWDRIVER_WITHDISPLAY && display);
    // A name must match exactly, case included, and overrides the entry's condition: "sdl" is
    // returned even with no display.
    if (want ? std::strcmp(want, e.name) == 0 : fallback) return &e;
  }
  // Only an unmatched name gets here, since the headless entry catches every wish without one;
  // want is therefore not null below.
  if (why && size > 0) {
    // snprintf returns the length the full text needs, not what fitted. The name "x" needs 41
    // characters, so with size 32 the loop appends nothing and the cut text stays terminated.
    int32_t used = std::snprintf(why, static_cast<size_t>(size), "QX_DRIVER=%s names no back end; there are:", want);
    for (const qx_tlowdriverentry& e : list)
      if (used >= 0 && used < size) used += std::snprintf(why + used, static_cast<size_t>(size - used), " %s", e.name);
  }
  return nullptr;
}

const qx_tlowdriver* qx_lowdriver_select() {
  qx_tlowdriverwish wish = {std::getenv("QX_DRIVER"), 0};
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* v = std::getenv(name);
    if (v && v[0]) wish.display = 1;
  }
  char why[256];
  if (const qx_tlowdriverentry* e = qx_lowdriver_choose(&wish, why, sizeof why)) return e->table();
  qx_lowdriver_sayline(1, why);
  std::exit(QX_LOWDRIVER_ERRORSTATUS);
}

int32_t qx_lowdriver_isvisiblevideo(const char* current, const char* asked) {
  if (!current || !current[0]) return 0;
  if (asked && asked[0]) {
    // SDL takes a list of names separated by commas: any of them was asked for.
    const size_t n = std::strlen(current);
    for (const char* p = asked; *p;) {
      const char* end = std::strchr(p, ',');
      const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
      // Comparing lengths first keeps "x1" from matching "x11". For "x11,offscreen" and current
      // "offscreen", 3 differs from 9, then the second name matches.
      if (length == n && strncasecmp(p, current, n) == 0) return 1;
      if (!end) break;
      p = end + 1;
    }
  }
  for (const char* hidden : {"offscreen", "dummy", "evdev"})
    if (strcasecmp(current, hidden) == 0) return 0;
  return 1;
}

void qx_lowdriver_sayline(int32_t error, const char* text) {
  if (!text) text = "";
  const std::string line = qx_charset_tosystem(text, std::strlen(text)) + '\n';
  std::FILE* to = error ? stderr : stdout;
  if (error) std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), to);
  std::fflush(to);
}

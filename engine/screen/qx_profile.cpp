/*
 * Gathers measurements in a shared list of elements during a frame and shows a sample of them
 * later. Engine code adds counts, sets texts and brackets work with begin and end, naming elements
 * by index; qx_profile_clear then closes the frame, computes the built-in totals and either
 * publishes the gathered values or drops them. Value reads and display lines use the published
 * copy, so they hold steady between publications. Install has to come first: without the list no
 * element is found and nothing is measured.
 */
#include "qx_profile.h"

#include <cstring>

#include "qx_driver.h"
#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_lowmem.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_profile);

// The elements install makes, by index.
struct builtin {
  const char* name;
  int32_t type;
};
constexpr builtin kBuiltins[] = {
    {"Fasttimer", 0}, {"Timer", 0},        {"Fps", 0},          {"Nb facefan", 0},        {"Nb triangle", 0},
    {"Transform", 1}, {"Light", 1},        {"Render", 1},       {"Flush", 1},             {"Nb collision", 0},
    {"Nb colprimitive", 0}, {"Collision", 1}, {"Shadow", 1},   {"Shadow primitive", 0},  {"Other", 1},
    {"Sector", 0},    {"Kes instructions", 0}, {"Memory", 0},   {"Campos", 2},            {"Camang", 2},
};
// Positions in kBuiltins, which are also list indices because install appends in table order. A
// row inserted before "Other" shifts 14, 16 and 17, so these numbers have to move with it.
enum : int32_t { kFasttimer = 0, kTimer = 1, kFps = 2, kOther = 14, kInstructions = 16, kMemory = 17 };

struct profilestate {
  qx_txarray* list;  // qx_tprofileelement cells
  int32_t frame;     // 0 to 15
};

profilestate P;

// The 3D pipeline's debug overlay print, set by the pipeline at install.
using overlay = void (*)(const char* text, int32_t colour);
// Kept outside P, so uninstalling or reinstalling the profiler leaves the overlay print set.
constinit overlay overlayprint = nullptr;

qx_tprofileelement* element(int32_t index) {
  if (!P.list || index < 0 || index >= qx_xarray_getnbcell(P.list)) return nullptr;
  return static_cast<qx_tprofileelement*>(qx_xarray_getcell(P.list, index, 0));
}

// Keeps the low 32 bits. Unsigned subtraction of two readings stays right across a wrap
// (0xFFFFFFF0 to 0x10 gives 32) as long as fewer than 2^32 cycles passed.
uint32_t fast() { return static_cast<uint32_t>(qx_driver_readfasttimer()); }

void copy63(char* out, const char* text) {
  size_t n = text ? strnlen(text, QX_PROFILE_NAMESIZE - 1) : 0;
  // Zeroing the whole field guarantees the terminator, since at most 63 of its 64 bytes are
  // written next; a null text leaves it empty.
  std::memset(out, 0, QX_PROFILE_NAMESIZE);
  if (n) std::memcpy(out, text, n);
}

void report(const char* message, int32_t index) {
  char text[512];
  qx_str_copy(text, message);
  qx_str_appenddec(text, index);
  qx_winbox_printconsol(text);
}

}  // namespace

// Frames drawn while no profiler was installed still count (the flush
// clears every frame): a new profiler starts its own count of 16.
void qx_profile_install() {
  if (P.list) qx_profile_uninstall();
  P = profilestate{};
  P.list = qx_xarray_newarray(sizeof(qx_tprofileelement), kSource, __LINE__);
  for (const builtin& b : kBuiltins) qx_profile_insertelement(b.name, b.type);
  // Counts as the first of the 16 frames, so the first values are published by the 15th clear
  // after install. It also gives Fasttimer its first real start, which is still 0 here.
  qx_profile_clear();
}

void qx_profile_uninstall() {
  if (P.list) qx_xarray_free(P.list, kSource, __LINE__);
  P = profilestate{};
}

void qx_profile_clear() {
  if (qx_tprofileelement* e = element(kInstructions)) e->value = qx_kes_getnbexecutedinstruction();
  if (qx_tprofileelement* e = element(kMemory)) e->value = static_cast<int32_t>(qx_lowmem_getused());
  qx_tprofileelement* total = element(kFasttimer);
  if (total) total->value = static_cast<int32_t>(fast() - total->start);
  if (qx_tprofileelement* e = element(kTimer)) e->value = qx_driver_getframetime();
  if (qx_tprofileelement* e = element(kFps)) {
    float ms = qx_driver_getframetimef();
    // A frame time of 0 gives 0 instead of a division by zero; 16 ms gives 62, the fraction being
    // cut.
    e->value = ms != 0.0f ? static_cast<int32_t>(1000.0f / ms) : 0;
  }
  qx_tprofileelement* other = element(kOther);
  // Other is itself a timer, so it is zeroed to stay out of the sum it is computed from.
  if (other) other->value = 0;
  int32_t n = qx_profile_getnbelement();
  int32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    qx_tprofileelement* e = element(i);
    // Fasttimer is typed as a counter, which keeps the frame total out of the sum of its parts.
    if (e->type != QX_PROFILE_TIMER) continue;
    if ((e->flags & 1) && qx_sys_getdebugmode()) report("qx_profile_clear() error (time profiling not ended) in element: ", i);
    sum += e->value;
  }
  // The cycles no timer covered: a total of 1,000 with 600 in timers leaves 400.
  if (other && total) other->value = total->value - sum;
  // Only the frame closed by the 16th clear is shown. The other 15 are dropped, so a shown value
  // is one frame's sample, not an average or a sum.
  if (++P.frame > 15) {
    P.frame = 0;
    for (int32_t i = 0; i < n; ++i) {
      qx_tprofileelement* e = element(i);
      if (e->type == QX_PROFILE_TEXT) {
        std::memcpy(e->showntext, e->text, sizeof e->text);
        e->text[0] = 0;
      } else {
        e->shownvalue = e->value;
        e->value = 0;
      }
    }
  } else {
    for (int32_t i = 0; i < n; ++i) {
      qx_tprofileelement* e = element(i);
      e->value = 0;
      e->text[0] = 0;
    }
  }
  // Read last, so the work of this function falls in neither frame's total.
  if (total) total->start = fast();
  qx_kes_resetnbexecutedinstruction();
}

int32_t qx_profile_getnbelement() { return P.list ? qx_xarray_getnbcell(P.list) : 0; }

void qx_profile_insertelement(const char* name, int32_t type) {
  if (!P.list) return;
  auto* e = static_cast<qx_tprofileelement*>(qx_xarray_insertcellend(P.list, kSource, __LINE__));
  if (!e) return;
  // The new element has no timing running and shows 0 or an empty text until the next publication.
  std::memset(e, 0, sizeof *e);
  e->type = type;
  copy63(e->name, name);
}

char* qx_profile_getelementname(int32_t index) {
  qx_tprofileelement* e = element(index);
  return e ? e->name : nullptr;
}

int32_t qx_profile_getnamedelement(const char* name) {
  for (int32_t i = 0; i < qx_profile_getnbelement(); ++i)
    if (qx_str_cmpcase(element(i)->name, name) == 0) return i;
  return 0;
}

int32_t qx_profile_getelementtype(int32_t index) {
  qx_tprofileelement* e = element(index);
  return e ? e->type : 0;
}

int32_t qx_profile_getelementvalue(int32_t index) {
  qx_tprofileelement* e = element(index);
  return e ? e->shownvalue : 0;
}

void qx_profile_beginelementtime(int32_t index) {
  qx_tprofileelement* e = element(index);
  if (!e) return;
  if ((e->flags & 1) && qx_sys_getdebugmode())
    report("qx_profile_beginelementtime() error (time profiling allready started) in element: ", index);
  e->flags |= 1;
  e->start = fast();
}

// The time of the ended timing moves the start of every other running
// timing later, so an enclosing timing does not count it.
void qx_profile_endelementtime(int32_t index) {
  qx_tprofileelement* e = element(index);
  if (!e) return;
  if (!(e->flags & 1) && qx_sys_getdebugmode()) report("qx_profile_endelementtime() error, element not started: ", index);
  e->flags &= ~1u;
  e->value += static_cast<int32_t>(fast() - e->start);
  for (int32_t i = 0; i < qx_profile_getnbelement(); ++i) {
    qx_tprofileelement* o = element(i);
    if (i == index || o->type != QX_PROFILE_TIMER || !(o->flags & 1)) continue;
    // With an outer timing begun at 100 and this one running from 150 to 180, the outer start
    // moves to about 130. Ended at 200, the outer adds 70: the 100 cycles elapsed less the 30
    // counted here.
    o->start += fast() - e->start;
  }
}

void qx_profile_addelementcount(int32_t index, int32_t amount) {
  qx_tprofileelement* e = element(index);
  if (e && amount >= 0) e->value += amount;
}

void qx_profile_setelementcount(int32_t index, int32_t value) {
  if (qx_tprofileelement* e = element(index)) e->value = value;
}

void qx_profile_setelementstring(int32_t index, const char* text) {
  // qx_profile_clear empties the text each frame, so it has to be set again in the frame that is
  // published to stay shown.
  if (qx_tprofileelement* e = element(index)) copy63(e->text, text);
}

void qx_profile_generatedisplaystring(int32_t index, char* text) {
  if (!text) return;
  text[0] = 0;
  int32_t total = 0;
  if (qx_tprofileelement* t = element(kFasttimer)) {
    t->value = static_cast<int32_t>(fast() - t->start);
    // The share below divides by the published total, not the value just refreshed, so both of its
    // numbers come from the same frame.
    total = t->shownvalue;
  }
  qx_tprofileelement* e = element(index);
  if (!e) return;
  qx_str_copy(text, e->name);
  qx_str_append(text, ": ");
  if (e->type == QX_PROFILE_TEXT) {
    qx_str_append(text, e->showntext);
    return;
  }
  qx_str_appenddec(text, e->shownvalue);
  if (e->type != QX_PROFILE_TIMER) return;
  qx_str_append(text, " (");
  if (total != 0) {
    // 250 shown cycles of a total of 1,000 give 25. The product is taken in float because a 32-bit
    // integer would overflow above about 21 million cycles.
    qx_str_appendfloat(text, static_cast<float>(e->shownvalue) * 100.0f / static_cast<float>(total));
    qx_str_append(text, "%)");
  } else {
    qx_str_append(text, "0%)");
  }
}

void qx_profile_display() {
  char text[512];
  for (int32_t i = 0; i < qx_profile_getnbelement(); ++i) {
    qx_profile_generatedisplaystring(i, text);
    // Rows are 12 apart starting at y 2, so element 3 prints at y 38.
    qx_winbox_printfont(text, 2, 2 + 12 * i, 1, qx_winbox_getcolor4());
  }
}

void qx_profile_setoverlay(void (*print)(const char* text, int32_t colour)) { overlayprint = print; }

void qx_profile_displayeng3d() {
  char text[512];
  for (int32_t i = 0; i < qx_profile_getnbelement(); ++i) {
    qx_profile_generatedisplaystring(i, text);
    if (overlayprint) overlayprint(text, 0xFFFF);
  }
}

// ---- Script operations ----

int32_t qx_profile_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_PROFILE_GFUNCS);
  return 0;
}

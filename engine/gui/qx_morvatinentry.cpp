// qx_morvatinentry: the registered entries and their calls.
#include "qx_morvatinentry.h"

namespace {

// Zero before any registration runs, whatever order the program's objects
// start in.
constinit qx_tmorvatinentries E{};

// Both parameters deduce the same T, so a slot only accepts a function pointer of its own exact
// type.
template <typename T>
void take(T& slot, T given) {
  if (given) slot = given;
}

}  // namespace

// Merges slot by slot, so the start floor and the tools floor can each register their own part in
// either order. Where two registrations fill the same slot, the later one wins, and no call here
// empties a slot again. A slot added to the struct needs its line here, or its registration is
// silently dropped.
void qx_morvatinentry_register(const qx_tmorvatinentries& e) {
  take(E.option, e.option);
  take(E.pluginload, e.pluginload);
  take(E.pluginclose, e.pluginclose);
  take(E.pluginlaunch, e.pluginlaunch);
  take(E.getnbplugin, e.getnbplugin);
  take(E.deleteplugin, e.deleteplugin);
  take(E.browsehelp, e.browsehelp);
  take(E.display, e.display);
  take(E.imageedit, e.imageedit);
  take(E.imageload, e.imageload);
}

void qx_morvatinentry_option() {
  if (E.option) E.option();
}

void qx_morvatinentry_pluginload() {
  if (E.pluginload) E.pluginload();
}

void qx_morvatinentry_pluginclose() {
  if (E.pluginclose) E.pluginclose();
}

// With no entry registered, the result is 0 and the three result registers keep the caller's
// values.
int32_t qx_morvatinentry_pluginlaunch(const char* function, int32_t* intvalue, float* floatvalue,
                                      qx_addr32* voidvalue) {
  return E.pluginlaunch ? E.pluginlaunch(function, intvalue, floatvalue, voidvalue) : 0;
}

int32_t qx_morvatinentry_getnbplugin() { return E.getnbplugin ? E.getnbplugin() : 0; }

void qx_morvatinentry_deleteplugin(int32_t index) {
  if (E.deleteplugin) E.deleteplugin(index);
}

void qx_morvatinentry_browsehelp() {
  if (E.browsehelp) E.browsehelp();
}

void qx_morvatinentry_display(int32_t redraw) {
  if (E.display) E.display(redraw);
}

// Falling back to the same pointer, not null, lets a caller assign the result over its own picture
// without losing it.
qx_tbitmap* qx_morvatinentry_imageedit(qx_tbitmap* bitmap) { return E.imageedit ? E.imageedit(bitmap) : bitmap; }

qx_tbitmap* qx_morvatinentry_imageload() { return E.imageload ? E.imageload() : nullptr; }

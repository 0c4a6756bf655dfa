// qx_keshook: the script machine's registered services.
#include "qx_keshook.h"

namespace {

// constinit sets the null before any static constructor runs, so an early call takes its fallback.
constinit const qx_tkeshook* registered = nullptr;

}  // namespace

// Keeps the address, not a copy, so the table must stay alive while calls can come. Its members
// must all be set, as the forwarders test only the table itself. Null restores the fallbacks.
void qx_keshook_set(const qx_tkeshook* hook) { registered = hook; }

void qx_keshook_reporterror(const char* file, int32_t line) {
  if (registered) registered->reporterror(file, line);
}

int32_t qx_keshook_pushvoid(uint32_t value) { return registered ? registered->pushvoid(value) : 0; }

int32_t qx_keshook_execute(qx_tkesclass* c, int32_t index, int32_t intvalue, float floatvalue, uint32_t voidvalue) {
  return registered ? registered->execute(c, index, intvalue, floatvalue, voidvalue) : -1;
}

int32_t qx_keshook_getvariabledresult() { return registered ? registered->getvariabledresult() : 0; }

void qx_keshook_adderror() {
  if (registered) registered->adderror();
}

int32_t qx_keshook_getnberror() { return registered ? registered->getnberror() : 0; }

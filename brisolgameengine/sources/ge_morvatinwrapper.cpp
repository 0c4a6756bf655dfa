#include "ge_morvatinwrapper.hpp"

namespace {

int32_t drawingscreen = 0;

}  // namespace

int32_t ge_morvatinwrapper_getscreen() { return drawingscreen; }

void ge_morvatinwrapper_setscreen(int32_t screen) { drawingscreen = screen & 1; }

int32_t ge_morvatinwrapper_updatescreen() { return 0; }

int32_t ge_morvatinwrapper_getsystemlanguage() { return 0; }

#include "qx_morvatin.h"

static const int32_t kVersion = 5977;

int32_t qx_morvatin_getversion() { return kVersion; }

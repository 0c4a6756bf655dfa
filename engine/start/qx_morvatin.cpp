#include "qx_morvatin.h"

#include "qx_types.h"

int32_t qx_morvatin_getversion() { return QX_ENGINE_VERSION; }

// qx_memguard: the owners now live in qx_unwind.h.
#pragma once

#include "qx_unwind.h"

// Entries, grouped by the module that will own them. Each says what the real
// module will do and what the entry does meanwhile.
#include "qx_pending.h"

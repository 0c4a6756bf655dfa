// Entries, grouped by the module that will own them. Each says what the real
// module will do and what the entry does meanwhile.
#include "qx_pending.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_render.h"
#include "qx_str.h"
#include "qx_sound.h"
#include "qx_winbox.h"

// ---- qx_sound editor: there is no window yet, so the editor closes as soon
// as it opens, freeing the sound it took over; its file dialogs answer as
// cancelled.
qx_tsound* qx_sound_editor(qx_tsound* s) {
  qx_sound_free(s);
  return nullptr;
}
qx_tsound* qx_sound_editorload() { return nullptr; }
void qx_sound_editorsave(qx_tsound*) {}
void qx_sound_editorsaveas(qx_tsound*) {}

// ---- qx_winbox field editor: no window to edit in yet; the editor closes
// as soon as it opens and gives the field back unchanged.
qx_tfield* qx_winbox_field(qx_tfield* field, const char*, void*, int32_t, int32_t) { return field; }

// ---- The level editor, world builder and terrain generator:
// their state comes with them; the engine's install and uninstall have
// nothing to set up or free yet.
void qx_baseed_install() {}
void qx_baseed_uninstall() {}
void qx_wbuilder_install() {}
void qx_wbuilder_uninstall() {}
void qx_groundgenerator_install() {}
void qx_groundgenerator_uninstall() {}

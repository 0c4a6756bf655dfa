// Entries, grouped by the module that will own them. Each says what the real
// module will do and what the entry does meanwhile.
#include "qx_pending.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_base.h"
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

// ---- qx_limnar image editor: no picture chooser or editing window yet;
// loading answers as a cancelled chooser, editing closes at once and gives
// the picture back unchanged.
qx_tbitmap* qx_limnar_load() { return nullptr; }
qx_tbitmap* qx_limnar_main(qx_tbitmap* bitmap) { return bitmap; }

// ---- The level editor, world builder and terrain generator:
// their state comes with them; the engine's install and uninstall have
// nothing to set up or free yet.
void qx_baseed_install() {}
void qx_baseed_uninstall() {}
void qx_wbuilder_install() {}
void qx_wbuilder_uninstall() {}
void qx_groundgenerator_install() {}
void qx_groundgenerator_uninstall() {}

// ---- Automats: until their state machine exists an automat stands
// still (its player controller runs); the level editor is never in an
// edit mode.
void qx_automat_process(qx_tautomat*) {}
int32_t qx_baseed_geteditmode() { return 0; }

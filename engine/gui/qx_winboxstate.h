// qx_winboxstate: the toolkit's module state, shared by its sources only.
//
// One record, zero-filled at the start of every install. The console ring
// itself lives in the driver's floor (qx_winbox.cpp); the toolkit keeps the
// line its views show first.
#pragma once

#include <cstdint>

#include "qx_winboxgui.h"

struct qx_twinboxcolor {
  int32_t rgb565;
  int32_t alpha, red, green, blue;
};

struct qx_twinboxstate {
  qx_twinboxcolor colors[5];
  int32_t fontcount;
  qx_twbfont* fonts;                  // grows by one cell per insert
  qx_tbitmap* skins[QX_WB_NBSKIN];    // skins[QX_WB_SKIN_LOGO] is the installed mark
  int32_t menutitlesperpage;
  int32_t menupage;
  int32_t consolfirstline;            // ring line at the top of a console view
  char volume[512];                   // current volume and directory at install,
  char directory[512];                // put back at uninstall
  qx_twinboxclipboard clipboard;      // the script editor's; freed at uninstall
  qx_twinboxcursor cursor;            // the script editor's start-up cursor and view
  int32_t selectview;                 // the first row each list chooser shows,
  int32_t listselectview;             // kept between calls while installed
  // Where the file selector opens, by kind of file (its filter list): the
  // folder the last file of that kind was chosen in; kinds beyond the table
  // take the place of the oldest. The finder names a kind's own folder when
  // none is remembered.
  struct fileselectfolder {
    char filters[64];
    char folder[512];
    uint32_t used;                    // when it was last used, 0 for a free cell
  } fileselectfolders[24];
  uint32_t fileselectuses;
  qx_twinboxfilefolder fileselectfinder;
  // What the progress window showed at its last redraw and when that
  // redraw ended (the driver's clock), which paces its redraws
  // (qx_winboxprogress.cpp).
  struct progressdrawn {
    const qx_twbwindow* window;       // null: none drawn since its install
    uint32_t at;
    int32_t value;                    // the bar's value, 0 to 256
    char text[256];
    int32_t open;                     // progress windows open (nested ones count each)
    int32_t started;                  // the job drew its first redraw
  } progress;
  // The window drawn last, while it is open (null once it is killed).
  const qx_twbwindow* shown;
  // The one-shot console window, made at its first showing and only drawn
  // again after (freed at uninstall), with what its gadgets are bound to,
  // and when its last showing ended (the driver's clock), which paces its
  // showings (qx_winboxconsol.cpp).
  struct consolwindow {
    qx_twbwindow* window;
    int32_t minimum, maximum, value;
    char command[512];
    int32_t shown;                    // shown since the install
    uint32_t at;
  } consol;
};

// The one state record of the toolkit.
qx_twinboxstate& qx_winbox_state();
// True while the toolkit is installed (its logo skin is loaded).
inline bool qx_winbox_installed() { return qx_winbox_state().skins[QX_WB_SKIN_LOGO] != nullptr; }

// The variables a window's gadgets keep (a check box's int, an input's
// text, a scroller's bounds and value, a colour's components) are the
// caller's: each is marked kept by the window (qx_owner.h) from its gadget's
// constructor to the window's kill, so that a script cannot free it
// meanwhile. Before the window is drawn or its events run, a gadget lets go
// of a variable whose block went all the same (freed with the record
// holding it), and never reads or writes there again.
void qx_winbox_windowcheckcells(qx_twbwindow* window);
void qx_winbox_windowletcellsgo(qx_twbwindow* window);


// ---- Text document internals (qx_winboxtexteditor.cpp) ----

// Copies at most 511 characters of the text (null: none) into a 512-byte
// cell and zeroes the rest of it.
void qx_winbox_texteditorsetcell(char* cell, const char* text);
// Replaces the unpacked lines by n empty ones (colour and bitmap -1); false
// (no lines left) when they cannot be had. With empty false the lines and
// their info are left as allocated, for a caller that writes every byte.
bool qx_winbox_texteditorallocate(qx_ttexteditor* document, int32_t n, bool empty = true);
// Ends every line at its 512th byte at the latest and turns bitmap indices
// outside the bitmaps into -1: what outside data may not break.
void qx_winbox_texteditorsanitize(qx_ttexteditor* document);

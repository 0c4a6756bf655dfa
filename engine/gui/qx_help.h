// qx_help: the help document writer and the help browser.
//
// A documentation script opens the outputs it wants (a plain text file, a
// text document saved as an ETXT file, and an HTML 4.01 Transitional page), sets a colour and HTML tags per kind of
// element, then calls one writer per element; every writer writes to every
// open output, text first. Titles are gathered into a document index that
// each output appends when it closes, and the HTML close can append one
// script line per index entry to a content file.
//
// Colour arguments of the writers (alpha, red, green, blue) equal to
// 255, 0, 0, 0 stand for the element's own colour. Ordinary lines count
// pages of 64 lines per output: the line that passes the 63rd is padded to
// 68 characters and marked " - Page n -".
//
// The writer state is the module's own and persists for the program's life
// (settings across documents); each output file is replaced only once it is
// complete, the old file staying when it cannot be written.
//
// The browser mounts a help file (a file container), loads the viewer
// script "help.kez" from it, binds every engine operation to it, runs it
// from "main", and takes everything down again.
//
// Calls: qx_file, qx_filememory, qx_filevirtual, qx_packfile, qx_kes
// (loading, running, raw lines), qx_kestools (bindings), qx_bitmap (the rule
// picture), qx_winbox (console), qx_morvatin (the engine's name), qx_str.
#pragma once

#include <cstdint>

#include "qx_kestraits.h"

// ---- Settings ----

void qx_help_setflagcreateindex();
void qx_help_resetflagcreateindex();
// Used only as the HTML page's background.
void qx_help_setbackgroundcolor(int32_t alpha, int32_t red, int32_t green, int32_t blue);
// One colour and one pair of HTML tags per element. An element with an open
// tag writes its texts between its tags instead of its own font wrapper.
void qx_help_setprintcolor(int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_setprinthtmltag(const char* open, const char* close);
void qx_help_settitl0color(int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_settitl0htmltag(const char* open, const char* close);
void qx_help_settitl1color(int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_settitl1htmltag(const char* open, const char* close);
void qx_help_settitl2color(int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_settitl2htmltag(const char* open, const char* close);
void qx_help_settitl3color(int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_settitl3htmltag(const char* open, const char* close);
// The HTML index entries' colour (its tags are kept and not used).
void qx_help_setindexcolor(int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_setindexhtmltag(const char* open, const char* close);
void qx_help_setcomntcolor(int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_setcomnthtmltag(const char* open, const char* close);
void qx_help_setcodescolor(int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_setcodeshtmltag(const char* open, const char* close);
void qx_help_setwarngcolor(int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_setwarnghtmltag(const char* open, const char* close);
// The rule's picture (HTML rules show it by name; an empty name drops it,
// and any picture loaded before is freed) and colour.
void qx_help_sethlinecolor(const char* picture, int32_t alpha, int32_t red, int32_t green, int32_t blue);

// ---- Outputs ----
// Each output file is written beside its old one and put in its place at
// its close; a file that cannot be made or put in place (the content file's
// too) is said on the console, with the file and why, under the operation
// that found it.

// Starts a text document (the console says so). An output already open is
// ended as it stands first.
void qx_help_textopen(const char* filename);
// Appends the document index and puts the file in place.
void qx_help_textclose();
// Starts a text document (the console says so), written as an ETXT file at
// close; one still open is dropped unsaved.
void qx_help_etxtopen(const char* filename);
// Appends the document index, packs the document at level 5 and replaces
// the file with it (a failed save keeps the old file and says so); a rule
// picture serves one ETXT document and is dropped here.
void qx_help_etxtclose();
// The file that the HTML close appends its index lines to, as script calls
// of qx_help_content(title, page title, level, anchor, number).
void qx_help_htmlsetcontent(const char* filename);
// Starts an HTML page with its header; an empty title shows as "Html4.01".
void qx_help_htmlopen(const char* filename, const char* title);
// Appends the content lines, the index (when asked for) and the footer,
// and puts the file in place.
void qx_help_htmlclose();

// ---- Writers ----

// Titles of levels 0 (largest) to 3, entered into the document index.
void qx_help_titl0(const char* text, int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_titl1(const char* text, int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_titl2(const char* text, int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_titl3(const char* text, int32_t alpha, int32_t red, int32_t green, int32_t blue);
// Ordinary lines: text, comments, code and warnings.
void qx_help_print(const char* text, int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_comnt(const char* text, int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_codes(const char* text, int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_warng(const char* text, int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_hline(int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_help_pictr(const char* picture);
// Every line of a text file; a missing or empty file writes nothing.
void qx_help_ifile(const char* filename, int32_t alpha, int32_t red, int32_t green, int32_t blue);
// Raw HTML, to the HTML output only.
void qx_help_phtml(const char* text);

// ---- Browser ----

// Runs the viewer of a help file to its end; a missing or empty file does
// nothing. A file without a viewer in it is said as a file not read
// (qx_file_saynotread).
void qx_help_browse(const char* filename);

// ---- Script operations ----

int32_t qx_help_ginstall(qx_tkesclass* c);

// The writers take their text as the operand is written in the script.
template <> inline constexpr uint32_t qx_kes_bindnames<qx_help_titl0> = 1;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_help_titl1> = 1;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_help_titl2> = 1;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_help_titl3> = 1;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_help_print> = 1;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_help_comnt> = 1;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_help_codes> = 1;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_help_warng> = 1;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_help_phtml> = 1;
// A script's copy of a text file that does not open says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_help_ifile> = {
    .name = 0, .unopened = true, .emptyok = true};

// The script operations in their order of registration (L(name): an
// operation that keeps its place and registers nothing; none now).
#define QX_HELP_BINDINGS(B, L)                                                                                    \
  B(qx_help_setflagcreateindex) B(qx_help_resetflagcreateindex) B(qx_help_setbackgroundcolor)                   \
  B(qx_help_setprintcolor) B(qx_help_setprinthtmltag) B(qx_help_settitl0color) B(qx_help_settitl0htmltag)        \
  B(qx_help_settitl1color) B(qx_help_settitl1htmltag) B(qx_help_settitl2color) B(qx_help_settitl2htmltag)        \
  B(qx_help_settitl3color) B(qx_help_settitl3htmltag) B(qx_help_setindexcolor) B(qx_help_setindexhtmltag)        \
  B(qx_help_setcomntcolor) B(qx_help_setcomnthtmltag) B(qx_help_setcodescolor) B(qx_help_setcodeshtmltag)        \
  B(qx_help_setwarngcolor) B(qx_help_setwarnghtmltag) B(qx_help_sethlinecolor) B(qx_help_textopen)               \
  B(qx_help_textclose) B(qx_help_etxtopen) B(qx_help_etxtclose) B(qx_help_htmlsetcontent) B(qx_help_htmlopen)    \
  B(qx_help_htmlclose) B(qx_help_titl0) B(qx_help_titl1) B(qx_help_titl2) B(qx_help_titl3) B(qx_help_pictr)      \
  B(qx_help_print) B(qx_help_comnt) B(qx_help_codes) B(qx_help_warng) B(qx_help_hline) B(qx_help_ifile)          \
  B(qx_help_phtml) B(qx_help_browse)

#define QX_HELP_LATER(name)
#define QX_HELP_GFUNCS(X) QX_HELP_BINDINGS(X, QX_HELP_LATER)

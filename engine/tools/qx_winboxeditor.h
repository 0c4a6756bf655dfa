// qx_winboxeditor: the script editor's call record, shared by its sources
// only (private to engine/tools).
//
// One record lives for one call of qx_winbox_texteditor; the cursor, the
// view's origin and the clipboard live in the toolkit's state
// (qx_winbox_editorcursor, qx_winbox_clipboard) and outlast the call.
//
//   qx_winboxeditor.cpp        the record, the input queue, the keys and the
//                              editing rules
//   qx_winboxeditormenu.cpp    the menu table and its entries: files, blocks,
//                              find and replace, format, bitmaps, compiling
//   qx_winboxeditorwindow.cpp  the window, its drawing and the loop
#pragma once

#include <cstdint>
#include <vector>

#include "qx_winboxgui.h"

// Queue codes besides the keys' and the menus': a move takes two entries
// after it (column, line); a literal takes one, a byte that is inserted as
// it is whatever its value (a replacement or a tree entry is text, never a
// command).
enum : int32_t {
  QX_EDITOR_MOVE = 65536,
  QX_EDITOR_LITERAL = 65537,
};

// Keys of the keyboard's typed codes the editor acts on.
enum : int32_t {
  QX_EDITOR_INSERT = 1,
  QX_EDITOR_HOME = 2,
  QX_EDITOR_END = 3,
  QX_EDITOR_DELETE = 4,
  QX_EDITOR_BACKSPACE = 8,
  QX_EDITOR_TAB = 9,
  QX_EDITOR_ENTER = 13,
  QX_EDITOR_UP = 17,
  QX_EDITOR_DOWN = 18,
  QX_EDITOR_LEFT = 19,
  QX_EDITOR_RIGHT = 20,
  QX_EDITOR_PAGEUP = 22,
  QX_EDITOR_PAGEDOWN = 23,
  QX_EDITOR_ESCAPE = 27,
  QX_EDITOR_F1 = 128,  // F1 to F12: 128 to 139
};

enum : int32_t {
  QX_EDITOR_READONLY = 1,
  QX_EDITOR_SELECT = 2,
  QX_EDITOR_MAXCOLUMN = 511,  // a line holds at most this many characters
  QX_EDITOR_FETCHAHEAD = 16,  // lines a walk over every line asks the memory for ahead of the one it reads
};

struct qx_twinboxeditor {
  qx_ttexteditor* document;  // unpacked while the call runs
  int32_t columns, rows;     // the text area in cells
  int32_t flags;             // QX_EDITOR_READONLY, QX_EDITOR_SELECT
  int32_t block;             // 1 while an anchor is set
  int32_t anchorcolumn, anchorline;
  int32_t overwrite;         // 0 INS, 1 OVR
  int32_t* queue;            // an engine block of codes, taken from head on
  int32_t queuecount, queuehead, queuecapacity;
  char filename[512];
  char password[512];
  char find[512];
  char replace[512];
  int32_t wordonly, matchcase;
  int32_t blink;             // 0 to 31
  int32_t menucode;          // the last GUI step's menu choice, 0 for none
  int32_t leaving;           // set to end the loop
  int32_t result;            // 1 when select mode ended with a click in the text
  qx_twbwindow* window;      // null while no window is shown (queued work, tests)
  int32_t scrollmin;         // the scrollers' lower bounds (0)
  int32_t linemax;           // the vertical scroller's upper bound: the line count
  int32_t columnmax;         // the horizontal one's: the cursor line's length + 1
  char status[512];
  uint64_t savedtext;        // qx_winbox_editortextprint when opened, loaded or saved
  // The screen as it was before an editor as tall as the screen cleared it
  // (empty for a smaller one): put back when the editor closes.
  std::vector<uint8_t> under;
};

// ---- The window (qx_winboxeditorwindow.cpp) ----

// The text area a call asks for, as used: -1 follows the screen's size;
// then columns are kept within 48..510 and rows within 12..65535.
void qx_winbox_editorsize(int32_t* columns, int32_t* rows);
// Makes the record's window titled so at (x, y); false when it cannot be
// made. An editor as tall as the screen (whole) takes it whole: the screen
// is cleared around its window, so that nothing under it shows cut at its
// edges, and put back as it was when it closes. Close kills the window.
bool qx_winbox_editoropen(qx_twinboxeditor* e, const char* title, int32_t x, int32_t y, bool whole);
void qx_winbox_editorclose(qx_twinboxeditor* e);
// One drawn pass without input: the window, the status and the visible
// lines with their pictures.
void qx_winbox_editordraw(qx_twinboxeditor* e);

// ---- The record and its queue (qx_winboxeditor.cpp) ----

// A record over the document (taken as it is; unpacked here).
void qx_winbox_editorinit(qx_twinboxeditor* e, qx_ttexteditor* document, int32_t columns, int32_t rows,
                          int32_t flags);
// Frees the queue.
void qx_winbox_editorfree(qx_twinboxeditor* e);
// A print of the document's lines (each line's bytes eight at a time, then
// its length, each step a one-to-one mix of the print; empty lines at the
// end left out): what tells a text changed since it was opened, loaded or
// saved. Made whenever the editor opens a document, so it reads a line in
// a few steps rather than one step a byte.
uint64_t qx_winbox_editortextprint(qx_twinboxeditor* e);
// Appends a code; false when the heap refuses it.
bool qx_winbox_editorpush(qx_twinboxeditor* e, int32_t code);
void qx_winbox_editorpushmove(qx_twinboxeditor* e, int32_t column, int32_t line);
// Every byte of the text as a literal.
void qx_winbox_editorpushtext(qx_twinboxeditor* e, const char* text);
bool qx_winbox_editorqueued(const qx_twinboxeditor* e);
// The head code, 0 when the queue is empty; moves and literals taken with
// their entries (a move is made at once and the next code taken).
int32_t qx_winbox_editortake(qx_twinboxeditor* e);

// Steps 2 to 4 of a pass: at least one line, the cursor inside the text, the
// view over the cursor.
void qx_winbox_editorsettle(qx_twinboxeditor* e);
// Acts on one code (a key, a literal, an F-key) and the menu code of the last
// GUI step.
void qx_winbox_editoract(qx_twinboxeditor* e, int32_t code, int32_t menucode);
// Runs passes without a window until the queue is empty or the editor ends.
void qx_winbox_editordrain(qx_twinboxeditor* e);

// ---- Editing rules, used by the keys and the menus ----

// Line i's 512-byte cell and its length.
char* qx_winbox_editorline(qx_twinboxeditor* e, int32_t i);
int32_t qx_winbox_editorlength(qx_twinboxeditor* e, int32_t i);
// The block's start and end (the end excluded), ordered; false without an
// anchor. Anchor positions outside the text are kept inside it.
bool qx_winbox_editorblock(qx_twinboxeditor* e, int32_t* startline, int32_t* startcolumn, int32_t* endline,
                           int32_t* endcolumn);
// True when the block is set and covers at least one character boundary.
bool qx_winbox_editorblocknonempty(qx_twinboxeditor* e);
// The line range Indent, Color and the others act on: the block's lines
// (the lower left out when the block ends at its column 0), else the cursor
// line.
void qx_winbox_editorlinerange(qx_twinboxeditor* e, int32_t* first, int32_t* last);
// Deletes the block when it is not empty, then clears it.
void qx_winbox_editordeleteblock(qx_twinboxeditor* e);
// Appends line i + 1 to line i (cut at 511), which takes the lower line's
// colour and bitmap; the lower line goes.
void qx_winbox_editorjoin(qx_twinboxeditor* e, int32_t i);
// Inserts a line of the text at index with no colour and no bitmap.
void qx_winbox_editorinsertline(qx_twinboxeditor* e, int32_t index, const char* text, int32_t colour);
// Inserts the byte at the cursor (the line cut to 510 first) when the
// cursor stands below column 511; the cursor moves on.
void qx_winbox_editorinsertchar(qx_twinboxeditor* e, int32_t code);
void qx_winbox_editorindent(qx_twinboxeditor* e, bool in);
// The block's text into the clipboard; the block cleared.
void qx_winbox_editorcopy(qx_twinboxeditor* e);
void qx_winbox_editorpaste(qx_twinboxeditor* e);

// ---- Menus (qx_winboxeditormenu.cpp) ----

// The editor's menu, made anew for a window.
qx_twinboxmenu* qx_winbox_editormenu();
// The code of a menu entry by its title and item, -1 when none.
int32_t qx_winbox_editormenucode(const char* title, const char* item);
// Runs the entry chosen by the menu code or whose F-key the code is; false
// when none is.
bool qx_winbox_editormenuact(qx_twinboxeditor* e, int32_t code, int32_t menucode);
// The search of Find next and Replace nxt from the cursor: true on a hit.
bool qx_winbox_editorsearch(qx_twinboxeditor* e, bool replace);
// Asks "Do you want to quit Basic editor?" unless read-only or select mode
// end at once; sets leaving on yes.
void qx_winbox_editorquit(qx_twinboxeditor* e);

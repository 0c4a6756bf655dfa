// qx_winbox: the GUI toolkit's console ring, in the driver's floor so that
// every module can print.
//
// Every message of the engine and the game is printed as a console line. A line goes to the driver's console output,
// into the ring of the last 500 lines (70 bytes each, with an RGB565 colour
// per line) that the toolkit's console views show, and, while logging is
// on, to the end of "console.log" in the current directory.
// Calls: qx_driver (console output), qx_sys (log switch), qx_file (the log),
// qx_str (text length), qx_mem (the ring). The rest of the toolkit (which
// defines the views, fonts and text documents declared here) sits in the
// GUI floor: engine/gui/qx_winboxgui.h.
#pragma once

#include <cstdint>

// ---- Console ring ----

enum : int32_t {
  QX_WINBOX_CONSOLNBLINE = 500,  // lines kept; line 0 the oldest, 499 the newest
  QX_WINBOX_CONSOLNBCHAR = 70,   // bytes per line; a full line has no terminator
};

// Allocates the ring and its colour table, zeroed. The toolkit's install
// calls it before loading its skins; until then, and after
// qx_winbox_consoluninstall, lines reach the driver console and the log only.
void qx_winbox_consolinstall();
// Frees the ring and its colour table (the toolkit's uninstall calls it).
void qx_winbox_consoluninstall();

// Prints a console line in colour 0; appended to console.log when logging is on.
void qx_winbox_printconsol(const char* text);
// The same for a line that reports an error: the driver takes it as an
// error line (a text console's standard error).
void qx_winbox_printerrorconsol(const char* text);
// Prints a console line in an RGB565 colour; logged like printconsol.
void qx_winbox_printcolorconsol(const char* text, int32_t colour);
// Prints a console line in a colour; never logged. Every call starts a new
// ring line; longer texts continue on the next lines, a line feed starts a
// new line when a character follows it, a carriage return is dropped. A
// line in the error colour reaches the driver as an error line.
void qx_winbox_printdirectconsol(const char* text, int32_t colour);
// Red, the colour of the error and warning lines of the compiler, the
// script machine and the tools.
constexpr int32_t QX_WINBOX_ERRORCOLOUR = 0xF800;
// Every character of the ring becomes 0; the colours stay.
void qx_winbox_consolclear();
// Lines kept by the ring: 500.
int32_t qx_winbox_getconsolnbline();
// Copies ring line index (70 bytes and a terminator: text holds 71 bytes at
// least) and its colour; an index outside 0-499 gives "" and colour 0.
void qx_winbox_getconsolline(int32_t index, char* text, int32_t* colour);

// ---- Console views (drawn by the toolkit) ----

// These draw only while the toolkit is installed.
// Shows the console ring full screen until a mouse button is pressed.
void qx_winbox_directconsol();
// Runs the interactive console window at (x, y) (-1: centred) until the user
// closes it.
void qx_winbox_consol(int32_t x, int32_t y);
// Shows the console window once and closes it again at once, so that
// progress lines stay on the display until the next present; x and y reach
// only a plug-in's hook (the window is always centred).
void qx_winbox_showconsol(int32_t x, int32_t y);

// ---- Fonts (drawn by the toolkit) ----

// GUI colour 4 as RGB565 (white, 0xFFFF).
int32_t qx_winbox_getcolor4();
// Prints a text into the screen's back buffer at (x, y) with GUI font 0..3
// in an RGB565 colour.
void qx_winbox_printfont(const char* text, int32_t x, int32_t y, int32_t font, int32_t colour);

// ---- Text documents (lines of 512-byte texts, each with a colour value and
// a picture index), built in the GUI floor ----

struct qx_ttexteditor;

qx_ttexteditor* qx_winbox_texteditornew();
// Frees the document with its lines and pictures; null is ignored.
void qx_winbox_texteditorfree(qx_ttexteditor* document);
// Deep copy (name, lines, line info, pictures) at pack level 0; null for null.
qx_ttexteditor* qx_winbox_texteditorcopy(qx_ttexteditor* document);
// Line count, 0 for null.
int32_t qx_winbox_texteditorgetnbline(qx_ttexteditor* document);
// Inserts a line at index 0..count (count appends); the picture index is
// kept when it names a picture of the document, else -1.
void qx_winbox_texteditorinsertline(qx_ttexteditor* document, const char* text, int32_t colour, int32_t bitmap,
                                    int32_t index);
// For 0 <= index < count: the text, the colour, and the bitmap index when it
// names a bitmap of the document (else -1).
void qx_winbox_texteditorsetline(qx_ttexteditor* document, const char* text, int32_t colour, int32_t bitmap,
                                 int32_t index);
// count >= 1 empty lines at 0 <= index <= count, colour 0, no bitmap.
void qx_winbox_texteditorinsertblock(qx_ttexteditor* document, int32_t index, int32_t count);
// The line's text (valid until the document changes), colour and picture
// index; all 0 for a null document or an index outside the lines. Each
// output may be null.
void qx_winbox_texteditorgetline(qx_ttexteditor* document, char** text, int32_t* colour, int32_t* bitmap,
                                 int32_t index);
// Holds the lines packed with the compressor's method 1 to 5, or unpacked
// for 0; a document without lines stays unpacked. Line operations unpack.
// Short of memory a packed document stays packed as it was, and the line
// operations then leave it alone (their "not found" results).
void qx_winbox_texteditorcrunch(qx_ttexteditor* document, int32_t level);
// Unpacks the document (crunch to 0): true when its lines are then held
// plain, false for null or when memory could not take them. Not a script
// operation.
bool qx_winbox_texteditorunpack(qx_ttexteditor* document);
// Writes the document as an ETXT chunk (at its pack level); a null document
// writes an empty one. The chunk's size.
int32_t qx_winbox_texteditorsavechunck(qx_ttexteditor* document, int32_t handle);
// The document of the ETXT chunk found from the position; a missing chunk
// prints "qx_winbox_texteditorloadchunck() error: [ETXT] not found!", a
// damaged one "... [ETXT] corrupt!", and both give null, as does a chunk
// missing one of its parts.
qx_ttexteditor* qx_winbox_texteditorloadchunck(int32_t handle, int32_t limit, int32_t position);

// The toolkit's other operations, its install and its script bindings are
// declared in engine/gui/qx_winboxgui.h.

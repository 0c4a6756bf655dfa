// qx_winboxgui: the GUI toolkit drawn into the screen's back buffer.
//
// The toolkit module qx_winbox keeps its console ring in the driver's floor
// (qx_winbox.h, where every module prints); this header holds the rest of
// the toolkit: its install with the skins, the five interface colours and
// the font table; text printing and the line editors; skinned windows with
// their gadgets; the console's views; menus as windows use them; the text
// document record; and the binding of the toolkit's operations to scripts.
//
// Nothing draws while the toolkit is not installed: the logo skin doubles
// as the installed mark, so engine code may print and open windows before
// install and after uninstall without effect.
//
// The module is one header over several sources:
//   qx_winboxinstall.cpp  module state, install, skins, colours, fonts, icons,
//                         the script binding list
//   qx_winboxfont.cpp     printing, syntax colours, passwords, line editors
//   qx_winboxconsol.cpp   the console's full-screen view and window snapshot
//   qx_winboxwindow.cpp   windows: content bitmap, frame, save-under, drawing
//   qx_winboxgadget.cpp   gadget constructors and gadget queries
//   qx_winboxmenu.cpp     menu records, the screen-top menu bar, drop-downs
//   qx_winboxevent.cpp    the window event step
//   qx_winboxrequest.cpp  the request box, the system window, the menu bar
//                         dialogs
//   qx_winboxprogress.cpp the progress window
//   qx_winboxtexteditor.cpp  the text document: record, lines, blocks,
//                         bitmaps, copy, compare, the live documents
//   qx_winboxetxt.cpp     the text document's pack level, ETXT chunk and
//                         files, plain text, buffers and cipher
//   qx_winboxselect.cpp   the global select list, tree selects, name lists
//   qx_winboxselector.cpp the list, file, screen-mode and colour choosers
//   qx_winboxmodify.cpp   the value dialogs
// and, on the tools floor (engine/tools), the window editor:
//   qx_winboxrsc.cpp      the design, its field rules and its resource file
//   qx_winboxrscsource.cpp  the C and Kes source written after the statements
//   qx_winboxwindoweditor.cpp  the editor's window, pop-up and dialogs
// Calls: qx_bitmap, qx_screen, qx_mouse, qx_keyboard, qx_file (the current
// folder), qx_str, qx_mem, qx_dsp, qx_sys, qx_plugin (hooks), qx_filechunck
// and qx_crunch (text documents).
#pragma once

#include <cstdint>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_kestraits.h"
#include "qx_winbox.h"

// ---- Records ----

// A menu: titles, each with its items; a choice is the code title index x
// 256 + item number (from 1).
struct qx_twinboxmenutitle {
  char title[512];  // at most 14 characters
  int32_t itemcount;
  char** items;     // each allocated to its length + 1
};
struct qx_twinboxmenu {
  int32_t count;
  qx_twinboxmenutitle* titles;
};
// The separator item: 14 minus signs.
#define QX_WINBOX_MENUSEPARATOR "--------------"

// Gadget types.
enum : int32_t {
  QX_WB_TEXT = 0,
  QX_WB_CHECKBOX = 1,
  QX_WB_INVCHECKBOX = 2,
  QX_WB_BUTTON = 3,
  QX_WB_FLATBUTTON = 4,
  QX_WB_INPUT = 5,
  QX_WB_LINE = 6,
  QX_WB_COLOR = 7,
  QX_WB_BOX = 8,
  QX_WB_BLACKBOX = 9,
  QX_WB_WHITEBOX = 10,
  QX_WB_GROUPBOX = 11,
  QX_WB_HSCROLLER = 12,
  QX_WB_VSCROLLER = 13,
  QX_WB_SIMPLEBUTTON = 14,
  QX_WB_PASSWORD = 15,
};

// One gadget of a window. Positions and sizes are pixels of the content;
// the pointers name caller variables that the window reads at every display
// and the caller keeps valid until the window is killed.
struct qx_twbressource {
  int32_t type;
  int32_t activated;        // 1 when the last event step's click hit it
  char name[512];           // what the application asks for
  char text[512];           // the caption
  qx_tbitmap* bitmap;       // icon of a push or flat button, not owned
  int32_t x, y, width, height;
  int32_t minimum, maximum; // number input: the limits; text input: 0 and length - 2
  int32_t* minimumptr;      // scrollers: the caller's minimum
  int32_t* maximumptr;      // scrollers: the caller's maximum (exclusive)
  int32_t mask;             // check boxes: the bit mask, 0 to compare with value
  int32_t value;            // check boxes: the value when checked; scrollers: the step
  int32_t* intptr;          // check boxes, number input: the bound int; scrollers: the position shown
  char* textptr;            // text and password input: the edited text
  int32_t* valueptr;        // scrollers: the value set by clicks
  int32_t* alphaptr;        // colour gadget: the bound components
  int32_t* redptr;
  int32_t* greenptr;
  int32_t* blueptr;
  int32_t user;             // the constructors' last argument, kept for the caller
};

// A window: a skinned frame around a content bitmap, drawn straight into
// the back buffer over a save-under of the screen area it covers.
struct qx_twbwindow {
  char title[512];
  int32_t flags;            // bit 0: no frame; bits 1, 2: dragging keeps x, y
  int32_t x, y;             // screen position of the frame's top-left corner
  int32_t border;           // width of the side borders (the left-border skin's width)
  int32_t titleheight;      // height of the title bar (the window-buttons skin's height)
  int32_t width, height;    // content size in pixels
  qx_twinboxmenu* menu;     // owned, may be null
  int32_t count;            // gadgets
  qx_twbressource* gadgets; // owned, in creation order
  qx_tbitmap* content;      // owned, 16-bit, unpacked
  uint16_t* saveunder;      // owned: frame width x frame height pixels
};

// The text document: lines of 512 bytes, per-line info, inline bitmaps.
// Its name comes first, so the record's address is also its name.
struct qx_ttexteditorinfo {
  int32_t info;    // the line's RGB565 colour, -1 for none (coloured by syntax)
  int32_t bitmap;  // index of the line's inline bitmap, -1 for none
};
struct qx_ttexteditor {
  char name[512];
  int32_t linecount;
  char* lines;                 // linecount x 512 bytes; the packed bytes while packlevel is set
  int32_t infocount;           // equals linecount
  qx_ttexteditorinfo* info;    // infocount entries; the packed bytes while packlevel is set
  int32_t bitmapcount;
  qx_tbitmap** bitmaps;        // owned; an entry may be null (a bitmap missing from a chunk)
  int32_t packlevel;           // 0 unpacked, 1 to 5 the compressor's method the blocks are held in
  int32_t packedlines;         // bytes the lines block holds: linecount x 512 unpacked
  int32_t packedinfo;          // bytes the info block holds: infocount x 8 unpacked
  int32_t linecapacity;        // lines (and info entries) the blocks have room for, unpacked
};

enum : int32_t {
  QX_TEXTEDITOR_LINESIZE = 512,
  // Lines a document holds at most: their bytes and a header fit a chunk.
  QX_TEXTEDITOR_MAXLINES = 4194303,
  // Lines a document can be packed with: the packer's bound fits 32 bits.
  QX_TEXTEDITOR_MAXPACKEDLINES = 2097087,
};

// ---- Install, colours, fonts (qx_winboxinstall.cpp) ----

// 0, or -1 when the logo is missing (then nothing is loaded).
int32_t qx_winbox_install();
// Frees everything the install made; nothing when not installed.
void qx_winbox_uninstall();
// 1 while the logo skin is loaded.
int32_t qx_winbox_isinstalled();

// The RGB565 values of the five interface colours (0 black .. 4 white;
// qx_winbox_getcolor4 is declared in qx_winbox.h).
int32_t qx_winbox_getcolor0();
int32_t qx_winbox_getcolor1();
int32_t qx_winbox_getcolor2();
int32_t qx_winbox_getcolor3();
// Alpha, red, green and blue (0..255) of an interface colour 0..4.
void qx_winbox_getcolorargb(int32_t index, int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue);

// Appends a font, taking the sheet (converted to 8 bits and unpacked): its
// index, or -1 for a null bitmap. Proportional 1 measures each glyph.
int32_t qx_winbox_insertfont(qx_tbitmap* bitmap, int32_t cellx, int32_t celly, int32_t proportional);
// Frees every font and the table.
void qx_winbox_freefont();
// The first font whose sheet is named so (case of A-Z ignored), -1 if none.
int32_t qx_winbox_getnamedfont(const char* name);
// The sheet's name, null outside the table.
char* qx_winbox_getfontname(int32_t index);
// Replaces a font's sheet when the index is valid, the bitmap given and the
// proportional argument equals the font's; the advances stay.
void qx_winbox_replacefont(qx_tbitmap* bitmap, int32_t cellx, int32_t celly, int32_t index, int32_t proportional);
// Cell width, cell height and proportional field; 0 outside the table.
int32_t qx_winbox_getfontsizex(int32_t index);
int32_t qx_winbox_getfontsizey(int32_t index);
int32_t qx_winbox_getfonttype(int32_t index);
// Advance of a character (codes outside 32..127 count as '.').
int32_t qx_winbox_getfontcellsize(int32_t index, int32_t code);
// Width of the text (at most 512 characters); 0 for a bad font or null.
int32_t qx_winbox_getfonttextsize(int32_t index, const char* text);
// The font cell for internal drawing; null outside the table.
const qx_twbfont* qx_winbox_getfont(int32_t index);
// A new 24 x 24 16-bit bitmap "Icon" from the icon sheet (20 a row); null
// without the sheet. The caller owns it.
qx_tbitmap* qx_winbox_createicon(int32_t number);

// The skins, in their load order.
enum : int32_t {
  QX_WB_SKIN_LOGO,
  QX_WB_SKIN_WINBACKGROUND,
  QX_WB_SKIN_MAINMENU,
  QX_WB_SKIN_SUBMENUSELECT,
  QX_WB_SKIN_ICONS,
  QX_WB_SKIN_WINBUTTON,
  QX_WB_SKIN_BORDERLEFT,
  QX_WB_SKIN_BORDERRIGHT,
  QX_WB_SKIN_BORDERBOTTOM,
  QX_WB_SKIN_BUTTON,
  QX_WB_SKIN_HSCROLLER,
  QX_WB_SKIN_HCURSOR,
  QX_WB_SKIN_VSCROLLER,
  QX_WB_SKIN_VCURSOR,
  QX_WB_SKIN_COLORPCK,
  QX_WB_SKIN_PROGRESSBAR,
  QX_WB_SKIN_CHECKBOX,
  QX_WB_NBSKIN
};
// A skin bitmap, null when absent.
qx_tbitmap* qx_winbox_getskin(int32_t skin);

// Menu bar paging shared by every menu bar: titles per page (2 after
// install, recomputed by every bar drawn) and the first shown page.
int32_t qx_winbox_getmenupage();
void qx_winbox_setmenupage(int32_t page);
int32_t qx_winbox_getmenutitlesperpage();
void qx_winbox_setmenutitlesperpage(int32_t count);

// ---- Text printing and line input (qx_winboxfont.cpp) ----

// qx_winbox_printfont is declared in qx_winbox.h. A colour -1 to -4 prints
// with syntax colours, starting in normal code, a comment, a string or a
// character literal.
// dark and light: -1 for interface colours 0 and 3. Flags: 2 outline in the
// colour, 4 light shadow, 8 dark shadow, 16 engraved; 1 adds an underline.
void qx_winbox_printfontextended(const char* text, int32_t x, int32_t y, int32_t font, int32_t colour, int32_t dark,
                                 int32_t light, int32_t flags);
// The syntax state before the character at the column: -1 normal code, -2
// comment, -3 string, -4 character literal.
int32_t qx_winbox_getsyntaxcolorfont(const char* text, int32_t column);
// Every character drawn as '*'.
void qx_winbox_printpasswordfont(const char* text, int32_t x, int32_t y, int32_t font, int32_t colour);
// Edits the 512-byte buffer in place in a field of width cells at (x, y)
// until Enter, Escape or a left click; edits are kept in every case.
void qx_winbox_inputfont(char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour, int32_t font,
                         int32_t colour);
void qx_winbox_inputpasswordfont(char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour, int32_t font,
                                 int32_t colour);
// One step of editing at the end of the text (no loop, no present): 1 when
// Enter was typed.
int32_t qx_winbox_inputfontdynamic(char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour, int32_t font,
                                   int32_t colour);

// ---- Console views (qx_winboxconsol.cpp) ----
// qx_winbox_directconsol and qx_winbox_showconsol are declared in
// qx_winbox.h.

// The full-screen view of the last 27 ring lines, presented once.
void qx_winbox_showdirectconsol();
// The ring line shown at the top of a console view.
int32_t qx_winbox_getconsolfirstline();
void qx_winbox_setconsolfirstline(int32_t line);

// ---- Windows (qx_winboxwindow.cpp) ----

// A 16-bit content bitmap of 2w x 2h pixels plus its bevel (and a menu
// strip with menu non-zero), packed; the colours are RGB565.
qx_tbitmap* qx_winbox_windowcreatebitmap(const char* title, int32_t w, int32_t h, int32_t menu, int32_t shadow,
                                         int32_t fill, int32_t light);
// A window over the content bitmap and menu (both taken); x = y = -1
// centres it. Null when not installed or without a bitmap.
qx_twbwindow* qx_winbox_windowcreate(const char* title, qx_tbitmap* content, qx_twinboxmenu* menu, int32_t flags,
                                     int32_t x, int32_t y);
void qx_winbox_windowdisplay(qx_twbwindow* window);
// Captures the screen under the frame into the save-under again.
void qx_winbox_windowrefresh(qx_twbwindow* window);
// A window of w x h gadget units with no menu, flags 0 and interface
// colours 1, 2 and 3, as the stock windows and the tools make theirs; null
// when it cannot be made (the content is freed then).
qx_twbwindow* qx_winbox_toolwindow(const char* title, int32_t w, int32_t h, int32_t x, int32_t y);
// Puts the screen area back and frees the window (not what gadgets point to).
void qx_winbox_windowkill(qx_twbwindow* window);
// Puts the screen area back as the kill does, and keeps the window for a
// later display (after a refresh captures what is under it then).
void qx_winbox_windowhide(qx_twbwindow* window);
// The window drawn last while it is still open, else null: the window a
// user sees on top (each dialog draws its own before it waits for input).
const qx_twbwindow* qx_winbox_getshownwindow();
// Moves the window: the old place restored, the new one captured.
void qx_winbox_windowsetpos(qx_twbwindow* window, int32_t x, int32_t y);
int32_t qx_winbox_windowgetposx(qx_twbwindow* window);
int32_t qx_winbox_windowgetposy(qx_twbwindow* window);
int32_t qx_winbox_windowgetheadsizex(qx_twbwindow* window);
int32_t qx_winbox_windowgetheadsizey(qx_twbwindow* window);
int32_t qx_winbox_windowgetuserposx(qx_twbwindow* window);
int32_t qx_winbox_windowgetuserposy(qx_twbwindow* window);
// Frame size in pixels; 0 for null.
int32_t qx_winbox_windowgetframesizex(qx_twbwindow* window);
int32_t qx_winbox_windowgetframesizey(qx_twbwindow* window);

// Drawing at content coordinates.
void qx_winbox_windowprint(qx_twbwindow* window, const char* text, int32_t x, int32_t y, int32_t font, int32_t colour);
void qx_winbox_windowprintpassword(qx_twbwindow* window, const char* text, int32_t x, int32_t y, int32_t font,
                                   int32_t colour);
void qx_winbox_windowinput(qx_twbwindow* window, char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour,
                           int32_t font, int32_t colour);
void qx_winbox_windowinputpassword(qx_twbwindow* window, char* text, int32_t width, int32_t x, int32_t y,
                                   int32_t boxcolour, int32_t font, int32_t colour);
// The back-buffer pixel at a content position; 0, 0, 0 outside the content.
void qx_winbox_windowgetpixel(qx_twbwindow* window, int32_t x, int32_t y, int32_t* red, int32_t* green, int32_t* blue);
void qx_winbox_windowdrawpixel(qx_twbwindow* window, int32_t x, int32_t y, int32_t alpha, int32_t red, int32_t green,
                               int32_t blue, int32_t mode, int32_t factora, int32_t factorr, int32_t factorg,
                               int32_t factorb);
void qx_winbox_windowdrawline(qx_twbwindow* window, float x1, float y1, float x2, float y2, int32_t alpha,
                              int32_t red, int32_t green, int32_t blue, int32_t mode, int32_t factora,
                              int32_t factorr, int32_t factorg, int32_t factorb);
// Clipped to the content; a negative size reaches left of or above (x, y).
void qx_winbox_windowdrawbox(qx_twbwindow* window, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha,
                             int32_t red, int32_t green, int32_t blue, int32_t mode, int32_t factora, int32_t factorr,
                             int32_t factorg, int32_t factorb);
// Bitmaps clipped to the content, always with factors 255.
void qx_winbox_windowdrawbitmap(qx_twbwindow* window, int32_t x, int32_t y, qx_tbitmap* bitmap, int32_t mode,
                                int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_winbox_windowdrawbitmapblock(qx_twbwindow* window, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w,
                                     int32_t h, qx_tbitmap* bitmap, int32_t mode, int32_t alpha, int32_t red,
                                     int32_t green, int32_t blue);

// ---- Gadgets (qx_winboxgadget.cpp) ----
// Positions and sizes in units of 2 pixels; names and texts copied; each
// adds nothing for a null window. The last argument is kept in user.

void qx_winbox_windowcreatetextressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                         int32_t y, int32_t user);
void qx_winbox_windowcreatecheckboxressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                             int32_t y, int32_t mask, int32_t value, int32_t* intptr, int32_t user);
void qx_winbox_windowcreateinvcheckboxressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                                int32_t y, int32_t mask, int32_t value, int32_t* intptr,
                                                int32_t user);
void qx_winbox_windowcreatebuttonressource(qx_twbwindow* window, const char* name, const char* text,
                                           qx_tbitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h,
                                           int32_t user);
void qx_winbox_windowcreateinvisiblebuttonressource(qx_twbwindow* window, const char* name, const char* text,
                                                    qx_tbitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h,
                                                    int32_t user);
void qx_winbox_windowcreatecharinputressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                              int32_t y, int32_t length, char* textptr, int32_t user);
void qx_winbox_windowcreateintinputressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                             int32_t y, int32_t length, int32_t minimum, int32_t maximum,
                                             int32_t* intptr, int32_t user);
void qx_winbox_windowcreatecharpasswordinputressource(qx_twbwindow* window, const char* name, const char* text,
                                                      int32_t x, int32_t y, int32_t length, char* textptr,
                                                      int32_t user);
void qx_winbox_windowcreatelineressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                         int32_t y, int32_t length, int32_t user);
void qx_winbox_windowcreatecolorressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                          int32_t y, int32_t* alphaptr, int32_t* redptr, int32_t* greenptr,
                                          int32_t* blueptr, int32_t user);
void qx_winbox_windowcreateboxressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                        int32_t y, int32_t w, int32_t h, int32_t user);
void qx_winbox_windowcreateblackboxressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                             int32_t y, int32_t w, int32_t h, int32_t user);
void qx_winbox_windowcreatewhiteboxressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                             int32_t y, int32_t w, int32_t h, int32_t user);
void qx_winbox_windowcreategroupboxressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                             int32_t y, int32_t w, int32_t h, int32_t user);
void qx_winbox_windowcreatesimplebuttonressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                                 int32_t y, int32_t w, int32_t h, int32_t user);
void qx_winbox_windowcreatehscrollerressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                              int32_t y, int32_t* minimumptr, int32_t* maximumptr, int32_t step,
                                              int32_t* intptr, int32_t* valueptr, int32_t user);
void qx_winbox_windowcreatevscrollerressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                              int32_t y, int32_t* minimumptr, int32_t* maximumptr, int32_t step,
                                              int32_t* intptr, int32_t* valueptr, int32_t user);
// The first gadget named so (case of A-Z ignored), null when none.
qx_twbressource* qx_winbox_windowgetressource(qx_twbwindow* window, const char* name);
// Gadget geometry by name; 0 for a null window or an unknown name.
int32_t qx_winbox_windowgetposxressource(qx_twbwindow* window, const char* name);
int32_t qx_winbox_windowgetposyressource(qx_twbwindow* window, const char* name);
int32_t qx_winbox_windowgetsizexressource(qx_twbwindow* window, const char* name);
int32_t qx_winbox_windowgetsizeyressource(qx_twbwindow* window, const char* name);
int32_t qx_winbox_windowgetrealposxressource(qx_twbwindow* window, const char* name);
int32_t qx_winbox_windowgetrealposyressource(qx_twbwindow* window, const char* name);
// The activated flag, cleared by the read.
int32_t qx_winbox_windowtestressource(qx_twbwindow* window, const char* name);

// ---- The event step (qx_winboxevent.cpp) ----

// Waits for a click that concerns the window: -1 to close (close box, the
// system menu's "Close", the toolkit not installed, or no input that can
// come: qx_winbox_unanswerable); a menu code (title
// index x 256 + item) with -1, -1 for a menu bar choice; else 0 with -2, -2
// after a drag, -1, -1 for a click outside the content, or the click's
// content position, the gadgets' activated flags set and their built-in
// behaviours run.
int32_t qx_winbox_windowtest(qx_twbwindow* window, int32_t* x, int32_t* y);
// The same on the current mouse state, without waiting; between clicks a
// held left button moves the scroller thumbs under it.
int32_t qx_winbox_windowtestdynamic(qx_twbwindow* window, int32_t* x, int32_t* y);
// A dialog's wait that no input can end (a text console, the headless back
// end with nothing pushed, no feeder and no recording left: see
// qx_driver_isinputpossible): 1, with the console line "<what> cancelled:
// no input can come.", and the dialog ends as its user's cancel would end
// it; else 0. The blocking step above asks it with the window's title and
// then answers -1 as for the close box.
int32_t qx_winbox_unanswerable(const char* what);

// ---- Stock windows (qx_winboxrequest.cpp, qx_winboxconsol.cpp) ----

// The message with "Ok" (0) and "Cancel" (-1), echoed in the console;
// x = y = -1 centres it.
int32_t qx_winbox_request(const char* text, int32_t x, int32_t y);
// Tells in a request box that the picture file could not be opened, with
// the reason the bitmap module gave for its last read.
void qx_winbox_pictureerror(const char* file);
// Tells in a request box that a save failed, when one failed since mark
// (the file layer's count of saves not written, qx_file_getnotwritten, as
// the command began): "The file could not be written:", the file and why,
// as the writer found them, how many failed when more than one did, then
// the line after (what the command did about it; none when null). Each
// failure is shown once: a save a tool already showed is not shown again
// by the command around it. 1 when the box was shown, else 0. Not a script
// operation.
int32_t qx_winbox_notwritten(int32_t mark, const char* after = nullptr);
// The same for a read that failed since mark (qx_file_getnotread: every
// read said by qx_file_saynotread): "The file could not be read:", the file
// and why, the count when more than one failed, then the line after. The
// tool or command that offered the load shows it. Not a script operation.
int32_t qx_winbox_notread(int32_t mark, const char* after = nullptr);
// The system information window, until it is closed.
void qx_winbox_system();
// Draws the screen-top bar, waits for a button and answers as menudynamic.
int32_t qx_winbox_menu(qx_twinboxmenu* menu);
// A left click on the screen-top bar turned into a menu code, or -1; every
// click moves the bar on by one page.
int32_t qx_winbox_menudynamic(qx_twinboxmenu* menu);

// ---- Progress window (qx_winboxprogress.cpp) ----

// The "Progress" window, centred, not drawn yet; null when not installed.
qx_twbwindow* qx_winbox_installprogress(int32_t x, int32_t y);
// Draws the text, the bar of value 0..256 and the last eight console lines,
// and presents.
void qx_winbox_progress(qx_twbwindow* window, const char* text, int32_t third, int32_t value);
void qx_winbox_uninstallprogress(qx_twbwindow* window);

// ---- Menus (qx_winboxmenu.cpp) ----

qx_twinboxmenu* qx_winbox_createmenu();
// Frees items, titles and the record; null ignored.
void qx_winbox_freemenu(qx_twinboxmenu* menu);
// Adds the item under the title (made when missing, cut to 14 characters);
// an item already there is not added again, separators are.
void qx_winbox_addmenu(qx_twinboxmenu* menu, const char* title, const char* item);
// The code of the item (title index x 256 for an empty item), -1 if none.
int32_t qx_winbox_getmenu(qx_twinboxmenu* menu, const char* title, const char* item);
// The menu bar along the top of the screen, from the shared page on.
void qx_winbox_drawmenu(qx_twinboxmenu* menu);
// The drop-down list of title code / 256 at (x, y) until a button is
// pressed: the item number (from 1) under a left click, else 0.
int32_t qx_winbox_rollmenu(qx_twinboxmenu* menu, int32_t code, int32_t x, int32_t y);
// The list of title code / 256 under its slot of the screen-top bar, and
// the child's list rolled beside it: the child's item number or 0.
int32_t qx_winbox_rollchildmenu(qx_twinboxmenu* menu, int32_t code, qx_twinboxmenu* child, int32_t childcode);

// ---- Text documents (qx_winboxtexteditor.cpp, qx_winboxetxt.cpp) ----
// qx_winbox_texteditornew, free, copy, getnbline, insertline, getline,
// crunch, savechunck and loadchunck are declared in qx_winbox.h.
//
// Every operation ignores a null document (0, -1 or null as said). An
// operation that reads or changes lines first brings a packed document back
// to level 0 and leaves it there; owners that keep documents packed pack
// them again. Texts longer than 511 characters are cut at 511.

// True for a document made and not yet freed: scripts may name only these.
bool qx_winbox_texteditorislive(const qx_ttexteditor* document);
char* qx_winbox_texteditorgetname(qx_ttexteditor* document);
void qx_winbox_texteditorsetname(qx_ttexteditor* document, const char* text);
// A bad index changes nothing.
void qx_winbox_texteditordeleteline(qx_ttexteditor* document, int32_t index);
// Removes count lines from index when they all exist; else nothing.
void qx_winbox_texteditordeleteblock(qx_ttexteditor* document, int32_t index, int32_t count);
// No lines left; name and bitmaps stay.
void qx_winbox_texteditordeleteallline(qx_ttexteditor* document);
int32_t qx_winbox_texteditorgetnbbitmap(qx_ttexteditor* document);
qx_tbitmap* qx_winbox_texteditorgetptrbitmap(qx_ttexteditor* document, int32_t index);
// Takes the bitmap over: it replaces (and frees) a bitmap of the same name
// ignoring case, else it is appended. Its index; -1 for a null argument. A
// bitmap the document already holds keeps its index.
int32_t qx_winbox_texteditorinsertbitmap(qx_ttexteditor* document, qx_tbitmap* bitmap);
// Frees bitmap index; lines showing it show none, later indices move down.
void qx_winbox_texteditordeletebitmap(qx_ttexteditor* document, int32_t index);
// 0 when names, lines, colours and bitmap indices are equal (the bitmaps
// themselves are not compared), -1 otherwise or for a null document;
// cmpcase compares names and texts ignoring the case of A to Z.
int32_t qx_winbox_texteditorcmp(qx_ttexteditor* a, qx_ttexteditor* b);
int32_t qx_winbox_texteditorcmpcase(qx_ttexteditor* a, qx_ttexteditor* b);
void qx_winbox_texteditorsetstartupcursor(int32_t a, int32_t b);
void qx_winbox_texteditorgetstartupcursor(int32_t* a, int32_t* b);

// What the script editor keeps between its calls, in the toolkit's state
// (cleared by every install): the line clipboard shared by every call, and
// the cursor (the start-up cursor above: column and line) with the view's
// origin.
struct qx_twinboxclipboard {
  int32_t count;
  char* lines;  // count x 512 bytes, an engine block; null when empty
};
struct qx_twinboxcursor {
  int32_t column, line;            // the start-up cursor
  int32_t firstcolumn, firstline;  // the first visible column and line
};
qx_twinboxclipboard& qx_winbox_clipboard();
qx_twinboxcursor& qx_winbox_editorcursor();

// The ETXT file: a missing or empty file gives a new empty document, a bad
// chunk null (with a console line).
qx_ttexteditor* qx_winbox_texteditorload(const char* filename);
// Replaces the file with one ETXT chunk: 0. A failure keeps the old file and
// tells the console which file and why: -1; -1 and nothing written for a
// null document.
int32_t qx_winbox_texteditorsave(qx_ttexteditor* document, const char* filename);
// Plain text: a line feed ends a line, carriage returns are dropped; a
// missing or empty file gives a document without lines.
qx_ttexteditor* qx_winbox_texteditorloadtxt(const char* filename);
// The lines joined by line feeds, nothing after the last; replaces the file
// as save does, with save's results.
int32_t qx_winbox_texteditorsavetxt(qx_ttexteditor* document, const char* filename);
// A tool's load of a document: the file as ETXT when etx is not 0, else
// as plain text; an empty file gives an empty document. A file that is not
// read gives null, said with the file and why under the reader's name
// (qx_file_saynotread, for the box the tool shows), as does a shortage of
// memory (said by the heap). Not a script operation.
qx_ttexteditor* qx_winbox_texteditorreadsaid(const char* filename, int32_t etx);
// As loadtxt over size bytes of memory, up to the first zero byte.
qx_ttexteditor* qx_winbox_texteditorcreatefrombuffer(const char* buffer, int32_t size);
// Every line followed by a line feed, in a new engine block the caller
// frees, and its size; null and 0 for a document without lines.
void qx_winbox_texteditorconverttobuffer(qx_ttexteditor* document, char** buffer, int32_t* size);
// Shift the printable characters (32 to 126) by a running sum of the
// password's bytes, carried across lines; an empty password changes nothing.
void qx_winbox_texteditorencrypt(qx_ttexteditor* document, const char* password);
void qx_winbox_texteditordecrypt(qx_ttexteditor* document, const char* password);

// ---- Select lists and tree selects (qx_winboxselect.cpp) ----

// An entry of the global select list, which the selectors show.
struct qx_twinboxselect {
  int32_t index;   // position when added; kept when the list is sorted
  int32_t value;   // the caller's value, handed back for the chosen row
  int32_t colour;  // RGB565 colour of the row's text
  char text[512];
};

// A tree select: entries in the order added, read as a depth-first listing.
struct qx_ttreeselectentry {
  int32_t index;   // position when added
  int32_t id;      // the caller's id
  int32_t depth;   // 0 for a root, the parent's depth + 1 for a child
  int32_t open;    // set by the tree chooser while the entry is opened
  char text[512];
};
struct qx_ttreeselect {
  int32_t count;
  int32_t capacity;  // entries allocated
  qx_ttreeselectentry* entries;
};

// Appends an entry (text cut to 511 characters): its index, -1 when the
// heap refuses; a plug-in's "qx_winbox_addselectcb" answers instead.
int32_t qx_winbox_addselect(int32_t value, const char* text, int32_t colour);
int32_t qx_winbox_getnbselect();
// Entry index's value, text (512 bytes) and colour; 0, "" and 0 outside
// the list.
void qx_winbox_getselect(int32_t index, int32_t* value, char* text, int32_t* colour);
// Empties the list.
void qx_winbox_freeselect();
// Sorts the list by text, ignoring the case of A to Z (the selectors' flag 1).
void qx_winbox_sortselect();
// The entry at the list position, null outside the list.
qx_twinboxselect* qx_winbox_getselectentry(int32_t index);

// A new empty tree select; null while the toolkit is not installed.
qx_ttreeselect* qx_winbox_createtreeselect();
// Parent -1 appends a root; else one child at the end for every entry
// present with the parent's id (none when no entry has it). Returns the id,
// -1 when not installed or for a null tree.
int32_t qx_winbox_addtreeselect(qx_ttreeselect* tree, int32_t id, const char* text, int32_t parent);
// 0 for a null tree.
int32_t qx_winbox_getnbtreeselect(qx_ttreeselect* tree);
// Entry index's id, text (512 bytes) and depth; 0, "" and 0 for a null
// tree or an index outside it.
void qx_winbox_gettreeselect(qx_ttreeselect* tree, int32_t index, int32_t* id, char* text, int32_t* depth);
void qx_winbox_closetreeselect(qx_ttreeselect* tree);
// True for a tree made and not yet closed: scripts may name only these.
bool qx_winbox_treeselectislive(const qx_ttreeselect* tree);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_ttreeselect*, Name, false> : livetest<qx_ttreeselect, qx_winbox_treeselectislive, "qx_winbox"> {};
}  // namespace qx_kesglue
// The window (menu) made and not yet killed (freed) at that address, or
// null for anything else: the only ones a script may name.
qx_twbwindow* qx_winbox_findwindow(const void* address);
qx_twinboxmenu* qx_winbox_findmenu(const void* address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_twbwindow*, Name, false> : liverecord<qx_twbwindow, qx_winbox_findwindow, "qx_winbox"> {};
template <bool Name>
struct argument<qx_twinboxmenu*, Name, false> : liverecord<qx_twinboxmenu, qx_winbox_findmenu, "qx_winbox"> {};
}  // namespace qx_kesglue

// Name lists of the current directory and of the volumes: a new block of
// names one after another, each with its terminator, in *out (the caller
// frees it); the number of names, -1 (and null) while not installed. The
// file list keeps the files whose extension equals the filter ignoring
// case, or every file for "*".
int32_t qx_winbox_getfilelist(const char* filter, char** out);
int32_t qx_winbox_getdirectorylist(char** out);
int32_t qx_winbox_getvolumelist(char** out);

// ---- Choosers (qx_winboxselector.cpp) ----
// Each hands its work to a plug-in's "qx_winbox_<name>cb" when one is
// registered; the list choosers then leave the select list as it is, else
// they empty it when they close.

// The "Selector" window, centred, over the select list (flags bit 0 sorts
// it by text first): the chosen entry's add-order index, its value in
// *value and its text in the 512-byte buffer; -1 when closed (the buffer
// empty, *value untouched) or when "Select" was pressed (*value 0, the
// buffer the input line). The buffer's text is armed: one click on that
// row chooses it, any other row takes two.
int32_t qx_winbox_select(const char* title, int32_t* value, char* buffer, int32_t x, int32_t y, int32_t flags);
// The same without title, input line or "Select", at (x, y) (-1, -1 centres).
int32_t qx_winbox_listselect(int32_t* value, char* buffer, int32_t x, int32_t y, int32_t flags);
// Walks volumes and directories (left where the user went) and fills the
// path with the chosen or typed file name, empty when cancelled. filters is
// a comma-separated list of the extensions the caller reads or writes ("*"
// for every file). The name keeps the folders it was typed with; a name
// without an extension takes the type row's; one whose extension the list
// does not name (and holds no "*"), or of which no file can be made, is
// refused as qx_winbox_filenametyped says, and the selector stays open with
// the name as typed (the path left empty when it is cancelled). A hook's
// answer is taken as it is.
void qx_winbox_fileselect(const char* title, const char* filters, char* path, int32_t x, int32_t y);
// The rule above for a name the selector handed back with the type its row
// showed: true when the path (512 bytes) names a file the list takes, the
// row's extension appended when it had none (after a dot it ends in, not a
// second one: "trail." gives "trail.bse"); false, the path emptied, after a
// request box that says why ("The name cannot be used:", the name, then
// what the titled command takes, or why no file can be made of it: it ends
// in a folder separator, or its last part is only dots).
bool qx_winbox_filenametyped(const char* title, const char* filters, const char* row, char* path);
// The same without a list of types, for a caller that decides itself what
// an extension means: a name no file can be made of refused in the box,
// the row's extension given to a name without one ("*" or an empty row
// gives none). False, the path emptied, when refused.
bool qx_winbox_filenamewithtype(char* path, const char* row);
// Why no file can be made of the name, or null: it ends in a folder
// separator ("/", "\" or ":"), or its last part is only dots.
const char* qx_winbox_filenameproblem(const char* name);
// The extension of a name's last part (after its last folder separator),
// empty without a dot there; 512 bytes.
void qx_winbox_lastextension(char* extension, const char* name);
// Whether the comma-separated list names the extension (letter case aside).
bool qx_winbox_listedtype(const char* list, const char* extension);
// A caller's rule for the name chosen or typed in the selector, given its
// title, filters and the type row's filter: true when the path (which it may
// complete) is taken; false, the path emptied, once a box said why.
using qx_winbox_filenamerule = bool (*)(const char* title, const char* filters, const char* row, char* path);
// The same selector leaving the name as it was chosen or typed, and the
// filter the type row showed last in type (512 bytes; empty when a hook
// answered or the toolkit is not installed): for a caller that decides
// itself what a typed extension means. With a rule, a name it refuses
// leaves the selector open where it was, the name in its line as typed, to
// be mended or cancelled.
void qx_winbox_fileselectname(const char* title, const char* filters, char* path, char* type, int32_t x,
                              int32_t y, qx_winbox_filenamerule rule = nullptr);
// Where a file selector opens, for every kind of file (its filter list,
// compared without letter case): the folder the last file of that kind was
// chosen in (not for "*", every file, which is no kind), else the folder
// the finder names for it (finder: a kind's
// filter list and a 512-byte folder to fill; 0 when it knows none), else
// the current folder. The selector, and the plug-in that takes its place,
// start there; whatever the user does then is left current as before.
typedef int32_t (*qx_twinboxfilefolder)(const char* filters, char* folder);
void qx_winbox_setfileselectfinder(qx_twinboxfilefolder finder);
// Forgets the folders of every kind (a new project's own folders apply).
void qx_winbox_forgetfileselectfolders();
// The index of the chosen screen mode, or -1.
int32_t qx_winbox_screenselect(int32_t x, int32_t y);
// Edits the four components (0..255) with sliders, fields and a click on
// any pixel outside the slider panel, until the window is closed.
void qx_winbox_selectcolor(int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue);

// ---- Value dialogs (qx_winboxmodify.cpp) ----
// Each edits a copy and writes it back when it ends; "Cancel" restores the
// value passed in (the text and id dialogs then stay open).

void qx_winbox_modify(const char* title, int32_t* value, int32_t minimum, int32_t maximum, int32_t x, int32_t y);
// The same for native callers that must tell the buttons apart: 0 after
// "Ok", -1 after "Cancel" or the window closed (a hook answers -1 for
// "Cancel", anything else for "Ok"). No script operation.
int32_t qx_winbox_modifyclosed(const char* title, int32_t* value, int32_t minimum, int32_t maximum, int32_t x,
                               int32_t y);
// Titled "Float modifier" whatever the title (which only reaches the hook).
void qx_winbox_floatmodify(const char* title, float* value, float minimum, float maximum, int32_t x, int32_t y);
// The 512-byte text edited in place.
void qx_winbox_stringmodify(const char* title, char* text, int32_t x, int32_t y);
// The same for native callers that must tell a name given from none: 0
// after "Ok", -1 when the window closed without it (its close box, or no
// input that can come) with the text as the dialog left it; a hook answers
// -1 for a cancel, anything else for "Ok". No script operation.
int32_t qx_winbox_stringmodifyclosed(const char* title, char* text, int32_t x, int32_t y);
void qx_winbox_passwordmodify(const char* title, char* text, int32_t x, int32_t y);
// The id as 32 check boxes, with "None", "All" and "Invert".
void qx_winbox_idmodify(const char* title, int32_t* id, int32_t x, int32_t y);

// ---- The window editor (engine/tools/qx_winboxrsc.cpp, qx_winboxrscsource.cpp,
// qx_winboxwindoweditor.cpp) ----
// The editor designs one toolkit window as a description and a list of
// gadget resources, kept in a resource file ("rsc"): the statements from
// "wbeditor_start" to "wbeditor_end()", then the C and Kes source that
// builds the same window (written, never read back).

// The names the generated C source uses: the int of its event position and
// the window flags.
typedef int32_t qx_int;
// The window flags, X(name, value): the enum below, the names the generated
// source writes and the standard script header's "define" lines are all
// made from this list.
#define QX_WBWINDOW_FLAGS(X)                                                                                 \
  X(qx_wbwindow_flagnone, 0) X(qx_wbwindow_flagnoheader, 1) X(qx_wbwindow_flaglockposx, 2)                    \
  X(qx_wbwindow_flaglockposy, 4)
enum : int32_t {
#define QX_WBWINDOW_FLAGENUM(name, value) name = (value),
  QX_WBWINDOW_FLAGS(QX_WBWINDOW_FLAGENUM)
#undef QX_WBWINDOW_FLAGENUM
};
// What the generated Kes source names beside the flags, declared by the
// standard script header so that the source compiles as it is written: the
// record types of its variables (held and passed back, never looked into,
// so a script declares each by a "typedef" line), and X(class, record), the
// class types its "qx_winbox::" and "qx_keyboard::" calls and its window
// variable's "->" calls go through.
#define QX_WBEDITOR_KESTYPES(X) X(qx_twbwindow) X(qx_twinboxmenu) X(qx_tbitmap)
#define QX_WBEDITOR_KESCLASSTYPES(X) X(qx_winbox, qx_twbwindow) X(qx_keyboard, qx_twbwindow)

// Resource type codes, in the order of the editor's type selector.
enum : int32_t {
  QX_WBEDITOR_TEXT = 0,
  QX_WBEDITOR_CHECKBOX = 1,
  QX_WBEDITOR_INVCHECKBOX = 2,
  QX_WBEDITOR_BUTTON = 3,
  QX_WBEDITOR_INVISIBLEBUTTON = 4,
  QX_WBEDITOR_INTINPUT = 5,
  QX_WBEDITOR_CHARINPUT = 6,
  QX_WBEDITOR_LINE = 7,
  QX_WBEDITOR_COLOR = 8,
  QX_WBEDITOR_BOX = 9,
  QX_WBEDITOR_BLACKBOX = 10,
  QX_WBEDITOR_WHITEBOX = 11,
  QX_WBEDITOR_GROUPBOX = 12,
  QX_WBEDITOR_HSCROLLER = 13,
  QX_WBEDITOR_VSCROLLER = 14,
  QX_WBEDITOR_SIMPLEBUTTON = 15,
  QX_WBEDITOR_CHARINPUTPASSWORD = 16,
  QX_WBEDITOR_NBTYPE = 17,
};

// The text fields of a resource, in their record and file order: X(index,
// word), the word naming the field in its statement "wbeditor_resource"
// word.
#define QX_WBEDITOR_FIELDS(X)                                                                                  \
  X(QX_WBEDITOR_NAME, name) X(QX_WBEDITOR_TEXTFIELD, text) X(QX_WBEDITOR_BITMAP, bitmap)                       \
  X(QX_WBEDITOR_SIZEX, sizex) X(QX_WBEDITOR_SIZEY, sizey) X(QX_WBEDITOR_MIN, min) X(QX_WBEDITOR_MAX, max)      \
  X(QX_WBEDITOR_PTRMIN, ptrmin) X(QX_WBEDITOR_PTRMAX, ptrmax) X(QX_WBEDITOR_MASK, mask)                        \
  X(QX_WBEDITOR_COMP, comp) X(QX_WBEDITOR_LONG, long) X(QX_WBEDITOR_CHAR, char)                                \
  X(QX_WBEDITOR_INERTIA, inertia) X(QX_WBEDITOR_ALPHA, alpha) X(QX_WBEDITOR_RED, red)                          \
  X(QX_WBEDITOR_GREEN, green) X(QX_WBEDITOR_BLUE, blue) X(QX_WBEDITOR_SHORTCUT, shortcut)
#define QX_WBEDITOR_FIELDINDEX(index, word) index,
enum : int32_t { QX_WBEDITOR_FIELDS(QX_WBEDITOR_FIELDINDEX) QX_WBEDITOR_NBFIELD };
#undef QX_WBEDITOR_FIELDINDEX

// One gadget of the designed window. Every parameter but the type and the
// place is a text, copied unchanged into the generated source: a number, a
// variable or an expression such as "&value".
struct qx_twbeditorresource {
  int32_t type;
  int32_t x, y;  // in the window's content, units of 2 pixels
  char fields[QX_WBEDITOR_NBFIELD][512];
};

// The designed window.
struct qx_twbeditorwindow {
  int32_t sizex, sizey;   // content size, units of 2 pixels
  int32_t flags;          // bit 0 no header, bits 1 and 2 position x and y locked
  char windowname[512];   // the title
  char ptrwindowname[512];  // the window's variable in the generated source
  char menuname[512];     // the menu's variable; empty: no menu
  char bitmapname[512];   // the content bitmap's variable
  int32_t count;
  qx_twbeditorresource* resources;  // owned (qx_array)
};

// A new window: 256 x 128, flags 0, empty names; the list freed.
void qx_winbox_wbeditorreset(qx_twbeditorwindow* window);
// Frees the resource list (count 0).
void qx_winbox_wbeditorfree(qx_twbeditorwindow* window);
// A type's name as the selector lists it; "" outside 0..16.
const char* qx_winbox_wbeditortypename(int32_t type);
// The word of a text field ("name" .. "shortcut"); "" outside.
const char* qx_winbox_wbeditorfieldname(int32_t field);
// Fills the empty fields the type uses with their defaults and empties the
// fields it does not use; a type outside 0..16 stays as it is.
void qx_winbox_wbeditornormalise(qx_twbeditorresource* resource);
// Appends a resource of type 0 with empty fields at (x, y): its cell, null
// when refused. Earlier cell addresses may change.
qx_twbeditorresource* qx_winbox_wbeditoradd(qx_twbeditorwindow* window, int32_t x, int32_t y);
// Removes resource index; a bad index changes nothing.
void qx_winbox_wbeditordelete(qx_twbeditorwindow* window, int32_t index);

// Writes the resource file: statements, then the generated source. The new
// file replaces the old one only once complete; with backup set a non-empty
// file of the name is first copied to the name with ".bak" appended. 0, or
// -1 with the old file kept and the console told which file and why.
int32_t qx_winbox_wbeditorsave(const qx_twbeditorwindow* window, const char* filename, int32_t backup);
// Reads the statements into the window, the old list freed first: what the
// file holds in order is taken, statements missing keep the window's values,
// resources not reached stay empty. 0, or -1 when the file cannot be read
// or holds no window (its first statement, wbeditor_start, missing).
int32_t qx_winbox_wbeditorload(qx_twbeditorwindow* window, const char* filename);
// Writes the C section and the Kes section that build the window to an
// open file: 0, or -1 when a write failed.
int32_t qx_winbox_wbeditorwritesource(const qx_twbeditorwindow* window, int32_t handle);

// The modal window editor, until the user leaves with "Exit"; what was
// saved to disk is all that remains of the design.
void qx_winbox_windoweditor();

// ---- The script editor and its tree select (engine/tools) ----
//
//   qx_winboxeditor*.cpp     the script editor
//   qx_winboxtreeselect.cpp  the tree select dialog
//   qx_winboxhelptree.cpp    the help tree

// The modal script editor titled so on the document in the slot, at (x, y)
// (-1, -1 centres it), with columns and rows of text (-1: as the screen
// allows; kept within 48..510 and 12..65535). Flags: bit 0 read-only, bit
// 1 select mode (a click in the text ends it with 1, the cursor naming the
// cell). The slot gets the document then current, packed at level 2: Load
// and New may have replaced (and freed) the one given. A null slot or
// document resets the view's origin and returns 0. A plug-in's
// "qx_winbox_texteditorcb" answers alone.
int32_t qx_winbox_texteditor(const char* title, qx_ttexteditor** slot, int32_t x, int32_t y, int32_t columns,
                             int32_t rows, int32_t flags);
// Lets the user pick an entry of the tree shown as an outline whose nodes
// open and close: its index, its id and name stored (each when given); -1
// when nothing was chosen, the toolkit is not installed or the tree is
// null or empty. A plug-in's "qx_winbox_treeselectcb" answers alone.
int32_t qx_winbox_treeselect(qx_ttreeselect* tree, const char* title, int32_t* id, char* name, int32_t x, int32_t y);
// A new tree of the names a script may use, under fixed headings: the
// engine's from the standard header, the document's (when given), the
// project's and the edited level's. The caller closes it.
qx_ttreeselect* qx_winbox_texteditorcreatetreeselect(qx_ttexteditor* document);

// ---- Tool windows (engine/tools: qx_winboxfield.cpp, qx_winboxmemoryedit.cpp) ----

struct qx_tfield;
// The modal "Field editor" on the field (a new one for null), centred; the
// title, the tree list (for "Tree selection", may be null) and x, y go to
// nested editors and to a plug-in's "qx_winbox_fieldcb", which then decides
// alone. Returns the field the user leaves with: the one given, or the one
// "Load" read, after which the field given has been freed, so the caller
// takes the result in its place. Without the toolkit the field comes back
// unchanged, null included.
qx_tfield* qx_winbox_field(qx_tfield* field, const char* title, qx_ttreeselect* tree, int32_t x, int32_t y);
// The modal "Memory editor": 448 bytes from the address in hexadecimal and
// as characters, the address editable; bytes outside the heap that holds
// the address show as "??". Reads only.
void qx_winbox_memoryedit(const void* address);

// ---- Script operations ----

#include "qx_kestraits.h"

// The script forms: the document written back into argument 1; the chosen
// id into argument 2 (-1 when nothing was chosen).
int32_t qx_winbox_scripttexteditor(const char* title, qx_ttexteditor** slot, int32_t x, int32_t y, int32_t columns,
                                   int32_t rows, int32_t flags);
int32_t qx_winbox_scripttreeselect(qx_ttreeselect* tree, const char* title, int32_t* id, char* name, int32_t x,
                                   int32_t y);
template <> inline constexpr auto qx_kes_bindscript<qx_winbox_texteditor> = &qx_winbox_scripttexteditor;
template <> inline constexpr auto qx_kes_bindscript<qx_winbox_treeselect> = &qx_winbox_scripttreeselect;
// The help tree of no document, or of a live one.
qx_ttreeselect* qx_winbox_scriptcreatetreeselect(qx_ttexteditor* document);
template <> inline constexpr auto qx_kes_bindscript<qx_winbox_texteditorcreatetreeselect> =
    &qx_winbox_scriptcreatetreeselect;
template <> inline constexpr bool qx_kes_bindnullok<qx_winbox_scriptcreatetreeselect> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_winbox_texteditorcreatetreeselect> = true;

// A script hands the field editor a field only while the engine holds it
// (a live one: qx_field.h; null asks for a new one): "Load" frees the field
// given.
template <> inline constexpr bool qx_kes_bindnullok<qx_winbox_field> = true;
// The memory editor's address is a script address (32 bits).
int32_t qx_winbox_scriptmemoryedit(qx_addr32 address);
template <> inline constexpr auto qx_kes_bindscript<qx_winbox_memoryedit> = &qx_winbox_scriptmemoryedit;

// Registers the toolkit's operations into c (the plug-in registry for null).
int32_t qx_winbox_ginstall(qx_tkesclass* c);

// Null first records the operations handle themselves.
// Documents reach the operations only while live; anything else, null
// included, is the script's error.
// (Their live check is declared with the binding traits: qx_kestraits.h.)
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_winbox_texteditorcmp> = 0x3;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_winbox_texteditorsave> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_winbox_texteditorsavetxt> = -1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_winbox_texteditorcmpcase> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_winbox_texteditorinsertbitmap> = 0x3;
// A script passes its buffer as an address (declared below).
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_winbox_texteditorcreatefrombuffer> = 1;
template <> inline constexpr bool qx_kes_bindnullok<qx_winbox_freemenu> = true;
// The request box shows a script's message whole, cutting what it cannot
// hold with its mark.
template <> inline constexpr uint32_t qx_kes_bindwhole<qx_winbox_request> = 1;
// Gadgets keep the script variables they are given and edit them while the
// window lives: those int pointers pass the variables' own addresses, not
// values by reference.
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_winbox_windowcreatecheckboxressource> = 1u << 7;
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_winbox_windowcreateinvcheckboxressource> = 1u << 7;
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_winbox_windowcreateintinputressource> = 1u << 8;
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_winbox_windowcreatecolorressource> = 0xFu << 5;
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_winbox_windowcreatehscrollerressource> =
    1u << 5 | 1u << 6 | 1u << 8 | 1u << 9;
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_winbox_windowcreatevscrollerressource> =
    1u << 5 | 1u << 6 | 1u << 8 | 1u << 9;
// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a text a dialog, an input field or a list writes, in
// place or when it closes, is a whole text (what the user may type, an
// entry's text, a path chosen); a console line read back, a ring line and
// its end (none asked for: the colour only); a gadget's variable is one cell, which the
// gadget keeps and edits while its window lives; a buffer a document is made
// from, its size; the line and buffer cells are the binding's own.
#define QX_WINBOX_TEXTTOUCH(X, fn, at) X(fn, at, qx_kes_name().writes())
#define QX_WINBOX_CELLTOUCH(X, fn, at) X(fn, at, qx_kes_fixed(1).writes())
#define QX_WINBOX_TOUCHES(X)                                                                                      \
  QX_WINBOX_TEXTTOUCH(X, qx_winbox_inputfont, 0) QX_WINBOX_TEXTTOUCH(X, qx_winbox_inputfontdynamic, 0)           \
  QX_WINBOX_TEXTTOUCH(X, qx_winbox_inputpasswordfont, 0) QX_WINBOX_TEXTTOUCH(X, qx_winbox_fileselect, 2)         \
  X(qx_winbox_getconsolline, 1, qx_kes_fixed(QX_WINBOX_CONSOLNBCHAR + 1).writes().orNull())                     \
  QX_WINBOX_TEXTTOUCH(X, qx_winbox_getselect, 2)                                                                \
  QX_WINBOX_TEXTTOUCH(X, qx_winbox_select, 2) QX_WINBOX_TEXTTOUCH(X, qx_winbox_listselect, 1)                    \
  QX_WINBOX_TEXTTOUCH(X, qx_winbox_gettreeselect, 3) X(qx_winbox_scripttreeselect, 3, qx_kes_name().writes().orNull()) \
  QX_WINBOX_TEXTTOUCH(X, qx_winbox_windowinput, 1) QX_WINBOX_TEXTTOUCH(X, qx_winbox_windowinputpassword, 1)      \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatecheckboxressource, 7)                                            \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreateinvcheckboxressource, 7)                                         \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreateintinputressource, 8)                                            \
  QX_WINBOX_TEXTTOUCH(X, qx_winbox_windowcreatecharinputressource, 6)                                           \
  QX_WINBOX_TEXTTOUCH(X, qx_winbox_windowcreatecharpasswordinputressource, 6)                                   \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatecolorressource, 5) QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatecolorressource, 6) \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatecolorressource, 7) QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatecolorressource, 8) \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatehscrollerressource, 5)                                           \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatehscrollerressource, 6)                                           \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatehscrollerressource, 8)                                           \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatehscrollerressource, 9)                                           \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatevscrollerressource, 5)                                           \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatevscrollerressource, 6)                                           \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatevscrollerressource, 8)                                           \
  QX_WINBOX_CELLTOUCH(X, qx_winbox_windowcreatevscrollerressource, 9)                                           \
  QX_WINBOX_TEXTTOUCH(X, qx_winbox_stringmodify, 1) QX_WINBOX_TEXTTOUCH(X, qx_winbox_passwordmodify, 1)          \
  X(qx_winbox_texteditorgetline, 1, qx_kes_kept()) X(qx_winbox_texteditorconverttobuffer, 1, qx_kes_kept())      \
  X(qx_winbox_texteditorcreatefrombuffer, 0, qx_kes_count(1))                                                  \
  X(qx_winbox_scripttexteditor, 1, qx_kes_record("qx_winbox", qx_winbox_isdocument))
bool qx_winbox_isdocument(const void* document);
QX_WINBOX_TOUCHES(QX_KES_TOUCH)
#undef QX_WINBOX_TEXTTOUCH
#undef QX_WINBOX_CELLTOUCH

// A script's load of a document whose file does not open (which gives a new
// empty document) or does not hold one says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_winbox_texteditorload> = {
    .name = 0, .content = "damaged or not a text document", .unopened = true, .emptyok = true};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_winbox_texteditorloadtxt> = {
    .name = 0, .unopened = true, .emptyok = true};

// The toolkit's script operations in their order of registration. B(name)
// is an operation that is bound; L(name) one whose part of the toolkit
// (menus drawn and rolled, select lists, the progress window, the stock
// dialogs, the event step, the script editor and its help tree, the tool
// windows) comes later: it keeps its place and registers nothing until it is
// built. getconsolline fills the script text passed as its second argument
// and writes the colour back into its third; texteditorgetline writes the
// line's address, colour and bitmap index into its arguments 1 to 3,
// texteditorconverttobuffer the buffer and its size into 1 and 2.
#define QX_WINBOX_BINDINGS(B, L)                                                                                   \
  B(qx_winbox_ginstall) B(qx_winbox_install) B(qx_winbox_uninstall) B(qx_winbox_getcolor0) B(qx_winbox_getcolor1) \
  B(qx_winbox_getcolor2) B(qx_winbox_getcolor3) B(qx_winbox_getcolor4) B(qx_winbox_insertfont)                    \
  B(qx_winbox_freefont) B(qx_winbox_getnamedfont) B(qx_winbox_getfontname) B(qx_winbox_replacefont)               \
  B(qx_winbox_getfontsizex) B(qx_winbox_getfontsizey) B(qx_winbox_getfonttype) B(qx_winbox_getfontcellsize)       \
  B(qx_winbox_getfonttextsize) B(qx_winbox_createicon) B(qx_winbox_getsyntaxcolorfont) B(qx_winbox_printfont)     \
  B(qx_winbox_printfontextended) B(qx_winbox_inputfont) B(qx_winbox_inputfontdynamic)                             \
  B(qx_winbox_printpasswordfont) B(qx_winbox_inputpasswordfont) B(qx_winbox_createmenu) B(qx_winbox_freemenu)      \
  B(qx_winbox_addmenu) B(qx_winbox_getmenu) B(qx_winbox_drawmenu) B(qx_winbox_rollchildmenu)                      \
  B(qx_winbox_rollmenu) B(qx_winbox_menu) B(qx_winbox_menudynamic) B(qx_winbox_fileselect) B(qx_winbox_system)    \
  B(qx_winbox_request) B(qx_winbox_installprogress) B(qx_winbox_progress) B(qx_winbox_uninstallprogress)          \
  B(qx_winbox_screenselect) B(qx_winbox_printconsol) B(qx_winbox_printcolorconsol)                                \
  B(qx_winbox_printdirectconsol) B(qx_winbox_getconsolnbline) B(qx_winbox_getconsolline) B(qx_winbox_consol)      \
  B(qx_winbox_showconsol) B(qx_winbox_showdirectconsol) B(qx_winbox_directconsol) B(qx_winbox_addselect)          \
  B(qx_winbox_getnbselect) B(qx_winbox_getselect) B(qx_winbox_select) B(qx_winbox_listselect)                     \
  B(qx_winbox_freeselect) B(qx_winbox_createtreeselect) B(qx_winbox_addtreeselect) B(qx_winbox_getnbtreeselect)   \
  B(qx_winbox_gettreeselect) B(qx_winbox_treeselect) B(qx_winbox_closetreeselect) B(qx_winbox_field)              \
  B(qx_winbox_selectcolor) B(qx_winbox_windowcreate) B(qx_winbox_windowdisplay) B(qx_winbox_windowrefresh)        \
  B(qx_winbox_windowtest) B(qx_winbox_windowtestdynamic) B(qx_winbox_windowgetpixel) B(qx_winbox_windowdrawpixel) \
  B(qx_winbox_windowdrawline) B(qx_winbox_windowdrawbox) B(qx_winbox_windowdrawbitmap)                            \
  B(qx_winbox_windowdrawbitmapblock) B(qx_winbox_windowprint) B(qx_winbox_windowinput)                            \
  B(qx_winbox_windowprintpassword) B(qx_winbox_windowinputpassword) B(qx_winbox_windowkill)                       \
  B(qx_winbox_windowcreatebitmap) B(qx_winbox_windowcreatetextressource)                                          \
  B(qx_winbox_windowcreatecheckboxressource) B(qx_winbox_windowcreateinvcheckboxressource)                        \
  B(qx_winbox_windowcreatebuttonressource) B(qx_winbox_windowcreateinvisiblebuttonressource)                      \
  B(qx_winbox_windowcreateintinputressource) B(qx_winbox_windowcreatecharinputressource)                          \
  B(qx_winbox_windowcreatelineressource) B(qx_winbox_windowcreatecolorressource)                                  \
  B(qx_winbox_windowcreateboxressource) B(qx_winbox_windowcreateblackboxressource)                                \
  B(qx_winbox_windowcreatewhiteboxressource) B(qx_winbox_windowcreategroupboxressource)                           \
  B(qx_winbox_windowcreatehscrollerressource) B(qx_winbox_windowcreatevscrollerressource)                         \
  B(qx_winbox_windowcreatesimplebuttonressource) B(qx_winbox_windowcreatecharpasswordinputressource)              \
  B(qx_winbox_windowgetposxressource) B(qx_winbox_windowgetposyressource) B(qx_winbox_windowgetsizexressource)    \
  B(qx_winbox_windowgetsizeyressource) B(qx_winbox_windowgetrealposxressource)                                    \
  B(qx_winbox_windowgetrealposyressource) B(qx_winbox_windowtestressource) B(qx_winbox_windowgetposx)             \
  B(qx_winbox_windowgetposy) B(qx_winbox_windowsetpos) B(qx_winbox_windowgetheadsizex)                            \
  B(qx_winbox_windowgetheadsizey) B(qx_winbox_windowgetuserposx) B(qx_winbox_windowgetuserposy)                  \
  B(qx_winbox_modify) B(qx_winbox_stringmodify) B(qx_winbox_idmodify) B(qx_winbox_passwordmodify)                 \
  B(qx_winbox_texteditornew) B(qx_winbox_texteditorload) B(qx_winbox_texteditorloadchunck)                        \
  B(qx_winbox_texteditorsave) B(qx_winbox_texteditorsavechunck) B(qx_winbox_texteditorloadtxt)                    \
  B(qx_winbox_texteditorsavetxt) B(qx_winbox_texteditorfree) B(qx_winbox_texteditorcreatefrombuffer)              \
  B(qx_winbox_texteditorcrunch) B(qx_winbox_texteditorencrypt) B(qx_winbox_texteditordecrypt)                     \
  B(qx_winbox_texteditorcopy) B(qx_winbox_texteditorcmp) B(qx_winbox_texteditorcmpcase)                           \
  B(qx_winbox_texteditorgetname) B(qx_winbox_texteditorsetname) B(qx_winbox_texteditorinsertline)                 \
  B(qx_winbox_texteditordeleteline) B(qx_winbox_texteditorinsertblock) B(qx_winbox_texteditordeleteblock)         \
  B(qx_winbox_texteditorinsertbitmap) B(qx_winbox_texteditordeletebitmap) B(qx_winbox_texteditorgetnbbitmap)      \
  B(qx_winbox_texteditorgetptrbitmap) B(qx_winbox_texteditorgetline) B(qx_winbox_texteditorsetline)               \
  B(qx_winbox_texteditorgetnbline) B(qx_winbox_texteditordeleteallline) B(qx_winbox_texteditorconverttobuffer)    \
  B(qx_winbox_texteditorgetstartupcursor) B(qx_winbox_texteditorsetstartupcursor)                                 \
  B(qx_winbox_texteditorcreatetreeselect) B(qx_winbox_texteditor) B(qx_winbox_windoweditor)                       \
  B(qx_winbox_memoryedit)

#define QX_WINBOX_LATER(name)
#define QX_WINBOX_GFUNCS(X) QX_WINBOX_BINDINGS(X, QX_WINBOX_LATER)
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_winbox_freemenu, 0x1)
QX_KES_FREES(qx_winbox_windowkill, 0x1)
QX_KES_FREES(qx_winbox_uninstallprogress, 0x1)
QX_KES_FREES(qx_winbox_closetreeselect, 0x1)
QX_KES_FREES(qx_winbox_texteditorfree, 0x1)

// A document's line, in the lines block the document holds and frees.
QX_KES_HOLDS(qx_winbox_texteditorgetline, 1, 0, "qx_winbox")

// Header class of the GUI toolkit.
//
// The toolkit keeps its state in module globals, so this class wraps no
// record: it has no data, and each method forwards its arguments to the
// operation of the same name (without the qx_winbox_ prefix) and returns
// its result. Windows, menus, tree selects and text documents travel as
// their plain records; bitmaps and script classes travel as the header
// objects of their own modules, and the methods below marked as converting
// unwrap those objects or wrap the records they get back.
#pragma once

#include "qx_bitmap.hpp"
#include "qx_kes.hpp"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

// Gathers the GUI toolkit's C functions under one class scope, so that callers write
// qx_winbox::name and need no object. A call normally passes straight through; where a bitmap
// object comes in, record() first takes the plain qx_tbitmap out of it, and where a new bitmap
// comes back, qx_bitmap::getparentclass() puts an object around it. Because the state belongs to
// the module, two qx_winbox objects share the same fonts, lists and console. Constructing or
// destroying an object calls neither install() nor uninstall(), so both have to be called by name.
class qx_winbox {
 public:
  qx_winbox() {}
  ~qx_winbox() {}

  // ---- Converting methods ----

  // Binds the toolkit's operations to the script class (to the plug-in
  // registry for a null object).
  static int32_t ginstall(qx_kes* k) { return qx_winbox_ginstall(k ? k->gethandle() : nullptr); }
  // The font table takes the object's bitmap (and with it the object).
  static int32_t insertfont(qx_bitmap* b, int32_t cellx, int32_t celly, int32_t proportional) {
    // record() turns a null object into a null record, so the C function is still called and its
    // result still decides what the caller sees.
    return qx_winbox_insertfont(record(b), cellx, celly, proportional);
  }
  // Here index stands between celly and proportional, while insertfont has no index at all. All
  // four numbers are int32_t, so a call adapted from insertfont must put the new argument fourth
  // after the bitmap's first two numbers, not at the end.
  static void replacefont(qx_bitmap* b, int32_t cellx, int32_t celly, int32_t index, int32_t proportional) {
    qx_winbox_replacefont(record(b), cellx, celly, index, proportional);
  }
  // New bitmap objects around new records; null when there is none.
  static qx_bitmap* createicon(int32_t number) { return qx_bitmap::getparentclass(qx_winbox_createicon(number)); }
  static qx_bitmap* windowcreatebitmap(const char* title, int32_t w, int32_t h, int32_t menu, int32_t shadow,
                                       int32_t fill, int32_t light) {
    // The record is not tested for null here. The null result promised above therefore depends on
    // getparentclass() answering null when it is given a null record.
    return qx_bitmap::getparentclass(qx_winbox_windowcreatebitmap(title, w, h, menu, shadow, fill, light));
  }
  // Takes the header object, unlike windowcreate and the button gadgets further down, which take a
  // plain qx_tbitmap. A null object is passed on as a null record.
  static void windowdrawbitmap(qx_twbwindow* window, int32_t x, int32_t y, qx_bitmap* b, int32_t mode, int32_t alpha,
                               int32_t red, int32_t green, int32_t blue) {
    qx_winbox_windowdrawbitmap(window, x, y, record(b), mode, alpha, red, green, blue);
  }
  // Six int32_t values stand in a row before the bitmap, in the order x, y, sx, sy, w, h. The
  // compiler cannot notice a swapped pair, so check the order at each call.
  static void windowdrawbitmapblock(qx_twbwindow* window, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w,
                                    int32_t h, qx_bitmap* b, int32_t mode, int32_t alpha, int32_t red, int32_t green,
                                    int32_t blue) {
    qx_winbox_windowdrawbitmapblock(window, x, y, sx, sy, w, h, record(b), mode, alpha, red, green, blue);
  }

  // ---- Forwarders ----

  // module
  static int32_t install() { return qx_winbox_install(); }
  // No count of install() calls is kept here: each call to either method reaches the module, so
  // matching them up is the caller's job.
  static void uninstall() { qx_winbox_uninstall(); }
  // The five colour getters ask the module on each call and keep no copy here, so a caller that
  // stores the number will not see a later change.
  static int32_t getcolor0() { return qx_winbox_getcolor0(); }
  static int32_t getcolor1() { return qx_winbox_getcolor1(); }
  static int32_t getcolor2() { return qx_winbox_getcolor2(); }
  static int32_t getcolor3() { return qx_winbox_getcolor3(); }
  static int32_t getcolor4() { return qx_winbox_getcolor4(); }

  // fonts
  static void freefont() { qx_winbox_freefont(); }
  static int32_t getnamedfont(const char* name) { return qx_winbox_getnamedfont(name); }
  // The pointer is handed over exactly as the module returns it, with no copy made here. Although
  // it is not const, treat the text as the module's own and copy it before changing it.
  static char* getfontname(int32_t index) { return qx_winbox_getfontname(index); }
  static int32_t getfontsizex(int32_t index) { return qx_winbox_getfontsizex(index); }
  static int32_t getfontsizey(int32_t index) { return qx_winbox_getfontsizey(index); }
  static int32_t getfonttype(int32_t index) { return qx_winbox_getfonttype(index); }
  // code is an int32_t, so the sign of a plain char matters. Where char is signed, the byte 0xE9
  // arrives as -23; convert it through unsigned char first if 233 is meant.
  static int32_t getfontcellsize(int32_t index, int32_t code) { return qx_winbox_getfontcellsize(index, code); }
  static int32_t getfonttextsize(int32_t index, const char* text) { return qx_winbox_getfonttextsize(index, text); }

  // text
  static int32_t getsyntaxcolorfont(const char* text, int32_t column) {
    return qx_winbox_getsyntaxcolorfont(text, column);
  }
  // windowprint takes this same list with the window put in front, so a call can be moved between
  // the two by adding or dropping that one argument.
  static void printfont(const char* text, int32_t x, int32_t y, int32_t font, int32_t colour) {
    qx_winbox_printfont(text, x, y, font, colour);
  }
  // The first five arguments match printfont; dark, light and flags follow. All of the numbers are
  // int32_t, so a call that leaves one out fails to compile, but one that swaps two does not.
  static void printfontextended(const char* text, int32_t x, int32_t y, int32_t font, int32_t colour, int32_t dark,
                                int32_t light, int32_t flags) {
    qx_winbox_printfontextended(text, x, y, font, colour, dark, light, flags);
  }
  // text is writable and width is the only size that goes with it, so buffer and width must be
  // chosen together. Nothing is returned; a caller that needs a result code has to use
  // inputfontdynamic.
  static void inputfont(char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour, int32_t font,
                        int32_t colour) {
    qx_winbox_inputfont(text, width, x, y, boxcolour, font, colour);
  }
  // Same arguments as inputfont, but the module's result is passed back, so replacing one call
  // with the other silently drops or gains that result.
  static int32_t inputfontdynamic(char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour, int32_t font,
                                  int32_t colour) {
    return qx_winbox_inputfontdynamic(text, width, x, y, boxcolour, font, colour);
  }
  static void printpasswordfont(const char* text, int32_t x, int32_t y, int32_t font, int32_t colour) {
    qx_winbox_printpasswordfont(text, x, y, font, colour);
  }
  // Has the same parameter list as inputfont, so only the method name separates the password form
  // from the plain one.
  static void inputpasswordfont(char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour, int32_t font,
                                int32_t colour) {
    qx_winbox_inputpasswordfont(text, width, x, y, boxcolour, font, colour);
  }

  // menus
  static qx_twinboxmenu* createmenu() { return qx_winbox_createmenu(); }
  // The pointer is passed by value, so the caller's variable still holds the old address
  // afterwards. Set it to null if it might be used again.
  static void freemenu(qx_twinboxmenu* menu) { qx_winbox_freemenu(menu); }
  // title and item are both const char*, with the title first here and in getmenu. Passed the
  // other way round they still compile.
  static void addmenu(qx_twinboxmenu* menu, const char* title, const char* item) {
    qx_winbox_addmenu(menu, title, item);
  }
  static int32_t getmenu(qx_twinboxmenu* menu, const char* title, const char* item) {
    return qx_winbox_getmenu(menu, title, item);
  }
  static void drawmenu(qx_twinboxmenu* menu) { qx_winbox_drawmenu(menu); }
  // Takes two pairs, each a menu followed by its code: first the parent's, then the child's. Keep
  // each code next to its own menu.
  static int32_t rollchildmenu(qx_twinboxmenu* menu, int32_t code, qx_twinboxmenu* child, int32_t childcode) {
    return qx_winbox_rollchildmenu(menu, code, child, childcode);
  }
  static int32_t rollmenu(qx_twinboxmenu* menu, int32_t code, int32_t x, int32_t y) {
    return qx_winbox_rollmenu(menu, code, x, y);
  }
  // Inside the body, menu means the parameter, which hides the method of the same name. The call
  // works because the C function carries its full prefix.
  static int32_t menu(qx_twinboxmenu* menu) { return qx_winbox_menu(menu); }
  static int32_t menudynamic(qx_twinboxmenu* menu) { return qx_winbox_menudynamic(menu); }

  // dialogs
  static void system() { qx_winbox_system(); }
  static int32_t request(const char* text, int32_t x, int32_t y) { return qx_winbox_request(text, x, y); }

  // progress
  static qx_twbwindow* installprogress(int32_t x, int32_t y) { return qx_winbox_installprogress(x, y); }
  // Expects the window that installprogress returned. The order is installprogress, then as many
  // progress calls as needed, then uninstallprogress with that same window.
  static void progress(qx_twbwindow* window, const char* text, int32_t third, int32_t value) {
    qx_winbox_progress(window, text, third, value);
  }
  // The caller's window pointer is not cleared, so no progress call may follow with it.
  static void uninstallprogress(qx_twbwindow* window) { qx_winbox_uninstallprogress(window); }

  // screen modes and console
  static int32_t screenselect(int32_t x, int32_t y) { return qx_winbox_screenselect(x, y); }
  static void printconsol(const char* text) { qx_winbox_printconsol(text); }
  static void printcolorconsol(const char* text, int32_t colour) { qx_winbox_printcolorconsol(text, colour); }
  static void printdirectconsol(const char* text, int32_t colour) { qx_winbox_printdirectconsol(text, colour); }
  static int32_t getconsolnbline() { return qx_winbox_getconsolnbline(); }
  // The line comes back through text and colour, since the method returns nothing. No capacity is
  // passed, so text must point to a buffer large enough for a console line. getconsolnbline gives
  // the count to bound the index with.
  static void getconsolline(int32_t index, char* text, int32_t* colour) {
    qx_winbox_getconsolline(index, text, colour);
  }
  static void consol(int32_t x, int32_t y) { qx_winbox_consol(x, y); }
  static void showconsol(int32_t x, int32_t y) { qx_winbox_showconsol(x, y); }
  static void showdirectconsol() { qx_winbox_showdirectconsol(); }
  static void directconsol() { qx_winbox_directconsol(); }

  // lists
  static int32_t addselect(int32_t value, const char* text, int32_t colour) {
    // There is no list parameter: this method, the getters, select, listselect and freeselect work
    // on the list that the module holds. Two pieces of code therefore cannot build separate lists
    // at the same time; use a tree select where each caller needs its own.
    return qx_winbox_addselect(value, text, colour);
  }
  static int32_t getnbselect() { return qx_winbox_getnbselect(); }
  // Mirrors addselect: the same value, text and colour, but through pointers for the module to
  // fill. text needs room for the longest entry that was added.
  static void getselect(int32_t index, int32_t* value, char* text, int32_t* colour) {
    qx_winbox_getselect(index, value, text, colour);
  }
  static int32_t select(const char* title, int32_t* value, char* buffer, int32_t x, int32_t y, int32_t flags) {
    return qx_winbox_select(title, value, buffer, x, y, flags);
  }
  // Same as select without the title. value and buffer are both writable, so the caller should
  // read them together with the returned number.
  static int32_t listselect(int32_t* value, char* buffer, int32_t x, int32_t y, int32_t flags) {
    return qx_winbox_listselect(value, buffer, x, y, flags);
  }
  static void freeselect() { qx_winbox_freeselect(); }
  static qx_ttreeselect* createtreeselect() { return qx_winbox_createtreeselect(); }
  // The tree is an explicit argument, so several can exist side by side. id and parent are both
  // int32_t with the text between them: the entry's own number goes before the text, the parent's
  // after it.
  static int32_t addtreeselect(qx_ttreeselect* tree, int32_t id, const char* text, int32_t parent) {
    return qx_winbox_addtreeselect(tree, id, text, parent);
  }
  static int32_t getnbtreeselect(qx_ttreeselect* tree) { return qx_winbox_getnbtreeselect(tree); }
  // Reports a depth where addtreeselect was given a parent, so a caller that needs the parent
  // number later has to keep it itself.
  static void gettreeselect(qx_ttreeselect* tree, int32_t index, int32_t* id, char* text, int32_t* depth) {
    qx_winbox_gettreeselect(tree, index, id, text, depth);
  }
  // Ends the use of a tree from createtreeselect. That method returns a raw pointer, so no
  // destructor does this when the variable goes out of scope.
  static void closetreeselect(qx_ttreeselect* tree) { qx_winbox_closetreeselect(tree); }

  // choosers
  static void fileselect(const char* title, const char* filters, char* path, int32_t x, int32_t y) {
    // path is the only writable argument and nothing is returned, so the caller learns the outcome
    // from that buffer. It must be large enough for a full path, as no size is passed. Keep a copy
    // of the old text if a change has to be detected.
    qx_winbox_fileselect(title, filters, path, x, y);
  }
  // Alpha comes first, before red, green and blue. All four are int32_t*, so a call written in
  // red, green, blue, alpha order compiles and mixes up the channels.
  static void selectcolor(int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue) {
    qx_winbox_selectcolor(alpha, red, green, blue);
  }

  // windows
  static qx_twbwindow* windowcreate(const char* title, qx_tbitmap* content, qx_twinboxmenu* menu, int32_t flags,
                                    int32_t x, int32_t y) {
    // content is a plain record and is not run through record(). A caller holding a qx_bitmap
    // passes its getbitmap() result and has to test for a null object itself before that call.
    return qx_winbox_windowcreate(title, content, menu, flags, x, y);
  }
  static void windowdisplay(qx_twbwindow* window) { qx_winbox_windowdisplay(window); }
  static void windowrefresh(qx_twbwindow* window) { qx_winbox_windowrefresh(window); }
  static int32_t windowtest(qx_twbwindow* window, int32_t* x, int32_t* y) { return qx_winbox_windowtest(window, x, y); }
  // Same signature as windowtest, with x and y as addresses, so both variables must exist even
  // when the caller only wants the returned number.
  static int32_t windowtestdynamic(qx_twbwindow* window, int32_t* x, int32_t* y) {
    return qx_winbox_windowtestdynamic(window, x, y);
  }
  // Gives back red, green and blue but no alpha, so a pixel read here cannot be handed to
  // windowdrawpixel unless the caller supplies an alpha of its own.
  static void windowgetpixel(qx_twbwindow* window, int32_t x, int32_t y, int32_t* red, int32_t* green, int32_t* blue) {
    qx_winbox_windowgetpixel(window, x, y, red, green, blue);
  }
  // The arguments form groups: position, then alpha, red, green and blue, then mode, then four
  // factors in that same channel order. windowdrawline and windowdrawbox end with the same nine
  // values, so a change to this order would have to be made in all three.
  static void windowdrawpixel(qx_twbwindow* window, int32_t x, int32_t y, int32_t alpha, int32_t red, int32_t green,
                              int32_t blue, int32_t mode, int32_t factora, int32_t factorr, int32_t factorg,
                              int32_t factorb) {
    qx_winbox_windowdrawpixel(window, x, y, alpha, red, green, blue, mode, factora, factorr, factorg, factorb);
  }
  // The coordinates are float here but int32_t for pixels and boxes. Integers convert silently and
  // are exact up to 16777216; 16777217 would already be rounded to that number.
  static void windowdrawline(qx_twbwindow* window, float x1, float y1, float x2, float y2, int32_t alpha, int32_t red,
                             int32_t green, int32_t blue, int32_t mode, int32_t factora, int32_t factorr,
                             int32_t factorg, int32_t factorb) {
    qx_winbox_windowdrawline(window, x1, y1, x2, y2, alpha, red, green, blue, mode, factora, factorr, factorg, factorb);
  }
  static void windowdrawbox(qx_twbwindow* window, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha,
                            int32_t red, int32_t green, int32_t blue, int32_t mode, int32_t factora, int32_t factorr,
                            int32_t factorg, int32_t factorb) {
    qx_winbox_windowdrawbox(window, x, y, w, h, alpha, red, green, blue, mode, factora, factorr, factorg, factorb);
  }
  static void windowprint(qx_twbwindow* window, const char* text, int32_t x, int32_t y, int32_t font, int32_t colour) {
    qx_winbox_windowprint(window, text, x, y, font, colour);
  }
  // The window is followed by the same list as inputfont. text is changed in place, so it must be
  // a writable array and not a string literal.
  static void windowinput(qx_twbwindow* window, char* text, int32_t width, int32_t x, int32_t y, int32_t boxcolour,
                          int32_t font, int32_t colour) {
    qx_winbox_windowinput(window, text, width, x, y, boxcolour, font, colour);
  }
  static void windowprintpassword(qx_twbwindow* window, const char* text, int32_t x, int32_t y, int32_t font,
                                  int32_t colour) {
    qx_winbox_windowprintpassword(window, text, x, y, font, colour);
  }
  static void windowinputpassword(qx_twbwindow* window, char* text, int32_t width, int32_t x, int32_t y,
                                  int32_t boxcolour, int32_t font, int32_t colour) {
    qx_winbox_windowinputpassword(window, text, width, x, y, boxcolour, font, colour);
  }
  // Takes the pointer by value and so cannot reset the caller's copy. Afterwards that copy must
  // not go to any other window method, including the gadget queries that look things up by name.
  static void windowkill(qx_twbwindow* window) { qx_winbox_windowkill(window); }

  // gadgets
  static void windowcreatetextressource(qx_twbwindow* window, const char* name, const char* text, int32_t x, int32_t y,
                                        int32_t user) {
    // As with the other gadget creators, nothing is returned: the queries further down reach a
    // gadget through its window and name. Give each gadget in a window its own name if it has to
    // be queried. user is the last argument of each creator.
    qx_winbox_windowcreatetextressource(window, name, text, x, y, user);
  }
  // value is passed as a number but intptr as an address. Point intptr at a variable that lives as
  // long as the window may use it, not at a local that ends sooner. The same care applies to the
  // other creators that take pointers to values.
  static void windowcreatecheckboxressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                            int32_t y, int32_t mask, int32_t value, int32_t* intptr, int32_t user) {
    qx_winbox_windowcreatecheckboxressource(window, name, text, x, y, mask, value, intptr, user);
  }
  static void windowcreateinvcheckboxressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                               int32_t y, int32_t mask, int32_t value, int32_t* intptr, int32_t user) {
    qx_winbox_windowcreateinvcheckboxressource(window, name, text, x, y, mask, value, intptr, user);
  }
  // bitmap is a plain qx_tbitmap, passed on untouched; a qx_bitmap object does not fit here. For a
  // button without a picture, windowcreatesimplebuttonressource has the same list minus this
  // argument.
  static void windowcreatebuttonressource(qx_twbwindow* window, const char* name, const char* text, qx_tbitmap* bitmap,
                                          int32_t x, int32_t y, int32_t w, int32_t h, int32_t user) {
    qx_winbox_windowcreatebuttonressource(window, name, text, bitmap, x, y, w, h, user);
  }
  static void windowcreateinvisiblebuttonressource(qx_twbwindow* window, const char* name, const char* text,
                                                   qx_tbitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h,
                                                   int32_t user) {
    qx_winbox_windowcreateinvisiblebuttonressource(window, name, text, bitmap, x, y, w, h, user);
  }
  // The limits are copied at the call, so changing the caller's variables later does not move
  // them. No check is made here that minimum is at most maximum.
  static void windowcreateintinputressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                            int32_t y, int32_t length, int32_t minimum, int32_t maximum,
                                            int32_t* intptr, int32_t user) {
    qx_winbox_windowcreateintinputressource(window, name, text, x, y, length, minimum, maximum, intptr, user);
  }
  // length is the only size that accompanies textptr. Choose the two together, and count the
  // terminating zero when sizing the array.
  static void windowcreatecharinputressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                             int32_t y, int32_t length, char* textptr, int32_t user) {
    qx_winbox_windowcreatecharinputressource(window, name, text, x, y, length, textptr, user);
  }
  static void windowcreatelineressource(qx_twbwindow* window, const char* name, const char* text, int32_t x, int32_t y,
                                        int32_t length, int32_t user) {
    qx_winbox_windowcreatelineressource(window, name, text, x, y, length, user);
  }
  // The four channel pointers follow the order of selectcolor, alpha first.
  static void windowcreatecolorressource(qx_twbwindow* window, const char* name, const char* text, int32_t x, int32_t y,
                                         int32_t* alphaptr, int32_t* redptr, int32_t* greenptr, int32_t* blueptr,
                                         int32_t user) {
    qx_winbox_windowcreatecolorressource(window, name, text, x, y, alphaptr, redptr, greenptr, blueptr, user);
  }
  static void windowcreateboxressource(qx_twbwindow* window, const char* name, const char* text, int32_t x, int32_t y,
                                       int32_t w, int32_t h, int32_t user) {
    qx_winbox_windowcreateboxressource(window, name, text, x, y, w, h, user);
  }
  static void windowcreatewhiteboxressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                            int32_t y, int32_t w, int32_t h, int32_t user) {
    qx_winbox_windowcreatewhiteboxressource(window, name, text, x, y, w, h, user);
  }
  // Box, white box and group box share one parameter list, so changing the style of a frame means
  // changing only the method name.
  static void windowcreategroupboxressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                            int32_t y, int32_t w, int32_t h, int32_t user) {
    qx_winbox_windowcreategroupboxressource(window, name, text, x, y, w, h, user);
  }
  // The range is given by address and the step by value: the module can read a new minimum or
  // maximum through the pointers, while a later change to the caller's step has no effect. intptr
  // and valueptr stand side by side with the same type, so a swap compiles.
  static void windowcreatehscrollerressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                             int32_t y, int32_t* minimumptr, int32_t* maximumptr, int32_t step,
                                             int32_t* intptr, int32_t* valueptr, int32_t user) {
    qx_winbox_windowcreatehscrollerressource(window, name, text, x, y, minimumptr, maximumptr, step, intptr, valueptr,
                                             user);
  }
  // Takes exactly the list of the horizontal form, so a scroller can change direction by name
  // alone.
  static void windowcreatevscrollerressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                             int32_t y, int32_t* minimumptr, int32_t* maximumptr, int32_t step,
                                             int32_t* intptr, int32_t* valueptr, int32_t user) {
    qx_winbox_windowcreatevscrollerressource(window, name, text, x, y, minimumptr, maximumptr, step, intptr, valueptr,
                                             user);
  }
  static void windowcreatesimplebuttonressource(qx_twbwindow* window, const char* name, const char* text, int32_t x,
                                                int32_t y, int32_t w, int32_t h, int32_t user) {
    qx_winbox_windowcreatesimplebuttonressource(window, name, text, x, y, w, h, user);
  }
  // Same parameters as windowcreatecharinputressource. textptr is the caller's own buffer here
  // too, so the password text stays in it until the caller overwrites it.
  static void windowcreatecharpasswordinputressource(qx_twbwindow* window, const char* name, const char* text,
                                                     int32_t x, int32_t y, int32_t length, char* textptr,
                                                     int32_t user) {
    qx_winbox_windowcreatecharpasswordinputressource(window, name, text, x, y, length, textptr, user);
  }

  // gadget and window queries
  static int32_t windowgetposxressource(qx_twbwindow* window, const char* name) {
    return qx_winbox_windowgetposxressource(window, name);
  }
  static int32_t windowgetposyressource(qx_twbwindow* window, const char* name) {
    return qx_winbox_windowgetposyressource(window, name);
  }
  static int32_t windowgetsizexressource(qx_twbwindow* window, const char* name) {
    return qx_winbox_windowgetsizexressource(window, name);
  }
  static int32_t windowgetsizeyressource(qx_twbwindow* window, const char* name) {
    return qx_winbox_windowgetsizeyressource(window, name);
  }
  static int32_t windowgetrealposxressource(qx_twbwindow* window, const char* name) {
    return qx_winbox_windowgetrealposxressource(window, name);
  }
  static int32_t windowgetrealposyressource(qx_twbwindow* window, const char* name) {
    return qx_winbox_windowgetrealposyressource(window, name);
  }
  // Identifies the gadget by the name it was created with, so a renamed gadget needs its tests and
  // position queries renamed as well. The compiler will not catch a mismatch between strings.
  static int32_t windowtestressource(qx_twbwindow* window, const char* name) {
    return qx_winbox_windowtestressource(window, name);
  }
  static int32_t windowgetposx(qx_twbwindow* window) { return qx_winbox_windowgetposx(window); }
  static int32_t windowgetposy(qx_twbwindow* window) { return qx_winbox_windowgetposy(window); }
  // Sets both coordinates in one call, while reading them takes windowgetposx and windowgetposy.
  // To move along one axis, read the other and pass it back.
  static void windowsetpos(qx_twbwindow* window, int32_t x, int32_t y) { qx_winbox_windowsetpos(window, x, y); }
  static int32_t windowgetheadsizex(qx_twbwindow* window) { return qx_winbox_windowgetheadsizex(window); }
  static int32_t windowgetheadsizey(qx_twbwindow* window) { return qx_winbox_windowgetheadsizey(window); }
  static int32_t windowgetuserposx(qx_twbwindow* window) { return qx_winbox_windowgetuserposx(window); }
  static int32_t windowgetuserposy(qx_twbwindow* window) { return qx_winbox_windowgetuserposy(window); }

  // value dialogs
  static void modify(const char* title, int32_t* value, int32_t minimum, int32_t maximum, int32_t x, int32_t y) {
    // value is edited through its address while the limits are plain numbers. Nothing is returned,
    // so compare with a saved copy to find out whether it changed.
    qx_winbox_modify(title, value, minimum, maximum, x, y);
  }
  static void floatmodify(const char* title, float* value, float minimum, float maximum, int32_t x, int32_t y) {
    qx_winbox_floatmodify(title, value, minimum, maximum, x, y);
  }
  // No length is passed, so text must have room for the longest string the dialog can write, not
  // just for its present contents.
  static void stringmodify(const char* title, char* text, int32_t x, int32_t y) {
    qx_winbox_stringmodify(title, text, x, y);
  }
  // Has no minimum or maximum, unlike modify, so a caller that accepts only certain numbers must
  // check *id after the call.
  static void idmodify(const char* title, int32_t* id, int32_t x, int32_t y) { qx_winbox_idmodify(title, id, x, y); }
  static void passwordmodify(const char* title, char* text, int32_t x, int32_t y) {
    qx_winbox_passwordmodify(title, text, x, y);
  }

  // text documents
  static qx_ttexteditor* texteditornew() { return qx_winbox_texteditornew(); }
  // Three int32_t values with the handle first. When saving, the document comes first and the
  // handle last.
  static qx_ttexteditor* texteditorloadchunck(int32_t handle, int32_t limit, int32_t position) {
    return qx_winbox_texteditorloadchunck(handle, limit, position);
  }
  static int32_t texteditorsavechunck(qx_ttexteditor* document, int32_t handle) {
    return qx_winbox_texteditorsavechunck(document, handle);
  }
  // Releases a document obtained from texteditornew, texteditorloadchunck or texteditorcopy. These
  // return raw pointers, so nothing frees them automatically, and the caller's pointer keeps its
  // old address after this call.
  static void texteditorfree(qx_ttexteditor* document) { qx_winbox_texteditorfree(document); }
  static qx_ttexteditor* texteditorcopy(qx_ttexteditor* document) { return qx_winbox_texteditorcopy(document); }
  // bitmap is a number here, not a bitmap pointer or object. colour, bitmap and index are all
  // int32_t, and index comes last, also in texteditorgetline.
  static void texteditorinsertline(qx_ttexteditor* document, const char* text, int32_t colour, int32_t bitmap,
                                   int32_t index) {
    qx_winbox_texteditorinsertline(document, text, colour, bitmap, index);
  }
  static int32_t texteditorgetnbbitmap(qx_ttexteditor* document) { return qx_winbox_texteditorgetnbbitmap(document); }
  // text is a char**, so the caller passes the address of a char* and receives a pointer, where
  // getconsolline fills a buffer. Copy the text if it must outlast changes to the document.
  static void texteditorgetline(qx_ttexteditor* document, char** text, int32_t* colour, int32_t* bitmap,
                                int32_t index) {
    qx_winbox_texteditorgetline(document, text, colour, bitmap, index);
  }
  static int32_t texteditorgetnbline(qx_ttexteditor* document) { return qx_winbox_texteditorgetnbline(document); }
  // No document is passed, so the two numbers belong to the module and not to one text.
  // texteditorsetstartupcursor takes them in the same order, by value, so a pair read here can be
  // saved and put back later.
  static void texteditorgetstartupcursor(int32_t* a, int32_t* b) { qx_winbox_texteditorgetstartupcursor(a, b); }
  static void texteditorsetstartupcursor(int32_t a, int32_t b) { qx_winbox_texteditorsetstartupcursor(a, b); }

  // tools
  static void windoweditor() { qx_winbox_windoweditor(); }

 private:
  // Calling getbitmap() through a null pointer would be undefined, so null is answered first. The
  // four methods that take a bitmap object all go through here; a new one should do the same.
  // Nothing is copied or released, and the record remains the one the object refers to.
  static qx_tbitmap* record(qx_bitmap* b) { return b ? b->getbitmap() : nullptr; }
};

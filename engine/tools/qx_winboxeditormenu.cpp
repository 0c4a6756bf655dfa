// The script editor's menus: one table gives every entry its title, item,
// F-key, whether read-only mode refuses it, and its action. The menu bar is
// built from it and every choice and F-key dispatched through it.
#include <cstring>
#include <string>

#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_filereplace.h"
#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_kestools.h"
#include "qx_limnar.h"
#include "qx_mem.h"
#include "qx_morvatinentry.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_winboxeditor.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_winbox);
constexpr char kFilter[] = "kes,keh,etx,txt,*";
constexpr char kBufferFilter[] = "kes,keh,txt,*";

qx_twinboxcursor& C() { return qx_winbox_editorcursor(); }

int32_t count(qx_twinboxeditor* e) { return qx_winbox_texteditorgetnbline(e->document); }

// ---- Dialogs ----

// Runs the window until the named button (true) or Cancel or the close box
// (false).
bool answered(qx_twbwindow* w, const char* ok) {
  for (;;) {
    qx_winbox_windowdisplay(w);
    int32_t x = 0, y = 0;
    if (qx_winbox_windowtest(w, &x, &y) == -1) return false;
    if (qx_winbox_windowtestressource(w, ok)) return true;
    if (qx_winbox_windowtestressource(w, "Cancel")) return false;
  }
}

// The Find dialog (or the Replace dialog with replace set) over copies of
// the settings, written back on the button: false when abandoned.
bool finddialog(qx_twinboxeditor* e, bool replace) {
  char find[512], with[512];
  qx_str_copy(find, e->find);
  qx_str_copy(with, e->replace);
  int32_t wordonly = e->wordonly, matchcase = e->matchcase;
  qx_twbwindow* w = qx_winbox_toolwindow(replace ? "Replace" : "Find", 264, replace ? 71 : 53, -1, -1);
  if (!w) return false;
  qx_winbox_windowcreatetextressource(w, "Find by", "Find by", 2, 2, 0);
  int32_t at = 9;
  if (replace) {
    // At (2, 9), as the Find dialog's input: a unit higher, the field's
    // edge would run through the shadow of the "y" of "Find by".
    qx_winbox_windowcreatecharinputressource(w, "Findtext", "", 2, 9, 64, find, 0);
    qx_winbox_windowcreatetextressource(w, "Replace by", "Replace by", 2, 20, 0);
    qx_winbox_windowcreatecharinputressource(w, "Replacestring", "", 2, 27, 64, with, 0);
    at = 27;
  } else {
    qx_winbox_windowcreatecharinputressource(w, "Findstring", "", 2, 9, 64, find, 0);
  }
  qx_winbox_windowcreatecheckboxressource(w, "Word only", "Word only", 2, at + 12, 0, 1, &wordonly, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Match case", "Match case", 2, at + 22, 0, 1, &matchcase, 0);
  const char* ok = replace ? "Replace" : "Find";
  qx_winbox_windowcreatebuttonressource(w, ok, ok, nullptr, 2, at + 32, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 234, at + 32, 0, 0, 0);
  bool go = answered(w, ok);
  qx_winbox_windowkill(w);
  if (!go) return false;
  qx_str_copy(e->find, find);
  qx_str_copy(e->replace, with);
  e->wordonly = wordonly;
  e->matchcase = matchcase;
  return true;
}

// A choice in the select dialog over the rows added before; -1 when none.
int32_t choose(const char* title) {
  int32_t value = -1;
  char text[512] = {};
  if (qx_winbox_select(title, &value, text, -1, -1, 0) < 0) value = -1;
  qx_winbox_freeselect();
  return value;
}

int32_t choosebitmap(qx_twinboxeditor* e) {
  int32_t n = qx_winbox_texteditorgetnbbitmap(e->document);
  for (int32_t i = 0; i < n; ++i) {
    qx_tbitmap* b = qx_winbox_texteditorgetptrbitmap(e->document, i);
    qx_winbox_addselect(i, b ? qx_bitmap_getname(b) : "", 0);
  }
  int32_t chosen = choose("Select bitmap");
  return chosen >= 0 && chosen < n ? chosen : -1;
}

// The file selector's answer; false when cancelled.
bool askfile(const char* title, const char* filter, char* path) {
  path[0] = 0;
  qx_winbox_fileselect(title, filter, path, -1, -1);
  return path[0] != 0;
}

bool isetx(const char* name) {
  char extension[512];
  qx_str_getfileextension(extension, name);
  return qx_str_cmpcase(extension, "etx") == 0;
}

// ---- File ----

void clear(qx_twinboxeditor* e) {
  qx_winbox_texteditordeleteallline(e->document);
  while (qx_winbox_texteditorgetnbbitmap(e->document) > 0) qx_winbox_texteditordeletebitmap(e->document, 0);
  qx_winbox_texteditorinsertline(e->document, "", -1, -1, 0);
  e->block = 0;
}

void newtext(qx_twinboxeditor* e) {
  if (qx_winbox_request("Warning, all current text will be erased, do you want to continue?", -1, -1) != 0) return;
  e->filename[0] = 0;
  clear(e);
  e->savedtext = qx_winbox_editortextprint(e);
}

void setname(qx_twinboxeditor* e) { qx_winbox_stringmodify("Text name", e->document->name, -1, -1); }

bool changed(qx_twinboxeditor* e) { return qx_winbox_editortextprint(e) != e->savedtext; }

// The question, headed by what it would lose when the text has changes no
// file holds.
std::string asking(qx_twinboxeditor* e, const char* question) {
  if (!changed(e)) return question;
  return std::string("The text was changed since it was opened or last saved to a file (File > Save F9).\n") + question;
}

// A file that is not read leaves the open document and its file name as
// they are, as does what memory could not take or cannot hold unpacked.
void load(qx_twinboxeditor* e) {
  // Typing no file holds is replaced only when asked.
  if (changed(e) && qx_winbox_request(asking(e, "Do you want to load another document?").c_str(), -1, -1) != 0) return;
  char path[512];
  if (!askfile("Load document", kFilter, path)) return;
  qx_ttexteditor* loaded = qx_winbox_texteditorreadsaid(path, isetx(path));
  if (!loaded) return;
  if (!qx_winbox_texteditorunpack(loaded)) {
    qx_winbox_texteditorfree(loaded);
    return;
  }
  qx_str_copy(e->filename, path);
  qx_winbox_texteditorfree(e->document);
  e->document = loaded;
  qx_winbox_texteditordecrypt(e->document, e->password);
  e->block = 0;
  e->savedtext = qx_winbox_editortextprint(e);
}

// Only the file holds the encrypted text: the document is decrypted again
// once written. A save that failed leaves the text unsaved, so that the
// quit still says so.
void save(qx_twinboxeditor* e, const char* path) {
  qx_winbox_texteditorencrypt(e->document, e->password);
  int32_t result = 0;
  if (isetx(path)) {
    qx_winbox_texteditorcrunch(e->document, 5);
    result = qx_winbox_texteditorsave(e->document, path);
    qx_winbox_texteditorcrunch(e->document, 0);
  } else {
    result = qx_winbox_texteditorsavetxt(e->document, path);
  }
  qx_winbox_texteditordecrypt(e->document, e->password);
  if (result == 0) e->savedtext = qx_winbox_editortextprint(e);
}

void savefile(qx_twinboxeditor* e) {
  if (e->filename[0] && qx_file_getsize(e->filename) > 0) {
    save(e, e->filename);
    return;
  }
  char path[512];
  if (askfile("Save document", kFilter, path)) save(e, path);
}

void saveas(qx_twinboxeditor* e) {
  char path[512];
  if (!askfile("Save document", kFilter, path)) return;
  qx_str_copy(e->filename, path);
  save(e, path);
}

// A file that is not read leaves the clipboard as it is.
void loadbuffer(qx_twinboxeditor*) {
  char path[512];
  if (!askfile("Load document buffer", kBufferFilter, path)) return;
  // The plain-text reader splits and cuts the lines as the clipboard holds
  // them.
  qx_ttexteditor* text = qx_winbox_texteditorreadsaid(path, 0);
  if (!text) return;
  qx_twinboxclipboard& b = qx_winbox_clipboard();
  qx_mem_dealloc(b.lines, kSource, __LINE__);
  b = {};
  int32_t n = qx_winbox_texteditorgetnbline(text);
  if (n > 0) b.lines = static_cast<char*>(qx_mem_tryalloc(static_cast<uint32_t>(n) * QX_TEXTEDITOR_LINESIZE,
                                                           kSource, __LINE__));
  if (b.lines) {
    std::memcpy(b.lines, text->lines, static_cast<size_t>(n) * QX_TEXTEDITOR_LINESIZE);
    b.count = n;
  }
  qx_winbox_texteditorfree(text);
}

void savebuffer(qx_twinboxeditor*) {
  char path[512];
  if (!askfile("Save document buffer", kBufferFilter, path)) return;
  const qx_twinboxclipboard& b = qx_winbox_clipboard();
  qx_filereplace_write("qx_winbox_texteditor", path, [&b](int32_t h) {
    bool ok = true;
    for (int32_t i = 0; i < b.count && ok; ++i) {
      const char* line = b.lines + static_cast<size_t>(i) * QX_TEXTEDITOR_LINESIZE;
      int32_t n = qx_str_getsize(line);
      ok = qx_file_write(h, line, n) == n && qx_file_write(h, "\n", 1) == 1;
    }
    return ok;
  });
}

void options(qx_twinboxeditor*) { qx_morvatinentry_option(); }

// ---- Edit ----

void block(qx_twinboxeditor* e) {
  if (e->block) {
    e->block = 0;
    return;
  }
  e->block = 1;
  e->anchorcolumn = C().column;
  e->anchorline = C().line;
}

void cut(qx_twinboxeditor* e) {
  if (!e->block) return;
  int32_t line = e->anchorline, column = e->anchorcolumn;
  qx_winbox_editorcopy(e);
  e->block = 1;
  e->anchorline = line;
  e->anchorcolumn = column;
  qx_winbox_editordeleteblock(e);
}

void deleteline(qx_twinboxeditor* e) {
  if (count(e) > 1) qx_winbox_texteditordeleteline(e->document, C().line);
  else qx_winbox_texteditorsetline(e->document, "", -1, -1, 0);
  e->block = 0;
}

void selectall(qx_twinboxeditor* e) {
  C().column = C().line = 0;
  e->block = 0;
  int32_t last = count(e) - 1;
  qx_winbox_editorpush(e, QX_EDITOR_F1);
  qx_winbox_editorpushmove(e, qx_winbox_editorlength(e, last), last);
}

// ---- Find ----

int32_t fold(int32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool wordchar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The first occurrence of the pattern in the line from the column on, -1
// when none.
int32_t occurrence(const char* line, int32_t from, const char* pattern, int32_t length, bool matchcase) {
  int32_t size = static_cast<int32_t>(strnlen(line, QX_EDITOR_MAXCOLUMN));
  if (matchcase) {
    if (from > size) return -1;
    const char* hit = static_cast<const char*>(memmem(line + from, static_cast<size_t>(size - from), pattern,
                                                      static_cast<size_t>(length)));
    return hit ? static_cast<int32_t>(hit - line) : -1;
  }
  // Candidates are found by the first character in either case (memchr
  // runs over a line far faster than a byte loop); the rest is compared
  // folded.
  int32_t lower = fold(static_cast<uint8_t>(pattern[0]));
  int32_t upper = lower >= 'a' && lower <= 'z' ? lower - 32 : lower;
  const char* end = line + size;
  for (const char* p = line + from; p + length <= end;) {
    auto* a = static_cast<const char*>(std::memchr(p, lower, static_cast<size_t>(end - p)));
    auto* b = upper != lower ? static_cast<const char*>(std::memchr(p, upper, static_cast<size_t>((a ? a : end) - p)))
                             : nullptr;
    const char* at = b ? b : a;
    if (!at || at + length > end) return -1;
    int32_t k = 1;
    while (k < length && fold(static_cast<uint8_t>(at[k])) == fold(static_cast<uint8_t>(pattern[k]))) ++k;
    if (k == length) return static_cast<int32_t>(at - line);
    p = at + 1;
  }
  return -1;
}

void find(qx_twinboxeditor* e) {
  if (finddialog(e, false)) qx_winbox_editorsearch(e, false);
}

void findnext(qx_twinboxeditor* e) {
  if (!e->find[0] && !finddialog(e, false)) return;
  qx_winbox_editorsearch(e, false);
}

void replacenext(qx_twinboxeditor* e) { qx_winbox_editorsearch(e, true); }

void replace(qx_twinboxeditor* e) {
  if (finddialog(e, true)) replacenext(e);
}

void gotobegin(qx_twinboxeditor*) { C().column = C().line = 0; }

void gotoend(qx_twinboxeditor* e) {
  C().column = 0;
  C().line = count(e) - 1;
}

void gotoline(qx_twinboxeditor* e) {
  int32_t value = C().line + 1;
  qx_winbox_modify("Goto line", &value, 1, count(e) + 1, -1, -1);
  if (value - 1 == C().line) return;
  C().line = value - 1;
  C().column = 0;
}

// ---- Format ----

void indent(qx_twinboxeditor* e) {
  if (e->block) qx_winbox_editorindent(e, true);
}
void unindent(qx_twinboxeditor* e) {
  if (e->block) qx_winbox_editorindent(e, false);
}

void changecase(qx_twinboxeditor* e, bool upper) {
  int32_t sl, sc, el, ec;
  if (!qx_winbox_editorblock(e, &sl, &sc, &el, &ec)) return;
  for (int32_t i = sl; i <= el; ++i) {
    char* t = qx_winbox_editorline(e, i);
    int32_t from = i == sl ? sc : 0, to = i == el ? ec : qx_winbox_editorlength(e, i);
    for (int32_t k = from; k < to; ++k) {
      if (upper && t[k] >= 'a' && t[k] <= 'z') t[k] = static_cast<char>(t[k] - 32);
      if (!upper && t[k] >= 'A' && t[k] <= 'Z') t[k] = static_cast<char>(t[k] + 32);
    }
  }
}
void uppercase(qx_twinboxeditor* e) { changecase(e, true); }
void lowercase(qx_twinboxeditor* e) { changecase(e, false); }

// Line info of the line range: the colour (what) or the bitmap.
void setinfo(qx_twinboxeditor* e, bool colour, int32_t value) {
  int32_t first, last;
  qx_winbox_editorlinerange(e, &first, &last);
  for (int32_t i = first; i <= last && i < count(e); ++i) {
    if (colour) e->document->info[i].info = value;
    else e->document->info[i].bitmap = value;
  }
}

void color(qx_twinboxeditor* e) {
  int32_t alpha = 255, red = 255, green = 255, blue = 255;
  qx_winbox_selectcolor(&alpha, &red, &green, &blue);
  setinfo(e, true, (red & 0xF8) * 256 + (green & 0xFC) * 8 + blue / 8);
}
void resetcolor(qx_twinboxeditor* e) { setinfo(e, true, -1); }
void setbitmap(qx_twinboxeditor* e) {
  int32_t chosen = choosebitmap(e);
  if (chosen >= 0) setinfo(e, false, chosen);
}
void resetbitmap(qx_twinboxeditor* e) { setinfo(e, false, -1); }

void setpassword(qx_twinboxeditor* e) { qx_winbox_stringmodify("Password", e->password, -1, -1); }

void cipher(qx_twinboxeditor* e, bool encrypt) {
  char password[512];
  qx_str_copy(password, e->password);
  qx_winbox_stringmodify("Password", password, -1, -1);
  if (encrypt) qx_winbox_texteditorencrypt(e->document, password);
  else qx_winbox_texteditordecrypt(e->document, password);
}
void encrypt(qx_twinboxeditor* e) { cipher(e, true); }
void decrypt(qx_twinboxeditor* e) { cipher(e, false); }

// ---- Bitmap ----

void insertbitmap(qx_twinboxeditor* e) {
  if (qx_tbitmap* b = qx_limnar_load())
    if (qx_winbox_texteditorinsertbitmap(e->document, b) < 0) qx_bitmap_free(b);
}

void deletebitmap(qx_twinboxeditor* e) {
  int32_t chosen = choosebitmap(e);
  if (chosen >= 0) qx_winbox_texteditordeletebitmap(e->document, chosen);
}

void editbitmap(qx_twinboxeditor* e) {
  int32_t chosen = choosebitmap(e);
  if (chosen < 0) return;
  qx_tbitmap* copy = qx_bitmap_copy(qx_winbox_texteditorgetptrbitmap(e->document, chosen));
  if (!copy) return;
  if (qx_tbitmap* b = qx_limnar_main(copy))
    if (qx_winbox_texteditorinsertbitmap(e->document, b) < 0) qx_bitmap_free(b);
}

// ---- Kes ----

void gotofunction(qx_twinboxeditor* e) {
  for (int32_t i = 0; i < count(e); ++i) {
    char word[512], name[512];
    const char* line = qx_winbox_editorline(e, i);
    if (qx_kes_getfield(word, line, 0) >= 0 && qx_str_cmpcase(word, "function") == 0 &&
        qx_kes_getfield(name, line, 1) >= 0)
      qx_winbox_addselect(i, name, 0);
  }
  int32_t chosen = choose("Select function");
  if (chosen < 0 || chosen >= count(e)) return;
  C().line = chosen;
  C().column = 0;
}

void gettree(qx_twinboxeditor* e) {
  qx_ttreeselect* tree = qx_winbox_texteditorcreatetreeselect(e->document);
  if (!tree) return;
  // The tree shows itself in a script editor of its own, which moves the
  // shared cursor and view.
  qx_twinboxcursor kept = C();
  char name[512] = {};
  int32_t chosen = qx_winbox_treeselect(tree, "Get tree", nullptr, name, -1, -1);
  qx_winbox_closetreeselect(tree);
  C() = kept;
  if (chosen >= 0) qx_winbox_editorpushtext(e, name);
}

// The document compiled into a memory file: its name in output, the error
// count of the tools the result.
struct build {
  char source[512];
  char output[512];
};

void compileto(qx_twinboxeditor* e, build& b) {
  qx_kestools_setflag(0);
  qx_sys_getfiletmp(b.source);
  qx_sys_getfiletmp(b.output);
  char* text = nullptr;
  int32_t size = 0;
  qx_winbox_texteditorconverttobuffer(e->document, &text, &size);
  qx_filememory_directinstall(b.source, text, size);
  qx_mem_dealloc(text, kSource, __LINE__);
  qx_filememory_directcreate(b.output);
  qx_kestools_includekes(b.source);
  qx_kestools_compilekes(b.output);
  qx_filememory_uninstall(b.source);
}

void compile(qx_twinboxeditor* e) {
  build b;
  compileto(e, b);
  // The class is only checked here: nothing reads the output afterwards, so
  // it goes whatever the outcome (kept, each compile would hold on to its
  // memory file until the program ends).
  qx_filememory_uninstall(b.output);
  qx_winbox_printconsol(qx_kestools_getnberrorfound() != 0 ? "Errors found." : "Operations done.");
  qx_winbox_consol(-1, -1);
}

void link(qx_twinboxeditor* e) {
  build b;
  compileto(e, b);
  if (qx_kestools_getnberrorfound() != 0) {
    qx_winbox_printconsol("Errors found.");
    qx_winbox_consol(-1, -1);
  } else {
    char path[512];
    if (askfile("Save Kes executable", "kez", path)) {
      int32_t pack = qx_sys_getpack();
      qx_sys_setpack(5);
      qx_kestools_packkez(path, b.output);
      qx_sys_setpack(pack);
    }
  }
  qx_filememory_uninstall(b.output);
}

void run(qx_twinboxeditor* e) {
  build b;
  compileto(e, b);
  qx_tkesclass* c = qx_kestools_getnberrorfound() == 0 ? qx_kes_load(b.output) : nullptr;
  qx_filememory_uninstall(b.output);
  if (qx_kestools_getnberrorfound() != 0) {
    qx_winbox_printconsol("Errors found.");
  } else if (c) {
    qx_kestools_ginstall(c);
    qx_winbox_printconsol("Executing...");
    qx_kes_execute(c, qx_kes_getlabeladress(c, "main"), 0, 0.0f, 0);
    qx_kes_freelink(c);
    c = nullptr;
    qx_winbox_printconsol("Operations done.");
  }
  if (c) qx_kes_freelink(c);
  qx_winbox_consol(-1, -1);
}

// ---- Plugin ----

void pluginload(qx_twinboxeditor*) { qx_morvatinentry_pluginload(); }
void pluginclose(qx_twinboxeditor*) { qx_morvatinentry_pluginclose(); }
void pluginlaunch(qx_twinboxeditor*) { qx_morvatinentry_pluginlaunch("", nullptr, nullptr, nullptr); }
void browsehelp(qx_twinboxeditor*) {
  qx_twinboxcursor kept = C();
  qx_morvatinentry_browsehelp();
  C() = kept;
}

void quit(qx_twinboxeditor* e) { qx_winbox_editorquit(e); }

// The menu: every entry in its order, separators included (no action).
struct entry {
  const char* title;
  const char* item;
  int32_t key;  // the F-key's code, 0 for none
  bool edit;    // refused in read-only mode
  void (*action)(qx_twinboxeditor*);
};
#define QX_SEP(title) {title, QX_WINBOX_MENUSEPARATOR, 0, false, nullptr}
constexpr entry kMenu[] = {
    {"File", "New", 0, true, newtext},
    {"File", "Set name", 0, true, setname},
    QX_SEP("File"),
    {"File", "Load F8", 135, true, load},
    {"File", "Save F9", 136, true, savefile},
    {"File", "Save as", 0, true, saveas},
    QX_SEP("File"),
    {"File", "Load buffer", 0, true, loadbuffer},
    {"File", "Save buffer", 0, true, savebuffer},
    QX_SEP("File"),
    {"File", "Options", 0, false, options},
    {"File", "Exit", 0, false, quit},
    {"Edit", "Block F1", 128, false, block},
    {"Edit", "Cut F2", 129, true, cut},
    {"Edit", "Copy F3", 130, false, qx_winbox_editorcopy},
    {"Edit", "Paste F4", 131, true, qx_winbox_editorpaste},
    QX_SEP("Edit"),
    {"Edit", "Delete line F12", 139, true, deleteline},
    {"Edit", "Select all", 0, false, selectall},
    {"Find", "Find", 0, false, find},
    {"Find", "Find next F6", 133, false, findnext},
    {"Find", "Replace", 0, true, replace},
    {"Find", "Replace nxt F7", 134, true, replacenext},
    QX_SEP("Find"),
    {"Find", "Goto begin", 0, false, gotobegin},
    {"Find", "Goto end", 0, false, gotoend},
    {"Find", "Goto line", 0, false, gotoline},
    {"Format", "Indent", 0, true, indent},
    {"Format", "Unindent", 0, true, unindent},
    {"Format", "Uppercase", 0, true, uppercase},
    {"Format", "Lowercase", 0, true, lowercase},
    QX_SEP("Format"),
    {"Format", "Color", 0, true, color},
    {"Format", "Reset color", 0, true, resetcolor},
    {"Format", "Set bitmap", 0, true, setbitmap},
    {"Format", "Reset bitmap", 0, true, resetbitmap},
    QX_SEP("Format"),
    {"Format", "Set password", 0, false, setpassword},
    {"Format", "Encrypt", 0, false, encrypt},
    {"Format", "Decrypt", 0, false, decrypt},
    {"Bitmap", "Insert", 0, true, insertbitmap},
    {"Bitmap", "Delete", 0, true, deletebitmap},
    {"Bitmap", "Edit", 0, true, editbitmap},
    {"Kes", "Goto function", 0, true, gotofunction},
    {"Kes", "Get tree", 0, true, gettree},
    QX_SEP("Kes"),
    {"Kes", "Compile F10", 137, true, compile},
    {"Kes", "Link", 0, true, link},
    {"Kes", "Run F5", 132, true, run},
    {"Plugin", "Load", 0, false, pluginload},
    {"Plugin", "Close", 0, false, pluginclose},
    {"Plugin", "Launch", 0, false, pluginlaunch},
    QX_SEP("Plugin"),
    {"Plugin", "Browse help", 0, true, browsehelp},
};
#undef QX_SEP

// Every entry's menu code, as the menu built from the table numbers it.
struct codes {
  int32_t of[sizeof kMenu / sizeof kMenu[0]];
  codes() {
    int32_t title = -1, item = 0;
    for (size_t i = 0; i < sizeof kMenu / sizeof kMenu[0]; ++i) {
      if (i == 0 || std::strcmp(kMenu[i].title, kMenu[i - 1].title) != 0) ++title, item = 0;
      of[i] = title * 256 + ++item;
    }
  }
};
const codes kCodes;

}  // namespace

qx_twinboxmenu* qx_winbox_editormenu() {
  qx_twinboxmenu* menu = qx_winbox_createmenu();
  for (const entry& m : kMenu) qx_winbox_addmenu(menu, m.title, m.item);
  return menu;
}

int32_t qx_winbox_editormenucode(const char* title, const char* item) {
  for (size_t i = 0; i < sizeof kMenu / sizeof kMenu[0]; ++i)
    if (kMenu[i].action && std::strcmp(kMenu[i].title, title) == 0 && std::strcmp(kMenu[i].item, item) == 0)
      return kCodes.of[i];
  return -1;
}

bool qx_winbox_editormenuact(qx_twinboxeditor* e, int32_t code, int32_t menucode) {
  for (size_t i = 0; i < sizeof kMenu / sizeof kMenu[0]; ++i) {
    const entry& m = kMenu[i];
    if (!m.action || !((menucode > 0 && kCodes.of[i] == menucode) || (m.key && m.key == code))) continue;
    // A save or load of the entry that failed is shown with its file and
    // why.
    const int32_t mark = qx_file_getnotwritten()->count, readmark = qx_file_getnotread()->count;
    if (!(m.edit && (e->flags & QX_EDITOR_READONLY))) m.action(e);
    qx_winbox_notwritten(mark);
    qx_winbox_notread(readmark);
    return true;
  }
  return false;
}

bool qx_winbox_editorsearch(qx_twinboxeditor* e, bool replace) {
  int32_t length = qx_str_getsize(e->find);
  bool overwrite = replace && e->overwrite;
  if (replace) e->overwrite = 0;
  if (length == 0) {
    e->overwrite = overwrite ? 1 : e->overwrite;
    return false;
  }
  const int32_t lines = count(e);
  for (int32_t line = C().line; line < lines; ++line) {
    const char* text = qx_winbox_editorline(e, line);
    // Lines stand a cell apart, too far for the processor to fetch the next
    // ones by itself: asked for a few lines ahead.
    if (line + QX_EDITOR_FETCHAHEAD < lines) __builtin_prefetch(qx_winbox_editorline(e, line + QX_EDITOR_FETCHAHEAD));
    int32_t at = occurrence(text, line == C().line ? C().column : 0, e->find, length, e->matchcase != 0);
    if (at < 0) continue;
    // Only the first occurrence of a line is tried: one inside a word sends
    // the search to the next line.
    if (e->wordonly && ((at > 0 && wordchar(text[at - 1])) || wordchar(text[at + length]))) continue;
    C().line = line;
    C().column = at;
    e->block = 0;
    qx_winbox_editorpushmove(e, at, line);
    qx_winbox_editorpush(e, QX_EDITOR_F1);
    for (int32_t k = 0; k < length; ++k) qx_winbox_editorpush(e, QX_EDITOR_RIGHT);
    if (replace) {
      qx_winbox_editorpushtext(e, e->replace);
      if (overwrite) qx_winbox_editorpush(e, QX_EDITOR_INSERT);
    }
    return true;
  }
  if (overwrite) e->overwrite = 1;
  return false;
}

void qx_winbox_editorquit(qx_twinboxeditor* e) {
  if (e->flags & QX_EDITOR_READONLY) {
    e->leaving = 1;
    return;
  }
  if (qx_winbox_request(asking(e, "Do you want to quit Basic editor?").c_str(), -1, -1) == 0) e->leaving = 1;
}

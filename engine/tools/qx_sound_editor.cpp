// qx_sound_editor: the modal "Sound editor" window on one sound. It shows
// the sound's properties and waveform, plays it once or in a loop with a
// live oscilloscope, applies the sound module's editing operations through
// small dialogs, loads and saves sounds in every registered format (asking
// the pack level for the engine's own), and plays a list of sound files
// edited in the script editor.
//
// The editor owns the sound from the call on: commands may free it and put
// another in its place, and the one in place when the window closes is
// freed. Only the current file name outlives a run.
//
// Part of qx_sound (declared in qx_sound.h); it sits on the tools floor
// because the window is made of the toolkit's gadgets.
// Calls: qx_sound (edits, files, the device's open and close, the mixer),
// qx_driver (direct play, the frame timer), qx_winbox (window, menu,
// gadgets, dialogs, file selector, script editor), qx_bitmap and qx_screen
// (drawing), qx_keyboard, qx_plugin (format handlers), qx_file, qx_sys (the
// pack level), qx_morvatin (options and plug-in menus).
#include <cstdio>
#include <initializer_list>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_kesread.h"
#include "qx_keyboard.h"
#include "qx_morvatinentry.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"

namespace {

// The file the editor loaded or saved last; kept between runs.
char currentfile[512] = {};

constexpr int32_t kescape = 27;

// Menu titles and items in their order; the code of an item is title
// index x 256 + item number.
#define QX_SOUNDEDITOR_MENU(X)                                                                                   \
  X(0, 1, "File", "New", fnew) X(0, 2, "File", "Load", fload) X(0, 3, "File", "Save", fsave)                      \
  X(0, 4, "File", "Save as", fsaveas) X(0, 5, "File", "Set name", fsetname) X(0, 6, "File", "Option", foption)     \
  X(0, 7, "File", QX_WINBOX_MENUSEPARATOR, none) X(0, 8, "File", "Quit", fquit) X(1, 1, "Edit", "Clear", eclear)   \
  X(1, 2, "Edit", "Play", eplay) X(1, 3, "Edit", "Loop", eloop) X(1, 4, "Edit", "Output", eoutput)                \
  X(1, 5, "Edit", "Frequency", efrequency) X(1, 6, "Edit", "Convert", econvert) X(1, 7, "Edit", "Volume", evolume) \
  X(1, 8, "Edit", "Normalize", enormalize) X(1, 9, "Edit", "Insert samp", einsert)                               \
  X(1, 10, "Edit", "Delete samp", edelete) X(1, 11, "Edit", "Gen sinus", esinus)                                  \
  X(1, 12, "Edit", "Gen square", esquare) X(1, 13, "Edit", "Append sound", eappend)                               \
  X(1, 14, "Edit", "Mix sound", emix) X(1, 15, "Edit", "Smooth", esmooth) X(1, 16, "Edit", "Smooth more", esmoothmore) \
  X(1, 17, "Edit", "Remove silence", esilence) X(2, 1, "Playlst", "Edit", pedit) X(2, 2, "Playlst", "Run", prun)  \
  X(3, 1, "Plugin", "Load", uload) X(3, 2, "Plugin", "Close", uclose) X(3, 3, "Plugin", "Launch", ulaunch)

struct menuentry {
  int32_t code;
  const char* title;
  const char* item;
  const char* action;
};
constexpr menuentry kmenu[] = {
#define QX_SOUNDEDITOR_ENTRY(t, i, title, item, name) {t * 256 + i, title, item, #name},
    QX_SOUNDEDITOR_MENU(QX_SOUNDEDITOR_ENTRY)
#undef QX_SOUNDEDITOR_ENTRY
};

// The buttons and the menu action each stands for.
struct buttonentry {
  const char* name;
  int32_t x;
  const char* action;
};
constexpr buttonentry kbuttons[] = {{"New", 2, "fnew"},    {"Clear", 21, "eclear"}, {"Load", 48, "fload"},
                                    {"Save", 71, "fsave"}, {"Play", 94, "eplay"},   {"Loop", 117, "eloop"}};

struct editor {
  qx_tsound* sound = nullptr;
  qx_twbwindow* window = nullptr;
  qx_twinboxmenu* menu = nullptr;
  qx_ttexteditor* playlist = nullptr;
  int32_t volume = 255, pitch = 256, pan = 0;
  char info[512] = {};
};

qx_tsound* defaultsound() { return qx_sound_create("Sound", 11050, 0, 500); }

int32_t gx(editor& e, const char* g) { return qx_winbox_windowgetposxressource(e.window, g) + 2; }
int32_t gy(editor& e, const char* g) { return qx_winbox_windowgetposyressource(e.window, g) + 2; }

void setinfo(editor& e) {
  qx_tsound* s = e.sound;
  std::snprintf(e.info, sizeof e.info, "%.400s: %d Hz %s%d samples %d bytes ", s->name, qx_sound_getfreq(s),
                qx_sound_getstereo(s) ? "stereo " : "mono ", qx_sound_getnbsample(s), qx_sound_getsize(s));
}

// The axes of the traces, in pixels below the graph area's top.
int32_t traces(const qx_tsound* s, int32_t* axes, int32_t* shifts) {
  if (qx_sound_getstereo(s)) {
    axes[0] = 34, axes[1] = 98, shifts[0] = shifts[1] = 10;
    return 2;
  }
  axes[0] = 66, shifts[0] = 9;
  return 1;
}

void waveform(editor& e) {
  qx_tbitmap* c = e.window->content;
  int32_t x0 = gx(e, "Graph"), y0 = gy(e, "Graph");
  int32_t axes[2], shifts[2];
  const int32_t n = qx_sound_getnbsample(e.sound);
  for (int32_t t = 0, count = traces(e.sound, axes, shifts); t < count; ++t) {
    int32_t minimum = 0, maximum = 0, last = -1;
    for (int32_t i = 0; i < n; ++i) {
      int32_t left = 0, right = 0;
      qx_sound_getsample(e.sound, i, &left, &right);
      int32_t v = (t == 0 ? left : right) >> shifts[t];
      if (v < minimum) minimum = v;
      if (v > maximum) maximum = v;
      int32_t column = static_cast<int32_t>(static_cast<double>(i) * 511.0 / n);
      if (column == last) continue;
      qx_bitmap_drawbox(c, x0 + column, y0 + axes[t] + minimum, 1, maximum - minimum, 255, 0, 128, 0, 0, 255, 255,
                        255, 255);
      last = column;
      minimum = maximum = 0;
    }
    qx_bitmap_drawbox(c, x0, y0 + axes[t], 512, 1, 255, 0, 0, 0, 0, 255, 255, 255, 255);
  }
}

// Steps 1 to 4 of a pass: info line, cleared areas, waveform, the window.
void draw(editor& e) {
  setinfo(e);
  qx_tbitmap* c = e.window->content;
  qx_bitmap_drawbox(c, gx(e, "Graph"), gy(e, "Graph"), 512, 128, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  qx_bitmap_drawbox(c, gx(e, "Left"), gy(e, "Left"), 256, 128, 255, 0, 0, 64, 0, 255, 255, 255, 255);
  qx_bitmap_drawbox(c, gx(e, "Right"), gy(e, "Right"), 256, 128, 255, 0, 0, 64, 0, 255, 255, 255, 255);
  waveform(e);
  qx_winbox_windowdisplay(e.window);
  for (const char* scope : {"Left", "Right"})
    qx_winbox_windowdrawbox(e.window, qx_winbox_windowgetposxressource(e.window, scope) + 2,
                            qx_winbox_windowgetposyressource(e.window, scope) + 66, 256, 1, 255, 255, 255, 255, 0, 255,
                            255, 255, 255);
}

// One channel's trace in its scope box, starting at a rising zero crossing.
void scope(editor& e, const char* box, int32_t channel, int32_t s, float step) {
  const int32_t n = qx_sound_getnbsample(e.sound);
  auto value = [&](float x) {
    int32_t i = static_cast<int32_t>(x), left = 0, right = 0;
    if (i >= n) i = n - 1;
    if (i < 0) return 0;
    qx_sound_getsample(e.sound, i, &left, &right);
    return (channel ? right : left) >> 9;
  };
  float x = static_cast<float>(s);
  while (x < n && value(x) > 0) x += step;
  while (x < n && value(x) < 0) x += step;
  int32_t previous = value(x);
  const float bx = static_cast<float>(qx_winbox_windowgetrealposxressource(e.window, box));
  const float by = static_cast<float>(qx_winbox_windowgetrealposyressource(e.window, box));
  for (int32_t i = 0; i < 255; ++i) {
    int32_t v = value(x);
    qx_screen_drawline(bx + 4 + i, by + 68 + previous, bx + 5 + i, by + 68 + v, 255, 255, 255, 255, 0, 255, 255, 255,
                       255);
    previous = v;
    x += step;
  }
}

// Plays the sound on the device with progress and oscilloscope until it
// ends or Escape is pressed; false when Escape ended it.
bool playview(editor& e, int32_t flags) {
  const int32_t channel = qx_driver_soundplay(e.sound, e.volume, e.pitch, e.pan, flags);
  const int32_t size = qx_sound_getsize(e.sound);
  int32_t axes[2], shifts[2];
  const int32_t count = traces(e.sound, axes, shifts);
  int32_t previousn = 0;
  bool escaped = false;
  while (qx_driver_soundgetstate(channel) == 0) {
    qx_winbox_windowdisplay(e.window);
    const int32_t position = qx_driver_soundgetpos(channel);
    const int32_t length = size > 0 ? static_cast<int32_t>(static_cast<int64_t>(position) * 256 / size) : 0;
    for (int32_t t = 0; t < count; ++t)
      qx_winbox_windowdrawbox(e.window, gx(e, "Graph"), gy(e, "Graph") + axes[t], length, 1, 255, 255, 0, 0, 0, 255,
                              255, 255, 255);
    const int32_t n = position >> (qx_sound_getstereo(e.sound) ? 2 : 1);
    const int32_t s = n < previousn ? 0 : previousn;
    float step = static_cast<float>(n - s) / 256.0f;
    if (step == 0.0f) step = 1.0f;
    scope(e, "Left", 0, s, step);
    scope(e, "Right", 1, s, step);
    previousn = n;
    qx_sound_mixer();
    qx_screen_flush();
    if (qx_keyboard_inkey() == kescape) {
      escaped = true;
      break;
    }
  }
  qx_driver_soundstop(channel);
  return !escaped;
}

void play(editor& e, int32_t flags) {
  qx_sound_init();
  qx_driver_settimer();
  playview(e, flags);
  qx_driver_resettimer();
  qx_sound_reset();
}

void replace(editor& e, qx_tsound* s) {
  qx_sound_free(e.sound);
  e.sound = s;
  qx_sound_crunch(e.sound, 0);
}

void playlist(editor& e) {
  if (!e.playlist) return;
  if (qx_winbox_request("Warning, this will delete the current sound, do you want to run playlist?", -1, -1) != 0)
    return;
  qx_sound_init();
  for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(e.playlist); ++i) {
    char* line = nullptr;
    int32_t colour = 0, bitmap = 0;
    qx_winbox_texteditorgetline(e.playlist, &line, &colour, &bitmap, i);
    qx_sound_free(e.sound);
    // A listed file that is not read is said, with why, and ends the run.
    e.sound = line && line[0] ? QX_KES_READSAID(qx_sound_loadall, line) : nullptr;
    if (!e.sound) {
      e.sound = defaultsound();
      break;
    }
    qx_sound_crunch(e.sound, 0);
    draw(e);
    if (!playview(e, 2)) break;
  }
  qx_sound_reset();
}

// A number dialog keeps what it shows when cancelled: the command runs on.
int32_t ask(const char* title, int32_t value, int32_t minimum, int32_t maximum) {
  qx_winbox_modify(title, &value, minimum, maximum, -1, -1);
  return value;
}

// The sound of the chosen file; null when none was chosen or it is not
// read (said with the file and why).
qx_tsound* asksound() {
  char path[512] = {};
  qx_winbox_fileselect("Select sound to append", "snd,wav", path, -1, -1);
  return path[0] ? QX_KES_READSAID(qx_sound_loadall, path) : nullptr;
}

bool is(const char* action, const char* name) { return qx_str_cmp(action, name) == 0; }

// Runs a command; false when the editor is to close.
bool run(editor& e, const char* a) {
  qx_tsound* s = e.sound;
  if (is(a, "fnew")) {
    qx_sound_free(e.sound);
    e.sound = defaultsound();
    currentfile[0] = 0;
  } else if (is(a, "fload")) {
    if (qx_tsound* loaded = qx_sound_editorload()) replace(e, loaded);
  } else if (is(a, "fsave")) {
    qx_sound_editorsave(s);
  } else if (is(a, "fsaveas")) {
    qx_sound_editorsaveas(s);
  } else if (is(a, "fsetname")) {
    char name[512];
    qx_str_copy(name, s->name);
    qx_winbox_stringmodify("Sound name", name, -1, -1);
    qx_sound_setname(s, name);
  } else if (is(a, "foption")) {
    qx_morvatinentry_option();
  } else if (is(a, "fquit")) {
    return qx_winbox_request("Do you want to quit sound editor?", -1, -1) != 0;
  } else if (is(a, "eclear")) {
    qx_sound_clear(s);
  } else if (is(a, "eplay")) {
    play(e, 2);
  } else if (is(a, "eloop")) {
    play(e, 4);
  } else if (is(a, "eoutput")) {
    e.volume = ask("Volume", e.volume, 0, 255);
    e.pitch = ask("Pitch", e.pitch, 0, 8192);
    e.pan = ask("Panning", e.pan, -255, 255);
  } else if (is(a, "efrequency")) {
    qx_sound_setfreq(s, ask("Set frequency", qx_sound_getfreq(s), 1, 48000));
  } else if (is(a, "econvert")) {
    int32_t freq = ask("Frequency", qx_sound_getfreq(s), 1, 48000);
    qx_sound_convert(s, freq, ask("Stereo", qx_sound_getstereo(s), 0, 1));
  } else if (is(a, "evolume")) {
    float factor = 1.0f;
    qx_winbox_floatmodify("Volume factor", &factor, 0.01f, 100.0f, -1, -1);
    qx_sound_changevolume(s, factor);
  } else if (is(a, "enormalize")) {
    float factor = 125.0f;
    qx_winbox_floatmodify("Normalize factor", &factor, 1.0f, 200.0f, -1, -1);
    qx_sound_normalize(s, static_cast<int32_t>(factor * 32767.0f));
  } else if (is(a, "einsert")) {
    int32_t offset = ask("Offset", 0, 0, qx_sound_getnbsample(s));
    int32_t size = ask("Size", 1, 0, 2147483647);
    if (size) qx_sound_insertsample(s, size, offset);
  } else if (is(a, "edelete")) {
    int32_t offset = ask("Offset", 0, 0, qx_sound_getnbsample(s));
    int32_t size = ask("Size", 1, 0, qx_sound_getnbsample(s) - offset + 1);
    if (size) qx_sound_deletesample(s, size, offset);
  } else if (is(a, "esinus") || is(a, "esquare")) {
    int32_t freq = ask("Frequency", 0, 1, 48000);
    int32_t volume = ask("Volume", 0, 0, 32767);
    if (is(a, "esinus")) qx_sound_generatesinus(s, freq, volume);
    else qx_sound_generatesquare(s, freq, volume);
  } else if (is(a, "eappend")) {
    if (qx_tsound* other = asksound()) {
      qx_sound_appendsound(s, other, ask("Offset", 0, 0, qx_sound_getnbsample(s)));
      qx_sound_free(other);
    }
  } else if (is(a, "emix")) {
    if (qx_tsound* other = asksound()) {
      qx_sound_mixsound(s, other);
      qx_sound_free(other);
    }
  } else if (is(a, "esmooth")) {
    qx_sound_smooth(s);
  } else if (is(a, "esmoothmore")) {
    qx_sound_smoothmore(s);
  } else if (is(a, "esilence")) {
    qx_sound_removesilence(s);
  } else if (is(a, "pedit")) {
    if (!e.playlist) e.playlist = qx_winbox_texteditornew();
    qx_winbox_texteditor("Playslist editor", &e.playlist, -1, -1, -1, -1, 0);
  } else if (is(a, "prun")) {
    playlist(e);
  } else if (is(a, "uload")) {
    qx_morvatinentry_pluginload();
  } else if (is(a, "uclose")) {
    qx_morvatinentry_pluginclose();
  } else if (is(a, "ulaunch")) {
    qx_morvatinentry_pluginlaunch("", nullptr, nullptr, nullptr);
  }
  return true;
}

bool build(editor& e) {
  e.menu = qx_winbox_createmenu();
  for (const menuentry& m : kmenu) qx_winbox_addmenu(e.menu, m.title, m.item);
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("Sound editor", 267, 163, 1, qx_winbox_getcolor1(),
                                                     qx_winbox_getcolor2(), qx_winbox_getcolor3());
  e.window = qx_winbox_windowcreate("Sound editor", content, e.menu, 0, -1, -1);
  if (!e.window) {
    qx_bitmap_free(content);
    qx_winbox_freemenu(e.menu);
    return false;
  }
  qx_twbwindow* w = e.window;
  qx_winbox_windowcreatewhiteboxressource(w, "Graph", "", 4, 10, 256, 64, 0);
  qx_winbox_windowcreateblackboxressource(w, "Left", "", 2, 79, 128, 64, 0);
  qx_winbox_windowcreateblackboxressource(w, "Right", "", 135, 79, 128, 64, 0);
  qx_winbox_windowcreatecharinputressource(w, "Info", "", 2, 148, 60, e.info, 0);
  for (const buttonentry& b : kbuttons) qx_winbox_windowcreatebuttonressource(w, b.name, b.name, nullptr, b.x, 160, 0, 0, 0);
  return true;
}

// The filter: "snd,wav" and the extension each handler of the name answers.
void filter(const char* handlers, bool save, char* out) {
  qx_str_copy(out, "snd,wav");
  char name[512];
  void (*function)() = nullptr;
  for (int32_t i = 0, n = qx_plugin_callbackgetnbfunction(); i < n; ++i) {
    qx_tcallback* entry = qx_plugin_callbackgetindexedfunction(i, name, &function);
    if (!entry || qx_str_cmpcase(name, handlers) != 0) continue;
    char extension[512] = {};
    qx_plugin_callbacksetvoidparameter(0, nullptr);
    if (save) {
      qx_plugin_callbacksetvoidparameter(1, nullptr);
      qx_plugin_callbacksetvoidparameter(2, extension);
      qx_plugin_callbackrunintfunction(entry);
    } else {
      qx_plugin_callbacksetvoidparameter(1, extension);
      qx_plugin_callbackrunvoidfunction(entry);
    }
    extension[511] = 0;
    if (qx_str_getsize(out) + qx_str_getsize(extension) + 1 < 511) {
      qx_str_appendchar(out, ',');
      qx_str_append(out, extension);
    }
  }
}

bool extensionsnd(const char* path) {
  const char* dot = nullptr;
  for (const char* c = path; *c; ++c)
    if (*c == '.') dot = c;
    else if (*c == '/' || *c == '\\') dot = nullptr;
  return dot && qx_str_cmpcase(dot + 1, "snd") == 0;
}

void packlevel(qx_tsound* s) {
  static constexpr const char* klevels[] = {"Crunch level 0 (no compression)", "Crunch level 1 (8 bits log)",
                                            "Crunch level 2 (4 bits adpcm)",   "Crunch level 3 (2 bits adpcm)",
                                            "Crunch level 4 (4 bits log)",     "Crunch level 5 (2 bits log)"};
  for (const char* l : klevels) qx_winbox_addselect(0, l, 0);
  int32_t value = 0;
  char chosen[512] = {};
  int32_t level = qx_winbox_listselect(&value, chosen, -1, -1, 0);
  if (level < 0) level = qx_sys_getpack();
  qx_sound_crunch(s, level);
}

}  // namespace

qx_tsound* qx_sound_editor(qx_tsound* s) {
  editor e;
  e.sound = s ? s : defaultsound();
  currentfile[0] = 0;
  qx_sound_crunch(e.sound, 0);
  if (!build(e)) {
    qx_sound_free(e.sound);
    return nullptr;
  }
  const char* pending = nullptr;
  for (;;) {
    draw(e);
    if (pending) {
      // A save or load of the command that failed is shown with its file
      // and why.
      const int32_t mark = qx_file_getnotwritten()->count, readmark = qx_file_getnotread()->count;
      bool stay = run(e, pending);
      qx_winbox_notwritten(mark);
      qx_winbox_notread(readmark);
      pending = nullptr;
      if (!stay) break;
    }
    int32_t x = 0, y = 0;
    const int32_t code = qx_winbox_windowtest(e.window, &x, &y);
    if (code == -1) {
      // Unanswered for want of input, the question leaves as well.
      if (qx_winbox_request("Do you want to quit sound editor?", -1, -1) == 0 || !qx_driver_isinputpossible()) break;
      continue;
    }
    for (const menuentry& m : kmenu)
      if (code > 0 && code == qx_winbox_getmenu(e.menu, m.title, m.item)) pending = m.action;
    for (const buttonentry& b : kbuttons)
      if (qx_winbox_windowtestressource(e.window, b.name)) pending = b.action;
  }
  qx_winbox_texteditorfree(e.playlist);
  qx_sound_free(e.sound);
  qx_winbox_windowkill(e.window);
  return nullptr;
}

qx_tsound* qx_sound_editorload() {
  char filters[512], path[512] = {};
  filter("qx_sound_extensionload", false, filters);
  qx_winbox_fileselect("Load sound", filters, path, -1, -1);
  if (!path[0]) return nullptr;
  // A file that is not read is said with why, and is not taken as the
  // current file: a later Save would write over it.
  qx_tsound* loaded = QX_KES_READSAID(qx_sound_loadall, path);
  if (loaded) qx_str_copy(currentfile, path);
  return loaded;
}

void qx_sound_editorsaveas(qx_tsound* s) {
  if (!s) return;
  char filters[512], path[512] = {};
  filter("qx_sound_extensionsave", true, filters);
  qx_winbox_fileselect("Save sound", filters, path, -1, -1);
  if (!path[0]) return;
  qx_str_copy(currentfile, path);
  if (extensionsnd(path)) packlevel(s);
  qx_sound_saveall(s, path);
}

void qx_sound_editorsave(qx_tsound* s) {
  if (!s) return;
  if (!currentfile[0] || qx_file_getsize(currentfile) == 0) {
    qx_sound_editorsaveas(s);
    return;
  }
  qx_file_backup(currentfile);
  if (extensionsnd(currentfile)) packlevel(s);
  qx_sound_saveall(s, currentfile);
}

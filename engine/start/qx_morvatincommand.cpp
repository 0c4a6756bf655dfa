// qx_morvatin: opening a file named on a command line with the engine tool
// that suits its extension. Pictures are shown full screen, video streams
// played, sounds handed to the sound editor, text files to the script
// editor, scenes and worlds flown through, levels test-run, projects loaded
// into the level editor and scripts run from main.
#include <cstring>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_kestools.h"
#include "qx_limnar.h"
#include "qx_lowmem.h"
#include "qx_base.h"
#include "qx_morvatinedit.h"
#include "qx_scn3d.h"
#include "qx_world3d.h"
#include "qx_morvatin.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// What a row of the table does with the file, given the name to load it
// by; it returns the command's result.
typedef int32_t (*handler)(const char* name);

// A file the command was asked to open and could not read: which, and why
// (content: what a file that opens is not); the command's result then.
int32_t notread(const char* name, const char* content, uint32_t shortages) {
  qx_file_reportread("qx_morvatin_command", name, 1, 0, content, shortages);
  return 0;
}

// The picture, cropped or padded to the screen, drawn at the top left; the
// user dismisses it with a mouse button. In a text console nobody sees the
// screen nor clicks, so nothing is waited for there.
int32_t showpicture(const char* name) {
  const uint32_t shortages = qx_lowmem_getnbshortage();
  qx_tbitmap* picture = qx_bitmap_loadall(name);
  if (!picture) {
    notread(name, qx_bitmap_getloaderror(), shortages);
    qx_winbox_pictureerror(name);
    return 0;
  }
  qx_bitmap_setsize(picture, qx_screen_getsizex(), qx_screen_getsizey());
  qx_screen_drawbitmap(0, 0, picture, 0, 255, 255, 255, 255);
  if (!qx_driver_isconsolemode()) qx_mouse_display();
  qx_bitmap_free(picture);
  return 1;
}

// Full screen, with the stream's own sound track.
int32_t playvideo(const char* name) {
  qx_limnar_viewvideo(name, "", -1, -1, 5);
  return 1;
}

// The editor owns the sound from the call on and frees it when it closes;
// what it hands back, if anything, is freed here.
int32_t editsound(const char* name) {
  const uint32_t shortages = qx_lowmem_getnbshortage();
  qx_tsound* sound = qx_sound_loadall(name);
  if (!sound) return notread(name, "damaged or not a sound file", shortages);
  if (qx_tsound* back = qx_sound_editor(sound)) qx_sound_free(back);
  return 1;
}

// The level editor's runs go through the editor mode's operation table, as
// its menus' do.
void* editor(int32_t op, void* object) { return qx_morvatin_runop(op, object, 0, 0); }

// Flown through, then freed.
int32_t flyscene(const char* name) {
  const uint32_t shortages = qx_lowmem_getnbshortage();
  qx_tscn3d* scene = qx_scn3d_load(name);
  if (!scene) return notread(name, "damaged or not a scene file", shortages);
  editor(QX_MORVATIN_OP_qx_baseed_testscn3d, scene);
  qx_scn3d_free(scene);
  return 1;
}

// A world file's level data is not read: only the world is flown through.
int32_t flyworld(const char* name) {
  const uint32_t shortages = qx_lowmem_getnbshortage();
  qx_tworld3d* world = qx_world3d_load(name, nullptr);
  if (!world) return notread(name, "damaged or not a world file", shortages);
  editor(QX_MORVATIN_OP_qx_baseed_testworld3d, world);
  qx_world3d_free(world);
  return 1;
}

// Test-run as the level editor's "Test base" does, then freed.
int32_t runlevel(const char* name) {
  const uint32_t shortages = qx_lowmem_getnbshortage();
  qx_tbase* level = qx_base_load(name);
  if (!level) return notread(name, "damaged or not a level file", shortages);
  editor(QX_MORVATIN_OP_qx_baseed_test, level);
  qx_base_free(level);
  return 1;
}

// The project loader asks for the project file itself and picks a level;
// what it returns is the level edited from now on. The command reports 0
// so that the editor mode goes on to its menus with the project loaded.
int32_t loadproject(const char*) {
  void* level = editor(QX_MORVATIN_OP_qx_baseed_getptrbase, nullptr);
  editor(QX_MORVATIN_OP_qx_baseed_setptrbase, editor(QX_MORVATIN_OP_qx_baseed_loadprojectfile, level));
  return 0;
}

// Loaded (a source is compiled first) and run from main; errors open the
// console window, and count as errors of the command (a text console's exit
// status). A run that a fault stopped, and every bad argument a binding
// reported, count as errors besides those the tools found.
int32_t runscript(const char* name) {
  qx_tkesclass* c = qx_kestools_loadkes(name);
  if (!c) {
    qx_winbox_printcolorconsol("Errors found!", QX_WINBOX_ERRORCOLOUR);
    qx_kestools_addcommanderror();
    qx_winbox_consol(-1, -1);
    return 1;
  }
  qx_winbox_printconsol("Executing...");
  int32_t reported = qx_kestools_getnbcommanderror();
  int32_t failed = qx_kes_execute(c, qx_kes_getlabeladress(c, "main"), 0, 0.0f, 0) != 0 ? 1 : 0;
  qx_kes_freelink(c);
  reported = qx_kestools_getnbcommanderror() - reported;  // bindings that reported a bad argument
  int32_t errors = qx_kestools_getnberrorfound() + failed + reported;
  if (errors > reported) qx_kestools_addcommanderror();
  if (errors == 0) {
    qx_winbox_printconsol("Operations done.");
  } else {
    char text[512];
    qx_str_copy(text, "Errors found:");
    qx_str_appenddec(text, errors);
    qx_winbox_printcolorconsol(text, QX_WINBOX_ERRORCOLOUR);
    qx_winbox_consol(-1, -1);
  }
  return 1;
}

// In the script editor, titled "Text file"; what the user does with it is
// saved (or not) from the editor's own menu.
int32_t edittext(const char* name) {
  qx_ttexteditor* document = qx_winbox_texteditorloadtxt(name);
  qx_winbox_texteditor("Text file", &document, -1, -1, -1, -1, 0);
  qx_winbox_texteditorfree(document);
  return 1;
}

struct row {
  const char* extensions[11];  // null-ended
  handler handle;
  bool script;  // the directory is made current only outside a text console
  bool here;    // the file is opened where it is: the directory stays
};

// Looked through in this order; the first row naming the extension decides.
const row kTable[] = {
    {{"lmr", "lmd", "iff", "lbm", "gif", "tga", "dds", nullptr}, showpicture, false, false},
    {{"vid", nullptr}, playvideo, false, false},
    {{"snd", "wav", nullptr}, editsound, false, false},
    {{"scn", nullptr}, flyscene, false, false},
    {{"wld", nullptr}, flyworld, false, false},
    {{"bse", nullptr}, runlevel, false, false},
    {{"prj", nullptr}, loadproject, false, false},
    {{"txt", "asc", "htm", "xml", "c", "h", "cpp", "hpp", "py", "ms", nullptr}, edittext, false, true},
    {{"kes", "kex", "kez", nullptr}, runscript, true, false},
};

const row* find(const char* extension) {
  for (const row& r : kTable)
    for (const char* const* e = r.extensions; *e; ++e)
      if (qx_str_cmpcase(extension, *e) == 0) return &r;
  return nullptr;
}

}  // namespace

int32_t qx_morvatin_isopenable(const char* name) {
  if (!name) return 0;
  char extension[512];
  qx_str_getfileextension(extension, name);
  return extension[0] && find(extension) ? 1 : 0;
}

bool qx_morvatin_commandfile(const char* line, char* name) {
  name[0] = 0;
  if (!line || qx_kes_getelement(name, line, 0) < 0) return false;
  if (qx_file_getsize(name) > 0) return true;
  // The program's entry turned every blank of its command line into a
  // comma: a name with blanks comes back by joining the elements again.
  char joined[512], element[512];
  qx_str_copy(joined, name);
  for (int32_t n = 1; qx_kes_getelement(element, line, n) == 0; ++n) {
    if (qx_str_getsize(joined) + 1 + qx_str_getsize(element) > 511) break;
    qx_str_appendchar(joined, ' ');
    qx_str_append(joined, element);
    if (qx_file_getsize(joined) > 0) {
      qx_str_copy(name, joined);
      return true;
    }
  }
  return false;
}

int32_t qx_morvatin_command(const char* line) {
  if (!line || !line[0]) return 0;
  char name[512];
  qx_morvatin_commandfile(line, name);
  qx_winbox_printconsol(name);
  if (qx_file_getsize(name) <= 0) return 0;

  char extension[512];
  qx_str_getfileextension(extension, name);
  const row* r = find(extension);
  if (!r) return 0;

  // In a text console a script is loaded by the name as written. Otherwise
  // the file's directory becomes current and the file is loaded by its name
  // within it: everything after the directory, so that a name holding more
  // than one dot still names the same file.
  if (r->here || (r->script && qx_driver_isconsolemode())) return r->handle(name);
  char directory[512];
  qx_str_getfiledirectory(directory, name);
  const char* bare = name + std::strlen(directory);
  if (directory[0]) qx_file_setcurrentdirectory(directory);
  return r->handle(bare);
}

// qx_baseed_projectcreate: a new project made in the workspaces folder next
// to the engine's start-up folder (its folder tree, the default project
// field, the standard script modules' entries and a first level's scripts,
// the project file), and the update that adds the standard entries a
// project lacks.
//
// The name the user types becomes a folder, in small letters with "_" for
// each blank; a name that changes so is shown and asked about first. A
// name dialog closed without "Ok" (its close box, or no input that can
// come), or the changed name not taken, ends the command with nothing
// made. A name that is not one plain folder name, a project of that
// name already there, or a folder that cannot be made or entered, ends the
// command before anything is written, said in a request box (and in red on
// the console). All of it is settled before the open project is let go
// (asked whether to save it): a creation refused or cancelled leaves the
// open project and level as they were, unsaved work included. The
// workspaces folder is made when it is missing, as on a fresh install. The
// project file is <name>.prj, the type the project commands list, so that
// Project > Load opens it again.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "qx_baseed.h"
#include "qx_baseedproject.h"
#include "qx_charset.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_morvatinname.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr int32_t kred = 0xF800;

// The engine's standard script modules, in the order their entries are
// added.
constexpr const char* kmodules[] = {
    "ammo",       "animated",   "base",        "brightness",      "camera",      "crosshair", "cursor",
    "deadzone",   "dialog",     "dome",        "door",            "doorkey",     "doortrigger", "dynamicfog",
    "dynamiclight", "dynamicwater", "flash",   "flashlight",      "font",        "handgun",   "input",
    "lensflare",  "levelteleporter", "medikit", "menu",           "music",       "particle",  "player",
    "printprofile", "simpleactor", "simpleautomat", "sound3d",     "standardbase", "subtitle"};

// The folders of a project, made in this order inside its own.
constexpr const char* kfolders[] = {
    "basic",           "bin",               "bitmaps",          "levels",          "musics",
    "projects",        "resources",         "resources/docs",   "resources/levels", "resources/locales",
    "resources/models", "resources/musics", "resources/sounds", "resources/textures", "resources/videos",
    "sounds",          "sources",           "videos",           "tmp"};

struct defaultkey {
  const char* name;
  const char* value;
  const char* control;
};

constexpr defaultkey kdefaults[] = {
    {"morvatindir", "../..", "string"},
    {"cachedtexturememory", "0", "bool"},
    {"cachedtexturedir", "", "string"},
    {"cachedtexturepalettedmask", "1", "bool"},
    {"cachedtextures3t1mask", "1", "bool"},
    {"cachedtextures3t5mask", "1", "bool"},
    {"cachedtexture16bitmask", "1", "bool"},
    {"cachedtexture12bitmask", "1", "bool"},
    {"texturedir", "resources/textures/", "string"},
    {"world", "resources/levels/level01/level01.wld", "string"},
    {"model", "dummy", "string"},
    {"skin", "resources/models/dummy/dummy.scn", "string"},
    {"anim", "resources/models/dummy/dummy_anim.scn,wait,wait", "string"},
};

// What went wrong, with the folder or file it is about: in red on the
// console, and in a request box.
void refuse(const char* why, const char* where) {
  char text[1024];
  std::snprintf(text, sizeof text, "qx_baseed_projectcreate() error: %s", why);
  qx_winbox_printcolorconsol(text, kred);
  std::snprintf(text, sizeof text, "%s\n%.600s", why, where);
  qx_winbox_request(text, -1, -1);
}

// One plain folder name: not empty, no separator, no ".." and no control
// character.
bool plainname(const char* name) {
  if (!name[0] || std::strstr(name, "..")) return false;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 32 || *p == 127) return false;
  return true;
}

// Makes the folder when it is missing; true when it can be entered.
bool makefolder(const char* name) {
  char here[512];
  qx_file_getcurrentdirectory(here);
  qx_file_createdirectory(name);
  if (qx_file_setcurrentdirectory(name) != 0) return false;
  qx_file_setcurrentdirectory(here);
  return true;
}

// The folders a creation made that were not there before (named whole),
// taken away again, last first, when the creation is given up.
struct made {
  std::vector<std::string> folders;
  bool make(const char* name) {
    char full[512];
    qx_file_getfullname(full, name);
    char here[512];
    qx_file_getcurrentdirectory(here);
    const bool there = qx_file_setcurrentdirectory(name) == 0;
    qx_file_setcurrentdirectory(here);
    if (!makefolder(name)) return false;
    if (!there) folders.emplace_back(full);
    return true;
  }
  void unmake() {
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) qx_file_deletedirectory(f->c_str());
    folders.clear();
  }
};

// Appends a script entry of that name, set up with flags, location and
// compiled file name.
void addentry(const char* name, int32_t flags, const char* location, const char* kexname) {
  qx_baseed_insertbasic();
  qx_tbaseedstate* s = qx_baseed_getstate();
  const int32_t i = s->nbbasic - 1;
  qx_winbox_texteditorsetname(s->basic[i].source, name);
  s->basic[i].flags = flags;
  qx_baseed_basicsetlocation(i, location);
  qx_baseed_basicsetkexname(i, kexname);
}

// first + middle + last into out (512 bytes).
void joined(char* out, const char* first, const char* middle, const char* last) {
  qx_str_copy(out, first);
  qx_str_append(out, middle);
  qx_str_append(out, last);
}

// The entry's name is not taken yet (letter case of A to Z ignored).
bool missing(const char* name) { return qx_baseed_getnamedbasic(name) == nullptr; }

}  // namespace

void qx_baseed_projectcreate() {
  if (qx_winbox_request("This will create a new Morvatin Qx project into workspaces, do you want to continue?", -1,
                        -1) != 0)
    return;
  if (qx_winbox_request("Set the new project name, press Ok to continue.", -1, -1) != 0) return;
  char name[512] = "project_name";
  // A name dialog closed without "Ok" (its close box, or no input that can
  // come) makes nothing.
  if (qx_winbox_stringmodifyclosed("Enter the new project name", name, -1, -1) != 0) return;
  name[511] = 0;
  char typed[512];
  qx_str_copy(typed, name);
  for (char* p = name; *p; ++p) {
    *p = static_cast<char>(qx_charset_lower(static_cast<uint8_t>(*p)));
    if (*p == ' ') *p = '_';
  }
  if (!plainname(name)) {
    refuse("The project name must be one folder name.", name);
    return;
  }
  // The folder's name is the name in small letters, "_" for each blank:
  // shown to the designer before anything is made.
  if (std::strcmp(typed, name) != 0) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "The project's folder is named in small letters, with \"_\" for each blank:\n%.500s\n"
                  "Create the project under that name?",
                  name);
    if (qx_winbox_request(text, -1, -1) != 0) return;
  }
  char where[512], file[512], folder[512];
  qx_file_setcurrentdirectory(qx_morvatin_getstartupdirectory());
  qx_file_getfullname(where, "../workspaces");
  if (!makefolder("../workspaces") || qx_file_setcurrentdirectory("../workspaces") != 0) {
    refuse("The workspaces folder cannot be made: the project is not created.", where);
    return;
  }
  qx_file_getfullname(where, name);
  qx_str_copy(file, name);
  qx_str_append(file, "/");
  qx_str_append(file, name);
  qx_str_append(file, ".prj");
  // Another project's file is never written over.
  if (qx_file_getsize(file) > 0) {
    qx_file_getfullname(where, file);
    refuse("A project of that name exists: load it with Project > Load, or create one of another name.", where);
    return;
  }
  // The folders are made while the open project is still there: a creation
  // refused leaves the work open as it was.
  made fresh;
  if (!fresh.make(name) || qx_file_setcurrentdirectory(name) != 0) {
    fresh.unmake();
    refuse("The project folder cannot be made: the project is not created.", where);
    return;
  }
  qx_file_getcurrentdirectory(folder);
  for (const char* sub : kfolders)
    if (!fresh.make(sub)) {
      qx_file_getfullname(where, sub);
      fresh.unmake();
      refuse("A folder of the project cannot be made: the project is not created.", where);
      return;
    }
  // A save asked for that failed keeps the open project: nothing is made,
  // the folders made for the new one go again.
  if (!qx_baseed_closeprojectasked()) {
    fresh.unmake();
    return;
  }
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_file_setcurrentdirectory(folder);
  qx_str_copy(s->projectfilename, name);
  qx_str_append(s->projectfilename, ".prj");
  qx_file_getcurrentdirectory(s->workingdirectory);
  qx_baseed_openfileselectfolders(true);
  if (s->projectfield) qx_field_free(s->projectfield);
  s->projectfield = qx_field_new();
  for (const defaultkey& k : kdefaults) qx_field_insertkey(s->projectfield, k.name, k.value, k.control);
  qx_baseed_projectupdate();
  addentry("basic/level01/base.keh", QX_BASEED_BASICAUTOSAVE, "", "");
  addentry("basic/level01/base.kes", QX_BASEED_BASICCOMPILE | QX_BASEED_BASICAUTOSAVE, "", "");
  qx_baseed_basicsetlevel(s->nbbasic - 1, "level01");
  qx_file_getcurrentdirectory(s->workingdirectory);
  qx_baseed_saveproject(s->projectfilename);
  if (qx_file_getsize(s->projectfilename) <= 0) {
    qx_file_getfullname(where, s->projectfilename);
    refuse("The project file cannot be written: save the project elsewhere with Project > Save as.", where);
    return;
  }
  // Kept as a load keeps what it read: left as it was made, leaving asks
  // nothing.
  qx_baseed_keepreadproject();
}

void qx_baseed_projectupdate() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (!s->projectfield) {
    qx_baseed_projectcreate();
    return;
  }
  char dir[512];
  if (qx_field_getkeyindex(s->projectfield, "morvatindir") >= 0)
    qx_str_copy(dir, qx_field_getnamedkeyvalue(s->projectfield, "morvatindir"));
  else
    qx_str_copy(dir, ".");
  for (const char* m : kmodules) {
    const bool plain = std::strcmp(m, "base") != 0 && std::strcmp(m, "player") != 0;
    char name[512], file[512];
    joined(name, "basic/", m, ".keh");
    joined(file, dir, "/modules/", m);
    if (missing(name)) {
      const bool player = std::strcmp(m, "player") == 0;
      qx_str_append(file, ".keh");
      addentry(name, player ? 0 : QX_BASEED_BASICAUTOSAVE, plain ? file : "", "");
      file[std::strlen(file) - 4] = 0;
    }
    name[std::strlen(name) - 1] = 's';
    if (missing(name)) {
      const bool base = std::strcmp(m, "base") == 0;
      qx_str_append(file, ".kex");
      addentry(name, base ? QX_BASEED_BASICAUTOSAVE : QX_BASEED_BASICCOMPILE | QX_BASEED_BASICAUTOSAVE, "",
               plain ? file : "");
    }
  }
  for (const char* init : {"init.keh", "init.kes"})
    if (missing(init)) addentry(init, QX_BASEED_BASICAUTOSAVE, "", "");
}

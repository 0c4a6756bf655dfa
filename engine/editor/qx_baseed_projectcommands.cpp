// qx_baseed_projectcommands: the Project menu's commands: save, save as,
// close and free. A project is open while its project field exists.
//
// A save keeps the previous file as its name + ".bak" and writes the new one
// whole in its place (see qx_baseed_saveproject): the old file stays under
// its name until the new one is complete, so a save that fails (a folder
// that is read only, a full disk) loses nothing. While it fails with the
// old file still there, the save is offered for retry, the question naming
// the file and the system's reason; Cancel stops asking.
//
// A level is saved with its project: one without a file yet is given one
// ("Save base", opened in the project's levels folder), and the project
// names the file the level was last written to: the key the level was
// loaded from (or listed under) takes the level's new file when it was
// saved under another name, and a level file under the working directory
// that no key names gets the next key, so that Project > Load offers it
// again; its world-builder grid is listed the same way. A level whose file lies outside the project's folder is written
// where the project lists it (said in a box), or named in the folder. The level and grid file names are
// kept whole, so that the project's save writes where the level was loaded
// or saved, whatever folder is current. A level the load cannot open is
// said in a request box, and so is a project name that names no file.
//
// Project > Load lets the open project go only once the file chosen holds
// a project: a load cancelled or refused (said with the file and why)
// leaves the project and its level as they were, unsaved work included.
//
// A save asked for that fails never costs the level: the level is written
// before the project, which names it only once written, and a close, a load,
// a creation or the editor's end whose save failed frees nothing (a box
// says which file and why). The editor's end for want of memory asks
// nothing: it writes recovery copies beside the files instead.
//
// Leaving the editor asks whether to save the project only when leaving
// would lose work (qx_baseed_unsaved): a load keeps what it read for that.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedbuilder.h"
#include "qx_baseedproject.h"
#include "qx_field.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_grapheditor.h"
#include "qx_kescompiler.h"
#include "qx_kesread.h"
#include "qx_lowmem.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_morvatinentry.h"
#include "qx_morvatinname.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_baseed);
// What a failed save before a close or the editor's end adds to its box.
constexpr char kstays[] = "Nothing was closed: save under another name (File > Save as base), or try again.";

// Whether the system's reason for a file not written says that nothing may
// be written there: a read-only file system, or no permission.
bool readonly(const char* reason) {
  for (const int error : {EROFS, EACCES, EPERM})
    if (std::strcmp(reason, std::strerror(error)) == 0) return true;
  return false;
}

// The retry question of a save of what ("Base", "Project") that
// failed with the old file still in place: the file (from the root) and the
// system's reason, as the writer said them. Where the file is indeed read
// only, the question is the words "<what> is read only, do you want to
// retry?".
std::string retryquestion(const char* what) {
  const qx_tfilefailed* last = qx_file_getnotwritten();
  std::string reason = last->reason;
  const bool locked = readonly(last->reason);
  if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
  const char* asked = locked ? " is read only, do you want to retry?" : " could not be written, do you want to retry?";
  return std::string(what) + asked + "\n" + last->path + "\n" + reason + ".";
}

// Saves over the file, asking the retry question (Ok: 0) and saving again
// while the save fails and the old file is still in place; whether it was
// saved.
template <class Save>
bool saveasking(const char* path, const char* what, Save save) {
  for (;;) {
    if (save()) return true;
    if (qx_file_getsize(path) <= 0 || qx_winbox_request(retryquestion(what).c_str(), -1, -1) != 0) return false;
  }
}

void enterworkingdirectory() { qx_baseed_projectgotoworkingdirectory(); }

// The project's folder is its working directory: the selector leaves it
// current, and a name with folders (a plug-in's answer) is entered too,
// leaving the bare name.
void enterfolderof(char* path) {
  char folder[512];
  qx_str_getfiledirectory(folder, path);
  const size_t n = std::strlen(folder);
  if (n == 0 || qx_file_setcurrentdirectory(folder) != 0) return;
  std::memmove(path, path + n, std::strlen(path + n) + 1);
}

// The level keys "level0", "level1" ... up to the first missing number:
// their count.
int32_t levelkeys(qx_tfield* f) {
  char key[32];
  int32_t n = 0;
  for (; f; ++n) {
    qx_str_copy(key, "level");
    qx_str_appenddec(key, n);
    if (qx_field_getkeyindex(f, key) < 0) break;
  }
  return n;
}

// The level file under the working directory as a level key names it (the
// part after the working directory), or false when it lies elsewhere.
bool inproject(const qx_tbaseedstate* s, const char* name, char* out) {
  char work[512], file[512];
  // A name from the current folder (the working directory, entered by the
  // commands) is taken whole.
  qx_file_getfullname(file, name);
  qx_str_copy(work, s->workingdirectory);
  const int32_t n = qx_str_getsize(work);
  if (n == 0) return false;
  if (work[n - 1] != '/') qx_str_append(work, "/");
  const size_t w = std::strlen(work);
  if (std::strncmp(file, work, w) != 0 || !file[w]) return false;
  qx_str_copy(out, file + w);
  return true;
}

// A key's element as the key holds it: blanks inside it are kept as they
// are; a comma, a leading quote or blanks at its ends need the quotes.
std::string keyelement(const char* text) {
  const size_t size = std::strlen(text);
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool quoted =
      std::strchr(text, ',') || text[0] == '"' || (size > 0 && (blank(text[0]) || blank(text[size - 1])));
  return quoted ? qx_kes_quotefield(text) : std::string(text);
}

// The level key whose element (0 the level file, 1 the grid), whole, is
// the file; -1 for none.
int32_t keyoffile(qx_tbaseedstate* s, const char* file, int32_t at = 0) {
  char element[512], key[32];
  const int32_t n = levelkeys(s->projectfield);
  for (int32_t k = 0; file[0] && k < n; ++k) {
    qx_str_copy(key, "level");
    qx_str_appenddec(key, k);
    if (!qx_baseed_element(qx_field_getnamedkeyvalue(s->projectfield, key), at, element) || !element[0]) continue;
    qx_file_getfullname(element, element);
    if (std::strcmp(element, file) == 0) return k;
  }
  return -1;
}

// The project names the files its level was last written to, under the
// working directory, the level's and its world-builder grid's alike: the
// key that lists the level (it was loaded from it or listed by a save) is
// given the level's file in place of the one it named, and the grid's file
// (the one the grid was last read from or written to) in place of its grid,
// its helper model kept; a level no key lists gets the next key, with its
// grid, so that Project > Load offers them again. A grid another level's
// key lists stays that level's (a level made or loaded after that one does
// not take its grid), and one outside the project's folder leaves the
// key's grid as it was. A key that names the files already is the level's.
void listlevel(qx_tbaseedstate* s) {
  char relative[512], key[32], grid[512];
  if (!s->projectfield || !inproject(s, s->basefilename, relative)) return;
  const bool hasgrid = s->wbuilderfilename[0] && inproject(s, s->wbuilderfilename, grid);
  int32_t k = keyoffile(s, s->basefilename);
  const bool named = k >= 0;
  if (!named) k = keyoffile(s, s->listedfilename);
  const bool fresh = k < 0;
  if (fresh) k = levelkeys(s->projectfield);
  const int32_t gridkey = hasgrid ? keyoffile(s, s->wbuilderfilename, 1) : -1;
  const bool ownsgrid = hasgrid && (gridkey < 0 || gridkey == k);
  qx_str_copy(key, "level");
  qx_str_appenddec(key, k);
  char level[512] = {}, before[512] = {}, helper[512] = {};
  if (!fresh) {
    const char* value = qx_field_getnamedkeyvalue(s->projectfield, key);
    qx_baseed_element(value, 0, level);
    if (!qx_baseed_element(value, 1, before)) before[0] = 0;
    if (!qx_baseed_element(value, 2, helper)) helper[0] = 0;
  }
  // A key that names the level and its grid already stays as it is.
  if (named && (!ownsgrid || std::strcmp(grid, before) == 0)) {
    qx_str_copy(s->listedfilename, s->basefilename);
    return;
  }
  const char* listedgrid = ownsgrid ? grid : before;
  std::string value = keyelement(named ? level : relative);
  if (listedgrid[0] || helper[0]) value += "," + keyelement(listedgrid);
  if (helper[0]) value += "," + keyelement(helper);
  if (value.size() >= 512) return;
  if (fresh) qx_field_insertkey(s->projectfield, key, value.c_str(), "string");
  else qx_field_setnamedkeyvalue(s->projectfield, key, value.c_str());
  qx_str_copy(s->listedfilename, s->basefilename);
}

// A level whose file lies outside the project's folder cannot be listed
// by the project, which names files of its own folder only: Project > Save
// writes it where the project lists it, and says so; a level the project
// lists nowhere is named in the project's levels folder first (a cancel
// leaves it unsaved by the project's save). False when the level is not to
// be written now.
bool intoproject(qx_tbaseedstate* s) {
  char relative[512], text[1400];
  if (!s->projectfield || !s->basefilename[0] || !s->workingdirectory[0] || inproject(s, s->basefilename, relative))
    return true;
  if (s->listedfilename[0] && keyoffile(s, s->listedfilename) >= 0) {
    std::snprintf(text, sizeof text,
                  "The level's file lies outside the project's folder:\n%.500s\nThe project lists the level as:\n"
                  "%.500s\nProject > Save writes it there.",
                  s->basefilename, s->listedfilename);
    qx_winbox_request(text, -1, -1);
    qx_str_copy(s->basefilename, s->listedfilename);
    return true;
  }
  std::snprintf(text, sizeof text,
                "The level's file lies outside the project's folder:\n%.500s\nThe project lists files of its own "
                "folder only: name the level in it.",
                s->basefilename);
  qx_winbox_request(text, -1, -1);
  char before[512];
  qx_str_copy(before, s->basefilename);
  enterworkingdirectory();
  qx_baseed_openfileselectfolders(true);
  const bool named = qx_baseed_namebase(s->base) != 0;
  enterworkingdirectory();
  if (!named) qx_str_copy(s->basefilename, before);
  return named;
}

// A level key's level, loaded. A file not made yet is said as such (the
// project lists a level before its first save); any other that gives no
// level is said with the file and why, as every load that fails.
qx_tbase* loadlisted(const char* element, const char* file) {
  const char* problem = qx_file_getreadproblem(file, 0);
  if (problem && std::strcmp(problem, std::strerror(ENOENT)) == 0) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "The level file does not exist yet:\n%.500s\nMake the level (File > New base): Project > Save "
                  "writes it there.",
                  file);
    qx_winbox_request(text, -1, -1);
    return nullptr;
  }
  return QX_KES_READSAID(qx_base_load, element);
}

// The level chosen from the project's "level0", "level1" ... keys: its
// file, world-builder grid and helper model, each used only when its name
// stays under the working directory.
void loadchosenlevel(qx_tbaseedstate* s) {
  qx_tfield* f = s->projectfield;
  qx_winbox_freeselect();
  char key[32];
  for (int32_t n = 0; f; ++n) {
    qx_str_copy(key, "level");
    qx_str_appenddec(key, n);
    if (qx_field_getkeyindex(f, key) < 0) break;
    // The level's file as it was typed, without the quotes the project
    // file keeps around a name with a comma.
    char file[512];
    qx_baseed_element(qx_field_getnamedkeyvalue(f, key), 0, file);
    qx_winbox_addselect(n, file, 0);
  }
  int32_t chosen = -1;
  char text[512] = {};
  const int32_t row = qx_winbox_select("Select level", &chosen, text, -1, -1, 0);
  qx_winbox_freeselect();
  if (row < 0 || !f) return;
  qx_str_copy(key, "level");
  qx_str_appenddec(key, chosen);
  if (qx_field_getkeyindex(f, key) < 0) return;
  const char* value = qx_field_getnamedkeyvalue(f, key);
  char element[512];
  qx_baseed_element(value, 0, element);
  if (qx_baseed_safefilename(element, "qx_baseed_loadprojectfile")) {
    qx_file_getfullname(s->basefilename, element);
    s->base = loadlisted(element, s->basefilename);
    // The key lists this level: its next save under another name is
    // listed in the key's place.
    qx_str_copy(s->listedfilename, s->basefilename);
  }
  qx_baseed_element(value, 1, element);
  if (element[0] && qx_baseed_safefilename(element, "qx_baseed_loadprojectfile")) {
    qx_file_getfullname(s->wbuilderfilename, element);
    qx_baseed_callbuilder(&qx_tbaseedbuilder::load, element);
  }
  qx_baseed_element(value, 2, element);
  if (element[0] && qx_baseed_safefilename(element, "qx_baseed_loadprojectfile")) {
    if (qx_tscn3d* helper = QX_KES_READSAID(qx_scn3d_load, element)) qx_baseed_sethelpermodel(helper);
  }
}

// The project file the selector's name stands for: the file itself, else,
// for a bare name, the file of that name in its own folder (the project
// "castle" is castle/castle.prj in the workspaces folder). Said in a
// request box when neither is there.
bool findproject(char* path) {
  if (!qx_file_getreadproblem(path, 1)) return true;
  char folder[512], own[1024];
  qx_str_getfiledirectory(folder, path);
  if (!folder[0]) {
    char stem[512];
    qx_str_getfilename(stem, path);
    std::snprintf(own, sizeof own, "%s/%s", stem, path);
    if (stem[0] && std::strlen(own) < 512 && !qx_file_getreadproblem(own, 1)) {
      qx_str_copy(path, own);
      return true;
    }
  }
  char full[512], text[1200];
  qx_file_getfullname(full, path);
  std::snprintf(text, sizeof text,
                "The project is not found:\n%.500s\nChoose its .prj file in its folder, or type its name.", full);
  qx_winbox_request(text, -1, -1);
  return false;
}

// The end of leaving: the script plug-ins deleted, last to first, each
// running its uninstall while the project and the level it may look at are
// still there; then everything the editor holds freed.
void letgo() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  for (int32_t i = qx_morvatinentry_getnbplugin() - 1; i >= 0; --i) qx_morvatinentry_deleteplugin(i);
  qx_baseed_freeproject();
  if (s->helpermodel) qx_scn3d_free(s->helpermodel);
  s->helpermodel = nullptr;
  if (s->base) qx_base_free(s->base);
  s->base = nullptr;
  s->basefilename[0] = 0;
  if (s->world3d) qx_world3d_free(s->world3d);
  s->world3d = nullptr;
  s->world3dfilename[0] = 0;
  if (s->scn3d) qx_scn3d_free(s->scn3d);
  qx_baseed_setptrscn3d(nullptr);
  s->scn3dfilename[0] = 0;
}

// The n-th name of a recovery copy of a file in a folder: its name with
// ".recovery" (then ".recovery.1", ".recovery.2", ...) before its
// extension ("level01.bse" gives "level01.recovery.bse", which the level's
// selector still lists); for work without a file, "recovery" and the
// extension. The folder ends with '/' or is empty.
std::string recoveryname(const std::string& folder, const std::string& file, const char* extension, int32_t n) {
  std::string name = file.empty() ? std::string("recovery") + extension : file;
  const size_t dot = name.find_last_of('.');
  const size_t at = dot == std::string::npos || dot == 0 ? name.size() : dot;
  name.insert(at, file.empty() ? "" : ".recovery");
  if (n > 0) name.insert(file.empty() ? name.size() - std::strlen(extension) : at + 9, "." + std::to_string(n));
  return folder + name;
}

// Splits a name into its folder (with its '/', "" for none) and file.
void splitname(const char* path, std::string* folder, std::string* file) {
  const std::string p = path ? path : "";
  const size_t slash = p.find_last_of('/');
  *folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  *file = p.substr(folder->size());
}

// Names of recovery copies tried in one folder before it counts as full.
constexpr int32_t krecoverytries = 100;

// One recovery copy written, under a name no file has, made exclusively
// and never through a link (an earlier copy, or a link planted at the name,
// is never written over): the first free recovery name beside the work's
// file (or in the folder of work without one), else, where that folder
// cannot be written, in the user's data folder. Its name from the root is
// said on the console (no box: the heap may have no room for one); a
// shortage on the way is a copy not written. 1 when no copy was written.
template <class F>
int32_t keep(const char* what, const char* file, const char* folder, const char* extension, F write) {
  std::string home, base;
  splitname(file, &home, &base);
  if (base.empty() || home.size() + base.size() + 32 >= 512) {
    home = folder;
    base.clear();
  }
  if (!home.empty() && home.back() != '/') home += '/';
  std::string data = qx_driver_getsavefolder();
  if (!data.empty() && data.back() != '/') data += '/';
  std::string tried;
  const std::string places[2] = {home, data};
  for (int32_t p = 0; p < 2; ++p) {
    const std::string& place = places[p];
    if (place.empty() || (p == 1 && place == home)) continue;
    // The data folder is made on its first use.
    if (p == 1) qx_file_createdirectoryrecursive(place.c_str());
    qx_tfilereplacenew fresh;
    for (int32_t n = 0; n < krecoverytries; ++n) {
      const std::string name = recoveryname(place, base, extension, n);
      tried = name;
      bool ok = false;
      fresh.clear();
      try {
        ok = write(name.c_str()) == 0;
      } catch (const std::bad_alloc&) {
        ok = false;
      }
      if (ok) {
        char full[512] = {};
        qx_file_getfullname(full, name.c_str());
        const std::string text = std::string("qx_baseed_recover(): the ") + what + " is kept as: " + full;
        qx_winbox_printerrorconsol(text.c_str());
        return 0;
      }
      if (!fresh.taken()) break;
    }
  }
  const std::string text = std::string("qx_baseed_recover() error: the ") + what + " could not be kept (last tried: " +
                           tried + ")";
  qx_winbox_printerrorconsol(text.c_str());
  return 1;
}

// Whether the saves since mark were all written; when one was not, a box
// says which file and why, and that nothing was closed.
bool written(int32_t mark) {
  if (qx_file_getnotwritten()->count == mark) return true;
  qx_winbox_notwritten(mark, kstays);
  return false;
}

// The question before an open project is freed (closed, another loaded or
// made, the editor left), asked only when letting it go would lose work,
// and its save on Ok. True when it may be freed: no project, nothing to
// lose, Cancel (the designer's choice), or all written; false when a save
// failed (said).
bool savedasked() {
  // A project that would be saved as it is, level and grid alike, is not
  // asked about: letting it go loses nothing.
  if (!qx_baseed_getstate()->projectfield || !qx_baseed_unsaved() ||
      qx_winbox_request("Do you want to save your project and level?", -1, -1) != 0)
    return true;
  const int32_t mark = qx_file_getnotwritten()->count;
  qx_baseed_saveprojectfile();
  return written(mark);
}

}  // namespace

void qx_baseed_saveasprojectfile() {
  enterworkingdirectory();
  char path[512] = {};
  qx_winbox_fileselect("Save project", "prj", path, -1, -1);
  if (!path[0]) return;
  // The project's folder is the one its name was typed with.
  enterfolderof(path);
  qx_baseed_saveproject(path);
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_str_copy(s->projectfilename, path);
  qx_file_getcurrentdirectory(s->workingdirectory);
}

void qx_baseed_saveprojectfile() {
  enterworkingdirectory();
  qx_tbaseedstate* s = qx_baseed_getstate();
  // A level without a file is not lost: it is named first (a cancel leaves
  // it unsaved).
  const bool unnamed = s->base && !s->basefilename[0];
  if (unnamed) {
    qx_baseed_namebase(s->base);
    enterworkingdirectory();
  }
  // The level goes first, so that the project lists it among its levels
  // only once its file is written: a project never names a level file that
  // a failed save left unwritten. A name chosen just now that cannot be
  // written is forgotten, so that the next save asks for another. Without
  // a level being edited (its file did not load) the file is left as it
  // is.
  char before[512];
  qx_str_copy(before, s->basefilename);
  // A name the designer chose just now is the level's file wherever it
  // lies; one it had before is brought into the project's folder.
  if (s->base && s->basefilename[0] && (unnamed || intoproject(s))) {
    qx_file_backup(s->basefilename);
    if (saveasking(s->basefilename, "Base",
                   [s] { return qx_base_save(s->base, s->basefilename) == 0; }))
      listlevel(s);
    else
      qx_str_copy(s->basefilename, unnamed ? "" : before);
  }
  if (qx_file_getsize(s->projectfilename) <= 0) {
    // Saved as a new file; the grid follows unless the name was cancelled.
    qx_baseed_saveasprojectfile();
    if (qx_file_getsize(s->projectfilename) <= 0) return;
  } else {
    qx_file_backup(s->projectfilename);
    saveasking(s->projectfilename, "Project",
               [s] { return qx_baseed_saveproject(s->projectfilename) == 0; });
  }
  // The grid's save keeps the old file when the new one cannot be written.
  if (s->wbuilderfilename[0]) {
    qx_file_backup(s->wbuilderfilename);
    qx_baseed_callbuilder(&qx_tbaseedbuilder::save, s->wbuilderfilename);
  }
  if (qx_baseed_keyon(s->projectfield, "autoloadconfig")) {
    qx_baseed_exportprojectfield();
    qx_baseed_exportlevel();
  }
}

qx_tbase* qx_baseed_loadprojectfile(qx_tbase* level) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  // The open project and its level are let go only once a project file is
  // chosen that holds a project: a load cancelled or refused (said) leaves
  // them as they were, the level being edited given back.
  const bool editing = level && level == s->base;
  char path[512] = {};
  qx_winbox_fileselect("Load project", "prj", path, -1, -1);
  if (!path[0] || !findproject(path)) return editing ? s->base : level;
  char full[512];
  qx_file_getfullname(full, path);
  const uint32_t shortages = qx_lowmem_getnbshortage();
  if (!qx_baseed_holdsproject(full)) {
    qx_file_reportread("qx_baseed_loadprojectfile", full, 1, 0, "not a project file", shortages);
    return editing ? s->base : level;
  }
  // A save that failed keeps the project and its level open.
  if (!qx_baseed_closeprojectasked()) return s->base;
  if (editing) level = nullptr;
  qx_str_copy(path, full);
  enterfolderof(path);
  qx_baseed_loadproject(level, path);
  qx_str_copy(s->projectfilename, path);
  qx_file_getcurrentdirectory(s->workingdirectory);
  qx_baseed_openfileselectfolders(true);
  loadchosenlevel(s);
  if (qx_baseed_keyon(s->projectfield, "autoloadconfig")) {
    qx_baseed_importprojectfield();
    qx_baseed_importlevel();
  }
  // What was read, with the level in the name order the project tree puts
  // it in: leaving it as it is asks nothing.
  if (s->base) qx_baseed_update(s->base);
  qx_baseed_keepreadproject();
  qx_baseed_keepreadlevel(s->base, s->basefilename);
  return s->base;
}

void qx_baseed_exit() { qx_baseed_leave(); }

int32_t qx_baseed_leave() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  // Asked first, while everything is still there: a save that fails leaves
  // the editor as it was, the script plug-ins with it. Without a project
  // the level is the work to keep: offered for saving when it differs from
  // its file, or holds anything and has none.
  if (s->projectfield) {
    if (!savedasked()) return -1;
  } else if (s->base && qx_baseed_unsaved() &&
             qx_winbox_request("Do you want to save your level?", -1, -1) == 0) {
    const int32_t mark = qx_file_getnotwritten()->count;
    qx_baseed_savebase(s->base);
    if (!written(mark)) return -1;
  }
  letgo();
  return 0;
}

int32_t qx_baseed_recover() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  int32_t lost = 0;
  // Named from the root: the working directory is entered for the project.
  const char* folder = s->workingdirectory[0] ? s->workingdirectory : qx_morvatin_getstartupdirectory();
  char file[512] = {};
  if (s->base) {
    if (s->basefilename[0]) qx_file_getfullname(file, s->basefilename);
    lost += keep("level", file, folder, ".bse", [&](const char* name) { return qx_base_save(s->base, name); });
  }
  if (s->projectfield) {
    enterworkingdirectory();
    file[0] = 0;
    if (s->projectfilename[0]) qx_file_getfullname(file, s->projectfilename);
    lost += keep("project", file, folder, ".prj", [&](const char* name) { return qx_baseed_saveproject(name); });
  }
  if (s->wbuilderfilename[0]) {
    qx_file_getfullname(file, s->wbuilderfilename);
    lost += keep("world-builder grid", file, folder, ".wbr",
                 [&](const char* name) { return qx_baseed_callbuilder(&qx_tbaseedbuilder::save, name); });
  }
  letgo();
  return lost;
}

void qx_baseed_closeproject(qx_tbase*) { qx_baseed_closeprojectasked(); }

bool qx_baseed_closeprojectasked() {
  if (!savedasked()) return false;
  qx_baseed_freeproject();
  return true;
}

void qx_baseed_freeproject() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (s->pchddata) qx_mem_dealloc(s->pchddata, kSource, __LINE__);
  s->pchddata = nullptr;
  s->pchdsize = 0;
  for (int32_t i = 0; s->basic && i < s->nbbasic; ++i) {
    qx_winbox_texteditorfree(s->basic[i].source);
    if (s->basic[i].object) qx_mem_dealloc(s->basic[i].object, kSource, __LINE__);
  }
  if (s->basic) qx_mem_dealloc(s->basic, kSource, __LINE__);
  s->basic = nullptr;
  s->nbbasic = 0;
  for (int32_t i = 0; s->field && i < s->nbfield; ++i)
    if (s->field[i]) qx_field_free(s->field[i]);
  if (s->field) qx_mem_dealloc(s->field, kSource, __LINE__);
  s->field = nullptr;
  s->nbfield = 0;
  for (int32_t i = 0; s->grapheditor && i < s->nbgrapheditor; ++i)
    if (s->grapheditor[i]) qx_grapheditor_free(s->grapheditor[i]);
  if (s->grapheditor) qx_mem_dealloc(s->grapheditor, kSource, __LINE__);
  s->grapheditor = nullptr;
  s->nbgrapheditor = 0;
  qx_baseed_callbuilder(&qx_tbaseedbuilder::free);
  if (s->helpermodel) qx_scn3d_free(s->helpermodel);
  s->helpermodel = nullptr;
  if (s->projectfield) qx_field_free(s->projectfield);
  s->projectfield = nullptr;
  s->basefilename[0] = 0;
  s->listedfilename[0] = 0;
  s->wbuilderfilename[0] = 0;
  // The password must not outlive the project in memory.
  explicit_bzero(s->password, sizeof s->password);
  qx_baseed_closebase(s->base);
  s->base = nullptr;
  s->workingdirectory[0] = 0;
  qx_material3d_setcachedtexturememory(0);
  qx_material3d_setcachedtexturedirectory("");
}

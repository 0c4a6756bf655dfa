// qx_baseedproject: what the level editor's project sources share and
// nobody else uses.
#pragma once

#include <cstdint>

struct qx_tfield;
struct qx_tbaseedbasic;

// A file name read from project or level data is used only when it is
// relative and stays under the working directory: not empty, no leading
// "/" or "\", no drive, no ".." part and no control character. Otherwise
// one console line names the caller and the file is skipped.
bool qx_baseed_safefilename(const char* name, const char* caller);
// The file selectors open in the project's folder of each kind of file
// (levels in "levels", pictures in "bitmaps", ...; projects in the
// workspaces folder while none is open) unless a file of the kind was
// chosen elsewhere since: the level editor's install names its finder
// (open true), uninstall takes it back (false), and a project loaded or
// created forgets where files were chosen before (true again).
void qx_baseed_openfileselectfolders(bool open);
// Element n (from 0) of a key value (qx_kes_getelement: split at commas,
// blanks inside an element kept, so a file name with blanks comes back
// whole); false, out empty, when the value has none.
bool qx_baseed_element(const char* value, int32_t n, char* out);
// The key's value read as an int is not 0 (a missing key is 0).
bool qx_baseed_keyon(qx_tfield* field, const char* name);

// The level script's file name: the level's name + ".cfg" into out, when
// the name is one plain file name (not empty, no "/", "\", ".." or control
// character); else one console line and false.
bool qx_baseed_levelscriptname(const char* levelname, char* out);

// Project script index, null outside the list; its name ("" without a
// source document).
qx_tbaseedbasic* qx_baseed_basicentry(int32_t index);
const char* qx_baseed_basicname(int32_t index);
// The script import of one script, its messages through the script tools'
// print (the compile's autosave step).
void qx_baseed_basicimportautosave(int32_t index);
// The whole file in a new engine block and its size; null when it is
// missing, empty or cannot be read whole.
uint8_t* qx_baseed_readfile(const char* name, int32_t* size);
// The bytes as the whole file, replacing it: 0. When the new one cannot be
// written whole the old file stays and the console says which file and why
// under the operation's name: -1.
int32_t qx_baseed_writefile(const char* operation, const char* name, const void* data, int32_t size);
// Closing the open project as qx_baseed_closeproject does (asked whether
// to save it, then freed): true when it was freed (or none was open);
// false when the save the designer asked for failed, which a box said:
// the project and its level stay open, nothing freed.
bool qx_baseed_closeprojectasked();
// Whether the file holds a project: its root chunk PRJT is there (the
// project's own chunks are not read).
bool qx_baseed_holdsproject(const char* filename);

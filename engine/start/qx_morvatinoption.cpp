// qx_morvatin options: the table of option keys, the update that completes
// and applies the settings field, and the options dialog.
#include "qx_field.h"
#include "qx_morvatin.h"
#include "qx_eng3d.h"
#include "qx_winboxgui.h"
#include "qx_sys.h"

namespace {

// The option keys in the order missing keys are appended: name, default
// value, control type. Two controls are written with commas in place of
// parentheses ("int1limit,0,2"); they are stored exactly so, as fields
// written by earlier versions hold them.
#define QX_MORVATIN_OPTIONS(X)                                                         \
  X("morvatin_debug", "1", "list(0,1,2)")                                              \
  X("morvatin_logfile", "0", "bool")                                                   \
  X("morvatin_viewmode", "0", "list(0,1,2)")                                           \
  X("morvatin_pack", "5", "int1limit(0,5)")                                            \
  X("morvatin_dithering", "0", "bool")                                                 \
  X("morvatin_startupscreen", "0,0,32,\"\"", "string")                                 \
  X("render_hardwarerender", "1", "bool")                                              \
  X("render_hardwarestaticgeom", "1", "bool")                                          \
  X("render_mode", "zbuffer", "list(zbuffer,notexture,wireframe)")                     \
  X("render_texturelimit", "2048", "list(0,64,128,256,512,1024,2048)")                 \
  X("render_multichannel", "1", "bool")                                                \
  X("render_farclipping", "32767", "int1limit(17,8388352)")                            \
  X("render_fov", "2048", "int1limit(256,3000)")                                       \
  X("render_facebuffer", "4096", "int1limit(100,10000000)")                            \
  X("render_backgroundcolor", "255,0,0,0", "color")                                    \
  X("render_shadow", "1", "bool")                                                      \
  X("render_mipmapping", "1", "bool")                                                  \
  X("render_filtering", "1", "bool")                                                   \
  X("render_highquality", "1", "bool")                                                 \
  X("baseeditor_fastrendering", "1", "bool")                                           \
  X("baseeditor_edgedface", "1", "bool")                                               \
  X("baseeditor_displaygrid", "1", "bool")                                             \
  X("baseeditor_displaycollision", "1", "bool")                                        \
  X("baseeditor_displaypath", "1", "bool")                                             \
  X("baseeditor_displaypathfind", "1", "bool")                                         \
  X("baseeditor_displayeventbox", "1", "bool")                                         \
  X("baseeditor_displaylight", "1", "bool")                                            \
  X("baseeditor_animateactor", "0", "bool")                                            \
  X("importer_optimizationlevel", "2", "int1limit,0,2")                                \
  X("importer_welding", "1", "bool")                                                   \
  X("importer_weldingsize", "256", "int1limit,1,16777216")                             \
  X("importer_skindepth", "0", "int1")                                                 \
  X("importer_ngonify", "2", "int1limit(0,2)")                                         \
  X("importer_octree", "1", "bool")                                                    \
  X("importer_center", "xyz", "list(no,xyz,y,pivot)")                                  \
  X("importer_scale", "256", "int1limit(1,99999)")                                     \
  X("importer_texturecompression", "qxtc", "list(rgb,paletted,qxtc,dct)")              \
  X("importer_lightraytracing", "1", "bool")                                           \
  X("importer_lightmap", "0", "bool")                                                  \
  X("importer_lightmapsize", "512", "int1limit(1,32768)")                              \
  X("importer_lightmapintensity", "192", "int1limit(1,256)")                           \
  X("importer_multiplicativelightmap", "0", "bool")                                    \
  X("importer_lightradiosity", "0", "bool")                                            \
  X("importer_fastradiosity", "1", "bool")                                             \
  X("importer_radiosityiteration", "1", "int1limit(1,99)")                             \
  X("importer_radiosityradius", "4", "int1limit(1,99999)")                             \
  X("importer_radiosityattenuation", "32", "int1limit(1,256)")                         \
  X("importer_cameraspeed", "256", "int1limit(0,65536)")                               \
  X("importer_quaternionspeed", "256", "int1limit(0,65536)")                           \
  X("importer_morphspeed", "256", "int1limit(0,65536)")                                \
  X("importer_ambientlight", "255,0,0,0", "color")                                     \
  X("importer_releaselight", "1", "bool")                                              \
  X("importer_releasefirstframe", "0", "bool")

// One row of the option table. All three members point at string literals, so the pointers that
// qx_morvatin_getoption hands out stay valid for the whole run. Numbers are held as text too,
// because qx_field_insertkey takes the value in that form.
struct option {
  const char* name;
  const char* value;
  const char* control;
};

#define QX_MORVATIN_OPTIONROW(name, value, control) {name, value, control},
// Each X(...) of the list becomes one braced row, so the order of the list is both the index
// qx_morvatin_getoption answers to and the order in which missing keys are inserted. Moving a line
// changes both.
constexpr option kOptions[] = {QX_MORVATIN_OPTIONS(QX_MORVATIN_OPTIONROW)};
#undef QX_MORVATIN_OPTIONROW

constexpr int32_t kNbOption = static_cast<int32_t>(sizeof kOptions / sizeof kOptions[0]);
// A key added to or taken from the list stops the build until this number is changed with it.
static_assert(kNbOption == 53, "the option table holds 53 keys");

}  // namespace

int32_t qx_morvatin_getnboption() { return kNbOption; }

// Each output may be null when the caller does not want it. An index outside the table, such as -1
// or 53, sets every requested output to null rather than leaving it untouched.
void qx_morvatin_getoption(int32_t index, const char** name, const char** value, const char** control) {
  bool ok = index >= 0 && index < kNbOption;
  if (name) *name = ok ? kOptions[index].name : nullptr;
  if (value) *value = ok ? kOptions[index].value : nullptr;
  if (control) *control = ok ? kOptions[index].control : nullptr;
}

// Completes the settings field first and applies it second, so the reads below find every key of
// the table present. Calling it again is harmless to the user's choices: keys that already have a
// value keep it, and only the debug mode, the log switch and the welding size are pushed out
// again.
void qx_morvatin_updateoption() {
  qx_tfield* field = qx_sys_getfield();
  if (!field) {
    // A missing or damaged file gives an empty field, completed below.
    field = qx_field_load("morvatin.fld");
    // With neither a field nor a readable file the work starts from a new field, and the loop
    // below then gives it the default of each option.
    if (!field) field = qx_field_new();
    // The field is handed to qx_sys before it is completed. The loop works through the same
    // pointer, so the added keys land in the shared field and not in a copy of it.
    qx_sys_setfield(field);
  }
  // Only a key without a value is inserted. A value that is present is not compared with the
  // limits in its control text, so a hand-edited field can hold numbers outside them; code that
  // reads a key has to check the range itself, as the debug mode does below.
  for (const option& o : kOptions)
    if (!qx_field_getnamedkeyvalue(field, o.name)) qx_field_insertkey(field, o.name, o.value, o.control);

  // A debug mode outside 0..2 is ignored: the mode stays what it was.
  int32_t debug = qx_field_getnamedkeyint(field, "morvatin_debug", -1);
  // A stored 2 is applied, while a stored 3 leaves the mode alone.
  if (debug >= 0 && debug <= 2) qx_sys_setdebugmode(debug);
  // Both switches write "1" or "0" back into the key.
  if (qx_field_getnamedkeyint(field, "morvatin_logfile", -1)) qx_sys_enablelog();
  else qx_sys_disablelog();
  // The key counts in 1/256 of a unit, since fields hold it as an integer: the default 256 becomes
  // 1.0, 128 becomes 0.5 and 1, the lowest value its control names, becomes about 0.0039.
  qx_eng3d_setweldingsize(static_cast<float>(qx_field_getnamedkeyint(field, "importer_weldingsize", -1)) *
                          (1.0f / 256.0f));
}

// Edits the current field in the dialog and makes the answer the new settings field. The field has
// to be set before the update runs, because the update starts from qx_sys_getfield; in the other
// order it would apply the settings from before the edit. Were the answer null, the update would
// start again from the file.
void qx_morvatin_option() {
  qx_tfield* edited = qx_winbox_field(qx_sys_getfield(), "Morvatin options", nullptr, -1, -1);
  qx_sys_setfield(edited);
  qx_morvatin_updateoption();
}

// qx_converter3d: AXA scene scripts, read into a description and written
// from a scene; the module's script bindings.
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_converter3d.h"
#include "qx_converter3dline.h"
#include "qx_file.h"
#include "qx_importer3d.h"
#include "qx_kesbind.h"
#include "qx_lowmem.h"
#include "qx_material3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_winbox.h"

namespace {

// One line of a script and its fields. A number that does not fit what it
// is read into (an integer past 32 bits, a float past the float range, a
// float taken as an integer outside the int32 range) marks the line bad,
// and the line's operation is not called (see call).
struct axaread {
  const qx_timporter3doperations* op = nullptr;
  // Null until an axa_start line creates it; handlers with side effects of their own test it
  // first.
  qx_timporter3d* d = nullptr;
  const char* file = "";  // the script's own name
  const char* line = "";
  // Mutable because the const field readers set it. readaxa clears it before each command, so one
  // bad line does not silence the next.
  mutable bool bad = false;
  // Field 0 is the command word, so the arguments count from 1.
  std::string text(int32_t n) const {
    char out[512];
    qx_kes_getfield(out, line, n);
    return out;
  }
  // Decimal or "0x" hexadecimal; a text with a dot is a float, truncated.
  int32_t i(int32_t n) const {
    // "12.9" takes the float path and gives 12, while "3000000000" fails fits32 and marks the line
    // bad. The value is still returned then, but call drops it.
    const std::string t = text(n);
    if (t.find('.') != std::string::npos) return trunc(qx_str_dectofloat(t.c_str()));
    if (!fits32(t)) bad = true;
    return qx_str_dectoint(t.c_str());
  }
  float f(int32_t n) const {
    const float v = qx_str_dectofloat(text(n).c_str());
    if (!std::isfinite(v)) bad = true;
    return v;
  }
  // A float argument that the operation takes as an integer.
  int32_t t(int32_t n) const { return trunc(f(n)); }
  int32_t trunc(float v) const {
    // Written as a negated range test so that NaN fails too. Both bounds are exact floats, and the
    // upper one is excluded because 2147483648 is one past the largest int32; casting a value
    // outside the range would be undefined.
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) {
      bad = true;
      return 0;
    }
    return static_cast<int32_t>(v);
  }
  // Whether an integer text fits: decimal within the int32 range,
  // hexadecimal (and "~" complements) within 32 bits, as the writer writes
  // collision ids.
  static bool fits32(const std::string& t) {
    // Measures the digits in 64 bits without converting the text for the caller. Leading spaces,
    // one sign, the hexadecimal prefix and leading zeros are passed over first, so zeros do not
    // count towards the digit limit.
    size_t k = 0;
    while (k < t.size() && t[k] == ' ') ++k;
    const char sign = k < t.size() && (t[k] == '-' || t[k] == '+' || t[k] == '~') ? t[k++] : 0;
    const bool hex = t.size() >= k + 2 && t[k] == '0' && (t[k + 1] == 'x' || t[k + 1] == 'X');
    if (hex) k += 2;
    while (k < t.size() && t[k] == '0') ++k;
    uint64_t v = 0;
    for (int32_t digits = 0; k < t.size(); ++k) {
      const char c = t[k];
      const int32_t d = c >= '0' && c <= '9'          ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
      // Anything after the digits is ignored, and a text without digits counts as 0, which fits.
      if (d < 0) break;
      // Sixteen digits are the most that cannot overflow v: sixteen hexadecimal digits fill
      // exactly 64 bits, and sixteen decimal ones stay well below that.
      if (++digits > 16) return false;
      v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    }
    // Hexadecimal and complemented texts are bit patterns, so 0xFFFFFFFF passes although it
    // exceeds the largest int32.
    if (hex || sign == '~') return v <= 0xFFFFFFFFull;
    // The negative range reaches one further: "-2147483648" fits, "2147483648" does not.
    return v <= (sign == '-' ? 0x80000000ull : 0x7FFFFFFFull);
  }
  // Calls the description operation F with the arguments read, unless one
  // of them was out of range.
  template <class F, class... A>
  void call(F qx_timporter3doperations::*fn, A... a) const {
    // The arguments were evaluated before this body was entered, so a failed read in any of them
    // has already set bad. The operation is looked up in the table through the member pointer fn.
    if (!bad) (op->*fn)(d, a...);
  }
};

using ops = qx_timporter3doperations;

// A target path the script may name: relative, never climbing out.
bool keeptarget(const std::string& path) {
  // An empty path names no target and is accepted without a console line.
  if (path.empty()) return true;
  // Refuses a leading slash of either kind and a colon anywhere, which covers drive letters such
  // as "c:maps".
  if (path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos) return false;
  size_t start = 0;
  // Walks the parts between slashes of either kind. "maps/../a" gives "maps" and then "..", which
  // is refused; "a..b" is one ordinary part and passes. The test uses <= so that a path ending in
  // a slash finishes with an empty part.
  while (start <= path.size()) {
    const size_t end = path.find_first_of("/\\", start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

// A refused path is reported and replaced by an empty text. The line is not marked bad, so the
// handler's operation is still called, with that empty text.
std::string target(const axaread& r, int32_t n) {
  const std::string path = r.text(n);
  if (keeptarget(path)) return path;
  qx_winbox_printcolorconsol(("Target file ignored (outside the script's folder): " + path).c_str(), 0xF800);
  return "";
}

// A repeated axa_start keeps the description already begun, so what earlier lines filled in is not
// lost.
void start(axaread& r) {
  if (!r.d) r.d = r.op->qx_importer3d_new();
}
// The script's own file name goes along with the scene name.
void scene(axaread& r) { r.call(&ops::qx_importer3d_scenesetname, r.text(1).c_str(), r.file); }
// The test comes before target, so a script without a description prints no message about its
// path.
void targetfile(axaread& r) {
  if (r.d) r.call(&ops::qx_importer3d_scenesettargetfile, target(r, 1).c_str());
}
void targetworld(axaread& r) {
  if (r.d) r.call(&ops::qx_importer3d_scenesettargetworld3dfile, target(r, 1).c_str());
}
using intoperation = void (*)(qx_timporter3d*, int32_t);
// One handler for the settings that take a single integer. The operation is a template argument,
// so each setting in the command table gets its own plain function pointer without a handler
// written by hand.
template <intoperation qx_timporter3doperations::*F>
void integer(axaread& r) {
  r.call(F, r.i(1));
}
void ambient(axaread& r) { r.call(&ops::qx_importer3d_scenesetambientlight, r.i(2), r.i(3), r.i(4)); }
void segment(axaread& r) {
  if (r.d) r.call(&ops::qx_importer3d_sceneinsertanimsegment, target(r, 1).c_str(), r.i(2), r.i(3));
}
// The description is tested before the load, since the scene named by the line is loaded while the
// arguments are evaluated and would otherwise have no description to go to.
void mergescene(axaread& r) {
  if (r.d) r.call(&ops::qx_importer3d_scenemergescene, qx_scn3d_load(r.text(1).c_str()));
}
// The last three fields are read with t: they may be written as floats, and are truncated to the
// integers the operation takes.
void cameraangle(axaread& r) {
  r.call(&ops::qx_importer3d_sceneinsertcameraangle, r.f(1), r.f(2), r.f(3), r.t(4), r.t(5), r.t(6));
}
void cameratarget(axaread& r) {
  r.call(&ops::qx_importer3d_sceneinsertcameratarget, r.f(1), r.f(2), r.f(3), r.f(4), r.f(5), r.f(6), r.t(7));
}
void cameraquatern(axaread& r) {
  r.call(&ops::qx_importer3d_sceneinsertcameraquatern, r.f(1), r.f(2), r.f(3), r.f(4), r.f(5), r.f(6), r.f(7));
}
void material(axaread& r) { r.call(&ops::qx_importer3d_materialinsert, r.text(1).c_str()); }
void materialchannel(axaread& r) {
  r.call(&ops::qx_importer3d_materialinsertchannel, nullptr, r.text(1).c_str(), r.text(2).c_str(), r.i(3), r.i(4),
         r.i(5), r.i(6));
}
void materialparent(axaread& r) { r.call(&ops::qx_importer3d_materialsetparent, r.text(1).c_str()); }
using animoperation = void (*)(qx_timporter3d*, int32_t, int32_t, int32_t);
// The first field is a switch compared as text: exactly "0" leaves the operation uncalled. The
// writer's material_animblock(0,256,0,0) therefore changes nothing when read back, while
// material_animblock(1,256,0,0) passes 256, 0 and 0 on.
template <animoperation qx_timporter3doperations::*F>
void anim(axaread& r) {
  if (r.text(1) != "0") r.call(F, r.i(2), r.i(3), r.i(4));
}
void object(axaread& r) { r.call(&ops::qx_importer3d_objinsert, r.text(1).c_str(), r.f(2), r.f(3), r.f(4)); }
void objectchannel(axaread& r) {
  r.call(&ops::qx_importer3d_objinsertchannel, r.text(1).c_str(), r.text(2).c_str(), r.i(3), r.i(4), r.i(5), r.i(6));
}
void objectparent(axaread& r) { r.call(&ops::qx_importer3d_objsetparent, r.text(1).c_str()); }
void animquatern(axaread& r) {
  r.call(&ops::qx_importer3d_objinsertanimquatern, r.f(1), r.f(2), r.f(3), r.f(4), r.f(5), r.f(6), r.f(7));
}
void animmatrix(axaread& r) {
  r.call(&ops::qx_importer3d_objinsertanimmatrix, r.f(1), r.f(2), r.f(3), r.f(4), r.f(5), r.f(6), r.f(7), r.f(8),
         r.f(9), r.f(10), r.f(11), r.f(12));
}
void animangle(axaread& r) {
  r.call(&ops::qx_importer3d_objinsertanimangle, r.f(1), r.f(2), r.f(3), r.i(4), r.i(5), r.i(6));
}
void vertex(axaread& r) { r.call(&ops::qx_importer3d_vertexinsert, r.f(1), r.f(2), r.f(3)); }
void face(axaread& r) {
  r.call(&ops::qx_importer3d_faceinsert, r.f(1), r.f(2), r.f(3), r.f(4), r.f(5), r.f(6), r.f(7), r.f(8), r.f(9),
         r.text(13).c_str());
}
// Three vertex numbers and a material name; the coordinates come from earlier vertex lines.
void faceindexed(axaread& r) {
  r.call(&ops::qx_importer3d_faceinsertindexed, r.i(1), r.i(2), r.i(3), r.text(4).c_str());
}
void facecolor(axaread& r) {
  r.call(&ops::qx_importer3d_facesetcolor, r.i(1), r.i(2), r.i(3), r.i(4), r.i(5), r.i(6), r.i(7), r.i(8), r.i(9));
}
// Two map coordinates for each of three corners, then four integers and two names. The order must
// match the face_channel lines of writefaces, which writes alpha, red, green, blue, the material
// name and the render name.
void facechannel(axaread& r) {
  r.call(&ops::qx_importer3d_faceinsertchannel, r.f(1), r.f(2), r.f(3), r.f(4), r.f(5), r.f(6), r.i(7), r.i(8), r.i(9),
         r.i(10), r.text(11).c_str(), r.text(12).c_str());
}
void facetwosided(axaread& r) { r.call(&ops::qx_importer3d_facesettwosided, r.i(1)); }
// Gives the skin commands an entry in the table with no effect on the description.
void ignored(axaread&) {}
void light(axaread& r) {
  r.call(&ops::qx_importer3d_lightinsert, r.text(1).c_str(), r.f(2), r.f(3), r.f(4), r.f(5), r.i(6), r.i(7), r.i(8));
}
// The operation gets the whole line instead of split fields. It points into readaxa's line buffer,
// which the next line overwrites.
void attribute(axaread& r) { r.call(&ops::qx_importer3d_attributeinsert, r.line); }

struct axacommand {
  const char* word;
  void (*run)(axaread&);
};

// The commands of a script: word and handler; a one-integer setting and
// an animation switch by the name of their operation.
#define QX_AXA_INT(name) integer<&qx_timporter3doperations::qx_importer3d_##name>
// Same scheme as the integer settings, for the handlers that test a switch field first.
#define QX_AXA_ANIM(name) anim<&qx_timporter3doperations::qx_importer3d_##name>
// The one list that ties script words to handlers; a new command needs a pair here and nothing in
// readaxa. Words are matched as they are spelled here, so "scene_radiosityitreration" must stay as
// it is: the writer uses the same spelling.
#define QX_AXA_COMMANDS(X)                                                                                           \
  X("axa_start", start) X("scene", scene) X("scene_targetfile", targetfile)                                          \
  X("scene_targetworld3dfile", targetworld) X("scene_optimizationlevel", QX_AXA_INT(scenesetoptimizationlevel))      \
  X("scene_welding", QX_AXA_INT(scenesetwelding)) X("scene_ngonify", QX_AXA_INT(scenesetngonify))                    \
  X("scene_octree", QX_AXA_INT(scenesetoctree)) X("scene_weldingsize", QX_AXA_INT(scenesetweldingsize))              \
  X("scene_xyzcenter", QX_AXA_INT(scenesetxyzcenter)) X("scene_ycenter", QX_AXA_INT(scenesetycenter))                \
  X("scene_pivotcenter", QX_AXA_INT(scenesetpivotcenter))                                                            \
  X("scene_texturecompression", QX_AXA_INT(scenesettexturecompression))                                              \
  X("scene_lightraytracing", QX_AXA_INT(scenesetlightraytracing)) X("scene_lightmap", QX_AXA_INT(scenesetlightmap))  \
  X("scene_multiplicativelightmap", QX_AXA_INT(scenesetmultiplicativelightmap))                                      \
  X("scene_lightradiosity", QX_AXA_INT(scenesetlightradiosity))                                                      \
  X("scene_fastradiosity", QX_AXA_INT(scenesetfastradiosity)) X("scene_scale", QX_AXA_INT(scenesetscale))            \
  X("scene_lightmapsize", QX_AXA_INT(scenesetlightmapsize))                                                          \
  X("scene_lightmapintensity", QX_AXA_INT(scenesetlightmapintensity))                                                \
  X("scene_radiosityitreration", QX_AXA_INT(scenesetradiosityiteration))                                             \
  X("scene_radiosityradius", QX_AXA_INT(scenesetradiosityradius))                                                    \
  X("scene_radiosityattenuation", QX_AXA_INT(scenesetradiosityattenuation))                                          \
  X("scene_cameraspeed", QX_AXA_INT(scenesetcameraspeed)) X("scene_quaternspeed", QX_AXA_INT(scenesetquaternspeed))  \
  X("scene_morphspeed", QX_AXA_INT(scenesetmorphspeed)) X("scene_releaselight", QX_AXA_INT(scenesetreleaselight))    \
  X("scene_releasefirstframe", QX_AXA_INT(scenesetreleasefirstframe)) X("scene_crunch", QX_AXA_INT(scenesetcrunch))  \
  X("scene_hierarchisedanimation", QX_AXA_INT(scenesethierarchisedanimation)) X("scene_ambientlight", ambient)       \
  X("scene_insertanimsegment", segment) X("scene_mergescene", mergescene) X("scene_insertcameraangle", cameraangle)  \
  X("scene_insertcameratarget", cameratarget) X("scene_insertcameraquatern", cameraquatern) X("material", material)  \
  X("material_channel", materialchannel) X("material_parent", materialparent)                                        \
  X("material_collisionid", QX_AXA_INT(materialsetcollisionid)) X("material_hidden", QX_AXA_INT(materialsethidden))  \
  X("material_lod", QX_AXA_INT(materialsetlod)) X("material_zlimit", QX_AXA_INT(materialsetzlimit))                  \
  X("material_twosided", QX_AXA_INT(materialsettwosided))                                                            \
  X("material_smoothlight", QX_AXA_INT(materialsetsmoothlight))                                                      \
  X("material_simplelight", QX_AXA_INT(materialsetsimplelight)) X("material_sprite", QX_AXA_INT(materialsetsprite))  \
  X("material_facemap", QX_AXA_INT(materialsetfacemap)) X("material_cubemap", QX_AXA_INT(materialsetcubemap))        \
  X("material_spheremap", QX_AXA_INT(materialsetspheremap)) X("material_refmap", QX_AXA_INT(materialsetrefmap))      \
  X("material_envlight", QX_AXA_INT(materialsetenvlight)) X("material_envmap", QX_AXA_INT(materialsetenvmap))        \
  X("material_mirrormap", QX_AXA_INT(materialsetmirrormap)) X("material_mipmap", QX_AXA_INT(materialsetmipmap))      \
  X("material_dynamic", QX_AXA_INT(materialsetdynamic)) X("material_animblock", QX_AXA_ANIM(materialsetanimblock))   \
  X("material_animscroll", QX_AXA_ANIM(materialsetanimscroll))                                                       \
  X("material_animwave", QX_AXA_ANIM(materialsetanimwave))                                                           \
  X("material_animtexture", QX_AXA_ANIM(materialsetanimtexture)) X("object", object)                                 \
  X("object_insertchannel", objectchannel) X("object_parent", objectparent)                                          \
  X("object_collisionid", QX_AXA_INT(objsetcollisionid)) X("object_hidden", QX_AXA_INT(objsethidden))                \
  X("object_lod", QX_AXA_INT(objsetlod)) X("object_zlimit", QX_AXA_INT(objsetzlimit))                                \
  X("object_explode", QX_AXA_INT(objsetexplode)) X("object_twosided", QX_AXA_INT(objsettwosided))                    \
  X("object_smoothlight", QX_AXA_INT(objsetsmoothlight)) X("object_simplelight", QX_AXA_INT(objsetsimplelight))      \
  X("object_sprite", QX_AXA_INT(objsetsprite)) X("object_facemap", QX_AXA_INT(objsetfacemap))                        \
  X("object_cubemap", QX_AXA_INT(objsetcubemap)) X("object_spheremap", QX_AXA_INT(objsetspheremap))                  \
  X("object_refmap", QX_AXA_INT(objsetrefmap)) X("object_envlight", QX_AXA_INT(objsetenvlight))                      \
  X("object_envmap", QX_AXA_INT(objsetenvmap)) X("object_mirrormap", QX_AXA_INT(objsetmirrormap))                    \
  X("object_animquatern", animquatern) X("object_animmatrix", animmatrix) X("object_animangle", animangle)           \
  X("vertex", vertex) X("face", face) X("face_indexed", faceindexed) X("face_color", facecolor)                      \
  X("face_channel", facechannel) X("face_twosided", facetwosided) X("skin", ignored) X("skin_vertex", ignored)       \
  X("skin_vertexweight", ignored) X("skin_face", ignored) X("skin_faceindexed", ignored)                             \
  X("skin_faceweight", ignored) X("skin_facecolor", ignored) X("skin_facechannel", ignored)                          \
  X("skin_facesettwosided", ignored) X("light", light) X("attribute", attribute)

// Turns each pair of the list into one table row. The two handler macros are expanded here, so
// they may be undefined only after the table.
#define QX_AXA_ENTRY(word, run) {word, run},
constexpr axacommand kcommands[] = {QX_AXA_COMMANDS(QX_AXA_ENTRY)};
#undef QX_AXA_ENTRY
#undef QX_AXA_INT
#undef QX_AXA_ANIM

// A linear search that ignores case; the first match wins. Null for an unknown word, which readaxa
// takes as a line to skip.
const axacommand* command(const char* word) {
  for (const axacommand& c : kcommands)
    if (qx_str_cmpcase(c.word, word) == 0) return &c;
  return nullptr;
}

// ---- Writing ----

// One line: the command, its arguments in parentheses, a line feed.
struct axaline {
  // Holds the open line without its closing parenthesis, which axawriter::put adds. The argument
  // methods return the line itself, so calls can be chained.
  std::string text;
  bool first = true;  // no argument written yet
  explicit axaline(const char* word) : text(std::string(word) + "(") {}
  // Puts a comma before each argument but the first: the word "vertex" with three numbers becomes
  // vertex(x,y,z).
  axaline& sep() {
    if (!first) text += ",";
    first = false;
    return *this;
  }
  // Writes a quoted text, so commas inside a name do not split the field. A name such as 5"pipe
  // goes out as "5""pipe".
  axaline& s(const char* v) {
    sep();
    text += "\"";
    // A quote inside is doubled, as the field reader takes it back.
    for (const char* p = v; *p; ++p) text += *p == '"' ? "\"\"" : std::string(1, *p);
    text += "\"";
    return *this;
  }
  axaline& word(const char* n) {
    sep();
    text += n;
    return *this;
  }
  axaline& i(int32_t v) {
    char n[64];
    qx_str_inttodec(n, v);
    return word(n);
  }
  // The cast writes a negative value as its 32-bit pattern, so -1 becomes FFFFFFFF in hexadecimal,
  // which fits32 accepts on reading.
  axaline& x(int32_t v) {
    char n[64];
    qx_str_inttohex(n, static_cast<uint32_t>(v));
    return word(n);
  }
  axaline& f(float v) {
    char n[64];
    qx_str_floattodec(n, v);
    return word(n);
  }
};

struct axawriter {
  int32_t handle = -1;
  // Adds just the line feed, so the text must already be a complete command, or empty for a blank
  // line.
  void raw(const std::string& line) {
    const std::string l = line + "\n";
    qx_file_write(handle, l.data(), static_cast<int32_t>(l.size()));
  }
  // Closes the parenthesis that the axaline constructor opened.
  void put(const axaline& l) { raw(l.text + ")"); }
};

// The object line goes first because the object_ and vertex lines after it carry no object name
// and belong to the object last begun. Settings written as raw lines are fixed values, not read
// from the object.
void writeobject(axawriter& w, qx_tobj3d* o) {
  float x = 0, y = 0, z = 0;
  qx_obj3d_getpos(o, &x, &y, &z);
  w.raw("");
  w.put(axaline("object").s(qx_obj3d_getname(o)).f(x).f(y).f(z));
  w.put(axaline("object_parent").s(""));
  w.put(axaline("object_collisionid").x(qx_obj3d_getcollisionid(o)));
  w.put(axaline("object_hidden").i(qx_obj3d_ishided(o)));
  w.put(axaline("object_lod").i(qx_obj3d_getlod(o)));
  w.put(axaline("object_zlimit").i(qx_obj3d_getzlimit(o)));
  // Fixed at 0 here, since writefaces states two-sidedness face by face.
  w.raw("object_twosided(0)");
  w.put(axaline("object_smoothlight").i(qx_obj3d_getsmoothlight(o)));
  w.put(axaline("object_simplelight").i(qx_obj3d_getsimplelight(o)));
  w.put(axaline("object_sprite").i(qx_obj3d_issprite(o)));
  w.raw("object_facemap(0)");
  w.raw("object_cubemap(0)");
  w.raw("object_spheremap(0)");
  w.put(axaline("object_refmap").i(qx_obj3d_getrefmap(o)));
  w.put(axaline("object_envlight").i(qx_obj3d_getenvlight(o)));
  w.put(axaline("object_envmap").i(qx_obj3d_getenvmap(o)));
  w.put(axaline("object_mirrormap").i(qx_obj3d_getmirrormap(o)));
  // Points go out in index order, because the face_indexed lines that follow refer to them by
  // number.
  const int32_t points = qx_obj3d_getnbpoint(o);
  for (int32_t p = 0; p < points; p++) {
    qx_obj3d_getpointsrc3d(o, p, &x, &y, &z);
    w.put(axaline("vertex").f(x).f(y).f(z));
  }
}

// Splits each polygon into triangles and writes a group of lines for each: face_indexed, the
// colours, one line per channel and the two-sided flag. The lines after face_indexed name no face,
// so they must follow it directly.
void writefaces(axawriter& w, qx_tscn3d* scene, qx_tobj3d* o) {
  const int32_t faces = qx_obj3d_getnbface(o);
  for (int32_t f = 0; f < faces; f++) {
    const int32_t n = qx_obj3d_getnbpointface(o, f);
    const int32_t channels = qx_obj3d_getfacenbchannel(o, f);
    // A fan around corner 0: five corners give (0,1,2), (0,2,3) and (0,3,4). A face with fewer
    // than three corners writes nothing.
    for (int32_t j = 0; j + 2 < n; j++) {
      const int32_t corner[3] = {0, j + 1, j + 2};
      // The material name is left empty here; the face_channel lines below name the material of
      // each channel.
      w.put(axaline("face_indexed")
                .i(qx_obj3d_getpointfaceindex(o, f, corner[0]))
                .i(qx_obj3d_getpointfaceindex(o, f, corner[1]))
                .i(qx_obj3d_getpointfaceindex(o, f, corner[2]))
                .s(""));
      // The corner colours (the reader skips the comma after the parenthesis).
      axaline colour("face_color");
      // Appended to the text directly, so the line still counts as having no argument and the
      // first number adds no second comma.
      colour.text += ",";
      for (int32_t c : corner) {
        int32_t a = 0, r = 0, g = 0, b = 0;
        // Alpha is fetched because the call returns it, but the line carries red, green and blue
        // alone, nine numbers for three corners.
        qx_obj3d_getpointfacecolor(o, f, c, &a, &r, &g, &b);
        colour.i(r).i(g).i(b);
      }
      w.put(colour);
      for (int32_t k = 0; k < channels; k++) {
        axaline l("face_channel");
        // Uses the same corner order as face_indexed, so each coordinate pair stays with its
        // vertex.
        for (int32_t c : corner) {
          float u = 0, v = 0;
          qx_obj3d_getpointfacecoordmap(o, f, c, k, &u, &v);
          l.f(u).f(v);
        }
        // Colour, render mode and material belong to the face's channel and not to a corner, so
        // they are repeated for each triangle of the fan.
        int32_t a = 0, r = 0, g = 0, b = 0;
        qx_obj3d_getfacecolor(o, f, k, &a, &r, &g, &b);
        char shader[512];
        qx_baseed_getindexedrendername(qx_obj3d_getfacerender(o, f, k), shader);
        l.i(a).i(r).i(g).i(b).s(qx_converter3d_slotname(scene, qx_obj3d_getfacematerial(o, f, k))).s(shader);
        w.put(l);
      }
      // Bit 0 of the face flags marks a two-sided face; the other bits are not written.
      w.raw(qx_obj3d_getfaceflag(o, f) & 1 ? "face_twosided(1)" : "face_twosided(0)");
    }
  }
}

// Import settings written the same for any scene, as none of them is read from it. They are
// complete lines, ready for raw.
const char* const kscenelines[] = {
    "scene_welding(1)",         "scene_ngonify(2)",           "scene_octree(1)",
    "scene_weldingsize(256)",   "scene_xyzcenter(1)",         "scene_ycenter(0)",
    "scene_pivotcenter(0)",     "scene_texturecompression(1)", "scene_lightraytracing(1)",
    "scene_lightmap(0)",        "scene_multiplicativelightmap(0)", "scene_lightradiosity(0)",
    "scene_fastradiosity(1)",   "scene_scale(256)",           "scene_lightmapsize(512)",
    "scene_lightmapintensity(192)", "scene_radiosityitreration(1)", "scene_radiosityradius(4)",
    "scene_radiosityattenuation(32)", "scene_cameraspeed(256)", "scene_quaternspeed(256)",
    "scene_morphspeed(256)",    "scene_ambientlight(0,0,0)",  "scene_releaselight(1)",
    "scene_releasefirstframe(0)"};

// Follows each material line with fixed settings; nothing here is taken from the scene's material.
// The two animation lines have their switch at 0.
const char* const kmateriallines[] = {
    "material_collisionid(0x0)", "material_hidden(0)",    "material_lod(0)",        "material_zlimit(0)",
    "material_twosided(0)",      "material_smoothlight(0)", "material_simplelight(0)", "material_sprite(0)",
    "material_facemap(0)",       "material_cubemap(0)",   "material_spheremap(0)",  "material_refmap(0)",
    "material_envlight(0)",      "material_envmap(0)",    "material_mirrormap(0)",  "material_mipmap(1)",
    "material_dynamic(0)",       "material_animblock(0,256,0,0)", "material_animscroll(0,256,0,0)"};

// The object lines of a script (up to its end line): the description makes
// room for their records at once.
int32_t countobjects(const char* file) {
  // A separate pass with its own reader, so readaxa still starts at the first line afterwards.
  qx_converter3dlines lines(file);
  char line[512], word[512];
  int32_t objects = 0;
  // The second test keeps the count from overflowing.
  while (lines.next(line) && objects < INT32_MAX) {
    qx_kes_getfield(word, line, 0);
    // Stops where readaxa stops, so object lines after the end line are not counted.
    if (qx_str_cmpcase(word, "axa_end") == 0) break;
    if (qx_str_cmpcase(word, "object") == 0) ++objects;
  }
  return objects;
}

}  // namespace

// ---- Reading ----

qx_timporter3d* qx_converter3d_preimportaxa(const char* file) {
  return qx_converter3d_readaxa(file, qx_importer3d_operations());
}

namespace {

// Runs the script line by line: field 0 picks the handler, and the handler reads its own fields
// through r. The reader state comes from the caller, so that a description half filled when memory
// runs out can still be reached and freed there.
qx_timporter3d* readaxa(const char* file, const qx_timporter3doperations* operations, axaread& r) {
  // Only a description of our own has an object list to make room in.
  int32_t objects = operations == qx_importer3d_operations() ? countobjects(file) : 0;
  qx_converter3dlines lines(file);
  r.op = operations;
  r.file = file;
  char line[512];
  // Counts the lines the reader delivers, skipped ones included, for the error message below.
  for (int32_t number = 1; lines.next(line); ++number) {
    char word[512];
    qx_kes_getfield(word, line, 0);
    if (qx_str_cmpcase(word, "axa_end") == 0) break;
    const axacommand* c = command(word);
    // Unknown words are passed over silently; axa_usefield, which the writer emits, is one of
    // them.
    if (!c) continue;
    r.line = line;
    r.bad = false;
    c->run(r);
    // Room can be made once axa_start has created the description. Clearing the count makes this
    // happen a single time, and a script without object lines never gets here.
    if (r.d && objects > 0) {
      qx_importer3d_reserveobjects(r.d, objects);
      objects = 0;
    }
    // Checked after the run because the handler's field reads set the mark. call has already left
    // the operation out, so reading simply goes on with the next line.
    if (r.bad) {
      const std::string at = std::to_string(number);
      qx_winbox_printcolorconsol(
          ("qx_converter3d_preimportaxa() error: number out of range in line " + at + ", line ignored:").c_str(),
          0xF800);
      qx_winbox_printcolorconsol(line, 0xF800);
    }
  }
  // Still null when no axa_start line was met.
  return r.d;
}

}  // namespace

// A file that runs the heap short frees the description made so far and is
// named on the console.
qx_timporter3d* qx_converter3d_readaxa(const char* file, const qx_timporter3doperations* operations) {
  // Declared outside the try block so that the handler below can still see the description.
  axaread r;
  qx_tmemthrowscope shortage;
  try {
    return readaxa(file, operations, r);
  } catch (const std::bad_alloc&) {
    qx_lowmem_noteshortage();
    // Freed through the same table that created it, as the operations may not be the importer's
    // own.
    if (r.d) operations->qx_importer3d_free(r.d);
    // The file name may be null, and a std::string must not be built from a null pointer.
    qx_winbox_printconsol(
        ("qx_converter3d_preimportaxa() error: not enough memory to read " + std::string(file ? file : "")).c_str());
    return nullptr;
  }
}

qx_tscn3d* qx_converter3d_importaxa(const char* file) {
  // The file name goes along to the conversion, which takes over the description.
  return qx_converter3d_convertfree(qx_converter3d_preimportaxa(file), file);
}

// ---- Writing ----

int32_t qx_converter3d_exportaxa(qx_tscn3d* scene, const char* file) {
  if (!scene) return 0;
  axawriter w;
  qx_file_openreplace(file, &w.handle);
  qx_tfileowner owned(w.handle);
  if (w.handle < 0) {
    qx_winbox_printcolorconsol((std::string("Cannot write ") + file).c_str(), 0xF800);
    return 0;
  }
  // Has to come before the other commands, because the reader has no description to fill until it
  // meets this line.
  w.raw("axa_start()");
  w.raw("");
  w.raw("axa_usefield(1)");
  w.raw("");
  w.put(axaline("scene").s(qx_scn3d_getname(scene)));
  for (const char* l : kscenelines) w.raw(l);
  // Materials are written before the objects whose face_channel lines name them.
  const int32_t slots = qx_scn3d_getnbmaterial3d(scene);
  for (int32_t i = 0; i < slots; i++) {
    // The same helper names the slot here and in writefaces, so the two spellings agree.
    const std::string name = qx_converter3d_slotname(scene, i);
    w.put(axaline("material").s(name.c_str()));
    // The texture file name is derived from the material name: a slot named "wall" gets
    // "wall.tga". The four 255 values are constants, not the material's colour.
    w.put(axaline("material_channel").s((name + ".tga").c_str()).s("").i(255).i(255).i(255).i(255));
    w.put(axaline("material_parent").s(""));
    for (const char* l : kmateriallines) w.raw(l);
  }
  const int32_t objects = qx_scn3d_getnbobj3d(scene);
  for (int32_t i = 0; i < objects; i++) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, i);
    // Points must precede faces, since the face lines refer to points by number.
    writeobject(w, o);
    writefaces(w, scene, o);
  }
  w.raw("");
  // The reader stops at this line, so anything added to the script must be written before it.
  w.raw("axa_end()");
  // The new file takes the old one's place at this close, so a failure here is reported like a
  // failed open.
  if (qx_file_closereplace(w.handle, 1) != 0)
    qx_winbox_printcolorconsol((std::string("Cannot write ") + file).c_str(), 0xF800);
  return 0;
}

// ---- Script operations ----

int32_t qx_converter3d_ginstall(qx_tkesclass* c) {
  // Binds the operations listed in the header's macro, so a new script operation is added to that
  // list and not here.
  QX_KES_BIND(c, QX_CONVERTER3D_GFUNCS);
  return 0;
}

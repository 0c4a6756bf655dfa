// qx_baseed_projectlevelscript: the level written as a script that, run on a
// level, looks every model, actor, light, static shadow, bitmap, path and
// event box up by name, creates what is missing and sets every property to
// the value it had. The file is named after the level, with ".cfg".
//
// Names and values come from level data and end up inside the script's
// quoted arguments, so they are made safe first: a double quote is doubled,
// a line break or a tab becomes a blank (one console line per object), a block
// whose line would pass 511 characters is left out with a console line,
// and a level name that is not one plain file name is refused. Otherwise
// the script would fail to compile or run text taken from the level.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedproject.h"
#include "qx_bitmap.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_light.h"
#include "qx_material3d.h"
#include "qx_model.h"
#include "qx_path.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr int32_t kRed = 0x8000;
// A length check in emit uses ">", so a line of 511 characters passes and one of 512 drops its
// block. The count is taken after escaping, so a doubled quote counts as two.
constexpr size_t kLongest = 511;

using lines = std::vector<std::string>;

// One object's lines, and whether a value of it had a line break or a tab.
// The compiler reads a tab as a blank, so a name holding one is not found
// again when the script runs; the blank is written here so that the user
// is told, as for a line break. Other control bytes reach the compiler
// unchanged and are found again.
struct block {
  // Lines wait here until emit has checked them, so an object enters the script whole or not at
  // all. Half a block would leave an "if" without its "endif".
  lines out;
  // Set by text() and not cleared again. Since an object has one block, several replaced
  // characters still give one warning.
  bool replaced = false;
  void add(std::string line) { out.push_back(std::move(line)); }
  // The prefix stays outside the quotes and a null text reads as empty. With the prefix string::
  // the name a"b becomes string::"a""b", and null becomes string::"".
  std::string text(const char* v, const char* prefix) {
    std::string s = prefix;
    s += '"';
    for (const char* p = v ? v : ""; *p; ++p) {
      if (*p == '"') {
        s += "\"\"";
      } else if (*p == '\r' || *p == '\n' || *p == '\t') {
        s += ' ';
        replaced = true;
      } else {
        s += *p;
      }
    }
    return s + '"';
  }
  // The string argument and the quoted argument of a text.
  std::string str(const char* v) { return text(v, "string::"); }
  std::string quoted(const char* v) { return text(v, ""); }
};

// The buffer starts zeroed because qx_str_appenddec adds behind the text already there; flt and
// hex rely on the same.
std::string dec(int32_t v) {
  char t[32] = {};
  qx_str_appenddec(t, v);
  return t;
}

std::string flt(float v) {
  char t[64] = {};
  qx_str_appendfloat(t, v);
  return t;
}

// The value goes through uint32_t, so a negative id is written by its bit pattern: -1 is handed on
// as 4294967295.
std::string hex(int32_t v) {
  char t[32] = {};
  qx_str_appendhex(t, static_cast<uint32_t>(v));
  return t;
}

// A position as the script compares it: truncated toward zero (held inside
// the int range).
std::string truncated(float v) {
  // NaN compares false with both limits below and would reach the cast, where converting it to int
  // is undefined. It has to be caught first.
  if (std::isnan(v)) return "0";
  // Floats of this size are 128 apart: the next one up is 2147483648, which int32_t cannot hold.
  // Positive infinity ends here too, as negative infinity does at the lower limit.
  if (v >= 2147483520.0f) return dec(INT_MAX);
  if (v <= -2147483648.0f) return dec(INT_MIN);
  // The cast drops the fraction and does not round down: 2.7 gives 2 and -2.7 gives -2.
  return dec(static_cast<int32_t>(v));
}

std::string xyz(float x, float y, float z) { return flt(x) + "," + flt(y) + "," + flt(z); }
// Three whole numbers as three script arguments; light() also uses it for the red, green and blue
// of a colour.
std::string angles(int32_t x, int32_t y, int32_t z) { return dec(x) + "," + dec(y) + "," + dec(z); }

// The field lines of an object: `freeline` frees its current field, `set`
// is the call that sets it ("qx_model_setfield(ptr_tmodel,").
void fieldlines(block& b, qx_tfield* f, const std::string& freeline, const std::string& set) {
  // The script frees the old field and builds a new one, so keys are not merged: the object ends
  // with the keys listed here and no leftovers.
  b.add(freeline);
  b.add("    ptr_tfield=qx_field_new()");
  // A null field writes no key lines. The script then still creates an empty field, which the test
  // after the loop frees again.
  for (int32_t i = 0; f && i < qx_field_getnbkey(f); ++i) {
    b.add("    qx_field_insertkey(ptr_tfield," + b.str(qx_field_getindexedkeyname(f, i)) + "," +
          b.str(qx_field_getindexedkeyvalue(f, i)) + "," + b.str(qx_field_getindexedkeycontrol(f, i)) + ")");
    // The script addresses the key it has just inserted as the last one, count minus 1, so the id
    // and colour lines must follow their own insert line before the next key is inserted.
    b.add("    qx_field_setindexedkeyid(ptr_tfield,qx_field_getnbkey(ptr_tfield)-1," +
          hex(qx_field_getindexedkeyid(f, i)) + ")");
    int32_t a = 0, r = 0, g = 0, bl = 0;
    qx_field_getindexedkeycolor(f, i, &a, &r, &g, &bl);
    b.add("    qx_field_setindexedkeycolor(ptr_tfield,qx_field_getnbkey(ptr_tfield)-1," + dec(a) + "," + dec(r) + "," +
          dec(g) + "," + dec(bl) + ")");
  }
  // A new field without keys, graph or text is freed and 0 is set in its place, so an object that
  // had no field ends with none.
  b.add("    if(qx_field_getnbkey(ptr_tfield),==,0,and,qx_field_getgrapheditor(ptr_tfield),==,0,and,"
        "qx_field_gettexteditor(ptr_tfield),==,0)");
  b.add("      qx_field_free(ptr_tfield)");
  // The set text stops after a comma so that either ending fits: "qx_actor_setfield(ptr_tactor,"
  // becomes a call with 0 here and with ptr_tfield in the else branch.
  b.add("  " + set + "0)");
  b.add("    else");
  b.add("  " + set + "ptr_tfield)");
  b.add("    endif");
}

// The lookup that opens a block: find the object by name, run the lines
// that make it when it is missing, find it again and test that it exists.
void lookup(block& b, const std::string& find, const char* var, const lines& make) {
  // The same find line is written twice. The lines in make need not store the new object in the
  // variable (those for models, actors and lights do not), so the second search picks it up.
  b.add(find);
  b.add(std::string("  if(") + var + ",==,0)");
  for (const std::string& l : make) b.add(l);
  b.add("  endif");
  b.add(find);
  // This "if" is left open on purpose: the caller adds the property lines and then the closing "
  // endif". An object that could not be made is thereby skipped instead of being used through a 0
  // pointer.
  b.add(std::string("  if(") + var + ",!=,0)");
}

block model(qx_tmodel* m) {
  block b;
  const std::string find = "  ptr_tmodel=qx_base_getnamedmodel(ptr_tbase," + b.str(qx_model_getname(m)) + ")";
  // The selector must match the entry text that the asset list builds, "Model:" and the name. The
  // import works on the level open in the editor, which is also the one qx_baseed_importlevel
  // passes to the script. A model the project field does not list stays missing, and its
  // properties are skipped.
  lookup(b, find, "ptr_tmodel",
         {"    qx_baseed_projectimportasset(" + b.str((std::string("Model:") + qx_model_getname(m)).c_str()) + ")"});
  b.add("    qx_model_setdynamiclighttype(ptr_tmodel," + dec(qx_model_getdynamiclighttype(m)) + ")");
  // Flags are written in both directions, set or unset, because the level the script runs on may
  // already hold the model with the opposite value.
  b.add(qx_model_getflagmirrorcolcylinder(m) ? "    qx_model_setflagmirrorcolcylinder(ptr_tmodel)"
                                             : "    qx_model_unsetflagmirrorcolcylinder(ptr_tmodel)");
  b.add(qx_model_getflagdynamiccollision(m) ? "    qx_model_setflagdynamiccollision(ptr_tmodel)"
                                            : "    qx_model_unsetflagdynamiccollision(ptr_tmodel)");
  float h = 0, r = 0;
  qx_model_getcolcylinder(m, &h, &r);
  b.add("    qx_model_setcolcylinder(ptr_tmodel," + flt(h) + "," + flt(r) + ")");
  fieldlines(b, qx_model_getfield(m), "    qx_field_free(qx_model_getfield(ptr_tmodel))",
             "    qx_model_setfield(ptr_tmodel,");
  b.add("  endif");
  return b;
}

block actor(qx_tactor* a) {
  block b;
  const std::string find = "  ptr_tactor=qx_base_getnamedactor(ptr_tbase," + b.str(qx_actor_getname(a)) + ")";
  // A missing actor is inserted at the origin with zero angles; the lines below then place it, the
  // same way as an actor that was already there.
  lookup(b, find, "ptr_tactor",
         {"    qx_base_insertactor(ptr_tbase," + b.str(qx_actor_getname(a)) + ",0,0.0,0.0,0.0,0,0,0)"});
  qx_tmodel* m = qx_actor_getmodel(a);
  // An actor without a model gets the empty name, so the line is written in either case and
  // replaces what the target actor had.
  b.add("    qx_actor_setmodelname(ptr_tbase,ptr_tactor," + b.str(m ? qx_model_getname(m) : "") + ")");
  b.add("    qx_actor_setclassname(ptr_tactor," + b.str(qx_actor_getclassname(a)) + ")");
  float x = 0, y = 0, z = 0;
  qx_actor_getfirstpos(a, &x, &y, &z);
  b.add("    qx_actor_setfirstpos(ptr_tactor," + xyz(x, y, z) + ")");
  int32_t ax = 0, ay = 0, az = 0;
  qx_actor_getfirstang(a, &ax, &ay, &az);
  b.add("    qx_actor_setfirstang(ptr_tactor," + angles(ax, ay, az) + ")");
  fieldlines(b, qx_actor_getfield(a), "    qx_field_free(qx_actor_getfield(ptr_tactor))",
             "    qx_actor_setfield(ptr_tactor,");
  b.add("  endif");
  return b;
}

block light(qx_tlight* l) {
  block b;
  const std::string find = "  ptr_tlight=qx_base_getnamedlight(ptr_tbase," + b.str(qx_light_getname(l)) + ")";
  // A light is created from its name alone; its flags, position, radius and colour come from the
  // lines below.
  lookup(b, find, "ptr_tlight", {"    qx_base_insertlight(ptr_tbase," + b.str(qx_light_getname(l)) + ")"});
  b.add(qx_light_isenabled(l) ? "    qx_light_enable(ptr_tlight)" : "    qx_light_disable(ptr_tlight)");
  b.add(qx_light_isworld(l) ? "    qx_light_setworld(ptr_tlight)" : "    qx_light_unsetworld(ptr_tlight)");
  b.add(qx_light_isactor(l) ? "    qx_light_setactor(ptr_tlight)" : "    qx_light_unsetactor(ptr_tlight)");
  b.add(qx_light_isshadow(l) ? "    qx_light_setshadow(ptr_tlight)" : "    qx_light_unsetshadow(ptr_tlight)");
  float x = 0, y = 0, z = 0;
  qx_light_getfirstpos(l, &x, &y, &z);
  b.add("    qx_light_setfirstpos(ptr_tlight," + xyz(x, y, z) + ")");
  b.add("    qx_light_setradius(ptr_tlight," + flt(qx_light_getradius(l)) + ")");
  int32_t r = 0, g = 0, bl = 0;
  qx_light_getcolor(l, &r, &g, &bl);
  b.add("    qx_light_setcolor(ptr_tlight," + angles(r, g, bl) + ")");
  b.add("  endif");
  return b;
}

// A shadow is just a pair of names, sector and object, with no properties to set. So one index
// test replaces the double lookup: -1 means missing, and the pair is inserted.
block shadow(qx_tbase* level, int32_t i) {
  block b;
  char sector[512] = {}, object[512] = {};
  qx_base_getshadowname(level, i, sector, object);
  const std::string names = b.str(sector) + "," + b.str(object);
  b.add("  if(qx_base_getshadowindex(ptr_tbase," + names + "),==,-1)");
  b.add("    qx_base_insertshadow(ptr_tbase," + names + ")");
  b.add("  endif");
  return b;
}

// Follows the same find, make, find again pattern as lookup(), written out here. A null bitmap
// gives an empty name, and a null material gives no animation, speed and size 0, and both flags
// off.
block bitmap(qx_tbase* level, int32_t i) {
  block b;
  qx_tbitmap* bm = qx_base_getindexedbitmap(level, i);
  qx_tmaterial3d* m = qx_base_getindexedbitmapmaterial3d(level, i);
  const char* name = bm ? qx_bitmap_getname(bm) : "";
  b.add("  ptr_tbitmap=qx_base_getnamedbitmap(ptr_tbase," + b.str(name) + ")");
  b.add("  if(ptr_tbitmap,==,0)");
  b.add("  qx_baseed_projectimportasset(" + b.str((std::string("Bitmap:") + name).c_str()) + ")");
  b.add("  endif");
  // The search has to come after the import, because importing deletes the level's bitmap of that
  // name, even the placeholder just created, and inserts the loaded picture.
  b.add("  ptr_tbitmap=qx_base_getnamedbitmap(ptr_tbase," + b.quoted(name) + ")");
  b.add("  if(ptr_tbitmap,!=,0)");
  b.add("    ptr_tmaterial3d=qx_base_getnamedbitmapmaterial3d(ptr_tbase," + b.quoted(name) + ")");
  // Animation is switched off first, then at most one type is switched on. A material without a
  // type thus ends with none, whatever the target level had.
  b.add("    qx_material3d_disableanimation(ptr_tmaterial3d)");
  if (m) {
    if (qx_material3d_isanimationtypeblock(m)) b.add("    qx_material3d_setanimationtypeblock(ptr_tmaterial3d)");
    else if (qx_material3d_isanimationtypescroll(m)) b.add("    qx_material3d_setanimationtypescroll(ptr_tmaterial3d)");
    else if (qx_material3d_isanimationtypewave(m)) b.add("    qx_material3d_setanimationtypewave(ptr_tmaterial3d)");
    else if (qx_material3d_isanimationtypetexture(m))
      b.add("    qx_material3d_setanimationtypetexture(ptr_tmaterial3d)");
  }
  int32_t sx = 0, sy = 0;
  if (m) qx_material3d_getanimationsize(m, &sx, &sy);
  b.add("    qx_material3d_setanimationspeed(ptr_tmaterial3d," + dec(m ? qx_material3d_getanimationspeed(m) : 0) + ")");
  b.add("    qx_material3d_setanimationsize(ptr_tmaterial3d," + dec(sx) + "," + dec(sy) + ")");
  b.add(std::string("    qx_material3d_setmipmap(ptr_tmaterial3d,") + (m && qx_material3d_getmipmap(m) ? "1" : "0") + ")");
  b.add(std::string("    qx_material3d_setdynamic(ptr_tmaterial3d,") + (m && qx_material3d_isdynamic(m) ? "1" : "0") + ")");
  b.add("  endif");
  return b;
}

block path(qx_tpath* p) {
  block b;
  const std::string find = "  ptr_tpath=qx_base_getnamedpath(ptr_tbase," + b.quoted(qx_path_getname(p)) + ")";
  const int32_t k = qx_path_getnbkey(p);
  lookup(b, find, "ptr_tpath",
         {"    ptr_tpath=qx_path_new()", "    qx_path_setname(ptr_tpath," + b.str(qx_path_getname(p)) + ")",
          "    qx_base_insertpath(ptr_tbase,ptr_tpath)"});
  b.add("    qx_path_setanimationspeed(ptr_tpath," + dec(qx_path_getanimationspeed(p)) + ")");
  // The script variable d says whether the path differs: 0 for the same, 1 for rebuild. A path
  // that already matches is left untouched.
  b.add("    if(qx_path_getnbkey(ptr_tpath),==," + dec(k) + ")");
  b.add("      d=0");
  b.add("    else");
  b.add("      d=1");
  b.add("    endif");
  // Keys are compared only when the counts agree, so the indices 0 to k-1 exist in the path being
  // read.
  b.add("    if(d,==,0)");
  for (int32_t j = 0; j < k; ++j) {
    float x = 0, y = 0, z = 0;
    int32_t ax = 0, ay = 0, az = 0;
    qx_path_getkey(p, j, &x, &y, &z, &ax, &ay, &az);
    b.add("      qx_path_getkey(ptr_tpath," + dec(j) + ",posx,posy,posz,angx,angy,angz)");
    // Positions are compared as whole numbers: 10.2 and 10.9 both count as 10 and cause no
    // rebuild. Angles are ints and are compared exactly.
    b.add("    if(casttoint(posx),!=," + truncated(x) + ")");
    b.add("      d=1");
    b.add("    elseif(casttoint(posy),!=," + truncated(y) + ")");
    b.add("      d=1");
    b.add("    elseif(casttoint(posz),!=," + truncated(z) + ")");
    b.add("      d=1");
    b.add("    elseif(angx,!=," + dec(ax) + ")");
    b.add("      d=1");
    b.add("    elseif(angy,!=," + dec(ay) + ")");
    b.add("      d=1");
    b.add("    elseif(angz,!=," + dec(az) + ")");
    b.add("      d=1");
    b.add("    endif");
  }
  b.add("    endif");
  b.add("    if(d,==,1)");
  // A rebuild starts from an empty path, so each insert at the current count appends. For the
  // third key the count is 2: it is inserted at 2, the count becomes 3, and the key is set at
  // 3-1=2.
  b.add("      qx_path_deleteall(ptr_tpath)");
  for (int32_t j = 0; j < k; ++j) {
    float x = 0, y = 0, z = 0;
    int32_t ax = 0, ay = 0, az = 0;
    qx_path_getkey(p, j, &x, &y, &z, &ax, &ay, &az);
    b.add("      qx_path_insertkey(ptr_tpath,qx_path_getnbkey(ptr_tpath))");
    // Unlike in the comparison, the position is written with its fraction.
    b.add("      qx_path_setkey(ptr_tpath,qx_path_getnbkey(ptr_tpath)-1," + xyz(x, y, z) + "," + angles(ax, ay, az) +
          ")");
  }
  b.add("    endif");
  b.add("  endif");
  return b;
}

block eventbox(qx_teventbox* e) {
  block b;
  const std::string find =
      "  ptr_teventbox=qx_base_getnamedeventbox(ptr_tbase," + b.str(qx_eventbox_getname(e)) + ")";
  lookup(b, find, "ptr_teventbox",
         {"    ptr_teventbox=qx_eventbox_new()", "    qx_eventbox_setname(ptr_teventbox," + b.str(qx_eventbox_getname(e)) + ")",
          "    qx_base_inserteventbox(ptr_tbase,ptr_teventbox)"});
  b.add(qx_eventbox_isenabled(e) ? "    qx_eventbox_enable(ptr_teventbox)" : "    qx_eventbox_disable(ptr_teventbox)");
  float x = 0, y = 0, z = 0;
  qx_eventbox_getfirstpos(e, &x, &y, &z);
  b.add("    qx_eventbox_setfirstpos(ptr_teventbox," + xyz(x, y, z) + ")");
  b.add("    qx_eventbox_settype(ptr_teventbox," + dec(qx_eventbox_gettype(e)) + ")");
  b.add("    qx_eventbox_setradius(ptr_teventbox," + flt(qx_eventbox_getradius(e)) + ")");
  // The size overwrites x, y and z, so the line with the position must have been added before this
  // call.
  qx_eventbox_getsize(e, &x, &y, &z);
  b.add("    qx_eventbox_setsize(ptr_teventbox," + xyz(x, y, z) + ")");
  int32_t ax = 0, ay = 0, az = 0;
  qx_eventbox_getang(e, &ax, &ay, &az);
  // The operation is registered as setang.
  b.add("    qx_eventbox_setang(ptr_teventbox," + angles(ax, ay, az) + ")");
  b.add("    qx_eventbox_setcollisionid(ptr_teventbox," + dec(qx_eventbox_getcollisionid(e)) + ")");
  fieldlines(b, qx_eventbox_getfield(e), "    qx_field_free(qx_eventbox_getfield(ptr_teventbox))",
             "    qx_eventbox_setfield(ptr_teventbox,");
  b.add("  endif");
  return b;
}

// The block and its closing empty line, unless a line of it is too long.
void emit(lines* out, const block& b) {
  // The whole block is checked before anything is copied, so one long line keeps out the complete
  // object and the script stays balanced.
  for (const std::string& l : b.out) {
    if (l.size() > kLongest) {
      qx_winbox_printcolorconsol("qx_baseed_exportlevel() error: line too long, object left out!", kRed);
      return;
    }
  }
  // Comes after the length check, so an object that is left out gets the error alone and no
  // warning about replaced characters.
  if (b.replaced)
    qx_winbox_printcolorconsol(
        "qx_baseed_exportlevel() warning: line break or tab in a name or value replaced by a blank!", kRed);
  out->insert(out->end(), b.out.begin(), b.out.end());
  out->push_back("");
}

}  // namespace

bool qx_baseed_levelscriptname(const char* levelname, char* out) {
  // A refused name leaves an empty string. The buffer needs room for 499 characters, ".cfg" and
  // the final zero, 504 bytes; both callers here pass 512.
  out[0] = 0;
  // A null name makes ok false before strlen is reached, and the loop tests ok before it reads
  // through p.
  bool ok = levelname && levelname[0] && std::strlen(levelname) < 500 && std::strcmp(levelname, ".") != 0;
  // Two dots in a row are refused anywhere, so "a..b" fails while "level.1" passes and becomes
  // level.1.cfg. The unsigned cast keeps bytes above 127 from counting as negative, and so as
  // control characters, where char is signed.
  for (const char* p = levelname; ok && *p; ++p)
    if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 32 || *p == 127 || (p[0] == '.' && p[1] == '.'))
      ok = false;
  if (!ok) {
    qx_winbox_printcolorconsol("qx_baseed_levelscript() error: the level's name is not a file name!", kRed);
    return false;
  }
  qx_str_copy(out, levelname);
  qx_str_append(out, ".cfg");
  return true;
}

namespace {

// The lines of the level's script.
lines scriptlines(qx_tbase* level) {
  lines out = {"class baseedimporter", "", "declarefunction nothing,main,qx_tbase,ptr_tbase", "",
               "function main,ptr_tbase", "  dim ptr_tfield,qx_tfield"};
  // A variable is declared when the level has objects of its kind, by the same counts that drive
  // the loops below, so each block finds its variable declared.
  if (qx_base_getnbmodel(level)) out.push_back("  dim ptr_tmodel,qx_tmodel");
  if (qx_base_getnbactor(level)) out.push_back("  dim ptr_tactor,qx_tactor");
  if (qx_base_getnblight(level)) out.push_back("  dim ptr_tlight,qx_tlight");
  if (qx_base_getnbbitmap(level)) {
    out.push_back("  dim ptr_tbitmap,qx_tbitmap");
    out.push_back("  dim ptr_tmaterial3d,qx_tmaterial3d");
  }
  if (qx_base_getnbpath(level)) out.push_back("  dim ptr_tpath,qx_tpath");
  if (qx_base_getnbpathfind(level)) out.push_back("  dim ptr_tfind,qx_tpathfind");
  if (qx_base_getnbeventbox(level)) out.push_back("  dim ptr_teventbox,qx_teventbox");
  for (const char* d : {"  dim posx,float", "  dim posy,float", "  dim posz,float", "  dim angx,int", "  dim angy,int",
                        "  dim angz,int", "  dim d,int", ""})
    out.push_back(d);
  // Models come before actors because an actor's block sets its model by name, and that model
  // should exist by then.
  for (int32_t i = 0; i < qx_base_getnbmodel(level); ++i) emit(&out, model(qx_base_getindexedmodel(level, i)));
  for (int32_t i = 0; i < qx_base_getnbactor(level); ++i) emit(&out, actor(qx_base_getindexedactor(level, i)));
  for (int32_t i = 0; i < qx_base_getnblight(level); ++i) emit(&out, light(qx_base_getindexedlight(level, i)));
  for (int32_t i = 0; i < qx_base_getnbshadow(level); ++i) emit(&out, shadow(level, i));
  for (int32_t i = 0; i < qx_base_getnbbitmap(level); ++i) emit(&out, bitmap(level, i));
  for (int32_t i = 0; i < qx_base_getnbpath(level); ++i) emit(&out, path(qx_base_getindexedpath(level, i)));
  for (int32_t i = 0; i < qx_base_getnbeventbox(level); ++i)
    emit(&out, eventbox(qx_base_getindexedeventbox(level, i)));
  out.push_back("  return(0)");
  out.push_back("endfunction");
  return out;
}

}  // namespace

void qx_baseed_exportlevel() {
  qx_tbase* level = qx_baseed_getstate()->base;
  if (!level) return;
  char name[512];
  if (!qx_baseed_levelscriptname(qx_base_getname(level), name)) return;
  qx_ttexteditor* d = qx_winbox_texteditornew();
  int32_t n = 0;
  // The list is a temporary that lives until the loop ends. Each line goes in at row n, which
  // keeps the document in script order.
  for (const std::string& l : scriptlines(level))
    qx_winbox_texteditorinsertline(d, l.c_str(), 0, -1, n++);
  qx_winbox_texteditorsavetxt(d, name);
  qx_winbox_texteditorfree(d);
}

void qx_baseed_importlevel() {
  qx_tbase* level = qx_baseed_getstate()->base;
  if (!level) return;
  char name[512];
  // The name is tested first because the file size is asked by that name. A missing or empty
  // script ends the import without a message from here.
  if (!qx_baseed_levelscriptname(qx_base_getname(level), name) || qx_file_getsize(name) <= 0) return;
  qx_tkesclass* c = qx_kestools_compile(name);
  if (!c) return;
  // The level reaches the script as its one void argument.
  qx_kes_pushvoid(qx_is32(level) ? qx_to32(level) : 0);
  // Starts at the label "main", the function scriptlines writes with ptr_tbase as its single
  // argument. The push must come before this call, and the class is freed only after the script
  // has run.
  qx_kes_execute(c, qx_kes_getlabeladress(c, "main"), 0, 0.0f, 0);
  qx_kes_free(c);
}

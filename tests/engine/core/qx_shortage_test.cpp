// Operations a script runs, run with the heap short of memory as the
// script's call meets it (nothing to grow the heap with, a few bytes left,
// a request refused throws): for every amount left, from none to plenty,
// the operation fails as a whole or gives its whole result, the heap is
// whole, no block is kept, what it was handed is as it was, and the next
// run with memory to spare gives what a run that never ran short gives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_crunch.h"
#include "qx_dsp.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_grapheditor.h"
#include "qx_groundgenerator.h"
#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_obj3drec.h"
#include "qx_octree.h"
#include "qx_packfile.h"
#include "qx_scn3d.h"
#include "qx_sound.h"
#include "qx_stringarray.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_kescompile.h"
#include "qx_test_shortheap.h"
#include "qx_kesstate.h"
#include "qx_unwind.h"

namespace {

// One operation: its inputs made with memory to spare, the operation (its
// result, null for its failure), what the inputs and the result (null: no
// result) hold as text, and the freeing of both.
struct shortop {
  const char* what;
  uint32_t most;  // bytes left that are plenty
  std::function<void*()> prepare;
  std::function<void*(void*)> run;
  std::function<std::string(void*, void*)> look;
  std::function<void(void*, void*)> release;
};

// ---- Pictures and sounds ----

std::string bitmaptext(const qx_tbitmap* b) {
  if (!b) return "none";
  return std::string(b->name) + " " + std::to_string(b->sizex) + "x" + std::to_string(b->sizey) + "x" +
         std::to_string(b->bitpixel) + " size " + std::to_string(b->size) + " pal " +
         std::to_string(qx_dsp_getcrc(b->palette, 1024)) + " pict " +
         std::to_string(b->picture ? qx_dsp_getcrc(b->picture, b->size) : 0);
}

qx_tbitmap* gradient(const char* name, int32_t side) {
  qx_tbitmap* b = qx_bitmap_create(name, side, side, 24);
  for (int32_t i = 0; b && i < side * side; ++i)
    for (int32_t c = 0; c < 3; ++c) b->picture[3 * i + c] = static_cast<uint8_t>((i * (c + 3) + i / side * 7) & 0xFF);
  return b;
}

std::string soundtext(const qx_tsound* s) {
  if (!s) return "none";
  return std::string(s->name) + " " + std::to_string(s->freq) + " " + std::to_string(s->stereo) + " " +
         std::to_string(s->size) + " " + std::to_string(s->crunchsize) + " " +
         std::to_string(s->buffer ? qx_dsp_getcrc(s->buffer, s->size) : 0);
}

// A picture packed into a lossy mode (its packing changes the picture it
// is handed: the result is the picture, which a failure leaves raw).
shortop packing(const char* what, int32_t mode) {
  return {what,
          1536 << 10,
          [] { return static_cast<void*>(gradient("source", 90)); },
          [mode](void* in) -> void* {
            return qx_bitmap_crunchcodec(static_cast<qx_tbitmap*>(in), mode) == 0 ? in : nullptr;
          },
          [](void* in, void*) { return bitmaptext(static_cast<qx_tbitmap*>(in)); },
          [](void* in, void*) { qx_bitmap_free(static_cast<qx_tbitmap*>(in)); }};
}

// ---- Packed bytes ----

// Bytes that pack well but not to nothing: runs and repeats with a drift.
std::vector<uint8_t>* packinput() {
  auto* bytes = new std::vector<uint8_t>(24000);
  for (size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] = static_cast<uint8_t>((i / 7) % 61 + (i / 997) * 3);
  return bytes;
}

std::string packedtext(const std::vector<uint8_t>* in, const std::string* packed) {
  std::string s = std::to_string(qx_dsp_getcrc(in->data(), static_cast<int32_t>(in->size())));
  if (packed)
    s += " packed " + std::to_string(packed->size()) + " " +
         std::to_string(qx_dsp_getcrc(packed->data(), static_cast<int32_t>(packed->size())));
  return s;
}

// ---- Octrees ----

std::string octreetext(const qx_toctree* t) {
  if (!t) return "none";
  std::string s = std::to_string(t->nblevel) + " levels " + std::to_string(t->nbnode) + " nodes";
  for (int32_t k = 0; k < t->nbnode; ++k) {
    const qx_toctreenode& n = t->node[k];
    s += " " + std::to_string(n.level) + ":" + std::to_string(n.nbchild) + "/" + std::to_string(n.nbinclude);
    for (int32_t c = 0; c < n.nbchild; ++c) s += "," + std::to_string(n.child[c].id);
  }
  return s + " exclude " + std::to_string(t->nbexclude);
}

// ---- Graphs ----

std::string fieldtext(qx_tfield* f) { return f ? std::to_string(qx_field_getnbkey(f)) : "no sheet"; }

std::string graphtext(qx_tgrapheditor* g) {
  if (!g) return "none";
  std::string s = std::string(g->name) + " refs";
  for (int32_t i = 0; i < g->nbref; ++i) s += " " + std::string(g->ref[i].type) + ":" + fieldtext(g->ref[i].field);
  s += " nodes";
  for (int32_t i = 0; i < g->nbnode; ++i) {
    const qx_tgrapheditornode& n = g->node[i];
    s += " " + std::string(n.name) + ":" + fieldtext(n.field) + "[";
    for (int32_t j = 0; j < n.nblink; ++j)
      s += std::to_string(n.link[j].target) + ":" + fieldtext(n.link[j].field) + " ";
    s += "]";
  }
  return s + " pictures " + std::to_string(g->nbbitmap);
}

// A graph of two references, three nodes with keys, links between them and
// a picture.
qx_tgrapheditor* samplegraph() {
  qx_tgrapheditor* g = qx_grapheditor_new();
  qx_grapheditor_setname(g, "sample");
  for (const char* type : {"door", "key"}) {
    qx_grapheditor_insertref(g);
    qx_grapheditor_refsettype(qx_grapheditor_getindexedref(g, qx_grapheditor_getnbref(g) - 1), type);
  }
  for (const char* name : {"hall", "cellar", "tower"}) {
    qx_grapheditor_insertnode(g);
    qx_tgrapheditornode* n = qx_grapheditor_getindexednode(g, qx_grapheditor_getnbnode(g) - 1);
    qx_grapheditor_nodesetname(n, name);
    qx_field_insertkey(qx_grapheditor_nodegetfield(n), "depth", name, "");
  }
  qx_grapheditor_nodeinsertlink(g, qx_grapheditor_getindexednode(g, 0), 1);
  qx_grapheditor_nodeinsertlink(g, qx_grapheditor_getindexednode(g, 0), 2);
  qx_grapheditor_nodeinsertlink(g, qx_grapheditor_getindexednode(g, 2), 1);
  qx_grapheditor_insertbitmap(g, gradient("map", 8));
  return g;
}

// An operation that changes the graph it is handed: its result is the graph.
shortop graphchange(const char* what, void (*change)(qx_tgrapheditor*)) {
  return {what,
          24 << 10,
          [] { return static_cast<void*>(samplegraph()); },
          [change](void* in) -> void* {
            change(static_cast<qx_tgrapheditor*>(in));
            return in;
          },
          [](void* in, void*) { return graphtext(static_cast<qx_tgrapheditor*>(in)); },
          [](void* in, void*) { qx_grapheditor_free(static_cast<qx_tgrapheditor*>(in)); }};
}

// ---- The ground generator ----

std::string scenetext(qx_tscn3d* scene) {
  if (!scene) return "none";
  int32_t faces = 0;
  for (int32_t o = 0; o < qx_scn3d_getnbobj3d(scene); ++o) faces += qx_scn3d_getindexedobj3d(scene, o)->facecount;
  return std::to_string(qx_scn3d_getnbobj3d(scene)) + " objects " + std::to_string(faces) + " faces " +
         std::to_string(qx_scn3d_getnbmaterial3d(scene)) + " materials";
}

// The ground generator's state: its height picture, its textures' and
// models' names.
std::string groundtext() {
  const qx_tgroundgenerator* g = qx_groundgenerator_getstate();
  std::string text = bitmaptext(g->height);
  for (int32_t i = 0; i < g->nbtexture; ++i) text += " | " + bitmaptext(g->textures[i]);
  for (int32_t i = 0; i < g->nbmodel; ++i) text += " | " + scenetext(g->models[i].scene);
  return text;
}

// ---- The compiler ----

// A program of a few functions, a user type, a template and the block
// statements: its result is 1000 + 55 + 3 * 7.
const char kProgram[] =
    "type pair,nothing\ndim lo,int\ndim hi,int\nendtype\n"
    "template twice,r,v\nmov r,v\nadd r,v\nendtemplate\n"
    "declarefunction int,sum,int,n\n"
    "declarefunction int,main\n"
    "$d9=main()\nend $d9\n"
    "function sum,n\ndim i,int\ndim t,int\nt=0\nfor i,1,>=,n,1\nt=t+i\nnext\nreturn t\nendfunction\n"
    "function main\ndim r,int\ndim k,int\nr=1000\nr=r+sum(10)\nk=0\n"
    "while k,<,3\nr=r+7\nk=k+1\nwend\n"
    "if r,==,1076\ntwice $d8,0\nelse\nr=0\nendif\nreturn r\nendfunction\n";

std::string classtext(qx_tkesclass* c) {
  if (!c) return qx_kes_machine.compiling ? "a compilation left in progress" : "none";
  return "result " + std::to_string(qx_test_kesrun(c)) + " instructions " + std::to_string(c->nbinstruction) +
         " labels " + std::to_string(c->nblabel);
}

// ---- Files read by name ----

std::string stringstext(qx_tstringarray* a) {
  if (!a) return "none";
  std::string s = std::string(a->name) + ":";
  for (int32_t i = 0; i < qx_stringarray_getnbstring(a); ++i)
    s += " " + std::string(qx_stringarray_getstring(a, i)) + "=" + std::to_string(qx_stringarray_getuservalue(a, i));
  return s;
}

// Sixty texts, forty of them different (duplicates share their text).
void writestrings(const char* path) {
  qx_tstringarray* a = qx_stringarray_new();
  qx_stringarray_setname(a, "names");
  for (int32_t i = 0; i < 60; ++i) {
    const int32_t k = qx_stringarray_insertstring(a, ("text number " + std::to_string(i % 40)).c_str());
    qx_stringarray_setuservalue(a, k, i * 7);
  }
  qx_stringarray_save(a, path);
  qx_stringarray_free(a);
}

// What a packed file holds, as its reader answers it.
struct unpacked {
  char name[512];
  int32_t size;
};

std::vector<uint8_t> packsample(uint32_t seed) {
  std::vector<uint8_t> data = qx_test_noise(2000, seed);
  data.resize(6000, 'a');
  return data;
}

// The members of a container: name, size, offset.
std::string containertext(qx_tfilevirtual* c) {
  if (!c) return "none";
  std::string s = std::string(qx_filevirtual_getname(c)) + ":";
  for (int32_t i = 0; i < qx_stringarray_getnbstring(c->files); ++i)
    s += " " + std::string(qx_stringarray_getstring(c->files, i)) + " " +
         std::to_string(qx_stringarray_getuservalue(c->files, i)) + "@" +
         std::to_string(qx_stringarray_getuserid(c->files, i));
  return s;
}

// The program compiled, saved as a class file and freed; packed: stored
// once more in a packed file under the name.
void writeclass(const char* packed) {
  qx_test_writefile("prog.kes", qx_test_bytes(kProgram));
  qx_tkesclass* c = qx_kes_compile("prog.kes");
  qx_kes_save(c, "prog.kex");
  qx_kes_free(c);
  if (!packed) return;
  const std::vector<uint8_t> bytes = qx_test_readfile("prog.kex");
  qx_packfile_save(packed, "prog", bytes.data(), 5, static_cast<int32_t>(bytes.size()));
}

std::string classlook(void* r) { return classtext(static_cast<qx_tkesclass*>(r)); }
void classfree(void* r) { qx_kes_free(static_cast<qx_tkesclass*>(r)); }

// Sixty members of two files (the current form).
void writecontainer(const char* path) {
  qx_test_writefile("one.bin", qx_test_noise(300, 1));
  qx_test_writefile("two.bin", qx_test_noise(700, 2));
  qx_filevirtual_createopen(path);
  for (int32_t i = 0; i < 30; ++i) {
    qx_filevirtual_createaddfile("one.bin", ("first/member" + std::to_string(i)).c_str());
    qx_filevirtual_createaddfile("two.bin", ("second/member" + std::to_string(i)).c_str());
  }
  qx_filevirtual_createclose();
}

// Forty members of three bytes in the old flat form: 80 unread bytes, then
// name, size and offset entries up to a zero byte, then the members.
void writeflat(const char* path) {
  std::vector<uint8_t> flat(80, 0xEE);
  for (int32_t i = 0; i < 40; ++i) {
    const std::string name = "member" + std::to_string(i);
    flat.insert(flat.end(), name.begin(), name.end());
    flat.insert(flat.end(), {0, 3, 0, 0, 0, static_cast<uint8_t>(3 * i), 0, 0, 0});
  }
  flat.push_back(0);
  flat.resize(flat.size() + 120, 'z');
  qx_test_writefile(path, flat);
}

std::string containerlook(void* r) { return containertext(static_cast<qx_tfilevirtual*>(r)); }
void containerfree(void* r) { qx_filevirtual_delete(static_cast<qx_tfilevirtual*>(r)); }

// A load by name: its file written, then held as a memory file under that
// name (a disk file is not opened short of memory: its stream record comes
// from the address space the shortage took), read, looked at and freed.
shortop fileread(const char* what, uint32_t most, const char* path, void (*write)(const char*),
                 void* (*read)(const char*), std::string (*look)(void*), void (*release)(void*)) {
  return {what,
          most,
          [=] {
            write(path);
            qx_filememory_install(path);
            return nullptr;
          },
          [=](void*) { return read(path); },
          [=](void*, void* r) { return look(r); },
          [=](void*, void* r) {
            release(r);
            qx_filememory_uninstall(path);
          }};
}

std::vector<shortop> operations() {
  return {
      {"qx_bitmap_create", 80 << 10, [] { return nullptr; },
       [](void*) -> void* { return qx_bitmap_create("made", 100, 60, 24); },
       [](void*, void* r) { return bitmaptext(static_cast<qx_tbitmap*>(r)); },
       [](void*, void* r) { qx_bitmap_free(static_cast<qx_tbitmap*>(r)); }},
      {"qx_bitmap_copy", 80 << 10, [] { return static_cast<void*>(gradient("source", 90)); },
       [](void* in) -> void* { return qx_bitmap_copy(static_cast<qx_tbitmap*>(in)); },
       [](void* in, void* r) {
         return bitmaptext(static_cast<qx_tbitmap*>(in)) + " | " + bitmaptext(static_cast<qx_tbitmap*>(r));
       },
       [](void* in, void* r) {
         qx_bitmap_free(static_cast<qx_tbitmap*>(r));
         qx_bitmap_free(static_cast<qx_tbitmap*>(in));
       }},
      packing("qx_bitmap_crunchcodec into a DCT stream", 7),
      packing("qx_bitmap_crunchcodec into a block stream", 9),
      // The LZ pass into a work block, then Huffman.
      {"qx_crunch_pack", 1 << 20, [] { return static_cast<void*>(packinput()); },
       [](void* in) -> void* {
         const auto* bytes = static_cast<std::vector<uint8_t>*>(in);
         int32_t size = static_cast<int32_t>(bytes->size());
         qx_townedblock<uint8_t> out(static_cast<uint8_t*>(qx_mem_alloc(qx_crunch_getsize(size), "test", __LINE__)));
         if (!out || qx_crunch_pack(bytes->data(), nullptr, out.get(), 0, &size, 5) != 0) return nullptr;
         return new std::string(reinterpret_cast<const char*>(out.get()), static_cast<size_t>(size));
       },
       [](void* in, void* r) {
         return packedtext(static_cast<std::vector<uint8_t>*>(in), static_cast<std::string*>(r));
       },
       [](void* in, void* r) {
         delete static_cast<std::string*>(r);
         delete static_cast<std::vector<uint8_t>*>(in);
       }},
      {"qx_sound_create", 40 << 10, [] { return nullptr; },
       [](void*) -> void* { return qx_sound_create("beep", 22050, 1, 6000); },
       [](void*, void* r) { return soundtext(static_cast<qx_tsound*>(r)); },
       [](void*, void* r) { qx_sound_free(static_cast<qx_tsound*>(r)); }},
      {"qx_octree_new", 160 << 10, [] { return nullptr; },
       [](void*) -> void* { return qx_octree_new(0.0f, 0.0f, 0.0f, 1024.0f, 64.0f, nullptr, nullptr); },
       [](void*, void* r) { return octreetext(static_cast<qx_toctree*>(r)); },
       [](void*, void* r) { qx_octree_free(static_cast<qx_toctree*>(r)); }},
      {"qx_octree_copy", 160 << 10,
       [] { return static_cast<void*>(qx_octree_new(0.0f, 0.0f, 0.0f, 1024.0f, 64.0f, nullptr, nullptr)); },
       [](void* in) -> void* { return qx_octree_copy(static_cast<qx_toctree*>(in)); },
       [](void* in, void* r) {
         return octreetext(static_cast<qx_toctree*>(in)) + " | " + octreetext(static_cast<qx_toctree*>(r));
       },
       [](void* in, void* r) {
         qx_octree_free(static_cast<qx_toctree*>(r));
         qx_octree_free(static_cast<qx_toctree*>(in));
       }},
      {"qx_grapheditor_copy", 24 << 10, [] { return static_cast<void*>(samplegraph()); },
       [](void* in) -> void* { return qx_grapheditor_copy(static_cast<qx_tgrapheditor*>(in)); },
       [](void* in, void* r) {
         return graphtext(static_cast<qx_tgrapheditor*>(in)) + " | " + graphtext(static_cast<qx_tgrapheditor*>(r));
       },
       [](void* in, void* r) {
         qx_grapheditor_free(static_cast<qx_tgrapheditor*>(r));
         qx_grapheditor_free(static_cast<qx_tgrapheditor*>(in));
       }},
      // The graph read from a file its caller holds open (the opening of
      // files is the file layer's own).
      {"qx_grapheditor_loadchunck", 64 << 10,
       [] {
         qx_tgrapheditor* g = samplegraph();
         qx_grapheditor_save(g, "sample.grp");
         qx_grapheditor_free(g);
         auto* handle = new int32_t(-1);
         qx_file_open("sample.grp", handle, QX_FILE_READ);
         return static_cast<void*>(handle);
       },
       [](void* in) -> void* {
         const int32_t handle = *static_cast<int32_t*>(in);
         return qx_grapheditor_loadchunck(handle, qx_file_getsize("sample.grp"), 0);
       },
       [](void*, void* r) { return graphtext(static_cast<qx_tgrapheditor*>(r)); },
       [](void* in, void* r) {
         qx_grapheditor_free(static_cast<qx_tgrapheditor*>(r));
         qx_file_close(*static_cast<int32_t*>(in));
         delete static_cast<int32_t*>(in);
       }},
      graphchange("qx_grapheditor_insertref", qx_grapheditor_insertref),
      graphchange("qx_grapheditor_insertnode", qx_grapheditor_insertnode),
      graphchange("qx_grapheditor_nodeinsertlink",
                  [](qx_tgrapheditor* g) { qx_grapheditor_nodeinsertlink(g, qx_grapheditor_getindexednode(g, 1), 2); }),
      {"qx_groundgenerator_generatescn3d", 1 << 20,
       [] {
         qx_groundgenerator_install();
         qx_groundgenerator_setbitmapheight(gradient("height", 16));
         return nullptr;
       },
       [](void*) -> void* { return qx_groundgenerator_generatescn3d(); },
       [](void*, void* r) {
         return bitmaptext(qx_groundgenerator_getstate()->height) + " | " + scenetext(static_cast<qx_tscn3d*>(r));
       },
       [](void*, void* r) {
         qx_scn3d_free(static_cast<qx_tscn3d*>(r));
         qx_groundgenerator_free();
         qx_groundgenerator_uninstall();
       }},
      // A file read whole takes the state's place; one that ran short keeps
      // the state there was. The file is held in memory, as fileread's.
      {"qx_groundgenerator_load", 256 << 10,
       [] {
         qx_groundgenerator_install();
         if (qx_file_getsize("land.gnd") <= 0) {
           qx_groundgenerator_setbitmapheight(gradient("saved", 16));
           qx_groundgenerator_inserttexture(gradient("detail", 32));
           qx_tscn3d* model = qx_scn3d_new();
           qx_scn3d_createbox(model, "box", 0, 0, 0, 1, 1, 1, 0, 2, 255, 255, 255, 255);
           qx_groundgenerator_insertmodel();
           qx_groundgenerator_setmodelscn3d(0, model);
           qx_groundgenerator_save("land.gnd");
           qx_groundgenerator_free();
         }
         qx_filememory_install("land.gnd");
         qx_groundgenerator_setbitmapheight(gradient("kept", 16));
         return nullptr;
       },
       [](void*) -> void* {
         qx_groundgenerator_load("land.gnd");
         qx_tgroundgenerator* g = qx_groundgenerator_getstate();
         return g->height && std::strcmp(g->height->name, "saved") == 0 ? g : nullptr;
       },
       [](void*, void*) { return groundtext(); },
       [](void*, void*) {
         qx_groundgenerator_free();
         qx_groundgenerator_uninstall();
         qx_filememory_uninstall("land.gnd");
       }},
      fileread("qx_stringarray_load", 32 << 10, "names.sar", writestrings,
               [](const char* path) -> void* { return qx_stringarray_load(path); },
               [](void* r) { return stringstext(static_cast<qx_tstringarray*>(r)); },
               [](void* r) { qx_stringarray_free(static_cast<qx_tstringarray*>(r)); }),
      {"qx_packfile_load", 32 << 10,
       [] {
         const std::vector<uint8_t> data = packsample(3);
         qx_packfile_save("data.pak", "member", data.data(), 5, static_cast<int32_t>(data.size()));
         qx_filememory_install("data.pak");
         return static_cast<void*>(new unpacked{});
       },
       [](void* in) -> void* {
         auto* out = static_cast<unpacked*>(in);
         void* buffer = nullptr;
         return qx_packfile_load("data.pak", out->name, &buffer, &out->size) == 0 ? buffer : nullptr;
       },
       [](void* in, void* r) {
         if (!r) return std::string("none");
         const auto* out = static_cast<unpacked*>(in);
         return std::string(out->name) + " " + std::to_string(out->size) + " " +
                std::to_string(qx_dsp_getcrc(r, out->size));
       },
       [](void* in, void* r) {
         if (r) qx_mem_dealloc(r, QX_SOURCE(qx_test), __LINE__);
         qx_filememory_uninstall("data.pak");
         delete static_cast<unpacked*>(in);
       }},
      fileread("qx_kes_load", 128 << 10, "prog.kex", [](const char*) { writeclass(nullptr); },
               [](const char* path) -> void* { return qx_kes_load(path); }, classlook, classfree),
      fileread("qx_kes_load of a packed class file", 128 << 10, "prog.kez", writeclass,
               [](const char* path) -> void* { return qx_kes_load(path); }, classlook, classfree),
      fileread("qx_filevirtual_insert", 32 << 10, "bundle.dat", writecontainer,
               [](const char* path) -> void* { return qx_filevirtual_insert(path, 0); }, containerlook,
               containerfree),
      fileread("qx_filevirtual_insert of the flat form", 32 << 10, "flat.dat", writeflat,
               [](const char* path) -> void* { return qx_filevirtual_insert(path, 0); }, containerlook,
               containerfree),
      {"qx_kes_compile", 256 << 10,
       [] {
         qx_test_writefile("prog.kes", qx_test_bytes(kProgram));
         return nullptr;
       },
       [](void*) -> void* { return qx_kes_compile("prog.kes"); },
       [](void*, void* r) { return classtext(static_cast<qx_tkesclass*>(r)); },
       [](void*, void* r) { qx_kes_free(static_cast<qx_tkesclass*>(r)); }},
  };
}

}  // namespace

TEST(qx_shortage, an_operation_short_of_memory_fails_whole_and_keeps_nothing) {
  qx_test_folder folder;
  qx_test_shortheap heap(16u << 20);
  qx_test_kesfresh fresh;
  for (const shortop& op : operations()) {
    SCOPED_TRACE(op.what);
    void* in = op.prepare();
    void* clean = op.run(in);
    ASSERT_NE(clean, nullptr) << "with memory to spare";
    const std::string want = op.look(in, clean);
    op.release(in, clean);
    int32_t failures = 0;
    for (uint32_t left : qx_test_shortsteps(op.most, 24)) {
      SCOPED_TRACE("bytes left: " + std::to_string(left));
      const int32_t blocks = qx_test_shortheap::blocks();
      in = op.prepare();
      const std::string before = op.look(in, nullptr);
      void* made = nullptr;
      const bool thrown = qx_test_shortheap::runshort(left, [&] { made = op.run(in); });
      qx_lowmem_checkall(__FILE__, __LINE__);
      if (thrown || !made) {
        ++failures;
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(op.look(in, nullptr), before) << "nothing half made";
      } else {
        EXPECT_EQ(op.look(in, made), want) << "a run that did not fail is whole";
      }
      op.release(in, made);
      EXPECT_EQ(qx_test_shortheap::blocks(), blocks) << "blocks kept";
      EXPECT_EQ(qx_test_shortheap::blocksof("qx_file"), 0) << "a file left open";
      // The next run, with memory to spare.
      in = op.prepare();
      made = op.run(in);
      EXPECT_EQ(op.look(in, made), want);
      op.release(in, made);
      EXPECT_EQ(qx_test_shortheap::blocks(), blocks);
    }
    EXPECT_GT(failures, 0) << "no step ran short";
  }
}

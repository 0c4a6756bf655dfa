// The project file: a save read member by member by the Python reader
// (qx_prjt.py), the Python writer's file loaded and saved again byte for
// byte, the edge cases of the format, and damaged files read as far as they
// go with one console line each. The files written here seed fuzz_prjt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_scn3d.h"
#include "qx_world3d.h"
#include "qx_field.h"
#include "qx_grapheditor.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_test_corpus.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kSrc[] = "tests/qx_baseedproject_test";

// Runs Python with the project module as prj, the ETXT module as etxt and
// the packer as crunch. byname(p) puts the project's scripts in the order a
// load leaves them: by the name of their source ("" without one), A-Z taken
// as a-z, bytes compared unsigned, a shorter name first, ties kept in order.
std::string prjpython(const std::string& body) {
  std::string script = "import sys, json, struct\nsys.path.insert(0, '" + qx_test_sourcepath("support") +
                       "')\nimport qx_prjt as prj, qx_etxt_reference as etxt, qx_crunch_reference as crunch\n"
                       "def namekey(e):\n"
                       "    n = etxt.read(e['etxt'])['name'] if len(e.get('etxt', b'')) > 8 else ''\n"
                       "    return bytes(c + 32 if 65 <= c <= 90 else c for c in n.encode('latin-1'))\n"
                       "def byname(p):\n"
                       "    p['basic'] = sorted(p['basic'], key=namekey)\n"
                       "    return p\n" +
                       body;
  bool ok = false;
  std::string out = qx_test_python(script, "", &ok);
  EXPECT_TRUE(ok) << out;
  return out;
}

qx_ttexteditor* source(const char* name, int32_t lines) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  qx_winbox_texteditorsetname(d, name);
  for (int32_t i = 0; i < lines; ++i) {
    std::string t = std::string("  print(\"") + name + " line " + std::to_string(i) + "\");";
    qx_winbox_texteditorinsertline(d, t.c_str(), -1, -1, i);
  }
  return d;
}

class qx_baseed_project : public qx_test_engine {
 protected:
  int32_t pack = 0;
  void SetUp() override {
    qx_test_engine::SetUp();
    pack = qx_sys_getpack();
  }
  void TearDown() override {
    qx_baseed_freeproject();
    qx_sys_setpack(pack);
    qx_test_engine::TearDown();
  }
  static qx_tbaseedstate* st() { return qx_baseed_getstate(); }

  // The project the tests start from: a project field, a precompiled
  // header, three scripts (one without source, one with compiled code, one
  // with every flag bit), two field templates and a graph.
  static std::vector<uint8_t> sample() {
    qx_tbaseedstate* s = st();
    s->projectfield = qx_field_new();
    qx_field_insertkey(s->projectfield, "texturedir", "resources/textures/", "string");
    qx_field_insertkey(s->projectfield, "autoloadconfig", "0", "bool");
    std::vector<uint8_t> pchd = qx_test::corpus_text(3000, 7);
    s->pchdsize = static_cast<int32_t>(pchd.size());
    s->pchddata = static_cast<uint8_t*>(qx_mem_copyalloc(pchd.data(), s->pchdsize, kSrc, __LINE__));
    s->nbbasic = 3;
    s->basic = static_cast<qx_tbaseedbasic*>(qx_mem_clearalloc(3 * sizeof(qx_tbaseedbasic), kSrc, __LINE__));
    const char* names[] = {"basic/ammo.kes", "", "basic/door.kes"};
    for (int32_t i = 0; i < 3; ++i) {
      qx_tbaseedbasic& b = s->basic[i];
      if (names[i][0]) b.source = source(names[i], 20 + 10 * i);
      qx_str_copy(b.level, i == 2 ? "level1" : "");
      qx_str_copy(b.kexname, (std::string("kex/script") + std::to_string(i) + ".kex").c_str());
      qx_str_copy(b.location, (std::string("basic/script") + std::to_string(i) + ".kes").c_str());
      b.flags = i == 2 ? 15 : i;
      b.posx = 3 * i + 1;
      b.posy = -7 * i;
    }
    s->basic[2].objectsize = 100;
    s->basic[2].object = static_cast<uint8_t*>(qx_mem_alloc(100, kSrc, __LINE__));
    for (int32_t i = 0; i < 100; ++i) s->basic[2].object[i] = static_cast<uint8_t>(i * 37);
    s->nbfield = 2;
    s->field = static_cast<qx_tfield**>(qx_mem_clearalloc(2 * sizeof(qx_tfield*), kSrc, __LINE__));
    for (int32_t i = 0; i < 2; ++i) {
      s->field[i] = qx_field_new();
      qx_field_insertkey(s->field[i], "baseed_field", i ? "door" : "ammo", "string");
      qx_field_insertkey(s->field[i], "count", "3", "int");
    }
    s->nbgrapheditor = 1;
    s->grapheditor =
        static_cast<qx_tgrapheditor**>(qx_mem_clearalloc(sizeof(qx_tgrapheditor*), kSrc, __LINE__));
    s->grapheditor[0] = qx_grapheditor_new();
    qx_grapheditor_setname(s->grapheditor[0], "dialogue");
    return pchd;
  }
};

std::string hex(const std::vector<uint8_t>& b) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) {
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

TEST_F(qx_baseed_project, a_save_reads_back_member_by_member_in_python_and_in_the_engine) {
  qx_sys_setpack(3);
  std::vector<uint8_t> pchd = sample();
  qx_baseed_saveproject("game.prj");
  EXPECT_EQ(qx_sys_getpack(), 3);
  qx_test_fuzzseed("prjt", "sample", qx_test_readfile("game.prj"));
  // The Python reader: every chunk in its place, every member as held.
  std::string out = prjpython(
      "p = prj.read(open('game.prj', 'rb').read())\n"
      "assert p['version'] == 5977 and p['pack'] == 3 and p['listtag'] == 'BASI'\n"
      "assert p['pchdsize'] == 3000 and p['pchd'] == crunch.pack(3, 0, bytes.fromhex('" +
      hex(pchd) +
      "'))\n"
      "b = p['basic']\n"
      "assert [(e['level'], e['kexname'], e['location'], e['flags'], e['posx'], e['posy'], e['objectsize']) "
      "for e in b] == [('', 'kex/script0.kex', 'basic/script0.kes', 0, 1, 0, 0), "
      "('', 'kex/script1.kex', 'basic/script1.kes', 1, 4, -7, 0), "
      "('level1', 'kex/script2.kex', 'basic/script2.kes', 15, 7, -14, 100)], b\n"
      "assert b[2]['object'] == bytes((i * 37) % 256 for i in range(100)) and b[0]['object'] == b''\n"
      "assert b[1]['etxt'] == prj.chunk('ETXT')\n"
      "for e, name, n in ((b[0], 'basic/ammo.kes', 20), (b[2], 'basic/door.kes', 40)):\n"
      "    d = etxt.read(e['etxt'])\n"
      "    lines = ['  print(\"%s line %d\");' % (name, i) for i in range(n)]\n"
      "    assert d['name'] == name and d['level'] == 2, (d['name'], d['level'])\n"
      "    assert etxt.packed_equals(d, lines, [-1] * n, [-1] * n)\n"
      "assert len(p['fields']) == 2 and len(p['graphs']) == 1 and len(p['projectfield']) > 8\n"
      "print('ok')\n");
  EXPECT_EQ(out, "ok\n");

  // The engine reads back what it wrote, the scripts in name order: the
  // one without a source has the empty name and comes first, then
  // "basic/ammo.kes", then "basic/door.kes".
  qx_tbaseedstate before = *st();
  std::vector<qx_ttexteditor*> sources;
  for (int32_t i = 0; i < 3; ++i) sources.push_back(qx_winbox_texteditorcopy(before.basic[i].source));
  qx_baseed_freeproject();
  qx_tbase* other = qx_base_new();
  EXPECT_EQ(qx_baseed_loadproject(other, "game.prj"), other);
  qx_tbaseedstate* s = st();
  ASSERT_EQ(s->nbbasic, 3);
  ASSERT_NE(s->basic, nullptr);
  const int32_t saved[] = {1, 0, 2};  // the saved index of each loaded script
  for (int32_t at = 0; at < 3; ++at) {
    const int32_t i = saved[at];
    SCOPED_TRACE(i);
    const qx_tbaseedbasic& b = s->basic[at];
    EXPECT_EQ(b.flags, i == 2 ? 15 : i);
    EXPECT_EQ(b.posx, 3 * i + 1);
    EXPECT_EQ(b.posy, -7 * i);
    EXPECT_STREQ(b.kexname, (std::string("kex/script") + std::to_string(i) + ".kex").c_str());
    EXPECT_STREQ(b.level, i == 2 ? "level1" : "");
    if (sources[i]) {
      ASSERT_NE(b.source, nullptr);
      EXPECT_EQ(qx_winbox_texteditorcmp(b.source, sources[i]), 0);
      EXPECT_STREQ(qx_winbox_texteditorgetname(b.source), qx_winbox_texteditorgetname(sources[i]));
    } else {
      EXPECT_EQ(b.source, nullptr);
    }
    qx_winbox_texteditorfree(sources[i]);
  }
  EXPECT_EQ(s->basic[1].objectsize, 0);
  EXPECT_EQ(s->basic[1].object, nullptr);
  ASSERT_EQ(s->basic[2].objectsize, 100);
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(s->basic[2].object[i], static_cast<uint8_t>(i * 37));
  ASSERT_EQ(s->pchdsize, 3000);
  EXPECT_EQ(std::memcmp(s->pchddata, pchd.data(), 3000), 0);
  ASSERT_NE(s->projectfield, nullptr);
  EXPECT_EQ(qx_field_getnbkey(s->projectfield), 2);
  ASSERT_EQ(s->nbfield, 2);
  EXPECT_EQ(qx_field_getnbkey(s->field[1]), 2);
  ASSERT_EQ(s->nbgrapheditor, 1);
  EXPECT_STREQ(qx_grapheditor_getname(s->grapheditor[0]), "dialogue");
  // Saved again: the same bytes but for the scripts' order, which is the
  // Python model's name order of the first file's scripts.
  qx_baseed_saveproject("again.prj");
  out = prjpython("p = byname(prj.read(open('game.prj', 'rb').read()))\n"
                  "p['pchddata'] = bytes.fromhex('" + hex(pchd) + "')\n"
                  "print(prj.write(p) == open('again.prj', 'rb').read())\n");
  EXPECT_EQ(out, "True\n");
  qx_base_free(other);
}

TEST_F(qx_baseed_project, the_python_writers_file_loads_and_saves_again_byte_for_byte) {
  qx_sys_setpack(0);
  std::vector<uint8_t> pchd = sample();
  qx_baseed_saveproject("engine.prj");
  qx_baseed_freeproject();
  // Python writes the engine's project from what it read (its own writer,
  // its own packer); then projects of its own: sources at levels 0 and 2,
  // the older SCPT list, no scripts at all.
  prjpython("p = prj.read(open('engine.prj', 'rb').read())\n"
            "p['pchddata'] = bytes.fromhex('" + hex(pchd) + "')\n"
            "open('python.prj', 'wb').write(prj.write(p))\n"
            "src = [etxt.write({'name': 'basic/%s.kes' % n, 'lines': ['one', 'two \"2\"']}, level=2) for n in 'ab']\n"
            "b = [{'level': 'l0', 'kexname': 'a.kex', 'location': 'basic/a.kes', 'flags': 8, 'posx': 5, 'posy': 6,"
            " 'etxt': src[0], 'object': b'\\x01\\x02\\x03'},"
            " {'kexname': 'b.kex', 'flags': 2, 'etxt': src[1]}, {'kexname': 'c.kex'}]\n"
            "open('own.prj', 'wb').write(prj.write({'basic': b}))\n"
            "open('old.prj', 'wb').write(prj.write({'basic': b, 'listtag': 'SCPT'}))\n"
            "open('none.prj', 'wb').write(prj.write({}))\n"
            "for n in ('python', 'own'):\n"
            "    p = byname(prj.read(open(n + '.prj', 'rb').read()))\n"
            "    if n == 'python': p['pchddata'] = bytes.fromhex('" + hex(pchd) + "')\n"
            "    open(n + '.byname.prj', 'wb').write(prj.write(p))\n");
  EXPECT_EQ(qx_test_readfile("python.prj"), qx_test_readfile("engine.prj"));
  struct filecase {
    const char* file;
    int32_t nbbasic;
    const char* resaved;  // the file the engine's save must equal: the scripts in name order
  };
  const filecase cases[] = {
      {"python.prj", 3, "python.byname.prj"},
      {"own.prj", 3, "own.byname.prj"},
      {"old.prj", 3, "own.byname.prj"},  // read as SCPT, written as BASI
      {"none.prj", 0, "none.prj"},
  };
  for (const filecase& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> printed;
    printed = qx_test_printed([&] { qx_baseed_loadproject(nullptr, c.file); });
    EXPECT_TRUE(printed.empty()) << printed[0];
    EXPECT_EQ(st()->nbbasic, c.nbbasic);
    EXPECT_EQ(st()->basic == nullptr, c.nbbasic == 0);
    qx_baseed_saveproject("resaved.prj");
    EXPECT_EQ(qx_test_readfile("resaved.prj"), qx_test_readfile(c.resaved));
    if (std::string(c.file) == "own.prj") {
      // c.kex has no source, so the empty name: it comes before a and b.
      const qx_tbaseedbasic& b = st()->basic[1];
      EXPECT_STREQ(b.kexname, "a.kex");
      EXPECT_EQ(b.flags, 8);
      EXPECT_EQ(b.posx, 5);
      EXPECT_EQ(b.posy, 6);
      EXPECT_EQ(b.objectsize, 3);
      EXPECT_EQ(qx_winbox_texteditorgetnbline(b.source), 2);
      EXPECT_EQ(qx_winbox_texteditorgetnbline(st()->basic[2].source), 2);
      EXPECT_STREQ(st()->basic[0].kexname, "c.kex");
      EXPECT_EQ(st()->basic[0].source, nullptr);
      EXPECT_EQ(st()->basic[0].object, nullptr);
    }
    qx_test_fuzzseed("prjt", c.file, qx_test_readfile(c.file));
    qx_baseed_freeproject();
  }
}

TEST_F(qx_baseed_project, loading_frees_the_open_project_and_answers_the_level_it_may_keep) {
  qx_test_hook answer("qx_winbox_requestcb", +[]() -> int32_t { return -1; });
  sample();
  qx_baseed_saveproject("game.prj");
  // A missing or empty file: nothing changes, not even the open project.
  qx_test_writefile("empty.prj", {});
  for (const char* f : {"missing.prj", "empty.prj"}) {
    qx_tbase* level = qx_base_new();
    qx_baseed_setptrbase(level);
    EXPECT_EQ(qx_baseed_loadproject(level, f), level);
    EXPECT_EQ(st()->nbbasic, 3);
    EXPECT_EQ(st()->base, level);
    qx_baseed_setptrbase(nullptr);
    qx_base_free(level);
  }
  // The level being edited is freed with the project: null comes back.
  qx_tbase* edited = qx_base_new();
  qx_baseed_setptrbase(edited);
  EXPECT_EQ(qx_baseed_loadproject(edited, "game.prj"), nullptr);
  EXPECT_EQ(st()->base, nullptr);
  EXPECT_EQ(qx_base_find(edited), nullptr);
  EXPECT_EQ(st()->nbbasic, 3);
  EXPECT_EQ(st()->basic[2].flags, 15);
}

TEST_F(qx_baseed_project, a_save_that_cannot_be_written_whole_keeps_the_old_file_and_says_so) {
  sample();
  qx_baseed_saveproject("game.prj");
  std::vector<uint8_t> old = qx_test_readfile("game.prj");
  // More code than the disk will take: the write fails part way.
  qx_tbaseedbasic& b = qx_baseed_getstate()->basic[2];
  qx_mem_dealloc(b.object, kSrc, __LINE__);
  b.objectsize = 1 << 16;
  b.object = static_cast<uint8_t*>(qx_mem_clearalloc(b.objectsize, kSrc, __LINE__));
  const int status = qx_test_withfilelimit(static_cast<long>(old.size()) + 1000, [] {
    int32_t result = 0;
    std::vector<std::string> printed = qx_test_printed([&] { result = qx_baseed_saveproject("game.prj"); });
    return result == -1 && printed == std::vector<std::string>{"qx_baseed_saveproject() error: file not written:",
                                                               "game.prj: File too large"}
               ? 0
               : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(qx_test_readfile("game.prj"), old);
}

// A damaged file: built by Python from a good project (`edit` changes the
// dict p or the bytes f), loaded, and the project as far as it was read.
TEST_F(qx_baseed_project, damaged_files_read_as_far_as_they_go_with_one_console_line) {
  struct damage {
    const char* name;
    const char* edit;       // Python statements over p (the dict) and then f (the bytes)
    const char* line;       // the console line expected, "" none
    int32_t nbbasic;        // scripts read
    int32_t nbfield;        // templates read
    int32_t pchdsize;
    int32_t sources;        // scripts with a source
    const char* first;      // kexnames of the two scripts in name order, when two were read: a
    const char* second;     // script without a source has the empty name and comes first
  };
  const damage cases[] = {
      {"no PRJT", "f = prj.write(p); f = prj.chunk('PRJX', f[8:])", "qx_baseed_loadproject() error: [PRJT] not found!", 0, 0, 0, 0, "", ""},
      {"script count past the chunk", "p['basic'] = p['basic'][:1]; f = None; "
       "f = prj.write(p); i = f.index(b'BASI'); f = f[:i + 8] + struct.pack('<i', 1 << 28) + f[i + 12:]",
       "qx_baseed_loadproject() error: [BASI] corrupt!", 0, 0, 100, 0, "", ""},
      {"negative script count", "p['basic'] = []; f = prj.write(p); i = f.index(b'BASI'); "
       "f = f[:i + 8] + struct.pack('<i', -5) + f[i + 12:]", "", 0, 2, 100, 0, "", ""},
      {"template count past the chunk", "f = prj.write(p); i = [m for m in range(len(f)) if f[m:m+4] == b'FIEL' and struct.unpack_from('<i', f, m + 8)[0] == 2][0]; "
       "f = f[:i + 8] + struct.pack('<i', 0x7fffffff) + f[i + 12:]",
       "qx_baseed_loadproject() error: [FIEL] corrupt!", 2, 0, 100, 2, "a.kex", "b.kex"},
      {"compiled code past its chunk", "p['basic'][1]['objectsize'] = 1000",
       "qx_baseed_loadproject() error: [KEXB] corrupt!", 2, 0, 100, 2, "a.kex", "b.kex"},
      {"negative code size", "p['basic'][1]['objectsize'] = -1", "", 2, 2, 100, 2, "a.kex", "b.kex"},
      {"header shorter than its count", "f = prj.write(p); i = f.index(b'PCHD'); "
       "f = f[:i + 4] + struct.pack('<i', 10) + b'\\x01\\x00' + f[i + 8 + 4 + 100:]; "
       "f = f[:4] + struct.pack('<i', len(f)) + f[8:]",
       "qx_baseed_loadproject() error: [PCHD] corrupt!", 0, 0, 0, 0, "", ""},
      {"negative header size", "p['pchdsize'] = -3; p['pchddata'] = b''", "", 2, 2, 0, 2, "a.kex", "b.kex"},
      {"header size past what its bytes unpack to", "p['pchdsize'] = 1 << 30",
       "qx_baseed_loadproject() error: [PCHD] corrupt!", 0, 0, 0, 0, "", ""},
      {"unknown pack method", "f = prj.write(p); i = f.index(b'PACK'); f = f[:i + 8] + struct.pack('<i', 9) + "
       "f[i + 12:]", "qx_baseed_loadproject() error: [PACK] unknown, [PCHD] skipped!", 2, 2, 0, 2, "a.kex", "b.kex"},
      // Entries are told apart by their sources only: the first takes the
      // second's source and code, the second finds nothing of its own and
      // so sorts first.
      {"an entry without its source", "p['basic'][0]['etxt'] = b''", "", 2, 2, 100, 1, "", "a.kex"},
      {"a damaged source", "p['basic'][0]['etxt'] = etxt.write({'name': 'x', 'lines': ['a']}, override="
       "{'TEXT': struct.pack('<i', 1000) + b'abc'})", "qx_winbox_texteditorloadchunck() error: [ETXT] corrupt!", 2, 2,
       100, 1, "a.kex", "b.kex"},
  };
  // The templates: a field of one key, as the engine writes it.
  qx_tfield* tmpl = qx_field_new();
  qx_field_insertkey(tmpl, "baseed_field", "ammo", "string");
  qx_field_save(tmpl, "tmpl.fil");
  qx_field_free(tmpl);
  for (const damage& c : cases) {
    SCOPED_TRACE(c.name);
    prjpython(std::string("src = etxt.write({'name': 'basic/a.kes', 'lines': ['x = 1;']})\n"
                          "p = {'pchddata': bytes(range(100)), 'basic': [dict(kexname='a.kex', etxt=src, "
                          "object=b'1234'), dict(kexname='b.kex', etxt=src)],\n"
                          "     'fields': [open('tmpl.fil', 'rb').read()] * 2}\n"
                          "f = None\n") +
              c.edit + "\nif f is None: f = prj.write(p)\nopen('damaged.prj', 'wb').write(f)\n");
    std::vector<std::string> printed = qx_test_printed([] { qx_baseed_loadproject(nullptr, "damaged.prj"); });
    if (c.line[0]) {
      EXPECT_EQ(printed, std::vector<std::string>{c.line});
    } else {
      EXPECT_TRUE(printed.empty()) << printed[0];
    }
    qx_tbaseedstate* s = st();
    EXPECT_EQ(s->nbbasic, c.nbbasic);
    EXPECT_EQ(s->nbfield, c.nbfield);
    EXPECT_EQ(s->pchdsize, c.pchdsize);
    int32_t sources = 0;
    for (int32_t i = 0; i < s->nbbasic; ++i) sources += s->basic[i].source != nullptr;
    EXPECT_EQ(sources, c.sources);
    if (s->nbbasic == 2) {
      EXPECT_STREQ(s->basic[0].kexname, c.first);
      EXPECT_STREQ(s->basic[1].kexname, c.second);
    }
    qx_test_fuzzseed("prjt", c.name, qx_test_readfile("damaged.prj"));
    qx_baseed_freeproject();
  }
}

TEST_F(qx_baseed_project, a_file_cut_at_any_chunk_boundary_loads_without_harm) {
  sample();
  qx_baseed_saveproject("game.prj");
  qx_baseed_freeproject();
  std::vector<uint8_t> whole = qx_test_readfile("game.prj");
  // Every chunk start in the file, found by the chunk walker.
  std::string starts = prjpython(
      "f = open('game.prj', 'rb').read()\n"
      "def walk(a, b, top):\n"
      "    for t, o, s in prj.run(f, a, b):\n"
      "        print(o)\n"
      "        if t in ('PRJT', 'MFLD'): walk(o + 8, o + s, t == 'PRJT')\n"
      "        if top and t in ('BASI', 'FIEL', 'GRPH'): walk(o + 12, o + s, False)\n"
      "walk(0, len(f), False)\n");
  size_t at = 0, count = 0;
  while (at < starts.size()) {
    size_t end = starts.find('\n', at);
    int32_t cut = std::stoi(starts.substr(at, end - at));
    at = end + 1;
    for (int32_t extra : {0, 5}) {
      std::vector<uint8_t> part(whole.begin(), whole.begin() + std::min<size_t>(whole.size(), cut + extra));
      qx_test_writefile("cut.prj", part);
      std::vector<std::string> printed = qx_test_printed([] { qx_baseed_loadproject(nullptr, "cut.prj"); });
      EXPECT_LE(printed.size(), 1u) << cut;
      EXPECT_LE(st()->nbbasic, 3);
      qx_baseed_freeproject();
      ++count;
    }
  }
  EXPECT_GT(count, 20u);
}

}  // namespace

// Each save that cannot be written says which file and why, under its own
// operation's name, and writes nothing: a name under a plain file, and no
// name at all.
TEST_F(qx_baseed_project, failed_saves_say_which_file_and_why) {
  qx_test_writefile("plain.txt", qx_test_bytes("a file"));
  qx_tbase* level = qx_base_new();
  qx_base_insertworld3d(level, qx_world3d_new("l"));
  qx_tworld3d* world = qx_world3d_new("w");
  struct saver {
    const char* operation;
    const char* said;
    int32_t (*save)(qx_tbase* level, qx_tworld3d* world, const char* name);
  } savers[] = {
      {"qx_world3d_save", "qx_world3d_save() error: file not written:",
       [](qx_tbase*, qx_tworld3d* w, const char* name) { return qx_world3d_save(w, name, nullptr); }},
      {"qx_base_save", "qx_base_save() error: file not written:",
       [](qx_tbase* l, qx_tworld3d*, const char* name) { return qx_base_save(l, name); }},
      {"qx_scn3d_save", "qx_scn3d_save() error: file not written:",
       [](qx_tbase*, qx_tworld3d*, const char* name) {
         qx_tscn3d* scene = qx_scn3d_new();
         const int32_t result = qx_scn3d_save(scene, name);
         qx_scn3d_free(scene);
         return result;
       }},
      {"qx_baseed_saveproject", "qx_baseed_saveproject() error: file not written:",
       [](qx_tbase*, qx_tworld3d*, const char* name) { return qx_baseed_saveproject(name); }},
  };
  const struct {
    const char* name;
    const char* why;
  } names[] = {{"plain.txt/saved", "plain.txt/saved: Not a directory"}, {"", "no file named"}};
  for (const saver& s : savers) {
    for (const auto& n : names) {
      SCOPED_TRACE(std::string(s.operation) + " \"" + n.name + "\"");
      int32_t result = 0;
      const std::vector<std::string> said = qx_test_printed([&] { result = s.save(level, world, n.name); });
      EXPECT_EQ(result, -1);
      EXPECT_EQ(said, (std::vector<std::string>{s.said, n.why}));
    }
  }
  EXPECT_EQ(qx_test_readfile("plain.txt"), qx_test_bytes("a file"));
  qx_world3d_free(world);
  qx_base_free(level);
}

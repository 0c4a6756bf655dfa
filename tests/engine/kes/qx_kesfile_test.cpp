// Class files: the KESX chunk as written (checked by an independent Python
// reader), round trips, the old layouts, packed files, malformed classes and
// the listing file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_kes.h"
#include "qx_packfile.h"
#include "qx_stringarray.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_winbox.h"
#include "qx_kesstate.h"

// gtest builds a new fixture object for each test, so each test gets its own folder member,
// constructed before the test body and destroyed after it.
class qx_kesfile : public qx_test_kesmachine {
 protected:
  qx_test_folder folder;
};

namespace {

const char kProgram[] =
    "dim hp, int, 12\n"
    "dim speed, float, 1.5\n"
    "conststring title, Hero\n"
    "labeldata table\ndataint 10, 20\n"
    "labeldatabyte raw\ndatabyte 1, 2, 3\n"
    "start:\n"
    "mov $d1, hp\n"
    "add $d1, 3\n"
    "mul $d1, speed\n"
    "mov $a1, string::text\n"
    "goto done\n"
    "done:\n"
    "end $d1\n";

// Independent reader: walks the KESX chunk and prints its fields, one per
// line, void values of operands left out (they are addresses of the writer).
const char kReader[] = R"PY(
import struct, sys
data = sys.stdin.buffer.read()
def chunks(buf, at, end):
    out = []
    while at < end:
        tag = buf[at:at+4].decode('latin-1'); size = struct.unpack_from('<i', buf, at+4)[0]
        if size < 8 or at + size > end: raise SystemExit('bad chunk %s at %d' % (tag, at))
        out.append((tag, at + 8, at + size)); at += size
    return out
def name(buf, at):
    n = struct.unpack_from('<i', buf, at)[0]
    assert buf[at+4+n-1] == 0
    return buf[at+4:at+4+n-1].decode('latin-1'), at + 4 + n
for tag, a, b in chunks(data, 0, len(data)):
    print('class', tag)
    kids = chunks(data, a, b)
    print('tags', ','.join(t for t, _, _ in kids))
    k = {}
    for t, s, e in kids: k.setdefault(t, []).append((s, e))
    i32 = lambda t, n=0: struct.unpack_from('<i', data, k[t][n][0])[0]
    print('version', i32('VERS'))
    print('name', data[k['CLAS'][0][0]:k['CLAS'][0][1]].split(b'\0')[0].decode())
    assert k['CLAS'][0][1] - k['CLAS'][0][0] == 512
    s, e = k['LABE'][0]
    for _ in range(i32('NLAB')):
        idx = struct.unpack_from('<i', data, s)[0]; nm, s = name(data, s + 4)
        line = struct.unpack_from('<i', data, s)[0]; s += 4
        print('label', idx, nm, line)
    s, e = k['KYWD'][0]
    for _ in range(i32('NKWD')):
        line, src, op, n = struct.unpack_from('<4i', data, s); s += 16
        ops = []
        for _ in range(n):
            nm, var, iv, fv, vv, et, bo = struct.unpack_from('<iiifIii', data, s); s += 28
            address = var >= 0 or (-16 <= var <= -5 and var != -11)
            ops.append('%d/%d/%d/%g/%d/%d' % (nm, min(var, 0), 0 if address else iv, 0 if address else fv, et, bo))
        print('ins', line, src, op, ' '.join(ops))
    assert s == e
    print('sarr', data[k['KYWT'][0][0]:k['KYWT'][0][0]+4].decode())
    print('strings', data[k['DATS'][0][0]:k['DATS'][0][1]])
    print('words', struct.unpack_from('<%di' % i32('NDAT'), data, k['DATA'][0][0]))
    print('bytes', list(data[k['DATB'][0][0]:k['DATB'][0][1]]))
    s, e = k['VARB'][0]
    for _ in range(i32('NVAR')):
        nm, s = name(data, s); t = struct.unpack_from('<i', data, s)[0]; s += 4
        v = struct.unpack_from('<f' if t == 1 else '<i', data, s)[0]; s += 4
        print('var', nm, t, v)
    print('ksrc', [t for t, _, _ in chunks(data, *k['KSRC'][0])])
    print('info', data[k['INFO'][0][0]:k['INFO'][0][1]].decode())
)PY";

// Pipes the file's bytes through kReader and returns what it printed. A failed script is recorded
// by a check that does not stop the test, so the caller still compares whatever text came back.
std::string readback(const std::string& path) {
  std::vector<uint8_t> bytes = qx_test_readfile(path);
  bool ok = false;
  std::string out = qx_test_python(kReader, std::string(bytes.begin(), bytes.end()), &ok);
  EXPECT_TRUE(ok) << out;
  return out;
}

// Writes a class in an older layout through the chunk writer: version 5968
// (no line field) or 5971 (line field), operand texts as a raw block (its
// NKWT count chunk left out when withcount is false). With textat >= 0 the
// constant 2 is stored as a text operand whose text starts at that offset.
void writeold(const char* path, int32_t version, bool withcount = true, int32_t textat = -1) {
  // older_layouts_load writes old.kex once for each version, so a file of that name can already be
  // there.
  qx_file_kill(path);
  int32_t h = -1;
  qx_file_open(path, &h, QX_FILE_WRITE);
  // An ASSERT macro leaves the function with a plain return, so it needs a void function, and only
  // writeold ends here: the calling test goes on. readback returns a string and has to use EXPECT
  // instead.
  ASSERT_GE(h, 0);
  // A chunk holding one integer: an 8-byte header of tag and size, then 4 bytes, which makes a
  // stored size of 12 because the size counts the header.
  auto single = [h](const char* tag, int32_t v) {
    qx_filechunck_openwrite(h, tag);
    qx_filechunck_writeint(h, v);
    qx_filechunck_close(h);
  };
  // A chunk of header alone. Its size of 8 is the smallest that kReader accepts.
  auto empty = [h](const char* tag) {
    qx_filechunck_openwrite(h, tag);
    qx_filechunck_close(h);
  };
  // KESX stays open while its children are written, so each child must be closed before the next
  // is opened. The last of the two closes in a row at the end belongs to KESX.
  qx_filechunck_openwrite(h, "KESX");
  single("VERS", version);
  // CLAS has a fixed width of 512 bytes. The initializer fills the rest of the array with zeros,
  // so the whole block can be written as it is.
  char name[512] = "Old";
  qx_filechunck_openwrite(h, "CLAS");
  qx_filechunck_write(h, name, 512);
  qx_filechunck_close(h);
  // Two chunks carry the tag NSTK, and only their order tells them apart. The current writer puts
  // out the same pair.
  single("NSTK", 64);
  single("NSTK", 32);
  single("NLAB", 0);
  empty("LABE");
  single("NKWD", 2);
  // mov $d1, 40 / add $d1, 2 then an end $d1 -- texts: "$d1\0" "40\0" "2\0"
  qx_filechunck_openwrite(h, "KYWD");
  // names holds byte offsets into the text block: 0 is "$d1", 4 is "40" and 7 is "2". A kind of -1
  // marks a constant, whose number is in value. The kind 0 stored for $d1 is not its final
  // register: loading binds it by name to variable 3.
  struct { int32_t opcode, n, names[2], kind[2], value[2]; } ins[2] = {
      {20, 2, {0, 4}, {0, -1}, {0, 40}}, {27, 2, {0, 7}, {0, -1}, {0, 2}}};
  // Offset 0 makes the operand's text "$d1", which exists, while 100 lies past the 9 bytes of the
  // block. The callers use these two for a text that is found and one that is not.
  if (textat >= 0) {
    ins[1].names[1] = textat;
    ins[1].kind[1] = QX_KES_TEXT;
  }
  for (auto& in : ins) {
    // This field is the only difference between the two instruction layouts. With two operands an
    // instruction takes 12 + 2 * 28 = 68 bytes in version 5968 and 72 in 5971, so a loader that
    // picks the wrong layout is out of step from the first instruction on.
    if (version > 5968) qx_filechunck_writeint(h, 77);
    qx_filechunck_writeint(h, 1);
    qx_filechunck_writeint(h, in.opcode);
    qx_filechunck_writeint(h, in.n);
    for (int k = 0; k < in.n; ++k) {
      // Seven 4-byte fields in the order kReader unpacks with <iiifIii. The fourth is a float
      // there, and an integer 0 has the same bits as 0.0.
      int32_t fields[7] = {in.names[k], in.kind[k], in.value[k], 0, static_cast<int32_t>(in.value[k]), 0, 0};
      qx_filechunck_write(h, fields, 28);
    }
  }
  qx_filechunck_close(h);
  if (withcount) single("NKWT", 9);
  qx_filechunck_openwrite(h, "KYWT");
  // The literal has to stay in pieces. Joined up, "\0" followed by "40" would read as the octal
  // escape \040, a blank, and the texts would be lost. The length 9 is 4 + 3 + 2 and leaves out
  // the terminator the compiler adds.
  qx_filechunck_write(h, "$d1\0" "40\0" "2\0", 9);
  qx_filechunck_close(h);
  // All the counts come first here and the data chunks after them, whereas the current writer puts
  // each count directly before its data. The loader has to accept both orders.
  for (const char* t : {"NTBS", "NDTS", "NTAB", "NDAT", "NTBB", "NDTB", "NVAR"}) single(t, 0);
  for (const char* t : {"TABS", "DATS", "TABL", "DATA", "TABB", "DATB", "VARB"}) empty(t);
  // A class ends with its banner, as the writer puts it: the empty VARB must
  // not close the class, or no search would reach it by skipping.
  qx_filechunck_openwrite(h, "INFO");
  qx_filechunck_write(h, "old", 3);
  qx_filechunck_close(h);
  qx_filechunck_close(h);
  qx_file_close(h);
}

}  // namespace

// The file is checked by a reader that shares no code with the engine, so a mistake made alike in
// saving and loading, which a round trip would hide, still shows.
TEST_F(qx_kesfile, written_chunk_read_independently) {
  qx_tkesclass* c = assemble("Hero", kProgram);
  ASSERT_NE(c, nullptr);
  qx_kes_save(c, "hero.kex");
  std::string out = readback("hero.kex");
  // The text runs from "tags " to the line end, so a chunk that is missing, added or moved fails
  // the check.
  EXPECT_NE(out.find("tags VERS,CLAS,NSTK,NSTK,NLAB,LABE,NKWD,KYWD,KYWT,NTBS,TABS,NDTS,DATS,NTAB,TABL,NDAT,DATA,"
                     "NTBB,TABB,NDTB,DATB,NVAR,VARB,KSRC,INFO\n"),
            std::string::npos)
      << out;
  // An "ins" row starts with line, source line and opcode, so these prefixes check mov as 20 and
  // add as 27 without their operands. Variables are stored under their class-qualified names, with
  // type 0 for int and 1 for float.
  for (const char* line : {"version 5977\n", "name Hero\n", "label 0 start 8\n", "label 5 done 14\n",
                           "ins 9 9 20 ", "ins 10 10 27 ", "sarr SARR\n", "strings b'Hero\\x00'\n",
                           "words (10, 20)\n", "bytes [1, 2, 3]\n", "var Hero::hp 0 12\n", "var Hero::speed 1 1.5\n",
                           "ksrc ['ETXT']\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  // The constant 3 of add: name 4th operand text, kind -1, int 3, float 3.
  EXPECT_NE(out.find("ins 10 10 27 2/0/0/0/0/0 3/-1/3/3/0/0\n"), std::string::npos) << out;
}

TEST_F(qx_kesfile, round_trip_runs_and_saves_the_same_fields) {
  qx_tkesclass* c = assemble("Hero", kProgram);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  // The result is held by the machine and the next run replaces it, so it is copied before the
  // class is freed and loaded again.
  int32_t ran = qx_kes_getvariabledresult();
  qx_kes_save(c, "hero.kex");
  std::string first = readback("hero.kex");
  qx_kes_freeall();
  qx_tkesclass* back = qx_kes_load("hero.kex");
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, "Hero");
  // The two variables of kProgram come on top of 384 entries the machine itself holds: 384 + 2 =
  // 386. A class with one variable gives 385 in a later test.
  EXPECT_EQ(qx_kes_getnbvariable(), 386);
  ASSERT_EQ(qx_kes_execute(back, 0, 0, 0, 0), 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), ran);
  EXPECT_EQ(ran, 15) << "(12 + 3) * 1: an int destination reads the float 1.5 as 1";
  // Instruction 3 is mov $a1, string::text, and operand 1 is its source. Loading has to turn the
  // stored operand back into a 32-bit address of the text without its "string::" prefix.
  EXPECT_STREQ(static_cast<const char*>(qx_from32(back->instruction[3].operand[1].voidvalue)), "text");
  qx_kes_save(back, "again.kex");
  // The reader's output is compared, not the bytes, because the files also hold addresses of the
  // class that was saved, and the loaded copy need not have the same ones.
  EXPECT_EQ(readback("again.kex"), first);

  // Both files are written from the same loaded class, so even the stored addresses agree and the
  // bytes can be compared directly.
  EXPECT_EQ(qx_kes_saveall("all.kex"), 0);
  EXPECT_EQ(qx_test_readfile("all.kex"), qx_test_readfile("again.kex")) << "one class: the bytes of its own file";
}

TEST_F(qx_kesfile, saveall_loads_as_one_link_group) {
  ASSERT_NE(assemble("One", "end 1\n"), nullptr);
  ASSERT_NE(assemble("Two", "dim v, int, 2\nend v\n"), nullptr);
  ASSERT_NE(assemble("Three", "callkesfunction Two, Two::x\nend 3\n"), nullptr);
  qx_kes_saveall("all.kex");
  qx_kes_freeall();
  qx_tkesclass* first = qx_kes_load("all.kex");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(qx_kes_getnbclass(), 3);
  EXPECT_STREQ(qx_kes_getindexedclass(1)->name, "Two");
  // Classes loaded from one file form one group, whatever their number, and qx_kes_load returns
  // the first of them.
  EXPECT_EQ(qx_kes_machine.nblinkgroup, 1);
  qx_kes_execute(qx_kes_getindexedclass(1), 0, 0, 0, 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 2);
  // The group is freed through its last class, which shows that any member given here need not be
  // the first. With no class left, the machine's own 384 entries go too, so the variable count is
  // 0 and not 384.
  qx_kes_freelink(qx_kes_getindexedclass(2));
  EXPECT_EQ(qx_kes_getnbclass(), 0);
  EXPECT_EQ(qx_kes_getnbvariable(), 0);
}

TEST_F(qx_kesfile, same_file_twice_binds_to_the_first_variables) {
  qx_tkesclass* c = assemble("Hero", kProgram);
  ASSERT_NE(c, nullptr);
  qx_kes_save(c, "hero.kex");
  qx_kes_freeall();
  qx_tkesclass* a = qx_kes_load("hero.kex");
  qx_tkesclass* b = qx_kes_load("hero.kex");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(qx_kes_getnbclass(), 2);
  ASSERT_EQ(b->nbvariable, 2);
  EXPECT_EQ(b->variable[0], a->variable[0] + 2) << "the second copy's variables follow the first's";
  // Instruction 0 is mov $d1, hp: the name lookup gives the earliest Hero::hp.
  EXPECT_EQ(a->instruction[0].operand[1].variable, a->variable[0]);
  EXPECT_EQ(b->instruction[0].operand[1].variable, a->variable[0]);
  // Freeing the first copy changes b->variable[0] itself, so the old index is kept for the
  // comparison.
  int32_t own = b->variable[0];
  qx_kes_free(a);
  // Removing the first copy's two variables moves all later ones down by two. Instruction operands
  // hold such indexes as well, so they must be bound again at the same time.
  EXPECT_EQ(b->variable[0], own - 2);
  EXPECT_EQ(b->instruction[0].operand[1].variable, b->variable[0]) << "bound to its own once the first is gone";
  ASSERT_EQ(qx_kes_execute(b, 0, 0, 0, 0), 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 15);
}

TEST_F(qx_kesfile, older_layouts_load) {
  for (int32_t version : {5968, 5971}) {
    qx_kes_freeall();
    writeold("old.kex", version);
    qx_tkesclass* c = qx_kes_load("old.kex");
    ASSERT_NE(c, nullptr) << version;
    // Version 5968 has no line field to read, so the line must come out as 0 and not as a
    // neighbouring field.
    EXPECT_EQ(c->instruction[0].line, version > 5968 ? 77 : 0);
    EXPECT_STREQ(qx_stringarray_getstring(c->operandname, c->instruction[1].operand[1].name), "2");
    EXPECT_EQ(c->instruction[0].operand[0].variable, 3) << "$d1 bound by name";
    qx_kes_execute(c, 0, 0, 0, 0);  // runs off into the guard entry: stops there
    EXPECT_EQ(qx_kes_getvariableint(3), 42) << version;
  }
  qx_kes_freeall();
  writeold("nocount.kex", 5971, false);
  // The raw text block of this layout is refused without its count, even though the KYWT chunk
  // itself is there.
  auto lines = qx_test_console([] { EXPECT_EQ(qx_kes_load("nocount.kex"), nullptr); });
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "qx_kes_loadchunck() error: [NKWT] not found!");
}

TEST_F(qx_kesfile, packed_files_nest) {
  qx_tkesclass* c = assemble("Packed", "end 5\n");
  ASSERT_NE(c, nullptr);
  qx_kes_save(c, "p.kex");
  std::vector<uint8_t> kex = qx_test_readfile("p.kex");
  qx_packfile_save("p.kez", "p.kex", kex.data(), 3, static_cast<int32_t>(kex.size()));
  std::vector<uint8_t> kez = qx_test_readfile("p.kez");
  // The second pack takes the finished first one as its content, so loading pp.kez has to unpack
  // twice before it reaches the class.
  qx_packfile_save("pp.kez", "p.kez", kez.data(), 1, static_cast<int32_t>(kez.size()));
  qx_kes_freeall();
  for (const char* name : {"p.kez", "pp.kez"}) {
    qx_tkesclass* back = qx_kes_load(name);
    ASSERT_NE(back, nullptr) << name;
    EXPECT_STREQ(back->name, "Packed");
    qx_kes_freeall();
  }
  EXPECT_EQ(qx_kes_load("missing.kex"), nullptr);
  qx_test_writefile("junk.kex", qx_test_bytes("not a class at all"));
  EXPECT_EQ(qx_kes_load("junk.kex"), nullptr);
  EXPECT_EQ(qx_kes_getnbvariable(), 0) << "a failed first load leaves no registers";
}

TEST_F(qx_kesfile, malformed_classes) {
  qx_tkesclass* good = assemble("Good", "end 1\n");
  qx_tkesclass* hidden = assemble("Hidden", "end 2\n");
  ASSERT_TRUE(good && hidden);
  hidden->flag |= QX_KES_NOSAVE;
  int32_t h = -1;
  qx_file_open("two.kex", &h, QX_FILE_WRITE);
  qx_kes_savechunck(good, h);
  // The flag leaves only the 8-byte header: a KESX chunk with no VERS inside. It sits between two
  // good classes so that the load can show whether anything after it is read.
  EXPECT_EQ(qx_kes_savechunck(hidden, h), 8) << "an unsaved class is an empty chunk";
  qx_kes_savechunck(good, h);
  qx_file_close(h);
  qx_kes_freeall();
  std::vector<std::string> lines;
  lines = qx_test_console([] { EXPECT_NE(qx_kes_load("two.kex"), nullptr); });
  EXPECT_EQ(qx_kes_getnbclass(), 1) << "reading stops at the broken class";
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Internal error");
  EXPECT_EQ(lines[2], "qx_kes_loadchunck() error: [VERS] not found!");
}

// A file cut inside its last class loads the classes before the cut and
// says so in one line; a whole file says nothing.
TEST_F(qx_kesfile, a_file_cut_short_loads_the_classes_before_the_cut_and_says_so) {
  ASSERT_NE(assemble("One", "end 1\n"), nullptr);
  ASSERT_NE(assemble("Two", "dim v, int, 2\nend v\n"), nullptr);
  qx_kes_saveall("all.kex");
  qx_kes_freeall();
  const std::vector<uint8_t> whole = qx_test_readfile("all.kex");
  // Bytes 4 to 7 hold the size of the first KESX chunk. That size counts its own header, so it is
  // also the offset at which the second class starts.
  const int32_t second = static_cast<int32_t>(qx_rd32(whole.data() + 4));
  ASSERT_LT(second + 8, static_cast<int32_t>(whole.size()));
  ASSERT_EQ(std::memcmp(whole.data() + second, "KESX", 4), 0);
  auto lines = qx_test_console([] { EXPECT_NE(qx_kes_load("all.kex"), nullptr); });
  EXPECT_EQ(lines, std::vector<std::string>{});
  EXPECT_EQ(qx_kes_getnbclass(), 2);
  qx_kes_freeall();
  // The three cuts fall inside the second class's tag, right after its header, and one byte before
  // the end of the file.
  for (const int32_t cut : {second + 2, second + 8, static_cast<int32_t>(whole.size()) - 1}) {
    qx_test_writefile("cut.kex", std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
    lines = qx_test_console([] { EXPECT_NE(qx_kes_load("cut.kex"), nullptr); });
    EXPECT_EQ(qx_kes_getnbclass(), 1) << cut;
    EXPECT_STREQ(qx_kes_getindexedclass(0)->name, "One");
    // Comparing the whole list proves there is a single line, unlike the three-line reports for a
    // broken class.
    EXPECT_EQ(lines, std::vector<std::string>{"qx_kes_loadchunck() error: class file cut short"}) << cut;
    qx_kes_freeall();
  }
}

TEST_F(qx_kesfile, wrong_version_and_long_names_are_refused) {
  qx_tkesclass* c = assemble("Versioned", "dim v, int\nend 1\n");
  ASSERT_NE(c, nullptr);
  qx_kes_save(c, "v.kex");
  std::vector<uint8_t> bytes = qx_test_readfile("v.kex");
  // VERS is the first child: its value sits at bytes 16..19.
  std::vector<uint8_t> newer = bytes;
  // The KESX header takes bytes 0 to 7 and the VERS header 8 to 15. The value 5978 is one above
  // the 5977 that the writer stores.
  qx_wr32(&newer[16], 5978);
  std::vector<uint8_t> both = newer;
  // The refused class comes first, so the load can only succeed by skipping it and going on to the
  // good one. A class without VERS, by contrast, ends the reading.
  both.insert(both.end(), bytes.begin(), bytes.end());
  qx_test_writefile("both.kex", both);
  qx_kes_freeall();
  auto lines = qx_test_console([] { EXPECT_NE(qx_kes_load("both.kex"), nullptr); });
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "qx_kes_loadchunck() error: wrong version found, class: Versioned");
  EXPECT_EQ(qx_kes_getnbclass(), 1) << "the next class is still read";
  // 384 + 1: only the accepted class has added its variable, and the refused one left nothing
  // behind.
  EXPECT_EQ(qx_kes_getnbvariable(), 385);
  qx_kes_freeall();

  // A variable name entry claiming 600 bytes rejects the class.
  std::vector<uint8_t> longname = bytes;
  const char* varb = "VARB";
  auto at = std::search(longname.begin(), longname.end(), varb, varb + 4) - longname.begin();
  ASSERT_LT(static_cast<size_t>(at), longname.size());
  // Eight bytes past the tag is the length of the first name. It was 13, for "Versioned::v" and
  // its zero byte.
  qx_wr32(&longname[at + 8], 600);
  qx_test_writefile("long.kex", longname);
  lines = qx_test_console([] { EXPECT_EQ(qx_kes_load("long.kex"), nullptr); });
  ASSERT_GE(lines.size(), 3u);
  // "not found" is also what the loader reports for a chunk that is present but whose content it
  // cannot use.
  EXPECT_EQ(lines[2], "qx_kes_loadchunck() error: [VARB] not found!");
  EXPECT_EQ(qx_kes_getnbclass(), 0);
  EXPECT_EQ(qx_kes_getnbvariable(), 0);

  // An instruction count the KYWD chunk cannot hold.
  std::vector<uint8_t> count = bytes;
  const char* nkwd = "NKWD";
  at = std::search(count.begin(), count.end(), nkwd, nkwd + 4) - count.begin();
  // An instruction takes at least 16 bytes in this layout, so 1000 of them would need 16000 bytes
  // or more.
  qx_wr32(&count[at + 8], 1000);
  qx_test_writefile("count.kex", count);
  lines = qx_test_console([] { EXPECT_EQ(qx_kes_load("count.kex"), nullptr); });
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "qx_kes_loadchunck() error: [KYWD] not found!");
  for (auto& [name, data] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
           {"class", bytes}, {"newer", newer}, {"longname", longname}, {"count", count}})
    qx_test_fuzzseed("kesx", name, data);
}

namespace {

// The bytes of a one-class file without its child chunk of the given tag
// (the KESX size follows).
std::vector<uint8_t> withoutchunk(std::vector<uint8_t> bytes, const char* tag) {
  // Finds the first place where the four tag bytes occur, at any depth, so the tag must not appear
  // earlier in the file as ordinary data.
  auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4) - bytes.begin();
  EXPECT_LT(static_cast<size_t>(at), bytes.size()) << tag;
  // The check above only records a failure, so this return is what keeps the size from being read
  // past the end.
  if (static_cast<size_t>(at) >= bytes.size()) return bytes;
  uint32_t size = qx_rd32(&bytes[at + 4]);
  bytes.erase(bytes.begin() + at, bytes.begin() + at + size);
  // The outer size has to shrink by the same amount, or the class would claim more bytes than the
  // file holds. Only the first KESX is corrected, which is why the file may hold just one class.
  qx_wr32(&bytes[4], qx_rd32(&bytes[4]) - size);
  return bytes;
}

}  // namespace

// An operand stored as a text must find its text in the operand-name table:
// without it (no KYWT chunk, which the current layout allows, or a name
// index outside the table) the class is refused instead of linked to an
// address outside the script's memory. Classes without text operands load
// without KYWT; their operand texts read as empty.
TEST_F(qx_kesfile, operand_texts_missing) {
  qx_tkesclass* hero = assemble("Hero", kProgram);
  ASSERT_NE(hero, nullptr);
  qx_kes_save(hero, "hero.kex");
  qx_test_fuzzseed("kesx", "hero.kex", qx_test_readfile("hero.kex"));
  int32_t textins = -1, textop = -1;
  // The last text operand found is kept; in kProgram that includes string::text of instruction 3.
  // The comma joins both assignments into the one statement the if governs.
  for (int32_t i = 0; i < hero->nbinstruction; ++i)
    for (int32_t k = 0; k < hero->instruction[i].nboperand; ++k)
      if (hero->instruction[i].operand[k].variable == QX_KES_TEXT) textins = i, textop = k;
  ASSERT_GE(textins, 0);
  // This changes the class in memory, so it has to come after hero.kex is saved: that file must
  // keep the valid index, as nokywt.kex is made from it.
  hero->instruction[textins].operand[textop].name = 9999;
  qx_kes_save(hero, "farindex.kex");
  qx_kes_freeall();
  ASSERT_NE(assemble("Plain", "end 7\n"), nullptr);
  qx_kes_saveall("plain.kex");
  qx_kes_freeall();
  writeold("oldtext.kex", 5971, true, 0);
  writeold("oldfar.kex", 5971, true, 100);
  qx_test_writefile("nokywt.kex", withoutchunk(qx_test_readfile("hero.kex"), "KYWT"));
  qx_test_writefile("plainnokywt.kex", withoutchunk(qx_test_readfile("plain.kex"), "KYWT"));

  struct {
    const char* file;
    bool loads;
    int32_t run;  // what a run from the start gives
  } rows[] = {
      {"nokywt.kex", false, 0},       // a text operand, no operand texts at all
      {"farindex.kex", false, 0},     // a text operand naming no entry of the table
      {"oldfar.kex", false, 0},       // old layout: a text offset past the text block
      {"oldtext.kex", true, -1},      // old layout: a text operand with its text; runs off its end
      {"plainnokywt.kex", true, 0},   // no text operand: KYWT may be absent
  };
  // plainnokywt.kex must stay the last row, because the check after the loop reads the result that
  // its run left in the machine.
  for (const auto& r : rows) {
    qx_kes_freeall();
    qx_tkesclass* c = nullptr;
    auto lines = qx_test_console([&] { c = qx_kes_load(r.file); });
    qx_test_fuzzseed("kesx", r.file, qx_test_readfile(r.file));
    if (!r.loads) {
      EXPECT_EQ(c, nullptr) << r.file;
      ASSERT_EQ(lines.size(), 3u) << r.file;
      // All three refusals name KYWT, though only nokywt.kex lacks the chunk. In the other two the
      // operand points outside it.
      EXPECT_EQ(lines[2], "qx_kes_loadchunck() error: [KYWT] not found!");
      EXPECT_EQ(qx_kes_getnbclass(), 0) << r.file;
      continue;
    }
    ASSERT_NE(c, nullptr) << r.file;
    // The message, and with it lines[0], is evaluated only when the check fails, which means only
    // when there is a first line.
    EXPECT_TRUE(lines.empty()) << r.file << ": " << lines[0];
    EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), r.run) << r.file;
  }
  // Its texts read as empty, so the stored constant 7 is the constant 0.
  EXPECT_EQ(qx_kes_getvariabledresult(), 0);
  qx_kes_freeall();
  ASSERT_NE(qx_kes_load("oldtext.kex"), nullptr);
  // The operand's text is "$d1", at offset 0 of the block. It is shorter than the "string::" that
  // is taken off a text operand, so the result must be empty and not start beyond the text's end.
  const qx_tkesoperand& text = qx_kes_getindexedclass(0)->instruction[1].operand[1];
  EXPECT_EQ(text.variable, QX_KES_TEXT);
  EXPECT_STREQ(static_cast<const char*>(qx_from32(text.voidvalue)), "") << "a text shorter than its prefix";
  EXPECT_EQ(qx_is32(qx_from32(text.voidvalue)), 1);
}

TEST_F(qx_kesfile, listing_file) {
  qx_tkesclass* c = assemble("Lister",
                             "dim hp, int\n"
                             "top:\n"
                             "mov hp, $a1.4.int16\n"
                             "ifequ hp, 0, top\n"
                             "callcfunction qx_print, string::hello\n"
                             "goto top\n");
  ASSERT_NE(c, nullptr);
  qx_kes_disassembletofile(c, "list.txt");
  std::vector<uint8_t> bytes = qx_test_readfile("list.txt");
  // Builds an expected listing line: two blanks and the mnemonic, padded to 21 columns, then a
  // blank and the operands. For mov that is 5 characters and 16 blanks.
  auto row = [](std::string name, const char* operands) {
    name = "  " + name;
    name.resize(21, ' ');
    return name + " " + operands + "\n";
  };
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "class Lister\n\ndim Lister::hp,int\nlabel top\n" + row("mov", "hp,$a1.4.int16") +
                row("ifequ", "hp,0,const::top") + row("callcfunction", "qx_print,string::\"hello\"") +
                row("goto", "const::top"));

  // With a source document: each label and each first instruction of a
  // source line carries that line, without its leading blanks and tabs.
  const char* source[] = {"dim hp, int", "top:", "mov hp, $a1.4.int16", "ifequ hp, 0, top",
                          "callcfunction qx_print, string::hello", "goto top"};
  qx_ttexteditor* document = qx_winbox_texteditornew();
  // Each line goes in at the current line count, so the document keeps the order of the array. The
  // tab and blank in front give the listing something to strip.
  for (const char* text : source)
    qx_winbox_texteditorinsertline(document, (std::string("\t ") + text).c_str(), 0, -1,
                                   qx_winbox_texteditorgetnbline(document));
  c->source = document;
  // ifequ and callcfunction now share a source line, so only ifequ, the first of them, shows it.
  // That is why the call's row below is given no text.
  c->instruction[2].sourceline = c->instruction[1].sourceline;  // two instructions of one line
  qx_kes_disassembletofile(c, "list.txt");
  bytes = qx_test_readfile("list.txt");
  // Takes the line end off a plain row, adds " //" and the source text if there is one, and puts
  // the line end back.
  auto commented = [&](std::string name, const char* operands, const char* text) {
    std::string r = row(std::move(name), operands);
    return r.substr(0, r.size() - 1) + (text ? std::string(" //") + text : "") + "\n";
  };
  // Labels are padded to 57 columns before their source text, while the instruction rows get
  // theirs straight after the operands.
  std::string label = "label top";
  label.resize(57, ' ');
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "class Lister\n\ndim Lister::hp,int\n" + label + " //top:\n" +
                commented("mov", "hp,$a1.4.int16", source[2]) + commented("ifequ", "hp,0,const::top", source[3]) +
                commented("callcfunction", "qx_print,string::\"hello\"", nullptr) +
                commented("goto", "const::top", source[5]));
  char position[512], mnemonic[512], operands[512], text[512];
  qx_kes_disassemble(c, 0, position, mnemonic, operands, text);
  EXPECT_STREQ(text, "\t mov hp, $a1.4.int16") << "the line as the document holds it";
  // Instruction 1 was not disassembled before this call, so the empty text comes from comparing
  // the stored source lines and not from what was printed last.
  qx_kes_disassemble(c, 2, position, mnemonic, operands, text);
  EXPECT_STREQ(text, "") << "the line was shown with the instruction before";
}

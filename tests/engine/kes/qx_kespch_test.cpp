// Precompiled headers: what a saved header holds (read back by an
// independent Python reader), loading into the compiler tables, the older
// layouts, and damaged files that must leave the tables untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_winbox.h"
#include "qx_kescompile.h"

namespace {

// ---- A header written by hand, field by field ----

struct bytes {
  // All builder methods append here and return the same object, so a payload can be written as one
  // chained expression whose calls stand in the order of the fields in the file.
  std::vector<uint8_t> b;
  // Writes the four bytes lowest first: 513 becomes 01 02 00 00. The cast to unsigned before the
  // shift keeps negative values well defined, so -1 becomes FF FF FF FF.
  bytes& word(int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // The length word counts the terminating zero: "A" is written as 02 00 00 00 41 00, and an empty
  // text still has length 1. A length of 0 or a missing terminator therefore cannot come from
  // here; damaged payloads spell those out with word and raw.
  bytes& text(const std::string& t) {
    word(static_cast<int32_t>(t.size()) + 1);
    b.insert(b.end(), t.begin(), t.end());
    b.push_back(0);
    return *this;
  }
  bytes& raw(const std::vector<uint8_t>& r) {
    b.insert(b.end(), r.begin(), r.end());
    return *this;
  }
  // The size word counts the tag and itself as well as the payload, hence the 8: a payload of one
  // word gives a chunk of size 12. The tag must have at least four characters, since exactly four
  // are copied.
  bytes& chunk(const char* tag, const bytes& payload) {
    b.insert(b.end(), tag, tag + 4);
    word(static_cast<int32_t>(payload.b.size()) + 8);
    return raw(payload.b);
  }
};

// Puts VERS first and then the tables in the order given, all nested inside one KPCH chunk.
// Nothing is sorted or checked, so a caller can build any chunk order or a broken payload.
bytes header(int32_t version, const std::vector<std::pair<const char*, bytes>>& tables) {
  bytes inner;
  inner.chunk("VERS", bytes().word(version));
  for (const auto& [tag, payload] : tables) inner.chunk(tag, payload);
  return bytes().chunk("KPCH", inner);
}

// ---- The compiler tables as lines, in the Python reader's form ----

std::string name(qx_tstringarray* a, int32_t i) { return qx_stringarray_getstring(a, i); }

// Each name list shares its index with the vectors beside it, so entry i of one must belong to
// entry i of the other. The result is ordered by table, then by index, which makes a plain vector
// comparison also check the order of entries. There is no VERS line, because the tables hold no
// version.
std::vector<std::string> tables() {
  const qx_tkescompiler& k = qx_kes_compiler;
  std::vector<std::string> out;
  for (int32_t i = 0; i < qx_stringarray_getnbstring(k.definename); ++i)
    out.push_back("DEFI|" + name(k.definename, i) + "|" + k.definevalue[i]);
  for (int32_t i = 0; i < qx_stringarray_getnbstring(k.templatename); ++i) {
    const qx_tkestemplate& t = k.templates[i];
    std::string line = "TMPL|" + name(k.templatename, i) + "|" + t.declaration + "|" + std::to_string(t.nbparam);
    for (const std::string& l : t.line) line += "|" + l;
    out.push_back(line);
  }
  for (int32_t i = 0; i < qx_stringarray_getnbstring(k.constname); ++i)
    out.push_back("CONS|" + name(k.constname, i) + "|" + std::to_string(qx_stringarray_getuservalue(k.constname, i)));
  for (int32_t i = 0; i < qx_stringarray_getnbstring(k.functionname); ++i) {
    const qx_tkesdecl& d = k.function[i];
    std::string line = "FUNC|" + std::to_string(d.kind) + "|" + name(k.functionname, i) + "|" + d.text;
    // The bar goes before each parameter, so a function without parameters ends right after its
    // declaration text.
    for (const qx_tkesparam& p : d.param) line += "|" + std::to_string(p.type) + "/" + std::to_string(p.usertype);
    out.push_back(line);
  }
  for (int32_t i = 0; i < qx_stringarray_getnbstring(k.typename_); ++i) {
    const qx_tkestype& t = k.type[i];
    // The sizeof names form a second list that must grow in step with the type names; a type added
    // to only one of them would shift every later pair.
    EXPECT_EQ(name(k.sizeofname, i), "sizeof::" + name(k.typename_, i));
    std::string line = "TYPE|" + name(k.typename_, i) + "|" + std::to_string(t.size);
    for (size_t m = 0; m < t.member.size(); ++m) {
      // Members of all types share one name list, so a member stores its index there. The entry
      // points back: its user value is the index of the owning type and its user id the position
      // within that type.
      int32_t e = t.member[m].name;
      EXPECT_EQ(qx_stringarray_getuservalue(k.membername, e), i);
      EXPECT_EQ(qx_stringarray_getuserid(k.membername, e), static_cast<int32_t>(m));
      line += "|" + name(k.membername, e) + "/" + std::to_string(t.member[m].kind) + "/" +
              std::to_string(t.member[m].size) + "/" + std::to_string(t.member[m].offset);
    }
    out.push_back(line);
  }
  for (int32_t i = 0; i < qx_stringarray_getnbstring(k.classtypename); ++i)
    out.push_back("CLST|" + name(k.classtypename, i) + "|" + k.classtyperecord[i]);
  for (int32_t i = 0; i < qx_stringarray_getnbstring(k.classobject); ++i)
    out.push_back("CLSL|" + name(k.classobject, i) + "|" + std::to_string(qx_stringarray_getuservalue(k.classobject, i)));
  return out;
}

// A final line feed adds no empty line, but an empty line in the middle is kept: "a\n\nb\n" gives
// "a", "" and "b". Text after the last line feed counts as a line.
std::vector<std::string> splitlines(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < s.size()) {
    size_t nl = s.find('\n', at);
    if (nl == std::string::npos) nl = s.size();
    out.push_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

// Inserting at the current line count appends, which keeps the lines in order. The caller owns the
// document and must free it.
qx_ttexteditor* document(const std::vector<std::string>& lines) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  for (const std::string& l : lines) qx_winbox_texteditorinsertline(d, l.c_str(), 0, 0, qx_winbox_texteditorgetnbline(d));
  return d;
}

// Fixture that opens a compilation with no source before each test, so that the tables can be
// filled or loaded at once, and frees them afterwards. Helpers work on the global qx_kes_compiler,
// so entries pile up within a test until restart is called.
class qx_kespch : public qx_test_kesmachine {
 protected:
  qx_test_folder folder;
  void SetUp() override { qx_kes_precompile(nullptr); }
  void TearDown() override { qx_kes_freecompiler(); }
  // Adds no separator, so the folder's own text has to end with one.
  std::string path(const char* file) { return folder.folder + file; }

  // Compiles lines into the class being compiled (declarations only).
  void declare(const std::vector<std::string>& lines) {
    qx_ttexteditor* d = document(lines);
    // A successful compilation is expected to print nothing; any captured line is reported as a
    // failure with its text, which shows why a declaration was refused.
    std::vector<std::string> messages = qx_test_console([&] { EXPECT_EQ(qx_kes_precompile(d), 1); });
    qx_winbox_texteditorfree(d);
    for (const std::string& m : messages) ADD_FAILURE() << m;
  }
  // Entries of the tables no directive fills here, added as the directives
  // would add them.
  void addtables() {
    qx_tkescompiler& k = qx_kes_compiler;
    // The insert returns the index of the new name, and resizing to index + 1 makes back() the
    // value at that same index. WIDTH gets index 0 and a size of 1, TITLE index 1 and a size of 2.
    k.definevalue.resize(qx_stringarray_insertstring(k.definename, "WIDTH") + 1);
    k.definevalue.back() = "640";
    k.definevalue.resize(qx_stringarray_insertstring(k.definename, "TITLE") + 1);
    // The comma and the quotes are part of the value, so this entry shows whether a text is
    // carried through whole.
    k.definevalue.back() = "\"a, b\"";
    int32_t t = qx_stringarray_insertstring(k.templatename, "twice");
    k.templates.resize(t + 1);
    k.templates[t] = {"template twice,x", 1, {"template twice", "add x,x", "add x,x"}};
    qx_stringarray_setuservalue(k.constname, qx_stringarray_insertstring(k.constname, "speed"), 1);
    int32_t p = qx_stringarray_insertstring(k.typename_, "point");
    // Must follow the type name at the same index, as tables() expects for every type.
    qx_stringarray_insertstring(k.sizeofname, "sizeof::point");
    k.type.resize(p + 1);
    k.type[p].size = 8;
    for (int32_t m = 0; m < 2; ++m) {
      int32_t e = qx_stringarray_insertstring(k.membername, m ? "py" : "px");
      // Links the shared member entry back to its type and position. For px that is type 0,
      // position 0, kind 1, offset 0; for py it is position 1, kind 2, offset 4, which fills the
      // size of 8 given above.
      qx_stringarray_setuservalue(k.membername, e, p);
      qx_stringarray_setuserid(k.membername, e, m);
      k.type[p].member.push_back({e, m + 1, 4, 4 * m});
    }
    int32_t c = qx_stringarray_insertstring(k.classtypename, "win");
    k.classtyperecord.resize(c + 1);
    k.classtyperecord[c] = "point";
    // The user value of a class object is the index of its class type, here that of "win".
    qx_stringarray_setuservalue(k.classobject, qx_stringarray_insertstring(k.classobject, "mainwin"), c);
  }
  // A fresh compilation state, as after the end of a compilation.
  void restart() {
    // Loading appends to the tables, so the old ones have to go first; otherwise entries from
    // before would mix with those of the next file.
    qx_kes_freecompiler();
    qx_kes_precompile(nullptr);
  }
  std::vector<std::string> python(const std::string& file, int* status) {
    return splitlines(qx_test_chunkcheck("kpch " + file, status));
  }
};

// Expected lines for declare plus addtables, in table order. The kinds are 2 for an extern
// function and 0 for a plain one; parameters read type/usertype, with int 1, float 2, string 3 and
// -1 where there is no user type.
const std::vector<std::string> kSaved = {
    "DEFI|WIDTH|640",
    "DEFI|TITLE|\"a, b\"",
    "TMPL|twice|template twice,x|1|template twice|add x,x|add x,x",
    "CONS|speed|1",
    "FUNC|2|draw|declareexternfunction int,draw,int,x,float,y,string,s|1/-1|2/-1|3/-1",
    "FUNC|0|helper|declarefunction nothing,helper|",
    "TYPE|point|8|px/1/4/0|py/2/4/4",
    "CLST|win|point",
    "CLSL|mainwin|0",
};

}  // namespace

// A header saved from the tables reads back the same in Python and in the
// engine, and what it declares compiles in a later compilation.
TEST_F(qx_kespch, save_then_load_in_python_and_in_the_engine) {
  declare({"declareexternfunction int,draw,int,x,float,y,string,s", "declarefunction nothing,helper"});
  addtables();
  std::string file = path("my.kph");
  ASSERT_EQ(qx_kes_saveprecompiledheader(file.c_str()), 1);

  int status = 0;
  std::vector<std::string> read = python(file, &status);
  ASSERT_EQ(status, 0) << read[0];
  std::vector<std::string> expected = {"VERS|5977"};
  for (std::string line : kSaved) {
    // The "helper" row is written with a closing bar, which the readers do not give for a function
    // without parameters, so it is cut before comparing.
    if (line.back() == '|') line.pop_back();
    expected.push_back(line);
  }
  EXPECT_EQ(read, expected);

  // Empties the tables, so that whatever is found after the load can only come from the file.
  restart();
  ASSERT_EQ(qx_kes_loadprecompiledheader(file.c_str()), 1);
  std::vector<std::string> loaded = tables();
  std::vector<std::string> want = kSaved;
  for (std::string& l : want)
    if (l.back() == '|') l.pop_back();
  EXPECT_EQ(loaded, want);
  // The upper case spelling finds "draw", so the lookup of a loaded name ignores case.
  EXPECT_EQ(qx_kes_getfunctionkind("DRAW"), 2);
  // The expansion replaces the text in place, so the buffer is larger than the name needs.
  char operand[512] = "sizeof::point";
  qx_kes_expandoperand(qx_kes_machine.compiling, operand);
  EXPECT_STREQ(operand, "8");
}

// Only what the compilation added after the loaded header is saved again:
// the other tables are written as empty chunks.
TEST_F(qx_kespch, save_writes_only_what_followed_the_marks) {
  addtables();
  std::string first = path("first.kph");
  ASSERT_EQ(qx_kes_saveprecompiledheader(first.c_str()), 1);
  restart();
  ASSERT_EQ(qx_kes_loadprecompiledheader(first.c_str()), 1);
  // Added after the load, so this function lies past the marks and is the one entry the second
  // header should hold.
  declare({"declareexternfunction float,scale,float,f"});
  std::string second = path("second.kph");
  ASSERT_EQ(qx_kes_saveprecompiledheader(second.c_str()), 1);
  int status = 0;
  EXPECT_EQ(python(second, &status),
            (std::vector<std::string>{"VERS|5977", "FUNC|2|scale|declareexternfunction float,scale,float,f|2/-1"}));
  EXPECT_EQ(status, 0);
  std::string tree = qx_test_chunkcheck("tree " + second + " --nest KPCH", &status);
  EXPECT_EQ(status, 0);
  std::vector<std::string> tags;
  // Searching for the space from position 2 skips the indent of a nested chunk, so the cut leaves
  // "  VERS" with its indent and "KPCH" without one.
  for (const std::string& l : splitlines(tree)) tags.push_back(l.substr(0, l.find(' ', 2)));
  EXPECT_EQ(tags, (std::vector<std::string>{"KPCH", "  VERS", "  DEFI", "  TMPL", "  CONS", "  FUNC", "  TYPE",
                                            "  CLST", "  CLSL"}));
}

// A second header appended after a first keeps every parallel part at its
// own index: values, type codes, members and class types stay with their
// names.
TEST_F(qx_kespch, second_header_keeps_every_entry_with_its_own_parts) {
  auto one = header(5977, {{"DEFI", bytes().word(1).text("A").text("1")},
                           {"CONS", bytes().word(1).text("c1").word(0)},
                           {"TYPE", bytes().word(1).text("t1").word(4).word(1).text("m1").word(1).word(4).word(0)},
                           {"CLST", bytes().word(1).text("k1").text("r1")},
                           {"CLSL", bytes().word(1).text("o1").word(0)}});
  // The counts differ from those of the first header on purpose: with two defines and two members,
  // an index taken from the wrong list would no longer match. The class object's word is 1, the
  // place k2 has once both headers are loaded.
  auto two = header(5977, {{"DEFI", bytes().word(2).text("B").text("2").text("C").text("3")},
                           {"CONS", bytes().word(1).text("c2").word(2)},
                           {"TYPE", bytes().word(1).text("t2").word(12).word(2).text("m2").word(2).word(4).word(4)
                                        .text("m3").word(4).word(4).word(8)},
                           {"CLST", bytes().word(1).text("k2").text("r2")},
                           {"CLSL", bytes().word(1).text("o2").word(1)}});
  qx_test_writefile(path("one.kph"), one.b);
  qx_test_writefile(path("two.kph"), two.b);
  ASSERT_EQ(qx_kes_loadprecompiledheader(path("one.kph").c_str()), 1);
  ASSERT_EQ(qx_kes_loadprecompiledheader(path("two.kph").c_str()), 1);
  // While listing, tables() also checks the back links: m2 and m3 sit at 1 and 2 in the shared
  // member list, yet must give type 1 and positions 0 and 1.
  EXPECT_EQ(tables(), (std::vector<std::string>{"DEFI|A|1", "DEFI|B|2", "DEFI|C|3", "CONS|c1|0", "CONS|c2|2",
                                                "TYPE|t1|4|m1/1/4/0", "TYPE|t2|12|m2/2/4/4|m3/4/4/8", "CLST|k1|r1",
                                                "CLST|k2|r2", "CLSL|o1|0", "CLSL|o2|1"}));
  // C is second in its own file but third in the joined table, so the answer 3 needs the value
  // list to have been extended at the right index.
  char operand[512] = "C";
  qx_kes_expandoperand(qx_kes_machine.compiling, operand);
  EXPECT_STREQ(operand, "3");
}

// Versions: the chunks may come in any order; the layouts before 5973 and
// 5970 carry fields that are skipped, and CLST is read only from 5971.
TEST_F(qx_kespch, versions_and_chunk_order) {
  struct row {
    int32_t version;
    bytes type;
    bool hasclst;
    std::vector<std::string> want;
  };
  bytes clst = bytes().word(1).text("k").text("r");
  // The word 99 after the type size stands where the newer layout has the member count, so a
  // reader that failed to skip it would look for 99 members. In the 5715 row the text "int" before
  // the member kind is the other skipped field. The 5970 row does contain a CLST chunk, but no
  // CLST line is expected from it.
  std::vector<row> rows = {
      {5977, bytes().word(1).text("t").word(4).word(1).text("m").word(1).word(4).word(0), true,
       {"TYPE|t|4|m/1/4/0", "CLST|k|r"}},
      {5972, bytes().word(1).text("t").word(4).word(99).word(1).text("m").word(1).word(4).word(0), true,
       {"TYPE|t|4|m/1/4/0", "CLST|k|r"}},
      {5970, bytes().word(1).text("t").word(4).word(99).word(1).text("m").word(1).word(4).word(0), true,
       {"TYPE|t|4|m/1/4/0"}},
      {5715, bytes().word(1).text("t").word(4).word(99).word(1).text("m").text("int").word(1).word(4).word(0), false,
       {"TYPE|t|4|m/1/4/0"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.version);
    restart();
    // Deliberately out of the usual order: CLSL comes before TYPE, and CLST, when present, is put
    // in front of both.
    std::vector<std::pair<const char*, bytes>> chunks = {{"CLSL", bytes().word(0)}, {"TYPE", r.type}};
    if (r.hasclst) chunks.insert(chunks.begin(), {"CLST", clst});
    qx_test_writefile(path("v.kph"), header(r.version, chunks).b);
    EXPECT_EQ(qx_kes_loadprecompiledheader(path("v.kph").c_str()), 1);
    EXPECT_EQ(tables(), r.want);
  }
  restart();
  // One below the 5715 accepted above, so the two together pin the oldest version that loads.
  qx_test_writefile(path("old.kph"), header(5714, {{"DEFI", bytes().word(1).text("A").text("1")}}).b);
  std::vector<std::string> lines =
      qx_test_console([&] { EXPECT_EQ(qx_kes_loadprecompiledheader(path("old.kph").c_str()), 0); });
  EXPECT_EQ(lines, (std::vector<std::string>{"Internal error", "Line:0",
                                             "qx_kes_loadprecompiledheader() error: wrong version found"}));
  EXPECT_TRUE(tables().empty());
  // No VERS reads as version 0.
  qx_test_writefile(path("nov.kph"), bytes().chunk("KPCH", bytes().chunk("DEFI", bytes().word(0))).b);
  qx_test_console([&] { EXPECT_EQ(qx_kes_loadprecompiledheader(path("nov.kph").c_str()), 0); });
}

// Files that are no header give 0 silently.
TEST_F(qx_kespch, missing_file_or_chunk_is_silent) {
  // A well-formed chunk file whose outer tag is not KPCH: it counts as no header at all rather
  // than as a damaged one, so no message is due.
  qx_test_writefile(path("other.kph"), bytes().chunk("KESX", bytes().word(1)).b);
  std::vector<std::string> lines = qx_test_console([&] {
    EXPECT_EQ(qx_kes_loadprecompiledheader(path("none.kph").c_str()), 0);
    EXPECT_EQ(qx_kes_loadprecompiledheader(path("other.kph").c_str()), 0);
  });
  EXPECT_TRUE(lines.empty());
}

// A damaged table stops the load before anything reaches the tables, even
// from the chunks that were sound.
TEST_F(qx_kespch, damaged_headers_change_nothing) {
  // A valid CLSL table that comes first in every file below, so that there is something good which
  // could wrongly be kept.
  bytes sound = bytes().word(1).text("obj").word(0);
  // The length says 2 and both bytes are there, but the second is 'B' instead of the closing zero.
  bytes nozero = bytes().word(1).word(2).raw({'A', 'B'}).text("1");
  struct row {
    const char* what;
    const char* tag;
    bytes payload;
  };
  // Each row breaks one rule. The text of length 513 brings all its 513 bytes, so the length
  // itself is what must be refused, not a shortage of data. The rows named "past the chunk"
  // announce more than follows: a text of 40 bytes with none left, two defines with one present,
  // 1000 parameters with one word, 50 members with one name.
  std::vector<row> rows = {
      {"text length 0", "DEFI", bytes().word(1).word(0).text("1")},
      {"text length 513", "DEFI", bytes().word(1).word(513).raw(std::vector<uint8_t>(513, 0)).text("1")},
      {"text without its terminator", "DEFI", nozero},
      {"text past the chunk", "DEFI", bytes().word(1).text("A").word(40)},
      {"empty name", "CONS", bytes().word(1).text("").word(0)},
      {"count past the chunk", "DEFI", bytes().word(2).text("A").text("1")},
      {"negative count", "TYPE", bytes().word(-1)},
      {"huge count", "DEFI", bytes().word(0x7FFFFFFF)},
      {"parameters past the chunk", "FUNC", bytes().word(1).word(2).text("f").text("x").word(1000).word(1)},
      {"template body past the chunk", "TMPL", bytes().word(1).text("t").text("x").word(0).word(3).text("a")},
      {"members past the chunk", "TYPE", bytes().word(1).text("t").word(4).word(50).text("m")},
      {"count without its entries", "CLST", bytes().word(1)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A clean start for each row, so that the check for empty tables speaks of this file alone.
    restart();
    qx_test_writefile(path("bad.kph"), header(5977, {{"CLSL", sound}, {r.tag, r.payload}}).b);
    std::vector<std::string> lines =
        qx_test_console([&] { EXPECT_EQ(qx_kes_loadprecompiledheader(path("bad.kph").c_str()), 0); });
    EXPECT_EQ(lines, (std::vector<std::string>{"Internal error", "Line:0",
                                               "qx_kes_loadprecompiledheader() error: damaged file"}));
    EXPECT_TRUE(tables().empty());
    // Keeps the same bytes as a fuzzing seed under the row's name.
    qx_test_fuzzseed("kes_pch", r.what, header(5977, {{"CLSL", sound}, {r.tag, r.payload}}).b);
  }
}

// A header that cannot be written gives 0 and leaves the old file as it was.
TEST_F(qx_kespch, save_failure_keeps_the_old_file) {
  addtables();
  EXPECT_EQ(qx_kes_saveprecompiledheader(path("no/such/folder/x.kph").c_str()), 0);
  EXPECT_EQ(qx_kes_saveprecompiledheader(""), 0);
  // A bare name lands in the test folder, which is why it can be read back through path just
  // below.
  ASSERT_EQ(qx_kes_saveprecompiledheader("keep.kph"), 1);
  std::vector<uint8_t> before = qx_test_readfile(path("keep.kph"));
  qx_test_fuzzseed("kes_pch", "saved", before);
  // A disk that fills up while the new header is written.
  qx_stringarray_insertstring(qx_kes_compiler.constname, "more");
  // The limit has to be below the header's size. KPCH and VERS take 20 bytes and the heads of the
  // seven table chunks 56 more, so even empty tables need 76 and the write breaks off at 64.
  EXPECT_EQ(qx_test_withfilelimit(64, [] { return qx_kes_saveprecompiledheader("keep.kph"); }), 0);
  EXPECT_EQ(qx_test_readfile(path("keep.kph")), before);
}

// A header compiled from source carries what its directives declared into
// a later compilation, which uses each kind of name.
TEST_F(qx_kespch, header_from_source_serves_a_later_compilation) {
  // Two int members of 4 bytes put lo at offset 0 and hi at offset 4, and give pair a size of 8;
  // the later script relies on these numbers.
  declare({"define SCALE,3", "const LIMIT,int", "type pair,nothing", "dim lo,int", "dim hi,int", "endtype",
           "template addtwice,$r,v", "add $r,v", "add $r,v", "endtemplate", "declareexternfunction int,ext,int,a"});
  ASSERT_EQ(qx_kes_saveprecompiledheader("src.kph"), 1);
  qx_tkesclass* header = qx_kes_finishprecompilation();
  // Only the saved header matters here; the class may be null and is freed if there is one.
  if (header) qx_kes_free(header);

  ASSERT_EQ(qx_kes_loadprecompiledheader("src.kph"), 1);
  // Traced with the loaded names: SCALE*10 is 30, the template adds hi, offset 4, twice to make
  // 38, and sizeof::pair adds 8, so the script ends with 46.
  qx_ttexteditor* d = document({"$d1=SCALE*10", "addtwice $d1,hi", "$d1=$d1+sizeof::pair", "end $d1"});
  std::vector<std::string> messages = qx_test_console([&] { EXPECT_EQ(qx_kes_precompile(d), 1); });
  qx_winbox_texteditorfree(d);
  for (const std::string& m : messages) ADD_FAILURE() << m;
  qx_tkesclass* c = qx_kes_finishprecompilation();
  ASSERT_NE(c, nullptr);
  qx_kes_execute(c, 0, 0, 0.0f, 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 3 * 10 + 4 + 4 + 8);
}

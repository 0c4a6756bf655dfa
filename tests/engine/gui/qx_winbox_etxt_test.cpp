// The text document's stored forms: ETXT round trips at every pack level
// against the Python reference (qx_etxt_reference.py, both ways), the older
// versions it writes, chunks missing their parts, damaged chunks, plain
// text and buffers, the cipher against the reference, and saves that fail.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_field.h"
#include "qx_filechunck.h"
#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_winboxgui.h"

namespace {

// gtest builds a new fixture object for each test, so dir is made anew every time and no test may
// count on what an earlier one left behind.
class qx_winbox_etxt : public qx_test_kesmachine {
 protected:
  qx_test_folder dir;
};

// Two lower case digits a byte, high nibble first, so 0xe9 gives "e9". This is the form Python's
// bytes.fromhex reads and .hex() prints, which lets text with control and high bytes go into a
// script and be compared with its output.
std::string etxthex(const std::vector<uint8_t>& b) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) {
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

// Runs Python with the reference module imported as ref.
std::string etxtpython(const std::string& body, const std::string& input = "") {
  // The support folder goes to the front of sys.path, so the import finds the module there first.
  // The path lands unescaped in a single-quoted Python literal, so it must hold no quote or
  // backslash.
  std::string script = "import sys, json\nsys.path.insert(0, " + std::string("'") + qx_test_sourcepath("support") +
                       "')\nimport qx_etxt_reference as ref\n" + body;
  bool ok = false;
  std::string out = qx_test_python(script, input, &ok);
  // EXPECT rather than ASSERT, since gtest's fatal checks can't be used in a function that returns
  // a value. The caller therefore goes on with whatever was printed, and compares it itself where
  // it matters.
  EXPECT_TRUE(ok) << out;
  return out;
}

// A chunk the reference writes: `call` is the Python expression (over a
// document `doc`) whose bytes become the file.
std::vector<uint8_t> etxtfixture(const std::string& doc, const std::string& call, const std::string& file) {
  // Python evaluates open() before the argument of write(), so a `call` that raises leaves an
  // empty file, not the bytes of the fixture before it. That matters because the table tests reuse
  // one file name for all their rows.
  etxtpython("doc = " + doc + "\nopen('" + file + "', 'wb').write(" + call + ")\n");
  return qx_test_readfile(file);
}

// Writes the chunk through an open handle, the way a module that embeds a document would, where
// qx_winbox_texteditorsave takes a file name.
void etxtsave(qx_ttexteditor* d, const char* file) {
  int32_t h = -1;
  qx_file_open(file, &h, QX_FILE_WRITE);
  qx_winbox_texteditorsavechunck(d, h);
  qx_file_close(h);
}

// The document a test starts from: a name, lines with colours, two inline
// bitmaps shown on two of them.
qx_ttexteditor* etxtsample(int32_t n = 30) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  qx_winbox_texteditorsetname(d, "Sample source");
  qx_winbox_texteditorinsertbitmap(d, qx_bitmap_create("one.lmd", 6, 4, 16));
  qx_winbox_texteditorinsertbitmap(d, qx_bitmap_create("two.lmd", 3, 9, 32));
  for (int32_t i = 0; i < n; ++i) {
    std::string text = "line " + std::to_string(i) + (i % 3 ? " with\ttab" : "");
    qx_winbox_texteditorinsertline(d, text.c_str(), i % 4 ? 0x1234 * i : -1, i == 5 ? 1 : i == 9 ? 0 : -1, i);
  }
  return d;
}

// Builds a Python dict literal for the reference, not strict JSON: single quotes and trailing
// commas are fine there. Text is not escaped, so name and lines must be free of quotes,
// backslashes and newlines; a raw tab is allowed. It reads the line cells and info entries
// directly, so call it only while the document is unpacked.
std::string etxtjson(qx_ttexteditor* d) {
  std::ostringstream s;
  s << "{'name': " << "'" << d->name << "', 'lines': [";
  for (int32_t i = 0; i < d->linecount; ++i) s << "'" << (d->lines + i * 512) << "',";
  s << "], 'colours': [";
  for (int32_t i = 0; i < d->linecount; ++i) s << d->info[i].info << ",";
  s << "], 'bitmaps': [";
  for (int32_t i = 0; i < d->linecount; ++i) s << d->info[i].bitmap << ",";
  s << "]}";
  return s.str();
}

TEST_F(qx_winbox_etxt, round_trip_at_every_level_read_by_the_reference) {
  for (int32_t level = 0; level <= 5; ++level) {
    qx_ttexteditor* d = etxtsample();
    // Taken before the crunch, because etxtjson needs the plain cells, which a packed document no
    // longer has.
    std::string expect = etxtjson(d);
    qx_winbox_texteditorcrunch(d, level);
    qx_winbox_texteditorsave(d, "doc.etx");
    qx_ttexteditor* back = qx_winbox_texteditorload("doc.etx");
    ASSERT_NE(back, nullptr) << level;
    // Checked straight after the load, as access to the lines can unpack a document and so change
    // its level.
    EXPECT_EQ(back->packlevel, level);
    EXPECT_EQ(qx_winbox_texteditorgetnbbitmap(back), 2);
    // Index 1 must still be the 3 by 9 bitmap inserted second, so the height of 9 shows that the
    // order survived and not just the count.
    EXPECT_EQ(qx_bitmap_getsizey(qx_winbox_texteditorgetptrbitmap(back, 1)), 9);
    EXPECT_EQ(qx_winbox_texteditorcmp(d, back), 0) << level;
    // The reference reads what was written: lines and info as they are, or
    // packed blocks equal to its own packer's of the same lines.
    std::string out = etxtpython(
        "doc = ref.read(open('doc.etx', 'rb').read())\nexpect = " + expect +
        "\nassert doc['version'] == 5977 and doc['name'] == expect['name'], doc['name']\n"
        "assert doc['bitmapcount'] == 2 and len(doc['lmnd']) == 2\n"
        "if doc['level']:\n"
        "    assert ref.packed_equals(doc, expect['lines'], expect['colours'], expect['bitmaps'])\n"
        "else:\n"
        "    assert (doc['lines'], doc['colours'], doc['bitmaps']) == "
        "(expect['lines'], expect['colours'], expect['bitmaps'])\n"
        "print(doc['level'])\n");
    // The script prints the level as its last step, so this also proves that none of the Python
    // asserts above it stopped the run.
    EXPECT_EQ(out, std::to_string(level) + "\n");
    if (level == 0 || level == 5) qx_test_fuzzseed("etxt", "level" + std::to_string(level), qx_test_readfile("doc.etx"));
    qx_winbox_texteditorfree(back);
    qx_winbox_texteditorfree(d);
  }
}

TEST_F(qx_winbox_etxt, level_zero_chunk_is_the_reference_writers) {
  qx_ttexteditor* d = etxtsample(12);
  // Bitmaps are the bitmap module's own chunks: the document here has none.
  while (qx_winbox_texteditorgetnbbitmap(d)) qx_winbox_texteditordeletebitmap(d, 0);
  // Taken after the bitmaps are deleted, so the indices written into doc are the ones the lines
  // hold now, not the 1 and 0 the sample gave them.
  std::string doc = etxtjson(d);
  etxtsave(d, "ours.etx");
  // Compares whole files, so a difference in chunk order, sizes or padding fails here even if both
  // forms would read back alike.
  EXPECT_EQ(qx_test_readfile("ours.etx"), etxtfixture(doc, "ref.write(doc)", "theirs.etx"));
  // A document without lines: n = 0, m = 0, no line data, never packed.
  qx_winbox_texteditordeleteallline(d);
  qx_winbox_texteditorcrunch(d, 3);
  EXPECT_EQ(d->packlevel, 0);
  // Deleting the lines leaves the name in place, which is why the reference document below carries
  // it too.
  etxtsave(d, "empty.etx");
  EXPECT_EQ(qx_test_readfile("empty.etx"),
            etxtfixture("{'name': 'Sample source', 'lines': []}", "ref.write(doc)", "empty_ref.etx"));
  qx_winbox_texteditorfree(d);
}

// Reads the chunk at the start of a file.
qx_ttexteditor* etxtread(const char* file, std::vector<std::string>* console) {
  // Set from inside the capture, since qx_test_console returns the printed lines and not the
  // document. The caller frees a non-null result.
  qx_ttexteditor* d = nullptr;
  *console = qx_test_console([&] { d = qx_winbox_texteditorload(file); });
  return d;
}

TEST_F(qx_winbox_etxt, older_versions_and_missing_parts) {
  const std::string doc = "{'name': 'Old', 'lines': ['alpha', 'beta', '', 'delta'], 'colours': [1, 2, 3, 4]}";
  struct fixture {
    const char* what;
    const char* call;
    // False means that the load returns null without printing anything, unlike the damaged chunks
    // further down, which print one line.
    bool read;
    // The level held after loading. Packed documents of versions 4000 and 5000 are unpacked as
    // they are read and end at 0, while version 5977 written at level 3 stays at 3.
    int32_t level;
  };
  const fixture fixtures[] = {
      {"version 200 (no NAME)", "ref.write(doc, version=200)", false, 0},
      {"version 2051", "ref.write(doc, version=2051)", false, 0},
      {"version 4000, packed TEXT", "ref.write(doc, version=4000, level=2)", true, 0},
      {"version 5000, info without size", "ref.write(doc, version=5000)", true, 0},
      {"version 5000, packed lines", "ref.write(doc, version=5000, level=5)", true, 0},
      {"version 5977", "ref.write(doc)", true, 0},
      {"version 5977 packed", "ref.write(doc, level=3)", true, 3},
      {"no VERS", "ref.write(doc, omit=['VERS'])", false, 0},
      {"no PACK", "ref.write(doc, omit=['PACK'])", false, 0},
      {"no NAME", "ref.write(doc, omit=['NAME'])", false, 0},
      {"no TEXT", "ref.write(doc, omit=['TEXT'])", false, 0},
      {"no XLIN", "ref.write(doc, omit=['XLIN'])", false, 0},
      {"no BITM", "ref.write(doc, omit=['BITM'])", false, 0},
  };
  for (const fixture& f : fixtures) {
    std::vector<uint8_t> bytes = etxtfixture(doc, f.call, "fixture.etx");
    std::vector<std::string> console;
    qx_ttexteditor* d = etxtread("fixture.etx", &console);
    EXPECT_EQ(console, std::vector<std::string>{}) << f.what;
    ASSERT_EQ(d != nullptr, f.read) << f.what;
    if (!d) continue;
    // The distance from the start of the array is the row's index, so version 4000 becomes
    // "version2". Only rows that load get this far and are kept as seeds.
    qx_test_fuzzseed("etxt", "version" + std::to_string(&f - fixtures), bytes);
    EXPECT_EQ(d->packlevel, f.level) << f.what;
    EXPECT_STREQ(qx_winbox_texteditorgetname(d), "Old");
    ASSERT_EQ(qx_winbox_texteditorgetnbline(d), 4) << f.what;
    char* text = nullptr;
    int32_t colour = 0;
    // An output that isn't wanted may be null, here the bitmap index.
    qx_winbox_texteditorgetline(d, &text, &colour, nullptr, 3);
    EXPECT_STREQ(text, "delta") << f.what;
    EXPECT_EQ(colour, 4) << f.what;
    qx_winbox_texteditorfree(d);
  }
  // A missing ETXT chunk says so.
  qx_test_writefile("other.etx", {'N', 'O', 'N', 'E', 8, 0, 0, 0});
  std::vector<std::string> console;
  EXPECT_EQ(etxtread("other.etx", &console), nullptr);
  EXPECT_EQ(console, std::vector<std::string>{"qx_winbox_texteditorloadchunck() error: [ETXT] not found!"});
  // A missing or empty file is a new empty document.
  qx_ttexteditor* d = qx_winbox_texteditorload("nothing.etx");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(qx_winbox_texteditorgetnbline(d), 0);
  qx_winbox_texteditorfree(d);
}

TEST_F(qx_winbox_etxt, bitm_with_fewer_bitmaps_than_its_count) {
  // Two LMND chunks of the bitmap module, then a count of three.
  qx_tbitmap* a = qx_bitmap_create("a.lmd", 4, 4, 16);
  qx_tbitmap* b = qx_bitmap_create("b.lmd", 5, 2, 16);
  int32_t h = -1;
  qx_file_open("lmnd.bin", &h, QX_FILE_WRITE);
  qx_bitmap_savechunck(a, h);
  qx_bitmap_savechunck(b, h);
  qx_file_close(h);
  qx_bitmap_free(a);
  qx_bitmap_free(b);
  // The lmnd list has a single element, the bytes of both chunks end to end, while bitmapcount
  // claims three. The loaded document must keep three slots and leave the last one null.
  std::string doc = "{'lines': ['x', 'y'], 'bitmaps': [2, 1], 'bitmapcount': 3, 'lmnd': [open('lmnd.bin', 'rb').read()]}";
  etxtfixture(doc, "ref.write(doc)", "fewer.etx");
  qx_ttexteditor* d = qx_winbox_texteditorload("fewer.etx");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(qx_winbox_texteditorgetnbbitmap(d), 3);
  // The name comes back without its extension: "a.lmd" was given, "a" is stored.
  EXPECT_STREQ(qx_bitmap_getname(qx_winbox_texteditorgetptrbitmap(d, 0)), "a");
  EXPECT_STREQ(qx_bitmap_getname(qx_winbox_texteditorgetptrbitmap(d, 1)), "b");
  EXPECT_EQ(qx_winbox_texteditorgetptrbitmap(d, 2), nullptr);
  int32_t bitmap = 0;
  qx_winbox_texteditorgetline(d, nullptr, nullptr, &bitmap, 0);
  // Index 2 points at the null slot but is kept, because it is below the count of 3. Only an index
  // outside the count turns into -1, as the damaged chunks test shows.
  EXPECT_EQ(bitmap, 2);
  // It writes and reads again (the missing one as an empty chunk).
  qx_winbox_texteditorsave(d, "again.etx");
  qx_ttexteditor* again = qx_winbox_texteditorload("again.etx");
  // The compare has to accept a null bitmap in the same slot on both sides as equal.
  EXPECT_EQ(qx_winbox_texteditorcmp(d, again), 0);
  qx_winbox_texteditorfree(again);
  qx_winbox_texteditorfree(d);
  // A list that holds no picture at all for its count (more than its own
  // chunk could hold, within what the file could): every picture is null.
  doc = "{'lines': ['x', 'y'], 'bitmaps': [2, -1], 'bitmapcount': 3, 'lmnd': []}";
  qx_test_fuzzseed("etxt", "bitm_count_past_its_chunk", etxtfixture(doc, "ref.write(doc)", "none.etx"));
  std::vector<std::string> console;
  d = etxtread("none.etx", &console);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(console, std::vector<std::string>{});
  ASSERT_EQ(qx_winbox_texteditorgetnbbitmap(d), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(qx_winbox_texteditorgetptrbitmap(d, i), nullptr);
  char* text = nullptr;
  qx_winbox_texteditorgetline(d, &text, nullptr, &bitmap, 0);
  EXPECT_STREQ(text, "x");
  EXPECT_EQ(bitmap, 2);
  qx_winbox_texteditorfree(d);
}

TEST_F(qx_winbox_etxt, damaged_chunks_refused) {
  const std::string doc = "{'name': 'Bad', 'lines': ['one', 'two'], 'bitmaps': [0, 1]}";
  const std::string cells = "ref.cells(doc['lines'])";
  struct damage {
    const char* what;
    const char* call;
    bool read;  // else null with the corrupt line
  };
  // An override replaces the content of one chunk. With two lines the text must be 2 x 512 = 1024
  // bytes, so 1025 and 700 are both refused. For packed data the limit is 1024 times the packed
  // size: 4000 x 512 = 2048000 against 1024 for one byte, and 200 x 8 = 1600 against the same
  // 1024.
  const damage damages[] = {
      {"D above n x 512", "ref.write(doc, override={'TEXT': ref.i32(2) + ref.cells(doc['lines']) + b'x'})", false},
      {"D below n x 512", "ref.write(doc, override={'TEXT': ref.i32(2) + ref.cells(doc['lines'])[:700]})", false},
      {"m other than n", "ref.write(doc, override={'XLIN': ref.i32(8, 1) + ref.i32(-1, -1)})", false},
      {"negative line count", "ref.write(doc, override={'TEXT': ref.i32(-1)})", false},
      {"negative info count", "ref.write(doc, override={'XLIN': ref.i32(0, -1)})", false},
      {"negative bitmap count", "ref.write(doc, override={'BITM': ref.i32(-2)})", false},
      {"level 7", "ref.write(doc, override={'PACK': ref.i32(7)})", false},
      {"level -1", "ref.write(doc, override={'PACK': ref.i32(-1)})", false},
      {"n x 512 past 1024 x the packed size",
       "ref.write(doc, level=1, override={'TEXT': ref.i32(4000) + bytes(1)})", false},
      {"m x 8 past 1024 x the packed size",
       "ref.write({'lines': ['a'] * 200}, level=1, override={'XLIN': ref.i32(1, 200) + bytes(1)})", false},
      {"BITM count larger than the file could hold", "ref.write(doc, override={'BITM': ref.i32(1000)})", false},
      {"XLIN shorter than its entries", "ref.write(doc, override={'XLIN': ref.i32(16, 2) + ref.i32(1, 1)})", false},
      {"packed text that does not unpack, old version",
       "ref.write(doc, version=5000, level=2, override={'TEXT': ref.i32(2) + bytes(40)})", false},
      {"cell without terminator",
       "ref.write(doc, override={'TEXT': ref.i32(2) + b'z' * 512 + ref.cell('two')})", true},
      {"bitmap indices 9 and -5 of none", "ref.write(dict(doc, bitmaps=[9, -5]))", true},
  };
  for (const damage& g : damages) {
    std::vector<uint8_t> bytes = etxtfixture(doc, g.call, "bad.etx");
    qx_test_fuzzseed("etxt", "damaged" + std::to_string(&g - damages), bytes);
    std::vector<std::string> console;
    qx_ttexteditor* d = etxtread("bad.etx", &console);
    if (!g.read) {
      EXPECT_EQ(d, nullptr) << g.what;
      // Every refusal prints this one line and nothing else, so the message doesn't tell which
      // check failed; g.what names the case instead.
      EXPECT_EQ(console, std::vector<std::string>{"qx_winbox_texteditorloadchunck() error: [ETXT] corrupt!"})
          << g.what;
      // When the test passes d is null, so free has to accept null. The call is there to release a
      // document that loaded when it should not have.
      qx_winbox_texteditorfree(d);
      continue;
    }
    ASSERT_NE(d, nullptr) << g.what;
    EXPECT_EQ(console, std::vector<std::string>{}) << g.what;
    for (int32_t i = 0; i < 2; ++i) {
      char* text = nullptr;
      int32_t bitmap = 0;
      // Both readable rows pass through here. The unterminated cell comes back cut to 511
      // characters, and its document names bitmaps 0 and 1 without having any, so its indices
      // become -1 just like 9 and -5.
      qx_winbox_texteditorgetline(d, &text, nullptr, &bitmap, i);
      EXPECT_EQ(text[511], 0) << g.what;  // every cell ends inside itself
      EXPECT_EQ(bitmap, -1) << g.what;     // no bitmaps: every index is none
    }
    qx_winbox_texteditorfree(d);
  }
  // A packed document of the current version whose stream is damaged reads
  // as it is held and loses its lines at the first change of level.
  etxtfixture(doc, "ref.write(doc, level=4, override={'TEXT': ref.i32(2) + bytes(8)})", "late.etx");
  std::vector<std::string> console;
  qx_ttexteditor* d = etxtread("late.etx", &console);
  // The load succeeds because only sizes are checked at this point: 8 packed bytes allow up to
  // 8192, and two lines need 1024. The stream itself is not unpacked yet.
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->packlevel, 4);
  // The first access to a line forces the unpacking, which is why the error names the crunch
  // function. All outputs are null, as only that side effect is wanted.
  console = qx_test_console([&] { qx_winbox_texteditorgetline(d, nullptr, nullptr, nullptr, 0); });
  EXPECT_EQ(console, std::vector<std::string>{"qx_winbox_texteditorcrunch() error: [ETXT] packed data corrupt!"});
  // After the failure the document is a valid, empty, unpacked one, so the caller can still use it
  // and must still free it.
  EXPECT_EQ(d->packlevel, 0);
  EXPECT_EQ(qx_winbox_texteditorgetnbline(d), 0);
  qx_winbox_texteditorfree(d);
}

// Copies the lines out, so the result stays valid after the document is freed. It also expects
// colour and bitmap to be -1 on each line, so use it only for documents made from plain text or
// inserted that way.
std::vector<std::string> etxtlines(qx_ttexteditor* d) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(d); ++i) {
    char* text = nullptr;
    int32_t colour = 0, bitmap = 0;
    qx_winbox_texteditorgetline(d, &text, &colour, &bitmap, i);
    EXPECT_EQ(colour, -1);
    EXPECT_EQ(bitmap, -1);
    out.push_back(text);
  }
  return out;
}

std::string etxtbuffer(qx_ttexteditor* d) {
  // Both outputs start with values no correct call would leave, so a conversion that fails to set
  // them is noticed, also for a document without lines.
  char* buffer = reinterpret_cast<char*>(1);
  int32_t size = -1;
  qx_winbox_texteditorconverttobuffer(d, &buffer, &size);
  std::string s = buffer ? std::string(buffer, static_cast<size_t>(size)) : "<null>";
  // Null and size 0 must come together; one without the other is an error.
  EXPECT_EQ(buffer == nullptr, size == 0);
  // The buffer belongs to the caller and is released through qx_mem. For a document without lines
  // this passes null.
  qx_mem_dealloc(buffer, "test", __LINE__);
  return s;
}

TEST_F(qx_winbox_etxt, plain_text_in_and_out) {
  struct text {
    std::string in;
    std::vector<std::string> lines;
    // The two outputs differ in their newlines: the file has one between lines, the buffer one
    // after each line. "a\r\nb\n" loses its carriage return and gives the lines "a", "b" and "",
    // saved as "a\nb\n" but converted to "a\nb\n\n".
    std::string saved, buffer;
  };
  // A cell holds 511 characters and a zero byte, so the last 89 of these 600 are dropped. They
  // don't run over into a line of their own.
  const std::string long600(600, 'w');
  const text texts[] = {
      {"a\r\nb\n", {"a", "b", ""}, "a\nb\n", "a\nb\n\n"},
      {"a\nb", {"a", "b"}, "a\nb", "a\nb\n"},
      {"tab\there\x01\xe9", {"tab\there\x01\xe9"}, "tab\there\x01\xe9", "tab\there\x01\xe9\n"},
      {long600 + "\nx", {std::string(511, 'w'), "x"}, std::string(511, 'w') + "\nx", std::string(511, 'w') + "\nx\n"},
      {"\n", {"", ""}, "\n", "\n\n"},
  };
  for (const text& t : texts) {
    qx_test_writefile("in.txt", qx_test_bytes(t.in));
    qx_test_fuzzseed("texteditor_text", "text" + std::to_string(&t - texts), qx_test_bytes(t.in));
    qx_ttexteditor* d = qx_winbox_texteditorloadtxt("in.txt");
    EXPECT_EQ(etxtlines(d), t.lines) << t.in;
    qx_winbox_texteditorcrunch(d, 2);  // both unpack first
    qx_winbox_texteditorsavetxt(d, "out.txt");
    EXPECT_EQ(qx_test_readfile("out.txt"), qx_test_bytes(t.saved)) << t.in;
    EXPECT_EQ(etxtbuffer(d), t.buffer) << t.in;
    qx_winbox_texteditorfree(d);
    // The same text must give the same lines from memory as from a file. The length is passed in,
    // so it sets how far the buffer is read.
    d = qx_winbox_texteditorcreatefrombuffer(t.in.data(), static_cast<int32_t>(t.in.size()));
    EXPECT_EQ(etxtlines(d), t.lines) << t.in;
    qx_winbox_texteditorfree(d);
  }
  // A zero byte ends a buffer (not a file); a size of 0 or a null buffer
  // gives no lines, as does a missing file.
  qx_ttexteditor* d = qx_winbox_texteditorcreatefrombuffer("ab\0cd\nef", 8);
  EXPECT_EQ(etxtlines(d), std::vector<std::string>{"ab"});
  qx_winbox_texteditorfree(d);
  for (qx_ttexteditor* none : {qx_winbox_texteditorcreatefrombuffer("ab", 0), qx_winbox_texteditorcreatefrombuffer(nullptr, 5),
                               qx_winbox_texteditorloadtxt("missing.txt")}) {
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(qx_winbox_texteditorgetnbline(none), 0);
    EXPECT_EQ(etxtbuffer(none), "<null>");
    qx_winbox_texteditorsavetxt(none, "none.txt");
    EXPECT_EQ(qx_test_readfile("none.txt"), std::vector<uint8_t>{});
    qx_winbox_texteditorfree(none);
  }
}

TEST_F(qx_winbox_etxt, cipher_against_the_reference) {
  struct cipher {
    std::vector<std::string> lines;
    std::string password;
  };
  // One password literal is split before its "a", because C++ would otherwise read that letter as
  // another hex digit of \x80. The 511 character line is the longest a cell can hold.
  const cipher ciphers[] = {
      {{"Hello, world!", "", "second line ~ end"}, "key"},
      {{"Hello, wor", "ld!second line ~ end"}, "key"},  // the same text split elsewhere
      {{"tab\tand \x01 control \x7f del \xe9\xff high"}, "pass word"},
      {{"unchanged"}, ""},
      {{"high password bytes"}, "\xe9\xff\x80" "a"},
      {{std::string(300, 'z'), std::string(511, '~')}, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"},
  };
  for (const cipher& c : ciphers) {
    qx_ttexteditor* d = qx_winbox_texteditornew();
    std::ostringstream lines, password;
    lines << "[";
    for (const std::string& l : c.lines) {
      // Inserting at the current line count appends, so the document keeps the order of c.lines.
      qx_winbox_texteditorinsertline(d, l.c_str(), -1, -1, qx_winbox_texteditorgetnbline(d));
      lines << "bytes.fromhex('" << etxthex(qx_test_bytes(l)) << "'),";
    }
    lines << "]";
    qx_winbox_texteditorcrunch(d, 1);  // encrypting unpacks first
    qx_winbox_texteditorencrypt(d, c.password.c_str());
    EXPECT_EQ(d->packlevel, 0);
    std::string ours;
    // One line of hex for each line of text, an empty one for an empty line, to match what print
    // gives in the script below.
    for (const std::string& l : etxtlines(d)) ours += etxthex(qx_test_bytes(l)) + "\n";
    // The reference returns text, and latin-1 maps code points 0 to 255 to the same byte values,
    // so high characters compare as single bytes.
    std::string theirs = etxtpython("for l in ref.cipher(" + lines.str() + ", bytes.fromhex('" +
                                    etxthex(qx_test_bytes(c.password)) +
                                    "')): print(l.encode('latin-1').hex())\n");
    EXPECT_EQ(ours, theirs) << c.password;
    qx_winbox_texteditordecrypt(d, c.password.c_str());
    // Decrypting with the same password must restore each line exactly, including tabs, control
    // characters and high bytes.
    EXPECT_EQ(etxtlines(d), c.lines) << c.password;
    qx_winbox_texteditorfree(d);
  }
  // The running sum crosses lines: the text split differently encrypts to
  // the same characters.
  auto joined = [](const char* a, const char* b) {
    qx_ttexteditor* d = qx_winbox_texteditornew();
    qx_winbox_texteditorinsertline(d, a, -1, -1, 0);
    qx_winbox_texteditorinsertline(d, b, -1, -1, 1);
    qx_winbox_texteditorencrypt(d, "secret");
    std::vector<std::string> l = etxtlines(d);
    qx_winbox_texteditorfree(d);
    return l[0] + l[1];
  };
  // Both pairs join to the same 19 characters, cut after 10 in one and after 14 in the other. A
  // sum restarted at each line would make the results differ after the first cut.
  EXPECT_EQ(joined("Hello, wor", "ld! again"), joined("Hello, world! ", "again"));
}

TEST_F(qx_winbox_etxt, failed_saves_keep_the_old_file) {
  qx_ttexteditor* d = etxtsample(3);
  qx_winbox_texteditorsave(d, "kept.etx");
  qx_winbox_texteditorsavetxt(d, "kept.txt");
  std::vector<uint8_t> etx = qx_test_readfile("kept.etx"), txt = qx_test_readfile("kept.txt");
  // The limit leaves 64 bytes over the size of the kept document. The cells of 2000 lines alone
  // take 1024000 bytes against 1536 for three, so the big save must run into it.
  int status = qx_test_withfilelimit(static_cast<long>(etx.size()) + 64, [] {
    qx_ttexteditor* big = etxtsample(2000);
    int32_t results[2] = {};
    std::vector<std::string> lines = qx_test_console([&] {
      results[0] = qx_winbox_texteditorsave(big, "kept.etx");
      results[1] = qx_winbox_texteditorsavetxt(big, "kept.txt");
    });
    qx_winbox_texteditorfree(big);
    // The lambda captures nothing and reports through its return value: 0 only if both saves
    // return -1 and print exactly these four lines, in this order.
    return results[0] == -1 && results[1] == -1 &&
                   lines == std::vector<std::string>{"qx_winbox_texteditorsave() error: file not written:",
                                                     "kept.etx: File too large",
                                                     "qx_winbox_texteditorsavetxt() error: file not written:",
                                                     "kept.txt: File too large"}
               ? 0
               : 1;
  });
  EXPECT_EQ(status, 0);
  // The bytes were read before the failed saves, so a save that truncated or partly replaced its
  // target would show up here.
  EXPECT_EQ(qx_test_readfile("kept.etx"), etx);
  EXPECT_EQ(qx_test_readfile("kept.txt"), txt);
  qx_winbox_texteditorfree(d);
}

TEST_F(qx_winbox_etxt, waiting_users_keep_their_documents) {
  // A compiled class keeps its source, written packed at level 2.
  qx_tkesclass* c = assemble("Keeper", "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_ttexteditor* source = etxtsample(8);
  // Described before the save, while the lines are still plain cells.
  std::string expect = etxtjson(source);
  // The class holds the document from here on; the test doesn't free it itself.
  c->source = source;
  ASSERT_EQ(qx_kes_save(c, "keeper.kex"), 0);
  // The document starts 8 bytes after the KSRC mark. The slice runs to the end of the file, so the
  // reference has to stop at the end of the chunk by itself.
  std::string out = etxtpython(
      "data = open('keeper.kex', 'rb').read()\n"
      "at = data.find(b'KSRC')\n"
      "doc = ref.read(data[at + 8:])\n"
      "expect = " + expect + "\n"
      "assert ref.packed_equals(doc, expect['lines'], expect['colours'], expect['bitmaps'])\n"
      "print(doc['level'])\n");
  EXPECT_EQ(out, "2\n");
  // Clears the classes in memory, so that what is loaded next has to come from the file. c and
  // source must not be used after this.
  qx_kes_freeall();
  qx_tkesclass* back = qx_kes_load("keeper.kex");
  ASSERT_NE(back, nullptr);
  qx_ttexteditor* reread = static_cast<qx_ttexteditor*>(back->source);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->packlevel, 2);
  // Built again from the same pattern, since the original went to the class. One side is packed at
  // level 2 and the other was never crunched, so the compare has to go by content and not by
  // level.
  qx_ttexteditor* fresh = etxtsample(8);
  EXPECT_EQ(qx_winbox_texteditorcmp(reread, fresh), 0);
  qx_winbox_texteditorfree(fresh);

  // A property field saved with a document reloads it.
  qx_tfield* f = qx_field_new();
  qx_field_insertkey(f, "speed", "3", "int1");
  // The field takes the document over: the test keeps no pointer to it and frees only the field.
  qx_field_settexteditor(f, etxtsample(5));
  ASSERT_EQ(qx_field_save(f, "sheet.fld"), 0);
  qx_tfield* g = qx_field_load("sheet.fld");
  ASSERT_NE(g, nullptr);
  // Both pointers are borrowed from their fields, so they are compared before either field is
  // freed and are not freed on their own.
  EXPECT_EQ(qx_winbox_texteditorcmp(qx_field_gettexteditor(g), qx_field_gettexteditor(f)), 0);
  qx_test_fuzzseed("field", "with_document", qx_test_readfile("sheet.fld"));
  qx_field_free(g);
  qx_field_free(f);
}

}  // namespace

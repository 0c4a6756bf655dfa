// Property sheets: normalisation by every control type, key access by index
// and name, moves, ownership, the text form, and FIEL chunks read back by an
// independent Python reader (current form) or written by hand (old form).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qx_field.h"
#include "qx_field.hpp"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_kescompiler.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_winbox.h"

namespace {

// Value a key holds after insertion with the control.
std::string normalised(const char* control, const char* value) {
  // A new sheet per call keeps rows independent. The value is copied into a std::string before the
  // free, because the getter's pointer must not be used once the sheet is gone.
  qx_tfield* f = qx_field_new();
  int32_t i = qx_field_insertkey(f, "k", value, control);
  std::string v = qx_field_getindexedkeyvalue(f, i);
  qx_field_free(f);
  return v;
}

// Joins the key names in index order without a separator, so a single comparison checks both the
// number of keys and their order.
std::string names(qx_tfield* f) {
  std::string s;
  for (int32_t i = 0; i < qx_field_getnbkey(f); ++i) s += qx_field_getindexedkeyname(f, i);
  return s;
}

// Makes one key per character, with empty value and control: "abcd" gives a, b, c, d at indexes 0
// to 3. The caller has to free the sheet.
qx_tfield* sheet(const char* keys) {
  qx_tfield* f = qx_field_new();
  for (const char* k = keys; *k; ++k) {
    char name[2] = {*k, 0};
    qx_field_insertkey(f, name, "", "");
  }
  return f;
}

// Walks a FIEL chunk tree independently of the engine: checks every size and
// nesting and prints one line per key (depth, name, value, control, level,
// id, colour) plus the attachments found.
const char* kFielReader = R"PY(
import struct, sys
data = open(sys.stdin.read().strip(), 'rb').read()
def chunks(start, end):
    at = start
    while at < end:
        tag, size = data[at:at+4], struct.unpack_from('<i', data, at + 4)[0]
        if size < 8 or at + size > end: raise SystemExit('bad size %d at %d' % (size, at))
        yield tag, at + 8, at + size
        at += size
    if at != end: raise SystemExit('overrun at %d' % at)
def text(b): return b.split(b'\0')[0].decode()
def fiel(start, end, depth, out):
    kids = list(chunks(start, end))
    if not kids: out.append('%d empty' % depth); return
    tags = [k[0] for k in kids]
    assert tags == [b'VERS', b'PACK', b'NODE', b'ETXT', b'GRPH'], tags
    vers = struct.unpack_from('<i', data, kids[0][1])[0]
    assert vers == 5977 and kids[0][2] - kids[0][1] == 4
    node = kids[2]
    count = struct.unpack_from('<i', data, node[1])[0]
    items = list(chunks(node[1] + 4, node[2]))
    assert len(items) == 7 * count, (len(items), count)
    for i in range(count):
        k = items[7 * i: 7 * i + 7]
        assert [c[0] for c in k] == [b'KEY_', b'VALU', b'CTRL', b'LEVE', b'IDEN', b'COLO', b'FIEL']
        assert [c[2] - c[1] for c in k[:6]] == [64, 128, 64, 4, 4, 4]
        name, value, control = (data[c[1]:c[2]] for c in k[:3])
        for t in (name, value, control): assert t.rstrip(b'\0').find(b'\0') < 0, 'not zero-filled'
        level, ident, colour = (struct.unpack_from('<iiI', data[k[3][1]:k[3][1]+4] + data[k[4][1]:k[4][1]+4] + data[k[5][1]:k[5][1]+4]))
        out.append('%d %s|%s|%s|%d|%d|%08x' % (depth, text(name), text(value), text(control), level, ident, colour))
        fiel(k[6][1], k[6][2], depth + 1, out)
    out.append('%d etxt %d grph %d' % (depth, kids[3][2] - kids[3][1], kids[4][2] - kids[4][1]))
top = list(chunks(0, len(data)))
assert len(top) == 1 and top[0][0] == b'FIEL'
out = []
fiel(top[0][1], top[0][2], 0, out)
print('\n'.join(out))
)PY";

}  // namespace

// Limits come in low, high pairs, one pair per element: int2limit(0,10,100,200) turns 50,50 into
// 10,100. With the reversed pair (5,0) the value 3 must give 0, which fits raising to the low
// bound first (3 to 5) and then cutting to the high one (5 to 0); the other order would give 5. A
// list match ignores case but keeps the spelling given, an unlisted value becomes the first item,
// and a list without items leaves an empty text.
TEST(qx_field, controls_normalise_values) {
  struct row {
    const char* control;
    const char* value;
    const char* expect;
  } rows[] = {
      {"bool", "yes", "0"},
      {"bool", "1", "1"},
      {"BOOL", "0", "0"},
      {"int1", "42abc", "42"},
      {"int1", "0x10", "16"},
      {"int2", "3", "3,0"},
      {"int3", "1,2,3,4", "1,2,3"},
      {"int4", "-1,x,7,8", "-1,0,7,8"},
      {"int1limit(0,5)", "9", "5"},
      {"int1limit(0,5)", "-3", "0"},
      {"int1limit(5,0)", "3", "0"},
      {"int1limit,0,2", "7", "2"},
      {"int2limit(0,10,100,200)", "50,50", "10,100"},
      {"int3limit(0,1,0,1,0,1)", "5,-5,1", "1,0,1"},
      {"float1", "2.5", "2.50000"},
      {"float2", "1,0.25", "1.00000,0.25000"},
      {"float1limit(0,1)", "2", "1.00000"},
      {"float2limit(0,1,-1,0)", "0.5,3", "0.50000,0.00000"},
      {"list(no,xyz,y,pivot)", "XYZ", "XYZ"},
      {"list(no,xyz,y,pivot)", "abc", "no"},
      {"list(0,1,2)", "2", "2"},
      {"list", "anything", ""},
      {"color", "300,-4,7", "255,0,7,0"},
      {"color", "255,0,0,0", "255,0,0,0"},
      {"id", "255", "0x000000ff"},
      {"id", "-1", "0xffffffff"},
      {"string", "free text, kept", "free text, kept"},
      {"", "unchecked", "unchecked"},
      {"unknown(1,2)", "kept", "kept"},
  };
  for (const row& r : rows) EXPECT_EQ(normalised(r.control, r.value), r.expect) << r.control << " " << r.value;

  // Changing the control or the value normalises again; numbers go through
  // the value setter.
  qx_tfield* f = qx_field_new();
  // The empty control lets 12 in unchecked, which leaves something out of range for the next call
  // to correct.
  qx_field_insertkey(f, "speed", "12", "");
  // Setting a control applies it to the value already stored, so 12 becomes 5 without a call to
  // the value setter.
  qx_field_setnamedkeycontrol(f, "speed", "int1limit(0,5)");
  EXPECT_STREQ(qx_field_getnamedkeyvalue(f, "speed"), "5");
  // The number passes through the same limit as a text would: -8 is raised to 0.
  qx_field_setnamedkeyint(f, "speed", -8);
  EXPECT_STREQ(qx_field_getnamedkeyvalue(f, "speed"), "0");
  qx_field_setnamedkeyvalue(f, "speed", "4");
  EXPECT_EQ(qx_field_getnamedkeyint(f, "speed", -1), 4);
  // A key renamed with its own texts keeps them.
  qx_field_renamekey(f, 0, qx_field_getindexedkeyname(f, 0), qx_field_getindexedkeyvalue(f, 0),
                     qx_field_getindexedkeycontrol(f, 0));
  EXPECT_STREQ(qx_field_getindexedkeyname(f, 0), "speed");
  EXPECT_STREQ(qx_field_getindexedkeyvalue(f, 0), "4");
  EXPECT_STREQ(qx_field_getindexedkeycontrol(f, 0), "int1limit(0,5)");
  // The new control governs the new value in the same call: "maybe" is no bool value, so the key
  // holds 0.
  qx_field_renamekey(f, 0, "flag", "maybe", "bool");
  EXPECT_STREQ(qx_field_getindexedkeyvalue(f, 0), "0");
  qx_field_setnamedkeyfloat(f, "flag", 1.0f);
  EXPECT_STREQ(qx_field_getindexedkeyvalue(f, 0), "0");  // "1.00000" is not a bool value
  qx_field_free(f);
}

// Element 0 is the leading word and arguments count from 1. An empty element between commas is
// passed over, so element 2 of "x a,,b" is b, and a list without its closing parenthesis gives no
// element. The result separates cases that the text cannot: f() and f("") both leave an empty
// text, but the first answers -1 and the second 160.
TEST(qx_field, value_elements_split_like_statements) {
  struct row {
    const char* line;
    int32_t n;
    const char* out;
    int32_t result;
  } rows[] = {
      {"print \"a,b\",5", 1, "a,b", 160}, {"print \"a,b\",5", 2, "5", 44},   {"print \"a,b\",5", 3, "", -1},
      {"x a,,b", 2, "b", 44},             {"name(a, b)", 0, "name", 0},      {"name(a, b)", 1, "a", 32},
      {"name(a, b)", 2, "b", 44},         {"name(a, b", 2, "", -1},          {"x abc\"def\"ghi,5", 1, "abcdefghi", 160},
      {"x abc\"def\"ghi,5", 2, "ghi", 0}, {"a b c,d", 1, "bc", 32},          {"dim x ; comment", 1, "x", 32},
      {"dim x ; comment", 2, "", -1},     {",a", 0, "", -1},                 {"f()", 1, "", -1},
      {"f(\"\")", 1, "", 160},            {"print \"say \"\"hi\"\"\"", 1, "say \"hi\"", 160},
      {"int1limit(0,65536)", 2, "65536", 44},
  };
  for (const row& r : rows) {
    // The buffer starts with "junk" so that rows expecting an empty text prove that the call wrote
    // to it, also when it answers -1.
    char out[512] = "junk";
    EXPECT_EQ(qx_kes_getfield(out, r.line, r.n), r.result) << r.line << " #" << r.n;
    EXPECT_STREQ(out, r.out) << r.line << " #" << r.n;
  }

  qx_tfield* f = qx_field_new();
  qx_field_insertkey(f, "pair", "3,4", "");
  qx_field_insertkey(f, "ratio", "0.5,2.25", "");
  // Inside a value elements count from 0, unlike the statement arguments above: element 1 of "3,4"
  // is 4.
  EXPECT_EQ(qx_field_getnamedkeyint(f, "pair", 1), 4);
  EXPECT_EQ(qx_field_getnamedkeyint(f, "pair", 5), 3);  // missing element: the whole value
  EXPECT_EQ(qx_field_getnamedkeyint(f, "pair", -1), 3);
  EXPECT_FLOAT_EQ(qx_field_getnamedkeyfloat(f, "ratio", 1), 2.25f);
  // The lookup ignores case, so RATIO finds ratio at index 1; an unknown name gives -1, which is
  // not a valid index.
  EXPECT_EQ(qx_field_getkeyindex(f, "RATIO"), 1);
  EXPECT_EQ(qx_field_getkeyindex(f, "none"), -1);
  qx_field_free(f);
}

// The fields take 64, 128 and 64 bytes including the closing zero, so 63, 127 and 63 characters
// remain.
TEST(qx_field, texts_cut_to_their_fields) {
  std::string longname(100, 'n'), longvalue(200, 'v'), longcontrol(90, 'c');
  qx_tfield* f = qx_field_new();
  // The control is no known type, so the value is shortened but not otherwise changed.
  int32_t i = qx_field_insertkey(f, longname.c_str(), longvalue.c_str(), longcontrol.c_str());
  EXPECT_EQ(std::string(qx_field_getindexedkeyname(f, i)), longname.substr(0, 63));
  EXPECT_EQ(std::string(qx_field_getindexedkeyvalue(f, i)), longvalue.substr(0, 127));
  EXPECT_EQ(std::string(qx_field_getindexedkeycontrol(f, i)), longcontrol.substr(0, 63));
  // A control cut inside its parameter list loses the list's closing
  // parenthesis, so the list has no item and the value becomes empty.
  std::string item(150, 'x');
  // The control is 5 + 150 + 1 = 156 characters long; the 63 that fit are "list(" and 58 of the
  // x's.
  qx_field_setindexedkeycontrol(f, i, ("list(" + item + ")").c_str());
  EXPECT_STREQ(qx_field_getindexedkeyvalue(f, i), "");
  qx_field_free(f);
}

TEST(qx_field, keys_by_index_and_name) {
  qx_tfield* f = sheet("abcd");
  // The target is the key's index after the move: a leaves index 0, b and c slide down, and a
  // lands at index 2.
  qx_field_moveindexedkeytopos(f, 0, 2);
  EXPECT_EQ(names(f), "bcad");
  qx_field_free(f);
  f = sheet("abcd");
  qx_field_moveindexedkeytopos(f, 3, 1);
  EXPECT_EQ(names(f), "adbc");
  // Up means towards index 0 and down towards the end, one place at a time: adbc becomes abdc,
  // then badc.
  qx_field_movenamedkeyup(f, "b");
  EXPECT_EQ(names(f), "abdc");
  qx_field_movenamedkeydown(f, "a");
  EXPECT_EQ(names(f), "badc");
  // Three moves that must change nothing: onto itself, from a negative index, and to index 4,
  // which is one past the last of four keys.
  for (auto [from, to] : {std::pair{0, 0}, {-1, 2}, {1, 4}}) qx_field_moveindexedkeytopos(f, from, to);
  // The first key cannot go up nor the last one down; the order stays as it was instead of
  // wrapping round.
  qx_field_moveindexedkeyup(f, 0);
  qx_field_moveindexedkeydown(f, 3);
  EXPECT_EQ(names(f), "badc");

  // An index equal to the key count appends, so e goes last. Index 9 further below lies beyond the
  // end, and q is not inserted.
  qx_field_insertindexedkey(f, 4, "e", "", "");
  qx_field_insertindexedkey(f, 0, "z", "", "");
  qx_field_insertindexedkey(f, 9, "q", "", "");
  EXPECT_EQ(names(f), "zbadce");
  // Index 1 is b now that z stands in front of it.
  qx_field_deletekey(f, 1);
  qx_field_setnamedkeyname(f, "Z", "y");
  EXPECT_EQ(names(f), "yadce");

  // A level below -1 is stored as -1.
  qx_field_setnamedkeylevel(f, "a", -7);
  qx_field_setnamedkeyid(f, "a", 1234);
  // The arguments run alpha, red, green, blue, and each is clamped to 0..255: 300 becomes 255 and
  // -5 becomes 0.
  qx_field_setnamedkeycolor(f, "a", 300, 128, -5, 7);
  int32_t a, r, g, b;
  qx_field_getnamedkeycolor(f, "a", &a, &r, &g, &b);
  EXPECT_EQ(qx_field_getnamedkeylevel(f, "a"), -1);
  EXPECT_EQ(qx_field_getnamedkeyid(f, "a"), 1234);
  EXPECT_EQ((std::vector<int32_t>{a, r, g, b}), (std::vector<int32_t>{255, 128, 0, 7}));
  // The colour is one word with alpha in the top byte, then red, green and blue: 255, 128, 0, 7
  // gives FF, 80, 00, 07. Key a is at index 1, behind y.
  EXPECT_EQ(f->key[1].color, 0xFF800007u);

  // Missing names and indexes: getters answer zeros, setters do nothing.
  a = r = g = b = 9;
  // The four variables held 9 before this call, so zeros show that the getter writes its outputs
  // even when the name is not found.
  qx_field_getnamedkeycolor(f, "missing", &a, &r, &g, &b);
  EXPECT_EQ(a | r | g | b, 0);
  EXPECT_EQ(qx_field_getnamedkeyvalue(f, "missing"), nullptr);
  // With five keys, index 5 is the first invalid one. Number getters answer 0 there, while text
  // getters answer null, so their result has to be checked before use.
  EXPECT_EQ(qx_field_getindexedkeyint(f, 5, -1), 0);
  EXPECT_EQ(qx_field_getindexedkeyname(f, -1), nullptr);
  qx_field_setindexedkeyvalue(f, 5, "x");
  qx_field_setnamedkeyvalue(f, "missing", "x");
  EXPECT_EQ(names(f), "yadce");

  // A null sheet.
  EXPECT_EQ(qx_field_getnbkey(nullptr), 0);
  EXPECT_EQ(qx_field_insertkey(nullptr, "a", "b", "c"), -1);
  EXPECT_EQ(qx_field_copy(nullptr), nullptr);
  EXPECT_EQ(qx_field_exporttotexteditor(nullptr), nullptr);
  // Freeing null does nothing, which lets callers pass on the result of a failed load without a
  // test.
  qx_field_free(nullptr);
  qx_field_free(f);
}

// The counters are static because the callback is a lambda without captures, which can be passed
// as a plain function pointer but cannot reach local variables. Statics outlive one run of the
// test, so both are reset first.
TEST(qx_field, ownership_copy_and_free) {
  static int destroyed;
  static void* last;
  destroyed = 0;
  last = nullptr;
  auto destroy = [](void* owner) {
    ++destroyed;
    last = owner;
  };
  qx_tfield* f = qx_field_new();
  int owner = 0;
  // The sheet keeps an owner pointer and a function to call with it when the sheet is freed.
  qx_field_setparentclass(f, &owner, destroy);
  qx_field_insertkey(f, "top", "1", "bool");
  qx_tfield* nested = qx_field_new();
  qx_field_insertkey(nested, "inner", "7", "int1");
  // From here the nested sheet belongs to f, as does the text document attached below; neither may
  // be freed separately.
  qx_field_setnamedkeyfield(f, "top", nested);
  qx_field_settexteditor(f, qx_winbox_texteditornew());

  // The copy is deep: it gets a nested sheet of its own and does not share the text document. The
  // owner is left out, otherwise freeing both sheets would destroy the same owner twice.
  qx_tfield* c = qx_field_copy(f);
  EXPECT_EQ(qx_field_getparentclass(c), nullptr);
  ASSERT_NE(qx_field_getnamedkeyfield(c, "top"), nullptr);
  EXPECT_NE(qx_field_getnamedkeyfield(c, "top"), nested);
  EXPECT_NE(qx_field_gettexteditor(c), qx_field_gettexteditor(f));
  // Writing 8 into the copy's nested sheet must leave 7 in the original, which would fail if the
  // two shared keys.
  qx_field_setnamedkeyvalue(qx_field_getnamedkeyfield(c, "top"), "inner", "8");
  EXPECT_STREQ(qx_field_getnamedkeyvalue(nested, "inner"), "7");

  // Clearing removes the keys and the text document but not the sheet itself, so c still has to be
  // freed.
  qx_field_deleteall(c);
  EXPECT_EQ(qx_field_getnbkey(c), 0);
  EXPECT_EQ(qx_field_gettexteditor(c), nullptr);
  qx_field_free(c);
  // The copy had no owner, so its release must not have run the callback.
  EXPECT_EQ(destroyed, 0);
  qx_field_free(f);  // frees the nested sheet and the document too (the leak check sees it)
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(last, &owner);
}

// What a script may hand to an owner: every sheet made (new, copy, a load
// with its nested sheets) until it is freed; nothing else.
TEST(qx_field, sheets_are_live_from_making_to_freeing) {
  qx_test_folder dir;
  qx_tfield* f = qx_field_new();
  qx_field_insertkey(f, "top", "1", "bool");
  qx_tfield* nested = qx_field_new();
  qx_field_setnamedkeyfield(f, "top", nested);
  ASSERT_EQ(qx_field_save(f, "sheet.fld"), 0);
  qx_tfield* copy = qx_field_copy(f);
  qx_tfield* loaded = qx_field_load("sheet.fld");
  ASSERT_NE(loaded, nullptr);
  // Six sheets are checked: the original, its copy and the loaded one, along with the nested sheet
  // of each.
  for (qx_tfield* s : {f, nested, copy, qx_field_getnamedkeyfield(copy, "top"), loaded,
                       qx_field_getnamedkeyfield(loaded, "top")}) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(qx_field_find(s), s);
    // Only the start address counts as a sheet; four bytes further on, still inside the same
    // object, must not match.
    EXPECT_EQ(qx_field_find(reinterpret_cast<uint8_t*>(s) + 4), nullptr) << "an address inside the sheet";
  }
  // The nested pointer is fetched while its parent is alive, since the parent's keys cannot be
  // read after the free.
  qx_tfield* copynested = qx_field_getnamedkeyfield(copy, "top");
  qx_field_free(copy);
  // The pointer is already dangling here, so the test depends on find comparing the address
  // without reading the memory behind it.
  EXPECT_EQ(qx_field_find(copy), nullptr);
  EXPECT_EQ(qx_field_find(copynested), nullptr) << "freed with its parent";
  qx_field_free(loaded);
  qx_field_free(f);
  EXPECT_EQ(qx_field_find(f), nullptr);
  EXPECT_EQ(qx_field_find(nested), nullptr);
  EXPECT_EQ(qx_field_find(nullptr), nullptr);
  // A sheet built directly in C++ did not come from new, copy or load, so find does not know it
  // even though its type is right.
  qx_tfield onstack{};
  EXPECT_EQ(qx_field_find(&onstack), nullptr);
}

// Export writes one line per key, as name("value","control"). The quotes protect the commas and
// parentheses inside a text such as a, b (c), which would otherwise split into several arguments.
TEST(qx_field, text_form_round_trip) {
  qx_tfield* f = qx_field_new();
  qx_field_insertkey(f, "morvatin_pack", "5", "int1limit(0,5)");
  qx_field_insertkey(f, "title", "a, b (c)", "string");
  qx_field_insertkey(f, "empty", "", "");
  qx_field_insertkey(f, "mode", "wireframe", "list(zbuffer,notexture,wireframe)");
  qx_ttexteditor* d = qx_field_exporttotexteditor(f);
  ASSERT_EQ(qx_winbox_texteditorgetnbline(d), 4);
  char* line = nullptr;
  qx_winbox_texteditorgetline(d, &line, nullptr, nullptr, 0);
  EXPECT_STREQ(line, "morvatin_pack(\"5\",\"int1limit(0,5)\")");
  qx_winbox_texteditorinsertline(d, "broken(\"no control\")", -1, -1, 4);
  qx_winbox_texteditorinsertline(d, "; comment line", -1, -1, 5);

  qx_tfield* g = qx_field_new();
  qx_field_importfromtexteditor(g, d);
  ASSERT_EQ(qx_field_getnbkey(g), 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(qx_field_getindexedkeyname(g, i), qx_field_getindexedkeyname(f, i));
    EXPECT_STREQ(qx_field_getindexedkeyvalue(g, i), qx_field_getindexedkeyvalue(f, i));
    EXPECT_STREQ(qx_field_getindexedkeycontrol(g, i), qx_field_getindexedkeycontrol(f, i));
  }
  // An exported document belongs to the caller until it is attached to a sheet, so d is freed
  // here, while the one attached to f below is released by the import.
  qx_winbox_texteditorfree(d);

  // Importing the sheet's own document: the lines are read before clearing
  // frees that document.
  qx_field_settexteditor(f, qx_field_exporttotexteditor(f));
  qx_field_importfromtexteditor(f, qx_field_gettexteditor(f));
  EXPECT_EQ(qx_field_gettexteditor(f), nullptr);
  ASSERT_EQ(qx_field_getnbkey(f), 4);
  EXPECT_STREQ(qx_field_getindexedkeyvalue(f, 1), "a, b (c)");
  qx_field_free(f);
  qx_field_free(g);
}

// The file is checked twice: first by the Python reader, which knows nothing of the engine, then
// by loading it. An error made alike in saving and loading would get past the second check but not
// the first.
TEST(qx_field, fiel_round_trip_and_independent_reader) {
  qx_test_folder dir;
  qx_tfield* f = qx_field_new();
  qx_field_insertkey(f, "speed", "3", "int1limit(0,5)");
  qx_field_insertkey(f, "group", "", "");
  qx_field_setindexedkeylevel(f, 1, -1);
  qx_field_setindexedkeyid(f, 1, 77);
  qx_field_setindexedkeycolor(f, 1, 255, 1, 2, 3);
  qx_tfield* nested = qx_field_new();
  // The id control rewrites 0x10 as 0x00000010, and this normalised text is what both readers must
  // find.
  qx_field_insertkey(nested, "inner", "0x10", "id");
  qx_field_setindexedkeyfield(f, 1, nested);
  ASSERT_EQ(qx_field_save(f, "sheet.fld"), 0);

  bool ok = false;
  // The reader takes the path from its standard input, and any wrong size, tag order or leftover
  // byte after a text ends it with an error, so ok is checked before the output.
  std::string out = qx_test_python(kFielReader, dir.folder + "sheet.fld", &ok);
  ASSERT_TRUE(ok) << out;
  // A key's nested sheet is printed right after the key and one level deeper. A key without a
  // sheet still writes an empty FIEL chunk, hence "1 empty" after speed.
  EXPECT_EQ(out,
            "0 speed|3|int1limit(0,5)|0|0|00000000\n"
            "1 empty\n"
            "0 group|||-1|77|ff010203\n"
            "1 inner|0x00000010|id|0|0|00000000\n"
            "2 empty\n"
            "1 etxt 0 grph 0\n"
            "0 etxt 0 grph 0\n");

  qx_tfield* g = qx_field_load("sheet.fld");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(qx_field_getnbkey(g), 2);
  // The empty chunk written for speed loads as no sheet at all, so saving and loading does not
  // turn a null into an empty sheet.
  EXPECT_EQ(qx_field_getindexedkeyfield(g, 0), nullptr);
  EXPECT_STREQ(qx_field_getindexedkeycontrol(g, 0), "int1limit(0,5)");
  EXPECT_EQ(qx_field_getindexedkeylevel(g, 1), -1);
  EXPECT_EQ(qx_field_getindexedkeyid(g, 1), 77);
  EXPECT_EQ(g->key[1].color, 0xFF010203u);
  ASSERT_NE(qx_field_getindexedkeyfield(g, 1), nullptr);
  EXPECT_STREQ(qx_field_getnamedkeyvalue(qx_field_getindexedkeyfield(g, 1), "inner"), "0x00000010");
  EXPECT_EQ(qx_field_getnbkey(qx_field_getindexedkeyfield(g, 1)), 1);
  qx_test_fuzzseed("field", "two_keys_nested", qx_test_readfile("sheet.fld"));
  qx_field_free(g);

  // An empty sheet reads back empty; a null sheet saves nothing and a file
  // without FIEL loads as null.
  qx_tfield* e = qx_field_new();
  // At the top level an empty sheet is different from none: it loads as a sheet with 0 keys, not
  // as null.
  ASSERT_EQ(qx_field_save(e, "empty.fld"), 0);
  qx_tfield* back = qx_field_load("empty.fld");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(qx_field_getnbkey(back), 0);
  EXPECT_EQ(qx_field_gettexteditor(back), nullptr);
  EXPECT_EQ(qx_field_getgrapheditor(back), nullptr);
  qx_test_fuzzseed("field", "empty", qx_test_readfile("empty.fld"));
  EXPECT_EQ(qx_field_save(nullptr, "none.fld"), -1);
  EXPECT_EQ(qx_file_getsize("none.fld"), 0);
  // The size field is 12 because it counts the 8 header bytes as well as the 4 data bytes. The
  // string gets an explicit length, since it would otherwise end at the first zero byte.
  qx_test_writefile("other.bin", qx_test_bytes(std::string("VERS\x0c\0\0\0abcd", 12)));
  EXPECT_EQ(qx_field_load("other.bin"), nullptr);
  EXPECT_EQ(qx_field_load("missing.fld"), nullptr);
  qx_field_free(back);

  qx_field_free(e);
  qx_field_free(f);
}

// The old form, written here chunk by chunk: packed tables of 64-byte names
// and 128-byte values under KEY_ and VALU, and the older tag KINF.
TEST(qx_field, old_form_reads) {
  qx_test_folder dir;
  // Three pack modes with two outer tags make six files, and the loaded sheet must be the same for
  // each.
  for (int32_t pack : {0, 3, 5}) {
    for (const char* tag : {"FIEL", "KINF"}) {
      SCOPED_TRACE(std::string(tag) + " pack " + std::to_string(pack));
      // There are three names but only two values, so the third key has to come out with an empty
      // value. The zero fill supplies the end of each text in its slot.
      std::vector<char> keys(3 * 64, 0), values(2 * 128, 0);
      const char* n[] = {"alpha", "beta", "gamma"};
      for (int i = 0; i < 3; ++i) std::strcpy(&keys[static_cast<size_t>(i) * 64], n[i]);
      std::strcpy(&values[0], "one");
      std::strcpy(&values[128], "two,2");
      int32_t h = -1;
      // The same file name serves six rounds, so the previous file is removed before the next one
      // is written.
      qx_file_kill("old.fld");
      qx_file_open("old.fld", &h, QX_FILE_WRITE);
      ASSERT_GE(h, 0);
      // This chunk stays open while the others are written inside it; the second of the two closes
      // in a row at the end belongs to it.
      qx_filechunck_openwrite(h, tag);
      qx_filechunck_openwrite(h, "VERS");
      qx_filechunck_writeint(h, 2000);
      qx_filechunck_close(h);
      qx_filechunck_openwrite(h, "PACK");
      qx_filechunck_writeint(h, pack);
      qx_filechunck_close(h);
      qx_filechunck_openwrite(h, "KEY_");
      // The entry count stands in front of the table and is not packed; only the table goes
      // through the pack mode.
      qx_filechunck_writeint(h, 3);
      qx_filechunck_writedata(h, static_cast<int32_t>(keys.size()), keys.data(), pack);
      qx_filechunck_close(h);
      qx_filechunck_openwrite(h, "VALU");
      qx_filechunck_writeint(h, 2);
      qx_filechunck_writedata(h, static_cast<int32_t>(values.size()), values.data(), pack);
      qx_filechunck_close(h);
      qx_filechunck_close(h);
      qx_file_close(h);

      qx_tfield* f = qx_field_load("old.fld");
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(names(f), "alphabetagamma");
      EXPECT_STREQ(qx_field_getindexedkeyvalue(f, 0), "one");
      EXPECT_STREQ(qx_field_getindexedkeyvalue(f, 1), "two,2");  // read as stored, not normalised
      EXPECT_STREQ(qx_field_getindexedkeyvalue(f, 2), "");
      EXPECT_STREQ(qx_field_getindexedkeycontrol(f, 0), "");
      if (pack == 3 && std::string(tag) == "FIEL") qx_test_fuzzseed("field", "old_pack3", qx_test_readfile("old.fld"));
      qx_field_free(f);
    }
  }
}

// A key stored without its nested-sheet chunk, followed by a key whose empty
// sheet closes the node: the search for the first key's sheet does not reach
// that empty last chunk by skipping the second key's chunks, so the second
// key is read where it stands.
TEST(qx_field, key_without_nested_sheet_before_an_empty_last_one) {
  qx_test_folder dir;
  int32_t h = -1;
  qx_file_open("gap.fld", &h, QX_FILE_WRITE);
  ASSERT_GE(h, 0);
  // Writes a text as a fixed-size chunk filled up with zeros. The value must be shorter than size,
  // because strcpy also writes the closing zero.
  auto text = [h](const char* tag, const char* value, int32_t size) {
    std::vector<char> bytes(static_cast<size_t>(size), 0);
    std::strcpy(bytes.data(), value);
    qx_filechunck_openwrite(h, tag);
    qx_filechunck_write(h, bytes.data(), size);
    qx_filechunck_close(h);
  };
  auto word = [h](const char* tag, int32_t value) {
    qx_filechunck_openwrite(h, tag);
    qx_filechunck_writeint(h, value);
    qx_filechunck_close(h);
  };
  qx_filechunck_openwrite(h, "FIEL");
  word("VERS", 5977);
  word("PACK", 0);
  qx_filechunck_openwrite(h, "NODE");
  // The number of keys comes first in NODE, directly as data, and the chunks of the keys follow
  // it.
  qx_filechunck_writeint(h, 2);
  for (const char* name : {"first", "second"}) {
    text("KEY_", name, 64);
    text("VALU", name, 128);
    text("CTRL", "", 64);
    word("LEVE", 0);
    word("IDEN", 0);
    word("COLO", 0);
  }
  qx_filechunck_openwrite(h, "FIEL");  // the second key's empty sheet, last in NODE
  // Chunks close from the inside out: the empty sheet, then NODE, then the outer FIEL.
  qx_filechunck_close(h);
  qx_filechunck_close(h);
  qx_filechunck_close(h);
  qx_file_close(h);
  qx_test_fuzzseed("field", "key_without_sheet", qx_test_readfile("gap.fld"));

  qx_tfield* f = qx_field_load("gap.fld");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(qx_field_getnbkey(f), 2);
  EXPECT_EQ(names(f), "firstsecond");
  EXPECT_STREQ(qx_field_getindexedkeyvalue(f, 1), "second");
  // Both keys end up without a sheet, but for different reasons: the first has no chunk for it and
  // the second has an empty one.
  EXPECT_EQ(qx_field_getindexedkeyfield(f, 0), nullptr);
  EXPECT_EQ(qx_field_getindexedkeyfield(f, 1), nullptr);
  qx_field_free(f);
}

// Damaged files: every cut of a saved sheet and counts that promise more keys
// or names than the file holds give null or a partial sheet, never a crash.
TEST(qx_field, damaged_fiel_refused) {
  qx_test_folder dir;
  qx_tfield* f = qx_field_new();
  for (int i = 0; i < 4; ++i) qx_field_insertkey(f, ("key" + std::to_string(i)).c_str(), "12", "int1");
  // The copy is made before it is attached, so it holds the four plain keys and no further
  // nesting. It gives the cuts below a nested sheet to fall into.
  qx_field_setindexedkeyfield(f, 2, qx_field_copy(f));
  ASSERT_EQ(qx_field_save(f, "good.fld"), 0);
  std::vector<uint8_t> good = qx_test_readfile("good.fld");
  qx_field_free(f);

  // Cuts start just after the outer 8-byte header and move on by 37 bytes, landing in headers,
  // texts and numbers alike. A load may give null or a partial sheet, and free accepts both.
  for (size_t cut = 8; cut < good.size(); cut += 37) {
    qx_test_writefile("cut.fld", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    qx_field_free(qx_field_load("cut.fld"));
  }

  // The key count lies right after NODE's header: VERS and PACK take 12 bytes each.
  const size_t countat = 8 + 12 + 12 + 8;
  // The sum gives 40, so NODE's tag must be at bytes 32 to 35 and its size at 36 to 39. This stops
  // the test if the layout changes, before it damages the wrong bytes.
  ASSERT_EQ(std::string(good.begin() + countat - 8, good.begin() + countat - 4), "NODE");
  // One key too many, far more than the file could hold, and a value that is negative when read as
  // a signed 32-bit number.
  for (uint32_t count : {5u, 1000000u, 0x80000000u}) {
    std::vector<uint8_t> bad = good;
    // Stores the count with its lowest byte first: 1000000 is 0x0F4240 and becomes 40 42 0F 00.
    for (int b = 0; b < 4; ++b) bad[countat + static_cast<size_t>(b)] = static_cast<uint8_t>(count >> (8 * b));
    qx_test_writefile("bad.fld", bad);
    qx_tfield* g = qx_field_load("bad.fld");
    if (count == 5u) {  // one key more than stored: it stays empty
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(qx_field_getnbkey(g), 5);
    } else {
      EXPECT_EQ(g, nullptr);
    }
    qx_field_free(g);
  }
}

// The header class: wrappers are owned by their sheets and made on demand
// for nested sheets.
TEST(qx_field, header_class_lives_with_its_sheet) {
  // The wrapper is registered as the owner of its own sheet, which is how the sheet can find it
  // again and destroy it when freed.
  qx_field* f = qx_field::create();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getparentclass(), f);
  f->insertkey("child", "", "");
  qx_field* nested = qx_field::create();
  nested->insertkey("leaf", "5", "int1limit(0,3)");
  // The nested wrapper now goes with its sheet into f, so it must not be freed on its own; looking
  // it up returns the same object, not a second wrapper.
  f->setnamedkeyfield("child", nested);
  EXPECT_EQ(f->getnamedkeyfield("child"), nested);
  EXPECT_EQ(f->getnamedkeyfield("child")->getnamedkeyint("leaf", -1), 3);

  qx_field* c = f->copy();
  qx_field* made = c->getindexedkeyfield(0);  // copied sheets have no wrapper yet
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getparentclass(), made);
  // The wrapper made by the first request is kept with the nested sheet, so asking again must
  // return the same pointer instead of another object.
  EXPECT_EQ(c->getindexedkeyfield(0), made);
  EXPECT_EQ(f->getnamedkeyfield("missing"), nullptr);
  c->free();  // frees the nested sheet and both wrappers (the leak check sees them)
  f->free();
}

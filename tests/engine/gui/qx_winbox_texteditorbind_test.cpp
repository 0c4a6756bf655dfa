// The text document's script face: every operation registered with its
// kind, a null or freed document reported once with the answer 0, and the
// operations that write their out-arguments back into the script.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_test_kes.h"
#include "qx_winboxgui.h"

namespace {

// One table, kTbRows, drives the first two tests. The first looks each row up in the list that
// QX_WINBOX_BINDINGS expands to and compares the kinds. The second turns each checked row into a
// one-call script, runs it with a null and with a freed document, and reads the answer from the
// result that fits the row's kind. The third runs a longer script from creation to free and reads
// its variables afterwards. A script can call the operations only once qx_winbox_ginstall has been
// run on its class, so that call comes between assembling and executing.
constexpr int32_t tbI = QX_KES_INT, tbP = QX_KES_VOID;

struct tbrow {
  const char* name;
  // QX_KES_INT or QX_KES_VOID; besides the comparison with the binding it decides which result the
  // refusal test reads.
  int32_t kind;
  bool checked;  // a document argument the binding checks
};

// A row with checked false is still looked up in the bindings but is skipped by the refusal test,
// as for the loaders, which take no document to begin with.
const tbrow kTbRows[] = {
    {"qx_winbox_texteditornew", tbP, false},          {"qx_winbox_texteditorload", tbP, false},
    {"qx_winbox_texteditorloadchunck", tbP, false},   {"qx_winbox_texteditorsave", tbI, true},
    {"qx_winbox_texteditorsavechunck", tbI, true},    {"qx_winbox_texteditorloadtxt", tbP, false},
    {"qx_winbox_texteditorsavetxt", tbI, true},       {"qx_winbox_texteditorfree", tbI, true},
    {"qx_winbox_texteditorcreatefrombuffer", tbP, false}, {"qx_winbox_texteditorcrunch", tbI, true},
    {"qx_winbox_texteditorencrypt", tbI, true},       {"qx_winbox_texteditordecrypt", tbI, true},
    {"qx_winbox_texteditorcopy", tbP, true},          {"qx_winbox_texteditorcmp", tbI, true},
    {"qx_winbox_texteditorcmpcase", tbI, true},       {"qx_winbox_texteditorgetname", tbP, true},
    {"qx_winbox_texteditorsetname", tbI, true},       {"qx_winbox_texteditorinsertline", tbI, true},
    {"qx_winbox_texteditordeleteline", tbI, true},    {"qx_winbox_texteditorinsertblock", tbI, true},
    {"qx_winbox_texteditordeleteblock", tbI, true},   {"qx_winbox_texteditorinsertbitmap", tbI, true},
    {"qx_winbox_texteditordeletebitmap", tbI, true},  {"qx_winbox_texteditorgetnbbitmap", tbI, true},
    {"qx_winbox_texteditorgetptrbitmap", tbP, true},  {"qx_winbox_texteditorgetline", tbI, true},
    {"qx_winbox_texteditorsetline", tbI, true},       {"qx_winbox_texteditorgetnbline", tbI, true},
    {"qx_winbox_texteditordeleteallline", tbI, true}, {"qx_winbox_texteditorconverttobuffer", tbI, true},
    {"qx_winbox_texteditorgetstartupcursor", tbI, false}, {"qx_winbox_texteditorsetstartupcursor", tbI, false},
};

struct tbname {
  const char* name;
  int32_t kind;
};
// The name is the stringized function and the kind is deduced from the function itself, so
// kTbBound can't drift from the real signatures. The trailing comma separates the array's
// elements.
#define QX_TEST_TBENTRY(fn) {#fn, qx_kes_bindkind<fn>},
// Expands to nothing, so entries that the list hands to its second macro leave no element in
// kTbBound.
#define QX_TEST_TBSKIP(fn)
const tbname kTbBound[] = {QX_WINBOX_BINDINGS(QX_TEST_TBENTRY, QX_TEST_TBSKIP)};
#undef QX_TEST_TBENTRY
#undef QX_TEST_TBSKIP

class qx_winbox_texteditorbind : public qx_test_kesmachine {};

// The check runs one way: a row without a binding fails, while a binding without a row goes
// unnoticed.
TEST_F(qx_winbox_texteditorbind, every_document_operation_bound_with_its_kind) {
  for (const tbrow& row : kTbRows) {
    const tbname* found = nullptr;
    for (const tbname& b : kTbBound)
      if (std::string(b.name) == row.name) found = &b;
    // Fatal, because the next line reads through found.
    ASSERT_NE(found, nullptr) << row.name;
    EXPECT_EQ(found->kind, row.kind) << row.name;
  }
}

TEST_F(qx_winbox_texteditorbind, null_or_freed_documents_reported_once) {
  qx_ttexteditor* freed = qx_winbox_texteditornew();
  // Allocated while the first document still exists, so the two addresses are sure to differ.
  qx_ttexteditor* other = qx_winbox_texteditornew();
  qx_winbox_texteditorfree(freed);
  for (const tbrow& row : kTbRows) {
    if (!row.checked) continue;
    // $a5: the freed document; $a6 a live one, as a second document.
    for (const char* document : {"0", "$a5"}) {
      qx_test_kesfresh fresh;
      // Five arguments are passed whatever the operation takes, so one script shape serves every
      // row. For texteditorsavetxt and a null document the line reads "callcfunction
      // qx_winbox_texteditorsavetxt, 0, $a6, 1, 1, 1".
      std::string source = std::string("callcfunction ") + row.name + ", " + document + ", $a6, 1, 1, 1\nend $d0\n";
      qx_tkesclass* c = fresh.assemble("Doc", source.c_str());
      ASSERT_NE(c, nullptr);
      qx_winbox_ginstall(c);
      // Registers are numbered in triples of $d, $f and $a, so $a5 is variable 3 * 5 + 2 = 17.
      qx_kes_setvariablevoid(17, qx_to32(freed));
      qx_kes_setvariablevoid(18, qx_to32(other));
      std::vector<std::string> lines =
          qx_test_afterrefusal(qx_test_console([&] { qx_kes_execute(c, 0, 12345, 0.0f, 0xABCD); }), "qx_winbox");
      // The exact count is what proves a single report; it is fatal because lines[0] is read next.
      ASSERT_EQ(lines.size(), 5u) << row.name << " " << document;
      EXPECT_EQ(lines[0], "Kes execution error detected:");
      int32_t answer =
          row.kind == tbP ? static_cast<int32_t>(qx_kes_getvariablearesult()) : qx_kes_getvariabledresult();
      // The saves answer their failure: nothing is written.
      const std::string name = row.name;
      // Just these two answer -1; texteditorsavechunck, though also a save, answers 0 like the
      // rest.
      const bool save = name == "qx_winbox_texteditorsave" || name == "qx_winbox_texteditorsavetxt";
      EXPECT_EQ(answer, save ? -1 : 0) << row.name;
    }
  }
  EXPECT_EQ(qx_winbox_texteditorgetnbline(other), 0);  // nothing reached the live one
  qx_winbox_texteditorfree(other);
}

TEST_F(qx_winbox_texteditorbind, out_arguments_written_back) {
  // The script reads the line and the buffer back after the crunch call, so both must survive it.
  // It ends by asking the freed document for its line count: doc still holds the old address, the
  // call is refused, and its answer in $d0 goes to count.
  qx_tkesclass* c = assemble("Outs",
                             "dim doc, void\n"
                             "dim text, void\n"
                             "dim colour, int\n"
                             "dim bitmap, int\n"
                             "dim buffer, void\n"
                             "dim size, int\n"
                             "dim column, int\n"
                             "dim row, int\n"
                             "dim count, int\n"
                             "callcfunction qx_winbox_texteditornew\n"
                             "mov doc, $a0\n"
                             "callcfunction qx_winbox_texteditorinsertline, doc, string::first line, 7, -1, 0\n"
                             "callcfunction qx_winbox_texteditorcrunch, doc, 5\n"
                             "callcfunction qx_winbox_texteditorgetline, doc, text, colour, bitmap, 0\n"
                             "callcfunction qx_winbox_texteditorconverttobuffer, doc, buffer, size\n"
                             "callcfunction qx_winbox_texteditorsetstartupcursor, 3, 4\n"
                             "callcfunction qx_winbox_texteditorgetstartupcursor, column, row\n"
                             "callcfunction qx_winbox_texteditorfree, doc\n"
                             "callcfunction qx_winbox_texteditorgetnbline, doc\n"
                             "mov count, $d0\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_winbox_ginstall(c);
  // The refused call is reported but doesn't stop the script: execute still answers 0 and the mov
  // after the call runs.
  std::vector<std::string> lines = qx_test_afterrefusal(
      qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); }), "qx_winbox");
  EXPECT_EQ(lines.size(), 5u) << "getnbline of the freed document reported";
  auto var = [&](const char* name) { return qx_kes_getnamedvariable(c, name); };
  EXPECT_EQ(qx_kes_getvariableint(var("colour")), 7);
  EXPECT_EQ(qx_kes_getvariableint(var("bitmap")), -1);
  // Ten characters of "first line" and one line feed make 11.
  EXPECT_EQ(qx_kes_getvariableint(var("size")), 11);
  EXPECT_EQ(qx_kes_getvariableint(var("column")), 3);
  EXPECT_EQ(qx_kes_getvariableint(var("row")), 4);
  EXPECT_EQ(qx_kes_getvariableint(var("count")), 0);
  // The script's cell holds a 32-bit value, which qx_from32 turns back into a native pointer.
  auto* buffer = static_cast<char*>(qx_from32(qx_kes_getvariablevoid(var("buffer"))));
  ASSERT_NE(buffer, nullptr);
  // The length is given explicitly, so the comparison doesn't depend on a terminating zero after
  // the 11 bytes.
  EXPECT_EQ(std::string(buffer, 11), "first line\n");
  // The converted buffer doesn't go with the document, which was freed inside the script; the
  // caller has to release it.
  qx_mem_dealloc(buffer, __FILE__, __LINE__);
  EXPECT_NE(qx_kes_getvariablevoid(var("text")), 0u);  // the freed document's cell: only its address is checked
  // The startup cursor belongs to no document and outlives the script, so it is put back to 0, 0
  // for whatever runs next.
  qx_winbox_texteditorsetstartupcursor(0, 0);
}

}  // namespace

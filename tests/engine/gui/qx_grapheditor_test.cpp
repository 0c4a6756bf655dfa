// Node graphs: lists and lookups, node deletion with renumbered targets,
// reachability, pictures, GRPH files (round trip byte for byte, structure
// walked by an independent Python reader, damaged counts refused, missing
// children tolerated), templates applied to fields, the header class and the
// script face.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_grapheditor.h"
#include "qx_grapheditor.hpp"
#include "qx_sys.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"

namespace {

// Builds small node graphs through the C interface and checks them in memory, after a save and
// load, and from a script. The helpers below turn links and property sheets into short strings, so
// that one comparison covers count, order and values together. File tests first make a
// qx_test_folder, then write either with the engine's own writer or chunk by chunk, which allows
// trees with records left out or counts that do not fit. What the engine writes is also walked by
// a Python script that shares no code with it. The last two tests reach the same graphs through
// the C++ wrapper and the script functions.
class qx_grapheditor_test : public qx_test_kesmachine {};

// A graph of the named nodes (one character each) with the links given as
// "from>to" pairs.
qx_tgrapheditor* graph(const char* names, std::vector<std::pair<int, int>> links = {}) {
  // The caller owns the graph and ends it with qx_grapheditor_free.
  qx_tgrapheditor* g = qx_grapheditor_new();
  for (const char* c = names; *c; ++c) {
    qx_grapheditor_insertnode(g);
    char name[2] = {*c, 0};
    // A new node goes to the end of the list, so nbnode - 1 finds the one just inserted.
    qx_grapheditor_nodesetname(qx_grapheditor_getindexednode(g, g->nbnode - 1), name);
  }
  // Links wait until every node exists, because qx_grapheditor_nodeinsertlink refuses a target
  // outside the list. Inserted along with its node, a forward link such as 0 to 2 would be lost.
  for (auto [from, to] : links) qx_grapheditor_nodeinsertlink(g, qx_grapheditor_getindexednode(g, from), to);
  return g;
}

// "name>target,..." for every link of node i.
std::string linksof(qx_tgrapheditor* g, int32_t i) {
  // Only the target indexes are joined, in link order: a node linking to 1 and then 2 gives "1,2",
  // and one without links gives an empty string.
  std::string s;
  qx_tgrapheditornode* n = qx_grapheditor_getindexednode(g, i);
  for (int32_t j = 0; j < qx_grapheditor_nodegetnblink(n); ++j) {
    if (!s.empty()) s += ",";
    s += std::to_string(qx_grapheditor_linkgettargetnode(qx_grapheditor_nodegetindexedlink(n, j)));
  }
  return s;
}

// Lists a sheet as name=value:control in key order, with a space between keys. The colon stays
// when the control is empty, so key k with value 1 reads "k=1:". Since order is part of the
// string, the template test can compare it directly.
std::string keys(qx_tfield* f) {
  std::string s;
  for (int32_t i = 0; i < qx_field_getnbkey(f); ++i) {
    if (!s.empty()) s += " ";
    s += std::string(qx_field_getindexedkeyname(f, i)) + "=" + qx_field_getindexedkeyvalue(f, i) + ":" +
         qx_field_getindexedkeycontrol(f, i);
  }
  return s;
}

// The tests hand each picture to qx_grapheditor_insertbitmap and never free it themselves; from
// then on it belongs to the graph.
qx_tbitmap* picture(const char* name, int32_t size = 8) { return qx_bitmap_create(name, size, size, 16); }

// Writes the graph to the file through the chunk writer alone.
void writefile(const char* name, qx_tgrapheditor* g) {
  // The old file goes first, so bytes read back later can only come from this call. A null graph
  // is allowed here and is used by one test.
  qx_file_kill(name);
  int32_t h = -1;
  // The handle starts at -1, so an open that leaves it untouched fails the check below. That check
  // leaves only this helper, and the calling test goes on.
  qx_file_open(name, &h, QX_FILE_WRITE);
  ASSERT_GE(h, 0);
  qx_grapheditor_savechunck(g, h);
  qx_file_close(h);
}

// A file built chunk by chunk: body writes the payload of GRPH.
template <class F>
void handmade(const char* name, F body) {
  qx_file_kill(name);
  int32_t h = -1;
  qx_file_open(name, &h, QX_FILE_WRITE);
  ASSERT_GE(h, 0);
  // GRPH stays open while VERS and the body are written, which makes them its children. VERS comes
  // first because a GRPH without it loads as null.
  qx_filechunck_openwrite(h, "GRPH");
  qx_filechunck_openwrite(h, "VERS");
  qx_filechunck_writeint(h, 5977);
  qx_filechunck_close(h);
  // The body must close each chunk it opens, since the next close is meant to end GRPH itself.
  body(h);
  qx_filechunck_close(h);
  qx_file_close(h);
}

// Writes one chunk of plain integers: an 8-byte header and 4 bytes a value, so {7, 8} takes 16
// bytes, and the stored size counts the header too.
void intchunk(int32_t h, const char* tag, std::vector<int32_t> values) {
  qx_filechunck_openwrite(h, tag);
  for (int32_t v : values) qx_filechunck_writeint(h, v);
  qx_filechunck_close(h);
}

// Walks a GRPH file independently of the engine: every chunk size and the
// order of the children, and prints the records it finds.
const char* kGrphReader = R"PY(
import struct, sys
data = open(sys.stdin.read().strip(), 'rb').read()
def kids(start, end):
    at, out = start, []
    while at < end:
        tag, size = data[at:at+4], struct.unpack_from('<i', data, at + 4)[0]
        if size < 8 or at + size > end: raise SystemExit('bad size %d at %d' % (size, at))
        out.append((tag.decode(), at + 8, at + size)); at += size
    if at != end: raise SystemExit('overrun')
    return out
def ints(c): return list(struct.unpack_from('<%di' % ((c[2] - c[1]) // 4), data, c[1]))
def text(c):
    assert c[2] - c[1] == 512
    t = data[c[1]:c[2]]
    assert t.rstrip(b'\0').find(b'\0') < 0, 'text not zero-filled'
    return t.split(b'\0')[0].decode()
def listof(c, width, tags):
    n = ints((c[0], c[1], c[1] + 4))[0]
    items = kids(c[1] + 4, c[2])
    assert len(items) == n * width, (c[0], len(items), n)
    for i in range(n):
        group = items[i * width:(i + 1) * width]
        assert [g[0] for g in group] == tags, [g[0] for g in group]
        yield group
top = kids(0, len(data))
assert len(top) == 1 and top[0][0] == 'GRPH'
g = kids(top[0][1], top[0][2])
assert [c[0] for c in g] == ['VERS', 'NAME', 'REFR', 'NODE', 'BITM'], [c[0] for c in g]
print('version', ints(g[0])[0], 'name', text(g[1]))
for r in listof(g[2], 4, ['TYPE', 'COLO', 'BITM', 'FIEL']):
    print('ref', text(r[0]), ints(r[1]), ints(r[2])[0], 'field', r[3][2] - r[3][1] > 0)
for n in listof(g[3], 7, ['NAME', 'TYPE', 'POSI', 'COLO', 'BITM', 'FIEL', 'LINK']):
    print('node', text(n[0]), text(n[1]), ints(n[2]), ints(n[3]), ints(n[4])[0])
    for l in listof(n[6], 5, ['NAME', 'TYPE', 'COLO', 'FIEL', 'TARG']):
        print(' link', text(l[0]), text(l[1]), ints(l[2]), ints(l[4])[0])
pictures = list(listof(g[4], 1, ['LMND']))
print('pictures', len(pictures))
)PY";

}  // namespace

TEST_F(qx_grapheditor_test, lists_lookups_and_the_not_found_index) {
  qx_tgrapheditor* g = graph("ab");
  qx_grapheditor_insertref(g);
  qx_tgrapheditorref* r = qx_grapheditor_getindexedref(g, 0);
  EXPECT_EQ(qx_grapheditor_refgetbitmap(r), -1) << "a new reference has no picture";
  ASSERT_NE(qx_grapheditor_refgetfield(r), nullptr) << "and its own empty field";
  qx_grapheditor_refsettype(r, "Door");
  // Types and names are matched without regard to case: "dOOR" finds "Door", and "B" below finds
  // node b.
  EXPECT_EQ(qx_grapheditor_getnamedref(g, "dOOR"), r);
  EXPECT_EQ(qx_grapheditor_getnamednode(g, "B"), qx_grapheditor_getindexednode(g, 1));
  EXPECT_EQ(qx_grapheditor_getnamednode(g, "c"), nullptr);
  EXPECT_EQ(qx_grapheditor_getindexednode(g, 2), nullptr);
  EXPECT_EQ(qx_grapheditor_getindexednode(g, -1), nullptr);

  // Not found answers 0, the same as the first record.
  qx_tgrapheditor* other = graph("x");
  // Records of a second graph are valid pointers that are surely not in g, which is what the
  // not-found answer needs. A caller cannot tell that 0 from a real first record.
  qx_grapheditor_insertref(other);
  EXPECT_EQ(qx_grapheditor_getrefindex(g, qx_grapheditor_getindexedref(other, 0)), 0);
  EXPECT_EQ(qx_grapheditor_getnodeindex(g, qx_grapheditor_getindexednode(other, 0)), 0);
  EXPECT_EQ(qx_grapheditor_getnodeindex(g, qx_grapheditor_getindexednode(g, 1)), 1);
  EXPECT_EQ(qx_grapheditor_getbitmapindex(g, nullptr), 0);

  // Picture indexes are taken only inside the list, so -1 cannot be set.
  qx_grapheditor_insertbitmap(g, picture("p"));
  // With one picture in the list only index 0 is accepted. Index 1 leaves the -1 of a new
  // reference, and after 0 is set, -1 is ignored and 0 stays.
  qx_grapheditor_refsetbitmap(g, r, 1);
  EXPECT_EQ(qx_grapheditor_refgetbitmap(r), -1);
  qx_grapheditor_refsetbitmap(g, r, 0);
  qx_grapheditor_refsetbitmap(g, r, -1);
  EXPECT_EQ(qx_grapheditor_refgetbitmap(r), 0);

  // Names are cut at 511 characters; colours default to zeros for null.
  std::string longname(600, 'n');
  qx_grapheditor_setname(g, longname.c_str());
  // 511 characters and the closing zero fill the 512 bytes that a text chunk holds in the file.
  EXPECT_EQ(std::strlen(qx_grapheditor_getname(g)), 511u);
  // The values start at 1, so the zeros checked below must have been written by the call. The or
  // of the four is 0 only if each one is 0.
  int32_t c[4] = {1, 1, 1, 1};
  qx_grapheditor_nodegetcolor(nullptr, &c[0], &c[1], &c[2], &c[3]);
  EXPECT_EQ(c[0] | c[1] | c[2] | c[3], 0);
  qx_grapheditor_free(other);
  qx_grapheditor_free(g);
}

TEST_F(qx_grapheditor_test, links_are_refused_to_the_node_itself_and_outside_the_list) {
  qx_tgrapheditor* g = graph("abc");
  qx_tgrapheditornode* a = qx_grapheditor_getindexednode(g, 0);
  // Target 0 is the node itself, 3 is one past the last of three nodes, and -1 lies below the
  // list.
  for (int32_t target : {0, 3, -1}) qx_grapheditor_nodeinsertlink(g, a, target);
  EXPECT_EQ(qx_grapheditor_nodegetnblink(a), 0);
  qx_grapheditor_nodeinsertlink(g, a, 2);
  qx_grapheditor_nodeinsertlink(g, a, 2);
  EXPECT_EQ(linksof(g, 0), "2,2") << "the same target twice gives two links";
  int32_t c[4];
  qx_grapheditor_linkgetcolor(qx_grapheditor_nodegetindexedlink(a, 0), &c[0], &c[1], &c[2], &c[3]);
  // This is the colour of a link that nobody has coloured, alpha first. The round trip test
  // expects the same four numbers in the file.
  EXPECT_EQ(std::vector<int32_t>(c, c + 4), (std::vector<int32_t>{255, 0, 128, 0}));
  // Index 5 is outside the two links and removes nothing; index 0 then removes one of the equal
  // pair and leaves the other.
  qx_grapheditor_nodedeletelink(a, 5);
  qx_grapheditor_nodedeletelink(a, 0);
  EXPECT_EQ(linksof(g, 0), "2");
  qx_grapheditor_free(g);
}

TEST_F(qx_grapheditor_test, deleting_a_node_removes_links_to_it_and_renumbers_later_targets) {
  // 0 links to 1 and 2; 2 links to 0 and 1; node 1 goes.
  qx_tgrapheditor* g = graph("abc", {{0, 1}, {0, 2}, {2, 0}, {2, 1}});
  // Node 0 had targets 1 and 2: the link to 1 goes, and 2 becomes 1 because c moves down a place.
  // Node c, now at index 1, had 0 and 1: it keeps 0, which lies before the deleted node, and loses
  // the other.
  qx_grapheditor_deletenode(g, 1);
  ASSERT_EQ(qx_grapheditor_getnbnode(g), 2);
  EXPECT_STREQ(qx_grapheditor_nodegetname(qx_grapheditor_getindexednode(g, 1)), "c");
  EXPECT_EQ(linksof(g, 0), "1");
  EXPECT_EQ(linksof(g, 1), "0");
  qx_grapheditor_deletenode(g, 2);  // outside the list: nothing
  EXPECT_EQ(qx_grapheditor_getnbnode(g), 2);
  qx_grapheditor_free(g);
}

TEST_F(qx_grapheditor_test, reachability_never_counts_the_start_and_skips_bad_targets) {
  // a -> b -> c -> a (a cycle), d alone, e reached only through a link whose
  // target was set outside the list.
  qx_tgrapheditor* g = graph("abcde", {{0, 1}, {1, 2}, {2, 0}});
  auto node = [&](int32_t i) { return qx_grapheditor_getindexednode(g, i); };
  // The link is made with a valid target first, since insertion would refuse 99;
  // qx_grapheditor_linksettargetnode then stores it without a check.
  qx_grapheditor_nodeinsertlink(g, node(3), 4);
  qx_grapheditor_linksettargetnode(qx_grapheditor_nodegetindexedlink(node(3), 0), 99);
  EXPECT_EQ(qx_grapheditor_linkgettargetnode(qx_grapheditor_nodegetindexedlink(node(3), 0)), 99) << "stored unchecked";
  // From 2 to 1 the path runs over node 0. The pairs 0, 0 and 1, 1 lie on the cycle and still give
  // 0, as the start is never counted. From 3 nothing is reached, because its only link now points
  // to 99.
  struct {
    int32_t from, to, expected;
  } cases[] = {{0, 2, 1}, {2, 1, 1}, {0, 0, 0}, {1, 1, 0}, {0, 3, 0}, {3, 4, 0}, {3, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(qx_grapheditor_nodeisparent(g, node(c.from), node(c.to)), c.expected) << c.from << " -> " << c.to;
  EXPECT_EQ(qx_grapheditor_nodeisparent(g, node(0), nullptr), 0);
  qx_grapheditor_free(g);
}

TEST_F(qx_grapheditor_test, pictures_replace_by_name_and_renumber_on_delete) {
  qx_tgrapheditor* g = graph("abcd");
  for (const char* name : {"p0", "p1", "p2"}) qx_grapheditor_insertbitmap(g, picture(name, 16));
  ASSERT_EQ(qx_grapheditor_getnbbitmap(g), 3);
  qx_tbitmap* p1 = qx_grapheditor_getindexedbitmap(g, 1);
  EXPECT_EQ(qx_bitmap_getsizex(p1), 128) << "resampled to the node box";
  EXPECT_EQ(qx_bitmap_getsizey(p1), 32);
  // A picture named like one in the list takes its place.
  qx_tbitmap* again = picture("P1");
  // "P1" matches "p1" despite the case, so the count stays 3 and the new picture takes index 1,
  // which keeps stored indexes valid. The graph holds the very bitmap passed in, not a copy, as
  // the pointer comparisons show.
  qx_grapheditor_insertbitmap(g, again);
  EXPECT_EQ(qx_grapheditor_getnbbitmap(g), 3);
  EXPECT_EQ(qx_grapheditor_getindexedbitmap(g, 1), again);
  EXPECT_EQ(qx_grapheditor_getnamedbitmap(g, "p1"), again);
  EXPECT_EQ(qx_grapheditor_getbitmapindex(g, again), 1);

  qx_grapheditor_insertref(g);
  // Nodes 0 to 2 take pictures 0 to 2, while node 3 keeps the -1 of a new node.
  for (int32_t i = 0; i < 3; ++i)
    qx_grapheditor_nodesetbitmap(g, qx_grapheditor_getindexednode(g, i), i);
  qx_grapheditor_refsetbitmap(g, qx_grapheditor_getindexedref(g, 0), 2);
  // Deleting picture 0 turns index 0 into -1 and lowers the later ones by one: nodes with 0, 1, 2,
  // -1 end with -1, 0, 1, -1, and the reference goes from 2 to 1.
  qx_grapheditor_deletebitmap(g, 0);
  std::vector<int32_t> indexes;
  for (int32_t i = 0; i < 4; ++i) indexes.push_back(qx_grapheditor_nodegetbitmap(qx_grapheditor_getindexednode(g, i)));
  EXPECT_EQ(indexes, (std::vector<int32_t>{-1, 0, 1, -1}));
  EXPECT_EQ(qx_grapheditor_refgetbitmap(qx_grapheditor_getindexedref(g, 0)), 1);
  // Emptying the whole list must also reset the indexes to -1, or nodes would point at pictures
  // that are gone.
  qx_grapheditor_freebitmap(g);
  EXPECT_EQ(qx_grapheditor_getnbbitmap(g), 0);
  EXPECT_EQ(qx_grapheditor_nodegetbitmap(qx_grapheditor_getindexednode(g, 2)), -1);
  qx_grapheditor_free(g);
}

TEST_F(qx_grapheditor_test, copy_is_deep_and_free_tells_the_owner) {
  qx_tgrapheditor* g = graph("ab", {{0, 1}});
  qx_grapheditor_insertbitmap(g, picture("p"));
  qx_field_insertkey(qx_grapheditor_nodegetfield(qx_grapheditor_getindexednode(g, 0)), "k", "1", "");
  // The callback below captures nothing, so it can only report through variables with static
  // storage.
  static int destroyed;
  static void* seen;
  destroyed = 0, seen = nullptr;  // each run of the test counts afresh
  // The address of the counter serves as the owner: the graph only has to hand it back, and the
  // callback compares nothing but the pointer.
  qx_grapheditor_setparentclass(g, &destroyed, [](void* owner) {
    seen = owner;
    ++destroyed;
  });
  qx_tgrapheditor* c = qx_grapheditor_copy(g);
  EXPECT_EQ(qx_grapheditor_getparentclass(c), nullptr) << "a copy has no owner";
  qx_tfield* original = qx_grapheditor_nodegetfield(qx_grapheditor_getindexednode(g, 0));
  qx_tfield* copied = qx_grapheditor_nodegetfield(qx_grapheditor_getindexednode(c, 0));
  EXPECT_NE(original, copied);
  EXPECT_EQ(keys(copied), "k=1:");
  EXPECT_NE(qx_grapheditor_getindexedbitmap(c, 0), qx_grapheditor_getindexedbitmap(g, 0));
  // Link arrays, sheets and pictures must all be separate, because the original is freed below
  // while the copy lives on.
  EXPECT_NE(qx_grapheditor_getindexednode(c, 0)->link, qx_grapheditor_getindexednode(g, 0)->link);
  EXPECT_EQ(linksof(c, 0), "1");
  qx_grapheditor_free(g);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(seen, &destroyed);
  // Freeing the copy must not run the callback again, so the count stays at 1.
  qx_grapheditor_free(c);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(qx_grapheditor_copy(nullptr), nullptr);
}

// A graph with every kind of record, written, read and written again: the
// two files are equal byte for byte, and an independent reader finds the
// chunk tree in the documented order with the records' values.
TEST_F(qx_grapheditor_test, grph_round_trip_is_byte_exact) {
  qx_test_folder dir;
  qx_tgrapheditor* g = graph("ab", {{0, 1}, {1, 0}});
  qx_grapheditor_setname(g, "Story");
  qx_grapheditor_insertref(g);
  qx_tgrapheditorref* r = qx_grapheditor_getindexedref(g, 0);
  qx_grapheditor_refsettype(r, "scene");
  qx_grapheditor_refsetcolor(r, 255, 10, 20, 30);
  qx_field_insertkey(qx_grapheditor_refgetfield(r), "music", "1", "bool");
  qx_tgrapheditornode* a = qx_grapheditor_getindexednode(g, 0);
  qx_grapheditor_nodesettype(a, "scene");
  qx_grapheditor_nodesetpos(a, -16, 40);
  qx_grapheditor_nodesetcolor(a, 1, 2, 3, 4);
  qx_tgrapheditorlink* l = qx_grapheditor_nodegetindexedlink(a, 0);
  qx_grapheditor_linksetname(l, "go");
  qx_grapheditor_linksettargetnode(l, 99);  // any target is kept
  qx_grapheditor_insertbitmap(g, picture("pic"));
  qx_grapheditor_nodesetbitmap(g, a, 0);
  // Names take a fixed 512 bytes in the file. Without clearing, the tail of "shortname" would
  // remain behind the zero that ends "a", and the Python reader rejects any text that is not
  // zero-filled.
  qx_grapheditor_nodesetname(a, "shortname");
  qx_grapheditor_nodesetname(a, "a");  // the old longer name leaves nothing behind

  // The pack level gets a known value before the save, so the check after it can tell whether the
  // save restored it.
  qx_sys_setpack(0);
  qx_grapheditor_save(g, "one.grp");
  EXPECT_EQ(qx_sys_getpack(), 0) << "the pack level is put back";
  qx_tgrapheditor* back = qx_grapheditor_load("one.grp");
  ASSERT_NE(back, nullptr);
  // The second file is written from the loaded graph, so anything lost or changed by the load
  // shows up as a difference in the bytes.
  qx_grapheditor_save(back, "two.grp");
  EXPECT_EQ(qx_test_readfile("one.grp"), qx_test_readfile("two.grp"));
  qx_test_fuzzseed("grapheditor", "every_record", qx_test_readfile("one.grp"));
  EXPECT_EQ(qx_bitmap_getcrunch(qx_grapheditor_getindexedbitmap(back, 0)), 0) << "pictures are unpacked on load";
  EXPECT_EQ(keys(qx_grapheditor_refgetfield(qx_grapheditor_getindexedref(back, 0))), "music=1:bool");

  bool ok = false;
  // The reader takes the path of the file from its standard input.
  std::string out = qx_test_python(kGrphReader, dir.folder + "one.grp", &ok);
  ASSERT_TRUE(ok) << out;
  // The reference shows -1 because it was never given a picture. The double space after "go"
  // stands where the link's empty type is printed, and target 99 appears although there are only
  // two nodes.
  EXPECT_EQ(out,
            "version 5977 name Story\n"
            "ref scene [255, 10, 20, 30] -1 field True\n"
            "node a scene [-16, 40] [1, 2, 3, 4] 0\n"
            " link go  [255, 0, 128, 0] 99\n"
            "node b  [0, 0] [0, 0, 0, 0] -1\n"
            " link   [255, 0, 128, 0] 0\n"
            "pictures 1\n");
  qx_grapheditor_free(back);
  qx_grapheditor_free(g);
}

TEST_F(qx_grapheditor_test, null_and_empty_graphs) {
  qx_test_folder dir;
  // A null graph still writes a GRPH header. Its size is 8 because a chunk's size includes its own
  // tag and size fields.
  writefile("null.grp", nullptr);
  EXPECT_EQ(qx_test_readfile("null.grp"), (std::vector<uint8_t>{'G', 'R', 'P', 'H', 8, 0, 0, 0}));
  EXPECT_EQ(qx_grapheditor_load("null.grp"), nullptr) << "no VERS";

  qx_tgrapheditor* g = qx_grapheditor_new();
  writefile("empty.grp", g);
  bool ok = false;
  std::string out = qx_test_python(kGrphReader, dir.folder + "empty.grp", &ok);
  ASSERT_TRUE(ok) << out;
  EXPECT_EQ(out, "version 5977 name \npictures 0\n");
  qx_tgrapheditor* back = qx_grapheditor_load("empty.grp");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(qx_grapheditor_getnbref(back) + qx_grapheditor_getnbnode(back) + qx_grapheditor_getnbbitmap(back), 0);
  qx_grapheditor_free(back);
  qx_grapheditor_free(g);

  EXPECT_EQ(qx_grapheditor_load("missing.grp"), nullptr);
  std::vector<std::string> lines = qx_test_console([] {
    // The chunk is well formed but carries another tag, so the load must stop at the tag and
    // report exactly one line.
    qx_test_writefile("other.bin", qx_test_bytes("JUNK\x08\x00\x00\x00"));
    EXPECT_EQ(qx_grapheditor_load("other.bin"), nullptr);
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"qx_grapheditor_loadchunck() error: [GRPH] not found!"}));
}

// Children are found positionally, each may be missing; the order of the
// lists inside GRPH does not matter.
TEST_F(qx_grapheditor_test, missing_children_leave_zeros) {
  qx_test_folder dir;
  handmade("partial.grp", [](int32_t h) {
    // NODE stands before REFR here, the reverse of the order in which the engine writes them.
    qx_filechunck_openwrite(h, "NODE");
    qx_filechunck_writeint(h, 2);
    intchunk(h, "POSI", {7, 8});        // node 0: no NAME, no TYPE
    intchunk(h, "COLO", {5, 5, 5, 5});
    intchunk(h, "BITM", {-1});
    // Nothing marks where a record ends. Node 0 has already taken its COLO and BITM, so this
    // second COLO can only belong to node 1.
    intchunk(h, "COLO", {9, 9, 9, 9});  // node 1: only a colour
    qx_filechunck_close(h);
    qx_filechunck_openwrite(h, "REFR");
    qx_filechunck_writeint(h, 1);
    intchunk(h, "COLO", {1, 2, 3, 4});  // no TYPE, no BITM, no FIEL
    qx_filechunck_close(h);
  });
  qx_test_fuzzseed("grapheditor", "partial", qx_test_readfile("partial.grp"));
  qx_tgrapheditor* g = qx_grapheditor_load("partial.grp");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(qx_grapheditor_getnbnode(g), 2);
  ASSERT_EQ(qx_grapheditor_getnbref(g), 1);
  qx_tgrapheditornode* n0 = qx_grapheditor_getindexednode(g, 0);
  qx_tgrapheditornode* n1 = qx_grapheditor_getindexednode(g, 1);
  EXPECT_EQ(n0->x, 7);
  EXPECT_EQ(n0->color[0], 5);
  EXPECT_EQ(n0->bitmap, -1);
  EXPECT_EQ(n1->x, 0);
  EXPECT_EQ(n1->color[0], 9);
  EXPECT_EQ(n1->bitmap, 0) << "a missing BITM leaves 0, not -1";
  EXPECT_EQ(qx_grapheditor_refgetbitmap(qx_grapheditor_getindexedref(g, 0)), 0);
  EXPECT_EQ(qx_grapheditor_getindexedref(g, 0)->color[3], 4);
  // A node made by insertion has its own sheet, but one loaded without FIEL has null. Code that
  // works on loaded nodes must allow for that.
  EXPECT_EQ(qx_grapheditor_nodegetfield(n1), nullptr);
  EXPECT_EQ(qx_grapheditor_getnbbitmap(g), 0);
  // Applying templates and drawing must cope with what such a file leaves.
  qx_grapheditor_applyrefs(g);
  qx_grapheditor_free(g);
}

// A count below zero, or more records than the chunk has bytes for child
// headers, is damage: the whole load gives null.
TEST_F(qx_grapheditor_test, counts_the_chunk_cannot_hold_are_refused) {
  qx_test_folder dir;
  // Each record needs at least the 8 bytes of a child header. Three references with two records
  // written need 24 bytes where 16 remain after the count, so they are refused; two references
  // with two records just fit.
  struct {
    const char* name;
    const char* list;
    int32_t count;
    int32_t records;  // 8-byte chunks written after the count
    bool loads;
  } cases[] = {
      {"negative refs", "REFR", -1, 0, false},       {"refs beyond the chunk", "REFR", 3, 2, false},
      {"refs that fit", "REFR", 2, 2, true},          {"huge node count", "NODE", 0x7FFFFFFF, 1, false},
      {"negative pictures", "BITM", -5, 0, false},    {"pictures beyond the chunk", "BITM", 2, 1, false},
      {"pictures that fit, none readable", "BITM", 1, 1, true},
  };
  for (const auto& c : cases) {
    handmade("count.grp", [&](int32_t h) {
      qx_filechunck_openwrite(h, c.list);
      qx_filechunck_writeint(h, c.count);
      for (int32_t i = 0; i < c.records; ++i) {
        // PADD is not a tag of any record, so it provides room for a header but no data. Counts
        // that fit therefore load even though nothing in them can be read.
        qx_filechunck_openwrite(h, "PADD");
        qx_filechunck_close(h);
      }
      qx_filechunck_close(h);
    });
    qx_tgrapheditor* g = qx_grapheditor_load("count.grp");
    EXPECT_EQ(g != nullptr, c.loads) << c.name;
    // Refused cases arrive here too, with a null graph.
    qx_grapheditor_free(g);
  }
  // A node's link count is checked against its LINK chunk the same way.
  handmade("links.grp", [](int32_t h) {
    qx_filechunck_openwrite(h, "NODE");
    qx_filechunck_writeint(h, 1);
    qx_filechunck_openwrite(h, "LINK");
    // The LINK chunk holds nothing after its count, so even one link would not fit. The failure
    // lies two levels down and still makes the whole load give null.
    qx_filechunck_writeint(h, 1000);
    qx_filechunck_close(h);
    qx_filechunck_close(h);
  });
  EXPECT_EQ(qx_grapheditor_load("links.grp"), nullptr);
}

// Graphs nest through property sheets; a file nesting them without end is
// refused instead of running out of stack.
TEST_F(qx_grapheditor_test, deeply_nested_graphs_are_cut) {
  qx_test_folder dir;
  qx_tgrapheditor* outer = qx_grapheditor_new();
  qx_tgrapheditor* g = outer;
  // Each pass adds one node and hangs the next graph in its sheet, giving 40 graphs with a node
  // and an empty one innermost.
  for (int32_t depth = 0; depth < 40; ++depth) {
    qx_grapheditor_insertnode(g);
    qx_tgrapheditor* inner = qx_grapheditor_new();
    // The sheet takes over the inner graph, which is why only the outermost one is freed at the
    // end.
    qx_field_setgrapheditor(qx_grapheditor_nodegetfield(qx_grapheditor_getindexednode(g, 0)), inner);
    g = inner;
  }
  qx_grapheditor_save(outer, "deep.grp");
  qx_tgrapheditor* back = qx_grapheditor_load("deep.grp");
  ASSERT_NE(back, nullptr);
  int32_t depth = 0;
  // Follows the first node's sheet downwards and counts the graphs that have nodes, stopping at a
  // missing graph or an empty one.
  for (qx_tgrapheditor* at = back; at && qx_grapheditor_getnbnode(at);
       at = qx_field_getgrapheditor(qx_grapheditor_nodegetfield(qx_grapheditor_getindexednode(at, 0))))
    ++depth;
  // The exact limit is left open: at least 8 levels must survive a load, and fewer than all 40
  // shows that the nesting was cut.
  EXPECT_GE(depth, 8);
  EXPECT_LT(depth, 40);
  qx_grapheditor_free(back);
  qx_grapheditor_free(outer);
}

TEST_F(qx_grapheditor_test, a_failed_save_keeps_the_old_file_and_says_so) {
  qx_test_folder dir;
  qx_tgrapheditor* g = graph("a");
  qx_grapheditor_save(g, "kept.grp");
  std::vector<uint8_t> before = qx_test_readfile("kept.grp");
  ASSERT_FALSE(before.empty());
  for (int32_t i = 0; i < 200; ++i) qx_grapheditor_insertnode(g);
  // The limit lets the small old file fit with 64 bytes to spare. Two hundred nodes need over
  // 200,000 bytes for their names and types alone, so the save must fail partway. The function
  // answers 0 only if both the result -1 and the two console lines are as expected.
  int status = qx_test_withfilelimit(static_cast<long>(before.size()) + 64, [] {
    qx_tgrapheditor* big = qx_grapheditor_new();
    for (int32_t i = 0; i < 200; ++i) qx_grapheditor_insertnode(big);
    int32_t result = 0;
    std::vector<std::string> lines = qx_test_console([&] { result = qx_grapheditor_save(big, "kept.grp"); });
    qx_grapheditor_free(big);
    return result == -1 && lines == std::vector<std::string>{"qx_grapheditor_save() error: file not written:",
                                                             "kept.grp: File too large"}
               ? 0
               : 1;
  });
  EXPECT_EQ(status, 0);
  // Equal bytes show that the failed save neither shortened nor partly overwrote the earlier file.
  EXPECT_EQ(qx_test_readfile("kept.grp"), before);
  qx_grapheditor_free(g);
}

// The template example: a node's keys B, X, A against a template A, B.
TEST_F(qx_grapheditor_test, applying_references_reorders_keys_to_the_template) {
  qx_tgrapheditor* g = graph("nm");
  qx_grapheditor_insertref(g);
  qx_tgrapheditorref* r = qx_grapheditor_getindexedref(g, 0);
  qx_grapheditor_refsettype(r, "Room");
  qx_grapheditor_refsetcolor(r, 255, 1, 2, 3);
  qx_grapheditor_insertbitmap(g, picture("p"));
  qx_grapheditor_refsetbitmap(g, r, 0);
  qx_field_insertkey(qx_grapheditor_refgetfield(r), "A", "ta", "");
  qx_field_insertkey(qx_grapheditor_refgetfield(r), "B", "5", "int1");
  qx_tgrapheditornode* n = qx_grapheditor_getindexednode(g, 0);
  // The node, the reference and the link spell the type as "room", "Room" and "ROOM", so matching
  // has to ignore case.
  qx_grapheditor_nodesettype(n, "room");
  qx_tfield* f = qx_grapheditor_nodegetfield(n);
  qx_field_insertkey(f, "B", "nb", "");
  qx_field_insertkey(f, "X", "nx", "");
  qx_field_insertkey(f, "A", "na", "");
  qx_tgrapheditornode* m = qx_grapheditor_getindexednode(g, 1);
  // Node m has no type and a key of its own, which shows whether the templates touch nodes they do
  // not match.
  qx_field_insertkey(qx_grapheditor_nodegetfield(m), "Z", "z", "");
  qx_grapheditor_nodeinsertlink(g, n, 1);
  qx_tgrapheditorlink* l = qx_grapheditor_nodegetindexedlink(n, 0);
  qx_grapheditor_linksettype(l, "ROOM");

  qx_grapheditor_applyrefs(g);
  // X is missing from the template and is dropped, and the order B, X, A becomes A, B. The node's
  // "nb" is replaced by the template's 5 together with its control int1.
  EXPECT_EQ(keys(f), "A=na: B=5:int1") << "A kept the node's value, B came back from the template";
  EXPECT_EQ(std::vector<int32_t>(n->color, n->color + 4), (std::vector<int32_t>{255, 1, 2, 3}));
  EXPECT_EQ(n->bitmap, 0);
  EXPECT_EQ(std::vector<int32_t>(l->color, l->color + 4), (std::vector<int32_t>{255, 1, 2, 3}));
  // The link's sheet was empty, so both keys come with the template's values, unlike the node's A.
  EXPECT_EQ(keys(qx_grapheditor_linkgetfield(l)), "A=ta: B=5:int1");
  EXPECT_EQ(keys(qx_grapheditor_nodegetfield(m)), "Z=z:") << "no reference of its type: unchanged";
  EXPECT_EQ(m->bitmap, -1);
  qx_grapheditor_applyrefs(g);
  EXPECT_EQ(keys(f), "A=na: B=5:int1") << "a second application changes nothing";
  qx_grapheditor_free(g);
}

TEST(qx_grapheditor_hpp, wrappers_follow_their_graphs) {
  qx_test_heap heap;  // and nothing is left behind at its end
  // Counts the live heap blocks recorded under the wrapper header's name, so a leaked wrapper or
  // one freed too early changes the number.
  auto wrappers = [] { return qx_test_heap::blocks("grapheditor.hpp"); };
  qx_grapheditor* w = qx_grapheditor::create();
  ASSERT_NE(w, nullptr);
  qx_tgrapheditor* g = w->getgraph();
  // The wrapper is found from the plain graph through its owner pointer, so asking again does not
  // create a second one.
  EXPECT_EQ(qx_grapheditor::getparentclass(g), w);
  EXPECT_EQ(qx_grapheditor::getparentclass(g), w) << "the same wrapper every time";
  EXPECT_EQ(qx_grapheditor::getparentclass(nullptr), nullptr);
  w->insertnode();
  w->nodesetname(w->getindexednode(0), "n");
  qx_field* f = w->nodegetfield(w->getindexednode(0));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(w->nodegetfield(w->getindexednode(0)), f);
  qx_grapheditor* c = w->copy();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, w);
  EXPECT_NE(c->getgraph(), g);
  EXPECT_EQ(qx_grapheditor::getparentclass(g), w) << "the copied graph keeps its wrapper";
  EXPECT_STREQ(c->nodegetname(c->getindexednode(0)), "n");
  EXPECT_EQ(wrappers(), 2);
  // Neither w nor g may be used after this call; the copy has its own graph and wrapper and stays
  // usable until its own free.
  w->free();  // the graph and its wrapper (and the field's wrapper) go
  EXPECT_EQ(wrappers(), 1);
  c->free();
  EXPECT_EQ(wrappers(), 0);
}

TEST_F(qx_grapheditor_test, script_face_reports_null_records_and_writes_outputs_back) {
  // Results arrive in $a0, which the next call may replace, so the graph is kept in $a4 and the
  // node in $a5. The variables a, r, g and b are passed by name for nodegetcolor to fill. The
  // later calls pass 0 where a graph or node is expected.
  qx_tkesclass* c = assemble("Graph",
                             "dim a, int\n"
                             "dim r, int\n"
                             "dim g, int\n"
                             "dim b, int\n"
                             "callcfunction qx_grapheditor_new\n"
                             "mov $a4, $a0\n"
                             "callcfunction qx_grapheditor_insertnode, $a4\n"
                             "callcfunction qx_grapheditor_getindexednode, $a4, 0\n"
                             "mov $a5, $a0\n"
                             "callcfunction qx_grapheditor_nodesetcolor, $a5, 11, 22, 33, 44\n"
                             "callcfunction qx_grapheditor_nodegetcolor, $a5, a, r, g, b\n"
                             "callcfunction qx_grapheditor_getnbnode, 0\n"
                             "callcfunction qx_grapheditor_getnodeindex, $a4, 0\n"
                             "callcfunction qx_grapheditor_nodeisparent, 0, 0, 0\n"
                             "mov $d6, $d0\n"
                             "callcfunction qx_grapheditor_free, $a4\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_grapheditor_ginstall(c);
  // The script must run through to its end and return 0 even though some calls get null records:
  // those are reported on the console and do not stop it.
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  // Four different values make a swapped or missing output visible.
  const int32_t expected[4] = {11, 22, 33, 44};
  const char* names[4] = {"a", "r", "g", "b"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, names[i])), expected[i]) << names[i];
  // Two reports (getnbnode's null graph, getnodeindex's null node);
  // nodeisparent passes its nulls on.
  int32_t reports = 0;
  // Each comparison adds 1 for a line that contains the text and 0 otherwise.
  for (const std::string& line : lines) reports += line.find("Error KES line:") != std::string::npos;
  EXPECT_EQ(reports, 2);
  for (const std::string& line : lines)
    if (line.find("Error C file:") != std::string::npos) {
      EXPECT_EQ(line, "  Error C file:\"../../sources/qx_grapheditor.cpp\"");
    }
}

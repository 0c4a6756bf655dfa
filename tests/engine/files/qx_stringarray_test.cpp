// String arrays: shared texts of duplicate chains, hashed lookup ignoring
// case kept consistent through random inserts, replaces and deletes, and the
// SARR chunk in both layouts, checked again by the Python checker. Damaged
// chunks must be refused or repaired, never followed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "qx_crunch.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_test_bytes.h"
#include "qx_test_files.h"
#include "qx_types.h"

namespace {

// Folds ASCII letters only, 'A' (65) becoming 'a' (97); other bytes pass unchanged. The tests
// group and compare texts by this form because the array treats case variants as one text.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Checks every invariant of the record: texts inside the buffer and each
// stored once, buckets holding each entry once under its CRC, duplicate
// chains holding exactly the entries of one text, lookups landing on heads.
void expect_consistent(qx_tstringarray* a) {
  int32_t n = qx_stringarray_getnbstring(a);
  std::set<int32_t> offsets;
  std::map<std::string, std::set<int32_t>> bytext;
  for (int32_t i = 0; i < n; ++i) {
    const qx_tstringarrayentry& e = a->entries[i];
    ASSERT_GE(e.textoffset, 0);
    ASSERT_LT(e.textoffset, a->textsize);
    offsets.insert(e.textoffset);
    std::string t = qx_stringarray_getstring(a, i);
    ASSERT_EQ(e.crc, qx_str_getcrccase(t.c_str()));
    bytext[lower(t)].insert(i);
  }
  size_t stored = 0;
  // Each distinct text takes its length plus the terminator: "Alpha" and "beta" give 6 + 5 = 11. A
  // leftover text makes textsize larger than the sum, and an offset pointing inside another text
  // makes the sum larger.
  for (int32_t off : offsets) stored += std::strlen(a->texts + off) + 1;
  EXPECT_EQ(stored, size_t(a->textsize)) << "orphan or overlapping texts";
  std::set<int32_t> inbuckets;
  // The low ten bits of the CRC choose one of 1024 buckets. prev starts at -1, which the first
  // entry of a bucket must hold as its back link.
  for (int32_t b = 0; b < 1024; ++b)
    for (int32_t k = a->buckets[b], prev = -1; k >= 0; prev = k, k = a->entries[k].nextbucket) {
      // Fails on the second visit to an entry, which also ends the walk if the links form a loop.
      ASSERT_TRUE(inbuckets.insert(k).second);
      ASSERT_EQ(a->entries[k].prevbucket, prev);
      ASSERT_EQ(a->entries[k].crc & 1023, uint32_t(b));
    }
  // With repeats ruled out above, a count equal to n means that no entry is missing from the
  // buckets.
  EXPECT_EQ(inbuckets.size(), size_t(n));
  for (auto& [text, members] : bytext) {
    // The lowered text is looked up, so an entry stored in capitals is found only if hashing and
    // comparison both ignore case.
    int32_t head = qx_stringarray_getstringindex(a, text.c_str());
    ASSERT_GE(head, 0) << text;
    EXPECT_EQ(a->entries[head].prevdup, -1);
    std::set<int32_t> chain;
    for (int32_t k = head; k >= 0; k = qx_stringarray_getnextstringindex(a, k)) {
      ASSERT_TRUE(chain.insert(k).second);
      EXPECT_EQ(a->entries[k].textoffset, a->entries[head].textoffset);
    }
    EXPECT_EQ(chain, members) << text;
    EXPECT_EQ(qx_stringarray_getstringindex(a, (text + "~").c_str()), -1) << "never stored: " << text << "~";
  }
}

// Returns null when the chunk is refused; otherwise the caller frees the array. The file name is
// relative and reused, so each call replaces the bytes of the one before.
qx_tstringarray* loadbytes(const std::vector<uint8_t>& bytes) {
  qx_test_writefile("sarr.bin", bytes);
  return qx_stringarray_load("sarr.bin");
}

}  // namespace

// Walks one small array by hand: indices are given in insertion order, empty and null texts are
// refused with -1 without using up an index, and a later spelling of a known text reads back as
// the first one.
TEST(qx_stringarray, duplicates_share_the_first_text) {
  qx_tstringarray* a = qx_stringarray_new();
  EXPECT_EQ(qx_stringarray_insertstring(a, "Alpha"), 0);
  EXPECT_EQ(qx_stringarray_insertstring(a, "beta"), 1);
  EXPECT_EQ(qx_stringarray_insertstring(a, "ALPHA"), 2);
  EXPECT_EQ(qx_stringarray_insertstring(a, ""), -1);
  EXPECT_EQ(qx_stringarray_insertstring(a, nullptr), -1);
  EXPECT_EQ(qx_stringarray_insertstring(nullptr, "x"), -1);
  EXPECT_EQ(qx_stringarray_getnbstring(a), 3);
  EXPECT_EQ(qx_stringarray_getstringindex(a, "alpha"), 0);
  EXPECT_EQ(qx_stringarray_getnextstringindex(a, 0), 2);
  EXPECT_STREQ(qx_stringarray_getstring(a, 2), "Alpha");
  EXPECT_EQ(a->textsize, 11);
  EXPECT_EQ(qx_stringarray_getstringindex(a, "gamma"), -1);
  // Deleting the head moves the later entries down by one and makes old entry 2 the new head at
  // index 1. The text stays, as that entry still uses it, so textsize remains 11.
  qx_stringarray_deletestring(a, 0);
  EXPECT_STREQ(qx_stringarray_getstring(a, 0), "beta");
  EXPECT_STREQ(qx_stringarray_getstring(a, 1), "Alpha");
  EXPECT_EQ(qx_stringarray_getstringindex(a, "alpha"), 1);
  EXPECT_EQ(a->textsize, 11);
  expect_consistent(a);
  qx_stringarray_free(a);
}

// Appending one entry at a time moves the whole table only a few times: a
// table that grew by a fixed step would be copied every few entries, and
// appending would cost the square of the count.
TEST(qx_stringarray, entries_grow_by_a_factor) {
  qx_tstringarray* a = qx_stringarray_new();
  int32_t grown = 0, capacity = a->capacity;
  char text[16];
  for (int32_t i = 0; i < 20000; ++i) {
    std::snprintf(text, sizeof text, "n%d", static_cast<int>(i));
    ASSERT_EQ(qx_stringarray_insertstring(a, text), i);
    ASSERT_GE(a->capacity, a->count);
    // Counts capacity changes rather than allocations. Doubling from 1 would reach 20000 in 15
    // steps, while a fixed step of 16 would need 1250, so the limit of 30 separates the two
    // without fixing the factor.
    if (a->capacity != capacity) ++grown;
    capacity = a->capacity;
  }
  EXPECT_LE(grown, 30) << "capacity " << capacity;
  EXPECT_EQ(qx_stringarray_getstringindex(a, "N19999"), 19999);
  expect_consistent(a);
  qx_stringarray_free(a);
}

// Room taken beforehand changes nothing of what the entries hold (the saved
// record is the same), and inserts within it move neither the entries nor
// the texts; texts beyond it still fit.
TEST(qx_stringarray, reserved_room_keeps_the_same_records) {
  qx_tstringarray* grown = qx_stringarray_new();
  qx_tstringarray* reserved = qx_stringarray_new();
  // Room for 3000 entries and 24000 bytes of text. The loop below fills every entry but stores
  // just 1000 distinct texts of at most five bytes, terminator included.
  ASSERT_TRUE(qx_stringarray_reserve(reserved, 3000, 3000 * 8));
  const qx_tstringarrayentry* entries = reserved->entries;
  const char* texts = reserved->texts;
  char text[16];
  for (int32_t i = 0; i < 3000; ++i) {
    // Every number comes three times, once with a capital: 1, 1001 and 2001 give "n1", "n1" and
    // "N1". Chains of three therefore form, and some start with the capital spelling.
    std::snprintf(text, sizeof text, i % 3 ? "n%d" : "N%d", static_cast<int>(i % 1000));
    ASSERT_EQ(qx_stringarray_insertstring(grown, text), i);
    ASSERT_EQ(qx_stringarray_insertstring(reserved, text), i);
  }
  EXPECT_EQ(reserved->entries, entries);
  EXPECT_EQ(reserved->texts, texts);
  ASSERT_EQ(reserved->textsize, grown->textsize);
  EXPECT_EQ(std::memcmp(reserved->texts, grown->texts, static_cast<size_t>(grown->textsize)), 0);
  for (int32_t i = 0; i < 3000; ++i) {
    const qx_tstringarrayentry &a = reserved->entries[i], &b = grown->entries[i];
    ASSERT_EQ(a.textoffset, b.textoffset) << i;
    ASSERT_EQ(a.prevdup, b.prevdup) << i;
    ASSERT_EQ(a.nextdup, b.nextdup) << i;
    ASSERT_EQ(a.crc, b.crc) << i;
    ASSERT_EQ(a.prevbucket, b.prevbucket) << i;
    ASSERT_EQ(a.nextbucket, b.nextbucket) << i;
  }
  EXPECT_EQ(std::memcmp(reserved->buckets, grown->buckets, sizeof grown->buckets), 0);
  // The pointer checks come first because this entry is one more than was reserved, so the table
  // may move.
  EXPECT_EQ(qx_stringarray_insertstring(reserved, std::string(400, 'z').c_str()), 3000);
  expect_consistent(reserved);
  EXPECT_FALSE(qx_stringarray_reserve(nullptr, 1, 1));
  EXPECT_FALSE(qx_stringarray_reserve(reserved, -1, 0));
  qx_stringarray_free(grown);
  qx_stringarray_free(reserved);
}

// A copy of chosen entries, some renamed, is the very array that inserting
// their texts one by one gives (chains, buckets and texts byte for byte),
// with each entry's user fields: renamed texts may be new, an old text in
// another case, or a text that only a later entry brings.
TEST(qx_stringarray, copied_entries_match_inserting_them_in_turn) {
  qx_tstringarray* from = qx_stringarray_new();
  char text[16];
  static char marks[7];
  for (int32_t i = 0; i < 4000; ++i) {
    // 7919 shares no factor with 1300, so the first 1300 entries bring 1300 different numbers in
    // scattered order and later ones repeat them: chains hold three or four entries.
    std::snprintf(text, sizeof text, i % 5 ? "t%d" : "T%d", static_cast<int>((i * 7919) % 1300));
    int32_t e = qx_stringarray_insertstring(from, text);
    // The user fields are derived from the index, so that a copied entry shows which source entry
    // it came from. marks lends distinct addresses; its bytes are never read.
    qx_stringarray_setuservalue(from, e, i * 3);
    qx_stringarray_setuserid(from, e, -i);
    qx_stringarray_setuserpointer(from, e, &marks[i % 7]);
  }
  std::mt19937 rng(7);
  struct plan {
    const char* name;
    bool subset;
    bool renames;
  };
  for (const plan& p : {plan{"every entry", false, false}, plan{"a subset", true, false},
                        plan{"every entry, some renamed", false, true}, plan{"a subset, some renamed", true, true}}) {
    SCOPED_TRACE(p.name);
    std::vector<int32_t> keep;
    for (int32_t k = 0; k < from->count; ++k)
      if (!p.subset || rng() % 3) keep.push_back(k);
    // Sized once and never resized: rename keeps pointers into these strings, and moving them
    // could leave the pointers dangling.
    std::vector<std::string> texts(static_cast<size_t>(from->count));
    std::vector<const char*> rename(static_cast<size_t>(from->count), nullptr);
    if (p.renames)
      for (int32_t k = 0; k < from->count; k += 1 + static_cast<int32_t>(rng() % 9)) {
        const int kind = static_cast<int>(rng() % 3);
        // New names come from 50, so some repeat among themselves; capital ones mostly meet an
        // existing text in another case; the last kind draws from t1280 to t1299.
        texts[static_cast<size_t>(k)] = kind == 0   ? "new" + std::to_string(rng() % 50)
                                        : kind == 1 ? "T" + std::to_string(rng() % 1300)
                                                    : "t" + std::to_string(1299 - static_cast<int>(rng() % 20));
        rename[static_cast<size_t>(k)] = texts[static_cast<size_t>(k)].c_str();
      }
    // A null list stands for the first entries in order, here all of them. The rename table is
    // indexed by source entry, not by place in the copy, and a null name keeps the text.
    qx_tstringarray* copy = qx_stringarray_copyentries(from, p.subset ? keep.data() : nullptr,
                                                       static_cast<int32_t>(keep.size()), p.renames ? rename.data() : nullptr);
    ASSERT_NE(copy, nullptr);
    qx_tstringarray* inserted = qx_stringarray_new();
    for (int32_t k : keep) {
      const char* r = rename[static_cast<size_t>(k)];
      ASSERT_GE(qx_stringarray_insertstring(inserted, r ? r : qx_stringarray_getstring(from, k)), 0);
    }
    ASSERT_EQ(copy->count, inserted->count);
    ASSERT_EQ(copy->textsize, inserted->textsize);
    EXPECT_EQ(std::memcmp(copy->texts, inserted->texts, static_cast<size_t>(copy->textsize)), 0);
    EXPECT_EQ(std::memcmp(copy->buckets, inserted->buckets, sizeof copy->buckets), 0);
    for (int32_t i = 0; i < copy->count; ++i) {
      const qx_tstringarrayentry &a = copy->entries[i], &b = inserted->entries[i];
      // Source entry behind place i of the copy. Its user fields must survive even when it was
      // renamed, whereas replacing a string in place clears them.
      const int32_t k = keep[static_cast<size_t>(i)];
      ASSERT_EQ(a.textoffset, b.textoffset) << i;
      ASSERT_EQ(a.prevdup, b.prevdup) << i;
      ASSERT_EQ(a.nextdup, b.nextdup) << i;
      ASSERT_EQ(a.crc, b.crc) << i;
      ASSERT_EQ(a.prevbucket, b.prevbucket) << i;
      ASSERT_EQ(a.nextbucket, b.nextbucket) << i;
      ASSERT_EQ(a.uservalue, k * 3) << i;
      ASSERT_EQ(a.userid, -k) << i;
      ASSERT_EQ(a.userpointer, &marks[k % 7]) << i;
    }
    expect_consistent(copy);
    qx_stringarray_free(copy);
    qx_stringarray_free(inserted);
  }
  const int32_t bad[] = {0, from->count};
  EXPECT_EQ(qx_stringarray_copyentries(from, bad, 2, nullptr), nullptr) << "an entry past the end";
  EXPECT_EQ(qx_stringarray_copyentries(from, nullptr, from->count + 1, nullptr), nullptr);
  EXPECT_EQ(qx_stringarray_copyentries(nullptr, nullptr, 0, nullptr), nullptr);
  qx_stringarray_free(from);
}

// Replacing entry 1 by "ONE" takes it out of its own text and links it behind entry 0, so it reads
// back as "one".
TEST(qx_stringarray, replace_clears_user_fields_and_joins_chains) {
  qx_tstringarray* a = qx_stringarray_new();
  int32_t x = 7;
  for (const char* t : {"one", "two", "three"}) qx_stringarray_insertstring(a, t);
  qx_stringarray_setuservalue(a, 1, 10);
  qx_stringarray_setuserid(a, 1, 20);
  qx_stringarray_setuserpointer(a, 1, &x);
  qx_stringarray_replacestring(a, 1, "ONE");
  EXPECT_EQ(qx_stringarray_getuservalue(a, 1), 0);
  EXPECT_EQ(qx_stringarray_getuserid(a, 1), 0);
  EXPECT_EQ(qx_stringarray_getuserpointer(a, 1), nullptr);
  EXPECT_STREQ(qx_stringarray_getstring(a, 1), "one");
  EXPECT_EQ(qx_stringarray_getnextstringindex(a, 0), 1);
  // "two" lost its last holder: its bytes are gone and later texts moved.
  EXPECT_EQ(a->textsize, 4 + 6);
  EXPECT_STREQ(qx_stringarray_getstring(a, 2), "three");
  // Replacing with the entry's own stored text is safe.
  qx_stringarray_replacestring(a, 2, qx_stringarray_getstring(a, 2));
  EXPECT_STREQ(qx_stringarray_getstring(a, 2), "three");
  // An empty text and index 9 of a three-entry array must leave the record consistent;
  // out-of-range access gives 0 or null.
  qx_stringarray_replacestring(a, 2, "");
  qx_stringarray_replacestring(a, 9, "x");
  EXPECT_EQ(qx_stringarray_setuservalue(a, 9, 5), 0);
  EXPECT_EQ(qx_stringarray_getstring(a, -1), nullptr);
  expect_consistent(a);
  qx_tstringarray* c = qx_stringarray_copy(a);
  qx_stringarray_setname(a, "changed");
  EXPECT_STREQ(qx_stringarray_getname(c), "");
  expect_consistent(c);
  qx_stringarray_free(a);
  qx_stringarray_free(c);
}

// Random edits with many case variants of few texts (long duplicate chains,
// shared buckets) against a plain list of (text, value) kept beside it.
TEST(qx_stringarray, random_edits_keep_every_invariant) {
  std::mt19937 rng(42);
  const char* words[] = {"Key", "kEY", "KEY", "door", "DOOR", "lamp", "x", "X", "a/b/c.txt", "A/B/C.TXT"};
  qx_tstringarray* a = qx_stringarray_new();
  std::vector<std::pair<std::string, int32_t>> model;
  for (int step = 0; step < 4000; ++step) {
    // Of ten values, five insert, two replace and three delete. An empty model forces an insert,
    // because the other branches take a remainder by its size.
    int op = rng() % 10;
    std::string w = words[rng() % 10];
    // Numbered words: some thousands of texts, so that every table grows.
    if (w.size() > 1 && rng() % 3 == 0) w += std::to_string(rng() % 3000);
    if (op < 5 || model.empty()) {
      int32_t i = qx_stringarray_insertstring(a, w.c_str());
      ASSERT_EQ(i, int32_t(model.size()));
      qx_stringarray_setuservalue(a, i, step);
      model.push_back({w, step});
    } else if (op < 7) {
      int32_t i = static_cast<int32_t>(rng() % model.size());
      qx_stringarray_replacestring(a, i, w.c_str());
      // Set again after the replace, which reset the value to 0.
      qx_stringarray_setuservalue(a, i, -step);
      model[static_cast<size_t>(i)] = {w, -step};
    } else {
      int32_t i = static_cast<int32_t>(rng() % model.size());
      qx_stringarray_deletestring(a, i);
      // Erasing shifts the later model entries down just as deletestring does, so both lists keep
      // the same indices.
      model.erase(model.begin() + i);
    }
    if (step % 200 == 0) {
      // A failed ASSERT in the helper returns from the helper alone; this wrapper makes it end the
      // test as well.
      ASSERT_NO_FATAL_FAILURE(expect_consistent(a));
    }
  }
  ASSERT_EQ(qx_stringarray_getnbstring(a), int32_t(model.size()));
  for (size_t i = 0; i < model.size(); ++i) {
    // Compared in lower case, since the array gives the spelling its chain stores, not the one
    // last passed in.
    EXPECT_EQ(lower(qx_stringarray_getstring(a, int32_t(i))), lower(model[i].first));
    EXPECT_EQ(qx_stringarray_getuservalue(a, int32_t(i)), model[i].second);
  }
  expect_consistent(a);
  qx_tstringarray* copy = qx_stringarray_copy(a);
  ASSERT_NE(copy, nullptr);
  expect_consistent(copy);
  qx_stringarray_free(copy);
  qx_stringarray_free(a);
}

TEST(qx_stringarray, sarr_round_trip_and_independent_check) {
  qx_test_folder dir;
  qx_tstringarray* a = qx_stringarray_new();
  qx_stringarray_setname(a, "members");
  int32_t x = 1;
  for (const char* t : {"Alpha", "beta", "ALPHA", "gamma"}) {
    int32_t i = qx_stringarray_insertstring(a, t);
    qx_stringarray_setuservalue(a, i, 100 + i);
    qx_stringarray_setuserid(a, i, -i);
    qx_stringarray_setuserpointer(a, i, &x);
  }
  qx_stringarray_save(a, "sarr.bin");
  int status = -1;
  std::string tree = qx_test_chunkcheck("tree sarr.bin", &status);
  EXPECT_EQ(status, 0) << tree;
  // Offset 540 is 8 for the SARR header, 12 for VERS and 520 for the name chunk, 8 + 512.
  EXPECT_NE(tree.find("  TEXT 540 140\n"), std::string::npos) << tree;  // 12 + 32 * 4
  // TBUF follows at 540 + 140 and holds "Alpha", "beta" and "gamma" in 6 + 5 + 6 bytes behind an
  // 8-byte header. HCRC is such a header plus 1024 four-byte bucket heads.
  EXPECT_NE(tree.find("  TBUF 680 25\n  HCRC 705 4104\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("  VERS 8 12\n"), std::string::npos) << tree;
  std::string listed = qx_test_chunkcheck("sarr sarr.bin", &status);
  EXPECT_EQ(status, 0) << listed;
  // After index and text come user value, user id, previous and next duplicate.
  EXPECT_EQ(listed, "sarr members 4\n0 Alpha 100 0 -1 2\n1 beta 101 -1 -1 -1\n2 Alpha 102 -2 0 -1\n3 gamma 103 -3 -1 -1\n");
  qx_test_fuzzseed("stringarray", "current", qx_test_readfile("sarr.bin"));

  qx_tstringarray* b = qx_stringarray_load("sarr.bin");
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(qx_stringarray_getname(b), "members");
  ASSERT_EQ(b->count, 4);
  for (int32_t i = 0; i < 4; ++i) {
    qx_tstringarrayentry e = a->entries[i], f = b->entries[i];
    EXPECT_EQ(f.textoffset, e.textoffset);
    EXPECT_EQ(f.prevdup, e.prevdup);
    EXPECT_EQ(f.nextdup, e.nextdup);
    EXPECT_EQ(f.prevbucket, e.prevbucket);
    EXPECT_EQ(f.nextbucket, e.nextbucket);
    EXPECT_EQ(f.uservalue, e.uservalue);
    EXPECT_EQ(f.userid, e.userid);
    // Addresses mean nothing in a file, so the user pointer comes back null while value and id
    // survive.
    EXPECT_EQ(f.userpointer, nullptr);
  }
  EXPECT_EQ(std::memcmp(a->buckets, b->buckets, sizeof a->buckets), 0);
  expect_consistent(b);
  qx_stringarray_free(a);
  qx_stringarray_free(b);

  // No array: an empty OBJE chunk; a file without SARR: null.
  int32_t h = -1;
  qx_file_open("obje.bin", &h, QX_FILE_WRITE);
  qx_stringarray_savechunck(nullptr, h);
  qx_file_close(h);
  // The size field counts the 8-byte chunk header itself, so an empty chunk says 8.
  EXPECT_EQ(qx_test_readfile("obje.bin"), qx_test_cat({qx_test_bytes("OBJE"), {8, 0, 0, 0}}));
  EXPECT_EQ(qx_stringarray_load("obje.bin"), nullptr);
  EXPECT_EQ(qx_stringarray_load("missing.bin"), nullptr);
}

// The layout before version 5974: no VERS, 20-byte records, texts packed with
// method 5 behind their unpacked size; CRCs and buckets are rebuilt.
TEST(qx_stringarray, old_layout_is_read_and_rebuilt) {
  qx_test_folder dir;
  // The terminators are appended as characters because a literal would end at its first one.
  // "lamp" thus starts at offset 5, as record 1 says.
  std::string texts = std::string("Door") + '\0' + "lamp" + '\0';
  std::vector<uint8_t> packed(static_cast<size_t>(qx_crunch_getsize(int32_t(texts.size()))));
  int32_t n = int32_t(texts.size());
  ASSERT_EQ(qx_crunch_pack(texts.data(), nullptr, packed.data(), 0, &n, 5), 0);
  packed.resize(static_cast<size_t>(n));
  std::vector<uint8_t> text, tbuf;
  qx_test_put32(text, 3);
  // Five values per record: text offset, previous and next duplicate, user value, user id. Records
  // 0 and 2 form a chain on "Door".
  for (auto rec : {std::vector<int32_t>{0, -1, 2, 7, 70}, {5, -1, -1, 8, 80}, {0, 0, -1, 9, 90}})
    for (int32_t v : rec) qx_test_put32(text, v);
  qx_test_put32(tbuf, int32_t(texts.size()));
  tbuf.insert(tbuf.end(), packed.begin(), packed.end());
  std::vector<uint8_t> name(512, 0);
  std::memcpy(name.data(), "old", 3);
  // Sub-chunks in an unusual order and case.
  std::vector<uint8_t> file = qx_test_chunk("SARR", qx_test_cat({qx_test_chunk("tbuf", tbuf), qx_test_chunk("TEXT", text), qx_test_chunk("Name", name)}));
  qx_test_fuzzseed("stringarray", "old", file);
  qx_tstringarray* a = loadbytes(file);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(qx_stringarray_getname(a), "old");
  EXPECT_EQ(qx_stringarray_getstringindex(a, "DOOR"), 0);
  EXPECT_EQ(qx_stringarray_getnextstringindex(a, 0), 2);
  EXPECT_EQ(qx_stringarray_getstringindex(a, "Lamp"), 1);
  EXPECT_EQ(qx_stringarray_getuservalue(a, 2), 9);
  EXPECT_EQ(qx_stringarray_getuserid(a, 1), 80);
  expect_consistent(a);
  qx_stringarray_free(a);
}

// Damage that would make a lookup follow garbage is refused; buckets that are
// merely wrong are rebuilt from the texts.
TEST(qx_stringarray, damaged_chunks_are_refused_or_repaired) {
  qx_test_folder dir;
  qx_tstringarray* a = qx_stringarray_new();
  for (const char* t : {"one", "ONE", "two"}) qx_stringarray_insertstring(a, t);
  qx_stringarray_save(a, "good.bin");
  qx_stringarray_free(a);
  const std::vector<uint8_t> good = qx_test_readfile("good.bin");
  int status = -1;
  std::string tree = qx_test_chunkcheck("tree good.bin", &status);
  ASSERT_EQ(status, 0) << tree;
  // Offsets of the TEXT records and of HCRC in this file.
  size_t text = 8 + 12 + 520 + 8 + 4, hcrc = good.size() - 4096;
  // text is the first record at 552, behind the entry count; records are 32 bytes apart, with the
  // text offset at 0, the next duplicate at 8, the CRC at 12 and the next bucket link at 20.
  auto patch = [&](size_t at, int32_t v) {
    std::vector<uint8_t> f = good;
    qx_wr32(f.data() + at, static_cast<uint32_t>(v));
    return f;
  };
  // loads tells refusal from repair. A chain linked 0 to 1 and back to 0 is refused, while a wrong
  // CRC or bucket head is recomputed from the texts.
  struct row { const char* what; std::vector<uint8_t> bytes; bool loads; };
  const row rows[] = {
      {"text offset past the buffer", patch(text, 400), false},
      {"negative text offset", patch(text, -4), false},
      {"duplicate link out of range", patch(text + 8, 77), false},
      {"duplicate chain cycle", patch(text + 32 + 8, 0), false},
      {"entry count past the chunk", patch(text - 4, 1000), false},
      {"huge entry count", patch(text - 4, 0x7FFFFFF0), false},
      {"bucket head out of range", patch(hcrc, 55), true},
      {"bucket link out of range", patch(text + 20, 99), false},
      {"wrong CRC", patch(text + 12, 1234), true},
      {"two chains share one text", patch(text + 64, 0), false},
      {"text offset inside another text", patch(text + 64, 1), false},
      {"chain member with another text", patch(text + 32, 4), false},
  };
  for (const row& r : rows) {
    qx_test_fuzzseed("stringarray", std::string("damaged_") + std::to_string(&r - rows), r.bytes);
    qx_tstringarray* b = loadbytes(r.bytes);
    EXPECT_EQ(b != nullptr, r.loads) << r.what;
    if (b) {
      expect_consistent(b);
      EXPECT_EQ(qx_stringarray_getstringindex(b, "one"), 0) << r.what;
      EXPECT_EQ(qx_stringarray_getstringindex(b, "TWO"), 2) << r.what;
    }
    // Reached for refused rows too, so freeing null must be accepted.
    qx_stringarray_free(b);
  }
}

// Chunk files: sizes patched at close, nested search by tag in any order and
// case, sibling walks through the close results, and malformed size fields
// that must end a search instead of looping or reading outside the parent.
// Written files are walked again by the independent Python checker.
#include <gtest/gtest.h>

#include <cstring>

#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_test_bytes.h"
#include "qx_test_files.h"
#include "qx_types.h"

namespace {

int32_t openchunkfile(const char* path, int32_t mode) {
  int32_t h = -1;
  qx_file_open(path, &h, mode);
  return h;
}

// A chunk built by hand: tag, size field (the true size unless given), payload.
std::vector<uint8_t> rawchunk(const char* tag, const std::vector<uint8_t>& payload, int64_t size = INT64_MIN) {
  std::vector<uint8_t> v(tag, tag + 4);
  qx_test_put32(v, static_cast<uint32_t>(size == INT64_MIN ? int64_t(payload.size()) + 8 : size));
  v.insert(v.end(), payload.begin(), payload.end());
  return v;
}

}  // namespace

TEST(qx_filechunck, nested_sizes_are_patched_and_checked_independently) {
  qx_test_folder dir;
  int32_t h = openchunkfile("nest.bin", QX_FILE_WRITE);
  qx_filechunck_openwrite(h, "AAAA");
  qx_filechunck_openwrite(h, "BBBB");
  EXPECT_EQ(qx_filechunck_writeint(h, 0x11223344), 4);
  EXPECT_EQ(qx_filechunck_getsize(h), 20);
  EXPECT_EQ(qx_filechunck_close(h), 12);
  qx_filechunck_openwrite(h, "EMPT");
  EXPECT_EQ(qx_filechunck_close(h), 8);
  EXPECT_EQ(qx_filechunck_close(h), 28);
  EXPECT_EQ(qx_filechunck_close(h), 0);
  // Gated: nothing is written with no chunk open.
  EXPECT_EQ(qx_filechunck_writeint(h, 5), 0);
  qx_file_close(h);
  EXPECT_EQ(qx_test_readfile("nest.bin"),
            qx_test_cat({rawchunk("AAAA", qx_test_cat({rawchunk("BBBB", {0x44, 0x33, 0x22, 0x11}), rawchunk("EMPT", {})}))}));
  int status = -1;
  std::string tree = qx_test_chunkcheck("tree nest.bin --nest AAAA", &status);
  EXPECT_EQ(status, 0) << tree;
  EXPECT_EQ(tree, "AAAA 0 28\n  BBBB 8 12\n  EMPT 20 8\n");
}

// An open chunk shows its tag in the size field until the close patches it.
TEST(qx_filechunck, open_chunk_holds_its_tag_twice) {
  qx_test_folder dir;
  int32_t h = openchunkfile("open.bin", QX_FILE_WRITE);
  qx_filechunck_openwrite(h, "VERS");
  qx_file_close(h);
  EXPECT_EQ(qx_test_readfile("open.bin"), qx_test_bytes("VERSVERS"));
  h = openchunkfile("open.bin", QX_FILE_WRITE);
  qx_filechunck_close(h);  // the record left open answers for the reused handle
  qx_file_close(h);
  EXPECT_EQ(qx_test_readfile("open.bin"), qx_test_cat({qx_test_bytes("VERS"), {8, 0, 0, 0}}));
}

TEST(qx_filechunck, search_by_tag_and_walk_siblings) {
  qx_test_folder dir;
  // ROOT { HEAD{1}, DATA{2 3}, data{4}, TAIL{} } then OTHR{9}
  qx_test_writefile("tree.bin", qx_test_cat({rawchunk("ROOT", qx_test_cat({rawchunk("HEAD", {1}), rawchunk("DATA", {2, 3}), rawchunk("data", {4}),
                                                        rawchunk("TAIL", {})})),
                                     rawchunk("OTHR", {9})}));
  int32_t h = openchunkfile("tree.bin", QX_FILE_READ);
  int32_t size = qx_file_getsize("tree.bin");
  EXPECT_EQ(qx_filechunck_openread(h, size, "othr", 0), 44);
  EXPECT_EQ(qx_filechunck_getsize(h), 10);
  EXPECT_EQ(qx_filechunck_close(h), 53);  // top level: absolute end
  EXPECT_EQ(qx_filechunck_openread(h, size, "NONE", 0), -1);
  EXPECT_EQ(qx_filechunck_close(h), 0);  // the failed search pushed nothing
  ASSERT_EQ(qx_filechunck_openread(h, size, "ROOT", 0), 0);
  EXPECT_EQ(qx_filechunck_getcurrentstart(h), 0);
  EXPECT_EQ(qx_filechunck_getcurrentend(h), 44);
  // Every chunk of the tag in file order, from the close results.
  std::vector<int32_t> found;
  int32_t from = 0;
  while (qx_filechunck_openread(h, size, "Data", from) >= 0) {
    int32_t v = 0;
    EXPECT_EQ(qx_filechunck_readuint8(h, &v), 1);
    found.push_back(v);
    from = qx_filechunck_close(h);  // relative to ROOT's payload
  }
  EXPECT_EQ(found, (std::vector<int32_t>{2, 4}));
  // A search stops once the next sibling would start less than a header
  // before the end, so the empty last child is not reached by skipping; it
  // is found from its own place.
  EXPECT_EQ(qx_filechunck_openread(h, size, "TAIL", 0), -1);
  EXPECT_EQ(qx_filechunck_openread(h, size, "TAIL", 28), 36);
  EXPECT_EQ(qx_filechunck_close(h), 36);
  EXPECT_EQ(qx_filechunck_getsize(h), 45);  // outer read chunk: stored size + 1
  EXPECT_EQ(qx_filechunck_writeint(h, 1), 0);  // only read chunks open
  EXPECT_EQ(qx_filechunck_close(h), 44);
  qx_file_close(h);
}

// Malformed size fields end the search with -1; nothing reads past the
// parent or loops.
TEST(qx_filechunck, malformed_sizes_end_the_search) {
  qx_test_folder dir;
  struct row { const char* what; std::vector<uint8_t> bytes; };
  const row rows[] = {
      {"zero size", qx_test_cat({rawchunk("JUNK", {1, 2}, 0), rawchunk("WANT", {})})},
      {"negative size", qx_test_cat({rawchunk("JUNK", {1, 2}, -8), rawchunk("WANT", {})})},
      {"size below header", qx_test_cat({rawchunk("JUNK", {1, 2}, 4), rawchunk("WANT", {})})},
      {"sibling past the end", qx_test_cat({rawchunk("JUNK", {1, 2}, 4000), rawchunk("WANT", {})})},
      {"found chunk past the end", rawchunk("WANT", {1, 2}, 4000)},
      {"truncated header", qx_test_bytes("WANT\x08")},
      {"huge size", qx_test_cat({rawchunk("JUNK", {1}, 0x7FFFFFFF), rawchunk("WANT", {})})},
  };
  for (const row& r : rows) {
    qx_test_writefile("bad.bin", r.bytes);
    qx_test_fuzzseed("filechunck", std::string("bad_") + std::to_string(&r - rows), r.bytes);
    int32_t h = openchunkfile("bad.bin", QX_FILE_READ);
    EXPECT_EQ(qx_filechunck_openread(h, qx_file_getsize("bad.bin"), "WANT", 0), -1) << r.what;
    EXPECT_EQ(qx_filechunck_close(h), 0) << r.what;
    qx_file_close(h);
  }
  // A nested chunk that claims more than its parent holds is not entered.
  qx_test_writefile("nest.bin", qx_test_cat({rawchunk("ROOT", rawchunk("KID_", {1, 2, 3}, 40)), rawchunk("PAD_", std::vector<uint8_t>(64))}));
  int32_t h = openchunkfile("nest.bin", QX_FILE_READ);
  int32_t size = qx_file_getsize("nest.bin");
  ASSERT_EQ(qx_filechunck_openread(h, size, "ROOT", 0), 0);
  EXPECT_EQ(qx_filechunck_openread(h, size, "KID_", 0), -1);
  qx_filechunck_close(h);
  qx_file_close(h);
}

TEST(qx_filechunck, stored_data_blocks) {
  qx_test_folder dir;
  std::vector<uint8_t> data = qx_test_noise(3000, 2);
  int32_t h = openchunkfile("data.bin", QX_FILE_WRITE);
  EXPECT_EQ(qx_filechunck_writedata(h, 3000, data.data(), 0), 0);  // no chunk open
  qx_filechunck_openwrite(h, "DATA");
  EXPECT_EQ(qx_filechunck_writedata(h, 3000, data.data(), 0), 3000);
  EXPECT_EQ(qx_filechunck_close(h), 3008);
  qx_file_close(h);
  h = openchunkfile("data.bin", QX_FILE_READ);
  std::vector<uint8_t> back(3000);
  EXPECT_EQ(qx_filechunck_readdata(h, 3000, 3000, back.data(), 0), -1);  // no chunk open
  ASSERT_EQ(qx_filechunck_openread(h, 3008, "DATA", 0), 0);
  // A stored block larger than its destination is refused, not copied.
  EXPECT_EQ(qx_filechunck_readdata(h, 3000, 2000, back.data(), 0), -1);
  qx_filechunck_seek(h, 8, 0);
  EXPECT_EQ(qx_filechunck_readdata(h, 3000, 3000, back.data(), 0), 0);
  EXPECT_EQ(back, data);
  qx_filechunck_close(h);
  qx_file_close(h);
}

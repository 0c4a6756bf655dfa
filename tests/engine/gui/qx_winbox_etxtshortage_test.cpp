// Text documents made short of memory: every request of a load, a plain
// text load and a copy fails in turn, as a script's call meets it (thrown)
// and as an answering request does (null). A run that met the failure
// hands back nothing or the whole document and keeps no block of its own;
// the next run hands back the whole document, pictures included.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>

#include "qx_bitmap.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_test_files.h"
#include "qx_test_memory.h"
#include "qx_unwind.h"
#include "qx_winboxgui.h"

namespace {

class qx_winbox_etxtshortage : public ::testing::Test {
 protected:
  qx_test_failingheap heap;
  qx_test_folder dir;
};

using etxtshortage_document = qx_towned<qx_ttexteditor, qx_winbox_texteditorfree>;

// Lines, and a picture that two of them show.
qx_ttexteditor* etxtshortage_sample() {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  qx_winbox_texteditorsetname(d, "Pictured notes");
  qx_tbitmap* picture = qx_bitmap_create("picture.lmd", 40, 30, 16);
  qx_bitmap_drawbox(picture, 3, 3, 20, 12, 255, 200, 30, 60, 0, 255, 255, 255, 255);
  qx_winbox_texteditorinsertbitmap(d, picture);
  for (int32_t i = 0; i < 120; ++i) {
    std::string text = "line " + std::to_string(i) + " of the notes";
    qx_winbox_texteditorinsertline(d, text.c_str(), -1, i == 3 || i == 70 ? 0 : -1, i);
  }
  return d;
}

// Equal lines and as many pictures, every one of them there.
void etxtshortage_whole(qx_ttexteditor* got, qx_ttexteditor* want, const std::string& at) {
  ASSERT_NE(got, nullptr) << at;
  EXPECT_EQ(qx_winbox_texteditorcmp(got, want), 0) << at;
  ASSERT_EQ(qx_winbox_texteditorgetnbbitmap(got), qx_winbox_texteditorgetnbbitmap(want)) << at;
  for (int32_t i = 0; i < qx_winbox_texteditorgetnbbitmap(got); ++i)
    EXPECT_NE(qx_winbox_texteditorgetptrbitmap(got, i), nullptr) << at << ": picture " << i;
}

struct etxtshortage_loader {
  const char* what;
  std::function<qx_ttexteditor*()> make;
};

// Walks make with its n-th request failing, n = 1, 2, ... until a run
// meets no failure, inside a throwing scope (thrown) or a soft one (null).
void etxtshortage_walk(const etxtshortage_loader& l, qx_ttexteditor* want, bool thrown) {
  const int32_t blocks = qx_lowmem_getnumblock();
  for (int32_t n = 1; n < 20000; ++n) {
    const std::string at = std::string(l.what) + (thrown ? ", thrown" : ", answered") + ", request " +
                           std::to_string(n) + " failing";
    const qx_tshortagewatch shortage;
    qx_ttexteditor* got = nullptr;
    qx_lowmem_setfailure(n, 0);
    if (thrown) {
      qx_tmemthrowscope scope;
      try {
        got = l.make();
      } catch (const std::bad_alloc&) {
        got = nullptr;
      }
    } else {
      qx_lowmem_softbegin();
      got = l.make();
      qx_lowmem_softend();
    }
    qx_lowmem_setfailure(0, 0);
    if (!shortage.ranshort()) {
      etxtshortage_whole(got, want, at);
      qx_winbox_texteditorfree(got);
      EXPECT_EQ(qx_lowmem_getnumblock(), blocks) << at;
      return;
    }
    // A part the heap refused that has a way round (the file read where
    // no copy of it fits) still gives the whole document.
    if (got) etxtshortage_whole(got, want, at);
    qx_winbox_texteditorfree(got);
    EXPECT_EQ(qx_lowmem_getnumblock(), blocks) << at << ": blocks kept";
    qx_lowmem_checkall("etxtshortage", n);
  }
  ADD_FAILURE() << l.what << " never ran through";
}

}  // namespace

TEST_F(qx_winbox_etxtshortage, loads_and_copies_are_whole_or_nothing) {
  etxtshortage_document sample(etxtshortage_sample());
  ASSERT_TRUE(sample);
  ASSERT_EQ(qx_winbox_texteditorsavetxt(sample.get(), "notes.txt"), 0);
  etxtshortage_document packed(qx_winbox_texteditorcopy(sample.get()));
  ASSERT_TRUE(packed);
  qx_winbox_texteditorcrunch(packed.get(), 5);
  ASSERT_EQ(qx_winbox_texteditorsave(packed.get(), "packed.etx"), 0);
  ASSERT_EQ(qx_winbox_texteditorsave(sample.get(), "plain.etx"), 0);
  // What a plain text file gives: the lines, no name, no picture.
  etxtshortage_document text(qx_winbox_texteditorloadtxt("notes.txt"));
  ASSERT_TRUE(text);
  ASSERT_EQ(qx_winbox_texteditorgetnbline(text.get()), qx_winbox_texteditorgetnbline(sample.get()));
  const etxtshortage_loader loaders[] = {
      {"a packed file with a picture", [] { return qx_winbox_texteditorload("packed.etx"); }},
      {"an unpacked file with a picture", [] { return qx_winbox_texteditorload("plain.etx"); }},
      {"a plain text file", [] { return qx_winbox_texteditorloadtxt("notes.txt"); }},
      {"a copy", [&] { return qx_winbox_texteditorcopy(sample.get()); }},
  };
  for (const etxtshortage_loader& l : loaders) {
    qx_ttexteditor* want = std::string(l.what) == "a plain text file" ? text.get() : sample.get();
    for (bool thrown : {true, false}) etxtshortage_walk(l, want, thrown);
  }
}

TEST_F(qx_winbox_etxtshortage, an_unpack_short_of_memory_keeps_the_packed_lines) {
  etxtshortage_document sample(etxtshortage_sample());
  ASSERT_TRUE(sample);
  const int32_t lines = qx_winbox_texteditorgetnbline(sample.get());
  for (int32_t n = 1; n < 1000; ++n) {
    etxtshortage_document packed(qx_winbox_texteditorcopy(sample.get()));
    ASSERT_TRUE(packed);
    qx_winbox_texteditorcrunch(packed.get(), 3);
    ASSERT_EQ(packed->packlevel, 3);
    const std::string at = "request " + std::to_string(n) + " failing";
    const qx_tshortagewatch shortage;
    char* text = nullptr;
    qx_lowmem_setfailure(n, 0);
    {
      // As a script's call meets it: the line read and the unpack under it.
      qx_tmemthrowscope scope;
      try {
        qx_winbox_texteditorgetline(packed.get(), &text, nullptr, nullptr, 7);
      } catch (const std::bad_alloc&) {
        text = nullptr;
      }
    }
    qx_lowmem_setfailure(0, 0);
    if (!shortage.ranshort()) {
      EXPECT_STREQ(text, "line 7 of the notes") << at;
      return;
    }
    // No line, and the document as it was: packed, every line still there.
    EXPECT_EQ(text, nullptr) << at;
    EXPECT_EQ(packed->packlevel, 3) << at;
    EXPECT_EQ(qx_winbox_texteditorgetnbline(packed.get()), lines) << at;
    etxtshortage_whole(packed.get(), sample.get(), at);
  }
  ADD_FAILURE() << "the line was never read";
}

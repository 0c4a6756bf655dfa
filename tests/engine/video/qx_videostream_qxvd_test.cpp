// QXVD files: the round trip of every frame coding mode (the reader sees
// exactly the writer's own decoded frames), the file layout read by the
// independent chunk checker, the writer's console lines, the quantisation's
// adaptation to the byte budget, sound-only streams, and files that break
// the format (oversized payloads, bad sizes, missing frame chunks, a frame
// count past the frames present), which end at the last good frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_crunch.h"
#include "qx_file.h"
#include "qx_sound.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_video.h"
#include "qx_videostream.h"
#include "qx_winbox.h"

namespace {

typedef std::vector<uint8_t> bytes;

struct written {
  std::vector<bytes> pictures, sounds;  // what the writer showed after each frame
  std::vector<std::string> lines;
};

// Writes frames of a w x h stream in the mode with a stereo sound track of
// 22050 Hz at 25 frames per second.
written writeqxvd(const char* file, int32_t mode, int32_t w, int32_t h, int32_t frames, int32_t quantization = 4) {
  written out;
  qx_tvideostream* s = qx_test_newvideo(w, h, 25, mode);
  qx_videostream_setquantization(s, quantization);
  qx_videostream_setsoundfrequency(s, 22050);
  qx_videostream_setsoundstereo(s, 1);
  EXPECT_EQ(qx_videostream_open(s, file, 0), 1);
  EXPECT_EQ(qx_videostream_getsampleperframe(s), 882);
  for (int32_t k = 0; k < frames; ++k) {
    qx_test_drawframe(qx_videostream_getbitmap(s), k);
    qx_test_drawsound(qx_videostream_getsound(s), k);
    EXPECT_EQ(qx_videostream_write(s), k);
    auto lines = qx_test_consolelines(2);
    out.lines.insert(out.lines.end(), lines.begin(), lines.end());
    out.pictures.push_back(qx_test_picturebytes(qx_videostream_getbitmap(s)));
  }
  qx_videostream_close(s);
  qx_videostream_free(s);
  return out;
}

}  // namespace

TEST(qx_videostream_qxvd, every_mode_reads_back_the_writers_decoded_frames) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  for (int32_t mode = 0; mode < 10; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    written w = writeqxvd("clip.vid", mode, 64, 48, 3);
    // Lossless modes give the picture put in; the others what they decoded.
    qx_tbitmap* original = qx_bitmap_create("o", 64, 48, 16);
    qx_test_drawframe(original, 1);
    if (mode <= 5) {
      EXPECT_EQ(w.pictures[1], qx_test_picturebytes(original));
    } else if (mode == 7) {
      EXPECT_NE(w.pictures[1], qx_test_picturebytes(original));  // the lossy picture, not the one put in
    }
    qx_bitmap_free(original);
    // The first frame of the block coders is coded with quantisation 0.
    ASSERT_EQ(w.lines.size(), 6u);
    EXPECT_EQ(w.lines[0].rfind("Video frame 0: ", 0), 0u) << w.lines[0];
    EXPECT_NE(w.lines[0].find(", quantization: 0"), std::string::npos) << w.lines[0];
    EXPECT_NE(w.lines[2].find(", quantization: 4"), std::string::npos) << w.lines[2];
    EXPECT_EQ(w.lines[3].rfind("Sound frame 1:", 0), 0u) << w.lines[3];

    qx_tvideostream* s = qx_videostream_new();
    ASSERT_EQ(qx_videostream_open(s, "clip.vid", 1), 1);
    EXPECT_STREQ(qx_videostream_getname(s), "clip");
    EXPECT_EQ(qx_videostream_getnbframe(s), 3);
    EXPECT_EQ(qx_videostream_getvideocrunch(s), mode);
    EXPECT_EQ(qx_videostream_getsizex(s), 64);
    EXPECT_EQ(qx_videostream_getsoundfrequency(s), 22050);
    EXPECT_EQ(qx_videostream_getsoundstereo(s), 1);
    // Four reads: 0, 1, 2 and 0 again, the last against a cleared reference.
    for (int32_t k : {0, 1, 2, 0}) {
      EXPECT_EQ(qx_videostream_read(s), k);
      EXPECT_EQ(qx_test_picturebytes(qx_videostream_getbitmap(s)), w.pictures[static_cast<size_t>(k)]) << "frame " << k;
    }
    qx_videostream_close(s);
    qx_videostream_free(s);
  }
}

TEST(qx_videostream_qxvd, layout_console_lines_and_frame_count) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  written w = writeqxvd("clip.vid", 9, 32, 16, 2);
  int status = 0;
  std::string tree = qx_test_chunkcheck("tree clip.vid --nest QXVD", &status);
  ASSERT_EQ(status, 0) << tree;
  // The QXVD chunk covers the whole file: eleven header chunks, then a VIDE
  // and a SOUN chunk per frame.
  std::vector<std::string> tags;
  std::istringstream in(tree);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string tag;
    fields >> tag;
    tags.push_back(tag);
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"QXVD", "VERS", "NAME", "SIZX", "SIZY", "PACK", "NBFR", "FSEC", "SFRE",
                                            "SAMP", "STER", "SCRU", "VIDE", "SOUN", "VIDE", "SOUN"}));
  bytes file = qx_test_readfile("clip.vid");
  ASSERT_GT(file.size(), 200u);
  EXPECT_EQ(qx_rd32(file.data() + 4), file.size());
  // NBFR is the fourth int chunk after the 512-byte NAME: tag at 8 + 12 + 520 + 36.
  size_t nbfr = 8 + 12 + 520 + 12 * 3;
  ASSERT_EQ(std::string(file.begin() + nbfr, file.begin() + nbfr + 4), "NBFR");
  EXPECT_EQ(qx_rd32(file.data() + nbfr + 8), 2u);
  // Lines as printed: the coded sizes are those of the chunks.
  int32_t sound = qx_sound_getcodecount(4, 882 * 4, 1);
  EXPECT_EQ(w.lines[1], "Sound frame 0:" + std::to_string(sound));
  EXPECT_EQ(w.lines[3], "Sound frame 1:" + std::to_string(sound));
  EXPECT_EQ(w.lines[2].rfind("Video frame 1: ", 0), 0u);
  EXPECT_NE(w.lines[2].find(", quantization: 4"), std::string::npos) << w.lines[2];
}

// The quantisation of each frame after the first follows the coded size s
// of the frame before against the budget m, in eighths of m. Mode 0 stores
// the 80 x 50 frame, so s is 8000 for every frame and m chooses the case.
TEST(qx_videostream_qxvd, quantisation_follows_the_budget) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  struct step {
    int32_t budget;    // m for the frame written
    int32_t expected;  // quantisation printed for the frame after it
  };
  struct vector {
    int32_t quantization;
    std::vector<step> steps;
  };
  const std::vector<vector> vectors = {
      // +5 (above 2m), -1 (at 7m/8), unchanged (9m/8), +1, +2, +3, +4 (at 16m/8), none without budget
      {10, {{3999, 15}, {9143, 14}, {8000, 14}, {6500, 15}, {6000, 17}, {5000, 20}, {4000, 24}, {0, 24}}},
      // never below the stream's quantisation
      {10, {{20000, 10}, {20000, 10}}},
      // never above 256
      {254, {{3999, 256}, {3999, 256}}},
  };
  for (const vector& v : vectors) {
    qx_tvideostream* s = qx_videostream_new();
    qx_videostream_setsizex(s, 80);
    qx_videostream_setsizey(s, 50);
    qx_videostream_setframepersecond(s, 10);
    qx_videostream_setquantization(s, v.quantization);
    ASSERT_EQ(qx_videostream_open(s, "q.vid", 0), 1);
    // Frame i is written under budget i; frame i + 1 shows what it gave.
    for (size_t i = 0; i <= v.steps.size(); ++i) {
      qx_videostream_setmaxsizeperframe(s, i < v.steps.size() ? v.steps[i].budget : 0);
      qx_videostream_write(s);
      int32_t q = i == 0 ? 0 : v.steps[i - 1].expected;
      EXPECT_EQ(qx_test_consolelines(1)[0],
                "Video frame " + std::to_string(i) + ": 8000, quantization: " + std::to_string(q))
          << "step " << i;
    }
    qx_videostream_close(s);
    qx_videostream_free(s);
  }
}

TEST(qx_videostream_qxvd, sound_only_stream) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  qx_tvideostream* s = qx_videostream_new();
  qx_videostream_setsoundfrequency(s, 8000);
  qx_videostream_setmaxsizeperframe(s, 4000);
  ASSERT_EQ(qx_videostream_open(s, "talk.vid", 0), 1);
  EXPECT_EQ(qx_videostream_getsampleperframe(s), 2000);
  EXPECT_EQ(qx_videostream_getbitmap(s), nullptr);
  std::vector<bytes> sounds;
  for (int32_t k = 0; k < 2; ++k) {
    qx_test_drawsound(qx_videostream_getsound(s), k);
    EXPECT_EQ(qx_videostream_write(s), k);
    // What the reader will give: the samples through the 4-bit coder.
    qx_tsound* c = qx_sound_copy(qx_videostream_getsound(s));
    qx_sound_crunch(c, 4);
    qx_sound_crunch(c, 0);
    sounds.push_back(qx_test_soundbytes(c));
    qx_sound_free(c);
  }
  qx_videostream_close(s);
  int status = 0;
  std::string tree = qx_test_chunkcheck("tree talk.vid --nest QXVD", &status);
  EXPECT_EQ(tree.find("VIDE"), std::string::npos) << tree;
  ASSERT_EQ(qx_videostream_open(s, "talk.vid", 1), 1);
  EXPECT_EQ(qx_videostream_getbitmap(s), nullptr);
  for (int32_t k : {0, 1, 0}) {
    EXPECT_EQ(qx_videostream_read(s), k);
    EXPECT_EQ(qx_test_soundbytes(qx_videostream_getsound(s)), sounds[static_cast<size_t>(k)]);
  }
  qx_videostream_close(s);
  qx_videostream_free(s);
}

TEST(qx_videostream_qxvd, writing_refuses_unknown_modes_and_uncreatable_files) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  struct { int32_t mode; const char* file; } cases[] = {{10, "a.vid"}, {-1, "a.vid"}, {0, "missing/folder/a.vid"}};
  for (auto& c : cases) {
    qx_tvideostream* s = qx_videostream_new();
    qx_videostream_setframepersecond(s, 5);
    qx_videostream_setvideocrunch(s, c.mode);
    EXPECT_EQ(qx_videostream_open(s, c.file, 0), 0) << c.file << " " << c.mode;
    EXPECT_EQ(qx_videostream_getfilemode(s), -1);
    qx_videostream_free(s);
  }
}

// ---- Files that break the format ----

namespace {

bytes intchunk(const char* tag, int32_t v) { return qx_test_chunk(tag, qx_test_int(v)); }

// A QXVD file by hand: mode 0 frames of w x h, mono sound of samp samples
// at 8000 Hz; frame chunks come from the callback so cases can drop or
// damage them.
struct handmade {
  int32_t w = 8, h = 8, nbfr = 2, fsec = 10, sfre = 8000, samp = 16, ster = 0, pack = 0;
  std::string name = "hand";
  std::vector<std::string> omit;  // header chunks left out
  bytes frames;

  static bytes vide(uint8_t value, int32_t n) { return qx_test_chunk("VIDE", bytes(static_cast<size_t>(n), value)); }
  static bytes soun(int32_t samples) {
    return qx_test_chunk("SOUN", bytes(static_cast<size_t>(qx_sound_getcodecount(4, samples * 2, 0)), 0x88));
  }
  bytes frame(uint8_t value) const { return vide(value, w * h * 2) + soun(samp); }

  bytes build() const {
    bytes p;
    auto add = [&](const char* tag, const bytes& c) {
      for (const std::string& o : omit)
        if (o == tag) return;
      p = p + c;
    };
    bytes text(512, 0);
    std::memcpy(text.data(), name.data(), name.size());
    add("VERS", intchunk("VERS", 5977));
    add("NAME", qx_test_chunk("NAME", text));
    add("SIZX", intchunk("SIZX", w));
    add("SIZY", intchunk("SIZY", h));
    add("PACK", intchunk("PACK", pack));
    add("NBFR", intchunk("NBFR", nbfr));
    add("FSEC", intchunk("FSEC", fsec));
    add("SFRE", intchunk("SFRE", sfre));
    add("SAMP", intchunk("SAMP", samp));
    add("STER", intchunk("STER", ster));
    add("SCRU", intchunk("SCRU", 4));
    return qx_test_chunk("QXVD", p + frames);
  }
};

// The frames read in a row of reads, each as its first picture byte.
std::vector<int32_t> readall(const bytes& file, int32_t reads, int32_t* nbframe) {
  qx_test_writefile("hand.vid", file);
  qx_tvideostream* s = qx_videostream_new();
  std::vector<int32_t> seen;
  if (qx_videostream_open(s, "hand.vid", 1)) {
    for (int32_t i = 0; i < reads; ++i) {
      int32_t k = qx_videostream_read(s);
      qx_tbitmap* b = qx_videostream_getbitmap(s);
      seen.push_back(k < 0 ? -1 : (b ? b->picture[0] : 0));
    }
    *nbframe = qx_videostream_getnbframe(s);
  } else {
    *nbframe = -100;  // did not open
  }
  qx_videostream_close(s);
  qx_videostream_free(s);
  return seen;
}

}  // namespace

TEST(qx_videostream_qxvd, broken_files_stop_at_the_last_good_frame) {
  qx_test_folder folder;
  qx_test_heap heap;
  const int32_t n = 8 * 8 * 2;
  handmade good;
  good.frames = good.frame(1) + good.frame(2);
  struct broken {
    const char* what;
    bytes frames;
    int32_t nbfr;
    std::vector<int32_t> seen;  // first bytes of the pictures read
    int32_t nbframe;            // frame count after the reads
  };
  const std::vector<broken> cases = {
      {"intact", good.frames, 2, {1, 2, 1}, 2},
      {"frame count past the frames present", good.frames, 5, {1, 2, 2, 1}, 2},
      {"second frame without its picture", good.frame(1) + handmade::soun(16) + good.frame(3), 3, {1, 1, 1}, 1},
      {"second frame without its sound", good.frame(1) + handmade::vide(2, n) + good.frame(3), 3, {1, 1}, 1},
      {"picture payload past the coded frame buffer",
       good.frame(1) + handmade::vide(2, qx_crunch_getsize(n) + 1) + handmade::soun(16), 2, {1, 1}, 1},
      {"sound payload past the sound buffer",
       good.frame(1) + handmade::vide(2, n) + qx_test_chunk("SOUN", bytes(static_cast<size_t>(qx_crunch_getsize(32) + 1))), 2,
       {1, 1}, 1},
      {"sound payload shorter than its codes", good.frame(1) + handmade::vide(2, n) + qx_test_chunk("SOUN", bytes(3)), 2,
       {1, 1}, 1},
      {"picture that does not decode", good.frame(1) + handmade::vide(2, n - 1) + handmade::soun(16), 2, {1, 1}, 1},
      {"first frame bad", handmade::vide(2, n - 1) + handmade::soun(16), 2, {-1, -1}, 0},
      {"no frames and a count of 0", bytes{}, 0, {-1}, 0},
  };
  for (const broken& c : cases) {
    handmade m = good;
    m.frames = c.frames;
    m.nbfr = c.nbfr;
    int32_t nbframe = 0;
    EXPECT_EQ(readall(m.build(), static_cast<int32_t>(c.seen.size()), &nbframe), c.seen) << c.what;
    EXPECT_EQ(nbframe, c.nbframe) << c.what;
  }
}

TEST(qx_videostream_qxvd, headers_that_cannot_size_a_stream_do_not_open) {
  qx_test_folder folder;
  qx_test_heap heap;
  struct header {
    const char* what;
    handmade file;
  };
  handmade good;
  good.frames = good.frame(1);
  std::vector<header> cases;
  auto add = [&](const char* what, auto change) {
    handmade m = good;
    change(m);
    cases.push_back({what, m});
  };
  add("width 0", [](handmade& m) { m.w = 0; });
  add("negative height", [](handmade& m) { m.h = -8; });
  add("frame bytes past 32 bits", [](handmade& m) { m.w = 40000, m.h = 40000; });
  add("coded buffer past 32 bits", [](handmade& m) { m.w = 32768, m.h = 16384; });
  add("coding mode 10", [](handmade& m) { m.pack = 10; });
  add("negative coding mode", [](handmade& m) { m.pack = -1; });
  add("negative rate", [](handmade& m) { m.sfre = -8000; });
  add("stereo flag 2", [](handmade& m) { m.ster = 2; });
  add("negative samples per frame", [](handmade& m) { m.samp = -16; });
  add("sound buffer past 32 bits", [](handmade& m) { m.samp = 0x20000000; });
  for (const char* tag : {"VERS", "NAME", "SIZX", "SIZY", "PACK", "NBFR", "FSEC", "SFRE", "SAMP", "STER", "SCRU"})
    add(tag, [tag](handmade& m) { m.omit.push_back(tag); });
  for (const header& c : cases) {
    qx_test_writefile("bad.vid", c.file.build());
    qx_tvideostream* s = qx_videostream_new();
    EXPECT_EQ(qx_videostream_open(s, "bad.vid", 1), 0) << c.what;
    EXPECT_EQ(qx_videostream_getfilemode(s), -1) << c.what;
    EXPECT_EQ(qx_videostream_getvideopointer(s), nullptr) << c.what;
    qx_videostream_free(s);
  }
  // The good one opens, so each case fails for its own change.
  qx_test_writefile("good.vid", good.build());
  qx_tvideostream* s = qx_videostream_new();
  EXPECT_EQ(qx_videostream_open(s, "good.vid", 1), 1);
  qx_videostream_close(s);
  qx_videostream_free(s);
}

TEST(qx_videostream_qxvd, headers_larger_than_the_file_can_hold_fail_the_open_softly) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  struct header {
    const char* what;
    int32_t w, h, pack, samp;
    bool opens;
  };
  // Each file is a header of about 650 bytes (and one small frame).
  const header cases[] = {
      {"16384 x 16384 stored", 16384, 16384, 0, 16, false},
      {"16384 x 16384 packed", 16384, 16384, 5, 16, false},
      {"16384 x 16384 in qxtc", 16384, 16384, 6, 16, false},
      {"16384 x 16384 in blocks", 16384, 16384, 8, 16, false},
      {"16384 x 16384 in packed blocks", 16384, 16384, 9, 16, false},
      {"7 x 65536 in packed blocks: no full block", 7, 65536, 9, 16, false},
      {"ten million samples a frame", 8, 8, 0, 10000000, false},
      {"1024 x 1024 in packed blocks: a black film of few bytes", 1024, 1024, 9, 16, true},
  };
  const uint32_t before = qx_lowmem_gettotalmax();
  for (const header& c : cases) {
    handmade m;
    m.w = c.w, m.h = c.h, m.pack = c.pack, m.samp = c.samp;
    m.frames = handmade::vide(0, 8) + handmade::soun(16);
    qx_test_writefile("big.vid", m.build());
    qx_test_fuzzseed("videostream_qxvd", "big" + std::to_string(&c - cases), m.build());
    qx_tvideostream* s = qx_videostream_new();
    EXPECT_EQ(qx_videostream_open(s, "big.vid", 1), c.opens ? 1 : 0) << c.what;
    if (!c.opens) {
      const std::string line = qx_test_consolelines(1)[0];
      EXPECT_NE(line.find("larger than the file can hold"), std::string::npos) << c.what << ": " << line;
    }
    qx_videostream_close(s);
    qx_videostream_free(s);
  }
  // What the refused headers asked for was never taken from the system.
  EXPECT_LT(qx_lowmem_gettotalmax(), before + (16u << 20));
}

namespace {

// Records 64 x 64 stored frames into rec.vid: 0 when the frames the limit
// lets through were numbered 0, 1, ..., then a write failed with -1 and
// every later write failed too.
int recordpastthelimit() {
  qx_tvideostream* s = qx_test_newvideo(64, 64, 10, 0);
  if (qx_videostream_open(s, "rec.vid", 0) != 1) return 10;
  int32_t written = 0, failed = 0;
  for (int32_t k = 0; k < 6; ++k) {
    qx_test_drawframe(qx_videostream_getbitmap(s), k);
    const int32_t r = qx_videostream_write(s);
    if (r == -1) ++failed;
    else if (failed || r != written++) return 11;
  }
  qx_videostream_close(s);
  qx_videostream_free(s);
  if (qx_test_consolelines(2) !=
      std::vector<std::string>{"qx_videostream_close() error: file not written:", "rec.vid: File too large"})
    return 13;
  return written >= 1 && failed >= 2 ? 0 : 12;
}

}  // namespace

// A recording the file system stops (a full disk, here a file-size limit
// of 20,000 bytes, which the third 8 KB frame passes) is reported to the
// caller by the write's -1, and its close keeps the old file and says which
// file and why.
TEST(qx_videostream_qxvd, a_recording_the_disk_refuses_fails_and_keeps_the_old_file) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  qx_test_writefile("rec.vid", qx_test_bytes("old recording"));
  EXPECT_EQ(qx_test_withfilelimit(20000, recordpastthelimit), 0);
  EXPECT_EQ(qx_test_readfile("rec.vid"), qx_test_bytes("old recording"));
  EXPECT_EQ(qx_test_listfolder(folder.folder), std::vector<std::string>{"rec.vid"});
}

// A recording that cannot start (no frame coding of that number, a folder
// where the file would be) answers 0 at its open, says which file and why,
// and leaves what stood there.
TEST(qx_videostream_qxvd, a_recording_that_cannot_start_says_why) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  qx_test_writefile("old.vid", qx_test_bytes("old recording"));
  std::filesystem::create_directory("taken.vid");
  const struct {
    const char* file;
    int32_t mode;
    const char* why;
  } cases[] = {{"old.vid", 12, "old.vid: no frame coding of that number"},
               {"old.vid", -1, "old.vid: no frame coding of that number"},
               {"taken.vid", 0, "taken.vid: Is a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    qx_tvideostream* s = qx_test_newvideo(16, 16, 10, c.mode);
    EXPECT_EQ(qx_videostream_open(s, c.file, 0), 0);
    EXPECT_EQ(qx_test_consolelines(2),
              (std::vector<std::string>{"qx_videostream_open() error: file not written:", c.why}));
    qx_videostream_free(s);
  }
  EXPECT_EQ(qx_test_readfile("old.vid"), qx_test_bytes("old recording"));
  EXPECT_TRUE(std::filesystem::is_directory("taken.vid"));
  EXPECT_EQ(qx_test_listfolder(folder.folder), (std::vector<std::string>{"old.vid", "taken.vid"}));
}

TEST(qx_videostream_qxvd, stored_names_lose_folders_and_drives) {
  qx_test_folder folder;
  qx_test_heap heap;
  const std::pair<const char*, const char*> cases[] = {
      {"intro", "intro"}, {"../../etc/passwd", "passwd"}, {"C:\\video\\intro", "intro"}, {"D:intro", "intro"},
      {"/abs/path/clip.avi", "clip.avi"}};
  for (auto& [stored, name] : cases) {
    handmade m;
    m.name = stored;
    m.frames = m.frame(1) + m.frame(2);
    qx_test_writefile("n.vid", m.build());
    qx_tvideostream* s = qx_videostream_new();
    ASSERT_EQ(qx_videostream_open(s, "n.vid", 1), 1) << stored;
    EXPECT_STREQ(qx_videostream_getname(s), name);
    qx_videostream_close(s);
    qx_videostream_free(s);
  }
}

TEST(qx_videostream_qxvd, fuzz_seeds) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  for (int32_t mode : {0, 5, 7, 8, 9}) {
    writeqxvd("seed.vid", mode, 16, 16, 3);
    qx_test_fuzzseed("videostream_qxvd", "mode" + std::to_string(mode), qx_test_readfile("seed.vid"));
  }
  handmade m;
  m.frames = m.frame(1) + m.frame(2);
  qx_test_fuzzseed("videostream_qxvd", "hand", m.build());
  EXPECT_FALSE(qx_test_readfile("seed.vid").empty());
}

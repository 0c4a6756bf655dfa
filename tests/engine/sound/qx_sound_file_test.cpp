// Sound files: the SOUN chunk byte for byte and in every version the reader
// honours, a corpus of malformed chunks, WAV files written by Python's wave
// module and by sox (and files they refuse), our WAVs read back by soxi and
// Python, loading and saving by extension with plug-in handlers, saves that
// fail, and the signal-to-noise ratio of every pack level measured by numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "qx_crunch.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_test_bytes.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_winbox.h"

namespace {

// Joining two of these with +, as the builders below do, relies on an operator from an included
// header, since std::vector has none.
typedef std::vector<uint8_t> bytes;

// Low byte first whatever the host's byte order: 22050 is 0x5622 and comes out as 22 56 00 00.
bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// Keeps the low 16 bits, so a negative sample can be given as its bit pattern: 0xFE70 is stored as
// 70 FE and reads back as -400.
bytes le16of(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }

// A SOUN chunk from its fields, children in the writer's order; a field set
// to kOmit leaves its child out.
constexpr int64_t kOmit = INT64_MIN;
// The fields are 64 bits wide so that kOmit cannot be mistaken for a value a 32-bit child can
// hold. Nothing ties them together: a test that sets samp must also set size, and csze where it
// matters, which is what lets the malformed rows disagree with themselves.
struct soun {
  int64_t vers = 5977, pack = 0, freq = 22050, ster = 0, size = 0, csze = kOmit;
  std::string name = "snd";
  bytes samp;
  bool hassamp = true;
  // Leaves the fields alone, so one soun can be built several times, for a fuzz seed and again for
  // the load, with identical bytes.
  bytes build() const {
    bytes p;
    // The cast wraps negative values into their 32-bit pattern: a size of -200 goes into the file
    // as 0xFFFFFF38, which a reader of signed values sees as -200 again.
    auto add = [&](const char* tag, int64_t v) {
      if (v != kOmit) p = p + qx_test_chunk(tag, le32(static_cast<uint32_t>(v)));
    };
    add("VERS", vers);
    add("PACK", pack);
    // The name record has a fixed 512 bytes, zero-filled behind the text. The copy has no bound of
    // its own, so a name must stay below 512 bytes to fit and keep a terminator.
    bytes text(512, 0);
    std::memcpy(text.data(), name.data(), name.size());
    p = p + qx_test_chunk("NAME", text);
    add("FREQ", freq);
    add("STER", ster);
    add("SIZE", size);
    add("CSZE", csze);
    if (hassamp) p = p + qx_test_chunk("SAMP", samp);
    return qx_test_chunk("SOUN", p);
  }
};

// Goes through a real file because the loader takes a path. Each call overwrites the previous file
// of that path; the caller frees the sound, which is null when the chunk was refused.
qx_tsound* loadbytes(const bytes& file, const char* path = "t.snd") {
  qx_test_writefile(path, file);
  return qx_sound_load(path);
}

// Stereo comes out interleaved, left then right, and mono as one value per frame. That is the
// order the decoders write, so the result can be compared directly with decodeof or with the
// samples a test started from.
std::vector<int16_t> samplesof(qx_tsound* s) {
  std::vector<int16_t> v;
  int32_t n = qx_sound_getnbsample(s);
  for (int32_t i = 0; i < n; ++i) {
    int32_t l, r;
    qx_sound_getsample(s, i, &l, &r);
    v.push_back(static_cast<int16_t>(l));
    if (qx_sound_getstereo(s)) v.push_back(static_cast<int16_t>(r));
  }
  return v;
}

// Copies bytes straight into 16-bit values, so it takes the host to be little-endian like the
// files. An odd last byte is dropped by the division.
std::vector<int16_t> values(const bytes& b) {
  std::vector<int16_t> v(b.size() / 2);
  std::memcpy(v.data(), b.data(), v.size() * 2);
  return v;
}

// Inverse of values for an even number of bytes, with the same reliance on a little-endian host.
bytes tobytes(const std::vector<int16_t>& v) {
  bytes b(v.size() * 2);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// A repeatable test tone: step is the angle per sample in hundredths of a radian, so step 7 makes
// a period of about 90 samples. The peak of 12000 stays well inside 16 bits, so the cast cannot
// wrap.
std::vector<int16_t> wave(size_t n, int step) {
  std::vector<int16_t> v;
  for (size_t i = 0; i < n; ++i) v.push_back(static_cast<int16_t>(std::lround(12000 * std::sin(i * step * 0.01))));
  return v;
}

// Indexed by pack level. Level 0 has no codec and its entry is null, so callers must pass 1 to 5.
// The order is that of the levels, not of the code widths: the two-bit codecs sit at 3 and 5.
void (*const kFileencode[6])(const void*, uint8_t*, int32_t, int32_t*) = {
    nullptr, qx_sound_encodelog8, qx_sound_encodeadpcm4, qx_sound_encodeadpcm2, qx_sound_encodelog4,
    qx_sound_encodelog2};
// Must stay in step with the encoder table, since codesof and decodeof use the same level as index
// in both.
void (*const kFiledecode[6])(const uint8_t**, uint8_t**, int32_t, int32_t) = {
    nullptr, qx_sound_decodelog8, qx_sound_decodeadpcm4, qx_sound_decodeadpcm2, qx_sound_decodelog4,
    qx_sound_decodelog2};

// Codes of a level for samples, and their decode.
bytes codesof(int level, const std::vector<int16_t>& samples, int32_t stereo) {
  // The count n plays two parts: it enters the encoder as the number of sample bytes and comes
  // back as the number of code bytes, to which the buffer is then cut. For 1000 mono samples at
  // level 2 it goes in as 2000 and returns as 500.
  bytes in = tobytes(samples);
  int32_t n = static_cast<int32_t>(in.size());
  bytes codes(static_cast<size_t>(qx_sound_getcodecount(level, n, stereo)) + 1, 0);
  kFileencode[level](in.data(), codes.data(), stereo, &n);
  codes.resize(static_cast<size_t>(n));
  return codes;
}
// The length handed to the decoder is that of the output in bytes, two per value over both
// channels, not the length of the codes. The parameter hides the helper function of the same name.
std::vector<int16_t> decodeof(int level, const bytes& codes, int32_t stereo, size_t values) {
  std::vector<int16_t> out(values);
  // The decoders take the addresses of their source and target pointers, so they get local copies;
  // the vectors' own pointers cannot be passed that way.
  const uint8_t* c = codes.data();
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  kFiledecode[level](&c, &o, stereo, static_cast<int32_t>(values * 2));
  return out;
}

// The output is first given the size qx_crunch_getsize names for this input, then cut to the
// length the packer writes back through n. The check is an EXPECT because gtest's ASSERT cannot be
// used in a function that returns a value.
bytes packwith(const bytes& in, int method) {
  bytes out(static_cast<size_t>(qx_crunch_getsize(static_cast<int32_t>(in.size()))));
  int32_t n = static_cast<int32_t>(in.size());
  EXPECT_EQ(qx_crunch_pack(in.data(), nullptr, out.data(), 0, &n, method), 0);
  out.resize(static_cast<size_t>(n));
  return out;
}

// A mono SOUN of the samples packed at the level, the codes through the
// compressor's method.
soun packedsoun(int level, const std::vector<int16_t>& samples, int method, int64_t version = 5977) {
  // SIZE counts the bytes of the unpacked 16-bit samples, CSZE those of the compressed stream in
  // SAMP. The codes are made as mono to match the default STER of 0; setting ster afterwards would
  // not rearrange them.
  soun s;
  s.vers = version;
  s.pack = level;
  s.size = static_cast<int64_t>(samples.size() * 2);
  s.samp = packwith(codesof(level, samples, 0), method);
  s.csze = static_cast<int64_t>(s.samp.size());
  return s;
}

// Runs sox (or soxi) with the arguments; its exit status.
int sox(const std::string& args, const char* program = "sox") {
  // The arguments reach the shell unquoted, so it splits them at spaces; file names must not
  // contain any. Output is thrown away because the tests look only at the status.
  std::string command = std::string("/usr/bin/") + program + " " + args + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  // A run ended by a signal has no exit status and becomes -1. A program that is not installed
  // gives the shell's own nonzero status, so both count as failure for callers comparing with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What Python's wave module reads in a file: "channels rate width frames"
// and then every sample as a signed 16-bit value (8-bit ones as (b - 128)
// * 256).
const char kWaveReader[] = R"(
import sys, wave, struct
w = wave.open(sys.stdin.read().strip(), 'rb')
c, width, rate, n = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
data = w.readframes(n)
if width == 1:
    v = [(b - 128) * 256 for b in data]
else:
    v = list(struct.unpack('<%dh' % (len(data) // 2), data))
print(c, rate, width, n)
print(' '.join(map(str, v)))
)";

// The zeros remain when the script fails and prints nothing usable, so the caller's comparisons
// fail too instead of reading stray values.
struct pywav {
  int channels = 0, rate = 0, width = 0, frames = 0;
  std::vector<int16_t> samples;
};

// The path travels on the script's standard input. A failing script is recorded with its output as
// the message, and parsing goes on with whatever was printed.
pywav pythonread(const std::string& path) {
  bool ok = false;
  std::string out = qx_test_python(kWaveReader, path, &ok);
  EXPECT_TRUE(ok) << out;
  pywav w;
  std::istringstream in(out);
  in >> w.channels >> w.rate >> w.width >> w.frames;
  // After the four header numbers the rest of the stream is samples. A file without frames prints
  // an empty second line, which leaves the vector empty.
  int v;
  while (in >> v) w.samples.push_back(static_cast<int16_t>(v));
  return w;
}

// A RIFF file from its chunks (odd payloads padded), the RIFF size as given
// or computed.
struct riffchunk {
  // The tag must be four characters long, as it is copied whole into the eight-byte chunk header.
  std::string tag;
  bytes payload;
};
// The computed RIFF size covers the form tag and the chunks but not the eight bytes of tag and
// size before them: a 16-byte fmt and 8 bytes of data give 4 + 24 + 16 = 44.
bytes riff(const std::vector<riffchunk>& chunks, const char* form = "WAVE", int64_t size = -1) {
  bytes body(form, form + 4);
  for (const riffchunk& c : chunks) {
    body = body + bytes(c.tag.begin(), c.tag.end()) + le32(static_cast<uint32_t>(c.payload.size())) + c.payload;
    // RIFF chunks start at even offsets, while the length field keeps the unpadded size. A payload
    // of 5 bytes therefore takes 8 + 5 + 1 = 14 bytes, and a reader that forgot the pad would look
    // for the next tag one byte early.
    if (c.payload.size() & 1) body.push_back(0);
  }
  return bytes{'R', 'I', 'F', 'F'} + le32(static_cast<uint32_t>(size < 0 ? body.size() : size)) + body;
}
// The 16-byte form of the chunk. Block size and byte rate are derived, so stereo at 16 bits gets 4
// bytes a frame. Impossible arguments go through on purpose: a rate of -8000 is stored as
// 0xFFFFE0C0, a rate past 31 bits.
bytes fmt(int tag, int channels, int rate, int bits) {
  int align = channels * bits / 8;
  return le16of(tag) + le16of(channels) + le32(rate) + le32(rate * align) + le16of(align) + le16of(bits);
}

}  // namespace

TEST(qx_sound_file, soun_chunk_byte_for_byte) {
  qx_test_folder dir;
  qx_tsound* s = qx_sound_create("a much longer name than the final one", 22050, 0, 1000);
  qx_sound_setname(s, "door");  // the old text stays behind the terminator in the record
  // The last sample, so that the end of the payload is checked as well: it lies at 608 + 2 * 999 =
  // 2606 and reads as 0xFFFE.
  qx_sound_setsample(s, 999, -2, -2);
  ASSERT_EQ(qx_sound_save(s, "door.snd"), 0);
  bytes f = qx_test_readfile("door.snd");
  // 608 is everything but the samples: the SOUN header of 8, six integer children of 12 each, NAME
  // with 520 and the SAMP header of 8.
  ASSERT_EQ(f.size(), 608u + 2000u);
  // The sizes count the chunk's own header of eight bytes: an integer child is 8 + 4 = 12, and
  // SOUN gives the length of the whole file.
  const struct { size_t at; const char* tag; uint32_t size, value; } rows[] = {
      {0, "SOUN", 2608, 0},    {8, "VERS", 12, 5977},  {20, "PACK", 12, 0},  {32, "NAME", 520, 0},
      {552, "FREQ", 12, 22050}, {564, "STER", 12, 0},   {576, "SIZE", 12, 2000}, {588, "CSZE", 12, 2000},
      {600, "SAMP", 2008, 0},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(std::string(f.begin() + r.at, f.begin() + r.at + 4), r.tag);
    EXPECT_EQ(qx_rd32(&f[r.at + 4]), r.size) << r.tag;
    // A 0 in the table means there is no value to compare, as for SOUN, NAME and SAMP, whose
    // payload is not a single integer.
    if (r.value) {
      EXPECT_EQ(qx_rd32(&f[r.at + 8]), r.value) << r.tag;
    }
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[40])), "door");
  // The text starts at 40, behind the NAME header at 32, and its four letters end at 44; the
  // record ends where FREQ begins, at 552. Remains of the longer first name would show up here.
  for (size_t i = 44; i < 552; ++i) ASSERT_EQ(f[i], 0) << "name field zero-filled at " << i;
  EXPECT_EQ(qx_rd16(&f[2606]), 0xFFFEu);
  int status = -1;
  // A second opinion from a checker apart from the engine's own reader: it must walk into SOUN and
  // find SAMP at offset 600 with 2008 bytes.
  std::string tree = qx_test_chunkcheck("tree door.snd --nest SOUN", &status);
  EXPECT_EQ(status, 0) << tree;
  EXPECT_NE(tree.find("SAMP 600 2008"), std::string::npos) << tree;
  qx_test_fuzzseed("soun", "level0", f);
  // An empty chunk for a null sound.
  ASSERT_EQ(qx_sound_save(nullptr, "null.snd"), 0);
  EXPECT_EQ(qx_test_readfile("null.snd"), qx_test_chunk("SOUN", {}));
  qx_tsound* e = qx_sound_load("null.snd");
  ASSERT_NE(e, nullptr) << "an empty chunk reads as an empty sound";
  EXPECT_EQ(e->size, 0);
  qx_sound_free(e);
  qx_sound_free(s);
}

TEST(qx_sound_file, soun_round_trips_every_level_and_child_order) {
  qx_test_folder dir;
  std::vector<int16_t> samples = wave(1001, 7);
  for (int32_t stereo : {0, 1})
    for (int level = 0; level <= 5; ++level) {
      // An odd total of 1001 values makes 1001 mono frames but only 500 stereo ones, so the copy
      // below takes 2002 bytes or 2000, as the sound's own size says.
      qx_tsound* s = qx_sound_create("x", 11025, stereo, 1001 >> stereo);
      std::memcpy(s->buffer, samples.data(), static_cast<size_t>(s->size));
      qx_sound_crunch(s, level);
      ASSERT_EQ(qx_sound_save(s, "x.snd"), 0);
      bytes f = qx_test_readfile("x.snd");
      EXPECT_EQ(f.size(), 608u + static_cast<size_t>(s->crunchsize));
      // PACK starts at 20, so its value sits at 28, behind the eight-byte chunk header.
      EXPECT_EQ(qx_rd32(&f[28]), static_cast<uint32_t>(level));
      qx_test_fuzzseed("soun", "l" + std::to_string(level) + "s" + std::to_string(stereo), f);
      qx_tsound* t = qx_sound_load("x.snd");
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->crunch, level) << "read as stored, still packed";
      EXPECT_EQ(t->crunchsize, s->crunchsize);
      EXPECT_EQ(t->size, s->size);
      // The buffer holds packed bytes at levels above 0, so the comparison runs over crunchsize.
      // Size would be the unpacked length and reach past a packed buffer.
      EXPECT_EQ(std::memcmp(t->buffer, s->buffer, static_cast<size_t>(s->crunchsize)), 0);
      EXPECT_STREQ(t->name, "x");
      qx_sound_free(t);
      qx_sound_free(s);
    }
  // Children in another order read the same; without CSZE the packed size
  // is SIZE; without VERS the current rules apply (a level 2 stream stays
  // packed with method 5).
  bytes data = tobytes(samples);
  soun a;
  a.size = 2002;
  a.csze = 2002;
  a.samp = data;
  bytes shuffled = qx_test_chunk("SOUN", qx_test_chunk("SAMP", data) + qx_test_chunk("SIZE", le32(2002)) + qx_test_chunk("FREQ", le32(22050)) +
                                     qx_test_chunk("PACK", le32(0)) + qx_test_chunk("VERS", le32(5977)));
  // The folder and the extension in the path show what is stripped when the name comes from the
  // file: sounds/door.snd gives door. That happens for the shuffled chunk, which has no NAME; the
  // other keeps its stored snd.
  std::filesystem::create_directory("sounds");
  const std::pair<bytes, const char*> files[] = {{a.build(), "snd"}, {shuffled, "door"}};
  for (const auto& [f, name] : files) {
    qx_tsound* t = loadbytes(f, "sounds/door.snd");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->crunchsize, 2002);
    EXPECT_EQ(samplesof(t), samples);
    EXPECT_STREQ(t->name, name) << "an empty name is taken from the file";
    qx_sound_free(t);
  }
  qx_tsound* t = loadbytes(packedsoun(2, samples, 5, kOmit).build());
  ASSERT_NE(t, nullptr);
  // The same level marked as version 5000 would come back unpacked, as the old-version test shows,
  // so a level of 2 here proves that a missing VERS does not select the old conversion.
  EXPECT_EQ(t->crunch, 2);
  qx_sound_free(t);
}

TEST(qx_sound_file, soun_old_versions) {
  qx_test_folder dir;
  std::vector<int16_t> samples = wave(1000, 3);
  // 4435, level 2: 500 raw codes decoded directly, the sound at level 0.
  soun raw;
  // SAMP gets the bare codes with no compressor around them, and CSZE stays omitted. SIZE remains
  // the unpacked 2000 bytes.
  raw.vers = 4435;
  raw.pack = 2;
  raw.size = 2000;
  raw.samp = codesof(2, samples, 0);
  // Four bits a sample: 1000 samples fill 500 bytes. If the encoder gave another count, the load
  // below would test something else.
  ASSERT_EQ(raw.samp.size(), 500u);
  qx_tsound* s = loadbytes(raw.build());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->crunch, 0);
  EXPECT_EQ(qx_sound_getnbsample(s), 1000);
  // Compared with a direct decode of the same codes, not with the original wave, because the
  // levels lose precision.
  EXPECT_EQ(samplesof(s), decodeof(2, raw.samp, 0, 1000));
  qx_test_fuzzseed("soun", "v4435", raw.build());
  qx_sound_free(s);
  // 4435, level 1 in stereo: left codes, then right codes.
  raw.pack = 1;
  // The same 1000 values now stand for 500 stereo frames, so SIZE stays at 2000 while the encoder
  // and decoder are told to treat the channels apart.
  raw.ster = 1;
  raw.samp = codesof(1, samples, 1);
  s = loadbytes(raw.build());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(samplesof(s), decodeof(1, raw.samp, 1, 1000));
  qx_sound_free(s);

  // 5000: levels 1 to 3 stored as method 2 streams of their codes; levels 1
  // and 3 come back packed again at level 3, level 2 unpacked.
  for (int level = 1; level <= 3; ++level) {
    soun old = packedsoun(level, samples, 2, 5000);
    qx_test_fuzzseed("soun", "v5000l" + std::to_string(level), old.build());
    qx_tsound* t = loadbytes(old.build());
    ASSERT_NE(t, nullptr) << "level " << level;
    // The reference: the level's decode of the codes, packed again at 3.
    qx_tsound* want = qx_sound_create("w", 22050, 0, 1000);
    std::vector<int16_t> decoded = decodeof(level, codesof(level, samples, 0), 0, 1000);
    std::memcpy(want->buffer, decoded.data(), 2000);
    // Repacking loses precision again, so the reference must go through the same two steps as the
    // loader: decode at the old level, then pack at 3. For level 2 it stops after the decode.
    if (level != 2) qx_sound_crunch(want, 3);
    EXPECT_EQ(t->crunch, level == 2 ? 0 : 3) << "level " << level;
    // Has to stop the test on a mismatch, since the byte comparison after it reads want's length
    // from both buffers.
    ASSERT_EQ(t->crunchsize, want->crunchsize) << "level " << level;
    EXPECT_EQ(std::memcmp(t->buffer, want->buffer, static_cast<size_t>(want->crunchsize)), 0) << "level " << level;
    qx_sound_free(want);
    qx_sound_free(t);
  }
  // 5000 at level 4 stays as it is (the conversion leaves it).
  s = loadbytes(packedsoun(4, samples, 5, 5000).build());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->crunch, 4);
  qx_sound_free(s);
}

TEST(qx_sound_file, malformed_soun_refused) {
  qx_test_folder dir;
  std::vector<int16_t> samples = wave(100, 5);
  soun good;
  good.size = 200;
  good.samp = tobytes(samples);
  soun packed = packedsoun(3, samples, 5);
  // Shows that the unpacked chunk loads before anything is changed, so the refusals built from it
  // below come from the changed field.
  qx_tsound* g = loadbytes(good.build());
  ASSERT_NE(g, nullptr);
  qx_sound_free(g);
  struct row {
    const char* what;
    bytes file;
  };
  std::vector<row> rows;
  // The soun is taken by value: each change works on its own copy and does not carry over into the
  // next row. Only the finished bytes are kept.
  auto with = [&](const char* what, soun s, auto change) {
    change(s);
    rows.push_back({what, s.build()});
  };
  with("pack level 6", good, [](soun& s) { s.pack = 6; });
  with("pack level -1", good, [](soun& s) { s.pack = -1; });
  with("stereo 2", good, [](soun& s) { s.ster = 2; });
  with("stereo -1", good, [](soun& s) { s.ster = -1; });
  with("odd size", good, [](soun& s) { s.size = 199; });
  with("negative size", good, [](soun& s) { s.size = -200; });
  // At level 0 SIZE and the SAMP payload must agree exactly. The payload is 200 bytes, so 400 asks
  // for too much and 100 in the next row leaves some over.
  with("size beyond the samples", good, [](soun& s) { s.size = 400; });
  with("samples beyond the size", good, [](soun& s) { s.size = 100; });
  with("no samples", good, [](soun& s) { s.hassamp = false; });
  with("negative packed size", packed, [](soun& s) { s.csze = -4; });
  with("packed size beyond the payload", packed, [](soun& s) { s.csze += 1; });
  with("packed size short of the payload", packed, [](soun& s) { s.csze -= 1; });
  // At two bits a sample this size needs 268,435,454 bytes of codes, far more than a stream made
  // from 100 samples can expand to. The claim is turned down at load time, before the codes are
  // unpacked.
  with("more codes than the stream can hold", packed, [](soun& s) { s.size = 0x7FFFFFF0; });
  // Versions that store bare codes are read at levels 1 and 2, as the old-version test does, but
  // not at level 3, even with the right number of codes.
  with("old raw codes at level 3", good, [&](soun& s) { s.vers = 4000, s.pack = 3, s.samp = codesof(3, samples, 0); });
  with("old raw codes too few", good, [&](soun& s) {
    // 100 samples at level 2 need 50 code bytes; taking one away leaves 49 for a SIZE that still
    // says 200.
    s.vers = 4000, s.pack = 2, s.samp = codesof(2, samples, 0);
    s.samp.pop_back();
  });
  with("old method 2 stream damaged", packedsoun(1, samples, 2, 5000), [](soun& s) {
    s.samp.resize(s.samp.size() / 2);
    // CSZE follows the shortened stream, so the size check passes and the damage can only be
    // noticed while the stream is being unpacked.
    s.csze = static_cast<int64_t>(s.samp.size());
  });
  bytes b = good.build();
  // SIZE has no payload where four bytes are expected; the reader must refuse it instead of taking
  // the value from the chunk behind.
  rows.push_back({"a child too short for its value", qx_test_chunk("SOUN", qx_test_chunk("SIZE", {}) + qx_test_chunk("SAMP", {}))});
  rows.push_back({"chunk runs past the file", bytes(b.begin(), b.end() - 1)});
  // Skips the eight header bytes and wraps the same intact children in another tag, so the tag
  // alone is the reason for the refusal.
  rows.push_back({"not a SOUN", qx_test_chunk("SNUO", bytes(b.begin() + 8, b.end()))});
  rows.push_back({"empty file", {}});
  for (size_t i = 0; i < rows.size(); ++i) {
    qx_test_fuzzseed("soun", "bad" + std::to_string(i), rows[i].file);
    qx_tsound* s = loadbytes(rows[i].file);
    EXPECT_EQ(s, nullptr) << rows[i].what;
    // On the expected path this frees a null pointer, which the call takes; a sound that loaded by
    // mistake is released as well.
    qx_sound_free(s);
  }
  // A frequency below 1 is read as 1, not refused.
  soun slow = good;
  slow.freq = -3;
  qx_tsound* s = loadbytes(slow.build());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->freq, 1);
  qx_sound_free(s);
}

// 263 KB claiming 2 GiB of samples: the packed stream could stand for that
// many codes, so the sound loads packed; unpacking it asks the heap for more
// than it has, which leaves the sound packed with the heap's console line
// instead of ending the program.
TEST(qx_sound_file, soun_claiming_more_than_the_heap_unpacks_softly) {
  qx_test_folder dir;
  qx_winbox_consolinstall();
  // Fetches the newest console line: lines count from 0, so the last one is the count less 1.
  auto lastline = [] {
    char text[128] = {};
    int32_t colour = 0;
    qx_winbox_getconsolline(qx_winbox_getconsolnbline() - 1, text, &colour);
    return std::string(text);
  };
  for (int64_t level : {3, 5}) {  // the levels of two bits a sample
    soun big;
    big.pack = level;
    big.size = 0x7FFFFFF0;
    // 269,312 bytes for 268,435,454 bytes of codes is a ratio just under 1000 to one, which the
    // reader still accepts as possible, unlike the short stream in the malformed rows.
    big.samp = qx_test_noise(263 * 1024, 3);
    big.csze = static_cast<int64_t>(big.samp.size());
    qx_tsound* s = loadbytes(big.build());
    ASSERT_NE(s, nullptr) << level;
    EXPECT_EQ(qx_sound_getcrunch(s), level);
    // A marker line. Without it the message left by level 3 would still be the newest one and
    // could satisfy the check for level 5.
    qx_winbox_printconsol("-");
    qx_sound_crunch(s, 0);
    EXPECT_EQ(qx_sound_getcrunch(s), level) << "still packed";
    // Searching backwards from position 0 can only match at the start, so this tests how the line
    // begins and leaves the rest of the heap's message open.
    EXPECT_EQ(lastline().rfind("Not enough memory", 0), 0u) << level << ": " << lastline();
    qx_sound_free(s);
  }
  qx_winbox_consoluninstall();
}

TEST(qx_sound_file, soun_inside_another_chunk) {
  qx_test_folder dir;
  qx_tsound* s = qx_sound_create("inner", 8000, 1, 10);
  qx_sound_setsample(s, 9, 5, -5);
  int32_t h = -1;
  qx_file_openreplace("outer.bin", &h);
  ASSERT_GE(h, 0);
  qx_filechunck_openwrite(h, "OUTR");
  qx_filechunck_writeint(h, 77);
  // Writes into the file already open, inside OUTR, and returns the size of the SOUN chunk with
  // its header: 608 plus ten stereo frames of 4 bytes.
  int32_t size = qx_sound_savechunck(s, h);
  EXPECT_EQ(size, 608 + 40);
  qx_filechunck_close(h);
  ASSERT_EQ(qx_file_closereplace(h, 1), 0);
  qx_file_open("outer.bin", &h, QX_FILE_READ);
  // OUTR has to be opened first, because the search for SOUN then starts at an offset within its
  // payload: 4, just behind the integer.
  ASSERT_GE(qx_filechunck_openread(h, qx_file_getsize("outer.bin"), "OUTR", 0), 0);
  qx_tsound* t = qx_sound_loadchunck(h, qx_file_getsize("outer.bin"), 4);  // after the int
  qx_filechunck_close(h);
  qx_file_close(h);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "inner");
  EXPECT_EQ(samplesof(t), samplesof(s));
  qx_sound_free(t);
  qx_sound_free(s);
}

namespace {
// Bodies of the failing-save runs: each writes a big sound over the small
// file of the same kind and answers 1 when the save reported failure.
int failingsoun() {
  // 40000 mono samples are 80000 bytes, four times the file size limit the test sets, so the write
  // has to fail part of the way through.
  qx_tsound* s = qx_sound_create("big", 8000, 0, 40000);
  int r = qx_sound_save(s, "keep.snd") == -1;
  qx_sound_free(s);
  return r;
}
// Same scheme for the WAV writer. These are plain functions with no arguments, so the file names
// are fixed and must match those the test saves first.
int failingwav() {
  qx_tsound* s = qx_sound_create("big", 8000, 0, 40000);
  int r = qx_sound_savewav(s, "keep.wav") == -1;
  qx_sound_free(s);
  return r;
}
}  // namespace

TEST(qx_sound_file, failed_saves_keep_the_old_file) {
  qx_test_folder dir;
  qx_tsound* small = qx_sound_create("small", 8000, 0, 10);
  qx_sound_setsample(small, 3, 1234, 1234);
  ASSERT_EQ(qx_sound_save(small, "keep.snd"), 0);
  ASSERT_EQ(qx_sound_savewav(small, "keep.wav"), 0);
  bytes snd = qx_test_readfile("keep.snd"), wav = qx_test_readfile("keep.wav");
  // The small files were saved outside the limit. Only the big save runs under it, and its failure
  // must be reported as well as leave the old file in place.
  EXPECT_EQ(qx_test_withfilelimit(20000, failingsoun), 1);
  EXPECT_EQ(qx_test_withfilelimit(20000, failingwav), 1);
  EXPECT_EQ(qx_test_readfile("keep.snd"), snd);
  EXPECT_EQ(qx_test_readfile("keep.wav"), wav);
  EXPECT_EQ(qx_test_listfolder(dir.folder), (std::vector<std::string>{"keep.snd", "keep.wav"})) << "no temporary left";
  qx_sound_free(small);
}

TEST(qx_sound_file, wav_written_and_read_back_by_others) {
  qx_test_folder dir;
  // Stereo, 3 samples at 22,050 Hz: the 44-byte header, then 12 bytes.
  qx_tsound* s = qx_sound_create("w", 22050, 1, 3);
  for (int i = 0; i < 3; ++i) qx_sound_setsample(s, i, 1000 * i - 1, -7 * i);
  ASSERT_EQ(qx_sound_savewav(s, "s.wav"), 0);
  bytes f = qx_test_readfile("s.wav");
  ASSERT_EQ(f.size(), 56u);
  // The two sizes differ by the rest of the header: RIFF counts 56 - 8 = 48 bytes, data only 3
  // frames of 4 bytes = 12. The byte rate is 22050 * 4 = 88200.
  const bytes header = bytes{'R', 'I', 'F', 'F'} + le32(48) + bytes{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '} +
                       le32(16) + le16of(1) + le16of(2) + le32(22050) + le32(88200) + le16of(4) + le16of(16) +
                       bytes{'d', 'a', 't', 'a'} + le32(12);
  EXPECT_EQ(bytes(f.begin(), f.begin() + 44), header);
  qx_sound_free(s);
  // Our files pass soxi and read back identically in Python, packed sounds
  // included (which the writer leaves unpacked).
  struct row {
    int32_t freq, stereo, samples, level;
  };
  // The third row is packed when it is saved, and the last has no samples, so a header with an
  // empty data chunk must be readable too.
  for (const row& r : {row{8000, 0, 1001, 0}, row{44100, 1, 777, 0}, row{22050, 1, 500, 4}, row{11025, 0, 0, 0}}) {
    qx_tsound* t = qx_sound_create("t", r.freq, r.stereo, r.samples);
    // The wave is made in values, not frames: 777 stereo frames need 1554.
    std::vector<int16_t> v = wave(static_cast<size_t>(r.samples << r.stereo), 9);
    if (r.samples) std::memcpy(t->buffer, v.data(), v.size() * 2);
    qx_sound_crunch(t, r.level);
    std::vector<int16_t> want = r.level ? std::vector<int16_t>() : v;
    ASSERT_EQ(qx_sound_savewav(t, "t.wav"), 0);
    EXPECT_EQ(t->crunch, 0) << "written from the unpacked samples";
    // Packing has changed the samples, so for a packed sound the expectation can only be taken
    // after the save, which has unpacked it in place.
    if (r.level) want = samplesof(t);
    EXPECT_EQ(sox("-V1 t.wav", "soxi"), 0) << "soxi refuses our file";
    pywav p = pythonread("t.wav");
    EXPECT_EQ(p.channels, 1 + r.stereo);
    EXPECT_EQ(p.rate, r.freq);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.frames, r.samples);
    EXPECT_EQ(p.samples, want);
    qx_test_fuzzseed("wav", "ours" + std::to_string(r.freq), qx_test_readfile("t.wav"));
    qx_sound_free(t);
  }
  // Unlike the SOUN writer, which stores an empty chunk for a null sound, this one reports success
  // and leaves no bytes to read under the name.
  EXPECT_EQ(qx_sound_savewav(nullptr, "none.wav"), 0);
  EXPECT_TRUE(qx_test_readfile("none.wav").empty());
}

TEST(qx_sound_file, wav_from_python_and_sox) {
  qx_test_folder dir;
  // Python's wave module writes each layout from samples we give it.
  const char kWriter[] = R"(
import sys, wave
name, channels, width, rate, values = sys.stdin.read().split(' ', 4)
channels, width, rate = int(channels), int(width), int(rate)
v = [int(x) for x in values.split()]
w = wave.open(name, 'wb')
w.setnchannels(channels); w.setsampwidth(width); w.setframerate(rate)
w.writeframes(bytes(v) if width == 1 else b''.join(x.to_bytes(2, 'little', signed=True) for x in v))
w.close()
)";
  struct row {
    int channels, width;
    std::vector<int> in;
    std::vector<int16_t> want;
  };
  // Eight-bit samples are unsigned around 128 and are scaled by 256: 0 becomes -32768, 255 becomes
  // 127 * 256 = 32512, and 1 becomes -32512. Sixteen-bit ones pass unchanged.
  const row rows[] = {
      {1, 1, {0, 128, 255}, {-32768, 0, 32512}},
      {2, 1, {0, 255, 128, 1}, {-32768, 32512, 0, -32512}},
      {1, 2, {-32768, 32767, 5}, {-32768, 32767, 5}},
      {2, 2, {1, -1, 300, -300, 7, 8}, {1, -1, 300, -300, 7, 8}},
  };
  for (const row& r : rows) {
    // The script splits off four fields at spaces and takes the rest as the sample list, so the
    // order here must match its first line.
    std::string input = "py.wav " + std::to_string(r.channels) + " " + std::to_string(r.width) + " 16000";
    for (int v : r.in) input += " " + std::to_string(v);
    bool ok = false;
    std::string out = qx_test_python(kWriter, input, &ok);
    ASSERT_TRUE(ok) << out;
    qx_test_fuzzseed("wav", "py" + std::to_string(r.channels) + std::to_string(r.width), qx_test_readfile("py.wav"));
    qx_tsound* s = qx_sound_loadwav("py.wav");
    ASSERT_NE(s, nullptr) << r.channels << " channels, " << r.width * 8 << " bits";
    EXPECT_EQ(s->freq, 16000);
    EXPECT_EQ(s->stereo, r.channels - 1);
    EXPECT_EQ(samplesof(s), r.want);
    EXPECT_STREQ(s->name, "py");
    qx_sound_free(s);
  }

  // sox: 8-bit unsigned and 16-bit, mono and stereo, against Python's read
  // of the same files.
  const char* made[] = {"-r 11025 -c 1 -b 8 -e unsigned-integer a.wav synth 0.2 sine 300",
                        "-r 22050 -c 2 -b 8 -e unsigned-integer b.wav synth 0.2 sine 300 sine 500",
                        "-r 22050 -c 1 -b 16 c.wav synth 0.2 square 440",
                        "-r 44100 -c 2 -b 16 d.wav synth 0.2 sine 440 sawtooth 220"};
  for (const char* args : made) {
    // The -R makes sox use its repeatable random numbers, so the files are the same from run to
    // run, and -n replaces the input file with the synthesised signal.
    ASSERT_EQ(sox(std::string("-R -n ") + args), 0) << "sox is needed (scripts/setup.sh installs it): " << args;
    // Cuts five characters starting one before .wav, which works because the files have one-letter
    // names.
    std::string name = std::string(args).substr(std::string(args).find(".wav") - 1, 5);
    qx_test_fuzzseed("wav", "sox" + name, qx_test_readfile(name));
    pywav p = pythonread(name);
    qx_tsound* s = qx_sound_loadwav(name.c_str());
    ASSERT_NE(s, nullptr) << args;
    EXPECT_EQ(s->freq, p.rate);
    EXPECT_EQ(s->stereo + 1, p.channels);
    EXPECT_EQ(qx_sound_getnbsample(s), p.frames);
    EXPECT_EQ(samplesof(s), p.samples) << args;
    qx_sound_free(s);
  }

  // sox to a pipe cannot patch the sizes: they run past the file, and the
  // samples present are read. The 0 and 0xFFFFFFFF forms of the same file too.
  ASSERT_EQ(std::system("/usr/bin/sox -R -n -r 8000 -c 1 -b 16 -t wav - synth 0.1 sine 440 2>/dev/null | cat > pipe.wav"), 0);
  bytes pipe = qx_test_readfile("pipe.wav");
  // Makes sure the header is the plain 44 bytes. The offsets used from here on, 4 for the RIFF
  // size, 40 for the data size and 44 for the samples, depend on it.
  ASSERT_EQ(std::string(pipe.begin() + 36, pipe.begin() + 40), "data");
  ASSERT_GT(qx_rd32(&pipe[40]), pipe.size()) << "sox left its placeholder size";
  std::vector<int16_t> present = values(bytes(pipe.begin() + 44, pipe.end()));
  // A tenth of a second at 8000 Hz is 800 samples, or 1600 bytes, the datasize expected from the
  // header reader below.
  ASSERT_EQ(present.size(), 800u);
  for (uint32_t placeholder : {0u, 0xFFFFFFFFu, 0x7FFFF000u}) {
    // Each round patches a fresh copy, as pipe.wav itself is overwritten with the patched bytes.
    bytes f = pipe;
    qx_wr32(&f[4], placeholder);
    qx_wr32(&f[40], placeholder);
    qx_test_writefile("pipe.wav", f);
    qx_test_fuzzseed("wav", "streamed" + std::to_string(placeholder), f);
    qx_tsound* s = qx_sound_loadwav("pipe.wav");
    ASSERT_NE(s, nullptr) << std::hex << placeholder;
    EXPECT_EQ(samplesof(s), present);
    qx_sound_free(s);
    qx_twavheader* h = qx_sound_readwavheader("pipe.wav");
    ASSERT_NE(h, nullptr);
    // The header gives the bytes really present, not the number stored in the data chunk, so a
    // placeholder does not reach code that uses it as a length.
    EXPECT_EQ(h->datasize, 1600);
    EXPECT_EQ(h->dataoffset, 44);
    // The header is a heap block that belongs to the caller and goes back through the engine's
    // allocator, not through qx_sound_free.
    qx_mem_dealloc(h, "test", __LINE__);
  }
}

TEST(qx_sound_file, wav_chunks_and_refused_formats) {
  qx_test_folder dir;
  // The two hexadecimal values are negative samples as bit patterns: 0xFFFE is -2 and 0xFE70 is
  // -400.
  bytes data = le16of(1) + le16of(0xFFFE) + le16of(300) + le16of(0xFE70);
  const std::vector<int16_t> want = {1, -2, 300, -400};
  // The 16 common bytes carry the extensible tag, then come the extra length of 22, the valid
  // bits, the channel mask and the 16-byte subformat: 2 + 4 + 16 = 22.
  bytes extensible = fmt(0xFFFE, 1, 8000, 16) + le16of(22) + le16of(16) + le32(4) +
                     bytes{1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  bytes floatsub = extensible;
  // The subformat begins at 16 + 2 + 2 + 4 = 24, and its first byte holds the ordinary format
  // number: 1 for PCM, 3 for float. One changed byte thus turns a file that loads into one that
  // must be refused.
  floatsub[24] = 3;
  struct row {
    const char* what;
    bytes file;
    bool loads;
  };
  // Works on a copy, so plain can be reused. Offset 4 is the RIFF size; 40 is the data size, as
  // the data chunk starts at 12 + 24 = 36.
  auto patched = [](bytes f, size_t at, uint32_t v) {
    qx_wr32(&f[at], v);
    return f;
  };
  const bytes fmt16 = fmt(1, 1, 8000, 16);
  bytes plain = riff({{"fmt ", fmt(1, 1, 8000, 16)}, {"data", data}});
  bytes lower = plain;
  std::memcpy(lower.data(), "riff", 4);
  // The rows that load carry the same data, so one expected sample list serves for them. The
  // lower-case rows mark a difference: chunk tags and RIFF match in either case, the form tag WAVE
  // does not.
  const row rows[] = {
      {"a LIST chunk of odd size before the data",
       riff({{"fmt ", fmt(1, 1, 8000, 16)}, {"LIST", {'I', 'N', 'F', 'O', 'x'}}, {"data", data}}), true},
      {"tags in any case", riff({{"FMT ", fmt(1, 1, 8000, 16)}, {"Data", data}}), true},
      {"extensible PCM", riff({{"fmt ", extensible}, {"data", data}}), true},
      {"a trailing chunk after the data", riff({{"fmt ", fmt(1, 1, 8000, 16)}, {"data", data}, {"junk", {1, 2}}}), true},
      {"RIFF size past the file", patched(plain, 4, 9999), true},
      {"data size past the file", patched(plain, 40, 9999), true},
      {"riff in lower case", lower, true},
      {"form in lower case", riff({{"fmt ", fmt(1, 1, 8000, 16)}, {"data", data}}, "wave"), false},
      {"A-law", riff({{"fmt ", fmt(6, 1, 8000, 8)}, {"data", data}}), false},
      {"extensible float", riff({{"fmt ", floatsub}, {"data", data}}), false},
      {"IEEE float", riff({{"fmt ", fmt(3, 1, 8000, 32)}, {"data", data}}), false},
      {"24 bits", riff({{"fmt ", fmt(1, 1, 8000, 24)}, {"data", data}}), false},
      {"6 channels", riff({{"fmt ", fmt(1, 6, 8000, 16)}, {"data", data}}), false},
      {"no channels", riff({{"fmt ", fmt(1, 0, 8000, 16)}, {"data", data}}), false},
      {"rate 0", riff({{"fmt ", fmt(1, 1, 0, 16)}, {"data", data}}), false},
      {"rate past 31 bits", riff({{"fmt ", fmt(1, 1, -8000, 16)}, {"data", data}}), false},
      {"short fmt", riff({{"fmt ", bytes(fmt16.begin(), fmt16.begin() + 14)}, {"data", data}}), false},
      {"no data", riff({{"fmt ", fmt(1, 1, 8000, 16)}}), false},
      {"no fmt", riff({{"data", data}}), false},
      {"an empty chunk before fmt", riff({{"LIST", {}}, {"fmt ", fmt(1, 1, 8000, 16)}, {"data", data}}), false},
      {"no RIFF", bytes{'R', 'I', 'F', 'X'} + le32(4) + bytes{'W', 'A', 'V', 'E'}, false},
  };
  for (const row& r : rows) {
    qx_test_writefile("r.wav", r.file);
    // The distance from the start of the table is the row number, which gives each seed its own
    // name.
    qx_test_fuzzseed("wav", std::string("row") + std::to_string(&r - rows), r.file);
    qx_tsound* s = qx_sound_loadwav("r.wav");
    EXPECT_EQ(s != nullptr, r.loads) << r.what;
    if (s) {
      EXPECT_EQ(samplesof(s), want) << r.what;
    }
    qx_sound_free(s);
  }
  // Files that sox writes in the refused formats.
  for (const char* args : {"-r 8000 -c 1 -e a-law alaw.wav", "-r 8000 -c 1 -b 24 b24.wav", "-r 8000 -c 6 -b 16 six.wav",
                           "-r 8000 -c 1 -e floating-point -b 32 f32.wav"}) {
    ASSERT_EQ(sox(std::string("-R -n ") + args + " synth 0.05 sine 440"), 0) << args;
    // The output file is the last word of each argument list; the effect is added behind it only
    // when the command is put together.
    std::string name = std::string(args).substr(std::string(args).rfind(' ') + 1);
    EXPECT_EQ(qx_sound_loadwav(name.c_str()), nullptr) << args;
  }
  // The chunk search itself: start and end move to the chunk found.
  qx_test_writefile("r.wav", rows[0].file);
  // The search starts at 12, behind the RIFF tag, its size and the form tag, where the first chunk
  // header lies.
  int32_t start = 12, end = static_cast<int32_t>(rows[0].file.size());
  ASSERT_EQ(qx_sound_findwavchunk("r.wav", "data", &start, &end), 0);
  // From 12 the search steps over fmt with 8 + 16 = 24 bytes and over the odd LIST with 8 + 5 + 1
  // = 14, and reaches the data header at 50.
  EXPECT_EQ(start, 12 + 24 + 14);
  EXPECT_EQ(end, start + 8 + 8);
  start = 12;
  // 30 falls inside the fmt chunk, which runs from 12 to 36, so the search must stop before it
  // gets to the data chunk at 50.
  end = 30;
  EXPECT_EQ(qx_sound_findwavchunk("r.wav", "data", &start, &end), -1) << "not before the end";
  EXPECT_EQ(qx_sound_readwavheader("missing.wav"), nullptr);
}

namespace {
// A plug-in format "raw": 8000 Hz mono samples stored as they are.
void* loadraw() {
  // A load handler is called in two ways. With a null name in parameter 0 it is being asked for
  // its extension, writes it to the buffer in parameter 1 and returns null; otherwise it returns
  // the loaded sound.
  auto* name = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
  if (!name) {
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(1)), "RAW");
    return nullptr;
  }
  int32_t size = qx_file_getsize(name);
  // The file has no header, so its length alone gives the number of samples, two bytes each.
  qx_tsound* s = qx_sound_create("raw", 8000, 0, size / 2);
  int32_t h = -1;
  qx_file_open(name, &h, QX_FILE_READ);
  qx_file_read(h, s->buffer, size);
  qx_file_close(h);
  return s;
}
// Counts real saves, not questions for the extension, so the test can tell whether the handler or
// the built-in writer did the work.
int32_t saved = 0;
// The save handler's parameters are the sound, the file name and the extension buffer. A null
// sound is the question for the extension, so the buffer is parameter 2 here and not 1 as in the
// loader.
int32_t saveraw() {
  auto* s = static_cast<qx_tsound*>(qx_plugin_callbackgetvoidparameter(0));
  if (!s) {
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), "raw");
    return 0;
  }
  ++saved;
  int32_t h = -1;
  qx_file_openreplace(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)), &h);
  qx_file_write(h, s->buffer, s->size);
  return qx_file_closereplace(h, 1);
}
// Leaves the extension buffer untouched and loads nothing. The test needs a handler that is
// distinct from loadraw and whose effect, once registered, is a load that fails.
void* loadnothing() { return nullptr; }
}  // namespace

TEST(qx_sound_file, load_and_save_by_extension) {
  qx_test_folder dir;
  // The counter is a global, so it is set back in case the test runs more than once in the same
  // process.
  saved = 0;
  qx_tsound* s = qx_sound_create("s", 8000, 0, 4);
  qx_sound_setsample(s, 1, 500, 500);
  ASSERT_EQ(qx_sound_saveall(s, "a.SND"), 0);
  ASSERT_EQ(qx_sound_saveall(s, "music.WAV"), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(qx_test_readfile("music.WAV").data()), 4), "RIFF");
  ASSERT_EQ(qx_sound_saveall(s, "x.ogg"), 0);
  EXPECT_EQ(qx_test_readfile("x.ogg"), qx_test_readfile("a.SND")) << "no handler: a SOUN file under that name";
  for (const char* name : {"a.SND", "music.WAV", "x.ogg"}) {
    qx_tsound* t = qx_sound_loadall(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(samplesof(t), samplesof(s)) << name;
    qx_sound_free(t);
  }
  // Four bytes are less than a chunk header, so the fallback to the SOUN reader has nothing to
  // accept.
  qx_test_writefile("y.ogg", {1, 2, 3, 4});
  EXPECT_EQ(qx_sound_loadall("y.ogg"), nullptr) << "no handler and no SOUN chunk";

  // Handlers: asked for their extension, then given the file.
  qx_sound_insertloadextension(loadraw);
  qx_sound_insertsaveextension(saveraw);
  ASSERT_EQ(qx_sound_saveall(s, "b.raw"), 0);
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(qx_test_readfile("b.raw").size(), 8u);
  // The handler answered RAW, the file was saved as b.raw and is asked for as b.Raw, so the match
  // must ignore case.
  qx_tsound* t = qx_sound_loadall("b.Raw");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "raw");
  EXPECT_EQ(samplesof(t), samplesof(s));
  qx_sound_free(t);
  // Deleting another handler than the registered one does nothing.
  qx_sound_deleteloadextension(loadnothing);
  t = qx_sound_loadall("b.raw");
  ASSERT_NE(t, nullptr);
  qx_sound_free(t);
  // One handler per name: a later one replaces the earlier.
  qx_sound_insertloadextension(loadnothing);
  // With loadraw replaced, no handler claims the extension, and the eight sample bytes in the file
  // are not a SOUN chunk, so the fallback fails as well.
  EXPECT_EQ(qx_sound_loadall("b.raw"), nullptr);
  qx_sound_deleteloadextension(loadnothing);
  qx_sound_deletesaveextension(saveraw);
  EXPECT_EQ(qx_plugin_callbackgetnamedfunction("qx_sound_extensionload"), nullptr);
  EXPECT_EQ(qx_plugin_callbackgetnamedfunction("qx_sound_extensionsave"), nullptr);
  qx_plugin_callbackfree();  // the registry's own blocks too: a later test may run on another heap
  ASSERT_EQ(qx_sound_saveall(s, "c.raw"), 0);
  // Still 1, so the deleted handler was not called; the file written instead is the same SOUN
  // chunk as a.SND.
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(qx_test_readfile("c.raw"), qx_test_readfile("a.SND"));
  qx_sound_free(s);
}

TEST(qx_sound_file, pack_levels_signal_to_noise) {
  qx_test_folder dir;
  // Signals made by sox, packed and unpacked at each level, written as WAV
  // and compared with the original by numpy.
  struct signal {
    // The name must match the file that args makes, since the test opens name + .wav.
    const char* name;
    const char* args;
    double minimum[6];  // dB at levels 1 to 5 (index 0 unused)
  };
  // The minimums are the ratios measured, less a margin of about 1.5 dB.
  // The 2-bit levels cannot follow steep signals: white noise and a 660 Hz
  // tone come out of level 5 no better than silence would.
  const signal signals[] = {
      {"sine", "-r 22050 -c 1 -b 16 sine.wav synth 2 sine 440 vol 0.8", {0, 49, 30, 15.5, 44, 40}},
      {"noise", "-r 22050 -c 1 -b 16 noise.wav synth 2 whitenoise vol 0.5", {0, 38.5, 9, 1.5, 4, -4.5}},
      {"speech", "-r 22050 -c 1 -b 16 speech.wav synth 2 sawtooth 100-220 tremolo 5 80 lowpass 3000 vol 0.7",
       {0, 43, 10, 1, 29.5, 2.5}},
      {"stereo", "-r 22050 -c 2 -b 16 stereo.wav synth 2 sine 440 sine 660 vol 0.8", {0, 49, 28.5, 13.5, 41.5, -1.5}},
  };
  // Ten times the logarithm of signal energy over error energy. At 0 dB the error is as strong as
  // the signal, which is what silence would score. Samples become 64-bit floats before squaring,
  // as 16-bit integers would overflow, and the small floor avoids a division by zero when both
  // files are equal.
  const char kSnr[] = R"(
import sys, wave, numpy as np
def read(n):
    w = wave.open(n, 'rb')
    return np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(np.float64)
a, b = sys.stdin.read().split()
x, y = read(a), read(b)
assert x.shape == y.shape, (x.shape, y.shape)
print('%.3f' % (10 * np.log10(np.sum(x * x) / max(np.sum((x - y) ** 2), 1e-9))))
)";
  for (const signal& g : signals) {
    ASSERT_EQ(sox(std::string("-R -n ") + g.args), 0) << g.args;
    std::string file = std::string(g.name) + ".wav";
    for (int level = 1; level <= 5; ++level) {
      // Loaded afresh for each level, because packing loses precision and a reused sound would
      // carry the errors of the levels before it.
      qx_tsound* s = qx_sound_loadwav(file.c_str());
      ASSERT_NE(s, nullptr);
      qx_sound_crunch(s, level);
      // Back to level 0 so that what is saved and measured is the decoded signal.
      qx_sound_crunch(s, 0);
      ASSERT_EQ(qx_sound_savewav(s, "out.wav"), 0);
      qx_sound_free(s);
      bool ok = false;
      std::string out = qx_test_python(kSnr, file + " out.wav", &ok);
      ASSERT_TRUE(ok) << out;
      double snr = std::atof(out.c_str());
      EXPECT_GE(snr, g.minimum[level]) << g.name << " at level " << level;
      // Prints the measured ratio even when the check passes, so a change in a codec shows how
      // much of the margin it used up.
      std::printf("  %-7s level %d: %6.2f dB\n", g.name, level, snr);
    }
  }
}

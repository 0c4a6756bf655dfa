// The video stream record: a new record, the properties and their special
// setters, open failures and close (which clear the properties but keep the
// owner link, so the wrapper still hears of the free), read and write in the
// wrong direction, and putting pictures and sounds into the current frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qx_bitmap.h"
#include "qx_mem.h"
#include "qx_sound.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_video.h"
#include "qx_videostream.h"
#include "qx_winbox.h"

namespace {

// A record as new or closed: all zero but current frame and file mode -1;
// the owner link as given.
qx_tvideostream closedrecord(void* owner = nullptr, qx_tdestroycallback destroy = nullptr) {
  qx_tvideostream r;
  std::memset(&r, 0, sizeof r);
  r.owner = owner;
  r.destroy = destroy;
  r.currentframe = -1;
  r.filemode = -1;
  return r;
}

bool sameas(const qx_tvideostream* s, const qx_tvideostream& r) { return std::memcmp(s, &r, sizeof r) == 0; }

int32_t destroyed = 0;
void ondestroy(void* owner) { destroyed += *static_cast<int32_t*>(owner); }

}  // namespace

TEST(qx_videostream, new_record_is_closed_and_empty) {
  qx_test_heap heap;
  qx_tvideostream* s = qx_videostream_new();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(sameas(s, closedrecord()));
  EXPECT_EQ(qx_videostream_getsizex(s), 0);
  qx_videostream_free(s);
}

TEST(qx_videostream, property_setters) {
  qx_test_heap heap;
  qx_tvideostream* s = qx_videostream_new();
  qx_videostream_setsoundfrequency(s, 11025);
  qx_videostream_setsoundfrequency(s, 0);  // 0 keeps the rate
  EXPECT_EQ(qx_videostream_getsoundfrequency(s), 11025);
  qx_videostream_setsoundstereo(s, 3);  // the lowest bit
  EXPECT_EQ(qx_videostream_getsoundstereo(s), 1);
  qx_videostream_setsoundstereo(s, 2);
  EXPECT_EQ(qx_videostream_getsoundstereo(s), 0);
  std::string longname(700, 'n');
  qx_videostream_setname(s, longname.c_str());
  EXPECT_EQ(std::strlen(qx_videostream_getname(s)), 511u);
  qx_videostream_free(s);
  // A null stream: getters answer 0 or null, setters do nothing.
  EXPECT_EQ(qx_videostream_getname(nullptr), nullptr);
  EXPECT_EQ(qx_videostream_getfilemode(nullptr), 0);
  EXPECT_EQ(qx_videostream_getcurrentframe(nullptr), 0);
  EXPECT_EQ(qx_videostream_open(nullptr, "a.vid", 1), 0);
  EXPECT_EQ(qx_videostream_read(nullptr), 0);
  EXPECT_EQ(qx_videostream_write(nullptr), 0);
  qx_videostream_setsizex(nullptr, 5);
  qx_videostream_close(nullptr);
  qx_videostream_free(nullptr);
}

// Closing and failing to open clear the properties but not the owner link:
// freeing the record afterwards still calls the owner's destroy callback.
TEST(qx_videostream, close_and_failed_open_keep_the_owner_link) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  int32_t owner = 1;
  struct step {
    const char* what;
    void (*run)(qx_tvideostream*);
  };
  const step steps[] = {
      {"missing file", [](qx_tvideostream* s) { EXPECT_EQ(qx_videostream_open(s, "missing.vid", 1), 0); }},
      {"avi", [](qx_tvideostream* s) { EXPECT_EQ(qx_videostream_open(s, "film.avi", 0), 0); }},
      {"close after writing", [](qx_tvideostream* s) {
         qx_videostream_setframepersecond(s, 12);
         ASSERT_EQ(qx_videostream_open(s, "w.vid", 0), 1);
         EXPECT_EQ(qx_videostream_getsizex(s), 320);  // below 1 becomes 320 x 240
         EXPECT_EQ(qx_videostream_getsizey(s), 240);
         qx_videostream_close(s);
         EXPECT_EQ(qx_videostream_getframepersecond(s), 0);
       }},
  };
  for (const step& st : steps) {
    destroyed = 0;
    qx_tvideostream* s = qx_videostream_new();
    qx_videostream_setparentclass(s, &owner, ondestroy);
    qx_videostream_setquantization(s, 7);
    qx_videostream_setsizex(s, -4);
    st.run(s);
    EXPECT_TRUE(sameas(s, closedrecord(&owner, ondestroy))) << st.what;
    EXPECT_EQ(qx_videostream_getparentclass(s), &owner) << st.what;
    qx_videostream_free(s);
    EXPECT_EQ(destroyed, 1) << st.what;
  }
}

TEST(qx_videostream, read_and_write_only_in_their_direction) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  qx_tvideostream* s = qx_videostream_new();
  qx_videostream_setsizex(s, 16);
  qx_videostream_setsizey(s, 8);
  qx_videostream_setframepersecond(s, 10);
  ASSERT_EQ(qx_videostream_open(s, "d.vid", 0), 1);
  EXPECT_EQ(qx_videostream_read(s), 0);
  EXPECT_EQ(qx_videostream_getcurrentframe(s), -1);
  EXPECT_EQ(qx_videostream_write(s), 0);
  EXPECT_EQ(qx_videostream_write(s), 1);
  qx_videostream_close(s);
  ASSERT_EQ(qx_videostream_open(s, "d.vid", 1), 1);
  EXPECT_EQ(qx_videostream_write(s), 0);
  EXPECT_EQ(qx_videostream_getnbframe(s), 2);
  EXPECT_EQ(qx_videostream_read(s), 0);
  qx_videostream_close(s);
  qx_videostream_free(s);
}

TEST(qx_videostream, setbitmap_and_setsound_fill_the_current_frame) {
  qx_test_folder folder;
  qx_test_heap heap;
  qx_test_consolering console;
  qx_tvideostream* s = qx_videostream_new();
  qx_videostream_setsizex(s, 20);
  qx_videostream_setsizey(s, 10);
  qx_videostream_setframepersecond(s, 10);
  qx_videostream_setsoundfrequency(s, 8000);
  ASSERT_EQ(qx_videostream_open(s, "f.vid", 0), 1);
  // A 24-bit picture of another size: the frame stays 16-bit at 20 x 10.
  qx_tbitmap* picture = qx_bitmap_create("p", 5, 5, 24);
  for (int32_t i = 0; i < 25; ++i) {
    picture->picture[i * 3] = 255, picture->picture[i * 3 + 1] = 128, picture->picture[i * 3 + 2] = 8;
  }
  std::vector<uint8_t> before(picture->picture, picture->picture + picture->size);
  qx_videostream_setbitmap(s, picture);
  qx_tbitmap* frame = qx_videostream_getbitmap(s);
  EXPECT_EQ(frame->bitpixel, 16);
  EXPECT_EQ(frame->sizex, 20);
  EXPECT_EQ(frame->sizey, 10);
  for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(qx_rd16(frame->picture + 2 * i), (31u << 11) | (32u << 5) | 1u) << i;
  EXPECT_EQ(std::vector<uint8_t>(picture->picture, picture->picture + picture->size), before);
  EXPECT_EQ(picture->bitpixel, 24);
  qx_bitmap_free(picture);
  // A stereo sound at twice the rate, shorter than the frame: converted,
  // copied from the first sample; the rest of the frame keeps its samples.
  qx_tsound* framesound = qx_videostream_getsound(s);
  ASSERT_EQ(qx_sound_getnbsample(framesound), 800);
  for (int32_t i = 0; i < 800; ++i) qx_sound_setsample(framesound, i, 77, 77);
  qx_tsound* sound = qx_sound_create("s", 16000, 1, 200);
  for (int32_t i = 0; i < 200; ++i) qx_sound_setsample(sound, i, 1000, 3000);
  qx_videostream_setsound(s, sound);
  int32_t l, r;
  qx_sound_getsample(framesound, 50, &l, &r);
  EXPECT_NEAR(l, 2000, 4);  // the mean of both channels, through the rate's smoothing
  qx_sound_getsample(framesound, 100, &l, &r);
  EXPECT_EQ(l, 77);
  EXPECT_EQ(qx_sound_getstereo(sound), 1);
  EXPECT_EQ(qx_sound_getfreq(sound), 16000);
  qx_sound_free(sound);
  qx_videostream_close(s);
  qx_videostream_free(s);
}

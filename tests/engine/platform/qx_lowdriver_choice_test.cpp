// The choice of a back end from what the user set: the one named, a window
// where a display is named, headless where none is, and a refusal (never a
// silent stand-in) for a name no back end has; and SDL's video drivers that
// show a person a window against the invisible ones it falls back to.
#include <gtest/gtest.h>

#include <string>

#include "qx_lowdriver.h"

#if QX_HAVE_SDL
constexpr const char* kWindow = "sdl";
constexpr const char* kSdl = "sdl";
#else
constexpr const char* kWindow = "headless";  // built without a window back end
constexpr const char* kSdl = nullptr;        // and without the name
#endif

TEST(qx_lowdriver_choice, environment_to_back_end_or_refusal) {
  struct row {
    const char* driver;  // QX_DRIVER; null: unset
    int32_t display;     // a display named
    const char* chosen;  // null: refused
  } rows[] = {
      {nullptr, 1, kWindow},    {"", 1, kWindow},          {nullptr, 0, "headless"},   {"", 0, "headless"},
      {"headless", 1, "headless"}, {"headless", 0, "headless"}, {"console", 1, "console"}, {"console", 0, "console"},
      {"sdl", 1, kSdl}, {"sdl", 0, kSdl},
      {"SDL", 1, nullptr},      {"headles", 0, nullptr},    {"x11", 1, nullptr},        {" headless", 0, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.driver ? r.driver : "(unset)") + (r.display ? ", display" : ", no display"));
    const qx_tlowdriverwish wish = {r.driver, r.display};
    char why[256] = "stale";
    const qx_tlowdriverentry* e = qx_lowdriver_choose(&wish, why, sizeof why);
    if (!r.chosen) {
      ASSERT_EQ(e, nullptr);
      const std::string reason = why;
      EXPECT_NE(reason.find(std::string("QX_DRIVER=") + r.driver + " names no back end"), std::string::npos) << why;
      EXPECT_NE(reason.find("headless"), std::string::npos) << "the names there are: " << why;
      continue;
    }
    ASSERT_NE(e, nullptr) << why;
    EXPECT_STREQ(e->name, r.chosen);
    EXPECT_STREQ(e->table()->name, r.chosen);
    EXPECT_STREQ(why, "");
  }
  // The reason is cut to the room given.
  const qx_tlowdriverwish wish = {"a-name-long-enough-to-fill-the-room", 0};
  char small[12];
  EXPECT_EQ(qx_lowdriver_choose(&wish, small, sizeof small), nullptr);
  EXPECT_STREQ(small, "QX_DRIVER=a");
}

TEST(qx_lowdriver_choice, only_a_window_someone_sees_counts_unless_asked_for) {
  struct row {
    const char* current;  // SDL's video driver in use
    const char* asked;    // SDL_VIDEODRIVER; null: unset
    int32_t visible;
  } rows[] = {
      {"x11", nullptr, 1},           {"wayland", nullptr, 1},        {"KMSDRM", nullptr, 1},
      {"offscreen", nullptr, 0},     {"dummy", nullptr, 0},          {"evdev", nullptr, 0},
      {"OFFSCREEN", "", 0},          {"offscreen", "offscreen", 1},  {"dummy", "x11,Dummy", 1},
      {"offscreen", "x11", 0},       {"offscreen", "offscreenx", 0}, {"x11", "x11", 1},
      {nullptr, nullptr, 0},         {"", "", 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(qx_lowdriver_isvisiblevideo(r.current, r.asked), r.visible)
        << (r.current ? r.current : "(null)") << " asked " << (r.asked ? r.asked : "(unset)");
}

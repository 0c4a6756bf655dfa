// The image editor's video operations: the viewer (one stream, one player,
// run to the end), the media viewer, the video maker and the video
// information.
#include <cstdio>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_keyboard.h"
#include "qx_limnar.h"
#include "qx_limnarstate.h"
#include "qx_lowmem.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_videostream.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

// Sound and the timer are set up first and undone in reverse order at the end, whether or not the
// video opened. The two unnamed parameters are ignored; flags goes on to the player.
void qx_limnar_viewvideo(const char* file, const char* soundfile, int32_t, int32_t, int32_t flags) {
  qx_sound_init();
  qx_driver_settimer();
  qx_tvideostream* stream = qx_videostream_new();
  // Read before the open, so that the report below receives the shortage count as it stood before
  // this attempt.
  const uint32_t shortages = qx_lowmem_getnbshortage();
  // A null file skips the open and goes straight to the report. The close belongs to the success
  // branch alone; the free further down serves both.
  if (!file || !qx_videostream_open(stream, file, 1)) {
    // Nothing plays: which file, and why.
    qx_file_reportread("qx_limnar_viewvideo", file, 1, 0, "damaged or not a video stream", shortages);
  } else {
    // The stream's name leads the player to its default sound file: the
    // video's own folder and name, whatever name the file stores inside.
    char folder[512], name[512], full[1024];
    qx_str_getfiledirectory(folder, file);
    qx_str_getfilename(name, file);
    // Two strings of 511 characters and the terminator take 1023 bytes, so whatever fits folder
    // and name also fits here uncut.
    std::snprintf(full, sizeof full, "%s%s", folder, name);
    qx_videostream_setname(stream, full);
    // Bit 2 is set whatever the caller asks: the media viewer's 4 becomes 6, its 0 becomes 2.
    qx_tvideoplayer* player = qx_videostream_newplayer(stream, flags | 2);
    if (player) {
      qx_videostream_setplayeraudiostream(player, soundfile ? soundfile : "");
      qx_videostream_runplayer(player);
      // The player was made from the stream, so it goes before the stream is closed and freed.
      qx_videostream_freeplayer(player);
    }
    qx_videostream_close(stream);
  }
  qx_videostream_free(stream);
  qx_driver_resettimer();
  qx_sound_reset();
}

// ---- The media viewer ----

namespace {

// Shows a picture file scaled to the screen until a mouse button; a file
// the own-format loader cannot read shows nothing but why.
void showpicture(const char* file) {
  qx_tbitmap* picture = qx_bitmap_load(file);
  if (!picture) return qx_winbox_pictureerror(file);
  // Width and height are set independently, so proportions are not kept: a 320x200 picture on a
  // 1024x768 screen grows 3.2 times across and 3.84 times down.
  qx_bitmap_changesize(picture, qx_screen_getsizex(), qx_screen_getsizey());
  qx_screen_drawbitmap(0, 0, picture, 0, 255, 255, 255, 255);
  qx_mouse_display();
  qx_bitmap_free(picture);
}

// A window of the toolkit's colours, centred.
qx_twbwindow* dialog(const char* title, int32_t w, int32_t h) {
  qx_tbitmap* content = qx_winbox_windowcreatebitmap(title, w, h, 0, qx_winbox_getcolor1(), qx_winbox_getcolor2(),
                                                     qx_winbox_getcolor3());
  qx_twbwindow* window = qx_winbox_windowcreate(title, content, nullptr, 0, -1, -1);
  // Without a window the bitmap still belongs to this function and is freed here. With one it
  // stays in use by the window, and the caller ends with qx_winbox_windowkill. Callers must test
  // for null.
  if (!window) qx_bitmap_free(content);
  return window;
}

// Waits on the window once per pass and drops the position. Any nonzero result counts as closing;
// that is enough here because dialog() gives its windows no menu whose entries would have to be
// told apart.
bool closed(qx_twbwindow* w) {
  int32_t x = 0, y = 0;
  return qx_winbox_windowtest(w, &x, &y) != 0;
}

}  // namespace

// The gadgets are given the addresses of display, kind and file, so these locals must outlive the
// window; every exit from the loop passes through the kill at the end.
void qx_limnar_viewpict() {
  qx_twbwindow* w = dialog("Media viewer", 204, 71);
  if (!w) return;
  int32_t display = 0, kind = 0;
  char file[512] = {};
  qx_winbox_windowcreatecheckboxressource(w, "Normal", "Normal", 5, 5, 0, 0, &display, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Zoomed", "Zoomed", 5, 15, 4, 4, &display, 0);
  qx_winbox_windowcreatecheckboxressource(w, "View as picture", "View as picture", 125, 5, 0, 0, &kind, 0);
  qx_winbox_windowcreatecheckboxressource(w, "View as video", "View as video", 125, 15, 0, 1, &kind, 0);
  qx_winbox_windowcreategroupboxressource(w, "Groupbox1", "", 2, 2, 197, 21, 0);
  qx_winbox_windowcreatelineressource(w, "Line0", "", 2, 30, 202, 0);
  qx_winbox_windowcreatelineressource(w, "Line1", "", 2, 52, 202, 0);
  qx_winbox_windowcreatebuttonressource(w, "Select", "Select", nullptr, 2, 37, 0, 0, 0);
  qx_winbox_windowcreatecharinputressource(w, "File", "File", 33, 38, 36, file, 0);
  qx_winbox_windowcreatebuttonressource(w, "View", "View", nullptr, 2, 59, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 174, 59, 0, 0, 0);
  for (;;) {
    if (qx_winbox_windowtestressource(w, "Select"))
      qx_winbox_fileselect("Select bitmap file", "vid,lmd,lmr,tga,iff,pcx,bmp,dds,*", file, -1, -1);
    // With no file name, View does nothing and the dialog stays open.
    if (qx_winbox_windowtestressource(w, "View") && file[0]) {
      // Only the video path uses display, as player flags; a picture fills the screen whichever of
      // Normal and Zoomed is checked.
      if (kind == 1) qx_limnar_viewvideo(file, "", 0, 0, display);
      else showpicture(file);
    }
    if (qx_winbox_windowtestressource(w, "Cancel")) break;
    qx_winbox_windowdisplay(w);
    if (closed(w)) break;
  }
  qx_winbox_windowkill(w);
}

// ---- The video maker ----

int32_t qx_limnar_snapfrequency(int32_t frequency) {
  // Rounds down to the nearest listed rate by testing from the highest: 30000 gives 22050, 7999
  // gives 0. In generate() a frequency of 0 means the input's own rate.
  if (frequency >= 44100) return 44100;
  if (frequency >= 22050) return 22050;
  if (frequency >= 16000) return 16000;
  if (frequency >= 11025) return 11025;
  if (frequency >= 8000) return 8000;
  return 0;
}

// Without a frame rate there is no per-frame budget to work out: the
// budget stays.
int32_t qx_limnar_drivebudget(int32_t speed, int32_t framepersecond, int32_t budget) {
  // The result is in units of 1024 bytes per frame, rounded down: speed 4 at 15 frames per second
  // gives 400 / 15 = 26, which is also the default budget in makersettings.
  return framepersecond > 0 ? 100 * speed / framepersecond : budget;
}

// The field just edited is the one that gives way. With end at 20, typing 50 as start brings start
// back to 20; with start at 20, typing 10 as end raises end to 20. Since both begin at 0, end has
// to be raised before start can be.
void qx_limnar_orderframes(int32_t* start, int32_t* end, bool startedited, bool endedited) {
  if (startedited && *start > *end) *start = *end;
  if (endedited && *end < *start) *end = *start;
}

namespace {

// The dialog's fields write straight into this, and generate() reads it. Zero has a meaning of its
// own in some members: either size at 0 keeps the input's dimensions, and frequency at 0 keeps the
// input's rate.
struct makersettings {
  int32_t crunch = 9, lost = 1, fps = 15, budget = 26, sizex = 0, sizey = 0, frequency = 0;
  int32_t start = 0, end = 0;
  char input[512] = {}, output[512] = {};
};

// Converts every frame of the input into the output; false when the output
// cannot be opened (the dialog then ends).
bool generate(const makersettings& m) {
  qx_tvideostream* in = qx_videostream_new();
  qx_videostream_setframepersecond(in, m.fps);
  // An input that does not open returns true, so the dialog stays and another file can be chosen.
  // The output stream does not exist yet, so only the input is freed.
  if (!qx_videostream_open(in, m.input, 1)) {
    qx_videostream_free(in);
    return true;
  }
  qx_tvideostream* out = qx_videostream_new();
  qx_videostream_setvideocrunch(out, m.crunch);
  qx_videostream_setsoundcrunch(out, 4);
  qx_videostream_setquantization(out, m.lost);
  // The budget is typed in units of 1024 bytes: the default 26 becomes 26624. The field's limit of
  // 9999 keeps the product well within 32 bits.
  qx_videostream_setmaxsizeperframe(out, m.budget * 1024);
  if (qx_videostream_getbitmap(in)) {
    qx_videostream_setframepersecond(out, m.fps);
    // Both dimensions are needed: 640 by 0 falls back to the input's full size rather than mixing
    // the two.
    const bool sized = m.sizex != 0 && m.sizey != 0;
    qx_videostream_setsizex(out, sized ? m.sizex : qx_videostream_getsizex(in));
    qx_videostream_setsizey(out, sized ? m.sizey : qx_videostream_getsizey(in));
  }
  if (qx_videostream_getsound(in)) {
    qx_videostream_setsoundfrequency(out, m.frequency ? m.frequency : qx_videostream_getsoundfrequency(in));
    qx_videostream_setsoundstereo(out, qx_videostream_getsoundstereo(in));
  }
  // Size, rates and compression are all set before this open. On failure the input is closed and
  // freed, while the output, which never opened, is only freed.
  if (!qx_videostream_open(out, m.output, 0)) {
    qx_videostream_close(in);
    qx_videostream_free(in);
    qx_videostream_free(out);
    return false;
  }
  qx_twbwindow* progress = qx_winbox_installprogress(-1, -1);
  qx_winbox_progress(progress, "Crunching video...", 0, 0);
  const int32_t count = qx_videostream_getnbframe(in);
  int32_t shown = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Progress runs from 0 to 255 here, and 256 is shown after the loop: frame 500 of 1000 gives
    // 128. The 64-bit product matters from frame 8388608 on, where i * 256 no longer fits 32 bits.
    // A count of 0 never reaches the division.
    const auto value = static_cast<int32_t>(static_cast<int64_t>(i) * 256 / count);
    // The bar is redrawn only when its value changes, not for each frame of a long video.
    if (value != shown) {
      shown = value;
      qx_winbox_progress(progress, "Crunching video...", 0, value);
    }
    const int32_t read = qx_videostream_read(in);
    // A result of 0 ends the copy from the second frame on, but is accepted for the first, so an
    // input whose first read returns 0 still gets that frame written.
    if (i == 0 ? read < 0 : read <= 0) break;
    if (qx_tbitmap* frame = qx_videostream_getbitmap(in)) qx_videostream_setbitmap(out, frame);
    if (qx_tsound* sound = qx_videostream_getsound(in)) qx_videostream_setsound(out, sound);
    qx_videostream_write(out);
    // Draws the output stream's bitmap after the write, not the input's frame.
    qx_screen_drawbitmap(0, 0, qx_videostream_getbitmap(out), 0, 255, 255, 255, 255);
    // Escape (27) stops after the current frame is written; the normal closing below still runs,
    // so the output keeps the frames done so far.
    if (qx_keyboard_inkey() == 27) break;
  }
  qx_winbox_progress(progress, "Crunching video...", 0, 256);
  qx_winbox_uninstallprogress(progress);
  qx_videostream_close(in);
  qx_videostream_free(in);
  qx_videostream_close(out);
  qx_videostream_free(out);
  qx_winbox_printconsol("Press Ok to finish.");
  qx_winbox_consol(-1, -1);
  return true;
}

}  // namespace

void qx_limnar_createvideo() {
  // The file names' labels reach past x 104 units: their buttons stand
  // right of them (40 units further), the column of buttons on the right
  // 20 units further, and the window is 20 units wider.
  constexpr int32_t kwider = 20;
  qx_twbwindow* w = dialog("Create video", 204 + kwider, 137);
  if (!w) return;
  // The gadgets hold pointers into m, so it must live until the window is killed.
  makersettings m;
  qx_winbox_windowcreateintinputressource(w, "Crunch", "Crunch", 1, 2, 4, 0, 9, &m.crunch, 0);
  qx_winbox_windowcreateintinputressource(w, "Lost factor", "Lost factor", 1, 14, 4, 0, 256, &m.lost, 0);
  qx_winbox_windowcreateintinputressource(w, "Frame per second", "Frame per second", 1, 26, 4, 0, 999, &m.fps, 0);
  qx_winbox_windowcreateintinputressource(w, "Ko max per frame", "Ko max per frame", 1, 38, 4, 0, 9999, &m.budget,
                                          0);
  qx_winbox_windowcreateintinputressource(w, "Size x", "Size x", 1, 50, 4, 0, 4096, &m.sizex, 0);
  qx_winbox_windowcreateintinputressource(w, "Size y", "Size y", 1, 62, 4, 0, 4096, &m.sizey, 0);
  qx_winbox_windowcreateintinputressource(w, "Sound frequency", "Sound frequency", 1, 75, 4, 0, 44100, &m.frequency,
                                          0);
  qx_winbox_windowcreateintinputressource(w, "Start frame", "Start frame", 1, 87, 6, 0, 2147483647, &m.start, 0);
  qx_winbox_windowcreateintinputressource(w, "End frame", "End frame", 1, 99, 6, 0, 2147483647, &m.end, 0);
  qx_winbox_windowcreatecharinputressource(w, "Inputentry", "Inputentry", 0, 111, 24, m.input, 0);
  qx_winbox_windowcreatecharinputressource(w, "Outputentry", "Outputentry", 0, 125, 24, m.output, 0);
  qx_winbox_windowcreatebuttonressource(w, "Input", "Input ", nullptr, 104 + 2 * kwider, 111, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Output", "Output", nullptr, 104 + 2 * kwider, 125, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Generate", "Generate", nullptr, 166 + kwider, 2, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Abort", " Abort  ", nullptr, 166 + kwider, 15, 0, 0, 0);
  // The trailing space is part of the resource's name; the test in the loop has to spell it the
  // same way.
  qx_winbox_windowcreatebuttonressource(w, "Unlimited ", "Unlimited ", nullptr, 158 + kwider, 47, 0, 0, 0);
  // Each name is at once the button's label, its resource name and the key tested in the loop.
  static const struct {
    const char* name;
    int32_t speed;
  } kDrives[] = {{"CD-Rom  1x", 1}, {"CD-Rom  2x", 2}, {"CD-Rom  4x", 4},
                 {"CD-Rom  6x", 6}, {"CD-Rom  8x", 8}, {"CD-Rom 12x", 12}};
  // The bound must match the number of rows in kDrives. Buttons stand 13 units apart, from y 60 to
  // y 125.
  for (int32_t k = 0; k < 6; ++k)
    qx_winbox_windowcreatebuttonressource(w, kDrives[k].name, kDrives[k].name, nullptr, 158 + kwider, 60 + 13 * k, 0, 0,
                                          0);
  const char* kTypes = "vid,avi,lmd,lmr,tga,bmp,dds,gif,iff,lbm,pcx,*";
  for (;;) {
    // Stored first to fix the order of the two tests: C++ leaves the order of evaluation of
    // arguments in one call unspecified.
    const bool startedited = qx_winbox_windowtestressource(w, "Start frame");
    qx_limnar_orderframes(&m.start, &m.end, startedited, qx_winbox_windowtestressource(w, "End frame"));
    if (qx_winbox_windowtestressource(w, "Unlimited ")) {
      m.budget = 0;
      qx_winbox_windowdisplay(w);
    }
    for (const auto& drive : kDrives) {
      if (!qx_winbox_windowtestressource(w, drive.name)) continue;
      // Uses the frame rate of the moment: 2x at 25 gives 8. Changing the rate later leaves the
      // budget alone until a drive button is pressed again.
      m.budget = qx_limnar_drivebudget(drive.speed, m.fps, m.budget);
      qx_winbox_windowdisplay(w);
    }
    if (qx_winbox_windowtestressource(w, "Input")) qx_winbox_fileselect("Select input", kTypes, m.input, -1, -1);
    if (qx_winbox_windowtestressource(w, "Output")) qx_winbox_fileselect("Select output", kTypes, m.output, -1, -1);
    if (qx_winbox_windowtestressource(w, "Generate") && !generate(m)) break;
    if (qx_winbox_windowtestressource(w, "Abort")) break;
    // The rounded rate is in place before the redraw below, so the field shows what will be used.
    if (qx_winbox_windowtestressource(w, "Sound frequency")) m.frequency = qx_limnar_snapfrequency(m.frequency);
    qx_winbox_windowdisplay(w);
    if (closed(w)) break;
  }
  qx_winbox_windowkill(w);
}

// ---- Video information ----

void qx_limnar_printvideoinfo() {
  char file[512] = {};
  qx_winbox_fileselect("Select video", "vid,avi,lmd,lmr,tga,bmp,dds,gif,iff,lbm,pcx", file, -1, -1);
  // The buffer starts zeroed, so an empty name here means that no file was chosen.
  if (!file[0]) return;
  qx_tvideostream* stream = qx_videostream_new();
  if (!qx_videostream_open(stream, file, 1)) {
    qx_videostream_free(stream);
    return;
  }
  char line[600];
  qx_winbox_printconsol("");
  qx_winbox_printconsol("Video informations:");
  std::snprintf(line, sizeof line, "Name: %s", qx_videostream_getname(stream));
  qx_winbox_printconsol(line);
  // A stream may lack pictures or sound; the values of the absent part are then printed as 0
  // without asking the stream for them.
  const bool frames = qx_videostream_getbitmap(stream) != nullptr, sound = qx_videostream_getsound(stream) != nullptr;
  // Filled while the stream is still open; the loop then prints one line per row, such as "Sizex:
  // 320".
  const struct {
    const char* label;
    int32_t value;
  } values[] = {{"Nbframe: ", qx_videostream_getnbframe(stream)},
                {"Framepersecond: ", frames ? qx_videostream_getframepersecond(stream) : 0},
                {"Sizex: ", frames ? qx_videostream_getsizex(stream) : 0},
                {"Sizey: ", frames ? qx_videostream_getsizey(stream) : 0},
                {"Frequency: ", sound ? qx_videostream_getsoundfrequency(stream) : 0},
                {"Frequency: ", sound ? qx_videostream_getsoundfrequency(stream) : 0},
                {"Stereo: ", sound ? qx_videostream_getsoundstereo(stream) : 0}};
  for (const auto& v : values) {
    std::snprintf(line, sizeof line, "%s%d", v.label, v.value);
    qx_winbox_printconsol(line);
  }
  qx_videostream_close(stream);
  qx_videostream_free(stream);
  qx_winbox_consol(-1, -1);
}

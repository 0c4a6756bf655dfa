// qx_limnarstate: the image editor's one state record and the steps its
// sources share. Only the module's own sources (and its tests) include it.
#pragma once

#include <cstdint>

struct qx_tbitmap;
struct qx_twbwindow;
struct qx_twinboxmenu;

// Bits of flags, each bound to a check box of the window.
enum : int32_t {
  QX_LIMNAR_DRAWBAR = 1,        // a cross through the mouse
  QX_LIMNAR_COORDINATE = 2,     // the picture coordinates under the mouse
  QX_LIMNAR_CHANGEPALETTE = 4,  // palette writes re-point an 8-bit picture's pixels
  QX_LIMNAR_ALPHA = 8,          // the four channels shown and written
  QX_LIMNAR_RED = 16,
  QX_LIMNAR_GREEN = 32,
  QX_LIMNAR_BLUE = 64,
  QX_LIMNAR_CHANNELS = 120,
};

struct qx_tlimnarstate {
  qx_tbitmap* windowbitmap;  // the window's content (the window owns it once created)
  qx_twbwindow* window;
  qx_twinboxmenu* menu;      // owned by the window
  qx_tbitmap* bitmap;        // the picture; never null while the window is open
  qx_tbitmap* brush;         // null: the tools draw single pixels
  qx_tbitmap* undobitmap;
  char filename[512];        // set by a file chosen in load and save as, used by save
  char undofilename[512];    // the file name that goes with the undo picture
  char namebuffer[512];      // the picture's name, bound to "Name"
  int32_t sizex, sizey;      // shown in "Size x" and "Size y"
  int32_t bitpixel;          // shown in and typed into the depth field
  int32_t zoom;              // 0 to 3: shown 1, 2, 4 or 8 times enlarged
  int32_t flags;             // QX_LIMNAR_...
  int32_t oldpalette, lastpalette, currentpalette;  // the last three colour indices chosen, oldest first
  int32_t brushcolor[4];     // alpha, red, green, blue
  int32_t brushmode;         // the drawing mode of everything the tools write
  char modename[512];        // the name of brushmode, bound to "Render"
  int32_t precision;         // similarity threshold of the fills
  int32_t viewx, viewy;      // scroll, in screen pixels of the enlarged picture
};

extern qx_tlimnarstate qx_limnar_state;

// The channel write mask set from the channel check boxes for as long as a
// tool or filter runs, and the one found put back on every way out.
struct qx_limnarmask {
  int32_t found;
  qx_limnarmask();
  ~qx_limnarmask();
  qx_limnarmask(const qx_limnarmask&) = delete;
  qx_limnarmask& operator=(const qx_limnarmask&) = delete;
};

// The name of a drawing mode ("flat" .. "gouralpha"), null outside 0..9.
const char* qx_limnar_modename(int32_t mode);

// The picture of a file the user chooses in "Load picture"; with setname
// the chosen name becomes the file name (the picture's own load), without
// it the file name stays (brushes and palettes read from other files).
qx_tbitmap* qx_limnar_loadfile(bool setname);

// A new 24-bit picture "Limnar" of the screen's size.
qx_tbitmap* qx_limnar_screenpicture();

// ---- Interaction steps of the modal tools ----

// Waits until the left button is up, showing the cursor.
void qx_limnar_waitup();
// One idle step: the view, the preview (when given), the cursor shown for a
// frame (a present and a poll). True when the right button was pressed at
// this poll: the tool ends.
typedef void (*qx_limnarpreview)(const void* context);
bool qx_limnar_idle(qx_limnarpreview preview, const void* context);

// A pick: the screen position and the picture point under the mouse.
struct qx_limnarpick {
  int32_t sx, sy;  // screen
  int32_t px, py;  // picture
};
// Idle steps with the preview until the left button is down (a pick, then
// the button awaited up: true) or a right click (false).
bool qx_limnar_pick(qx_limnarpreview preview, const void* context, qx_limnarpick* pick);
// Two picks with a rectangle preview: the region's corners sorted, both
// ends included. wholeonepoint: two picks on one point select the whole
// picture (the filters) instead of that pixel. False on a right click.
bool qx_limnar_region(bool wholeonepoint, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
// A preview line in screen coordinates in the brush colour, opaque.
void qx_limnar_previewline(float x1, float y1, float x2, float y2);

// ---- Writing with the brush colour ----

// Palette entry index written as the "Change palette" box says; indices
// outside 0..255 ignored.
void qx_limnar_writeentry(int32_t index, int32_t alpha, int32_t red, int32_t green, int32_t blue);

// ---- The video maker's rules ----

// The supported sample rate at or below the value: 0 under 8000, then 8000,
// 11025, 16000, 22050 and 44100.
int32_t qx_limnar_snapfrequency(int32_t frequency);
// The kilobytes per frame a drive of the speed reads at the frame rate.
int32_t qx_limnar_drivebudget(int32_t speed, int32_t framepersecond, int32_t budget);
// The start frame edited past the end comes back to it, the end edited
// before the start likewise.
void qx_limnar_orderframes(int32_t* start, int32_t* end, bool startedited, bool endedited);

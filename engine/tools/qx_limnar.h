// qx_limnar: the engine's paint program for its own bitmaps.
//
// It edits one picture at a time with one brush, in a centred window drawn
// over a full-screen view of the picture. Its state is one module record
// (qx_limnarstate.h) that qx_limnar_main starts afresh at every run; the
// operations below also work one by one from scripts on the state the last
// run left.
//
// The module is spread over sources that share this header:
//   qx_limnar.cpp         the state, the view, undo, the picture dialogs,
//                         loading and saving, the script bindings
//   qx_limnar_draw.cpp    the drawing tools, the brush operations and the two
//                         scrolling tools
//   qx_limnar_color.cpp   the palette operations and the filters
//   qx_limnar_window.cpp  the editor window and its event loop
//   qx_limnar_video.cpp   the video viewer, the media viewer, the video
//                         maker and the video information
//
// Ownership: the picture belongs to the caller of qx_limnar_main before and
// after the run; while it runs the editor may free it and put another in its
// place (new picture, load, undo), so every caller takes the picture it
// returns. Brush and undo picture belong to the editor.
//
// Calls: qx_bitmap (pictures, drawing, files), qx_screen and qx_mouse (the
// view and the pointer), qx_keyboard, qx_driver (fast square root, frame
// timer), qx_eng3d (sine tables, splines), qx_winbox (window, dialogs,
// console), qx_plugin (file-type callbacks), qx_file (".bak" copies),
// qx_videostream and qx_sound (videos), qx_morvatin (options, plug-ins).
#pragma once

#include <cstdint>

#include "qx_kestraits.h"

struct qx_tbitmap;
struct qx_tkesclass;

// ---- The editor ----

// At install, from the engine's module list: the query that names the
// editor as the holder of its pictures, and the editor as the entry the
// lower floors open (the material dialog, the graph editor).
void qx_limnar_register();

// Opens the editor window on the picture (none: a new screen-sized 24-bit
// picture "Limnar") and returns the picture current when the user quits.
// The state of a run that was going on (a nested run from the options or a
// tool) is put back before it returns.
qx_tbitmap* qx_limnar_main(qx_tbitmap* bitmap);
// Refreshes the window's bound values, draws the view, then the window and
// its previews of the picture, the brush and the palette.
void qx_limnar_displaywindow();
// Draws the picture view into the back buffer (not presented): the picture
// enlarged by the zoom, scrolled, filtered by the channel check boxes, with
// the cross, the brush and the coordinates as the flags ask.
void qx_limnar_display();

// ---- State ----

void qx_limnar_recordundo();
// Swaps picture and file name with the undo ones: a second undo redoes.
void qx_limnar_undo();
// The picture pixel under the mouse: (mouse + scroll) >> zoom, not clamped.
int32_t qx_limnar_getmousex();
int32_t qx_limnar_getmousey();
qx_tbitmap* qx_limnar_getbitmap();
qx_tbitmap* qx_limnar_getbrush();
// Frees the current one and keeps the given one; the current one again
// does nothing.
void qx_limnar_setbitmap(qx_tbitmap* bitmap);
void qx_limnar_setbrush(qx_tbitmap* bitmap);
void qx_limnar_getbrushcolor(int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue);
// Stored as given (not clamped).
void qx_limnar_setbrushcolor(int32_t alpha, int32_t red, int32_t green, int32_t blue);
int32_t qx_limnar_getprecision();
int32_t qx_limnar_getoldpalette();
int32_t qx_limnar_getlastpalette();
int32_t qx_limnar_getcurrentpalette();

// ---- Picture dialogs and files ----

// Records undo and puts a new picture of the size and depth asked for in
// place of the current one; the file name is emptied.
void qx_limnar_newpicture();
// The current picture's canvas cut or extended (setsize) or resampled
// (changesize) to the size asked for, then converted to the depth asked for.
void qx_limnar_setsize();
void qx_limnar_changesize();
// The picture of the file the user chooses ("Load picture"), which becomes
// the file name; null when cancelled or unreadable (said with the name as
// typed and the reason). A typed name keeps its extension; one without
// takes the type the selector shows.
qx_tbitmap* qx_limnar_load();
// Writes the bitmap under the file name, first copying the old file to
// ".bak"; without a file on disk it asks for a name as saveas does. Save as
// writes the format the typed extension names (one no writer takes is
// refused, said), or the type shown for a name without one. An lmd file is
// written packed at the level the user picks. Null does nothing.
void qx_limnar_save(qx_tbitmap* bitmap);
void qx_limnar_saveas(qx_tbitmap* bitmap);

// ---- Tools (modal until a right click) ----

void qx_limnar_shiftview();
void qx_limnar_shiftpicture();
void qx_limnar_drawpoint();
void qx_limnar_drawline();
void qx_limnar_drawsquare();
void qx_limnar_drawbox();
void qx_limnar_drawcurve();
void qx_limnar_drawcircle();
void qx_limnar_drawelipse();
void qx_limnar_drawfill();
void qx_limnar_drawfillh();
void qx_limnar_drawfillv();

// ---- Brushes ----

void qx_limnar_brushsetsmalltext();
void qx_limnar_brushsettext();
void qx_limnar_brushgetpoint();
void qx_limnar_brushgetcolor();
void qx_limnar_brushcreate();
void qx_limnar_brushcreatesmooth();
void qx_limnar_brushmove();
void qx_limnar_brushcopy();
void qx_limnar_brushmirrorh();
void qx_limnar_brushmirrorv();
void qx_limnar_brushrotate();
void qx_limnar_brushsetsize();
void qx_limnar_brushchangesize();

// ---- Palette and filters ----

void qx_limnar_colorsimport();
void qx_limnar_colorsdefault();
void qx_limnar_colorscopy();
void qx_limnar_colorsgradient();
void qx_limnar_colorsscan();
void qx_limnar_colorsmonochrome();
void qx_limnar_colorsadjust();
void qx_limnar_colorscopyblock();
void qx_limnar_colorsreduce();
void qx_limnar_colorsorganize();
void qx_limnar_filtersmooth();
void qx_limnar_filtermonochrome();
void qx_limnar_filteraddcolor();
void qx_limnar_filterreplacecolor();
void qx_limnar_filterrgbtoalpha();
void qx_limnar_filteralphatorgb();

// ---- Videos ----

// Plays a video file with its sound until its last frame or until the
// player skips it (Escape, Space, Enter, joystick button 0 or 1, a mouse
// button), then returns. The two middle integers are not used. flags are
// the player's: 2 (frames drawn) is always added, 4 scales smaller frames
// to the whole screen. An empty sound file name plays, for a stream without
// a track of its own, the file's folder and name without extension followed
// by ".snd" (movies/intro.vid plays movies/intro.snd). Sound and the frame
// timer are started for the video and are both stopped when it returns,
// also when the file cannot be opened (then nothing plays, and the console
// says which file and why).
void qx_limnar_viewvideo(const char* file, const char* soundfile, int32_t x, int32_t y, int32_t flags);
// The "Media viewer" dialog: shows a picture file or plays a video file.
void qx_limnar_viewpict();
// The "Create video" dialog: converts a readable stream into a coded video.
void qx_limnar_createvideo();
// Prints the properties of a stream the user chooses to the console.
void qx_limnar_printvideoinfo();

// ---- Script operations ----

int32_t qx_limnar_ginstall(qx_tkesclass* c);

// The editor takes none and makes a new picture.
template <> inline constexpr bool qx_kes_bindnullok<qx_limnar_main> = true;

// The script operations in their order of registration.
#define QX_LIMNAR_GFUNCS(B)                                                                                           \
  B(qx_limnar_ginstall) B(qx_limnar_main) B(qx_limnar_displaywindow) B(qx_limnar_display) B(qx_limnar_recordundo)   \
  B(qx_limnar_undo) B(qx_limnar_getmousex) B(qx_limnar_getmousey) B(qx_limnar_getbitmap) B(qx_limnar_getbrush)     \
  B(qx_limnar_setbitmap) B(qx_limnar_setbrush) B(qx_limnar_getbrushcolor) B(qx_limnar_setbrushcolor)              \
  B(qx_limnar_getprecision) B(qx_limnar_getoldpalette) B(qx_limnar_getlastpalette) B(qx_limnar_getcurrentpalette)  \
  B(qx_limnar_newpicture) B(qx_limnar_setsize) B(qx_limnar_changesize) B(qx_limnar_load) B(qx_limnar_save)         \
  B(qx_limnar_saveas) B(qx_limnar_shiftview) B(qx_limnar_shiftpicture) B(qx_limnar_viewpict)                       \
  B(qx_limnar_drawpoint) B(qx_limnar_drawline) B(qx_limnar_drawsquare) B(qx_limnar_drawbox)                        \
  B(qx_limnar_drawcurve) B(qx_limnar_drawcircle) B(qx_limnar_drawelipse) B(qx_limnar_drawfill)                     \
  B(qx_limnar_drawfillh) B(qx_limnar_drawfillv) B(qx_limnar_brushsetsmalltext) B(qx_limnar_brushsettext)           \
  B(qx_limnar_brushgetpoint) B(qx_limnar_brushgetcolor) B(qx_limnar_brushcreate) B(qx_limnar_brushcreatesmooth)    \
  B(qx_limnar_brushmove) B(qx_limnar_brushcopy) B(qx_limnar_brushmirrorh) B(qx_limnar_brushmirrorv)                \
  B(qx_limnar_brushrotate) B(qx_limnar_brushsetsize) B(qx_limnar_brushchangesize) B(qx_limnar_colorsimport)        \
  B(qx_limnar_colorsdefault) B(qx_limnar_colorscopy) B(qx_limnar_colorsgradient) B(qx_limnar_colorsscan)           \
  B(qx_limnar_colorsmonochrome) B(qx_limnar_colorsadjust) B(qx_limnar_colorscopyblock) B(qx_limnar_colorsreduce)   \
  B(qx_limnar_colorsorganize) B(qx_limnar_filtersmooth) B(qx_limnar_filtermonochrome)                             \
  B(qx_limnar_filteraddcolor) B(qx_limnar_filterreplacecolor) B(qx_limnar_filterrgbtoalpha)                        \
  B(qx_limnar_filteralphatorgb) B(qx_limnar_createvideo) B(qx_limnar_viewvideo) B(qx_limnar_printvideoinfo)

// The editor takes the picture and the brush it is given, freeing the ones
// before: none another record holds (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_limnar_setbitmap> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_limnar_setbrush> = 0x1;

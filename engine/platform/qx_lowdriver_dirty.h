// qx_lowdriver_dirty: what a window back end needs to show a frame at the
// cost of what changed in it. The picture shown is kept (RGB565, rows of
// its width); a new frame is compared with it, the rows and columns that
// changed are copied in, and their bounding rectangle is answered: an empty
// one means the frame draws what is already shown, and nothing is
// presented. Drawn into a window of another size (the letterbox), the
// rectangle becomes the window pixels it covers, and those pixels alone are
// scaled (nearest pixel, each pixel taken at its centre) and converted to
// the window's pixel format through a table of the 65,536 RGB565 values.
#pragma once

#include <cstdint>

#include "qx_lowdriver_letterbox.h"

// A rectangle of pixels; w or h 0 is none.
struct qx_tdirtyrect {
  int32_t x, y, w, h;
};

// Compares the frame (rows pitch bytes apart, sizex RGB565 pixels each)
// with the picture kept (rows of sizex pixels), copies the changed part into
// it and answers the bounding rectangle of the pixels that differed.
qx_tdirtyrect qx_dirty_take(uint16_t* kept, const void* frame, int32_t pitch, int32_t sizex, int32_t sizey);

// The window pixels whose picture pixel (as qx_dirty_scale takes it) lies in
// rect, for a picture of picturew x pictureh drawn into box: a rectangle
// inside box, none for an empty rect or box.
qx_tdirtyrect qx_dirty_towindow(const qx_tletterbox* box, int32_t picturew, int32_t pictureh, qx_tdirtyrect rect);

// Draws the window pixels of area (clipped to box) from the picture, each
// the value table[RGB565] written in its bytes (2, 3 or 4, the machine's
// order) into the window's pixels, rows pitch bytes apart.
void qx_dirty_scale(const uint16_t* picture, int32_t picturew, int32_t pictureh, const qx_tletterbox* box,
                    qx_tdirtyrect area, const uint32_t* table, int32_t bytes, uint8_t* pixels, int32_t pitch);

// Whether an OpenGL renderer's name (its GL_RENDERER string) is one of a
// rasteriser that runs on the processor.
bool qx_dirty_softwaregl(const char* renderer);

// qx_bitmapdraw: what the drawing sources of the bitmap module share with
// each other and with the screen's drawing (a floor above, which draws into
// its back buffer through a 16-bit bitmap record laid over it): the pixel
// check, the blit and zoom entries under a rule, and the line clip. Nobody
// else uses them.
#pragma once

#include <cstdint>

#include "qx_bitmap.h"

// Unpacks the bitmap; true when it then holds raw pixels of a known depth,
// as many bytes as its size says, so that drawing may address any pixel.
bool qx_bitmap_rawpixels(qx_tbitmap* bitmap);

// qx_bitmap_drawbitmapblock with the memo of an 8-bit source's results
// (qx_bitmapblend.h) kept by the caller over many blits of one source,
// destination, mode and factor set; null for none. The text, the mirrors
// and the shift draw many small rectangles with one.
namespace qx_bitmapblend {
struct memo;
enum rule : int32_t;
}
void qx_bitmap_blit(qx_tbitmap* destination, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                    int32_t height, qx_tbitmap* source, int32_t mode, int32_t factora, int32_t factorr,
                    int32_t factorg, int32_t factorb, qx_bitmapblend::memo* memo);
// The same for the rule given: blit, or screen for the screen's blitters
// (into a 16-bit destination only: a view of the back buffer).
void qx_bitmap_blitrule(qx_tbitmap* destination, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                        int32_t height, qx_tbitmap* source, int32_t mode, int32_t factora, int32_t factorr,
                        int32_t factorg, int32_t factorb, qx_bitmapblend::rule how, qx_bitmapblend::memo* memo);

// Draws a zoom already clipped to the destination: destination pixel
// (x + i, y + j), i < w and j < h, samples source column
// sx + ((i * stepx) >> 12) and row sy + ((j * stepy) >> 12), samples outside
// the source left undrawn; the factors f as the rule takes them (the screen
// does not normalise its zoom's). The bitmap zoom (rule zoom) and the
// screen's (rule screen, a 16-bit view of the back buffer) end here.
void qx_bitmap_zoomclipped(qx_tbitmap* destination, int64_t x, int64_t y, int64_t w, int64_t h, qx_tbitmap* source,
                           int64_t sx, int64_t sy, int64_t stepx, int64_t stepy, int32_t mode, const int32_t* f,
                           qx_bitmapblend::rule how);

// Clips the line to a picture of the size, as the solid line and the brush
// line do: the end with the smaller y becomes the first (the first given on
// equal y), then top, bottom, left and right are cut in that order, each on
// what the cuts before it left, in single precision. False when nothing of
// the line remains.
bool qx_bitmap_clipline(float* x1, float* y1, float* x2, float* y2, int32_t sizex, int32_t sizey);

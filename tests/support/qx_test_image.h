// Picture helpers for the codec suites: photo-like test pictures, TGA files
// written by hand (an uncompressed 24-bit TGA is a few lines), and the
// picture quality measured by ImageMagick's compare on those files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_test_photo.h"


// The picture as an uncompressed 24-bit TGA, top row first (pixels read
// with qx_bitmap_getpixel, so packed bitmaps are unpacked).
std::vector<uint8_t> qx_test_tga(qx_tbitmap* b);

// The peak signal-to-noise ratio of b against a in dB, by ImageMagick's
// compare on the two pictures written as TGA files into the current folder;
// 1000 for identical pictures, -1 when compare could not be run.
double qx_test_psnr(qx_tbitmap* a, qx_tbitmap* b);

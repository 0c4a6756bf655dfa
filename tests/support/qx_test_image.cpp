/*
 * Turns bitmaps into bare TGA bytes and hands two of them to an external compare process, whose
 * printed metric is read back as a number.
 */
#include "qx_test_image.h"

#include <cstdio>
#include <cstdlib>

#include "qx_test_files.h"

std::vector<uint8_t> qx_test_tga(qx_tbitmap* b) {
  std::vector<uint8_t> f(18, 0);
  f[2] = 2;  // uncompressed true colour
  // Sizes are 16 bits, low byte first: a width of 300 is stored as 44, 1.
  f[12] = static_cast<uint8_t>(b->sizex), f[13] = static_cast<uint8_t>(b->sizex >> 8);
  f[14] = static_cast<uint8_t>(b->sizey), f[15] = static_cast<uint8_t>(b->sizey >> 8);
  f[16] = 24;
  f[17] = 0x20;  // top row first
  for (int32_t y = 0; y < b->sizey; ++y)
    for (int32_t x = 0; x < b->sizex; ++x) {
      int32_t a = 0, r = 0, g = 0, bl = 0;
      qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
      f.push_back(static_cast<uint8_t>(bl));
      f.push_back(static_cast<uint8_t>(g));
      f.push_back(static_cast<uint8_t>(r));
    }
  return f;
}

double qx_test_psnr(qx_tbitmap* a, qx_tbitmap* b) {
  qx_test_writefile("psnr_a.tga", qx_test_tga(a));
  qx_test_writefile("psnr_b.tga", qx_test_tga(b));
  // compare prints its metric on standard error, so 2>&1 is needed to bring it into the pipe.
  FILE* p = popen("compare -metric PSNR psnr_a.tga psnr_b.tga null: 2>&1", "r");
  if (!p) return -1;
  char text[256] = {};
  size_t n = fread(text, 1, sizeof text - 1, p);
  pclose(p);
  text[n] = 0;
  std::remove("psnr_a.tga");
  std::remove("psnr_b.tga");
  if (std::string(text).find("inf") == 0) return 1000;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // Text without a leading number, such as a shell's error message, gives -1.
  return end == text ? -1 : v;
}

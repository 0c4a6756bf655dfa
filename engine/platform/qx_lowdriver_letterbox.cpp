#include "qx_lowdriver_letterbox.h"

namespace {

int32_t clampto(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

}  // namespace

qx_tletterbox qx_letterbox_fit(int32_t areaw, int32_t areah, int32_t picturew, int32_t pictureh) {
  if (areaw <= 0 || areah <= 0 || picturew <= 0 || pictureh <= 0) return {0, 0, 0, 0};
  int64_t w = areaw, h = areah;
  // Compared as products: the side that limits the scale keeps the area's size.
  if (static_cast<int64_t>(areaw) * pictureh > static_cast<int64_t>(areah) * picturew) {
    w = static_cast<int64_t>(areah) * picturew / pictureh;
  } else {
    h = static_cast<int64_t>(areaw) * pictureh / picturew;
  }
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  return {static_cast<int32_t>((areaw - w) / 2), static_cast<int32_t>((areah - h) / 2), static_cast<int32_t>(w),
          static_cast<int32_t>(h)};
}

void qx_letterbox_topicture(const qx_tletterbox* box, int32_t picturew, int32_t pictureh, int32_t x, int32_t y,
                            int32_t* px, int32_t* py) {
  int32_t rx = 0, ry = 0;
  if (box && box->w > 0 && box->h > 0 && picturew > 0 && pictureh > 0) {
    // Points left of or above the box come out negative and are clamped.
    rx = clampto((static_cast<int64_t>(x) - box->x) * picturew / box->w, 0, picturew - 1);
    ry = clampto((static_cast<int64_t>(y) - box->y) * pictureh / box->h, 0, pictureh - 1);
  }
  if (px) *px = rx;
  if (py) *py = ry;
}

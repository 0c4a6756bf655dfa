// qx_lowdriver_letterbox: the picture of a mode shown in a window of another
// size, scaled with its shape kept and centred (bars on two sides), and a
// point of the window brought back to the picture's pixel under it. The
// window back end draws with the one and maps the desktop pointer with the
// other, so the game's pointer is where the desktop's is.
#pragma once

#include <cstdint>

// Where the picture lies in the area, in the area's units.
struct qx_tletterbox {
  int32_t x, y, w, h;
};

// The largest rectangle of the picture's shape inside an area of
// areaw x areah, centred; an empty area or picture gives all zeros.
qx_tletterbox qx_letterbox_fit(int32_t areaw, int32_t areah, int32_t picturew, int32_t pictureh);

// The picture's pixel under the area's point (x, y), for a picture of
// picturew x pictureh shown in box: points on the bars and outside the
// area give the nearest edge pixel. An empty box or picture gives 0, 0.
void qx_letterbox_topicture(const qx_tletterbox* box, int32_t picturew, int32_t pictureh, int32_t x, int32_t y,
                            int32_t* px, int32_t* py);

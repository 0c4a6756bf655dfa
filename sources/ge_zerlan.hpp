// ge_zerlan: the main game object's scaling of the 1024 x 768 design screen
// to the screen the game runs on.
#pragma once

#include <cstdint>

// x x screen width / 1024 and y x screen height / 768, in 32-bit signed
// arithmetic truncated toward zero (a negative coordinate rounds toward 0);
// the screen size is read at every call.
int32_t ge_zerlan_scalex(int32_t x);
int32_t ge_zerlan_scaley(int32_t y);

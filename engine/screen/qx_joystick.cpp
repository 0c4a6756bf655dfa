#include "qx_joystick.h"

#include "qx_driver.h"
#include "qx_kesbind.h"
#include "qx_mouse.h"

namespace {

constexpr int32_t kSlots = 4;

struct joystick {
  int16_t axis[QX_JOYSTICK_NBSTICK * 3];     // stick 0 x, y, z, stick 1 x, y, z, ...
  uint8_t button[QX_JOYSTICK_NBBUTTON];      // 0 up, 1 pressed in this poll, 2 held
};

// What the back end reported of a pad slot, from the pad events.
struct pad {
  int32_t connected;
  uint32_t buttons;           // bit n: QX_PAD_* button n down
  int32_t axis[QX_PAD_AXES];  // sticks -32768..32767 (y up), triggers 0..255
};

struct joystickstate {
  joystick sticks[QX_JOYSTICK_NBJOYSTICK];
  pad pads[kSlots];
  int32_t mapped;  // joysticks the connected pads drove in the last poll
};

joystickstate J;

bool valid(int32_t j, int32_t stick) {
  return j >= 0 && j < QX_JOYSTICK_NBJOYSTICK && stick >= 0 && stick < QX_JOYSTICK_NBSTICK;
}

int32_t clamp255(int32_t v) { return v < -255 ? -255 : v > 255 ? 255 : v; }

int32_t getaxis(int32_t j, int32_t stick, int32_t axis) {
  if (!valid(j, stick)) return 0;
  int32_t v = J.sticks[j].axis[stick * 3 + axis];
  if (v) qx_mouse_resetpower();
  return v;
}

void setaxis(int32_t j, int32_t stick, int32_t axis, int32_t value) {
  if (valid(j, stick)) J.sticks[j].axis[stick * 3 + axis] = static_cast<int16_t>(clamp255(value));
}

// Axis channels 64..87: stick (channel - 64) / 6; y-, y+, x-, x+, z-, z+.
struct channelaxis {
  int32_t stick, axis, negative;
};
channelaxis axisof(int32_t channel) {
  int32_t k = channel - QX_JOYSTICK_NBBUTTON;
  static constexpr int32_t kAxis[6] = {1, 1, 0, 0, 2, 2};
  return {k / 6, kAxis[k % 6], (k % 6) % 2 == 0 ? 1 : 0};
}

// A button's state: 1 when pressed and it was 0, 2 when pressed and it was
// not, 0 when up.
void press(uint8_t& state, bool down) { state = down ? (state == 0 ? 1 : 2) : 0; }

// The left stick outside the dead zone, a 16-bit value shifted down by 7.
int32_t stickdelta(int32_t v) { return v > 16383 || v <= -16384 ? v >> 7 : 0; }

void mappad(joystick& s, const pad& p) {
  auto down = [&](int32_t b) { return (p.buttons >> b & 1) != 0; };
  press(s.button[0], down(QX_PAD_Y));
  press(s.button[1], down(QX_PAD_A));
  press(s.button[2], down(QX_PAD_X));
  press(s.button[3], down(QX_PAD_B));
  press(s.button[4], down(QX_PAD_LEFTTHUMB));
  press(s.button[5], down(QX_PAD_RIGHTTHUMB));
  press(s.button[6], p.axis[QX_PAD_LEFTTRIGGER] >= 128);
  press(s.button[7], p.axis[QX_PAD_RIGHTTRIGGER] >= 128);
  press(s.button[8], down(QX_PAD_BACK));
  press(s.button[9], down(QX_PAD_START));
  press(s.button[10], down(QX_PAD_LEFTSHOULDER));
  press(s.button[11], down(QX_PAD_RIGHTSHOULDER));
  press(s.button[12], p.axis[QX_PAD_RIGHTX] <= -16384);
  press(s.button[13], p.axis[QX_PAD_RIGHTX] > 16383);
  press(s.button[14], p.axis[QX_PAD_RIGHTY] <= -16384);
  press(s.button[15], p.axis[QX_PAD_RIGHTY] > 16383);
  press(s.button[16], down(QX_PAD_LEFT));
  press(s.button[17], down(QX_PAD_RIGHT));
  press(s.button[18], down(QX_PAD_UP));
  press(s.button[19], down(QX_PAD_DOWN));
  s.axis[0] = static_cast<int16_t>(stickdelta(p.axis[QX_PAD_LEFTX]));
  s.axis[1] = static_cast<int16_t>(stickdelta(-p.axis[QX_PAD_LEFTY]));
}

}  // namespace

int32_t qx_joystick_getdeltax(int32_t j, int32_t stick) { return getaxis(j, stick, 0); }
int32_t qx_joystick_getdeltay(int32_t j, int32_t stick) { return getaxis(j, stick, 1); }
int32_t qx_joystick_getdeltaz(int32_t j, int32_t stick) { return getaxis(j, stick, 2); }
void qx_joystick_setdeltax(int32_t j, int32_t stick, int32_t value) { setaxis(j, stick, 0, value); }
void qx_joystick_setdeltay(int32_t j, int32_t stick, int32_t value) { setaxis(j, stick, 1, value); }
void qx_joystick_setdeltaz(int32_t j, int32_t stick, int32_t value) { setaxis(j, stick, 2, value); }

int32_t qx_joystick_getbutton(int32_t j, int32_t channel) {
  if (j < 0 || j >= QX_JOYSTICK_NBJOYSTICK || channel < 0 || channel >= QX_JOYSTICK_NBCHANNEL) return 0;
  if (channel < QX_JOYSTICK_NBBUTTON) {
    int32_t v = J.sticks[j].button[channel];
    if (v) qx_mouse_resetpower();
    return v;
  }
  channelaxis c = axisof(channel);
  int32_t v = J.sticks[j].axis[c.stick * 3 + c.axis];
  if (c.negative) return v <= 0 ? -v : 0;
  return v >= 0 ? v : 0;
}

void qx_joystick_setbutton(int32_t j, int32_t channel, int32_t value) {
  if (j < 0 || j >= QX_JOYSTICK_NBJOYSTICK || channel < 0 || channel >= QX_JOYSTICK_NBCHANNEL) return;
  if (channel < QX_JOYSTICK_NBBUTTON) {
    J.sticks[j].button[channel] = static_cast<uint8_t>(value < 0 ? 0 : value > 3 ? 1 : value);
    return;
  }
  channelaxis c = axisof(channel);
  int32_t v = clamp255(value);
  J.sticks[j].axis[c.stick * 3 + c.axis] = static_cast<int16_t>(c.negative ? -v : v);
}

int32_t qx_joystick_readaxis(int32_t j, int32_t stick, int32_t axis) {
  return valid(j, stick) && axis >= 0 && axis < 3 ? J.sticks[j].axis[stick * 3 + axis] : 0;
}

int32_t qx_joystick_readbutton(int32_t j, int32_t button) {
  return j >= 0 && j < QX_JOYSTICK_NBJOYSTICK && button >= 0 && button < QX_JOYSTICK_NBBUTTON
             ? J.sticks[j].button[button]
             : 0;
}

void qx_joystick_poll() {
  for (int32_t i = 0; i < qx_driver_getnbevent(); ++i) {
    const qx_tinputevent* e = qx_driver_getevent(i);
    if (e->kind < QX_INPUT_PADADD || e->kind > QX_INPUT_PADAXIS || e->a < 0 || e->a >= kSlots) continue;
    pad& p = J.pads[e->a];
    switch (e->kind) {
      case QX_INPUT_PADADD:
        p = pad{1, 0, {}};
        break;
      case QX_INPUT_PADREMOVE:
        p = pad{};
        break;
      case QX_INPUT_PADBUTTON:
        if (e->b >= 0 && e->b < 16) p.buttons = e->c ? p.buttons | 1u << e->b : p.buttons & ~(1u << e->b);
        break;
      case QX_INPUT_PADAXIS:
        if (e->b >= 0 && e->b < QX_PAD_AXES) p.axis[e->b] = e->c;
        break;
      default:
        break;
    }
  }
  // Each connected slot in order is the next joystick. A joystick whose pad
  // went away is cleared, channels and buttons, so that nothing stays held
  // or pushed by a pad no longer there (whatever it reported last, a release
  // in the same poll included).
  int32_t next = 0;
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    if (J.pads[slot].connected) mappad(J.sticks[next++], J.pads[slot]);
  }
  for (int32_t j = next; j < J.mapped; ++j) J.sticks[j] = joystick{};
  J.mapped = next;
}

// ---- Script operations ----

int32_t qx_joystick_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_JOYSTICK_GFUNCS);
  return 0;
}

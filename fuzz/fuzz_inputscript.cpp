// Input scripts (recordings and test scripts) on arbitrary bytes: each line
// parsed, formatted back and parsed again to the same event; the events then
// go through the funnel and a few frames of the headless driver with the
// screen floor attached (window procedure, key table, mouse, joystick).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx_driver.h"
#include "qx_fuzz_caps.h"
#include "qx_mouse.h"
#include "qx_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("inputscript")) return 0;
  static bool attached = [] {
    setenv("QX_DRIVER", "headless", 1);
    qx_screen_install();
    qx_mouse_install();
    qx_screen_setmode(640, 480, 16, -1, "");
    return true;
  }();
  (void)attached;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    int32_t frame = 0;
    qx_tinputevent e{};
    if (qx_driver_parseevent(line.c_str(), &frame, &e) != 1) continue;
    char back[64];
    qx_driver_formatevent(frame, &e, back);
    int32_t again = 0;
    qx_tinputevent f{};
    if (qx_driver_parseevent(back, &again, &f) != 1 || again != frame || std::memcmp(&e, &f, sizeof e) != 0) abort();
    if (e.kind != QX_INPUT_CLOSE) qx_driver_postevent(&e);
  }
  for (int i = 0; i < 3; ++i) qx_driver_readinput();
  return 0;
}

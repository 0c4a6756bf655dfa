// A plug-in library with a pool job that does not return in any time a
// program's stop waits for: the stop must say it and end without it.
#include <chrono>
#include <cstdint>
#include <thread>

extern "C" {

// Returns after a minute, far past any stop's wait in the tests.
void qx_testplugin_stuckjob(int32_t) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
}

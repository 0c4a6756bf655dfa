#include "qx_filereplace.h"

namespace {

// "<operation>() error: file not written:", then "<path>: <why>", said as
// every write that fails is (qx_file_saynotwritten).
void say(const char* operation, const char* path, const char* why) { qx_file_saynotwritten(operation, path, why); }

// The writes of a qx_tfilereplacenew: whether one lives, and whether a
// name was found taken.
struct newonly {
  bool on = false;
  bool taken = false;
};
newonly New;

// A failure a new-only write met because its name is taken: kept for its
// owner, not said.
bool takenquietly() {
  if (!New.on || !qx_file_replacetaken()) return false;
  New.taken = true;
  return true;
}

}  // namespace

qx_tfilereplacenew::qx_tfilereplacenew() { New = {true, false}; }
qx_tfilereplacenew::~qx_tfilereplacenew() { New = {}; }
bool qx_tfilereplacenew::taken() const { return New.taken; }
void qx_tfilereplacenew::clear() { New.taken = false; }

int32_t qx_filereplace_begin(const char* operation, const char* path, bool disk) {
  int32_t handle = -1;
  qx_file_openreplace(path, &handle, New.on ? QX_FILE_REPLACENEW : disk ? QX_FILE_REPLACEDISK : QX_FILE_REPLACE);
  if (handle < 0 && !takenquietly()) say(operation, path, qx_file_getreplaceproblem());
  return handle;
}

int32_t qx_filereplace_end(const char* operation, const char* path, int32_t handle, bool ok) {
  if (handle < 0) return -1;
  if (qx_file_closereplace(handle, ok ? 1 : 0) == 0) return 0;
  if (!takenquietly()) say(operation, path, qx_file_getreplaceproblem());
  return -1;
}

int32_t qx_filereplace_refuse(const char* operation, const char* path, const char* why) {
  say(operation, path, why);
  return -1;
}

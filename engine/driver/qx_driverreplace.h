// qx_driverreplace: why the driver's replacement of a file failed, for the
// console lines of the writers that asked (qx_file's replacement, the save
// records).
#pragma once

#include <cerrno>
#include <cstring>

// From the errno that qx_driver_filecreatetemporary or
// qx_driver_filereplace left: "not a regular file" for a target that is
// there and is none (EINVAL), else the system's reason; null for 0.
inline const char* qx_driver_filereplaceproblem(int error) {
  if (error == EINVAL) return "not a regular file";
  return error ? std::strerror(error) : nullptr;
}

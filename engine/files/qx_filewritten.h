// qx_filewritten: whether work is saved. What a save would write now is
// written into a memory file and compared byte for byte with the file it
// would replace: the tools that ask before they drop work ask this way.
//
// Calls: qx_file, qx_filememory.
#pragma once

#include <cstdint>
#include <vector>

// The bytes write(name, user) puts in a file of that name, written into
// memory, not on disk (none when it wrote nothing).
std::vector<uint8_t> qx_filewritten_bytes(void (*write)(const char* name, void* user), void* user);

// The same for any callable taking the name.
template <class W>
std::vector<uint8_t> qx_filewritten_bytes(W write) {
  return qx_filewritten_bytes([](const char* name, void* user) { (*static_cast<W*>(user))(name); }, &write);
}

// Whether the file at path holds exactly these bytes: false for an empty
// path, no bytes, or a file of another size or content.
bool qx_filewritten_holds(const char* path, const std::vector<uint8_t>& bytes);

// qx_kestoolsstate: the script tools' state, shared by the files of the tool
// module (the tool layer and the build commands), private to engine/kes.
//
// Every other module goes through the operations of qx_kestools.h.
#pragma once

#include <cstdint>

struct qx_ttexteditor;

// One per process, cleared by qx_kestools_install.
struct qx_tkestoolsstate {
  int32_t flag;          // bit 0: build without the standard header
  int32_t nberror;       // errors of the last tool run (cleared by setflag)
  int32_t includesize;   // include buffer: the text gathered by qx_kestools_includekes,
  char* include;         // an engine block (null when empty); the builds consume it
  int32_t headersize;    // the packed standard precompiled header
  uint8_t* header;
  int32_t sourcesize;    // the standard header's source lines, packed
  uint8_t* source;
  int32_t printed;       // lines printed since the console window last opened
};

extern qx_tkestoolsstate qx_kestools_state;

// A source file of size bytes as a text document, one document line per
// text line; null when the file does not open. The caller frees it.
qx_ttexteditor* qx_kestools_loaddocument(const char* filename, int32_t size);
// Compiles a source file of size bytes into the class being compiled, as
// qx_kes_precompile compiles the document qx_kestools_loaddocument makes of
// it, but from the file's bytes without that document whenever they can be
// read at once. The compiler's result, or -1 (nothing compiled) when the
// file does not open.
int32_t qx_kestools_precompilefile(const char* filename, int32_t size);

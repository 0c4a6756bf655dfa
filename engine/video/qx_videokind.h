// qx_videokind: the steps of the stream kinds that qx_videostream dispatches
// to (private to the video folder).
//
// Each kind has an open step (record, the file name as the caller gave it,
// the mode) giving 1 or 0, and read, write and close steps on the record.
// An open step that fails releases whatever it made and leaves the record's
// pointers cleared.
#pragma once

#include <cstdint>

struct qx_tvideostream;

// The kind of a file's extension (any case) and its sound track kind; 11
// (plug-in) for an extension the table does not hold.
int32_t qx_videokind_fromextension(const char* extension, int32_t* soundtrack);

// Image sequences, kinds 1 to 8.
int32_t qx_videokind_sequenceopen(qx_tvideostream* s, const char* file, int32_t mode);
int32_t qx_videokind_sequenceread(qx_tvideostream* s);
int32_t qx_videokind_sequencewrite(qx_tvideostream* s);
void qx_videokind_sequenceclose(qx_tvideostream* s);

// The WAV sound track: of an image sequence (alone = 0) or a WAV file alone
// (alone = 1, kind 0).
int32_t qx_videokind_wavopen(qx_tvideostream* s, const char* file, int32_t mode, int32_t alone);
void qx_videokind_wavread(qx_tvideostream* s);
void qx_videokind_wavclose(qx_tvideostream* s);

// Plug-in kind 11: open walks the handlers; the others call the stream's
// handler with their operation code.
int32_t qx_videokind_pluginopen(qx_tvideostream* s, const char* file, int32_t mode);
int32_t qx_videokind_plugincall(qx_tvideostream* s, int32_t code);

// QXVD, kind 10.
int32_t qx_videokind_qxvdopen(qx_tvideostream* s, const char* file, int32_t mode);
int32_t qx_videokind_qxvdread(qx_tvideostream* s);
int32_t qx_videokind_qxvdwrite(qx_tvideostream* s);
void qx_videokind_qxvdclose(qx_tvideostream* s);

// Copies a 16-bit picture of the frame's size into the frame bitmap (what
// drawing it at 0, 0 in drawing mode 0 with full factors gives).
void qx_videokind_putframe(qx_tvideostream* s, struct qx_tbitmap* picture);

// The video stream record: lifecycle, the dispatch of open, read, write and
// close to the kinds, the properties, and the module's script bindings (the
// binding list closes this file).
#include "qx_videostream.h"
#include "qx_liveset.h"
#include "qx_kesbind.h"

#include <cstring>

#include "qx_bitmap.h"
#include "qx_dsp.h"
#include "qx_file.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_videokind.h"

// Carries a video stream record through open, read, write and close, and passes each step to the
// kind that the file's extension selects. Open stores the kind, sound track and mode in the
// record, and the later calls dispatch on those stored values. Properties set before an open shape
// the frame bitmap and sound it makes; once these exist, the size, frequency and stereo getters
// answer from them. Closing returns the record to its cleared state but keeps it allocated, while
// a separate set of live records lets an address be checked before it is used as a stream.
constexpr char kSource[] = QX_SOURCE(qx_videostream);

namespace {

// Closed: every property zero, current frame and file mode -1. The owner
// link belongs to whoever wraps the record, not to the open stream, so it
// survives a close or a failed open and the wrapper is still told when the
// record is freed.
void clear(qx_tvideostream* s) {
  // The memset below wipes the whole record, so both parts of the owner link are carried across it
  // in locals. A new field that has to outlast a close needs the same treatment.
  void* owner = s->owner;
  qx_tdestroycallback destroy = s->destroy;
  std::memset(s, 0, sizeof *s);
  s->owner = owner;
  s->destroy = destroy;
  s->currentframe = -1;
  s->filemode = -1;
}

// A range test, so it relies on the eight sequence kinds staying consecutive, with PCX first and
// LMD last. A kind numbered between them would be sent to the sequence steps.
bool issequence(int32_t kind) { return kind >= QX_VIDEO_PCX && kind <= QX_VIDEO_LMD; }

// The kind's open step for the extension of the file.
int32_t openkind(qx_tvideostream* s, const char* file, int32_t mode) {
  // An extension the table does not hold comes back as the plug-in kind, so an unknown file type
  // is offered to the handlers rather than refused here.
  char extension[512];
  qx_str_getfileextension(extension, file);
  int32_t track = 0;
  int32_t kind = qx_videokind_fromextension(extension, &track);
  // Stored before the dispatch, because read, write and close choose their step from these two
  // fields and not from the file name.
  s->kind = kind;
  s->soundtrack = track;
  if (kind == QX_VIDEO_WAV) return track == QX_VIDEO_WAVTRACK ? qx_videokind_wavopen(s, file, mode, 1) : 0;
  if (issequence(kind)) return qx_videokind_sequenceopen(s, file, mode);
  if (kind == QX_VIDEO_QXVD) return qx_videokind_qxvdopen(s, file, mode);
  if (kind == QX_VIDEO_PLUGIN) return qx_videokind_pluginopen(s, file, mode);
  return 0;  // avi
}

}  // namespace

// ---- Lifecycle ----

namespace {
// The streams made and not freed (qx_videostream_find).
QX_LIVESET(live, "qx_videostream")
}  // namespace

qx_tvideostream* qx_videostream_new() {
  auto* s = static_cast<qx_tvideostream*>(qx_mem_clearalloc(sizeof(qx_tvideostream), kSource, __LINE__));
  // A record that cannot be entered in the live set is given back at once, since
  // qx_videostream_find would not recognise it. The caller sees null, as for a failed allocation.
  if (s && !live().add(s)) {
    qx_mem_dealloc(s, kSource, __LINE__);
    qx_lowmem_noteshortage();
    return nullptr;
  }
  // Needed even though the memory is zeroed, for the -1 in current frame and file mode. It also
  // reads the owner link first, which is why the allocation has to be a cleared one.
  if (s) clear(s);
  return s;
}

void qx_videostream_free(qx_tvideostream* stream) {
  if (!stream) return;
  // The owner is told while the record is still allocated and in the live set. The callback runs
  // only when both the owner and the function are set.
  if (stream->owner && stream->destroy) stream->destroy(stream->owner);
  live().remove(stream);
  qx_mem_dealloc(stream, kSource, __LINE__);
}

qx_tvideostream* qx_videostream_find(const void* address) {
  // The cast is reached only for an address in the live set, so a stale or foreign pointer gives
  // null.
  return live().has(address) ? static_cast<qx_tvideostream*>(const_cast<void*>(address)) : nullptr;
}

void* qx_videostream_getparentclass(qx_tvideostream* stream) { return stream ? stream->owner : nullptr; }

void qx_videostream_setparentclass(qx_tvideostream* stream, void* owner, qx_tdestroycallback destroy) {
  if (!stream) return;
  stream->owner = owner;
  stream->destroy = destroy;
}

int32_t qx_videostream_open(qx_tvideostream* stream, const char* file, int32_t mode) {
  if (!stream) return 0;
  if (!file) file = "";
  // For reading, a file of size 0 fails here before any kind is tried. Other modes skip the test,
  // as their file need not exist yet.
  bool ok = mode != 1 || qx_file_getsize(file) != 0;
  bool opened = false;
  if (ok) {
    qx_str_getfilename(stream->name, file);
    stream->filemode = mode;
    // Each side gets its default separately: a record with sizex 0 and sizey 100 goes to the kind
    // as 320 by 100. This comes before the kind's step, which may then set its own sizes.
    if (stream->sizex < 1) stream->sizex = 320;
    if (stream->sizey < 1) stream->sizey = 240;
    // Two flags, because ok can still turn false below while opened stays true. That difference
    // decides whether a failure needs a full close or just a clear.
    ok = opened = openkind(stream, file, mode) != 0;
  }
  {
    // A stream read from a file takes its sizes from the file (its kind has
    // bounded them by what the file can hold): a frame the heap cannot give
    // fails the open with a console line rather than ending the program.
    if (mode == 1) qx_lowmem_softbegin();
    // A frame rate of 0 means a stream without pictures, so no bitmap is made. A bitmap already in
    // the record is kept.
    if (ok && stream->framepersecond != 0 && !stream->bitmap) {
      stream->bitmap = qx_bitmap_create(stream->name, stream->sizex, stream->sizey, 16);
      ok = stream->bitmap != nullptr;
    }
    // Both the frequency and the samples per frame must be nonzero for a sound to be made, and its
    // length is one frame's worth of samples.
    if (ok && stream->soundfrequency != 0 && stream->sampleperframe != 0 && !stream->sound) {
      stream->sound = qx_sound_create(stream->name, stream->soundfrequency, stream->soundstereo, stream->sampleperframe);
      ok = stream->sound != nullptr;
    }
    // Tests the same condition as the begin above, so the two calls stay paired. A return added
    // between them would leave the soft mode on.
    if (mode == 1) qx_lowmem_softend();
  }
  if (ok) return 1;
  // A kind's open step releases what it made when it fails; a kind that
  // opened is closed when its frame bitmap or sound could not be made.
  if (opened) qx_videostream_close(stream);
  else clear(stream);
  return 0;
}

void qx_videostream_close(qx_tvideostream* stream) {
  if (!stream) return;
  int32_t kind = stream->kind;
  if (kind == QX_VIDEO_WAV) {
    if (stream->soundtrack == QX_VIDEO_WAVTRACK) qx_videokind_wavclose(stream);
  } else if (issequence(kind)) {
    qx_videokind_sequenceclose(stream);
  } else if (kind == QX_VIDEO_QXVD) {
    qx_videokind_qxvdclose(stream);
  } else if (kind == QX_VIDEO_PLUGIN && stream->handler) {
    // Plug-in operation codes used in this file: 2 closes, 3 reads, 4 writes. Without a handler
    // there is nobody to call.
    qx_videokind_plugincall(stream, 2);
  }
  // The kind's step has already run with the bitmap and sound still attached. The clear that
  // follows drops both pointers, so a second close does not free them again.
  if (stream->bitmap) qx_bitmap_free(stream->bitmap);
  if (stream->sound) qx_sound_free(stream->sound);
  clear(stream);
}

int32_t qx_videostream_read(qx_tvideostream* stream) {
  // The file mode is what tells a closed stream: its kind is zeroed, and kind 0 is also the WAV
  // file alone. Mode 0 is refused here and mode 1 in qx_videostream_write.
  if (!stream || stream->filemode == 0 || stream->filemode == -1) return 0;
  int32_t kind = stream->kind;
  if (kind == QX_VIDEO_WAV) {
    if (stream->soundtrack == QX_VIDEO_WAVTRACK) qx_videokind_wavread(stream);
    // A WAV read gives 0 whether or not a track was there, so the result says nothing about the
    // sound.
    return 0;
  }
  if (issequence(kind)) return qx_videokind_sequenceread(stream);
  if (kind == QX_VIDEO_AVI) return -1;
  if (kind == QX_VIDEO_QXVD) return qx_videokind_qxvdread(stream);
  if (kind == QX_VIDEO_PLUGIN) return qx_videokind_plugincall(stream, 3);
  return 0;
}

int32_t qx_videostream_write(qx_tvideostream* stream) {
  if (!stream || stream->filemode == 1 || stream->filemode == -1) return 0;
  // Of the image sequences, GIF, TGA, LMR and LMD can be written; PCX, IFF, BMP and DDS answer -1,
  // as AVI does.
  switch (stream->kind) {
    case QX_VIDEO_WAV:
      return stream->soundtrack != QX_VIDEO_NOTRACK ? -1 : 0;
    case QX_VIDEO_GIF:
    case QX_VIDEO_TGA:
    case QX_VIDEO_LMR:
    case QX_VIDEO_LMD:
      return qx_videokind_sequencewrite(stream);
    case QX_VIDEO_QXVD:
      return qx_videokind_qxvdwrite(stream);
    case QX_VIDEO_PLUGIN:
      return qx_videokind_plugincall(stream, 4);
    case QX_VIDEO_PCX:
    case QX_VIDEO_IFF:
    case QX_VIDEO_BMP:
    case QX_VIDEO_DDS:
    case QX_VIDEO_AVI:
      return -1;
    default:
      return 0;
  }
}

// ---- Properties ----

char* qx_videostream_getname(qx_tvideostream* stream) { return stream ? stream->name : nullptr; }

// The name lasts until the next open, which replaces it with one taken from the file, or until a
// close, which clears it.
void qx_videostream_setname(qx_tvideostream* stream, const char* name) {
  if (stream) qx_str_copy(stream->name, name);
}

int32_t qx_videostream_getsizex(qx_tvideostream* stream) {
  if (!stream) return 0;
  // The bitmap's real width wins over the field, so a qx_videostream_setsizex on an open stream
  // with a frame does not show here.
  return stream->bitmap ? qx_bitmap_getsizex(stream->bitmap) : stream->sizex;
}

int32_t qx_videostream_getsizey(qx_tvideostream* stream) {
  if (!stream) return 0;
  return stream->bitmap ? qx_bitmap_getsizey(stream->bitmap) : stream->sizey;
}

int32_t qx_videostream_getsoundfrequency(qx_tvideostream* stream) {
  if (!stream) return 0;
  return stream->sound ? qx_sound_getfreq(stream->sound) : stream->soundfrequency;
}

int32_t qx_videostream_getsoundstereo(qx_tvideostream* stream) {
  if (!stream) return 0;
  return stream->sound ? qx_sound_getstereo(stream->sound) : stream->soundstereo;
}

int32_t qx_videostream_getnbframe(qx_tvideostream* stream) { return stream ? stream->nbframe : 0; }
int32_t qx_videostream_getframepersecond(qx_tvideostream* stream) { return stream ? stream->framepersecond : 0; }
qx_tbitmap* qx_videostream_getbitmap(qx_tvideostream* stream) { return stream ? stream->bitmap : nullptr; }
qx_tsound* qx_videostream_getsound(qx_tvideostream* stream) { return stream ? stream->sound : nullptr; }
int32_t qx_videostream_getvideocrunch(qx_tvideostream* stream) { return stream ? stream->videocrunch : 0; }
int32_t qx_videostream_getquantization(qx_tvideostream* stream) { return stream ? stream->quantization : 0; }
int32_t qx_videostream_getcurrentframe(qx_tvideostream* stream) { return stream ? stream->currentframe : 0; }
void* qx_videostream_getvideopointer(qx_tvideostream* stream) { return stream ? stream->videopointer : nullptr; }
void* qx_videostream_getsoundpointer(qx_tvideostream* stream) { return stream ? stream->soundpointer : nullptr; }
int32_t qx_videostream_getsoundcrunch(qx_tvideostream* stream) { return stream ? stream->soundcrunch : 0; }
int32_t qx_videostream_getsampleperframe(qx_tvideostream* stream) { return stream ? stream->sampleperframe : 0; }
// Null gives 0, which differs from the -1 of a closed stream.
int32_t qx_videostream_getfilemode(qx_tvideostream* stream) { return stream ? stream->filemode : 0; }
int32_t qx_videostream_getmaxsizeperframe(qx_tvideostream* stream) { return stream ? stream->maxsizeperframe : 0; }

// Takes effect when an open creates the frame. It does not resize an existing bitmap, and
// qx_videostream_setbitmap scales to this field, so the two must agree for a picture to be
// accepted.
void qx_videostream_setsizex(qx_tvideostream* stream, int32_t sizex) {
  if (stream) stream->sizex = sizex;
}
void qx_videostream_setsizey(qx_tvideostream* stream, int32_t sizey) {
  if (stream) stream->sizey = sizey;
}
void qx_videostream_setvideocrunch(qx_tvideostream* stream, int32_t crunch) {
  if (stream) stream->videocrunch = crunch;
}
void qx_videostream_setquantization(qx_tvideostream* stream, int32_t quantization) {
  if (stream) stream->quantization = quantization;
}
void qx_videostream_setmaxsizeperframe(qx_tvideostream* stream, int32_t size) {
  if (stream) stream->maxsizeperframe = size;
}
void qx_videostream_setframepersecond(qx_tvideostream* stream, int32_t framepersecond) {
  if (stream) stream->framepersecond = framepersecond;
}
void qx_videostream_setsoundfrequency(qx_tvideostream* stream, int32_t frequency) {
  // Zero is ignored, so a frequency once set goes back to 0 through a close and not through this
  // call.
  if (stream && frequency != 0) stream->soundfrequency = frequency;
}
void qx_videostream_setsoundstereo(qx_tvideostream* stream, int32_t stereo) {
  // Only the lowest bit counts: 3 is stored as 1, and 2 as 0.
  if (stream) stream->soundstereo = stereo & 1;
}
void qx_videostream_setcurrentframe(qx_tvideostream* stream, int32_t frame) {
  if (stream) stream->currentframe = frame;
}
void qx_videostream_setvideopointer(qx_tvideostream* stream, void* pointer) {
  if (stream) stream->videopointer = pointer;
}
void qx_videostream_setsoundpointer(qx_tvideostream* stream, void* pointer) {
  if (stream) stream->soundpointer = pointer;
}
void qx_videostream_setsoundcrunch(qx_tvideostream* stream, int32_t crunch) {
  if (stream) stream->soundcrunch = crunch;
}
void qx_videostream_setsampleperframe(qx_tvideostream* stream, int32_t samples) {
  if (stream) stream->sampleperframe = samples;
}
void qx_videostream_setnbframe(qx_tvideostream* stream, int32_t count) {
  if (stream) stream->nbframe = count;
}

void qx_videostream_setbitmap(qx_tvideostream* stream, qx_tbitmap* bitmap) {
  if (!stream || !stream->bitmap || !bitmap) return;
  // Conversion and scaling work on a copy, so the caller's bitmap keeps its depth and size.
  qx_tbitmap* copy = qx_bitmap_copy(bitmap);
  if (!copy) return;
  qx_bitmap_convert(copy, 16);
  qx_bitmap_changesize(copy, stream->sizex, stream->sizey);
  qx_videokind_putframe(stream, copy);
  qx_bitmap_free(copy);
}

void qx_videostream_setsound(qx_tvideostream* stream, qx_tsound* sound) {
  if (!stream || !stream->sound || !sound) return;
  qx_tsound* copy = qx_sound_copy(sound);
  if (!copy) return;
  // The copy is brought to the stream's frequency and stereo setting before it is written into the
  // stream's sound from position 0. The caller's sound is not altered.
  qx_sound_convert(copy, stream->soundfrequency, stream->soundstereo);
  qx_sound_copysound(stream->sound, 0, copy);
  qx_sound_free(copy);
}

// ---- Shared by the kinds ----

void qx_videokind_putframe(qx_tvideostream* s, qx_tbitmap* picture) {
  qx_tbitmap* frame = s->bitmap;
  // A picture that did not reach 16 bits or the frame's size (memory ran
  // short while converting) leaves the frame as it was.
  if (!frame || !picture || picture->crunch != 0 || frame->crunch != 0 || picture->bitpixel != 16 ||
      picture->sizex != frame->sizex || picture->sizey != frame->sizey || picture->size != frame->size)
    return;
  // The checks above make both sizes equal, so the frame's size is a valid length for the source
  // as well.
  qx_dsp_move(picture->picture, frame->picture, frame->size);
}

// ---- Script operations ----

int32_t qx_videostream_scriptopen(qx_tvideostream* stream, const char* file, int32_t mode) {
  // Counted before the open, as a count taken afterwards would already include any shortage the
  // open itself ran into.
  const uint32_t shortages = qx_lowmem_getnbshortage();
  const int32_t opened = qx_videostream_open(stream, file, mode);
  // Only a failed read is reported; a failure in another mode shows just in the result.
  if (!opened && mode == 1)
    qx_file_reportread("qx_videostream_open", file, 1, 0, "damaged or not a video stream", shortages);
  return opened;
}

int32_t qx_videostream_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_VIDEOSTREAM_GFUNCS);
  return 0;
}

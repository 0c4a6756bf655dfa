// Header class of the memory and pixel-row primitives: static forwarders to qx_dsp.
#pragma once

#include "qx_dsp.h"

// Forwards memory and pixel-row work straight to qx_dsp, with no object and no state in the class.
// Pointers, tables and counts go through unchecked, so the caller answers for buffer sizes. The
// row calls take one count, while the box calls take a width and height.
class qx_dsp {
 public:
  static void fill(void* destination, int32_t value, int32_t count) { qx_dsp_fill(destination, value, count); }
  // Source comes first and destination second, the reverse of memcpy; fill has only a destination
  // and puts it first.
  static void move(const void* source, void* destination, int32_t length) { qx_dsp_move(source, destination, length); }
  static uint32_t getcrc(const void* buffer, int32_t length) { return qx_dsp_getcrc(buffer, length); }
  // The table's element type follows the call: uint16_t here, uint8_t for the conversions to 8
  // bits, and uint32_t for those to 15, 24 and 32. The buffers are void pointers, so the table is
  // the only argument whose type the compiler can check.
  static void flush8to16(const void* source, void* destination, const uint16_t* table, int32_t count) {
    qx_dsp_flush8to16(source, destination, table, count);
  }
  static void flushdouble16(const void* source, void* destination, int32_t count) {
    qx_dsp_flushdouble16(source, destination, count);
  }
  static void flush16to8(const void* source, void* destination, const uint8_t* table, int32_t count) {
    qx_dsp_flush16to8(source, destination, table, count);
  }
  static void flushdouble16to8(const void* source, void* destination, const uint8_t* table, int32_t count) {
    qx_dsp_flushdouble16to8(source, destination, table, count);
  }
  // Although the result is named as 15 bits, the table has 32-bit entries; a uint16_t table will
  // not compile here.
  static void flush16to15(const void* source, void* destination, const uint32_t* table, int32_t count) {
    qx_dsp_flush16to15(source, destination, table, count);
  }
  static void flushdouble16to15(const void* source, void* destination, const uint32_t* table, int32_t count) {
    qx_dsp_flushdouble16to15(source, destination, table, count);
  }
  static void flush16to24(const void* source, void* destination, const uint32_t* table, int32_t count) {
    qx_dsp_flush16to24(source, destination, table, count);
  }
  static void flushdouble16to24(const void* source, void* destination, const uint32_t* table, int32_t count) {
    qx_dsp_flushdouble16to24(source, destination, table, count);
  }
  static void flush16to32(const void* source, void* destination, const uint32_t* table, int32_t count) {
    qx_dsp_flush16to32(source, destination, table, count);
  }
  static void flushdouble16to32(const void* source, void* destination, const uint32_t* table, int32_t count) {
    qx_dsp_flushdouble16to32(source, destination, table, count);
  }
  static void flushblur16(const void* source, void* destination, int32_t count) {
    qx_dsp_flushblur16(source, destination, count);
  }
  static void boxdouble16(const void* source, void* destination, int32_t width, int32_t height) {
    qx_dsp_boxdouble16(source, destination, width, height);
  }
  // Each buffer is followed by its own width and height, so source and destination may differ in
  // size. boxdouble16 takes just one pair for both.
  static void boxzoom16(const void* source, int32_t sourcewidth, int32_t sourceheight, void* destination,
                        int32_t destinationwidth, int32_t destinationheight) {
    qx_dsp_boxzoom16(source, sourcewidth, sourceheight, destination, destinationwidth, destinationheight);
  }
  static void invert16(const void* source, void* destination, int32_t length) {
    qx_dsp_invert16(source, destination, length);
  }
  static void boxdoubleinvert16(const void* source, void* destination, int32_t width, int32_t height) {
    qx_dsp_boxdoubleinvert16(source, destination, width, height);
  }
  // Same argument order as boxzoom16, so switching between the two changes only the name.
  static void boxzoominvert16(const void* source, int32_t sourcewidth, int32_t sourceheight, void* destination,
                              int32_t destinationwidth, int32_t destinationheight) {
    qx_dsp_boxzoominvert16(source, sourcewidth, sourceheight, destination, destinationwidth, destinationheight);
  }
};

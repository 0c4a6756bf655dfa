// qx_crunchbitmap: the compressor's picture codecs that run through the
// bitmap module's pack modes 6 (qxtc) and 7 (DCT), for 16-bit frames.
//
// A frame of width x height RGB565 words is put into a working bitmap
// ("Crunch6" or "Crunch7"), packed in the mode, and its packed picture is the
// coded frame; decoding gives the working bitmap the coded bytes, unpacks it
// and converts it back to 16 bits. They belong to the compressor's family of
// image codecs but live above it, since they call the bitmap module.
//
// Calls: qx_bitmap (create, pack, unpack, convert, free), qx_crunch (sizes).
#pragma once

#include <cstdint>

// Codes the frame into the destination, which holds qx_crunch_getsize(width
// x height x 2) bytes, and sets *size to the coded length. 0, or -1 (bad
// sizes, no memory).
int32_t qx_crunch_packimage6(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                             int32_t* size);
int32_t qx_crunch_packimage7(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                             int32_t* size);

// Decodes packedsize coded bytes at *source into width x height words at
// *destination, then advances *source by packedsize and *destination by
// width x height x 2. 0, or -1 for a frame that does not decode (nothing is
// written and neither pointer moves).
int32_t qx_crunch_unpackimage6(const uint8_t** source, uint8_t** destination, int32_t width, int32_t height,
                               int32_t packedsize);
int32_t qx_crunch_unpackimage7(const uint8_t** source, uint8_t** destination, int32_t width, int32_t height,
                               int32_t packedsize);

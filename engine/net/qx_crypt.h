// qx_crypt: the running-key byte cipher of network messages.
//
// Position i of a buffer moves by the sum, modulo 256, of the first i + 1
// bytes of the key repeated end to end (key bytes read as signed). The stream
// restarts at every call, so a message enciphered in one call is deciphered in
// one call from its first byte. This hides a message from a casual look at the
// wire; it is not security. The key is the caller's, given at run time: it is
// never stored, printed or logged here.
// Calls: qx_str (key length).
#pragma once

#include <cstdint>

struct qx_tkesclass;

// The only mode the cipher knows; any other mode leaves the buffer as it is.
constexpr int32_t QX_CRYPT_MODE = 1;

// Enciphers count bytes of the buffer in place. Nothing happens for a count
// of 0 or less, a null buffer, a null or empty key or a mode other than 1.
void qx_crypt_encrypt(int32_t count, void* buffer, const char* key, int32_t mode);
// The inverse of qx_crypt_encrypt with the same key, in place.
void qx_crypt_decrypt(int32_t count, void* buffer, const char* key, int32_t mode);

// Registers the script operations below into the class (or, for null, the
// plug-in callback registry); the cipher bindings return 0.
int32_t qx_crypt_ginstall(qx_tkesclass* c);

#include "qx_kestraits.h"

#define QX_CRYPT_GFUNCS(X) X(qx_crypt_ginstall) X(qx_crypt_encrypt) X(qx_crypt_decrypt)
// Each ciphers count bytes of its buffer in place (qx_kestraits.h).
QX_KES_TOUCH(qx_crypt_encrypt, 1, qx_kes_count(0).writes().orNull())
QX_KES_TOUCH(qx_crypt_decrypt, 1, qx_kes_count(0).writes().orNull())

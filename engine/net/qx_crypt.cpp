/*
 * Enciphering and deciphering share one loop that walks the same key sum and differs only in the
 * sign applied to it.
 */
#include "qx_crypt.h"

#include "qx_kesbind.h"
#include "qx_str.h"

namespace {

// Adds (direction 1) or subtracts (direction -1) the running key sum.
void run(int32_t count, void* buffer, const char* key, int32_t mode, int32_t direction) {
  if (count <= 0 || !buffer || !key || mode != QX_CRYPT_MODE) return;
  const int32_t length = qx_str_getsize(key);
  // With length 0, j would step past the wrap test below and index beyond the key.
  if (length <= 0) return;
  uint8_t* b = static_cast<uint8_t*>(buffer);
  uint32_t sum = 0;
  int32_t j = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Key "ab" gives shifts 97, 195, then 292 & 0xFF = 36.
    sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(key[j])));
    if (++j == length) j = 0;
    // Narrowing wraps modulo 256, which makes the step reversible: 250 + 97 is stored as 91, and
    // 91 - 97 as 250.
    b[i] = static_cast<uint8_t>(b[i] + direction * static_cast<int32_t>(sum & 0xFF));
  }
}

}  // namespace

void qx_crypt_encrypt(int32_t count, void* buffer, const char* key, int32_t mode) {
  run(count, buffer, key, mode, 1);
}

void qx_crypt_decrypt(int32_t count, void* buffer, const char* key, int32_t mode) {
  run(count, buffer, key, mode, -1);
}

int32_t qx_crypt_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_CRYPT_GFUNCS);
  return 0;
}

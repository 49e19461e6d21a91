/*
 * XORs each byte with a mask from its key byte and index, so a second pass with the same key
 * undoes it.
 */
#include "scramble.h"

#include <cstring>

void scramble_bytes(unsigned char* bytes, size_t length, const char* key, size_t key_length) {
  if (!bytes || !key || key_length == 0) return;
  for (size_t i = 0; i < length; ++i) {
    double k = static_cast<signed char>(key[i % key_length]);
    // Key byte -3 at i = 4 gives -3 + 1.2 = -1.8, which truncates to -1, so the mask is 0xFF.
    long long v = static_cast<long long>(k + static_cast<double>(i) * 0.3);  // truncates toward zero
    bytes[i] ^= static_cast<unsigned char>(v & 0xFF);
  }
}

int scramble_buffer(char* bytes, int length, int capacity, const char* key) {
  if (!bytes || !key || !*key || length <= 0) return 0;
  scramble_bytes(reinterpret_cast<unsigned char*>(bytes), static_cast<size_t>(length), key, std::strlen(key));
  if (length < capacity) bytes[length] = 0;
  return 0;
}

#pragma once
#include <cstddef>

// Scrambles or descrambles length bytes in place with the position-weighted XOR of key
// (its own inverse). Writes a zero byte at index length when length < capacity.
// Does nothing without a key or a length. Returns 0.
int scramble_buffer(char* bytes, int length, int capacity, const char* key);
// Same rule for a key that is not zero-terminated.
void scramble_bytes(unsigned char* bytes, size_t length, const char* key, size_t key_length);

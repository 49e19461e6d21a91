/*
 * Checks scramble_buffer on four points. Scrambling twice with the same key restores the bytes.
 * Each byte follows a position-weighted XOR rule. A terminator is written only when capacity
 * exceeds length. A null key changes nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scramble.h"

TEST(Scramble, TwiceWithTheSameKeyRestoresTheInput) {
  std::string original = "The quick brown fox jumps over the lazy dog 0123456789";
  std::string buf = original + "XX";
  // buf has two spare bytes, so capacity exceeds length and a '\0' is expected at original.size().
  scramble_buffer(buf.data(), static_cast<int>(original.size()), static_cast<int>(buf.size()), "key-of-some-length");
  EXPECT_NE(buf.substr(0, original.size()), original);
  EXPECT_EQ(buf[original.size()], '\0');  // terminator after the stretch
  scramble_buffer(buf.data(), static_cast<int>(original.size()), static_cast<int>(buf.size()), "key-of-some-length");
  EXPECT_EQ(buf.substr(0, original.size()), original);
}

TEST(Scramble, FollowsThePositionWeightedRule) {
  // byte i ^= low 8 bits of trunc(signed key byte + i * 0.3)
  const char* key = "\x7f\xff" "a";  // 127, -1, 97
  unsigned char bytes[8] = {};
  scramble_buffer(reinterpret_cast<char*>(bytes), 8, 8, key);
  const int k[3] = {127, -1, 97};
  for (int i = 0; i < 8; ++i) {
    // Example: i = 1 uses key byte -1, and trunc(-1 + 0.3) = trunc(-0.7) = 0, so that byte stays
    // zero.
    long v = static_cast<long>(k[i % 3] + i * 0.3);
    EXPECT_EQ(bytes[i], static_cast<unsigned char>(v & 0xFF)) << i;
  }
}

TEST(Scramble, CapacityEqualToLengthWritesNoTerminatorAndNullKeyDoesNothing) {
  char buf[5] = {'a', 'b', 'c', 'd', 'e'};
  // Capacity equals length, so the byte just past the stretch must stay 'e'.
  scramble_buffer(buf, 4, 4, "k");
  EXPECT_EQ(buf[4], 'e');
  char same[3] = {'x', 'y', 'z'};
  scramble_buffer(same, 3, 3, nullptr);
  EXPECT_EQ(std::string(same, 3), "xyz");
}

#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

// The kit's growable byte buffer for state and presets (little-endian values).
class ByteChunk {
 public:
  void PutDouble(double v) { PutBytes(&v, sizeof v); }
  void PutInt32(int32_t v) { PutBytes(&v, sizeof v); }
  void PutBytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    mBytes.insert(mBytes.end(), b, b + n);
  }
  // Reads a double at pos; -1 when the chunk ends before it, else the next position.
  int GetDouble(double* v, int pos) const { return GetBytes(v, sizeof *v, pos); }
  int GetInt32(int32_t* v, int pos) const { return GetBytes(v, sizeof *v, pos); }
  int GetBytes(void* p, size_t n, int pos) const {
    if (pos < 0 || static_cast<size_t>(pos) + n > mBytes.size()) return -1;
    std::memcpy(p, mBytes.data() + pos, n);
    return pos + static_cast<int>(n);
  }
  int Size() const { return static_cast<int>(mBytes.size()); }
  const uint8_t* GetBytes() const { return mBytes.data(); }
  void Clear() { mBytes.clear(); }
  void Resize(size_t n) { mBytes.resize(n); }
  uint8_t* Data() { return mBytes.data(); }
  bool operator==(const ByteChunk& o) const { return mBytes == o.mBytes; }

 private:
  std::vector<uint8_t> mBytes;
};

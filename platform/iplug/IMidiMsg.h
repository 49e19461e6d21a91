#pragma once
#include <cstdint>

// The kit's MIDI message: 8 bytes, so a queue of 16384 takes 131072 bytes.
struct IMidiMsg {
  enum EStatusMsg : uint8_t {
    kNone = 0,
    kNoteOff = 8,
    kNoteOn = 9,
    kPolyAftertouch = 10,
    kControlChange = 11,
    kProgramChange = 12,
    kChannelAftertouch = 13,
    kPitchWheel = 14,
  };

  int32_t mOffset = 0;   // frames from the start of the block
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;
  uint8_t mSource = 0;   // 1 = demo-song player, 0 = everything else

  IMidiMsg() = default;
  IMidiMsg(int32_t offs, uint8_t s, uint8_t d1, uint8_t d2, uint8_t source = 0)
      : mOffset(offs), mStatus(s), mData1(d1), mData2(d2), mSource(source) {}

  // The status byte of a message of this kind on this channel.
  static constexpr uint8_t StatusByte(EStatusMsg kind, int channel = 0) {
    return static_cast<uint8_t>((kind << 4) | (channel & 0x0F));
  }

  EStatusMsg StatusMsg() const { return static_cast<EStatusMsg>(mStatus >> 4); }
  int Channel() const { return mStatus & 0x0F; }
  int NoteNumber() const { return mData1; }
  int Velocity() const { return mData2; }
  int ControlChangeIdx() const { return mData1; }
  double ControlChange() const { return mData2 / 127.0; }
  // 14-bit bend as -1..1
  double PitchWheel() const {
    int v = (mData2 << 7) | mData1;
    return (v - 8192) / 8192.0;
  }

  void MakeNoteOnMsg(int note, int velocity, int offset, int channel = 0);
  void MakeNoteOffMsg(int note, int offset, int channel = 0);
  void MakeControlChangeMsg(int cc, int value, int offset, int channel = 0);
  void MakePitchWheelMsg(double value, int offset, int channel = 0);
  // Brings both data bytes into 0..127: a key number keeps its low seven bits; every other
  // byte (velocity, controller number and value, bend) is clamped, so an oversized amount
  // stays the largest one and a stray controller number lands on 127, which drives nothing.
  void BoundDataBytes();
  void Clear() { *this = IMidiMsg(); }
};
static_assert(sizeof(IMidiMsg) == 8);

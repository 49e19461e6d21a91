/*
 * Builds the kit's MIDI messages from plain numbers and bounds the data bytes of received ones.
 * Every data byte made here ends up in 0..127, so none can carry a status bit.
 */
#include "IMidiMsg.h"

#include <algorithm>
#include <cmath>

namespace {
uint8_t data7(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 127)); }
}  // namespace

void IMidiMsg::MakeNoteOnMsg(int note, int velocity, int offset, int channel) {
  *this = IMidiMsg(offset, StatusByte(kNoteOn, channel), data7(note), data7(velocity));
}

void IMidiMsg::MakeNoteOffMsg(int note, int offset, int channel) {
  *this = IMidiMsg(offset, StatusByte(kNoteOff, channel), data7(note), 0);
}

void IMidiMsg::MakeControlChangeMsg(int cc, int value, int offset, int channel) {
  *this = IMidiMsg(offset, StatusByte(kControlChange, channel), data7(cc), data7(value));
}

void IMidiMsg::MakePitchWheelMsg(double value, int offset, int channel) {
  // -1..1 to 0..16383, centre 8192
  double v = std::isfinite(value) ? std::clamp(value, -1.0, 1.0) : 0.0;
  // For example, 0.5 gives 8192 + 4096 = 12288, sent as low byte 0 and high byte 96. 1.0 gives
  // 16384, which is clamped to 16383 and sent as 127 and 127.
  int i = std::clamp(static_cast<int>(std::lround(8192.0 + v * 8192.0)), 0, 16383);
  *this = IMidiMsg(offset, StatusByte(kPitchWheel, channel), static_cast<uint8_t>(i & 0x7F),
                   static_cast<uint8_t>(i >> 7));
}

void IMidiMsg::BoundDataBytes() {
  auto clamp7 = [](uint8_t b) { return static_cast<uint8_t>(b > 127 ? 127 : b); };
  const EStatusMsg kind = StatusMsg();
  // Poly aftertouch also carries a key number. So key 200 becomes 72, while a velocity or pressure
  // of 200 becomes 127.
  if (kind == kNoteOff || kind == kNoteOn || kind == kPolyAftertouch)
    mData1 &= 0x7F;
  else
    mData1 = clamp7(mData1);
  mData2 = clamp7(mData2);
}

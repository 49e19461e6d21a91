#pragma once
// The instrument data format, shared by the engine's readers and tools/make-instrument so
// both use the same header text, keys and record layout.
#include <array>
#include <cstdint>
#include <string_view>

namespace data_format {

constexpr int kStrings = 7;
constexpr int kFrets = 25;
constexpr int kRecordSlots = 84;     // slots per position block
constexpr int kRecordsPerPosition = 38;
constexpr int kBlockSize = 1024;     // header blocks A and B
constexpr int kRecordEntrySize = 108;
constexpr int kPositionEntrySize = kRecordsPerPosition * kRecordEntrySize;  // 4104
constexpr int kInstrumentPositionsSize = kStrings * kFrets * kPositionEntrySize;  // 718200
constexpr int kMaxInstruments = 100;
constexpr int kMaxTextLength = 1023;
constexpr int kSampleAreaGap = 8;    // bytes between header and sample area
constexpr int kScrambleFrom = 20000; // byte of a long array where the scrambled stretch starts
constexpr int kScrambleLength = 5000;
constexpr int kScrambleMinSamples = 10000;  // arrays longer than this carry the stretch

constexpr const char* kExtension = "ZorbilTanqData";
constexpr const char* kBaseName = "Instrument";
constexpr const char* kVersionMarker = "v.145.ZorbilTanqData";
constexpr const char* kLegacyMark = "2016";
constexpr const char* kFormatMark = "v.10";
constexpr const char* kProductCode = "ztva";

// Block A of the current format: this text and a zero byte.
constexpr std::string_view kHeaderText =
    "ZORBIL TANQ varnix instrument data. Licensed for use with the varnix instrument only. "
    "Not to be copied. www.zorbiltanq.example 2019";
static_assert(kHeaderText.size() == 131);

constexpr std::string_view kInstrumentNameKey = "PtYgj-mU~h%Bel31iEl?2h^pC~h_~";
constexpr std::string_view kInstrumentPathKey = "YgCf@rL1s=p_N@xn~_yVm?i^hA$-2";
constexpr std::string_view kSampleBlockKey = "O7~6UMFxFk_M+$R5Kjp&1vRt#1fj@_O";
static_assert(kInstrumentNameKey.size() == 29 && kInstrumentPathKey.size() == 29);
static_assert(kSampleBlockKey.size() == 31);

// One record role per file order: the slot it lands in, the pickup group that decides
// whether its array is loaded (0 = always: the damping records), and its name key.
struct record_role {
  int slot;
  int group;
  std::string_view name_key;
};

constexpr std::array<record_role, kRecordsPerPosition> kRecordRoles = {{
    {0, 1, "RS$~6ilI8ihN_5KXSc7Tvo$"},
    {1, 1, "hBKqFYY$kv5Z?Jr3?J1TWDtkwtDDb#"},
    {3, 1, "xHKas1-V^Oq&g6@YYZYn9ZhyiA4uoRgna^t-m"},
    {4, 1, "UdjAWtGSU8po#799NksnRH9u"},
    {6, 1, "*cA+Us=d+MlH*UvTC-=%QCyEZDz*$Td"},
    {7, 1, "dJ8HyS5SUkCnD8zRA9a9SkpXz9w3QlY7Zkuvqd"},
    {16, 0, "t7s8St??qcbn+r3yBdGBL%EPH"},
    {17, 0, "=1qhT6~*1%q-t+&c4xatws8p@hP*+@9n"},
    {18, 0, "@hFyJfm%5@di4P%&zJ5&-9%F*H@z5r1pY4OjE2j"},
    {19, 0, "BMptUsGr7CmY#uCu3&ZR1zTOlU"},
    {20, 2, "cR?64cXQ*L&ioDnkHIfxIq2HZt-&_$PlJ"},
    {21, 2, "hx2jIclHkCiHp6bR?1Iqf+EouHgxzNN+AL5%wISc"},
    {23, 2, "Gebc%?y&8F5n3$=Y%NBDRzrZSgq"},
    {24, 2, "bjG3uhkW%KFLf6xuI5aHUQ?PFeNBTxaQWk"},
    {26, 2, "8J%zF%alHlsZfYcMMDk~+tXP$tKsf&2%r+%^c~Dkd"},
    {27, 2, "frUnW5@gc-F#Ha6i%-l+i8GjHEAD"},
    {36, 3, "6$Wj9KfzjsQGM^rb9h#ImB#L*K777p?zNk8"},
    {37, 3, "cL6j%5IXAAj~ls+HUq&JoUD$#Ydua#5ZMs1SWOpQaP"},
    {39, 3, "RYpzbLGViYXjU2JgJngKtFI3&OyV2"},
    {40, 3, "dZ??Akg05rK#g?qv81RKMGHZEM9@YpvujA%$"},
    {42, 3, "?C5Q52r?yFlwR@lOEVH^zc0"},
    {43, 3, "X0+AWIRh$J_Uq%+BlIFXZ53Ncqe28#"},
    {52, 4, "ajY+75FnCtt*n6k?faqD^eMqG+3omjM+~yXHC"},
    {53, 4, "ab-M6JOF8+E?Fd0Nhcy$1kGD"},
    {55, 4, "2VD$eR1UYzaL%iA$zNyD7CHLn$xC#1h"},
    {56, 4, "sYgBds1ghxY5OokvQyx+7eNWVQ4vnakJkS1p@A"},
    {58, 4, "WTN3lg8zV=5yPU8d0FZfWe7ih"},
    {59, 4, "GyiRUIQfHOJMaidDn87XG3$q$xbMtEPO"},
    {80, 5, "6Uk&zYuF0ie9?=Pu2njHkAm1$5wDr16E-pLLJ^I"},
    {81, 5, "VGHz4FxFEtK~yPiYGF%+Dm7ena"},
    {68, 5, "8D5VfLDpgy~yjV&w5HanSBeVRsfAGeAbP"},
    {69, 5, "0VxNjAe$?9i0mY?t-luYI0KN1gN^T11cUzYZAa3u"},
    {71, 5, "2olZ_U6uqbg?sYl_V%vsSKu*vin"},
    {72, 5, "X#zMqf9OgXluCZz8x^BfZ*uXTptFyf@ePp"},
    {82, 5, "X6?N1N~F2XV5%4wca#7E56w8ZniqT3Ul4%&ffqkO&"},
    {83, 5, "kg%Wrdioyq#KvCiSGuPJ6sG%9AH%"},
    {74, 5, "EOVezxZuJPWvHo+gU5@*~nG-YVHWV_sUQk4"},
    {75, 5, "DwgL*GN~OaeCtL31&Ugq#Dfcga^TMn*T-C0~MrAU8u"},
}};

// First slot of each pickup group (index 1..5).
constexpr std::array<int, 6> kGroupBase = {-1, 0, 20, 36, 52, 68};
// Slots whose file_offset says whether a fret has data (middle layer, first record).
constexpr std::array<int, 5> kMiddleFirstSlots = {0, 20, 36, 52, 68};
// Slots the string reader looks at, in order, for the first array of a fret.
constexpr std::array<int, 9> kSeekSlots = {0, 16, 17, 18, 19, 20, 36, 52, 68};

// The damping records of muted notes, from the lightest damping to the heaviest.
constexpr int kDampLightSlot = 17, kDampSecondSlot = 18, kDampThirdSlot = 19, kDampHeaviestSlot = 16;

// Slots a note can play as its harmonic record, whatever pickups are selected.
constexpr bool IsHarmonicSlot(int slot) { return slot == 68 || slot == 71 || slot == 74 || slot == 82; }

// MIDI note of each open string (string 0 highest); slot n of a note map plays note n + 35.
constexpr std::array<int, kStrings> kOpenStringNote = {64, 59, 55, 50, 45, 40, 35};
constexpr int kFirstMappedNote = 35;

constexpr double kRecordingRate = 96000.0;

}  // namespace data_format

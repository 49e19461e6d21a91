#pragma once
// The plug-in's 275 parameters. Indexes are stored in every host state, preset and controller
// map, so nothing here may move.
#include <string>

class IPlugBase;

constexpr int kNumParams = 275;

enum EParams {
  kPolyphony = 0,
  kVolumeControl,
  kPickupControl,
  kMicControl,
  kNeckPosition5,
  kNeckPosition4,
  kNeckPosition3,
  kNeckPosition2,
  kNeckPosition1,
  kNoteAttack,
  kNoteAttackHeader,
  kNoteDetune,
  kFineTune,
  kPitchBenderInterval,
  kMinHarmonicMix,
  kMaxHarmonicMix,
  kMuteBehavior,
  kMuteNotes,
  kPitchBendLastNotes,
  kModLastNotes,
  kPlayExtrapolatedNotes,
  kGain,
  kVelocityMap0,
  kVelocityMap1,
  kVelocityMap2,
  kVelocityMap3,
  kVelocityMap4,
  kVelocityMap5,
  kVelocityMap6,
  kVelocityMap7,
  kVelocityMap8,
  kVelocityMap9,
  kUIPreset,
  kVelocityPreset,
  kNeckPreset,
  kPerformanceMode,
  kPlayDemoSong,
  kLinkModAndBend,
  kShorterSamples,
  kRigVolume,
  kRigFirst = kRigVolume,
  kRigDrive,
  kRigDistortion,
  kRigDriveLevel,
  kRigGain,
  kRigEQLow1,
  kRigEQLow2,
  kRigEQLow3,
  kRigEQMid1,
  kRigEQMid2,
  kRigEQMid3,
  kRigEQHigh1,
  kRigEQHigh2,
  kRigEQHigh3,
  kRigDelay,
  kRigDelayTime,
  kRigDelayType,
  kRigFlanger,
  kRigFlangerFeedbackLeft,
  kRigFlangerFeedbackRight,
  kRigFlangerFrequency,
  kRigFlangerLFOType,
  kRigLast = kRigFlangerLFOType,
  kPitchBenderBehaviour,
  kPickingBehaviour,
  kReservedUnused63,
  kReservedUnused64,
  kDampingForce,
  kReservedUnused66,
  kReservedUnused67,
  kReservedUnused68,
  kReservedUnused69,
  kReservedUnused70,
  kReservedUnused71,
  kReservedUnused72,
  kSelectedPickup,
  kSelectedInstrument,
  kPinchHarmonicDefault,
  kPinchHarmonicSecond,
  kPinchHarmonicThird,
  kPinchHarmonicFifth,
  kPinchHarmonicSeventh,
  kPinchHarmonicOctave,
  // Each of 81-156 holds the controller number assigned to one of 0-80.
  kFirstCCParam = 81,
  kLastCCParam = 156,
  // Stand-ins for controllers 2-119 while the CC page is learning (kLearnProxyOffset below).
  kFirstLearnProxy = 157,
  kLastLearnProxy = 274,
};

static_assert(kRigLast == 60 && kPitchBenderBehaviour == 61 && kDampingForce == 65);
static_assert(kSelectedPickup == 73 && kPinchHarmonicOctave == 80);
static_assert(kLastLearnProxy == kNumParams - 1);

// A learn proxy's index less this is the controller number it stands for.
constexpr int kLearnProxyOffset = 155;
// Controller number that learn proxy 157 stands for.
constexpr int kFirstLearnProxyCC = kFirstLearnProxy - kLearnProxyOffset;

struct param_def {
  std::string name;
  double min, max, def, step;
  bool automatable;
};

// index 0..274
const param_def& parameter_def(int index);

// The parameter 0-80 whose controller a parameter 81-156 holds; -1 outside 81-156.
int cc_param_target(int cc_param_index);
// The controller parameter 81-156 for a parameter 0-80; -1 when it has none.
int cc_param_of_target(int target);
// The target a parameter 81-156 assigns its controller to when it changes: only some of them
// do (the others hold a number and nothing more); -1 for the rest and outside 81-156.
int cc_assignment_target(int cc_param_index);
// Factory controller number of a parameter 81-156; 0 when none.
int factory_cc_number(int cc_param_index);

// Every parameter at its default with its automatable flag; normalised limits untouched.
void init_parameters(IPlugBase& plug);
// Keeps the two harmonic-mix values at least 15 apart from their defaults on.
void set_harmonic_mix_limits(IPlugBase& plug);

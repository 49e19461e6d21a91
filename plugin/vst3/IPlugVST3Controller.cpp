// The controller side of the VST3 API class: parameters, units and programs, MIDI mapping and
// the saved state. Hosts make these calls under their own locks, some from inside their process
// call: only at the end of one made on a thread that has never run process (host_call) does the
// plug-in hand the host what waits for it.
#include <algorithm>
#include <cmath>

#include "IPlugVST3.h"
#include "IPlugVST3Parameter.h"
#include "pluginterfaces/base/ibstream.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3_text::to_string128;

// ---- parameters ----

int32 PLUGIN_API IPlugVST3::getParameterCount() {
  host_call call(*this);
  return parameters.getParameterCount();
}

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 index, ParameterInfo& info) {
  host_call call(*this);
  // The SDK's container throws for an index past its end; a host gets an answer instead.
  if (index < 0 || index >= parameters.getParameterCount()) return kInvalidArgument;
  Parameter* p = parameters.getParameterByIndex(index);
  if (!p) return kResultFalse;
  info = p->getInfo();
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue value, String128 string) {
  host_call call(*this);
  IParam* p = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  if (!p || !string) return kResultFalse;
  vst3_display_text(*p, value, string);
  return kResultOk;
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plain) {
  IParam* p = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  return p ? vst3_to_normalized(*p, plain) : plain;
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id) {
  host_call call(*this);
  if (id == kPresetId) return NPresets() > 1 ? static_cast<double>(GetCurrentPresetIdx()) / (NPresets() - 1) : 0;
  if (id == kSustainId) return mSustainValue;
  if (id == kPitchBendId) return mPitchBendValue;
  if (id == kModWheelId) return mModWheelValue;
  IParam* p = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  return p ? p->GetNormalized() : 0;
}

// The host's edit, stored at once so that a save with no block in between holds it; process
// applies it when the host sends it there. A value the host hands back that the plug-in reported
// itself (an output change or an edit, maybe a block or a timer period late) is an echo and never
// overwrites what plays; a report stops being one a while after it was made or replaced. A
// value the plug-in refuses stays, and the host is told the kept one.
tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
  host_call call(*this);
  IParam* p = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  if (!p || !std::isfinite(value)) return kResultFalse;
  value = std::clamp(value, 0.0, 1.0);
  const int idx = static_cast<int>(id);
  if (mOutbox.IsEcho(idx, value)) return kResultOk;
  if (!AcceptParamChange(idx, value)) {
    RefuseHostValue(idx, value);
    return kResultFalse;
  }
  mOutbox.HostSent(idx);
  mOutbox.Withdraw(idx);
  p->SetNormalized(value);  // atomic: process may be reading it
  return kResultOk;
}

void IPlugVST3::RefuseHostValue(int idx, double refused) {
  const IParam* p = GetParam(idx);
  // The host already has the kept value: nothing to correct (and no report to echo forever).
  if (!p || same_host_value(refused, p->GetNormalized())) return;
  mOutbox.PostEdit(idx);
}

// Component and controller are one object: the controller already has the processor's values.
tresult PLUGIN_API IPlugVST3::setComponentState(IBStream*) { return kResultOk; }

// ---- units and programs ----

int32 PLUGIN_API IPlugVST3::getUnitCount() { return 1; }

tresult PLUGIN_API IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info) {
  if (unitIndex != 0) return kResultFalse;
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  to_string128("Root Unit", info.name);
  info.programListId = kPresetId;
  return kResultOk;
}

int32 PLUGIN_API IPlugVST3::getProgramListCount() { return NPresets() > 0 ? 1 : 0; }

tresult PLUGIN_API IPlugVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
  host_call call(*this);
  if (listIndex != 0 || NPresets() == 0) return kResultFalse;
  info.id = kPresetId;
  to_string128("Factory Presets", info.name);
  info.programCount = NPresets();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramName(ProgramListID listId, int32 programIndex, String128 name) {
  if (listId != static_cast<ProgramListID>(kPresetId) || !name) return kResultFalse;
  to_string128(programIndex >= 0 && programIndex < NPresets() ? GetPresetName(programIndex) : "", name);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramInfo(ProgramListID, int32, Vst::CString, String128) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::hasProgramPitchNames(ProgramListID, int32) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::getProgramPitchName(ProgramListID, int32, int16, String128) { return kNotImplemented; }
UnitID PLUGIN_API IPlugVST3::getSelectedUnit() { return 0; }
tresult PLUGIN_API IPlugVST3::selectUnit(UnitID) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::setUnitProgramData(int32, int32, IBStream*) { return kNotImplemented; }

// ---- MIDI mapping ----

tresult PLUGIN_API IPlugVST3::getMidiControllerAssignment(int32 busIndex, int16, CtrlNumber number, ParamID& id) {
  host_call call(*this);
  if (IsMidiLearnActive()) {
    if (number < 2 || number > 119) return kResultFalse;
    id = static_cast<ParamID>(GetMidiLearnParamBase() + number - 2);
    return kResultOk;
  }
  if (busIndex != 0 || number < 0 || number >= kCCMapSize) return kResultFalse;
  const int entry = mCCMap[number];
  if (entry == -1) return kResultFalse;
  id = static_cast<ParamID>(entry);
  return kResultOk;
}

// ---- state: every parameter value as a double, then the bypass flag ----

tresult IPlugVST3::WriteState(IBStream* state) {
  if (!state) return kInvalidArgument;
  host_locked_call scope;
  try {
    critical_section_guard lock(mMutex);
    ByteChunk chunk;
    if (!SerializeState(chunk)) return kResultFalse;
    chunk.PutInt32(GetIsBypassed() ? 1 : 0);
    int32 written = 0;
    if (state->write(const_cast<uint8_t*>(chunk.GetBytes()), chunk.Size(), &written) != kResultOk ||
        written != chunk.Size())
      return kResultFalse;  // the host did not take the whole state
    return kResultOk;
  } catch (...) {
    return kResultFalse;
  }
}

tresult IPlugVST3::ReadState(IBStream* state) {
  if (!state) return kInvalidArgument;
  host_locked_call scope;
  try {
    critical_section_guard lock(mMutex);
    ByteChunk current;
    SerializeState(current);
    const int n = current.Size();
    if (n == 0) return kResultFalse;
    // Read everything first: a short stream applies nothing.
    ByteChunk incoming;
    incoming.Resize(static_cast<size_t>(n) + 4);
    int32 total = 0;
    while (total < n + 4) {
      int32 got = 0;
      if (state->read(incoming.Data() + total, n + 4 - total, &got) != kResultOk || got <= 0) break;
      total += got;
    }
    if (total < n + 4) return kResultFalse;
    int32 bypass = 0;
    incoming.GetInt32(&bypass, n);
    incoming.Resize(static_cast<size_t>(n));
    if (UnserializeState(incoming, 0) < 0) return kResultFalse;
    SetBypassed(bypass != 0);
    RedrawParamControls();
    // Hosts that do not re-read after a restore would keep showing the old values.
    RequestRestart(kParamValuesChanged | kMidiCCAssignmentChanged);
    return kResultOk;
  } catch (...) {
    return kResultFalse;
  }
}

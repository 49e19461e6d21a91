/*
 * Holds the plug-in's parameters, presets and legal channel layouts. Serialises and restores
 * parameter values, selects presets, and routes editor changes to the plug-in and then the host.
 * mChangingParam, set through changing_param_scope under mMutex, names the parameter or replay
 * being handled. SetParameterFromGUI reads it so that controls updated inside OnParamChange do not
 * send values back. The tempo, time-signature and sample-position getters each take one field of a
 * full GetTime answer.
 */
#include "IPlugBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "IGraphics.h"

namespace {

// "0-1 0-2": pairs of input and output counts.
std::vector<std::pair<int, int>> parse_channel_io(const char* text) {
  std::vector<std::pair<int, int>> pairs;
  std::istringstream in(text ? text : "");
  std::string pair;
  while (in >> pair) {
    int a = 0, b = 0;
    // Only well-formed pairs with both counts in 0..64 are kept; any other word in the text is
    // skipped.
    if (std::sscanf(pair.c_str(), "%d-%d", &a, &b) == 2 && a >= 0 && b >= 0 && a <= 64 && b <= 64)
      pairs.emplace_back(a, b);
  }
  return pairs;
}

// Set per thread by audio_thread_scope; each scope restores the value it found, so nested scopes
// unwind correctly.
thread_local bool audio_thread = false;

}  // namespace

IPlugBase::audio_thread_scope::audio_thread_scope() : previous(audio_thread) { audio_thread = true; }
IPlugBase::audio_thread_scope::~audio_thread_scope() { audio_thread = previous; }
bool IPlugBase::OnAudioThread() { return audio_thread; }

IPlugBase::IPlugBase(const plug_identity& id)
    : mIdentity(id),
      mParams(static_cast<size_t>(std::max(id.nParams, 0))),
      mPresets(static_cast<size_t>(std::max(id.nPresets, 0))) {
  for (auto& e : mCCMap) e = -1;
  mLatency = id.latency;
  mChannelIO = parse_channel_io(id.channelIOStr);
  int nIn = 0, nOut = 0;
  // The connection vectors take the widest count of any pair: "0-1 0-2" gives 0 inputs and 2
  // outputs.
  for (auto [a, b] : mChannelIO) {
    nIn = std::max(nIn, a);
    nOut = std::max(nOut, b);
  }
  mInConnected.assign(static_cast<size_t>(nIn), false);
  mOutConnected.assign(static_cast<size_t>(nOut), false);
}

IPlugBase::IPlugBase(int nParams) : IPlugBase(plug_identity{nParams}) {}

void IPlugBase::SetOutputChannelConnections(int first, int n, bool connected) {
  // The range is clipped to existing channels: first -1 with n 3 touches channels 0 and 1 only.
  for (int i = std::max(first, 0); i < first + n && i < NOutChannels(); ++i) mOutConnected[static_cast<size_t>(i)] = connected;
}

bool IPlugBase::LegalIO(int nIn, int nOut) const {
  for (auto [a, b] : mChannelIO)
    if ((nIn < 0 || nIn == a) && (nOut < 0 || nOut == b)) return true;
  return false;
}

const char* IPlugBase::GetPresetName(int idx) const {
  const IPreset* p = GetPreset(idx);
  return p ? p->mName.c_str() : "";
}

const IPlugBase::IPreset* IPlugBase::GetPreset(int idx) const {
  return (idx >= 0 && idx < NPresets()) ? &mPresets[static_cast<size_t>(idx)] : nullptr;
}

void IPlugBase::MakePresetFromNamedParams(const char* name, const std::vector<std::pair<int, double>>& values) {
  auto it = std::find_if(mPresets.begin(), mPresets.end(), [](const IPreset& p) { return !p.mInitialized; });
  // When every slot is already initialised, no preset is made.
  if (it == mPresets.end()) return;
  it->mInitialized = true;
  it->mName = std::string(name ? name : "").substr(0, 255);
  // Parameters the list does not name keep the marker, which UnserializeParams skips, so loading
  // leaves their current values.
  std::vector<double> all(mParams.size(), kUnchangedMarker);
  for (auto [idx, v] : values)
    if (idx >= 0 && idx < NParams()) all[static_cast<size_t>(idx)] = v;
  it->mChunk.Clear();
  for (double v : all) it->mChunk.PutDouble(v);
}

bool IPlugBase::SerializeParams(ByteChunk& chunk) {
  critical_section_guard lock(mMutex);
  for (const IParam& p : mParams) chunk.PutDouble(p.Value());
  return true;
}

int IPlugBase::UnserializeParams(const ByteChunk& chunk, int pos) {
  critical_section_guard lock(mMutex);
  // A chunk that cannot hold every value is refused whole: no half-restored state.
  if (pos < 0 || static_cast<int64_t>(pos) + 8 * static_cast<int64_t>(mParams.size()) > chunk.Size()) return -1;
  for (IParam& p : mParams) {
    double v = 0;
    pos = chunk.GetDouble(&v, pos);
    // Other values are clamped to their range by Set.
    if (v == kUnchangedMarker || !std::isfinite(v)) continue;
    p.Set(v);
  }
  // Replays every parameter through OnParamChange after the load.
  OnParamReset();
  return pos;
}

class changing_param_scope {
 public:
  changing_param_scope(IPlugBase& plug, int idx) : mPlug(plug), mPrevious(plug.mChangingParam) {
    plug.mChangingParam = idx;
  }
  ~changing_param_scope() { mPlug.mChangingParam = mPrevious; }
  changing_param_scope(const changing_param_scope&) = delete;
  changing_param_scope& operator=(const changing_param_scope&) = delete;

 private:
  IPlugBase& mPlug;
  int mPrevious;
};

void IPlugBase::ChangeParam(int idx) {
  critical_section_guard lock(mMutex);
  changing_param_scope scope(*this, idx);
  OnParamChange(idx);
}

// The restored values stand while they are replayed: controls the replay updates hand
// nothing back.
void IPlugBase::OnParamReset() {
  critical_section_guard lock(mMutex);
  changing_param_scope scope(*this, kReplayingParams);
  for (int i = 0; i < NParams(); ++i) OnParamChange(i);
}

bool IPlugBase::RestorePreset(int idx) {
  // Selecting the preset already current is refused.
  if (idx == mCurrentPresetIdx) return false;
  const int last = NPresets() - 1;
  // The last slot is never loaded or captured. Selecting it only changes the index and sends the
  // notices below.
  if (idx != last) {
    if (idx < 0 || idx > last) return false;
    IPreset& preset = mPresets[static_cast<size_t>(idx)];
    if (preset.mInitialized) {
      int previous = mCurrentPresetIdx;
      mCurrentPresetIdx = idx;
      // The new index stands while the state loads; a failed or empty restore (0 or less) puts the
      // old one back.
      if (UnserializeState(preset.mChunk, 0) <= 0) {
        mCurrentPresetIdx = previous;
        return false;
      }
    } else {
      // An empty slot captures the current state, named after the existing names that contain
      // "user preset": with two such names it becomes "user preset 3".
      int users = 0;
      for (const IPreset& p : mPresets) users += p.mName.find("user preset") != std::string::npos;
      char name[256];
      std::snprintf(name, sizeof name, "%s %d", "user preset", users + 1);
      preset.mInitialized = true;
      preset.mName = name;
      preset.mChunk.Clear();
      if (!SerializeState(preset.mChunk)) return false;
    }
  }
  mCurrentPresetIdx = idx;
  PresetsChangedByHost();
  // A program change on channel 0 carries only the low seven bits of the index: preset 130 sends
  // program 2.
  IMidiMsg program(0, 0xC0, static_cast<uint8_t>(idx & 0x7F), 0);
  ProcessMidiMsg(&program);
  RedrawParamControls();
  InformHostOfProgramChange();
  return true;
}

void IPlugBase::SetParameterFromGUI(int idx, double normalizedValue) {
  IParam* p = GetParam(idx);
  if (!p) return;
  {
    critical_section_guard lock(mMutex);
    // A control handing back what the plug-in is handling for the host right now: a replay,
    // the very parameter that arrived, or a value already held. Nothing to set or to tell.
    if (mChangingParam == kReplayingParams || mChangingParam == idx) return;
    // While a host change for another parameter is in progress, a control handing back the exact
    // normalised value already held is dropped.
    if (mChangingParam >= 0 && p->GetNormalized() == std::clamp(normalizedValue, 0.0, 1.0)) return;
    p->SetNormalized(normalizedValue);
    // A change that starts from the editor is marked kEditorChange; inside another change the mark
    // already set is kept.
    changing_param_scope scope(*this, mChangingParam == -1 ? kEditorChange : mChangingParam);
    OnParamChange(idx);
  }
  // Outside the lock: a host may answer on this thread and call back in.
  BeginInformHostOfParamChange(idx);
  // Reports the value as it now stands, which differs from normalizedValue when the limits refused
  // it.
  InformHostOfParamChange(idx, p->GetNormalized());
  EndInformHostOfParamChange(idx);
}

void IPlugBase::AttachGraphics(IGraphics* graphics) {
  mGraphics.reset(graphics);
  if (!graphics) return;
  // Pushes every current value to the new editor so its controls start in step with the
  // parameters.
  for (int i = 0; i < NParams(); ++i)
    if (IParam* p = GetParam(i)) graphics->SetParameterFromPlug(i, p->GetNormalized(), true);
}

double IPlugBase::GetTempo() {
  ITimeInfo t;
  GetTime(&t);
  return t.mTempo;
}

void IPlugBase::GetTimeSig(int* numerator, int* denominator) {
  ITimeInfo t;
  GetTime(&t);
  if (numerator) *numerator = t.mNumerator;
  if (denominator) *denominator = t.mDenominator;
}

int IPlugBase::GetSamplePos() {
  ITimeInfo t;
  GetTime(&t);
  // The low 32 bits of the whole sample position, as a host's 64-bit count gives them; a
  // position no 64-bit count holds gives 0.
  const double pos = std::trunc(t.mSamplePos);
  // NaN and positions beyond 64 bits fail this test and give 0. 4294967301 (2^32 + 5) gives 5.
  if (!(pos >= -9.2e18 && pos <= 9.2e18)) return 0;
  return static_cast<int>(static_cast<int32_t>(static_cast<int64_t>(pos)));
}

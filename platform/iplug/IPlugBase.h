#pragma once
// The kit's plug-in base: identity, parameters, presets and their chunks, channels, the
// controller map, the re-entrant plug-in lock, and the hooks an API class and a product implement.
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <memory>

#include "ByteChunk.h"
#include "IGraphics.h"
#include "IMidiMsg.h"
#include "IParam.h"
#include "ITimeInfo.h"
#include "critical_section.h"

// Identity constants handed to the API class.
struct plug_identity {
  int nParams = 0;
  const char* channelIOStr = "";
  int nPresets = 0;
  const char* effectName = "";
  const char* productName = "";
  const char* mfrName = "";
  int vendorVersion = 0;
  int uniqueID = 0;
  int mfrID = 0;
  int latency = 0;
  bool plugDoesMidi = false;
  bool plugDoesChunks = false;
  bool plugIsInst = false;
  int plugScChans = 0;
};

constexpr int MakeFourCC(char a, char b, char c, char d) {
  return static_cast<int>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                          (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                          (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                          static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

class IPlugBase {
 public:
  static constexpr int kCCMapSize = 130;  // 0-127 controllers, 128 aftertouch, 129 pitch bend
  static constexpr double kUnchangedMarker = 9.999e-8;

  struct IPreset {
    bool mInitialized = false;
    std::string mName = "empty";
    ByteChunk mChunk;
  };

  explicit IPlugBase(const plug_identity& id);
  // Parameters only (for tests of parts that need no identity).
  explicit IPlugBase(int nParams);
  virtual ~IPlugBase() = default;
  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // ---- identity ----
  const plug_identity& Identity() const { return mIdentity; }
  const char* GetEffectName() const { return mIdentity.effectName; }
  const char* GetMfrName() const { return mIdentity.mfrName; }
  const char* GetProductName() const { return mIdentity.productName; }
  int GetEffectVersion() const { return mIdentity.vendorVersion; }
  int GetUniqueID() const { return mIdentity.uniqueID; }
  int GetMfrID() const { return mIdentity.mfrID; }
  // The latency the plug-in reports now: the identity's until SetLatency changes it.
  int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
  bool IsInstrument() const { return mIdentity.plugIsInst; }
  bool DoesMIDI() const { return mIdentity.plugDoesMidi; }

  // ---- parameters ----
  int NParams() const { return static_cast<int>(mParams.size()); }
  // Null for an index outside the table.
  IParam* GetParam(int idx) { return (idx >= 0 && idx < NParams()) ? &mParams[static_cast<size_t>(idx)] : nullptr; }

  // ---- channels ----
  int NInChannels() const { return static_cast<int>(mInConnected.size()); }
  int NOutChannels() const { return static_cast<int>(mOutConnected.size()); }
  bool IsOutChannelConnectedKit(int idx) const {
    return idx >= 0 && idx < NOutChannels() && mOutConnected[static_cast<size_t>(idx)];
  }
  void SetOutputChannelConnections(int first, int n, bool connected);
  // Legal channel counts from the I/O text ("0-1 0-2").
  bool LegalIO(int nIn, int nOut) const;

  // ---- processing ----
  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  void SetSampleRate(double sr) { mSampleRate = sr; }
  void SetBlockSize(int n) { mBlockSize = n; }
  bool GetIsBypassed() const { return mIsBypassed; }
  void SetBypassed(bool b) { mIsBypassed = b; }

  // ---- presets and state ----
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx.load(std::memory_order_relaxed); }
  const char* GetPresetName(int idx) const;
  const IPreset* GetPreset(int idx) const;
  // Fills the first unfilled preset with the named values; every other parameter holds the marker.
  void MakePresetFromNamedParams(const char* name, const std::vector<std::pair<int, double>>& values);
  virtual bool RestorePreset(int idx);
  bool SerializeParams(ByteChunk& chunk);
  // Reads every parameter from pos; -1 (and nothing applied) when the chunk is too short.
  int UnserializeParams(const ByteChunk& chunk, int pos);
  virtual bool SerializeState(ByteChunk& chunk) { return SerializeParams(chunk); }
  virtual int UnserializeState(const ByteChunk& chunk, int pos) { return UnserializeParams(chunk, pos); }

  // ---- the kit's hooks a product overrides ----
  virtual void Reset() {}
  virtual void OnParamChange(int paramIdx) {}
  virtual void OnParamReset();
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) {}
  virtual void ProcessMidiMsg(IMidiMsg* msg) {}
  virtual bool HostRequestingAboutBox() { return false; }
  virtual void PresetsChangedByHost() {}

  // ---- operations this instrument adds; only the product implements them ----
  virtual void OnHostTransportStarted() = 0;
  virtual void OnHostTransportStopped() = 0;
  virtual int PresetIdxFromNormalized(double normalized) = 0;
  virtual int GetMidiLearnParamBase() = 0;
  virtual bool IsMidiLearnActive() = 0;
  virtual bool AcceptParamChange(int paramIdx, double normalized) = 0;
  virtual void CloseOverlays() = 0;

  // ---- host notifications; each API class implements them ----
  // Any thread may call them: an API class whose host wants them on its user-interface thread
  // posts them and delivers them from there.
  virtual void BeginInformHostOfParamChange(int idx) {}
  virtual void InformHostOfParamChange(int idx, double normalizedValue) {}
  virtual void EndInformHostOfParamChange(int idx) {}
  virtual void InformHostOfProgramChange() {}
  virtual void GetTime(ITimeInfo* timeInfo) {}
  // The transport of the last block. An API class without its own answers gives those of its
  // GetTime record (the record's defaults where it fills none).
  virtual double GetTempo();
  virtual void GetTimeSig(int* numerator, int* denominator);
  virtual int GetSamplePos();
  virtual bool IsRenderingOffline() const { return false; }
  // Any thread; an API class also tells its host.
  virtual void SetLatency(int samples) { mLatency.store(samples, std::memory_order_relaxed); }
  // A right press in the editor on a control bound to parameter idx, at x, y: true when the host
  // took it (its own menu for the parameter popped up, whatever it answered), and the control
  // then gets no press.
  virtual bool HostTakesRightPress(int idx, int x, int y) { return false; }
  // An editor control moved a parameter: set it, let the product react, tell the host.
  virtual void SetParameterFromGUI(int idx, double normalizedValue);

  // Marks the calling thread as the audio thread for the scope's life: work that sleeps, reads
  // files or must run on the user-interface thread is then handed elsewhere.
  class audio_thread_scope {
   public:
    audio_thread_scope();
    ~audio_thread_scope();
    audio_thread_scope(const audio_thread_scope&) = delete;
    audio_thread_scope& operator=(const audio_thread_scope&) = delete;

   private:
    bool previous;
  };
  static bool OnAudioThread();

  // ---- editor ----
  IGraphics* GetGUI() const { return mGraphics.get(); }
  // Takes the editor; every control then shows its parameter.
  void AttachGraphics(IGraphics* graphics);
  // Asks the editor to show every parameter's value again. Any thread: the editor's own
  // thread picks it up before it paints next.
  virtual void RedrawParamControls() { mParamControlsStale.store(true); }
  bool TakeParamControlsStale() { return mParamControlsStale.exchange(false); }

  // Hands one parameter's new value to OnParamChange, remembering which parameter is being
  // handled: a control that the handling updates and that hands the same parameter back is
  // only restating it, and must not overwrite or echo the value that arrived.
  void ChangeParam(int idx);

  // Read by the host's user-interface thread while the audio thread assigns controllers.
  std::atomic<int> mCCMap[kCCMapSize];

  // The plug-in lock: guards every change of plug-in state. Re-entrant.
  critical_section mMutex;

 protected:
  plug_identity mIdentity;
  std::vector<IParam> mParams;
  std::vector<IPreset> mPresets;
  std::vector<bool> mInConnected, mOutConnected;
  std::vector<std::pair<int, int>> mChannelIO;
  std::atomic<int> mCurrentPresetIdx{0};  // the host reads it from its user-interface thread
  std::atomic<int> mLatency{0};
  double mSampleRate = 96000;
  int mBlockSize = 0;
  bool mIsBypassed = false;
  std::unique_ptr<IGraphics> mGraphics;
  std::atomic<bool> mParamControlsStale{false};
  // Under mMutex: the parameter OnParamChange is handling for the host or a controller (-1
  // none, kReplayingParams while a restore replays them all, kEditorChange for a change the
  // editor made, whose controls may restate any value).
  static constexpr int kReplayingParams = -2;
  static constexpr int kEditorChange = -3;
  int mChangingParam = -1;
  friend class changing_param_scope;

 protected:
  // For OnParamChange overrides: marks idx as the parameter being handled, unless a change or
  // a replay is marked already. Hold mMutex.
  class param_change_mark {
   public:
    param_change_mark(IPlugBase& plug, int idx) : mPlug(plug), mPrevious(plug.mChangingParam) {
      if (mPrevious == -1) plug.mChangingParam = idx;
    }
    ~param_change_mark() { mPlug.mChangingParam = mPrevious; }
    param_change_mark(const param_change_mark&) = delete;
    param_change_mark& operator=(const param_change_mark&) = delete;

   private:
    IPlugBase& mPlug;
    int mPrevious;
  };
};

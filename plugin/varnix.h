#pragma once
// The plug-in class: one object per instance, shared by every build.
#include <memory>

#include "IvandrilDownloadControlCallback.h"
#include "VandrilEULANotifications.h"
#include "plug_api.h"
#include "vandril.h"

class IKeyboardControl;
class IvandrilHZControl;
class IvandrilSelectionControl;
class IvandrilFaderControl;
class IvandrilUpdateControl;
class IvandrilNewControl;
class IvandrilEULAControl;

class varnix : public varnix_api,
               public vandril,
               public VandrilEULANotifications,
               public IvandrilDownloadControlCallback {
 public:
  explicit varnix(const varnix_instance_info& info);
  ~varnix() override;

  // ---- kit hooks ----
  void Reset() override;
  void OnParamChange(int paramIdx) override;
  void OnParamReset() override;
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;
  void ProcessMidiMsg(IMidiMsg* msg) override;
  bool HostRequestingAboutBox() override;
  void PresetsChangedByHost() override;

  // ---- operations added to the kit ----
  void OnHostTransportStarted() override;
  void OnHostTransportStopped() override;
  int PresetIdxFromNormalized(double normalized) override;
  int GetMidiLearnParamBase() override;
  bool IsMidiLearnActive() override;
  bool AcceptParamChange(int paramIdx, double normalized) override;
  void CloseOverlays() override;

  // ---- engine interface ----
  const char* GetProductCode() override;
  const char* GetDownloadProductCode() override;
  int GetVersion() override;
  const char* GetDataPath() override;
  const char* GetDataFileBaseName() override;
  void ReloadInstrument(bool load_samples) override;
  void ShowSelectionOverlay() override;
  void HideSelectionOverlay() override;
  void ForwardMouseDown(int x, int y, const IMouseMod* mod) override;
  void ForwardMouseOver(int x, int y, const IMouseMod* mod) override;
  void SelectPreset(int index) override;
  bool RestorePreset(int index) override;
  bool IsHostPlaying() override;
  int GetKeyboardNote() override;
  int GetKeyboardVelocity() override;
  void RedrawActiveDots() override;
  int NPresets() override;
  bool IsOutChannelConnected(int channel) override;
  void SetParameterFromCC(int controller, int parameter, double value) override;
  void UpdateVelocityLights() override;
  int GetNeckDotPosition(int string, int fret, int axis) override;
  void ApplyVelocityCurve(int velocity_preset) override;

  // ---- demo_song_callback ----
  void SendMidi(IMidiMsg* msg) override;
  void SaveMuteState() override;
  void RestoreMuteState() override;
  bool IsSustainReversed() override;
  void StopAllVoices() override;

  // ---- IvandrilDownloadControlCallback / VandrilEULANotifications ----
  void OnDownloadFinished() override;
  void OnEULAAccepted() override;

  // The seventeen factory controller assignments, and the VST3 build's host ids.
  void InitDefaultMidiCCMap();
  // Whether all nine data files are there, the instrument files with usable headers.
  bool IsDataPresent();

  // The demo song stopped: the switch, the parameter and the host all read 0.
  void ResetPlayControl() override;

  bool host_playing = false;

  // Editor controls the parameter handling updates (null until the editor has them).
  polyphony_face* polyphony_control = nullptr;
  selection_face* bender_control = nullptr;
  selection_face* picking_control = nullptr;
  IControl* min_harmonic_fader = nullptr;
  IControl* max_harmonic_fader = nullptr;
  value_window_face* min_harmonic_window = nullptr;
  value_window_face* max_harmonic_window = nullptr;
  // The sample-rate lamp that Reset updates.
  IvandrilHZControl* sample_rate_lamp = nullptr;
  // The on-screen keyboard the render polls for its pressed key; set with keyboard_control.
  IKeyboardControl* keyboard = nullptr;
  // The help overlay, closed by CloseOverlays as Esc closes it.
  IControl* help_overlay = nullptr;
  // The overlay over the whole editor while a drop-down list is open; it forwards to the
  // drop-downs behind picking_control, preset_selector, velocity_preset_selector,
  // bender_control and polyphony_control.
  IvandrilSelectionControl* selection_overlay = nullptr;
  // The notices over the editor; the consent panel also tells OnEULAAccepted which choice was made.
  IvandrilUpdateControl* update_panel = nullptr;
  IvandrilNewControl* announcement_panel = nullptr;
  IvandrilEULAControl* consent_panel = nullptr;
  // The neck preset selector is never attached to the editor, so the plug-in owns it.
  std::unique_ptr<IControl> neck_preset_selector_owned;

 private:
  void SetEngineStartingSettings();
  void MakePresets();
  void StopDemoSongSequence();
  // Without the editor's selector and faders nothing hands the velocity preset, the gain and
  // the map back to their parameters: do it here so parameters, state and engine agree.
  void SyncVelocityParameters();
  // Selects the song of a preset now, or through the worker from the audio thread.
  void SelectDemoSongFor(int preset);
  // The steps of OnParamChange: the plain stores of its table (true when the parameter is one),
  // then one handler for each parameter whose change does more.
  bool StoreSetting(int paramIdx, int v);
  void OnLearnProxyChange(int paramIdx);
  void OnControllerNumberChange(int paramIdx, IParam& param, int v);
  void OnPolyphonyChange(int v);
  void OnNeckPositionChange(int paramIdx, int v);
  void OnMinHarmonicMixChange(int v);
  void OnMaxHarmonicMixChange(int v);
  void OnMuteBehaviorChange(int v);
  void OnMuteNotesChange(int v);
  void OnVelocitySettingChange(int paramIdx, int v);
  void OnUIPresetChange(int v);
  void OnPlayDemoSongChange(int v);
  void OnPickingBehaviourChange(int v);
  void OnSelectedInstrumentChange(int v);
  void OnPinchHarmonicChange(int paramIdx, int v);
  // Set while OnParamReset replays every parameter after a state or preset restore.
  bool replaying_parameters = false;
  // The velocity-map sliders as faders, cast once per pointer the engine holds.
  IControl* light_slider_source[10] = {};
  IvandrilFaderControl* light_sliders[10] = {};
};

// Creates one instance at a time; null when construction failed.
varnix* MakePlug(const varnix_instance_info& info = varnix_instance_info());

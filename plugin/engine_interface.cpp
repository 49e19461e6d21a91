// How the plug-in class answers the engine, the demo-song player and the panels.
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "IvandrilEULAControl.h"
#include "IKeyboardControl.h"
#include "IvandrilFaderControl.h"
#include "IvandrilDropDownControl.h"
#include "IvandrilSelectionControl.h"
#include "identity.h"
#include "instrument_tables.h"
#include "parameter_table.h"
#include "varnix.h"

const char* varnix::GetProductCode() { return varnix_identity::kProductCode; }
const char* varnix::GetDownloadProductCode() { return varnix_identity::kDownloadProductCode; }
int varnix::GetVersion() { return varnix_identity::kVersion; }
const char* varnix::GetDataPath() { return data_path; }
const char* varnix::GetDataFileBaseName() { return varnix_identity::kDataFileBaseName; }
void varnix::ReloadInstrument(bool load_samples) { RebuildNoteMap(load_samples); }

void varnix::ShowSelectionOverlay() {
  if (!selection_overlay) return;
  selection_overlay->SetActive(true);
  if (IGraphics* gui = selection_overlay->GetGUI()) gui->HandleMouseOver(true);
}

void varnix::HideSelectionOverlay() {
  if (!selection_overlay) return;
  selection_overlay->SetActive(false);
  if (IGraphics* gui = selection_overlay->GetGUI()) gui->HandleMouseOver(false);
}

namespace {
// The drop-downs the selection overlay serves, in the order they get its events; faces that
// have no list behind them are skipped.
std::array<IvandrilDropDownControl*, 5> overlay_dropdowns(varnix& p) {
  auto list = [](auto* face) { return dynamic_cast<IvandrilDropDownControl*>(face); };
  return {list(p.picking_control), list(p.preset_selector), list(p.velocity_preset_selector), list(p.bender_control),
          list(p.polyphony_control)};
}
}  // namespace

// Each is asked whether it is open when its turn comes: an earlier one may have closed.
void varnix::ForwardMouseDown(int x, int y, const IMouseMod* mod) {
  for (IvandrilDropDownControl* d : overlay_dropdowns(*this)) {
    IMouseMod m = mod ? *mod : IMouseMod();
    if (d && d->IsOpen()) d->OnMouseDown(x, y, &m);
  }
}

void varnix::ForwardMouseOver(int x, int y, const IMouseMod* mod) {
  for (IvandrilDropDownControl* d : overlay_dropdowns(*this)) {
    IMouseMod m = mod ? *mod : IMouseMod();
    if (d && d->IsOpen()) d->OnMouseOver(x, y, &m);
  }
}

void varnix::SelectPreset(int index) { vandril::SelectPreset(index); }
bool varnix::RestorePreset(int index) { return varnix_api::RestorePreset(index); }
bool varnix::IsHostPlaying() { return host_playing; }

// Without a keyboard there is no key: -1, so the render never plays a phantom note. A key
// whose note (key + 36) would leave 0..127 counts as none.
int varnix::GetKeyboardNote() {
  const int key = keyboard ? keyboard->GetPressedKey() : -1;
  return key >= 0 && key <= 127 - 36 ? key : -1;
}
// 1 at the key's top edge, growing toward its bottom edge.
int varnix::GetKeyboardVelocity() {
  if (!keyboard) return 0;
  return std::clamp(static_cast<int>(keyboard->GetPressPosition() * 126 + 0.5) + 1, 1, 127);
}

void varnix::RedrawActiveDots() {
  if (active_dots_control) active_dots_control->MarkForRedraw();
}

int varnix::NPresets() { return varnix_api::NPresets(); }

bool varnix::IsOutChannelConnected(int channel) { return IsOutChannelConnectedKit(channel); }

void varnix::SetParameterFromCC(int controller, int parameter, double value) {
  (void)controller;
  IParam* p = GetParam(parameter);
  if (!p || !AcceptParamChange(parameter, value)) return;
  {
    critical_section_guard lock(mMutex);
    if (IGraphics* gui = GetGUI()) gui->SetParameterFromPlug(parameter, value, true);
    p->SetNormalized(value);
    ChangeParam(parameter);
  }
  BeginInformHostOfParamChange(parameter);
  EndInformHostOfParamChange(parameter);
}

void varnix::UpdateVelocityLights() {
  // From the render: only the light flags change; the sliders show them at their next redraw.
  // Runs every block: the cast is redone only when a slider pointer changed.
  for (int k = 0; k < 10; ++k) {
    if (velocity_faders[k] != light_slider_source[k]) {
      light_slider_source[k] = velocity_faders[k];
      light_sliders[k] = dynamic_cast<IvandrilFaderControl*>(velocity_faders[k]);
    }
    if (light_sliders[k]) light_sliders[k]->SetLight(velocity_lights[k]);
  }
}

int varnix::GetNeckDotPosition(int string, int fret, int axis) { return neck_dot_position(string, fret, axis); }

void varnix::ApplyVelocityCurve(int velocity_preset) {
  (void)velocity_preset;
  double map[10], g;
  if (!velocity_curve(preset_velocity, map, &g)) return;
  std::copy(std::begin(map), std::end(map), velocity_map);
  gain = g;
}

// ---- demo_song_callback ----

void varnix::SendMidi(IMidiMsg* msg) {
  // The demo song plays from the worker thread: a pedal retrigger adds voices at once, so it
  // must not run beside a render, which holds this lock as well.
  critical_section_guard lock(mMutex);
  ProcessMidiMsg(msg);
}

void varnix::SaveMuteState() { saved_mute = cc64_mute; }

void varnix::RestoreMuteState() {
  cc64_mute = reversed_sustain ? saved_mute : false;
  if (ui_animations && mute_lamp) mute_lamp->SetOn(cc64_mute);
}

bool varnix::IsSustainReversed() { return reversed_sustain; }

void varnix::StopAllVoices() {
  // Also called from the worker: the voices must not change under a running render.
  critical_section_guard lock(mMutex);
  ResetVoices();
}

// ---- panels ----

void varnix::OnDownloadFinished() {
  // Runs on a worker thread. The first instance to get here reads the bank, once for the
  // process, under the process-wide mutex; the others wait for that read without holding
  // their own lock, so their audio goes on meanwhile, then rebuild their note maps.
  { std::lock_guard<std::recursive_mutex> wait_for_bank(process_bank_mutex()); }
  // The render must not run while voices and the note map change.
  critical_section_guard lock(mMutex);
  ResetVoices();
  LoadInstrumentIndex();
  ResetVoices();
  ReloadInstrument(true);
}

void varnix::OnEULAAccepted() {
  stats_enabled = true;
  // The basic choice shares the settings without the machine facts.
  machine_facts_consent = consent_panel && consent_panel->IsFullChosen();
}

// ---- kit entries ----

void varnix::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) {
  audio_thread_scope audio;
  RenderBlock(inputs, outputs, nFrames);
}

void varnix::ProcessMidiMsg(IMidiMsg* msg) { HandleMidiMsg(msg); }

void varnix::InitDefaultMidiCCMap() {
  const int assignments[17][3] = {
      {14, kNoteAttack, 90},        {15, kNoteDetune, 92},       {25, kGain, 102},
      {16, kVolumeControl, 82},     {0, kUIPreset, 113},         {0, kVelocityPreset, 114},
      {19, kPitchBenderInterval, 94}, {23, kPitchBendLastNotes, 99}, {17, kMinHarmonicMix, 95},
      {18, kMaxHarmonicMix, 96},    {24, kModLastNotes, 100},    {20, kPolyphony, 81},
      {28, kFineTune, 93},          {26, kPitchBenderBehaviour, 140}, {27, kPickingBehaviour, 141},
      {0, kMuteNotes, 98},          {21, kDampingForce, 142},
  };
  for (const auto& a : assignments) AssignMidiCC(a[0], a[1], a[2]);
  if (format_kind == varnix_identity::kFormatVST3) {
    mCCMap[64] = varnix_identity::kHostIdSustain;
    mCCMap[66] = varnix_identity::kHostIdSustain;
    mCCMap[1] = varnix_identity::kHostIdModWheel;
    mCCMap[129] = varnix_identity::kHostIdPitchBend;
  }
}

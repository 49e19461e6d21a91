// Construction, destruction and the kit hooks of the plug-in class.
#include "varnix.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "IGraphics.h"
#include "IvandrilDownloadControl.h"
#include "IvandrilHZControl.h"
#include "IvandrilSelectionControl.h"
#include "data_file.h"
#include "data_folder.h"
#include "data_set_check.h"
#include "editor_layout.h"
#include "identity.h"
#include "parameter_table.h"
#include "vandril_sites.h"

namespace {
constexpr double kStringGain[7] = {3.5, 3.5, 5.5, 6.2, 6.0, 6.0, 6.0};
}

varnix::varnix(const varnix_instance_info& info)
    : varnix_api(varnix_identity::For(info.format_kind, kNumParams)),
      vandril(info.format_kind, this, 96000.0, 10.0, kStringGain, true, 0.125) {
  SeedRandom(static_cast<uint32_t>(std::time(nullptr)));

  // The editor exists from here; the host sees it only after it is attached at the end of its build.
  auto gui = std::make_unique<IGraphics>(this, varnix_identity::kEditorWidth, varnix_identity::kEditorHeight);
  gui->SetModuleResources(varnix_module_resources());
  gui->AttachBackground(7102, "resources/img/bg.png");

  std::string folder = resolve_data_folder(1024 - 64);
  std::snprintf(data_path, sizeof data_path, "%s", folder.c_str());

  // The song of preset 0 is loaded, not played; the worker is not running yet.
  worker.SelectDemoSong(0);
  host_playing = false;
  SetEngineStartingSettings();

  init_parameters(*this);

  // The usage report names the build and the system it ran on.
  std::snprintf(format_text, sizeof format_text, "%s",
                format_kind == varnix_identity::kFormatAAX          ? "AAX"
                : format_kind == varnix_identity::kFormatStandalone ? "APP"
                                                                    : "VST3");
  std::snprintf(system_text, sizeof system_text, "%s", "WINDOWS");

  volume_current = volume_target;
  sample_rate = recording_rate;
  sample_period = 1 / sample_rate;

  build_editor(*this, *gui);
  AttachGraphics(gui.release());

  // Instrument data: join a download another instance shows or runs, load data that is
  // there, or offer the download.
  IvandrilDownloadControl* download_panel = worker.download_control;
  if (GetStatus() != IvandrilGlobalDownloadCallback::kIdle) {
    worker.reload_pending = true;
    if (download_panel) download_panel->SetDirty(true);
  } else if (IsDataPresent()) {
    if (download_panel)
      download_panel->SetIdle();
    else
      SetStatus(IvandrilGlobalDownloadCallback::kIdle);
    LoadInstrumentIndex();
  } else {
    worker.reload_pending = true;
    if (download_panel)
      download_panel->ShowDataMissing();
    else
      SetStatus(IvandrilGlobalDownloadCallback::kDataMissing);
  }

  ResetVoices();
  MakePresets();
  varnix_api::RestorePreset(varnix_identity::kNumPresets - 1);

  std::snprintf(usage.version, sizeof usage.version, "%s", "v1.5.0");
  std::snprintf(usage.product, sizeof usage.product, "%s", GetDownloadProductCode());

  worker.Start();
}

varnix::~varnix() {
  // The worker calls into this object: it must end before any part of it goes.
  worker.StopAndJoin();
}

void varnix::SetEngineStartingSettings() {
  polyphony = 64;
  volume_target = 50;
  pickup_mix_target = 0;
  pickup_mix_current = 0;
  pickup_mix_inv = 1;
  stroke_mix_target = 0;
  stroke_mix_inv = 1;
  stroke_mix_current = 0;
  for (int& f : neck_fret) f = 0;
  attack = 0.2;
  attack_header = true;
  release_shape = 0;
  detune = 10;
  bender_behaviour = 1;
  pickup_a = 1;
  pickup_b = 5;
  {
    std::lock_guard<std::recursive_mutex> g(process_bank_mutex());
    if (instance) {
      if (selected_instrument >= 0 && selected_instrument < data_format::kMaxInstruments)
        instance->instrument_in_use[selected_instrument] = false;
      selected_instrument = 0;
      instance->instrument_in_use[0] = true;
    } else {
      selected_instrument = 0;
    }
  }
  MarkPickupGroupsInUse();
  fine_tune = 0;
  bend_interval = 2;
  for (int k = 0; k < 5; ++k) {
    harmonic_weights[k][0] = 0;
    harmonic_weights[k][1] = 1;
  }
  harmonic_weights[5][0] = 1;  // "Pinch Harmonic Default"
  harmonic_weights[5][1] = 0;
  mod_min = 0;
  mod_wheel = 0;
  if (ui_animations) ShowModWheel();
  mod_max = 1;
  mute_behavior = 0;
  damping_force = 100;
  reversed_sustain = false;
  bend_last_notes = 1;
  mod_last_notes = 1;
  play_extrapolated = true;
  gain = 0.5;
  const double map[10] = {0.12, 0.14, 0.18, 0.22, 0.32, 0.64, 0.8, 0.88, 0.9, 1};
  for (int k = 0; k < 10; ++k) velocity_map[k] = map[k];
  preset_global = 13;
  preset_velocity = 3;
  preset_neck = 1;
  ui_animations = true;
  demo_song_on = false;
  link_mod_and_bend = false;
  shorter_samples = false;
  saved_mute = false;
  long_sample_seconds = 40;
}

// The download panel's test: the nine files, and headers the engine accepts.
bool varnix::IsDataPresent() { return data_set_present(data_path, GetProductCode()); }

varnix* MakePlug(const varnix_instance_info& info) {
  std::lock_guard<std::recursive_mutex> g(instance_lifecycle_mutex());
  try {
    return new varnix(info);
  } catch (...) {
    // new frees the memory of a constructor that throws; the host gets no object.
    return nullptr;
  }
}

// ---- kit hooks ----

void varnix::Reset() {
  critical_section_guard lock(mMutex);
  {
    critical_section_guard queue(worker.lock);
    if (midi_queue) midi_queue->Resize(kQueueSize);
  }
  double rate = GetSampleRate();
  if (std::isfinite(rate) && rate > 0) {
    sample_rate = rate;
    sample_period = 1 / rate;
  }
  // A rate that is no int (NaN, huge) shows the "other rate" frame.
  if (sample_rate_lamp)
    sample_rate_lamp->SetSampleRate(std::isfinite(rate) && rate > 0 && rate < INT_MAX ? static_cast<int>(rate) : 0);
}

void varnix::PresetsChangedByHost() {
  const int n = GetCurrentPresetIdx();
  if (preset_global == n) return;
  SaveMuteState();
  preset_global = n;
  SelectDemoSongFor(n);
  if (preset_selector) preset_selector->SetIndex(n);
  StopDemoSongSequence();
  RestoreMuteState();
}

bool varnix::HostRequestingAboutBox() {
  critical_section_guard lock(mMutex);
  // Opens only when the system reports a connection, with no box either way.
  if (IGraphics* gui = GetGUI()) gui->OpenURL(vandril_sites::kMakerSite, nullptr, nullptr, nullptr, false);
  return true;
}

void varnix::OnHostTransportStarted() {
  host_playing = true;
  SaveMuteState();
}

void varnix::OnHostTransportStopped() {
  host_playing = false;
  // From the worker thread: the voices must not change under a running render.
  critical_section_guard lock(mMutex);
  RestoreMuteState();
  ResetVoices();
}

// Hosts select program i of N by sending i / (N - 1).
int varnix::PresetIdxFromNormalized(double x) {
  const int last = varnix_identity::kNumPresets - 1;
  if (!std::isfinite(x)) return 0;
  return static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * last));
}
int varnix::GetMidiLearnParamBase() { return kFirstLearnProxy; }

bool varnix::IsMidiLearnActive() { return midi_page && midi_page->IsPageOpen(); }

bool varnix::AcceptParamChange(int paramIdx, double x) {
  if (paramIdx >= kFirstCCParam && paramIdx <= kLastCCParam) return false;
  if (paramIdx == kMinHarmonicMix || paramIdx == kMaxHarmonicMix) {
    IParam* self = GetParam(paramIdx);
    IParam* other = GetParam(paramIdx == kMinHarmonicMix ? kMaxHarmonicMix : kMinHarmonicMix);
    if (!std::isfinite(x)) return false;
    double plain = self->GetMin() + std::pow(x, self->GetShape()) * (self->GetMax() - self->GetMin());
    if (paramIdx == kMinHarmonicMix) return !(plain > other->Value() - 15);
    return !(plain < other->Value() + 15);
  }
  return true;
}

void varnix::CloseOverlays() {
  // First: Esc closes the help overlay and switches the editor's mouse-over handling off.
  if (help_overlay) help_overlay->OnKeyDown(0, 0, 27);
  // Then Esc closes the MIDI CC page, which enters its fields into the controller map.
  if (midi_page) midi_page->PressEscape();
  // Last: Esc closes an open drop-down list without a choice.
  if (selection_overlay) selection_overlay->OnKeyDown(0, 0, 27);
}

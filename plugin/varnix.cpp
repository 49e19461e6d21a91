// Construction, destruction and the kit hooks of the plug-in class.
#include "varnix.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <mutex>
#include <string>

#include "IvandrilHZControl.h"
#include "data_file.h"
#include "data_folder.h"
#include "identity.h"
#include "parameter_table.h"

namespace {
constexpr double kStringGain[7] = {3.5, 3.5, 5.5, 6.2, 6.0, 6.0, 6.0};
}

varnix::varnix(const varnix_instance_info& info)
    : varnix_api(varnix_identity::For(info.format_kind, kNumParams)),
      vandril(info.format_kind, this, 96000.0, 10.0, kStringGain, true, 0.125) {
  SeedRandom(static_cast<uint32_t>(std::time(nullptr)));

  AttachGraphics(new IGraphics(this, varnix_identity::kEditorWidth, varnix_identity::kEditorHeight));

  std::string folder = resolve_data_folder(1024 - 64);
  std::snprintf(data_path, sizeof data_path, "%s", folder.c_str());

  host_playing = false;
  SetEngineStartingSettings();

  init_parameters(*this);

  volume_current = volume_target;
  sample_rate = recording_rate;
  sample_period = 1 / sample_rate;

  // The editor's controls come with the editor; the parts of its build that are not
  // drawing happen here in the same order.
  set_harmonic_mix_limits(*this);
  InitDefaultMidiCCMap();
  if (GetValue()) {
    SetValue(false);
    SetStatus(IvandrilGlobalDownloadCallback::kIdle);
    SetMessage("...");
  }
  stats_enabled = false;

  for (const char* name : {"telemetry_full_accepted", "telemetry_basic_accepted"}) {
    char path[2048];
    int n = std::snprintf(path, sizeof path, "%s%s.ZorbilTanqData", data_path, name);
    if (n <= 0 || n >= static_cast<int>(sizeof path)) continue;
    if (FILE* f = open_data_file(path, "rb")) {
      std::fclose(f);
      stats_enabled = true;
    }
  }

  if (GetStatus() != IvandrilGlobalDownloadCallback::kIdle) {
    worker.reload_pending = true;
  } else if (IsDataPresent()) {
    SetStatus(IvandrilGlobalDownloadCallback::kIdle);
    LoadInstrumentIndex();
  } else {
    worker.reload_pending = true;
    SetStatus(IvandrilGlobalDownloadCallback::kDataMissing);
  }

  ResetVoices();
  MakePresets();
  varnix_api::RestorePreset(varnix_identity::kNumPresets - 1);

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

bool varnix::IsDataPresent() {
  const char* names[] = {"Instrument.0.ZorbilTanqData", "Instrument.1.ZorbilTanqData", "Instrument.2.ZorbilTanqData",
                         "Instrument.3.ZorbilTanqData", "Instrument.4.ZorbilTanqData", "Instrument.5.ZorbilTanqData",
                         "Instrument.6.ZorbilTanqData", "Instrument.7.ZorbilTanqData", "v.145.ZorbilTanqData"};
  for (const char* name : names) {
    char path[2048];
    int n = std::snprintf(path, sizeof path, "%s%s", data_path, name);
    if (n <= 0 || n >= static_cast<int>(sizeof path)) return false;
    FILE* f = open_data_file(path, "rb");
    if (!f) return false;
    std::fclose(f);
  }
  return true;
}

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
  // The help overlay, the MIDI CC page and the selection overlay arrive with the editor.
}

// The audio driver, its devices and the one output stream that feeds the plug-in object.
#include "audio_devices.h"

#include <RtAudio.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

#include "app_settings.h"
#include "app_shell.h"
#include "cancel_hold.h"
#include "debug_output.h"
#include "jack_clients.h"
#include "midi_ports.h"
#include "IPlugBase.h"

RtAudio* audio_object = nullptr;
std::vector<std::string> audio_device_names;
std::vector<unsigned> audio_input_ids;
std::vector<unsigned> audio_output_ids;

namespace {

constexpr unsigned kSilentCallbacks = 51;
constexpr double kOutputGain = 0.25;
constexpr unsigned kDefaultBufferFrames = 1024;
constexpr long kLargestBufferFrames = 65536;
constexpr const char* kDefaultDeviceName = "Default Device";

// The stream variables. The main thread sets them only while no stream runs; the callback
// thread owns them otherwise. Atomics, so that the hand-over needs no lock.
std::atomic<unsigned> buffer_frames{0};
std::atomic<unsigned> block_size{0};
std::atomic<unsigned> block_position{0};
std::atomic<unsigned> callback_count{0};
std::atomic<double> fade_gain{0};

const std::string no_name;

// Set while a stream we started should be running; a stream that stops without us stopping it
// (a device gone, the JACK server ended) is told once by WatchAudioStream.
std::atomic<bool> stream_started{false};
// Set by libjack's threads when the JACK server shut our stream's client down.
std::atomic<bool> jack_client_shut_down{false};
// libjack's clean-up count when the stream's client was opened; a later clean-up has freed it,
// even when its own shutdown notice never came (another client saw the end first).
unsigned stream_made_at = 0;
// Set when the audio library reported that the stream cannot go on (a PulseAudio server gone):
// the callback ends the stream, and further reports about it are not news.
std::atomic<bool> stream_failed{false};

// The last stream error the audio library reported, from whatever thread it ran on, for the
// main thread to print. One message at a time; later ones wait for the slot.
std::atomic<bool> error_slot_taken{false};
std::atomic<bool> error_ready{false};
char error_text[256];

void on_stream_error(RtAudioError::Type type, const std::string& text) {
  if (stream_failed.load() || jack_client_shut_down.load()) return;
  // A PulseAudio server that went away shows only as warnings from the callback thread's reads
  // and writes, which then fail at once, round after round.
  if (text.rfind("RtApiPulse::callbackEvent", 0) == 0) {
    stream_failed.store(true);
  } else if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) {
    // Other warnings (a late cycle, a probe) are the library's own business.
    return;
  }
  bool free_slot = false;
  if (!error_slot_taken.compare_exchange_strong(free_slot, true)) return;
  std::snprintf(error_text, sizeof error_text, "%s", text.c_str());
  error_ready.store(true, std::memory_order_release);
}

// Main thread: the reported error, once; empty when none.
std::string take_stream_error() {
  if (!error_ready.load(std::memory_order_acquire)) return std::string();
  std::string text = error_text;
  error_ready.store(false, std::memory_order_relaxed);
  error_slot_taken.store(false, std::memory_order_release);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

bool jack_driver() { return audio_object && audio_object->getCurrentApi() == RtAudio::UNIX_JACK; }

// Stops at the top instead of wrapping back into the silent callbacks after months of running.
unsigned next_count(unsigned count) { return count == UINT_MAX ? count : count + 1; }

bool stream_open() { return audio_object && audio_object->isStreamOpen(); }

// Whether the stream's JACK client is gone with its server: no call may go into it.
bool stream_client_gone() {
  return jack_client_shut_down.load() || (jack_driver() && stream_open() && JackCleanups() != stream_made_at);
}

// RtAudio keeps its JACK client inside the stream's handle, which it does not show: these reach
// it through the classes' protected members. The client is the handle's first member.
struct rtaudio_internals : RtAudio {
  static RtApi* api(RtAudio& audio) { return audio.*(&rtaudio_internals::rtapi_); }
};
struct rtapi_internals : RtApi {
  static void* handle(RtApi& api) { return (api.*(&rtapi_internals::stream_)).apiHandle; }
};

jack_client_t* stream_jack_client() {
  if (!jack_driver()) return nullptr;
  void* handle = rtapi_internals::handle(*rtaudio_internals::api(*audio_object));
  return handle ? *static_cast<jack_client_t**>(handle) : nullptr;
}

// libjack's notification or process thread, when the server shuts the client down. They replace
// the library's own handler, which prints and starts a thread that closes the client while this
// thread still runs (and may be cancelled mid-print): nothing here but a flag. libjack calls the
// one with the reason first and the plain one when a second thread finds the first taken.
void on_jack_shutdown(void*) { jack_client_shut_down.store(true); }
void on_jack_shutdown_with_reason(jack_status_t, const char*, void*) { jack_client_shut_down.store(true); }

// Audio objects whose JACK server ended under their stream. libjack frees such a client the
// next time the process opens one, so closing the stream would call into freed memory: each is
// kept, unused, until the process ends (one for each server that went away under the program).
void abandon_audio_object() {
  static auto* kept = new std::vector<RtAudio*>;
  kept->push_back(audio_object);
  try {
    audio_object = new RtAudio(RtAudio::UNIX_JACK);
    WatchJackCleanups();
  } catch (const RtAudioError& e) {
    e.printMessage();
    audio_object = nullptr;
  }
}

void close_stream() {
  stream_started.store(false);
  if (stream_client_gone()) {
    jack_client_shut_down.store(false);
    abandon_audio_object();
    return;
  }
  if (!stream_open()) return;
  try {
    if (audio_object->isStreamRunning()) audio_object->abortStream();
  } catch (const RtAudioError&) {
  }
  try {
    audio_object->closeStream();
  } catch (const RtAudioError&) {
  }
}

// Driver 0 is PulseAudio when a server answers, else ALSA; driver 1 is JACK.
RtAudio* make_audio_object(unsigned driver) {
  if (driver == 1) {
    auto* jack = new RtAudio(RtAudio::UNIX_JACK);
    // The JACK API sets libjack's message function of its own.
    WatchJackCleanups();
    return jack;
  }
  std::vector<RtAudio::Api> apis;
  RtAudio::getCompiledApi(apis);
  if (std::find(apis.begin(), apis.end(), RtAudio::LINUX_PULSE) != apis.end()) {
    auto* pulse = new RtAudio(RtAudio::LINUX_PULSE);
    if (pulse->getDeviceCount() > 0) return pulse;
    delete pulse;
  }
  return new RtAudio(RtAudio::LINUX_ALSA);
}

}  // namespace

bool CreateAudioDriver() {
  WatchJackCleanups();
  if (audio_object) {
    close_stream();
    delete audio_object;
    audio_object = nullptr;
  }
  try {
    audio_object = make_audio_object(current_settings ? current_settings->driver : 0);
  } catch (const RtAudioError& e) {
    e.printMessage();
    audio_object = nullptr;
  }
  if (!audio_object) {
    audio_input_ids.clear();
    audio_output_ids.clear();
    audio_device_names.clear();
  }
  return audio_object != nullptr;
}

void ProbeAudioDevices() {
  if (!audio_object) return;  // CreateAudioDriver emptied the lists when it failed
  // The JACK API opens a client of its own for the devices.
  WatchJackCleanups();
  JackStep("list audio devices");
  audio_input_ids.clear();
  audio_output_ids.clear();
  audio_device_names.clear();
  const unsigned count = audio_object->getDeviceCount();
  for (unsigned id = 0; id < count; ++id) {
    RtAudio::DeviceInfo info;
    try {
      info = audio_object->getDeviceInfo(id);
    } catch (const RtAudioError&) {
      info.probed = false;
    }
    audio_device_names.push_back(info.name);
    if (info.probed && info.name != "Generic Low Latency ASIO Driver") {
      if (info.inputChannels > 0) audio_input_ids.push_back(id);
      if (info.outputChannels > 0) audio_output_ids.push_back(id);
    } else {
      std::printf("%s: Probe Status = Unsuccessful\n", info.name.c_str());
    }
  }
  std::fflush(stdout);
}

int FindAudioDevice(const char* name) {
  if (!name) return -1;
  for (size_t id = 0; id < audio_device_names.size(); ++id)
    if (audio_device_names[id] == name) return static_cast<int>(id);
  return -1;
}

int FindAudioDeviceOrDefault(const char* name, bool output) {
  int id = FindAudioDevice(name);
  if (id >= 0 || !name || std::strcmp(name, kDefaultDeviceName) != 0 || !audio_object) return id;
  const std::vector<unsigned>& usable = output ? audio_output_ids : audio_input_ids;
  if (usable.empty()) return output ? -1 : FindAudioDeviceOrDefault(name, true);
  unsigned fallback = output ? audio_object->getDefaultOutputDevice() : audio_object->getDefaultInputDevice();
  if (std::find(usable.begin(), usable.end(), fallback) == usable.end()) fallback = usable.front();
  return static_cast<int>(fallback);
}

const std::string& AudioDeviceName(unsigned id) {
  return id < audio_device_names.size() ? audio_device_names[id] : no_name;
}

unsigned AudioDeviceOutputChannels(unsigned id) {
  if (!audio_object || id >= audio_device_names.size()) return 0;
  WatchJackCleanups();
  JackStep("ask audio device");
  try {
    return audio_object->getDeviceInfo(id).outputChannels;
  } catch (const RtAudioError&) {
    return 0;
  }
}

void CloseAudioStream() { close_stream(); }

bool AudioStreamRunning() { return audio_object && !stream_client_gone() && audio_object->isStreamRunning(); }

bool WatchAudioStream() {
  const bool running = AudioStreamRunning();
  std::string error = take_stream_error();
  if (stream_started.load() && !running) {
    // Told once: the next start (OK in the preferences) sets the watch again.
    stream_started.store(false);
    const char* what = jack_driver() ? "the JACK server stopped the audio stream"
                                     : "the audio stream stopped (the output device went away?)";
    DebugLine("%s%s%s; no audio until OK in File > Preferences... starts it again", what,
              error.empty() ? "" : ": ", error.c_str());
    // The library leaves a stream it gave up on open; one the JACK server ended is let go.
    close_stream();
  } else if (!error.empty()) {
    DebugLine("audio stream error: %s", error.c_str());
  }
  return running;
}

bool StartAudio() {
  if (!current_settings) return false;
  if (!audio_object) {
    DebugLine("no audio stream: the audio driver could not be made");
    return false;
  }
  AppSettings& s = *current_settings;
  const int output_id = FindAudioDeviceOrDefault(s.outdev, true);
  const int input_id = s.driver == 1 ? output_id : FindAudioDeviceOrDefault(s.indev, false);

  long rate = SettingsDecimal(s.sr);
  long frames = SettingsDecimal(s.iovs);
  // A buffer size that is no size at all (empty, negative, absurd) asks for the default.
  if (frames < 1 || frames > kLargestBufferFrames) frames = kDefaultBufferFrames;

  if (output_id < 0 || input_id < 0) {
    if (audio_output_ids.empty() && s.driver == 1)
      DebugLine("no audio stream: no JACK server is running; start it, then choose OK in File > Preferences...");
    else if (audio_output_ids.empty())
      DebugLine("no audio stream: no audio output device was found");
    else
      DebugLine("no audio stream: the output device \"%s\" is not there; choose one in File > Preferences...",
                s.outdev);
    return false;
  }

  // The stream takes two channels from out1 on: a first channel without a second after it
  // (0, or past the device's channels) starts again at the first pair.
  const unsigned channels = AudioDeviceOutputChannels(static_cast<unsigned>(output_id));
  if (s.out1 < 1 || (channels >= 2 && s.out1 > channels - 1)) {
    s.out1 = 1;
    s.out2 = 2;
  }
  const unsigned first_input = s.in1 > 0 ? s.in1 - 1u : 0u;

  auto try_open = [&](long r) {
    try {
      return r > 0 && OpenAudioStream(static_cast<unsigned>(input_id), static_cast<unsigned>(output_id),
                                      static_cast<unsigned>(r), static_cast<unsigned>(frames), first_input,
                                      s.out1 - 1u);
    } catch (...) {
      return false;
    }
  };

  bool opened = try_open(rate);
  for (unsigned fallback : kSampleRates) {
    if (opened) break;
    opened = try_open(fallback);
  }
  if (!opened) {
    // The record keeps the rate the user chose.
    const std::string error = take_stream_error();
    DebugLine("no audio stream: \"%s\" did not open at any sample rate%s%s", AudioDeviceName(output_id).c_str(),
              error.empty() ? "" : ": ", error.c_str());
    return false;
  }
  stream_started.store(true);

  std::snprintf(s.sr, sizeof s.sr, "%d", static_cast<int>(audio_object->getStreamSampleRate()));
  std::snprintf(s.iovs, sizeof s.iovs, "%d", static_cast<int>(buffer_frames.load()));
  std::snprintf(s.sigvs, sizeof s.sigvs, "%d", static_cast<int>(buffer_frames.load()));
  return true;
}

unsigned PrepareAudioStream(unsigned rate, unsigned frames) {
  // The render loop writes whole blocks straight into the device buffer: a block size that
  // does not divide the buffer (or none at all) would write past its end, so the buffer size
  // itself is taken then.
  long wanted = current_settings ? SettingsDecimal(current_settings->sigvs) : 0;
  unsigned size = frames;
  if (wanted >= 1 && frames > 0 && static_cast<unsigned long>(wanted) <= frames &&
      frames % static_cast<unsigned long>(wanted) == 0)
    size = static_cast<unsigned>(wanted);
  buffer_frames.store(frames);
  block_size.store(size);
  block_position.store(0);
  callback_count.store(0);
  fade_gain.store(0);
  // What came in while no stream ran is old news: played now it would all sound at once.
  DiscardPendingMidi();
  if (IPlugBase* p = CallbackTarget()) {
    critical_section_guard lock(p->mMutex);
    p->SetBlockSize(static_cast<int>(size));
    p->SetSampleRate(rate);
    p->Reset();
  }
  return size;
}

bool OpenAudioStream(unsigned input_id, unsigned output_id, unsigned rate, unsigned frames,
                     unsigned first_input_channel, unsigned first_output_channel) {
  if (!audio_object) return false;
  close_stream();

  const long wanted_block = current_settings ? SettingsDecimal(current_settings->sigvs) : 0;
  DebugLine("\ntrying to start audio stream @ %i sr, %i iovs, %i sigvs\nindev = %i:%s\noutdev = %i:%s",
            static_cast<int>(rate), static_cast<int>(frames), static_cast<int>(wanted_block),
            static_cast<int>(input_id), AudioDeviceName(input_id).c_str(), static_cast<int>(output_id),
            AudioDeviceName(output_id).c_str());

  RtAudio::StreamParameters output;
  output.deviceId = output_id;
  output.nChannels = 2;
  output.firstChannel = first_output_channel;
  RtAudio::StreamOptions options;
  options.flags = RTAUDIO_NONINTERLEAVED;
  options.numberOfBuffers = 0;
  options.priority = 0;
  unsigned chosen_frames = frames;
  stream_failed.store(false);
  WatchJackCleanups();
  JackStep("open audio stream");
  try {
    // The stream's close cancels the JACK threads these run on: never while they run.
    audio_object->openStream(&output, nullptr, RTAUDIO_FLOAT64, rate, &chosen_frames,
                             &holding_cancel<&AudioCallback>::Call, nullptr, &options,
                             &holding_cancel<&on_stream_error>::Call);
  } catch (const RtAudioError& e) {
    e.printMessage();
    return false;
  }
  // Its client is the last one opened: no clean-up can have freed it yet.
  stream_made_at = JackCleanups();
  // Before the client is activated, which is when libjack still takes its handlers.
  if (jack_client_t* client = stream_jack_client()) {
    jack_on_shutdown(client, &holding_cancel<&on_jack_shutdown>::Call, nullptr);
    jack_on_info_shutdown(client, &holding_cancel<&on_jack_shutdown_with_reason>::Call, nullptr);
  }
  if (chosen_frames == 0) {
    close_stream();
    return false;
  }
  unsigned actual_rate = audio_object->getStreamSampleRate();
  PrepareAudioStream(actual_rate > 0 ? actual_rate : rate, chosen_frames);
  JackStep("start audio stream");
  try {
    audio_object->startStream();
  } catch (const RtAudioError& e) {
    e.printMessage();
    close_stream();
    return false;
  }
  return true;
}

int AudioCallback(void* output, void* input, unsigned frames, double stream_time, unsigned status,
                  void* user_data) {
  // 2 has the library abort the stream, so its thread waits instead of failing round after round.
  if (stream_failed.load(std::memory_order_relaxed)) return 2;
  if (status) {
    std::fputs("Stream underflow detected!\n", stdout);
    std::fflush(stdout);
  }
  double* out = static_cast<double*>(output);
  const unsigned count = callback_count.load(std::memory_order_relaxed);
  if (count < kSilentCallbacks) {
    if (out) std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0);
    callback_count.store(next_count(count), std::memory_order_relaxed);
    return 0;
  }
  if (frames == 0 || !out) {
    callback_count.store(next_count(count), std::memory_order_relaxed);
    return 0;
  }

  IPlugBase* p = CallbackTarget();
  unsigned size = block_size.load(std::memory_order_relaxed);
  if (size == 0) size = frames;
  unsigned position = block_position.load(std::memory_order_relaxed);
  double gain = fade_gain.load(std::memory_order_relaxed);
  const double step = 1.0 / frames;
  bool cut = false;
  double* inputs[2] = {nullptr, nullptr};

  for (unsigned i = 0; i < frames; ++i) {
    position %= size;
    if (position == 0) {
      // A block never runs past the buffer: cut short, the next buffer starts a new one.
      const unsigned n = std::min(size, frames - i);
      cut = n < size;
      if (p) {
        double* outputs[2] = {out + i, out + frames + i};
        critical_section_guard lock(p->mMutex);
        DeliverPendingMidi(p);
        p->ProcessDoubleReplacing(inputs, outputs, static_cast<int>(n));
      } else {
        std::fill(out + i, out + i + n, 0.0);
        std::fill(out + frames + i, out + frames + i + n, 0.0);
      }
    }
    if (gain < 1) gain = std::min(1.0, gain + step);
    out[i] = out[i] * gain * kOutputGain;
    out[frames + i] = out[frames + i] * gain * kOutputGain;
    ++position;
  }
  if (cut) position = 0;

  block_position.store(position, std::memory_order_relaxed);
  fade_gain.store(gain, std::memory_order_relaxed);
  callback_count.store(next_count(count), std::memory_order_relaxed);
  return 0;
}

// The MIDI input and output ports and the input callback that feeds the plug-in object.
#include "midi_ports.h"

#include <RtMidi.h>
#include <jack/jack.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "IMidiMsg.h"
#include "app_settings.h"
#include "app_shell.h"
#include "debug_output.h"
#include "IPlugBase.h"

RtMidiIn* midi_input_object = nullptr;
RtMidiOut* midi_output_object = nullptr;
std::vector<std::string> midi_input_names;
std::vector<std::string> midi_output_names;

namespace {

std::atomic<bool> delivering{true};
std::atomic<int> deliveries_under_way{0};

// Single producer (the MIDI input thread), single consumer (the audio thread); the counters
// only grow, their difference is the number waiting.
IMidiMsg pending[kMidiBacklogLimit];
std::atomic<uint32_t> pending_added{0};
std::atomic<uint32_t> pending_taken{0};

bool add_pending(const IMidiMsg& msg) {
  const uint32_t added = pending_added.load(std::memory_order_relaxed);
  if (added - pending_taken.load(std::memory_order_acquire) >= static_cast<uint32_t>(kMidiBacklogLimit)) return false;
  pending[added % kMidiBacklogLimit] = msg;
  pending_added.store(added + 1, std::memory_order_release);
  return true;
}

// The ALSA sequencer for driver 0 and JACK MIDI for driver 1, each with the other behind it:
// a machine without a sequencer device still gets JACK MIDI.
std::vector<RtMidi::Api> midi_apis() {
  const bool jack_first = current_settings && current_settings->driver == 1;
  std::vector<RtMidi::Api> order = jack_first ? std::vector<RtMidi::Api>{RtMidi::UNIX_JACK, RtMidi::LINUX_ALSA}
                                              : std::vector<RtMidi::Api>{RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK};
  std::vector<RtMidi::Api> compiled;
  RtMidi::getCompiledApi(compiled);
  std::vector<RtMidi::Api> usable;
  for (RtMidi::Api api : order)
    for (RtMidi::Api c : compiled)
      if (c == api) usable.push_back(api);
  return usable;
}

void quiet(const char*) {}

// RtMidi makes a JACK port object even without a server, which then has no ports (and loses
// memory): ask the server first.
bool jack_server_answers() {
  jack_set_error_function(&quiet);
  jack_set_info_function(&quiet);
  jack_status_t status;
  jack_client_t* probe = jack_client_open("varnix-probe", JackNoStartServer, &status);
  if (probe) jack_client_close(probe);
  jack_set_error_function(nullptr);
  jack_set_info_function(nullptr);
  return probe != nullptr;
}

template <class Port>
Port* make_port(const char* client_name) {
  std::vector<RtMidi::Api> apis = midi_apis();
  for (size_t i = 0; i < apis.size(); ++i) {
    if (apis[i] == RtMidi::UNIX_JACK && !jack_server_answers()) {
      std::fprintf(stderr, "no JACK server for JACK MIDI\n");
      continue;
    }
    try {
      return new Port(apis[i], client_name);
    } catch (const RtMidiError& e) {
      // The library has printed it; the last failure ends the attempt.
      if (i + 1 == apis.size()) return nullptr;
    }
  }
  return nullptr;
}

template <class Port>
int find_port(Port* port, const char* name) {
  if (!name) return -1;
  if (std::strcmp(name, "off") == 0) return 0;
  if (!port) return -1;
  const unsigned count = port->getPortCount();
  for (unsigned k = 0; k < count; ++k) {
    std::string port_name;
    try {
      port_name = port->getPortName(k);
    } catch (const RtMidiError&) {
      continue;
    }
    if (port_name == name) return static_cast<int>(k) + 1;
  }
  return -1;
}

template <class Port>
void list_ports(Port* port, std::vector<std::string>& names) {
  names.assign(1, "off");
  const unsigned count = port->getPortCount();
  for (unsigned k = 0; k < count; ++k) {
    try {
      names.push_back(port->getPortName(k));
    } catch (const RtMidiError&) {
      names.push_back("");
    }
  }
}

template <class Port>
bool open_port(Port* port, int (*find)(const char*), char (&setting)[kSettingsTextSize], const char* name,
               const char* port_name) {
  int choice = find(name);
  if (choice == -1) {
    SetSettingText(setting, "off");
    WriteSettingsFile();
    choice = 0;
  }
  if (!port) return false;
  port->closePort();
  if (choice == 0) return true;
  port->openPort(static_cast<unsigned>(choice - 1), port_name);
  return true;
}

}  // namespace

bool CreateMidiPorts() {
  midi_input_object = make_port<RtMidiIn>("RtMidi Input Client");
  if (!midi_input_object) return false;
  midi_output_object = make_port<RtMidiOut>("RtMidi Output Client");
  if (!midi_output_object) return false;
  midi_input_object->setCallback(&MidiInputCallback, nullptr);
  midi_input_object->ignoreTypes(true, true, true);
  return true;
}

void ListMidiPorts() {
  if (!midi_input_object || !midi_output_object) return;
  list_ports(midi_input_object, midi_input_names);
  list_ports(midi_output_object, midi_output_names);
}

int FindMidiInputPort(const char* name) { return find_port(midi_input_object, name); }
int FindMidiOutputPort(const char* name) { return find_port(midi_output_object, name); }

bool OpenMidiInput(const char* name) {
  if (!current_settings) return false;
  return open_port(midi_input_object, &FindMidiInputPort, current_settings->midi_indev, name, "RtMidi Input");
}

bool OpenMidiOutput(const char* name) {
  if (!current_settings) return false;
  return open_port(midi_output_object, &FindMidiOutputPort, current_settings->midi_outdev, name, "RtMidi Output");
}

void MidiInputCallback(double time_stamp, std::vector<unsigned char>* message, void* user_data) {
  deliveries_under_way.fetch_add(1);
  struct leave {
    ~leave() { deliveries_under_way.fetch_sub(1); }
  } on_return;
  if (!delivering.load()) return;

  if (!CallbackTarget() || !message || message->empty()) return;
  const size_t length = message->size();
  if (length > 3) {
    DebugLine("NOT EXPECTING %d midi callback msg len", static_cast<int>(length));
    return;
  }
  const std::vector<unsigned char>& bytes = *message;
  IMidiMsg msg(0, bytes[0], length > 1 ? bytes[1] : 0, length > 2 ? bytes[2] : 0);

  const uint16_t channel = current_settings ? LoadInputChannel(*current_settings) : 0;
  if (channel != 0 && channel != (msg.mStatus % 16) + 1) return;

  add_pending(msg);
}

void StartMidiInputDelivery() { delivering.store(true); }

void StopMidiInputDelivery() {
  delivering.store(false);
  while (deliveries_under_way.load() > 0) std::this_thread::yield();
}

void DeliverPendingMidi(IPlugBase* target) {
  uint32_t taken = pending_taken.load(std::memory_order_relaxed);
  const uint32_t added = pending_added.load(std::memory_order_acquire);
  for (; taken != added; ++taken) {
    IMidiMsg msg = pending[taken % kMidiBacklogLimit];
    if (target) target->ProcessMidiMsg(&msg);
  }
  pending_taken.store(taken, std::memory_order_release);
}

void DiscardPendingMidi() { DeliverPendingMidi(nullptr); }

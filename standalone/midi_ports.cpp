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
#include "varnix.h"
#include "debug_output.h"
#include "IPlugBase.h"

RtMidiIn* midi_input_object = nullptr;
RtMidiOut* midi_output_object = nullptr;
std::vector<std::string> midi_input_names;
std::vector<std::string> midi_output_names;
bool midi_ports_listed = false;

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

// The names our MIDI objects take: a client and its one port on each side.
constexpr const char* kInputClient = "RtMidi Input Client";
constexpr const char* kInputPort = "RtMidi Input";
constexpr const char* kOutputClient = "RtMidi Output Client";
constexpr const char* kOutputPort = "RtMidi Output";

std::string own_port_name(const char* client, const char* port) { return std::string(client) + ":" + port; }

// A short-lived client that asks the running server; null when no server answers.
jack_client_t* open_probe() {
  jack_set_error_function(&quiet);
  jack_set_info_function(&quiet);
  jack_status_t status;
  jack_client_t* probe = jack_client_open("varnix-probe", JackNoStartServer, &status);
  jack_set_error_function(nullptr);
  jack_set_info_function(nullptr);
  return probe;
}

// RtMidi makes a JACK port object even without a server, which then has no ports (and loses
// memory): ask the server first.
bool jack_server_answers() {
  jack_client_t* probe = open_probe();
  if (probe) jack_client_close(probe);
  return probe != nullptr;
}

// Whether the running server has our port, connected to the named one. Asked through a probe
// of its own, never through the object, whose server may have gone.
bool connected_on_running_server(const std::string& own, const std::string& other) {
  jack_client_t* probe = open_probe();
  if (!probe) return false;
  jack_port_t* port = jack_port_by_name(probe, own.c_str());
  const bool connected = port && jack_port_connected_to(port, other.c_str());
  jack_client_close(probe);
  return connected;
}

// A JACK MIDI object is a client of the server it was made on. When that server ends, libjack
// frees the client the next time the process opens one, so any call into the object (its
// close and its destructor too) would touch freed memory. Such an object is kept, unused, until
// the process ends: one per side for each server that went away under the program.
template <class Port>
std::vector<Port*>& abandoned() {
  static auto* kept = new std::vector<Port*>;
  return *kept;
}

// Drops, without a call into it, a JACK object whose port the running server does not have.
template <class Port>
void forget_if_server_gone(Port*& port, const std::string& own) {
  if (!port || port->getCurrentApi() != RtMidi::UNIX_JACK || !port->isPortOpen()) return;
  jack_client_t* probe = open_probe();
  const bool there = probe && jack_port_by_name(probe, own.c_str());
  if (probe) jack_client_close(probe);
  if (there) return;
  abandoned<Port>().push_back(port);
  port = nullptr;
}

template <class Port>
Port* make_port(const char* client_name) {
  std::vector<RtMidi::Api> apis = midi_apis();
  for (size_t i = 0; i < apis.size(); ++i) {
    if (apis[i] == RtMidi::UNIX_JACK) {
      // Once until a server answers again, and only to a musician who chose JACK.
      static bool told = false;
      const bool answers = jack_server_answers();
      if (!answers && !told && current_settings && current_settings->driver == 1)
        std::fprintf(stderr, "no JACK server for JACK MIDI\n");
      told = !answers;
      if (!answers) continue;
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

int find_name(const std::vector<std::string>& names, const char* name) {
  if (!name) return -1;
  if (std::strcmp(name, "off") == 0) return 0;
  for (size_t k = 1; k < names.size(); ++k)
    if (names[k] == name) return static_cast<int>(k);
  return -1;
}

// The port's index on the object as its ports are now; -1 when it has none of that name.
template <class Port>
int port_index(Port* port, const char* name) {
  const unsigned count = port->getPortCount();
  for (unsigned k = 0; k < count; ++k) {
    try {
      if (port->getPortName(k) == name) return static_cast<int>(k);
    } catch (const RtMidiError&) {
    }
  }
  return -1;
}

// Our own other port is left out: the program does not play into itself.
template <class Port>
void list_ports(Port* port, std::vector<std::string>& names, const std::string& own_other) {
  names.assign(1, "off");
  const unsigned count = port->getPortCount();
  for (unsigned k = 0; k < count; ++k) {
    std::string name;
    try {
      name = port->getPortName(k);
    } catch (const RtMidiError&) {
    }
    // ALSA names add " client:port" to the name.
    if (name == own_other || name.rfind(own_other + " ", 0) == 0) continue;
    names.push_back(name);
  }
}

RtMidiIn* make_input() {
  RtMidiIn* in = make_port<RtMidiIn>(kInputClient);
  if (in) {
    in->setCallback(&MidiInputCallback, nullptr);
    in->ignoreTypes(true, true, true);
  }
  return in;
}

RtMidiOut* make_output() { return make_port<RtMidiOut>(kOutputClient); }

void drop(RtMidiIn*& in) {
  if (!in) return;
  try {
    in->cancelCallback();
    in->closePort();
  } catch (const RtMidiError&) {
  }
  delete in;
  in = nullptr;
}

void drop(RtMidiOut*& out) {
  if (!out) return;
  try {
    out->closePort();
  } catch (const RtMidiError&) {
  }
  delete out;
  out = nullptr;
}

// The plug-in object holds the output port it may send to.
void hand_output_to_plug() {
  if (plug && current_settings) plug->SetMidiOutput(midi_output_object, &current_settings->outchan);
}

void forget_objects_of_a_gone_server() {
  forget_if_server_gone(midi_input_object, own_port_name(kInputClient, kInputPort));
  forget_if_server_gone(midi_output_object, own_port_name(kOutputClient, kOutputPort));
}

// Opens the named port on a MIDI object made for it, or drops the object for "off": a JACK
// MIDI object is a client with a thread of its own, which costs even with no port open. A
// JACK port already connected to that name stays as it is. A name no port has is told on
// stderr and returns false; the setting keeps the user's choice for when the port is back
// (the stand-ins of a file without the key become "off").
template <class Port>
bool open_port(Port*& port, Port* (*make)(), const std::vector<std::string>& names,
               char (&setting)[kSettingsTextSize], const char* name, const char* port_name, const std::string& own,
               const char* what) {
  const std::string wanted = name ? name : "";
  const int choice = find_name(names, wanted.c_str());
  forget_if_server_gone(port, own);
  if (choice == 0) {
    drop(port);
    return true;
  }
  if (choice > 0 && port && port->getCurrentApi() == RtMidi::UNIX_JACK && port->isPortOpen() &&
      connected_on_running_server(own, wanted))
    return true;
  int index = -1;
  if (choice > 0) {
    if (!port) port = make();
    if (port) {
      port->closePort();
      index = port_index(port, wanted.c_str());
    }
  }
  if (index < 0) {
    // The saved or chosen port is not there (any more), or no MIDI object could be made.
    drop(port);
    // "no input" and "no output" stand for a file without the key, not for a port.
    if (wanted == "no input" || wanted == "no output") {
      SetSettingText(setting, "off");
      WriteSettingsFile();
    } else {
      DebugLine("MIDI %s \"%s\" is not there; MIDI %s is off", what, wanted.c_str(), what);
    }
    return false;
  }
  port->openPort(static_cast<unsigned>(index), port_name);
  return true;
}

}  // namespace

void ListMidiPorts() {
  forget_objects_of_a_gone_server();
  // The open objects list their ports; for a side with none, a short-lived object does.
  RtMidiIn* in = midi_input_object ? midi_input_object : make_input();
  RtMidiOut* out = midi_output_object ? midi_output_object : make_output();
  midi_ports_listed = in && out;
  if (in) list_ports(in, midi_input_names, own_port_name(kOutputClient, kOutputPort));
  if (out) list_ports(out, midi_output_names, own_port_name(kInputClient, kInputPort));
  if (!midi_ports_listed) {
    midi_input_names.clear();
    midi_output_names.clear();
  }
  if (in != midi_input_object) drop(in);
  if (out != midi_output_object) drop(out);
}

int FindMidiInputPort(const char* name) { return find_name(midi_input_names, name); }
int FindMidiOutputPort(const char* name) { return find_name(midi_output_names, name); }

bool OpenMidiInput(const char* name) {
  if (!current_settings) return false;
  return open_port(midi_input_object, &make_input, midi_input_names, current_settings->midi_indev, name, kInputPort,
                   own_port_name(kInputClient, kInputPort), "input");
}

bool OpenMidiOutput(const char* name) {
  if (!current_settings) return false;
  const bool opened = open_port(midi_output_object, &make_output, midi_output_names, current_settings->midi_outdev,
                                name, kOutputPort,
                                own_port_name(kOutputClient, kOutputPort), "output");
  hand_output_to_plug();
  return opened;
}

void CloseMidiPorts() {
  forget_objects_of_a_gone_server();
  drop(midi_input_object);
  drop(midi_output_object);
  hand_output_to_plug();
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
  // 0, or a channel no message has, passes every channel.
  if (channel != 0 && channel <= kLastMidiChannel && channel != (msg.mStatus % 16) + 1) return;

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

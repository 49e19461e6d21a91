// The MIDI input and output ports and the input callback that feeds the plug-in object.
#include "midi_ports.h"

#include <RtMidi.h>
#include <jack/jack.h>
#include <jack/session.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "IMidiMsg.h"
#include "app_settings.h"
#include "app_shell.h"
#include "cancel_hold.h"
#include "jack_clients.h"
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

// The names our MIDI objects ask for: a client and its one port on each side. The clients carry
// the process id, so that they differ from other RtMidi programs' clients. The server may still
// give ours another name (a client of ours in another process id namespace, or any program,
// may hold that one): our objects are known by the names they got, never by these.
const std::string& input_client() {
  static const std::string name = "RtMidi Input Client " + std::to_string(getpid());
  return name;
}
const std::string& output_client() {
  static const std::string name = "RtMidi Output Client " + std::to_string(getpid());
  return name;
}
constexpr const char* kInputPort = "RtMidi Input";
constexpr const char* kOutputPort = "RtMidi Output";

// One side's object as the MIDI system knows it. On JACK: its client's name and uuid as the
// server gave them, and its port's full name while one is open. On ALSA: the names we set.
struct known_names {
  std::string client;
  std::string uuid;
  std::string port;
};
known_names input_names;
known_names output_names;

// RtMidi keeps its JACK client and port in the object's API data, which it does not show: these
// reach them through the classes' protected members. The client is the data's first member and
// the port (null while none is open) its second.
struct rtmidi_internals : RtMidi {
  static MidiApi* api(RtMidi& midi) { return midi.*(&rtmidi_internals::rtapi_); }
};
struct midiapi_internals : MidiApi {
  static void* data(MidiApi& api) { return api.*(&midiapi_internals::apiData_); }
};
struct jack_midi_data_head {
  jack_client_t* client;
  jack_port_t* port;
};
const jack_midi_data_head& jack_midi_data(RtMidi& midi) {
  return *static_cast<const jack_midi_data_head*>(midiapi_internals::data(*rtmidi_internals::api(midi)));
}

std::string client_uuid(jack_client_t* client) {
  char* uuid = jack_client_get_uuid(client);
  std::string text = uuid ? uuid : "";
  if (uuid) jack_free(uuid);
  return text;
}

// A short-lived client that asks the running server; null when no server answers.
jack_client_t* open_probe() {
  WatchJackCleanups();
  quiet_jack_messages quiet;
  jack_status_t status;
  return jack_client_open("varnix-probe", JackNoStartServer, &status);
}

// RtMidi makes a JACK port object even without a server, which then has no ports (and loses
// memory): ask the server first.
bool jack_server_answers() {
  jack_client_t* probe = open_probe();
  if (probe) jack_client_close(probe);
  return probe != nullptr;
}

// Whether the client of that name on the probe's server is ours: the same uuid, which no
// client of that server that took the name after ours can have.
bool is_ours(jack_client_t* probe, const known_names& names) {
  if (names.client.empty() || names.uuid.empty()) return false;
  char* uuid = jack_get_uuid_for_client_name(probe, names.client.c_str());
  const bool ours = uuid && names.uuid == uuid;
  if (uuid) jack_free(uuid);
  return ours;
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

// The clean-up count when each side's object was made.
unsigned input_made_at = 0;
unsigned output_made_at = 0;

// Drops, without a call into it, a JACK object whose server is gone: libjack has freed it, or
// the running server lacks its client. Sets connected when the object's port is connected to
// the named one. Nothing may open a JACK client between this and the calls into the object
// that it allows: such an open may free the object.
template <class Port>
void forget_if_server_gone(Port*& port, unsigned made_at, const known_names& names, const char* other = nullptr,
                           bool* connected = nullptr) {
  if (connected) *connected = false;
  if (!port || port->getCurrentApi() != RtMidi::UNIX_JACK) return;
  JackStep("check MIDI object");
  jack_client_t* probe = open_probe();
  bool there = probe && JackCleanups() == made_at && is_ours(probe, names);
  if (there && connected && other && !names.port.empty()) {
    jack_port_t* own = jack_port_by_name(probe, names.port.c_str());
    *connected = own && jack_port_connected_to(own, other);
  }
  if (probe) jack_client_close(probe);
  if (there) {
    JackStep("call MIDI object");
    return;
  }
  abandoned<Port>().push_back(port);
  port = nullptr;
}

// A new object asking for client_name; names and made_at describe it.
template <class Port>
Port* make_port(const std::string& client_name, known_names& names, unsigned& made_at) {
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
      WatchJackCleanups();
      JackStep("make MIDI object");
      Port* made = new Port(apis[i], client_name);
      // Its client is the last one opened: no clean-up can have freed it yet.
      made_at = JackCleanups();
      names = {client_name, "", ""};
      if (apis[i] != RtMidi::UNIX_JACK) return made;
      jack_client_t* client = jack_midi_data(*made).client;
      if (!client) {
        // The server went before the object's client could open: the library has said so.
        delete made;
        continue;
      }
      if (const char* given = jack_get_client_name(client)) names.client = given;
      names.uuid = client_uuid(client);
      return made;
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
    if (!own_other.empty() && (name == own_other || name.rfind(own_other + " ", 0) == 0)) continue;
    names.push_back(name);
  }
}

RtMidiIn* make_input(known_names& names, unsigned& made_at) {
  RtMidiIn* in = make_port<RtMidiIn>(input_client(), names, made_at);
  if (in) {
    // On JACK it runs on the client's process thread, which the object's close cancels.
    in->setCallback(&holding_cancel<&MidiInputCallback>::Call, nullptr);
    in->ignoreTypes(true, true, true);
  }
  return in;
}

RtMidiOut* make_output(known_names& names, unsigned& made_at) {
  return make_port<RtMidiOut>(output_client(), names, made_at);
}

// The full name of the port the object has just opened.
template <class Port>
std::string opened_port_name(Port* port, const known_names& names, const char* port_name) {
  if (port->getCurrentApi() != RtMidi::UNIX_JACK) return names.client + ":" + port_name;
  jack_port_t* own = jack_midi_data(*port).port;
  return own ? jack_port_name(own) : std::string();
}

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

// Each side's object, its clean-up count, its names and the port name it asks for.
template <class Port>
struct side {
  Port*& port;
  unsigned& made_at;
  known_names& names;
  const char* port_name;
  Port* (*make)(known_names&, unsigned&);
};
side<RtMidiIn> input_side() { return {midi_input_object, input_made_at, input_names, kInputPort, &make_input}; }
side<RtMidiOut> output_side() {
  return {midi_output_object, output_made_at, output_names, kOutputPort, &make_output};
}

// The full name of the side's open port, left out of the other side's list; empty when there
// is none, or when its object is of a server that has gone (its name may be another's now).
template <class Port>
std::string own_port(side<Port> s) {
  if (!s.port) return std::string();
  if (s.port->getCurrentApi() == RtMidi::UNIX_JACK && JackCleanups() != s.made_at) return std::string();
  return s.names.port;
}

// Lists one side's ports: on its object when that is still of a running server, otherwise on a
// short-lived one. Nothing opens a JACK client between the check and the listing.
template <class Port>
bool list_side(side<Port> s, std::vector<std::string>& names, const std::string& own_other) {
  forget_if_server_gone(s.port, s.made_at, s.names);
  if (s.port) {
    list_ports(s.port, names, own_other);
    return true;
  }
  known_names lister_names;
  unsigned lister_made_at = 0;
  Port* lister = s.make(lister_names, lister_made_at);
  if (!lister) return false;
  list_ports(lister, names, own_other);
  drop(lister);
  return true;
}

// Opens the named port on a MIDI object made for it, or drops the object for "off": a JACK
// MIDI object is a client with a thread of its own, which costs even with no port open. A
// JACK port already connected to that name stays as it is. A name no port has is told on
// stderr and returns false; the setting keeps the user's choice for when the port is back
// (the stand-ins of a file without the key become "off").
template <class Port>
bool open_port(side<Port> s, const std::vector<std::string>& names, char (&setting)[kSettingsTextSize],
               const char* name, const char* what) {
  Port*& port = s.port;
  const std::string wanted = name ? name : "";
  const int choice = find_name(names, wanted.c_str());
  bool connected = false;
  forget_if_server_gone(port, s.made_at, s.names, wanted.c_str(), &connected);
  if (choice == 0) {
    drop(port);
    return true;
  }
  if (choice > 0 && connected) return true;
  int index = -1;
  if (choice > 0) {
    if (!port) port = s.make(s.names, s.made_at);
    if (port) {
      port->closePort();
      s.names.port.clear();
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
  JackStep("open MIDI port");
  port->openPort(static_cast<unsigned>(index), s.port_name);
  s.names.port = opened_port_name(port, s.names, s.port_name);
  return true;
}

}  // namespace

void ListMidiPorts() {
  const bool inputs = list_side(input_side(), midi_input_names, own_port(output_side()));
  const bool outputs = list_side(output_side(), midi_output_names, own_port(input_side()));
  midi_ports_listed = inputs && outputs;
  if (!midi_ports_listed) {
    midi_input_names.clear();
    midi_output_names.clear();
  }
}

int FindMidiInputPort(const char* name) { return find_name(midi_input_names, name); }
int FindMidiOutputPort(const char* name) { return find_name(midi_output_names, name); }

bool OpenMidiInput(const char* name) {
  if (!current_settings) return false;
  return open_port(input_side(), midi_input_names, current_settings->midi_indev, name, "input");
}

bool OpenMidiOutput(const char* name) {
  if (!current_settings) return false;
  const bool opened = open_port(output_side(), midi_output_names, current_settings->midi_outdev, name, "output");
  hand_output_to_plug();
  return opened;
}

void CloseMidiPorts() {
  // Each side checked just before its close: the other side's check opens a client.
  forget_if_server_gone(midi_input_object, input_made_at, input_names);
  drop(midi_input_object);
  forget_if_server_gone(midi_output_object, output_made_at, output_names);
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

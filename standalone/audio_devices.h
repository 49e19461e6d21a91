#pragma once
// The standalone program's audio output: the driver, its devices and the one stream.
#include <string>
#include <vector>

class RtAudio;

extern RtAudio* audio_object;  // for the current driver; null when none could be made
// Every device's name by device id; unusable devices keep their entry.
extern std::vector<std::string> audio_device_names;
// Ids of the usable devices with inputs, and with outputs, in device order.
extern std::vector<unsigned> audio_input_ids;
extern std::vector<unsigned> audio_output_ids;

bool CreateAudioDriver();
void ProbeAudioDevices();
int FindAudioDevice(const char* name);
// As FindAudioDevice; a name of "Default Device" that no device has stands for the system's
// default output (or input) device.
int FindAudioDeviceOrDefault(const char* name, bool output);
// The name of a device id; empty for an id past the list.
const std::string& AudioDeviceName(unsigned id);
// The output channel count of a device, as its information reports it (0 when unknown).
unsigned AudioDeviceOutputChannels(unsigned id);
// Ends the stream, if one is open.
void CloseAudioStream();
// Whether a stream is open and running.
bool AudioStreamRunning();
// Main thread, now and then: prints one line when the stream has stopped by itself (a device
// gone, the JACK server ended) or the audio library reported an error; whether a stream runs.
bool WatchAudioStream();
// Opens and starts the stream from the current record; when no stream runs, one line on
// stderr says why.
bool StartAudio();
bool OpenAudioStream(unsigned input_id, unsigned output_id, unsigned rate, unsigned buffer_frames,
                     unsigned first_input_channel, unsigned first_output_channel);
// Resets the stream variables and the plug-in object for a stream of buffer_frames at rate: 51
// silent callbacks, then the fade-in. The block size is sigvs when it divides the buffer,
// otherwise the buffer size; returns it. Called by OpenAudioStream while no stream runs.
unsigned PrepareAudioStream(unsigned rate, unsigned buffer_frames);
// The audio library's callback (audio thread): renders whole blocks into the two
// non-interleaved output channels, under the plug-in lock, one block at a time. The stream
// calls it through holding_cancel (cancel_hold.h).
int AudioCallback(void* output, void* input, unsigned frames, double stream_time, unsigned status,
                  void* user_data);

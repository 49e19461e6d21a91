// MIDI intake: held keys, wheels, the sustain pedal, learned controllers and the queue.
#include <algorithm>
#include <cmath>

#include "IPlugBase.h"
#include "format_kinds.h"
#include "vandril.h"

void vandril::QueueMessage(const IMidiMsg& msg) {
  // midi_queue is touched only under worker.lock; a null queue drops the message.
  critical_section_guard g(worker.lock);
  if (midi_queue) midi_queue->Add(msg);
}

void vandril::HandleMidiMsg(IMidiMsg* incoming) {
  if (!incoming) return;
  // Hosts, MIDI files and devices may hand over data bytes beyond 7 bits; the caller's message
  // stays as it was.
  IMidiMsg bounded = *incoming;
  bounded.BoundDataBytes();
  const IMidiMsg* msg = &bounded;
  const IMidiMsg::EStatusMsg type = msg->StatusMsg();
  // Aftertouch, program change and the other status types stop here and never reach the queue.
  if (type != IMidiMsg::kNoteOff && type != IMidiMsg::kNoteOn && type != IMidiMsg::kControlChange &&
      type != IMidiMsg::kPitchWheel)
    return;

  if (type == IMidiMsg::kNoteOff || type == IMidiMsg::kNoteOn) {
    int key = msg->mData1;
    int velocity = msg->mData2;
    // A note-on with velocity 0 counts as a note-off.
    if (type == IMidiMsg::kNoteOn && velocity > 0) {
      key_down[key] = true;
      ++held_keys;
      keys_cleared = false;
    } else {
      key_down[key] = false;
      // held_keys counts note-ons minus note-offs. More offs than ons resets the count and every
      // key_down flag, and sets keys_cleared.
      if (--held_keys < 0) {
        held_keys = 0;
        std::fill(std::begin(key_down), std::end(key_down), false);
        keys_cleared = true;
      }
    }
    if (ui_animations && keyboard_control) keyboard_control->SetDirty(false);
  } else if (type == IMidiMsg::kControlChange) {
    int controller = msg->mData1;
    int value = msg->mData2;
    if (controller == 1) {
      mod_wheel = value / 127.0;
      if (ui_animations) ShowModWheel();
    } else if (controller == 64) {
      double v = value / 127.0;
      // Down above 0.7, that is value 89 or more. With reversed_sustain, value 38 or less also
      // counts as down.
      bool down = v > 0.7 || (reversed_sustain && v < 0.3);
      // mute_behavior 0 and 1 use the pedal as a mute, 2 uses it as sustain, and other values
      // ignore it.
      if (mute_behavior == 0 || mute_behavior == 1) {
        cc64_mute = down;
        if (ui_animations && mute_lamp) mute_lamp->SetOn(down);
        if (mute_behavior == 0 && damping_force >= 50 && down) {
          // Every sounding open note turns into a muted note that is already releasing.
          for (int j = 0; j < voices_in_use && j < kVoices; ++j) {
            engine_voice& old = voices[j];
            if (!old.active || old.muted) continue;
            // The retrigger velocity scales by recent peak over overall peak, so velocity 100 with
            // peaks 0.3 and 0.6 gives 50. A zero overall peak gives 0.
            int vel = old.peak_all != 0 ? static_cast<int>(old.velocity * old.peak_recent / old.peak_all) : 0;
            IMidiMsg retrigger;
            retrigger.MakeNoteOnMsg(old.note & 0x7F, vel, old.msg_offset);
            ProcessNoteMsg(&retrigger, true);
            // release_shape is divided by 100 here and below, so a value of 50 gives shape 0.5.
            old.Release(sample_period, release_shape / 100, old.msg_offset);
          }
        }
      } else if (mute_behavior == 2) {
        sustain_held = down;
        if (!down) {
          for (engine_voice& voice : voices) {
            if (!voice.sustained) continue;
            // Each sustained voice starts releasing at its msg_offset. Shape 50 gives bias 1, so
            // note 60 e-folds about every 1/exp(2.87), roughly 0.057 s.
            voice.release_delay = voice.msg_offset;
            voice.release_factor = release_factor_for(voice.note, 2 - 2 * release_shape / 100, sample_period);
            voice.active = false;
            voice.sustained = false;
          }
        }
      }
    } else if (controller >= 2 && controller <= 119) {
      if (midi_page) {
        if (midi_page->IsPageOpen()) {
          if (midi_page->HasArmedField()) midi_page->ApplyLearnedCC(controller, false);
        } else if (plug) {
          int target = plug->mCCMap[controller];
          if (target >= 0 && target < plug->NParams()) SetParameterFromCC(controller, target, value / 127.0);
        }
      }
    }
  } else if (type == IMidiMsg::kPitchWheel) {
    // MSB is mData2 and LSB is mData1. Bytes 64,0 give 0, 0,0 give -1, and 127,127 give 8191/8192.
    double r = ((msg->mData2 - 64) * 128 + msg->mData1) / 8192.0;
    // For source 0 the VST3 build passes r unchanged. Everything else maps -1..1 onto 0..1, so r =
    // 0 becomes 0.5.
    if (format_kind == varnix_identity::kFormatVST3 && msg->mSource == 0)
      SetPitchBend(r);
    else
      SetPitchBend((r + 1) / 2);
  }

  QueueMessage(*msg);
}

bool vandril::AssignMidiCC(int controller, int parameter, int controller_parameter) {
  if (!plug || controller < 0 || controller > 119 || parameter < 0 || parameter > 999) return false;
  IParam* shown = plug->GetParam(controller_parameter);
  if (!shown) return false;  // the parameter that shows the assignment must exist
  // An entry that holds a host parameter id (the VST3 build's wheels and pedal) is fixed.
  const int held = plug->mCCMap[controller];
  // Only an unassigned entry or one naming a plug parameter may be reassigned.
  if (held != -1 && (held < 0 || held >= plug->NParams())) return false;
  // Any other controller already bound to this parameter is unbound, so a parameter has at most
  // one controller.
  for (int c = 0; c < 128; ++c)
    if (plug->mCCMap[c] == parameter) plug->mCCMap[c] = -1;
  plug->mCCMap[controller] = parameter;
  shown->Set(std::clamp(static_cast<double>(controller), shown->GetMin(), shown->GetMax()));
  return true;
}

void vandril::ShowModWheel() {
  if (!mod_wheel_control) return;
  // The wheel never shows below mod_min.
  mod_wheel_control->SetValueFromPlug(static_cast<float>(std::max(mod_wheel, mod_min)));
}

void vandril::SetPitchBend(double position) {
  // A position outside 0..1 would run the read position backwards, before the recording.
  if (!std::isfinite(position)) position = 0.5;
  position = std::clamp(position, 0.0, 1.0);
  pitch_bend = position;
  if (ui_animations && pitch_bend_control) pitch_bend_control->SetValueFromPlug(static_cast<float>(position));
  // bend_offset spans ±bend_interval. With octave_down_bend and a nonzero bender_behaviour,
  // downward bends span 12 instead, so position 0.25 gives -6.
  double d = position - 0.5;
  if (d < 0 && bender_behaviour != 0 && octave_down_bend)
    bend_offset = 2 * d * 12;
  else
    bend_offset = 2 * d * bend_interval;
}

// Builds the MIDI CC page and its fields in the editor's attach order.
#include "midi_cc_page_layout.h"

#include "IGraphics.h"
#include "IvandrilMIDIControl.h"
#include "IvandrilMIDI_CC_Control.h"

// Returns the page so the caller can reach its fields. The page is attached before any field, so
// every field lies above it in the editor's order.
IvandrilMIDIControl* attach_midi_cc_page(IPlugBase* plug, IGraphics* editor, int mode, const IBitmap& page,
                                         const IBitmap& armed) {
  auto* midi_page = new IvandrilMIDIControl(plug, mode, 0, 0, page);
  editor->AttachControl(midi_page);
  // Both styles are built once, before the loop, and handed to every field.
  const IText normal = IvandrilMIDI_CC_Control::NormalStyle();
  const IText conflict = IvandrilMIDI_CC_Control::ConflictStyle();
  // One field per table row, each with its own parameter, target and reset number and the shared
  // armed bitmap.
  for (const midi_cc_field_place& f : kMidiCCFields) {
    auto* field = new IvandrilMIDI_CC_Control(plug, f.x, f.y, f.cc_param, f.target, armed, normal, conflict, editor,
                                              f.default_cc, midi_page);
    midi_page->AddCCControl(field);
  }
  return midi_page;
}

// Neck dots: draws the dot bitmap at each note slot's string and fret, under the control's own
// lock so a draw never walks note slots the engine is rebuilding.
#include "IvandrilDotsControl.h"

#include "IGraphics.h"
#include "instance_table.h"
#include "sample_bank.h"

IvandrilDotsControl::IvandrilDotsControl(IPlugBase* pPlug, const IBitmap& background, const IBitmap& dot,
                                         bool soundingOnly)
    : IBitmapControl(pPlug, 0, 0, background), mDot(dot), mSoundingOnly(soundingOnly) {}

void IvandrilDotsControl::MarkForRedraw() { mRedrawAsked.store(true, std::memory_order_release); }

bool IvandrilDotsControl::IsDirty() {
  if (mRedrawAsked.exchange(false, std::memory_order_acquire)) SetDirty(true);
  return IBitmapControl::IsDirty();
}

bool IvandrilDotsControl::Draw(IGraphics* pGraphics) {
  critical_section_guard g(lock);
  if (!note_slots) return true;
  for (int n = 0; n < 128; ++n) {
    const note_slot& slot = note_slots[n];
    const position_block* block = slot.block;
    if (!block || block->dot_x == 0 || block->dot_y == 0) continue;
    if (mSoundingOnly && !slot.dot_shown.load(std::memory_order_relaxed)) continue;
    const int left = block->dot_x + mDotOffsetX, top = block->dot_y + mDotOffsetY;
    IRECT r(left, top, left + mDot.FrameWidth(), top + mDot.FrameHeight());
    pGraphics->DrawBitmap(&mDot, &r, 1, &mBlend);
  }
  return true;
}

// Text in the editor: Liberation Sans for "Arial", colour, left and right alignment, drawn past
// its rectangle.
#include <gtest/gtest.h>

#include "IGraphics.h"
#include "ITextControl.h"
#include "headless_editor.h"
#include "headless_plug.h"
#include "test_bitmaps.h"

namespace {

// The inked columns' extent (pixels that differ from black) in rows top..bottom.
struct extent {
  // Starts inverted so the min and max calls fold down to the real extent; right stays -1 when
  // nothing is inked.
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};
// Scans the whole w x h editor, and any pixel that is not pure black counts, antialiased edges
// included.
extent ink(const headless_editor& ed, int w, int h) {
  extent e;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ed.Pixel(x, y) != kBlack) {
        e.left = std::min(e.left, x), e.right = std::max(e.right, x);
        e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
      }
  return e;
}

// The text "120" sits in a box spanning 100..200: near alignment must start close to column 100,
// and far alignment must end close to 199, the last column inside.
TEST(EditorText, LeftTextStartsAtTheLeftAndRightTextEndsAtTheRight) {
  const IColor green(255, 174, 255, 0);
  struct row {
    IText::EAlign align;
    const char* name;
  };
  for (const row& r : {row{IText::kAlignNear, "left"}, row{IText::kAlignFar, "right"}}) {
    SCOPED_TRACE(r.name);
    headless_plug plug(1);
    IGraphics g(&plug, 300, 60);
    IText style(14, &green, "Arial", IText::kStyleBold, r.align);
    g.AttachControl(new ITextControl(&plug, IRECT(100, 20, 200, 40), style, "120"));
    headless_editor ed(&g);
    const extent e = ink(ed, 300, 60);
    ASSERT_GE(e.right, 0) << "nothing drawn";
    if (r.align == IText::kAlignNear) {
      EXPECT_NEAR(e.left, 100, 2);
    } else {
      EXPECT_NEAR(e.right, 199, 2);
    }
    // Both alignments must keep the glyphs within rows 20 to 39.
    EXPECT_GE(e.top, 20);
    EXPECT_LT(e.bottom, 40);
    EXPECT_GT(e.right - e.left, 15) << "three digits at 14 pixels";
  }
}

// Counts only pixels exactly equal to the text colour. More than 100 at 30-pixel bold means the
// stroke interiors are not blended with the background.
TEST(EditorText, TextIsDrawnInItsColour) {
  headless_plug plug(1);
  IGraphics g(&plug, 200, 60);
  const IColor red(255, 200, 55, 0);
  IText style(30, &red, "Arial", IText::kStyleBold, IText::kAlignNear);
  g.AttachControl(new ITextControl(&plug, IRECT(10, 10, 190, 50), style, "MMM"));
  headless_editor ed(&g);
  int solid = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) solid += ed.Pixel(x, y) == red;
  EXPECT_GT(solid, 100) << "the strokes' inner pixels carry the colour unmixed";
}

TEST(EditorText, AnInvertedRectangleDrawsFromItsGivenLeftAndTopUnclipped) {
  headless_plug plug(1);
  IGraphics g(&plug, 1250, 550);
  const IColor white(255, 255, 255, 255);
  IText style(12, &white, "Arial", IText::kStyleBold, IText::kAlignNear);
  // Spans 1050..1174 across and 300..494 down, yet the text must start at 1174 and 494 and run
  // right and down, past that span.
  g.AttachControl(new ITextControl(&plug, IRECT(1174, 494, 1050, 300), style, "v1.5.0w"));
  headless_editor ed(&g);
  const extent e = ink(ed, 1250, 550);
  EXPECT_NEAR(e.left, 1174, 2);
  EXPECT_GE(e.top, 494);
  EXPECT_GT(e.right, 1200);
}

// SetTextFromPlug marks the control dirty only when the new text differs from the current text.
TEST(EditorText, SettingTheSameTextAgainDoesNotMarkTheControl) {
  headless_plug plug(1);
  ITextControl t(&plug, IRECT(0, 0, 10, 10), IText(), "a");
  t.SetTextFromPlug("a");
  EXPECT_FALSE(t.IsDirty());
  t.SetTextFromPlug("b");
  EXPECT_TRUE(t.IsDirty());
  EXPECT_STREQ(t.GetText(), "b");
}

}  // namespace

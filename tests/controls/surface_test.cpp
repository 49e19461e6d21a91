// Drawing bitmaps onto the editor surface: frames, source points, blending and clipping.
#include <gtest/gtest.h>

#include "IGraphics.h"
#include "headless_editor.h"
#include "headless_plug.h"
#include "rgba_surface.h"
#include "test_bitmaps.h"

namespace {

// A control that draws one bitmap call, for checking what the editor's drawing does.
class draw_probe : public IControl {
 public:
  // The probe has no plug and exists only to draw. The callback gets the graphics object and a
  // pointer to this control's own rectangle.
  draw_probe(IRECT r, std::function<bool(IGraphics*, IRECT*)> draw) : IControl(nullptr, r), mDraw(std::move(draw)) {}
  // Passes on the callback's result, which in these tests is what DrawBitmap returned.
  bool Draw(IGraphics* g) override { return mDraw(g, &mRECT); }
  std::function<bool(IGraphics*, IRECT*)> mDraw;
};

// Frames count from 1: in the 10 x 30 bitmap, frame 1 is the red top block, 2 is green and 3 is
// blue.
TEST(EditorSurface, DrawsTheFrameItIsAskedFor) {
  IBitmap bmp = frames_bitmap(10, 10, {kRed, kGreen, kBlue});
  struct row {
    int frame;
    IColor expected;
  };
  for (const row& r : {row{1, kRed}, row{2, kGreen}, row{3, kBlue}}) {
    SCOPED_TRACE(r.frame);
    // Each row gets a fresh 40 x 40 surface, so an earlier frame's pixels cannot satisfy a later
    // check.
    IGraphics g(nullptr, 40, 40);
    g.AttachControl(new draw_probe(IRECT(5, 5, 15, 15), [&](IGraphics* gr, IRECT* rect) {
      return gr->DrawBitmap(&bmp, rect, r.frame, nullptr);
    }));
    headless_editor ed(&g);
    EXPECT_EQ(ed.Pixel(5, 5), r.expected);
    EXPECT_EQ(ed.Pixel(14, 14), r.expected);
    // The rectangle 5..15 covers pixels 5 through 14, so pixel 15 lies on its right and bottom
    // edges and must keep the black background.
    EXPECT_EQ(ed.Pixel(15, 15), kBlack) << "drawn outside the rectangle";
  }
}

TEST(EditorSurface, HorizontalFramesLieSideBySide) {
  // Two 8 x 6 frames side by side make a 16 x 6 image, but one frame is still 8 x 6.
  IBitmap bmp = frames_bitmap(8, 6, {kRed, kGreen}, true);
  EXPECT_EQ(bmp.FrameWidth(), 8);
  EXPECT_EQ(bmp.FrameHeight(), 6);
  IGraphics g(nullptr, 20, 20);
  g.AttachControl(new draw_probe(IRECT(0, 0, 8, 6), [&](IGraphics* gr, IRECT* r) { return gr->DrawBitmap(&bmp, r, 2, nullptr); }));
  headless_editor ed(&g);
  // Frame 2 begins at source column 8 yet lands at the rectangle's left edge, and surface column 8
  // is already past the rectangle.
  EXPECT_EQ(ed.Pixel(0, 0), kGreen);
  EXPECT_EQ(ed.Pixel(8, 0), kBlack);
}

TEST(EditorSurface, SourcePointDrawIsClippedToRectangleAndBitmap) {
  // Frame 2 (green) covers source rows 10 to 19.
  IBitmap bmp = frames_bitmap(10, 10, {kRed, kGreen});  // 10 x 20
  IGraphics g(nullptr, 40, 40);
  // From source row 15: five green rows remain, though the rectangle is 30 high.
  g.AttachControl(new draw_probe(IRECT(0, 0, 6, 30), [&](IGraphics* gr, IRECT* r) { return gr->DrawBitmap(&bmp, r, 0, 15, nullptr); }));
  headless_editor ed(&g);
  // Source rows 15 to 19 fill surface rows 0 to 4, and row 5 is where the bitmap runs out.
  EXPECT_EQ(ed.Pixel(0, 0), kGreen);
  EXPECT_EQ(ed.Pixel(5, 4), kGreen);
  EXPECT_EQ(ed.Pixel(6, 0), kBlack) << "wider than the rectangle";
  EXPECT_EQ(ed.Pixel(0, 5), kBlack) << "past the bitmap's end";
}

TEST(EditorSurface, BlendWeightMixesWithWhatIsBelow) {
  IBitmap white = solid_bitmap(4, 4, kWhite);
  IBitmap half = solid_bitmap(4, 4, IColor(128, 0, 0, 0));  // half-transparent black
  struct row {
    float weight;
    int expected;  // channel value
  };
  for (const row& r : {row{1.0f, 127}, row{0.5f, 191}, row{0.0f, 255}}) {
    SCOPED_TRACE(r.weight);
    IGraphics g(nullptr, 4, 4);
    // The white control is attached first so it is what the blended control mixes with.
    g.AttachControl(new draw_probe(IRECT(0, 0, 4, 4), [&](IGraphics* gr, IRECT* rc) { return gr->DrawBitmap(&white, rc, 1, nullptr); }));
    IChannelBlend blend(IChannelBlend::kBlendNone, r.weight);
    g.AttachControl(new draw_probe(IRECT(0, 0, 4, 4), [&](IGraphics* gr, IRECT* rc) { return gr->DrawBitmap(&half, rc, 1, &blend); }));
    headless_editor ed(&g);
    // A tolerance of one step allows for rounding in the blend.
    EXPECT_NEAR(ed.Pixel(1, 1).R, r.expected, 1);
  }
}

// A default IBitmap holds no image, and DrawBitmap reports false for it. A bitmap with pixels
// reports true even when it is smaller than the rectangle.
TEST(EditorSurface, ABitmapWithoutImageIsNotDrawn) {
  IGraphics g(nullptr, 4, 4);
  IBitmap none;
  IRECT r(0, 0, 4, 4);
  EXPECT_FALSE(g.DrawBitmap(&none, &r, 1, nullptr));
  IBitmap red = solid_bitmap(2, 2, kRed);
  EXPECT_TRUE(g.DrawBitmap(&red, &r, 1, nullptr));
}

TEST(EditorRectangles, InvertedRectanglesStillIntersect) {
  // Taken as a span, this covers 1050..1174 across and 300..494 down.
  const IRECT inverted(1174, 494, 1050, 300);  // given right-to-left and bottom-up
  struct row {
    IRECT other;
    bool meets;
  };
  // Cases: a box inside the span, a box over everything, one right of 1174, one below 494, and one
  // starting on column 1174, which counts as outside.
  for (const row& r : {row{IRECT(1100, 400, 1110, 410), true}, row{IRECT(0, 0, 1250, 550), true},
                       row{IRECT(1200, 400, 1210, 410), false}, row{IRECT(1100, 500, 1110, 510), false},
                       row{IRECT(1174, 300, 1180, 310), false}}) {
    SCOPED_TRACE(testing::Message() << r.other.L << "," << r.other.T);
    EXPECT_EQ(inverted.Intersects(r.other), r.meets);
    // Checked both ways so the answer does not depend on which rectangle is asked.
    EXPECT_EQ(r.other.Intersects(inverted), r.meets);
  }
}

TEST(EditorRectangles, HitsAreLeftTopInclusiveAndAnAllZeroRectangleNeverHits) {
  const IRECT r(10, 20, 30, 40);
  EXPECT_TRUE(r.Contains(10, 20));
  // Right and bottom edges are exclusive: (30, 25) and (15, 40) lie on them.
  EXPECT_FALSE(r.Contains(30, 25));
  EXPECT_FALSE(r.Contains(15, 40));
  // A default rectangle is all zeros and does not even contain its own corner.
  EXPECT_FALSE(IRECT().Contains(0, 0));
}

TEST(EditorRedraw, ADirtyControlRedrawsOnlyItsRegion) {
  headless_plug plug(1);
  IGraphics g(&plug, 40, 20);
  IBitmap blue = solid_bitmap(40, 20, kBlue);
  IBitmap red = solid_bitmap(10, 10, kRed);
  g.AttachControl(new IBitmapControl(&plug, 0, 0, blue));
  // The spot is a 10 x 10 red bitmap at the origin, over a 40 x 20 blue background.
  auto* spot = new IBitmapControl(&plug, 0, 0, red);
  g.AttachControl(spot);
  headless_editor ed(&g);
  // The first tick paints everything, with red on top at (5, 5).
  ed.Tick();
  EXPECT_EQ(ed.Pixel(5, 5), kRed);
  spot->Hide(true);
  // The hidden control's region is redrawn from what lies below it, nothing else.
  const IRECT drawn = ed.Tick();
  // Only the hidden control's 10 x 10 area is reported as redrawn.
  EXPECT_EQ(drawn, IRECT(0, 0, 10, 10));
  EXPECT_EQ(ed.Pixel(5, 5), kBlue);
  ed.Tick();  // the hide's redraw request, once more
  // Once the pending request is served, a tick returns the all-zero rectangle.
  EXPECT_EQ(ed.Tick(), IRECT()) << "a clean editor redraws nothing";
}

}  // namespace

namespace {
// While an audio_thread_scope is alive, OnTimer and PaintAll must leave both the surface and the
// dirty flag as they were.
TEST(EditorRedraw, NothingIsPaintedFromTheAudioThread) {
  headless_plug plug(1);
  IGraphics g(&plug, 10, 10);
  auto* c = new IBitmapControl(&plug, 0, 0, solid_bitmap(10, 10, kRed));
  g.AttachControl(c);
  // Marks the control dirty so the timer has something it would otherwise paint.
  c->SetDirty(false);
  {
    IPlugBase::audio_thread_scope audio;
    EXPECT_EQ(g.OnTimer(), IRECT());
    g.PaintAll();
  }
  // The surface still holds the black background, read as ARGB and turned back into a colour.
  EXPECT_EQ(IColor::FromARGB(g.Surface().Pixel(5, 5)), kBlack);
  EXPECT_TRUE(c->IsDirty()) << "left for the editor thread's next tick";
  // After the scope ends, the next timer call paints the whole 10 x 10 control.
  EXPECT_EQ(g.OnTimer(), IRECT(0, 0, 10, 10));
  EXPECT_EQ(IColor::FromARGB(g.Surface().Pixel(5, 5)), kRed);
}
}  // namespace

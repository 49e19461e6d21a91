// The indicators in an editor with the committed bitmaps, written by a plug-in object the way
// its engine, worker and reset write them, and checked on the painted pixels.
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "IGraphics.h"
#include "IvandrilHZControl.h"
#include "IvandrilMeterControl.h"
#include "IvandrilModWheelControl.h"
#include "IvandrilMuteControl.h"
#include "IvandrilPitchBendControl.h"
#include "IvandrilTextControl.h"
#include "editor_fixture.h"
#include "headless_editor.h"
#include "make_bitmaps.h"
#include "png_io.h"
#include "rgba_surface.h"

namespace {

uint32_t image_pixel(const IBitmap& b, int x, int y) {
  return b.mData->pixels[static_cast<size_t>(y) * static_cast<size_t>(b.W) + static_cast<size_t>(x)];
}

uint16_t tag_of(IColor c) { return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B)); }

// What a row of the bend and wheel bars shows at the test column.
enum class shows { cover, lit, background };

class IndicatorsTest : public EditorTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    MakeEditor();
    ASSERT_FALSE(HasFatalFailure());
    bg = Load(7102, "resources/img/bg.png");
  }
  void TearDown() override {
    // The engine's pointers go before the controls they point to.
    if (plug) {
      plug->worker.meter_control = nullptr;
      plug->mute_lamp = nullptr;
      plug->mod_wheel_control = nullptr;
      plug->pitch_bend_control = nullptr;
      plug->sample_rate_lamp = nullptr;
    }
    DropEditor();
    PluginTest::TearDown();
  }

  IBitmap Load(int id, const char* name, int frames = 1) {
    IBitmap b = graphics->LoadIBitmap(id, name, frames);
    EXPECT_NE(b.mData, nullptr) << name;
    return b;
  }
  template <class C>
  C* Attach(C* c) {
    graphics->AttachControl(c);
    return c;
  }
  // Opens the editor once every control is attached: the first full paint.
  headless_editor& Open() {
    editor = std::make_unique<headless_editor>(graphics.get());
    return *editor;
  }
  uint32_t At(int x, int y) const { return graphics->Surface().Pixel(x, y); }

  // Writes part of the editor, enlarged, for a person to look at.
  void WriteCrop(const std::string& path, IRECT r, int scale) const {
    std::vector<uint32_t> out(static_cast<size_t>(r.W() * scale * r.H() * scale));
    for (int y = 0; y < r.H() * scale; ++y)
      for (int x = 0; x < r.W() * scale; ++x)
        out[static_cast<size_t>(y * r.W() * scale + x)] = At(r.L + x / scale, r.T + y / scale);
    EXPECT_TRUE(png_io::EncodeFile(path, out.data(), r.W() * scale, r.H() * scale)) << path;
  }

  // Rows top..top+span of column x of a bar whose left edge is left hold, band by band, the lit
  // bitmap (row for row from top), the cover or the background.
  void ExpectBar(int left, int x, int top, int span, const IBitmap& lit, const IBitmap& cover,
                 const std::vector<std::pair<int, shows>>& bands) {
    const int col = x - left;
    for (size_t i = 0; i < bands.size(); ++i) {
      const int from = bands[i].first, to = i + 1 < bands.size() ? bands[i + 1].first : top + span;
      for (int y = from; y < to; ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        switch (bands[i].second) {
          case shows::lit: EXPECT_EQ(At(x, y), image_pixel(lit, col, y - top)); break;
          case shows::cover: EXPECT_EQ(At(x, y), image_pixel(cover, col, y - top)); break;
          case shows::background: EXPECT_EQ(At(x, y), image_pixel(bg, x, y)); break;
        }
      }
    }
  }

  IBitmap bg;
};

TEST(MeterLevel, DecibelTableFromTheTopWithNoRowForMinusNine) {
  struct row {
    double db;
    double level;
  };
  // Half a dB above each bound, then the cases a user sees most.
  const row rows[] = {{3.5, 100}, {2.5, 95},  {1.5, 90},  {0.5, 85},  {-0.5, 80}, {-1.5, 78}, {-2.5, 74},
                      {-3.5, 70}, {-4.5, 66}, {-5.5, 63}, {-6.5, 60}, {-7.5, 56}, {-9, 53},   {-9.5, 53},
                      {-10.5, 51}, {-11.5, 47}, {-12.5, 46}, {-13.5, 44}, {-14.5, 43}, {-15.5, 39},
                      {-17, 35}, {-19, 32}, {-22, 27}, {-25, 24}, {-29, 21}, {-31, 0}, {-90, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.db) + " dB");
    EXPECT_EQ(IvandrilMeterControl::LevelForPeak(std::pow(10.0, r.db / 20.0)), r.level);
  }
  EXPECT_EQ(IvandrilMeterControl::LevelForPeak(0.0), 0);
  EXPECT_EQ(IvandrilMeterControl::LevelForPeak(1.0), 85);
  EXPECT_EQ(IvandrilMeterControl::LevelForPeak(1.5), 100);
  EXPECT_EQ(IvandrilMeterControl::LevelForPeak(-1.0), 85);  // the sign of a sample does not matter
  EXPECT_EQ(IvandrilMeterControl::LevelForPeak(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST_F(IndicatorsTest, MeterLightsEightyFivePercentAtZeroDecibelsAndRedrawsOnlyOnNewLevels) {
  IBitmap lit = Load(7130, "resources/img/light_meter.png"), cover = Load(7131, "resources/img/meter_off.png");
  // The place given is not used: the meter sits beside the gain fader.
  auto* meter = Attach(new IvandrilMeterControl(plug.get(), 0, 0, lit, cover));
  EXPECT_TRUE(meter->IsDirty());
  EXPECT_EQ(*meter->GetRECT(), IRECT(1219, 168, 1237, 270));
  // The test sets the levels itself: the worker, which lowers the level every pass, stays out.
  plug->worker.StopAndJoin();
  plug->worker.meter_control = meter;
  headless_editor& ed = Open();
  // Changed since construction until the first paint draws it.
  EXPECT_FALSE(meter->IsDirty());
  EXPECT_TRUE(ed.Tick().Empty());

  plug->worker.meter_control->SetLevel(1.0);
  EXPECT_EQ(meter->GetLevel(), 85);
  EXPECT_EQ(ed.Tick(), IRECT(1219, 168, 1237, 270));
  WriteCrop("/tmp/meter85.png", IRECT(1209, 160, 1247, 280), 6);

  // Cover: 5 right and 4 down of the meter, int(102 - 102 x 0.85) = 15 rows tall, 9 wide.
  const int x = 1219 + 5 + 4;
  ASSERT_EQ(image_pixel(cover, 4, 0) >> 24, 255u);
  for (int y = 168; y < 270; ++y) {
    SCOPED_TRACE("row " + std::to_string(y));
    if (y >= 172 && y < 187)
      EXPECT_EQ(At(x, y), image_pixel(cover, 4, y - 172));
    else
      EXPECT_EQ(At(x, y), image_pixel(lit, 9, y - 168));
  }
  // Right of the 9-pixel cover the lit bitmap still shows.
  EXPECT_EQ(At(1234, 175), image_pixel(lit, 15, 175 - 168));

  // Other redraw requests do not repaint the meter; a new level does.
  meter->SetDirty(false);
  EXPECT_TRUE(ed.Tick().Empty());
  meter->SetLevel(0);
  EXPECT_EQ(meter->GetLevel(), 0);
  EXPECT_EQ(ed.Tick(), IRECT(1219, 168, 1237, 270));
  WriteCrop("/tmp/meter0.png", IRECT(1209, 160, 1247, 280), 6);
  // Empty bar: the whole unlit bitmap (97 rows) covers it.
  for (int y = 172; y < 172 + 97; ++y) {
    SCOPED_TRACE("row " + std::to_string(y));
    EXPECT_EQ(At(x, y), image_pixel(cover, 4, y - 172));
  }
  meter->SetLevel(1.5);
  EXPECT_EQ(meter->GetLevel(), 100);
  ed.Tick();
  for (int y = 172; y < 270; ++y) EXPECT_EQ(At(x, y), image_pixel(lit, 9, y - 168)) << "row " << y;
  // The worker writes the level every pass: the same level again is no redraw.
  meter->SetLevel(1.5);
  EXPECT_TRUE(ed.Tick().Empty());
  meter->SetLevel(0);
  meter->SetLevel(0);
  EXPECT_EQ(ed.Tick(), IRECT(1219, 168, 1237, 270));
  EXPECT_TRUE(ed.Tick().Empty());
}

TEST_F(IndicatorsTest, ResetShowsTheHostRateOnTheLamp) {
  const bitmaps::BitmapInfo* hz = bitmaps::find("hz");
  ASSERT_NE(hz, nullptr);
  auto* lamp = Attach(new IvandrilHZControl(plug.get(), 980, 492, Load(7133, "resources/img/hz.png", 11)));
  EXPECT_EQ(*lamp->GetRECT(), IRECT(980, 492, 1050, 542));
  plug->sample_rate_lamp = lamp;
  headless_editor& ed = Open();
  // The frame's centre pixel carries its number.
  auto shown_tag = [&] { return tag_of(ed.Pixel(980 + 35, 492 + 25)); };
  EXPECT_EQ(shown_tag(), bitmaps::centre_tag(*hz, 0));

  struct row {
    double rate;
    int frame;
  };
  const row rows[] = {{44100, 1},  {48000, 2},  {88200, 3},  {96000, 4},   {11025, 5}, {22050, 6},
                      {32000, 7},  {64000, 8},  {176400, 9}, {192000, 10}, {50000, 11}, {48000.7, 2},
                      {47999, 11}, {1e12, 11}};
  for (const row& r : rows) {
    SCOPED_TRACE("rate " + std::to_string(r.rate));
    plug->SetSampleRate(r.rate);
    plug->Reset();
    EXPECT_EQ(lamp->GetFrame(), r.frame);
    EXPECT_EQ(ed.Tick(), IRECT(980, 492, 1050, 542));
    EXPECT_EQ(shown_tag(), bitmaps::centre_tag(*hz, r.frame - 1));
  }
  plug->SetSampleRate(48000);
  plug->Reset();
  ed.Tick();
  WriteCrop("/tmp/hz48000.png", IRECT(970, 482, 1060, 550), 4);
  plug->SetSampleRate(50000);
  plug->Reset();
  ed.Tick();
  WriteCrop("/tmp/hz50000.png", IRECT(970, 482, 1060, 550), 4);
}

TEST_F(IndicatorsTest, PitchBendLightsBetweenCentreAndPointer) {
  IBitmap lit = Load(7121, "resources/img/light_yellow.png"), cover = Load(7138, "resources/img/light_dark_down.png");
  auto* bend = Attach(new IvandrilPitchBendControl(plug.get(), 57, 391, 102, lit, cover, 0.5f));
  plug->pitch_bend_control = bend;
  headless_editor& ed = Open();
  const int left = 57, x = 61;
  ASSERT_EQ(image_pixel(lit, 4, 0) >> 24, 255u);
  ASSERT_EQ(image_pixel(cover, 4, 0) >> 24, 255u);

  // Centre: cover down to top + 51, nothing lit, the background below.
  ExpectBar(left, x, 391, 102, lit, cover, {{391, shows::cover}, {442, shows::background}});

  plug->SetPitchBend(0.75);
  EXPECT_EQ(bend->GetPosition(), 0.75f);
  ed.Tick();
  WriteCrop("/tmp/pitchbend75.png", IRECT(47, 381, 75, 503), 6);
  // Pointer at int(102 + 391 - 76.5) = 416: lit from there down to the centre.
  ExpectBar(left, x, 391, 102, lit, cover, {{391, shows::cover}, {416, shows::lit}, {442, shows::background}});

  plug->SetPitchBend(0.25);
  ed.Tick();
  WriteCrop("/tmp/pitchbend25.png", IRECT(47, 381, 75, 503), 6);
  // Bending down: lit from the centre down to the pointer at int(102 + 391 - 25.5) = 467.
  ExpectBar(left, x, 391, 102, lit, cover, {{391, shows::cover}, {442, shows::lit}, {467, shows::background}});

  plug->SetPitchBend(0.5);
  ed.Tick();
  ExpectBar(left, x, 391, 102, lit, cover, {{391, shows::cover}, {442, shows::background}});

  // Full bend either way.
  plug->SetPitchBend(1.0);
  ed.Tick();
  ExpectBar(left, x, 391, 102, lit, cover, {{391, shows::lit}, {442, shows::background}});
  plug->SetPitchBend(0.0);
  ed.Tick();
  ExpectBar(left, x, 391, 102, lit, cover, {{391, shows::cover}, {442, shows::lit}});
}

TEST_F(IndicatorsTest, ModWheelLightRisesWithTheWheel) {
  IBitmap lit = Load(7122, "resources/img/light_cian.png"), cover = Load(7138, "resources/img/light_dark_down.png");
  auto* wheel = Attach(new IvandrilModWheelControl(plug.get(), 115, 391, 102, lit, cover, 0.0f));
  plug->mod_wheel_control = wheel;
  headless_editor& ed = Open();
  const int left = 115, x = 119;
  // The lit bitmap is taller than the bar and runs past the editor's bottom edge.
  const IRECT redrawn(115, 391, 123, 550);
  ExpectBar(left, x, 391, 102, lit, cover, {{391, shows::cover}});

  // The wheel moved on the keyboard: controller 1 through the plug-in's MIDI input.
  struct row {
    int cc;
    int firstLit;  // int(102 + 391 - 102 x v)
  };
  const row rows[] = {{127, 391}, {64, 441}, {32, 467}, {0, 493}};
  for (const row& r : rows) {
    SCOPED_TRACE("cc1 " + std::to_string(r.cc));
    IMidiMsg wheelMsg(0, 0xB0, 1, static_cast<uint8_t>(r.cc));
    plug->ProcessMidiMsg(&wheelMsg);
    EXPECT_FLOAT_EQ(wheel->GetPosition(), static_cast<float>(r.cc / 127.0));
    EXPECT_EQ(ed.Tick(), redrawn);
    ExpectBar(left, x, 391, 102, lit, cover, {{391, shows::cover}, {r.firstLit, shows::lit}});
  }

  // The first value from the plug-in side shows at once too.
  wheel->SetValueFromPlug(0.5);
  EXPECT_EQ(ed.Tick(), redrawn);
  WriteCrop("/tmp/modwheel50.png", IRECT(105, 381, 133, 503), 6);
  ExpectBar(left, x, 391, 102, lit, cover, {{391, shows::cover}, {442, shows::lit}});
}

TEST_F(IndicatorsTest, MuteLampFollowsThePedalAndDrawsNothingWhileOff) {
  const bitmaps::BitmapInfo* mute = bitmaps::find("mute");
  ASSERT_NE(mute, nullptr);
  auto* lamp = Attach(new IvandrilMuteControl(plug.get(), 755, 283, Load(7139, "resources/img/mute.png")));
  plug->mute_lamp = lamp;
  headless_editor& ed = Open();
  const int cx = 755 + 45 / 2, cy = 283 + 72 / 2;
  EXPECT_EQ(At(cx, cy), image_pixel(bg, cx, cy));

  IMidiMsg down(0, 0xB0, 64, 127), up(0, 0xB0, 64, 0);
  plug->ProcessMidiMsg(&down);
  EXPECT_TRUE(lamp->IsOn());
  EXPECT_EQ(ed.Tick(), IRECT(755, 283, 800, 355));
  EXPECT_EQ(tag_of(ed.Pixel(cx, cy)), bitmaps::centre_tag(*mute, 0));
  WriteCrop("/tmp/mute_on.png", IRECT(745, 273, 810, 365), 4);

  plug->ProcessMidiMsg(&up);
  EXPECT_FALSE(lamp->IsOn());
  ed.Tick();
  EXPECT_EQ(At(cx, cy), image_pixel(bg, cx, cy));
  // Marked dirty while off: the redraw still shows only what lies below.
  lamp->SetDirty(false);
  EXPECT_EQ(ed.Tick(), IRECT(755, 283, 800, 355));
  for (int y = 283; y < 355; y += 7)
    for (int x = 755; x < 800; x += 5) EXPECT_EQ(At(x, y), image_pixel(bg, x, y)) << x << "," << y;
}

TEST_F(IndicatorsTest, TextDisplayDrawsItsTextAndTakesNoClicks) {
  const IColor white(255, 255, 255, 255), entry(255, 60, 60, 60);
  IText style(12, &white, "Arial", IText::kStyleBold, IText::kAlignNear, 0, IText::kQualityClearType, nullptr, &entry);
  // The version text's rectangle is given inverted; left alignment draws from 1174,494.
  auto* version = Attach(new IvandrilTextControl(plug.get(), IRECT(1174, 494, 1050, 300), style));
  version->SetTextFromPlug("v1.5.0w");
  EXPECT_STREQ(version->GetText(), "v1.5.0w");
  headless_editor& ed = Open();
  WriteCrop("/tmp/version_text.png", IRECT(1164, 486, 1240, 512), 6);

  int bright = 0, outside = 0;
  for (int y = 480; y < 520; ++y)
    for (int x = 1160; x < 1250; ++x) {
      const IColor p = ed.Pixel(x, y);
      if (p.R < 200 || p.G < 200 || p.B < 200 || At(x, y) == image_pixel(bg, x, y)) continue;
      ++bright;
      if (x < 1174 || y < 494 || y >= 494 + 14) ++outside;
    }
  EXPECT_GT(bright, 40);
  EXPECT_EQ(outside, 0);

  // Clicks fall through to the background.
  EXPECT_EQ(ed.ControlAt(1180, 500), 0);
  EXPECT_EQ(ed.ControlAt(1100, 400), 0);

  // A second display set later redraws through the timer; the same text again changes nothing.
  auto* notice = Attach(new IvandrilTextControl(plug.get(), IRECT(568, 211, 850, 234), style));
  ed.Tick();
  notice->SetTextFromPlug("1.6.0");
  EXPECT_EQ(ed.Tick(), IRECT(568, 211, 850, 234));
  int lit = 0;
  for (int y = 211; y < 234; ++y)
    for (int x = 568; x < 620; ++x) lit += At(x, y) != image_pixel(bg, x, y);
  EXPECT_GT(lit, 20);
  notice->SetTextFromPlug("1.6.0");
  EXPECT_TRUE(ed.Tick().Empty());
}

}  // namespace

// The committed editor bitmaps match the tool's table: names, sizes, frame
// counts and the centre-pixel tag of every frame.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "make_bitmaps.h"

namespace {

// Folder of the committed editor PNGs, both read by name and scanned for strays; the trailing
// slash lets a table name plus ".png" be appended directly.
const std::string kImgDir = std::string(VARNIX_SOURCE_DIR) + "/resources/img/";

// Pixels row by row, four bytes (R, G, B, A) per pixel, so a filled image holds w * h * 4 bytes.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

// Returns false if the file cannot be opened, libpng cannot set up, or libpng reports an error
// later: because setjmp sits in the condition, any such error jumps back here, frees the structs,
// closes the file and returns false.
bool read_png(const std::string& path, Image& img) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  img.w = static_cast<int>(png_get_image_width(png, info));
  img.h = static_cast<int>(png_get_image_height(png, info));
  // Whatever the stored format, read 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  // One buffer for the whole image, with a pointer to each row's start: row y begins at byte y * w
  // * 4, e.g. row 2 of a 32-wide image at byte 256.
  img.rgba.assign(static_cast<size_t>(img.w) * img.h * 4, 0);
  std::vector<png_bytep> rows(img.h);
  for (int y = 0; y < img.h; ++y) rows[y] = &img.rgba[static_cast<size_t>(y) * img.w * 4];
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

// Names, sizes and frame counts the editor layout loads; full-editor panels
// are 1250 x 550 and the explanation pictures 300 x 120 (our choice).
struct Expected {
  const char* name;
  int w, h, frames;
};
// Frames are stacked vertically, so a frame's height is height / frames: the knob's 3232 rows over
// 101 frames give 32 rows each.
const Expected kExpected[] = {
    {"knob", 32, 3232, 101}, {"bg", 1250, 550, 1}, {"wk", 19, 944, 8}, {"bk", 11, 90, 1},
    {"format_vst3", 47, 37, 1}, {"format_aax", 47, 37, 1}, {"format_app", 47, 37, 1},
    {"sustain", 107, 180, 3}, {"bend_last", 43, 220, 5}, {"mod_last", 43, 220, 5},
    {"handle_horizontal", 30, 1313, 101}, {"handle", 31, 13, 1}, {"light_yellow", 8, 181, 1},
    {"light_cian", 8, 181, 1}, {"handle_v", 13, 31, 1}, {"handle_vertical", 17, 3232, 101},
    {"eq_slider", 25, 38, 1}, {"gain_slider", 13, 24, 1}, {"knob_fine", 30, 30, 1},
    {"gray_numbers", 18, 1515, 101}, {"light_meter", 18, 102, 1}, {"meter_off", 9, 97, 1},
    {"knob_fine_numbers", 30, 3030, 101}, {"hz", 70, 550, 11}, {"dot_off", 10, 9, 1}, {"dot_on", 10, 9, 1},
    {"light_dark_up", 9, 184, 1}, {"light_dark_down", 9, 104, 1}, {"mute", 45, 72, 1},
    {"presets_drop", 298, 462, 1}, {"presets_select", 294, 560, 14}, {"presets_move", 284, 448, 14},
    {"presetsv_drop", 298, 284, 1}, {"presetsv_select", 294, 320, 8}, {"presetsv_move", 284, 256, 8},
    {"presetsn_drop", 209, 169, 1}, {"presetsn_select", 206, 156, 4}, {"presetsn_move", 197, 128, 4},
    {"reverse_pedal", 60, 90, 1}, {"animations", 179, 36, 1}, {"help_buttons", 1087, 490, 1},
    {"eq_slider_light", 25, 38, 1}, {"midi_cc", 1249, 525, 1}, {"midi_cc_check", 180, 30, 1},
    {"polyphony_drop", 84, 230, 1}, {"polyphony_select", 80, 208, 8}, {"polyphony_move", 75, 208, 8},
    {"bender_behaviour_drop", 84, 77, 1}, {"bender_behaviour_select", 80, 52, 2},
    {"bender_behaviour_move", 75, 52, 2}, {"audition", 116, 48, 1}, {"picking_drop", 84, 130, 1},
    {"picking_select", 80, 104, 4}, {"picking_move", 75, 104, 4}, {"QB_HELP_ON", 20, 20, 1},
    {"QB_LOGO_ON", 121, 20, 1}, {"help_pitch_bend", 300, 120, 1}, {"help_mod_wheel", 300, 120, 1},
    {"help_badges", 300, 120, 1}, {"help_fine_tune", 300, 120, 1}, {"help_harmonics", 300, 120, 1},
    {"help_keyboard", 300, 120, 1}, {"help_last_notes", 300, 120, 1}, {"help_mute", 300, 120, 1},
    {"help_neck_position", 300, 120, 1}, {"help_pb_mod", 300, 120, 1}, {"help_polyphony", 300, 120, 1},
    {"help_preset_c", 300, 120, 1}, {"help_preset_v", 300, 120, 1}, {"help_release", 300, 120, 1},
    {"help_sustain", 300, 120, 1}, {"help_velocity_map", 300, 120, 1}, {"help_volume", 300, 120, 1},
    {"help_midi", 300, 120, 1}, {"help_attack", 300, 120, 1}, {"help_bender_behaviour", 300, 120, 1},
    {"help_picking", 300, 120, 1}, {"help_damping", 300, 120, 1}, {"new", 1250, 550, 1},
    {"download", 1250, 550, 1}, {"downloading", 1250, 550, 1}, {"downloading_err", 1250, 550, 1},
    {"update", 1250, 550, 1}, {"telemetry_full", 1250, 550, 1}, {"telemetry_basic", 1250, 550, 1},
};

// A failed set insert flags a name listed twice; matching sizes plus a lookup of every expected
// name makes the table and kExpected the same set of bitmaps.
TEST(MakeBitmapsTable, ListsEveryBitmapTheEditorLoadsOnce) {
  std::set<std::string> seen;
  for (const auto& b : bitmaps::table()) EXPECT_TRUE(seen.insert(b.name).second) << b.name;
  EXPECT_EQ(bitmaps::table().size(), std::size(kExpected));
  for (const auto& e : kExpected) {
    const bitmaps::BitmapInfo* b = bitmaps::find(e.name);
    ASSERT_NE(b, nullptr) << e.name;
    EXPECT_EQ(b->width, e.w) << e.name;
    EXPECT_EQ(b->height, e.h) << e.name;
    EXPECT_EQ(b->frames, e.frames) << e.name;
    // A frame count that does not divide the height would leave frames of uneven size.
    EXPECT_EQ(b->height % b->frames, 0) << e.name;
  }
}

// Single-frame bitmaps get tags with bit 0x800 clear, all different, while a multi-frame bitmap's
// frame k is tagged 0x800 | k, e.g. the knob's frame 100 is 0x864.
TEST(MakeBitmapsTable, OneFrameTagsAreDistinctAndApartFromFrameTags) {
  std::set<uint16_t> tags;
  for (const auto& b : bitmaps::table()) {
    if (b.frames != 1) continue;
    uint16_t t = bitmaps::centre_tag(b, 0);
    EXPECT_EQ(t & 0x800, 0) << b.name;
    EXPECT_TRUE(tags.insert(t).second) << b.name << " shares tag " << t;
  }
  const auto& knob = *bitmaps::find("knob");
  EXPECT_EQ(bitmaps::centre_tag(knob, 0), 0x800);
  EXPECT_EQ(bitmaps::centre_tag(knob, 100), 0x800 | 100);
}

TEST(MakeBitmapsFiles, EveryCommittedPngMatchesTheTable) {
  for (const auto& b : bitmaps::table()) {
    SCOPED_TRACE(b.name);
    Image img;
    ASSERT_TRUE(read_png(kImgDir + b.name + ".png", img));
    EXPECT_EQ(img.w, b.width);
    ASSERT_EQ(img.h, b.height);
    ASSERT_EQ(img.h % b.frames, 0);
    const int fh = img.h / b.frames;
    for (int k = 0; k < b.frames; ++k) {
      // The centre pixel of frame k is at row k * fh + fh / 2, column w / 2; for the knob, frame 1
      // gives row 48, column 16, byte (48 * 32 + 16) * 4 = 6208.
      const uint8_t* p = &img.rgba[(static_cast<size_t>(k * fh + fh / 2) * img.w + img.w / 2) * 4];
      // Full alpha is checked first so the colour channels carry the tag unblended.
      EXPECT_EQ(p[3], 255) << "frame " << k;
      EXPECT_EQ(bitmaps::decode_tag(p[0], p[1], p[2]), bitmaps::centre_tag(b, k)) << "frame " << k;
    }
  }
}

// Any .png whose name without extension is not in the table fails; the folder's PNGs together must
// stay under 4 MiB.
TEST(MakeBitmapsFiles, NoStrayPngsAndAReasonableTotalSize) {
  uintmax_t total = 0;
  for (const auto& e : std::filesystem::directory_iterator(kImgDir)) {
    if (e.path().extension() != ".png") continue;
    EXPECT_NE(bitmaps::find(e.path().stem().string()), nullptr) << e.path();
    total += e.file_size();
  }
  EXPECT_LT(total, 4u * 1024 * 1024);
}

TEST(MakeBitmapsRender, CommittedPngsAreWhatTheToolDrawsNow) {
  // Catches drawing changes committed without re-running the tool; a small
  // tolerance absorbs rounding differences between compilers.
  for (const auto& b : bitmaps::table()) {
    SCOPED_TRACE(b.name);
    Image img;
    ASSERT_TRUE(read_png(kImgDir + b.name + ".png", img));
    ASSERT_EQ(img.w, b.width);
    ASSERT_EQ(img.h, b.height);
    // Compares the fresh drawing byte by byte with the file's RGBA and counts bytes that differ by
    // more than 2.
    const auto fresh = bitmaps::render(b);
    size_t off = 0;
    for (size_t i = 0; i < fresh.size(); ++i)
      if (std::abs(int(fresh[i]) - int(img.rgba[i])) > 2) ++off;
    EXPECT_EQ(off, 0u);
  }
}

TEST(MakeBitmapsRender, FramesDifferWhereControlsMove) {
  // The knob's pointer turns: first and last frames are different pictures.
  const auto& knob = *bitmaps::find("knob");
  auto px = bitmaps::render(knob);
  // One 32 x 32 knob frame is 4096 bytes, so the render's first 4096 bytes are frame 0 and its
  // last 4096 bytes are frame 100.
  const size_t frame = static_cast<size_t>(32) * 32 * 4;
  EXPECT_NE(std::vector<uint8_t>(px.begin(), px.begin() + frame),
            std::vector<uint8_t>(px.end() - frame, px.end()));
}

}  // namespace

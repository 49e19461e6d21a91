// PNG files in and out: a written surface reads back the same; corrupt, truncated and
// oversized files are refused and leave the bitmap as it was.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "IGraphics.h"
#include "png_io.h"
#include "test_bitmaps.h"

namespace {
namespace fs = std::filesystem;

// Each test runs in a process of its own, in parallel with the others: the names carry the pid.
fs::path temp_file(const char* name) {
  return fs::temp_directory_path() / ("varnix-png-" + std::to_string(getpid()) + "-" + name);
}

std::vector<uint8_t> read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
void write_all(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 3 x 2 picture with distinct, partly transparent pixels, written as PNG.
fs::path write_sample() {
  const std::vector<uint32_t> px = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80102030, 0x00000000, 0xFFFFFFFF};
  const fs::path p = temp_file("sample.png");
  EXPECT_TRUE(png_io::EncodeFile(p.string(), px.data(), 3, 2));
  return p;
}

void put_be32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

TEST(PngFiles, AWrittenPictureReadsBackPixelForPixel) {
  const fs::path p = write_sample();
  rgba_image img;
  ASSERT_TRUE(png_io::DecodeFile(p.string(), img));
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80102030, 0x00000000, 0xFFFFFFFF}));
  fs::remove(p);
}

TEST(PngFiles, LoadingGivesABitmapRecordWithItsFrames) {
  const fs::path p = write_sample();
  IGraphics g(nullptr, 10, 10);
  g.SetResourceRoot(p.parent_path().string());
  IBitmap b = g.LoadIBitmap(1, p.filename().c_str(), 2);
  ASSERT_TRUE(b.mData);
  EXPECT_EQ(b.W, 3);
  EXPECT_EQ(b.H, 2);
  EXPECT_EQ(b.N, 2);
  EXPECT_EQ(b.FrameHeight(), 1);
  fs::remove(p);
}

TEST(PngFiles, BadFilesAreRefusedAndLeaveTheBitmapUnchanged) {
  const std::vector<uint8_t> good = read_all(write_sample());
  ASSERT_GT(good.size(), 33u);

  std::vector<uint8_t> corrupt = good;  // image data scrambled, checksums left wrong
  for (size_t i = 40; i < corrupt.size() - 12; ++i) corrupt[i] ^= 0x5A;
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> header_only(good.begin(), good.begin() + 33);
  // A header claiming 100000 x 100000 pixels, with a valid checksum so only the size is wrong.
  std::vector<uint8_t> huge = good;
  put_be32(huge, 16, 100000);
  put_be32(huge, 20, 100000);
  put_be32(huge, 29, static_cast<uint32_t>(crc32(0, huge.data() + 12, 17)));
  // Within the side limit but over the pixel limit.
  std::vector<uint8_t> many = good;
  put_be32(many, 16, 30000);
  put_be32(many, 20, 30000);
  put_be32(many, 29, static_cast<uint32_t>(crc32(0, many.data() + 12, 17)));
  const std::vector<uint8_t> not_png = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};

  struct row {
    const char* name;
    const std::vector<uint8_t>* bytes;
  };
  for (const row& r : {row{"corrupt", &corrupt}, row{"truncated", &truncated}, row{"header only", &header_only},
                       row{"huge header", &huge}, row{"too many pixels", &many}, row{"not a png", &not_png}}) {
    SCOPED_TRACE(r.name);
    const fs::path p = temp_file("bad.png");
    write_all(p, *r.bytes);
    IGraphics g(nullptr, 10, 10);
    IBitmap kept = solid_bitmap(4, 4, kRed);
    const auto before = kept.mData;
    EXPECT_FALSE(g.LoadPNG(p.c_str(), kept));
    EXPECT_EQ(kept.mData, before);
    EXPECT_EQ(kept.W, 4);
    EXPECT_EQ(kept.H, 4);
    EXPECT_FALSE(g.LoadIBitmap(1, p.c_str()).mData);
    fs::remove(p);
  }
}

TEST(PngFiles, AMissingFileGivesNoImage) {
  IGraphics g(nullptr, 10, 10);
  EXPECT_FALSE(g.LoadIBitmap(1, "/nonexistent/bg.png").mData);
}

}  // namespace

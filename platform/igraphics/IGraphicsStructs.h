#pragma once
// The kit's small value types: rectangles, colours, blend records, mouse modifiers, text
// styles and bitmap records.
#include <algorithm>
#include <memory>
#include <vector>
#include <cstdint>

// Pixels of a decoded image, 0xAARRGGBB per pixel, rows top to bottom.
struct rgba_image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

struct IColor {
  int A = 255, R = 0, G = 0, B = 0;
  IColor() = default;
  IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor&) const = default;
  uint32_t ToARGB() const {
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return (c(A) << 24) | (c(R) << 16) | (c(G) << 8) | c(B);
  }
  static IColor FromARGB(uint32_t p) {
    return IColor(int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
  }
};

// Left and top inclusive, right and bottom exclusive.
struct IRECT {
  int L = 0, T = 0, R = 0, B = 0;
  IRECT() = default;
  IRECT(int l, int t, int r, int b) : L(l), T(t), R(r), B(b) {}
  bool operator==(const IRECT&) const = default;

  int W() const { return R - L; }
  int H() const { return B - T; }
  bool Empty() const { return L == 0 && T == 0 && R == 0 && B == 0; }
  bool Contains(int x, int y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
  // Edges swapped where a rectangle was given inverted.
  IRECT Normalized() const { return IRECT(std::min(L, R), std::min(T, B), std::max(L, R), std::max(T, B)); }
  bool Intersects(const IRECT& o) const {
    IRECT a = Normalized(), b = o.Normalized();
    return a.L < b.R && b.L < a.R && a.T < b.B && b.T < a.B;
  }
  IRECT Intersect(const IRECT& o) const {
    IRECT a = Normalized(), b = o.Normalized();
    IRECT r(std::max(a.L, b.L), std::max(a.T, b.T), std::min(a.R, b.R), std::min(a.B, b.B));
    return (r.L < r.R && r.T < r.B) ? r : IRECT();
  }
  IRECT Union(const IRECT& o) const {
    if (Empty()) return o.Normalized();
    if (o.Empty()) return Normalized();
    IRECT a = Normalized(), b = o.Normalized();
    return IRECT(std::min(a.L, b.L), std::min(a.T, b.T), std::max(a.R, b.R), std::max(a.B, b.B));
  }
};

struct IChannelBlend {
  // kBlendNone alpha-blends by the weight; kBlendClobber copies the pixels as they are.
  enum EBlendMethod { kBlendNone = 0, kBlendClobber = 1 };
  EBlendMethod mMethod = kBlendNone;
  float mWeight = 1.0f;
  IChannelBlend(EBlendMethod method = kBlendNone, float weight = 1.0f) : mMethod(method), mWeight(weight) {}
};

struct IMouseMod {
  bool L = false, R = false, S = false, C = false, A = false;
  IMouseMod(bool l = false, bool r = false, bool s = false, bool c = false, bool a = false)
      : L(l), R(r), S(s), C(c), A(a) {}
};

struct IText {
  enum EStyle { kStyleNormal, kStyleBold, kStyleItalic };
  enum EAlign { kAlignNear, kAlignCenter, kAlignFar };
  enum EQuality { kQualityDefault, kQualityNonAntiAliased, kQualityAntiAliased, kQualityClearType };
  static constexpr int kFontNameLen = 32;

  int mSize = 14;
  IColor mColor;
  char mFont[kFontNameLen] = "Arial";
  EStyle mStyle = kStyleNormal;
  EAlign mAlign = kAlignCenter;
  int mOrientation = 0;
  EQuality mQuality = kQualityDefault;
  IColor mTextEntryBGColor{255, 255, 255, 255};
  IColor mTextEntryFGColor{255, 0, 0, 0};

  IText(int size = 14, const IColor* color = nullptr, const char* font = nullptr, EStyle style = kStyleNormal,
        EAlign align = kAlignCenter, int orientation = 0, EQuality quality = kQualityDefault,
        const IColor* teBG = nullptr, const IColor* teFG = nullptr);
};

// A bitmap record; frames are stacked vertically unless the horizontal flag is set. The image
// is shared, so records copy by value.
struct IBitmap {
  std::shared_ptr<const rgba_image> mData;
  int W = 0, H = 0, N = 1;
  bool mFramesAreHorizontal = false;

  IBitmap() = default;
  IBitmap(std::shared_ptr<const rgba_image> data, int w, int h, int n = 1, bool horizontal = false)
      : mData(std::move(data)), W(w), H(h), N(std::max(n, 1)), mFramesAreHorizontal(horizontal) {}
  int FrameWidth() const { return mFramesAreHorizontal ? W / N : W; }
  int FrameHeight() const { return mFramesAreHorizontal ? H : H / N; }
};
